#include "qel/utils/ConstructionUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Enclosing spheres and the collapse test on control-polygon-like point lists: points in order
// along a spiral, the order in which incremental searches do worst.

namespace {

ListOfQEL_3dPoint spiral(size_t n, double scale)
{
    ListOfQEL_3dPoint points;
    for (size_t i = 0; i < n; ++i) {
        const double t = 10.0 * static_cast<double>(i) / static_cast<double>(n);
        points.Append(QEL_3dPoint(scale * t * std::cos(t), scale * t * std::sin(t), scale * 0.1 * t));
    }
    return points;
}

void BM_BoundingSphere(benchmark::State& state)
{
    const ListOfQEL_3dPoint points = spiral(static_cast<size_t>(state.range(0)), 1.0);
    QEL_3dPoint center;
    double radius = 0.0;
    for (auto _ : state) {
        QEL_ConstructionUtils::evalBoundingSphere(points, center, radius);
        benchmark::DoNotOptimize(radius);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_BoundingSphere)->Arg(8)->Arg(64)->Arg(1024);

// Collapsed (all points within the tolerance) and not: the second stops at the first and last
// points.
void BM_IsCollapsed(benchmark::State& state)
{
    const bool collapsed = state.range(1) != 0;
    const ListOfQEL_3dPoint points = spiral(static_cast<size_t>(state.range(0)), collapsed ? 1e-6 : 1.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(QEL_ConstructionUtils::isCollapsed(points, 1e-3));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_IsCollapsed)->ArgNames({"points", "collapsed"})->ArgsProduct({{8, 64}, {0, 1}});

void BM_RegressionPlaneNormal(benchmark::State& state)
{
    const ListOfQEL_3dPoint points = spiral(static_cast<size_t>(state.range(0)), 1.0);
    QEL_3dVector normal;
    for (auto _ : state) {
        QEL_ConstructionUtils::evalRegressionPlaneNormal(points, normal);
        benchmark::DoNotOptimize(normal);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RegressionPlaneNormal)->Arg(8)->Arg(64);

} // namespace
