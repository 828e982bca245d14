#pragma once

#include "qel/operators/Curve2dApproxOperator.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/detail/CurveSmoothShell.h"

extern template class qel_detail::CurveSmoothShell<qel_detail::Curve2dApproxTraits, QEL_Curve2dApproxOperator>;
extern template class qel_detail::CurveSmoothShell<qel_detail::Curve3dApproxTraits, QEL_Curve3dApproxOperator>;

/// Smooth a NURBS curve (the initial curve) without changing its knot vector: the curve, or a
/// compatible input curve in its place, is approximated again on its own knot vector with the
/// smoothing weights, keeping the ends asked for; a positive border influence mixes in the
/// simplest curve with those ends (alone, without smoothing, from 1 on with both ends kept).
/// blend mixes the initial curve and the result. Closed curves keep no end conditions; a closed
/// curve smooth at its seam is fitted with the seam moved to its first corner. The deviation from
/// the initial curve is measured on request.
class QEL_Curve2dSmoothOperator
    : public qel_detail::CurveSmoothShell<qel_detail::Curve2dApproxTraits, QEL_Curve2dApproxOperator> {
public:
    QEL_Curve2dSmoothOperator() = default;
    ~QEL_Curve2dSmoothOperator() override;
};

/// The curve smoothing of QEL_Curve2dSmoothOperator for 3d curves.
class QEL_Curve3dSmoothOperator
    : public qel_detail::CurveSmoothShell<qel_detail::Curve3dApproxTraits, QEL_Curve3dApproxOperator> {
public:
    QEL_Curve3dSmoothOperator() = default;
    ~QEL_Curve3dSmoothOperator() override;
};
