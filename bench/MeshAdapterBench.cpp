/*
 * Times two line queries on a mesh of about 10^5 faces, one returning a single hit and the other
 * filling lists of hits. Both cases shoot the same line and run once on triangles (argument 1) and
 * once on quads (argument 0). The mesh is built before the timed loop, so only the query is
 * measured.
 */
#include <benchmark/benchmark.h>

#include "support/ArrayMeshAdapter.h"

namespace {

// About 10^5 faces: a 224 x 224 grid of cells, each two triangles, or a 317 x 317 grid of quads.
QEL_TestArrayMesh_ptr benchMesh(bool triangles)
{
    QEL_TestArrayMesh_ptr mesh;
    mesh.Create(triangles ? QEL_TestArrayMesh::grid(224, 224, 1.0, true) : QEL_TestArrayMesh::grid(317, 317, 1.0, false));
    return mesh;
}

void BM_MeshNearestLineIntersection(benchmark::State& state)
{
    const QEL_TestArrayMesh_ptr mesh = benchMesh(state.range(0) != 0);
    const QEL_3dPoint p(100.3, 100.6, 5.0);
    const QEL_3dVector d(0.01, 0.02, -1.0);
    for (auto _ : state) {
        QEL_3dPoint hit;
        double t;
        QEL_MeshAdapterParameter location;
        benchmark::DoNotOptimize(mesh->getLineIntersection(p, d, hit, t, location, true, false));
        benchmark::DoNotOptimize(t);
    }
    // Counting faces as items keeps the two meshes comparable although their sizes differ: 2 * 224
    // * 224 = 100352 triangles against 317 * 317 = 100489 quads.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * mesh->getFaceCount()));
}
BENCHMARK(BM_MeshNearestLineIntersection)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_MeshAllLineIntersections(benchmark::State& state)
{
    const QEL_TestArrayMesh_ptr mesh = benchMesh(state.range(0) != 0);
    const QEL_3dPoint p(100.3, 100.6, 5.0);
    const QEL_3dVector d(0.01, 0.02, -1.0);
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble params;
    ListOfQEL_MeshAdapterParameter locations;
    for (auto _ : state)
        benchmark::DoNotOptimize(mesh->getLineIntersections(p, d, points, params, locations, false));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * mesh->getFaceCount()));
}
BENCHMARK(BM_MeshAllLineIntersections)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
