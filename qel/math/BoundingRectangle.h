#pragma once

#include "qel/math/2dPoint.h"
#include "qel/math/detail/OrientedBox.h"

class QEL_Line2d;

/// An oriented rectangle: a centre and two orthogonal half-extent vectors in any orientation.
class QEL_BoundingRectangle : public qel_detail::OrientedBox<QEL_BoundingRectangle, QEL_2dPoint, QEL_2dVector, 2> {
    using Base = qel_detail::OrientedBox<QEL_BoundingRectangle, QEL_2dPoint, QEL_2dVector, 2>;

public:
    /// Unset centre, axes (1, 0) and (0, 1).
    QEL_BoundingRectangle() : QEL_BoundingRectangle(QEL_2dPoint::Unset, QEL_2dVector::XAxis, QEL_2dVector::YAxis) {}
    /// The rectangle of centre and half-extent axes as given (isValid tells whether they are
    /// orthogonal).
    QEL_BoundingRectangle(const QEL_2dPoint& center, const QEL_2dVector& axis0, const QEL_2dVector& axis1)
        : Base(center, {axis0, axis1})
    {
    }

    /// 0 when empty; otherwise 4 |axis 0| |axis 1|.
    double getArea() const { return isEmpty() ? 0.0 : product(); }
    /// Whether the infinite line meets the rectangle; for a line or rectangle that is not valid,
    /// whether the rectangle contains the line's origin.
    bool isHitBy(const QEL_Line2d& line) const;
};
