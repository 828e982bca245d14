#include "qel/curves/CompositeCurve.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// Evaluation of a chain of 1,000 cubic segments at random parameters against evaluating the
// owning segment directly: the price of the segment lookup. The chain caches nothing, so every
// evaluation tests the validity of all segments and scans the junctions.

namespace {

struct Chain {
    QEL_CompositeCurve3d_ptr chain;
    std::vector<QEL_Curve3d_ptr> segments;
    std::vector<double> t;
    std::vector<size_t> owner;
};

Chain makeChain(size_t n)
{
    Chain c;
    c.chain.Create(new QEL_CompositeCurve3d());
    for (size_t i = 0; i < n; ++i) {
        ListOfQEL_3dPoint points;
        const double x = static_cast<double>(i);
        for (int k = 0; k < 4; ++k)
            points.Append(QEL_3dPoint(x + k / 3.0, (k % 2) * 0.5, 0.1 * k));
        QEL_NurbsCurve3d_ptr segment;
        segment.Create(new QEL_NurbsCurve3d());
        segment->createBezierCurve(points, QEL_Interval(x, x + 1));
        c.chain->append(segment, false, false, 1.0);
        c.segments.push_back(segment);
    }
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> pick(0.0, static_cast<double>(n));
    for (int k = 0; k < 4096; ++k) {
        const double t = pick(rng);
        c.t.push_back(t);
        c.owner.push_back(c.chain->getSegmentIndexForParameter(t, QEL_LIMIT_FROM_BELOW));
    }
    return c;
}

void BM_CompositeEvaluate(benchmark::State& state)
{
    const Chain c = makeChain(static_cast<size_t>(state.range(0)));
    double out[6];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.chain->evaluate3d(c.t[i], out, 1, QEL_LIMIT_FROM_BELOW));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CompositeEvaluate)->ArgName("segments")->Arg(10)->Arg(1000);

void BM_OwningSegmentEvaluate(benchmark::State& state)
{
    const Chain c = makeChain(static_cast<size_t>(state.range(0)));
    double out[6];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.segments[c.owner[i]]->evaluate3d(c.t[i], out, 1, QEL_LIMIT_FROM_BELOW));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_OwningSegmentEvaluate)->ArgName("segments")->Arg(10)->Arg(1000);

// The junction analysis of a whole chain: every junction evaluated from both sides up to the
// second derivative and compared, geometrically (through the adapted derivatives) or plainly.
void BM_CompositeInnerDiscontinuities(benchmark::State& state)
{
    const Chain c = makeChain(static_cast<size_t>(state.range(0)));
    const bool geometric = state.range(1) != 0;
    QEL_ListOfDouble breaks;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.chain->getInnerDiscontinuities(breaks, 2, false, geometric));
        benchmark::DoNotOptimize(breaks.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CompositeInnerDiscontinuities)->ArgNames({"segments", "geometric"})->Args({10, 0})->Args({1000, 0})->Args({1000, 1});

// Continuity at a parameter: two segment lookups and the owner's answer.
void BM_CompositeContinuityAt(benchmark::State& state)
{
    const Chain c = makeChain(static_cast<size_t>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.chain->getContinuityAt(c.t[i]));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CompositeContinuityAt)->ArgName("segments")->Arg(10)->Arg(1000);

} // namespace
