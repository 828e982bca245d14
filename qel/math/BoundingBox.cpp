/*
 * Implements the parts of the boxes that depend on the dimension: flags per coordinate, corner
 * numbering, the extent as an interval and the plane test. The shared template supplies corners
 * and validity.
 */
#include "qel/math/BoundingBox.h"

#include "qel/math/Plane.h"

bool QEL_BoundingBox2d::isCollapsed(bool& x, bool& y) const
{
    if (!isValid())
        return false;
    // Filled only for a valid box, hence the test above; otherwise unset flags would be copied
    // out.
    bool flags[2];
    const bool any = collapsedFlags(flags);
    x = flags[0];
    y = flags[1];
    return any;
}

QEL_2dPoint QEL_BoundingBox2d::getCorner(int i) const
{
    switch (i) {
    case 0: return QEL_2dPoint(m_max.x, m_max.y);
    case 1: return QEL_2dPoint(m_min.x, m_max.y);
    case 2: return QEL_2dPoint(m_min.x, m_min.y);
    case 3: return QEL_2dPoint(m_max.x, m_min.y);
    default: return QEL_2dPoint::Unset;
    }
}

QEL_Interval QEL_BoundingBox2d::getDomain(size_t i) const
{
    if (i > 1)
        return QEL_Interval();
    // Crossed corners are passed on unsorted.
    return QEL_Interval(m_min[i], m_max[i]);
}

bool QEL_BoundingBox3d::isCollapsed(bool& x, bool& y, bool& z) const
{
    if (!isValid())
        return false;
    bool flags[3];
    const bool any = collapsedFlags(flags);
    x = flags[0];
    y = flags[1];
    z = flags[2];
    return any;
}

QEL_3dPoint QEL_BoundingBox3d::getCorner(int i) const
{
    if (i < 0 || i > 7)
        return QEL_3dPoint::Unset;
    // The plane box supplies x and y, and i < 4 selects the top. Corner 5 takes 5 % 4 = 1, so it
    // is (min x, max y, min z).
    const QEL_2dPoint face = QEL_BoundingBox2d(QEL_2dPoint(m_min.x, m_min.y), QEL_2dPoint(m_max.x, m_max.y)).getCorner(i % 4);
    return QEL_3dPoint(face.x, face.y, i < 4 ? m_max.z : m_min.z);
}

bool QEL_BoundingBox3d::isIntersecting(const QEL_Plane& plane) const
{
    if (!isValid() || isEmpty() || !plane.isValid())
        return false;
    const QEL_3dPoint c = getCenter();
    const QEL_3dVector h = m_max - c;
    const QEL_3dVector& n = plane.getNormal();
    const double d = plane.getDistanceTo(c);
    return std::fabs(n.x) * h.x + std::fabs(n.y) * h.y + std::fabs(n.z) * h.z >= d;
}

QEL_IMPLEMENT_LIST(QEL_BoundingBox2d)
QEL_IMPLEMENT_LIST(QEL_BoundingBox3d)
