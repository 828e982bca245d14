/*
 * Instantiates the smoothing shell once for 2d and once for 3d curves, matching the extern
 * declarations that keep other files from instantiating it themselves.
 */
#include "qel/operators/CurveSmoothOperator.h"

#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/detail/CurveSmoothRun.h"

template class qel_detail::CurveSmoothShell<qel_detail::Curve2dApproxTraits, QEL_Curve2dApproxOperator>;
template class qel_detail::CurveSmoothShell<qel_detail::Curve3dApproxTraits, QEL_Curve3dApproxOperator>;

QEL_Curve2dSmoothOperator::~QEL_Curve2dSmoothOperator() = default;
QEL_Curve3dSmoothOperator::~QEL_Curve3dSmoothOperator() = default;
