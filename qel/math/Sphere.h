#pragma once

// A sphere: a centre with a frame (the plane's origin and axes) and a radius. Its parameters are
// the longitude u from the frame's x axis and the latitude v from the frame's plane.

#include "qel/math/3dPoint.h"
#include "qel/math/Plane.h"

class QEL_Transformation3d;

/// A sphere: a centre with a frame and a radius, parametrised by longitude and latitude.
class QEL_Sphere {
public:
    /// The default plane, radius 1.
    QEL_Sphere() = default;
    /// Frame and radius as given (any radius is stored; isValid tells).
    QEL_Sphere(const QEL_Plane& plane, double radius) : m_plane(plane), m_radius(radius) {}
    /// Centre and radius as given. The frame is the plane built from the normal (0, 0, 1): x axis
    /// (0, 1, 0), y axis (-1, 0, 0).
    QEL_Sphere(const QEL_3dPoint& centre, double radius) : m_plane(centre, QEL_3dVector::ZAxis), m_radius(radius) {}
    /// Copies take frame and radius.
    ///@{
    QEL_Sphere(const QEL_Sphere&) = default;
    QEL_Sphere& operator=(const QEL_Sphere&) = default;
    ///@}
    /// Destroys the sphere.
    virtual ~QEL_Sphere();

    /// Exact comparison of frame and radius.
    ///@{
    bool operator==(const QEL_Sphere& other) const { return m_plane == other.m_plane && m_radius == other.m_radius; }
    bool operator!=(const QEL_Sphere& other) const { return !(*this == other); }
    ///@}

    /// The centre (the frame's origin), the radius and the frame; the setters store their value as
    /// given.
    ///@{
    const QEL_3dPoint& getCenter() const { return m_plane.getOrigin(); }
    double getRadius() const { return m_radius; }
    const QEL_Plane& getPlane() const { return m_plane; }
    void setCenter(const QEL_3dPoint& centre) { m_plane.setOrigin(centre); }
    void setRadius(double radius) { m_radius = radius; }
    void setPlane(const QEL_Plane& plane) { m_plane = plane; }
    ///@}

    /// A valid frame and a positive radius.
    bool isValid() const { return m_plane.isValid() && m_radius > 0; }

    /// The point and the outward unit normal at longitude u and latitude v (radians).
    ///@{
    QEL_3dPoint getPointAt(double u, double v) const { return getCenter() + m_radius * direction(u, v); }
    QEL_3dVector getNormalAt(double u, double v) const { return direction(u, v).normalized(); }
    ///@}
    /// The longitude and latitude of the point nearest p. False for the centre itself; a point on
    /// the axis (within 0.1 degree) takes u = 0 and a pole.
    bool getClosestPoint(const QEL_3dPoint& p, double& u, double& v) const;
    /// The point of the sphere nearest p, along the ray from the centre; false for the centre
    /// itself.
    bool getClosestPoint(const QEL_3dPoint& p, QEL_3dPoint& q) const;
    /// Maps the plane (as QEL_Plane::transform, whose result this is) and scales the radius by
    /// the map's scaling factor.
    bool transform(const QEL_Transformation3d& t);

private:
    QEL_3dVector direction(double u, double v) const
    {
        const double cv = std::cos(v);
        return std::cos(u) * cv * m_plane.getXAxis() + std::sin(u) * cv * m_plane.getYAxis() +
               std::sin(v) * m_plane.getNormal();
    }

    QEL_Plane m_plane;
    double m_radius = 1.0;
};
