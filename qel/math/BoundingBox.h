#pragma once

// Axis-aligned boxes of the plane and of space. An empty box (default, reset) holds the unset
// value in its minimum corner and the negated unset value in its maximum corner, so the first
// point expands both corners at once.

#include "qel/foundation/List.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"

class QEL_Plane;

namespace qel_detail {

/// What the boxes of both dimensions share; B is the box class, N the dimension.
template <class B, class P, class V, int N>
class AxisBox {
public:
    /// An empty box.
    AxisBox() { reset(); }
    /// The corners are stored as given; crossed corners make an empty box.
    AxisBox(const P& min, const P& max) : m_min(min), m_max(max) {}

    /// Exact comparison of both corners.
    ///@{
    bool operator==(const B& other) const { return m_min == other.m_min && m_max == other.m_max; }
    bool operator!=(const B& other) const { return !(*this == other); }
    ///@}

    /// Makes the box empty.
    void reset()
    {
        for (std::size_t c = 0; c < N; ++c) {
            m_min[c] = QEL_UNSET;
            m_max[c] = QEL_UNSET_NEGATIVE;
        }
    }

    /// The corners; the setters store a corner as given (crossed corners make an empty box).
    ///@{
    const P& getMinCorner() const { return m_min; }
    const P& getMaxCorner() const { return m_max; }
    void setMinCorner(const P& p) { m_min = p; }
    void setMaxCorner(const P& p) { m_max = p; }
    ///@}

    /// No corner coordinate is the unset value (the negated one is not tested).
    bool isValid() const
    {
        for (std::size_t c = 0; c < N; ++c) {
            if (m_min[c] == QEL_UNSET || m_max[c] == QEL_UNSET)
                return false;
        }
        return true;
    }
    /// Not valid, or the minimum corner above the maximum one in some coordinate.
    bool isEmpty() const
    {
        if (!isValid())
            return true;
        for (std::size_t c = 0; c < N; ++c) {
            if (m_min[c] > m_max[c])
                return true;
        }
        return false;
    }
    /// Valid and of zero width in at least one direction.
    bool isCollapsed() const
    {
        bool flags[N];
        return collapsedFlags(flags);
    }

    /// Coordinates that are unset (or NaN, which would stick in the corner) are skipped; whether a
    /// corner changed.
    bool expandBy(const P& p)
    {
        bool changed = false;
        for (std::size_t c = 0; c < N; ++c) {
            const double v = p[c];
            if (v == QEL_UNSET || std::isnan(v))
                continue;
            if (m_min[c] == QEL_UNSET || m_min[c] > v) {
                m_min[c] = v;
                changed = true;
            }
            if (m_max[c] == QEL_UNSET_NEGATIVE || v > m_max[c]) {
                m_max[c] = v;
                changed = true;
            }
        }
        return changed;
    }
    /// The first N values; a null pointer changes nothing.
    bool expandBy(const double* coordinates) { return coordinates != nullptr && expandBy(P(coordinates)); }
    /// Expands by both corners of other; whether a corner changed. An empty other box changes
    /// nothing and gives false.
    bool expandBy(const B& other)
    {
        if (other.isEmpty())
            return false;
        const bool minChanged = expandBy(other.m_min);
        const bool maxChanged = expandBy(other.m_max);
        return minChanged || maxChanged;
    }

    /// Whether p lies in the closed box widened by tol on every side (a negative tol narrows it);
    /// false for an empty box.
    bool contains(const P& p, double tol) const
    {
        if (isEmpty())
            return false;
        for (std::size_t c = 0; c < N; ++c) {
            if (!(m_min[c] - tol <= p[c] && p[c] <= m_max[c] + tol))
                return false;
        }
        return true;
    }
    /// Whether p lies in the closed (open: the interior of the) box; false for an empty box.
    bool contains(const P& p, bool open = false) const
    {
        if (isEmpty())
            return false;
        for (std::size_t c = 0; c < N; ++c) {
            if (open ? !(m_min[c] < p[c] && p[c] < m_max[c]) : !(m_min[c] <= p[c] && p[c] <= m_max[c]))
                return false;
        }
        return true;
    }
    /// Whether the other box lies in this closed (open: strictly inside this) box; false when this
    /// box is empty or the other not valid.
    bool includes(const B& other, bool open = false) const
    {
        if (isEmpty() || !other.isValid())
            return false;
        for (std::size_t c = 0; c < N; ++c) {
            const bool inside = open ? (other.m_min[c] > m_min[c] && m_max[c] > other.m_max[c])
                                     : (other.m_min[c] >= m_min[c] && m_max[c] >= other.m_max[c]);
            if (!inside)
                return false;
        }
        return true;
    }

    /// Clips this box to other. An empty other box leaves this one as it is and gives true;
    /// boxes that only touch give a collapsed box and true.
    bool intersect(const B& other)
    {
        if (isEmpty())
            return false;
        if (other.isEmpty())
            return true;
        for (std::size_t c = 0; c < N; ++c) {
            m_min[c] = m_min[c] > other.m_min[c] ? m_min[c] : other.m_min[c];
            m_max[c] = m_max[c] < other.m_max[c] ? m_max[c] : other.m_max[c];
        }
        return !isEmpty();
    }
    /// Whether the boxes overlap with a non-zero width in every direction (the result of
    /// intersect is not collapsed). False for boxes that only touch and when this box is empty; an
    /// empty other box, as in intersect, leaves this box as it is.
    bool isIntersecting(const B& other) const
    {
        B copy(self());
        return copy.intersect(other) && !copy.isCollapsed();
    }
    /// Not isIntersecting: true for boxes that only touch.
    bool isDisjunctTo(const B& other) const { return !isIntersecting(other); }
    /// Whether each corner lies within distance tol of the other box's corner.
    bool isEqual(const B& other, double tol) const
    {
        return m_min.DistSqr(other.m_min) <= tol * tol && m_max.DistSqr(other.m_max) <= tol * tol;
    }

    /// The unset point when empty.
    P getCenter() const { return isEmpty() ? P::Unset : (m_min + m_max) * 0.5; }
    /// The vector from the minimum to the maximum corner, without any test.
    V getDiagonal() const { return m_max - m_min; }
    /// The length of the diagonal; 0 for an empty box.
    double getDiagonalLength() const { return isEmpty() ? 0.0 : m_min.Dist(m_max); }

    /// Clamps p into the box when the box is valid.
    void ropePoint(P& p) const
    {
        if (!isValid())
            return;
        for (std::size_t c = 0; c < N; ++c) {
            if (p[c] < m_min[c])
                p[c] = m_min[c];
            else if (p[c] > m_max[c])
                p[c] = m_max[c];
        }
    }

    /// Scales the box about its centre; false (unchanged) when not valid or f is negative or NaN.
    bool scaleDiagonal(double f)
    {
        if (!isValid() || !(f >= 0))
            return false;
        if (f == 1)
            return true;
        const P centre = getCenter();
        if (f == 0) {
            m_min = m_max = centre;
            return true;
        }
        const V d = getDiagonal() * (f * 0.5);
        m_min = centre - d;
        m_max = centre + d;
        return true;
    }

protected:
    const B& self() const { return static_cast<const B&>(*this); }

    /// False when not valid (flags untouched); otherwise each flag tells min == max in its
    /// coordinate, and the result whether any is set.
    bool collapsedFlags(bool* flags) const
    {
        if (!isValid())
            return false;
        bool any = false;
        for (std::size_t c = 0; c < N; ++c) {
            flags[c] = m_min[c] == m_max[c];
            any = any || flags[c];
        }
        return any;
    }
    /// The product of the extents; 0 when not valid, empty or collapsed.
    double measure() const
    {
        if (isEmpty() || isCollapsed())
            return 0.0;
        double product = m_max[0] - m_min[0];
        for (std::size_t c = 1; c < N; ++c)
            product *= m_max[c] - m_min[c];
        return product;
    }

    P m_min;
    P m_max;
};

} // namespace qel_detail

/// An axis-aligned box of the plane (parameter domains, trim curve bounds): the minimum and the
/// maximum corner, empty by default.
class QEL_BoundingBox2d : public qel_detail::AxisBox<QEL_BoundingBox2d, QEL_2dPoint, QEL_2dVector, 2> {
    using Base = qel_detail::AxisBox<QEL_BoundingBox2d, QEL_2dPoint, QEL_2dVector, 2>;

public:
    using Base::Base;
    /// An empty box.
    QEL_BoundingBox2d() = default;
    /// Minimum (x[0], y[0]), maximum (x[1], y[1]), without ordering.
    QEL_BoundingBox2d(const QEL_Interval& x, const QEL_Interval& y) : Base(QEL_2dPoint(x[0], y[0]), QEL_2dPoint(x[1], y[1])) {}

    using Base::isCollapsed;
    /// As isCollapsed, with one flag per coordinate telling zero width in it; false, flags untouched,
    /// for a box that is not valid.
    bool isCollapsed(bool& x, bool& y) const;
    /// Corners counterclockwise from the maximum corner; the unset point for an index outside 0..3.
    QEL_2dPoint getCorner(int i) const;
    /// The area; 0 for a box that is not valid, empty or collapsed.
    double getArea() const { return measure(); }
    /// The extent of coordinate i (0 or 1) as an interval; a reset interval otherwise.
    QEL_Interval getDomain(size_t i) const;
};

/// An axis-aligned box of space: the minimum and the maximum corner, empty by default.
class QEL_BoundingBox3d : public qel_detail::AxisBox<QEL_BoundingBox3d, QEL_3dPoint, QEL_3dVector, 3> {
    using Base = qel_detail::AxisBox<QEL_BoundingBox3d, QEL_3dPoint, QEL_3dVector, 3>;

public:
    using Base::Base;
    /// An empty box.
    QEL_BoundingBox3d() = default;

    using Base::isCollapsed;
    /// As isCollapsed, with one flag per coordinate telling zero width in it; false, flags untouched,
    /// for a box that is not valid.
    bool isCollapsed(bool& x, bool& y, bool& z) const;
    /// The top face (z = max) counterclockwise from the maximum corner, then the bottom face in the
    /// same order; the unset point for an index outside 0..7.
    QEL_3dPoint getCorner(int i) const;
    /// The volume; 0 for a box that is not valid, empty or collapsed.
    double getVolume() const { return measure(); }
    /// Whether the boxes overlap with a non-zero width in every direction (see the box form).
    using Base::isIntersecting;
    /// Whether the plane passes through the box; false for an empty box or an invalid plane.
    bool isIntersecting(const QEL_Plane& plane) const;
};

QEL_DECLARE_LIST(QEL_BoundingBox2d)
QEL_DECLARE_LIST(QEL_BoundingBox3d)
