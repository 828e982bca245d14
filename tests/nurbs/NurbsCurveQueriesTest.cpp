/*
 * Checks read-only queries on curves (where continuity breaks, how the seam joins, equality,
 * straightness, bounds) and how curve geometry follows a transformation. The tests build small
 * curves whose answers follow by hand from knots and points, then compare them with the results,
 * often exactly. A curve of degree p with n points stores n + p - 1 knots and its domain runs from
 * knot p - 1 to knot n - 1, so new fixtures must keep that count. Curves used by more than one
 * test come from the local helpers, which return a fresh curve on each call.
 */
#include "NurbsCurveTestHelpers.h"

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/utils/DistUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using curve_test::blossomPoints;
using curve_test::makeCurve;
using curve_test::Polynomial;
using knot_test::toVector;

namespace {

// A cubic polynomial written onto knots with a double inner knot: C-infinity there although the
// knots allow a curvature break.
QEL_NurbsCurveBase smoothCubicWithDoubleKnot()
{
    const Polynomial f{{{0, 1, -2, 1}, {1, 0, 3, -1}}};
    const std::vector<double> knots = {0, 0, 0, 0.5, 0.5, 1, 1, 1};
    // Eight knots at degree 3 need 8 - 3 + 1 = 6 points. All are taken from f, so both spans carry
    // one polynomial and no derivative jumps at 0.5.
    return makeCurve(2, 3, knots, blossomPoints(f, 3, knots));
}

// Two quadratic Bezier pieces meeting at t = 1 with parallel tangents of speeds 2 and 4.
QEL_NurbsCurveBase tangentJoin()
{
    // The derivative at t = 1 is 2 * ((2, 1) - (1, 1)) = (2, 0) from the left and 2 * ((4, 1) -
    // (2, 1)) = (4, 0) from the right: same direction, different length.
    return makeCurve(2, 2, {0, 0, 1, 1, 2, 2}, {0, 1, 1, 1, 2, 1, 4, 1, 5, 0});
}

// Closed uniform cubic on the domain [0, 4] with four distinct control points and four spans.
QEL_NurbsCurveBase periodicCubic()
{
    const std::vector<double> ring = {1, 0, 0, 1, -1, 0, 0, -1};
    std::vector<double> points = ring;
    // Repeating the first three points (six doubles) gives the end the same p = 3 control points
    // as the start, which makes the seam C2.
    points.insert(points.end(), ring.begin(), ring.begin() + 6);
    return makeCurve(2, 3, {-2, -1, 0, 1, 2, 3, 4, 5, 6}, points);
}

} // namespace

TEST(NurbsCurveQueries, KnotsWhereTheCurveIsSmoothAreNoDiscontinuities)
{
    const QEL_NurbsCurveBase curve = smoothCubicWithDoubleKnot();
    QEL_ListOfDouble list;
    ASSERT_TRUE(curve.getInnerDiscontinuities(list, 2, false, false));
    EXPECT_EQ(list.size(), 0u);
    // The third argument switches from the actual derivatives to what the knots guarantee:
    // multiplicity 2 at degree 3 promises only C1, so 0.5 is listed for C2.
    ASSERT_TRUE(curve.getInnerDiscontinuities(list, 2, true, false));
    EXPECT_EQ(toVector(list), std::vector<double>({0.5}));
    // Order -1 lists the inner knot although the curve is smooth there; -2 below is out of range
    // and fails.
    ASSERT_TRUE(curve.getInnerDiscontinuities(list, -1, false, false));
    EXPECT_EQ(toVector(list), std::vector<double>({0.5}));
    // With no break ahead the search returns the domain end, so a caller can't tell a break from
    // the end by the value alone.
    EXPECT_EQ(curve.getNextDiscontinuity(0.1, 2, false, false), 1.0);
    EXPECT_EQ(curve.getNextDiscontinuity(0.1, 2, true, false), 0.5);
    EXPECT_EQ(curve.getPrevDiscontinuity(0.9, 2, false, false), 0.0);
    EXPECT_EQ(curve.getPrevDiscontinuity(0.9, 2, true, false), 0.5);
    EXPECT_FALSE(curve.getInnerDiscontinuities(list, -2, false, false));
    EXPECT_EQ(curve.getNextDiscontinuity(0.1, -2, false, false), QEL_UNSET);
}

TEST(NurbsCurveQueries, GapsAreListedForEveryContinuity)
{
    // Two line pieces with a gap at t = 1 (knot multiplicity p + 1).
    const QEL_NurbsCurveBase curve = makeCurve(2, 1, {0, 1, 1, 2}, {0, 0, 1, 0, 1, 1, 2, 1});
    ASSERT_TRUE(curve.isValid());
    // The position itself jumps from (1, 0) to (1, 1), which breaks every order from 0 up. The
    // double knot is listed once.
    for (int c : {0, 1, 2}) {
        QEL_ListOfDouble list;
        ASSERT_TRUE(curve.getInnerDiscontinuities(list, c, false, false));
        EXPECT_EQ(toVector(list), std::vector<double>({1.0})) << c;
        EXPECT_EQ(curve.getNextDiscontinuity(0.2, c, false, false), 1.0);
        EXPECT_EQ(curve.getPrevDiscontinuity(1.7, c, false, true), 1.0);
    }
    // From the last span, and from the end or beyond: the domain end.
    EXPECT_EQ(curve.getNextDiscontinuity(1.5, 0, false, false), 2.0);
    // Starting at or outside the domain is allowed; the result is clamped to the domain end in the
    // search direction.
    EXPECT_EQ(curve.getNextDiscontinuity(2.0, 0, false, false), 2.0);
    EXPECT_EQ(curve.getNextDiscontinuity(7.0, 0, false, false), 2.0);
    EXPECT_EQ(curve.getPrevDiscontinuity(-1.0, 0, false, false), 0.0);
}

TEST(NurbsCurveQueries, TangentJoinsAreGeometricallySmooth)
{
    const QEL_NurbsCurveBase curve = tangentJoin();
    QEL_ListOfDouble list;
    ASSERT_TRUE(curve.getInnerDiscontinuities(list, 1, false, false));
    EXPECT_EQ(toVector(list), std::vector<double>({1.0}));
    // The last argument asks for geometric continuity, which ignores the speed change from 2 to 4.
    ASSERT_TRUE(curve.getInnerDiscontinuities(list, 1, false, true));
    EXPECT_EQ(list.size(), 0u);
    ASSERT_TRUE(curve.getInnerDiscontinuities(list, 0, false, false));
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(curve.getNextDiscontinuity(0.0, 1, false, false), 1.0);
    EXPECT_EQ(curve.getNextDiscontinuity(0.0, 1, false, true), 2.0);

    // A cusp (the tangent turns back) stays a discontinuity even geometrically.
    const QEL_NurbsCurveBase cusp = makeCurve(2, 2, {0, 0, 1, 1, 2, 2}, {0, 0, 1, 0, 2, 0, 1, 0, 0, 1});
    ASSERT_TRUE(cusp.getInnerDiscontinuities(list, 1, false, true));
    EXPECT_EQ(toVector(list), std::vector<double>({1.0}));
    // So do the searches from either side, which compare with an absolute tolerance: a reversed
    // parameter would make the turned-back tangents equal.
    EXPECT_EQ(cusp.getNextDiscontinuity(0.3, 1, false, true), 1.0);
    EXPECT_EQ(cusp.getPrevDiscontinuity(1.6, 1, false, true), 1.0);
    // A polyline that runs back along itself.
    const QEL_NurbsCurveBase back = makeCurve(2, 1, {0, 1.5, 3}, {15.5, 15.5, 15.5, 3.875, 15.5, 15.5});
    // The slopes in y are -11.625 / 1.5 = -7.75 and +7.75, equal in size and opposite in sign, so
    // a comparison of lengths alone would miss the turn.
    EXPECT_EQ(back.getNextDiscontinuity(0.5, 1, false, true), 1.5);
    EXPECT_EQ(back.getPrevDiscontinuity(2.0, 1, false, true), 1.5);
}

TEST(NurbsCurveQueries, SeamContinuityAndClosedness)
{
    QEL_NurbsCurveBase curve = periodicCubic();
    EXPECT_EQ(curve.getSeamContinuity(1e-9), 2);
    EXPECT_TRUE(curve.isClosed(1e-9));
    const double moved[2] = {0.0, 1.001};
    // Point 5 is the repeat of point 1 at (0, 1). Moving it by 0.001 opens the seam at tolerance
    // 1e-6 but not at 0.01.
    ASSERT_TRUE(curve.setControlPoint(5, moved));
    EXPECT_EQ(curve.getSeamContinuity(1e-6), -1);
    EXPECT_FALSE(curve.isClosed(1e-6));
    EXPECT_EQ(curve.getSeamContinuity(0.01), 2);

    // A clamped curve whose end points meet has a position-continuous seam.
    const QEL_NurbsCurveBase loop = makeCurve(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 0, 0});
    EXPECT_EQ(loop.getSeamContinuity(1e-9), 0);
    EXPECT_TRUE(loop.isClosed(1e-9));
    const QEL_NurbsCurveBase open = makeCurve(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 2, 0});
    EXPECT_FALSE(open.isClosed(1e-9));
    // An invalid curve is not closed, however generous the tolerance.
    EXPECT_FALSE(QEL_NurbsCurveBase(2).isClosed(1.0));
}

TEST(NurbsCurveQueries, ComparisonAndRationality)
{
    const QEL_NurbsCurveBase a = makeCurve(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 2, 0}, {1, 1, 1});
    QEL_NurbsCurveBase b(a);
    EXPECT_TRUE(a.isEqual(a, 0.0));
    EXPECT_TRUE(a.isEqual(b, 0.0));
    // The weights now differ by 1, too much for tolerance 0.5 but within 2.0.
    ASSERT_TRUE(b.setControlWeight(1, 2.0));
    EXPECT_FALSE(a.isEqual(b, 0.5));
    EXPECT_TRUE(a.isEqual(b, 2.0));
    // Equal weights cancel out, so a curve stored as rational need not be truly rational.
    EXPECT_FALSE(a.isTrueRational());
    EXPECT_TRUE(b.isTrueRational());
    EXPECT_TRUE(a.isCompatible(b, false));
    const QEL_NurbsCurveBase c = makeCurve(2, 2, {0, 0, 2, 2}, {0, 0, 1, 1, 2, 0}, {1, 1, 1});
    // The knots differ only by the domain, [0, 1] against [0, 2]; passing true accepts that.
    EXPECT_FALSE(a.isCompatible(c, false));
    EXPECT_TRUE(a.isCompatible(c, true));
    const QEL_NurbsCurveBase polynomial = makeCurve(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 2, 0});
    // Rational and polynomial storage don't mix, even when all weights are 1.
    EXPECT_FALSE(a.isCompatible(polynomial, true));
    EXPECT_FALSE(polynomial.isTrueRational());
    EXPECT_TRUE(a.isBezierCurve());
    EXPECT_FALSE(tangentJoin().isBezierCurve());
    EXPECT_FALSE(periodicCubic().isBezierCurve());
}

TEST(NurbsCurveQueries, StraightPolygons)
{
    struct Case {
        std::vector<double> points;
        bool straight;
    };
    const Case cases[] = {
        {{0, 0, 4, 0}, true},
        {{0, 0, 1, 0, 2, 0, 4, 0}, true},
        {{0, 0, 1, 1e-9, 3, 0, 4, 0}, true},
        {{0, 0, 3, 0, 1, 0, 4, 0}, false}, // doubles back along the chord
        {{0, 0, 1, 0.5, 3, 0, 4, 0}, false},
        {{0, 0, 2, 1, 0, 0}, false},       // closed
    };
    for (const Case& c : cases) {
        const size_t n = c.points.size() / 2;
        // The cases have at most four points, so p = n - 1 and each curve is a single span.
        const size_t p = n - 1 < 3 ? n - 1 : 3;
        std::vector<double> knots;
        const QEL_KnotVector kv(p, n, QEL_Interval(0, 1), true);
        for (size_t i = 0; i < kv.getKnotCount(); ++i)
            knots.push_back(kv.getKnotValue(i));
        EXPECT_EQ(makeCurve(2, p, knots, c.points).isStraightPolygon(1e-6), c.straight) << c.points[2];
    }
}

TEST(NurbsCurveQueries, ClosestPointOnASegment)
{
    const double a[3] = {0, 0, 0};
    const double b[3] = {2, 0, 0};
    struct Case {
        double point[3];
        double parameter;
        double distance;
    };
    // The unclamped parameter is x / 2: -1 gives -0.5, raised to 0, and 5 gives 2.5, cut to 1,
    // where the distance is sqrt(3 * 3 + 4 * 4) = 5.
    const Case cases[] = {
        {{1, 1, 0}, 0.5, 1.0},
        {{-1, 0, 1}, 0.0, std::sqrt(2.0)},
        {{5, 0, 4}, 1.0, 5.0},
        {{2, 3, 0}, 1.0, 3.0},
    };
    for (const Case& c : cases) {
        double foot[3];
        double u = -1;
        double d = -1;
        QEL_DistUtils::closestPoint(3, c.point, a, b, foot, &u, &d);
        EXPECT_DOUBLE_EQ(u, c.parameter);
        EXPECT_DOUBLE_EQ(d, c.distance);
        EXPECT_DOUBLE_EQ(foot[0], 2 * c.parameter);
    }
    double foot[2];
    double u = -1;
    const double p[2] = {3, 4};
    // A segment of zero length yields parameter 0 instead of dividing 0 by 0, and the distance
    // output may be null.
    QEL_DistUtils::closestPoint(2, p, a, a, foot, &u, nullptr);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(foot[0], 0.0);
}

TEST(NurbsCurveQueries, BoxesAndTransformations)
{
    // The weight sqrt(0.5) on the corner point makes this an exact quarter of the unit circle.
    QEL_NurbsCurveBase circle = makeCurve(3, 2, {0, 0, 1, 1}, {1, 0, 0, 1, 1, 0, 0, 1, 0}, {1, std::sqrt(0.5), 1});
    QEL_BoundingBox3d box;
    ASSERT_TRUE(circle.getBoundingBox(box));
    EXPECT_EQ(box.getMinCorner(), QEL_3dPoint(0, 0, 0));
    EXPECT_EQ(box.getMaxCorner(), QEL_3dPoint(1, 1, 0));
    QEL_BoundingBox2d flat;
    // A box of another dimension than the curve is refused; the same holds for the 2d
    // transformation below.
    EXPECT_FALSE(circle.getBoundingBox(flat));

    // A quarter turn about z after a derivative evaluation: the derivatives follow.
    double before[6];
    // One derivative in 3d fills six doubles: the point in 0 to 2, the derivative in 3 to 5.
    // Evaluating before the transform would expose results kept from the old position.
    ASSERT_TRUE(circle.evaluate(0.3, before, 1, QEL_LIMIT_FROM_BELOW));
    const QEL_Transformation3d turn(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1), M_PI / 2, 1.0, 0.0);
    ASSERT_TRUE(circle.transform(turn));
    double after[6];
    ASSERT_TRUE(circle.evaluate(0.3, after, 1, QEL_LIMIT_FROM_BELOW));
    // A quarter turn maps (x, y) to (-y, x), for point and derivative alike.
    EXPECT_NEAR(after[0], -before[1], 1e-15);
    EXPECT_NEAR(after[1], before[0], 1e-15);
    EXPECT_NEAR(after[3], -before[4], 1e-14);
    EXPECT_NEAR(after[4], before[3], 1e-14);
    EXPECT_NEAR(after[0] * after[0] + after[1] * after[1], 1.0, 1e-15);
    EXPECT_FALSE(circle.transform(QEL_Transformation2d()));

    QEL_NurbsCurveBase planar = makeCurve(2, 1, {0, 1}, {0, 0, 1, 2});
    ASSERT_TRUE(planar.transform(QEL_Transformation2d(QEL_2dVector(1, 1))));
    ASSERT_TRUE(planar.getBoundingBox(flat));
    EXPECT_EQ(flat.getMinCorner(), QEL_2dPoint(1, 1));
    EXPECT_EQ(flat.getMaxCorner(), QEL_2dPoint(2, 3));
}
