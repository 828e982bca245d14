#pragma once

// Circles of the plane and of space. The planar circle's second axis is its first axis turned a
// quarter counterclockwise (a normal circle) or clockwise (a reverted one); the spatial circle
// lies in its plane, centred at the plane's origin, with the plane's normal as its axis.

#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Plane.h"

class QEL_Transformation2d;
class QEL_Transformation3d;

/// A circle of the plane: centre, radius and two unit axes, parametrised by the angle from the
/// first axis.
class QEL_Circle2d {
public:
    /// Centre (0, 0), radius 1, axes (1, 0) and (0, 1).
    QEL_Circle2d() = default;
    /// Centre and radius as given (any radius is stored), axes (1, 0) and (0, 1).
    QEL_Circle2d(const QEL_2dPoint& centre, double radius) : m_centre(centre), m_radius(radius) {}
    /// Copies take every field.
    ///@{
    QEL_Circle2d(const QEL_Circle2d&) = default;
    QEL_Circle2d& operator=(const QEL_Circle2d&) = default;
    ///@}
    /// Destroys the circle.
    virtual ~QEL_Circle2d();

    /// Exact comparison of centre, radius and both axes.
    ///@{
    bool operator==(const QEL_Circle2d& other) const;
    bool operator!=(const QEL_Circle2d& other) const { return !(*this == other); }
    ///@}

    /// The centre and the radius.
    ///@{
    const QEL_2dPoint& getCenter() const { return m_centre; }
    double getRadius() const { return m_radius; }
    ///@}
    /// The first axis: the direction of parameter 0.
    const QEL_2dVector& getAxis() const { return m_axis; }
    /// The second axis: the direction of parameter pi/2.
    const QEL_2dVector& getSecondAxis() const { return m_secondAxis; }
    /// Store the centre and the radius as given.
    ///@{
    void setCenter(const QEL_2dPoint& centre) { m_centre = centre; }
    void setRadius(double radius) { m_radius = radius; }
    ///@}
    /// Stores v normalized as the first axis and keeps the orientation of the circle.
    void setAxis(const QEL_2dVector& v);

    /// Whether the circle runs clockwise (its second axis is the first turned clockwise).
    bool isReverted() const { return CrossProduct(m_axis, m_secondAxis) < 0; }
    /// Unit orthogonal axes (within 0.1 degree) and a positive radius.
    bool isValid() const;

    /// The point at angle t (radians) from the first axis towards the second.
    QEL_2dPoint getPointAt(double t) const
    {
        return m_centre + m_radius * (std::cos(t) * m_axis + std::sin(t) * m_secondAxis);
    }
    /// The angle in (-pi, pi] of the point of the circle nearest p; points at the centre take
    /// angle 0. Always true.
    bool getClosestPoint(const QEL_2dPoint& p, double& t) const;
    /// The point of the circle nearest p (at the angle above); always true.
    bool getClosestPoint(const QEL_2dPoint& p, QEL_2dPoint& q) const;
    /// The distance from p to its nearest point of the circle.
    double getDistanceTo(const QEL_2dPoint& p) const;
    /// Maps the centre and the axes; the second axis is rebuilt across the first, so a mirror
    /// reverts the circle; the radius is scaled by the map's scaling factor. Whether the result
    /// is valid.
    bool transform(const QEL_Transformation2d& t);

protected:
    /// Centre, radius (any value is stored; valid only when positive), first and second axis.
    ///@{
    QEL_2dPoint m_centre;
    double m_radius = 1.0;
    QEL_2dVector m_axis = QEL_2dVector::XAxis;
    QEL_2dVector m_secondAxis = QEL_2dVector::YAxis;
    ///@}
};

/// A circle of space: a plane (the centre at its origin, the axis its normal) and a radius,
/// parametrised by the angle from the plane's x axis.
class QEL_Circle3d {
public:
    /// The default plane, radius 1.
    QEL_Circle3d() = default;
    /// Plane and radius as given (any radius is stored).
    QEL_Circle3d(const QEL_Plane& plane, double radius) : m_plane(plane), m_radius(radius) {}
    /// Copies take every field.
    ///@{
    QEL_Circle3d(const QEL_Circle3d&) = default;
    QEL_Circle3d& operator=(const QEL_Circle3d&) = default;
    ///@}
    /// Destroys the circle.
    virtual ~QEL_Circle3d();

    /// Exact comparison of plane and radius.
    ///@{
    bool operator==(const QEL_Circle3d& other) const { return m_plane == other.m_plane && m_radius == other.m_radius; }
    bool operator!=(const QEL_Circle3d& other) const { return !(*this == other); }
    ///@}

    /// The centre (the plane's origin), the radius, the plane and the axis (the plane's normal);
    /// the setters store their value as given.
    ///@{
    const QEL_3dPoint& getCenter() const { return m_plane.getOrigin(); }
    double getRadius() const { return m_radius; }
    const QEL_Plane& getPlane() const { return m_plane; }
    const QEL_3dVector& getAxis() const { return m_plane.getNormal(); }
    void setCenter(const QEL_3dPoint& centre) { m_plane.setOrigin(centre); }
    void setRadius(double radius) { m_radius = radius; }
    void setPlane(const QEL_Plane& plane) { m_plane = plane; }
    ///@}

    /// A valid plane and a positive radius.
    bool isValid() const { return m_plane.isValid() && m_radius > 0; }

    /// The point at angle t (radians) from the plane's x axis towards its y axis.
    QEL_3dPoint getPointAt(double t) const
    {
        return m_plane.getOrigin() + m_radius * (std::cos(t) * m_plane.getXAxis() + std::sin(t) * m_plane.getYAxis());
    }
    /// The angle of the point of the circle nearest p, from p's plane coordinates; points on the
    /// axis take angle 0. Always true.
    bool getClosestPoint(const QEL_3dPoint& p, double& t) const;
    /// The point of the circle nearest p (at the angle above); always true.
    bool getClosestPoint(const QEL_3dPoint& p, QEL_3dPoint& q) const;
    /// The distance from p to its nearest point of the circle.
    double getDistanceTo(const QEL_3dPoint& p) const;
    /// Maps the plane (as QEL_Plane::transform, whose result this is) and scales the radius by
    /// the map's scaling factor.
    bool transform(const QEL_Transformation3d& t);

private:
    QEL_Plane m_plane;
    double m_radius = 1.0;
};

namespace qel_detail {
/// The polar angle of plane coordinates (x, y), with (1, 0) for points on the axis.
double circleParameter(double x, double y);
} // namespace qel_detail
