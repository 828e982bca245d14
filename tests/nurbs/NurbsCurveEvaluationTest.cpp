/*
 * Checks the values and derivatives of NURBS curves against references that do not come from the
 * curve code: circle identities, polynomials written onto knots by blossomPoints, a textbook
 * evaluator and finite differences. Results are laid out by derivative order, so coordinate c of
 * the k-th derivative is at index k * dim + c, and a buffer needs (order + 1) * dim values. Other
 * tests cover the side taken at a knot, snapping to knots and domain ends, evaluation outside the
 * domain, the weight function, and edits between two evaluations. Refused calls must return false,
 * and where a buffer is prefilled its first value must survive.
 */
#include "NurbsCurveTestHelpers.h"
#include "support/TextbookNurbsCurve.h"

#include "qel/math/Unset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using curve_test::blossomPoints;
using curve_test::makeCurve;
using curve_test::Polynomial;

namespace {

// Cosine of 45 degrees: the middle weight of a quarter circle, and both coordinates of its
// midpoint.
const double ROOT_HALF = std::sqrt(0.5);

// A quarter of the unit circle as a rational quadratic Bezier curve on [a, b].
QEL_NurbsCurveBase quarterCircle(double a = 0.0, double b = 1.0)
{
    // The points are given unweighted, with (1,1) as the corner where the end tangents meet. The
    // interval only stretches the parameter, so the same arc is traced for any a < b.
    return makeCurve(2, 2, {a, a, b, b}, {1, 0, 1, 1, 0, 1}, {1, ROOT_HALF, 1});
}

} // namespace

TEST(NurbsCurveEvaluation, QuarterCircleHasUnitRadiusAndATangentOrthogonalToIt)
{
    // On [-2, 5] the first derivative is 7 times and the second 49 times smaller than on [0, 1].
    // The identities below hold on both, so an error in the scaling of one order against another
    // shows up.
    for (const auto& range : {std::pair<double, double>(0, 1), std::pair<double, double>(-2, 5)}) {
        const QEL_NurbsCurveBase circle = quarterCircle(range.first, range.second);
        for (int i = 0; i <= 40; ++i) {
            const double t = range.first + (range.second - range.first) * i / 40.0;
            // Position in 0 and 1, first derivative in 2 and 3, second in 4 and 5.
            double v[6];
            ASSERT_TRUE(circle.evaluate(t, v, 2, QEL_LIMIT_FROM_ABOVE));
            EXPECT_NEAR(v[0] * v[0] + v[1] * v[1], 1.0, 1e-14);
            EXPECT_NEAR(v[0] * v[2] + v[1] * v[3], 0.0, 1e-13);
            // The derivative of C.C' = 0: C.C'' + |C'|^2 = 0.
            const double speed = v[2] * v[2] + v[3] * v[3];
            EXPECT_NEAR(v[0] * v[4] + v[1] * v[5] + speed, 0.0, 1e-12 * (1 + speed));
            // The arc lies in the first quadrant; the small negative bound allows for rounding at
            // its ends.
            EXPECT_GE(v[0], -1e-15);
            EXPECT_GE(v[1], -1e-15);
        }
    }
}

TEST(NurbsCurveEvaluation, CubicBezierMatchesItsPolynomialForm)
{
    // P(t) = P0 + 3t(P1-P0) + 3t^2(P2-2P1+P0) + t^3(P3-3P2+3P1-P0) on [0, 1], here on [2, 4].
    const double P[4][3] = {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 0, 2}};
    std::vector<double> points;
    for (auto& q : P)
        points.insert(points.end(), q, q + 3);
    const QEL_NurbsCurveBase curve = makeCurve(3, 3, {2, 2, 2, 4, 4, 4}, points);
    for (double t : {2.0, 2.3, 3.0, 3.7, 4.0}) {
        // The power form uses u on [0, 1] while the curve runs on [2, 4], so by the chain rule the
        // k-th derivative is divided by 2^k, hence the 2, 4 and 8 below. At t = 3, u = 0.5, the x
        // coefficients are 3, 3 and -2, and the value is 0.5 * (3 + 0.5 * (3 - 1)) = 2.
        const double u = (t - 2.0) / 2.0;
        double out[5 * 3];
        ASSERT_TRUE(curve.evaluate(t, out, 4, QEL_LIMIT_FROM_BELOW));
        for (int c = 0; c < 3; ++c) {
            const double a1 = 3 * (P[1][c] - P[0][c]);
            const double a2 = 3 * (P[2][c] - 2 * P[1][c] + P[0][c]);
            const double a3 = P[3][c] - 3 * P[2][c] + 3 * P[1][c] - P[0][c];
            EXPECT_NEAR(out[c], P[0][c] + u * (a1 + u * (a2 + u * a3)), 1e-14);
            EXPECT_NEAR(out[3 + c], (a1 + u * (2 * a2 + 3 * u * a3)) / 2.0, 1e-13);
            EXPECT_NEAR(out[6 + c], (2 * a2 + 6 * u * a3) / 4.0, 1e-13);
            EXPECT_NEAR(out[9 + c], 6 * a3 / 8.0, 1e-13);
            // The fourth derivative of a cubic has to be exactly zero, not just small.
            EXPECT_EQ(out[12 + c], 0.0);
        }
    }
}

// Every road (Bezier spans, the B-spline sum, clamped and unclamped ends, both sides at knots)
// against polynomials written onto the knots through their blossoms.
TEST(NurbsCurveEvaluation, PolynomialCurvesOnAnyKnotsAreExact)
{
    // Coefficients ascend, so the first coordinate is 1 - 2t + 0.5t^2 + 3t^3 - t^4. The degree is
    // 4 and no case below has a lower one, which is what makes an exact representation possible on
    // these knots.
    const Polynomial f{{{1, -2, 0.5, 3, -1}, {0, 1, 2, -1, 0.25}}};
    struct Case {
        size_t degree;
        std::vector<double> knots;
    };
    const Case cases[] = {
        {4, {0, 0, 0, 0, 1, 1, 1, 1}},                      // one Bezier span
        {4, {0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1}}, // piecewise Bezier
        {4, {0, 0, 0, 0, 0.3, 0.6, 0.6, 1, 1, 1, 1}},      // B-spline sum
        {4, {-0.3, -0.2, -0.1, 0, 0.4, 1, 1.2, 1.3, 1.5}}, // unclamped
        {5, {0, 0, 0, 0, 0, 0.5, 1, 1, 1, 1, 1}},           // higher degree than f
        {7, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},    // beyond the unrolled degrees
        {6, {0, 0, 0, 0, 0, 0, 0.3, 0.7, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        const std::vector<double> points = blossomPoints(f, c.degree, c.knots);
        const QEL_NurbsCurveBase curve = makeCurve(2, c.degree, c.knots, points);
        ASSERT_TRUE(curve.isValid());
        const QEL_Interval domain = curve.getDomain();
        for (int i = 0; i <= 50; ++i) {
            const double t = domain.getValueAtBarycentricCoordinate(i / 50.0);
            // The whole curve is one polynomial, so both sides must agree with f even at the inner
            // knots.
            for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
                double out[7 * 2];
                ASSERT_TRUE(curve.evaluate(t, out, 6, side));
                double integral[7 * 2];
                // evaluateIntegral has to deliver the same values and derivatives in the same
                // layout, so it is held against the same reference.
                ASSERT_TRUE(curve.evaluateIntegral(t, integral, 6, side));
                // Rounding grows with p! / (p-k)!, the factor of the k-th derivative.
                double growth = 1.0;
                for (size_t k = 0; k <= 6; ++k) {
                    // For degree 4 the factor runs 1, 4, 12, 24, 24 and then stays, because the
                    // derivatives above the degree vanish.
                    if (k > 0 && k <= c.degree)
                        growth *= static_cast<double>(c.degree - k + 1);
                    for (size_t d = 0; d < 2; ++d) {
                        const double expected = f.value(d, t, k);
                        const double tol = 1e-13 * growth * (10 + std::fabs(expected));
                        EXPECT_NEAR(out[k * 2 + d], expected, tol)
                            << "degree " << c.degree << " t " << t << " order " << k;
                        EXPECT_NEAR(integral[k * 2 + d], expected, tol);
                    }
                }
                // Index 10 is the fifth derivative and index 12 the sixth, both above the degree
                // and therefore exactly zero.
                if (c.degree == 4) {
                    EXPECT_EQ(out[10], 0.0);
                    EXPECT_EQ(integral[12], 0.0);
                }
                // Asked again with order 0, so that a request for the point alone is covered as
                // well.
                double point[2];
                ASSERT_TRUE(curve.evaluate(t, point, 0, side));
                EXPECT_NEAR(point[0], f.value(0, t, 0), 1e-12);
            }
        }
    }
}

TEST(NurbsCurveEvaluation, OneSidedDerivativesAtACorner)
{
    // Two parabolas joined with a corner at t = 1: on the Bezier road (clamped) and on the
    // B-spline road (unclamped ends).
    const std::vector<double> points = {0, 0, 1, 1, 2, 0, 3, 2, 4, 0};
    // Both knot lists have a double knot at 1, which makes the curve pass through the third point
    // (2,0). With the spans of length 1 beside it, the derivative is 2 (P2 - P1) = (2, -2) from
    // below and 2 (P3 - P2) = (2, 4) from above, so the second components differ by 6.
    for (const std::vector<double>& knots : {std::vector<double>{0, 0, 1, 1, 2, 2}, std::vector<double>{-1, 0, 1, 1, 2, 3}}) {
        const QEL_NurbsCurveBase curve = makeCurve(2, 2, knots, points);
        double below[4];
        double above[4];
        ASSERT_TRUE(curve.evaluate(1.0, below, 1, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(curve.evaluate(1.0, above, 1, QEL_LIMIT_FROM_ABOVE));
        EXPECT_NEAR(below[0], 2.0, 1e-15);
        EXPECT_NEAR(above[0], 2.0, 1e-15);
        // Finite differences from each side, outside the snap tolerance.
        const double h = 1e-5;
        double left[2];
        double right[2];
        ASSERT_TRUE(curve.evaluate(1.0 - h, left, 0, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(curve.evaluate(1.0 + h, right, 0, QEL_LIMIT_FROM_BELOW));
        for (int c = 0; c < 2; ++c) {
            EXPECT_NEAR(below[2 + c], (below[c] - left[c]) / h, 1e-3);
            EXPECT_NEAR(above[2 + c], (right[c] - above[c]) / h, 1e-3);
        }
        EXPECT_GT(std::fabs(below[3] - above[3]), 1.0);
        // Within the snap tolerance of the knot the parameter is the knot.
        double snapped[4];
        // The parameter lies slightly above the knot, but the side is "from below". Snapping has
        // to come before the choice of the span, or the derivative of the right piece would be
        // returned.
        ASSERT_TRUE(curve.evaluate(1.0 + 0.5 * curve.getParameterSnapTolerance(), snapped, 1, QEL_LIMIT_FROM_BELOW));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(snapped[i], below[i]);
    }
    // The exact corner point of the Bezier road.
    const QEL_NurbsCurveBase bezier = makeCurve(2, 2, {0, 0, 1, 1, 2, 2}, points);
    double at[2];
    ASSERT_TRUE(bezier.evaluate(1.0, at, 0, QEL_LIMIT_FROM_ABOVE));
    EXPECT_EQ(at[0], 2.0);
    EXPECT_EQ(at[1], 0.0);
}

TEST(NurbsCurveEvaluation, DomainEndsSnapAndRefuseBeyondTheTolerance)
{
    const QEL_NurbsCurveBase curve = makeCurve(2, 3, {0, 0, 0, 0.5, 1, 1, 1}, {0, 0, 1, 2, 2, 3, 4, 1, 5, 0});
    const double s = curve.getParameterSnapTolerance();
    double end[2];
    ASSERT_TRUE(curve.evaluate(1.0, end, 0, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(end[0], 5.0);
    EXPECT_EQ(end[1], 0.0);
    double near[2];
    ASSERT_TRUE(curve.evaluate(1.0 + 0.5 * s, near, 0, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(near[0], 5.0);
    ASSERT_TRUE(curve.evaluate(-0.5 * s, near, 0, QEL_LIMIT_FROM_ABOVE));
    EXPECT_EQ(near[0], 0.0);
    EXPECT_EQ(near[1], 0.0);

    // A marker value: a refused evaluation must leave the caller's buffer as it was.
    double untouched[2] = {7, 7};
    for (double t : {1.0 + 2 * s, -2 * s, std::nan(""), HUGE_VAL, QEL_UNSET}) {
        EXPECT_FALSE(curve.evaluate(t, untouched, 0, QEL_LIMIT_FROM_BELOW)) << t;
        EXPECT_EQ(untouched[0], 7.0);
    }
    EXPECT_FALSE(curve.evaluate(0.5, nullptr, 0, QEL_LIMIT_FROM_BELOW));
    // An infinite domain end must not let an infinite or unset parameter through.
    const QEL_NurbsCurveBase unbounded = makeCurve(1, 2, {0, 0, HUGE_VAL, HUGE_VAL}, {0, 1, 2});
    for (double t : {HUGE_VAL, QEL_UNSET}) {
        EXPECT_FALSE(unbounded.evaluate(t, untouched, 0, QEL_LIMIT_FROM_BELOW)) << t;
        EXPECT_EQ(untouched[0], 7.0);
    }
    QEL_NurbsCurveBase empty(2);
    EXPECT_FALSE(empty.evaluate(0.5, untouched, 0, QEL_LIMIT_FROM_BELOW));
    EXPECT_FALSE(empty.evaluateIntegral(0.5, untouched, 0, QEL_LIMIT_FROM_BELOW));

    // Outside evaluation of an open curve continues the end polynomial.
    curve.enableOutsideEvaluation(true);
    // The straight line (1 + 2t, -1 + t/2) written as a quadratic with an inner knot. Continued to
    // t = -3 it must give (-5, -2.5), and at 2.5 it must give (6, 0.25).
    const Polynomial line{{{1, 2}, {-1, 0.5}}};
    const std::vector<double> knots = {0, 0, 0.4, 1, 1};
    const QEL_NurbsCurveBase straight = makeCurve(2, 2, knots, blossomPoints(line, 2, knots));
    straight.enableOutsideEvaluation(true);
    for (double t : {-3.0, 2.5}) {
        double v[2];
        ASSERT_TRUE(straight.evaluate(t, v, 0, QEL_LIMIT_FROM_BELOW));
        EXPECT_NEAR(v[0], line.value(0, t, 0), 1e-13);
        EXPECT_NEAR(v[1], line.value(1, t, 0), 1e-13);
    }
    double v[2];
    // Outside evaluation widens the range to finite parameters only; an unset or infinite one is
    // still refused.
    EXPECT_FALSE(straight.evaluate(QEL_UNSET, v, 0, QEL_LIMIT_FROM_BELOW));
    EXPECT_FALSE(straight.evaluate(-HUGE_VAL, v, 0, QEL_LIMIT_FROM_BELOW));
}

TEST(NurbsCurveEvaluation, ClosedCurvesWrapOutsideTheDomain)
{
    // A uniform periodic cubic whose last three points repeat the first three.
    const std::vector<double> ring = {1, 0, 0, 1, -1, 0, 0, -1};
    std::vector<double> points = ring;
    // Six numbers are three points, so four distinct points become seven. With degree 3 they need
    // nine knots, and the domain runs from knot 2 to knot 6, that is [0, 4].
    points.insert(points.end(), ring.begin(), ring.begin() + 6);
    const std::vector<double> knots = {-2, -1, 0, 1, 2, 3, 4, 5, 6};
    const QEL_NurbsCurveBase curve = makeCurve(2, 3, knots, points);
    ASSERT_TRUE(curve.isClosed(1e-12));
    curve.enableOutsideEvaluation(true);
    const double L = 4.0;
    for (double t : {0.0, 0.3, 1.7, 3.99}) {
        double base[2];
        ASSERT_TRUE(curve.evaluate(t, base, 0, QEL_LIMIT_FROM_BELOW));
        // Whole periods in both directions; -250 turns move the parameter by -1000, and the result
        // still has to agree to 1e-12.
        for (double turns : {1.0, -1.0, 3.0, -250.0}) {
            double wrapped[2];
            ASSERT_TRUE(curve.evaluate(t + turns * L, wrapped, 0, QEL_LIMIT_FROM_BELOW));
            EXPECT_NEAR(wrapped[0], base[0], 1e-12);
            EXPECT_NEAR(wrapped[1], base[1], 1e-12);
        }
    }
    // A huge parameter is reduced at once, not turn by turn.
    double far[2];
    EXPECT_TRUE(curve.evaluate(1e300, far, 0, QEL_LIMIT_FROM_BELOW));
    // At 1e300 the spacing of doubles far exceeds the period, so no particular point can be
    // expected. The check only asks for a squared radius between 0 and 1, which holds on the whole
    // curve because it stays in the hull of its unit points.
    EXPECT_NEAR(far[0] * far[0] + far[1] * far[1], 0.5, 0.5);
    EXPECT_FALSE(curve.evaluate(std::nan(""), far, 0, QEL_LIMIT_FROM_BELOW));
    EXPECT_DOUBLE_EQ(curve.getWeightAt(123.0, QEL_LIMIT_FROM_BELOW), 1.0);
}

// Random curves of several dimensions, degrees and weights against the textbook evaluator and
// their derivatives against central differences.
TEST(NurbsCurveEvaluation, RandomCurvesMatchTheTextbookAndFiniteDifferences)
{
    std::mt19937_64 rng(7);
    for (int trial = 0; trial < 60; ++trial) {
        // The remainders mix dimensions 1 to 5, degrees 1 to 5 and up to six points more than the
        // minimum p + 1. Trial 17, for example, is a clamped polynomial curve with dimension 3,
        // degree 4 and 8 points.
        const size_t dim = 1 + trial % 5;
        const size_t p = 1 + (trial / 5) % 5;
        const size_t n = p + 1 + static_cast<size_t>(trial % 7);
        const bool clamped = trial % 3 != 0;
        const bool rational = trial % 2 == 0;
        const std::vector<double> knots = curve_test::randomKnots(rng, p, n, clamped);
        const std::vector<double> points = curve_test::randomValues(rng, n * dim, -2, 2);
        const std::vector<double> weights = rational ? curve_test::randomValues(rng, n, 0.5, 2) : std::vector<double>();
        const QEL_NurbsCurveBase curve = makeCurve(dim, p, knots, points, weights);
        ASSERT_TRUE(curve.isValid());
        // The curve's own list has n + p - 1 knots, so it goes through fullKnots before the
        // reference takes it.
        const TextbookNurbsCurve reference(dim, p, points, TextbookNurbsCurve::fullKnots(knots), weights);
        const QEL_Interval domain = curve.getDomain();
        const size_t order = 3;
        for (int i = 0; i < 25; ++i) {
            // The fractions run from about 0.015 to 0.963, so t - h and t + h, a
            // hundred-thousandth of the domain away, stay inside it.
            const double t = domain.getValueAtBarycentricCoordinate((i + 0.37) / 25.3);
            std::vector<double> out((order + 1) * dim);
            std::vector<double> expected((order + 1) * dim);
            ASSERT_TRUE(curve.evaluate(t, out.data(), order, QEL_LIMIT_FROM_ABOVE));
            reference.evaluate(t, order, expected.data());
            for (size_t j = 0; j < out.size(); ++j)
                EXPECT_NEAR(out[j], expected[j], 1e-9 * (1 + std::fabs(expected[j]))) << trial << " " << j;
            const double h = 1e-5 * domain.getLength();
            std::vector<double> lo((order + 1) * dim);
            std::vector<double> hi((order + 1) * dim);
            ASSERT_TRUE(curve.evaluate(t - h, lo.data(), order, QEL_LIMIT_FROM_ABOVE));
            ASSERT_TRUE(curve.evaluate(t + h, hi.data(), order, QEL_LIMIT_FROM_ABOVE));
            for (size_t k = 1; k <= order; ++k)
                for (size_t c = 0; c < dim; ++c) {
                    // Central difference of the derivative one order lower, both taken from the
                    // curve itself. This ties the orders to one another independently of the
                    // reference.
                    const double fd = (hi[(k - 1) * dim + c] - lo[(k - 1) * dim + c]) / (2 * h);
                    // The next higher derivative enters the scale as well, since large values
                    // there make the difference less accurate. At the highest order there is none
                    // in the buffer, and the index falls back to k.
                    const double scale = 1 + std::fabs(out[k * dim + c]) + std::fabs(out[(k + (k < order)) * dim + c]);
                    EXPECT_NEAR(out[k * dim + c], fd, 1e-4 * scale) << trial << " order " << k;
                }
        }
    }
}

TEST(NurbsCurveEvaluation, BezierSpanEndsAreExactControlPoints)
{
    const double P[] = {1, 2, 3, 5, 7, 11};
    const QEL_Interval span(0.0, 1.0);
    double out[2];
    // 1 - 1e-9 is within the tolerance 1e-6 of the span end, so the last control point must be
    // returned unchanged, without rounding from the blend. The call with 1e-9 does the same for
    // the first point.
    ASSERT_TRUE(QEL_NurbsCurveBase::evaluateBezierSpan(P, 2, 2, span, 1.0 - 1e-9, 0, out, 1e-6, nullptr));
    EXPECT_EQ(out[0], 7.0);
    EXPECT_EQ(out[1], 11.0);
    ASSERT_TRUE(QEL_NurbsCurveBase::evaluateBezierSpan(P, 2, 2, span, 1e-9, 0, out, 1e-6, nullptr));
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], 2.0);
    EXPECT_FALSE(QEL_NurbsCurveBase::evaluateBezierSpan(P, 2, 2, QEL_Interval(1, 1), 1.0, 0, out, 1e-6, nullptr));
    EXPECT_FALSE(QEL_NurbsCurveBase::evaluateBezierSpan(nullptr, 2, 2, span, 0.5, 0, out, 1e-6, nullptr));

    // The rational form with its own work buffers: the quarter circle's midpoint.
    const double H[] = {1, 0, 1, ROOT_HALF, ROOT_HALF, ROOT_HALF, 0, 1, 1};
    double mid[4];
    ASSERT_TRUE(
        QEL_NurbsCurveBase::evaluateRationalBezierSpan(H, 2, 2, span, 0.5, 1, mid, 1e-6, nullptr, nullptr));
    EXPECT_NEAR(mid[0], ROOT_HALF, 1e-15);
    EXPECT_NEAR(mid[1], ROOT_HALF, 1e-15);
    EXPECT_NEAR(mid[0] * mid[2] + mid[1] * mid[3], 0.0, 1e-15);

    // The last entry is the weight. Zero would mean a division by zero and is refused, and so is
    // dimension 0.
    double homogeneous[3] = {1, 2, 0};
    EXPECT_FALSE(QEL_NurbsCurveBase::projectHomogeneous(2, 0, homogeneous, out));
    EXPECT_FALSE(QEL_NurbsCurveBase::projectHomogeneous(0, 0, homogeneous, out));
}

TEST(NurbsCurveEvaluation, WeightFunction)
{
    const QEL_NurbsCurveBase polynomial = makeCurve(1, 1, {0, 1}, {0, 1});
    // A curve without weights answers 1, but evaluateRational refuses it further down.
    EXPECT_EQ(polynomial.getWeightAt(0.5, QEL_LIMIT_FROM_BELOW), 1.0);
    const QEL_NurbsCurveBase circle = quarterCircle();
    EXPECT_EQ(circle.getWeightAt(0.0, QEL_LIMIT_FROM_ABOVE), 1.0);
    // w(1/2) = (1 + 2 w1 + 1) / 4.
    EXPECT_NEAR(circle.getWeightAt(0.5, QEL_LIMIT_FROM_ABOVE), (2 + 2 * ROOT_HALF) / 4, 1e-15);
    EXPECT_EQ(circle.getWeightAt(std::nan(""), QEL_LIMIT_FROM_ABOVE), QEL_UNSET);
    // Extrapolated far beyond the domain the quadratic weight overflows: no weight there.
    EXPECT_EQ(circle.getWeightAt(1e300, QEL_LIMIT_FROM_BELOW), QEL_UNSET);
    // The weight is extrapolated although outside evaluation was not enabled on this curve. At t =
    // 3 the quadratic gives about 4.51.
    EXPECT_TRUE(std::isfinite(circle.getWeightAt(3.0, QEL_LIMIT_FROM_BELOW)));
    double v[2];
    EXPECT_FALSE(polynomial.evaluateRational(0.5, v, 0, QEL_LIMIT_FROM_BELOW));
    ASSERT_TRUE(circle.evaluateRational(0.5, v, 0, QEL_LIMIT_FROM_BELOW));
    EXPECT_NEAR(v[0], ROOT_HALF, 1e-15);
}

TEST(NurbsCurveEvaluation, EditsAreSeenByTheNextEvaluation)
{
    const Polynomial f{{{0, 1, 1, 1}}};
    const std::vector<double> knots = {0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1};
    QEL_NurbsCurveBase curve = makeCurve(1, 3, knots, blossomPoints(f, 3, knots));
    double v[4];
    // This first evaluation comes before the edits on purpose: it gives the curve a chance to
    // store derivative data that the edits must then invalidate. The third derivative of t + t^2 +
    // t^3 is 6.
    ASSERT_TRUE(curve.evaluate(0.6, v, 3, QEL_LIMIT_FROM_BELOW));
    EXPECT_NEAR(v[3], 6.0, 1e-12);
    // Doubling every point doubles every derivative; the derivative cache must follow.
    for (size_t i = 0; i < curve.getControlPointCount(); ++i) {
        double x;
        ASSERT_TRUE(curve.getControlPoint(i, &x));
        x *= 2;
        ASSERT_TRUE(curve.setControlPoint(i, &x));
    }
    ASSERT_TRUE(curve.evaluate(0.6, v, 3, QEL_LIMIT_FROM_BELOW));
    EXPECT_NEAR(v[3], 12.0, 1e-12);
    EXPECT_NEAR(v[1], 2 * (1 + 2 * 0.6 + 3 * 0.36), 1e-12);
    // A new domain rescales the derivatives.
    ASSERT_TRUE(curve.setDomain(QEL_Interval(0, 2)));
    // 1.2 on [0, 2] is the same place as 0.6 on [0, 1]. Doubling the domain length divides the
    // third derivative by 2^3, so 12 becomes 1.5.
    ASSERT_TRUE(curve.evaluate(1.2, v, 3, QEL_LIMIT_FROM_BELOW));
    EXPECT_NEAR(v[3], 12.0 / 8, 1e-12);
}
