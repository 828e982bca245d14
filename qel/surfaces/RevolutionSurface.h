#pragma once

#include "qel/surfaces/detail/SweptSurface.h"

/// The surface swept by a profile curve turning about an axis line through a range of angles:
/// S = R_theta(C(c)), theta tied linearly to the rotation parameter (u unless swapped). Converts
/// exactly to a rational NURBS surface when the profile converts to a NURBS curve, gives circular
/// arcs and turned profiles as iso curves and moves its seam along a full turn.
class QEL_RevolutionSurface : public qel_detail::SweptSurface {
    QEL_DECLARE_CLASS(QEL_RevolutionSurface, QEL_Surface3d)

    /// No profile (invalid), the z axis, a full turn, not swapped.
    QEL_RevolutionSurface() = default;
    /// Every field as passed, unchecked; the profile is shared.
    QEL_RevolutionSurface(QEL_Curve3d_ptr const& curve, QEL_Line3d const& axis, QEL_Interval const& limits,
                          QEL_Interval const& domain, bool swapped);
    /// Angle limits [a0, a1], the domain [a0, a1] or, when a0 > a1, [-a0, -a1]; not swapped.
    QEL_RevolutionSurface(QEL_Curve3d_ptr const& curve, QEL_Line3d const& axis, double a0, double a1);
    /// The copy owns a clone of the profile.
    ///@{
    QEL_RevolutionSurface(const QEL_RevolutionSurface& other) = default;
    QEL_RevolutionSurface& operator=(const QEL_RevolutionSurface& other) = default;
    ///@}
    /// Releases the profile.
    ~QEL_RevolutionSurface() override;

    /// A copy owning a clone of the profile; empty when memory runs out.
    QEL_Geometry_ptr clone() const override;
    /// Only surfaces of revolution can be equal: false for any other kind.
    bool isEqual(QEL_Surface3d const& other, double tol) const override;
    /// The slopes, angle limits and domains within tol, the same swap, axes parallel with the same
    /// orientation within 0.1 degree and within tol of each other, and equal profiles; false when
    /// either is invalid.
    bool isEqual(QEL_RevolutionSurface const& other, double tol) const { return isSameSweep(other, tol); }
};
QEL_DECLARE_SMART_POINTER(QEL_RevolutionSurface)
