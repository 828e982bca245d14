#include "qel/surfacecurves/CurveOverMesh.h"

#include "IndexedArrayMesh.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

// A curve over a flat grid of 224 x 224 cells, two triangles each (100,352 triangles): the
// preparation of the curve, 10^4 evaluations along it (each a local walk from the nearest
// sample), and the same 10^4 points found by brute-force closest points over all triangles (the
// test adapter's global answer).

namespace {

constexpr std::size_t CELLS = 224;
constexpr std::size_t EVALUATIONS = 10000;

QEL_MeshAdapter_ptr const& bigMesh()
{
    static const QEL_MeshAdapter_ptr mesh = indexedGrid(CELLS, CELLS, 1.0, 1.0, [](double, double) { return 0.0; });
    return mesh;
}

QEL_Curve3d_ptr baseCurve()
{
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_3dPoint(10.3, 20.7, 0.4), QEL_3dPoint(200.1, 150.6, 0.4), QEL_Interval(0, 1)));
    return c;
}

void BM_CurveOverMeshPreparation(benchmark::State& state)
{
    const QEL_MeshAdapter_ptr& mesh = bigMesh();
    for (auto _ : state) {
        QEL_CurveOverMesh c(baseCurve(), mesh, false, QEL_3dVector::Unset, 1.0, false, true);
        benchmark::DoNotOptimize(c.isValid());
    }
}
BENCHMARK(BM_CurveOverMeshPreparation)->Unit(benchmark::kMillisecond);

void BM_CurveOverMeshEvaluations(benchmark::State& state)
{
    const QEL_CurveOverMesh c(baseCurve(), bigMesh(), false, QEL_3dVector::Unset, 1.0, false, true);
    if (!c.isValid()) {
        state.SkipWithError("the curve did not prepare");
        return;
    }
    for (auto _ : state) {
        double sum = 0.0;
        for (std::size_t k = 0; k < EVALUATIONS; ++k)
            sum += c.getPointAt(static_cast<double>(k) / static_cast<double>(EVALUATIONS - 1)).x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * EVALUATIONS));
}
BENCHMARK(BM_CurveOverMeshEvaluations)->Unit(benchmark::kMillisecond);

void BM_CurveOverMeshBruteForce(benchmark::State& state)
{
    const QEL_MeshAdapter_ptr& mesh = bigMesh();
    const QEL_Curve3d_ptr base = baseCurve();
    // A hundredth of the points, each against every triangle; scale the time by 100.
    const std::size_t n = EVALUATIONS / 100;
    for (auto _ : state) {
        double sum = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            QEL_3dPoint foot;
            QEL_MeshAdapterParameter location;
            mesh->getClosestPoint(base->getPointAt(static_cast<double>(k) / static_cast<double>(n - 1)), foot,
                                  location);
            sum += foot.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_CurveOverMeshBruteForce)->Unit(benchmark::kMillisecond);

} // namespace
