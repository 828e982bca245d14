#include "AllocationCounter.h"

#include "qel/curves/Ellipse3d.h"
#include "qel/curves/Helix3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/RevolutionSurface.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// The angle-parameterised kinds against their own exact NURBS forms, in the same run: one
// evaluation of depth 0 or 2 through the core evaluator, which must not allocate.

namespace {

enum Form { ANALYTIC = 0, NURBS = 1 };

const double TWO_PI = 6.283185307179586;
// Random parameters per case: a power of two, so that the loop index wraps with a mask.
const std::size_t SAMPLES = 1 << 12;

std::vector<double> parameters(QEL_Interval const& domain)
{
    std::mt19937_64 rng(45);
    std::uniform_real_distribution<double> u(domain.getMin(), domain.getMax());
    std::vector<double> t(SAMPLES);
    for (double& x : t)
        x = u(rng);
    return t;
}

// Runs step(i) for i = 0, 1, ... as the timed loop and fails the case when it allocates.
template <class Step>
void loopWithoutAllocation(benchmark::State& state, Step const& step)
{
    std::size_t i = 0;
    const std::uint64_t before = bench_support::allocationCount();
    for (auto _ : state) {
        step(i);
        i = (i + 1) & (SAMPLES - 1);
        benchmark::ClobberMemory();
    }
    const std::uint64_t allocations = bench_support::allocationCount() - before;
    state.counters["allocs"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("heap allocation inside the evaluation loop");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Loops the curve's core evaluator over random parameters.
void runCurve(benchmark::State& state, QEL_Curve3d const& analytic)
{
    QEL_NurbsCurve3d_ptr nurbs;
    if (!analytic.createNurbsCurve(nurbs)) {
        state.SkipWithError("no exact NURBS form");
        return;
    }
    QEL_Curve3d const& curve = state.range(1) == NURBS ? static_cast<QEL_Curve3d const&>(*nurbs) : analytic;
    const std::size_t depth = static_cast<std::size_t>(state.range(0));
    const std::vector<double> t = parameters(curve.getDomain());
    double out[9];
    curve.evaluate3d(t[0], out, depth, QEL_LIMIT_FROM_BELOW);
    loopWithoutAllocation(state, [&](std::size_t i) {
        curve.evaluate3d(t[i], out, depth, QEL_LIMIT_FROM_BELOW);
        benchmark::DoNotOptimize(out);
    });
}

void BM_EllipseEvaluation(benchmark::State& state)
{
    const QEL_Ellipse3d e(QEL_3dPoint(1, -2, 0.5), QEL_3dVector(2, 0.5, -1), QEL_3dVector(0.3, 1.5, 1.2),
                          QEL_Interval(0.0, TWO_PI), QEL_Interval(0.0, 1.0));
    runCurve(state, e);
}

void BM_HelixEvaluation(benchmark::State& state)
{
    // Slope 0, the only helix with an exact NURBS form.
    const QEL_Helix3d h(QEL_3dPoint(2, 1, 0), QEL_Line3d(QEL_3dPoint(0.5, 0, 0), QEL_3dVector(0.2, 1, 0.4)), 0.0,
                        0.0, TWO_PI);
    runCurve(state, h);
}

void BM_RevolutionSurfaceEvaluation(benchmark::State& state)
{
    const QEL_KnotVector knots(3, 6, QEL_Interval(0.0, 1.0), true);
    QEL_NurbsCurve3d* profile = new QEL_NurbsCurve3d(knots, false);
    for (std::size_t i = 0; i < 6; ++i)
        profile->setControlPoint(i, QEL_3dPoint(1.0 + 0.3 * static_cast<double>(i % 2), 0.0, static_cast<double>(i)));
    QEL_Curve3d_ptr curve;
    curve.Create(profile);
    const QEL_RevolutionSurface analytic(curve, QEL_Line3d(QEL_3dPoint::Origin, QEL_3dVector::ZAxis), 0.0, TWO_PI);
    QEL_NurbsSurface3d_ptr nurbs;
    if (!analytic.createNurbsSurface(nurbs)) {
        state.SkipWithError("no exact NURBS form");
        return;
    }
    QEL_Surface3d const& s = state.range(1) == NURBS ? static_cast<QEL_Surface3d const&>(*nurbs) : analytic;
    const std::size_t depth = static_cast<std::size_t>(state.range(0));
    const std::vector<double> u = parameters(s.getDomain(QEL_PARAM_U));
    const std::vector<double> v = parameters(s.getDomain(QEL_PARAM_V));
    double out[18];
    s.evaluate3d(u[0], v[0], out, depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    loopWithoutAllocation(state, [&](std::size_t i) {
        s.evaluate3d(u[i], v[(i * 7) & (v.size() - 1)], out, depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        benchmark::DoNotOptimize(out);
    });
}

// The exact box of a helix with slope over many turns: the cost does not grow with the turns.
void BM_HelixBoundingBox(benchmark::State& state)
{
    const QEL_Helix3d h(QEL_3dPoint(2, 1, 0), QEL_Line3d(QEL_3dPoint(0.5, 0, 0), QEL_3dVector(0.2, 1, 0.4)), 0.3,
                        0.0, TWO_PI * static_cast<double>(state.range(0)));
    QEL_BoundingBox3d box;
    for (auto _ : state) {
        h.getBoundingBox(box);
        benchmark::DoNotOptimize(box);
    }
}

} // namespace

// Arguments: depth (0 or 2), form (0 the kind itself, 1 its exact NURBS form).
BENCHMARK(BM_EllipseEvaluation)->ArgNames({"depth", "nurbs"})->ArgsProduct({{0, 2}, {ANALYTIC, NURBS}});
BENCHMARK(BM_HelixEvaluation)->ArgNames({"depth", "nurbs"})->ArgsProduct({{0, 2}, {ANALYTIC, NURBS}});
BENCHMARK(BM_RevolutionSurfaceEvaluation)->ArgNames({"depth", "nurbs"})->ArgsProduct({{0, 2}, {ANALYTIC, NURBS}});
BENCHMARK(BM_HelixBoundingBox)->Arg(1)->Arg(1000);
