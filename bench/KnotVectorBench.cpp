/*
 * Times the two steps behind evaluating a NURBS curve at a parameter: finding the knot span, and
 * computing the basis functions with derivatives. Both benchmarks walk through the same kind of
 * precomputed random parameter table, so neither the generator's cost nor a predictable visiting
 * order enters the result.
 */
#include "qel/nurbs/KnotVector.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// One million parameters spread over the domain, visited in a random order.
std::vector<double> randomParameters(QEL_Interval const& domain)
{
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> t(1000000);
    for (double& value : t)
        value = domain.getMin() + unit(rng) * domain.getLength();
    return t;
}

void BM_KnotSpanSearch(benchmark::State& state)
{
    const size_t spans = static_cast<size_t>(state.range(0));
    // A cubic with spans + 3 control points has that many spans, and a domain as long as their
    // number makes each one unit long: 10 spans mean 13 points on [0, 10].
    const QEL_KnotVector kv(3, spans + 3, QEL_Interval(0.0, static_cast<double>(spans)), true);
    const std::vector<double> t = randomParameters(kv.getDomain());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kv.getNextKnotIndex(t[i], false));
        // The iteration count may exceed the table, so the index wraps to the start.
        if (++i == t.size())
            i = 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_KnotSpanSearch)->Arg(10)->Arg(1000)->Arg(100000);

// Span search, basis functions and their first two derivatives: the work of one curve point.
void BM_BasisWithTwoDerivatives(benchmark::State& state)
{
    const size_t p = static_cast<size_t>(state.range(0));
    const size_t spans = static_cast<size_t>(state.range(1));
    const QEL_KnotVector kv(p, spans + p, QEL_Interval(0.0, 1.0), true);
    const std::vector<double> t = randomParameters(kv.getDomain());
    std::vector<double> table((p + 1) * (p + 1));
    size_t i = 0;
    for (auto _ : state) {
        size_t span = 0;
        kv.evaluateNurbsBasis(t[i], span, table.data(), QEL_LIMIT_FROM_ABOVE);
        // Works on the span and the table filled by the call above, so the two calls cannot be
        // swapped. The table has (p + 1) squared entries, 16 for degree 3 and 64 for degree 7.
        kv.evaluateNurbsBasisDerivatives(2, span, table.data());
        benchmark::DoNotOptimize(table.data());
        benchmark::ClobberMemory();
        if (++i == t.size())
            i = 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BasisWithTwoDerivatives)->Args({3, 10})->Args({3, 1000})->Args({7, 10})->Args({7, 1000});

} // namespace
