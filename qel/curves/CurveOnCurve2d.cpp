/*
 * Supplies the single explicit instantiation of the shared curve-on-curve body for the plane,
 * matching the extern template declaration in the header.
 */
#include "qel/curves/CurveOnCurve2d.h"

#include "qel/curves/detail/CurveOnCurveBodyImpl.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/nurbs/NurbsCurve2d.h"

template class qel_detail::CurveOnCurveBody<qel_detail::CurveOnCurve2dTraits>;

QEL_IMPLEMENT_CLASS(QEL_CurveOnCurve2d)
QEL_IMPLEMENT_LIST(QEL_CurveOnCurve2d_ptr)

QEL_CurveOnCurve2d::~QEL_CurveOnCurve2d() = default;
