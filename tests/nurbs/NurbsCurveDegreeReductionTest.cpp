/*
 * Takes curves whose degree was raised exactly, lowers it again and expects the starting shape
 * back to within rounding. Since an exact lower-degree curve exists in these cases, the fit has no
 * error to hide behind. The cases cover a plain Bezier curve, a rational one, and curves with a
 * corner or a jump that must survive the fit. The last test fixes which target degrees are taken
 * and that the others leave the curve alone.
 */
#include "NurbsCurveTestHelpers.h"

#include "qel/fitting/ApproxUtils.h"

#include <gtest/gtest.h>

#include <vector>

using curve_test::makeCurve;

namespace {

const QEL_ApproxUtils::Weight noSmoothing;

// Positions of two curves agree at many parameters of the domain (one-sided at a jump).
void expectSameShape(QEL_NurbsCurveBase const& a, QEL_NurbsCurveBase const& b, double tol)
{
    const QEL_Interval dom = a.getDomain();
    const size_t dim = a.getDimension();
    std::vector<double> pa(dim), pb(dim);
    for (int i = 0; i <= 40; ++i) {
        // The 41 parameters include both domain ends and, for a domain [0, 2], the inner knot at 1
        // when i is 20, which is where a corner or jump could be smoothed away.
        const double t = dom.getMin() + dom.getLength() * i / 40.0;
        // Both limits are compared, so at a jump the value before it and the value after it have
        // to match separately.
        for (int side = 0; side < 2; ++side) {
            ASSERT_TRUE(a.evaluate(t, pa.data(), 0, QEL_LimitSide(side)));
            ASSERT_TRUE(b.evaluate(t, pb.data(), 0, QEL_LimitSide(side)));
            for (size_t d = 0; d < dim; ++d)
                EXPECT_NEAR(pa[d], pb[d], tol) << "t = " << t << " side " << side;
        }
    }
}

} // namespace

TEST(NurbsCurveDegreeReduction, ElevatedQuadraticBezierComesBack)
{
    // Quadratic (0,0) (1,3) (4,1) raised exactly to degree 3.
    const QEL_NurbsCurveBase quadratic = makeCurve(2, 2, {0, 0, 1, 1}, {0, 0, 1, 3, 4, 1});
    // The inner points come from degree raising: (P0 + 2 P1) / 3 = (2/3, 2) and (2 P1 + P2) / 3 =
    // (2, 7/3).
    QEL_NurbsCurveBase curve =
        makeCurve(2, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 2.0 / 3, 2, 2, 7.0 / 3, 4, 1});
    ASSERT_TRUE(curve.reduceDegree(2, false, noSmoothing));
    EXPECT_EQ(curve.getDegree(), 2u);
    ASSERT_EQ(curve.getControlPointCount(), 3u);
    const double expected[3][2] = {{0, 0}, {1, 3}, {4, 1}};
    for (size_t i = 0; i < 3; ++i) {
        double p[2];
        ASSERT_TRUE(curve.getControlPoint(i, p));
        EXPECT_NEAR(p[0], expected[i][0], 1e-10);
        EXPECT_NEAR(p[1], expected[i][1], 1e-10);
    }
    expectSameShape(curve, quadratic, 1e-10);
}

TEST(NurbsCurveDegreeReduction, RationalCurveIsFittedInHomogeneousForm)
{
    // Homogeneous quadratic raised to degree 3; weights 1, 2, 1.
    const QEL_NurbsCurveBase quadratic = makeCurve(1, 2, {0, 0, 1, 1}, {1, 3, 5}, {1, 2, 1});
    // Homogeneous points (1,1) (6,2) (5,1) elevated: (1,1) (13/3,5/3) (17/3,5/3) (5,1).
    QEL_NurbsCurveBase curve =
        makeCurve(1, 3, {0, 0, 0, 1, 1, 1}, {1, 13.0 / 5, 17.0 / 5, 5}, {1, 5.0 / 3, 5.0 / 3, 1});
    ASSERT_TRUE(curve.reduceDegree(2, false, noSmoothing));
    EXPECT_TRUE(curve.isRational());
    // The raised weights 5/3 are (1 + 2 * 2) / 3, so getting 2 back shows that the weights were
    // fitted together with the coordinates.
    EXPECT_NEAR(curve.getControlWeight(1), 2.0, 1e-10);
    expectSameShape(curve, quadratic, 1e-10);
}

TEST(NurbsCurveDegreeReduction, CornersAndJumpsAreFittedPieceByPiece)
{
    // Polyline (0,0) (2,0) (2,3) raised to degree 2: a corner at the double knot.
    const QEL_NurbsCurveBase polyline = makeCurve(2, 1, {0, 1, 2}, {0, 0, 2, 0, 2, 3});
    QEL_NurbsCurveBase corner = makeCurve(2, 2, {0, 0, 1, 1, 2, 2}, {0, 0, 1, 0, 2, 0, 2, 1.5, 2, 3});
    ASSERT_TRUE(corner.reduceDegree(1, false, noSmoothing));
    // Lowering the degree by one takes one copy off the double knot, which leaves the knots 0 1 2
    // and three points with the corner in the middle.
    ASSERT_EQ(corner.getControlPointCount(), 3u);
    expectSameShape(corner, polyline, 1e-10);

    // Two separate segments, a jump at t = 1 (three copies of the knot in degree 2).
    const QEL_NurbsCurveBase segments = makeCurve(1, 1, {0, 1, 1, 2}, {0, 4, 10, 12});
    QEL_NurbsCurveBase jump = makeCurve(1, 2, {0, 0, 1, 1, 1, 2, 2}, {0, 2, 4, 10, 11, 12});
    ASSERT_TRUE(jump.reduceDegree(1, false, noSmoothing));
    ASSERT_EQ(jump.getControlPointCount(), 4u);
    // Values 4 and 10 are the two sides of the jump at t = 1. They must stay separate control
    // points and not be averaged.
    const double expected[4] = {0, 4, 10, 12};
    for (size_t i = 0; i < 4; ++i) {
        double v = 0;
        ASSERT_TRUE(jump.getControlPoint(i, &v));
        EXPECT_NEAR(v, expected[i], 1e-10) << i;
    }
    expectSameShape(jump, segments, 1e-10);
}

TEST(NurbsCurveDegreeReduction, TargetDegreesOutsideTheRange)
{
    QEL_NurbsCurveBase curve = makeCurve(1, 2, {0, 0, 1, 1}, {0, 1, 0});
    const QEL_NurbsCurveBase before(curve);
    // Asking for the current degree succeeds and does nothing. Degree 0 and a degree above the
    // current one fail, and the comparison below covers all three calls.
    EXPECT_TRUE(curve.reduceDegree(2, false, noSmoothing));
    EXPECT_FALSE(curve.reduceDegree(0, false, noSmoothing));
    EXPECT_FALSE(curve.reduceDegree(3, false, noSmoothing));
    EXPECT_TRUE(curve.isEqual(before, 0.0));
    QEL_NurbsCurveBase invalid(2);
    EXPECT_FALSE(invalid.reduceDegree(1, false, noSmoothing));
}
