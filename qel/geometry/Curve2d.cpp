#include "qel/geometry/Curve2d.h"

#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/geometry/detail/CurveEvaluation.h"
#include "qel/nurbs/NurbsCurve2d.h"

QEL_IMPLEMENT_CLASS(QEL_Curve2d)

namespace {
using Road = qel_detail::CurveRoad<qel_detail::FrameCurveTraits<QEL_Curve2d, QEL_2dPoint, QEL_2dVector, QEL_Curve2dPoint, 2,
                                                                &QEL_Curve2d::evaluate2d, QEL_LIMIT_FROM_BELOW>>;
} // namespace

QEL_Curve2d::~QEL_Curve2d() = default;

QEL_DEFINE_CURVE_DEFAULTS(QEL_Curve2d, Road, QEL_2dPoint, QEL_2dVector, QEL_Curve2dPoint)

QEL_NurbsCurve2d_ptr QEL_Curve2d::getNurbsCurve(bool) const { return Road::getNurbsCurve<QEL_NurbsCurve2d_ptr>(*this); }
QEL_DEFINE_FRAME_CURVE_DEFAULTS(QEL_Curve2d, QEL_2dVector, QEL_PolylineCurve2d, ListOfQEL_2dVector)

// The algorithm is qel_detail::getIsoType with the surface's u and v domains; it waits for the
// surface interface, so no curve is iso-parametric yet.
QEL_IsoparametricType QEL_Curve2d::getIsoType(QEL_Surface3d_ptr const&) const { return QEL_ISO_NONE; }

QEL_SurfaceSide QEL_Curve2d::getSurfaceSide(QEL_Surface3d_ptr const& surface) const
{
    return QEL_getSurfaceSideOf(getIsoType(surface));
}
