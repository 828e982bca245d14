/*
 * Checks the two ways of taking faces out of a mesh: removeFace destroys the items at once, while
 * unuseFace only marks them until a clearUnused call drops them. Destroying items of a kind moves
 * that kind's stamp, which makes earlier handles of the kind fail even if their item survives;
 * marking moves no stamp. The tests compare stamps and counters before and after each step and run
 * the mesh audit on the result.
 */
#include "MeshTestSupport.h"

TEST(MeshCleanup, RemoveFaceDestroysItsItemsAndMovesStamps)
{
    TwoTriangles m;
    ListOfQEL_MeshEdgeHandle edges;
    m.mesh.getAdjacentEdges(m.f1, edges);
    const MeshStamps before = stampsOf(m.mesh);
    // f2 takes its three half-edges and the vertex d with it, since no other face uses them: 4
    // vertices become 3, 6 half-edges become 3 and 2 faces become 1.
    ASSERT_TRUE(m.mesh.removeFace(m.f2));
    const MeshStamps after = stampsOf(m.mesh);
    EXPECT_EQ(after.vertex, before.vertex + 1);
    EXPECT_EQ(after.edge, before.edge + 1);
    EXPECT_EQ(after.face, before.face + 1);
    EXPECT_EQ(m.mesh.getVertexCount(true), 3u);
    EXPECT_EQ(m.mesh.getHalfEdgeCount(true), 3u);
    EXPECT_EQ(m.mesh.getFaceCount(true), 1u);
    EXPECT_EQ(m.mesh.getBorderEdgeCount(), 3u);
    // The vertex a, the edges of f1 and f1 itself are still in the mesh, yet their old handles
    // fail because all three stamps moved. Handles have to be fetched again after a removal.
    EXPECT_FALSE(m.mesh.checkVertexHandle(m.a));
    EXPECT_FALSE(m.mesh.checkEdgeHandle(edges[0]));
    EXPECT_FALSE(m.mesh.checkFaceHandle(m.f1));
    EXPECT_FALSE(m.mesh.removeFace(m.f1));
    EXPECT_MESH_SOUND(m.mesh);
}

TEST(MeshCleanup, UnuseFaceKeepsItemsAndHandles)
{
    TwoTriangles m;
    const MeshStamps before = stampsOf(m.mesh);
    ListOfQEL_MeshEdgeHandle edges;
    m.mesh.getAdjacentEdges(m.f2, edges);
    // The second round unuses a face that is unused already: the call still succeeds and no
    // counter may move twice.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(m.mesh.unuseFace(m.f2));
        EXPECT_EQ(m.mesh.getUnusedFaceCount(), 1u);
        EXPECT_EQ(m.mesh.getUnusedHalfEdgeCount(), 3u);
        EXPECT_EQ(m.mesh.getUnusedVertexCount(), 1u);
        EXPECT_EQ(m.mesh.getFaceCount(false), 1u);
        EXPECT_EQ(m.mesh.getFaceCount(true), 2u);
        // The pair had 4 border edges. Two leave with f2, and the shared edge of f1 loses its
        // partner and joins the border: 4 - 2 + 1 = 3.
        EXPECT_EQ(m.mesh.getBorderEdgeCount(), 3u);
        EXPECT_EQ(m.mesh.getTriangleCount(), 1u);
    }
    const MeshStamps after = stampsOf(m.mesh);
    EXPECT_EQ(after.vertex + after.edge + after.face, before.vertex + before.edge + before.face);
    EXPECT_TRUE(m.f2.isValid());
    EXPECT_FALSE(m.f2.isUsed());
    EXPECT_TRUE(m.d.isValid());
    EXPECT_FALSE(m.d.isUsed());
    for (size_t i = 0; i < edges.size(); ++i) {
        EXPECT_TRUE(edges[i].isValid());
        EXPECT_FALSE(edges[i].isUsed());
        ListOfQEL_MeshVertexHandle ends;
        // The list starts with an entry so that the size of 0 below proves the call empties it on
        // success.
        ends.Append(m.a);
        EXPECT_TRUE(m.mesh.getAdjacentVertices(edges[i], ends));
        EXPECT_EQ(ends.size(), 0u);
    }
    ListOfQEL_MeshVertexHandle cycle;
    EXPECT_TRUE(m.mesh.getAdjacentVertices(m.f2, cycle));
    EXPECT_EQ(cycle.size(), 0u);
    EXPECT_EQ(m.mesh.getAdjacentEdgeCount(m.d), 0u);
    EXPECT_EQ(m.mesh.getMaxEdgeLength(m.f2), -1.0);
    // The remaining face around b and c is whole again.
    EXPECT_EQ(m.mesh.getAdjacentFaceCount(m.b), 1u);
    EXPECT_EQ(m.mesh.getAdjacentEdgeCount(m.c), 2u);
    EXPECT_MESH_SOUND(m.mesh);

    // Clean-ups go kind by kind; an edge handle survives the vertex clean-up, and the vertex
    // handles it gives pass.
    ListOfQEL_MeshEdgeHandle kept;
    // Fetched before any clean-up, so that these handles carry the old edge stamp.
    m.mesh.getAdjacentEdges(m.f1, kept);
    EXPECT_EQ(m.mesh.clearUnusedVertices(), 1u);
    EXPECT_EQ(m.mesh.clearUnusedEdges(), 3u);
    ListOfQEL_MeshEdgeHandle fresh;
    // f1 still passes here because the face stamp has not moved yet; clearing the faces first
    // would make this call fail.
    ASSERT_TRUE(m.mesh.getAdjacentEdges(m.f1, fresh));
    ListOfQEL_MeshVertexHandle ends;
    ASSERT_TRUE(m.mesh.getAdjacentVertices(fresh[0], ends));
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_TRUE(m.mesh.checkVertexHandle(ends[0]));
    EXPECT_TRUE(m.mesh.checkVertexHandle(ends[1]));
    // The half-edge behind this handle belongs to f1 and survived, but the edge clean-up moved the
    // stamp.
    EXPECT_FALSE(m.mesh.checkEdgeHandle(kept[0]));
    EXPECT_EQ(m.mesh.clearUnusedFaces(), 1u);
    EXPECT_EQ(m.mesh.clearUnusedFaces(), 0u);
    EXPECT_MESH_SOUND(m.mesh);
}

// Two triangles sharing only the vertex a: taking either out keeps a, which the other still uses.
TEST(MeshCleanup, PinchVertexSurvivesEitherRemoval)
{
    for (int which = 0; which < 2; ++which) {
        QEL_Mesh mesh;
        const QEL_MeshVertexHandle a = mesh.addVertex(QEL_3dPoint(0, 0, 0));
        const QEL_MeshVertexHandle b = mesh.addVertex(QEL_3dPoint(1, 0, 0));
        const QEL_MeshVertexHandle c = mesh.addVertex(QEL_3dPoint(0, 1, 0));
        const QEL_MeshVertexHandle d = mesh.addVertex(QEL_3dPoint(-1, 0, 0));
        const QEL_MeshVertexHandle e = mesh.addVertex(QEL_3dPoint(0, -1, 0));
        const QEL_MeshFaceHandle f1 = mesh.addTriangle(a, b, c);
        const QEL_MeshFaceHandle f2 = mesh.addTriangle(a, d, e);
        ASSERT_TRUE(mesh.unuseFace(which ? f2 : f1));
        // Only the two vertices private to the face go out of use: b and c in the first round, d
        // and e in the second.
        EXPECT_EQ(mesh.getUnusedVertexCount(), 2u) << which;
        EXPECT_TRUE(a.isUsed()) << which;
        EXPECT_EQ(mesh.getAdjacentFaceCount(a), 1u) << which;
        EXPECT_MESH_SOUND(mesh);
        mesh.clearUnused();
        EXPECT_EQ(mesh.getVertexCount(true), 3u) << which;
        QEL_MeshFaceHandle left;
        // Index 0 finds the survivor in both rounds. When f1 is cleared, f2 moves from index 1 to
        // 0, so an index does not identify a face across a clean-up.
        ASSERT_TRUE(mesh.getFaceHandle(0, left));
        QEL_MeshVertexHandle first;
        ASSERT_TRUE(mesh.getVertexHandle(0, first));
        EXPECT_TRUE(mesh.isVertexOfFace(first, left)) << which;
        EXPECT_MESH_SOUND(mesh);
    }
}

TEST(MeshCleanup, ClearAllEmptiesAndMovesEveryStamp)
{
    TwoTriangles m;
    const MeshStamps before = stampsOf(m.mesh);
    m.mesh.clearAll();
    const MeshStamps after = stampsOf(m.mesh);
    // The stamps count on from their old values instead of restarting, which keeps handles from
    // before the clear from matching.
    EXPECT_EQ(after.vertex, before.vertex + 1);
    EXPECT_EQ(after.edge, before.edge + 1);
    EXPECT_EQ(after.face, before.face + 1);
    EXPECT_FALSE(m.mesh.isValid());
    EXPECT_EQ(m.mesh.getHalfEdgeCount(true) + m.mesh.getBorderEdgeCount() + m.mesh.getTriangleCount(), 0u);
    EXPECT_FALSE(m.a.isValid());
    // The mesh builds again after a clear.
    const QEL_MeshVertexHandle p = m.mesh.addVertex(QEL_3dPoint(0, 0, 0));
    const QEL_MeshVertexHandle q = m.mesh.addVertex(QEL_3dPoint(1, 0, 0));
    const QEL_MeshVertexHandle r = m.mesh.addVertex(QEL_3dPoint(0, 1, 0));
    EXPECT_TRUE(m.mesh.addTriangle(p, q, r).isUsed());
    EXPECT_MESH_SOUND(m.mesh);
}

// Unusing every face of a quad grid one by one, in list order, keeps the counters exact.
TEST(MeshCleanup, UnusingAGridFaceByFace)
{
    MatrixOfQEL_3dPoint points(4, 5);
    // Row by row with 5 columns: k = 7 gives the point (2, 1, 0).
    for (size_t k = 0; k < points.size(); ++k)
        points[k] = QEL_3dPoint(double(k % 5), double(k / 5), 0.0);
    QEL_Mesh mesh(points);
    QEL_MeshFaceHandle f;
    // Walking by index while unusing works because unused faces keep their place in the list. The
    // loop ends when the index passes the last of the 3 * 4 = 12 quads.
    for (size_t i = 0; mesh.getFaceHandle(i, f); ++i) {
        ASSERT_TRUE(mesh.unuseFace(f));
        // The audit runs after each step, so a counter that drifts is reported at the face where
        // it first goes wrong; an empty string means nothing was found.
        ASSERT_EQ(qel_detail::MeshAudit::check(mesh), std::string()) << i;
    }
    EXPECT_EQ(mesh.getUnusedVertexCount(), 20u);
    EXPECT_EQ(mesh.getBorderEdgeCount(), 0u);
    mesh.clearUnused();
    EXPECT_EQ(mesh.getVertexCount(true) + mesh.getHalfEdgeCount(true) + mesh.getFaceCount(true), 0u);
}
