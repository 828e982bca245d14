#include "qel/utils/MeasureUtils.h"

#include "qel/curves/PolylineCurve3d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>

// Curve measures on a clamped cubic of 200 spans along a spiral: the total arc length by the
// three-point rule over the sampling service's parameters against the brute-force sum of 10^5
// chords (the counter "length" shows both results), flexure, cumulative values at a parameter
// list, a polygon total without evaluation, a surface area, and parameters at relative arc
// lengths (a list against single lookups).

namespace {

QEL_NurbsCurve3d_ptr spiralCubic(size_t spans)
{
    const size_t count = spans + 3;
    ListOfQEL_3dPoint points;
    for (size_t i = 0; i < count; ++i) {
        const double t = 0.05 * static_cast<double>(i);
        points.Append(QEL_3dPoint((1.0 + 0.1 * t) * std::cos(t), (1.0 + 0.1 * t) * std::sin(t), 0.2 * t));
    }
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, count, QEL_Interval(0, 1), true), &points, nullptr));
    return c;
}

void BM_GetArcLength(benchmark::State& state)
{
    const QEL_Curve3d_ptr curve = spiralCubic(200);
    double length = 0.0;
    for (auto _ : state) {
        length = QEL_MeasureUtils::getArcLength(curve, nullptr);
        benchmark::DoNotOptimize(length);
    }
    state.counters["length"] = length;
}
BENCHMARK(BM_GetArcLength);

// The reference: 10^5 chords between points evaluated at equal parameter steps.
void BM_ChordSum(benchmark::State& state)
{
    const QEL_Curve3d_ptr curve = spiralCubic(200);
    const size_t chords = static_cast<size_t>(state.range(0));
    double length = 0.0;
    for (auto _ : state) {
        length = 0.0;
        QEL_3dPoint before = curve->getPointAt(0.0, QEL_LIMIT_FROM_ABOVE), after;
        for (size_t i = 1; i <= chords; ++i) {
            curve->evalPointAt(static_cast<double>(i) / static_cast<double>(chords), after, QEL_LIMIT_FROM_BELOW);
            length += before.Dist(after);
            before = after;
        }
        benchmark::DoNotOptimize(length);
    }
    state.counters["length"] = length;
}
BENCHMARK(BM_ChordSum)->Arg(100000);

void BM_GetFlexure(benchmark::State& state)
{
    const QEL_Curve3d_ptr curve = spiralCubic(200);
    for (auto _ : state)
        benchmark::DoNotOptimize(QEL_MeasureUtils::getFlexure(curve, nullptr));
}
BENCHMARK(BM_GetFlexure);

// Cumulative values at equally spaced parameters: three speed evaluations per interval for arc
// length, three more curvature evaluations for the mixture.
void BM_EvalQuantity(benchmark::State& state)
{
    const QEL_Curve3d_ptr curve = spiralCubic(200);
    const auto quantity = static_cast<QEL_MeasureUtils::Quantity>(state.range(0));
    QEL_ListOfDouble params, out;
    for (size_t i = 0; i <= 1000; ++i)
        params.Append(static_cast<double>(i) / 1000.0);
    for (auto _ : state) {
        QEL_MeasureUtils::evalQuantity(quantity, 0.5, curve, params, out);
        benchmark::DoNotOptimize(out.End());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_EvalQuantity)->ArgName("quantity")->Arg(QEL_MeasureUtils::ArcLength)->Arg(QEL_MeasureUtils::Mixture);

// A polyline's total over its domain reads the stored vertices only.
void BM_PolygonFlexure(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    ListOfQEL_3dPoint points;
    for (size_t i = 0; i < n; ++i) {
        const double t = 0.01 * static_cast<double>(i);
        points.Append(QEL_3dPoint(std::cos(t), std::sin(t), 0.1 * t));
    }
    QEL_Curve3d_ptr curve;
    curve.Create(new QEL_PolylineCurve3d(points));
    for (auto _ : state)
        benchmark::DoNotOptimize(QEL_MeasureUtils::getFlexure(curve, nullptr));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PolygonFlexure)->Arg(10000);

// Nine derivative pairs on each of at least 29 x 29 cells.
void BM_GetAreaSize(benchmark::State& state)
{
    QEL_Surface3d_ptr surface;
    surface.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 1),
                                          QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QEL_MeasureUtils::getAreaSize(surface, nullptr, nullptr));
}
BENCHMARK(BM_GetAreaSize);

// Parameters at relative arc lengths on 500 spans: one list of 1,000 values on one table against
// 1,000 single lookups, each building its own table.
QEL_ListOfDouble relativeValues(size_t n)
{
    QEL_ListOfDouble rel;
    for (size_t i = 0; i < n; ++i)
        rel.Append((static_cast<double>(i) + 0.5) / static_cast<double>(n));
    return rel;
}

void BM_ParamsOfRelArcLengthList(benchmark::State& state)
{
    const QEL_Curve3d_ptr curve = spiralCubic(500);
    const QEL_ListOfDouble rel = relativeValues(1000);
    QEL_ListOfDouble out;
    for (auto _ : state) {
        QEL_MeasureUtils::getParamsOfRelArcLength(curve, rel, out, nullptr, QEL_MeasureUtils::default_arc_length_tol);
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_ParamsOfRelArcLengthList)->Unit(benchmark::kMillisecond);

void BM_ParamOfRelArcLengthSingles(benchmark::State& state)
{
    const QEL_Curve3d_ptr curve = spiralCubic(500);
    const QEL_ListOfDouble rel = relativeValues(1000);
    for (auto _ : state) {
        double sum = 0.0;
        for (size_t i = 0; i < rel.size(); ++i)
            sum += QEL_MeasureUtils::getParamOfRelArcLength(curve, rel[i], nullptr,
                                                            QEL_MeasureUtils::default_arc_length_tol);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ParamOfRelArcLengthSingles)->Unit(benchmark::kMillisecond);

} // namespace
