/*
 * Times mapping a point and appending a transformation, each pass starting from the result of the
 * one before.
 */
#include "qel/math/Transformation3d.h"

#include <benchmark/benchmark.h>

// Every transform of a geometry maps all its control points through this.
static void BM_Transformation3dApplyToPoints(benchmark::State& state)
{
    const QEL_Transformation3d screw(QEL_3dPoint(1, 2, 3), QEL_3dVector(1, 1, 1), 0.7, 1.5, 0.25);
    QEL_3dPoint p(0.5, -1.0, 2.0);
    for (auto _ : state) {
        screw.applyTrafo(p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_Transformation3dApplyToPoints);

static void BM_Transformation3dCompose(benchmark::State& state)
{
    // With a factor this close to 1 the accumulated scaling stays in range: ten million appends
    // multiply it by only about 2.72.
    const QEL_Transformation3d scaling(QEL_3dPoint(1, 0, 0), 1.0000001);
    QEL_Transformation3d t;
    for (auto _ : state) {
        t.appendTrafo(scaling);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_Transformation3dCompose);
