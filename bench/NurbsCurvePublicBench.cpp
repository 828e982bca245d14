#include "AllocationCounter.h"

#include "qel/nurbs/NurbsCurve3d.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// The public space NURBS curve against its core on the same cubic: the shell's core evaluator
// (through the curve interface's virtual slot) and evalDeriv2At (the interface road into stack
// buffers and point records) must cost no more than the core's own evaluate.

namespace {

enum Road { CORE, SHELL_EVALUATE, SHELL_DERIV2 };

QEL_NurbsCurve3d makeCubic(size_t count)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    ListOfQEL_3dPoint points;
    for (size_t i = 0; i < count; ++i)
        points.Append(QEL_3dPoint(u(rng), u(rng), u(rng)));
    QEL_NurbsCurve3d curve;
    curve.createClampedUniformCurve(3, points, QEL_Interval(0.0, 1.0));
    return curve;
}

void BM_NurbsCurve3dEvaluation(benchmark::State& state)
{
    const QEL_NurbsCurve3d curve = makeCubic(static_cast<size_t>(state.range(0)));
    const QEL_Curve3d& asCurve = curve;
    const Road road = static_cast<Road>(state.range(1));
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> t(1 << 16);
    for (double& x : t)
        x = u(rng);
    double out[9];
    QEL_3dPoint p;
    QEL_3dVector d1, d2;
    size_t i = 0;
    curve.base().evaluate(t[0], out, 2, QEL_LIMIT_FROM_BELOW);
    const std::uint64_t before = bench_support::allocationCount();
    for (auto _ : state) {
        const double x = t[i];
        i = (i + 1) & (t.size() - 1);
        if (road == CORE)
            curve.base().evaluate(x, out, 2, QEL_LIMIT_FROM_BELOW);
        else if (road == SHELL_EVALUATE)
            asCurve.evaluate3d(x, out, 2, QEL_LIMIT_FROM_BELOW);
        else
            asCurve.evalDeriv2At(x, p, d1, d2, QEL_LIMIT_FROM_BELOW);
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(d2);
        benchmark::ClobberMemory();
    }
    const std::uint64_t allocations = bench_support::allocationCount() - before;
    state.counters["allocs"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("heap allocation inside the evaluation loop");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
// Arguments: control points, road (0 core, 1 shell evaluate3d, 2 interface evalDeriv2At).
BENCHMARK(BM_NurbsCurve3dEvaluation)
    ->ArgNames({"points", "road"})
    ->ArgsProduct({{20, 100}, {CORE, SHELL_EVALUATE, SHELL_DERIV2}});

} // namespace
