#pragma once

#include <cstddef>

#include "qel/curves/detail/AngleSweep.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Line.h"

class QEL_BoundingBox3d;
class QEL_NurbsCurve3d_ptr;
class QEL_Transformation3d;

/// The circular helix: the path of a point p that turns about an axis line while it advances along
/// the axis by slope s per radian turned, H(theta) = A + cos(theta) r + sin(theta) (d x r) +
/// theta s d with A the foot of p on the axis and r = p - A. The angle runs between two limits,
/// tied linearly to the parameter; angle 0 belongs to p itself. With slope 0 a circle or circular
/// arc, which converts exactly to NURBS; a helix with slope has only a fit knot vector.
class QEL_Helix3d : public QEL_Curve3d {
    QEL_DECLARE_CLASS(QEL_Helix3d, QEL_Curve3d)

    /// The unit circle about the z axis through (1, 0, 0).
    QEL_Helix3d();
    /// Angle limits [a0, a1], the domain [a0, a1] or, when a0 > a1, [-a0, -a1]. Stored unchecked.
    QEL_Helix3d(QEL_3dPoint const& p, QEL_Line3d const& axis, double slope, double a0, double a1);
    /// Copies of every field.
    ///@{
    QEL_Helix3d(const QEL_Helix3d& other) = default;
    QEL_Helix3d& operator=(const QEL_Helix3d& other) = default;
    ///@}
    /// Nothing to free beyond the fields.
    ~QEL_Helix3d() override;

    /// A set and finite point, slope, axis origin and limits; a valid axis; limits and domain not
    /// collapsed, the domain increasing. p may lie on the axis (a straight segment).
    bool isValid() const override;
    /// A copy; empty when memory runs out.
    QEL_Geometry_ptr clone() const override;
    /// The exact box of the curve; false and reset when it overflows.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// The image of the helix under a similarity: the slope scales with the axis, and a
    /// reflection reverses the axis and the slope, so that the turning sense is that of the image.
    /// False, nothing changed, when invalid or when the axis cannot be transformed.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// Only helices can be equal: false for any other kind.
    bool isEqual(QEL_Curve3d const& other, double tol) const override;
    /// Slope exactly 0 and a full turn within tol (an angle).
    bool isClosed(double tol) const override;
    /// Smooth (2147483647) when closed within tol, else -1.
    int getSeamContinuity(double tol) const override;
    /// Smooth (2147483647) everywhere.
    int getContinuityAt(double t) const override;
    /// The parameter domain, [0, 2 pi] by default.
    QEL_Interval getDomain() const override { return m_angles.getDomain(); }
    /// The same curve over a new increasing domain; false, nothing changed, for an unset,
    /// collapsed or decreasing one.
    bool setDomain(QEL_Interval const& domain) override;
    /// The snap tolerance of the parameter, 1.2e-7 by default; the setter restores the default
    /// for a negative or NaN tol.
    ///@{
    double getParameterSnapTolerance() const override { return m_angles.getSnapTolerance(); }
    void setParameterSnapTolerance(double tol) override { m_angles.setSnapTolerance(tol); }
    ///@}
    /// Position and derivatives from the point turned about the axis: one sine and cosine, the
    /// higher derivatives from a four-cycle. No point outside the domain.
    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override;
    /// Valid with slope exactly 0.
    bool isNurbsConvertible() const override;
    /// Through the circular arc (at most 2^20 arcs): the pointer is untouched unless the helix is
    /// convertible.
    bool createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const override;
    /// The angles run backwards: the same points, traversed backwards, the domain [-d1, -d0].
    bool revert() override;
    /// The identity mapping [d0, d1] into both lists when both are given; false when invalid.
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                QEL_ListOfDouble* newBreaks) override;
    /// The part over a range within the domain, its ends keeping their angles; false, nothing
    /// changed, for an unset, collapsed or decreasing range.
    bool trim(QEL_Interval const& range) override;
    /// The curve over a range containing the domain, the angles extrapolated; false, nothing
    /// changed, for a range that is refused.
    bool extend(QEL_Interval const& range) override;
    /// Cubic, one span per pi/4 of angle, cyclic when closed; empty above 2^20 spans.
    QEL_KnotVector getFitKnotVector() const override;

    /// The point at angle 0, stored as given.
    ///@{
    QEL_3dPoint getPoint() const { return m_point; }
    void setPoint(QEL_3dPoint const& p) { m_point = p; }
    ///@}
    /// The axis line, writable (a write is not checked: see isValid) or read-only.
    ///@{
    QEL_Line3d& getRotationAxis() { return m_axis; }
    QEL_Line3d const& getRotationAxis() const { return m_axis; }
    ///@}
    /// Ignores a line that is not valid.
    void setRotationAxis(QEL_Line3d const& axis);
    /// The advance along the axis per radian, 0 by default; the setter stores it unchecked.
    ///@{
    double getSlope() const { return m_slope; }
    void setSlope(double slope) { m_slope = slope; }
    ///@}
    /// The angle limits in radians, [0, 2 pi] by default; they may run backwards.
    QEL_Interval const& getAngleLimits() const { return m_angles.getLimits(); }
    /// Points, slopes, angle limits and domains within tol, axes parallel with the same
    /// orientation within 0.1 degree and within tol of each other; false when either is invalid.
    bool isEqual(QEL_Helix3d const& other, double tol) const;

private:
    QEL_3dPoint m_point;
    QEL_Line3d m_axis;
    double m_slope = 0.0;
    qel_detail::AngleParameter m_angles;
};
QEL_DECLARE_SMART_POINTER(QEL_Helix3d)
QEL_DECLARE_LIST(QEL_Helix3d_ptr)
