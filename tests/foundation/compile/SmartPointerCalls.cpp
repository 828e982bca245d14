// Calls that must compile and, one at a time under QEL_REJECTED, calls that must not: the compile
// tests of CMakeLists.txt beside this file build it once as it stands and once for each rejected
// call (each then alone, so that nothing else can make it fail).
#include "qel/qel.h"

namespace calls {

void takesCurve(QEL_Curve3d_ptr const&) {}
void takesGeometry(QEL_Geometry_ptr const&) {}
void takesSurfaces(ListOfQEL_Surface3d_ptr const&) {}

#if !QEL_REJECTED
void accepted(QEL_NurbsSurface3d_ptr const& surface, QEL_NurbsCurve3d_ptr const& curve,
              QEL_PolylineCurve3d_ptr const& polyline, ListOfQEL_Surface3d_ptr const& surfaces)
{
    QEL_3dPoint foot;
    double dist = 0.0;
    QEL_DistUtils::closestPoint(QEL_3dPoint(), surface, foot, nullptr, &dist, nullptr);
    QEL_ListOfDouble parameters, lengths;
    QEL_MeasureUtils::evalArcLength(polyline, parameters, lengths);
    takesCurve(curve);
    takesGeometry(curve);
    takesGeometry(surface);
    QEL_FilletSurfaceCreator creator;
    creator.setInputSet(0, surfaces);
    // Other kinds convert when asked to, with the kind test.
    const QEL_Geometry_ptr geometry = curve;
    const QEL_Curve3d_ptr down(geometry);
    QEL_Curve3d_ptr assigned;
    assigned = geometry;
}
#elif QEL_REJECTED == 1
void rejected(QEL_Surface3d_ptr const& surface) { takesCurve(surface); }
#elif QEL_REJECTED == 2
void rejected(QEL_NurbsSurface3d_ptr const& surface)
{
    QEL_3dPoint foot;
    double t = 0.0, dist = 0.0;
    QEL_DistUtils::closestPoint(QEL_3dPoint(), surface, foot, &t, &dist, nullptr);
}
#elif QEL_REJECTED == 3
QEL_NurbsCurve3d_ptr rejected(QEL_Curve3d_ptr const& curve) { return curve; }
#elif QEL_REJECTED == 4
void rejected(ListOfQEL_Geometry3d_ptr const& geometry) { takesSurfaces(geometry); }
#endif

}  // namespace calls
