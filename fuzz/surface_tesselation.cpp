// Tessellation of analytic surfaces (tori, spheres with their poles, cylinders, degenerate and
// invalid profiles) with random settings: refused records (2) and surfaces (3) leave the mesh
// as it was, failures (1, 4) leave it cleared, and a done tessellation (0) is a sound mesh with
// no item out of use and, after a refinement, triangles and quads only.
#include "FuzzInput.h"
#include "qel/curves/Ellipse3d.h"
#include "qel/geometry/SurfaceTesselationParameter.h"
#include "qel/math/Line.h"
#include "qel/mesh/SurfaceTesselationUtils.h"
#include "qel/mesh/detail/MeshAudit.h"
#include "qel/surfaces/RevolutionSurface.h"

#include <cmath>

namespace {

using Utils = QEL_SurfaceTesselationUtils;
constexpr double kPi = 3.14159265358979323846;

// A value in [lo, hi] from one byte, now and then a wild one.
double within(FuzzInput& in, double lo, double hi)
{
    const uint8_t b = in.byte();
    if (b >= 250)
        return in.number();
    return lo + (hi - lo) * b / 249.0;
}

// A surface size in [lo, hi] from one byte, now and then NaN.
double sizeWithin(FuzzInput& in, double lo, double hi)
{
    const uint8_t b = in.byte();
    if (b >= 250)
        return std::numeric_limits<double>::quiet_NaN();
    return lo + (hi - lo) * b / 249.0;
}

QEL_RevolutionSurface surfaceFrom(FuzzInput& in)
{
    // Small surfaces (a few units across), so that the bounds below keep the meshes small.
    const double R = sizeWithin(in, 0.0, 1.5);
    const double r = sizeWithin(in, 0.0, 1.0);
    QEL_Curve3d_ptr profile;
    switch (in.byte() % 3) {
    case 0: {
        // A circle about the point (R, 0, 0) in the xz plane: a torus, or a spindle for R < r.
        const QEL_Line3d axis(QEL_3dPoint(R, 0, 0), QEL_3dVector(0, 1, 0));
        profile.Create(new QEL_Ellipse3d(QEL_3dPoint(R + r, 0, 0), axis, 0.0, 2.0 * kPi));
        break;
    }
    case 1: {
        // A half circle from pole to pole: a sphere.
        const QEL_Line3d axis(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 1, 0));
        profile.Create(new QEL_Ellipse3d(QEL_3dPoint(0, 0, -r), axis, 0.0, kPi));
        break;
    }
    default: {
        // An arc of any centre and extent, the axis possibly on it.
        const QEL_Line3d axis(QEL_3dPoint(sizeWithin(in, -1, 1), 0, sizeWithin(in, -1, 1)), QEL_3dVector(0, 1, 0));
        profile.Create(new QEL_Ellipse3d(QEL_3dPoint(R, 0, r), axis, sizeWithin(in, -4, 4), sizeWithin(in, -4, 4)));
        break;
    }
    }
    return QEL_RevolutionSurface(profile, QEL_Line3d(), sizeWithin(in, -1, 1), sizeWithin(in, 0, 2.0 * kPi));
}

QEL_SurfaceTesselationParameter settingsFrom(FuzzInput& in)
{
    QEL_SurfaceTesselationParameter p;
    p.initialEdgesCountU = in.byte() == 255 ? static_cast<int>(in.index(0x7fffffff)) : in.smallInt(-1, 12);
    p.initialEdgesCountV = in.byte() == 255 ? static_cast<int>(in.index(0x7fffffff)) : in.smallInt(-1, 12);
    p.refinement = in.byte() % 3 != 0;
    if (in.byte() % 4 == 0) {
        // No veto: only a length bound that halving edges meet.
        p.minEdgeLength = within(in, -0.01, 0.0);
        p.maxEdgeLength = within(in, 0.5, 3.0);
        p.maxDistance = within(in, -0.01, 0.0);
        p.maxAngle = within(in, -0.2, 0.0);
    } else {
        // Bounds that keep the refinement small on these surfaces; zero and negative switch a
        // criterion off, and now and then a wild value tries the guards.
        p.minEdgeLength = within(in, 0.05, 0.5);
        p.maxEdgeLength = within(in, -0.5, 3.0);
        p.maxDistance = within(in, -0.01, 0.2);
        p.maxAngle = within(in, -0.2, 2.0);
    }
    p.faceType = in.smallInt(0, 3);
    p.keepSurfaceParameters = in.byte() % 2;
    p.keepVertexNormals = in.byte() % 2;
    return p;
}

// Settings whose work is bounded: finite bounds with a veto of 0.05, or no criterion but an edge
// length of 0.5; and a grid of at most 13 x 13 or one too large to be made at all.
bool tame(const QEL_SurfaceTesselationParameter& s)
{
    const bool finite = std::isfinite(s.minEdgeLength) && std::isfinite(s.maxEdgeLength) &&
                        std::isfinite(s.maxDistance) && std::isfinite(s.maxAngle);
    const bool bounded = s.minEdgeLength >= 0.05 ||
                         (s.maxDistance <= 0 && s.maxAngle <= 0 && (s.maxEdgeLength >= 0.5 || s.maxEdgeLength <= 0));
    const double cells = (s.initialEdgesCountU + 1.0) * (s.initialEdgesCountV + 1.0);
    const bool small = s.initialEdgesCountU <= 12 && s.initialEdgesCountV <= 12;
    return finite && bounded && (small || cells > 16777216.0);
}

// Conforming: an edge on the border lies on the outline of the parameter grid (no face edge
// ends inside another face's edge). Needs the kept surface parameters.
void checkBorderOnOutline(QEL_Mesh& mesh)
{
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (size_t i = 0; i < mesh.getVertexCount(true); ++i) {
        QEL_MeshVertexHandle h;
        QEL_2dPoint uv;
        mesh.getVertexHandle(i, h);
        FUZZ_CHECK(mesh.getSurfaceParameter(h, uv));
        lo[0] = std::fmin(lo[0], uv.X());
        hi[0] = std::fmax(hi[0], uv.X());
        lo[1] = std::fmin(lo[1], uv.Y());
        hi[1] = std::fmax(hi[1], uv.Y());
    }
    for (size_t i = 0; i < mesh.getFaceCount(true); ++i) {
        QEL_MeshFaceHandle f;
        mesh.getFaceHandle(i, f);
        ListOfQEL_MeshEdgeHandle edges;
        FUZZ_CHECK(mesh.getAdjacentEdges(f, edges));
        for (size_t k = 0; k < edges.size(); ++k) {
            if (!mesh.isBorderEdge(edges[k]))
                continue;
            ListOfQEL_MeshVertexHandle ends;
            FUZZ_CHECK(mesh.getAdjacentVertices(edges[k], ends) && ends.size() == 2);
            QEL_2dPoint a, b;
            FUZZ_CHECK(mesh.getSurfaceParameter(ends[0], a) && mesh.getSurfaceParameter(ends[1], b));
            const bool onU = (a.X() == lo[0] && b.X() == lo[0]) || (a.X() == hi[0] && b.X() == hi[0]);
            const bool onV = (a.Y() == lo[1] && b.Y() == lo[1]) || (a.Y() == hi[1] && b.Y() == hi[1]);
            FUZZ_CHECK(onU || onV);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QEL_RevolutionSurface surface = surfaceFrom(in);
    const QEL_SurfaceTesselationParameter settings = settingsFrom(in);
    QEL_Mesh mesh;
    mesh.addTriangle(mesh.addVertex(QEL_3dPoint(0, 0, 0)), mesh.addVertex(QEL_3dPoint(1, 0, 0)),
                     mesh.addVertex(QEL_3dPoint(0, 1, 0)));
    // Wild values may ask for unbounded work; those runs are not what this target is about.
    if (!tame(settings) && settings.isValid() && surface.isValid())
        return 0;
    const int result = Utils::tesselate(surface, settings, mesh);
    switch (result) {
    case Utils::TESSELATION_INVALID_PARAMETER:
        FUZZ_CHECK(!settings.isValid());
        FUZZ_CHECK(mesh.getTriangleCount() == 1 && mesh.getVertexCount(true) == 3);
        break;
    case Utils::TESSELATION_INVALID_SURFACE:
        FUZZ_CHECK(settings.isValid() && !surface.isValid());
        FUZZ_CHECK(mesh.getTriangleCount() == 1 && mesh.getVertexCount(true) == 3);
        break;
    case Utils::TESSELATION_FAILED:
    case Utils::TESSELATION_EVALUATION_FAILED:
        FUZZ_CHECK(mesh.getVertexCount(true) == 0 && mesh.getFaceCount(true) == 0);
        break;
    case Utils::TESSELATION_DONE: {
        const std::string fault = qel_detail::MeshAudit::check(mesh);
        if (!fault.empty()) {
            std::fprintf(stderr, "mesh fault: %s\n", fault.c_str());
            std::abort();
        }
        FUZZ_CHECK(mesh.getUnusedVertexCount() == 0 && mesh.getUnusedHalfEdgeCount() == 0 &&
                   mesh.getUnusedFaceCount() == 0);
        FUZZ_CHECK(mesh.getFaceCount(false) > 0);
        if (settings.isRefinementRequested() || settings.faceType == 1)
            FUZZ_CHECK(mesh.getFaceCount(false) == mesh.getTriangleCount() + mesh.getQuadCount());
        if (settings.faceType == 1)
            FUZZ_CHECK(mesh.getQuadCount() == 0);
        if (settings.keepSurfaceParameters) {
            checkBorderOnOutline(mesh);
        } else {
            QEL_MeshVertexHandle h;
            mesh.getVertexHandle(0, h);
            FUZZ_CHECK(!mesh.hasSurfaceParameter(h));
        }
        break;
    }
    default: FUZZ_CHECK(false);
    }
    return 0;
}
