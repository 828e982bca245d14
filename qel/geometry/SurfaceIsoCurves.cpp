// The NURBS iso curves of a space surface, through the curve interface.

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/geometry/detail/SurfaceEvaluation.h"

namespace {
using Road = qel_detail::SurfaceRoad<qel_detail::SurfaceTraits<QEL_Surface3d, QEL_3dPoint, QEL_3dVector,
                                                               QEL_Surface3dPoint, 3, &QEL_Surface3d::evaluate3d>>;
} // namespace

bool QEL_Surface3d::createNurbsIsoCurve(QEL_ParamDirection dir, double t, QEL_NurbsCurve3d_ptr& curve) const
{
    return Road::createNurbsIsoCurve<QEL_Curve3d_ptr>(*this, dir, t, curve);
}
