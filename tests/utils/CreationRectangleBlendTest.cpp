/*
 * Checks the four-sided blend that fills a closed loop of boundary strips with a NURBS patch.
 * Strips come either from the unit square, with constant cross vectors, or from the sides of a
 * known bicubic patch, so the result can be compared with a shape known in advance. The cross
 * derivative depth set on the strips, the requested degrees and the cross flag steer the
 * construction. The strips must follow each other around the loop, with each side starting where
 * the one before it ends.
 */
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/CreationUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A degree 1 curve from a to b, without weights, carrying the same cross vector along its whole
// length.
QEL_Strip_ptr lineStrip(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dVector const& cross)
{
    ListOfQEL_3dPoint points;
    points.Append(a);
    points.Append(b);
    QEL_NurbsCurve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, QEL_Interval::Unit), &points, nullptr));
    QEL_Strip_ptr strip;
    strip.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(curve), cross));
    return strip;
}

// The unit square's sides in z = 0, running around it, cross vectors pointing out.
ListOfQEL_Strip_ptr squareStrips()
{
    // Corners in running order. The index (k + 1) % 4 closes the loop: side 3 runs from c[3] back
    // to c[0].
    const QEL_3dPoint c[4] = {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(0, 1, 0)};
    const QEL_3dVector out[4] = {QEL_3dVector(0, -1, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0),
                                 QEL_3dVector(-1, 0, 0)};
    ListOfQEL_Strip_ptr strips;
    for (int k = 0; k < 4; ++k)
        strips.Append(lineStrip(c[k], c[(k + 1) % 4], 0.5 * out[k]));
    return strips;
}

// A bicubic Bezier patch that is neither planar nor affine in its parameters.
QEL_NurbsSurface3d_ptr bicubic()
{
    // The j * j, i % 2 and sine terms bend the net in each coordinate, so a blend that is only
    // right for flat or evenly spaced data would show. For i = 1, j = 2 the point is about
    // (0.3556, 0.7667, -0.2877).
    MatrixOfQEL_3dPoint net(4, 4);
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j) {
            const double x = double(i) / 3.0 + 0.05 * double(j * j) / 9.0, y = double(j) / 3.0 + 0.1 * double(i % 2);
            net(i, j) = QEL_3dPoint(x, y, 0.3 * std::sin(double(i + 2 * j)));
        }
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, QEL_Interval::Unit), QEL_KnotVector(3, QEL_Interval::Unit), &net,
                                    nullptr));
    return s;
}

// The patch's own germ along its four sides, running around it: v = 0, u = 1, v = 1 backwards,
// u = 0 backwards.
ListOfQEL_Strip_ptr sidesOf(QEL_NurbsSurface3d_ptr const& s, int depth)
{
    const QEL_SurfaceSide sides[4] = {QEL_SIDE_V_MIN, QEL_SIDE_U_MAX, QEL_SIDE_V_MAX, QEL_SIDE_U_MIN};
    // An interval from 1 to 0 runs its side backwards. The sides then join at (1, 0), (1, 1), (0,
    // 1) and (0, 0) in the patch's parameters.
    const QEL_Interval ranges[4] = {QEL_Interval(0, 1), QEL_Interval(0, 1), QEL_Interval(1, 0), QEL_Interval(1, 0)};
    ListOfQEL_Strip_ptr strips;
    for (int k = 0; k < 4; ++k) {
        QEL_Strip_ptr strip;
        strip.Create(new QEL_CurveSetStrip(sides[k], QEL_Surface3d_ptr(s), ranges[k]));
        strip->setCrossDerivativeDepth(depth);
        strips.Append(strip);
    }
    return strips;
}

// Degree 0 for p or q asks for an automatic degree. A failed creation is recorded here without
// stopping the test, so callers check the returned handle before they use it.
QEL_NurbsSurface3d_ptr rectangle(ListOfQEL_Strip_ptr const& strips, size_t p, size_t q, bool cross)
{
    QEL_Surface3d_ptr result;
    EXPECT_TRUE(QEL_CreationUtils::createRectangleBlend(strips, result, p, q, cross, false));
    return QEL_NurbsSurface3d_ptr(result);
}

// The two overloads fail differently: the one with a single surface keeps what the handle held,
// while the one with a list empties it.
TEST(CreationRectangleBlend, OtherThanFourStripsOrNoDepthLeaveTheResult)
{
    const ListOfQEL_Strip_ptr four = squareStrips();
    ListOfQEL_Strip_ptr three, withEmpty = four, shallow = four;
    for (int k = 0; k < 3; ++k)
        three.Append(four[k]);
    // Only this list's handle is cleared. The strip itself lives on in the list it was copied
    // from, which is used again below.
    withEmpty[2].Clear();
    QEL_Surface3d_ptr kept = QEL_Surface3d_ptr(bicubic());
    const QEL_Surface3d_ptr before = kept;
    for (ListOfQEL_Strip_ptr const* strips : {&three, &withEmpty}) {
        EXPECT_FALSE(QEL_CreationUtils::createRectangleBlend(*strips, kept, 0, 0, false, false));
        EXPECT_EQ(kept.DataPtr(), before.DataPtr());
    }
    // With depth -1 on all four strips the blend is refused, whereas a single such strip among
    // depth 0 strips is accepted in the next test.
    for (int k = 0; k < 4; ++k)
        four[k]->setCrossDerivativeDepth(-1);
    EXPECT_FALSE(QEL_CreationUtils::createRectangleBlend(four, kept, 0, 0, false, false));
    // Needs new strips, because those in the first list now have depth -1. The degree 33 is what
    // gets refused; a requested degree of 3 succeeds in other tests.
    EXPECT_FALSE(QEL_CreationUtils::createRectangleBlend(squareStrips(), kept, 33, 3, false, false));
    EXPECT_EQ(kept.DataPtr(), before.DataPtr());
    ListOfQEL_Surface3d_ptr list;
    list.Append(before);
    EXPECT_FALSE(QEL_CreationUtils::createRectangleBlend(three, list, 0, 0, false, false));
    EXPECT_EQ(list.size(), 0u);
    ASSERT_TRUE(QEL_CreationUtils::createRectangleBlend(squareStrips(), list, 0, 0, false, false));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(QEL_NurbsSurface3d_ptr(list[0]).IsValid());
}

// With positions only and straight sides, the blend is linear in each direction. The point (0.25,
// 0.75) is chosen off the diagonal, so swapped parameters would give (0.75, 0.25) and fail.
TEST(CreationRectangleBlend, StraightSidesOfDepthZeroGiveTheBilinearSquare)
{
    ListOfQEL_Strip_ptr strips = squareStrips();
    for (int k = 0; k < 4; ++k)
        strips[k]->setCrossDerivativeDepth(0);
    // A strip without cross derivatives beside depth-0 strips counts as depth 0.
    strips[3]->setCrossDerivativeDepth(-1);
    const QEL_NurbsSurface3d_ptr patch = rectangle(strips, 0, 0, false);
    ASSERT_TRUE(patch.IsValid());
    EXPECT_EQ(patch->getDegree(QEL_PARAM_U), 1u);
    EXPECT_EQ(patch->getDegree(QEL_PARAM_V), 1u);
    EXPECT_LT(patch->getPointAt(0.5, 0.5).Dist(QEL_3dPoint(0.5, 0.5, 0)), 1e-12);
    EXPECT_LT(patch->getPointAt(0.25, 0.75).Dist(QEL_3dPoint(0.25, 0.75, 0)), 1e-12);
}

// The sides are cubic, so 3 is the base of the automatic degree. The cross flag adds one more
// degree, but only at depth 1 or 2 and only when the degree is automatic.
TEST(CreationRectangleBlend, DegreesFollowTheStripsTheDepthAndTheLawComponent)
{
    const QEL_NurbsSurface3d_ptr s = bicubic();
    struct Case {
        int depth;
        bool cross;
        size_t given, expected;
    };
    // Automatic: 3 + 2 or 3 (depth 1), 3 + 4 or 5 (depth 2); a given degree is raised to 2d + 1.
    const Case cases[] = {{0, false, 0, 3}, {1, false, 0, 5}, {1, true, 0, 6}, {2, false, 0, 7},
                          {2, true, 0, 8},  {2, false, 3, 5}, {1, true, 2, 3}, {0, true, 1, 1}};
    // In the last three cases a requested degree replaces the automatic one. Depth 2 with degree 3
    // gives 2 * 2 + 1 = 5, depth 1 with degree 2 gives 3, and depth 0 keeps degree 1 although the
    // sides are cubic.
    for (auto const& c : cases) {
        const QEL_NurbsSurface3d_ptr patch = rectangle(sidesOf(s, c.depth), c.given, c.given, c.cross);
        ASSERT_TRUE(patch.IsValid());
        EXPECT_EQ(patch->getDegree(QEL_PARAM_U), c.expected) << c.depth << c.cross << c.given;
        EXPECT_EQ(patch->getDegree(QEL_PARAM_V), c.expected) << c.depth << c.cross << c.given;
    }
}

TEST(CreationRectangleBlend, ThePatchsOwnGermReproducesIt)
{
    // Every law, row, corner condition and completion must give back the patch whose germ the
    // strips carry: exactly at depth 1 and degree 3, raised in degree otherwise.
    const QEL_NurbsSurface3d_ptr s = bicubic();
    struct Case {
        int depth;
        bool cross;
        size_t degree;
        double tol;
    };
    // A cubic is fixed by position and first derivative at both ends, four conditions for four
    // coefficients, so depth 1 with degree 3 has no freedom left. The cases of higher degree get
    // the wider bound 1e-10.
    const Case cases[] = {{1, false, 3, 1e-12}, {1, true, 3, 1e-12}, {1, false, 0, 1e-10},
                          {2, false, 0, 1e-10}, {2, true, 0, 1e-10},  {2, true, 5, 1e-10}};
    for (auto const& c : cases) {
        const QEL_NurbsSurface3d_ptr patch = rectangle(sidesOf(s, c.depth), c.degree, c.degree, c.cross);
        ASSERT_TRUE(patch.IsValid());
        // 0.125 is exact in binary, so the sums reach 1.0 without rounding and the far sides are
        // tested too. This gives 9 by 9 points.
        for (double u = 0.0; u <= 1.0; u += 0.125)
            for (double v = 0.0; v <= 1.0; v += 0.125)
                EXPECT_LT(patch->getPointAt(u, v).Dist(s->getPointAt(u, v)), c.tol)
                    << c.depth << c.cross << c.degree << " " << u << " " << v;
    }
}

TEST(CreationRectangleBlend, OnlyAnExactRationalSideMakesThePatchRational)
{
    // Side 0 a quarter circle about (0.5, 0.5) bulging out of the square, as a rational quadratic:
    // with end weights 1 it is exact, so the patch is rational and its side is the circle.
    const double h = std::sqrt(0.5);
    struct Case {
        double endWeight;
        bool rational;
    };
    // Only the start weight changes between the cases. With weights 2, h, 1 the side is no longer
    // a circle, and the patch is expected to be non-rational.
    for (auto const& c : {Case{1.0, true}, Case{2.0, false}}) {
        ListOfQEL_Strip_ptr strips = squareStrips();
        ListOfQEL_3dPoint points;
        points.Append(QEL_3dPoint(0, 0, 0));
        points.Append(QEL_3dPoint(0.5, -0.5, 0));
        points.Append(QEL_3dPoint(1, 0, 0));
        QEL_ListOfDouble weights;
        weights.Append(c.endWeight);
        weights.Append(h);
        weights.Append(1.0);
        QEL_NurbsCurve3d_ptr arc;
        arc.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, QEL_Interval::Unit), &points, &weights));
        // Replaces the straight first side. The arc has the same end points and the same cross
        // vector as the line, so the loop stays closed and the other three strips still fit.
        strips[0].Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(arc), QEL_3dVector(0, -0.5, 0)));
        for (int k = 0; k < 4; ++k)
            strips[k]->setCrossDerivativeDepth(1);
        const QEL_NurbsSurface3d_ptr patch = rectangle(strips, 0, 0, false);
        ASSERT_TRUE(patch.IsValid());
        EXPECT_EQ(patch->isRational(), c.rational);
        // The condition on c.rational skips the circle check in the second case, where the side is
        // not an arc of this circle.
        for (double t = 0.0; c.rational && t <= 1.0; t += 0.125)
            EXPECT_NEAR(patch->getPointAt(t, 0.0).Dist(QEL_3dPoint(0.5, 0.5, 0)), h, 1e-12) << t;
    }
}

} // namespace
