#pragma once

#include <cmath>
#include <cstddef>

namespace qel_detail {

/// What QEL_BoundingRectangle (N = 2) and QEL_BoundingCuboid (N = 3) share: a centre and N
/// mutually orthogonal half-extent vectors, the box being centre + sum s_i axis_i, s_i in [-1, 1].
/// An axis is short below a squared length of 1.490116119385e-8; a box with a short axis is empty
/// (contains nothing, measures zero) yet still takes part in the overlap test as the flat box it is.
template <class D, class P, class V, size_t N>
class OrientedBox {
public:
    /// The squared length below which an axis is short, and the angle (radians) within which two
    /// axes count as orthogonal.
    ///@{
    static constexpr double kShort = 1.490116119385e-8;
    static constexpr double kAngle = 0.001745329252;
    ///@}

    /// The centre, writable or read-only.
    ///@{
    P& Center() { return m_center; }
    const P& Center() const { return m_center; }
    ///@}
    /// Half-extent axis i, writable or read-only; i must be below N.
    ///@{
    V& Axis(size_t i) { return m_axes[i]; }
    const V& Axis(size_t i) const { return m_axes[i]; }
    ///@}

    /// Back to the default box.
    void reset() { static_cast<D&>(*this) = D(); }

    /// Exact comparison of the centre and the axes in order.
    ///@{
    bool operator==(const D& other) const
    {
        if (!(m_center == other.m_center))
            return false;
        for (size_t i = 0; i < N; ++i)
            if (!(m_axes[i] == other.m_axes[i]))
                return false;
        return true;
    }
    bool operator!=(const D& other) const { return !(*this == other); }
    ///@}

    /// Empty: some axis is short.
    bool isEmpty() const
    {
        for (size_t i = 0; i < N; ++i)
            if (isShort(m_axes[i]))
                return true;
        return false;
    }
    /// A set centre and pairwise orthogonal axes, short ones left out.
    bool isValid() const
    {
        if (m_center == P::Unset)
            return false;
        for (size_t i = 0; i < N; ++i)
            for (size_t j = i + 1; j < N; ++j)
                if (!isShort(m_axes[i]) && !isShort(m_axes[j]) && !m_axes[i].isOrthogonal(m_axes[j], kAngle))
                    return false;
        return true;
    }

    /// Whether p lies in the closed (open: the interior of the) box; false for an empty box.
    bool contains(const P& p, bool open) const
    {
        if (isEmpty())
            return false;
        const V d = p - m_center;
        for (size_t i = 0; i < N; ++i) {
            const double projection = std::fabs(d * m_axes[i]);
            const double extent = m_axes[i] * m_axes[i];
            if (open ? !(projection < extent) : !(projection <= extent))
                return false;
        }
        return true;
    }
    /// Whether every corner of the other box (its centre when it is empty) lies in this box; false
    /// when this box is empty.
    bool includes(const D& other, bool open) const
    {
        if (isEmpty())
            return false;
        if (other.isEmpty())
            return contains(other.m_center, open);
        for (int i = 0; i < (1 << N); ++i)
            if (!contains(other.getCorner(i), open))
                return false;
        return true;
    }

    /// Signs of axis 0, 1 (and 2): 0 (+, +, +), 1 (-, +, +), 2 (-, -, +), 3 (+, -, +), then 4 to
    /// 7 as 0 to 3 with -axis 2. The unset point for any other index.
    P getCorner(int i) const
    {
        if (i < 0 || i >= (1 << N))
            return P::Unset;
        const int k = i % 4;
        P corner = m_center;
        corner += (k == 0 || k == 3) ? m_axes[0] : -m_axes[0];
        corner += k < 2 ? m_axes[1] : -m_axes[1];
        if constexpr (N == 3)
            corner += i < 4 ? m_axes[2] : -m_axes[2];
        return corner;
    }

    /// The length of the diagonal and its square; 0 for an empty box.
    ///@{
    double getDiagonalLength() const { return isEmpty() ? 0.0 : 2.0 * axisSum().Length(); }
    double getDiagonalLengthSqr() const { return isEmpty() ? 0.0 : 4.0 * axisSum().LengthSqr(); }
    ///@}

    /// Within tol: the centres, and every axis tip of other at a face centre of this box (axis
    /// order and signs do not matter).
    bool isEqual(const D& other, double tol) const
    {
        const double tolSqr = tol * tol;
        if (!(m_center.DistSqr(other.m_center) <= tolSqr))
            return false;
        for (size_t j = 0; j < N; ++j) {
            const P tip = other.m_center + other.m_axes[j];
            bool matched = false;
            for (size_t i = 0; i < N && !matched; ++i)
                matched = (m_center + m_axes[i]).DistSqr(tip) <= tolSqr ||
                          (m_center - m_axes[i]).DistSqr(tip) <= tolSqr;
            if (!matched)
                return false;
        }
        return true;
    }

    /// True exactly when the two closed boxes have no common point (separating-axis test).
    bool isDisjunctTo(const D& other) const
    {
        // Quick exit: the enclosing axis-aligned boxes are apart.
        const V d = other.m_center - m_center;
        for (size_t k = 0; k < N; ++k) {
            double r = 0.0;
            for (size_t i = 0; i < N; ++i)
                r += std::fabs(m_axes[i][k]) + std::fabs(other.m_axes[i][k]);
            if (std::fabs(d[k]) > r)
                return true;
        }
        V mine[N], theirs[N];
        directions(mine);
        other.directions(theirs);
        for (size_t i = 0; i < N; ++i) {
            if (separates(other, d, mine[i]) || separates(other, d, theirs[i]))
                return true;
        }
        if constexpr (N == 3) {
            for (size_t i = 0; i < N; ++i)
                for (size_t j = 0; j < N; ++j) {
                    const V axis = CrossProduct(mine[i], theirs[j]);
                    // Parallel edges give no axis of their own; the face directions cover them.
                    if (axis.LengthSqr() > 1e-20 && separates(other, d, axis))
                        return true;
                }
        }
        return false;
    }
    /// True exactly when the two closed boxes have a common point: not isDisjunctTo.
    bool isIntersecting(const D& other) const { return !isDisjunctTo(other); }

protected:
    OrientedBox(const P& center, const V (&axes)[N]) : m_center(center)
    {
        for (size_t i = 0; i < N; ++i)
            m_axes[i] = axes[i];
    }

    static bool isShort(const V& v) { return v.LengthSqr() < kShort; }

    V axisSum() const
    {
        V sum = m_axes[0];
        for (size_t i = 1; i < N; ++i)
            sum += m_axes[i];
        return sum;
    }

    double product() const
    {
        double p = 1.0;
        for (size_t i = 0; i < N; ++i)
            p *= 2.0 * m_axes[i].Length();
        return p;
    }

    double radiusAlong(const V& direction) const
    {
        double r = 0.0;
        for (size_t i = 0; i < N; ++i)
            r += std::fabs(m_axes[i] * direction);
        return r;
    }

    bool separates(const D& other, const V& d, const V& direction) const
    {
        return std::fabs(d * direction) > radiusAlong(direction) + other.radiusAlong(direction);
    }

    /// Unit directions of the axes; a short axis gets the direction across the others, so that a
    /// flat box still offers its normal as a separating direction.
    void directions(V (&out)[N]) const
    {
        size_t longCount = 0;
        for (size_t i = 0; i < N; ++i) {
            out[i] = m_axes[i];
            if (!isShort(m_axes[i])) {
                out[i].normalize();
                ++longCount;
            }
        }
        if (longCount == N)
            return;
        // Fill the short ones from the long ones, or from the world axes when all are short.
        V basis[N];
        size_t filled = 0;
        for (size_t i = 0; i < N; ++i)
            if (!isShort(m_axes[i]))
                basis[filled++] = out[i];
        if (filled == 0)
            basis[filled++] = worldAxis(0);
        while (filled < N) {
            V next;
            if constexpr (N == 2) {
                next = basis[0].perpendicular();
            } else {
                next = filled == 1 ? basis[0].perpendicular() : CrossProduct(basis[0], basis[1]);
            }
            next.normalize();
            basis[filled++] = next;
        }
        size_t k = 0;
        for (size_t i = 0; i < N; ++i)
            if (!isShort(m_axes[i]))
                ++k;
        for (size_t i = 0; i < N; ++i)
            if (isShort(m_axes[i]))
                out[i] = basis[k++];
    }

    static V worldAxis(size_t k)
    {
        V v;
        for (size_t i = 0; i < N; ++i)
            v[i] = i == k ? 1.0 : 0.0;
        return v;
    }

    P m_center;
    V m_axes[N];
};

}  // namespace qel_detail
