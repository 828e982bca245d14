#pragma once

#include <cstddef>

#include "qel/curves/detail/CurveOnCurveBody.h"
#include "qel/geometry/Curve3d.h"

class QEL_BoundingBox3d;
class QEL_CurveOnCurve3d;
class QEL_NurbsCurve3d_ptr;
class QEL_Transformation3d;

namespace qel_detail {
struct CurveOnCurve3dTraits {
    using Interface = QEL_Curve3d;
    using Self = QEL_CurveOnCurve3d;
    using CurvePtr = QEL_Curve3d_ptr;
    using NurbsPtr = QEL_NurbsCurve3d_ptr;
    using Box = QEL_BoundingBox3d;
    using Trafo = QEL_Transformation3d;
    static constexpr std::size_t dimension = 3;
    static bool evaluate(QEL_Curve3d const& c, double s, double* out, std::size_t n, QEL_LimitSide side)
    {
        return c.evaluate3d(s, out, n, side);
    }
};
} // namespace qel_detail
extern template class qel_detail::CurveOnCurveBody<qel_detail::CurveOnCurve3dTraits>;

/// A space curve running along a carrier curve with a parameterisation of its own: its point at
/// t is the carrier's point at g(t), g the scalar parameter curve, whose domain is the curve's
/// domain. It traverses a carrier, or a piece of it, forwards or backwards, reparameterised or
/// smoothed, without converting it. The optional inverse parameter curve h maps carrier
/// parameters back to t (knots and discontinuities of the carrier); where it is missing a
/// closest-point search on g takes its place. Edits of the parameterisation update h when it is
/// a NURBS function and drop it otherwise.
///
/// The curve holds references: the constructors share the curves they are given, copies clone
/// g and h and, when deep, the carrier. The image of g, [g(start), g(end)], must lie in the
/// carrier's domain widened by the carrier's snap tolerance.
class QEL_CurveOnCurve3d : public qel_detail::CurveOnCurveBody<qel_detail::CurveOnCurve3dTraits> {
    QEL_DECLARE_CLASS(QEL_CurveOnCurve3d, QEL_Curve3d)
    using Body = qel_detail::CurveOnCurveBody<qel_detail::CurveOnCurve3dTraits>;

    /// Invalid: no curves.
    QEL_CurveOnCurve3d() = default;
    /// Shares the curves.
    ///@{
    QEL_CurveOnCurve3d(QEL_Curve1d_ptr const& parameterCurve, QEL_Curve3d_ptr const& curve) : Body(parameterCurve, curve) {}
    QEL_CurveOnCurve3d(QEL_Curve1d_ptr const& parameterCurve, QEL_Curve1d_ptr const& inverseParameterCurve,
                       QEL_Curve3d_ptr const& curve)
        : Body(parameterCurve, inverseParameterCurve, curve)
    {
    }
    ///@}
    /// g and h cloned; the carrier cloned when deep, else shared.
    QEL_CurveOnCurve3d(QEL_CurveOnCurve3d const& other, bool deep = true) : Body(other, deep) {}
    /// All three cloned.
    QEL_CurveOnCurve3d& operator=(QEL_CurveOnCurve3d const& other) = default;
    /// Releases the curves.
    ~QEL_CurveOnCurve3d() override;

    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return evaluateComposed(t, out, nDeriv, side);
    }
};
QEL_DECLARE_SMART_POINTER(QEL_CurveOnCurve3d)
QEL_DECLARE_LIST(QEL_CurveOnCurve3d_ptr)
