/*
 * Computes points on a cone stored as a plane plus a half angle. Both closest-point queries reduce
 * the problem to a single surface line through the apex.
 */
#include "qel/math/Cone.h"

#include "qel/math/Line.h"

QEL_Cone::~QEL_Cone() = default;

bool QEL_Cone::isValid() const
{
    return m_plane.isValid() && m_angle > 0 && m_angle < qel_detail::piOf<double>() &&
           m_angle != qel_detail::halfPiOf<double>();
}

QEL_3dPoint QEL_Cone::getPointAt(double u, double v) const
{
    const QEL_3dVector w = u * m_plane.getXAxis() + v * m_plane.getYAxis();
    const double tangent = std::tan(m_angle);
    // Height along the axis at which the cone has radius |w|: with angle pi/4 and |w| = 2 the
    // tangent is 1, so h is 2. Between pi/2 and pi the tangent is negative and h runs against the
    // axis.
    const double h = std::fabs(tangent) < 2.220446049250313e-16 ? 0.0 : w.Length() / tangent;
    return getApex() + w + h * getAxis();
}

bool QEL_Cone::getClosestPoint(const QEL_3dPoint& p, QEL_3dPoint& q) const
{
    double u, v;
    m_plane.getClosestPoint(p, u, v);
    // A point on the axis has no direction in the plane, and u = v = 0 would collapse the surface
    // line to the apex, so the line above the x axis is used.
    if (std::fabs(u) < qel_detail::kUnitTolerance && std::fabs(v) < qel_detail::kUnitTolerance) {
        u = 1.0;
        v = 0.0;
    }
    const QEL_Line3d line(getApex(), getPointAt(u, v) - getApex());
    double s;
    // Only numbers that are not finite leave the surface line undefined.
    if (!line.getClosestPoint(p, s))
        return false;
    q = s <= 0 ? getApex() : line.getPointAt(s);
    return true;
}

bool QEL_Cone::getClosestPoint(const QEL_3dPoint& p, double& u, double& v) const
{
    QEL_3dPoint q;
    if (!getClosestPoint(p, q))
        return false;
    return m_plane.getClosestPoint(q, u, v);
}
