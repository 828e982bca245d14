/*
 * Times the linear algebra routines: Cholesky and band solvers, the matrix product and resizing.
 * Systems and operands are set up before each timed loop, and one element of the result is passed
 * to DoNotOptimize so that the work is not discarded.
 */
#include "qel/qel.h"
#include "support/SplineFitSystem.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// The conversion wraps to the largest size_t, a width no matrix reaches, and selects the full
// solve.
const size_t fullBand = static_cast<size_t>(-1);

// Cubic least-squares fits: banded against full Cholesky on the same system. Arguments: rows,
// control points, banded (1) or full (0).
void BM_CholeskyCubicFit(benchmark::State& state)
{
    const QEL_SplineFitSystem fit(size_t(state.range(0)), size_t(state.range(1)));
    const size_t band = state.range(2) ? fit.band : fullBand;
    // One row per unknown and one column per right-hand side.
    QEL_MatrixOfDouble x(fit.A.columnCount(), fit.B.columnCount());
    for (auto _ : state) {
        const bool solved = QEL_CholeskySolver::solve(fit.A, fit.B, x, band, fullBand);
        benchmark::DoNotOptimize(solved);
        benchmark::DoNotOptimize(x[0]);
    }
}
BENCHMARK(BM_CholeskyCubicFit)
    ->ArgNames({"rows", "points", "banded"})
    ->Args({1000, 50, 1})
    ->Args({1000, 50, 0})
    ->Args({4000, 2000, 1})
    ->Args({4000, 2000, 0})
    ->Unit(benchmark::kMillisecond);

// The band solver on a seven-diagonal system.
void BM_BandMatrixSolve(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    QEL_MatrixOfDouble a(n, n, 0.0), b(n, 1, 1.0), x(n, 1);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = (i > 3 ? i - 3 : 0); j <= i + 3 && j < n; ++j)
            a(i, j) = i == j ? 8.0 : -1.0 / double(1 + (i > j ? i - j : j - i));
    for (auto _ : state) {
        const bool solved = QEL_BandMatrixSolver::solve(a, b, x, 3);
        benchmark::DoNotOptimize(solved);
        benchmark::DoNotOptimize(x[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_BandMatrixSolve)->Arg(2000);

// Element access in the inner loop of a product.
void BM_MatrixProduct(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    QEL_MatrixOfDouble a(n, n, 0.5), b(n, n, 2.0), c;
    for (auto _ : state) {
        evalProduct(a, b, c);
        benchmark::DoNotOptimize(c[0]);
    }
    // Counts one multiply-add per item, a million per product for n = 100.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n * n * n));
}
BENCHMARK(BM_MatrixProduct)->Arg(100);

void BM_MatrixResizeReuse(benchmark::State& state)
{
    MatrixOfdouble m(50, 50);
    for (auto _ : state) {
        m.resize(40, 40);
        // Returning to 50 x 50 gives each iteration the same starting shape.
        m.resize(50, 50);
        benchmark::DoNotOptimize(m[0]);
    }
}
BENCHMARK(BM_MatrixResizeReuse);

}  // namespace
