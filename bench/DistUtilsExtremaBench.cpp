#include "qel/utils/DistUtils.h"

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

// The exact box of a cubic 2D curve of 20 control points (the inside test of curves on surfaces)
// against the box of 10^4 samples of it (brute force) in the same run; the counter "gap" is how
// far the brute-force box falls inside the exact one (largest over its four sides). And the
// adjacency of two samplings (200 points each) of one cubic space curve.

namespace {

QEL_Curve2d_ptr const& planarCurve()
{
    static const QEL_Curve2d_ptr curve = [] {
        const size_t n = 20;
        QEL_NurbsCurve2d_ptr c;
        c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true), false));
        for (size_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(i);
            c->setControlPoint(i, QEL_2dPoint(x + 0.8 * std::sin(1.9 * x), std::sin(0.7 * x) + 0.4 * std::cos(2.3 * x)));
        }
        return QEL_Curve2d_ptr(c);
    }();
    return curve;
}

QEL_BoundingBox2d sampledBox(QEL_Curve2d_ptr const& curve, size_t n)
{
    QEL_BoundingBox2d box;
    const QEL_Interval d = curve->getDomain();
    QEL_2dPoint p;
    for (size_t i = 0; i < n; ++i)
        if (curve->evalPointAt(d.getValueAtBarycentricCoordinate(static_cast<double>(i) / static_cast<double>(n - 1)),
                               p))
            box.expandBy(p);
    return box;
}

double gap(QEL_BoundingBox2d const& exact, QEL_BoundingBox2d const& sampled)
{
    double g = 0.0;
    for (size_t c = 0; c < 2; ++c) {
        g = std::max(g, sampled.getMinCorner()[c] - exact.getMinCorner()[c]);
        g = std::max(g, exact.getMaxCorner()[c] - sampled.getMaxCorner()[c]);
    }
    return g;
}

void ExactBoxOfCubic2d(benchmark::State& state)
{
    QEL_Curve2d_ptr const& curve = planarCurve();
    QEL_BoundingBox2d box;
    for (auto _ : state) {
        QEL_DistUtils::evalBoundingBox(curve, box);
        benchmark::DoNotOptimize(box);
    }
    state.counters["gap"] = gap(box, sampledBox(curve, 10000));
}
BENCHMARK(ExactBoxOfCubic2d);

void SampledBoxOfCubic2dBruteForce(benchmark::State& state)
{
    QEL_Curve2d_ptr const& curve = planarCurve();
    QEL_BoundingBox2d box;
    for (auto _ : state) {
        box = sampledBox(curve, 10000);
        benchmark::DoNotOptimize(box);
    }
    QEL_BoundingBox2d exact;
    QEL_DistUtils::evalBoundingBox(curve, exact);
    state.counters["gap"] = gap(exact, box);
}
BENCHMARK(SampledBoxOfCubic2dBruteForce);

void AdjacencyOfTwoSamplings(benchmark::State& state)
{
    const size_t n = 20;
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        c->setControlPoint(i, QEL_3dPoint(x, std::sin(0.7 * x), 0.3 * std::cos(0.4 * x)));
    }
    const QEL_Curve3d_ptr curve(c);
    QEL_ListOfDouble ta, tb;
    ListOfQEL_3dPoint pa, pb;
    QEL_ConstructionUtils::getDiscretization(curve, ta, pa, nullptr, 200, 0, 0);
    // The second sampling shifted by half a step.
    const QEL_Interval d = curve->getDomain();
    for (size_t i = 0; i < 200; ++i) {
        const double t = d.getValueAtBarycentricCoordinate((static_cast<double>(i) + 0.5) / 200.0);
        tb.Append(t);
        pb.Append(curve->getPointAt(t));
    }
    bool adjacent = false;
    for (auto _ : state) {
        adjacent = QEL_DistUtils::areAdjacent(curve, curve, false, 1e-3, ta, tb, pa, pb);
        benchmark::DoNotOptimize(adjacent);
    }
    state.counters["adjacent"] = adjacent ? 1.0 : 0.0;
}
BENCHMARK(AdjacencyOfTwoSamplings);

} // namespace
