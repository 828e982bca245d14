/*
 * Builds a plane's orthonormal frame and answers distance and foot queries with dot products
 * against it. The define methods work on local copies and write the fields only once their checks
 * have passed. The constructors drop the result of the definition, so a caller who used one has to
 * ask isValid. The distances check isValid at each call; the foot of a point does not.
 */
#include "qel/math/Plane.h"

QEL_Plane::QEL_Plane() : m_xAxis(QEL_3dVector::XAxis), m_yAxis(QEL_3dVector::YAxis), m_normal(QEL_3dVector::ZAxis) {}

QEL_Plane::QEL_Plane(const QEL_3dPoint& p0, const QEL_3dPoint& p1, const QEL_3dPoint& p2) { defineByPoints(p0, p1, p2); }

QEL_Plane::QEL_Plane(const QEL_3dPoint& origin, const QEL_3dVector& x, const QEL_3dVector& y)
{
    defineByFrame(origin, x, y);
}

QEL_Plane::QEL_Plane(const QEL_3dPoint& origin, const QEL_3dVector& normal) { defineByNormal(origin, normal); }

QEL_Plane::~QEL_Plane() = default;

bool QEL_Plane::operator==(const QEL_Plane& other) const
{
    return m_origin == other.m_origin && m_xAxis == other.m_xAxis && m_yAxis == other.m_yAxis &&
           m_normal == other.m_normal;
}

bool QEL_Plane::defineByFrame(const QEL_3dPoint& origin, const QEL_3dVector& x, const QEL_3dVector& y)
{
    double length;
    QEL_3dVector xAxis = x;
    xAxis.normalize(length);
    if (!(length > 0))
        return false;
    // Removes the part of y along xAxis: x = (2, 0, 0) and y = (1, 3, 0) give (0, 3, 0), then the
    // unit axis (0, 1, 0); a parallel y leaves nothing.
    QEL_3dVector yAxis = y - (y * xAxis) * xAxis;
    yAxis.normalize(length);
    if (!(length > 0))
        return false;
    const QEL_3dVector normal = CrossProduct(xAxis, yAxis);
    // Unit axes that are not quite perpendicular, as rounding can leave them for nearly parallel
    // input, give a shorter cross product and are refused here.
    if (!qel_detail::hasUnitLength(normal))
        return false;
    m_origin = origin;
    m_xAxis = xAxis;
    m_yAxis = yAxis;
    m_normal = normal;
    return true;
}

bool QEL_Plane::defineByNormal(const QEL_3dPoint& origin, const QEL_3dVector& normal)
{
    double length;
    QEL_3dVector n = normal;
    n.normalize(length);
    if (!(length > 0))
        return false;
    QEL_3dVector xAxis = n.perpendicular();
    xAxis.normalize(length);
    if (!(length > 0))
        return false;
    // The order n cross x makes x cross y equal n, so the frame is right-handed.
    QEL_3dVector yAxis = CrossProduct(n, xAxis);
    yAxis.normalize(length);
    if (!(length > 0))
        return false;
    m_origin = origin;
    m_xAxis = xAxis;
    m_yAxis = yAxis;
    m_normal = n;
    return true;
}

bool QEL_Plane::defineByPoints(const QEL_3dPoint& p0, const QEL_3dPoint& p1, const QEL_3dPoint& p2)
{
    return defineByFrame(p0, p1 - p0, p2 - p0);
}

bool QEL_Plane::getClosestPoint(const QEL_3dPoint& p, QEL_3dPoint& q) const
{
    double u, v;
    getClosestPoint(p, u, v);
    q = getPointAt(u, v);
    return true;
}

double QEL_Plane::getDistanceTo(const QEL_3dPoint& p) const
{
    return isValid() ? std::fabs((p - m_origin) * m_normal) : QEL_UNSET;
}

double QEL_Plane::getSignedDistanceTo(const QEL_3dPoint& p) const
{
    return isValid() ? (p - m_origin) * m_normal : QEL_UNSET;
}

bool QEL_Plane::invertNormal()
{
    if (!qel_detail::hasUnitLength(m_normal))
        return false;
    const QEL_3dVector x = m_xAxis;
    m_xAxis = m_yAxis;
    m_yAxis = x;
    m_normal.negate();
    return true;
}

bool QEL_Plane::isValid() const
{
    if (!qel_detail::hasUnitLength(m_xAxis) || !qel_detail::hasUnitLength(m_yAxis) ||
        !qel_detail::hasUnitLength(m_normal))
        return false;
    // For unit axes this is 1 only if they are perpendicular and right-handed; a left-handed frame
    // gives -1.
    const double t = TripleProduct(m_xAxis, m_yAxis, m_normal);
    return t > 0 && std::fabs(1.0 - t) <= qel_detail::kUnitTolerance;
}

QEL_IMPLEMENT_LIST(QEL_Plane)
