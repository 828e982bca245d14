/*
 * Times evaluations of a cylinder strip that carries ten cross directions. One benchmark evaluates
 * a single parameter right after the strip's discontinuities are removed; the other walks through
 * pseudo-random parameters, on the strip surface or on its base surface. The latter also counts
 * heap allocations and reports an error if its loop made one.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "AllocationCounter.h"
#include "support/TestCurves.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CylinderStrip.h"

namespace {
using qel_test::adopt;
// Must stay a power of two, because the sample index wraps by masking: (1023 + 1) & 1023 = 0.
constexpr std::size_t SAMPLES = 1024;

// A cubic space curve of 20 spans with a cylinder germ across it and ten cross directions.
QEL_CylinderStrip_ptr makeStrip()
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    for (int i = 0; i <= 20; ++i) {
        values.Append(i / 20.0);
        mult.Append(i == 0 || i == 20 ? 3 : 1);
    }
    const QEL_KnotVector kv(3, values, mult);
    ListOfQEL_3dPoint q(kv.getControlPointCount());
    for (size_t i = 0; i < kv.getControlPointCount(); ++i) {
        const double a = 0.3 * static_cast<double>(i);
        q.Append(QEL_3dPoint(static_cast<double>(i), std::sin(a), 0.2 * std::cos(2 * a)));
    }
    QEL_CylinderStrip_ptr s = adopt<QEL_CylinderStrip_ptr>(new QEL_CylinderStrip(adopt<QEL_Curve3d_ptr>(new QEL_NurbsCurve3d(kv, &q, nullptr)),
                                                  QEL_3dVector(0, 0, 1)));
    // Parameters run from 0.05 to 0.95 in steps of 0.1 while the x component turns from -0.5 to
    // 0.4; j = 3 puts -0.2 at 0.35.
    for (int j = 0; j < 10; ++j) {
        QEL_Curve3dPoint d(QEL_3dPoint(0, 0, 0), QEL_3dVector(0.1 * j - 0.5, 0.2, 1.0), QEL_3dVector(0, 0.1, 0));
        s->setCrossDirection(d, 0.05 + 0.1 * j);
    }
    return s;
}

std::vector<double> parameters()
{
    // The fixed seed gives both arguments of the benchmark the same parameters.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> t(SAMPLES);
    for (double& x : t)
        x = u(rng);
    return t;
}

void BM_StripCrossFunctionBuild(benchmark::State& state)
{
    const QEL_CylinderStrip_ptr s = makeStrip();
    QEL_Surface3dPoint p;
    for (auto _ : state) {
        // Stands inside the loop, so its own cost counts towards the time of each pass.
        s->removeArtificialDiscontinuities();
        s->evalStripSurfacePointAt(0.5, p, 1, QEL_LIMIT_FROM_BELOW);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_StripCrossFunctionBuild);

// arg 0: the strip surface point; arg 1: the bare base surface point. Depth 4.
void BM_StripSurfacePoint(benchmark::State& state)
{
    const QEL_CylinderStrip_ptr s = makeStrip();
    const std::vector<double> t = parameters();
    QEL_Surface3dPoint p;
    // One evaluation before the count starts, so whatever the strip allocates on first use is not
    // charged to the loop.
    s->evalStripSurfacePointAt(0.5, p, 4, QEL_LIMIT_FROM_BELOW);
    const bool strip = state.range(0) == 0;
    std::size_t i = 0;
    const std::uint64_t before = bench_support::allocationCount();
    for (auto _ : state) {
        if (strip)
            s->evalStripSurfacePointAt(t[i], p, 4, QEL_LIMIT_FROM_BELOW);
        else
            s->evalBaseSurfacePointAt(t[i], p, 4, QEL_LIMIT_FROM_BELOW);
        benchmark::DoNotOptimize(p);
        i = (i + 1) & (SAMPLES - 1);
    }
    const std::uint64_t allocations = bench_support::allocationCount() - before;
    state.counters["allocs"] = static_cast<double>(allocations);
    // A single allocation is enough to turn the result into an error.
    if (allocations != 0)
        state.SkipWithError("heap allocation inside the evaluation loop");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
// The fixed iteration count gives both arguments equal work, about 97 rounds through the samples.
BENCHMARK(BM_StripSurfacePoint)->Arg(0)->Arg(1)->Iterations(100000);
} // namespace
