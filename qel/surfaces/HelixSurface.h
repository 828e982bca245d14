#pragma once

#include "qel/surfaces/detail/SweptSurface.h"

/// The helical sweep of a profile curve: S = H_theta(C(c)) with the screw motion H_theta that
/// turns by theta about the axis line and advances theta s along it, theta tied linearly to the
/// rotation parameter (u unless swapped). With slope 0 it is the surface of revolution and
/// converts to NURBS like it; with a slope it is neither closed nor seam-shiftable in the rotation
/// direction, and approximations use its fit knot vectors. Gives helices as iso curves.
class QEL_HelixSurface : public qel_detail::SweptSurface {
    QEL_DECLARE_CLASS(QEL_HelixSurface, QEL_Surface3d)

    /// No profile (invalid), the z axis, a full turn, slope 0, not swapped.
    QEL_HelixSurface() = default;
    /// Every field as passed, unchecked; the profile is shared.
    QEL_HelixSurface(QEL_Curve3d_ptr const& curve, QEL_Line3d const& axis, double slope, QEL_Interval const& limits,
                     QEL_Interval const& domain, bool swapped);
    /// Angle limits [a0, a1], the domain [a0, a1] or, when a0 > a1, [-a0, -a1]; not swapped.
    QEL_HelixSurface(QEL_Curve3d_ptr const& curve, QEL_Line3d const& axis, double slope, double a0, double a1);
    /// The copy owns a clone of the profile.
    ///@{
    QEL_HelixSurface(const QEL_HelixSurface& other) = default;
    QEL_HelixSurface& operator=(const QEL_HelixSurface& other) = default;
    ///@}
    /// Releases the profile.
    ~QEL_HelixSurface() override;

    /// A copy owning a clone of the profile; empty when memory runs out.
    QEL_Geometry_ptr clone() const override;
    /// Only helix surfaces can be equal: false for any other kind.
    bool isEqual(QEL_Surface3d const& other, double tol) const override;
    /// The slopes, angle limits and domains within tol, the same swap, axes parallel with the same
    /// orientation within 0.1 degree and within tol of each other, and equal profiles; false when
    /// either is invalid.
    bool isEqual(QEL_HelixSurface const& other, double tol) const { return isSameSweep(other, tol); }
    /// The seam of a helix surface cannot be moved: false.
    ///@{
    bool isSeamShiftable(QEL_ParamDirection, double) const override { return false; }
    bool shiftSeam(QEL_ParamDirection, double, bool, double, double) override { return false; }
    ///@}

    /// The advance along the axis per radian of rotation, 0 by default.
    double getSlope() const { return m_slope; }
    /// Stored unchecked.
    void setSlope(double slope) { m_slope = slope; }
};
QEL_DECLARE_SMART_POINTER(QEL_HelixSurface)
