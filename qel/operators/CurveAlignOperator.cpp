/*
 * Instantiates the alignment shell for 2D and 3D, matching the header's extern template
 * declarations, and defines both destructors.
 */
#include "qel/operators/CurveAlignOperator.h"

template class qel_detail::CurveAlignShell<qel_detail::CurveAlign2dTraits>;
template class qel_detail::CurveAlignShell<qel_detail::CurveAlign3dTraits>;

QEL_Curve2dAlignOperator::~QEL_Curve2dAlignOperator() = default;
QEL_Curve3dAlignOperator::~QEL_Curve3dAlignOperator() = default;
