#include <gtest/gtest.h>

#include <vector>

#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/CurveShapeUtils.h"

namespace {
// A cubic over [0, 3] with simple inner knots 1 and 2 and the six control points.
QEL_NurbsCurve3d cubic(std::vector<QEL_3dPoint> const& points)
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    for (double v : {0.0, 1.0, 2.0, 3.0})
        values.Append(v);
    for (size_t m : {3, 1, 1, 3})
        mult.Append(m);
    ListOfQEL_3dPoint q(points.size());
    for (auto const& p : points)
        q.Append(p);
    return QEL_NurbsCurve3d(QEL_KnotVector(3, values, mult), &q, nullptr);
}

// Collinear control points at uneven steps: straight, but not of constant speed.
QEL_NurbsCurve3d straight()
{
    return cubic({{0, 0, 0}, {0.5, 0.5, 0.5}, {2, 2, 2}, {2.5, 2.5, 2.5}, {4, 4, 4}, {6, 6, 6}});
}

// Straight on the first span (control points 0..3 collinear), bent after it.
QEL_NurbsCurve3d straightThenBent()
{
    return cubic({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 1, 0}, {4, 3, 0}});
}

void expectRange(QEL_Interval const& r, double a, double b)
{
    ASSERT_TRUE(r.isValid());
    EXPECT_DOUBLE_EQ(r.getMin(), a);
    EXPECT_DOUBLE_EQ(r.getMax(), b);
}
} // namespace

TEST(CurveShapeUtils, StraightCubicIsLinearOverItsWholeDomain)
{
    QEL_Interval r;
    EXPECT_DOUBLE_EQ(QEL_CurveShapeUtils::computeLinearRange(straight(), r, false, 0.0, 1e-5, 1e-4), 3.0);
    expectRange(r, 0.0, 3.0);
    // Backwards from the end, and from outside the domain (the search leaves from the end it names).
    EXPECT_DOUBLE_EQ(QEL_CurveShapeUtils::computeLinearRange(straight(), r, true, 3.0, 1e-5, 1e-4), 3.0);
    expectRange(r, 0.0, 3.0);
    EXPECT_DOUBLE_EQ(QEL_CurveShapeUtils::computeLinearRange(straight(), r, false, -5.0, 1e-5, 1e-4), 3.0);
    expectRange(r, 0.0, 3.0);
    EXPECT_DOUBLE_EQ(QEL_CurveShapeUtils::computeLinearRange(straight(), r, true, 7.0, 1e-5, 1e-4), 3.0);
    // The same in the plane, with tolerances outside their bounds.
    ListOfQEL_2dPoint q(4);
    for (QEL_2dPoint p : {QEL_2dPoint(0, 0), QEL_2dPoint(1, 2), QEL_2dPoint(1.5, 3), QEL_2dPoint(3, 6)})
        q.Append(p);
    const QEL_NurbsCurve2d planar(QEL_KnotVector(3, QEL_Interval(0, 2)), &q, nullptr);
    EXPECT_DOUBLE_EQ(QEL_CurveShapeUtils::computeLinearRange(planar, r, false, 0.0, -1.0, 1.0), 2.0);
    expectRange(r, 0.0, 2.0);
}

TEST(CurveShapeUtils, StraightThenBent)
{
    const QEL_NurbsCurve3d c = straightThenBent();
    QEL_Interval r;
    EXPECT_DOUBLE_EQ(QEL_CurveShapeUtils::computeLinearRange(c, r, false, 0.0, 1e-5, 1e-4), 1.0);
    expectRange(r, 0.0, 1.0);
    EXPECT_EQ(QEL_CurveShapeUtils::computeLinearRange(c, r, true, 3.0, 1e-5, 1e-4), 0.0);
    expectRange(r, 3.0, 3.0);
    // Backwards from the joint: the straight first span.
    EXPECT_DOUBLE_EQ(QEL_CurveShapeUtils::computeLinearRange(c, r, true, 1.0, 1e-5, 1e-4), 1.0);
    expectRange(r, 0.0, 1.0);
}

TEST(CurveShapeUtils, InsideASpanStartsExactlyThere)
{
    const QEL_NurbsCurve3d c = straight();
    const size_t knots = c.getKnotVector().getKnotCount();
    QEL_Interval r;
    EXPECT_DOUBLE_EQ(QEL_CurveShapeUtils::computeLinearRange(c, r, false, 0.37, 1e-5, 1e-4), 3.0 - 0.37);
    expectRange(r, 0.37, 3.0);
    EXPECT_DOUBLE_EQ(QEL_CurveShapeUtils::computeLinearRange(c, r, true, 2.5, 1e-5, 1e-4), 2.5);
    expectRange(r, 0.0, 2.5);
    EXPECT_EQ(c.getKnotVector().getKnotCount(), knots);
    const QEL_NurbsCurve3d bent = straightThenBent();
    EXPECT_DOUBLE_EQ(QEL_CurveShapeUtils::computeLinearRange(bent, r, false, 0.25, 1e-5, 1e-4), 0.75);
    expectRange(r, 0.25, 1.0);
}

TEST(CurveShapeUtils, KinkAtTheStartIsNotTested)
{
    // A corner at t = 1 between two straight spans of a degree-1 curve.
    ListOfQEL_3dPoint q(3);
    for (QEL_3dPoint p : {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0)})
        q.Append(p);
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    for (double v : {0.0, 1.0, 2.0}) {
        values.Append(v);
        mult.Append(1);
    }
    const QEL_NurbsCurve3d corner(QEL_KnotVector(1, values, mult), &q, nullptr);
    QEL_Interval r;
    EXPECT_DOUBLE_EQ(QEL_CurveShapeUtils::computeLinearRange(corner, r, false, 1.0, 1e-5, 1e-4), 1.0);
    expectRange(r, 1.0, 2.0);
    EXPECT_DOUBLE_EQ(QEL_CurveShapeUtils::computeLinearRange(corner, r, true, 1.0, 1e-5, 1e-4), 1.0);
    expectRange(r, 0.0, 1.0);
    EXPECT_DOUBLE_EQ(QEL_CurveShapeUtils::computeLinearRange(corner, r, false, 0.0, 1e-5, 1e-4), 1.0);
    expectRange(r, 0.0, 1.0);
    // An invalid curve: nothing.
    EXPECT_EQ(QEL_CurveShapeUtils::computeLinearRange(QEL_NurbsCurve3d(), r, false, 0.0, 1e-5, 1e-4), 0.0);
    EXPECT_FALSE(r.isValid());
}
