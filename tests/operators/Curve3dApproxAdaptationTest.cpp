#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <string>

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
              int history, double tolerance, QEL_ApproxUtils::Weight const& weights, bool byDensity = false,
              size_t divisions = 0)
{
    Search s;
    s.knots = start;
    s.weights = weights;
    double shift = 0.05;
    QEL_Curve3dApproxOperator::adaptKnotVector(input, s.knots, s.result, s.deviation, s.onInput, s.onResult,
                                               s.tInput, s.tResult, maxDegree, maxSpans, history, byDensity, false,
                                               false, QEL_ApproxUtils::KeepParameters, 0.0, divisions, 0, false,
                                               tolerance,
                                               -1.0, shift, s.weights);
    return s;
}

QEL_Curve3d_ptr clothoid() { return qel_test::planarClothoid(); }

// The 270-degree arc of radius 2 about the origin as a rational quadratic with 7 control points
// (three quarter circles on the knots 0, 1/3, 2/3, 1).
QEL_Curve3d_ptr arc270()
{
    const double r = 2.0, w = std::sqrt(0.5);
    const QEL_ListOfDouble weights = approx_test::list({1, w, 1, w, 1, w, 1});
    return QEL_Curve3d_ptr(approx_test::nurbs(approx_test::knots(2, {0, 1.0 / 3.0, 2.0 / 3.0, 1}, {2, 2, 2, 2}),
                                              {{r, 0, 0}, {r, r, 0}, {0, r, 0}, {-r, r, 0}, {-r, 0, 0}, {-r, -r, 0},
                                               {0, -r, 0}},
                                              &weights));
}

// The exact distance of p to that arc: to the circle within its angles, else to the nearer end.
double distanceToArc270(QEL_3dPoint const& p)
{
    double angle = std::atan2(p[1], p[0]);
    if (angle < 0.0)
        angle += 2.0 * M_PI;
    if (angle <= 1.5 * M_PI)
        return std::hypot(std::hypot(p[0], p[1]) - 2.0, p[2]);
    return std::min(approx_test::gap(p, QEL_3dPoint(2, 0, 0)), approx_test::gap(p, QEL_3dPoint(0, -2, 0)));
}

// The largest exact distance to the arc of the result at 20001 equally spaced parameters.
double trueArcDeviation(QEL_Curve3d_ptr const& result)
{
    double worst = 0.0;
    const QEL_Interval domain = result->getDomain();
    for (int i = 0; i <= 20000; ++i)
        worst = std::max(worst, distanceToArc270(result->getPointAt(domain.getValueAtBarycentricCoordinate(i / 20000.0))));
    return worst;
}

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

// The 270-degree arc to 1e-5 from one, three and six cubic spans, refining at the worst place
// and by density, up to degree 3 and 5 (with 20 divisions too): the tolerance is met with at
// most 45 control points, by the exact distance to the circle, and the reported deviation is
// within 1 % of that distance.
TEST(Curve3dApproxAdaptation, ArcMeetsTheToleranceAndReportsItTruly)
{
    const QEL_Curve3d_ptr arc = arc270();
    ASSERT_TRUE(arc->isValid());
    for (size_t divisions : {size_t(0), size_t(20)})
        for (bool byDensity : {false, true})
            for (size_t maxDegree : {size_t(3), size_t(5)})
                for (size_t spans : {size_t(1), size_t(3), size_t(6)}) {
                    const Search s = search(arc, QEL_KnotVector(3, spans + 3, QEL_Interval::Unit, true), maxDegree,
                                            200, 3, 1e-5, QEL_ApproxUtils::Weight(0, 0, 0), byDensity, divisions);
                    const std::string name = std::string(byDensity ? "density" : "worst place") + " degree " +
                                             std::to_string(maxDegree) + " from " + std::to_string(spans) +
                                             " spans, divisions " + std::to_string(divisions);
                    ASSERT_TRUE(s.result.IsValid()) << name;
                    const double truth = trueArcDeviation(s.result);
                    EXPECT_LE(truth, 1e-5) << name;
                    EXPECT_LE(s.deviation, 1e-5) << name;
                    EXPECT_NEAR(s.deviation, truth, 0.01 * truth + 1e-12) << name;
                    EXPECT_LE(s.knots.getControlPointCount(), 45u) << name;
                    EXPECT_LE(s.knots.getDegree(), maxDegree) << name;
                }
}

// With too few spans allowed the search runs until the span limit and reports the deviation it
// reached, truly; a worse pass does not stop it.
TEST(Curve3dApproxAdaptation, ArcAtTheSpanLimit)
{
    const QEL_Curve3d_ptr arc = arc270();
    for (bool byDensity : {false, true}) {
        const Search s = search(arc, QEL_KnotVector(3, 4, QEL_Interval::Unit, true), 3, 8, 3, 1e-9,
                                QEL_ApproxUtils::Weight(0, 0, 0), byDensity);
        ASSERT_TRUE(s.result.IsValid()) << byDensity;
        EXPECT_LE(s.knots.getSpanCount(), 8u) << byDensity;
        EXPECT_GE(s.knots.getSpanCount(), 6u) << byDensity;
        const double truth = trueArcDeviation(s.result);
        EXPECT_GT(s.deviation, 1e-9) << byDensity;
        EXPECT_NEAR(s.deviation, truth, 0.01 * truth) << byDensity;
        // Better than the single span it started from.
        const Search first = search(arc, QEL_KnotVector(3, 4, QEL_Interval::Unit, true), 3, 8, 0, 1e-9,
                                    QEL_ApproxUtils::Weight(0, 0, 0), byDensity);
        EXPECT_LT(s.deviation, 0.1 * first.deviation) << byDensity;
    }
}

// The deviation that one fit of the arc reports, on uniform knot vectors of degree 3 and 5 with
// and without divisions, is within 1 % of the exact distance to the circle.
TEST(Curve3dApproxDeviation, ArcFitsReportTheirTrueDeviation)
{
    const QEL_Curve3d_ptr arc = arc270();
    struct Case {
        size_t degree, spans, divisions;
    } cases[] = {{3, 3, 0}, {3, 7, 0}, {3, 12, 20}, {3, 25, 0}, {5, 4, 20}, {5, 9, 0}, {5, 17, 20}};
    for (Case const& c : cases) {
        QEL_Curve3dApproxOperator op;
        op.setInputCurve(arc);
        op.setKnotVector(QEL_KnotVector(c.degree, c.spans + c.degree, QEL_Interval::Unit, true));
        op.setDivisions(c.divisions);
        op.setDeviationEvaluation(true);
        ASSERT_TRUE(op.run()) << c.degree << " " << c.spans;
        QEL_3dPoint onResult, onInput;
        double tResult = QEL_UNSET, tInput = QEL_UNSET;
        const double reported = op.getResultDeviation(&onResult, &onInput, &tResult, &tInput);
        const double truth = trueArcDeviation(op.getResult());
        EXPECT_NEAR(reported, truth, 0.01 * truth) << c.degree << " " << c.spans << " " << c.divisions;
        // The reported pair lies on the input and on the result.
        EXPECT_LT(approx_test::gap(onInput, arc->getPointAt(tInput)), 1e-12);
        EXPECT_LT(approx_test::gap(onResult, op.getResult()->getPointAt(tResult)), 1e-9);
    }
}
