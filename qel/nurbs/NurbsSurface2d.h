#pragma once

#include "qel/foundation/Matrix.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Surface2d.h"
#include "qel/math/2dPoint.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/detail/NurbsSurfaceShell.h"

class QEL_BoundingBox2d;
class QEL_Curve2d_ptr;
class QEL_NurbsSurface2d;
class QEL_NurbsSurface2d_ptr;
class MatrixOfQEL_NurbsSurface2d_ptr;
class QEL_Transformation2d;

namespace qel_detail {
struct NurbsSurface2dTraits : NurbsFramePointTraits<QEL_2dPoint, QEL_2dVector, 2> {
    using Interface = QEL_Surface2d;
    using Self = QEL_NurbsSurface2d;
    using SelfPtr = QEL_NurbsSurface2d_ptr;
    using SelfMatrix = MatrixOfQEL_NurbsSurface2d_ptr;
    using PointList = ListOfQEL_2dPoint;
    using PointNet = MatrixOfQEL_2dPoint;
    using Box = QEL_BoundingBox2d;
    using Trafo = QEL_Transformation2d;
    using CurvePtr = QEL_Curve2d_ptr;
    using NurbsCurve = QEL_NurbsCurve2d;
    using NurbsCurvePtr = QEL_NurbsCurve2d_ptr;
    /// The smallest enclosing circle has a diameter of at most tol.
    static bool collapsed(ListOfQEL_2dPoint const& points, double tol);
};
} // namespace qel_detail
extern template class qel_detail::NurbsSurfaceShell<qel_detail::NurbsSurface2dTraits>;

/// A NURBS surface whose values are points of the plane: parameter maps and surfaces in the
/// domain of another. A thin shell around the dimension-generic core; copies are deep.
/// Knots are stored without the outermost textbook knot at each end (see QEL_KnotVector): a
/// clamped cubic with 7 control points stores the 9 knots 0 0 0 1/4 1/2 3/4 1 1 1.
class QEL_NurbsSurface2d : public qel_detail::NurbsSurfaceShell<qel_detail::NurbsSurface2dTraits> {
    QEL_DECLARE_CLASS(QEL_NurbsSurface2d, QEL_Surface2d)
    using Shell = qel_detail::NurbsSurfaceShell<qel_detail::NurbsSurface2dTraits>;

    using Shell::Shell;
    QEL_NurbsSurface2d() = default;
    /// Deep copies.
    ///@{
    QEL_NurbsSurface2d(const QEL_NurbsSurface2d& other) = default;
    QEL_NurbsSurface2d& operator=(const QEL_NurbsSurface2d& other) = default;
    ///@}
    /// Frees the net and the knots.
    ~QEL_NurbsSurface2d() override;

    /// Position and the partials up to depth at (u, v) in the layout of
    /// QEL_NurbsSurfaceBase::evaluate, one-sided at knots; false, nothing written, outside the
    /// domain widened by the snap tolerances (unless outside evaluation is on), without a net,
    /// for parameters that are not finite or a depth beyond the deepest the core evaluates.
    bool evaluate2d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                    QEL_LimitSide sideV) const override
    {
        return base().evaluate(u, v, out, depth, sideU, sideV);
    }
};
QEL_DECLARE_SMART_POINTER(QEL_NurbsSurface2d)
QEL_DECLARE_LIST(QEL_NurbsSurface2d_ptr)
QEL_DECLARE_MATRIX(QEL_NurbsSurface2d_ptr, ListOfQEL_NurbsSurface2d_ptr);
