/*
 * Gives space curves their default queries by binding the shared curve templates to evaluate3d.
 * The alias passes the limit from above where the planar one passes from below, in line with the
 * different start side that isClosed documents for the two classes.
 */
#include "qel/geometry/Curve3d.h"

#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/geometry/detail/CurveEvaluation.h"
#include "qel/geometry/detail/CurveTesselation.h"
#include "qel/nurbs/NurbsCurve3d.h"

QEL_IMPLEMENT_CLASS(QEL_Curve3d)
QEL_IMPLEMENT_LIST(QEL_Curve3d_ptr)

namespace {
using Road = qel_detail::CurveRoad<qel_detail::FrameCurveTraits<QEL_Curve3d, QEL_3dPoint, QEL_3dVector, QEL_Curve3dPoint, 3,
                                                                &QEL_Curve3d::evaluate3d, QEL_LIMIT_FROM_ABOVE>>;
} // namespace

QEL_Curve3d::~QEL_Curve3d() = default;

// Must follow the Road alias, which it takes as an argument.
QEL_DEFINE_CURVE_DEFAULTS(QEL_Curve3d, Road, QEL_3dPoint, QEL_3dVector, QEL_Curve3dPoint)

QEL_NurbsCurve3d_ptr QEL_Curve3d::getNurbsCurve(bool) const { return Road::getNurbsCurve<QEL_NurbsCurve3d_ptr>(*this); }
QEL_DEFINE_FRAME_CURVE_DEFAULTS(QEL_Curve3d, QEL_3dPoint, QEL_3dVector, QEL_PolylineCurve3d, ListOfQEL_3dVector)
