#pragma once

#include "qel/foundation/Matrix.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/detail/NurbsSurfaceShell.h"

class QEL_BoundingBox3d;
class QEL_Curve3d_ptr;
class QEL_NurbsSurface3d;
class QEL_NurbsSurface3d_ptr;
class MatrixOfQEL_NurbsSurface3d_ptr;
class QEL_Transformation3d;

namespace qel_detail {
struct NurbsSurface3dTraits : NurbsFramePointTraits<QEL_3dPoint, QEL_3dVector, 3> {
    using Interface = QEL_Surface3d;
    using Self = QEL_NurbsSurface3d;
    using SelfPtr = QEL_NurbsSurface3d_ptr;
    using SelfMatrix = MatrixOfQEL_NurbsSurface3d_ptr;
    using PointList = ListOfQEL_3dPoint;
    using PointNet = MatrixOfQEL_3dPoint;
    using Box = QEL_BoundingBox3d;
    using Trafo = QEL_Transformation3d;
    using CurvePtr = QEL_Curve3d_ptr;
    using NurbsCurve = QEL_NurbsCurve3d;
    using NurbsCurvePtr = QEL_NurbsCurve3d_ptr;
    /// The smallest enclosing sphere has a diameter of at most tol.
    static bool collapsed(ListOfQEL_3dPoint const& points, double tol);
};
} // namespace qel_detail
extern template class qel_detail::NurbsSurfaceShell<qel_detail::NurbsSurface3dTraits>;

/// A space NURBS surface: the exchange form of exact surface geometry and the result of the
/// surface creators. A thin shell around the dimension-generic core; copies are deep.
/// Knots are stored without the outermost textbook knot at each end (see QEL_KnotVector): a
/// clamped cubic with 7 control points stores the 9 knots 0 0 0 1/4 1/2 3/4 1 1 1.
class QEL_NurbsSurface3d : public qel_detail::NurbsSurfaceShell<qel_detail::NurbsSurface3dTraits> {
    QEL_DECLARE_CLASS(QEL_NurbsSurface3d, QEL_Surface3d)
    using Shell = qel_detail::NurbsSurfaceShell<qel_detail::NurbsSurface3dTraits>;

    using Shell::Shell;
    QEL_NurbsSurface3d() = default;
    /// Deep copies.
    ///@{
    QEL_NurbsSurface3d(const QEL_NurbsSurface3d& other) = default;
    QEL_NurbsSurface3d& operator=(const QEL_NurbsSurface3d& other) = default;
    ///@}
    /// Frees the net and the knots.
    ~QEL_NurbsSurface3d() override;

    /// Position and the partials up to depth at (u, v) in the layout of
    /// QEL_NurbsSurfaceBase::evaluate, one-sided at knots; false, nothing written, outside the
    /// domain widened by the snap tolerances (unless outside evaluation is on), without a net,
    /// for parameters that are not finite or a depth beyond the deepest the core evaluates.
    bool evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                    QEL_LimitSide sideV) const override
    {
        return base().evaluate(u, v, out, depth, sideU, sideV);
    }
};
QEL_DECLARE_SMART_POINTER(QEL_NurbsSurface3d)
QEL_DECLARE_LIST(QEL_NurbsSurface3d_ptr)
QEL_DECLARE_MATRIX(QEL_NurbsSurface3d_ptr, ListOfQEL_NurbsSurface3d_ptr);
