/*
 * Checks what a handle stands for and when it stops working. A handle passes only in the mesh it
 * came from and only while the stamp of its kind is unchanged, and the mesh methods test this
 * before they touch an item. Handles compare by identity, which carries over to the lists and
 * matrices holding them. The remaining tests cover the state of a new mesh and the ownership of
 * data in copied vertices.
 */
#include "MeshTestSupport.h"

#include "qel/math/BoundingBox.h"

TEST(MeshObject, NewMeshIsEmptyAndTypedAsGeometry)
{
    QEL_Mesh mesh;
    EXPECT_FALSE(mesh.isValid());
    EXPECT_EQ(mesh.getVertexCount(true), 0u);
    EXPECT_EQ(mesh.getHalfEdgeCount(true), 0u);
    EXPECT_EQ(mesh.getFaceCount(true), 0u);
    EXPECT_EQ(mesh.getBorderEdgeCount(), 0u);
    EXPECT_EQ(mesh.getTriangleCount() + mesh.getQuadCount(), 0u);
    const MeshStamps s = stampsOf(mesh);
    EXPECT_EQ(s.vertex + s.edge + s.face, 0);
    EXPECT_STREQ(QEL_Mesh::ClassName(), "QEL_Mesh");
    EXPECT_TRUE(mesh.IsAKindOf("QEL_Geometry3d"));
    EXPECT_TRUE(mesh.IsAKindOf("QEL_BaseUnknown"));
    EXPECT_FALSE(mesh.IsAKindOf("QEL_MeshVertex"));
    EXPECT_STREQ(QEL_MeshVertex::ClassName(), "QEL_MeshVertex");
    EXPECT_STREQ(QEL_MeshHalfEdge::ClassName(), "QEL_MeshHalfEdge");
    EXPECT_STREQ(QEL_MeshFace::ClassName(), "QEL_MeshFace");
    // Cloning a mesh gives a null pointer, so callers have to test the result.
    EXPECT_TRUE(mesh.clone().IsNull());
    QEL_BoundingBox3d box;
    EXPECT_FALSE(mesh.getBoundingBox(box));
}

TEST(MeshHandles, EmptyHandleFailsEverything)
{
    QEL_Mesh mesh;
    const QEL_MeshVertexHandle v;
    const QEL_MeshEdgeHandle e;
    const QEL_MeshFaceHandle f;
    EXPECT_FALSE(v.isValid());
    EXPECT_FALSE(v.isUsed());
    EXPECT_EQ(v.getMesh(), nullptr);
    EXPECT_FALSE(e.isValid());
    EXPECT_FALSE(f.isUsed());
    EXPECT_FALSE(mesh.checkVertexHandle(v));
    EXPECT_FALSE(mesh.checkEdgeHandle(e));
    EXPECT_FALSE(mesh.checkFaceHandle(f));
}

TEST(MeshHandles, EqualityIsIdentityAlsoInContainers)
{
    SquareMesh m;
    const QEL_MeshVertexHandle copy = m.a;
    EXPECT_TRUE(m.a == m.a);
    // The copy names the same vertex and is valid, but equality asks whether both sides are the
    // same handle object. To find out whether two handles mean one vertex, compare their
    // getVertexIndex results instead.
    EXPECT_FALSE(copy == m.a);
    EXPECT_TRUE(copy.isValid());

    ListOfQEL_MeshVertexHandle list;
    list.Append(m.a);
    list.Append(m.b);
    // Append stored a copy, so m.a is not found in the list; only a reference to the stored
    // element, such as list[1], is.
    EXPECT_FALSE(list.contains(m.a, false));
    EXPECT_TRUE(list.contains(list[1], false));
    EXPECT_TRUE(list.contains(list[0], true));
    size_t at = 99;
    EXPECT_FALSE(list.findFirst(m.b, at));
    EXPECT_TRUE(list.findLast(list[1], at));
    EXPECT_EQ(at, 1u);
    // Nothing matches m.a by identity, so nothing is removed and the size stays 2.
    list.RemoveValue(m.a);
    EXPECT_EQ(list.size(), 2u);

    const ListOfQEL_MeshVertexHandle other(list);
    // Copying the list made new handles, so no element equals its counterpart. Two empty lists are
    // equal because there is no element to compare.
    EXPECT_FALSE(other == list);
    EXPECT_TRUE(list == list);
    EXPECT_TRUE(ListOfQEL_MeshVertexHandle() == ListOfQEL_MeshVertexHandle());

    MatrixOfQEL_MeshVertexHandle single(1, 1), square(2, 2);
    // A 1 x 1 matrix has no pair of mirrored elements that could differ. In the 2 x 2 one, (0, 1)
    // and (1, 0) are separate handles and therefore unequal.
    EXPECT_TRUE(single.isSymmetric());
    EXPECT_FALSE(square.isSymmetric());
    EXPECT_TRUE(MatrixOfQEL_MeshVertexHandle(0, 0) == MatrixOfQEL_MeshVertexHandle(0, 0));
    EXPECT_FALSE(MatrixOfQEL_MeshVertexHandle(1, 1) == single);
}

TEST(MeshHandles, ForeignMeshRejectsHandlesWithEqualStamps)
{
    // Both meshes go through the same steps, so their stamps agree and only the mesh a handle
    // belongs to can tell them apart.
    SquareMesh one, two;
    EXPECT_TRUE(one.mesh.checkVertexHandle(one.a));
    EXPECT_FALSE(two.mesh.checkVertexHandle(one.a));
    const QEL_MeshFaceHandle f = one.mesh.addTriangle(one.a, one.b, one.c);
    ASSERT_TRUE(f.isValid());
    two.mesh.addTriangle(two.a, two.b, two.c);
    EXPECT_FALSE(two.mesh.checkFaceHandle(f));
    EXPECT_FALSE(two.mesh.isUsedFaceHandle(f));
    // A face of foreign vertices, also with one stranger among own ones.
    EXPECT_FALSE(two.mesh.addTriangle(one.a, one.b, one.c).isValid());
    EXPECT_FALSE(two.mesh.addTriangle(two.a, two.b, one.d).isValid());
    EXPECT_EQ(two.mesh.getFaceCount(true), 1u);
    // size_t(-2) is the answer for a vertex that is not in this mesh, so the result must be tested
    // before it is used as an index.
    EXPECT_EQ(one.mesh.getVertexIndex(two.a), static_cast<size_t>(-2));
    EXPECT_EQ(one.mesh.getVertexIndex(one.c), 2u);
}

// Copies of a vertex own their blocks: destroying a copy leaves the mesh's data in place (a
// shared block would be freed twice, which the sanitizer build reports).
TEST(MeshItems, VertexCopiesAreDeep)
{
    SquareMesh m;
    ASSERT_TRUE(m.mesh.setVertexNormal(m.a, QEL_3dVector(0, 0, 2)));
    ASSERT_TRUE(m.mesh.setSurfaceParameter(m.a, QEL_2dPoint(0.25, 0.5)));
    const QEL_MeshVertex* original = qel_detail::MeshAudit::vertexOf(m.a);
    ASSERT_NE(original, nullptr);
    {
        QEL_MeshVertex_ptr copy;
        copy.Create(new QEL_MeshVertex(*original));
        QEL_MeshVertex_ptr assigned;
        // Starts as a copy of b, which has neither normal nor parameter, so the assignment has to
        // create both blocks.
        assigned.Create(new QEL_MeshVertex(*qel_detail::MeshAudit::vertexOf(m.b)));
        *assigned = *original;
        *assigned = *assigned;
        // A copied vertex starts a reference count of its own.
        EXPECT_EQ(copy->RefCount(), 1);
    }
    // Both copies are destroyed by now, so these reads show that the original kept its data.
    QEL_3dVector n;
    QEL_2dPoint uv;
    ASSERT_TRUE(m.mesh.getVertexNormal(m.a, n));
    ASSERT_TRUE(m.mesh.getSurfaceParameter(m.a, uv));
    EXPECT_EQ(n, QEL_3dVector(0, 0, 2));
    EXPECT_EQ(uv, QEL_2dPoint(0.25, 0.5));
}

TEST(MeshHandles, ClearingOneKindInvalidatesOnlyThatKind)
{
    SquareMesh m;
    const QEL_MeshFaceHandle f1 = m.mesh.addTriangle(m.a, m.b, m.c);
    const QEL_MeshFaceHandle f2 = m.mesh.addTriangle(m.c, m.b, m.d);
    ListOfQEL_MeshEdgeHandle edges;
    ASSERT_TRUE(m.mesh.getAdjacentEdges(f1, edges));
    ASSERT_TRUE(m.mesh.unuseFace(f2));
    EXPECT_TRUE(m.mesh.checkFaceHandle(f2));
    EXPECT_FALSE(f2.isUsed());
    EXPECT_TRUE(f2.isValid());
    // Only f2 is dropped, but the face stamp moves for the whole mesh, so the handle of the
    // remaining face f1 fails as well.
    EXPECT_EQ(m.mesh.clearUnusedFaces(), 1u);
    EXPECT_FALSE(m.mesh.checkFaceHandle(f1));
    EXPECT_FALSE(f2.isValid());
    // Vertex and edge stamps are separate from the face stamp and have not moved.
    EXPECT_TRUE(m.mesh.checkVertexHandle(m.a));
    EXPECT_TRUE(m.mesh.checkEdgeHandle(edges[0]));
    EXPECT_MESH_SOUND(m.mesh);
}
