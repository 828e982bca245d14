// A small host program: it defines a class of its own on the library's object model, shares it
// through smart pointers and tells kinds apart by class name; then it makes a quarter circle
// with a NURBS factory, evaluates it and prints its text report; last it makes a surface from
// control points, evaluates it with its normal and curvatures and splits it into Bezier patches.
#include "qel/qel.h"

#include <cstdio>

class HostPart : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(HostPart, QEL_BaseUnknown)
    explicit HostPart(const char* label) : label(label) {}
    const char* label;
};
QEL_DECLARE_SMART_POINTER(HostPart)
QEL_IMPLEMENT_CLASS(HostPart)

int main()
{
    HostPart_ptr part;
    part.Create(new HostPart("bracket"));
    std::printf("made a %s \"%s\", references: %d\n", part.IsA(), part->label, part->RefCount());

    QEL_BaseUnknown_ptr shared(part);
    std::printf("shared as %s, references: %d\n", QEL_BaseUnknown::ClassName(), part->RefCount());

    HostPart_ptr back(shared);
    std::printf("converted back: %s, is a QEL_BaseUnknown: %s\n", back.IsValid() ? "yes" : "no",
                back.IsAKindOf("QEL_BaseUnknown") ? "yes" : "no");

    // A quarter circle of radius 2 in the plane z = 1, its parameter the angle.
    const QEL_Plane plane(QEL_3dPoint(0.0, 0.0, 1.0), QEL_3dVector::XAxis, QEL_3dVector::YAxis);
    QEL_NurbsCurve3d_ptr arc;
    arc.Create(new QEL_NurbsCurve3d());
    if (!arc->createArc(plane, 2.0, 0.0, 1.5707963267948966, false, -1.0)) {
        std::printf("the arc could not be made\n");
        return 1;
    }
    const QEL_Interval domain = arc->getDomain();
    for (int k = 0; k <= 4; ++k) {
        const double t = domain.getValueAtBarycentricCoordinate(k / 4.0);
        const QEL_3dPoint p = arc->getPointAt(t);
        std::printf("arc at %.4f: (%.6f, %.6f, %.6f), curvature %.6f\n", t, p.x, p.y, p.z, arc->getCurvatureAt(t));
    }
    QEL_String report;
    arc->toString(report, false);
    std::printf("%s\n", report.Array() ? report.Array() : "");

    // A biquadratic surface over [0, 2] x [0, 1] with an inner knot at u = 1 (4 x 3 control
    // points), a dome rising in the middle.
    QEL_ListOfDouble knotsU;
    for (double k : {0.0, 0.0, 1.0, 2.0, 2.0})
        knotsU.Append(k);
    MatrixOfQEL_3dPoint net(4, 3);
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 3; ++j) {
            const double height = (i == 1 || i == 2) && j == 1 ? 1.5 : 0.0;
            net(i, j) = QEL_3dPoint(static_cast<double>(i), static_cast<double>(j), height);
        }
    QEL_NurbsSurface3d_ptr surface;
    surface.Create(new QEL_NurbsSurface3d(QEL_KnotVector(2, knotsU), QEL_KnotVector(2, QEL_Interval(0.0, 1.0)), &net,
                                          nullptr));
    if (!surface->isValid()) {
        std::printf("the surface could not be made\n");
        return 1;
    }
    for (double u : {0.0, 0.5, 1.0, 1.5}) {
        const double v = 0.5;
        const QEL_3dPoint p = surface->getPointAt(u, v);
        const QEL_3dVector n = surface->getNormalAt(u, v);
        const QEL_Surface3dPoint record = surface->getSurfacePointAt(u, v, 2);
        double k1 = 0.0, k2 = 0.0;
        record.getPrincipalCurvatures(k1, k2);
        std::printf("surface at (%.2f, %.2f): (%.6f, %.6f, %.6f), normal (%.6f, %.6f, %.6f), "
                    "curvatures %.6f and %.6f, Gaussian %.6f\n",
                    u, v, p.x, p.y, p.z, n.x, n.y, n.z, k1, k2, record.getGaussianCurvature());
    }
    MatrixOfQEL_NurbsSurface3d_ptr patches;
    if (!surface->getBezierPatches(patches)) {
        std::printf("the surface could not be split into Bezier patches\n");
        return 1;
    }
    std::printf("Bezier patches: %zu x %zu\n", patches.rowCount(), patches.columnCount());
    for (size_t i = 0; i < patches.rowCount(); ++i)
        for (size_t j = 0; j < patches.columnCount(); ++j) {
            const QEL_NurbsSurface3d_ptr& patch = patches(i, j);
            const QEL_Interval du = patch->getDomain(QEL_PARAM_U);
            const QEL_Interval dv = patch->getDomain(QEL_PARAM_V);
            const double u = du.getValueAtBarycentricCoordinate(0.5);
            const double v = dv.getValueAtBarycentricCoordinate(0.5);
            std::printf("patch (%zu, %zu) over [%.1f, %.1f] x [%.1f, %.1f], degrees %zu x %zu, "
                        "centre off the surface by %.3g\n",
                        i, j, du.getMin(), du.getMax(), dv.getMin(), dv.getMax(), patch->getDegree(QEL_PARAM_U),
                        patch->getDegree(QEL_PARAM_V), patch->getPointAt(u, v).Dist(surface->getPointAt(u, v)));
        }
    return 0;
}
