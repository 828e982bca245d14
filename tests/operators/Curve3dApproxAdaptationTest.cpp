#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "ApproxTestCurves.h"
#include "support/TestClothoids.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"

namespace {

struct Search {
    QEL_KnotVector knots;
    QEL_Curve3d_ptr result;
    double deviation = 0.0;
    QEL_3dPoint onInput, onResult;
    double tInput = QEL_UNSET, tResult = QEL_UNSET;
    QEL_ApproxUtils::Weight weights;
};

Search search(QEL_Curve3d_ptr const& input, QEL_KnotVector const& start, size_t maxDegree, size_t maxSpans,
              int history, double tolerance, QEL_ApproxUtils::Weight const& weights, bool byDensity = false)
{
    Search s;
    s.knots = start;
    s.weights = weights;
    double shift = 0.05;
    QEL_Curve3dApproxOperator::adaptKnotVector(input, s.knots, s.result, s.deviation, s.onInput, s.onResult,
                                               s.tInput, s.tResult, maxDegree, maxSpans, history, byDensity, false,
                                               false, QEL_ApproxUtils::KeepParameters, 0.0, 0, 0, false, tolerance,
                                               -1.0, shift, s.weights);
    return s;
}

QEL_Curve3d_ptr clothoid() { return qel_test::planarClothoid(); }

} // namespace

// Tolerance 0 (or not a number), a history of 0 and a negative history each allow one run: the
// weights are not relaxed and the start knot vector stays.
TEST(Curve3dApproxAdaptation, OneRun)
{
    const QEL_KnotVector start(3, 5, QEL_Interval::Unit, true);
    struct Case {
        int history;
        double tolerance;
    } cases[] = {{4, 0.0}, {4, -1.0}, {4, std::nan("")}, {0, 1e-12}, {-3, 1e-12}};
    for (Case const& c : cases) {
        const Search s = search(approx_test::arc(1.0, 2.0), start, 5, 100, c.history, c.tolerance,
                                QEL_ApproxUtils::Weight(1.0, 1.0, 0.0));
        ASSERT_TRUE(s.result.IsValid()) << c.history;
        EXPECT_EQ(s.weights.w1, 1.0) << c.history;
        EXPECT_EQ(s.weights.w2, 1.0) << c.history;
        EXPECT_TRUE(s.knots.isEqual(start, 0.0)) << c.history;
        EXPECT_LT(s.deviation, DBL_MAX);
    }
}

// With no degree or span room the misses only relax the weights, down to zero.
TEST(Curve3dApproxAdaptation, RelaxesTheWeightsToZero)
{
    const QEL_KnotVector start(3, 5, QEL_Interval::Unit, true);
    for (size_t maxSpans : {size_t(0), start.getSpanCount()}) {
        const Search s = search(approx_test::arc(1.0, 2.0), start, 3, maxSpans, 4, 1e-300,
                                QEL_ApproxUtils::Weight(1.0, 1.0, 0.0));
        EXPECT_EQ(s.weights.w1, 0.0) << maxSpans;
        EXPECT_EQ(s.weights.w2, 0.0) << maxSpans;
        EXPECT_EQ(s.weights.w3, 0.0) << maxSpans;
        EXPECT_EQ(s.knots.getDegree(), 3u);
        EXPECT_EQ(s.knots.getSpanCount(), start.getSpanCount());
    }
}

// A clothoid fitted to 1e-4 stays within the span limit, and its reported deviation is the one
// that a dense distance check finds.
TEST(Curve3dApproxAdaptation, ClothoidWithinTolerance)
{
    const QEL_Curve3d_ptr input = clothoid();
    ASSERT_TRUE(input->isValid());
    for (bool byDensity : {false, true}) {
        const Search s = search(input, QEL_KnotVector(3, 4, QEL_Interval::Unit, true), 5, 12, 4, 1e-4,
                                QEL_ApproxUtils::Weight(0.001, 0.001, 0.0), byDensity);
        ASSERT_TRUE(s.result.IsValid()) << byDensity;
        EXPECT_LE(s.deviation, 1e-4) << byDensity;
        EXPECT_LE(s.knots.getSpanCount(), 12u) << byDensity;
        const QEL_NurbsCurve3d_ptr fit(s.result);
        ASSERT_TRUE(fit.IsValid());
        EXPECT_TRUE(fit->getKnotVector().isEqual(s.knots, 0.0));
        const double brute = approx_test::spaceGap(input, s.result, 2000);
        EXPECT_LE(brute, s.deviation * 1.05 + 1e-9) << byDensity;
        EXPECT_GE(brute, s.deviation * 0.5) << byDensity;
        // The reported points lie on the input and on the result.
        EXPECT_LT(approx_test::gap(s.onInput, input->getPointAt(s.tInput)), 1e-9);
        EXPECT_LT(approx_test::gap(s.onResult, s.result->getPointAt(s.tResult)), 1e-9);
    }
}

TEST(Curve3dApproxAdaptation, BadInput)
{
    const QEL_KnotVector start(3, 5, QEL_Interval::Unit, true);
    const Search none = search(QEL_Curve3d_ptr(), start, 5, 100, 4, 1e-6, QEL_ApproxUtils::Weight(0, 0, 0));
    EXPECT_EQ(none.deviation, 1.7976931348623157e308);
    EXPECT_TRUE(none.result.IsNull());
    EXPECT_TRUE(none.knots.isEqual(start, 0.0));
    const Search empty = search(approx_test::arc(1.0, 2.0), QEL_KnotVector(), 5, 100, 4, 1e-6,
                                QEL_ApproxUtils::Weight(0, 0, 0));
    EXPECT_EQ(empty.deviation, 1.7976931348623157e308);
    EXPECT_TRUE(empty.result.IsNull());
}
