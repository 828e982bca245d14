#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ApproxTestCurves.h"
#include "support/TestClothoids.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"

namespace {

// The outputs of one call; the deviation outputs start at sentinels that no call writes.
struct Spline {
    QEL_Curve3d_ptr result;
    double deviation = -7.0;
    QEL_3dPoint onInput = QEL_3dPoint(-7, -7, -7), onResult = QEL_3dPoint(-7, -7, -7);
    double tInput = -7.0, tResult = -7.0;
    QEL_ApproxUtils::Weight weights;

    bool outputsUntouched() const
    {
        return deviation == -7.0 && tInput == -7.0 && tResult == -7.0 && onInput == QEL_3dPoint(-7, -7, -7) &&
               onResult == QEL_3dPoint(-7, -7, -7);
    }
    QEL_NurbsCurve3d_ptr nurbs() const { return QEL_NurbsCurve3d_ptr(result); }
};

struct Settings {
    size_t minSpans = 1;
    size_t maxSpans = 0;
    int history = 2;
    QEL_ApproxUtils::DiscretisationMethod method = QEL_ApproxUtils::KeepParameters;
    double tolerance = 0.0;
    QEL_ApproxUtils::Weight weights;
};

Spline spline(QEL_Curve3d_ptr const& curve, Settings const& s)
{
    Spline out;
    out.weights = s.weights;
    QEL_Curve3dApproxOperator::createUniformCubicSpline(curve, out.result, out.deviation, out.onInput, out.onResult,
                                                        out.tInput, out.tResult, s.minSpans, s.maxSpans, s.history,
                                                        s.method, QEL_UNSET, 0, 0, false, false, false, s.tolerance,
                                                        out.weights);
    return out;
}

bool isUniformCubic(QEL_NurbsCurve3d_ptr const& c)
{
    return c.IsValid() && c->getDegree() == 3 && c->getKnotVector().isUniform();
}

QEL_NurbsCurve3d_ptr cubic(std::vector<double> const& values, std::vector<size_t> const& mult)
{
    const QEL_KnotVector kv = approx_test::knots(3, values, mult);
    std::vector<QEL_3dPoint> points;
    for (size_t i = 0; i < kv.getControlPointCount(); ++i)
        points.emplace_back(double(i), std::sin(double(i)), 0.1 * double(i * i));
    return approx_test::nurbs(kv, points);
}

// Distance of p to the polyline through the points.
double toPolyline(QEL_3dPoint const& p, std::vector<QEL_3dPoint> const& P)
{
    double best = DBL_MAX;
    for (size_t i = 0; i + 1 < P.size(); ++i) {
        const QEL_3dVector e = P[i + 1] - P[i];
        const double u = std::clamp(((p - P[i]) * e) / (e * e), 0.0, 1.0);
        best = std::min(best, (p - (P[i] + e * u)).Length());
    }
    return best;
}

} // namespace

// A degree-1 NURBS curve becomes the cubic with tripled inner points, worked by hand, that runs
// exactly along the polyline; no approximation, so the deviation outputs stay.
TEST(Curve3dApproxUniformSpline, PolylineIsConvertedExactly)
{
    const std::vector<QEL_3dPoint> P = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    const QEL_Curve3d_ptr line(approx_test::nurbs(approx_test::knots(1, {0, 0.3, 2}, {1, 1, 1}), P));
    const Spline s = spline(line, Settings());
    const QEL_NurbsCurve3d_ptr c = s.nurbs();
    ASSERT_TRUE(isUniformCubic(c));
    EXPECT_TRUE(s.outputsUntouched());
    EXPECT_EQ(c->getSpanCount(), 4u);
    EXPECT_TRUE(c->getKnotVector().isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
    EXPECT_TRUE(c->getDomain().isEqual(QEL_Interval(0, 2), 1e-15));
    const QEL_3dPoint expected[] = {P[0], {1.0 / 3, 0, 0}, P[1], P[1], P[1], {1, 2.0 / 3, 0}, P[2]};
    ASSERT_EQ(c->getControlPointCount(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        QEL_3dPoint q;
        ASSERT_TRUE(c->getControlPoint(i, q));
        EXPECT_LT((q - expected[i]).Length(), 1e-15) << i;
    }
    for (int i = 0; i <= 400; ++i)
        EXPECT_LT(toPolyline(c->getPointAt(2.0 * i / 400), P), 1e-12) << i;
}

// Shortcuts hand back the caller's curve or its raised copy; anything that misses one condition
// is approximated onto a new uniform cubic.
TEST(Curve3dApproxUniformSpline, Shortcuts)
{
    const QEL_NurbsCurve3d_ptr uniform8 = cubic({0, 1, 2, 3, 4, 5, 6, 7, 8}, {3, 1, 1, 1, 1, 1, 1, 1, 3});
    struct Case {
        size_t minSpans, maxSpans;
        QEL_ApproxUtils::DiscretisationMethod method;
        bool same;
    } cases[] = {{4, 0, QEL_ApproxUtils::KeepParameters, true},
                 {8, 8, QEL_ApproxUtils::KeepParameters, true},
                 {4, 0, QEL_ApproxUtils::RelativeArcLength, false},
                 {9, 0, QEL_ApproxUtils::KeepParameters, false},
                 {1, 6, QEL_ApproxUtils::KeepParameters, false}};
    for (Case const& c : cases) {
        Settings set;
        set.minSpans = c.minSpans;
        set.maxSpans = c.maxSpans;
        set.method = c.method;
        const Spline s = spline(QEL_Curve3d_ptr(uniform8), set);
        ASSERT_TRUE(isUniformCubic(s.nurbs())) << c.minSpans << " " << c.maxSpans;
        EXPECT_EQ(s.result.DataPtr() == uniform8.DataPtr(), c.same) << c.minSpans << " " << c.maxSpans;
        EXPECT_EQ(s.outputsUntouched(), c.same);
        if (!c.same) {
            EXPECT_EQ(s.nurbs()->getSpanCount(), std::max<size_t>(c.minSpans, c.maxSpans ? c.maxSpans : 8));
        }
    }

    // A closed cubic whose seam is only C1 is fitted on periodic uniform knots, closed.
    QEL_KnotVector cycled(3, 11, QEL_Interval(0, 8), false);
    ASSERT_TRUE(cycled.cycleKnotVector(1));
    const QEL_NurbsCurve3d_ptr seamC1 = approx_test::nurbs(
        cycled, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 3, 1}, {1, 4, 0}, {-1, 4, 1}, {-2, 3, 0}, {-2, 1, 1},
                 {-1, -1, 0}, {0, 0, 0}, {1, 0, 0}});
    ASSERT_EQ(seamC1->getSeamContinuity(1.490116119385e-8), 1);
    Settings closedSet;
    closedSet.minSpans = 4;
    const Spline closed = spline(QEL_Curve3d_ptr(seamC1), closedSet);
    ASSERT_TRUE(isUniformCubic(closed.nurbs()));
    EXPECT_NE(closed.result.DataPtr(), seamC1.DataPtr());
    EXPECT_TRUE(closed.result->isClosed(1e-9));
    EXPECT_NEAR((closed.onInput - closed.onResult).Length(), closed.deviation, 1e-12);

    // A quadratic Bezier piece is raised with its shape kept; with two spans asked it is fitted.
    const QEL_Curve3d_ptr bezier(
        approx_test::nurbs(approx_test::knots(2, {0, 1}, {2, 2}), {{0, 0, 0}, {1, 2, 0}, {3, 0, 1}}));
    Settings one;
    const Spline raised = spline(bezier, one);
    ASSERT_TRUE(isUniformCubic(raised.nurbs()));
    EXPECT_NE(raised.result.DataPtr(), bezier.DataPtr());
    EXPECT_TRUE(raised.outputsUntouched());
    EXPECT_LT(approx_test::pointwiseGap(bezier, raised.result, QEL_Interval::Unit), 1e-12);
    one.minSpans = 2;
    const Spline fitted = spline(bezier, one);
    ASSERT_TRUE(isUniformCubic(fitted.nurbs()));
    EXPECT_EQ(fitted.nurbs()->getSpanCount(), 2u);
    EXPECT_LT(fitted.deviation, 1e-9);
}

// Knots 0, 1, 1.5, 3: the shortest span 0.5 gives six spans, the inner knots fall on uniform ones,
// so the curve is taken over without a reparameterisation and keeps its parameters.
TEST(Curve3dApproxUniformSpline, BreaksFallOnUniformKnots)
{
    const QEL_Curve3d_ptr c(cubic({0, 1, 1.5, 3}, {3, 1, 1, 3}));
    const Spline s = spline(c, Settings());
    ASSERT_TRUE(isUniformCubic(s.nurbs()));
    EXPECT_EQ(s.nurbs()->getSpanCount(), 6u);
    EXPECT_LT(s.deviation, 1e-12);
    EXPECT_LT(approx_test::pointwiseGap(c, s.result, QEL_Interval(0, 3), 300), 1e-12);

    // Knots 0, 1, 2.2, 3 are not uniform; h = 0.8 gives four spans, and the knot 2.2 pairs with the
    // uniform breakpoint 2.25 only through a reparameterisation: the shape still matches.
    const QEL_Curve3d_ptr moved(cubic({0, 1, 2.2, 3}, {3, 1, 1, 3}));
    Settings fine;
    fine.tolerance = 1e-4;
    fine.history = 10;
    const Spline m = spline(moved, fine);
    ASSERT_TRUE(isUniformCubic(m.nurbs()));
    EXPECT_GE(m.nurbs()->getSpanCount(), 4u);
    EXPECT_LE(m.deviation, 1e-4);
    EXPECT_LE(approx_test::spaceGap(m.result, moved), m.deviation + 1e-7);
}

// A curve with no knots of its own starts with one span (or minSpans); with a tolerance spans are
// added until it is met, and the reported deviation is a true distance to the circle.
TEST(Curve3dApproxUniformSpline, AnalyticCurveRefines)
{
    const QEL_Curve3d_ptr arc = approx_test::arc(2.0, 3.0);
    for (size_t minSpans : {0u, 1u, 5u}) {
        Settings set;
        set.minSpans = minSpans;
        const Spline s = spline(arc, set);
        ASSERT_TRUE(isUniformCubic(s.nurbs()));
        EXPECT_EQ(s.nurbs()->getSpanCount(), std::max<size_t>(minSpans, 1));
    }
    Settings set;
    set.tolerance = 1e-6;
    const Spline s = spline(arc, set);
    ASSERT_TRUE(isUniformCubic(s.nurbs()));
    EXPECT_LE(s.deviation, 1e-6);
    EXPECT_GT(s.nurbs()->getSpanCount(), 1u);
    EXPECT_NEAR((s.onInput - s.onResult).Length(), s.deviation, 1e-12);
    EXPECT_LT((s.result->getPointAt(s.tResult) - s.onResult).Length(), 1e-12);
    double worst = 0.0;
    for (int i = 0; i <= 500; ++i)
        worst = std::max(worst, std::fabs(QEL_3dVector(s.result->getPointAt(i / 500.0)).Length() - 2.0));
    EXPECT_LE(worst, s.deviation * 1.01 + 1e-9);
}

// Misses relax w2 and w1 to 0 before a span is added; w3 belongs to closed fits only. With the
// span count at maxSpans the loop then ends, and so does a history of 0 or less at once.
TEST(Curve3dApproxUniformSpline, RelaxesWeightsThenStops)
{
    const QEL_Curve3d_ptr arc = approx_test::arc(1.0, 4.0);
    Settings set;
    set.tolerance = 1e-9;
    set.maxSpans = 2;
    set.minSpans = 2;
    set.weights = QEL_ApproxUtils::Weight(1.0, 1.0, 1.0);
    const Spline s = spline(arc, set);
    ASSERT_TRUE(isUniformCubic(s.nurbs()));
    EXPECT_EQ(s.nurbs()->getSpanCount(), 2u);
    EXPECT_EQ(s.weights.w1, 0.0);
    EXPECT_EQ(s.weights.w2, 0.0);
    EXPECT_EQ(s.weights.w3, 1.0);
    EXPECT_GT(s.deviation, 1e-9);

    for (int history : {0, -5}) {
        Settings once;
        once.tolerance = 1e-9;
        once.history = history;
        once.weights = QEL_ApproxUtils::Weight(1.0, 0.0, 0.0);
        const Spline o = spline(arc, once);
        ASSERT_TRUE(isUniformCubic(o.nurbs())) << history;
        EXPECT_EQ(o.nurbs()->getSpanCount(), 1u) << history;
        EXPECT_EQ(o.weights.w1, 1.0) << history;
    }
}

// Bad input gives no result and leaves the outputs alone; a tolerance that is not a number asks
// for one run; a source span tiny against the domain saturates the span count, which only
// maxSpans bounds.
TEST(Curve3dApproxUniformSpline, BadInput)
{
    const Spline none = spline(QEL_Curve3d_ptr(), Settings());
    EXPECT_TRUE(none.result.IsNull());
    EXPECT_TRUE(none.outputsUntouched());
    QEL_NurbsCurve3d_ptr invalid;
    invalid.Create(new QEL_NurbsCurve3d());
    const Spline bad = spline(QEL_Curve3d_ptr(invalid), Settings());
    EXPECT_TRUE(bad.result.IsNull());
    EXPECT_TRUE(bad.outputsUntouched());

    Settings nan;
    nan.tolerance = std::nan("");
    const Spline n = spline(approx_test::arc(1.0, 2.0), nan);
    ASSERT_TRUE(isUniformCubic(n.nurbs()));
    EXPECT_EQ(n.nurbs()->getSpanCount(), 1u);

    const QEL_Curve3d_ptr tiny(cubic({0, 1e-300, 1}, {3, 1, 3}));
    ASSERT_TRUE(tiny->isValid());
    const Spline unbounded = spline(tiny, Settings());
    EXPECT_TRUE(unbounded.result.IsNull());
    EXPECT_EQ(unbounded.deviation, DBL_MAX);
    Settings bounded;
    bounded.maxSpans = 8;
    const Spline b = spline(tiny, bounded);
    ASSERT_TRUE(isUniformCubic(b.nurbs()));
    EXPECT_EQ(b.nurbs()->getSpanCount(), 8u);

    // A polyline whose end thirds overflow has no exact cubic form: no result, not an empty curve.
    const std::vector<QEL_3dPoint> huge = {{1.7e308, 0, 0}, {1.7e308, 1, 0}, {0, 1, 0}};
    const QEL_Curve3d_ptr wide(approx_test::nurbs(approx_test::knots(1, {0, 1, 2}, {1, 1, 1}), huge));
    ASSERT_TRUE(wide->isValid());
    EXPECT_TRUE(spline(wide, Settings()).result.IsNull());
}
