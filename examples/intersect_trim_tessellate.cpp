// Intersects two NURBS surfaces, trims one of them by the intersection curve into a face and
// tessellates that surface. Truth: the bowl z = (x - 1/2)^2 + (y - 1/2)^2 - 0.09 meets the plane
// z = 0 in the circle of radius 0.3 about (1/2, 1/2); the trimmed face keeps the square without
// that disc. Exits with 1 when a result is wrong.
#include "qel/qel.h"

#include <cmath>
#include <cstdio>

static int fail(const char* what)
{
    std::printf("wrong: %s\n", what);
    return 1;
}

int main()
{
    // The plane z = 0 over [0, 1]^2, a bilinear NURBS patch given by its corners.
    QEL_NurbsSurface3d_ptr plane;
    plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                        QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));

    // The bowl as a biquadratic Bezier patch: (u - 1/2)^2 has the Bernstein coefficients
    // 1/4, -1/4, 1/4, so the heights of the net are sums of two of them less 0.09.
    const double b[3] = {0.25, -0.25, 0.25};
    MatrixOfQEL_3dPoint net(3, 3);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            net(i, j) = QEL_3dPoint(i / 2.0, j / 2.0, b[i] + b[j] - 0.09);
    const QEL_KnotVector bezier(2, QEL_Interval(0, 1));
    QEL_NurbsSurface3d_ptr bowl;
    bowl.Create(new QEL_NurbsSurface3d(bezier, bezier, &net, nullptr));
    if (!plane->isValid() || !bowl->isValid())
        return fail("the surfaces could not be made");

    // The intersection curve is traced from the surfaces' closest pair when no start is given;
    // index 0 makes the plane the curve's surface, so its parameter curve lies in the plane's
    // domain. An invalid curve means the surfaces do not meet.
    QEL_SurfaceIntersectionCurve_ptr cut;
    cut.Create(new QEL_SurfaceIntersectionCurve(plane, bowl, nullptr, nullptr, 0));
    if (!cut->isValid())
        return fail("no intersection curve");
    const QEL_Interval domain = cut->getDomain();
    double worst = 0.0;
    for (int k = 0; k <= 100; ++k) {
        const QEL_3dPoint p = cut->getPointAt(domain.getValueAtBarycentricCoordinate(k / 100.0));
        worst = std::fmax(worst, std::fabs(std::hypot(p.x - 0.5, p.y - 0.5) - 0.3) + std::fabs(p.z));
    }
    std::printf("intersection curve: %zu nodes, worst distance from the circle %.2e\n",
                cut->getNodePoints().size(), worst);
    if (worst > 1e-6)
        return fail("the intersection curve leaves the circle");
    // A closed intersection is traced round once: it ends where it started.
    if (Dist(cut->getPointAt(domain.getMin()), cut->getPointAt(domain.getMax())) > 1e-9)
        return fail("the intersection curve is not closed");

    // Trim: a face is cut by a curve of its surface's parameter plane. The intersection curve
    // gives its plane parameters at any t; 400 of them make a closed polyline trim. The pick
    // point says which region goes (here the disc); addTrim leaves the input face as it was.
    ListOfQEL_2dPoint uv;
    for (int k = 0; k <= 400; ++k)
        uv.Append(cut->getSurfaceParameterAt(domain.getValueAtBarycentricCoordinate(k / 400.0)));
    QEL_PolylineCurve2d_ptr trim;
    trim.Create(new QEL_PolylineCurve2d(uv));
    QEL_Face_ptr face;
    face.Create(new QEL_Face(plane));
    ListOfQEL_Face_ptr pieces;
    if (!QEL_FaceUtils::addTrim(face, trim, QEL_2dPoint(0.5, 0.5), pieces, true, 0.0) ||
        pieces.size() != 1)
        return fail("the trim did not give one face");
    const QEL_Face_ptr trimmed = pieces[0];
    std::printf("trimmed face: %zu loops\n", trimmed->getLoopCount());
    const double tol = 1e-9;
    if (QEL_FaceUtils::isActiveParameter(trimmed, QEL_2dPoint(0.5, 0.5), false, tol) ||
        QEL_FaceUtils::isActiveParameter(trimmed, QEL_2dPoint(0.5, 0.75), false, tol) ||
        !QEL_FaceUtils::isActiveParameter(trimmed, QEL_2dPoint(0.5, 0.85), false, tol) ||
        !QEL_FaceUtils::isActiveParameter(trimmed, QEL_2dPoint(0.1, 0.1), false, tol))
        return fail("the trimmed face keeps the wrong region");

    // Tessellation works on surfaces (a trimmed face is not cut by its loops): the bowl is
    // meshed until every chord is within 1e-3 of it.
    QEL_SurfaceTesselationParameter settings;
    settings.refinement = true;
    settings.maxDistance = 1e-3;
    QEL_Mesh mesh;
    if (QEL_SurfaceTesselationUtils::tesselate(*bowl, settings, mesh) != QEL_SurfaceTesselationUtils::TESSELATION_DONE)
        return fail("the tessellation failed");
    std::printf("tessellated bowl: %zu vertices, %zu faces\n", mesh.getVertexCount(false),
                mesh.getFaceCount(false));
    return mesh.getFaceCount(false) >= 4 ? 0 : fail("too few faces");
}
