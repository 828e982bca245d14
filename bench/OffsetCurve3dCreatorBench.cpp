#include "qel/curves/OffsetCurve3d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/OffsetCurve3dCreator.h"
#include "qel/operators/detail/OffsetCurveChains.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/NurbsCurveUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

const QEL_3dVector kUp(0, 0, 1);

// A wavy zigzag of n vertices in the xy plane.
ListOfQEL_3dPoint wave(std::size_t n)
{
    ListOfQEL_3dPoint points;
    points.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        points[i] = QEL_3dPoint(0.01 * static_cast<double>(i), 0.05 * std::sin(0.3 * static_cast<double>(i)), 0);
    return points;
}

// The ellipse with semi-axes 2 and 1 about the origin.
QEL_NurbsCurve3d_ptr ellipse21()
{
    QEL_NurbsCurve3d_ptr ellipse;
    ellipse.Create(new QEL_NurbsCurve3d());
    ellipse->createArc(QEL_Plane(QEL_3dPoint::Origin, kUp), 2.0, 0.0, 0.0, false, 1e-9);
    for (std::size_t i = 0; i < ellipse->getControlPointCount(); ++i) {
        QEL_3dPoint p;
        ellipse->getControlPoint(i, p);
        ellipse->setControlPoint(i, QEL_3dPoint(p.x, 0.5 * p.y, 0));
    }
    return ellipse;
}

// The approximating road on the ellipse offset inwards by the offset; loops cut at the crossings
// of the offset. The counters: the spans and the deviation of the result.
void offsetEllipse(benchmark::State& state, double offset, double tolerance)
{
    const QEL_NurbsCurve3d_ptr ellipse = ellipse21();
    double spans = 0, deviation = 0;
    for (auto _ : state) {
        QEL_OffsetCurve3dCreator creator;
        creator.setCurve(QEL_Curve3d_ptr(ellipse));
        creator.setOffset(offset);
        creator.setAveragePlane(false);
        creator.setNormal(kUp);
        creator.setTrivialMethod(false);
        creator.setLoopCutting(true);
        creator.setDeviationTolerance(tolerance);
        if (!creator.run())
            state.SkipWithError("no offset");
        const QEL_NurbsCurve3d_ptr result(creator.getResult(0));
        spans = result.IsValid() ? static_cast<double>(result->getKnotVector().getSpanCount()) : 0;
        deviation = creator.getResultCurveDeviation(nullptr, nullptr);
        benchmark::DoNotOptimize(creator.getResult(0));
    }
    state.counters["spans"] = spans;
    state.counters["deviation"] = deviation;
}

// Inwards by 0.75: its two swallowtails cut.
void BM_OffsetCurveCutSwallowtails(benchmark::State& state)
{
    offsetEllipse(state, 0.75, 0.001);
}
BENCHMARK(BM_OffsetCurveCutSwallowtails)->Unit(benchmark::kMillisecond);

// Outwards by 0.25 with a tolerance no fit meets: the piece is refined one knot per pass up to the
// span limit, and every pass measures its fit against the exact offset on matched samples.
void BM_OffsetCurveRefinedToTheSpanLimit(benchmark::State& state)
{
    offsetEllipse(state, -0.25, 1e-300);
}
BENCHMARK(BM_OffsetCurveRefinedToTheSpanLimit)->Unit(benchmark::kMillisecond);

// The polygon method on 10^5 vertices.
void BM_OffsetCurvePolygonMethod(benchmark::State& state)
{
    QEL_PolylineCurve3d_ptr line;
    line.Create(new QEL_PolylineCurve3d(wave(100000)));
    for (auto _ : state) {
        QEL_OffsetCurve3dCreator creator;
        creator.setCurve(QEL_Curve3d_ptr(line));
        creator.setOffset(0.01);
        creator.setAveragePlane(false);
        creator.setNormal(kUp);
        if (!creator.run())
            state.SkipWithError("no offset");
        benchmark::DoNotOptimize(creator.getResult(0));
    }
}
BENCHMARK(BM_OffsetCurvePolygonMethod)->Unit(benchmark::kMillisecond);

// Its floor: a plain loop that offsets each segment and meets the neighbouring lines.
void BM_OffsetCurvePlainPolygonLoop(benchmark::State& state)
{
    const ListOfQEL_3dPoint points = wave(100000);
    const std::size_t n = points.size();
    for (auto _ : state) {
        std::vector<QEL_3dPoint> result(n);
        QEL_3dVector previous = CrossProduct(kUp, points[1] - points[0]).normalized();
        result[0] = points[0] + 0.01 * previous;
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const QEL_3dVector a = points[i] - points[i - 1], b = points[i + 1] - points[i];
            const QEL_3dVector next = CrossProduct(kUp, b).normalized();
            // The two offset lines meet at p + s a with s from the 2D cross products.
            const QEL_3dVector w = (points[i] + 0.01 * next) - (points[i - 1] + 0.01 * previous);
            const double cross = a.x * b.y - a.y * b.x;
            const double s = std::fabs(cross) > 1e-14 ? (w.x * b.y - w.y * b.x) / cross : 1.0;
            result[i] = points[i - 1] + 0.01 * previous + s * a;
            previous = next;
        }
        result[n - 1] = points[n - 1] + 0.01 * previous;
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_OffsetCurvePlainPolygonLoop)->Unit(benchmark::kMillisecond);

// A clamped cubic of 500 spans along a gentle wave.
QEL_NurbsCurve3d_ptr cubic500()
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    c->createClampedUniformCurve(3, wave(503), QEL_Interval::Unit);
    return c;
}

// The trivial method on one cubic: placement, correction passes and the deviation.
void BM_OffsetCurveTrivialCubic(benchmark::State& state)
{
    const QEL_NurbsCurve3d_ptr c = cubic500();
    double deviation = 0;
    for (auto _ : state) {
        QEL_OffsetCurve3dCreator creator;
        creator.setCurve(QEL_Curve3d_ptr(c));
        creator.setOffset(0.01);
        creator.setAveragePlane(false);
        creator.setNormal(kUp);
        creator.setTrivialMethod(true);
        if (!creator.run())
            state.SkipWithError("no offset");
        deviation = creator.getResultCurveDeviation(nullptr, nullptr);
        benchmark::DoNotOptimize(creator.getResult(0));
    }
    state.counters["deviation"] = deviation;
}
BENCHMARK(BM_OffsetCurveTrivialCubic)->Unit(benchmark::kMillisecond);

// Its floor for one pass: the exact-offset evaluation and one closest point per control point.
void BM_OffsetCurveBareEvaluations(benchmark::State& state)
{
    const QEL_NurbsCurve3d_ptr c = cubic500();
    QEL_Curve3d_ptr exact;
    exact.Create(new QEL_OffsetCurve3d(QEL_Curve3d_ptr(c), 0.01, kUp));
    QEL_OffsetCurve3d_ptr typed(exact);
    const QEL_KnotVector& knots = c->getKnotVector();
    for (auto _ : state) {
        for (std::size_t i = 0; i < c->getControlPointCount(); ++i) {
            const double g = knots.getGrevilleAbscissa(i);
            QEL_3dPoint base, moved, foot;
            typed->evalPointPairAt(g, base, moved, QEL_LIMIT_FROM_BELOW);
            QEL_Interval range(0, 1);
            QEL_DistUtils::closestPoint(moved + QEL_3dVector(0, 1e-4, 0), exact, g, range, foot, nullptr, nullptr,
                                        nullptr);
            benchmark::DoNotOptimize(foot);
        }
    }
}
BENCHMARK(BM_OffsetCurveBareEvaluations)->Unit(benchmark::kMillisecond);

// The measure of a whole result stretch against the exact offset, as after the joints: the fit
// of the ellipse offset inwards by 0.3, measured without a floor (0) and with the figure of
// evalMaxDist over the same stretch as its floor (1), which spares the samples that cannot
// exceed it. The counter: the figure, unset (1.2e308) where nothing exceeded the floor.
void BM_OffsetCurveStretchDeviation(benchmark::State& state)
{
    const QEL_NurbsCurve3d_ptr ellipse = ellipse21();
    QEL_OffsetCurve3dCreator creator;
    creator.setCurve(QEL_Curve3d_ptr(ellipse));
    creator.setOffset(0.3);
    creator.setAveragePlane(false);
    creator.setNormal(kUp);
    creator.setTrivialMethod(false);
    if (!creator.run()) {
        state.SkipWithError("no offset");
        return;
    }
    const QEL_Curve3d_ptr result = creator.getResult(0);
    QEL_Curve3d_ptr exact;
    exact.Create(new QEL_OffsetCurve3d(QEL_Curve3d_ptr(ellipse), 0.3, creator.getUsedNormal()));
    const QEL_Interval E = ellipse->getDomain(), R = result->getDomain();
    const double floor = state.range(0) == 0
                             ? QEL_UNSET
                             : QEL_DistUtils::evalMaxDist(exact, result, nullptr, nullptr, nullptr, nullptr, &E, &R);
    double distance = 0;
    for (auto _ : state) {
        const qel_detail::offsetchain::StretchDeviation d = qel_detail::offsetchain::stretchDeviation(
            exact, E, result, R, qel_detail::offsetchain::kStretchSamples, floor);
        distance = d.distance;
        benchmark::DoNotOptimize(d.distance);
    }
    state.counters["distance"] = distance;
}
BENCHMARK(BM_OffsetCurveStretchDeviation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A clamped cubic of 200 spans over 25 periods of a sine of amplitude 1: offset by 2 to the left,
// each of its 25 left-turning crests (radius of curvature about 1) gives two cusps.
QEL_NurbsCurve3d_ptr cuspedCubic()
{
    const std::size_t n = 203;
    ListOfQEL_3dPoint points;
    points.resize(n);
    const double step = 25 * 2 * M_PI / static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i)
        points[i] = QEL_3dPoint(step * static_cast<double>(i), std::sin(step * static_cast<double>(i)), 0);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    c->createClampedUniformCurve(3, points, QEL_Interval::Unit);
    return c;
}

constexpr double kCuspOffset = 2.0;

// The approximating road on it: cusps, valid stretches, loops and the piece fits.
void BM_OffsetCurveNonTrivialCusps(benchmark::State& state)
{
    const QEL_NurbsCurve3d_ptr curve = cuspedCubic();
    for (auto _ : state) {
        QEL_OffsetCurve3dCreator creator;
        creator.setCurve(QEL_Curve3d_ptr(curve));
        creator.setOffset(kCuspOffset);
        creator.setAveragePlane(false);
        creator.setNormal(kUp);
        creator.setTrivialMethod(false);
        if (!creator.run())
            state.SkipWithError("no offset");
        benchmark::DoNotOptimize(creator.getResultCount());
    }
}
BENCHMARK(BM_OffsetCurveNonTrivialCusps)->Unit(benchmark::kMillisecond);

// Its cusp search alone on the plane image: split parameters of the road's samples.
void BM_OffsetCurveCuspSearch(benchmark::State& state)
{
    const QEL_Curve2d_ptr image = QEL_NurbsCurveUtils::getImageCurve(QEL_Curve3d_ptr(cuspedCubic()),
                                                                     QEL_Plane(QEL_3dPoint::Origin, kUp));
    QEL_ListOfDouble sampled;
    QEL_ConstructionUtils::getDiscretePar(image, sampled, nullptr, 100, 3, 0);
    const std::vector<double> samples(sampled.Vector().begin(), sampled.Vector().end());
    const QEL_ListOfDouble none;
    std::size_t splitCount = 0;
    for (auto _ : state) {
        QEL_ListOfDouble splits;
        const bool ok = qel_detail::offsetchain::findSplits(
            [&image](double u, QEL_LimitSide side) {
                qel_detail::offsetchain::CuspValue v;
                QEL_Curve2dPoint record;
                if (image->evalCurvePointAt(u, record, 2, side)) {
                    const double k = record.getSignedCurvature();
                    v.ok = true;
                    v.f = (k == 0 ? 1e300 : 1.0 / k) - kCuspOffset;
                    v.flat = k == 0;
                }
                return v;
            },
            samples, none, none, kCuspOffset * 1e-5, 1e-12, splits);
        if (!ok)
            state.SkipWithError("no splits");
        splitCount = splits.size();
        benchmark::DoNotOptimize(splits.size());
    }
    state.counters["cusps"] = static_cast<double>(splitCount) - 2;
}
BENCHMARK(BM_OffsetCurveCuspSearch)->Unit(benchmark::kMicrosecond);

// Its floor: the bare signed curvatures at the same samples.
void BM_OffsetCurveBareSignedCurvatures(benchmark::State& state)
{
    const QEL_Curve2d_ptr image = QEL_NurbsCurveUtils::getImageCurve(QEL_Curve3d_ptr(cuspedCubic()),
                                                                     QEL_Plane(QEL_3dPoint::Origin, kUp));
    QEL_ListOfDouble samples;
    QEL_ConstructionUtils::getDiscretePar(image, samples, nullptr, 100, 3, 0);
    for (auto _ : state) {
        double sum = 0;
        for (double u : samples.Vector()) {
            QEL_Curve2dPoint record;
            if (image->evalCurvePointAt(u, record, 2, QEL_LIMIT_FROM_BELOW))
                sum += record.getSignedCurvature();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OffsetCurveBareSignedCurvatures)->Unit(benchmark::kMicrosecond);

} // namespace
