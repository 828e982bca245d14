/*
 * Supplies the single explicit instantiation of the shared curve-on-curve body for space curves,
 * matching the extern template declaration in the header.
 */
#include "qel/curves/CurveOnCurve3d.h"

#include "qel/curves/detail/CurveOnCurveBodyImpl.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve3d.h"

template class qel_detail::CurveOnCurveBody<qel_detail::CurveOnCurve3dTraits>;

QEL_IMPLEMENT_CLASS(QEL_CurveOnCurve3d)
QEL_IMPLEMENT_LIST(QEL_CurveOnCurve3d_ptr)

QEL_CurveOnCurve3d::~QEL_CurveOnCurve3d() = default;
