/*
 * Times the building of a quad mesh from an n x n point matrix, the same grid connected by hand
 * through index arrays, and a query for the faces around each vertex. The cases share one point
 * generator, so both builds see identical input at equal n.
 */
#include <benchmark/benchmark.h>

#include "qel/mesh/Mesh.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

MatrixOfQEL_3dPoint benchGrid(size_t n)
{
    MatrixOfQEL_3dPoint points(n, n);
    // Heights cycle through 0 to 0.10 in steps of 0.01, which keeps the grid from being flat: r =
    // 1, c = 2 gives 13 % 11 = 2, so z = 0.02.
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c)
            points(r, c) = QEL_3dPoint(double(c), double(r), 0.01 * double((r * 7 + c * 3) % 11));
    return points;
}

void BM_MeshFromMatrix(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const MatrixOfQEL_3dPoint points = benchGrid(n);
    for (auto _ : state) {
        // The mesh is also destroyed within the iteration, so its teardown is timed too.
        QEL_Mesh mesh(points);
        benchmark::DoNotOptimize(mesh.getBorderEdgeCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (n - 1) * (n - 1)));
}
BENCHMARK(BM_MeshFromMatrix)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same quad grid as plain index arrays, with opposites found through a hash map of edges:
// the yardstick for the half-edge build.
void BM_IndexArrayQuadGrid(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const MatrixOfQEL_3dPoint points = benchGrid(n);
    for (auto _ : state) {
        std::vector<float> positions;
        positions.reserve(3 * points.size());
        for (size_t k = 0; k < points.size(); ++k) {
            positions.push_back(float(points[k].X()));
            positions.push_back(float(points[k].Y()));
            positions.push_back(float(points[k].Z()));
        }
        const size_t quads = (n - 1) * (n - 1);
        std::vector<uint32_t> corners;
        corners.reserve(4 * quads);
        for (size_t r = 1; r < n; ++r) {
            for (size_t c = 1; c < n; ++c) {
                // Each quad winds the same way, so neighbours run along their shared edge in
                // opposite directions, which the twin lookup relies on. With n = 250 the first
                // quad is 0, 250, 251, 1 and the second 1, 251, 252, 2.
                corners.push_back(uint32_t((r - 1) * n + c - 1));
                corners.push_back(uint32_t(r * n + c - 1));
                corners.push_back(uint32_t(r * n + c));
                corners.push_back(uint32_t((r - 1) * n + c));
            }
        }
        // UINT32_MAX means no opposite and remains on the border edges.
        std::vector<uint32_t> opposite(corners.size(), UINT32_MAX);
        std::unordered_map<uint64_t, uint32_t> edges;
        edges.reserve(corners.size());
        for (size_t q = 0; q < quads; ++q) {
            for (size_t i = 0; i < 4; ++i) {
                const uint64_t from = corners[4 * q + i], to = corners[4 * q + (i + 1) % 4];
                // A key packs the start vertex above the end vertex, hence the 64-bit operands;
                // the search uses the reversed edge. With n = 250, slot 2 stores 251 to 1, then
                // slot 4 (1 to 251) finds it and the two are linked.
                const auto twin = edges.find((to << 32) | from);
                const uint32_t self = uint32_t(4 * q + i);
                if (twin != edges.end()) {
                    opposite[self] = twin->second;
                    opposite[twin->second] = self;
                } else {
                    edges.emplace((from << 32) | to, self);
                }
            }
        }
        benchmark::DoNotOptimize(opposite.data());
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (n - 1) * (n - 1)));
}
BENCHMARK(BM_IndexArrayQuadGrid)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_MeshAdjacentFacesOfEveryVertex(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    QEL_Mesh mesh(benchGrid(n));
    const size_t count = mesh.getVertexCount(true);
    ListOfQEL_MeshFaceHandle faces;
    for (auto _ : state) {
        size_t total = 0;
        QEL_MeshVertexHandle v;
        for (size_t i = 0; i < count; ++i) {
            mesh.getVertexHandle(i, v);
            mesh.getAdjacentFaces(v, faces);
            total += faces.size();
        }
        benchmark::DoNotOptimize(total);
    }
    // An item is one vertex, covering both its handle lookup and its face query.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_MeshAdjacentFacesOfEveryVertex)->Arg(250)->Unit(benchmark::kMillisecond);

} // namespace
