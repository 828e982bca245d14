/*
 * Times small operations on points, vectors, intervals and boxes in tight loops. Three of the
 * benchmarks walk the same 1024 sample points. Results are gathered in a local value or passed on
 * directly, and handing them to the benchmark library keeps the compiler from dropping the work.
 */
#include "qel/math/3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Interval.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<QEL_3dPoint> samplePoints(size_t n)
{
    std::vector<QEL_3dPoint> points;
    points.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i);
        // x and y change linearly and z quadratically, so successive differences are never
        // parallel and the cross products taken of them do not vanish: each is about (0.0005,
        // 0.001, 0).
        points.emplace_back(t * 0.5, 1.0 - t * 0.25, t * t * 1e-3);
    }
    return points;
}

} // namespace

// Affine combination and length along a polygon: the inner loop of sampling and fitting code.
static void BM_3dVectorArithmetic(benchmark::State& state)
{
    const std::vector<QEL_3dPoint> points = samplePoints(1024);
    for (auto _ : state) {
        double sum = 0;
        for (size_t i = 1; i < points.size(); ++i) {
            const QEL_3dVector d = points[i] - points[i - 1];
            const QEL_3dPoint mid = points[i - 1] + 0.5 * d;
            sum += d.Length() + mid * d;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size() - 1));
}
BENCHMARK(BM_3dVectorArithmetic);

static void BM_3dVectorCrossNormalize(benchmark::State& state)
{
    const std::vector<QEL_3dPoint> points = samplePoints(1024);
    for (auto _ : state) {
        QEL_3dVector acc;
        // A normal needs three consecutive points, hence the start at 2 and the item count of size
        // - 2.
        for (size_t i = 2; i < points.size(); ++i) {
            QEL_3dVector n = CrossProduct(points[i] - points[i - 1], points[i - 1] - points[i - 2]);
            acc += n.normalize();
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size() - 2));
}
BENCHMARK(BM_3dVectorCrossNormalize);

static void BM_IntervalBarycentric(benchmark::State& state)
{
    const QEL_Interval range(2.0, -3.0);
    for (auto _ : state) {
        double sum = 0;
        // The coordinates are exact multiples of 1/1024 from 0 to 1023/1024, so the end at 1 is
        // not reached. The tolerance in the containment test leaves room for rounding.
        for (int i = 0; i < 1024; ++i) {
            const double t = range.getValueAtBarycentricCoordinate(i * (1.0 / 1024));
            sum += range.getBarycentricCoordinateOf(t) + (range.contains(t, 1e-9) ? 1.0 : 0.0);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_IntervalBarycentric);

static void BM_IntervalPrincipalValue(benchmark::State& state)
{
    const QEL_Interval period(0.0, 6.283185307179586);
    // Starts about 159,155 periods below zero and passes zero after some 81,000 steps, so long
    // runs cover both signs. The step is not a multiple of the period, so the position within it
    // keeps changing.
    double t = -1e6;
    for (auto _ : state) {
        benchmark::DoNotOptimize(period.getPrincipalValueOf(t));
        t += 12.345;
    }
}
BENCHMARK(BM_IntervalPrincipalValue);

// Growing a box point by point, as while sampling geometry.
static void BM_BoundingBox3dGrowth(benchmark::State& state)
{
    const std::vector<QEL_3dPoint> points = samplePoints(1024);
    for (auto _ : state) {
        // A new box for each pass: in one kept from the pass before, every point would already lie
        // inside and nothing would grow. Here each point extends it, as x and z rise and y falls.
        QEL_BoundingBox3d box;
        for (const QEL_3dPoint& p : points)
            box.expandBy(p);
        benchmark::DoNotOptimize(box);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_BoundingBox3dGrowth);
