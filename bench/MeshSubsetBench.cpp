#include "qel/operators/MeshSubsetOperator.h"

#include "IndexedArrayMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

// Region growing on a mesh of 100,352 triangles (a 224 x 224 grid over a paraboloid): the
// operator's growth, whose membership test is a mark per face, against the plain reference that
// scans the region list for every candidate. The 5-degree cone around the centre face holds
// about a tenth of the faces; the counter "faces" is the region's size (both must agree).

namespace {

constexpr size_t kCells = 224;

QEL_MeshAdapter_ptr paraboloid()
{
    std::vector<QEL_3dPoint> vertices;
    std::vector<QEL_TestArrayMesh::Face> faces;
    const double h = 1.0 / kCells;
    for (size_t j = 0; j <= kCells; ++j)
        for (size_t i = 0; i <= kCells; ++i) {
            const double x = i * h - 0.5, y = j * h - 0.5;
            vertices.push_back(QEL_3dPoint(x, y, 0.25 * (x * x + y * y)));
        }
    for (size_t j = 0; j < kCells; ++j)
        for (size_t i = 0; i < kCells; ++i) {
            const size_t a = j * (kCells + 1) + i;
            faces.push_back(QEL_TestArrayMesh::Face(a, a + 1, a + kCells + 2));
            faces.push_back(QEL_TestArrayMesh::Face(a, a + kCells + 2, a + kCells + 1));
        }
    auto* mesh = new IndexedMesh(vertices, faces);
    std::vector<QEL_3dVector> normals(faces.size());
    for (size_t f = 0; f < faces.size(); ++f)
        mesh->computeFaceNormal(f, normals[f]);
    mesh->setFaceNormals(normals);
    QEL_MeshAdapter_ptr p;
    p.Create(mesh);
    return p;
}

class Grower : public QEL_MeshSubsetOperator {
public:
    using QEL_MeshSubsetOperator::findNeighbouredFaces;
};

const double kCosLimit = std::cos(0.08726646259971647);
const size_t kStart = (kCells / 2) * kCells * 2 + kCells;

void BM_RegionGrowing(benchmark::State& state)
{
    QEL_MeshAdapter_ptr mesh = paraboloid();
    Grower grower;
    grower.setReferenceAdapter(mesh);
    QEL_ListOfSizeType region;
    for (auto _ : state) {
        grower.findNeighbouredFaces(kStart, region, kCosLimit);
        benchmark::DoNotOptimize(region.size());
    }
    state.counters["faces"] = static_cast<double>(region.size());
}
BENCHMARK(BM_RegionGrowing)->Unit(benchmark::kMillisecond);

// The same breadth-first growth with a scan of the region list as the membership test.
void BM_RegionGrowingListScanReference(benchmark::State& state)
{
    QEL_MeshAdapter_ptr mesh = paraboloid();
    const QEL_3dVector n0 = mesh->getFaceNormal(kStart);
    QEL_ListOfSizeType region;
    for (auto _ : state) {
        region.RemoveAll(true);
        region.Append(kStart);
        QEL_ListOfSizeType front(region), next, neighbours;
        while (front.size() > 0) {
            for (size_t f = 0; f < front.size(); ++f) {
                neighbours.RemoveAll(true);
                mesh->getFaceNeighbours(front[f], neighbours, true, false);
                for (size_t k = neighbours.size(); k-- > 0;) {
                    const size_t face = neighbours[k];
                    if (region.contains(face, false) || mesh->getFaceNormal(face) * n0 < kCosLimit)
                        continue;
                    region.Append(face);
                    next.Append(face);
                }
            }
            front = next;
            next.RemoveAll(true);
        }
        benchmark::DoNotOptimize(region.size());
    }
    state.counters["faces"] = static_cast<double>(region.size());
}
BENCHMARK(BM_RegionGrowingListScanReference)->Unit(benchmark::kMillisecond);

} // namespace
