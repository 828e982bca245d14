// A small host program: it defines a class of its own on the library's object model, shares it
// through smart pointers and tells kinds apart by class name; then it makes a quarter circle
// with a NURBS factory, evaluates it and prints its text report.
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
    return 0;
}
