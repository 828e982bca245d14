#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfaces/OffsetSurface.h"
#include "qel/surfaces/SumSurface.h"
#include "qel/surfaces/TubularSurface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "EvaluationLoop.h"

// The core evaluators of the offset, tubular and sum surfaces against what they are built on:
// the offset at depth d against its base at depth d + 1, the tube against its spine's
// evaluations, the sum surface against its two curves.

namespace {

QEL_NurbsSurface3d_ptr bicubic(size_t count)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> z(-0.3, 0.3);
    QEL_NurbsSurface3d_ptr s;
    const QEL_KnotVector kv(3, count, QEL_Interval(0.0, 1.0), true);
    s.Create(new QEL_NurbsSurface3d(kv, kv, false));
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < count; ++j)
            s->setControlPoint(i, j, QEL_3dPoint(double(i) / double(count), double(j) / double(count), z(rng)));
    return s;
}

std::vector<double> parameters(double lo, double hi)
{
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> t(lo, hi);
    std::vector<double> values(2048);
    for (double& x : values)
        x = t(rng);
    return values;
}

// Evaluates at consecutive pairs of the parameters, with the allocation check of the loop.
template <class Evaluate>
void runPairs(benchmark::State& state, std::vector<double> const& uv, Evaluate&& evaluate)
{
    std::vector<double> index(uv.size() / 2);
    for (std::size_t k = 0; k < index.size(); ++k)
        index[k] = double(2 * k);
    bench_support::runWithoutAllocation(state, index, [&](double k) {
        const std::size_t i = static_cast<std::size_t>(k);
        evaluate(uv[i], uv[i + 1]);
    });
}

void BM_OffsetSurfaceEvaluate(benchmark::State& state)
{
    const std::size_t depth = static_cast<std::size_t>(state.range(0));
    const QEL_OffsetSurface s(QEL_Surface3d_ptr(bicubic(10)), 0.1);
    std::vector<double> out(3 * (depth + 1) * (depth + 2) / 2);
    runPairs(state, parameters(0.0, 1.0), [&](double u, double v) {
        benchmark::DoNotOptimize(s.evaluate3d(u, v, out.data(), depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    });
}
BENCHMARK(BM_OffsetSurfaceEvaluate)->Arg(0)->Arg(2);

// The base alone one order deeper: the offset's lower bound.
void BM_OffsetSurfaceBaseEvaluate(benchmark::State& state)
{
    const std::size_t depth = static_cast<std::size_t>(state.range(0)) + 1;
    const QEL_NurbsSurface3d_ptr s = bicubic(10);
    std::vector<double> out(3 * (depth + 1) * (depth + 2) / 2);
    runPairs(state, parameters(0.0, 1.0), [&](double u, double v) {
        benchmark::DoNotOptimize(s->evaluate3d(u, v, out.data(), depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    });
}
BENCHMARK(BM_OffsetSurfaceBaseEvaluate)->Arg(0)->Arg(2);

QEL_SurfaceCurve_ptr spine()
{
    ListOfQEL_2dPoint points;
    for (QEL_2dPoint p : {QEL_2dPoint(0.1, 0.2), QEL_2dPoint(0.9, 0.3), QEL_2dPoint(0.5, 0.9)})
        points.Append(p);
    QEL_Curve2d_ptr trace;
    trace.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, 3, QEL_Interval(0.0, 1.0), true), &points, nullptr));
    QEL_SurfaceCurve_ptr c;
    c.Create(new QEL_CurveOnSurface3d(trace, QEL_Surface3d_ptr(bicubic(10)), QEL_2dVector(0.0, 0.0), false));
    return c;
}

// The frame's derivative lists of the spine records allocate, so no allocation check here.
void BM_TubularSurfaceEvaluate(benchmark::State& state)
{
    const QEL_TubularSurface tube(spine(), 0.05, 0.0, 6.283185307179586);
    const std::vector<double> t = parameters(0.0, 1.0);
    double out[18];
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tube.evaluate3d(6.0 * t[k], t[k + 1], out, 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
        k = (k + 2) % t.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TubularSurfaceEvaluate);

// What the tube asks of its spine at depth 2: the trace, the space curve and the surface record.
void BM_TubularSurfaceSpineEvaluations(benchmark::State& state)
{
    const QEL_SurfaceCurve_ptr c = spine();
    double a[6], b[12];
    runPairs(state, parameters(0.0, 1.0), [&](double, double s) {
        benchmark::DoNotOptimize(c->evaluate2d(s, a, 2, QEL_LIMIT_FROM_BELOW));
        benchmark::DoNotOptimize(c->evaluate3d(s, b, 3, QEL_LIMIT_FROM_BELOW));
        benchmark::DoNotOptimize(c->getSurfacePointAt(s, 3, QEL_LIMIT_FROM_BELOW));
    });
}
BENCHMARK(BM_TubularSurfaceSpineEvaluations);

void BM_SumSurfaceEvaluate(benchmark::State& state)
{
    QEL_Curve3d_ptr cu, cv;
    cu.Create(new QEL_NurbsCurve3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0.5), QEL_Interval(0.0, 1.0)));
    cv.Create(new QEL_NurbsCurve3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 1, 0.2), QEL_Interval(0.0, 1.0)));
    const QEL_SumSurface s(cu, cv, QEL_3dPoint::Origin);
    double out[18];
    runPairs(state, parameters(0.0, 1.0), [&](double u, double v) {
        benchmark::DoNotOptimize(s.evaluate3d(u, v, out, 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    });
}
BENCHMARK(BM_SumSurfaceEvaluate);

} // namespace
