/*
 * Times three small numeric helpers, each called on its own in a tight loop.
 */
#include "qel/math/SimpleFunctions.h"

#include <benchmark/benchmark.h>

#include <cstdint>

// Cached coefficients are read on every rational NURBS derivative: this must stay an array read.
static void BM_BinomialCoefficientCached(benchmark::State& state)
{
    std::uint64_t n = 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QEL_SimpleFunctions::getBinomialCoefficient(n, 2));
        // Cycles n through 3 to 8 and back to 3, so the coefficient asked for changes from pass to
        // pass.
        n = n == 8 ? 3 : n + 1;
    }
}
BENCHMARK(BM_BinomialCoefficientCached);

static void BM_ValidateTolerance(benchmark::State& state)
{
    double value = 1e-4;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QEL_SimpleFunctions::validateTolerance(value, false, 1e-3, 1e-8, 1.0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ValidateTolerance);

static void BM_SigmaFunction(benchmark::State& state)
{
    const auto n = static_cast<std::uint64_t>(state.range(0));
    // Holds the largest argument registered below, 64; a larger one needs a larger array.
    double values[64];
    for (std::uint64_t i = 0; i < n; ++i)
        values[i] = 1.0 + 0.01 * static_cast<double>(i);
    // The order is half the count, rounded down: 8 for both 16 and 17 values.
    for (auto _ : state)
        benchmark::DoNotOptimize(QEL_SimpleFunctions::getSigmaFunction(values, n, n / 2));
}
BENCHMARK(BM_SigmaFunction)->Arg(8)->Arg(16)->Arg(17)->Arg(64);
