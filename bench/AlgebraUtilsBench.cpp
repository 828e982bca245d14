#include "qel/math/AlgebraUtils.h"

#include "qel/foundation/ListOfNumbers.h"

#include <benchmark/benchmark.h>

// Distance and intersection code solves many small polynomials per query.
static void BM_FindRootsCubic(benchmark::State& state)
{
    QEL_ListOfDouble roots;
    double shift = 0.0;
    for (auto _ : state) {
        // (x - 1)(x - 2)(x - 3) + shift: three roots, then one.
        QEL_AlgebraUtils::findRoots(-6.0 + shift, 11.0, -6.0, 1.0, roots, false);
        benchmark::DoNotOptimize(roots.size());
        shift = shift > 1.0 ? 0.0 : shift + 0.01;
    }
}
BENCHMARK(BM_FindRootsCubic);

static void BM_FindRootsQuartic(benchmark::State& state)
{
    QEL_ListOfDouble roots;
    double shift = 0.0;
    for (auto _ : state) {
        // (x - 1)(x - 2)(x - 3)(x - 4) + shift through the resolvent cubic.
        QEL_AlgebraUtils::findRoots(24.0 + shift, -50.0, 35.0, -10.0, 1.0, roots, false);
        benchmark::DoNotOptimize(roots.size());
        shift = shift > 1.0 ? 0.0 : shift + 0.01;
    }
}
BENCHMARK(BM_FindRootsQuartic);
