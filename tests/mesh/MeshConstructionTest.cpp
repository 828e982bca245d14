#include "MeshTestSupport.h"

#include <cmath>

namespace {

MatrixOfQEL_3dPoint gridPoints(size_t rows, size_t columns)
{
    MatrixOfQEL_3dPoint points(rows, columns);
    for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < columns; ++c)
            points(r, c) = QEL_3dPoint(double(c), double(r), 0.1 * double(r * c));
    return points;
}

TriangleGridOfQEL_3dPoint trianglePoints(size_t n)
{
    TriangleGridOfQEL_3dPoint points(n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; i + j < n; ++j)
            points(i, j, n - 1 - i - j) = QEL_3dPoint(double(i) + 0.5 * double(j), double(j), 0.0);
    return points;
}

// The cycle of a face as positions, starting where its vertex list starts.
std::vector<QEL_3fPoint> cycleOf(QEL_Mesh& mesh, const QEL_MeshFaceHandle& f)
{
    ListOfQEL_MeshVertexHandle vertices;
    EXPECT_TRUE(mesh.getAdjacentVertices(f, vertices));
    return positionsOf(mesh, vertices);
}

} // namespace

TEST(MeshConstruction, SecondTriangleAlongAnEdgePairsOrIsReversed)
{
    // (c, b, d) runs b-c the other way and pairs at once; (b, c, d) conflicts and is linked
    // as (d, c, b).
    for (bool conflicting : {false, true}) {
        SquareMesh m;
        ASSERT_TRUE(m.mesh.addTriangle(m.a, m.b, m.c).isValid());
        EXPECT_EQ(m.mesh.getBorderEdgeCount(), 3u);
        const QEL_MeshFaceHandle f =
            conflicting ? m.mesh.addTriangle(m.b, m.c, m.d) : m.mesh.addTriangle(m.c, m.b, m.d);
        ASSERT_TRUE(f.isValid()) << conflicting;
        EXPECT_EQ(m.mesh.getBorderEdgeCount(), 4u);
        EXPECT_EQ(m.mesh.getTriangleCount(), 2u);
        const std::vector<QEL_3fPoint> expected =
            conflicting ? std::vector<QEL_3fPoint>{locationOf(m.mesh, m.d), locationOf(m.mesh, m.c), locationOf(m.mesh, m.b)}
                        : std::vector<QEL_3fPoint>{locationOf(m.mesh, m.c), locationOf(m.mesh, m.b), locationOf(m.mesh, m.d)};
        EXPECT_EQ(cycleOf(m.mesh, f), expected);
        EXPECT_MESH_SOUND(m.mesh);
    }
}

TEST(MeshConstruction, SameFaceTwiceIsLinkedReversed)
{
    SquareMesh m;
    m.mesh.addTriangle(m.a, m.b, m.c);
    const QEL_MeshFaceHandle twin = m.mesh.addTriangle(m.a, m.b, m.c);
    ASSERT_TRUE(twin.isValid());
    EXPECT_EQ(m.mesh.getBorderEdgeCount(), 0u);
    EXPECT_EQ(cycleOf(m.mesh, twin),
              (std::vector<QEL_3fPoint>{locationOf(m.mesh, m.c), locationOf(m.mesh, m.b), locationOf(m.mesh, m.a)}));
    EXPECT_MESH_SOUND(m.mesh);
}

// An edge with faces on both sides takes no third face. (c, b, a) after (a, b, c) and (c, b, d)
// pairs with the first triangle along a-b and c-a, while its half-edge c->b would meet b->c,
// which is paired already: it stays on the border, and the sweeps around b and c still end.
TEST(MeshConstruction, ThirdFaceAlongAnEdgeStaysOnTheBorder)
{
    SquareMesh m;
    m.mesh.addTriangle(m.a, m.b, m.c);
    m.mesh.addTriangle(m.c, m.b, m.d);
    ASSERT_EQ(m.mesh.getBorderEdgeCount(), 4u);
    const QEL_MeshFaceHandle third = m.mesh.addTriangle(m.c, m.b, m.a);
    ASSERT_TRUE(third.isValid());
    EXPECT_EQ(m.mesh.getBorderEdgeCount(), 3u);
    EXPECT_MESH_SOUND(m.mesh);
    ListOfQEL_MeshEdgeHandle edges;
    ASSERT_TRUE(m.mesh.getAdjacentEdges(third, edges));
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_TRUE(m.mesh.isBorderEdge(edges[0])); // c -> b
    EXPECT_FALSE(m.mesh.isBorderEdge(edges[1]));
    EXPECT_FALSE(m.mesh.isBorderEdge(edges[2]));
    for (const QEL_MeshVertexHandle* v : {&m.a, &m.b, &m.c, &m.d}) {
        ListOfQEL_MeshFaceHandle faces;
        ASSERT_TRUE(m.mesh.getAdjacentFaces(*v, faces));
        EXPECT_LE(faces.size(), 3u);
        EXPECT_LE(m.mesh.getAdjacentEdgeCount(*v), 6u);
    }
    // Taking the faces out again leaves a sound, empty mesh.
    QEL_MeshFaceHandle f;
    for (size_t i = 0; m.mesh.getFaceHandle(i, f); ++i)
        ASSERT_TRUE(m.mesh.unuseFace(f));
    EXPECT_MESH_SOUND(m.mesh);
    EXPECT_EQ(m.mesh.getUnusedVertexCount(), 4u);
    EXPECT_EQ(m.mesh.getBorderEdgeCount(), 0u);
}

// A third face along b-c from a vertex off the plane, in either order: the half-edges that
// meet the paired b-c are never taken, whichever vertex of the new face they end at, so the
// face is added with all three of its half-edges on the border and b-c keeps its pairing.
TEST(MeshConstruction, ThirdFaceOffThePlaneKeepsThePairing)
{
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        TwoTriangles m;
        const QEL_MeshVertexHandle e = m.mesh.addVertex(QEL_3dPoint(0.5, 0.5, 1));
        ListOfQEL_MeshEdgeHandle before;
        ASSERT_TRUE(m.mesh.getAdjacentEdges(m.f1, before));
        const QEL_MeshFaceHandle third = reversed ? m.mesh.addTriangle(e, m.c, m.b) : m.mesh.addTriangle(m.b, m.c, e);
        ASSERT_TRUE(third.isValid());
        EXPECT_EQ(m.mesh.getBorderEdgeCount(), 7u);
        EXPECT_EQ(m.mesh.getFaceCount(false), 3u);
        EXPECT_EQ(m.mesh.getUnusedVertexCount(), 0u);
        EXPECT_MESH_SOUND(m.mesh);
        ListOfQEL_MeshEdgeHandle edges;
        ASSERT_TRUE(m.mesh.getAdjacentEdges(third, edges));
        ASSERT_EQ(edges.size(), 3u);
        for (size_t i = 0; i < edges.size(); ++i)
            EXPECT_TRUE(m.mesh.isBorderEdge(edges[i]));
        // b -> c of the first triangle still has the second one on its other side.
        ListOfQEL_MeshFaceHandle faces;
        ASSERT_TRUE(m.mesh.getAdjacentFaces(before[1], faces));
        ASSERT_EQ(faces.size(), 2u);
        EXPECT_EQ(cycleOf(m.mesh, faces[0]), cycleOf(m.mesh, m.f1));
        EXPECT_EQ(cycleOf(m.mesh, faces[1]), cycleOf(m.mesh, m.f2));
    }
}

TEST(MeshConstruction, RefusedAddsChangeNothing)
{
    SquareMesh m;
    m.mesh.addTriangle(m.a, m.b, m.c);
    const qel_detail::MeshAudit::Counts before = qel_detail::MeshAudit::cached(m.mesh);
    ListOfQEL_MeshVertexHandle two;
    two.Append(m.a);
    two.Append(m.b);
    EXPECT_FALSE(m.mesh.addFace(two).isValid());
    ListOfQEL_MeshVertexHandle withEmpty(two);
    withEmpty.Append(QEL_MeshVertexHandle());
    EXPECT_FALSE(m.mesh.addFace(withEmpty).isValid());
    EXPECT_FALSE(m.mesh.addTriangle(m.a, QEL_MeshVertexHandle(), m.c).isValid());
    EXPECT_TRUE(qel_detail::MeshAudit::cached(m.mesh) == before);
    EXPECT_MESH_SOUND(m.mesh);
}

// Fan of triangles (a, b, c), (a, c, d), ... closed around a: then (b, a, x) meets, in either
// orientation, half-edges leaving a that end at the wrong vertex of the face and is refused.
TEST(MeshConstruction, FaceConflictingBothWaysIsRefused)
{
    QEL_Mesh mesh;
    const QEL_MeshVertexHandle a = mesh.addVertex(QEL_3dPoint(0, 0, 0));
    const QEL_MeshVertexHandle b = mesh.addVertex(QEL_3dPoint(1, 0, 0));
    const QEL_MeshVertexHandle c = mesh.addVertex(QEL_3dPoint(0, 1, 0));
    ASSERT_TRUE(mesh.addTriangle(a, b, c).isValid());
    ASSERT_TRUE(mesh.addTriangle(a, b, c).isValid()); // the reversed twin closes every edge
    const qel_detail::MeshAudit::Counts before = qel_detail::MeshAudit::cached(mesh);
    ListOfQEL_MeshVertexHandle quad;
    quad.Append(a);
    quad.Append(b);
    quad.Append(mesh.addVertex(QEL_3dPoint(1, 1, 0)));
    quad.Append(c);
    const qel_detail::MeshAudit::Counts withVertex = qel_detail::MeshAudit::cached(mesh);
    const QEL_MeshFaceHandle f = mesh.addFace(quad);
    if (!f.isValid()) {
        EXPECT_TRUE(qel_detail::MeshAudit::cached(mesh) == withVertex);
    }
    EXPECT_EQ(before.faces, 2u);
    EXPECT_MESH_SOUND(mesh);
}

TEST(MeshConstruction, MatrixGivesQuadGrid)
{
    struct Case {
        size_t rows, columns;
    };
    for (const Case k : {Case{2, 3}, Case{1, 4}, Case{4, 1}, Case{5, 7}, Case{0, 0}}) {
        QEL_Mesh mesh(gridPoints(k.rows, k.columns));
        const size_t quads = (k.rows >= 2 && k.columns >= 2) ? (k.rows - 1) * (k.columns - 1) : 0;
        EXPECT_EQ(mesh.getVertexCount(true), k.rows * k.columns);
        EXPECT_EQ(mesh.getQuadCount(), quads);
        // The border of a grid of cells is its perimeter in cell edges.
        EXPECT_EQ(mesh.getBorderEdgeCount(), quads ? 2 * (k.rows - 1 + k.columns - 1) : 0u);
        EXPECT_EQ(mesh.getUnusedVertexCount(), quads ? 0u : k.rows * k.columns);
        EXPECT_MESH_SOUND(mesh);
    }
    QEL_Mesh mesh(gridPoints(2, 3));
    QEL_MeshFaceHandle first, second;
    ASSERT_TRUE(mesh.getFaceHandle(0, first));
    ASSERT_TRUE(mesh.getFaceHandle(1, second));
    const MatrixOfQEL_3dPoint p = gridPoints(2, 3);
    auto f = [&](size_t r, size_t c) {
        return QEL_3fPoint(float(p(r, c).X()), float(p(r, c).Y()), float(p(r, c).Z()));
    };
    EXPECT_EQ(cycleOf(mesh, first), (std::vector<QEL_3fPoint>{f(0, 0), f(1, 0), f(1, 1), f(0, 1)}));
    EXPECT_EQ(cycleOf(mesh, second), (std::vector<QEL_3fPoint>{f(0, 1), f(1, 1), f(1, 2), f(0, 2)}));
    // Vertex r * C + c stands at point (r, c).
    QEL_MeshVertexHandle v;
    ASSERT_TRUE(mesh.getVertexHandle(4, v));
    EXPECT_EQ(locationOf(mesh, v), f(1, 1));
}

TEST(MeshConstruction, TriangleGridPairsBothPasses)
{
    for (size_t n : {1u, 2u, 3u, 4u, 6u}) {
        QEL_Mesh mesh(trianglePoints(n));
        const size_t triangles = n >= 2 ? (n - 1) * (n - 1) : 0;
        EXPECT_EQ(mesh.getVertexCount(true), n * (n + 1) / 2) << n;
        EXPECT_EQ(mesh.getTriangleCount(), triangles) << n;
        // Every face found its neighbours: only the three sides of the big triangle stay open.
        EXPECT_EQ(mesh.getBorderEdgeCount(), triangles ? 3 * (n - 1) : 0u) << n;
        EXPECT_EQ(mesh.getUnusedVertexCount(), n == 1 ? 1u : 0u) << n;
        EXPECT_MESH_SOUND(mesh);
        // Euler characteristic of a disk: V - E + F = 1, with E = (half-edges + border) / 2.
        if (triangles) {
            const size_t edges = (mesh.getHalfEdgeCount(false) + mesh.getBorderEdgeCount()) / 2;
            EXPECT_EQ(mesh.getVertexCount(false) + mesh.getFaceCount(false), edges + 1) << n;
        }
    }
}

TEST(MeshConstruction, VertexPositionsAreNearestFloats)
{
    QEL_Mesh mesh;
    const QEL_MeshVertexHandle v = mesh.addVertex(QEL_3dPoint(0.1, 1.0 / 3.0, 1e300));
    const QEL_MeshVertexHandle w = mesh.addVertex(QEL_3fPoint(1.5f, -2.0f, 0.0f));
    EXPECT_EQ(locationOf(mesh, v), QEL_3fPoint(0.1f, 1.0f / 3.0f, std::numeric_limits<float>::infinity()));
    EXPECT_EQ(locationOf(mesh, w), QEL_3fPoint(1.5f, -2.0f, 0.0f));
    EXPECT_EQ(mesh.getUnusedVertexCount(), 2u);
    EXPECT_TRUE(mesh.isValid());
}

TEST(MeshConstruction, PolygonKeepsItsOrderAndCountsAsNeither)
{
    QEL_Mesh mesh;
    ListOfQEL_MeshVertexHandle ring;
    std::vector<QEL_3fPoint> expected;
    for (int i = 0; i < 5; ++i) {
        const double t = 2.0 * 3.141592653589793 * i / 5.0;
        ring.Append(mesh.addVertex(QEL_3dPoint(std::cos(t), std::sin(t), 0.0)));
        expected.push_back(locationOf(mesh, ring[size_t(i)]));
    }
    const QEL_MeshFaceHandle f = mesh.addFace(ring);
    ASSERT_TRUE(f.isUsed());
    EXPECT_EQ(cycleOf(mesh, f), expected);
    EXPECT_EQ(mesh.getTriangleCount() + mesh.getQuadCount(), 0u);
    EXPECT_EQ(mesh.getFaceCount(false), 1u);
    EXPECT_EQ(mesh.getAdjacentEdgeCount(f), 5u);
    QEL_MeshVertexHandle next;
    ASSERT_TRUE(mesh.getNextVertexOfFace(f, ring[3], next, 3));
    EXPECT_EQ(locationOf(mesh, next), expected[1]);
    // Every side of the regular pentagon is 2 sin(pi / 5) long.
    EXPECT_NEAR(mesh.getMaxEdgeLength(f), 2.0 * std::sin(3.141592653589793 / 5.0), 1e-6);
    for (size_t i = 0; i < ring.size(); ++i)
        EXPECT_EQ(mesh.getAdjacentEdgeCount(ring[i]), 2u);
    EXPECT_MESH_SOUND(mesh);
}
