#pragma once

// A cone: an apex with a frame (the plane's origin and axes, the normal as the axis) and the half
// opening angle between the axis and the surface lines, in radians.

#include "qel/math/3dPoint.h"
#include "qel/math/Plane.h"

class QEL_Transformation3d;

/// An infinite cone of space: an apex with a frame whose normal is the axis, and the half opening
/// angle.
class QEL_Cone {
public:
    /// The default plane, angle pi/4.
    QEL_Cone() = default;
    /// Frame and angle as given (any angle is stored; isValid tells).
    QEL_Cone(const QEL_Plane& plane, double angle) : m_plane(plane), m_angle(angle) {}
    /// Copies take every field.
    ///@{
    QEL_Cone(const QEL_Cone&) = default;
    QEL_Cone& operator=(const QEL_Cone&) = default;
    ///@}
    /// Destroys the cone.
    virtual ~QEL_Cone();

    /// Exact comparison of frame and angle.
    ///@{
    bool operator==(const QEL_Cone& other) const { return m_plane == other.m_plane && m_angle == other.m_angle; }
    bool operator!=(const QEL_Cone& other) const { return !(*this == other); }
    ///@}

    /// The apex (the frame's origin), the axis (its normal), the half opening angle and the frame;
    /// the setters store their value as given.
    ///@{
    const QEL_3dPoint& getApex() const { return m_plane.getOrigin(); }
    const QEL_3dVector& getAxis() const { return m_plane.getNormal(); }
    double getAngle() const { return m_angle; }
    const QEL_Plane& getPlane() const { return m_plane; }
    void setApex(const QEL_3dPoint& apex) { m_plane.setOrigin(apex); }
    void setAngle(double angle) { m_angle = angle; }
    void setPlane(const QEL_Plane& plane) { m_plane = plane; }
    ///@}

    /// A valid plane and 0 < angle < pi, angle != pi/2.
    bool isValid() const;

    /// The point of the cone above the plane point u x + v y, on the nappe on the side of the normal.
    QEL_3dPoint getPointAt(double u, double v) const;
    /// The foot of p on the surface line above p's direction, or the apex when p lies behind it.
    /// The parameter form gives the plane coordinates of that point. True on success; false only
    /// for data that is not finite.
    ///@{
    bool getClosestPoint(const QEL_3dPoint& p, QEL_3dPoint& q) const;
    bool getClosestPoint(const QEL_3dPoint& p, double& u, double& v) const;
    ///@}
    /// Maps the plane (as QEL_Plane::transform, whose result this is); the angle is kept.
    bool transform(const QEL_Transformation3d& t);

private:
    QEL_Plane m_plane;
    double m_angle = 0.7853981633974483;
};
