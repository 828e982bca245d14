#include "support/ArrayMeshAdapter.h"

#include "qel/geometry/MeshAdapter.h"
#include "qel/math/Line.h"
#include "qel/utils/DistUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using DU = QEL_DistUtils;
using Location = QEL_MeshAdapterParameter;
using Face = QEL_MeshAdapter::MeshFace;

QEL_MeshAdapter_ptr adopt(QEL_TestArrayMesh* mesh)
{
    QEL_MeshAdapter_ptr p;
    p.Create(mesh);
    return p;
}

Location at(size_t face, Location::SubTriangleOfQuad code, double w0 = 1, double w1 = 0, double w2 = 0, double w3 = 0)
{
    const double w[4] = {w0, w1, w2, w3};
    return Location(face, w, code);
}

struct Walk {
    QEL_3dPoint foot;
    Location location;
    double dist = 0.0;
    bool inside = false, settled = false;
};

Walk walk(QEL_3dPoint const& p, QEL_MeshAdapter_ptr const& mesh, Location const& start, bool normals = false)
{
    Walk w;
    DU::closestPoint(p, mesh, start, normals, w.foot, &w.location, &w.dist, &w.inside, &w.settled);
    return w;
}

} // namespace

TEST(DistMesh, GlobalFormIsTheAdaptersClosestPoint)
{
    const QEL_MeshAdapter_ptr square = adopt(QEL_TestArrayMesh::unitSquareQuad());
    QEL_3dPoint foot;
    Location location;
    double d = 0.0;
    DU::closestPoint(QEL_3dPoint(0.3, 0.4, 2), square, foot, &location, &d);
    EXPECT_LT(foot.Dist(QEL_3dPoint(0.3, 0.4, 0)), 1e-12);
    EXPECT_NEAR(d, 2.0, 1e-12);
    EXPECT_LT(square->getPointAt(location).Dist(foot), 1e-12);
    DU::closestPoint(QEL_3dPoint(0.3, 0.4, 2), QEL_MeshAdapter_ptr(), foot, &location, &d);
    EXPECT_EQ(foot, QEL_3dPoint::Unset);
    EXPECT_EQ(d, QEL_UNSET);
    EXPECT_EQ(location.getFaceIndex(), Location::NO_INDEX);
}

TEST(DistMesh, WalkStepsOnAndAcrossFaces)
{
    const QEL_MeshAdapter_ptr square = adopt(QEL_TestArrayMesh::unitSquareQuad());
    // A start whose half holds the foot: one step, the same face and code, both flags true.
    Walk w = walk(QEL_3dPoint(0.7, 0.2, 1), square, at(0, Location::QUAD_012));
    EXPECT_LT(w.foot.Dist(QEL_3dPoint(0.7, 0.2, 0)), 1e-12);
    EXPECT_EQ(w.location.getFaceIndex(), 0u);
    EXPECT_EQ(w.location.getSubTriangleCode(), Location::QUAD_012);
    EXPECT_TRUE(w.inside && w.settled);
    EXPECT_NEAR(w.dist, 1.0, 1e-12);
    // A foot beyond the diagonal 0-2 moves to the other half of the same quad.
    w = walk(QEL_3dPoint(0.2, 0.8, 1), square, at(0, Location::QUAD_012));
    EXPECT_LT(w.foot.Dist(QEL_3dPoint(0.2, 0.8, 0)), 1e-12);
    EXPECT_EQ(w.location.getFaceIndex(), 0u);
    EXPECT_EQ(w.location.getSubTriangleCode(), Location::QUAD_230);
    EXPECT_TRUE(w.inside && w.settled);
    EXPECT_LT(square->getPointAt(w.location).Dist(w.foot), 1e-12);

    // On a 5 x 5 grid from the first cell to the foot far away, with and without (upright)
    // vertex normals, quads and triangles.
    for (bool triangles : {false, true}) {
        QEL_TestArrayMesh* raw = QEL_TestArrayMesh::grid(5, 5, 1.0, triangles);
        raw->setVertexNormals(std::vector<QEL_3dVector>(36, QEL_3dVector(0, 0, 1)));
        const QEL_MeshAdapter_ptr grid = adopt(raw);
        for (bool normals : {false, true}) {
            const Location start = at(0, triangles ? Location::TRIANGLE : Location::QUAD_012, 0.2, 0.3, 0.5);
            w = walk(QEL_3dPoint(3.3, 2.6, 0.5), grid, start, normals);
            EXPECT_LT(w.foot.Dist(QEL_3dPoint(3.3, 2.6, 0)), 1e-9) << triangles << normals;
            EXPECT_NEAR(w.dist, 0.5, 1e-9);
            EXPECT_TRUE(w.inside && w.settled);
            EXPECT_LT(grid->getPointAt(w.location).Dist(w.foot), 1e-9);
        }
    }
}

TEST(DistMesh, WalkAtBordersAndEdges)
{
    const QEL_MeshAdapter_ptr grid = adopt(QEL_TestArrayMesh::grid(2, 2, 1.0, false));
    // Beyond the border edge x = 2 of face 1: it stops there with inside false.
    Walk w = walk(QEL_3dPoint(3, 0.5, 1), grid, at(1, Location::QUAD_012, 0.25, 0.25, 0.25, 0.25));
    EXPECT_LT(w.foot.Dist(QEL_3dPoint(2, 0.5, 0)), 1e-12);
    EXPECT_FALSE(w.inside);
    EXPECT_FALSE(w.settled);
    EXPECT_EQ(w.location.getFaceIndex(), 1u);
    EXPECT_NEAR(w.dist, std::sqrt(2.0), 1e-12);
    // Within 0.001 of the mesh on an edge, and straight above an edge along the normal: accepted
    // at once on the start face.
    for (QEL_3dPoint const& p : {QEL_3dPoint(1, 0.5, 0.0005), QEL_3dPoint(1, 0.5, 3)}) {
        w = walk(p, grid, at(0, Location::QUAD_012, 0.25, 0.25, 0.25, 0.25));
        EXPECT_LT(w.foot.Dist(QEL_3dPoint(1, 0.5, 0)), 1e-12);
        EXPECT_EQ(w.location.getFaceIndex(), 0u);
        EXPECT_TRUE(w.inside && w.settled);
    }
    // Over the corner vertex 4 (1, 1) into the diagonal cell 3.
    w = walk(QEL_3dPoint(1.6, 1.7, 1), grid, at(0, Location::QUAD_012, 0.1, 0.2, 0.7));
    EXPECT_LT(w.foot.Dist(QEL_3dPoint(1.6, 1.7, 0)), 1e-12);
    EXPECT_EQ(w.location.getFaceIndex(), 3u);
    EXPECT_TRUE(w.inside && w.settled);
}

TEST(DistMesh, WalkRefusesWhatTheAdapterDoesNotHave)
{
    // Face 1 names vertex 9, which does not exist.
    const QEL_MeshAdapter_ptr broken = adopt(new QEL_TestArrayMesh(
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}}, {Face(0, 1, 2, 3), Face(1, 4, 9, 2)}));
    const QEL_3dPoint p(0.5, 0.5, 1);
    for (Location const& start : {at(7, Location::QUAD_012), at(1, Location::QUAD_012), at(Location::NO_INDEX, Location::TRIANGLE)}) {
        const Walk w = walk(p, broken, start);
        EXPECT_EQ(w.foot, QEL_3dPoint::Unset);
        EXPECT_EQ(w.dist, QEL_UNSET);
        EXPECT_EQ(w.location.getFaceIndex(), Location::NO_INDEX);
        EXPECT_FALSE(w.inside || w.settled);
    }
    EXPECT_EQ(walk(p, QEL_MeshAdapter_ptr(), at(0, Location::QUAD_012)).foot, QEL_3dPoint::Unset);
    // Towards the broken neighbour the walk ends on the good face's edge.
    const Walk w = walk(QEL_3dPoint(1.5, 0.5, 1), broken, at(0, Location::QUAD_012, 0.25, 0.25, 0.25, 0.25));
    EXPECT_LT(w.foot.Dist(QEL_3dPoint(1, 0.5, 0)), 1e-12);
    EXPECT_EQ(w.location.getFaceIndex(), 0u);
    EXPECT_FALSE(w.inside);
}

TEST(DistMesh, EdgePointOnBoundariesAndAllEdges)
{
    const QEL_MeshAdapter_ptr grid = adopt(QEL_TestArrayMesh::grid(2, 2, 1.0, false));
    // A vertical line beside the border x = 2 at y = 1.3: the border point (2, 1.3, 0).
    const QEL_Line3d line(QEL_3dPoint(2.5, 1.3, 0), QEL_3dVector(0, 0, 1));
    QEL_3dPoint foot;
    Location location;
    double d = 0.0;
    DU::closestEdgePoint(line, grid, foot, &location, &d);
    EXPECT_LT(foot.Dist(QEL_3dPoint(2, 1.3, 0)), 1e-12);
    EXPECT_NEAR(d, 0.5, 1e-12);
    EXPECT_EQ(location.getFaceIndex(), 3u);
    EXPECT_LT(grid->getPointAt(location).Dist(foot), 1e-12);

    // A closed mesh has no boundary: every face edge counts. Beside the cube's edge from
    // (0, 1, 0) to (1, 1, 0) the line x = 0.5, y = 1.5 along z is 0.5 away.
    const QEL_MeshAdapter_ptr cube = adopt(QEL_TestArrayMesh::cube());
    DU::closestEdgePoint(QEL_Line3d(QEL_3dPoint(0.5, 1.5, 0.2), QEL_3dVector(0, 0, 1)), cube, foot, &location, &d);
    EXPECT_NEAR(d, 0.5, 1e-12);
    EXPECT_NEAR(foot[1], 1.0, 1e-12);
    EXPECT_NEAR(foot[0], 0.5, 1e-12);
    EXPECT_LT(cube->getPointAt(location).Dist(foot), 1e-12);
    size_t boundary = 0;
    DU::closestEdgePoint(QEL_Line3d(QEL_3dPoint(0.5, 1.5, 0.2), QEL_3dVector(0, 0, 1)), cube,
                         ListOfQEL_ListOfSizeType(), foot, &location, &d, &boundary);
    EXPECT_EQ(boundary, Location::NO_INDEX);
}

TEST(DistMesh, EdgePointOverGivenLoops)
{
    // A 3 x 3 grid of unit quads without its middle cell: outer loop and the hole's loop.
    QEL_TestArrayMesh* full = QEL_TestArrayMesh::grid(3, 3, 1.0, false);
    std::vector<QEL_3dPoint> vertices;
    for (size_t k = 0; k < 16; ++k)
        vertices.push_back(full->getVertex(k));
    std::vector<Face> faces;
    for (size_t f = 0; f < 9; ++f)
        if (f != 4)
            faces.push_back(full->getFace(f));
    delete full;
    const QEL_MeshAdapter_ptr ring = adopt(new QEL_TestArrayMesh(vertices, faces));
    ListOfQEL_ListOfSizeType loops;
    QEL_ListOfSizeType outer, hole;
    for (size_t v : {0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4})
        outer.Append(v);
    for (size_t v : {5, 6, 10, 9})
        hole.Append(v);
    loops.Append(outer);
    loops.Append(hole);
    QEL_3dPoint foot;
    Location location;
    double d = 0.0;
    size_t boundary = 0;
    // Inside the hole at (1.3, 1.5): its edge x = 1 is 0.3 away, the outer loop 1.3.
    const QEL_Line3d line(QEL_3dPoint(1.3, 1.5, 0), QEL_3dVector(0, 0, 1));
    DU::closestEdgePoint(line, ring, loops, foot, &location, &d, &boundary);
    EXPECT_EQ(boundary, 1u);
    EXPECT_NEAR(d, 0.3, 1e-12);
    EXPECT_LT(foot.Dist(QEL_3dPoint(1, 1.5, 0)), 1e-12);
    EXPECT_LT(ring->getPointAt(location).Dist(foot), 1e-12);

    // Missing vertices are skipped; an edge that no face lists keeps foot and dist with a default
    // location; without any usable edge the failure outputs.
    ListOfQEL_ListOfSizeType odd;
    QEL_ListOfSizeType skipping, diagonal, missing;
    for (size_t v : {5, 99, 6})
        skipping.Append(v);
    for (size_t v : {0, 15})
        diagonal.Append(v);
    for (size_t v : {77, 99})
        missing.Append(v);
    odd.Append(missing);
    odd.Append(diagonal);
    DU::closestEdgePoint(QEL_Line3d(QEL_3dPoint(1.5, 1.5, 0), QEL_3dVector(0, 0, 1)), ring, odd, foot, &location, &d,
                         &boundary);
    EXPECT_NEAR(d, 0.0, 1e-12);
    EXPECT_EQ(boundary, 1u);
    EXPECT_EQ(location.getFaceIndex(), Location::NO_INDEX);
    ListOfQEL_ListOfSizeType onlyMissing;
    onlyMissing.Append(missing);
    DU::closestEdgePoint(line, ring, onlyMissing, foot, &location, &d, &boundary);
    EXPECT_EQ(foot, QEL_3dPoint::Unset);
    EXPECT_EQ(d, QEL_UNSET);
    EXPECT_EQ(boundary, Location::NO_INDEX);
    ListOfQEL_ListOfSizeType skipped;
    skipped.Append(skipping);
    DU::closestEdgePoint(QEL_Line3d(QEL_3dPoint(1.5, 0.5, 0), QEL_3dVector(0, 0, 1)), ring, skipped, foot, &location,
                         &d, &boundary);
    // Only the edge 5-6 (from (1, 1) to (2, 1)) remains.
    EXPECT_LT(foot.Dist(QEL_3dPoint(1.5, 1, 0)), 1e-12);
    EXPECT_NEAR(d, 0.5, 1e-12);
    QEL_Line3d flat(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1));
    flat.setDirection(QEL_3dVector(0, 0, 0));
    DU::closestEdgePoint(flat, ring, foot, &location, &d);
    EXPECT_EQ(foot, QEL_3dPoint::Unset);
}
