#pragma once

#include "qel/foundation/Matrix.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/geometry/Surface1d.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/detail/NurbsSurfaceShell.h"

class QEL_Curve1d_ptr;
class QEL_NurbsSurface1d;
class QEL_NurbsSurface1d_ptr;
class MatrixOfQEL_NurbsSurface1d_ptr;
class QEL_Transformation1d;

namespace qel_detail {
struct NurbsSurface1dTraits : NurbsScalarPointTraits {
    using Interface = QEL_Surface1d;
    using Self = QEL_NurbsSurface1d;
    using SelfPtr = QEL_NurbsSurface1d_ptr;
    using SelfMatrix = MatrixOfQEL_NurbsSurface1d_ptr;
    using PointList = QEL_ListOfDouble;
    using PointNet = QEL_MatrixOfDouble;
    using Box = QEL_Interval;
    using Trafo = QEL_Transformation1d;
    using CurvePtr = QEL_Curve1d_ptr;
    using NurbsCurve = QEL_NurbsCurve1d;
    using NurbsCurvePtr = QEL_NurbsCurve1d_ptr;
    /// The values spread by at most tol.
    static bool collapsed(QEL_ListOfDouble const& values, double tol);
};
} // namespace qel_detail
extern template class qel_detail::NurbsSurfaceShell<qel_detail::NurbsSurface1dTraits>;

/// A scalar NURBS function of two parameters: laws over surface domains, such as a varying
/// offset distance. A thin shell around the dimension-generic core; copies are deep.
/// Knots are stored without the outermost textbook knot at each end (see QEL_KnotVector): a
/// clamped cubic with 7 control points stores the 9 knots 0 0 0 1/4 1/2 3/4 1 1 1.
class QEL_NurbsSurface1d : public qel_detail::NurbsSurfaceShell<qel_detail::NurbsSurface1dTraits> {
    QEL_DECLARE_CLASS(QEL_NurbsSurface1d, QEL_Surface1d)
    using Shell = qel_detail::NurbsSurfaceShell<qel_detail::NurbsSurface1dTraits>;

    using Shell::Shell;
    QEL_NurbsSurface1d() = default;
    /// Deep copies.
    ///@{
    QEL_NurbsSurface1d(const QEL_NurbsSurface1d& other) = default;
    QEL_NurbsSurface1d& operator=(const QEL_NurbsSurface1d& other) = default;
    ///@}
    /// Frees the net and the knots.
    ~QEL_NurbsSurface1d() override;

    /// Position and the partials up to depth at (u, v) in the layout of
    /// QEL_NurbsSurfaceBase::evaluate, one-sided at knots; false, nothing written, outside the
    /// domain widened by the snap tolerances (unless outside evaluation is on), without a net,
    /// for parameters that are not finite or a depth beyond the deepest the core evaluates.
    bool evaluate1d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                    QEL_LimitSide sideV) const override
    {
        return base().evaluate(u, v, out, depth, sideU, sideV);
    }
};
QEL_DECLARE_SMART_POINTER(QEL_NurbsSurface1d)
QEL_DECLARE_LIST(QEL_NurbsSurface1d_ptr)
QEL_DECLARE_MATRIX(QEL_NurbsSurface1d_ptr, ListOfQEL_NurbsSurface1d_ptr);
