/*
 * Times a statistics object on a million random values: preparing it, making histograms and
 * answering queries, with a standard index sort as the yardstick for the preparation. The
 * histogram and query benchmarks hand over the values in the constructor, before the timed loop.
 */
#include "qel/qel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The fixed seed gives the same values for the same n, so the preparation and its baseline sort
// identical data.
std::vector<double> randomValues(size_t n)
{
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> uniform(-1000.0, 1000.0);
    std::vector<double> v(n);
    for (double& x : v)
        x = uniform(rng);
    return v;
}

} // namespace

// The sort of prepare against the plain sort of an index array by value that it must keep up with.
static void BM_ValueStatisticsPrepare(benchmark::State& state)
{
    const std::vector<double> values = randomValues(static_cast<size_t>(state.range(0)));
    QEL_ValueStatistics statistics;
    for (auto _ : state) {
        benchmark::DoNotOptimize(statistics.prepare(values.size(), values.data()));
        // Makes the compiler treat memory as read here, so the writes of each pass have to be
        // carried out.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ValueStatisticsPrepare)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void BM_StdSortIndexBaseline(benchmark::State& state)
{
    const std::vector<double> values = randomValues(static_cast<size_t>(state.range(0)));
    std::vector<size_t> index(values.size());
    for (auto _ : state) {
        // Refilled in every pass; otherwise all passes after the first would sort an index that is
        // already in order.
        std::iota(index.begin(), index.end(), size_t(0));
        std::sort(index.begin(), index.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
        benchmark::DoNotOptimize(index.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StdSortIndexBaseline)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void BM_ValueStatisticsHistogram(benchmark::State& state)
{
    const std::vector<double> values = randomValues(1000000);
    QEL_ValueStatistics statistics(values.size(), values.data());
    const int mode = static_cast<int>(state.range(0));
    const double fractions[] = {0.05, 0.05};
    for (auto _ : state) {
        // Declared inside the loop, so letting go of each histogram is part of the measured time.
        QEL_Histogram_ptr histogram;
        benchmark::DoNotOptimize(statistics.createHistogram(mode, fractions, 100, histogram));
        benchmark::DoNotOptimize(histogram.DataPtr());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000000);
}
BENCHMARK(BM_ValueStatisticsHistogram)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

static void BM_ValueStatisticsQueries(benchmark::State& state)
{
    const std::vector<double> values = randomValues(1000000);
    QEL_ValueStatistics statistics(values.size(), values.data());
    size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(statistics.getNthSortedValue(n, (n & 1) != 0));
        benchmark::DoNotOptimize(statistics.getMedianValue());
        // 7919 shares no factor with 1,000,000, so n visits every index before it repeats. The
        // step is odd and the count even, so the flag above alternates even across the wrap, as
        // from 997,794 to 5,713.
        n = (n + 7919) % values.size();
    }
}
BENCHMARK(BM_ValueStatisticsQueries);
