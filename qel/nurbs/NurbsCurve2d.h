#pragma once

#include "qel/foundation/Matrix.h"
#include "qel/geometry/Curve2d.h"
#include "qel/math/2dPoint.h"
#include "qel/nurbs/detail/NurbsCurveShell.h"

class QEL_BoundingBox2d;
class QEL_NurbsCurve2d;
class QEL_NurbsCurve2d_ptr;
class QEL_Transformation2d;

namespace qel_detail {
struct NurbsCurve2dTraits : NurbsFramePointTraits<QEL_2dPoint, QEL_2dVector, 2> {
    using Interface = QEL_Curve2d;
    using Self = QEL_NurbsCurve2d;
    using SelfPtr = QEL_NurbsCurve2d_ptr;
    using PointList = ListOfQEL_2dPoint;
    using Box = QEL_BoundingBox2d;
    using Trafo = QEL_Transformation2d;
    /// Signed: turns to the left and to the right cancel.
    static double turn(QEL_2dVector const& e, QEL_2dVector const& f) { return e.SignedAngle(f); }
    /// Whether the points fit into a circle of diameter tol.
    static bool collapsed(ListOfQEL_2dPoint const& points, double tol);
};
} // namespace qel_detail
extern template class qel_detail::NurbsCurveShell<qel_detail::NurbsCurve2dTraits>;
extern template class qel_detail::FrameNurbsCurveShell<qel_detail::NurbsCurve2dTraits>;

/// A planar NURBS curve: curves in a plane and, above all, in the parameter domain of a surface.
/// A thin shell around the dimension-generic core; copies are deep.
/// Knots are stored without the outermost textbook knot at each end (see QEL_KnotVector): a
/// clamped cubic with 7 control points stores the 9 knots 0 0 0 1/4 1/2 3/4 1 1 1.
class QEL_NurbsCurve2d : public qel_detail::FrameNurbsCurveShell<qel_detail::NurbsCurve2dTraits> {
    QEL_DECLARE_CLASS(QEL_NurbsCurve2d, QEL_Curve2d)
    using Shell = qel_detail::FrameNurbsCurveShell<qel_detail::NurbsCurve2dTraits>;

    using Shell::Shell;
    QEL_NurbsCurve2d() = default;
    /// Deep copies.
    ///@{
    QEL_NurbsCurve2d(const QEL_NurbsCurve2d& other) = default;
    QEL_NurbsCurve2d& operator=(const QEL_NurbsCurve2d& other) = default;
    ///@}
    /// Frees the points and knots.
    ~QEL_NurbsCurve2d() override;

    /// Position and the first nDeriv derivatives at t, one-sided at knots; false, out untouched,
    /// outside the domain widened by the snap tolerance (unless outside evaluation is on), for
    /// an invalid curve or a t that is not finite.
    bool evaluate2d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return base().evaluate(t, out, nDeriv, side);
    }

    /// The circular arc from startAngle to endAngle (counter-clockwise when endAngle is the larger,
    /// clockwise otherwise; the other arc between the two points with complement) as a rational
    /// quadratic of up to four segments; a full circle when the angles agree within tol. The
    /// parameter is the angle, negated for a clockwise arc.
    bool createArc(QEL_2dPoint const& center, double radius, double startAngle, double endAngle, bool complement,
                   double tol);

    /// Drops artificial weights, makes a straight curve a segment and cuts out spans whose
    /// control points fit into the tolerance box; whether the curve changed.
    bool simplify(QEL_2dVector const& tol);
};
QEL_DECLARE_SMART_POINTER(QEL_NurbsCurve2d)
QEL_DECLARE_LIST(QEL_NurbsCurve2d_ptr)
QEL_DECLARE_MATRIX(QEL_NurbsCurve2d_ptr, ListOfQEL_NurbsCurve2d_ptr);
