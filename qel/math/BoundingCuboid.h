#pragma once

#include "qel/math/3dPoint.h"
#include "qel/math/detail/OrientedBox.h"

class QEL_Line3d;

/// An oriented cuboid: a centre and three orthogonal half-extent vectors in any orientation.
class QEL_BoundingCuboid : public qel_detail::OrientedBox<QEL_BoundingCuboid, QEL_3dPoint, QEL_3dVector, 3> {
    using Base = qel_detail::OrientedBox<QEL_BoundingCuboid, QEL_3dPoint, QEL_3dVector, 3>;

public:
    /// Unset centre, axes (1, 0, 0), (0, 1, 0) and (0, 0, 1).
    QEL_BoundingCuboid()
        : QEL_BoundingCuboid(QEL_3dPoint::Unset, QEL_3dVector::XAxis, QEL_3dVector::YAxis, QEL_3dVector::ZAxis)
    {
    }
    /// The cuboid of centre and half-extent axes as given (isValid tells whether they are
    /// orthogonal).
    QEL_BoundingCuboid(const QEL_3dPoint& center, const QEL_3dVector& axis0, const QEL_3dVector& axis1,
                       const QEL_3dVector& axis2)
        : Base(center, {axis0, axis1, axis2})
    {
    }

    /// 0 when empty; otherwise 8 |axis 0| |axis 1| |axis 2|.
    double getVolume() const { return isEmpty() ? 0.0 : product(); }
    /// Whether the infinite line meets the cuboid (false for an empty one); for a line or cuboid
    /// that is not valid, whether the cuboid contains the line's origin.
    bool isHitBy(const QEL_Line3d& line) const;
};
