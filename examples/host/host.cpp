// A host program built against the installed library: it makes a quarter circle as a rational
// quadratic NURBS curve and checks points and the start tangent against the circle itself.
// Exit status 0 when every check holds.
#include "qel/qel.h"

#include <cmath>
#include <cstdio>

int main()
{
    const double radius = 2.0;
    const double w = std::sqrt(0.5);

    ListOfQEL_3dPoint points;
    points.Append(QEL_3dPoint(radius, 0.0, 0.0));
    points.Append(QEL_3dPoint(radius, radius, 0.0));
    points.Append(QEL_3dPoint(0.0, radius, 0.0));
    QEL_ListOfDouble weights;
    for (double v : {1.0, w, 1.0})
        weights.Append(v);

    QEL_NurbsCurve3d_ptr arc;
    arc.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, QEL_Interval(0.0, 1.0)), &points, &weights));
    if (!arc->isValid()) {
        std::printf("FAILED: the quarter circle is not a valid curve\n");
        return 1;
    }

    int failures = 0;
    const double tol = 1e-12;
    for (int k = 0; k <= 8; ++k) {
        const double t = k / 8.0;
        const QEL_3dPoint p = arc->getPointAt(t);
        const double r = std::hypot(p.x, p.y);
        if (!(std::fabs(r - radius) <= tol && std::fabs(p.z) <= tol)) {
            std::printf("FAILED: at t = %g the point (%g, %g, %g) is off the circle\n", t, p.x, p.y, p.z);
            ++failures;
        }
    }
    // By symmetry the middle of the parameter range is the middle of the arc.
    const QEL_3dPoint mid = arc->getPointAt(0.5);
    if (!(std::fabs(mid.x - radius * w) <= tol && std::fabs(mid.y - radius * w) <= tol)) {
        std::printf("FAILED: the middle point (%g, %g) is not at 45 degrees\n", mid.x, mid.y);
        ++failures;
    }
    // C'(0) = 2 (w1 / w0) (P1 - P0) for a rational quadratic span over [0, 1].
    QEL_3dPoint p0;
    QEL_3dVector d1;
    if (!arc->evalDeriv1At(0.0, p0, d1, QEL_LIMIT_FROM_ABOVE) || std::fabs(d1.x) > tol || std::fabs(d1.z) > tol ||
        std::fabs(d1.y - 2.0 * w * radius) > tol) {
        std::printf("FAILED: the start tangent (%g, %g, %g) is not 2 w r along y\n", d1.x, d1.y, d1.z);
        ++failures;
    }

    if (failures)
        return 1;
    std::printf("quarter circle of radius %g: points, middle and start tangent as expected\n", radius);
    return 0;
}
