#include <gtest/gtest.h>

#include <cmath>

#include "support/ArrayMeshAdapter.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"

namespace {

using Param = QEL_MeshAdapterParameter;
using Face = QEL_MeshAdapter::MeshFace;
using Edge = QEL_MeshAdapter::MeshEdge;
constexpr size_t NONE = static_cast<size_t>(-2);

QEL_TestArrayMesh_ptr adopt(QEL_TestArrayMesh* mesh)
{
    QEL_TestArrayMesh_ptr p;
    p.Create(mesh);
    return p;
}

Param at(size_t face, double w0, double w1, double w2, double w3, Param::SubTriangleOfQuad code)
{
    const double w[4] = {w0, w1, w2, w3};
    return Param(face, w, code);
}

void expectNear(const QEL_3dPoint& a, const QEL_3dPoint& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.X(), b.X(), tol);
    EXPECT_NEAR(a.Y(), b.Y(), tol);
    EXPECT_NEAR(a.Z(), b.Z(), tol);
}

void expectNear(const QEL_3dVector& a, const QEL_3dVector& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.X(), b.X(), tol);
    EXPECT_NEAR(a.Y(), b.Y(), tol);
    EXPECT_NEAR(a.Z(), b.Z(), tol);
}

std::vector<size_t> items(const QEL_ListOfSizeType& list) { return list.Vector(); }

} // namespace

TEST(MeshAdapter, FaceAndEdgeRecords)
{
    const Face t(4, 7, 9);
    EXPECT_EQ(t, Face(4, 7, 9, 9));
    EXPECT_TRUE(t.isTriangle());
    EXPECT_FALSE(t.isQuad());
    EXPECT_TRUE(Face(1, 2, 3, 4).isQuad());
    EXPECT_FALSE(Face().isValid());
    EXPECT_FALSE(Face().isTriangle());
    EXPECT_FALSE(Face().isQuad());
    EXPECT_FALSE(Face(1, 2, NONE, 4).isValid());
    EXPECT_NE(Face(1, 2, 3, 4), Face(2, 3, 4, 1));

    EXPECT_TRUE(Edge(3, 5) == Edge(5, 3));
    EXPECT_TRUE(Edge(3, 5) != Edge(3, 6));
    EXPECT_TRUE(Edge(3, 5).isValid());
    EXPECT_FALSE(Edge(2, 2).isValid());
    EXPECT_FALSE(Edge().isValid());

    QEL_List<Face> faces;
    faces.Append(t);
    size_t index = 9;
    EXPECT_TRUE(faces.findFirst(Face(4, 7, 9), index));
    EXPECT_TRUE(QEL_MeshAdapter::createMesh(ListOfQEL_3dPoint(), faces).IsNull());
    EXPECT_TRUE(QEL_MeshAdapter::createMesh(ListOfQEL_3fPoint(), faces).IsNull());
}

TEST(MeshAdapter, KindAndVertexAccess)
{
    const QEL_TestArrayMesh_ptr mesh = adopt(QEL_TestArrayMesh::unitSquareTriangles());
    QEL_MeshAdapter_ptr asAdapter(mesh);
    ASSERT_TRUE(asAdapter.IsValid());
    EXPECT_TRUE(asAdapter->IsAKindOf("QEL_MeshAdapter"));
    EXPECT_TRUE(asAdapter->IsAKindOf("QEL_Geometry3d"));
    EXPECT_STREQ(QEL_MeshAdapter::ClassName(), "QEL_MeshAdapter");
    EXPECT_EQ(asAdapter->getDimension(), 3);
    EXPECT_EQ(asAdapter->size(), 4u);
    EXPECT_EQ((*asAdapter)[2], QEL_3dPoint(1, 1, 0));

    QEL_ListOfSizeType indices;
    indices.Append(3);
    indices.Append(99);
    indices.Append(1);
    ListOfQEL_3dPoint points;
    asAdapter->getVertices(indices, points);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], QEL_3dPoint(0, 1, 0));
    EXPECT_EQ(points[1], QEL_3dPoint::Unset);
    EXPECT_EQ(points[2], QEL_3dPoint(1, 0, 0));
}

TEST(MeshAdapter, PointAndNormalAtLocation)
{
    // A tilted quad: the plane z = x, normal (-1, 0, 1)/sqrt 2.
    const QEL_TestArrayMesh_ptr mesh =
        adopt(new QEL_TestArrayMesh({{0, 0, 0}, {2, 0, 2}, {2, 1, 2}, {0, 1, 0}}, {Face(0, 1, 2, 3)}));
    const Param inside = at(0, 0.5, 0.25, 0, 0.25, Param::QUAD_301);
    expectNear(mesh->getPointAt(inside), QEL_3dPoint(0.5, 0.25, 0.5));
    const QEL_3dVector tilt = QEL_3dVector(-1, 0, 1) / std::sqrt(2.0);

    // Without stored normals the vertex normals are computed from the faces.
    expectNear(mesh->getNormalAt(inside), tilt);
    // Stored normals are used when the adapter says it stores them.
    mesh->setVertexNormals({{0, 0, 2}, {0, 0, 2}, {0, 0, 2}, {0, 0, 2}});
    expectNear(mesh->getNormalAt(inside), QEL_3dVector(0, 0, 1));
    // Normals that cancel give the unset vector, not a zero one.
    mesh->setVertexNormals({{0, 0, 1}, {0, 0, -1}, {0, 0, 1}, {0, 0, -1}});
    EXPECT_EQ(mesh->getNormalAt(at(0, 0.5, 0.5, 0, 0, Param::QUAD_301)), QEL_3dVector::Unset);

    // Bad locations: no face, a face out of range, weights that do not sum to 1, unknown code.
    EXPECT_EQ(mesh->getPointAt(Param()), QEL_3dPoint::Unset);
    EXPECT_EQ(mesh->getPointAt(at(1, 1, 0, 0, 0, Param::QUAD_301)), QEL_3dPoint::Unset);
    EXPECT_EQ(mesh->getPointAt(at(0, 0.5, 0, 0, 0, Param::QUAD_301)), QEL_3dPoint::Unset);
    EXPECT_EQ(mesh->getNormalAt(at(1, 1, 0, 0, 0, Param::QUAD_301)), QEL_3dVector::Unset);
    EXPECT_EQ(mesh->getNormalAt(at(0, 1, 0, 0, 0, static_cast<Param::SubTriangleOfQuad>(9))), QEL_3dVector::Unset);
}

TEST(MeshAdapter, FacesNamingMissingVerticesNeverReachTheHost)
{
    // Face 1 names vertex 7 of a mesh with four vertices, face 2 the no-index value.
    const QEL_TestArrayMesh_ptr mesh = adopt(new QEL_TestArrayMesh(
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {Face(0, 1, 2), Face(0, 2, 7), Face(0, 2, NONE, 3)}));
    EXPECT_EQ(mesh->getPointAt(at(1, 0.2, 0.3, 0.5, 0, Param::TRIANGLE)), QEL_3dPoint::Unset);
    EXPECT_EQ(mesh->getNormalAt(at(2, 0.2, 0.3, 0.5, 0, Param::QUAD_012)), QEL_3dVector::Unset);
    QEL_3dVector n(9, 9, 9);
    EXPECT_FALSE(mesh->computeFaceNormal(1, n));
    EXPECT_FALSE(mesh->computeFaceNormal(2, n));
    EXPECT_FALSE(mesh->computeFaceNormal(3, n));
    EXPECT_EQ(n, QEL_3dVector(9, 9, 9));
    EXPECT_DOUBLE_EQ(mesh->getArea(), 0.5);
    const double w[4] = {0.5, 0.5, 0, 0};
    EXPECT_EQ(mesh->getSubTriangle(Face(0, 1, 7, 3), w), Param::TRIANGLE);
    EXPECT_EQ(mesh->getSubTriangle(Face(0, 1, 2, 3), nullptr), Param::TRIANGLE);

    QEL_3dPoint hit;
    double t;
    Param location;
    ASSERT_TRUE(mesh->getLineIntersection(QEL_3dPoint(0.6, 0.2, 1), QEL_3dVector(0, 0, -1), hit, t, location, true,
                                          false));
    EXPECT_EQ(location.getFaceIndex(), 0u);
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble params;
    ListOfQEL_MeshAdapterParameter locations;
    EXPECT_TRUE(mesh->getLineIntersections(QEL_3dPoint(0.6, 0.2, 1), QEL_3dVector(0, 0, -1), points, params,
                                           locations, false));
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_EQ(locations[0].getFaceIndex(), 0u);

    QEL_ListOfSizeType loop;
    loop.Append(42);
    EXPECT_FALSE(mesh->getBoundary(at(1, 1, 0, 0, 0, Param::TRIANGLE), loop));
    EXPECT_TRUE(loop.size() == 0);
}

TEST(MeshAdapter, FaceAndVertexNormals)
{
    const QEL_TestArrayMesh_ptr square = adopt(QEL_TestArrayMesh::unitSquareQuad());
    QEL_3dVector n;
    ASSERT_TRUE(square->computeFaceNormal(0, n));
    expectNear(n, QEL_3dVector(0, 0, 1));
    n = QEL_3dVector(5, 5, 5);
    EXPECT_FALSE(square->computeFaceNormal(1, n));
    EXPECT_EQ(n, QEL_3dVector(5, 5, 5));

    // A vertex of a cube corner: the mean of three axis normals.
    const QEL_TestArrayMesh_ptr cube = adopt(QEL_TestArrayMesh::cube());
    ASSERT_TRUE(cube->computeVertexNormal(6, n));
    expectNear(n, QEL_3dVector(1, 1, 1) / std::sqrt(3.0));
    ASSERT_TRUE(cube->computeVertexNormal(0, n));
    expectNear(n, QEL_3dVector(-1, -1, -1) / std::sqrt(3.0));
    EXPECT_FALSE(cube->computeVertexNormal(8, n));

    // A degenerate face at the vertex is left out instead of ending the sum.
    const QEL_TestArrayMesh_ptr fan = adopt(new QEL_TestArrayMesh(
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {Face(0, 1, 2), Face(0, 3, 4)}));
    ASSERT_TRUE(fan->computeVertexNormal(0, n));
    expectNear(n, QEL_3dVector(0, 0, 1));
    const QEL_TestArrayMesh_ptr flat =
        adopt(new QEL_TestArrayMesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {Face(0, 1, 2)}));
    EXPECT_FALSE(flat->computeVertexNormal(0, n));
}

TEST(MeshAdapter, AverageMeshNormal)
{
    const QEL_TestArrayMesh_ptr none = adopt(new QEL_TestArrayMesh({{0, 0, 0}}, {}));
    EXPECT_EQ(none->getAverageMeshNormal(), QEL_3dVector::Unset);

    // Two faces at right angles: computed normals (0,0,1) and (0,1,0) average to the bisector.
    const QEL_TestArrayMesh_ptr fold = adopt(new QEL_TestArrayMesh(
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}}, {Face(0, 1, 2, 3), Face(0, 4, 5, 1)}));
    expectNear(fold->getAverageMeshNormal(), QEL_3dVector(0, 1, 1) / std::sqrt(2.0));
    fold->setFaceNormals({{0, 0, 3}, {0, 0, 1}});
    expectNear(fold->getAverageMeshNormal(), QEL_3dVector(0, 0, 1));
    // A closed cube's computed normals cancel.
    EXPECT_EQ(adopt(QEL_TestArrayMesh::cube())->getAverageMeshNormal(), QEL_3dVector::Unset);
}

TEST(MeshAdapter, AreaIsCachedUntilTheMeshChanges)
{
    // A kite: diagonals of length 4 (0-2) and 2 (1-3) through (1, 0); the area is 4 either way.
    const QEL_TestArrayMesh_ptr kite =
        adopt(new QEL_TestArrayMesh({{-1, 0, 0}, {1, -1, 0}, {3, 0, 0}, {1, 1, 0}}, {Face(0, 1, 2, 3)}));
    EXPECT_DOUBLE_EQ(kite->getArea(), 4.0);
    const size_t reads = kite->faceReads;
    EXPECT_DOUBLE_EQ(kite->getArea(), 4.0);
    EXPECT_EQ(kite->faceReads, reads);

    // A folded quad is split along its shorter diagonal 1-3 into two triangles with sides
    // sqrt 6, sqrt 6, 2 (area sqrt 5 each); the cut along 0-2 would give 4 sqrt 2.
    ASSERT_TRUE(kite->setVertex(0, QEL_3dPoint(0, 0, 0)));
    ASSERT_TRUE(kite->setVertex(1, QEL_3dPoint(2, -1, 1)));
    ASSERT_TRUE(kite->setVertex(2, QEL_3dPoint(4, 0, 0)));
    ASSERT_TRUE(kite->setVertex(3, QEL_3dPoint(2, 1, 1)));
    EXPECT_NEAR(kite->getArea(), 2 * std::sqrt(5.0), 1e-12);
    kite->transform(QEL_Transformation3d(QEL_3dPoint(0, 0, 0), 2.0));
    EXPECT_NEAR(kite->getArea(), 8 * std::sqrt(5.0), 1e-12);

    const QEL_TestArrayMesh_ptr empty = adopt(new QEL_TestArrayMesh());
    EXPECT_EQ(empty->getArea(), 0.0);
    EXPECT_EQ(empty->getArea(), 0.0);

    QEL_TestArrayMesh copy(*kite);
    EXPECT_NEAR(copy.getArea(), 8 * std::sqrt(5.0), 1e-12);
}

TEST(MeshAdapter, SubTriangleFollowsTheShorterDiagonal)
{
    const QEL_TestArrayMesh_ptr mesh = adopt(new QEL_TestArrayMesh(
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {3, 0, 0}, {0, 5, 0}}, {}));
    const double w0[4] = {0.5, 0, 0.2, 0.3};
    const double w1[4] = {0, 0.5, 0.2, 0.3};
    // Equal diagonals: the cut 1-3.
    EXPECT_EQ(mesh->getSubTriangle(Face(0, 1, 2, 3), w0), Param::QUAD_301);
    EXPECT_EQ(mesh->getSubTriangle(Face(0, 1, 2, 3), w1), Param::QUAD_123);
    // Diagonal 0-2 shorter.
    EXPECT_EQ(mesh->getSubTriangle(Face(0, 4, 2, 5), w1), Param::QUAD_012);
    EXPECT_EQ(mesh->getSubTriangle(Face(0, 4, 2, 5), w0), Param::QUAD_230);
    EXPECT_EQ(mesh->getSubTriangle(Face(0, 1, 2), w0), Param::TRIANGLE);
    EXPECT_EQ(mesh->getSubTriangle(Face(), w0), Param::TRIANGLE);
}

TEST(MeshAdapter, NearestLineIntersection)
{
    const QEL_TestArrayMesh_ptr square = adopt(QEL_TestArrayMesh::unitSquareQuad());
    QEL_3dPoint hit;
    double t = 0;
    Param location;
    ASSERT_TRUE(square->getLineIntersection(QEL_3dPoint(0.25, 0.25, 1), QEL_3dVector(0, 0, -1), hit, t, location,
                                            true, false));
    EXPECT_DOUBLE_EQ(t, 1.0);
    expectNear(hit, QEL_3dPoint(0.25, 0.25, 0));
    EXPECT_TRUE(location == at(0, 0.5, 0.25, 0, 0.25, Param::QUAD_301));
    expectNear(square->getPointAt(location), hit);

    // Away from the square along the line: nothing forward.
    t = 3;
    EXPECT_FALSE(square->getLineIntersection(QEL_3dPoint(0.25, 0.25, 1), QEL_3dVector(0, 0, 1), hit, t, location,
                                             true, true));
    EXPECT_EQ(t, QEL_UNSET);
    // Backward it is found, with a negative parameter.
    ASSERT_TRUE(square->getLineIntersection(QEL_3dPoint(0.25, 0.25, 1), QEL_3dVector(0, 0, 2), hit, t, location,
                                            true, false));
    EXPECT_DOUBLE_EQ(t, -0.5);

    // A line through the diagonal 1-3 misses both halves.
    EXPECT_FALSE(square->getLineIntersection(QEL_3dPoint(0.5, 0.5, 1), QEL_3dVector(0, 0, -1), hit, t, location,
                                             true, false));
    // Too short or NaN directions are refused, outputs untouched.
    t = 7;
    EXPECT_FALSE(square->getLineIntersection(QEL_3dPoint(0.25, 0.25, 1), QEL_3dVector(0, 0, 1e-3), hit, t, location,
                                             true, false));
    EXPECT_FALSE(square->getLineIntersection(QEL_3dPoint(0.25, 0.25, 1), QEL_3dVector(0, 0, std::nan("")), hit, t,
                                             location, true, false));
    EXPECT_EQ(t, 7.0);

    // Two triangles at z = 0 (face 1) and z = 2 (face 0), the line from z = 1 downwards.
    const QEL_TestArrayMesh_ptr layers = adopt(new QEL_TestArrayMesh(
        {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {Face(0, 1, 2), Face(3, 4, 5)}));
    const QEL_3dPoint p(0.2, 0.2, 1);
    ASSERT_TRUE(layers->getLineIntersection(p, QEL_3dVector(0, 0, -1), hit, t, location, true, true));
    EXPECT_EQ(location.getFaceIndex(), 1u);
    EXPECT_DOUBLE_EQ(t, 1.0);
    ASSERT_TRUE(layers->getLineIntersection(p, QEL_3dVector(0, 0, -1), hit, t, location, true, false));
    EXPECT_EQ(location.getFaceIndex(), 0u);
    EXPECT_DOUBLE_EQ(t, -1.0);
    // Without searchAll the first face in order wins, however far.
    const QEL_TestArrayMesh_ptr far = adopt(new QEL_TestArrayMesh(
        {{0, 0, 9}, {1, 0, 9}, {0, 1, 9}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {Face(0, 1, 2), Face(3, 4, 5)}));
    ASSERT_TRUE(far->getLineIntersection(p, QEL_3dVector(0, 0, -1), hit, t, location, false, false));
    EXPECT_EQ(location.getFaceIndex(), 0u);
    EXPECT_DOUBLE_EQ(t, -8.0);
    ASSERT_TRUE(far->getLineIntersection(p, QEL_3dVector(0, 0, -1), hit, t, location, true, false));
    EXPECT_EQ(location.getFaceIndex(), 1u);

    const QEL_TestArrayMesh_ptr empty = adopt(new QEL_TestArrayMesh());
    t = 4;
    EXPECT_FALSE(empty->getLineIntersection(p, QEL_3dVector(0, 0, 1), hit, t, location, true, false));
    EXPECT_EQ(t, QEL_UNSET);
}

TEST(MeshAdapter, LineIntersectionsOnEveryHalfOfAQuad)
{
    // A quad cut along 0-2 (the shorter one), hit once in each half, and a square cut along 1-3.
    const QEL_TestArrayMesh_ptr mesh = adopt(new QEL_TestArrayMesh(
        {{0, 0, 0}, {2, -1, 0}, {2, 0, 0}, {0, 3, 0}}, {Face(0, 1, 2, 3)}));
    const struct {
        double x, y;
        Param::SubTriangleOfQuad code;
    } probes[] = {{1.5, -0.25, Param::QUAD_012}, {1, 1, Param::QUAD_230}};
    for (const auto& probe : probes) {
        QEL_3dPoint hit;
        double t;
        Param location;
        ASSERT_TRUE(mesh->getLineIntersection(QEL_3dPoint(probe.x, probe.y, -3), QEL_3dVector(0, 0, 2), hit, t,
                                              location, true, false));
        EXPECT_EQ(location.getSubTriangleCode(), probe.code);
        EXPECT_DOUBLE_EQ(t, 1.5);
        EXPECT_TRUE(location.isValid());
        expectNear(mesh->getPointAt(location), QEL_3dPoint(probe.x, probe.y, 0));
    }
    const QEL_TestArrayMesh_ptr square = adopt(QEL_TestArrayMesh::unitSquareQuad());
    QEL_3dPoint hit;
    double t;
    Param location;
    ASSERT_TRUE(square->getLineIntersection(QEL_3dPoint(0.75, 0.75, 1), QEL_3dVector(0, 0, -1), hit, t, location,
                                            true, false));
    EXPECT_EQ(location.getSubTriangleCode(), Param::QUAD_123);
    expectNear(square->getPointAt(location), QEL_3dPoint(0.75, 0.75, 0));
}

TEST(MeshAdapter, AllLineIntersections)
{
    // The cube pierced along x through its interior: faces 5 (x = 0) and 3 (x = 1), in face order.
    const QEL_TestArrayMesh_ptr cube = adopt(QEL_TestArrayMesh::cube());
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble params;
    ListOfQEL_MeshAdapterParameter locations;
    ASSERT_TRUE(cube->getLineIntersections(QEL_3dPoint(-1, 0.3, 0.6), QEL_3dVector(1, 0, 0), points, params,
                                           locations, false));
    ASSERT_EQ(locations.size(), 2u);
    EXPECT_EQ(locations[0].getFaceIndex(), 3u);
    EXPECT_DOUBLE_EQ(params[0], 2.0);
    expectNear(points[0], QEL_3dPoint(1, 0.3, 0.6));
    EXPECT_EQ(locations[1].getFaceIndex(), 5u);
    EXPECT_DOUBLE_EQ(params[1], 1.0);
    // From the middle, forward only: just the far side.
    ASSERT_TRUE(cube->getLineIntersections(QEL_3dPoint(0.5, 0.3, 0.6), QEL_3dVector(-1, 0, 0), points, params,
                                           locations, true));
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_EQ(locations[0].getFaceIndex(), 5u);
    // A miss clears the lists and succeeds.
    ASSERT_TRUE(cube->getLineIntersections(QEL_3dPoint(5, 5, 5), QEL_3dVector(1, 0, 0), points, params, locations,
                                           false));
    EXPECT_EQ(points.size() + params.size() + locations.size(), 0u);
    // A refused direction leaves the lists as they were.
    params.Append(3);
    EXPECT_FALSE(cube->getLineIntersections(QEL_3dPoint(5, 5, 5), QEL_3dVector(0, 0, 0), points, params, locations,
                                            false));
    EXPECT_EQ(params.size(), 1u);

    // A small triangle crossed with |n . d| = 1e-6 ends the search with false; what came before
    // stays. Face 0 is an ordinary hit first.
    const double s = 1e-3;
    const QEL_TestArrayMesh_ptr mixed = adopt(new QEL_TestArrayMesh(
        {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, {-s, -s, 1}, {s, -s, 1}, {0, s, 1}, {-1, -1, 3}, {1, -1, 3}, {0, 1, 3}},
        {Face(0, 1, 2), Face(3, 4, 5), Face(6, 7, 8)}));
    // |n| = 2 s^2 * 2 = 4e-6 for this triangle; direction length 0.25 along z keeps |n.d| = 1e-6.
    ASSERT_NEAR(CrossProduct(QEL_3dPoint(s, -s, 1) - QEL_3dPoint(-s, -s, 1), QEL_3dPoint(0, s, 1) - QEL_3dPoint(-s, -s, 1)).Z() * 0.25, 1e-6, 1e-18);
    EXPECT_FALSE(mixed->getLineIntersections(QEL_3dPoint(0, 0, -1), QEL_3dVector(0, 0, 0.25), points, params,
                                             locations, false));
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_EQ(locations[0].getFaceIndex(), 0u);
    // The nearest search passes that face by.
    QEL_3dPoint hit;
    double t;
    Param location;
    ASSERT_TRUE(mixed->getLineIntersection(QEL_3dPoint(0, 0, 2.5), QEL_3dVector(0, 0, 0.25), hit, t, location, true,
                                           false));
    EXPECT_EQ(location.getFaceIndex(), 2u);
    EXPECT_DOUBLE_EQ(t, 2.0);
}

TEST(MeshAdapter, ClosestPointDefaults)
{
    const QEL_TestArrayMesh_ptr square = adopt(QEL_TestArrayMesh::unitSquareQuad());
    Param location;
    ASSERT_TRUE(square->getClosestPoint(QEL_3dPoint(0.75, 0.5, 3), location));
    expectNear(square->getPointAt(location), QEL_3dPoint(0.75, 0.5, 0));
    QEL_3dPoint closest;
    ASSERT_TRUE(square->getClosestPoint(QEL_3dPoint(2, 3, -1), closest));
    expectNear(closest, QEL_3dPoint(1, 1, 0));
    EXPECT_FALSE(adopt(new QEL_TestArrayMesh())->getClosestPoint(QEL_3dPoint(0, 0, 0), closest));
}

TEST(MeshAdapter, FacesAtAnEdge)
{
    const QEL_TestArrayMesh_ptr square = adopt(QEL_TestArrayMesh::unitSquareTriangles());
    QEL_ListOfSizeType faces;
    ASSERT_TRUE(square->getAdjacentFaces(Edge(0, 2), faces, false));
    EXPECT_EQ(items(faces), (std::vector<size_t>{0, 1}));
    ASSERT_TRUE(square->getAdjacentFaces(Edge(2, 0), faces, false));
    EXPECT_EQ(items(faces), (std::vector<size_t>{0, 1}));
    ASSERT_TRUE(square->getAdjacentFaces(Edge(1, 2), faces, true));
    EXPECT_EQ(items(faces), (std::vector<size_t>{0, 1, 0}));
    ASSERT_TRUE(square->getAdjacentFaces(Edge(2, 3), faces, false));
    EXPECT_EQ(items(faces), (std::vector<size_t>{1}));
    // Vertices 1 and 3 share no face.
    ASSERT_TRUE(square->getAdjacentFaces(Edge(1, 3), faces, false));
    EXPECT_EQ(faces.size(), 0u);

    faces.Append(0);
    faces.Append(5);
    EXPECT_FALSE(square->getAdjacentFaces(Edge(2, 2), faces, false));
    EXPECT_FALSE(square->getAdjacentFaces(Edge(NONE, 2), faces, false));
    EXPECT_FALSE(square->getAdjacentFaces(Edge(1, 40), faces, false));
    EXPECT_EQ(items(faces), (std::vector<size_t>{0, 5}));
}

TEST(MeshAdapter, BoundaryVerticesAndLoops)
{
    const QEL_TestArrayMesh_ptr square = adopt(QEL_TestArrayMesh::unitSquareTriangles());
    for (size_t v = 0; v < 4; ++v)
        EXPECT_TRUE(square->isBoundaryVertex(v)) << v;
    EXPECT_FALSE(square->isBoundaryVertex(4));
    QEL_ListOfSizeType loop;
    ASSERT_TRUE(square->getBoundary(0, loop));
    EXPECT_EQ(loop.size(), 4u);
    EXPECT_EQ(loop[0], 0u);
    // Consecutive loop vertices are joined by a boundary edge.
    for (size_t k = 0; k < loop.size(); ++k) {
        QEL_ListOfSizeType faces;
        ASSERT_TRUE(square->getAdjacentFaces(Edge(loop[k], loop[(k + 1) % loop.size()]), faces, false));
        EXPECT_EQ(faces.size(), 1u);
    }

    // A 3 x 2 grid of quads: the outer loop has 10 vertices, the two inner ones are interior.
    const QEL_TestArrayMesh_ptr grid = adopt(QEL_TestArrayMesh::grid(3, 2, 1.0, false));
    EXPECT_FALSE(grid->isBoundaryVertex(5));
    EXPECT_FALSE(grid->isBoundaryVertex(6));
    EXPECT_TRUE(grid->isBoundaryVertex(4));
    ASSERT_TRUE(grid->getBoundary(5 - 4, loop));
    EXPECT_EQ(loop.size(), 10u);
    EXPECT_EQ(loop[0], 1u);
    loop.Append(77);
    EXPECT_FALSE(grid->getBoundary(5, loop));
    EXPECT_EQ(loop.size(), 0u);
    loop.Append(77);
    EXPECT_FALSE(grid->getBoundary(12, loop));
    EXPECT_EQ(loop.size(), 1u);
    // The loop through a location on a boundary edge and at a corner; none from the interior.
    ASSERT_TRUE(grid->getBoundary(at(0, 0.5, 0.5, 0, 0, Param::QUAD_012), loop));
    EXPECT_EQ(loop.size(), 10u);
    EXPECT_EQ(loop[0], 0u);
    ASSERT_TRUE(grid->getBoundary(at(4, 0, 0, 1, 0, Param::QUAD_012), loop));
    EXPECT_EQ(loop[0], 10u);
    EXPECT_FALSE(grid->getBoundary(at(0, 0.2, 0.3, 0.5, 0, Param::QUAD_012), loop));
    EXPECT_EQ(loop.size(), 0u);

    // A closed mesh has no boundary.
    const QEL_TestArrayMesh_ptr cube = adopt(QEL_TestArrayMesh::cube());
    for (size_t v = 0; v < 8; ++v)
        EXPECT_FALSE(cube->isBoundaryVertex(v));
    loop.Append(3);
    EXPECT_FALSE(cube->getBoundary(0, loop));
    EXPECT_EQ(loop.size(), 0u);

    // The index form of the implementation agrees with the walk.
    ListOfQEL_ListOfSizeType loops;
    ASSERT_TRUE(grid->getBoundaries(loops, false));
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].size(), 10u);
}

TEST(MeshAdapter, BoundaryWalkEndsWhereBoundariesTouch)
{
    // Two triangles meeting only at vertex 0: at 0 four boundary edges meet. The walk from 1
    // comes back to 0 and may turn into the other triangle, whose loop never returns to 1.
    const QEL_TestArrayMesh_ptr bowtie = adopt(new QEL_TestArrayMesh(
        {{0, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}}, {Face(0, 1, 2), Face(0, 4, 3)}));
    EXPECT_FALSE(bowtie->isBoundaryVertex(0));
    EXPECT_TRUE(bowtie->isBoundaryVertex(1));
    QEL_ListOfSizeType loop;
    for (size_t start = 1; start < 5; ++start) {
        const bool closed = bowtie->getBoundary(start, loop);
        if (closed) {
            EXPECT_EQ(loop.size(), 3u) << start;
            EXPECT_EQ(loop[0], start);
        } else {
            EXPECT_EQ(loop.size(), 0u) << start;
        }
    }
    // The walk from 3 meets 0 and turns to 1 (the first boundary neighbour of 0 other than 3).
    EXPECT_FALSE(bowtie->getBoundary(3, loop));
    EXPECT_EQ(loop.size(), 0u);
}
