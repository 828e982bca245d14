/*
 * Times two uses of a bicubic NURBS surface built from seeded random heights, with random weights
 * if rational. One case evaluates points through a base class reference at prepared parameters;
 * the other extracts Bezier patches from nets of two sizes.
 */
#include "qel/geometry/Surface3dPoint.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// The public space NURBS surface: point records through the surface interface (the road every
// other subsystem takes) and the Bezier patch extraction of a multi-span bicubic surface.

namespace {

QEL_NurbsSurface3d bicubic(size_t count, bool rational)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> x(-1.0, 1.0);
    std::uniform_real_distribution<double> w(0.5, 2.0);
    const QEL_KnotVector kv(3, count, QEL_Interval(0.0, 1.0), true);
    QEL_NurbsSurface3d s(kv, kv, rational);
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < count; ++j) {
            s.setControlPoint(i, j, QEL_3dPoint(static_cast<double>(i), static_cast<double>(j), x(rng)));
            // Weights come from the same generator as the heights, so the rational and plain
            // surfaces differ in height from the second control point on.
            if (rational)
                s.setControlWeight(i, j, w(rng));
        }
    return s;
}

void BM_NurbsSurface3dInterfaceRecord(benchmark::State& state)
{
    const QEL_NurbsSurface3d s = bicubic(20, state.range(0) != 0);
    QEL_Surface3d const& surface = s;
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> t(0.0, 1.0);
    // Holds 1024 (u, v) pairs drawn before timing. The length must stay even, because the loop
    // reads k and k + 1 and wraps from 2046 to 0.
    std::vector<double> uv(2048);
    for (double& x : uv)
        x = t(rng);
    QEL_Surface3dPoint record;
    size_t k = 0;
    for (auto _ : state) {
        surface.evalSurfacePointAt(uv[k], uv[k + 1], record, 2);
        benchmark::DoNotOptimize(record);
        k = (k + 2) % uv.size();
    }
}
BENCHMARK(BM_NurbsSurface3dInterfaceRecord)->Arg(0)->Arg(1);

void BM_NurbsSurface3dBezierPatches(benchmark::State& state)
{
    const QEL_NurbsSurface3d s = bicubic(static_cast<size_t>(state.range(0)), true);
    for (auto _ : state) {
        // Created inside the loop, so filling and freeing the matrix both count.
        MatrixOfQEL_NurbsSurface3d_ptr patches;
        benchmark::DoNotOptimize(s.getBezierPatches(patches));
    }
}
BENCHMARK(BM_NurbsSurface3dBezierPatches)->Arg(8)->Arg(32);

} // namespace
