#include "MeshTestSupport.h"

#include "qel/geometry/SurfaceTesselationParameter.h"
#include "qel/mesh/SurfaceTesselationUtils.h"
#include "support/TestSurfaces.h"

#include <cmath>

namespace {

using qel_test::TestSurface;
using Utils = QEL_SurfaceTesselationUtils;
constexpr double kPi = 3.14159265358979323846;

TestSurface torus(double R, double r)
{
    TestSurface s(qel_test::SkewedTorus{R, r, 0.0});
    s.domain[0] = QEL_Interval(0.0, 2.0 * kPi);
    s.domain[1] = QEL_Interval(0.0, 2.0 * kPi);
    return s;
}

// Distance of a point from the torus about the z axis with radii R and r.
double torusDistance(const QEL_3dPoint& p, double R, double r)
{
    const double radial = std::hypot(p.X(), p.Y()) - R;
    return std::fabs(std::hypot(radial, p.Z()) - r);
}

// The centroid of every used face, and whether every face is a triangle or quad.
struct FaceScan {
    std::vector<QEL_3dPoint> centroids;
    size_t triangles = 0, quads = 0, others = 0;
    explicit FaceScan(QEL_Mesh& mesh)
    {
        for (size_t i = 0; i < mesh.getFaceCount(true); ++i) {
            QEL_MeshFaceHandle f;
            mesh.getFaceHandle(i, f);
            ListOfQEL_MeshVertexHandle vs;
            if (!f.isUsed() || !mesh.getAdjacentVertices(f, vs))
                continue;
            (vs.size() == 3 ? triangles : vs.size() == 4 ? quads : others)++;
            double x = 0, y = 0, z = 0;
            for (size_t k = 0; k < vs.size(); ++k) {
                const QEL_3fPoint p = locationOf(mesh, vs[k]);
                x += p.X();
                y += p.Y();
                z += p.Z();
            }
            const double n = static_cast<double>(vs.size());
            centroids.push_back(QEL_3dPoint(x / n, y / n, z / n));
        }
    }
};

// A mesh holding one triangle, to see whether a call touched it.
void fillWithTriangle(QEL_Mesh& mesh)
{
    mesh.addTriangle(mesh.addVertex(QEL_3dPoint(0, 0, 0)), mesh.addVertex(QEL_3dPoint(1, 0, 0)),
                     mesh.addVertex(QEL_3dPoint(0, 1, 0)));
}

// Refinement with the bounds as given; 0 switches a criterion off.
QEL_SurfaceTesselationParameter refining(double minEdge, double maxEdge, double maxDistance, double maxAngle)
{
    QEL_SurfaceTesselationParameter p;
    p.refinement = true;
    p.minEdgeLength = minEdge;
    p.maxEdgeLength = maxEdge;
    p.maxDistance = maxDistance;
    p.maxAngle = maxAngle;
    return p;
}

QEL_SurfaceTesselationParameter distanceOnly(double maxDistance)
{
    return refining(QEL_SurfaceTesselationParameter::DEFAULT_MIN_EDGE_LENGTH, 0.0, maxDistance, 0.0);
}

} // namespace

TEST(SurfaceTesselation, DefaultRecordGivesThePlainGrid)
{
    const TestSurface saddle;
    QEL_Mesh mesh;
    fillWithTriangle(mesh);
    EXPECT_EQ(Utils::tesselate(saddle, QEL_SurfaceTesselationParameter(), mesh), Utils::TESSELATION_DONE);
    EXPECT_EQ(mesh.getVertexCount(true), 9u);
    EXPECT_EQ(mesh.getFaceCount(true), 4u);
    EXPECT_EQ(mesh.getQuadCount(), 4u);
    QEL_MeshVertexHandle h;
    for (size_t i = 0; i < 9; ++i) {
        mesh.getVertexHandle(i, h);
        EXPECT_FALSE(mesh.hasSurfaceParameter(h));
        EXPECT_FALSE(mesh.hasVertexNormal(h));
        // Every vertex lies on the saddle z = x y.
        const QEL_3fPoint p = locationOf(mesh, h);
        EXPECT_NEAR(p.Z(), p.X() * p.Y(), 1e-6);
    }
    EXPECT_MESH_SOUND(mesh);
}

TEST(SurfaceTesselation, RefusalsLeaveTheMeshAndFailuresClearIt)
{
    TestSurface invalid;
    invalid.valid = false;
    const TestSurface saddle;
    QEL_SurfaceTesselationParameter noEdges;
    noEdges.initialEdgesCountU = 0;
    struct Case {
        const char* name;
        const QEL_Surface3d& surface;
        const QEL_SurfaceTesselationParameter& settings;
        Utils::SurfaceTesselationResult result;
    } cases[] = {
        {"no edges", saddle, noEdges, Utils::TESSELATION_INVALID_PARAMETER},
        {"no edges, invalid surface", invalid, noEdges, Utils::TESSELATION_INVALID_PARAMETER},
        {"invalid surface", invalid, QEL_SurfaceTesselationParameter(), Utils::TESSELATION_INVALID_SURFACE},
    };
    for (const Case& c : cases) {
        QEL_Mesh mesh;
        fillWithTriangle(mesh);
        EXPECT_EQ(Utils::tesselate(c.surface, c.settings, mesh), c.result) << c.name;
        EXPECT_EQ(mesh.getTriangleCount(), 1u) << c.name;
    }

    TestSurface failing;
    failing.failing = true;
    QEL_Mesh mesh;
    fillWithTriangle(mesh);
    EXPECT_EQ(Utils::tesselate(failing, QEL_SurfaceTesselationParameter(), mesh), Utils::TESSELATION_EVALUATION_FAILED);
    EXPECT_EQ(mesh.getVertexCount(true), 0u);

    // A huge grid fails without overflowing its sizes.
    QEL_SurfaceTesselationParameter huge;
    huge.initialEdgesCountU = 2147483647;
    huge.initialEdgesCountV = 2147483647;
    fillWithTriangle(mesh);
    EXPECT_EQ(Utils::tesselate(saddle, huge, mesh), Utils::TESSELATION_FAILED);
    EXPECT_EQ(mesh.getVertexCount(true), 0u);
}

TEST(SurfaceTesselation, GridValuesAndKeptParameters)
{
    TestSurface saddle;
    QEL_SurfaceTesselationParameter p;
    p.initialEdgesCountU = 4;
    p.initialEdgesCountV = 1;
    p.keepSurfaceParameters = true;
    p.keepVertexNormals = true;
    QEL_Mesh mesh;
    ASSERT_EQ(Utils::tesselate(saddle, p, mesh), Utils::TESSELATION_DONE);
    ASSERT_EQ(mesh.getVertexCount(true), 10u);
    const double us[5] = {0.0, 0.25, 0.5, 0.75, 1.0};
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = 0; j < 2; ++j) {
            QEL_MeshVertexHandle h;
            mesh.getVertexHandle(i * 2 + j, h);
            QEL_2dPoint uv;
            ASSERT_TRUE(mesh.getSurfaceParameter(h, uv));
            EXPECT_EQ(uv, QEL_2dPoint(us[i], static_cast<double>(j)));
            // No normals were ever stored without refinement.
            EXPECT_FALSE(mesh.hasVertexNormal(h));
        }
}

TEST(SurfaceTesselation, AffinePlaneRefinedByDistanceStaysTheGrid)
{
    const TestSurface plane(qel_test::PlanePatch{{1, 2, 3}, {2, 0, 1}, {0, 3, -1}});
    QEL_Mesh mesh;
    ASSERT_EQ(Utils::tesselate(plane, distanceOnly(1e-9), mesh), Utils::TESSELATION_DONE);
    EXPECT_EQ(mesh.getVertexCount(true), 9u);
    EXPECT_EQ(mesh.getQuadCount(), 4u);
    EXPECT_EQ(mesh.getFaceCount(true), 4u);
}

TEST(SurfaceTesselation, TorusRefinedByDistanceIsConformingAndClose)
{
    const double R = 3.0, r = 1.0, maxDistance = 1e-3;
    for (int faceType : {2, 1}) {
        const TestSurface t = torus(R, r);
        QEL_SurfaceTesselationParameter p = distanceOnly(maxDistance);
        p.initialEdgesCountU = 8;
        p.initialEdgesCountV = 8;
        p.faceType = faceType;
        QEL_Mesh mesh;
        ASSERT_EQ(Utils::tesselate(t, p, mesh), Utils::TESSELATION_DONE) << faceType;
        FaceScan scan(mesh);
        EXPECT_EQ(scan.others, 0u);
        if (faceType == 1) {
            EXPECT_EQ(scan.quads, 0u);
        }
        EXPECT_GT(scan.centroids.size(), 64u * 16u);
        EXPECT_EQ(mesh.getFaceCount(false), mesh.getTriangleCount() + mesh.getQuadCount());
        EXPECT_EQ(mesh.getUnusedVertexCount(), 0u);
        EXPECT_EQ(mesh.getUnusedHalfEdgeCount(), 0u);
        EXPECT_EQ(mesh.getUnusedFaceCount(), 0u);
        double worst = 0.0;
        for (const QEL_3dPoint& c : scan.centroids)
            worst = std::max(worst, torusDistance(c, R, r));
        EXPECT_LT(worst, 2.0 * maxDistance) << faceType;
        EXPECT_MESH_SOUND(mesh);
    }
}

TEST(SurfaceTesselation, AngleAndEdgeCriteriaSplitAndVetoHolds)
{
    const TestSurface t = torus(3.0, 1.0);
    QEL_SurfaceTesselationParameter p = refining(QEL_SurfaceTesselationParameter::DEFAULT_MIN_EDGE_LENGTH, 0.5, 0.0, 0.2);
    p.keepVertexNormals = true;
    QEL_Mesh mesh;
    ASSERT_EQ(Utils::tesselate(t, p, mesh), Utils::TESSELATION_DONE);
    // Every edge is within the bound (the float edge of a split is half its parent).
    for (size_t i = 0; i < mesh.getFaceCount(true); ++i) {
        QEL_MeshFaceHandle f;
        mesh.getFaceHandle(i, f);
        EXPECT_LE(mesh.getMaxEdgeLength(f), 0.5 + 1e-6);
    }
    QEL_MeshVertexHandle h;
    mesh.getVertexHandle(0, h);
    QEL_3dVector n;
    ASSERT_TRUE(mesh.getVertexNormal(h, n));
    EXPECT_NEAR(n.Length(), 1.0, 1e-12);
    const size_t fine = mesh.getFaceCount(true);

    // A minimum edge length above the edges a split would make stops every split.
    p.minEdgeLength = 2.0;
    ASSERT_EQ(Utils::tesselate(t, p, mesh), Utils::TESSELATION_DONE);
    EXPECT_LT(mesh.getFaceCount(true), fine);
    EXPECT_EQ(mesh.getFaceCount(true), 4u);
}

TEST(SurfaceTesselation, NarrowDomainRefinesLikeAWideOne)
{
    // Parameter cells far below 1.2e-7 wide: the midpoint test is relative to the face, so the
    // unit square refines the same over [0, 1e-6]^2 as over [0, 1]^2.
    size_t faces[2] = {0, 0};
    const double widths[2] = {1.0, 1e-6};
    for (int k = 0; k < 2; ++k) {
        const double w = widths[k];
        TestSurface plane(qel_test::PlanePatch{{0, 0, 0}, {1.0 / w, 0, 0}, {0, 1.0 / w, 0}});
        plane.domain[0] = QEL_Interval(0.0, w);
        plane.domain[1] = QEL_Interval(0.0, w);
        const QEL_SurfaceTesselationParameter p = refining(1e-9, 0.1, 0.0, 0.0);
        QEL_Mesh mesh;
        ASSERT_EQ(Utils::tesselate(plane, p, mesh), Utils::TESSELATION_DONE) << w;
        FaceScan scan(mesh);
        EXPECT_EQ(scan.others, 0u);
        faces[k] = scan.centroids.size();
        // Quads of edge 1/16, and where all four neighbours split first a quad of 1/8 cut into
        // triangles and quads.
        EXPECT_GE(faces[k], 64u) << w;
        for (size_t i = 0; i < mesh.getFaceCount(true); ++i) {
            QEL_MeshFaceHandle f;
            mesh.getFaceHandle(i, f);
            EXPECT_LE(mesh.getMaxEdgeLength(f), 0.1) << w;
        }
        EXPECT_MESH_SOUND(mesh);
    }
    EXPECT_EQ(faces[0], faces[1]);
}

TEST(SurfaceTesselation, UnsettledCriterionIsBoundedByDepth)
{
    // A cone z = |(u, v)|: the corner normals of a face at the apex differ by the same angle at
    // every size, so with no minimum edge length only the depth bound ends the splitting.
    TestSurface cone([](size_t i, size_t j, double u, double v, double* p) {
        const double rho = std::hypot(u, v);
        p[0] = (i == 0 && j == 0) ? u : (i == 1 && j == 0) ? 1.0 : 0.0;
        p[1] = (i == 0 && j == 0) ? v : (i == 0 && j == 1) ? 1.0 : 0.0;
        p[2] = (i == 0 && j == 0) ? rho : (i + j == 1 && rho > 0) ? (i == 1 ? u : v) / rho : 0.0;
    });
    cone.domain[0] = QEL_Interval(-1.0, 1.0);
    cone.domain[1] = QEL_Interval(-1.0, 1.0);
    const QEL_SurfaceTesselationParameter p = refining(0.0, 0.0, 0.0, 0.3);
    QEL_Mesh mesh;
    ASSERT_EQ(Utils::tesselate(cone, p, mesh), Utils::TESSELATION_DONE);
    FaceScan scan(mesh);
    EXPECT_EQ(scan.others, 0u);
    EXPECT_LT(mesh.getFaceCount(true), 5000u);
    // Each level splits the faces at the apex again: the bound is what ended it.
    EXPECT_GT(mesh.getFaceCount(true), 90u);
    EXPECT_MESH_SOUND(mesh);
}

TEST(SurfaceTesselation, PoleThinsToOneLineAndFails)
{
    TestSurface sphere(qel_test::Sphere{1.0});
    sphere.domain[0] = QEL_Interval(0.0, 2.0 * kPi);
    sphere.domain[1] = QEL_Interval(-kPi / 2.0, kPi / 2.0);
    QEL_SurfaceTesselationParameter p;
    p.refinement = true;
    p.initialEdgesCountU = 6;
    p.initialEdgesCountV = 6;
    QEL_Mesh mesh;
    fillWithTriangle(mesh);
    EXPECT_EQ(Utils::tesselate(sphere, p, mesh), Utils::TESSELATION_FAILED);
    EXPECT_EQ(mesh.getVertexCount(true), 0u);
    // Without thinning the same sphere tessellates.
    p.minEdgeLength = 0.0;
    p.maxAngle = 0.0;
    p.maxEdgeLength = 0.0;
    EXPECT_EQ(Utils::tesselate(sphere, p, mesh), Utils::TESSELATION_DONE);
    EXPECT_MESH_SOUND(mesh);
}
