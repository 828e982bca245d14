/*
 * Checks the queries isLinear, isCollapsed and isSymmetric and the edit simplify on small 2d and
 * 3d curves whose answer follows from their control points. The helpers turn a point list into a
 * clamped uniform curve on [0, 1], and lifted carries a plane list into space so that both curve
 * types can be asked about one figure. Several tests sit just inside and just outside a tolerance,
 * which pins down what is measured as well as the answer.
 */
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include "qel/math/Plane.h"
#include "support/PointLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

using qel_test::points2;
using qel_test::points3;

// A polygon whose edge directions alternate between 0 and the angle h.
std::vector<QEL_2dPoint> zigzag(double h, int edges)
{
    std::vector<QEL_2dPoint> pts{{0, 0}};
    for (int k = 0; k < edges; ++k) {
        const double a = k % 2 ? h : 0.0;
        pts.push_back(pts.back() + QEL_2dVector(std::cos(a), std::sin(a)));
    }
    return pts;
}

// EXPECT is used because a fatal ASSERT needs a function returning void; a failed creation is
// reported and the curve is returned all the same.
QEL_NurbsCurve2d polygon2(std::vector<QEL_2dPoint> const& pts, size_t degree = 1)
{
    QEL_NurbsCurve2d c;
    EXPECT_TRUE(c.createClampedUniformCurve(degree, points2(pts), QEL_Interval(0, 1)));
    return c;
}

QEL_NurbsCurve3d polygon3(std::vector<QEL_3dPoint> const& pts, size_t degree = 1)
{
    QEL_NurbsCurve3d c;
    EXPECT_TRUE(c.createClampedUniformCurve(degree, points3(pts), QEL_Interval(0, 1)));
    return c;
}

std::vector<QEL_3dPoint> lifted(std::vector<QEL_2dPoint> const& pts)
{
    std::vector<QEL_3dPoint> out;
    for (auto const& p : pts)
        out.emplace_back(p.x, p.y, 0.0);
    return out;
}

} // namespace

TEST(NurbsCurveShape, TurnsCancelInThePlaneButNotInSpace)
{
    // The directions 0, h, 0, h, 0 make four turns of 0.5e-4. With their signs they sum to 0 in
    // the plane, but in space a turn has no sign and the sum is 2e-4, more than the negative
    // arguments allow.
    const std::vector<QEL_2dPoint> pts = zigzag(0.5e-4, 5);
    EXPECT_TRUE(polygon2(pts).isLinear(-1.0, -1.0));
    EXPECT_FALSE(polygon3(lifted(pts)).isLinear(-1.0, -1.0));
    // Two turns still fit in space.
    const std::vector<QEL_2dPoint> shorter = zigzag(0.5e-4, 3);
    EXPECT_TRUE(polygon3(lifted(shorter)).isLinear(-1.0, -1.0));
    // One turn beyond the tolerance is not straight in either.
    const std::vector<QEL_2dPoint> bent = zigzag(2e-4, 2);
    EXPECT_FALSE(polygon2(bent).isLinear(-1.0, -1.0));
    EXPECT_FALSE(polygon3(lifted(bent)).isLinear(-1.0, -1.0));
    EXPECT_TRUE(polygon3(lifted(bent)).isLinear(-1.0, 3e-4));
}

TEST(NurbsCurveShape, LinearityIgnoresZeroEdgesAndNeedsAValidCurve)
{
    // The repeated point makes an edge of length zero, which has no direction and must not count
    // as a turn. The next case puts such an edge first, where no earlier direction exists.
    EXPECT_TRUE(polygon3({{0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {3, 3, 3}}, 2).isLinear(-1.0, -1.0));
    EXPECT_TRUE(polygon2({{0, 0}, {0, 0}, {1, 2}, {2, 4}}, 3).isLinear(-1.0, -1.0));
    EXPECT_FALSE(polygon2({{0, 0}, {1, 0}, {1, 1}}, 2).isLinear(-1.0, -1.0));
    // A single segment whatever the tolerances.
    EXPECT_TRUE(QEL_NurbsCurve2d(QEL_2dPoint(0, 0), QEL_2dPoint(1, 5), QEL_Interval(0, 1)).isLinear(0.0, 0.0));
    EXPECT_FALSE(QEL_NurbsCurve3d().isLinear(-1.0, -1.0));
    // Through the interface slot.
    const QEL_NurbsCurve2d straight = polygon2({{0, 0}, {1, 0}, {2, 0}}, 2);
    EXPECT_TRUE(static_cast<QEL_Curve2d const&>(straight).isLinear(-1.0, -1.0));
}

TEST(NurbsCurveShape, CollapseFitsTheControlPointsIntoABall)
{
    // An equilateral triangle of circumradius r: its box is wider than r but the ball is 2r.
    const auto triangle = [](double r) {
        // At r = 0.51e-3 the sides are 0.88e-3 and the box is 0.77e-3 by 0.88e-3, all under 1e-3,
        // yet the ball is 1.02e-3 across. At r = 0.49e-3 the ball is 0.98e-3 across and fits,
        // although the diagonal of the box, 1.12e-3, would not.
        std::vector<QEL_2dPoint> pts;
        for (int k = 0; k < 3; ++k)
            pts.emplace_back(5 + r * std::cos(2 * PI * k / 3), -2 + r * std::sin(2 * PI * k / 3));
        pts.push_back(pts[0]);
        return pts;
    };
    for (double r : {0.49e-3, 0.51e-3}) {
        const bool fits = r < 0.5e-3;
        EXPECT_EQ(polygon2(triangle(r), 2).isCollapsed(1e-3), fits) << r;
        EXPECT_EQ(polygon3(lifted(triangle(r)), 2).isCollapsed(1e-3), fits) << r;
    }
    const QEL_NurbsCurve3d point = polygon3({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 2);
    // Even coincident points need a positive tolerance; zero and NaN are refused.
    EXPECT_FALSE(point.isCollapsed(0.0));
    EXPECT_FALSE(point.isCollapsed(std::nan("")));
    EXPECT_TRUE(point.isCollapsed(1e-12));
    EXPECT_FALSE(QEL_NurbsCurve2d().isCollapsed(1.0));
}

TEST(NurbsCurveShape, HalfCircleIsMirrorSymmetric)
{
    QEL_NurbsCurve3d half;
    ASSERT_TRUE(half.createArc(QEL_Plane(), 1.0, 0.0, PI, false, -1.0));
    ASSERT_EQ(half.getControlPointCount(), 5u);
    // Origin and normal both start out wrong, so the checks below fail unless isSymmetric writes
    // the plane.
    QEL_Plane mirror(QEL_3dPoint(9, 9, 9), QEL_3dVector::ZAxis);
    ASSERT_TRUE(half.isSymmetric(1e-9, &mirror));
    EXPECT_NEAR(mirror.getOrigin().Dist(QEL_3dPoint::Origin), 0.0, 1e-15);
    EXPECT_NEAR(std::fabs(mirror.getNormal().x), 1.0, 1e-15);
    // The mirror plane maps the curve onto itself.
    for (double t : {0.1, 0.7, 1.3}) {
        const QEL_3dPoint p = half.getPointAt(t);
        // The reflection also reverses the parameter: t pairs with PI - t, so 0.1 is compared with
        // about 3.04.
        const QEL_3dPoint q = half.getPointAt(PI - t);
        EXPECT_NEAR(p.x, -q.x, 1e-14);
        EXPECT_NEAR(p.y, q.y, 1e-14);
    }
    EXPECT_TRUE(half.isSymmetric(1e-9, nullptr));
}

TEST(NurbsCurveShape, SymmetryNeedsMirroredWeightsKnotsAndPoints)
{
    QEL_NurbsCurve3d half;
    ASSERT_TRUE(half.createArc(QEL_Plane(), 1.0, 0.0, PI, false, -1.0));
    QEL_NurbsCurve3d skewed(half);
    ASSERT_TRUE(skewed.setControlWeight(1, skewed.getControlWeight(1) + 1e-6));
    // The tolerance is as large as the radius, so the refusal comes from the weight that is off by
    // 1e-6: distances do not loosen the weight test.
    EXPECT_FALSE(skewed.isSymmetric(1.0, nullptr));

    // A symmetric polygon in a tilted plane; moving one point breaks it.
    const QEL_3dVector n(1, 2, 2);
    // Reflects p in the plane through o with normal n. Dividing by n * n = 9 makes a unit normal
    // unnecessary: for a the dot product is -1, so a moves by 2/9 n to (2/9, 4/9, 4/9).
    const auto mirrorOf = [&](QEL_3dPoint const& p) {
        const QEL_3dPoint o(1, 0, 0);
        return p - (2.0 * ((p - o) * n) / (n * n)) * n;
    };
    const QEL_3dPoint a(0, 0, 0), b(1, 3, -1), c(2, 1, 4);
    std::vector<QEL_3dPoint> pts{a, b, c, mirrorOf(c), mirrorOf(b), mirrorOf(a)};
    QEL_Plane plane;
    ASSERT_TRUE(polygon3(pts, 3).isSymmetric(1e-9, &plane));
    EXPECT_NEAR(std::fabs(plane.getNormal() * n) / n.Length(), 1.0, 1e-12);
    pts[1] = pts[1] + QEL_3dVector(0, 0, 1e-3);
    // One point has moved by 1e-3 while its partner stayed, an error that lies between the two
    // tolerances tried.
    EXPECT_FALSE(polygon3(pts, 3).isSymmetric(1e-6, nullptr));
    EXPECT_TRUE(polygon3(pts, 3).isSymmetric(1e-2, nullptr));
    // Knots that are not symmetric.
    QEL_ListOfDouble k;
    for (double v : {0.0, 0.0, 0.0, 0.1, 1.0, 1.0, 1.0})
        k.Append(v);
    const ListOfQEL_3dPoint sym = points3({a, b, c, mirrorOf(c), mirrorOf(b)});
    EXPECT_FALSE(QEL_NurbsCurve3d(QEL_KnotVector(3, k), &sym, nullptr).isSymmetric(1e-9, nullptr));
    EXPECT_FALSE(QEL_NurbsCurve3d().isSymmetric(1.0, nullptr));
}

TEST(NurbsCurveShape, FoldedPolygonIsSymmetricAboutAPlaneContainingIt)
{
    // The list reads the same backwards, so mirror partners coincide and their difference gives no
    // normal. The three distinct points are not collinear and fix the one plane that holds them.
    const std::vector<QEL_3dPoint> folded{{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {1, 1, 0}, {0, 0, 0}};
    QEL_Plane plane;
    ASSERT_TRUE(polygon3(folded, 2).isSymmetric(1e-9, &plane));
    for (auto const& p : folded)
        EXPECT_NEAR(plane.getSignedDistanceTo(p), 0.0, 1e-12);
    const std::vector<QEL_3dPoint> back{{0, 0, 0}, {1, 2, 3}, {0, 0, 0}};
    // Two distinct points leave the plane free to turn about their line. The variable still holds
    // the previous plane, about 2.9 away from (1, 2, 3), so a leftover value would fail the check.
    ASSERT_TRUE(polygon3(back, 2).isSymmetric(1e-9, &plane));
    EXPECT_NEAR(plane.getSignedDistanceTo(QEL_3dPoint(1, 2, 3)), 0.0, 1e-12);
}

TEST(NurbsCurveShape, SimplifyMakesAStraightCurveASegment)
{
    QEL_NurbsCurve2d cubic;
    ASSERT_TRUE(cubic.createClampedUniformCurve(3, points2({{0, 0}, {1, 1}, {1.5, 1.5}, {3, 3}, {4, 4}}),
                                                QEL_Interval(2, 5)));
    ASSERT_TRUE(cubic.simplify(QEL_2dVector(1e-6, 1e-6)));
    EXPECT_EQ(cubic.getDegree(), 1u);
    EXPECT_EQ(cubic.getControlPointCount(), 2u);
    EXPECT_EQ(cubic.getDomain(), QEL_Interval(2, 5));
    EXPECT_EQ(cubic.getPointAtStart(), QEL_2dPoint(0, 0));
    EXPECT_EQ(cubic.getPointAtEnd(), QEL_2dPoint(4, 4));
    // The result tells whether something changed, so a second call on the finished segment gives
    // false.
    EXPECT_FALSE(cubic.simplify(QEL_2dVector(1e-6, 1e-6)));
    // Equal weights are artificial.
    QEL_NurbsCurve2d weighted = polygon2({{0, 0}, {1, 0}, {1, 1}}, 2);
    weighted.setRational(true);
    for (size_t i = 0; i < 3; ++i)
        weighted.setControlWeight(i, 2.0);
    EXPECT_TRUE(weighted.simplify(QEL_2dVector(1e-6, 1e-6)));
    EXPECT_FALSE(weighted.isRational());
    EXPECT_EQ(weighted.getControlPointCount(), 3u);
}

TEST(NurbsCurveShape, SimplifyCutsTinySpans)
{
    const std::vector<QEL_2dPoint> tail{{0, 0}, {1, 1}, {2, -1}, {3, 0}, {3.002, 0.001}, {3.003, 0.002}, {3.004, 0.004}};
    QEL_NurbsCurve2d c = polygon2(tail, 3);
    // Seven points of degree 3 give 7 - 3 = 4 spans with breaks at 0.25, 0.5 and 0.75. The last
    // span depends on points 3 to 6, which differ by at most 0.004 in x and y; the third also uses
    // (2, -1) and is kept.
    ASSERT_EQ(c.getSpanCount(), 4u);
    ASSERT_TRUE(c.simplify(QEL_2dVector(0.01, 0.01)));
    EXPECT_EQ(c.getSpanCount(), 3u);
    EXPECT_EQ(c.getPointAtEnd(), QEL_2dPoint(3.004, 0.004));
    EXPECT_EQ(c.getPointAtStart(), QEL_2dPoint(0, 0));
    // The domain now ends at the knot where the cut was made, while the end point is still exactly
    // the old one.
    EXPECT_NEAR(c.getDomain()[1], 0.75, 1e-15);

    // The same at the start.
    std::vector<QEL_2dPoint> head(tail.rbegin(), tail.rend());
    QEL_NurbsCurve2d h = polygon2(head, 3);
    ASSERT_TRUE(h.simplify(QEL_2dVector(0.01, 0.01)));
    EXPECT_EQ(h.getSpanCount(), 3u);
    EXPECT_EQ(h.getPointAtStart(), QEL_2dPoint(3.004, 0.004));
    EXPECT_EQ(h.getPointAtEnd(), QEL_2dPoint(0, 0));

    // An inner tiny span of a polyline is cut out and the gap closed.
    QEL_NurbsCurve2d inner = polygon2({{0, 0}, {1, 0}, {1.001, 0.001}, {2, 1}});
    ASSERT_EQ(inner.getSpanCount(), 3u);
    ASSERT_TRUE(inner.simplify(QEL_2dVector(0.01, 0.01)));
    EXPECT_EQ(inner.getSpanCount(), 2u);
    EXPECT_EQ(inner.getPointAtStart(), QEL_2dPoint(0, 0));
    EXPECT_EQ(inner.getPointAtEnd(), QEL_2dPoint(2, 1));

    // Every span tiny: nothing is cut.
    QEL_NurbsCurve2d speck = polygon2({{0, 0}, {0.001, 0}, {0.001, 0.002}, {0.003, 0.001}});
    // All extents are at most 0.003, so cutting the tiny spans would leave no curve.
    EXPECT_FALSE(speck.simplify(QEL_2dVector(0.01, 0.01)));
    EXPECT_EQ(speck.getSpanCount(), 3u);
}
