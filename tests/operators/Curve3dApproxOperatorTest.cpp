/*
 * Runs the approximation operator from its setters through run() to the result and its deviation.
 * An input that the target knot vector can represent is taken over exactly; otherwise, or when
 * approximation is forced together with smoothing, a new curve is fitted. The operator keeps state
 * between runs: a refused run leaves the previous result and deviation in place, and the input's
 * deviation samples stay until an input setter is called. The tests therefore use a new operator
 * wherever earlier state would blur the answer, and reuse one where that state is the subject.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>

#include "ApproxTestCurves.h"
#include "qel/curves/CurveOnCurve3d.h"
#include "qel/math/Unset.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/surfacecurves/CylinderStrip.h"

using approx_test::gap;
using approx_test::knots;
using approx_test::nurbs;

namespace {

// The quadratic Bezier (0,0,0), (1,2,0), (2,0,0) on [0, 1].
QEL_NurbsCurve3d_ptr parabola()
{
    // In coordinates x = 2t and y = 4t(1 - t), with the top at (1, 1) for t = 0.5.
    return nurbs(knots(2, {0, 1}, {2, 2}), {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}});
}

// A cubic with two spans on [0, 1].
QEL_NurbsCurve3d_ptr cubic()
{
    // The knots 0, 0, 0, 0.4, 1, 1, 1 are 5 + 3 - 1 = 7 for five control points. The inner knot is
    // simple, so the second derivative is continuous at 0.4.
    return nurbs(knots(3, {0, 0.4, 1}, {3, 1, 3}), {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 1, 0}, {4, 0, 2}});
}

} // namespace

TEST(Curve3dApproxOperator, FreshOperatorHoldsNothing)
{
    QEL_Curve3dApproxOperator op;
    EXPECT_TRUE(op.getResult().IsNull());
    // The outputs start with values that differ from the expected ones, so the checks show that
    // the call writes them even when there is no result.
    QEL_3dPoint onResult(5, 5, 5);
    QEL_3dPoint onInput(5, 5, 5);
    double tResult = 1.0;
    double tInput = 1.0;
    EXPECT_EQ(op.getResultDeviation(&onResult, &onInput, &tResult, &tInput), 0.0);
    EXPECT_EQ(onResult, QEL_3dPoint::Origin);
    EXPECT_EQ(onInput, QEL_3dPoint::Origin);
    EXPECT_TRUE(isUnset(tResult) && isUnset(tInput));
    // Each output pointer may be null.
    EXPECT_EQ(op.getResultDeviation(nullptr, nullptr, nullptr, nullptr), 0.0);
    EXPECT_FALSE(op.run());
}

TEST(Curve3dApproxOperator, LowerDegreeInputRefinedByTheTargetIsTakenOverExactly)
{
    const QEL_NurbsCurve3d_ptr input = parabola();
    // The target holds the parabola's space: degree 3 includes degree 2, and the extra knot at 0.5
    // only splits the span. No fit is needed, and the tolerance of 1e-12 covers rounding alone.
    const QEL_KnotVector target = knots(3, {0, 0.5, 1}, {3, 1, 3});
    QEL_Curve3dApproxOperator op;
    op.setInputCurve(QEL_Curve3d_ptr(input));
    op.setKnotVector(target);
    ASSERT_TRUE(op.run());
    const QEL_NurbsCurve3d_ptr result(op.getResult());
    ASSERT_TRUE(result.IsValid());
    // Raising the degree and inserting a knot must give a new curve and leave the input as it was.
    EXPECT_NE(result.DataPtr(), input.DataPtr());
    EXPECT_TRUE(result->getKnotVector().isEqual(target, 1e-12));
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        EXPECT_LT(gap(result->getPointAt(t), input->getPointAt(t)), 1e-12) << t;
    }
}

TEST(Curve3dApproxOperator, InputOnItsOwnKnotVectorIsTheResultItself)
{
    const QEL_NurbsCurve3d_ptr input = cubic();
    QEL_Curve3dApproxOperator op;
    op.setInputCurve(QEL_Curve3d_ptr(input));
    op.setKnotVector(input->getKnotVector());
    op.setDeviationEvaluation(true);
    // Forced approximation alone keeps the exact path.
    op.setForceApproximation(true);
    ASSERT_TRUE(op.run());
    // The result is the input object, not a copy, so a change made through one pointer would show
    // through the other.
    EXPECT_EQ(op.getResult().DataPtr(), input.DataPtr());
    QEL_3dPoint onResult, onInput;
    double tResult = 0.0, tInput = 0.0;
    // An exact takeover has no largest deviation to locate, so both parameters are the middle of
    // the domain, 0.5, and both points are the curve's point there.
    EXPECT_EQ(op.getResultDeviation(&onResult, &onInput, &tResult, &tInput), 0.0);
    EXPECT_EQ(tResult, 0.5);
    EXPECT_EQ(tInput, 0.5);
    EXPECT_LT(gap(onResult, input->getPointAt(0.5)), 1e-15);
    EXPECT_EQ(onResult, onInput);
}

TEST(Curve3dApproxOperator, ForceWithTinySmoothingRefitsTheCubicOntoItself)
{
    const QEL_NurbsCurve3d_ptr input = cubic();
    QEL_Curve3dApproxOperator op;
    op.setInputCurve(QEL_Curve3d_ptr(input));
    op.setKnotVector(input->getKnotVector());
    op.setForceApproximation(true);
    // Forcing takes effect only with a non-zero smoothing weight. 1e-30 is enough to leave the
    // exact path and too small to move the fit, which must then reproduce the cubic within 1e-9 as
    // a new object.
    op.setSmoothingWeights(QEL_ApproxUtils::Weight(1e-30, 0.0, 0.0));
    ASSERT_TRUE(op.run());
    const QEL_Curve3d_ptr result = op.getResult();
    EXPECT_NE(result.DataPtr(), input.DataPtr());
    EXPECT_LT(approx_test::pointwiseGap(result, QEL_Curve3d_ptr(input), QEL_Interval(0, 1)), 1e-9);
}

// Every refusal leaves a fresh operator without result and an operator with a result as it was.
TEST(Curve3dApproxOperator, BadInputGivesNoNewResult)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QEL_Curve3d_ptr input;
        QEL_KnotVector target;
        QEL_Interval range;
    };
    // The raw pointer gives access to the flags of a curve that the smart pointer beside it keeps
    // alive. The flag must be set before the curve reaches an operator.
    approx_test::SampledCurve* failing = nullptr;
    const QEL_Curve3d_ptr failingCurve = approx_test::arc(1.0, 1.0, QEL_Interval(0, 1), &failing);
    failing->failing = true;
    approx_test::SampledCurve* invalid = nullptr;
    const QEL_Curve3d_ptr invalidCurve = approx_test::arc(1.0, 1.0, QEL_Interval(0, 1), &invalid);
    invalid->valid = false;
    const QEL_KnotVector target(3, 6, QEL_Interval(0, 1), true);
    const QEL_Curve3d_ptr good = approx_test::arc(1.0, 1.0);
    // Each row spoils one thing and leaves the rest usable, so a refusal can be traced to it. The
    // default interval in the other rows sets no range, and the whole domain is used.
    const Case cases[] = {
        {"no input", QEL_Curve3d_ptr(), target, QEL_Interval()},
        {"no span", good, QEL_KnotVector(), QEL_Interval()},
        {"NaN range", good, target, QEL_Interval(nan, 1.0)},
        {"infinite range", good, target, QEL_Interval(0.0, inf)},
        {"backward range", good, target, QEL_Interval(1.0, 0.0)},
        {"collapsed range", good, target, QEL_Interval(0.5, 0.5)},
        {"invalid curve", invalidCurve, target, QEL_Interval()},
        {"failing evaluation", failingCurve, target, QEL_Interval()},
    };
    for (Case const& c : cases) {
        QEL_Curve3dApproxOperator fresh;
        fresh.setInputCurve(c.input);
        fresh.setKnotVector(c.target);
        fresh.setInputRange(c.range);
        fresh.setDeviationEvaluation(true);
        // Without an earlier result a refusal shows in the return value.
        EXPECT_FALSE(fresh.run()) << c.name;
        EXPECT_TRUE(fresh.getResult().IsNull()) << c.name;

        // The same bad settings now go to an operator that already holds a good result.
        QEL_Curve3dApproxOperator held;
        held.setInputCurve(good);
        held.setKnotVector(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true));
        held.setDeviationEvaluation(true);
        ASSERT_TRUE(held.run());
        const QEL_Curve3d_ptr first = held.getResult();
        QEL_3dPoint p0, q0;
        double s0 = 0.0, t0 = 0.0;
        const double d0 = held.getResultDeviation(&p0, &q0, &s0, &t0);
        held.setInputCurve(c.input);
        held.setKnotVector(c.target);
        held.setInputRange(c.range);
        // run() returns true here although nothing new was computed: it tells whether a result is
        // held. A caller who needs to know if the run succeeded must compare the result pointers.
        EXPECT_TRUE(held.run()) << c.name;
        EXPECT_EQ(held.getResult().DataPtr(), first.DataPtr()) << c.name;
        QEL_3dPoint p1, q1;
        double s1 = 0.0, t1 = 0.0;
        // Exact comparison is intended, since the stored deviation must be untouched and not
        // merely computed again to a similar value.
        EXPECT_EQ(held.getResultDeviation(&p1, &q1, &s1, &t1), d0) << c.name;
        EXPECT_TRUE(p1 == p0 && q1 == q0 && s1 == s0 && t1 == t0) << c.name;
    }
}

// Vanishing second derivatives show which ends a side argument reaches: a flagged end bends far
// less than the same end of the fit without flags.
TEST(Curve3dApproxOperator, PerEndSettersReachTheNamedEndsOnly)
{
    const QEL_Curve3d_ptr input = approx_test::polynomial({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
    // Fits the same input with one side argument and returns the length of the second derivative
    // at t. The side 99 skips the setter and gives the reference fit.
    auto bending = [&](int side, double t, QEL_LimitSide limit) {
        QEL_Curve3dApproxOperator op;
        op.setInputCurve(input);
        op.setKnotVector(QEL_KnotVector(3, 8, QEL_Interval(0, 1), true));
        if (side != 99)
            op.setVanishBorder2ndDerivative(static_cast<QEL_CurveSide>(side), true);
        EXPECT_TRUE(op.run());
        QEL_3dPoint p;
        QEL_3dVector d1, d2;
        // The limit side picks the derivative from inside the domain: from above at 0, from below
        // at 1.
        EXPECT_TRUE(op.getResult()->evalDeriv2At(t, p, d1, d2, limit));
        return d2.Length();
    };
    const double start = bending(99, 0.0, QEL_LIMIT_FROM_ABOVE);
    const double end = bending(99, 1.0, QEL_LIMIT_FROM_BELOW);
    // The unflagged fit must bend clearly at both ends, or the test against a tenth of it below
    // would say nothing.
    ASSERT_GT(start, 1.0);
    ASSERT_GT(end, 1.0);
    struct Case {
        int side;
        bool startFlat;
        bool endFlat;
    };
    // -1 reaches both ends, 0 the start and 1 the end; 2 and -2 name no end.
    const Case cases[] = {{-1, true, true}, {0, true, false}, {1, false, true}, {2, false, false}, {-2, false, false}};
    for (Case const& c : cases) {
        const double s = bending(c.side, 0.0, QEL_LIMIT_FROM_ABOVE);
        const double e = bending(c.side, 1.0, QEL_LIMIT_FROM_BELOW);
        // Comparing truth values checks both directions: a flagged end must fall below a tenth of
        // the reference, and an unflagged one must not.
        EXPECT_EQ(s < 0.1 * start, c.startFlat) << c.side << " start " << s << " of " << start;
        EXPECT_EQ(e < 0.1 * end, c.endFlat) << c.side << " end " << e << " of " << end;
        // A side that names no end changes nothing at all.
        if (!c.startFlat && !c.endFlat) {
            // Equality without tolerance holds because an ignored side leaves the same settings
            // and so the same computation.
            EXPECT_EQ(s, start) << c.side;
            EXPECT_EQ(e, end) << c.side;
        }
    }
}

// On one segment and on two segments fitted apart (each with its share of the weights).
TEST(Curve3dApproxOperator, ControlPointWeightsMakeARationalResultOnlyWhenTheyMatch)
{
    const QEL_Curve3d_ptr input = approx_test::arc(1.0, 1.5);
    const QEL_ListOfDouble weights = approx_test::list({1.0, 0.8, 1.3, 0.9, 1.0});
    // Both targets have five control points. In the second the knot 0.5 has multiplicity 2, equal
    // to the degree, so the curve need only be continuous there and splits into two segments.
    // Control point 2, with weight 1.3, lies on the joint and belongs to both.
    const QEL_KnotVector targets[] = {QEL_KnotVector(3, 5, QEL_Interval(0, 1), true),
                                      knots(2, {0, 0.5, 1}, {2, 2, 2})};
    for (QEL_KnotVector const& target : targets) {
        // Five weights match the control points. With four the weights are left out, yet the run
        // still succeeds and gives a polynomial curve.
        for (size_t count : {5u, 4u}) {
            QEL_ListOfDouble w(weights);
            w.resize(count);
            QEL_Curve3dApproxOperator op;
            op.setInputCurve(input);
            op.setKnotVector(target);
            op.setControlPointWeights(w);
            ASSERT_TRUE(op.run());
            const QEL_NurbsCurve3d_ptr result(op.getResult());
            ASSERT_TRUE(result.IsValid());
            EXPECT_EQ(result->isRational(), count == 5u);
            // The weights must come back unchanged and in order, also when the segments were
            // fitted apart and joined again.
            if (count == 5u) {
                for (size_t i = 0; i < 5; ++i)
                    EXPECT_EQ(result->getControlWeight(i), weights[i]);
            }
            // Every fit passes through the input's ends.
            EXPECT_LT(gap(result->getPointAtStart(), input->getPointAtStart()), 1e-12);
            EXPECT_LT(gap(result->getPointAtEnd(), input->getPointAtEnd()), 1e-12);
            // The bound is loose because five control points cannot follow the arc exactly; it
            // only catches a fit that leaves the curve.
            EXPECT_LT(approx_test::pointwiseGap(QEL_Curve3d_ptr(result), input, QEL_Interval(0, 1)), 0.05);
        }
    }
}

// Both control points of a degree-1 fit of a closed curve coincide: no result.
TEST(Curve3dApproxOperator, ClosedTwoPointResultIsDiscarded)
{
    const double twoPi = 6.283185307179586;
    QEL_Curve3dApproxOperator op;
    // The full turn brings the end back to the start. A fit passes through both, so its only two
    // control points would fall together and the line would shrink to a point.
    op.setInputCurve(approx_test::arc(1.0, twoPi));
    op.setKnotVector(QEL_KnotVector(1, 2, QEL_Interval(0, 1), true));
    EXPECT_FALSE(op.run());
    EXPECT_TRUE(op.getResult().IsNull());
}

// The input's deviation samples are kept between runs on the same input and range: a run with
// another single-span knot vector evaluates the input fewer times than the same run after an
// input setter emptied the cache, by the samples that it kept. (The refinement of the largest
// deviations evaluates the input at every run.)
TEST(Curve3dApproxOperator, InputCacheIsEmptiedByTheInputSettersOnly)
{
    approx_test::SampledCurve* raw = nullptr;
    const QEL_Curve3d_ptr carrier = approx_test::arc(1.0, 2.0, QEL_Interval(0, 1), &raw);
    QEL_Curve3d_ptr input;
    // Evaluations of the input pass through to the carrier, whose log is what the test counts.
    input.Create(new QEL_CurveOnCurve3d(approx_test::line1d(0, 1, 0, 1), carrier));
    // Clears the log first, so the count covers one run only. Entries of a depth other than 0 are
    // left out.
    auto runCount = [&](QEL_Curve3dApproxOperator& op) {
        raw->clearLog();
        EXPECT_TRUE(op.run());
        return static_cast<size_t>(std::count_if(raw->evaluations.begin(), raw->evaluations.end(),
                                                 [](auto const& e) { return e.depth == 0; }));
    };
    QEL_Curve3dApproxOperator op;
    op.setInputCurve(input);
    op.setKnotVector(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true));
    op.setDeviationEvaluation(true);
    // Fills the cache; its count is not needed.
    runCount(op);
    // Another knot vector with one segment: the input's deviation samples stay.
    op.setKnotVector(QEL_KnotVector(2, 3, QEL_Interval(0, 1), true));
    // The reference count: a run that finds the input's samples already there.
    const size_t kept = runCount(op);
    QEL_ListOfDouble params;
    const QEL_Interval range(0, 1);
    // Repeats the sampling of the input to learn how many parameters it takes. The arguments must
    // match those the operator works with, or the sums below no longer hold.
    QEL_ConstructionUtils::getDiscretePar(input, params, &range, QEL_ConstructionUtils::MinSize, 0, 0);
    const size_t samples = params.size();
    EXPECT_GE(samples, QEL_ConstructionUtils::MinSize);
    // No range was set before, so this changes no value, and still the cache is emptied: the call
    // itself counts.
    op.setInputRange(QEL_Interval());
    EXPECT_EQ(runCount(op), kept + samples);
    // The run before filled the cache again, so the count drops back.
    EXPECT_EQ(runCount(op), kept);
    // Setting the very same curve again empties the cache too.
    op.setInputCurve(input);
    EXPECT_EQ(runCount(op), kept + samples);
}

// A strip that is a NURBS curve in another form is replaced by that curve; another strip is
// approximated as it is.
TEST(Curve3dApproxOperator, NurbsLikeStripIsReplacedByItsCurve)
{
    const QEL_NurbsCurve3d_ptr carrier = cubic();
    QEL_Curve3d_ptr strip;
    strip.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(carrier), QEL_3dVector(0, 0, 1)));
    ASSERT_TRUE(strip->isNurbsLike());
    QEL_Curve3dApproxOperator op;
    op.setInputCurve(strip);
    // On the carrier's own knot vector the exact path applies, so pointer equality shows that the
    // strip was replaced by the carrier and not fitted.
    op.setKnotVector(carrier->getKnotVector());
    ASSERT_TRUE(op.run());
    EXPECT_EQ(op.getResult().DataPtr(), carrier.DataPtr());

    const QEL_Curve3d_ptr arc = approx_test::arc(1.0, 1.0);
    QEL_Curve3d_ptr other;
    other.Create(new QEL_CylinderStrip(arc, QEL_3dVector(0, 0, 1)));
    ASSERT_FALSE(other->isNurbsLike());
    // The operator is reused, so the second run must also replace the result of the first.
    op.setInputCurve(other);
    op.setKnotVector(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true));
    ASSERT_TRUE(op.run());
    // A cubic with four control points can meet the arc at these four evenly spaced parameters up
    // to rounding. Between them it deviates, so the tight bound would not hold at other
    // parameters.
    for (double t : {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0})
        EXPECT_LT(gap(op.getResult()->getPointAt(t), arc->getPointAt(t)), 1e-12) << t;
}

// With a range the exact takeover is the input's piece over it, on the target moved there.
TEST(Curve3dApproxOperator, ExactTakeoverOverARange)
{
    const QEL_NurbsCurve3d_ptr input = cubic();
    QEL_Curve3dApproxOperator op;
    op.setInputCurve(QEL_Curve3d_ptr(input));
    // The range ends at the inner knot 0.4 and so lies within the first span, where the input is a
    // single cubic. That is why a target of one span and four control points is enough.
    op.setInputRange(QEL_Interval(0.1, 0.4));
    // One span over [0, 1]: moved onto [0.1, 0.4] it is the input's own knot vector there.
    op.setKnotVector(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true));
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    const QEL_NurbsCurve3d_ptr result(op.getResult());
    ASSERT_TRUE(result.IsValid());
    // The result lives on the range and not on the target's [0, 1], so both curves can be compared
    // at the same t.
    EXPECT_EQ(result->getDomain(), QEL_Interval(0.1, 0.4));
    EXPECT_EQ(result->getControlPointCount(), 4u);
    for (int i = 0; i <= 10; ++i) {
        const double t = 0.1 + 0.03 * i;
        EXPECT_LT(gap(result->getPointAt(t), input->getPointAt(t)), 1e-12) << t;
    }
    double tResult = 0.0;
    EXPECT_EQ(op.getResultDeviation(nullptr, nullptr, &tResult, nullptr), 0.0);
    // The middle of the range, (0.1 + 0.4) / 2, compared with room for rounding because 0.1 and
    // 0.4 have no exact binary form.
    EXPECT_DOUBLE_EQ(tResult, 0.25);
}
