/*
 * Checks the read side of the mesh: neighbours of vertices, edges and faces, steps along a face's
 * cycle, vertex normals and parameters, bounding box and transform. Most tests build a small mesh
 * from SquareMesh, whose four vertices start without faces, and compare the answers with counts
 * worked out by hand. Vertices are compared by position, since two handles to one vertex are not
 * equal. The last test feeds failing handles to the queries and checks that the outputs keep their
 * values.
 */
#include "MeshTestSupport.h"

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"

#include <cmath>

TEST(MeshQueries, LoneTriangle)
{
    SquareMesh m;
    const QEL_MeshFaceHandle f = m.mesh.addTriangle(m.a, m.b, m.c);
    EXPECT_EQ(m.mesh.getBorderEdgeCount(), 3u);
    EXPECT_EQ(m.mesh.getTriangleCount(), 1u);
    EXPECT_EQ(m.mesh.getVertexCount(false), 3u);
    EXPECT_EQ(m.mesh.getUnusedVertexCount(), 1u);
    for (const QEL_MeshVertexHandle* v : {&m.a, &m.b, &m.c}) {
        EXPECT_EQ(m.mesh.getAdjacentFaceCount(*v), 1u);
        // One half-edge arrives at the corner and one leaves it; they lie on different sides of
        // the triangle, so both count.
        EXPECT_EQ(m.mesh.getAdjacentEdgeCount(*v), 2u);
    }
    EXPECT_EQ(m.mesh.getAdjacentEdgeCount(m.d), 0u);
    ListOfQEL_MeshEdgeHandle edges;
    ASSERT_TRUE(m.mesh.getAdjacentEdges(f, edges));
    ASSERT_EQ(edges.size(), 3u);
    // Cycle order: a->b, b->c, c->a; each edge's vertices are its end, then its start.
    const QEL_3fPoint pa = locationOf(m.mesh, m.a), pb = locationOf(m.mesh, m.b), pc = locationOf(m.mesh, m.c);
    const std::vector<std::vector<QEL_3fPoint>> expected{{pb, pa}, {pc, pb}, {pa, pc}};
    for (size_t i = 0; i < 3; ++i) {
        ListOfQEL_MeshVertexHandle ends;
        ASSERT_TRUE(m.mesh.getAdjacentVertices(edges[i], ends));
        EXPECT_EQ(positionsOf(m.mesh, ends), expected[i]);
        EXPECT_TRUE(m.mesh.isBorderEdge(edges[i]));
    }
    EXPECT_EQ(m.mesh.getAdjacentVertexCount(f), 3u);
    EXPECT_TRUE(m.mesh.isVertexOfFace(m.c, f));
    EXPECT_FALSE(m.mesh.isVertexOfFace(m.d, f));
    // Longest side: the hypotenuse, in float.
    EXPECT_EQ(m.mesh.getMaxEdgeLength(f), double(pb.Dist(pc)));
    EXPECT_NEAR(m.mesh.getMaxEdgeLength(f), std::sqrt(2.0), 1e-6);
}

// A polygon that touches itself at v (v a b v c d) and a triangle that joins its two corners
// at v: the sweep around v meets the polygon at both corners but lists it once.
TEST(MeshQueries, FaceHoldingAVertexTwiceIsListedOnce)
{
    QEL_Mesh mesh;
    const QEL_MeshVertexHandle v = mesh.addVertex(QEL_3dPoint(0, 0, 0));
    const QEL_MeshVertexHandle a = mesh.addVertex(QEL_3dPoint(1, 0, 0));
    const QEL_MeshVertexHandle b = mesh.addVertex(QEL_3dPoint(1, 1, 0));
    const QEL_MeshVertexHandle c = mesh.addVertex(QEL_3dPoint(-1, 0, 0));
    const QEL_MeshVertexHandle d = mesh.addVertex(QEL_3dPoint(-1, -1, 0));
    ListOfQEL_MeshVertexHandle corners;
    for (const QEL_MeshVertexHandle* h : {&v, &a, &b, &v, &c, &d})
        corners.Append(*h);
    const QEL_MeshFaceHandle polygon = mesh.addFace(corners);
    ASSERT_TRUE(polygon.isValid());
    // The triangle runs c->v, v->d and d->c, each against a half-edge of the polygon, so all three
    // pair. Its corner at v thus links the polygon's corner between b and c with the one between d
    // and a, and one sweep around v reaches both.
    const QEL_MeshFaceHandle triangle = mesh.addTriangle(c, v, d);
    ASSERT_TRUE(triangle.isValid());
    EXPECT_MESH_SOUND(mesh);
    ListOfQEL_MeshFaceHandle faces;
    ASSERT_TRUE(mesh.getAdjacentFaces(v, faces));
    ASSERT_EQ(faces.size(), 2u);
    // The count follows the corners of the cycle, so v counts twice: 6 corners for 5 different
    // vertices.
    EXPECT_EQ(mesh.getAdjacentVertexCount(faces[0]), 6u);
    EXPECT_EQ(mesh.getAdjacentVertexCount(faces[1]), 3u);
    EXPECT_EQ(mesh.getAdjacentFaceCount(v), 2u);
    // The other vertices hold each face once anyway.
    EXPECT_EQ(mesh.getAdjacentFaceCount(c), 2u);
    EXPECT_EQ(mesh.getAdjacentFaceCount(a), 1u);
}

TEST(MeshQueries, TwoTrianglesSharingAnEdge)
{
    SquareMesh m;
    const QEL_MeshFaceHandle f1 = m.mesh.addTriangle(m.a, m.b, m.c);
    const QEL_MeshFaceHandle f2 = m.mesh.addTriangle(m.c, m.b, m.d);
    for (const QEL_MeshVertexHandle* v : {&m.b, &m.c}) {
        // The shared edge b-c counts once although it has a half-edge in each face: b has a, c and
        // d as neighbours, which makes 3.
        EXPECT_EQ(m.mesh.getAdjacentEdgeCount(*v), 3u);
        EXPECT_EQ(m.mesh.getAdjacentFaceCount(*v), 2u);
    }
    EXPECT_EQ(m.mesh.getAdjacentFaceCount(m.a), 1u);
    size_t borders = 0;
    for (const QEL_MeshFaceHandle* f : {&f1, &f2}) {
        ListOfQEL_MeshEdgeHandle edges;
        ASSERT_TRUE(m.mesh.getAdjacentEdges(*f, edges));
        for (size_t i = 0; i < edges.size(); ++i) {
            ListOfQEL_MeshFaceHandle faces;
            ASSERT_TRUE(m.mesh.getAdjacentFaces(edges[i], faces));
            // A border edge lists just the face it belongs to.
            if (m.mesh.isBorderEdge(edges[i])) {
                ++borders;
                EXPECT_EQ(faces.size(), 1u);
                continue;
            }
            // The shared edge: its own face first, then the other.
            ASSERT_EQ(faces.size(), 2u);
            // Faces are told apart by the positions of their cycles, because a handle fetched from
            // a list never equals f1 or f2.
            ListOfQEL_MeshVertexHandle own, other;
            m.mesh.getAdjacentVertices(faces[0], own);
            m.mesh.getAdjacentVertices(*f, other);
            EXPECT_EQ(positionsOf(m.mesh, own), positionsOf(m.mesh, other));
        }
    }
    // Two triangles have 6 half-edges; the two along b-c are paired, which leaves 4.
    EXPECT_EQ(borders, 4u);
}

TEST(MeshQueries, NextVertexOfQuad)
{
    SquareMesh m;
    // The cycle is a, b, d, c, which goes round the square; listing a, b, c, d would cross it.
    const QEL_MeshFaceHandle q = m.mesh.addQuad(m.a, m.b, m.d, m.c);
    ASSERT_TRUE(q.isValid());
    EXPECT_EQ(m.mesh.getQuadCount(), 1u);
    struct Case {
        size_t steps;
        const QEL_MeshVertexHandle* expected;
    };
    // Steps wrap around the cycle of 4. From b, 1 gives d, 2 gives c and 4 comes back to b; 7
    // leaves a remainder of 3 and gives a. The largest size_t also leaves 3, and the call has to
    // cope with it without walking that many steps.
    for (const Case k : {Case{1, &m.d}, Case{2, &m.c}, Case{4, &m.b}, Case{7, &m.a}, Case{size_t(-1), &m.a}}) {
        QEL_MeshVertexHandle next;
        ASSERT_TRUE(m.mesh.getNextVertexOfFace(q, m.b, next, k.steps)) << k.steps;
        EXPECT_EQ(locationOf(m.mesh, next), locationOf(m.mesh, *k.expected)) << k.steps;
    }
    QEL_MeshVertexHandle untouched;
    // Zero steps count as a failure and do not return the start vertex.
    EXPECT_FALSE(m.mesh.getNextVertexOfFace(q, m.b, untouched, 0));
    const QEL_MeshVertexHandle stranger = m.mesh.addVertex(QEL_3dPoint(5, 5, 5));
    // The stranger is a good handle of this mesh, but it is no corner of the quad, so there is no
    // place to start from.
    EXPECT_FALSE(m.mesh.getNextVertexOfFace(q, stranger, untouched, 1));
    EXPECT_FALSE(untouched.isValid());
}

TEST(MeshQueries, VertexDataIsStoredAsGiven)
{
    SquareMesh m;
    // A recognisable value, to show that the failing read below does not write to it.
    QEL_3dVector n(7, 7, 7);
    ASSERT_TRUE(m.mesh.setSurfaceParameter(m.a, QEL_2dPoint(0.5, 0.25)));
    // The vertex already holds a surface parameter, which must not be taken for a normal.
    EXPECT_FALSE(m.mesh.getVertexNormal(m.a, n));
    EXPECT_EQ(n, QEL_3dVector(7, 7, 7));
    ASSERT_TRUE(m.mesh.setVertexNormal(m.a, QEL_3dVector(0, 3, 4)));
    ASSERT_TRUE(m.mesh.setVertexNormal(m.b, QEL_3dVector(1, 0, 0)));
    ASSERT_TRUE(m.mesh.getVertexNormal(m.a, n));
    // The vector has length 5 and comes back unchanged: normals are not scaled to unit length.
    EXPECT_EQ(n, QEL_3dVector(0, 3, 4));
    EXPECT_TRUE(m.mesh.removeVertexNormal(m.b));
    EXPECT_FALSE(m.mesh.hasVertexNormal(m.b));
    // The return value counts the normals actually removed; b lost its own one line earlier, so
    // only a is left.
    EXPECT_EQ(m.mesh.removeAllVertexNormals(), 1u);
    EXPECT_EQ(m.mesh.removeAllSurfaceParameter(), 1u);
    EXPECT_FALSE(m.mesh.hasSurfaceParameter(m.a));
}

TEST(MeshQueries, GeometrySlots)
{
    SquareMesh m;
    m.mesh.addTriangle(m.a, m.b, m.c);
    m.mesh.setVertexNormal(m.a, QEL_3dVector(0, 0, 1));
    QEL_BoundingBox3d box;
    // d is unused and still covered.
    ASSERT_TRUE(m.mesh.getBoundingBox(box));
    // The far corner is d itself, so a box over used vertices alone would not show this value in
    // general; unused vertices count until they are cleared.
    EXPECT_EQ(box.getMaxCorner(), QEL_3dPoint(1, 1, 0));
    const QEL_Transformation3d shift(QEL_3dVector(0.5, 0, -2));
    ASSERT_TRUE(m.mesh.transform(shift));
    // (1, 1, 0) moved by (0.5, 0, -2). These numbers are exact in float, so no tolerance is
    // needed.
    EXPECT_EQ(locationOf(m.mesh, m.d), QEL_3fPoint(1.5f, 1.0f, -2.0f));
    QEL_3dVector n;
    ASSERT_TRUE(m.mesh.getVertexNormal(m.a, n));
    // A pure shift leaves directions alone.
    EXPECT_EQ(n, QEL_3dVector(0, 0, 1));
    EXPECT_TRUE(m.mesh.clone().IsNull());
    EXPECT_MESH_SOUND(m.mesh);
}

// Every failing handle gives the documented empty value and leaves the outputs alone.
TEST(MeshQueries, FailingHandlesLeaveOutputsUntouched)
{
    SquareMesh m;
    const QEL_MeshFaceHandle f = m.mesh.addTriangle(m.a, m.b, m.c);
    ListOfQEL_MeshEdgeHandle edges;
    m.mesh.getAdjacentEdges(f, edges);
    const QEL_MeshVertexHandle staleVertex = m.d;
    const QEL_MeshEdgeHandle staleEdge = edges[0];
    const QEL_MeshFaceHandle staleFace = f;
    // Stamps move on: d goes, and a full clear of a second mesh makes foreign handles.
    ASSERT_TRUE(m.mesh.clearUnusedVertices() == 1u);
    SquareMesh other;
    const QEL_MeshFaceHandle foreignFace = other.mesh.addTriangle(other.a, other.b, other.c);
    const QEL_MeshVertexHandle emptyVertex;

    // Three ways to fail: a handle that is out of date, one that was never set and one of another
    // mesh.
    for (const QEL_MeshVertexHandle* v : {&staleVertex, &emptyVertex, static_cast<const QEL_MeshVertexHandle*>(&other.a)}) {
        QEL_3fPoint p(9, 9, 9);
        QEL_2dPoint uv(9, 9);
        QEL_3dVector n(9, 9, 9);
        // The outputs are filled beforehand, so a call that empties or overwrites them before
        // checking its handle is caught.
        ListOfQEL_MeshEdgeHandle e(edges);
        ListOfQEL_MeshFaceHandle faces;
        faces.Append(f);
        EXPECT_FALSE(m.mesh.getVertexLocation(*v, p));
        EXPECT_FALSE(m.mesh.getSurfaceParameter(*v, uv));
        EXPECT_FALSE(m.mesh.setVertexNormal(*v, n));
        EXPECT_FALSE(m.mesh.getVertexNormal(*v, n));
        EXPECT_FALSE(m.mesh.getAdjacentEdges(*v, e));
        EXPECT_FALSE(m.mesh.getAdjacentFaces(*v, faces));
        // The two counts report failure differently: the edge count gives size_t(-1), while the
        // face count gives 0, the same as for a vertex without faces.
        EXPECT_EQ(m.mesh.getAdjacentEdgeCount(*v), size_t(-1));
        EXPECT_EQ(m.mesh.getAdjacentFaceCount(*v), 0u);
        EXPECT_EQ(p, QEL_3fPoint(9, 9, 9));
        EXPECT_EQ(uv, QEL_2dPoint(9, 9));
        EXPECT_EQ(n, QEL_3dVector(9, 9, 9));
        EXPECT_EQ(e.size(), 3u);
        EXPECT_EQ(faces.size(), 1u);
    }
    // The index search ignores stamps, but not the item or the mesh.
    EXPECT_EQ(m.mesh.getVertexIndex(m.a), 0u);
    // d has left the vertex list, so the search cannot find it; an empty handle gives the same
    // answer.
    EXPECT_EQ(m.mesh.getVertexIndex(staleVertex), size_t(-2));
    EXPECT_EQ(m.mesh.getVertexIndex(emptyVertex), size_t(-2));

    ASSERT_EQ(m.mesh.clearUnusedFaces(), 0u);
    for (const QEL_MeshFaceHandle* h : {&foreignFace}) {
        ListOfQEL_MeshVertexHandle list;
        list.Append(m.a);
        EXPECT_FALSE(m.mesh.getAdjacentVertices(*h, list));
        EXPECT_EQ(list.size(), 1u);
        // A negative length marks the failure, so it cannot be mistaken for a face whose corners
        // coincide.
        EXPECT_EQ(m.mesh.getMaxEdgeLength(*h), -1.0);
        EXPECT_EQ(m.mesh.getAdjacentVertexCount(*h), 0u);
        EXPECT_FALSE(m.mesh.unuseFace(*h));
        EXPECT_FALSE(m.mesh.isVertexOfFace(m.a, *h));
    }
    (void)staleEdge;
    (void)staleFace;
    QEL_MeshVertexHandle beyond = m.a;
    // Three vertices remain, with indices 0 to 2, so 3 is the first index past the end. Afterwards
    // the handle is not valid but still names this mesh.
    EXPECT_FALSE(m.mesh.getVertexHandle(3, beyond));
    EXPECT_FALSE(beyond.isValid());
    EXPECT_TRUE(beyond.getMesh() == &m.mesh);
}
