#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ApproxTestCurves.h"
#include "qel/curves/CurveOnCurve2d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceCurveApproxOperator.h"
#include "qel/operators/detail/CurveApproxSteps.h"
#include "qel/operators/detail/KnotRefinementSteps.h"

using approx_test::knots;
using approx_test::list;
using approx_test::planar;

namespace {

// S(u, v) = (a u, b v, 0) on the unit square.
QEL_Surface3d_ptr flat(double a = 1.0, double b = 1.0)
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(a, 0, 0), QEL_3dPoint(a, b, 0),
                                    QEL_3dPoint(0, b, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return s;
}

QEL_SurfaceCurve_ptr on(QEL_Curve2d_ptr const& uv, QEL_Surface3d_ptr const& surface)
{
    QEL_CurveOnSurface3d_ptr c;
    c.Create(new QEL_CurveOnSurface3d(uv, surface, false, false));
    return QEL_SurfaceCurve_ptr(c);
}

// The parameter curve seen through a 1D map, so that it is fitted rather than taken over.
QEL_Curve2d_ptr through(QEL_Curve2d_ptr const& uv, QEL_Curve1d_ptr const& map = approx_test::line1d(0, 1, 0, 1))
{
    QEL_Curve2d_ptr c;
    c.Create(new QEL_CurveOnCurve2d(map, uv));
    return c;
}

// A cubic parameter curve on two spans.
QEL_NurbsCurve2d_ptr cubic()
{
    return planar(knots(3, {0, 0.5, 1}, {3, 1, 3}),
                  {{0.1, 0.2}, {0.3, 0.7}, {0.5, 0.1}, {0.7, 0.8}, {0.9, 0.4}});
}

QEL_2dPoint uvAt(QEL_CurveOnSurface3d_ptr const& c, double t)
{
    QEL_2dPoint p;
    c->getParameterCurve()->evalPointAt(t, p, QEL_LIMIT_FROM_BELOW);
    return p;
}

QEL_NurbsCurve2d_ptr parameterNurbs(QEL_CurveOnSurface3d_ptr const& c)
{
    return QEL_NurbsCurve2d_ptr(c->getParameterCurve());
}

double tangentAngle(QEL_Curve3d_ptr const& c, double a, double b)
{
    return c->getTangentAt(a, QEL_LIMIT_FROM_BELOW).Angle(c->getTangentAt(b, QEL_LIMIT_FROM_BELOW));
}

} // namespace

TEST(SurfaceCurveApproxOperator, BadInputKeepsTheEarlierResult)
{
    QEL_SurfaceCurveApproxOperator op;
    EXPECT_FALSE(op.run());
    QEL_3dPoint p(7, 7, 7);
    double t = 7;
    EXPECT_EQ(op.getResultDeviation(&p, nullptr, &t, nullptr), 0.0);
    EXPECT_EQ(p, QEL_3dPoint(0, 0, 0));
    EXPECT_TRUE(isUnset(t));

    const QEL_SurfaceCurve_ptr input = on(through(QEL_Curve2d_ptr(cubic())), flat());
    op.setInputCurve(input);
    op.setKnotVector(QEL_KnotVector(3, 6, QEL_Interval::Unit, true));
    ASSERT_TRUE(op.run());
    const QEL_CurveOnSurface3d_ptr first = op.getResult();
    ASSERT_TRUE(first.IsValid());

    // A range that is no interval, a target without span, an input without surface: nothing new.
    op.setInputRange(QEL_Interval(std::nan(""), 1.0));
    EXPECT_TRUE(op.run());
    op.setInputRange(QEL_Interval(0.7, 0.2));
    EXPECT_TRUE(op.run());
    op.setInputRange(QEL_Interval());
    op.setKnotVector(QEL_KnotVector());
    EXPECT_TRUE(op.run());
    op.setKnotVector(QEL_KnotVector(3, 6, QEL_Interval::Unit, true));
    op.setInputCurve(on(through(QEL_Curve2d_ptr(cubic())), QEL_Surface3d_ptr()));
    EXPECT_TRUE(op.run());
    op.setInputCurve(QEL_SurfaceCurve_ptr());
    EXPECT_TRUE(op.run());
    EXPECT_EQ(op.getResult().DataPtr(), first.DataPtr());
}

TEST(SurfaceCurveApproxOperator, ExactPathTakesTheInputOrRefinesIt)
{
    const QEL_SurfaceCurve_ptr input = on(QEL_Curve2d_ptr(cubic()), flat(2.0, 3.0));
    QEL_SurfaceCurveApproxOperator op;
    op.setInputCurve(input);
    op.setKnotVector(cubic()->getKnotVector());
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    EXPECT_EQ(op.getResult().DataPtr(), QEL_CurveOnSurface3d_ptr(input).DataPtr());
    QEL_3dPoint onResult, onInput;
    double tResult = 0, tInput = 0;
    EXPECT_EQ(op.getResultDeviation(&onResult, &onInput, &tResult, &tInput), 0.0);
    EXPECT_EQ(tResult, 0.5);
    EXPECT_EQ(tInput, 0.5);
    EXPECT_LT(approx_test::gap(onResult, input->getPointAt(0.5)), 1e-15);
    EXPECT_EQ(onResult, onInput);

    // Forced approximation with plain settings stays exact.
    op.setForceApproximation(true);
    ASSERT_TRUE(op.run());
    EXPECT_EQ(op.getResult().DataPtr(), QEL_CurveOnSurface3d_ptr(input).DataPtr());

    // A refining target adds exactly the missing knots; the shape stays.
    const QEL_KnotVector target = knots(3, {0, 0.25, 0.5, 0.8, 1}, {3, 1, 1, 2, 3});
    op.setKnotVector(target);
    ASSERT_TRUE(op.run());
    const QEL_CurveOnSurface3d_ptr refined = op.getResult();
    ASSERT_TRUE(parameterNurbs(refined).IsValid());
    EXPECT_TRUE(parameterNurbs(refined)->getKnotVector().isEqual(target, 1e-15));
    EXPECT_LT(approx_test::pointwiseGap(QEL_Curve3d_ptr(refined), QEL_Curve3d_ptr(input), QEL_Interval::Unit),
              1e-12);

    // Forced approximation with smoothing fits: the result is no longer the refined copy's shape.
    op.setSmoothingWeights(QEL_ApproxUtils::Weight(0.5, 0.5, 0.0));
    ASSERT_TRUE(op.run());
    EXPECT_GT(approx_test::pointwiseGap(QEL_Curve3d_ptr(op.getResult()), QEL_Curve3d_ptr(input), QEL_Interval::Unit),
              1e-6);
}

// One span whose knots are not clamped is no Bezier segment: a cubic is still reproduced on it.
TEST(SurfaceCurveApproxOperator, AnUnclampedSingleSpanIsFittedNotTakenAsBezier)
{
    const QEL_NurbsCurve2d_ptr bezier =
        planar(knots(3, {0, 1}, {3, 3}), {{0.1, 0.2}, {0.3, 0.9}, {0.6, 0.1}, {0.9, 0.6}});
    const QEL_SurfaceCurve_ptr input = on(through(QEL_Curve2d_ptr(bezier)), flat(2.0, 1.0));
    QEL_SurfaceCurveApproxOperator op;
    op.setInputCurve(input);
    const QEL_KnotVector unclamped(3, 4, QEL_Interval::Unit, false);
    ASSERT_FALSE(unclamped.isClampedKnotVector(QEL_CURVE_START));
    op.setKnotVector(unclamped);
    ASSERT_TRUE(op.run());
    EXPECT_LT(approx_test::pointwiseGap(QEL_Curve3d_ptr(op.getResult()), QEL_Curve3d_ptr(input), QEL_Interval::Unit),
              1e-9);
}

TEST(SurfaceCurveApproxOperator, SingleSpanFitsReproducePolynomials)
{
    // uv(t) = (0.1 + 0.8 t, 0.2 + 0.5 t^5), a degree-5 polynomial seen through a map.
    const QEL_NurbsCurve2d_ptr quintic = planar(knots(5, {0, 1}, {5, 5}),
                                                {{0.1, 0.2}, {0.26, 0.2}, {0.42, 0.2}, {0.58, 0.2}, {0.74, 0.2},
                                                 {0.9, 0.7}});
    const QEL_SurfaceCurve_ptr input = on(through(QEL_Curve2d_ptr(quintic)), flat(2.0, 1.0));
    for (size_t degree : {5, 6}) {
        QEL_SurfaceCurveApproxOperator op;
        op.setInputCurve(input);
        op.setKnotVector(QEL_KnotVector(degree, degree + 1, QEL_Interval::Unit, true));
        ASSERT_TRUE(op.run()) << degree;
        EXPECT_LT(approx_test::pointwiseGap(QEL_Curve3d_ptr(op.getResult()), QEL_Curve3d_ptr(input),
                                            QEL_Interval::Unit),
                  1e-11)
            << degree;
    }

    // The Bezier fit interpolates the input at equally spaced parameters: on a quarter circle too.
    const QEL_SurfaceCurve_ptr arc =
        on(through(QEL_Curve2d_ptr(approx_test::quarterCircle(QEL_2dPoint(0.1, 0.1), 0.7))), flat());
    QEL_SurfaceCurveApproxOperator op;
    op.setInputCurve(arc);
    op.setKnotVector(QEL_KnotVector(4, 5, QEL_Interval::Unit, true));
    ASSERT_TRUE(op.run());
    for (int k = 0; k <= 4; ++k) {
        QEL_2dPoint expected;
        arc->evalPointAt(k / 4.0, expected, QEL_LIMIT_FROM_BELOW);
        EXPECT_LT(approx_test::gap(uvAt(op.getResult(), k / 4.0), expected), 1e-12) << k;
    }
}

TEST(SurfaceCurveApproxOperator, CyclicSeamIsClosedOnlyBelowHalfADegree)
{
    struct Case {
        double degrees;
        bool preserve;
        bool closed;
    };
    for (Case c : {Case{0.4, false, true}, Case{0.6, false, false}, Case{0.4, true, false}}) {
        // A closed cubic loop whose end leg is turned by the angle against its start leg.
        const double a = c.degrees * M_PI / 180.0;
        const QEL_2dPoint s(0.5, 0.2);
        const QEL_2dPoint end = s - 0.1 * QEL_2dVector(std::cos(a), std::sin(a));
        const QEL_NurbsCurve2d_ptr loop =
            planar(QEL_KnotVector(3, 7, QEL_Interval::Unit, true),
                   {s, {0.6, 0.2}, {0.85, 0.5}, {0.5, 0.85}, {0.15, 0.5}, end, s});
        const QEL_SurfaceCurve_ptr input = on(through(QEL_Curve2d_ptr(loop)), flat());
        QEL_SurfaceCurveApproxOperator op;
        op.setInputCurve(input);
        op.setKnotVector(QEL_KnotVector(3, 9, QEL_Interval::Unit, true));
        op.setCyclic(true);
        op.setPreserveBorder(QEL_CURVE_END, c.preserve);
        ASSERT_TRUE(op.run());
        const double angle = tangentAngle(QEL_Curve3d_ptr(op.getResult()), 0.0, 1.0);
        if (c.closed)
            EXPECT_LT(angle, 1e-9) << c.degrees;
        else
            EXPECT_GT(angle, 1e-3) << c.degrees;
    }
}

TEST(SurfaceCurveApproxOperator, ArcLengthMethodPlacesSegmentBoundaries)
{
    // uv(t) = (t^2, 0.5): relative arc length at t is t^2.
    const QEL_NurbsCurve2d_ptr line = planar(QEL_KnotVector(1, 2, QEL_Interval::Unit, true), {{0, 0.5}, {1, 0.5}});
    QEL_Curve1d_ptr square;
    const QEL_ListOfDouble values = list({0, 0, 1});
    square.Create(new QEL_NurbsCurve1d(QEL_KnotVector(2, 3, QEL_Interval::Unit, true), &values, nullptr));
    const QEL_SurfaceCurve_ptr input = on(through(QEL_Curve2d_ptr(line), square), flat(3.0, 1.0));
    const QEL_KnotVector target = knots(2, {0, 1.0 / 3.0, 2.0 / 3.0, 1}, {2, 2, 2, 2});
    QEL_SurfaceCurveApproxOperator op;
    op.setInputCurve(input);
    op.setKnotVector(target);
    op.setDiscMethod(QEL_ApproxUtils::RelativeArcLength, 0.0);
    ASSERT_TRUE(op.run());
    for (double k : {1.0 / 3.0, 2.0 / 3.0})
        EXPECT_NEAR(uvAt(op.getResult(), k)[0], k, 2e-3) << k;

    // Keeping the parameters puts the boundary at the input's own parameter instead.
    op.setDiscMethod(QEL_ApproxUtils::KeepParameters, 0.0);
    ASSERT_TRUE(op.run());
    EXPECT_NEAR(uvAt(op.getResult(), 1.0 / 3.0)[0], 1.0 / 9.0, 1e-9);
}

TEST(SurfaceCurveApproxOperator, ClosedTwoPointCurveKeepsTheFirstResult)
{
    const QEL_NurbsCurve2d_ptr loop = planar(QEL_KnotVector(3, 5, QEL_Interval::Unit, true),
                                             {{0.5, 0.2}, {0.9, 0.5}, {0.5, 0.9}, {0.1, 0.5}, {0.5, 0.2}});
    QEL_SurfaceCurveApproxOperator op;
    op.setInputCurve(on(through(QEL_Curve2d_ptr(loop)), flat()));
    op.setKnotVector(QEL_KnotVector(3, 6, QEL_Interval::Unit, true));
    ASSERT_TRUE(op.run());
    const QEL_CurveOnSurface3d_ptr first = op.getResult();
    op.setKnotVector(QEL_KnotVector(1, 2, QEL_Interval::Unit, true));
    EXPECT_TRUE(op.run());
    EXPECT_EQ(op.getResult().DataPtr(), first.DataPtr());
}

TEST(SurfaceCurveApproxOperator, BorderTangentsFollowTheInput)
{
    const QEL_SurfaceCurve_ptr input =
        on(through(QEL_Curve2d_ptr(approx_test::quarterCircle(QEL_2dPoint(0.1, 0.1), 0.7))), flat(2.0, 1.0));
    QEL_SurfaceCurveApproxOperator op;
    op.setInputCurve(input);
    op.setKnotVector(QEL_KnotVector(3, 5, QEL_Interval::Unit, true));
    op.setPreserveBorderTangent(QEL_CURVE_BOTH_ENDS, true);
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    const QEL_Curve3d_ptr result(op.getResult());
    for (double t : {0.0, 1.0})
        EXPECT_LT(result->getTangentAt(t, QEL_LIMIT_FROM_BELOW).Angle(input->getTangentAt(t, QEL_LIMIT_FROM_BELOW)),
                  1e-9)
            << t;

    // The reported deviation is the distance of its two points, which lie on their curves.
    QEL_3dPoint onResult, onInput;
    double tResult = QEL_UNSET, tInput = QEL_UNSET;
    const double d = op.getResultDeviation(&onResult, &onInput, &tResult, &tInput);
    EXPECT_GT(d, 0.0);
    EXPECT_NEAR(approx_test::gap(onResult, onInput), d, 1e-12);
    EXPECT_LT(approx_test::gap(onResult, result->getPointAt(tResult)), 1e-9);
    EXPECT_LT(approx_test::gap(onInput, input->getPointAt(tInput)), 1e-9);
    // Not larger than the gap at common parameters, and not far below it on this even arc.
    const double common = approx_test::pointwiseGap(result, QEL_Curve3d_ptr(input), QEL_Interval::Unit, 400);
    EXPECT_LE(d, common + 1e-12);
    EXPECT_GT(d, 0.2 * common);
}

TEST(SurfaceCurveApproxOperator, IterationsAndCompensationKeepAValidFit)
{
    const QEL_SurfaceCurve_ptr input =
        on(through(QEL_Curve2d_ptr(approx_test::quarterCircle(QEL_2dPoint(0.1, 0.1), 0.7))), flat(2.0, 1.0));
    QEL_SurfaceCurveApproxOperator plain;
    plain.setInputCurve(input);
    plain.setKnotVector(QEL_KnotVector(3, 5, QEL_Interval::Unit, true));
    plain.setDeviationEvaluation(true);
    ASSERT_TRUE(plain.run());
    const double d0 = plain.getResultDeviation(nullptr, nullptr, nullptr, nullptr);

    QEL_SurfaceCurveApproxOperator op;
    op.setInputCurve(input);
    op.setKnotVector(QEL_KnotVector(3, 5, QEL_Interval::Unit, true));
    op.setDeviationEvaluation(true);
    op.setIterations(3);
    op.setCompensation(true);
    op.setDivisions(2);
    ASSERT_TRUE(op.run());
    const double d = op.getResultDeviation(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(std::isfinite(d));
    // Compensation evens out the deviations; it never makes the fit much worse.
    EXPECT_LT(d, 2.0 * d0);
}

TEST(SurfaceCurveApproxOperator, DivisionsSplitEverySampleInterval)
{
    QEL_ListOfDouble F = list({0, 0.5, 1});
    ASSERT_TRUE(qel_detail::divideSampleParameters(F, 1, -1, QEL_Interval::Unit));
    ASSERT_EQ(F.size(), 5u);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_DOUBLE_EQ(F[k], 0.25 * static_cast<double>(k));

    // A closed fit divides the interval over the seam too and keeps the values inside the domain.
    QEL_ListOfDouble C = list({0.2, 0.6});
    ASSERT_TRUE(qel_detail::divideSampleParameters(C, 1, 0, QEL_Interval::Unit));
    ASSERT_EQ(C.size(), 4u);
    const double expected[] = {0.2, 0.4, 0.6, 0.9};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(C[k], expected[k], 1e-15);
}

namespace {

struct Search {
    QEL_KnotVector knots;
    QEL_CurveOnSurface3d_ptr result;
    double deviation = 0.0;
    QEL_3dPoint onInput, onResult;
    double tInput = QEL_UNSET, tResult = QEL_UNSET;
    QEL_ApproxUtils::Weight weights;
};

Search search(QEL_SurfaceCurve_ptr const& input, QEL_KnotVector const& start, size_t maxDegree, size_t maxSpans,
              int history, double tolerance, QEL_ApproxUtils::Weight const& weights, bool spanWise = false)
{
    Search s;
    s.knots = start;
    s.weights = weights;
    double shift = 0.1;
    QEL_SurfaceCurveApproxOperator::adaptKnotVector(input, s.knots, s.result, s.deviation, s.onInput, s.onResult,
                                                    s.tInput, s.tResult, maxDegree, maxSpans, history, spanWise,
                                                    false, false, QEL_ApproxUtils::KeepParameters, 0.0, 0, 0, false,
                                                    tolerance, 0.0, shift, s.weights);
    return s;
}

QEL_SurfaceCurve_ptr arcInput()
{
    return on(through(QEL_Curve2d_ptr(approx_test::quarterCircle(QEL_2dPoint(0.1, 0.1), 0.7))), flat(2.0, 1.0));
}

// The 270-degree arc of radius 0.4 about (0.5, 0.5) as a rational quadratic parameter curve of
// 7 control points, seen through a map so that it is fitted, on the unit square in z = 0.
QEL_SurfaceCurve_ptr arc270Input()
{
    const double r = 0.4, w = std::sqrt(0.5);
    const QEL_ListOfDouble weights = list({1, w, 1, w, 1, w, 1});
    const QEL_NurbsCurve2d_ptr uv =
        planar(knots(2, {0, 1.0 / 3.0, 2.0 / 3.0, 1}, {2, 2, 2, 2}),
               {{0.5 + r, 0.5}, {0.5 + r, 0.5 + r}, {0.5, 0.5 + r}, {0.5 - r, 0.5 + r}, {0.5 - r, 0.5},
                {0.5 - r, 0.5 - r}, {0.5, 0.5 - r}},
               &weights);
    return on(through(QEL_Curve2d_ptr(uv)), flat());
}

// The exact largest distance of the result to that arc at 20001 equally spaced parameters.
double trueArc270Deviation(QEL_CurveOnSurface3d_ptr const& result)
{
    double worst = 0.0;
    const QEL_Interval domain = result->getDomain();
    for (int i = 0; i <= 20000; ++i) {
        const QEL_3dPoint p = result->getPointAt(domain.getValueAtBarycentricCoordinate(i / 20000.0));
        const double x = p[0] - 0.5, y = p[1] - 0.5;
        double angle = std::atan2(y, x);
        if (angle < 0.0)
            angle += 2.0 * M_PI;
        const double d = angle <= 1.5 * M_PI ? std::hypot(std::hypot(x, y) - 0.4, p[2])
                                             : std::min(approx_test::gap(p, QEL_3dPoint(0.9, 0.5, 0)),
                                                        approx_test::gap(p, QEL_3dPoint(0.5, 0.1, 0)));
        worst = std::max(worst, d);
    }
    return worst;
}

// The wavy curve on a wavy bicubic that the developers' benchmark of the search uses: a 2D cubic
// of 150 spans as parameter curve.
QEL_SurfaceCurve_ptr wavyCurveOnBicubic()
{
    const QEL_KnotVector k(3, 20, QEL_Interval(0, 1), true);
    MatrixOfQEL_3dPoint net(20, 20);
    for (size_t i = 0; i < 20; ++i)
        for (size_t j = 0; j < 20; ++j)
            net(i, j) = QEL_3dPoint(i / 19.0, j / 19.0, 0.1 * std::sin(0.9 * i) * std::cos(0.7 * j));
    QEL_NurbsSurface3d_ptr surface;
    surface.Create(new QEL_NurbsSurface3d(k, k, &net, nullptr));
    const size_t n = 153;
    std::vector<QEL_2dPoint> points;
    for (size_t i = 0; i < n; ++i) {
        const double s = static_cast<double>(i) / static_cast<double>(n - 1);
        points.push_back(QEL_2dPoint(0.05 + 0.9 * s, 0.5 + 0.4 * std::sin(9.0 * s)));
    }
    return on(QEL_Curve2d_ptr(planar(QEL_KnotVector(3, n, QEL_Interval(0, 1), true), points)),
              QEL_Surface3d_ptr(surface));
}

} // namespace

TEST(SurfaceCurveApproxAdaptation, ToleranceZeroRunsOnce)
{
    const QEL_KnotVector start(3, 5, QEL_Interval::Unit, true);
    const Search s = search(arcInput(), start, 9, 20, 3, 0.0, QEL_ApproxUtils::Weight(0.02, 0.02, 0.0));
    QEL_SurfaceCurveApproxOperator op;
    op.setInputCurve(arcInput());
    op.setKnotVector(start);
    op.setSmoothingWeights(QEL_ApproxUtils::Weight(0.02, 0.02, 0.0));
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    EXPECT_TRUE(s.knots.isEqual(start, 0.0));
    EXPECT_EQ(s.deviation, op.getResultDeviation(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(s.weights.w1, 0.02);
    ASSERT_TRUE(s.result.IsValid());

    // Without input nothing runs: the deviation reads the largest double, the outputs stay.
    QEL_CurveOnSurface3d_ptr none;
    Search empty = search(QEL_SurfaceCurve_ptr(), start, 9, 20, 3, 1e-6, QEL_ApproxUtils::Weight(0, 0, 0));
    EXPECT_EQ(empty.deviation, 1.7976931348623157e308);
    EXPECT_TRUE(empty.result.IsNull());
    EXPECT_TRUE(empty.knots.isEqual(start, 0.0));
}

TEST(SurfaceCurveApproxAdaptation, RefinesUntilTheToleranceHolds)
{
    for (bool spanWise : {false, true}) {
        const Search s = search(arcInput(), QEL_KnotVector(3, 4, QEL_Interval::Unit, true), 3, 40, 3, 1e-5,
                                QEL_ApproxUtils::Weight(0, 0, 0), spanWise);
        ASSERT_TRUE(s.result.IsValid()) << spanWise;
        EXPECT_LE(s.deviation, 1e-5) << spanWise;
        EXPECT_GT(s.knots.getSpanCount(), 1u) << spanWise;
        // The result lies on the reported knot vector and is as close as reported (independent check).
        EXPECT_TRUE(parameterNurbs(s.result)->getKnotVector().isEqual(s.knots, 0.0));
        EXPECT_LT(approx_test::spaceGap(QEL_Curve3d_ptr(s.result), QEL_Curve3d_ptr(arcInput())), 1.5e-5);
    }
}

TEST(SurfaceCurveApproxAdaptation, RelaxesSmoothingBeforeRaisingTheDegree)
{
    // No degree raise and no span beyond the start: only the weights can change, w3 never (open).
    const QEL_KnotVector start(3, 5, QEL_Interval::Unit, true);
    const Search s = search(arcInput(), start, 3, 0, 50, 1e-12, QEL_ApproxUtils::Weight(0.02, 0.02, 0.02));
    EXPECT_EQ(s.weights.w1, 0.0);
    EXPECT_EQ(s.weights.w2, 0.0);
    EXPECT_EQ(s.weights.w3, 0.02);
    EXPECT_EQ(s.knots.getSpanCount(), start.getSpanCount());

    // Without spans to add the degree bound is the maximum degree capped at 32.
    const Search raised = search(arcInput(), QEL_KnotVector(1, 2, QEL_Interval::Unit, true), 40, 0, 100, 1e-300,
                                 QEL_ApproxUtils::Weight(0, 0, 0));
    EXPECT_LE(raised.knots.getDegree(), 32u);
    EXPECT_GT(raised.knots.getDegree(), 3u);
    EXPECT_EQ(raised.knots.getSpanCount(), 1u);
}

TEST(SurfaceCurveApproxAdaptation, KnotPlacementNearExistingKnots)
{
    // The range holds no Greville knot, so the parameter itself is placed; shift 0.1 on [0.5, 1]
    // gives e = 0.05.
    struct Case {
        size_t innerMultiplicity;
        size_t limit;
        double par;
        double knot;
        size_t multiplicity;
        bool isNew;
    };
    const Case cases[] = {
        {1, 3, 0.52, 0.5, 2, false}, // closer than e/2 to a simple knot: it becomes double
        {2, 2, 0.52, 0.55, 1, true}, // already at the limit: a new knot at ka + e
        {1, 3, 0.54, 0.55, 1, true}, // closer than e: moved to ka + e
        {1, 3, 0.75, 0.75, 1, true}, // far from both knots: stays
        {1, 3, 0.97, 0.95, 1, true}, // next to the clamped end at the limit: a new knot at kb - e
    };
    for (Case const& c : cases) {
        const QEL_KnotVector W = knots(3, {0, 0.5, 1}, {3, c.innerMultiplicity, 3});
        const qel_detail::Candidate got = qel_detail::candidate(W, QEL_Interval(5, 6), c.par, 0.1, c.limit);
        EXPECT_EQ(got.isNew, c.isNew) << c.par;
        EXPECT_NEAR(got.knot, c.knot, 1e-15) << c.par;
        if (!c.isNew) {
            EXPECT_EQ(got.multiplicity, c.multiplicity) << c.par;
        }
        QEL_KnotVector applied(W);
        ASSERT_TRUE(qel_detail::applyCandidate(applied, got)) << c.par;
        EXPECT_EQ(applied.getKnotValueMultiplicity(c.knot), c.isNew ? 1u : c.multiplicity) << c.par;
    }
}

// The 270-degree arc on the surface to 2e-6 from one cubic span, both refinement modes, up to
// degree 3 and 5: the exact distance to the circle meets the tolerance and the reported
// deviation is within 1 % of it.
TEST(SurfaceCurveApproxAdaptation, ArcMeetsTheToleranceAndReportsItTruly)
{
    for (bool spanWise : {false, true})
        for (size_t maxDegree : {size_t(3), size_t(5)}) {
            const Search s = search(arc270Input(), QEL_KnotVector(3, 4, QEL_Interval::Unit, true), maxDegree, 200,
                                    3, 2e-6, QEL_ApproxUtils::Weight(0, 0, 0), spanWise);
            ASSERT_TRUE(s.result.IsValid()) << spanWise << maxDegree;
            const double truth = trueArc270Deviation(s.result);
            EXPECT_LE(truth, 2e-6) << spanWise << maxDegree;
            EXPECT_LE(s.deviation, 2e-6) << spanWise << maxDegree;
            EXPECT_NEAR(s.deviation, truth, 0.01 * truth + 1e-13) << spanWise << maxDegree;
        }
}

// The benchmark's wavy curve reaches 1e-5 from one span in both refinement modes, as a dense
// closest-point check confirms.
TEST(SurfaceCurveApproxAdaptation, WavyCurveReachesTheTolerance)
{
    const QEL_SurfaceCurve_ptr input = wavyCurveOnBicubic();
    for (bool spanWise : {false, true}) {
        const Search s = search(input, QEL_KnotVector(3, 4, QEL_Interval::Unit, true), 3, 200, 6, 1e-5,
                                QEL_ApproxUtils::Weight(0, 0, 0), spanWise);
        ASSERT_TRUE(s.result.IsValid()) << spanWise;
        EXPECT_LE(s.deviation, 1e-5) << spanWise;
        EXPECT_LE(s.knots.getSpanCount(), 200u) << spanWise;
        const double brute = approx_test::spaceGap(QEL_Curve3d_ptr(input), QEL_Curve3d_ptr(s.result), 4000);
        EXPECT_LE(brute, 1.01 * s.deviation) << spanWise;
    }
}
