#pragma once

#include "qel/math/detail/AffineMap.h"

class QEL_Interval;

/// An affine map of the line, x -> a x + t, as the 2 x 2 matrix [[a, t], [0, 1]].
class QEL_Transformation1d : public qel_detail::AffineMap<QEL_Transformation1d, 1> {
    using Base = qel_detail::AffineMap<QEL_Transformation1d, 1>;

public:
    /// The identity.
    QEL_Transformation1d() = default;
    /// Copies take the matrix.
    ///@{
    QEL_Transformation1d(const QEL_Transformation1d&) = default;
    QEL_Transformation1d& operator=(const QEL_Transformation1d&) = default;
    ///@}
    /// x -> x + t.
    explicit QEL_Transformation1d(const double& t);
    /// x -> factor x + (1 - factor) center.
    QEL_Transformation1d(const double& center, const double& factor);
    /// first, then second.
    QEL_Transformation1d(const QEL_Transformation1d& first, const QEL_Transformation1d& second)
        : Base(first, second)
    {
    }
    /// from[0] -> to[0] and from[1] -> to[1]; the identity unless from runs upwards with positive
    /// length and to is set.
    QEL_Transformation1d(const QEL_Interval& from, const QEL_Interval& to);
    /// Copies the matrix unchanged (the identity for a null array).
    explicit QEL_Transformation1d(const double (*m)[2]) : Base(m) {}

    using Base::applyTrafo;
    /// Maps a value, in place or into out.
    ///@{
    void applyTrafo(double& x) const { applyPoint(&x, &x); }
    void applyTrafo(const double& in, double& out) const { applyPoint(&in, &out); }
    ///@}

    /// |a|.
    double getScalingFactor() const { return std::fabs(m_matrix[0][0]); }
};
