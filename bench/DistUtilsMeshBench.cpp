#include "qel/utils/DistUtils.h"

#include "AllocationCounter.h"
#include "qel/geometry/MeshAdapter.h"
#include "IndexedArrayMesh.h"
#include "support/ArrayMeshAdapter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

// The local closest point on a mesh (the walk from the previous location) following a point that
// moves in small steps over a wavy grid of 224 x 224 cells, two triangles each (100,352
// triangles), against the brute-force closest point over all faces (the test adapter's global
// answer) for the same points. Time per query is the time per iteration; "agree" is the share of
// the first 100 path points at which the walk's foot is within 1e-9 of the brute-force foot,
// "allocations" the heap allocations per query (made only by the neighbour queries where the foot
// leaves its sub-triangle). Argument 1 walks along the vertex normals: its foot is the point whose
// interpolated normal passes through the query point, which differs from the orthogonal foot of
// the brute force by design, so its "agree" is 0.

namespace {

constexpr size_t CELLS = 224;
constexpr size_t PATH = 400;
constexpr size_t CHECKED = 100;

double height(double x, double y) { return 0.8 * std::sin(0.05 * x) * std::cos(0.07 * y); }

struct MeshCase {
    QEL_MeshAdapter_ptr mesh;
    std::vector<QEL_3dPoint> path;
    QEL_MeshAdapterParameter start;
};

MeshCase const& meshCase()
{
    static const MeshCase c = [] {
        MeshCase m;
        std::vector<QEL_3dPoint> vertices;
        std::vector<QEL_3dVector> normals;
        for (size_t j = 0; j <= CELLS; ++j)
            for (size_t i = 0; i <= CELLS; ++i) {
                const double x = static_cast<double>(i), y = static_cast<double>(j);
                vertices.emplace_back(x, y, height(x, y));
                QEL_3dVector n(-0.04 * std::cos(0.05 * x) * std::cos(0.07 * y),
                               0.056 * std::sin(0.05 * x) * std::sin(0.07 * y), 1.0);
                n.normalize();
                normals.push_back(n);
            }
        IndexedMesh* raw = new IndexedMesh(vertices, gridTriangles(CELLS, CELLS));
        raw->setVertexNormals(normals);
        m.mesh.Create(raw);
        // A slow spiral 0.3 above the mesh, steps of about 0.15.
        for (size_t k = 0; k < PATH; ++k) {
            const double s = 0.15 * static_cast<double>(k);
            const double x = 100.0 + (5.0 + 0.05 * s) * std::cos(0.08 * s), y = 90.0 + (5.0 + 0.05 * s) * std::sin(0.08 * s);
            m.path.emplace_back(x, y, height(x, y) + 0.3);
        }
        QEL_3dPoint foot;
        m.mesh->getClosestPoint(m.path[0], foot, m.start);
        return m;
    }();
    return c;
}

void BM_MeshWalkFollowingAPoint(benchmark::State& state)
{
    MeshCase const& c = meshCase();
    const bool normals = state.range(0) != 0;
    // Agreement with the brute force along the first points of the path.
    size_t agree = 0;
    {
        QEL_MeshAdapterParameter at = c.start;
        for (size_t k = 0; k < CHECKED; ++k) {
            QEL_3dPoint walked, brute;
            QEL_MeshAdapterParameter next;
            QEL_DistUtils::closestPoint(c.path[k], c.mesh, at, normals, walked, &next, nullptr, nullptr, nullptr);
            at = next;
            QEL_DistUtils::closestPoint(c.path[k], c.mesh, brute, nullptr, nullptr);
            agree += walked.Dist(brute) <= 1e-9 ? 1 : 0;
        }
    }
    QEL_MeshAdapterParameter at = c.start;
    size_t k = 0;
    const std::uint64_t before = bench_support::allocationCount();
    for (auto _ : state) {
        if (k == PATH) {
            k = 0;
            at = c.start;
        }
        QEL_3dPoint foot;
        QEL_MeshAdapterParameter next;
        double d = 0.0;
        QEL_DistUtils::closestPoint(c.path[k++], c.mesh, at, normals, foot, &next, &d, nullptr, nullptr);
        at = next;
        benchmark::DoNotOptimize(d);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["allocations"] = static_cast<double>(bench_support::allocationCount() - before) / n;
    state.counters["agree"] = static_cast<double>(agree) / static_cast<double>(CHECKED);
}
BENCHMARK(BM_MeshWalkFollowingAPoint)->Arg(0)->Arg(1);

void BM_MeshBruteForceClosestPoint(benchmark::State& state)
{
    MeshCase const& c = meshCase();
    size_t k = 0;
    for (auto _ : state) {
        QEL_3dPoint foot;
        double d = 0.0;
        QEL_DistUtils::closestPoint(c.path[k++ % PATH], c.mesh, foot, nullptr, &d);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_MeshBruteForceClosestPoint)->Unit(benchmark::kMillisecond);

} // namespace
