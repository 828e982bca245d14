/*
 * Times three queries on a surface point record filled beforehand with derivatives up to order
 * four: the normal, the principal curvatures with their directions, and the derivatives of the
 * normal along a curve. The records come from analytic surfaces, and no surface evaluation falls
 * into the timed loops.
 */
#include "qel/qel.h"
#include "support/AnalyticSurfaces.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
QEL_Surface3dPoint torusRecord(double v)
{
    const qel_test::SkewedTorus torus{3, 1, 0.7};
    const std::vector<double> data = qel_test::evaluationArray(torus, 0.3, v, 4);
    return QEL_Surface3dPoint(4, data.data(), QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
}
} // namespace

// Offsets, fillets and distance code ask every record for its normal.
static void BM_SurfacePointNormal(benchmark::State& state)
{
    // Regular torus point, or the degenerate table at a sphere pole.
    QEL_Surface3dPoint r = torusRecord(0.4);
    if (state.range(0) == 1) {
        // The second parameter is pi / 2, the pole; setData replaces the torus data in the same
        // record, so both cases time the same call.
        const std::vector<double> data = qel_test::evaluationArray(qel_test::Sphere{1.0}, 0.3, 1.5707963267948966, 4);
        r.setData(4, data.data(), QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.getNormal());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SurfacePointNormal)->Arg(0)->Arg(1);

// Curvature analysis evaluates principal curvatures and directions over whole grids.
static void BM_SurfacePointPrincipalCurvatures(benchmark::State& state)
{
    const QEL_Surface3dPoint r = torusRecord(0.4);
    double k1, k2;
    QEL_2dVector d1, d2;
    for (auto _ : state) {
        r.getPrincipalCurvaturesAndDirections(k1, d1, k2, d2);
        benchmark::DoNotOptimize(k1);
        benchmark::DoNotOptimize(d2);
    }
}
BENCHMARK(BM_SurfacePointPrincipalCurvatures);

static void BM_SurfacePointNormalDerivatives(benchmark::State& state)
{
    const QEL_Surface3dPoint r = torusRecord(0.4);
    // A parameter point with three derivatives, to go with the third normal derivative read from
    // out[3].
    const QEL_Curve2dPoint c(QEL_2dPoint(0.3, 0.4), QEL_2dVector(0.6, -0.8), QEL_2dVector(0.3, 0.5), QEL_2dVector(-0.4, 0.2));
    ListOfQEL_3dVector out;
    for (auto _ : state) {
        r.getNormalDerivatives(c, out);
        benchmark::DoNotOptimize(out[3]);
    }
}
BENCHMARK(BM_SurfacePointNormalDerivatives);
