#pragma once

#include "qel/foundation/Matrix.h"
#include "qel/geometry/Curve1d.h"
#include "qel/nurbs/detail/NurbsCurveShell.h"

class QEL_NurbsCurve1d;
class QEL_NurbsCurve1d_ptr;
class QEL_Transformation1d;

namespace qel_detail {
struct NurbsCurve1dTraits : NurbsScalarPointTraits {
    using Interface = QEL_Curve1d;
    using Self = QEL_NurbsCurve1d;
    using SelfPtr = QEL_NurbsCurve1d_ptr;
    using PointList = QEL_ListOfDouble;
    using Box = QEL_Interval;
    using Trafo = QEL_Transformation1d;
};
} // namespace qel_detail
extern template class qel_detail::NurbsCurveShell<qel_detail::NurbsCurve1dTraits>;

/// A scalar NURBS function of one parameter: laws along curves and parameter changes. A thin
/// shell around the dimension-generic core; copies are deep.
/// Knots are stored without the outermost textbook knot at each end (see QEL_KnotVector): a
/// clamped cubic with 7 control points stores the 9 knots 0 0 0 1/4 1/2 3/4 1 1 1.
class QEL_NurbsCurve1d : public qel_detail::NurbsCurveShell<qel_detail::NurbsCurve1dTraits> {
    QEL_DECLARE_CLASS(QEL_NurbsCurve1d, QEL_Curve1d)
    using Shell = qel_detail::NurbsCurveShell<qel_detail::NurbsCurve1dTraits>;

    using Shell::Shell;
    QEL_NurbsCurve1d() = default;
    /// Deep copies.
    ///@{
    QEL_NurbsCurve1d(const QEL_NurbsCurve1d& other) = default;
    QEL_NurbsCurve1d& operator=(const QEL_NurbsCurve1d& other) = default;
    ///@}
    /// Frees the points and knots.
    ~QEL_NurbsCurve1d() override;

    /// Two control points and not rational.
    bool isLine() const override;
    /// On each piece [params[j], params[j+1]] the values from [from[j], from[j+1]] are mapped
    /// affinely onto [to[j], to[j+1]]; the pieces are joined again. False, changing nothing,
    /// for fewer than two parameters, shorter value lists or a step that fails.
    bool rescale(QEL_ListOfDouble const& params, QEL_ListOfDouble const& from, QEL_ListOfDouble const& to) override;
    /// Value and the first nDeriv derivatives at t, one-sided at knots; false, out untouched,
    /// outside the domain widened by the snap tolerance (unless outside evaluation is on), for
    /// an invalid curve or a t that is not finite.
    bool evaluate1d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return base().evaluate(t, out, nDeriv, side);
    }
};
QEL_DECLARE_SMART_POINTER(QEL_NurbsCurve1d)
QEL_DECLARE_LIST(QEL_NurbsCurve1d_ptr)
QEL_DECLARE_MATRIX(QEL_NurbsCurve1d_ptr, ListOfQEL_NurbsCurve1d_ptr);
