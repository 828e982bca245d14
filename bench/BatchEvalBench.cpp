/*
 * Compares batch evaluation with one call per point, for a long cubic curve and a bicubic surface,
 * each with and without weights. The paired cases build their geometry and parameters with the
 * same helpers and report 10,000 items per iteration, so their rates compare directly. The batch
 * cases also go through countAllocations, which adds a heap count where the allocator is counted.
 * A last case times the discretization of the long curve.
 */
#include "AllocationCounter.h"

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

// Batch evaluation from basis tables against evaluating the same points one by one through the
// curve and surface interfaces, in the same run: a cubic with 1,000 control points at 10,000
// parameters, and a 20 x 20 bicubic on a 100 x 100 grid of values. The batch cases report their
// heap allocations per call (the basis tables and one scratch table; the outputs keep their size).

namespace {

QEL_NurbsCurve3d_ptr longCubic(bool rational)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, 1000, QEL_Interval(0, 1), true), rational));
    for (size_t i = 0; i < 1000; ++i) {
        const double a = 0.01 * static_cast<double>(i);
        c->setControlPoint(i, QEL_3dPoint(std::cos(a), std::sin(a), 0.001 * static_cast<double>(i)));
        if (rational)
            c->setControlWeight(i, 1.0 + 0.5 * std::sin(3.0 * a));
    }
    return c;
}

// The height varies with i * j, so the net is not a simple sweep of one row. Weights of the
// rational form stay between 0.75 and 1.25.
QEL_NurbsSurface3d_ptr bicubic20(bool rational)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, 20, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(3, 20, QEL_Interval(0, 1), true), rational));
    for (size_t i = 0; i < 20; ++i)
        for (size_t j = 0; j < 20; ++j) {
            s->setControlPoint(i, j, QEL_3dPoint(i, j, std::sin(0.3 * static_cast<double>(i * j))));
            if (rational)
                s->setControlWeight(i, j, 1.0 + 0.25 * std::cos(static_cast<double>(i + j)));
        }
    return s;
}

// Includes both ends of the unit interval: n = 100 steps by 1/99 and finishes at 99/99 = 1. n must
// be at least 2, or the division is zero by zero.
QEL_ListOfDouble grid(size_t n)
{
    QEL_ListOfDouble t;
    for (size_t i = 0; i < n; ++i)
        t.Append(static_cast<double>(i) / static_cast<double>(n - 1));
    return t;
}

// Times run and reports its average number of heap calls. The first, untimed run lets the outputs
// captured by run reach their size, so that growth is left out of the count; run must therefore
// reuse the same outputs on each call.
template <class Run>
void countAllocations(benchmark::State& state, Run&& run)
{
    run();
    const std::uint64_t before = bench_support::allocationCount();
    for (auto _ : state)
        run();
    // Where nothing is counted the counter is left out, since a 0 would read as a measured result.
    // The iteration check guards the division.
    if (bench_support::allocationsCounted() && state.iterations() > 0)
        state.counters["allocs/call"] = static_cast<double>(bench_support::allocationCount() - before) /
                                        static_cast<double>(state.iterations());
}

void BM_CurvePolygonBatch(benchmark::State& state)
{
    const QEL_Curve3d_ptr curve = longCubic(state.range(0) != 0);
    const QEL_ListOfDouble t = grid(10000);
    ListOfQEL_3dPoint points;
    // points is captured by reference and lives outside the lambda, so it carries over from the
    // warm-up run to the timed ones.
    countAllocations(state, [&] {
        QEL_ConstructionUtils::evalPolygon(curve, t, points);
        benchmark::DoNotOptimize(points[0]);
    });
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_CurvePolygonBatch)->ArgName("rational")->Arg(0)->Arg(1);

void BM_CurvePolygonPointByPoint(benchmark::State& state)
{
    const QEL_Curve3d_ptr curve = longCubic(state.range(0) != 0);
    const QEL_ListOfDouble t = grid(10000);
    ListOfQEL_3dPoint points;
    // Sized before the loop, so the timing covers evaluation and assignment, not growth of the
    // list.
    points.resize(t.size());
    for (auto _ : state) {
        for (size_t i = 0; i < t.size(); ++i)
            points[i] = curve->getPointAt(t[i], QEL_LIMIT_FROM_BELOW);
        benchmark::DoNotOptimize(points[0]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_CurvePolygonPointByPoint)->ArgName("rational")->Arg(0)->Arg(1);

void BM_SurfaceNetBatch(benchmark::State& state)
{
    const QEL_Surface3d_ptr surface = bicubic20(state.range(0) != 0);
    const QEL_ListOfDouble u = grid(100), v = grid(100);
    MatrixOfQEL_3dPoint net;
    countAllocations(state, [&] {
        QEL_ConstructionUtils::evalNet(surface, u, v, net);
        benchmark::DoNotOptimize(net(0, 0));
    });
    // The grid has 100 x 100 = 10,000 points; this number has to follow any change to the sizes of
    // u and v.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_SurfaceNetBatch)->ArgName("rational")->Arg(0)->Arg(1);

void BM_SurfaceNetPointByPoint(benchmark::State& state)
{
    const QEL_Surface3d_ptr surface = bicubic20(state.range(0) != 0);
    const QEL_ListOfDouble u = grid(100), v = grid(100);
    // Given its full size up front, the counterpart of the warm-up run in the batch case.
    MatrixOfQEL_3dPoint net(100, 100);
    for (auto _ : state) {
        for (size_t i = 0; i < 100; ++i)
            for (size_t j = 0; j < 100; ++j)
                net(i, j) = surface->getPointAt(u[i], v[j], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        benchmark::DoNotOptimize(net(0, 0));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_SurfaceNetPointByPoint)->ArgName("rational")->Arg(0)->Arg(1);

// The customary sampling of a long curve with points: fit knot vector, refinement, batch.
void BM_CurveDiscretization(benchmark::State& state)
{
    // Only the form without weights is sampled here; the benchmark argument is the limit nMax
    // instead.
    const QEL_Curve3d_ptr curve = longCubic(false);
    QEL_ListOfDouble t;
    ListOfQEL_3dPoint points;
    const size_t nMax = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        QEL_ConstructionUtils::getDiscretization(curve, t, points, nullptr, QEL_ConstructionUtils::MinSize,
                                                 QEL_ConstructionUtils::MinDivide, nMax);
        benchmark::DoNotOptimize(points[0]);
    }
    // Read after the loop, so it shows the size of t left by the last iteration. Compare times for
    // different nMax together with this count, as the amount of output may differ.
    state.counters["samples"] = static_cast<double>(t.size());
}
BENCHMARK(BM_CurveDiscretization)->ArgName("nMax")->Arg(0)->Arg(400);

} // namespace
