/*
 * Times building an adaptive grid on a cylinder at two tolerances and, separately, fetching every
 * row of segments from a ready 1000 x 1000 equidistant grid.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "qel/geometry/SurfaceDiscretization.h"
#include "support/TestSurfaces.h"

namespace {

// Adaptive lines on a cylinder: refined around, where each tested edge costs three evaluations.
void BM_AdaptiveSurfaceDiscretization(benchmark::State& state)
{
    qel_test::TestSurface s(qel_test::Cylinder{1.0});
    s.domain[0] = QEL_Interval(0, 2 * std::acos(-1.0));
    // Arguments 2 and 4 give tolerances of 0.01 and 0.0001.
    const double tolerance = std::pow(10.0, -static_cast<double>(state.range(0)));
    for (auto _ : state) {
        const QEL_SimpleAdaptiveSurfaceDiscretization grid(s, tolerance, 4, 8);
        benchmark::DoNotOptimize(grid.getCountU());
    }
}
BENCHMARK(BM_AdaptiveSurfaceDiscretization)->Arg(2)->Arg(4);

// The grid and the reused row list are made outside the loop, so the time covers fetching rows,
// not building the grid.
void BM_EquidistantSurfaceRows(benchmark::State& state)
{
    const qel_test::TestSurface s(qel_test::Cylinder{1.0});
    const QEL_EquidistantSurfaceDiscretization grid(s, 1000, 1000);
    ListOfQEL_2dPoint row;
    for (auto _ : state)
        for (int k = 0; k < grid.getCountV(); ++k)
            benchmark::DoNotOptimize(grid.getSegments(k, QEL_PARAM_U, row));
}
BENCHMARK(BM_EquidistantSurfaceRows);

} // namespace
