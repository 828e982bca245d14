#pragma once

#include <cstddef>

#include "qel/curves/detail/CurveOnCurveBody.h"
#include "qel/geometry/Curve2d.h"

class QEL_BoundingBox2d;
class QEL_CurveOnCurve2d;
class QEL_NurbsCurve2d_ptr;
class QEL_Transformation2d;

namespace qel_detail {
struct CurveOnCurve2dTraits {
    using Interface = QEL_Curve2d;
    using Self = QEL_CurveOnCurve2d;
    using CurvePtr = QEL_Curve2d_ptr;
    using NurbsPtr = QEL_NurbsCurve2d_ptr;
    using Box = QEL_BoundingBox2d;
    using Trafo = QEL_Transformation2d;
    static constexpr std::size_t dimension = 2;
    static bool evaluate(QEL_Curve2d const& c, double s, double* out, std::size_t n, QEL_LimitSide side)
    {
        return c.evaluate2d(s, out, n, side);
    }
};
} // namespace qel_detail
extern template class qel_detail::CurveOnCurveBody<qel_detail::CurveOnCurve2dTraits>;

/// A planar curve running along a base curve with a parameterisation of its own: its point at
/// u is the base curve's point at g(u), g the scalar parameter curve, whose domain is the
/// curve's domain. It traverses a base curve, or a piece of it, forwards or backwards,
/// reparameterised or smoothed, without converting it. The optional inverse parameter curve h
/// maps base parameters back to u (knots and discontinuities of the base curve); where it is
/// missing a closest-point search on g takes its place. Edits of the parameterisation update h
/// when it is a NURBS function and drop it otherwise.
///
/// The curve holds references: the constructors share the curves they are given, copies clone
/// g and h and, when deep, the base curve. The image of g, [g(start), g(end)], must lie in the
/// base curve's domain widened by the base curve's snap tolerance.
class QEL_CurveOnCurve2d : public qel_detail::CurveOnCurveBody<qel_detail::CurveOnCurve2dTraits> {
    QEL_DECLARE_CLASS(QEL_CurveOnCurve2d, QEL_Curve2d)
    using Body = qel_detail::CurveOnCurveBody<qel_detail::CurveOnCurve2dTraits>;

    /// Invalid: no curves.
    QEL_CurveOnCurve2d() = default;
    /// Shares the curves.
    ///@{
    QEL_CurveOnCurve2d(QEL_Curve1d_ptr const& parameterCurve, QEL_Curve2d_ptr const& curve) : Body(parameterCurve, curve) {}
    QEL_CurveOnCurve2d(QEL_Curve1d_ptr const& parameterCurve, QEL_Curve1d_ptr const& inverseParameterCurve,
                       QEL_Curve2d_ptr const& curve)
        : Body(parameterCurve, inverseParameterCurve, curve)
    {
    }
    ///@}
    /// g and h cloned; the carrier cloned when deep, else shared.
    QEL_CurveOnCurve2d(QEL_CurveOnCurve2d const& other, bool deep = true) : Body(other, deep) {}
    /// All three cloned.
    QEL_CurveOnCurve2d& operator=(QEL_CurveOnCurve2d const& other) = default;
    /// Releases the curves.
    ~QEL_CurveOnCurve2d() override;

    bool evaluate2d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return evaluateComposed(t, out, nDeriv, side);
    }
};
QEL_DECLARE_SMART_POINTER(QEL_CurveOnCurve2d)
QEL_DECLARE_LIST(QEL_CurveOnCurve2d_ptr)
