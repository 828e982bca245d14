#include "support/ArrayMeshAdapter.h"
#include "support/HostMeshAdapter.h"

#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/math/Line.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/SelectionUtils.h"
#include "qel/curves/PolylineCurve3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

QEL_MeshAdapter_ptr adopt(QEL_TestArrayMesh* mesh)
{
    QEL_MeshAdapter_ptr p;
    p.Create(mesh);
    return p;
}

QEL_Line3d vertical(double x, double y) { return QEL_Line3d(QEL_3dPoint(x, y, 1), QEL_3dVector(0, 0, -1)); }

double weightSum(QEL_MeshAdapterParameter const& location)
{
    double w[4];
    location.fetchBarycentricCoordinates(w);
    return w[0] + w[1] + w[2] + w[3];
}

QEL_MeshAdapterParameter centreOf(size_t face, QEL_MeshAdapterParameter::SubTriangleOfQuad code, size_t a, size_t b,
                                  size_t c)
{
    double w[4] = {0, 0, 0, 0};
    w[a] = w[b] = w[c] = 1.0 / 3.0;
    return QEL_MeshAdapterParameter(face, w, code);
}

TEST(IntersectionMesh, GlobalFormsGoThroughTheAdapter)
{
    const QEL_MeshAdapter_ptr mesh = adopt(QEL_TestArrayMesh::unitSquareTriangles());
    QEL_3dPoint point;
    QEL_MeshAdapterParameter location;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(vertical(0.8, 0.2), mesh, point, &location, true, false));
    EXPECT_EQ(location.getFaceIndex(), 0u);
    EXPECT_NEAR(point.Dist(QEL_3dPoint(0.8, 0.2, 0)), 0.0, 1e-12);
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(vertical(0.2, 0.8), mesh, point, nullptr, true, false));
    EXPECT_NEAR(point.Dist(QEL_3dPoint(0.2, 0.8, 0)), 0.0, 1e-12);

    // The crossing lies behind the origin of a line pointing up.
    const QEL_Line3d up(QEL_3dPoint(0.5, 0.25, 1), QEL_3dVector(0, 0, 1));
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(up, mesh, point, &location, true, true));
    EXPECT_TRUE(QEL_DistUtils::intersectionPoint(up, mesh, point, &location, true, false));
    ListOfQEL_3dPoint points;
    EXPECT_TRUE(QEL_DistUtils::intersectionPoints(vertical(0.6, 0.3), mesh, points, nullptr, false));
    EXPECT_EQ(points.size(), 1u);

    // An invalid line writes nothing.
    point = QEL_3dPoint(7, 7, 7);
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(0, 0, 1), QEL_3dVector(0, 0, 0)), mesh, point,
                                                  &location, true, false));
    EXPECT_EQ(point, QEL_3dPoint(7, 7, 7));
}

TEST(IntersectionMesh, WalkAcrossEdgesDiagonalsAndManyFaces)
{
    // From the other triangle of the square.
    const QEL_MeshAdapter_ptr triangles = adopt(QEL_TestArrayMesh::unitSquareTriangles());
    QEL_3dPoint point;
    QEL_MeshAdapterParameter location;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(vertical(0.8, 0.2), triangles,
                                                 centreOf(1, QEL_MeshAdapterParameter::TRIANGLE, 0, 1, 2), point,
                                                 &location));
    EXPECT_EQ(location.getFaceIndex(), 0u);
    EXPECT_NEAR(point.Dist(QEL_3dPoint(0.8, 0.2, 0)), 0.0, 1e-12);
    EXPECT_NEAR(weightSum(location), 1.0, 1e-12);
    EXPECT_NEAR(triangles->getPointAt(location).Dist(point), 0.0, 1e-12);

    // Across a quad's inner diagonal: the same face, the opposite half.
    const QEL_MeshAdapter_ptr quad = adopt(QEL_TestArrayMesh::unitSquareQuad());
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(vertical(0.2, 0.8), quad,
                                                 centreOf(0, QEL_MeshAdapterParameter::QUAD_012, 0, 1, 2), point,
                                                 &location));
    EXPECT_EQ(location.getFaceIndex(), 0u);
    EXPECT_EQ(location.getSubTriangleCode(), QEL_MeshAdapterParameter::QUAD_230);
    EXPECT_NEAR(quad->getPointAt(location).Dist(QEL_3dPoint(0.2, 0.8, 0)), 0.0, 1e-12);

    // Over a 10 x 10 grid of triangles from one corner to the other.
    const QEL_MeshAdapter_ptr grid = adopt(QEL_TestArrayMesh::grid(10, 10, 0.1, true));
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(vertical(0.93, 0.88), grid,
                                                 centreOf(0, QEL_MeshAdapterParameter::TRIANGLE, 0, 1, 2), point,
                                                 &location));
    EXPECT_NEAR(point.Dist(QEL_3dPoint(0.93, 0.88, 0)), 0.0, 1e-12);
    EXPECT_NEAR(grid->getPointAt(location).Dist(point), 0.0, 1e-12);

    // Within 0.001 beside the mesh: found on its border.
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(vertical(1.0005, 0.4), triangles,
                                                 centreOf(0, QEL_MeshAdapterParameter::TRIANGLE, 0, 1, 2), point,
                                                 &location));
    EXPECT_NEAR(point.x, 1.0, 1e-12);
}

// The library's own mesh through its own adapter, which reads faces by getFace only and answers
// no neighbourhood query: the walk finds the hit in the triangle it starts on and on that
// triangle's border, and stays on the mesh where it cannot cross.
TEST(IntersectionMesh, WalkOnAnAdapterWithoutFaceFetch)
{
    const QEL_MeshAdapter_ptr square = qel_test::hostUnitSquare();
    const double w[4] = {0.4, 0.3, 0.3, 0};
    const QEL_MeshAdapterParameter start(1, w, QEL_MeshAdapterParameter::TRIANGLE);
    QEL_3dPoint point;
    QEL_MeshAdapterParameter location;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(vertical(0.2, 0.3), square, start, point, &location));
    EXPECT_NEAR(point.Dist(QEL_3dPoint(0.2, 0.3, 0)), 0.0, 1e-12);
    EXPECT_EQ(location.getFaceIndex(), 1u);
    EXPECT_NEAR(square->getPointAt(location).Dist(point), 0.0, 1e-12);
    // On the diagonal both triangles share.
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(vertical(0.6, 0.6), square, start, point, &location));
    EXPECT_NEAR(point.Dist(QEL_3dPoint(0.6, 0.6, 0)), 0.0, 1e-12);
    // Across it the adapter names no neighbour: false, on the diagonal.
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(vertical(0.8, 0.2), square, start, point, &location));
    EXPECT_NEAR(point.x, point.y, 1e-12);
    EXPECT_NEAR(square->getPointAt(location).Dist(point), 0.0, 1e-12);
}

TEST(IntersectionMesh, WalkStopsAtTheBoundary)
{
    const QEL_MeshAdapter_ptr triangles = adopt(QEL_TestArrayMesh::unitSquareTriangles());
    QEL_3dPoint point;
    QEL_MeshAdapterParameter location;
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(vertical(1.5, 0.3), triangles,
                                                  centreOf(1, QEL_MeshAdapterParameter::TRIANGLE, 0, 1, 2), point,
                                                  &location));
    EXPECT_NEAR(point.x, 1.0, 1e-12);
    EXPECT_NEAR(point.z, 0.0, 1e-12);
    EXPECT_NEAR(weightSum(location), 1.0, 1e-12);
    EXPECT_NEAR(triangles->getPointAt(location).Dist(point), 0.0, 1e-12);

    // A start on a face the mesh does not have writes nothing.
    point = QEL_3dPoint(7, 7, 7);
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(vertical(0.5, 0.5), triangles,
                                                  centreOf(5, QEL_MeshAdapterParameter::TRIANGLE, 0, 1, 2), point,
                                                  &location));
    EXPECT_EQ(point, QEL_3dPoint(7, 7, 7));
}

TEST(IntersectionMesh, AnEdgeOfThreeFacesKeepsTheWalkOnAMeshPoint)
{
    // Three triangles on the edge from (0, 0, 0) to (0, 1, 0): two flat wings and a fin.
    using Face = QEL_MeshAdapter::MeshFace;
    const QEL_MeshAdapter_ptr fin = adopt(new QEL_TestArrayMesh(
        {{0, 0, 0}, {0, 1, 0}, {-1, 0.5, 0}, {1, 0.5, 0}, {0, 0.5, 1}}, {Face(0, 1, 2), Face(0, 1, 3), Face(0, 1, 4)}));
    QEL_3dPoint point;
    QEL_MeshAdapterParameter location;
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(vertical(0.5, 0.5), fin,
                                                  centreOf(0, QEL_MeshAdapterParameter::TRIANGLE, 0, 1, 2), point,
                                                  &location));
    EXPECT_EQ(location.getFaceIndex(), 0u);
    EXPECT_NEAR(weightSum(location), 1.0, 1e-12);
    EXPECT_NEAR(fin->getPointAt(location).Dist(point), 0.0, 1e-12);
    EXPECT_NEAR(point.x, 0.0, 1e-12);
}

TEST(IntersectionMesh, PicksAndDropsOnMeshes)
{
    const QEL_MeshAdapter_ptr grid = adopt(QEL_TestArrayMesh::grid(4, 4, 0.25, true));
    ListOfQEL_Geometry3d_ptr references;
    references.Append(QEL_Geometry3d_ptr(grid));
    QEL_3dPoint hit;
    // A ray through the mesh hits it; one beside it gives the pick point's foot.
    ASSERT_TRUE(QEL_SelectionUtils::intersectReferences(references, QEL_3dPoint(0.3, 0.6, 2), vertical(0.3, 0.6), hit));
    EXPECT_NEAR(hit.Dist(QEL_3dPoint(0.3, 0.6, 0)), 0.0, 1e-12);
    ASSERT_TRUE(QEL_SelectionUtils::intersectReferences(references, QEL_3dPoint(1.5, 0.5, 0.2), vertical(1.5, 0.5), hit));
    EXPECT_NEAR(hit.Dist(QEL_3dPoint(1.0, 0.5, 0)), 0.0, 1e-9);

    // A polyline above the mesh dropped along a slanted direction and along the normals: the
    // vertex beyond the mesh is left out.
    ListOfQEL_3dPoint vertices;
    for (double x : {0.3, 0.5, 0.8, 1.4})
        vertices.Append(QEL_3dPoint(x, 0.43, 1));
    QEL_PolylineCurve3d_ptr polyline;
    polyline.Create(new QEL_PolylineCurve3d(vertices));
    const QEL_Curve3d_ptr curve(polyline);
    const QEL_3dVector slant = QEL_3dVector(-0.2, 0.1, -1).normalized();
    const QEL_Curve3d_ptr along = QEL_SelectionUtils::projectCurveToReference(curve, 3, QEL_Geometry3d_ptr(grid), false, slant);
    ASSERT_TRUE(along.IsValid());
    ListOfQEL_3dPoint feet;
    static_cast<QEL_PolylineCurve3d*>(along.DataPtr())->getVertices(feet);
    // The last vertex's ray passes beside the mesh.
    ASSERT_EQ(feet.size(), 3u);
    for (size_t k = 0; k < feet.size(); ++k) {
        EXPECT_NEAR(feet[k].z, 0.0, 1e-12);
        EXPECT_LT(QEL_Line3d(vertices[k], slant).getDistanceTo(feet[k]), 1e-9);
    }
    const QEL_Curve3d_ptr normal =
        QEL_SelectionUtils::projectCurveToReference(curve, 3, QEL_Geometry3d_ptr(grid), true, QEL_3dVector::Unset);
    ASSERT_TRUE(normal.IsValid());
    static_cast<QEL_PolylineCurve3d*>(normal.DataPtr())->getVertices(feet);
    ASSERT_EQ(feet.size(), 3u);
    EXPECT_NEAR(feet[2].Dist(QEL_3dPoint(0.8, 0.43, 0)), 0.0, 1e-12);
}

} // namespace
