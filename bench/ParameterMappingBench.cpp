/*
 * Times building a C1 parameter mapping from two lists, and sending 1000 sorted parameters through
 * a C0 mapping given by such lists. Both take their data from makeData, and the benchmark argument
 * sets its size, which shows how the cost grows.
 */
#include "qel/geometry/Curve1d.h"
#include "qel/utils/ConstructionUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>

namespace {

// Increasing data with uneven rises, the size given by the benchmark argument.
void makeData(size_t n, QEL_ListOfDouble& x, QEL_ListOfDouble& y)
{
    x.RemoveAll(true);
    y.RemoveAll(true);
    for (size_t i = 0; i < n; ++i) {
        x.Append(static_cast<double>(i));
        // The sine never outweighs the step of 1, so y stays strictly increasing: y(3) = 3.056 and
        // y(4) = 3.697, a rise of 0.641.
        y.Append(static_cast<double>(i) + 0.4 * std::sin(static_cast<double>(i)));
    }
}

void BM_C1ParameterMapping(benchmark::State& state)
{
    QEL_ListOfDouble x, y;
    makeData(static_cast<size_t>(state.range(0)), x, y);
    for (auto _ : state) {
        QEL_Curve1d_ptr m;
        benchmark::DoNotOptimize(QEL_ConstructionUtils::constructC1ParameterMapping(x, y, false, false, m));
    }
}
BENCHMARK(BM_C1ParameterMapping)->Arg(8)->Arg(64)->Arg(512);

// A sorted list of 1,000 parameters through a mapping of the argument's size.
void BM_ApplyC0ParameterMapping(benchmark::State& state)
{
    QEL_ListOfDouble x, y, in, out;
    const size_t n = static_cast<size_t>(state.range(0));
    makeData(n, x, y);
    // Dividing by 999 spreads the parameters from 0 to n - 1, exactly the range of x, so none
    // falls outside the mapping.
    for (size_t i = 0; i < 1000; ++i)
        in.Append(static_cast<double>(n - 1) * static_cast<double>(i) / 999.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(QEL_ConstructionUtils::applyC0ParameterMapping(x, y, in, out));
}
BENCHMARK(BM_ApplyC0ParameterMapping)->Arg(8)->Arg(512);

} // namespace
