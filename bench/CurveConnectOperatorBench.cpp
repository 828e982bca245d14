/*
 * Times joining loose curves into chains and grouping crossing lines into catenas. Two cases chain
 * the same shuffled segments, one through the connect operator and one by a greedy scan over plain
 * arrays, and each fails unless everything ends up in one chain. The scan grows a chain at both
 * ends, removing each segment it takes, until the chain closes, no segment is left or none fits.
 * The grid case works on fresh clones of its lines.
 */
#include "AllocationCounter.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dConnectOperator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Chain building scans every remaining curve end at every growth step, so it is quadratic in the
// number of curves; the figure to watch is its factor over the bare scan of precomputed end points
// below (same greedy rule, plain arrays). Catenas compare every pair of curves.

namespace {

constexpr std::size_t kSegments = 2000;

// The segments of one wavy polyline, shuffled, every third one drawn backwards.
std::vector<QEL_Curve3d_ptr> polylineSegments()
{
    // Vertices advance by 0.01 in x, so no segment is shorter than that, and the direction turns
    // by less than 0.007 radians from one segment to the next, far below the scan's angle limit.
    std::vector<QEL_3dPoint> vertices;
    for (std::size_t k = 0; k <= kSegments; ++k) {
        const double x = 0.01 * static_cast<double>(k);
        vertices.push_back(QEL_3dPoint(x, 0.05 * std::sin(3.0 * x), 0.02 * std::cos(5.0 * x)));
    }
    std::vector<QEL_Curve3d_ptr> segments;
    // The fixed seed gives the same shuffled order in every run and for both chain cases, so their
    // times compare the same input.
    std::uint32_t state = 12345u;
    std::vector<std::size_t> order(kSegments);
    for (std::size_t k = 0; k < kSegments; ++k)
        order[k] = k;
    // Swaps each position, from the back, with one at or before it. The 32-bit unsigned arithmetic
    // wraps by definition, so the sequence is the same on every platform.
    for (std::size_t k = kSegments - 1; k > 0; --k) {
        state = state * 1664525u + 1013904223u;
        std::swap(order[k], order[state % (k + 1)]);
    }
    for (std::size_t k : order) {
        // k is the place along the polyline, not in the shuffled list: segment 3 runs from vertex
        // 4 to vertex 3.
        const bool backwards = k % 3 == 0;
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d(vertices[backwards ? k + 1 : k], vertices[backwards ? k : k + 1],
                                      QEL_Interval(0.0, 1.0)));
        segments.push_back(QEL_Curve3d_ptr(c));
    }
    return segments;
}

ListOfQEL_Curve3d_ptr listOf(std::vector<QEL_Curve3d_ptr> const& curves)
{
    ListOfQEL_Curve3d_ptr list(curves.size());
    for (auto const& c : curves)
        list.Append(c);
    return list;
}

// range(0): whether the chain is joined into one curve as well.
void BM_ChainShuffledSegments(benchmark::State& state)
{
    const std::vector<QEL_Curve3d_ptr> segments = polylineSegments();
    const ListOfQEL_Curve3d_ptr input = listOf(segments);
    QEL_Curve3dConnectOperator op;
    op.setConnectResult(state.range(0) != 0);
    op.setInputList(input);
    for (auto _ : state) {
        benchmark::DoNotOptimize(op.run());
        if (op.getResultCount() != 1)
            state.SkipWithError("the segments did not make one chain");
    }
}
BENCHMARK(BM_ChainShuffledSegments)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same greedy growth over precomputed end points and directions, without curve objects.
void BM_ChainShuffledSegmentsBareScan(benchmark::State& state)
{
    const std::vector<QEL_Curve3d_ptr> segments = polylineSegments();
    std::vector<QEL_3dPoint> starts0, ends0;
    std::vector<QEL_3dVector> startDirs0, endDirs0;
    for (auto const& c : segments) {
        QEL_3dPoint p;
        QEL_3dVector d;
        // Each end is evaluated from inside the domain, and both directions follow the segment's
        // own sense, which the angle tests below rely on.
        c->evalDeriv1At(0.0, p, d, QEL_LIMIT_FROM_ABOVE);
        starts0.push_back(p);
        startDirs0.push_back(d);
        c->evalDeriv1At(1.0, p, d, QEL_LIMIT_FROM_BELOW);
        ends0.push_back(p);
        endDirs0.push_back(d);
    }
    // Distances are compared squared, which saves the roots; the angle limit a is pi / 36, or five
    // degrees.
    const double d2 = 0.01 * 0.01;
    const double a = 0.08726646259971647;
    const double pi = 3.141592653589793;
    std::vector<QEL_3dPoint> starts, ends;
    std::vector<QEL_3dVector> startDirs, endDirs;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        // Growth erases entries, so every iteration needs new copies. The copying is timed, but
        // its allocations come before the counter is read.
        starts = starts0;
        ends = ends0;
        startDirs = startDirs0;
        endDirs = endDirs0;
        const std::uint64_t before = bench_support::allocationCount();
        std::size_t n = starts.size();
        // The chain starts from the last segment of the list and may grow either way from there.
        std::size_t k = n - 1;
        QEL_3dPoint chainStart = starts[k], chainEnd = ends[k];
        QEL_3dVector startDir = startDirs[k], endDir = endDirs[k];
        std::size_t length = 1;
        for (;;) {
            // Removes the segment just taken from all four arrays, which must stay index-aligned.
            // Later entries move down, so k is meaningless until the next join sets it.
            starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(k));
            ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(k));
            startDirs.erase(startDirs.begin() + static_cast<std::ptrdiff_t>(k));
            endDirs.erase(endDirs.begin() + static_cast<std::ptrdiff_t>(k));
            n = starts.size();
            if (chainStart.DistSqr(chainEnd) <= d2 || n == 0)
                break;
            // Starting at the tolerance makes the one comparison do two jobs: rejecting ends too
            // far away and keeping the nearest. On equal distances the later candidate wins.
            double best = d2;
            int join = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const auto accept = [&](double dist, bool ok, int which) {
                    if (dist <= best && ok) {
                        best = dist;
                        join = which;
                        k = i;
                    }
                };
                // Joins 1 and 3 take a segment in its own sense, so the directions must nearly
                // agree. Joins 2 and 4 put start to start or end to end, where the segment has to
                // be reversed and the directions must be nearly opposite.
                accept(chainStart.DistSqr(ends[i]), startDir.Angle(endDirs[i]) <= a, 1);
                accept(chainStart.DistSqr(starts[i]), startDir.Angle(startDirs[i]) >= pi - a, 2);
                accept(chainEnd.DistSqr(starts[i]), endDir.Angle(startDirs[i]) <= a, 3);
                accept(chainEnd.DistSqr(ends[i]), endDir.Angle(endDirs[i]) >= pi - a, 4);
            }
            if (join == 0)
                break;
            // The chain's free end moves to the far end of the new segment. For a reversed segment
            // the direction is negated, so that both chain directions keep pointing from chain
            // start to chain end; otherwise the next angle test would pick the wrong sense.
            if (join == 1) {
                chainStart = starts[k];
                startDir = startDirs[k];
            } else if (join == 2) {
                chainStart = ends[k];
                startDir = -endDirs[k];
            } else if (join == 3) {
                chainEnd = ends[k];
                endDir = endDirs[k];
            } else {
                chainEnd = starts[k];
                endDir = -startDirs[k];
            }
            ++length;
        }
        allocations += bench_support::allocationCount() - before;
        if (length != kSegments)
            state.SkipWithError("the scan did not make one chain");
        benchmark::DoNotOptimize(length);
    }
    state.counters["allocations"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ChainShuffledSegmentsBareScan)->Unit(benchmark::kMillisecond);

// A grid of 100 by 100 crossing lines joined into catenas (the connected lines are the lines).
void BM_CatenasOfCrossingGrid(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<QEL_Curve3d_ptr> lines;
    for (std::size_t k = 0; k < n; ++k) {
        const double c = static_cast<double>(k);
        QEL_NurbsCurve3d_ptr h;
        // Lines overshoot the grid by half a step, so every crossing is inside both lines: for n =
        // 10 they run from -0.5 to 9.5 and cross at 0 to 9, 100 crossings in all.
        h.Create(new QEL_NurbsCurve3d(QEL_3dPoint(-0.5, c, 0), QEL_3dPoint(static_cast<double>(n) - 0.5, c, 0),
                                      QEL_Interval(0.0, 1.0)));
        QEL_NurbsCurve3d_ptr v;
        v.Create(new QEL_NurbsCurve3d(QEL_3dPoint(c, -0.5, 0), QEL_3dPoint(c, static_cast<double>(n) - 0.5, 0),
                                      QEL_Interval(0.0, 1.0)));
        lines.push_back(QEL_Curve3d_ptr(h));
        lines.push_back(QEL_Curve3d_ptr(v));
    }
    for (auto _ : state) {
        // Cloning and setup stay outside the timing, and each run gets curves that no earlier run
        // has touched. The clones and the operator are destroyed after timing resumes.
        state.PauseTiming();
        std::vector<QEL_Curve3d_ptr> copies;
        for (auto const& l : lines)
            copies.push_back(QEL_Curve3d_ptr(l->clone()));
        QEL_Curve3dConnectOperator op;
        op.setConcatenateChains(true);
        op.setInputList(listOf(copies));
        state.ResumeTiming();
        benchmark::DoNotOptimize(op.run());
        benchmark::DoNotOptimize(op.getResultCatenaCount());
    }
}
BENCHMARK(BM_CatenasOfCrossingGrid)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
