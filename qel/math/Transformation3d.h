#pragma once

#include "qel/math/3dPoint.h"
#include "qel/math/detail/AffineMap.h"

class QEL_CoordinateSystem3d;
class QEL_Plane;


/// An affine map of space, p -> L p + t, as a 4 x 4 homogeneous matrix.
class QEL_Transformation3d : public qel_detail::AffineMap<QEL_Transformation3d, 3> {
    using Base = qel_detail::AffineMap<QEL_Transformation3d, 3>;

public:
    /// The identity.
    QEL_Transformation3d() = default;
    /// Copies take the matrix.
    ///@{
    QEL_Transformation3d(const QEL_Transformation3d&) = default;
    QEL_Transformation3d& operator=(const QEL_Transformation3d&) = default;
    ///@}
    /// Translation by t.
    explicit QEL_Transformation3d(const QEL_3dVector& t);
    /// Uniform scaling about center.
    QEL_Transformation3d(const QEL_3dPoint& center, double factor);
    /// Scaling by factor along the plane's normal, fixing the plane: -1 mirrors in it, 0 projects
    /// onto it. The identity for a normal shorter than 1.22e-4.
    QEL_Transformation3d(const QEL_Plane& plane, double factor);
    /// Screw map about the line through point with direction axis: turns by angle (right-handed
    /// about the axis), multiplies distances from the line by radialScale and moves along the
    /// axis by shift. The identity for an axis shorter than 1.22e-4.
    QEL_Transformation3d(const QEL_3dPoint& point, const QEL_3dVector& axis, double angle, double radialScale,
                         double shift);
    /// Moves p0 to p1 and turns the direction p2 - p0 into the direction p3 - p1, scaling it to
    /// the new length: uniformly, or (uniform false) only across the turning axis, resp. along
    /// the direction when the two directions are parallel.
    QEL_Transformation3d(const QEL_3dPoint& p0, const QEL_3dPoint& p1, const QEL_3dPoint& p2, const QEL_3dPoint& p3,
                         bool uniform);
    /// first, then second.
    QEL_Transformation3d(const QEL_Transformation3d& first, const QEL_Transformation3d& second)
        : Base(first, second)
    {
    }
    /// Coordinates relative to from into coordinates relative to to; the identity when to is not
    /// regular.
    QEL_Transformation3d(const QEL_CoordinateSystem3d& from, const QEL_CoordinateSystem3d& to);
    /// Copies the matrix unchanged (the identity for a null array).
    explicit QEL_Transformation3d(const double (*m)[4]) : Base(m) {}

    using Base::applyTrafo;
    /// Maps a point (with the translation) or a vector (linear part only), in place or into out.
    ///@{
    void applyTrafo(QEL_3dPoint& p) const { applyPoint(p, p); }
    void applyTrafo(const QEL_3dPoint& in, QEL_3dPoint& out) const { applyPoint(in, out); }
    void applyTrafo(QEL_3dVector& v) const { applyLinear(v, v); }
    void applyTrafo(const QEL_3dVector& in, QEL_3dVector& out) const { applyLinear(in, out); }
    ///@}
    /// Three doubles mapped as a vector (no translation).
    void applyTrafo(const double* in, double* out) const { applyLinear(in, out); }

    /// From the real eigenvalues of L: |r| for a single nonzero one, sqrt(|r0 r1|) for two,
    /// cbrt(|r0 r1 r2|) for three, 0 for none. A rotation gives 1, a rotation combined with a
    /// uniform scaling gives the scaling.
    double getScalingFactor() const;

private:
    void setScaling(const QEL_3dPoint& center, double factor);
    void setAlongNormal(const QEL_3dPoint& origin, const QEL_3dVector& normal, double factor);
    void setScrew(const QEL_3dPoint& point, const QEL_3dVector& axis, double angle, double radialScale, double shift);
};
