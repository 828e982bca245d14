/*
 * Times finding the crossings of two planar NURBS cubics in two ways. Both benchmarks get their
 * curves from cubic() before the timed loop, so construction stays out of the measurement. One
 * passes the curves themselves to the intersection call; the other first samples each curve into
 * points with dense() and then tests segment against segment.
 */
#include "qel/utils/IntersectionUtils.h"

#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>

// Two cubics of 50 spans that cross 20 times (a wave and a straight line): the subdivision of
// the curves against all-pairs segment tests of dense polylines of both (the counter "found"
// shows the crossings of each).

namespace {

constexpr std::size_t SPANS = 50;
constexpr std::size_t DENSE = 2000;

QEL_NurbsCurve2d_ptr cubic(bool wave)
{
    const std::size_t count = SPANS + 3;
    ListOfQEL_2dPoint points;
    for (std::size_t i = 0; i < count; ++i) {
        // Starting at -0.5 keeps the crossings off the ends: x runs from -0.5 to about 62.33, and
        // in that range sin(x) is zero at 0, pi, 2 pi and so on up to 19 pi (59.69), which is 20
        // places.
        const double x = -0.5 + 20.0 * 3.14159265358979323846 * static_cast<double>(i) / static_cast<double>(count - 1);
        points.Append(QEL_2dPoint(x, wave ? std::sin(x) : 0.0));
    }
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, count, QEL_Interval(0, 1), true), &points, nullptr));
    return c;
}

ListOfQEL_2dPoint dense(QEL_NurbsCurve2d_ptr const& curve)
{
    ListOfQEL_2dPoint points;
    // Both ends are sampled, so 2000 steps give 2001 points and 2000 segments.
    for (std::size_t i = 0; i <= DENSE; ++i)
        points.Append(curve->getPointAt(static_cast<double>(i) / static_cast<double>(DENSE)));
    return points;
}

void BM_IntersectCubics(benchmark::State& state)
{
    const QEL_NurbsCurve2d_ptr a = cubic(true), b = cubic(false);
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble u, v;
    for (auto _ : state) {
        QEL_IntersectionUtils::intersection(a, b, points, u, v);
        benchmark::DoNotOptimize(points.size());
    }
    state.counters["found"] = static_cast<double>(points.size());
}
BENCHMARK(BM_IntersectCubics)->Unit(benchmark::kMillisecond);

void BM_IntersectDensePolylinesAllPairs(benchmark::State& state)
{
    const ListOfQEL_2dPoint a = dense(cubic(true)), b = dense(cubic(false));
    std::size_t found = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the counter shows one pass of 2000 x 2000 = 4 million
        // segment tests and not a running total.
        found = 0;
        QEL_2dPoint x;
        for (std::size_t i = 0; i + 1 < a.size(); ++i)
            for (std::size_t j = 0; j + 1 < b.size(); ++j)
                found += QEL_IntersectionUtils::intersection(a[i], a[i + 1], b[j], b[j + 1], false, x) ==
                         QEL_IntersectionUtils::CrossingPoint;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_IntersectDensePolylinesAllPairs)->Unit(benchmark::kMillisecond);

} // namespace
