/*
 * Times how derivative data up to order four moves between parametrisations of a surface.
 * Composing a torus record with a parameter map gives a second record of the same surface, and
 * getImage goes back from two such records to the map. The other benchmarks time the image of a
 * single vector and the G4 deviation between a record and its reparametrised copy. All inputs are
 * built before the loops, so only the query is timed.
 */
#include "qel/qel.h"
#include "support/AnalyticSurfaces.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
QEL_Surface3dPoint torusPoint()
{
    const qel_test::SkewedTorus torus{3, 1, 0.7};
    const std::vector<double> data = qel_test::evaluationArray(torus, 0.3, 0.4, 4);
    return QEL_Surface3dPoint(4, data.data(), QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
}

QEL_Surface2dPoint someMap()
{
    // One position, then two first, three second, four third and five fourth derivatives. The
    // first ones have determinant 0.8 * 1.1 - 0.3 * (-0.2) = 0.94, not zero, so the map can be
    // inverted locally.
    return QEL_Surface2dPoint(QEL_2dPoint::Origin, QEL_2dVector(0.8, 0.3), QEL_2dVector(-0.2, 1.1),
                              QEL_2dVector(0.1, 0.0), QEL_2dVector(0.0, 0.2), QEL_2dVector(-0.1, 0.1),
                              QEL_2dVector(0.05, 0.0), QEL_2dVector(0.0, 0.1), QEL_2dVector(0.2, 0.0),
                              QEL_2dVector(0.0, -0.1), QEL_2dVector(0.1, 0.1), QEL_2dVector(0.0, 0.3),
                              QEL_2dVector(-0.2, 0.0), QEL_2dVector(0.0, 0.0), QEL_2dVector(0.3, -0.1));
}
} // namespace

// Surfaces over surfaces, strips and faces move derivative data between parametrisations at
// every evaluation: the full fourth-order chain rule.
static void BM_SurfacePointChainRule(benchmark::State& state)
{
    const QEL_Surface3dPoint base = torusPoint();
    const QEL_Surface2dPoint map = someMap();
    for (auto _ : state) {
        benchmark::DoNotOptimize(base.getSurfacePoint(map));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SurfacePointChainRule);

// The inverse: the parameter map of another record, order by order.
static void BM_SurfacePointImageOfRecord(benchmark::State& state)
{
    const QEL_Surface3dPoint base = torusPoint();
    // Made from base by a known map, so there is a map for getImage to find.
    const QEL_Surface3dPoint other = base.getSurfacePoint(someMap());
    for (auto _ : state) {
        benchmark::DoNotOptimize(base.getImage(other));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SurfacePointImageOfRecord);

// Image of a tangent vector, regular (0) and at a sphere pole (1).
static void BM_SurfacePointImageOfVector(benchmark::State& state)
{
    QEL_Surface3dPoint r = torusPoint();
    if (state.range(0) == 1) {
        // At the pole the first partials do not span the tangent plane, so they cannot simply be
        // inverted for the image.
        const std::vector<double> data = qel_test::evaluationArray(qel_test::Sphere{1.0}, 0.3, 1.5707963267948966, 4);
        r.setData(4, data.data(), QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW);
    }
    const QEL_3dVector v(0.01, 0.02, 0.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.getImage(v));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SurfacePointImageOfVector)->Arg(0)->Arg(1);

// Topologies rate every joint with the continuity measures.
static void BM_DeviationG4OfSurfacePoints(benchmark::State& state)
{
    const QEL_Surface3dPoint a = torusPoint();
    // Both records describe the same surface point in different parameters, so their partials
    // differ but the shape does not.
    const QEL_Surface3dPoint b = a.getSurfacePoint(someMap());
    const QEL_3dVector d(0.3, 0.1, 0.2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(QEL_Deviation::G4(a, b, d));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DeviationG4OfSurfacePoints);
