#pragma once

// A parameter range: two doubles that keep the order in which they were given, so a range can
// run backwards. Not valid (unset) as soon as one end is the unset value.

#include "qel/foundation/List.h"
#include "qel/math/Unset.h"

#include <cmath>
#include <cstddef>

/// A parameter range: two ends kept in the order given, so that a range can run backwards; not
/// valid (unset) as soon as one end is the unset value.
class QEL_Interval {
public:
    /// The range [0, 1].
    static const QEL_Interval Unit;

    /// The unset (not valid) interval, or the range from a to b in that order.
    ///@{
    constexpr QEL_Interval() : m_first(QEL_UNSET), m_second(QEL_UNSET) {}
    constexpr QEL_Interval(double a, double b) : m_first(a), m_second(b) {}
    ///@}

    /// Exact comparison of both ends in order: [0, 1] and [1, 0] differ.
    ///@{
    bool operator==(const QEL_Interval& other) const { return m_first == other.m_first && m_second == other.m_second; }
    bool operator!=(const QEL_Interval& other) const { return !(*this == other); }
    ///@}

    /// The first end for 0, the second for every other index.
    double& operator[](std::size_t i) { return i == 0 ? m_first : m_second; }
    /// The unset value for an index above 1.
    double operator[](std::size_t i) const { return i == 0 ? m_first : (i == 1 ? m_second : QEL_UNSET); }

    /// Sets the ends in the given order.
    void setLimits(double a, double b)
    {
        m_first = a;
        m_second = b;
    }
    /// Makes the interval unset.
    void reset() { m_first = m_second = QEL_UNSET; }
    /// Exchanges the ends, reversing the orientation.
    void swapLimits();
    /// The mirror image under t -> -t, orientation kept: [a, b] becomes [-b, -a].
    void revert();

    /// Valid: neither end is the unset value. Increasing, decreasing and collapsed (both ends equal)
    /// are false for an interval that is not valid.
    ///@{
    bool isValid() const { return m_first != QEL_UNSET && m_second != QEL_UNSET; }
    bool isIncreasing() const { return isValid() && m_second > m_first; }
    bool isDecreasing() const { return isValid() && m_first > m_second; }
    bool isCollapsed() const { return isValid() && m_first == m_second; }
    ///@}

    /// The smaller and the larger end. No validity test: for an invalid interval the first and the
    /// second end.
    ///@{
    double getMin() const { return isDecreasing() ? m_second : m_first; }
    double getMax() const { return isDecreasing() ? m_first : m_second; }
    ///@}
    /// The length |second - first| and the middle; the unset value when not valid.
    ///@{
    double getLength() const { return isValid() ? std::fabs(m_first - m_second) : QEL_UNSET; }
    double getMid() const { return isValid() ? (m_first + m_second) * 0.5 : QEL_UNSET; }
    ///@}
    /// Signed: second minus first; 0 when not valid.
    double getDiagonal() const { return isValid() ? m_second - m_first : 0.0; }

    /// Closed test widened by tol on both sides (a negative tol narrows it); false when not valid
    /// or t is unset.
    bool contains(double t, double tol) const
    {
        if (!isValid() || t == QEL_UNSET)
            return false;
        return getMin() - tol <= t && t <= getMax() + tol;
    }
    /// Whether t lies in the closed (open: the interior of the) interval; false when not valid or
    /// t is unset.
    bool contains(double t, bool open = false) const
    {
        if (!isValid() || t == QEL_UNSET)
            return false;
        return open ? (getMin() < t && t < getMax()) : (getMin() <= t && t <= getMax());
    }
    /// Whether both ends of other lie in this closed (open: in the interior of this) interval.
    bool contains(const QEL_Interval& other, bool open = false) const
    {
        return contains(other.m_first, open) && contains(other.m_second, open);
    }
    /// Whether t + k * period lies in the interval for some integer k.
    bool containsModulo(double t, double period, bool open = false) const;

    /// Grows the interval to contain v; whether it changed.
    bool expandBy(double v);
    /// A null pointer changes nothing.
    bool expandBy(const double* v) { return v != nullptr && expandBy(*v); }

    /// Clips this interval to other, keeping this one's orientation; whether the result has
    /// positive length. False, unchanged, when this interval's ends are equal (an unset one
    /// included); true, unchanged, when other's ends are equal.
    bool intersect(const QEL_Interval& other);
    /// The result of intersect on a copy: false for intervals that only touch.
    bool isIntersecting(const QEL_Interval& other) const
    {
        QEL_Interval copy(*this);
        return copy.intersect(other);
    }
    /// Ends compared in their stored order.
    bool isEqual(const QEL_Interval& other, double tol) const
    {
        return std::fabs(m_first - other.m_first) <= tol && std::fabs(m_second - other.m_second) <= tol;
    }

    /// Clamps t into [min, max].
    void ropeValue(double& t) const
    {
        if (t < getMin())
            t = getMin();
        else if (t > getMax())
            t = getMax();
    }

    /// The u with t = (1 - u) first + u second, in the stored direction; the unset value when not
    /// valid or t is unset; for a collapsed interval the value of its ends.
    double getBarycentricCoordinateOf(double t) const
    {
        if (!isValid() || t == QEL_UNSET)
            return QEL_UNSET;
        if (m_first == m_second)
            return m_first;
        if (t == m_first)
            return 0.0;
        if (t == m_second)
            return 1.0;
        return (t - m_first) / (m_second - m_first);
    }
    /// The coordinates of both ends of range, each as getBarycentricCoordinateOf.
    QEL_Interval getBarycentricCoordinatesOf(const QEL_Interval& range) const
    {
        const QEL_Interval& r = range;
        return QEL_Interval(getBarycentricCoordinateOf(r[0]), getBarycentricCoordinateOf(r[1]));
    }
    /// The value (1 - u) first + u second, and the values at both coordinates of coords; the unset
    /// value when not valid or u is unset. No clamping: u outside [0, 1] extrapolates.
    ///@{
    double getValueAtBarycentricCoordinate(double u) const
    {
        if (!isValid() || u == QEL_UNSET)
            return QEL_UNSET;
        return (1.0 - u) * m_first + u * m_second;
    }
    QEL_Interval getValuesAtBarycentricCoordinates(const QEL_Interval& coords) const
    {
        const QEL_Interval& c = coords;
        return QEL_Interval(getValueAtBarycentricCoordinate(c[0]), getValueAtBarycentricCoordinate(c[1]));
    }
    ///@}

    /// t shifted by a whole number of lengths into [min, min + length); t unchanged when the
    /// interval has no positive finite length or t is not finite.
    double getPrincipalValueOf(double t) const;

private:
    double m_first;
    double m_second;
};

inline constexpr QEL_Interval QEL_Interval::Unit{0.0, 1.0};

QEL_DECLARE_LIST(QEL_Interval)
