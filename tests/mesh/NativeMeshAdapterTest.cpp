#include "MeshTestSupport.h"

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/mesh/NativeMeshAdapter.h"

#include <cmath>

namespace {

// The host's part: a sub-mesh it does not build.
class HostMeshAdapter : public QEL_NativeMeshAdapter {
public:
    explicit HostMeshAdapter(QEL_Mesh_ptr& mesh) : QEL_NativeMeshAdapter(mesh) {}
    QEL_MeshAdapter_ptr createSubMesh(const QEL_ListOfSizeType&, bool) const override { return QEL_MeshAdapter_ptr(); }
};

// The unit square as one quad, after as many unused vertices as asked.
QEL_Mesh_ptr unitQuad(int unused)
{
    QEL_Mesh_ptr mesh;
    mesh.Create(new QEL_Mesh());
    for (int k = 0; k < unused; ++k)
        mesh->addVertex(QEL_3dPoint(7, 7, 7));
    QEL_MeshVertexHandle a = mesh->addVertex(QEL_3dPoint(0, 0, 0));
    QEL_MeshVertexHandle b = mesh->addVertex(QEL_3dPoint(1, 0, 0));
    QEL_MeshVertexHandle c = mesh->addVertex(QEL_3dPoint(1, 1, 0));
    QEL_MeshVertexHandle d = mesh->addVertex(QEL_3dPoint(0, 1, 0));
    mesh->addQuad(a, b, c, d);
    return mesh;
}

} // namespace

TEST(NativeMeshAdapter, CountsLeaveOutUnusedItemsIndicesDoNot)
{
    QEL_Mesh_ptr mesh = unitQuad(1);
    HostMeshAdapter adapter(mesh);
    EXPECT_EQ(adapter.getVertexCount(), 4u);
    EXPECT_EQ(adapter.getVertex(0), QEL_3dPoint(7, 7, 7));
    EXPECT_EQ(adapter.getVertex(2), QEL_3dPoint(1, 0, 0));
    EXPECT_EQ(adapter.getVertex(5), QEL_3dPoint::Unset);
    EXPECT_EQ(adapter.getFace(0), QEL_MeshAdapter::MeshFace(1, 2, 3, 4));
}

TEST(NativeMeshAdapter, OneQuadThroughTheInterface)
{
    QEL_Mesh_ptr mesh = unitQuad(0);
    HostMeshAdapter adapter(mesh);
    EXPECT_TRUE(adapter.IsAKindOf("QEL_NativeMeshAdapter"));
    EXPECT_TRUE(adapter.IsAKindOf("QEL_MeshAdapter"));
    EXPECT_TRUE(adapter.isValid());
    EXPECT_TRUE(adapter.isMutable());
    EXPECT_EQ(adapter.getVertexCount(), 4u);
    EXPECT_EQ(adapter.getFaceCount(), 1u);
    EXPECT_EQ(adapter.getQuadCount(), 1u);
    EXPECT_EQ(adapter.getTriangleCount(), 0u);
    EXPECT_EQ(adapter.getFace(0), QEL_MeshAdapter::MeshFace(0, 1, 2, 3));
    EXPECT_FALSE(adapter.getFace(1).isValid());
    EXPECT_EQ(adapter.getFaceNormal(0), QEL_3dVector::Unset);
    QEL_3dVector n;
    ASSERT_TRUE(adapter.computeFaceNormal(0, n));
    EXPECT_NEAR(n.Length(), 1.0, 1e-12);
    EXPECT_NEAR(std::abs(n.Z()), 1.0, 1e-12);
    EXPECT_TRUE(adapter.clone().IsNull());

    EXPECT_NEAR(adapter.getArea(), 1.0, 1e-12);
    const QEL_Transformation3d scale(QEL_3dPoint(0, 0, 0), 2.0);
    ASSERT_TRUE(adapter.transform(scale));
    // The shared mesh moved, and the cached area went with it.
    QEL_MeshVertexHandle h;
    mesh->getVertexHandle(2, h);
    EXPECT_EQ(locationOf(*mesh, h), QEL_3fPoint(2, 2, 0));
    EXPECT_NEAR(adapter.getArea(), 4.0, 1e-12);
}

TEST(NativeMeshAdapter, EmptyAnswers)
{
    QEL_Mesh_ptr none;
    HostMeshAdapter empty(none);
    QEL_BoundingBox3d box;
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(empty.isMutable());
    EXPECT_FALSE(empty.getBoundingBox(box));
    EXPECT_FALSE(empty.transform(QEL_Transformation3d()));
    EXPECT_EQ(empty.getVertexCount(), 0u);
    EXPECT_EQ(empty.getFaceCount(), 0u);
    EXPECT_EQ(empty.getVertex(0), QEL_3dPoint::Unset);
    EXPECT_FALSE(empty.getFace(0).isValid());

    // A five-sided face counts but gives the empty record; the neighbourhood queries are the
    // host's and leave their outputs alone.
    QEL_Mesh_ptr mesh;
    mesh.Create(new QEL_Mesh());
    ListOfQEL_MeshVertexHandle five;
    for (int k = 0; k < 5; ++k)
        five.Append(mesh->addVertex(QEL_3dPoint(std::cos(k * 1.2566), std::sin(k * 1.2566), 0)));
    ASSERT_TRUE(mesh->addFace(five).isValid());
    HostMeshAdapter pentagon(mesh);
    EXPECT_EQ(pentagon.getFaceCount(), 1u);
    EXPECT_FALSE(pentagon.getFace(0).isValid());
    QEL_ListOfSizeType list;
    list.Append(42);
    EXPECT_FALSE(pentagon.getVertexNeighbours(0, list, false));
    EXPECT_FALSE(pentagon.getAdjacentFaces(0, list, false));
    EXPECT_FALSE(pentagon.getFaceNeighbours(0, list, false, false));
    ListOfQEL_ListOfSizeType loops;
    EXPECT_FALSE(pentagon.getBoundaries(loops, false));
    QEL_3dPoint closest(5, 5, 5);
    QEL_MeshAdapterParameter location;
    EXPECT_FALSE(pentagon.getClosestPoint(QEL_3dPoint(0, 0, 0), closest, location));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], 42u);
    EXPECT_EQ(closest, QEL_3dPoint(5, 5, 5));
    EXPECT_TRUE(pentagon.getBoundingBox(box));
}

// The adapter says it is mutable, so it moves vertices of the shared mesh: the box, the computed
// normals and the area follow; a refused move changes nothing.
TEST(NativeMeshAdapter, SetVertexMovesTheSharedMesh)
{
    QEL_Mesh_ptr mesh = unitQuad(0);
    HostMeshAdapter adapter(mesh);
    EXPECT_NEAR(adapter.getArea(), 1.0, 1e-12);
    // Vertex 2, the corner (1, 1, 0), rises to (1, 1, 1): the quad becomes a bent one.
    ASSERT_TRUE(adapter.setVertex(2, QEL_3dPoint(1, 1, 1)));
    QEL_MeshVertexHandle h;
    ASSERT_TRUE(mesh->getVertexHandle(2, h));
    EXPECT_EQ(locationOf(*mesh, h), QEL_3fPoint(1, 1, 1));
    EXPECT_EQ(adapter.getVertex(2), QEL_3dPoint(1, 1, 1));
    QEL_BoundingBox3d box;
    ASSERT_TRUE(adapter.getBoundingBox(box));
    EXPECT_EQ(box.getMaxCorner(), QEL_3dPoint(1, 1, 1));
    // The diagonal cross product (c - a) x (d - b) = (1, 1, 1) x (-1, 1, 0) = (-1, -1, 2).
    QEL_3dVector n;
    ASSERT_TRUE(adapter.computeFaceNormal(0, n));
    const double r = 1.0 / std::sqrt(6.0);
    EXPECT_NEAR(n.X(), -r, 1e-12);
    EXPECT_NEAR(n.Y(), -r, 1e-12);
    EXPECT_NEAR(n.Z(), 2 * r, 1e-12);
    // Split along the shorter diagonal b-d: (a, b, d) stays flat with area 1/2; (b, c, d) has
    // the cross product (0, 1, 1) x (-1, 1, 0) = (-1, -1, 1), area sqrt(3)/2.
    EXPECT_NEAR(adapter.getArea(), 0.5 + 0.5 * std::sqrt(3.0), 1e-6);

    // Past the list, and points that are not finite or do not fit a float: refused, unchanged.
    EXPECT_FALSE(adapter.setVertex(4, QEL_3dPoint(0, 0, 0)));
    for (const QEL_3dPoint& bad : {QEL_3dPoint::Unset, QEL_3dPoint(std::nan(""), 0, 0), QEL_3dPoint(0, 1e300, 0)})
        EXPECT_FALSE(adapter.setVertex(2, bad));
    EXPECT_EQ(adapter.getVertex(2), QEL_3dPoint(1, 1, 1));
    QEL_Mesh_ptr none;
    EXPECT_FALSE(HostMeshAdapter(none).setVertex(0, QEL_3dPoint(0, 0, 0)));
}
