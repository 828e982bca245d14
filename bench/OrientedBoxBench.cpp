#include "qel/math/BoundingCuboid.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The gluing search of the surface topology tests pairs of edge cuboids for overlap.
static void BM_CuboidDisjunct(benchmark::State& state)
{
    const double c = std::cos(0.3), s = std::sin(0.3);
    const QEL_BoundingCuboid a(QEL_3dPoint(0, 0, 0), QEL_3dVector(2 * c, 2 * s, 0), QEL_3dVector(-0.1 * s, 0.1 * c, 0),
                               QEL_3dVector(0, 0, 0.1));
    // Near but apart: every separating direction up to the last cross product is tried.
    QEL_BoundingCuboid b(QEL_3dPoint(0.5, 0.6, 0.05), QEL_3dVector(0, 1.5, 0), QEL_3dVector(0, 0, 0.1),
                         QEL_3dVector(0.1, 0, 0));
    const double shift = static_cast<double>(state.range(0)) * 0.3;
    b.Center() += QEL_3dVector(shift, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.isDisjunctTo(b));
}
BENCHMARK(BM_CuboidDisjunct)->Arg(0)->Arg(1)->Arg(3);
