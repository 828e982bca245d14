/*
 * Finds nearest points and distances for planar and spatial circles by way of an angle. The point
 * is first expressed in coordinates along the circle's two axes, circleParameter turns those into
 * the angle, and the point and distance forms evaluate getPointAt there. For the default planar
 * circle, p = (3, 4) gives the nearest point (0.6, 0.8) and the distance 4.
 */
#include "qel/math/Circle.h"

double qel_detail::circleParameter(double x, double y)
{
    // This close to the centre the direction is mostly rounding noise, so atan2 gets a fixed
    // direction instead.
    if (std::fabs(x) < kUnitTolerance && std::fabs(y) < kUnitTolerance) {
        x = 1.0;
        y = 0.0;
    }
    return std::atan2(y, x);
}

namespace qel_detail {
namespace {
template <class C, class P>
bool circleClosestPoint(const C& circle, const P& p, P& q)
{
    double t;
    if (!circle.getClosestPoint(p, t))
        return false;
    q = circle.getPointAt(t);
    return true;
}

template <class C, class P>
double circleDistance(const C& circle, const P& p)
{
    double t;
    return circle.getClosestPoint(p, t) ? p.Dist(circle.getPointAt(t)) : QEL_UNSET;
}
} // namespace
} // namespace qel_detail

QEL_Circle2d::~QEL_Circle2d() = default;

bool QEL_Circle2d::operator==(const QEL_Circle2d& other) const
{
    return m_centre == other.m_centre && m_radius == other.m_radius && m_axis == other.m_axis &&
           m_secondAxis == other.m_secondAxis;
}

void QEL_Circle2d::setAxis(const QEL_2dVector& v)
{
    // Must be read before m_axis changes: isReverted takes its sign from both axes together.
    const bool reverted = isReverted();
    m_axis = v;
    m_axis.normalize();
    m_secondAxis = m_axis.perpendicular();
    if (reverted)
        m_secondAxis = -m_secondAxis;
}

bool QEL_Circle2d::isValid() const
{
    return qel_detail::hasUnitLength(m_axis) && qel_detail::hasUnitLength(m_secondAxis) &&
           m_axis.isOrthogonal(m_secondAxis, qel_detail::kAngleTolerance) && m_radius > 0;
}

bool QEL_Circle2d::getClosestPoint(const QEL_2dPoint& p, double& t) const
{
    // The dot products are p's coordinates in the circle's frame only while both axes are unit
    // length and orthogonal.
    const QEL_2dVector d = p - m_centre;
    t = qel_detail::circleParameter(d * m_axis, d * m_secondAxis);
    return true;
}

bool QEL_Circle2d::getClosestPoint(const QEL_2dPoint& p, QEL_2dPoint& q) const { return qel_detail::circleClosestPoint(*this, p, q); }

double QEL_Circle2d::getDistanceTo(const QEL_2dPoint& p) const { return qel_detail::circleDistance(*this, p); }

QEL_Circle3d::~QEL_Circle3d() = default;

bool QEL_Circle3d::getClosestPoint(const QEL_3dPoint& p, double& t) const
{
    double x, y;
    m_plane.getClosestPoint(p, x, y);
    t = qel_detail::circleParameter(x, y);
    return true;
}

bool QEL_Circle3d::getClosestPoint(const QEL_3dPoint& p, QEL_3dPoint& q) const { return qel_detail::circleClosestPoint(*this, p, q); }

double QEL_Circle3d::getDistanceTo(const QEL_3dPoint& p) const { return qel_detail::circleDistance(*this, p); }
