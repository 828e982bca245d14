/*
 * Checks the functions that supply coefficients for the derivatives of orders 1 to 4 at a clamped
 * curve end. A derivative of order k is the sum of k coefficients times the vectors from the end
 * point to its next k neighbours. Fixed Bezier values test the coefficients alone, a second test
 * covers the reciprocal knot distances they take as input, and the last one chains both and
 * compares the sums with derivatives evaluated on a rational curve.
 */
#include "AlignTruth.h"

#include "qel/fitting/detail/AlignCoefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace QEL_AlignUtils;

namespace {

using Coefficients = void (*)(size_t, double const*, double const*, double*);
using UnitCoefficients = void (*)(size_t, double const*, double*);
// Both tables are indexed by order minus one, so entry 0 serves first derivatives.
const Coefficients withSpans[4] = {getG1Coefficients, getG2Coefficients, getG3Coefficients, getG4Coefficients};
const UnitCoefficients unitSpan[4] = {getG1CoefficientsUnitSpan, getG2CoefficientsUnitSpan,
                                      getG3CoefficientsUnitSpan, getG4CoefficientsUnitSpan};

TEST(AlignCoefficients, BezierEndsGiveTheForwardDifferenceCoefficients)
{
    // k-th derivative of a Bezier end p!/(p-k)! * sum (-1)^(k-i) C(k,i) P_i, written in P_i - P_0.
    struct Case {
        size_t p;
        size_t k;
        std::vector<double> expected;
    };
    // For p = 3 and k = 2 the factor is 3! / 1! = 6 and the sum is P_0 - 2 P_1 + P_2, which gives
    // -12 for P_1 - P_0 and 6 for P_2 - P_0.
    const std::vector<Case> cases = {{3, 1, {3}},          {3, 2, {-12, 6}},          {3, 3, {18, -18, 6}},
                                     {4, 4, {-96, 144, -96, 24}}, {5, 2, {-40, 20}}, {6, 1, {6}}};
    const double ones[5] = {1, 1, 1, 1, 1};
    const double twos[5] = {2, 2, 2, 2, 2};
    for (const Case& c : cases) {
        double out[4], unit[4], doubled[4];
        withSpans[c.k - 1](c.p, ones, ones, out);
        unitSpan[c.k - 1](c.p, ones, unit);
        // A weight shared by all points cancels in a rational curve, so doubling it must not
        // change the coefficients.
        unitSpan[c.k - 1](c.p, twos, doubled);
        for (size_t i = 0; i < c.k; ++i) {
            EXPECT_DOUBLE_EQ(out[i], c.expected[i]) << "p " << c.p << " k " << c.k << " i " << i;
            EXPECT_DOUBLE_EQ(unit[i], c.expected[i]);
            EXPECT_DOUBLE_EQ(doubled[i], c.expected[i]);
        }
    }
}

TEST(AlignCoefficients, EndSpanFactorsAreReciprocalKnotDistances)
{
    const QEL_KnotVector kv = align_test::clampedKnots(3, {0.0, 0.5, 1.5, 3.0, 3.5, 5.0});
    double f[3] = {-1, -1, -1};
    // Side 0 measures from the first knot: the distances are 0.5, 1.5 and 3. Side 1 measures back
    // from the last knot 5 to 3.5, 3 and 1.5.
    getEndSpanFactors(0, &kv, 3, f);
    EXPECT_DOUBLE_EQ(f[0], 1.0 / 0.5);
    EXPECT_DOUBLE_EQ(f[1], 1.0 / 1.5);
    EXPECT_DOUBLE_EQ(f[2], 1.0 / 3.0);
    getEndSpanFactors(1, &kv, 3, f);
    EXPECT_DOUBLE_EQ(f[0], 1.0 / 1.5);
    EXPECT_DOUBLE_EQ(f[1], 1.0 / 2.0);
    EXPECT_DOUBLE_EQ(f[2], 1.0 / 3.5);
    double g[2] = {-1, -1};
    // An unknown side, a missing knot vector and too large a count must all leave the output as it
    // was.
    getEndSpanFactors(2, &kv, 2, g);
    getEndSpanFactors(0, nullptr, 2, g);
    getEndSpanFactors(0, &kv, 40, g);  // more than the knot vector has
    EXPECT_EQ(g[0], -1);
    EXPECT_EQ(g[1], -1);
}

// The coefficients reproduce the derivatives of the rational curve at both clamped ends.
TEST(AlignCoefficients, MatchTheRationalEndDerivatives)
{
    // The degree starts at 4 because derivatives up to the fourth order are compared.
    for (size_t p = 4; p <= 6; ++p) {
        align_test::RationalCurve curve{align_test::clampedKnots(p, {0.0, 0.3, 0.8, 1.1, 1.9, 2.2, 3.0}), {}, {}};
        const size_t n = curve.knots.getControlPointCount();
        for (size_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(i);
            curve.points.push_back(QEL_3dPoint(x, std::sin(x) * 2.0, 0.3 * x * x - std::cos(2.0 * x)));
            // The weights vary but stay between 0.6 and 1.4, so the denominator of the curve
            // cannot vanish.
            curve.weights.push_back(1.0 + 0.4 * std::sin(1.7 * x + 0.3));
        }
        for (int side = 0; side < 2; ++side) {
            const QEL_Interval domain = curve.knots.getDomain();
            const double t = side == 0 ? domain[0] : domain[1];
            const std::vector<QEL_3dVector> truth = curve.derivatives(t, 4);
            double f[4];
            getEndSpanFactors(side, &curve.knots, 4, f);
            double w[5];
            QEL_3dPoint P[5];
            for (size_t j = 0; j < 5; ++j) {
                // At the far end the points are counted backwards, so P[0] is the end point on
                // either side and the same formula serves both.
                const size_t idx = side == 0 ? j : n - 1 - j;
                w[j] = curve.weights[idx];
                P[j] = curve.points[idx];
            }
            for (size_t k = 1; k <= 4; ++k) {
                double c[4];
                withSpans[k - 1](p, f, w, c);
                QEL_3dVector d;
                for (size_t j = 1; j <= k; ++j)
                    d += c[j - 1] * (P[j] - P[0]);
                // Leaving the end into the curve: odd orders change sign at the end.
                const QEL_3dVector expected = (side == 1 && k % 2 == 1) ? -1.0 * truth[k] : truth[k];
                EXPECT_LT((d - expected).Length(), 1e-9 * (1.0 + expected.Length()))
                    << "p " << p << " side " << side << " k " << k;
            }
        }
    }
}

} // namespace
