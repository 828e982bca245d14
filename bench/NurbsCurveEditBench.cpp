#include "qel/nurbs/NurbsCurveBase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

// Exact NURBS curve edits: a thousand knots into a 100-point cubic, one at a time and as one
// list, and degree elevation of a cubic with a thousand spans to degree 5.

namespace {

QEL_NurbsCurveBase uniformCubic(size_t count)
{
    QEL_NurbsCurveBase curve(3, QEL_KnotVector(3, count, QEL_Interval(0.0, 1.0), true), false);
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (size_t i = 0; i < count; ++i) {
        const double p[3] = {u(rng), u(rng), u(rng)};
        curve.setControlPoint(i, p);
    }
    return curve;
}

// Sorted values strictly inside the spans of a uniform knot vector with 97 spans.
std::vector<double> insertionValues(size_t count)
{
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> u(0.001, 0.999);
    std::vector<double> v(count);
    for (double& x : v)
        x = u(rng);
    std::sort(v.begin(), v.end());
    return v;
}

void BM_InsertKnotsOneByOne(benchmark::State& state)
{
    const QEL_NurbsCurveBase base = uniformCubic(100);
    const std::vector<double> values = insertionValues(1000);
    for (auto _ : state) {
        QEL_NurbsCurveBase curve(base);
        for (double v : values) {
            double t = v;
            curve.insertKnot(t, 1, 0.0, true);
        }
        benchmark::DoNotOptimize(curve.getControlPointCount());
    }
}
BENCHMARK(BM_InsertKnotsOneByOne)->Unit(benchmark::kMillisecond);

void BM_InsertKnotsAsList(benchmark::State& state)
{
    const QEL_NurbsCurveBase base = uniformCubic(100);
    const std::vector<double> values = insertionValues(1000);
    for (auto _ : state) {
        QEL_NurbsCurveBase curve(base);
        QEL_ListOfDouble list;
        list.Vector() = values;
        curve.insertKnots(list, 0.0, true);
        benchmark::DoNotOptimize(curve.getControlPointCount());
    }
}
BENCHMARK(BM_InsertKnotsAsList)->Unit(benchmark::kMillisecond);

void BM_RaiseDegree3To5Over1000Spans(benchmark::State& state)
{
    const QEL_NurbsCurveBase base = uniformCubic(1003);
    for (auto _ : state) {
        QEL_NurbsCurveBase curve(base);
        curve.raiseDegree(5);
        benchmark::DoNotOptimize(curve.getControlPointCount());
    }
}
BENCHMARK(BM_RaiseDegree3To5Over1000Spans)->Unit(benchmark::kMillisecond);

} // namespace
