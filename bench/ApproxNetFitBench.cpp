/*
 * Times least-squares fits of control nets to gridded samples of one smooth surface. The first
 * case fits in the u direction only; the other two fit both directions through runGridFit and
 * differ in a single flag. Samples, parameters and knots are prepared before the loop, so only the
 * fit is timed, and a failed fit marks the case as an error.
 */
#include "qel/fitting/ApproxUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Equally spaced values from 0 to 1 with both ends included: count 5 gives 0, 0.25, 0.5, 0.75, 1.
// count must be at least 2, because count 1 divides zero by zero.
QEL_ListOfDouble uniformParams(size_t count)
{
    QEL_ListOfDouble params;
    for (size_t i = 0; i < count; ++i)
        params.Append(static_cast<double>(i) / static_cast<double>(count - 1));
    return params;
}

// A smooth surface sampled on a grid of rows x columns parameters of the unit square.
MatrixOfQEL_3dPoint grid(size_t rows, size_t columns)
{
    MatrixOfQEL_3dPoint points(rows, columns);
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < columns; ++j) {
            const double u = static_cast<double>(i) / static_cast<double>(rows - 1);
            const double v = static_cast<double>(j) / static_cast<double>(columns - 1);
            points(i, j) = QEL_3dPoint(u, v, 0.3 * std::sin(3.0 * u) * std::cos(2.0 * v));
        }
    return points;
}

// 200 lines of 100 samples each onto 30 cubic control points: one factorisation for 600 columns.
void BM_RowNetFit200Lines(benchmark::State& state)
{
    // The 100 rows must match the 100 parameters, as the fit runs along u; the 200 columns are the
    // separate lines.
    const MatrixOfQEL_3dPoint points = grid(100, 200);
    const QEL_ListOfDouble params = uniformParams(100);
    // 30 control points against 100 samples leave each line overdetermined, so this is a fit and
    // not an interpolation.
    const QEL_KnotVector kv(3, 30, QEL_Interval(0, 1), true);
    const QEL_ListOfSizeType fixed;
    const MatrixOfQEL_3dVector none;
    const QEL_ListOfDouble noParams;
    MatrixOfQEL_3dPoint net;
    for (auto _ : state) {
        const bool ok = QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, points, params, fixed, none, noParams, none,
                                                       noParams, kv, -1, nullptr, net, QEL_ApproxUtils::Weight());
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("fit failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points.size()));
}
BENCHMARK(BM_RowNetFit200Lines);

}  // namespace

// A 100 x 100 grid onto a 20 x 20 bicubic net: one direction after the other, or every control
// point in one system (maxPointWeight).
void runGridFit(benchmark::State& state, bool simultaneous)
{
    const MatrixOfQEL_3dPoint points = grid(100, 100);
    const QEL_ListOfDouble params = uniformParams(100);
    // Used for both directions, giving 20 x 20 = 400 control points for 10,000 samples.
    const QEL_KnotVector kv(3, 20, QEL_Interval(0, 1), true);
    const QEL_ListOfSizeType fixed;
    const MatrixOfQEL_3dVector none;
    const QEL_ListOfDouble noParams;
    const QEL_ApproxUtils::Weight weight;
    MatrixOfQEL_3dPoint net;
    for (auto _ : state) {
        // params is passed twice because the grid is square and evenly spaced both ways; a grid
        // with unequal sides would need two lists.
        const bool ok = QEL_ApproxUtils::evalDeBoorNet(points, params, params, fixed, fixed, none, noParams, none,
                                                       noParams, none, noParams, none, noParams, none, none, none, none,
                                                       kv, kv, -1, -1, nullptr, net, weight, weight, simultaneous);
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("fit failed");
    }
    // Items are input samples, so the rates of the two modes compare directly.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points.size()));
}

void BM_GridNetFitSequential(benchmark::State& state) { runGridFit(state, false); }
BENCHMARK(BM_GridNetFitSequential);

void BM_GridNetFitSimultaneous(benchmark::State& state) { runGridFit(state, true); }
BENCHMARK(BM_GridNetFitSimultaneous);
