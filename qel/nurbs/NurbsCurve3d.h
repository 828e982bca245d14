#pragma once

#include "qel/foundation/Matrix.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/3dPoint.h"
#include "qel/nurbs/detail/NurbsCurveShell.h"

class QEL_BoundingBox3d;
class QEL_NurbsCurve2d;
class QEL_NurbsCurve2d_ptr;
class QEL_NurbsCurve3d;
class QEL_NurbsCurve3d_ptr;
class QEL_Plane;
class QEL_Transformation3d;

namespace qel_detail {
struct NurbsCurve3dTraits : NurbsFramePointTraits<QEL_3dPoint, QEL_3dVector, 3> {
    using Interface = QEL_Curve3d;
    using Self = QEL_NurbsCurve3d;
    using SelfPtr = QEL_NurbsCurve3d_ptr;
    using PointList = ListOfQEL_3dPoint;
    using Box = QEL_BoundingBox3d;
    using Trafo = QEL_Transformation3d;
    /// Unsigned: turns to either side add up.
    static double turn(QEL_3dVector const& e, QEL_3dVector const& f) { return e.Angle(f); }
    /// Whether the points count as one point within tol.
    static bool collapsed(ListOfQEL_3dPoint const& points, double tol);
};
} // namespace qel_detail
extern template class qel_detail::NurbsCurveShell<qel_detail::NurbsCurve3dTraits>;
extern template class qel_detail::FrameNurbsCurveShell<qel_detail::NurbsCurve3dTraits>;

/// A space NURBS curve: the curve the host and the rest of the library build, edit and convert.
/// A thin shell around the dimension-generic core; copies are deep.
/// Knots are stored without the outermost textbook knot at each end (see QEL_KnotVector): a
/// clamped cubic with 7 control points stores the 9 knots 0 0 0 1/4 1/2 3/4 1 1 1.
class QEL_NurbsCurve3d : public qel_detail::FrameNurbsCurveShell<qel_detail::NurbsCurve3dTraits> {
    QEL_DECLARE_CLASS(QEL_NurbsCurve3d, QEL_Curve3d)
    using Shell = qel_detail::FrameNurbsCurveShell<qel_detail::NurbsCurve3dTraits>;

    using Shell::Shell;
    QEL_NurbsCurve3d() = default;
    /// The planar curve placed in the plane as createPlanarCurve does, without testing the plane
    /// or the curve; an empty curve pointer gives an invalid curve.
    QEL_NurbsCurve3d(QEL_Plane const& plane, QEL_NurbsCurve2d_ptr const& curve);
    /// Deep copies.
    ///@{
    QEL_NurbsCurve3d(const QEL_NurbsCurve3d& other) = default;
    QEL_NurbsCurve3d& operator=(const QEL_NurbsCurve3d& other) = default;
    ///@}
    /// Frees the points and knots.
    ~QEL_NurbsCurve3d() override;

    /// Position and the first nDeriv derivatives at t, one-sided at knots; false, out untouched,
    /// outside the domain widened by the snap tolerance (unless outside evaluation is on), for
    /// an invalid curve or a t that is not finite.
    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return base().evaluate(t, out, nDeriv, side);
    }

    /// The circular arc around the plane's origin, its angles measured from the plane's first
    /// axis towards its second (see QEL_NurbsCurve2d::createArc).
    bool createArc(QEL_Plane const& plane, double radius, double startAngle, double endAngle, bool complement,
                   double tol);
    /// The planar curve with every control point x, y mapped to origin + x first + y second axis.
    bool createPlanarCurve(QEL_Plane const& plane, QEL_NurbsCurve2d const& curve);

    /// Mirror symmetry about a plane, which is written to *plane when given.
    bool isSymmetric(double tol, QEL_Plane* plane) const;
};
QEL_DECLARE_SMART_POINTER(QEL_NurbsCurve3d)
QEL_DECLARE_LIST(QEL_NurbsCurve3d_ptr)
QEL_DECLARE_MATRIX(QEL_NurbsCurve3d_ptr, ListOfQEL_NurbsCurve3d_ptr);
