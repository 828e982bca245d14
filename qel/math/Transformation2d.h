#pragma once

#include "qel/math/2dPoint.h"
#include "qel/math/detail/AffineMap.h"

class QEL_BoundingBox2d;
class QEL_CoordinateSystem2d;
class QEL_Interval;

/// An affine map of the plane, p -> L p + t, as a 3 x 3 homogeneous matrix.
class QEL_Transformation2d : public qel_detail::AffineMap<QEL_Transformation2d, 2> {
    using Base = qel_detail::AffineMap<QEL_Transformation2d, 2>;

public:
    /// The identity.
    QEL_Transformation2d() = default;
    /// Copies take the matrix.
    ///@{
    QEL_Transformation2d(const QEL_Transformation2d&) = default;
    QEL_Transformation2d& operator=(const QEL_Transformation2d&) = default;
    ///@}
    /// Translation by t.
    explicit QEL_Transformation2d(const QEL_2dVector& t);
    /// Uniform scaling about center.
    QEL_Transformation2d(const QEL_2dPoint& center, double factor);
    /// Scaling by factor along direction, fixing the line through center perpendicular to it; the
    /// identity for a direction shorter than 1.22e-4.
    QEL_Transformation2d(const QEL_2dPoint& center, const QEL_2dVector& direction, double factor);
    /// Rotation about center by angle (radians, counterclockwise or clockwise) combined with a
    /// uniform scaling by scale.
    QEL_Transformation2d(const QEL_2dPoint& center, bool counterClockwise, double angle, double scale);
    /// first, then second.
    QEL_Transformation2d(const QEL_Transformation2d& first, const QEL_Transformation2d& second)
        : Base(first, second)
    {
    }
    /// The interval map of QEL_Transformation1d in coordinate direction 0 or 1, the identity in
    /// the other; the identity for a direction above 1.
    QEL_Transformation2d(size_t direction, const QEL_Interval& from, const QEL_Interval& to);
    /// Per coordinate the map of from's extent onto to's; unchanged in a coordinate where from
    /// has no positive extent, the identity when either box is empty.
    QEL_Transformation2d(const QEL_BoundingBox2d& from, const QEL_BoundingBox2d& to);
    /// Coordinates relative to from into coordinates relative to to; the identity when to is not
    /// regular.
    QEL_Transformation2d(const QEL_CoordinateSystem2d& from, const QEL_CoordinateSystem2d& to);
    /// Copies the matrix unchanged (the identity for a null array).
    explicit QEL_Transformation2d(const double (*m)[3]) : Base(m) {}

    using Base::applyTrafo;
    /// Maps a point (with the translation) or a vector (linear part only), in place or into out.
    ///@{
    void applyTrafo(QEL_2dPoint& p) const { applyPoint(p, p); }
    void applyTrafo(const QEL_2dPoint& in, QEL_2dPoint& out) const { applyPoint(in, out); }
    void applyTrafo(QEL_2dVector& v) const { applyLinear(v, v); }
    void applyTrafo(const QEL_2dVector& in, QEL_2dVector& out) const { applyLinear(in, out); }
    ///@}
    /// Two doubles mapped as a vector (no translation).
    void applyTrafo(const double* in, double* out) const { applyLinear(in, out); }

    /// From the real eigenvalues of L: |r| for a single nonzero one, sqrt(|r0 r1|) for two; a
    /// linear part without real eigenvalues (a turn combined with a scaling) scales by
    /// sqrt(|det L|), so every rigid map gives 1.
    double getScalingFactor() const;

private:
    /// The interval map of QEL_Transformation1d in coordinate i.
    void setIntervalMap(size_t i, const QEL_Interval& from, const QEL_Interval& to);
};
