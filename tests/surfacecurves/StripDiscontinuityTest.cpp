/*
 * Checks where a strip built over a curve reports breaks in its derivatives, and how it crosses a
 * corner of that curve. The helpers turn short lists into knot vectors and curves, and a strip is
 * then made from the curve and a fixed vector. The break tests place a single knot at 0.5 and
 * query both the full list and the next or previous break. Each curve is chosen so that the
 * derivative jumps there, matches there, or changes in length alone. The last test compares the
 * two one-sided surface points at a corner.
 */
#include <gtest/gtest.h>

#include "support/TestCurves.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CylinderStrip.h"

namespace {
using qel_test::adopt;
// The multiplicities fix how many control points a curve needs: their sum minus the degree plus
// one. {3, 1, 3} at degree 3 gives 7 - 3 + 1 = 5 points.
QEL_KnotVector knots(size_t degree, std::vector<double> const& v, std::vector<size_t> const& m)
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    for (double x : v)
        values.Append(x);
    for (size_t k : m)
        mult.Append(k);
    return QEL_KnotVector(degree, values, mult);
}

// Returns a raw pointer so a test can still edit the curve, for example insert a knot, before
// passing it to adopt.
QEL_NurbsCurve3d* curve(QEL_KnotVector const& kv, std::vector<QEL_3dPoint> const& points)
{
    ListOfQEL_3dPoint q(points.size());
    for (auto const& p : points)
        q.Append(p);
    return new QEL_NurbsCurve3d(kv, &q, nullptr);
}

std::vector<double> inner(QEL_Strip const& s, int c, bool candidates, bool geometric)
{
    QEL_ListOfDouble list;
    EXPECT_TRUE(s.getInnerDiscontinuities(list, c, candidates, geometric));
    return list.Vector();
}
} // namespace

TEST(StripDiscontinuities, ThirdDerivativeJumpAndRemovableKnot)
{
    // A simple knot in a cubic leaves 3 - 1 = 2 continuous derivatives, so the break shows at
    // order 3 and not at order 2.
    const QEL_KnotVector kv = knots(3, {0.0, 0.5, 1.0}, {3, 1, 3});
    QEL_CylinderStrip jump(adopt<QEL_Curve3d_ptr>(curve(kv, {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(2, -1, 0),
                                                       QEL_3dPoint(3, 2, 0), QEL_3dPoint(4, 0, 0)})),
                           QEL_3dVector(0, 0, 1));
    EXPECT_EQ(inner(jump, 3, false, false), std::vector<double>{0.5});
    EXPECT_TRUE(inner(jump, 2, false, false).empty());
    EXPECT_EQ(jump.getNextDiscontinuity(0.1, 3, false, false), 0.5);
    // With no break left ahead, the search returns the domain end instead of failing; backwards
    // from 0.4 it gives 0.0.
    EXPECT_EQ(jump.getNextDiscontinuity(0.6, 3, false, false), 1.0);
    EXPECT_EQ(jump.getPrevDiscontinuity(0.9, 3, false, false), 0.5);
    EXPECT_EQ(jump.getPrevDiscontinuity(0.4, 3, false, false), 0.0);
    EXPECT_EQ(jump.getNextDiscontinuity(0.1, 2, false, false), 1.0);

    // One cubic with a knot inserted: nothing to report unless the candidates are asked for.
    QEL_NurbsCurve3d* cubic = curve(knots(3, {0.0, 1.0}, {3, 3}), {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 2, 0),
                                                                  QEL_3dPoint(2, -1, 1), QEL_3dPoint(3, 0, 0)});
    double t = 0.5;
    ASSERT_TRUE(cubic->insertKnot(t, 1, 1e-12, true));
    QEL_CylinderStrip removable(adopt<QEL_Curve3d_ptr>(cubic), QEL_3dVector(0, 0, 1));
    EXPECT_TRUE(inner(removable, 3, false, false).empty());
    EXPECT_EQ(inner(removable, 3, true, false), std::vector<double>{0.5});
    EXPECT_EQ(removable.getNextDiscontinuity(0.1, 3, false, false), 1.0);
    EXPECT_EQ(removable.getNextDiscontinuity(0.1, 3, true, false), 0.5);

    // The list starts with two entries to show that a refused order leaves the caller's data
    // alone.
    QEL_ListOfDouble list(2, 7.0);
    EXPECT_FALSE(jump.getInnerDiscontinuities(list, -2, false, false));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(jump.getNextDiscontinuity(0.1, -2, false, false), QEL_UNSET);
}

TEST(StripDiscontinuities, SpeedOnlyJumpIsGeometricallySmooth)
{
    // The speed is 1 / 0.5 = 2 before the knot and 2 / 0.5 = 4 after it, both along +x: the
    // derivative jumps but the tangent direction does not.
    QEL_CylinderStrip s(adopt<QEL_Curve3d_ptr>(curve(knots(1, {0.0, 0.5, 1.0}, {1, 1, 1}),
                                              {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(3, 0, 0)})),
                        QEL_3dVector(0, 1, 0));
    EXPECT_EQ(inner(s, 1, false, false), std::vector<double>{0.5});
    EXPECT_TRUE(inner(s, 1, false, true).empty());
    EXPECT_EQ(s.getNextDiscontinuity(0.0, 1, false, false), 0.5);
    EXPECT_EQ(s.getNextDiscontinuity(0.0, 1, false, true), 1.0);
    // A real corner stays under both flags.
    QEL_CylinderStrip corner(adopt<QEL_Curve3d_ptr>(curve(knots(1, {0.0, 0.5, 1.0}, {1, 1, 1}),
                                                   {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0)})),
                             QEL_3dVector(0, 0, 1));
    EXPECT_EQ(inner(corner, 1, false, true), std::vector<double>{0.5});
    // The seam continuity comes from the curve; the base test for the reduction.
    EXPECT_EQ(corner.getSeamContinuity(1e-9), -1);
}

TEST(StripCrossFunction, CreaseTakesTheCommonLineOfBothTangentPlanes)
{
    // A corner of the curve in the xy-plane with V tilted: the two ruled germs meet in a crease.
    QEL_CylinderStrip s(adopt<QEL_Curve3d_ptr>(curve(knots(1, {0.0, 0.5, 1.0}, {1, 1, 1}),
                                              {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0)})),
                        QEL_3dVector(-1, 1, 1));
    // The sides' tangents run along +x and +y. Up to sign the normals are (0, 1, -1) and (1, 0, 1)
    // over the root of 2, so they are 60 or 120 degrees apart, far from parallel.
    QEL_Surface3dPoint below, above;
    ASSERT_TRUE(s.evalStripSurfacePointAt(0.5, below, 1, QEL_LIMIT_FROM_BELOW));
    ASSERT_TRUE(s.evalStripSurfacePointAt(0.5, above, 1, QEL_LIMIT_FROM_ABOVE));
    const QEL_3dVector n0 = s.getBaseSurfacePointAt(0.5, 1, QEL_LIMIT_FROM_BELOW).getNormal();
    const QEL_3dVector n1 = s.getBaseSurfacePointAt(0.5, 1, QEL_LIMIT_FROM_ABOVE).getNormal();
    ASSERT_LT(n0 * n1, 0.996);
    // Both tangent planes contain V, so this line is parallel to (-1, 1, 1). Its sign depends on
    // the order of the factors, hence the fabs below.
    QEL_3dVector line = CrossProduct(n0, n1);
    line.normalize();
    for (QEL_3dVector d : {below.Derivative(1, 0), above.Derivative(1, 0)}) {
        d.normalize();
        EXPECT_NEAR(std::fabs(d * line), 1.0, 1e-12);
    }
    // Both sides cross the same way.
    EXPECT_NEAR((below.Derivative(1, 0) - above.Derivative(1, 0)).Length(), 0.0, 1e-12);
}
