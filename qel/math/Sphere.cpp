/*
 * Projects a point radially onto the sphere, giving either its longitude and latitude or the point
 * itself; both forms refuse the centre, where no direction is defined.
 */
#include "qel/math/Sphere.h"

QEL_Sphere::~QEL_Sphere() = default;

bool QEL_Sphere::getClosestPoint(const QEL_3dPoint& p, double& u, double& v) const
{
    const QEL_3dVector d = p - getCenter();
    // The negated comparison also refuses a NaN distance.
    if (!(d.LengthSqr() > 0))
        return false;
    const QEL_3dVector& n = m_plane.getNormal();
    // Close to the axis both atan2 arguments nearly vanish, so the longitude would be noise.
    if (d.isParallel(n, qel_detail::kAngleTolerance)) {
        u = 0.0;
        v = d * n > 0 ? qel_detail::halfPiOf<double>() : -qel_detail::halfPiOf<double>();
        return true;
    }
    // The length of d cancels in atan2, but asin needs the division by it.
    u = std::atan2(d * m_plane.getYAxis(), d * m_plane.getXAxis());
    v = std::asin((d * n) / d.Length());
    return true;
}

bool QEL_Sphere::getClosestPoint(const QEL_3dPoint& p, QEL_3dPoint& q) const
{
    const QEL_3dVector d = p - getCenter();
    if (!(d.LengthSqr() > 0))
        return false;
    q = getCenter() + (m_radius / d.Length()) * d;
    return true;
}
