/*
 * Gives planar curves their default queries by binding the shared curve templates to evaluate2d,
 * and classifies a curve against the parameter domain of a surface. The classification runs from
 * getSurfaceSide through getIsoType to the shared helper, which works on the curve and the two
 * domain intervals.
 */
#include "qel/geometry/Curve2d.h"

#include "qel/curves/PolylineCurve2d.h"
#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/geometry/Surface3d.h"
#include "qel/geometry/detail/IsoType.h"
#include "qel/geometry/detail/CurveEvaluation.h"
#include "qel/geometry/detail/CurveTesselation.h"
#include "qel/nurbs/NurbsCurve2d.h"

QEL_IMPLEMENT_CLASS(QEL_Curve2d)
QEL_IMPLEMENT_LIST(QEL_Curve2d_ptr)

namespace {
using Road = qel_detail::CurveRoad<qel_detail::FrameCurveTraits<QEL_Curve2d, QEL_2dPoint, QEL_2dVector, QEL_Curve2dPoint, 2,
                                                                &QEL_Curve2d::evaluate2d, QEL_LIMIT_FROM_BELOW>>;
} // namespace

QEL_Curve2d::~QEL_Curve2d() = default;

QEL_DEFINE_CURVE_DEFAULTS(QEL_Curve2d, Road, QEL_2dPoint, QEL_2dVector, QEL_Curve2dPoint)

QEL_NurbsCurve2d_ptr QEL_Curve2d::getNurbsCurve(bool) const { return Road::getNurbsCurve<QEL_NurbsCurve2d_ptr>(*this); }
QEL_DEFINE_FRAME_CURVE_DEFAULTS(QEL_Curve2d, QEL_2dPoint, QEL_2dVector, QEL_PolylineCurve2d, ListOfQEL_2dVector)

QEL_IsoparametricType QEL_Curve2d::getIsoType(QEL_Surface3d_ptr const& surface) const
{
    // Null intervals stand for a missing surface, so the surface is not dereferenced.
    if (surface.IsNull())
        return qel_detail::getIsoType(*this, nullptr, nullptr);
    const QEL_Interval u = surface->getDomain(QEL_PARAM_U);
    const QEL_Interval v = surface->getDomain(QEL_PARAM_V);
    return qel_detail::getIsoType(*this, &u, &v);
}

QEL_SurfaceSide QEL_Curve2d::getSurfaceSide(QEL_Surface3d_ptr const& surface) const
{
    // Going through the virtual getIsoType keeps the side consistent with a kind that overrides
    // it.
    return QEL_getSurfaceSideOf(getIsoType(surface));
}
