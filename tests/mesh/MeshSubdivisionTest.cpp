/*
 * Exercises edge splits, face subdivision and the indexed export of the mesh. The subdivision
 * tests build a small mesh, run one operation through the public interface or the audit helper,
 * then compare counters and vertex cycles worked out by hand and finish with a soundness check of
 * the linking. Refusal tests snapshot the cached counters first and expect them back unchanged.
 * Vertices are compared by item identity, so a vertex at the right place but with another record
 * does not pass. The export tests read the raw arrays of the form and check numbering, edge
 * direction, deep copies and what survives a change of count.
 */
#include "MeshTestSupport.h"

#include "qel/mesh/MeshIndexedForm.h"

#include <set>
#include <utility>

namespace {

using Audit = qel_detail::MeshAudit;

const QEL_MeshVertex* itemOf(const QEL_MeshVertexHandle& h) { return Audit::vertexOf(h); }

// The face's cycle as vertex items, from the start of its first half-edge.
std::vector<const QEL_MeshVertex*> cycleOf(const QEL_Mesh& mesh, const QEL_MeshFaceHandle& f)
{
    // EXPECT_TRUE records a failure but does not leave the function, so a refused query still
    // returns whatever the list holds and the caller's comparison runs on that.
    ListOfQEL_MeshVertexHandle list;
    EXPECT_TRUE(mesh.getAdjacentVertices(f, list));
    std::vector<const QEL_MeshVertex*> out;
    for (size_t i = 0; i < list.size(); ++i)
        out.push_back(itemOf(list[i]));
    return out;
}

// Builds the expected side of a cycleOf comparison. Vector equality makes the starting vertex and
// the direction count, so a rotated or reversed cycle is a mismatch.
std::vector<const QEL_MeshVertex*> items(std::initializer_list<const QEL_MeshVertexHandle*> hs)
{
    std::vector<const QEL_MeshVertex*> out;
    for (auto* h : hs)
        out.push_back(itemOf(*h));
    return out;
}

// k follows the order of getAdjacentEdges and is not checked, so it must be below the number of
// sides of f.
QEL_MeshEdgeHandle edgeOf(const QEL_Mesh& mesh, const QEL_MeshFaceHandle& f, size_t k)
{
    ListOfQEL_MeshEdgeHandle edges;
    EXPECT_TRUE(mesh.getAdjacentEdges(f, edges));
    return edges[k];
}

// The unit square (a, b, d, c) as one quad.
struct OneQuad : SquareMesh {
    // The base class is built first, so the corners exist here. The order a, b, d, c walks round
    // the square; a, b, c, d would cross itself, because c is at (0, 1) and d at (1, 1).
    QEL_MeshFaceHandle q = mesh.addQuad(a, b, d, c);
};


} // namespace

// Splitting a border edge puts v into the face's cycle between a and b. The face record survives,
// so t stays usable while its kind changes from triangle to quad.
TEST(MeshSubdivision, EdgeSplitOfLoneTriangleGivesQuad)
{
    SquareMesh m;
    QEL_MeshFaceHandle t = m.mesh.addTriangle(m.a, m.b, m.c);
    QEL_MeshVertexHandle v = m.mesh.addVertex(QEL_3dPoint(0.5, 0, 0));
    // Edge 0 of the face runs a -> b.
    QEL_MeshEdgeHandle ab = edgeOf(m.mesh, t, 0);
    ASSERT_TRUE(Audit::splitEdge(m.mesh, ab, v, false, false));
    EXPECT_EQ(m.mesh.getTriangleCount(), 0u);
    EXPECT_EQ(m.mesh.getQuadCount(), 1u);
    // The count with unused items is 3 + 2: the split adds two half-edges for a -> v and v -> b
    // and retires a -> b. That leaves 1 unused and 4 in use, each of them a border edge.
    EXPECT_EQ(m.mesh.getHalfEdgeCount(true), 5u);
    EXPECT_EQ(m.mesh.getUnusedHalfEdgeCount(), 1u);
    EXPECT_EQ(m.mesh.getBorderEdgeCount(), 4u);
    EXPECT_EQ(m.mesh.getUnusedVertexCount(), 1u); // d
    EXPECT_EQ(cycleOf(m.mesh, t), items({&m.a, &v, &m.b, &m.c}));
    // The handle of the split edge must not carry over to either half.
    EXPECT_FALSE(ab.isUsed());
    // The vertex is used now: a second split with it is refused.
    EXPECT_FALSE(Audit::splitEdge(m.mesh, edgeOf(m.mesh, t, 2), v, false, false));
    EXPECT_MESH_SOUND(m.mesh);
}

TEST(MeshSubdivision, SharedEdgeSplitPairsBothSides)
{
    // Without fans each triangle takes v as a fourth corner; with fans each is cut in two at v.
    for (bool fan : {false, true}) {
        TwoTriangles m;
        QEL_MeshVertexHandle v = m.mesh.addVertex(QEL_3dPoint(0.5, 0.5, 0));
        // Edge 1 of f1 runs b -> c, the shared edge.
        ASSERT_TRUE(Audit::splitEdge(m.mesh, edgeOf(m.mesh, m.f1, 1), v, fan, fan));
        // Only the outer sides are border edges. If the halves of b-c were not paired across the
        // two faces, they would be counted here too.
        EXPECT_EQ(m.mesh.getBorderEdgeCount(), 4u);
        // One retired half-edge for each side of b-c.
        EXPECT_EQ(m.mesh.getUnusedHalfEdgeCount(), 2u);
        if (fan) {
            EXPECT_EQ(m.mesh.getTriangleCount(), 4u);
            EXPECT_EQ(m.mesh.getFaceCount(false), 4u);
            // All four triangles meet at v, two from each side of the old edge.
            EXPECT_EQ(m.mesh.getAdjacentFaceCount(v), 4u);
        } else {
            EXPECT_EQ(m.mesh.getQuadCount(), 2u);
            EXPECT_EQ(m.mesh.getTriangleCount(), 0u);
            EXPECT_EQ(m.mesh.getAdjacentFaceCount(v), 2u);
        }
        EXPECT_MESH_SOUND(m.mesh);
    }
}

TEST(MeshSubdivision, DiagonalSplitOfQuad)
{
    OneQuad m; // (a, b, d, c): split along [a, d]
    ListOfQEL_MeshEdgeHandle before;
    // Taken before the split, since the quad's edges cannot be asked for afterwards; the loop
    // below expects each of these handles to be refused, outer sides included.
    m.mesh.getAdjacentEdges(m.q, before);
    QEL_MeshFaceHandle out[2];
    // The order of the pair fixes the order of the results: out[0] starts with a -> d and closes
    // over c, out[1] starts with d -> a and closes over b.
    const QEL_MeshVertexHandle ad[2] = {m.a, m.d};
    ASSERT_TRUE(m.mesh.subdivideFace(m.q, ad, out));
    EXPECT_EQ(cycleOf(m.mesh, out[0]), items({&m.a, &m.d, &m.c}));
    EXPECT_EQ(cycleOf(m.mesh, out[1]), items({&m.d, &m.a, &m.b}));
    EXPECT_EQ(m.mesh.getQuadCount(), 0u);
    EXPECT_EQ(m.mesh.getTriangleCount(), 2u);
    // The quad's record is retired rather than reused for one of the halves.
    EXPECT_EQ(m.mesh.getUnusedFaceCount(), 1u);
    EXPECT_EQ(m.mesh.getBorderEdgeCount(), 4u);
    EXPECT_FALSE(m.q.isUsed());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_FALSE(m.mesh.checkEdgeHandle(before[i]));
    EXPECT_MESH_SOUND(m.mesh);
}

TEST(MeshSubdivision, DiagonalSplitRefusalsChangeNothing)
{
    OneQuad m;
    TwoTriangles t;
    QEL_MeshVertexHandle off = m.mesh.addVertex(QEL_3dPoint(2, 2, 0));
    QEL_MeshVertexHandle other = m.mesh.addVertex(QEL_3dPoint(3, 3, 0));
    // This triangle makes off a used vertex, so the case below is refused for lying outside the
    // quad and not for being unused.
    m.mesh.addTriangle(off, other, m.mesh.addVertex(QEL_3dPoint(4, 2, 0)));
    // Counters alone could miss a change that was undone, so the edge stamp is compared as well.
    const Audit::Counts counts = Audit::cached(m.mesh);
    const MeshStamps stamps = stampsOf(m.mesh);
    // In the cycle (a, b, d, c) the corner c is last and a is first, so that pair is adjacent only
    // when the search wraps round.
    struct Case {
        const char* name;
        QEL_MeshVertexHandle x, y;
    } cases[] = {
        {"equal", m.a, m.a},
        {"neighbours", m.a, m.b},
        {"neighbours across the start", m.c, m.a},
        {"off the face", m.a, off},
        {"empty handle", m.a, QEL_MeshVertexHandle()},
    };
    for (const Case& c : cases) {
        QEL_MeshFaceHandle out[2];
        const QEL_MeshVertexHandle pair[2] = {c.x, c.y};
        EXPECT_FALSE(m.mesh.subdivideFace(m.q, pair, out)) << c.name;
        EXPECT_FALSE(out[0].isValid()) << c.name;
        EXPECT_TRUE(Audit::cached(m.mesh) == counts) << c.name;
        EXPECT_EQ(stampsOf(m.mesh).edge, stamps.edge) << c.name;
    }
    // A triangle has no two corners that are not neighbours, so it has no diagonal to cut along.
    QEL_MeshFaceHandle out[2];
    const QEL_MeshVertexHandle pair[2] = {t.a, t.d};
    EXPECT_FALSE(t.mesh.subdivideFace(t.f1, pair, out)); // a triangle
    EXPECT_MESH_SOUND(m.mesh);
}

TEST(MeshSubdivision, AllFacesIntoTrianglesUsesShorterDiagonal)
{
    // A kite whose diagonal b-c is shorter than a-d, next to a triangle and a pentagon.
    QEL_Mesh mesh;
    auto v = [&](double x, double y) { return mesh.addVertex(QEL_3dPoint(x, y, 0)); };
    // The diagonal b-c has length 1 and a-d has length 4, so the choice of cut is clear.
    QEL_MeshVertexHandle a = v(0, 0), b = v(2, -0.5), d = v(4, 0), c = v(2, 0.5);
    QEL_MeshFaceHandle kite = mesh.addQuad(a, b, d, c);
    // Runs b -> a, against the kite's a -> b, so the two faces share that edge and the kite is cut
    // while it has a neighbour.
    QEL_MeshFaceHandle tri = mesh.addTriangle(b, a, v(1, -2));
    ListOfQEL_MeshVertexHandle five;
    // The first entry fixes the element type as a pair of doubles; the braced entries convert to
    // it.
    for (auto p : {std::make_pair(10.0, 0.0), {12.0, 0.0}, {13.0, 1.0}, {11.0, 2.0}, {9.0, 1.0}})
        five.Append(v(p.first, p.second));
    QEL_MeshFaceHandle pent = mesh.addFace(five);
    ASSERT_TRUE(pent.isUsed());
    // The result counts the faces that were cut, the kite and the pentagon. The triangle is left
    // alone and not counted.
    EXPECT_EQ(mesh.subdivideAllFacesIntoTriangles(), 2u);
    EXPECT_TRUE(tri.isUsed());
    EXPECT_FALSE(kite.isUsed());
    EXPECT_FALSE(pent.isUsed());
    // The untouched triangle, two from the kite and three from the pentagon, as n sides give n - 2
    // triangles.
    EXPECT_EQ(mesh.getTriangleCount(), 1u + 2u + 3u);
    EXPECT_EQ(mesh.getFaceCount(false), 6u);
    // The kite's cut runs b-c: both triangles hold b and c.
    ListOfQEL_MeshFaceHandle atB;
    mesh.getAdjacentFaces(b, atB);
    size_t withBC = 0;
    for (size_t i = 0; i < atB.size(); ++i)
        withBC += mesh.isVertexOfFace(c, atB[i]) ? 1 : 0;
    // Three faces meet at b, but the neighbouring triangle does not hold c. A cut along a-d would
    // give 1 here.
    EXPECT_EQ(withBC, 2u);
    // The pentagon fans from the end of its first half-edge, five[1].
    EXPECT_EQ(mesh.getAdjacentFaceCount(five[1]), 3u);
    EXPECT_MESH_SOUND(mesh);
}

TEST(MeshSubdivision, TriangularFanAroundNewVertex)
{
    OneQuad m;
    QEL_MeshVertexHandle centre = m.mesh.addVertex(QEL_3dPoint(0.5, 0.5, 0));
    ListOfQEL_MeshFaceHandle faces;
    ASSERT_TRUE(m.mesh.subdivideFaceTriangular(m.q, centre, faces));
    ASSERT_EQ(faces.size(), 4u);
    for (size_t i = 0; i < faces.size(); ++i) {
        EXPECT_EQ(m.mesh.getAdjacentVertexCount(faces[i]), 3u);
        EXPECT_TRUE(m.mesh.isVertexOfFace(centre, faces[i]));
    }
    // The four spokes to the centre are shared by neighbouring triangles, so only the sides of the
    // square remain as border.
    EXPECT_EQ(m.mesh.getBorderEdgeCount(), 4u);
    // The vertex is used now; the list stays as it was.
    QEL_MeshFaceHandle extra = faces[0];
    EXPECT_FALSE(m.mesh.subdivideFaceTriangular(faces[0], centre, faces));
    EXPECT_EQ(faces.size(), 4u);
    EXPECT_MESH_SOUND(m.mesh);
}

TEST(MeshSubdivision, RectangularSplitOfQuad)
{
    OneQuad m;
    QEL_MeshVertexHandle centre = m.mesh.addVertex(QEL_3dPoint(0.5, 0.5, 0));
    ListOfQEL_MeshVertexHandle mids;
    // Entry k belongs to the side from corner k to corner k + 1 of the face: a-b, b-d, d-c, c-a.
    for (auto p : {QEL_3dPoint(0.5, 0, 0), QEL_3dPoint(1, 0.5, 0), QEL_3dPoint(0.5, 1, 0), QEL_3dPoint(0, 0.5, 0)})
        mids.Append(m.mesh.addVertex(p));
    ListOfQEL_MeshFaceHandle faces;
    ListOfQEL_MeshVertexHandle three = mids;
    // Four sides need four midpoints; a list that is one short must be refused before any side is
    // split.
    three.RemoveEnd();
    const Audit::Counts counts = Audit::cached(m.mesh);
    EXPECT_FALSE(m.mesh.subdivideFaceRectangular(m.q, centre, three, faces, false));
    EXPECT_TRUE(Audit::cached(m.mesh) == counts);

    ASSERT_TRUE(m.mesh.subdivideFaceRectangular(m.q, centre, mids, faces, false));
    ASSERT_EQ(faces.size(), 4u);
    const QEL_MeshVertexHandle corners[4] = {m.a, m.b, m.d, m.c};
    // Face k holds corner k and the midpoints on both sides of it. (k + 3) % 4 is the previous
    // side with wrap: for k = 0 it picks mids[3], on c-a.
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(cycleOf(m.mesh, faces[k]), items({&corners[k], &mids[k], &centre, &mids[(k + 3) % 4]})) << k;
    EXPECT_EQ(m.mesh.getQuadCount(), 4u);
    // Each of the 4 outer sides is now two edges, and the inner edges are shared.
    EXPECT_EQ(m.mesh.getBorderEdgeCount(), 8u);
    EXPECT_EQ(m.mesh.getVertexCount(false), 9u);
    EXPECT_MESH_SOUND(m.mesh);
}

TEST(MeshSubdivision, RectangularSplitUsesNeighbourMidpointsAndRefusesStrayOnes)
{
    // Quads (a, b, d, c) and (b, e, f, d) side by side; splitting the first puts its midpoint of
    // b-d into the second, which then splits with that used midpoint.
    SquareMesh m;
    QEL_MeshVertexHandle e = m.mesh.addVertex(QEL_3dPoint(2, 0, 0));
    QEL_MeshVertexHandle f = m.mesh.addVertex(QEL_3dPoint(2, 1, 0));
    QEL_MeshFaceHandle left = m.mesh.addQuad(m.a, m.b, m.d, m.c);
    // Runs d -> b where the left quad runs b -> d, which makes that edge shared.
    QEL_MeshFaceHandle right = m.mesh.addQuad(m.b, e, f, m.d);
    auto add = [&](double x, double y) { return m.mesh.addVertex(QEL_3dPoint(x, y, 0)); };
    ListOfQEL_MeshVertexHandle mids;
    mids.Append(add(0.5, 0));
    mids.Append(add(1, 0.5));
    mids.Append(add(0.5, 1));
    mids.Append(add(0, 0.5));
    ListOfQEL_MeshFaceHandle faces;
    ASSERT_TRUE(m.mesh.subdivideFaceRectangular(left, add(0.5, 0.5), mids, faces, false));
    // The right face stays one face but gains mids[1] between d and b, so it has 4 + 1 corners in
    // its cycle.
    EXPECT_EQ(m.mesh.getAdjacentVertexCount(right), 5u);

    // Right quad: corners b, e, f, d; the midpoint of d-b (entry 3) is the used one.
    ListOfQEL_MeshVertexHandle rm;
    rm.Append(add(1.5, 0));
    rm.Append(add(2, 0.5));
    rm.Append(add(1.5, 1));
    rm.Append(mids[1]);
    // A used vertex that is not on that edge is refused before anything changes.
    ListOfQEL_MeshVertexHandle stray = rm;
    // mids[0] lies on a-b, in use but not in the right face's cycle.
    stray[3] = mids[0];
    QEL_MeshVertexHandle centre = add(1.5, 0.5);
    const Audit::Counts counts = Audit::cached(m.mesh);
    EXPECT_FALSE(m.mesh.subdivideFaceRectangular(right, centre, stray, faces, false));
    EXPECT_TRUE(Audit::cached(m.mesh) == counts);
    stray = rm;
    stray.swap(0, 3); // the used midpoint in the wrong slot
    EXPECT_FALSE(m.mesh.subdivideFaceRectangular(right, centre, stray, faces, false));
    EXPECT_TRUE(Audit::cached(m.mesh) == counts);

    // Works with the same centre and new midpoints only because the refused calls left them
    // unused.
    ASSERT_TRUE(m.mesh.subdivideFaceRectangular(right, centre, rm, faces, false));
    EXPECT_EQ(m.mesh.getQuadCount(), 8u);
    EXPECT_EQ(m.mesh.getFaceCount(false), 8u);
    // 6 corners, 4 midpoints from the first split, 3 new ones from the second and 2 centres; the
    // midpoint on b-d counts once.
    EXPECT_EQ(m.mesh.getVertexCount(false), 15u);
    EXPECT_MESH_SOUND(m.mesh);
}

TEST(MeshIndexedForm, TwoTrianglesExportSharedEdgeBothWays)
{
    TwoTriangles m;
    // An unused vertex in front of the used ones.
    QEL_Mesh mesh;
    // Export numbers skip it: a, b, c, d become 0 to 3 although a is the second vertex of the
    // mesh.
    mesh.addVertex(QEL_3dPoint(9, 9, 9));
    QEL_MeshVertexHandle a = mesh.addVertex(QEL_3dPoint(0, 0, 0));
    QEL_MeshVertexHandle b = mesh.addVertex(QEL_3dPoint(1, 0, 0));
    QEL_MeshVertexHandle c = mesh.addVertex(QEL_3dPoint(0, 1, 0));
    QEL_MeshVertexHandle d = mesh.addVertex(QEL_3dPoint(1, 1, 0));
    mesh.addTriangle(a, b, c);
    mesh.addTriangle(c, b, d);
    QEL_MeshIndexedForm form;
    ASSERT_TRUE(mesh.getIndexedForm(form));
    ASSERT_EQ(form.vertexCount, 4);
    // Two triangles have 6 sides, and b-c is stored once for both.
    ASSERT_EQ(form.edgeCount, 5);
    ASSERT_EQ(form.faceCount, 2);
    EXPECT_EQ(form.vertices[0], QEL_3fPoint(0, 0, 0));
    EXPECT_EQ(form.vertices[3], QEL_3fPoint(1, 1, 0));
    // Every edge appears once forward; the shared one once more backward.
    std::multiset<int> uses;
    std::set<std::pair<int, int>> undirected;
    for (int f = 0; f < 2; ++f) {
        ASSERT_EQ(form.faces[f].edgeCount, 3);
        for (int k = 0; k < 3; ++k) {
            const int r = form.faces[f].edges[k];
            // A reference is an edge number counted from 1 with the direction as its sign, so 0
            // cannot occur. For example -2 means edges[1] walked from secondVertex to firstVertex.
            ASSERT_TRUE(r != 0 && std::abs(r) <= 5);
            uses.insert(r);
            // Consecutive references chain head to tail.
            const QEL_EdgeByVertexIndex& e = form.edges[std::abs(r) - 1];
            const QEL_EdgeByVertexIndex& n = form.edges[std::abs(form.faces[f].edges[(k + 1) % 3]) - 1];
            // The end reached by walking edge r must be the start of the next reference, with % 3
            // closing the triangle.
            const int head = r > 0 ? e.secondVertex : e.firstVertex;
            const int nr = form.faces[f].edges[(k + 1) % 3];
            EXPECT_EQ(head, nr > 0 ? n.firstVertex : n.secondVertex);
        }
    }
    // Ordering the two ends makes an edge stored again in reverse collapse into one entry, so a
    // set of 5 proves the edges distinct.
    for (int e = 0; e < 5; ++e)
        undirected.insert(std::pair<int, int>(std::minmax(form.edges[e].firstVertex, form.edges[e].secondVertex)));
    EXPECT_EQ(undirected.size(), 5u);
    int shared = 0;
    for (int r : uses)
        if (r < 0) {
            ++shared;
            EXPECT_EQ(uses.count(-r), 1u);
            // b-c: export numbers 1 and 2.
            const std::pair<int, int> ends = std::minmax(form.edges[-r - 1].firstVertex, form.edges[-r - 1].secondVertex);
            EXPECT_EQ(ends, std::make_pair(1, 2));
        }
    EXPECT_EQ(shared, 1);

    // Copies are deep; reuse for a smaller mesh keeps the arrays.
    QEL_MeshIndexedForm copy(form);
    EXPECT_NE(copy.faces, form.faces);
    EXPECT_NE(copy.faces[0].edges, form.faces[0].edges);
    EXPECT_EQ(copy.faces[1].edges[2], form.faces[1].edges[2]);
    QEL_MeshIndexedForm assigned;
    assigned = copy;
    EXPECT_NE(assigned.vertices, copy.vertices);
    EXPECT_EQ(assigned.edges[4].secondVertex, form.edges[4].secondVertex);
    const QEL_3fPoint* kept = form.vertices;
    // Leaves one triangle in m, whose d is then unused: 3 vertices, 3 edges and 1 face, all within
    // the arrays the form already has.
    ASSERT_TRUE(m.mesh.removeFace(m.f2));
    ASSERT_TRUE(m.mesh.getIndexedForm(form));
    EXPECT_EQ(form.vertices, kept);
    EXPECT_EQ(form.vertexCount, 3);
    EXPECT_EQ(form.edgeCount, 3);
    EXPECT_EQ(form.faceCount, 1);
}

TEST(MeshIndexedForm, CountsGrowAndKeep)
{
    QEL_MeshIndexedForm form;
    form.setEdgeCount(3);
    // -1 marks an edge end not yet set, as 0 is a real vertex number.
    EXPECT_EQ(form.edges[2].firstVertex, -1);
    form.edges[0].firstVertex = 7;
    const QEL_EdgeByVertexIndex* kept = form.edges;
    form.setEdgeCount(2);
    EXPECT_EQ(form.edges, kept);
    EXPECT_EQ(form.edges[0].firstVertex, 7);
    // A negative count acts as 0.
    form.setEdgeCount(-5);
    EXPECT_EQ(form.edgeCount, 0);
    form.setEdgeCount(4);
    // Entry 0 held 7 before the count fell to 0, so growing again must reset it even where the
    // array is kept.
    EXPECT_EQ(form.edges[0].firstVertex, -1);
    form.setVertexCount(2);
    EXPECT_EQ(form.vertices[1], QEL_3fPoint(0, 0, 0));
    form.setFaceCount(1);
    EXPECT_EQ(form.faces[0].edgeCount, 0);
    EXPECT_EQ(form.faces[0].edges, nullptr);
}

// Entries written before a shrink never come back when the count grows again: every count
// above the current one gives fresh default entries.
TEST(MeshIndexedForm, ShrinkThenGrowGivesFreshEntries)
{
    QEL_MeshIndexedForm form;
    form.setVertexCount(4);
    form.setEdgeCount(4);
    form.setFaceCount(3);
    // The values of 7 go into the last entries, above the counts set next, so they would show up
    // again if growing only raised the count.
    form.vertices[3] = QEL_3fPoint(7, 7, 7);
    form.edges[3].firstVertex = 7;
    form.edges[3].secondVertex = 7;
    form.faces[2].setEdgeCount(2);
    form.faces[2].edges[1] = 7;
    form.setVertexCount(2);
    form.setEdgeCount(1);
    form.setFaceCount(1);
    EXPECT_EQ(form.vertexCount, 2);
    EXPECT_EQ(form.edgeCount, 1);
    EXPECT_EQ(form.faceCount, 1);
    form.setVertexCount(4);
    form.setEdgeCount(4);
    form.setFaceCount(3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(form.vertices[i], QEL_3fPoint(0, 0, 0));
        EXPECT_EQ(form.edges[i].firstVertex, -1);
        EXPECT_EQ(form.edges[i].secondVertex, -1);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form.faces[i].edgeCount, 0);
        // The pointer is checked as well as the count, so a leftover edge array of the dropped
        // face record would be noticed.
        EXPECT_EQ(form.faces[i].edges, nullptr);
    }

    // The face record's own array alike: its old references are gone after a regrowth.
    QEL_FaceByEdgeIndex face;
    face.setEdgeCount(3);
    face.edges[2] = 7;
    face.setEdgeCount(1);
    EXPECT_EQ(face.edgeCount, 1);
    face.setEdgeCount(3);
    EXPECT_EQ(face.edgeCount, 3);
    // Pins only that the old reference is gone, not which value a fresh one has.
    EXPECT_NE(face.edges[2], 7);

    // A copy of a shrunk form holds the current counts only.
    QEL_MeshIndexedForm shrunk;
    shrunk.setEdgeCount(4);
    shrunk.edges[0].firstVertex = 3;
    shrunk.setEdgeCount(1);
    const QEL_MeshIndexedForm copy(shrunk);
    EXPECT_EQ(copy.edgeCount, 1);
    EXPECT_EQ(copy.edges[0].firstVertex, 3);
    EXPECT_NE(copy.edges, shrunk.edges);
}
