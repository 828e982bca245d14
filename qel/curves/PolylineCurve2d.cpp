/*
 * Holds the explicit instantiation of the parameterised polyline body for the plane, which the
 * header declares extern to the units that include it.
 */
#include "qel/curves/PolylineCurve2d.h"

#include "qel/curves/detail/PolylineCurveCleanUp.h"
#include "qel/curves/detail/PolylineCurveEdit.h"
#include "qel/curves/detail/PolylineCurveModel.h"
#include "qel/nurbs/NurbsCurve2d.h"

template class qel_detail::PolylineCurveBody<qel_detail::PolylineCurve2dTraits>;

QEL_IMPLEMENT_CLASS(QEL_PolylineCurve2d)
QEL_IMPLEMENT_LIST(QEL_PolylineCurve2d_ptr)

QEL_PolylineCurve2d::~QEL_PolylineCurve2d() = default;
