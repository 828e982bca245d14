/*
 * Checks a surface fitting operator by running it on surfaces whose exact answer or error is known
 * and comparing result, deviation and outputs. Most tests follow one path: set an input surface,
 * set a target knot vector for u and v, optionally switch on deviation evaluation, call run(),
 * then read getResult() and getResultDeviation(). The static entry points addSegments and
 * adaptKnotVector are tested without an operator of their own. Surfaces and gap measures come from
 * the shared approx_test helpers. Tests that hold a raw pointer to the input use it to make
 * evaluations fail, to count them or to replace the formula behind a handle already in use.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "ApproxTestSurfaces.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceApproxOperator.h"
#include "qel/utils/DistUtils.h"

using approx_test::bicubicTerms;
using approx_test::controlNet;
using approx_test::gap;
using approx_test::knots;
using approx_test::polynomialSurface;
using approx_test::surface;
using approx_test::surfaceGap;
using approx_test::wavySurface;

namespace {

// The second argument is the number of control points, which for a clamped vector is degree plus
// spans. uniform(3, 2) has 5 control points and one inner knot at 0.5; uniform(3, 1) has 4 and
// none.
QEL_KnotVector uniform(size_t degree, size_t spans) { return QEL_KnotVector(degree, degree + spans, QEL_Interval::Unit, true); }

// Compares points at equal parameters, so a result with the right shape but a shifted
// parametrisation also shows a gap. Both surfaces must cover the unit square, because u and v are
// drawn from there.
double pointsGap(QEL_Surface3d_ptr const& a, QEL_Surface3d_ptr const& b, unsigned seed, int n = 60)
{
    // A fixed seed gives the same sample points on every run, so a failure can be repeated.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> t(0.0, 1.0);
    double worst = 0.0;
    for (int k = 0; k < n; ++k) {
        const double u = t(rng), v = t(rng);
        worst = std::fmax(worst, gap(a->getPointAt(u, v), b->getPointAt(u, v)));
    }
    return worst;
}

} // namespace

TEST(SurfaceApproxOperator, FreshOperatorHoldsNothing)
{
    QEL_SurfaceApproxOperator op;
    EXPECT_FALSE(op.run());
    EXPECT_TRUE(op.getResult().IsNull());
    // The outputs start at non-zero values so that the checks for the origin below prove they were
    // written, not merely left alone.
    QEL_3dPoint a(1, 1, 1), b(1, 1, 1);
    QEL_2dPoint pa(1, 1), pb(1, 1);
    EXPECT_EQ(op.getResultDeviation(&a, &b, &pa, &pb), 0.0);
    EXPECT_EQ(a, QEL_3dPoint(0, 0, 0));
    EXPECT_EQ(b, QEL_3dPoint(0, 0, 0));
    EXPECT_EQ(pa, QEL_2dPoint(0, 0));
    EXPECT_EQ(pb, QEL_2dPoint(0, 0));
    // The output pointers are optional; other tests pass null for those they don't need.
    EXPECT_EQ(op.getResultDeviation(nullptr, nullptr, nullptr, nullptr), 0.0);
}

// When the input already lies on both target knot vectors there is nothing to fit, and run() hands
// back the same object. Hence the comparison of pointers and the deviation of exactly 0.0, without
// a tolerance.
TEST(SurfaceApproxOperator, NurbsInputOnTheTargetsIsTheResultItself)
{
    const QEL_NurbsSurface3d_ptr input = wavySurface(uniform(3, 2), uniform(2, 3));
    QEL_SurfaceApproxOperator op;
    op.setInputSurface(QEL_Surface3d_ptr(input));
    op.setKnotVector(QEL_PARAM_U, uniform(3, 2));
    op.setKnotVector(QEL_PARAM_V, uniform(2, 3));
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    EXPECT_EQ(op.getResult().DataPtr(), input.DataPtr());
    QEL_3dPoint onResult, onInput;
    QEL_2dPoint parResult, parInput;
    EXPECT_EQ(op.getResultDeviation(&onResult, &onInput, &parResult, &parInput), 0.0);
    // With no deviation anywhere, no point stands out as the worst, and the middle of the domain
    // is reported: (0.5, 0.5) on the unit square.
    EXPECT_EQ(parResult, QEL_2dPoint(0.5, 0.5));
    EXPECT_EQ(parInput, parResult);
    EXPECT_EQ(onResult, onInput);
    EXPECT_LT(gap(onResult, input->getPointAt(0.5, 0.5)), 1e-15);
}

TEST(SurfaceApproxOperator, LowerDegreeInputIsRefinedNotFitted)
{
    // Degree 2 in u under a cubic target with an extra knot; v degree 1 under degree 2.
    const QEL_NurbsSurface3d_ptr input = wavySurface(uniform(2, 2), uniform(1, 2));
    QEL_SurfaceApproxOperator op;
    op.setInputSurface(QEL_Surface3d_ptr(input));
    // The input's simple knot at 0.5 in degree 2 is C1. In degree 3 it needs multiplicity 2 to
    // stay C1, which the target offers, so the input is contained exactly. The knot at 0.25 is
    // extra and merely splits a span: three spans instead of two.
    op.setKnotVector(QEL_PARAM_U, knots(3, {0, 0.25, 0.5, 1}, {3, 2, 2, 3}));
    // Raising the degree keeps the C0 knot of v.
    op.setKnotVector(QEL_PARAM_V, knots(2, {0, 0.5, 1}, {2, 2, 2}));
    ASSERT_TRUE(op.run());
    const QEL_NurbsSurface3d_ptr result(op.getResult());
    ASSERT_TRUE(result.IsValid());
    // Refinement has to work on a copy. A different pointer here, together with the degree check
    // at the end, shows that the caller's surface was not changed in place.
    EXPECT_NE(result.DataPtr(), input.DataPtr());
    EXPECT_EQ(result->getDegree(QEL_PARAM_U), 3u);
    EXPECT_EQ(result->getDegree(QEL_PARAM_V), 2u);
    EXPECT_EQ(result->getSpanCount(QEL_PARAM_U), 3u);
    // Degree raising and knot insertion are exact, so the bound is at rounding level. A
    // least-squares fit of a surface outside the target space would leave a much larger gap.
    EXPECT_LT(pointsGap(QEL_Surface3d_ptr(input), op.getResult(), 7), 1e-12);
    // The input stays as it was.
    EXPECT_EQ(input->getDegree(QEL_PARAM_U), 2u);
}

// A bicubic polynomial belongs to every spline space of degree 3 in both directions, whatever its
// knots. A fit may therefore differ from it by no more than numerical noise, and each case drives
// another path of the operator to that same answer.
TEST(SurfaceApproxOperator, ExactlyBicubicSurfaceIsReproduced)
{
    qel_test::TestSurface* raw = nullptr;
    const QEL_Surface3d_ptr input = polynomialSurface(bicubicTerms(), &raw);
    struct Case {
        QEL_KnotVector u, v;
        size_t iterations;
        bool compensation;
    };
    const std::vector<Case> cases = {
        {uniform(3, 1), uniform(3, 1), 0, false},
        {uniform(3, 3), uniform(3, 2), 0, false},
        // A C0 knot in u: two segments in u fitted separately and joined.
        {knots(3, {0, 0.4, 1}, {3, 3, 3}), uniform(3, 2), 0, false},
        {uniform(3, 2), uniform(3, 2), 2, true},
    };
    for (auto const& c : cases) {
        QEL_SurfaceApproxOperator op;
        op.setInputSurface(input);
        op.setKnotVector(QEL_PARAM_U, c.u);
        op.setKnotVector(QEL_PARAM_V, c.v);
        op.setIterations(c.iterations);
        op.setCompensation(c.compensation);
        op.setDeviationEvaluation(true);
        ASSERT_TRUE(op.run());
        EXPECT_LT(surfaceGap(input, op.getResult(), 20), 1e-9);
        EXPECT_LT(op.getResultDeviation(nullptr, nullptr, nullptr, nullptr), 1e-9);
    }
}

// The target's own interval is just a carrier for the knot layout: it is mapped to the input
// range. The 5 control points at degree 3 give one inner knot at 15, the middle of [10, 20], which
// lands at 0.45, the middle of [0.2, 0.7].
TEST(SurfaceApproxOperator, SubRangeIsApproximatedOnTheMovedTarget)
{
    const QEL_Surface3d_ptr input = polynomialSurface(bicubicTerms());
    QEL_SurfaceApproxOperator op;
    op.setInputSurface(input);
    op.setInputRange(QEL_PARAM_U, QEL_Interval(0.2, 0.7));
    op.setKnotVector(QEL_PARAM_U, QEL_KnotVector(3, 5, QEL_Interval(10, 20), true));
    op.setKnotVector(QEL_PARAM_V, uniform(3, 1));
    ASSERT_TRUE(op.run());
    const QEL_Surface3d_ptr result = op.getResult();
    // The result keeps the parameters of the input, not those of the target, so it can be compared
    // with the input directly.
    EXPECT_EQ(result->getDomain(QEL_PARAM_U), QEL_Interval(0.2, 0.7));
    EXPECT_LT(surfaceGap(result, input), 1e-9);
}

TEST(SurfaceApproxOperator, ClosedTwoPointResultIsDropped)
{
    // A cylinder in u: two control points in u coincide at its seam.
    const QEL_Surface3d_ptr cylinder = approx_test::cylinderSurface();
    QEL_SurfaceApproxOperator op;
    op.setInputSurface(cylinder);
    // Degree 1 with one span has two control points in u. On a closed surface both sit at the
    // seam, so the result would collapse to a line; run() reports false and no result is kept.
    op.setKnotVector(QEL_PARAM_U, uniform(1, 1));
    op.setKnotVector(QEL_PARAM_V, uniform(1, 1));
    EXPECT_FALSE(op.run());
    EXPECT_TRUE(op.getResult().IsNull());
    // Three control points in u are kept.
    op.setKnotVector(QEL_PARAM_U, uniform(2, 1));
    EXPECT_TRUE(op.run());
}

// A run that fails leaves result and deviation untouched as a pair. run() still returns true here,
// since a result is held, so its return value alone does not tell that the newest settings were
// applied.
TEST(SurfaceApproxOperator, FailedRunKeepsTheEarlierResultAndDeviation)
{
    qel_test::TestSurface* raw = nullptr;
    const QEL_Surface3d_ptr input = polynomialSurface(bicubicTerms(), &raw);
    QEL_SurfaceApproxOperator op;
    op.setInputSurface(input);
    // Degree 2 cannot reproduce the cubic terms, which gives a deviation clearly above zero. With
    // an exact fit, the later comparison with d0 could pass by comparing two zeros.
    op.setKnotVector(QEL_PARAM_U, uniform(2, 2));
    op.setKnotVector(QEL_PARAM_V, uniform(2, 2));
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    const QEL_Surface3d_ptr first = op.getResult();
    QEL_3dPoint p0;
    const double d0 = op.getResultDeviation(&p0, nullptr, nullptr, nullptr);
    EXPECT_GT(d0, 1e-6);
    // raw points at the object held by input, so the flag takes effect on the surface the operator
    // already has. raw stays valid as long as a handle keeps that object alive.
    raw->failing = true;
    // The new target would give another result if the fit went through: cubic in u instead of
    // quadratic. That makes the unchanged pointer below meaningful.
    op.setKnotVector(QEL_PARAM_U, uniform(3, 4));
    EXPECT_TRUE(op.run());
    EXPECT_EQ(op.getResult().DataPtr(), first.DataPtr());
    QEL_3dPoint p1;
    EXPECT_EQ(op.getResultDeviation(&p1, nullptr, nullptr, nullptr), d0);
    EXPECT_EQ(p1, p0);
}

// The weight matrix has one row per control point in u and one column per control point in v. A 4
// x 3 matrix fits the target here; a 3 x 4 matrix has as many entries but the wrong shape and is
// ignored without making run() fail.
TEST(SurfaceApproxOperator, ControlPointWeightsOnlyOfTheRightSize)
{
    const QEL_Surface3d_ptr input = polynomialSurface(bicubicTerms());
    for (bool matching : {false, true}) {
        QEL_SurfaceApproxOperator op;
        op.setInputSurface(input);
        op.setKnotVector(QEL_PARAM_U, uniform(3, 1)); // 4 control points
        op.setKnotVector(QEL_PARAM_V, uniform(2, 1)); // 3 control points
        QEL_MatrixOfDouble w(matching ? 4 : 3, matching ? 3 : 4);
        w.SetAll(1.0);
        // One weight must differ from the others, as equal weights would describe an ordinary
        // polynomial surface and isRational() would not tell the two cases apart.
        w(1, 1) = 2.0;
        op.setControlPointWeights(w);
        ASSERT_TRUE(op.run());
        const QEL_NurbsSurface3d_ptr result(op.getResult());
        EXPECT_EQ(result->isRational(), matching);
        if (matching) {
            EXPECT_EQ(result->getControlWeight(1, 1), 2.0);
        }
    }
}

TEST(SurfaceApproxOperator, RowWiseFitTakesTheTargetOfTheFittedDirection)
{
    // v fits (the input's own cubic knots); u does not (its inner knot 0.3 is not in the target).
    const QEL_NurbsSurface3d_ptr input = wavySurface(knots(1, {0, 0.3, 1}, {1, 1, 1}), uniform(3, 2));
    // The inner knots of this target are 1/3 and 2/3, so the input's knot at 0.3 cannot be
    // represented and u has to be fitted, while v already matches.
    const QEL_KnotVector targetU = uniform(3, 3);
    QEL_SurfaceApproxOperator op;
    op.setInputSurface(QEL_Surface3d_ptr(input));
    op.setKnotVector(QEL_PARAM_U, targetU);
    op.setKnotVector(QEL_PARAM_V, uniform(3, 2));
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    const QEL_NurbsSurface3d_ptr result(op.getResult());
    ASSERT_TRUE(result.IsValid());
    EXPECT_TRUE(result->getKnotVector(QEL_PARAM_U) == targetU);
    EXPECT_TRUE(result->getKnotVector(QEL_PARAM_V) == uniform(3, 2));
    // A cubic cannot follow the kink at 0.3: the deviation is found, and no point of the result
    // lies farther from the input than its distance at the same parameters.
    QEL_3dPoint onResult, onInput;
    QEL_2dPoint parResult;
    const double dev = op.getResultDeviation(&onResult, &onInput, &parResult, nullptr);
    EXPECT_GT(dev, 1e-3);
    // The four outputs must belong together: the two points lie exactly the reported distance
    // apart, and the parameters lead back to the point on the result.
    EXPECT_NEAR(gap(onResult, onInput), dev, 1e-12);
    EXPECT_LT(gap(onResult, op.getResult()->getPointAt(parResult[0], parResult[1])), 1e-9);
    // The deviation goes to the closest point of the input, which is never farther than the point
    // at equal parameters. The small addend covers rounding.
    EXPECT_LE(dev, surfaceGap(QEL_Surface3d_ptr(input), op.getResult(), 200) + 1e-9);

    // Forced with smoothing in u on knots that fit: every row replaced, knot vectors kept.
    QEL_SurfaceApproxOperator forced;
    forced.setInputSurface(QEL_Surface3d_ptr(input));
    forced.setKnotVector(QEL_PARAM_U, input->getKnotVector(QEL_PARAM_U));
    forced.setKnotVector(QEL_PARAM_V, input->getKnotVector(QEL_PARAM_V));
    // Without forcing, an input that lies on its own knot vectors would be returned as it is, and
    // the smoothing would have no effect.
    forced.setForceApproximation(true);
    forced.setSmoothingWeights(QEL_PARAM_V, QEL_ApproxUtils::Weight(1.0, 0.0, 0.0));
    ASSERT_TRUE(forced.run());
    const QEL_NurbsSurface3d_ptr smoothed(forced.getResult());
    EXPECT_NE(smoothed.DataPtr(), input.DataPtr());
    EXPECT_TRUE(smoothed->getKnotVector(QEL_PARAM_U) == input->getKnotVector(QEL_PARAM_U));
    EXPECT_TRUE(smoothed->getKnotVector(QEL_PARAM_V) == input->getKnotVector(QEL_PARAM_V));
    // Proves that the surface really changed, as a plain copy would pass the checks on pointer and
    // knot vectors.
    EXPECT_GT(surfaceGap(QEL_Surface3d_ptr(input), forced.getResult()), 1e-6);
}

TEST(SurfaceApproxOperator, ForcedFitKeepsTangentContinuousJoints)
{
    // A bicubic with a C0 knot in u at 0.5 whose control rows are G1 across it.
    const QEL_KnotVector ku = knots(3, {0, 0.5, 1}, {3, 3, 3});
    const QEL_KnotVector kv = uniform(3, 1);
    std::vector<QEL_3dPoint> pts;
    for (size_t i = 0; i < 7; ++i)
        for (size_t j = 0; j < 4; ++j) {
            const double x = static_cast<double>(i), y = static_cast<double>(j);
            // Rows 2, 3, 4 on one straight line per column (z linear there).
            const double z = i >= 2 && i <= 4 ? 0.3 * y + 0.2 * x : std::cos(x + y);
            pts.push_back(QEL_3dPoint(x, y, z));
        }
    const QEL_NurbsSurface3d_ptr input = surface(ku, kv, pts);
    QEL_SurfaceApproxOperator op;
    op.setInputSurface(QEL_Surface3d_ptr(input));
    op.setKnotVector(QEL_PARAM_U, ku);
    op.setKnotVector(QEL_PARAM_V, kv);
    op.setForceApproximation(true);
    op.setSmoothingWeights(QEL_PARAM_BOTH, QEL_ApproxUtils::Weight(0.5, 0.2, 0.0));
    ASSERT_TRUE(op.run());
    const MatrixOfQEL_3dPoint net = controlNet(op.getResult());
    const MatrixOfQEL_3dPoint before = controlNet(QEL_Surface3d_ptr(input));
    double moved = 0.0;
    for (size_t j = 0; j < 4; ++j) {
        // a and b are the control polygon legs on either side of the joint. The joint is tangent
        // continuous if they are parallel, so their cross product must vanish; the bound grows
        // with their lengths to allow for rounding.
        const QEL_3dVector a = net(3, j) - net(2, j), b = net(4, j) - net(3, j);
        EXPECT_LT(CrossProduct(a, b).Length(), 1e-12 * (a.Length() * b.Length() + 1.0)) << j;
        moved = std::fmax(moved, (net(1, j) - before(1, j)).Length());
    }
    // Row 1 is not part of the joint and should be free to move. Without this check an operator
    // that simply returned the input would pass.
    EXPECT_GT(moved, 1e-3);
}

TEST(SurfaceApproxOperator, AddSegments)
{
    // The two spans have lengths 1 and 3, so an even spread and a spread by length give different
    // knots.
    const QEL_KnotVector ku = knots(2, {0, 1, 4}, {2, 1, 2});
    const QEL_NurbsSurface3d_ptr s = wavySurface(ku, uniform(1, 1));
    // addSegments changes the surface it is given, so a copy of the original is taken first for
    // the comparison of shapes.
    const QEL_NurbsSurface3d before(*s);
    // Adding zero segments counts as success and changes nothing. Asking for both directions at
    // once, or passing a null handle, is refused.
    EXPECT_TRUE(QEL_SurfaceApproxOperator::addSegments(0, QEL_PARAM_U, s));
    EXPECT_TRUE(s->getKnotVector(QEL_PARAM_U) == ku);
    EXPECT_FALSE(QEL_SurfaceApproxOperator::addSegments(2, QEL_PARAM_BOTH, s));
    EXPECT_FALSE(QEL_SurfaceApproxOperator::addSegments(2, QEL_PARAM_U, QEL_NurbsSurface3d_ptr()));
    ASSERT_TRUE(QEL_SurfaceApproxOperator::addSegments(2, QEL_PARAM_U, s));
    QEL_ListOfDouble breaks;
    ASSERT_TRUE(s->getSpanVector(QEL_PARAM_U, breaks));
    ASSERT_EQ(breaks.size(), 5u);
    // Both new knots go into the span from 1 to 4, which is divided evenly into three pieces of
    // length 1. Halving one piece after the other would give 1.75 and 2.5 instead.
    const double expected[5] = {0, 1, 2, 3, 4};
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR(breaks[k], expected[k], 1e-12);
    // Knot insertion keeps the shape.
    QEL_Surface3d_ptr a(s), b;
    QEL_NurbsSurface3d_ptr original;
    original.Create(new QEL_NurbsSurface3d(before));
    b = QEL_Surface3d_ptr(original);
    EXPECT_LT(surfaceGap(a, b), 1e-12);
    // Five more spans on one span: each new knot goes into the longest piece.
    const QEL_NurbsSurface3d_ptr single = wavySurface(uniform(3, 1), uniform(1, 1));
    // One span plus five new ones makes six.
    ASSERT_TRUE(QEL_SurfaceApproxOperator::addSegments(5, QEL_PARAM_V, single));
    EXPECT_EQ(single->getSpanCount(QEL_PARAM_V), 6u);
}

TEST(SurfaceApproxOperator, AdaptationWithToleranceZeroIsOneRun)
{
    const QEL_Surface3d_ptr input = polynomialSurface(bicubicTerms());
    QEL_KnotVector start[2] = {uniform(2, 1), uniform(1, 2)};
    QEL_Surface3d_ptr result;
    double deviation = 0.0;
    QEL_3dPoint onInput, onResult;
    QEL_2dPoint parInput, parResult;
    // Arrays of two hold the value for u at index 0 and for v at index 1, as in start.
    const size_t maxDegree[2] = {5, 5}, maxSpans[2] = {10, 10}, divisions[2] = {0, 0};
    const bool cyclic[2] = {false, false}, limit[2] = {false, false};
    const QEL_ApproxUtils::DiscretisationMethod method[2] = {QEL_ApproxUtils::KeepParameters,
                                                             QEL_ApproxUtils::KeepParameters};
    const double methodParameter[2] = {0, 0};
    double shift[2] = {0.1, 0.1};
    QEL_ApproxUtils::Weight weights[2] = {QEL_ApproxUtils::Weight(0, 0, 0), QEL_ApproxUtils::Weight(0, 0, 0)};
    QEL_SurfaceApproxOperator::adaptKnotVector(input, start, result, deviation, onInput, onResult, parInput,
                                               parResult, maxDegree, maxSpans, 5, false, cyclic, limit, method,
                                               methodParameter, divisions, 0, false, 0.0, nullptr, shift, weights);
    // A single run with the same settings serves as reference. start is read after the call, so
    // the reference uses the knot vectors as the adaptation left them. The comparisons are exact
    // because both paths should do the same arithmetic.
    QEL_SurfaceApproxOperator op;
    op.setInputSurface(input);
    op.setKnotVector(QEL_PARAM_U, start[0]);
    op.setKnotVector(QEL_PARAM_V, start[1]);
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(deviation, op.getResultDeviation(nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(controlNet(result) == controlNet(op.getResult()));

    // Without input nothing is written beyond the deviation.
    QEL_Surface3d_ptr untouched;
    QEL_SurfaceApproxOperator::adaptKnotVector(QEL_Surface3d_ptr(), start, untouched, deviation, onInput, onResult,
                                               parInput, parResult, maxDegree, maxSpans, 5, false, cyclic, limit,
                                               method, methodParameter, divisions, 0, false, 1e-3, nullptr, shift,
                                               weights);
    EXPECT_TRUE(untouched.IsNull());
    // deviation still held the value of the first call, so this shows that it was overwritten.
    // DBL_MAX can't be mistaken for a deviation within tolerance.
    EXPECT_EQ(deviation, DBL_MAX);
}

TEST(SurfaceApproxOperator, AdaptationRaisesDegreesToABiquinticWithoutKnots)
{
    // The entries are a coefficient vector and the powers of u and v, giving x = u, y = v and z =
    // u^5 v^2 - 0.4 u^2 v^5 + 0.2 u^4 v^4. The first z term needs degree 5 in u, the second degree
    // 5 in v.
    std::vector<approx_test::Monomial> terms = {{{1, 0, 0}, 1, 0}, {{0, 1, 0}, 0, 1}, {{0, 0, 1}, 5, 2},
                                                {{0, 0, -0.4}, 2, 5}, {{0, 0, 0.2}, 4, 4}};
    const QEL_Surface3d_ptr input = polynomialSurface(terms);
    QEL_KnotVector start[2] = {uniform(1, 1), uniform(1, 1)};
    QEL_Surface3d_ptr result;
    double deviation = 0.0;
    QEL_3dPoint onInput, onResult;
    QEL_2dPoint parInput, parResult;
    // Zero allowed spans rule out new knots, which leaves raising the degree from 1 up to the
    // limit of 5 as the way to reach the tolerance.
    const size_t maxDegree[2] = {5, 5}, maxSpans[2] = {0, 0}, divisions[2] = {0, 0};
    const bool cyclic[2] = {false, false}, limit[2] = {false, false};
    const QEL_ApproxUtils::DiscretisationMethod method[2] = {QEL_ApproxUtils::KeepParameters,
                                                             QEL_ApproxUtils::KeepParameters};
    const double methodParameter[2] = {0, 0};
    double shift[2] = {0.1, 0.1};
    QEL_ApproxUtils::Weight weights[2] = {QEL_ApproxUtils::Weight(0, 0, 0), QEL_ApproxUtils::Weight(0, 0, 0)};
    QEL_SurfaceApproxOperator::adaptKnotVector(input, start, result, deviation, onInput, onResult, parInput,
                                               parResult, maxDegree, maxSpans, 10, false, cyclic, limit, method,
                                               methodParameter, divisions, 0, false, 1e-9, nullptr, shift, weights);
    const QEL_NurbsSurface3d_ptr nurbs(result);
    ASSERT_TRUE(nurbs.IsValid());
    EXPECT_EQ(nurbs->getDegree(QEL_PARAM_U), 5u);
    EXPECT_EQ(nurbs->getDegree(QEL_PARAM_V), 5u);
    EXPECT_EQ(nurbs->getSpanCount(QEL_PARAM_U), 1u);
    EXPECT_LE(deviation, 1e-9);
    EXPECT_LT(surfaceGap(input, result, 20), 1e-9);
}

TEST(SurfaceApproxOperator, AdaptationAddsKnots)
{
    // z = sin(3u) cos(2v) is not polynomial: knots have to be added.
    const QEL_Surface3d_ptr input = polynomialSurface({});
    auto* raw = dynamic_cast<qel_test::TestSurface*>(input.DataPtr());
    // Returns the partial derivative of order a in u and b in v. x = u and y = v have constant
    // first derivatives and none beyond. z follows the chain rule, with a factor 3 per u
    // derivative and 2 per v derivative: a = 1, b = 0 gives 3 cos(3u) cos(2v), which is 3 at the
    // origin.
    raw->partial = [](size_t a, size_t b, double u, double v, double* out) {
        out[0] = a == 0 && b == 0 ? u : (a == 1 && b == 0 ? 1.0 : 0.0);
        out[1] = a == 0 && b == 0 ? v : (a == 0 && b == 1 ? 1.0 : 0.0);
        out[2] = std::pow(3.0, static_cast<double>(a)) * qel_test::sinDerivative(a, 3.0 * u) *
                 std::pow(2.0, static_cast<double>(b)) * qel_test::cosDerivative(b, 2.0 * v);
    };
    // Deviation of a single bicubic patch without smoothing, the baseline that the adaptation has
    // to beat by at least a factor of two.
    double first = 0.0;
    {
        QEL_SurfaceApproxOperator op;
        op.setInputSurface(input);
        op.setKnotVector(QEL_PARAM_U, uniform(3, 1));
        op.setKnotVector(QEL_PARAM_V, uniform(3, 1));
        op.setDeviationEvaluation(true);
        ASSERT_TRUE(op.run());
        first = op.getResultDeviation(nullptr, nullptr, nullptr, nullptr);
    }
    for (bool spans : {true, false}) {
        QEL_KnotVector start[2] = {uniform(3, 1), uniform(3, 1)};
        QEL_Surface3d_ptr result;
        double deviation = 0.0;
        QEL_3dPoint onInput, onResult;
        QEL_2dPoint parInput, parResult;
        // The degree limit equals the starting degree, so improvement has to come from knots, with
        // at most four spans per direction.
        const size_t maxDegree[2] = {3, 3}, maxSpans[2] = {4, 4}, divisions[2] = {0, 0};
        const bool cyclic[2] = {false, false}, limit[2] = {true, true};
        const QEL_ApproxUtils::DiscretisationMethod method[2] = {QEL_ApproxUtils::KeepParameters,
                                                                 QEL_ApproxUtils::KeepParameters};
        const double methodParameter[2] = {0, 0};
        double shift[2] = {0.1, 0.1};
        // weights is read and written by the call. The smoothing set for u works against the
        // tolerance, and the adaptation is expected to lower it to zero. The array is declared
        // inside the loop so that the second mode starts with smoothing again.
        QEL_ApproxUtils::Weight weights[2] = {QEL_ApproxUtils::Weight(0.02, 0, 0), QEL_ApproxUtils::Weight(0, 0, 0)};
        QEL_SurfaceApproxOperator::adaptKnotVector(input, start, result, deviation, onInput, onResult, parInput,
                                                   parResult, maxDegree, maxSpans, 5, spans, cyclic, limit, method,
                                                   methodParameter, divisions, 0, false, 3e-3, nullptr, shift,
                                                   weights);
        const QEL_NurbsSurface3d_ptr nurbs(result);
        ASSERT_TRUE(nurbs.IsValid()) << spans;
        // The smoothing was relaxed on the way, and the outputs describe the best pass.
        EXPECT_EQ(weights[0].w1, 0.0);
        EXPECT_LT(deviation, 0.5 * first);
        EXPECT_NEAR(gap(onResult, result->getPointAt(parResult[0], parResult[1])), 0.0, 1e-9);
        EXPECT_NEAR(gap(onResult, onInput), deviation, 1e-12);
        if (spans) {
            EXPECT_LE(deviation, 3e-3);
            // The gap at equal parameters can exceed the distance to the closest point, so it gets
            // twice the tolerance.
            EXPECT_LT(surfaceGap(input, result, 30), 6e-3);
        } else if (nurbs->getSpanCount(QEL_PARAM_V) > 1) {
            // By point, v gets knots only once u has its maximum.
            EXPECT_EQ(nurbs->getSpanCount(QEL_PARAM_U), 4u);
        }
    }
}

TEST(SurfaceApproxOperator, DeviationSamplesOfTheInputAreCachedPerSegmentLayout)
{
    qel_test::TestSurface* raw = nullptr;
    const QEL_Surface3d_ptr input = polynomialSurface(bicubicTerms(), &raw);
    size_t evaluations[2] = {0, 0};
    double deviations[2] = {0, 0};
    // Two rounds with a fresh operator: the first leaves the cached samples in place before the
    // measured run, the second empties them. The difference in evaluations is what the cache
    // saves.
    for (int emptied = 0; emptied < 2; ++emptied) {
        QEL_SurfaceApproxOperator op;
        op.setInputSurface(input);
        op.setDeviationEvaluation(true);
        op.setKnotVector(QEL_PARAM_U, uniform(2, 2));
        op.setKnotVector(QEL_PARAM_V, uniform(2, 2));
        ASSERT_TRUE(op.run());
        // Another knot vector with the same single segment per direction.
        op.setKnotVector(QEL_PARAM_U, uniform(2, 3));
        // Setting the input again drops the cached samples, even though it is the same surface.
        if (emptied)
            op.setInputSurface(input);
        // The log is cleared after all settings and right before the run, so the first run's
        // evaluations are not counted.
        raw->clearLog();
        ASSERT_TRUE(op.run());
        evaluations[emptied] = raw->evaluations.size();
        deviations[emptied] = op.getResultDeviation(nullptr, nullptr, nullptr, nullptr);
    }
    // Cached and fresh samples must lead to identical numbers, hence no tolerance. The next check
    // makes sure the value compared isn't just zero.
    EXPECT_EQ(deviations[0], deviations[1]);
    EXPECT_GT(deviations[0], 1e-6);
    // The cached run saves at least the input's deviation net (30 x 30 samples).
    EXPECT_LE(evaluations[0] + 900, evaluations[1]);
}

TEST(SurfaceApproxOperator, CyclicFitOfACylinderClosesSmoothly)
{
    const QEL_Surface3d_ptr cylinder = approx_test::cylinderSurface();
    // A periodic cubic knot vector of eight spans over [0, 1].
    QEL_KnotVector periodic(3, 11, QEL_Interval::Unit, false);
    ASSERT_TRUE(periodic.setDomain(QEL_Interval::Unit));
    // A precondition for the seam check below: a result can't close with continuity 2 on knots
    // that don't support it.
    ASSERT_GE(periodic.getSupportedSeamContinuity(), 2);
    QEL_SurfaceApproxOperator op;
    op.setInputSurface(cylinder);
    op.setKnotVector(QEL_PARAM_U, periodic);
    op.setKnotVector(QEL_PARAM_V, uniform(1, 1));
    op.setCyclic(QEL_PARAM_U, true);
    ASSERT_TRUE(op.run());
    const QEL_NurbsSurface3d_ptr result(op.getResult());
    EXPECT_GE(result->getSeamContinuity(QEL_PARAM_U, 1.490116119385e-8), 2);
    // Points stay near the unit circle (a cubic with eight spans).
    for (int k = 0; k <= 40; ++k) {
        const QEL_3dPoint p = result->getPointAt(k / 40.0, 0.3);
        EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 2e-3) << k;
        EXPECT_NEAR(p[2], 0.3, 1e-12);
    }
}

TEST(SurfaceApproxOperator, BorderTangentsPullTheCrossDerivative)
{
    // z = sin(3u) cos(2v): its u derivative at u = 0 is (1, 0, 3 cos 2v). The conditions are weighed
    // with the samples, so they pull the direction towards it without matching it.
    const QEL_Surface3d_ptr input = polynomialSurface({});
    auto* raw = dynamic_cast<qel_test::TestSurface*>(input.DataPtr());
    raw->partial = [](size_t a, size_t b, double u, double v, double* out) {
        out[0] = a == 0 && b == 0 ? u : (a == 1 && b == 0 ? 1.0 : 0.0);
        out[1] = a == 0 && b == 0 ? v : (a == 0 && b == 1 ? 1.0 : 0.0);
        out[2] = std::pow(3.0, static_cast<double>(a)) * qel_test::sinDerivative(a, 3.0 * u) *
                 std::pow(2.0, static_cast<double>(b)) * qel_test::cosDerivative(b, 2.0 * v);
    };
    // Returns the largest sine of the angle between the result's u derivative at u = 0 and the
    // true one, over 11 values of v. Dividing the cross product by both lengths leaves the
    // direction alone to count, not the speed of the parametrisation.
    auto angleAtSide3 = [&](QEL_KnotVector const& ku, bool tangent) {
        QEL_SurfaceApproxOperator op;
        op.setInputSurface(input);
        op.setKnotVector(QEL_PARAM_U, ku);
        op.setKnotVector(QEL_PARAM_V, uniform(3, 2));
        op.setPreserveBorderTangent(QEL_SIDE_U_MIN, tangent);
        // EXPECT instead of ASSERT, because ASSERT returns without a value and this lambda returns
        // a double.
        EXPECT_TRUE(op.run());
        const QEL_Surface3d_ptr r = op.getResult();
        double worst = 0.0;
        for (int k = 0; k <= 10; ++k) {
            const double v = k / 10.0;
            QEL_3dPoint p;
            QEL_3dVector su, sv;
            // The u derivative is taken from above, since the surface lies on that side of u = 0.
            r->evalDeriv1At(0.0, v, p, su, sv, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW);
            const QEL_3dVector truth(1.0, 0.0, 3.0 * std::cos(2.0 * v));
            worst = std::fmax(worst, CrossProduct(su, truth).Length() / (su.Length() * truth.Length()));
        }
        return worst;
    };
    // Four control points in u cannot follow sin(3u) exactly, so the free fit has a visible error
    // in direction that the tangent conditions can reduce.
    const double free = angleAtSide3(uniform(3, 1), false), held = angleAtSide3(uniform(3, 1), true);
    EXPECT_LT(held, 0.75 * free);
    // A degree-1 target in u takes no tangents.
    EXPECT_EQ(angleAtSide3(uniform(1, 3), true), angleAtSide3(uniform(1, 3), false));
}

TEST(SurfaceApproxOperator, SurfacesLinearInOneDirectionReportTheirClosestPointDeviation)
{
    // Wavy inputs fitted by results linear in v (the input quadratic, or itself linear on other
    // knots): the reported deviation is the largest distance of the result from the input, found
    // by a brute-force search of dense result samples' closest points on the input.
    struct Case {
        size_t inputDegreeV, inputSpansV, spansU, spansV;
    };
    // The cases vary which direction fits. In the last one the input's u knots 1/3 and 2/3 are
    // among the sixths of the target, so u fits, while in v the target's knot 0.5 is missing the
    // input's 1/3 and 2/3.
    for (Case const& c : {Case{2, 2, 4, 2}, Case{2, 2, 4, 8}, Case{1, 2, 4, 3}, Case{1, 4, 2, 3}, Case{1, 3, 6, 2}}) {
        SCOPED_TRACE(testing::Message() << c.inputDegreeV << " " << c.inputSpansV << " " << c.spansU << " " << c.spansV);
        const QEL_Surface3d_ptr input(wavySurface(uniform(3, 3), uniform(c.inputDegreeV, c.inputSpansV)));
        QEL_SurfaceApproxOperator op;
        op.setInputSurface(input);
        op.setDeviationEvaluation(true);
        op.setKnotVector(QEL_PARAM_U, uniform(3, c.spansU));
        op.setKnotVector(QEL_PARAM_V, uniform(1, c.spansV));
        ASSERT_TRUE(op.run());
        const QEL_Surface3d_ptr result = op.getResult();
        QEL_3dPoint onResult, onInput;
        const double reported = op.getResultDeviation(&onResult, &onInput, nullptr, nullptr);
        // Distance from a point of the result to its closest point on the input, in that direction
        // and not the reverse, to match what the operator reports.
        auto distance = [&](double u, double v) {
            QEL_3dPoint foot;
            QEL_2dPoint uv;
            double dist = 0;
            QEL_DistUtils::closestPoint(result->getPointAt(u, v), input, foot, &uv, &dist, nullptr);
            return dist;
        };
        // Every 40th of the domain, then every 800th in the cells around the largest.
        double brute = 0, bestU = 0, bestV = 0;
        for (int i = 0; i <= 40; ++i)
            for (int j = 0; j <= 40; ++j) {
                const double d = distance(i / 40.0, j / 40.0);
                if (d > brute) {
                    brute = d;
                    bestU = i / 40.0;
                    bestV = j / 40.0;
                }
            }
        // 20/800 is 0.025, exactly one coarse step of 1/40, so the fine grid covers the cells on
        // all sides of the best coarse point. Positions outside the unit square are skipped, which
        // matters when that point lies on a border.
        for (int i = -20; i <= 20; ++i)
            for (int j = -20; j <= 20; ++j) {
                const double u = bestU + i / 800.0, v = bestV + j / 800.0;
                if (u >= 0 && u <= 1 && v >= 0 && v <= 1)
                    brute = std::max(brute, distance(u, v));
            }
        EXPECT_GT(brute, 1e-4);
        // Both values come from searches and may miss the true maximum a little, so they may
        // differ by a factor of 1.1 either way. The check before this one keeps the comparison
        // away from values near zero.
        EXPECT_LE(reported, 1.1 * brute);
        EXPECT_GE(reported, brute / 1.1);
        EXPECT_NEAR(onInput.Dist(onResult), reported, 1e-12);
    }
}
