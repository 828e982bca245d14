/*
 * Times the construction helpers that fill in, merge or extend NURBS control nets. Two builders
 * supply smooth, non-flat input whose size and rationality come from the benchmark arguments. The
 * helpers that change their argument work on one object allocated before the loop, which is reset
 * from an untouched original at the start of each iteration. Without that reset, every pass after
 * the first would work on the output of the one before.
 */
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Completion, frame transport, merging and extension on the sizes the alignment, smoothing and
// blend code hands them: cubic curves and bicubic nets of a few to a few dozen control points.
// Every iteration works on a fresh copy, so the copy is part of each figure.

namespace {

QEL_KnotVector uniform(size_t p, size_t n) { return QEL_KnotVector(p, n, QEL_Interval(0.0, 1.0), true); }

// The weights, when used, stay between 0.95 and 1.05: positive, yet not constant, so the rational
// path has real work to do.
QEL_NurbsCurve3d_ptr wavyCurve(size_t n, bool rational)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(uniform(3, n), rational));
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        c->setControlPoint(i, QEL_3dPoint(x, std::sin(x), std::cos(0.5 * x)));
        if (rational)
            c->setControlWeight(i, 1.0 + 0.05 * std::sin(x));
    }
    return c;
}

// Both directions share the same uniform cubic knots, so the net is square with n * n control
// points.
QEL_NurbsSurface3d_ptr wavySurface(size_t n, bool rational)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(uniform(3, n), uniform(3, n), rational));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const double x = static_cast<double>(i), y = static_cast<double>(j);
            s->setControlPoint(i, j, QEL_3dPoint(x, y, std::sin(0.7 * x) * std::cos(0.4 * y)));
            if (rational)
                s->setControlWeight(i, j, 1.0 + 0.05 * std::cos(x + y));
        }
    return s;
}

// range(0): control points; range(1): prescribed per end; range(2): rational.
void BM_CompleteCurve(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    // The same number is prescribed at both ends, so n - 2 * count points are left to compute: 2
    // of 8 for count 3, but 30 of 32 for count 1.
    const size_t counts[2] = {static_cast<size_t>(state.range(1)), static_cast<size_t>(state.range(1))};
    const QEL_NurbsCurve3d_ptr original = wavyCurve(n, state.range(2) != 0);
    QEL_NurbsCurve3d_ptr c;
    // Copying the curve, not the handle, gives c its own control points; otherwise the call would
    // alter original as well.
    c.Create(new QEL_NurbsCurve3d(*original));
    for (auto _ : state) {
        *c = *original;
        benchmark::DoNotOptimize(QEL_ConstructionUtils::completeCurve(c, counts, false));
    }
}
BENCHMARK(BM_CompleteCurve)->ArgNames({"n", "count", "rational"})->ArgsProduct({{8, 32}, {1, 3}, {0, 1}});

void BM_CompleteBezierFill(benchmark::State& state)
{
    // One span: the free points are written directly.
    const QEL_NurbsCurve3d_ptr original = wavyCurve(static_cast<size_t>(state.range(0)), false);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(*original));
    // Three of the four control points are prescribed, two at one end and one at the other, which
    // leaves a single free point.
    const size_t counts[2] = {2, 1};
    for (auto _ : state) {
        *c = *original;
        benchmark::DoNotOptimize(QEL_ConstructionUtils::completeCurve(c, counts, true));
    }
}
BENCHMARK(BM_CompleteBezierFill)->Arg(4);

// The Boolean sum of row and column completions; range(1): prescribed rows per side.
void BM_CompleteSurface(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    // Used for both parameter directions, so the free block has (n - 2 * count) points each way: 2
    // * 2 of 36 for n = 6 and count 2, and 14 * 14 of 256 for n = 16 and count 1.
    const size_t counts[2] = {static_cast<size_t>(state.range(1)), static_cast<size_t>(state.range(1))};
    const QEL_NurbsSurface3d_ptr original = wavySurface(n, false);
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(*original));
    for (auto _ : state) {
        *s = *original;
        benchmark::DoNotOptimize(QEL_ConstructionUtils::completeSurface(s, counts, counts, true, true));
    }
    // Counts the whole net, prescribed points included, so the rate is per control point of the
    // surface and not per computed point.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n * n));
}
BENCHMARK(BM_CompleteSurface)->ArgNames({"n", "count"})->ArgsProduct({{6, 16}, {1, 2}});

void BM_FrameTransport(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const bool netDifferences = state.range(1) != 0;
    // Always rational here, so the weights take part in both variants of the transport.
    const QEL_NurbsSurface3d_ptr original = wavySurface(n, true);
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(*original));
    for (auto _ : state) {
        *s = *original;
        benchmark::DoNotOptimize(
            QEL_ConstructionUtils::completeSurface(QEL_PARAM_U, QEL_CURVE_BOTH_ENDS, s, 3, netDifferences, false));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n * n));
}
BENCHMARK(BM_FrameTransport)->ArgNames({"n", "netDifferences"})->ArgsProduct({{6, 16}, {0, 1}});

void BM_MergeSurface(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    // Three separate surfaces with equal degrees, knots and points. The loop passes them in again
    // on each iteration without resetting them, so unlike the other figures this one includes no
    // copy made by the loop.
    const QEL_NurbsSurface3d_ptr a = wavySurface(n, true), b = wavySurface(n, true), c = wavySurface(n, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(QEL_ConstructionUtils::mergeSurface(0.3, a, b, c));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n * n));
}
BENCHMARK(BM_MergeSurface)->Arg(6)->Arg(32);

void BM_ExtendSurface(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    // The non-rational and rational cases differ only in the weights; the control points are the
    // same.
    const QEL_NurbsSurface3d_ptr original = wavySurface(n, state.range(1) != 0);
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(*original));
    for (auto _ : state) {
        *s = *original;
        benchmark::DoNotOptimize(QEL_ConstructionUtils::extendSurface(s, 0.5));
    }
}
BENCHMARK(BM_ExtendSurface)->ArgNames({"n", "rational"})->ArgsProduct({{6, 16}, {0, 1}});

} // namespace
