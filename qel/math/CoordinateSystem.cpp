/*
 * Finds the local components of a global vector in a possibly skewed frame by dotting it with the
 * rows of the inverse axis matrix.
 */
#include "qel/math/CoordinateSystem.h"

QEL_2dVector QEL_CoordinateSystem2d::getCoordinates(const QEL_2dVector& v) const
{
    const QEL_2dVector& a0 = m_axes[0];
    const QEL_2dVector& a1 = m_axes[1];
    const double d = CrossProduct(a0, a1);
    // Written as a negation so that a NaN determinant also counts as degenerate.
    if (!(std::fabs(d) > REGULARITY_THRESHOLD))
        return QEL_2dVector::Unset;
    // Axes (2, 0) and (0, 4) give d = 8, r0 = (0.5, 0) and r1 = (0, 0.25), so the vector (2, 4)
    // becomes (1, 1).
    const QEL_2dVector r0(a1.y / d, -a1.x / d);
    const QEL_2dVector r1(-a0.y / d, a0.x / d);
    return QEL_2dVector(r0 * v, r1 * v);
}

QEL_3dVector QEL_CoordinateSystem3d::getCoordinates(const QEL_3dVector& v) const
{
    const double d = Spat();
    if (!(std::fabs(d) > REGULARITY_THRESHOLD))
        return QEL_3dVector::Unset;
    // Each row is perpendicular to the two other axes and has dot product 1 with its own, which
    // isolates one component.
    const QEL_3dVector r0 = CrossProduct(m_axes[1], m_axes[2]) / d;
    const QEL_3dVector r1 = CrossProduct(m_axes[2], m_axes[0]) / d;
    const QEL_3dVector r2 = CrossProduct(m_axes[0], m_axes[1]) / d;
    return QEL_3dVector(r0 * v, r1 * v, r2 * v);
}

QEL_IMPLEMENT_LIST(QEL_CoordinateSystem2d)
QEL_IMPLEMENT_LIST(QEL_CoordinateSystem3d)
