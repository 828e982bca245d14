/*
 * Each case builds one curve before its loop and runs at 64 and 1024 control points, which shows
 * how the cost grows with the number of spans. The two editing cases change a curve in place, so
 * each iteration works on a new copy and the copying is part of the time; the text report only
 * reads the curve.
 */
#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/String.h"
#include "qel/nurbs/NurbsCurveBase.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// Degree reduction, smooth parameterisation and the text report on a clamped spatial curve of
// many spans.

namespace {

QEL_NurbsCurveBase clampedCurve(size_t degree, size_t count, size_t pieceMultiplicity)
{
    // Clamped ends (degree copies each), inner knots in runs of pieceMultiplicity.
    std::vector<double> stored(degree, 0.0);
    // Needs count > degree, or the unsigned subtraction wraps. Degree 3, count 64 and runs of
    // three give 60 inner knots, the values 1 to 20 three times each, and the end value 22; with
    // three copies at each end that makes 66 knots, count + degree - 1.
    const size_t inner = count - degree - 1;
    for (size_t i = 0; i < inner; ++i)
        stored.push_back(static_cast<double>(1 + i / pieceMultiplicity));
    const double end = static_cast<double>(2 + inner / pieceMultiplicity);
    stored.insert(stored.end(), degree, end);
    QEL_ListOfDouble knots;
    for (double k : stored)
        knots.Append(k);
    QEL_NurbsCurveBase curve(3, QEL_KnotVector(degree, knots), false);
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (size_t i = 0; i < count; ++i) {
        const double p[3] = {u(rng), u(rng), u(rng)};
        curve.setControlPoint(i, p);
    }
    return curve;
}

void BM_ReduceDegree(benchmark::State& state)
{
    const QEL_NurbsCurveBase curve = clampedCurve(5, static_cast<size_t>(state.range(0)), 1);
    const QEL_ApproxUtils::Weight weight;
    for (auto _ : state) {
        QEL_NurbsCurveBase work(curve);
        benchmark::DoNotOptimize(work.reduceDegree(3, true, weight));
    }
}
BENCHMARK(BM_ReduceDegree)->Arg(64)->Arg(1024);

void BM_SmoothParameterization(benchmark::State& state)
{
    // Triple inner knots in a cubic guarantee only a continuous position there, so the random
    // points give a corner at the joints.
    const QEL_NurbsCurveBase curve = clampedCurve(3, static_cast<size_t>(state.range(0)), 3);
    for (auto _ : state) {
        QEL_NurbsCurveBase work(curve);
        benchmark::DoNotOptimize(work.smoothParameterization(false, nullptr, nullptr));
    }
}
BENCHMARK(BM_SmoothParameterization)->Arg(64)->Arg(1024);

void BM_ToString(benchmark::State& state)
{
    const QEL_NurbsCurveBase curve = clampedCurve(3, static_cast<size_t>(state.range(0)), 1);
    // Kept across iterations, so the string object itself is not built anew each time.
    QEL_String text;
    for (auto _ : state) {
        curve.toString(text, false);
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_ToString)->Arg(64)->Arg(1024);

} // namespace
