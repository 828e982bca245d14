#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "AllocationCounter.h"

namespace bench_support {

// Evaluates at the parameters in turn, once before the timing, and fails the case when the
// timed loop allocated.
template <class Evaluate>
void runWithoutAllocation(benchmark::State& state, std::vector<double> const& t, Evaluate&& evaluate)
{
    std::size_t i = 0;
    evaluate(t[0]);
    const std::uint64_t before = allocationCount();
    for (auto _ : state) {
        evaluate(t[i]);
        if (++i == t.size())
            i = 0;
    }
    const std::uint64_t allocations = allocationCount() - before;
    state.counters["allocs"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("heap allocation inside the evaluation loop");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

} // namespace bench_support
