/*
 * Finds where a line meets another line or a plane by solving for the distance along its unit
 * direction.
 */
#include "qel/math/Line.h"

QEL_Line2d::~QEL_Line2d() = default;

bool QEL_Line2d::getIntersectionPoint(const QEL_Line2d& other, QEL_2dPoint& q) const
{
    if (!isValid() || !other.isValid() || m_direction.isParallel(other.m_direction, qel_detail::kAngleTolerance))
        return false;
    const QEL_2dVector n = other.getNormal();
    // From (0, 0) along the x axis, an upward line through (3, -1) has n = (-1, 0), so t = -3 / -1
    // = 3. The parallel test above keeps the divisor away from zero.
    q = getPointAt(((other.m_origin - m_origin) * n) / (m_direction * n));
    return true;
}

QEL_Line3d::~QEL_Line3d() = default;

bool QEL_Line3d::getIntersectionPoint(const QEL_Plane& plane, QEL_3dPoint& q) const
{
    if (!isValid() || !plane.isValid() || m_direction.isOrthogonal(plane.getNormal(), qel_detail::kAngleTolerance))
        return false;
    const QEL_3dVector& n = plane.getNormal();
    q = getPointAt(((plane.getOrigin() - m_origin) * n) / (m_direction * n));
    return true;
}

QEL_IMPLEMENT_LIST(QEL_Line2d)
QEL_IMPLEMENT_LIST(QEL_Line3d)
