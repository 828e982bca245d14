/*
 * Times evaluating a point with derivatives on a surface curve strip, against evaluating the
 * surface directly and against the strip's base germ. Each run builds one patch and one strip, and
 * works out random curve parameters with their surface parameters before the timed loop. Each
 * iteration then evaluates one sample in the chosen mode, writing into the same point record.
 * Besides the time, the run reports counted allocations per iteration, so an evaluation that
 * starts to allocate shows up as a number.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "AllocationCounter.h"
#include "qel/foundation/PointNets.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"

namespace {
constexpr std::size_t SAMPLES = 1024;

// A bicubic Bezier patch over [0, 1]^2 with a wavy net.
QEL_Surface3d_ptr patch()
{
    MatrixOfQEL_3dPoint net(4, 4);
    // The height depends on i * j, so the rows i = 0 and j = 0 share 0.3 sin(1), about 0.25, while
    // the far corner gets 0.3 sin(10), about -0.16.
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            net(i, j) = QEL_3dPoint(static_cast<double>(i), static_cast<double>(j),
                                    0.3 * std::sin(1.0 + static_cast<double>(i * j)));
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, QEL_Interval(0, 1)), QEL_KnotVector(3, QEL_Interval(0, 1)),
                                    &net, nullptr));
    return s;
}

// The iso line u = 0.4, or a cubic parameter curve wandering across the patch.
QEL_SurfaceCurveStrip_ptr stripOn(QEL_Surface3d_ptr const& s, bool iso)
{
    QEL_CurveOnSurface3d_ptr c;
    if (iso) {
        c.Create(new QEL_CurveOnSurface3d(QEL_PARAM_U, 0.4, s));
    } else {
        ListOfQEL_2dPoint points(4);
        for (QEL_2dPoint p : {QEL_2dPoint(0.1, 0.1), QEL_2dPoint(0.7, 0.3), QEL_2dPoint(0.2, 0.6), QEL_2dPoint(0.9, 0.9)})
            points.Append(p);
        QEL_Curve2d_ptr curve;
        curve.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, QEL_Interval(0, 1)), &points, nullptr));
        c.Create(new QEL_CurveOnSurface3d(curve, s, QEL_2dVector::Unset, false));
    }
    QEL_SurfaceCurveStrip_ptr strip;
    strip.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(c)));
    return strip;
}

std::vector<double> parameters()
{
    // The fixed seed gives all modes the same samples, so their times can be compared.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> t(SAMPLES);
    for (double& x : t)
        x = u(rng);
    return t;
}

// arg 0: iso line (0) or free curve (1); arg 1: the strip surface point (0), the surface's own
// partials at the same (u, v) (1) or the strip's base germ (2). Depth 4.
void BM_SurfaceCurveStripPoint(benchmark::State& state)
{
    const QEL_Surface3d_ptr s = patch();
    const QEL_SurfaceCurveStrip_ptr strip = stripOn(s, state.range(0) == 0);
    const std::vector<double> t = parameters();
    // Mapped ahead of the loop, so mode 1 does not pay for finding (u, v) from the curve
    // parameter.
    std::vector<QEL_2dPoint> uv;
    for (double x : t)
        uv.push_back(strip->getSurfaceParameterAt(x));
    const int64_t mode = state.range(1);
    QEL_Surface3dPoint p;
    // One call before the count is read keeps allocations made only on first use out of allocs/op.
    strip->evalStripSurfacePointAt(0.5, p, 4, QEL_LIMIT_FROM_BELOW);
    std::size_t i = 0;
    const std::uint64_t before = bench_support::allocationCount();
    for (auto _ : state) {
        if (mode == 1)
            s->evalSurfacePointAt(uv[i][0], uv[i][1], p, 4, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        else if (mode == 2)
            strip->evalBaseSurfacePointAt(t[i], p, 4, QEL_LIMIT_FROM_BELOW);
        else
            strip->evalStripSurfacePointAt(t[i], p, 4, QEL_LIMIT_FROM_BELOW);
        benchmark::DoNotOptimize(p);
        // The iteration count is not tied to the sample count: after index 1023 the samples start
        // again at 0.
        if (++i == t.size())
            i = 0;
    }
    state.counters["allocs/op"] =
        benchmark::Counter(static_cast<double>(bench_support::allocationCount() - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SurfaceCurveStripPoint)->ArgsProduct({{0, 1}, {0, 1, 2}});

} // namespace
