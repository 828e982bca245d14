/*
 * Compares derived curves with the plain curves they are built on. Each case passes run a small
 * lambda that evaluates one curve of a shared fixture, and run supplies the parameter, the output
 * buffer and the depth taken from the benchmark argument. The fixture is built on first use and
 * then stays unchanged, so the cases can run in any order.
 */
#include "AllocationCounter.h"
#include "qel/curves/CurveOnCurve3d.h"
#include "qel/curves/OffsetCurve2d.h"
#include "qel/curves/OffsetCurve3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

// The planar and spatial offset curves and the space curve on a curve over a cubic NURBS curve
// with four spans, each beside its base or carrier evaluated alone, at depths 0, 2 and 4. Every
// case counts the heap allocations of its loop: up to depth 4 there must be none.
namespace {

// The offset curves and the curve on a curve are constructed from the base pointers, so the bases
// and g must be created before them.
struct Setup {
    QEL_Curve2d_ptr base2d;
    QEL_Curve3d_ptr base3d;
    QEL_Curve1d_ptr g;
    QEL_OffsetCurve2d_ptr offset2d;
    QEL_OffsetCurve3d_ptr offset3d;
    QEL_CurveOnCurve3d_ptr onCurve;

    Setup()
    {
        QEL_ListOfDouble knots;
        // End knots are repeated three times, the degree, not four. Seven control points of degree
        // 3 thus need 7 + 3 - 1 = 9 knots.
        for (double k : {0.0, 0.0, 0.0, 0.25, 0.5, 0.75, 1.0, 1.0, 1.0})
            knots.Append(k);
        const QEL_KnotVector kv(3, knots);
        ListOfQEL_2dPoint p2;
        ListOfQEL_3dPoint p3;
        const double xy[7][2] = {{0, 0}, {1, 2}, {2, -1}, {3, 1}, {4, 0}, {5, 2}, {6, 1}};
        for (int i = 0; i < 7; ++i) {
            p2.Append(QEL_2dPoint(xy[i][0], xy[i][1]));
            // The heights come to 0, 0.3, 1.2, 0, 1.2, 3 and 0, which keeps the spatial curve out
            // of any one plane.
            p3.Append(QEL_3dPoint(xy[i][0], xy[i][1], 0.3 * i * (i % 3)));
        }
        base2d.Create(new QEL_NurbsCurve2d(kv, &p2, nullptr));
        base3d.Create(new QEL_NurbsCurve3d(kv, &p3, nullptr));
        QEL_ListOfDouble values;
        // Values between 0 and 1 keep g within the parameter range of base3d, on which it is
        // composed.
        for (double v : {0.0, 0.2, 0.7, 1.0})
            values.Append(v);
        g.Create(new QEL_NurbsCurve1d(QEL_KnotVector(3, QEL_Interval(0, 1)), &values, nullptr));
        offset2d.Create(new QEL_OffsetCurve2d(base2d, 0.4));
        offset3d.Create(new QEL_OffsetCurve3d(base3d, 0.4, QEL_3dVector(0.2, 0.1, 1)));
        onCurve.Create(new QEL_CurveOnCurve3d(g, base3d));
    }
};

Setup const& setup()
{
    // Built by the first call only; later calls return the same object.
    static const Setup s;
    return s;
}

template <class Evaluate>
void run(benchmark::State& state, Evaluate&& evaluate)
{
    const std::size_t depth = static_cast<std::size_t>(state.range(0));
    // Room for the point and four derivatives of three coordinates each. A depth above 4 would
    // write past the end.
    double out[3 * 5];
    double t = 0.0005;
    // This untimed call triggers the construction of the fixture, whose allocations would
    // otherwise be counted against the loop.
    evaluate(t, out, depth);
    const std::uint64_t before = bench_support::allocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate(t, out, depth));
        benchmark::DoNotOptimize(out);
        // Walks through 0.0005, 0.0015 and so on to 0.9995, then starts again. The half-step start
        // keeps the samples off the ends and the inner knots, such as 0.25 between 0.2495 and
        // 0.2505.
        t = t < 0.999 ? t + 0.001 : 0.0005;
    }
    const std::uint64_t allocations = bench_support::allocationCount() - before;
    state.counters["allocs"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("heap allocation inside the evaluation loop");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_OffsetCurve2dEvaluate(benchmark::State& state)
{
    run(state, [](double t, double* out, std::size_t n) {
        return setup().offset2d->evaluate2d(t, out, n, QEL_LIMIT_FROM_BELOW);
    });
}
BENCHMARK(BM_OffsetCurve2dEvaluate)->Arg(0)->Arg(2)->Arg(4);

// Set against the offset case at the same depth, this shows what the offset itself adds.
void BM_OffsetCurve2dBaseAlone(benchmark::State& state)
{
    run(state, [](double t, double* out, std::size_t n) {
        return setup().base2d->evaluate2d(t, out, n, QEL_LIMIT_FROM_BELOW);
    });
}
BENCHMARK(BM_OffsetCurve2dBaseAlone)->Arg(0)->Arg(2)->Arg(4);

void BM_OffsetCurve3dEvaluate(benchmark::State& state)
{
    run(state, [](double t, double* out, std::size_t n) {
        return setup().offset3d->evaluate3d(t, out, n, QEL_LIMIT_FROM_BELOW);
    });
}
BENCHMARK(BM_OffsetCurve3dEvaluate)->Arg(0)->Arg(2)->Arg(4);

void BM_OffsetCurve3dPointPair(benchmark::State& state)
{
    // The depth is ignored here, but run still reads range(0), so the case needs its Arg(0).
    run(state, [](double t, double* out, std::size_t) {
        QEL_3dPoint base, offset;
        const bool ok = setup().offset3d->evalPointPairAt(t, base, offset);
        // Summing one coordinate of each point into the observed buffer makes both results count
        // as used.
        out[0] = base.x + offset.x;
        return ok;
    });
}
BENCHMARK(BM_OffsetCurve3dPointPair)->Arg(0);

void BM_CurveOnCurve3dEvaluate(benchmark::State& state)
{
    run(state, [](double t, double* out, std::size_t n) {
        return setup().onCurve->evaluate3d(t, out, n, QEL_LIMIT_FROM_BELOW);
    });
}
BENCHMARK(BM_CurveOnCurve3dEvaluate)->Arg(0)->Arg(2)->Arg(4);

// The base of both spatial kinds: the offset curve's base and the curve on a curve's carrier.
void BM_Curve3dBaseAlone(benchmark::State& state)
{
    run(state, [](double t, double* out, std::size_t n) {
        return setup().base3d->evaluate3d(t, out, n, QEL_LIMIT_FROM_BELOW);
    });
}
BENCHMARK(BM_Curve3dBaseAlone)->Arg(0)->Arg(2)->Arg(4);

} // namespace
