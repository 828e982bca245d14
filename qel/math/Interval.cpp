#include "qel/math/Interval.h"

#include <utility>

void QEL_Interval::swapLimits() { std::swap(m_first, m_second); }

void QEL_Interval::revert()
{
    const double first = m_first;
    m_first = -m_second;
    m_second = -first;
}

bool QEL_Interval::containsModulo(double t, double period, bool open) const
{
    if (!isValid() || t == QEL_UNSET || period == QEL_UNSET || period == 0.0 || std::isnan(period))
        return false;
    // Only k = 0 gives a number when a shift is infinite.
    if (!std::isfinite(t) || !std::isfinite(period))
        return contains(t, open);
    // The smallest representative at or above the minimum, and its neighbours against rounding
    // and the open test at the minimum itself: larger ones lie further above the maximum.
    const double p = std::fabs(period);
    const double k0 = std::ceil((getMin() - t) / p);
    for (int j = -1; j <= 1; ++j) {
        if (contains(t + (k0 + j) * p, open))
            return true;
    }
    return false;
}

bool QEL_Interval::expandBy(double v)
{
    // NaN would take an unset interval's place and then never be replaced.
    if (v == QEL_UNSET || std::isnan(v))
        return false;
    if (!isValid()) {
        m_first = m_second = v;
        return true;
    }
    if (isDecreasing()) {
        if (m_second > v)
            m_second = v;
        else if (v > m_first)
            m_first = v;
        else
            return false;
        return true;
    }
    if (m_first > v)
        m_first = v;
    else if (v > m_second)
        m_second = v;
    else
        return false;
    return true;
}

bool QEL_Interval::intersect(const QEL_Interval& other)
{
    if (m_first == m_second)
        return false;
    if (other.m_first == other.m_second)
        return true;
    const double otherMin = other.getMin();
    const double otherMax = other.getMax();
    if (isIncreasing()) {
        m_first = m_first > otherMin ? m_first : otherMin;
        m_second = m_second < otherMax ? m_second : otherMax;
        return m_second > m_first;
    }
    m_second = m_second > otherMin ? m_second : otherMin;
    m_first = m_first < otherMax ? m_first : otherMax;
    return m_first > m_second;
}

double QEL_Interval::getPrincipalValueOf(double t) const
{
    const double length = getLength();
    if (!isValid() || !(length > 0.0) || !std::isfinite(length) || !std::isfinite(t))
        return t;
    const double m = getMin();
    // k is the largest whole number with m + k L <= t. Floor division gives it up to rounding;
    // one step either way settles it under the same comparisons.
    double k = std::floor((t - m) / length);
    if (!std::isfinite(k))
        return t;
    if (m + (k + 1.0) * length <= t)
        k += 1.0;
    else if (m + k * length > t)
        k -= 1.0;
    if (k == 0.0)
        return t;
    return t - k * length;
}

QEL_IMPLEMENT_LIST(QEL_Interval)
