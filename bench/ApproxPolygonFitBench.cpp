#include "qel/fitting/ApproxUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Points on a space curve at equally spaced parameters of [0, 1].
void samples(size_t count, bool closed, ListOfQEL_3dPoint& points, QEL_ListOfDouble& params)
{
    points.RemoveAll(false);
    params.RemoveAll(false);
    for (size_t i = 0; i < count; ++i) {
        const double t = closed ? static_cast<double>(i) / static_cast<double>(count)
                                : static_cast<double>(i) / static_cast<double>(count - 1);
        const double phi = 2.0 * M_PI * t;
        params.Append(t);
        points.Append(QEL_3dPoint(std::cos(phi), std::sin(phi), 0.2 * std::sin(3.0 * phi)));
    }
}

void runFit(benchmark::State& state, const QEL_KnotVector& kv, size_t count, bool closed, int seam,
            const QEL_ApproxUtils::Weight& weight)
{
    ListOfQEL_3dPoint points, controlPoints;
    QEL_ListOfDouble params;
    samples(count, closed, points, params);
    // Interpolation at the Greville abscissae, where the system is well conditioned.
    if (count == kv.getControlPointCount() && seam < 0) {
        kv.getGrevilleAbscissae(params);
        for (size_t i = 0; i < count; ++i) {
            const double phi = 2.0 * M_PI * params[i];
            points[i] = QEL_3dPoint(std::cos(phi), std::sin(phi), 0.2 * std::sin(3.0 * phi));
        }
    }
    const QEL_ListOfSizeType fixed;
    const ListOfQEL_3dVector none;
    const QEL_ListOfDouble noParams;
    for (auto _ : state) {
        const bool ok = QEL_ApproxUtils::evalDeBoorPolygon(points, params, fixed, none, noParams, none, noParams,
                                                           kv, seam, nullptr, controlPoints, weight);
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("fit failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

// A cubic with 50 control points fitted to 1,000 points: banded normal equations.
void BM_PolygonFitLeastSquares(benchmark::State& state)
{
    runFit(state, QEL_KnotVector(3, 50, QEL_Interval(0, 1), true), 1000, false, -1, QEL_ApproxUtils::Weight());
}
BENCHMARK(BM_PolygonFitLeastSquares);

// The same with bending and third-difference smoothing rows.
void BM_PolygonFitSmoothing(benchmark::State& state)
{
    runFit(state, QEL_KnotVector(3, 50, QEL_Interval(0, 1), true), 1000, false, -1,
           QEL_ApproxUtils::Weight(0.1, 0.1, 0));
}
BENCHMARK(BM_PolygonFitSmoothing);

// Interpolation: as many data as control points, the banded LU path.
void BM_PolygonFitInterpolation(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    runFit(state, QEL_KnotVector(3, n, QEL_Interval(0, 1), true), n, false, -1, QEL_ApproxUtils::Weight());
}
BENCHMARK(BM_PolygonFitInterpolation)->Arg(500)->Arg(2000);

// A closed cubic with 200 control points fitted to 2,000 points.
void BM_PolygonFitClosed(benchmark::State& state)
{
    QEL_KnotVector kv(3, 200, QEL_Interval(0, 1), false);
    kv.cycleKnotVector(2);
    runFit(state, kv, 2000, true, 2, QEL_ApproxUtils::Weight());
}
BENCHMARK(BM_PolygonFitClosed);

}  // namespace
