/*
 * Times getAdaptedDerivatives on three-component data at depths 2, 4 and 8, with the buffers
 * filled once before the loop.
 */
#include "qel/qel.h"

#include <benchmark/benchmark.h>

#include <vector>

// The continuity searches re-express one-sided derivatives at every candidate knot.
static void BM_AdaptedDerivatives(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    // Three doubles for each order from 0 to depth: depth 2 takes 9.
    std::vector<double> a(3 * static_cast<size_t>(depth + 1)), b(a.size()), r(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = 1.0 + 0.25 * static_cast<double>(i % 7);
        b[i] = 2.0 - 0.125 * static_cast<double>(i % 5);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(QEL_Geometry::getAdaptedDerivatives(3, depth, a.data(), b.data(), r.data()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AdaptedDerivatives)->Arg(2)->Arg(4)->Arg(8);
