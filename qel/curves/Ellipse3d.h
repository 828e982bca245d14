#pragma once

#include "qel/curves/Ellipse2d.h"
#include "qel/curves/detail/EllipseShell.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/3dPoint.h"

class QEL_BoundingBox3d;
class QEL_Ellipse3d;
class QEL_Line3d;
class QEL_NurbsCurve3d;
class QEL_NurbsCurve3d_ptr;
class QEL_Plane;
class QEL_Transformation3d;

namespace qel_detail {
struct Ellipse3dTraits {
    using Interface = QEL_Curve3d;
    using Self = QEL_Ellipse3d;
    using Point = QEL_3dPoint;
    using Vector = QEL_3dVector;
    using Box = QEL_BoundingBox3d;
    using Trafo = QEL_Transformation3d;
    using NurbsCurve = QEL_NurbsCurve3d;
    using NurbsPtr = QEL_NurbsCurve3d_ptr;
    static constexpr std::size_t dimension = 3;
};
} // namespace qel_detail
extern template class qel_detail::EllipseShell<qel_detail::Ellipse3dTraits>;

/// The space twin of QEL_Ellipse2d, with the arc swept by a point about a line and the planar
/// ellipses placed in a plane.
class QEL_Ellipse3d : public qel_detail::EllipseShell<qel_detail::Ellipse3dTraits> {
    QEL_DECLARE_CLASS(QEL_Ellipse3d, QEL_Curve3d)
    using Shell = qel_detail::EllipseShell<qel_detail::Ellipse3dTraits>;

    using Shell::Shell;
    QEL_Ellipse3d() = default;
    /// The arc swept by p about the axis from angle a0 to a1: centre the foot of p on the line,
    /// x axis p - centre, y axis direction x x axis. For an axis that is not valid the centre is
    /// unset (an invalid ellipse).
    QEL_Ellipse3d(QEL_3dPoint const& p, QEL_Line3d const& axis, double a0, double a1);
    /// e placed in the plane, its parameterisation and snap tolerance kept; an empty e gives an
    /// invalid ellipse.
    QEL_Ellipse3d(QEL_Plane const& plane, QEL_Ellipse2d_ptr const& e);
    /// Centred at the plane's origin with the semi-axes a and b along the plane's axes.
    QEL_Ellipse3d(QEL_Plane const& plane, double a, double b, double a0, double a1);
    /// Copies of every field.
    ///@{
    QEL_Ellipse3d(const QEL_Ellipse3d& other) = default;
    QEL_Ellipse3d& operator=(const QEL_Ellipse3d& other) = default;
    ///@}
    /// Nothing to free beyond the fields.
    ~QEL_Ellipse3d() override;

    /// Position and derivatives at t, snapped to the domain ends; false when invalid or outside
    /// the domain by more than the snap tolerance.
    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide) const override
    {
        return evaluateEllipse(t, out, nDeriv);
    }
};
QEL_DECLARE_SMART_POINTER(QEL_Ellipse3d)
QEL_DECLARE_LIST(QEL_Ellipse3d_ptr)
