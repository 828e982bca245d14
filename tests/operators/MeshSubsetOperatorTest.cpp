#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "qel/operators/MeshSubsetOperator.h"
#include "support/ArrayMeshAdapter.h"

namespace {

using Face = QEL_TestArrayMesh::Face;

// Stores the computed unit normal of every face.
void storeNormals(QEL_TestArrayMesh& mesh)
{
    std::vector<QEL_3dVector> normals;
    for (size_t f = 0; f < mesh.getFaceCount(); ++f) {
        QEL_3dVector n;
        EXPECT_TRUE(mesh.computeFaceNormal(f, n));
        normals.push_back(n);
    }
    mesh.setFaceNormals(normals);
}

// The surface of [0, 1]^3 with each side an n x n grid of outward quads, sharing the vertices
// along the edges. Faces k n^2 .. (k + 1) n^2 - 1 form side k: z = 0, z = 1, y = 0, y = 1, x = 0, x = 1.
QEL_MeshAdapter_ptr box(size_t n)
{
    std::vector<QEL_3dPoint> vertices;
    std::map<std::tuple<long, long, long>, size_t> index;
    auto vertex = [&](QEL_3dPoint const& p) {
        const auto key = std::make_tuple(std::lround(p[0] * n), std::lround(p[1] * n), std::lround(p[2] * n));
        auto it = index.find(key);
        if (it != index.end())
            return it->second;
        vertices.push_back(p);
        return index[key] = vertices.size() - 1;
    };
    std::vector<Face> faces;
    // Each side: a fixed axis and value; the running axes in cyclic order give the normal +fixed,
    // swapped on the sides at 0 so that it points out.
    const std::pair<int, double> sides[6] = {{2, 0.0}, {2, 1.0}, {1, 0.0}, {1, 1.0}, {0, 0.0}, {0, 1.0}};
    for (auto const& s : sides) {
        const int fixed = s.first;
        const double value = s.second;
        int a = (fixed + 1) % 3, b = (fixed + 2) % 3;
        if (value == 0.0)
            std::swap(a, b);
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                auto at = [&](size_t di, size_t dj) {
                    QEL_3dPoint p(0, 0, 0);
                    p[fixed] = value;
                    p[a] = double(i + di) / n;
                    p[b] = double(j + dj) / n;
                    return vertex(p);
                };
                faces.push_back(Face(at(0, 0), at(1, 0), at(1, 1), at(0, 1)));
            }
    }
    auto* mesh = new QEL_TestArrayMesh(vertices, faces);
    storeNormals(*mesh);
    QEL_MeshAdapter_ptr p;
    p.Create(mesh);
    return p;
}

// A strip of unit quads along x bent about y by `step` radians from each quad to the next.
QEL_MeshAdapter_ptr bentStrip(size_t count, double step)
{
    std::vector<QEL_3dPoint> vertices;
    std::vector<Face> faces;
    QEL_3dPoint p(0, 0, 0);
    for (size_t k = 0; k <= count; ++k) {
        vertices.push_back(QEL_3dPoint(p[0], 0.0, p[2]));
        vertices.push_back(QEL_3dPoint(p[0], 1.0, p[2]));
        p += QEL_3dVector(std::cos(k * step), 0.0, std::sin(k * step));
    }
    for (size_t k = 0; k < count; ++k)
        faces.push_back(Face(2 * k, 2 * k + 2, 2 * k + 3, 2 * k + 1));
    auto* mesh = new QEL_TestArrayMesh(vertices, faces);
    storeNormals(*mesh);
    QEL_MeshAdapter_ptr m;
    m.Create(mesh);
    return m;
}

QEL_ListOfSizeType facesOf(QEL_MeshSubsetOperator const& op)
{
    QEL_ListOfSizeType f;
    op.getResultFaceList(f);
    return f;
}

std::vector<size_t> sorted(QEL_ListOfSizeType const& list)
{
    std::vector<size_t> v(list.Vector().begin(), list.Vector().end());
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<size_t> range(size_t a, size_t b)
{
    std::vector<size_t> v;
    for (size_t k = a; k < b; ++k)
        v.push_back(k);
    return v;
}

// An adapter whose neighbour query fails for one face.
class FailingNeighbours : public QEL_TestArrayMesh {
public:
    using QEL_TestArrayMesh::QEL_TestArrayMesh;
    size_t failing = 0;
    bool getFaceNeighbours(size_t face, QEL_ListOfSizeType& faces, bool append, bool flag) const override
    {
        return face != failing && QEL_TestArrayMesh::getFaceNeighbours(face, faces, append, flag);
    }
};

} // namespace

TEST(MeshSubsetOperator, PickOnABoxSelectsOneSideWithItsBoundaryAndComplement)
{
    const size_t n = 3;
    QEL_MeshAdapter_ptr mesh = box(n);
    QEL_MeshSubsetOperator op;
    op.setReferenceAdapter(mesh);
    op.setRefNormalSelection(QEL_3dPoint(0.4, 0.6, -0.2), 0.5, 0.5);
    ASSERT_TRUE(op.run());
    EXPECT_EQ(sorted(facesOf(op)), range(0, n * n));
    ASSERT_TRUE(op.getResult().IsValid());
    EXPECT_EQ(op.getResult()->getFaceCount(), n * n);
    QEL_MeshAdapter_ptr inverse = op.getInverseMesh();
    ASSERT_TRUE(inverse.IsValid());
    EXPECT_EQ(inverse->getFaceCount(), 5 * n * n);
    QEL_Polyline3d_ptr boundary = op.getOuterBoundary();
    ASSERT_TRUE(boundary.IsValid());
    EXPECT_GE(boundary->size(), 4 * n);
    for (size_t k = 0; k < boundary->size(); ++k) {
        const QEL_3dPoint p = (*boundary)[k];
        EXPECT_EQ(p[2], 0.0);
        EXPECT_TRUE(p[0] == 0.0 || p[0] == 1.0 || p[1] == 0.0 || p[1] == 1.0);
    }
}

TEST(MeshSubsetOperator, MergeAndSubtractCombineTheRegionWithTheList)
{
    const size_t n = 2, side = n * n;
    QEL_MeshAdapter_ptr mesh = box(n);
    QEL_MeshSubsetOperator op;
    op.setReferenceAdapter(mesh);
    // Merge (the default): the new region first, then the old faces outside it.
    op.setRefNormalSelection(QEL_3dPoint(0.5, 0.5, -1.0), 0.1, 0.1);
    ASSERT_TRUE(op.run());
    op.setRefNormalSelection(QEL_3dPoint(2.0, 0.5, 0.5), 0.1, 0.1);
    ASSERT_TRUE(op.run());
    QEL_ListOfSizeType list = facesOf(op);
    ASSERT_EQ(list.size(), 2 * side);
    for (size_t k = 0; k < side; ++k) {
        EXPECT_GE(list[k], 5 * side);
        EXPECT_LT(list[side + k], side);
    }
    EXPECT_EQ(op.getResult()->getFaceCount(), 2 * side);
    // Subtract the bottom again.
    op.setSubtractMode(true);
    op.setRefNormalSelection(QEL_3dPoint(0.5, 0.5, -1.0), 0.1, 0.1);
    ASSERT_TRUE(op.run());
    EXPECT_EQ(sorted(facesOf(op)), range(5 * side, 6 * side));
    // Replace: neither mode.
    op.setSubtractMode(false);
    op.setMergeMode(false);
    ASSERT_TRUE(op.run());
    EXPECT_EQ(sorted(facesOf(op)), range(0, side));
    // Subtract from an empty list stores the region.
    op.setResultFaceList(QEL_ListOfSizeType());
    op.setSubtractMode(true);
    ASSERT_TRUE(op.run());
    EXPECT_EQ(sorted(facesOf(op)), range(0, side));
}

TEST(MeshSubsetOperator, GrowthStopsWhereTheNormalLeavesTheConeOfTheStartFace)
{
    // 2 degrees per quad: within 5 degrees of quad 0 lie quads 0, 1 and 2.
    const double degree = M_PI / 180.0;
    QEL_MeshAdapter_ptr strip = bentStrip(10, 2.0 * degree);
    QEL_MeshSubsetOperator op;
    op.setReferenceAdapter(strip);
    op.setRefNormalSelection(QEL_3dPoint(0.5, 0.5, 0.1), 5.0 * degree, degree);
    ASSERT_TRUE(op.run());
    EXPECT_EQ(facesOf(op).Vector(), (std::vector<size_t>{0, 1, 2}));
    // Angles of a right angle or more, or negative, are refused; each on its own.
    op.setRefNormalSelection(QEL_3dPoint(0.5, 0.5, 0.1), 1.6, 9.0 * degree);
    op.setMergeMode(false);
    ASSERT_TRUE(op.run());
    EXPECT_EQ(facesOf(op).size(), 3u);
    // Both modes on: merged, grown with the subtraction angle (9 degrees: quads 0 to 4).
    op.setSubtractMode(true);
    op.setMergeMode(true);
    op.setRefNormalSelection(QEL_3dPoint(0.5, 0.5, 0.1), -0.1, std::nan(""));
    ASSERT_TRUE(op.run());
    EXPECT_EQ(facesOf(op).Vector(), (std::vector<size_t>{0, 1, 2, 3, 4}));
}

TEST(MeshSubsetOperator, BadInputFailsAndKeepsTheFaceList)
{
    QEL_MeshSubsetOperator op;
    EXPECT_FALSE(op.run());
    EXPECT_TRUE(op.getResult().IsNull());
    EXPECT_TRUE(op.getInverseMesh().IsNull());
    EXPECT_TRUE(op.getOuterBoundary().IsNull());

    QEL_MeshAdapter_ptr mesh = box(2);
    op.setReferenceAdapter(mesh);
    op.setRefNormalSelection(QEL_3dPoint(0.5, 0.5, -1.0), 0.1, 0.1);
    ASSERT_TRUE(op.run());
    const QEL_ListOfSizeType before = facesOf(op);
    for (QEL_3dPoint pick : {QEL_3dPoint::Unset, QEL_3dPoint(std::nan(""), 0.0, 0.0)}) {
        op.setRefNormalSelection(pick, 0.1, 0.1);
        EXPECT_FALSE(op.run());
        EXPECT_TRUE(op.getResult().IsNull());
        EXPECT_TRUE(op.getOuterBoundary().IsNull());
        EXPECT_TRUE(facesOf(op) == before);
    }
    // A failing neighbour query fails the run; faces without normals join no region.
    auto* failing = new FailingNeighbours(std::vector<QEL_3dPoint>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                                          std::vector<Face>{Face(0, 1, 2, 3), Face(1, 4, 5, 2)});
    QEL_MeshAdapter_ptr bad;
    bad.Create(failing);
    QEL_MeshSubsetOperator other;
    other.setReferenceAdapter(bad);
    other.setRefNormalSelection(QEL_3dPoint(0.5, 0.5, 0.0), 0.1, 0.1);
    EXPECT_FALSE(other.run());
    EXPECT_EQ(facesOf(other).size(), 0u);
    failing->failing = 7;
    ASSERT_TRUE(other.run());
    EXPECT_EQ(facesOf(other).size(), 1u);
    storeNormals(*failing);
    ASSERT_TRUE(other.run());
    EXPECT_EQ(sorted(facesOf(other)), (std::vector<size_t>{0, 1}));
}
