#include "qel/nurbs/KnotVector.h"

#include "qel/math/Unset.h"
#include "qel/nurbs/detail/KnotSearch.h"

#include <cmath>
#include <cstring>

// Knot searches and basis functions. These run on every evaluation: binary searches, no
// allocation except the one-time growth of the scratch buffer for derivatives.

using qel_detail::firstNotBefore;

size_t QEL_KnotVector::firstAbove(double t, size_t lo, size_t hi) const
{
    return firstNotBefore(m_knots, lo, hi, [t](double knot) { return knot <= t; });
}

size_t QEL_KnotVector::firstNotBelow(double t, size_t lo, size_t hi) const
{
    return firstNotBefore(m_knots, lo, hi, [t](double knot) { return knot < t; });
}

size_t QEL_KnotVector::nextKnotIndexIn(double t, size_t lo, size_t hi) const
{
    if (!(m_knots[lo] <= t && t < m_knots[hi]))
        return NO_INDEX;
    return firstAbove(t, lo + 1, hi);
}

size_t QEL_KnotVector::prevKnotIndexIn(double t, size_t lo, size_t hi) const
{
    if (!(m_knots[lo] < t && t <= m_knots[hi]))
        return NO_INDEX;
    return firstNotBelow(t, lo, hi) - 1;
}

size_t QEL_KnotVector::getNextKnotIndex(double t, bool allKnots) const
{
    if (!isUsable())
        return NO_INDEX;
    return allKnots ? nextKnotIndexIn(t, 0, lastIndex()) : nextKnotIndexIn(t, m_degree - 1, m_count - 1);
}

size_t QEL_KnotVector::getPrevKnotIndex(double t, bool allKnots) const
{
    if (!isUsable())
        return NO_INDEX;
    return allKnots ? prevKnotIndexIn(t, 0, lastIndex()) : prevKnotIndexIn(t, m_degree - 1, m_count - 1);
}

size_t QEL_KnotVector::getKnotIndex(double t) const
{
    if (!isUsable())
        return NO_INDEX;
    const size_t p = m_degree;
    const size_t n = m_count;
    const double start = m_knots[p - 1];
    const double end = m_knots[n - 1];
    if (t == start)
        return p - 1;
    if (t == end)
        return n - 1;
    if (!(start < t && t < end))
        return NO_INDEX;
    // Candidates are the domain start, the last index of every inner run and the domain end;
    // the nearest wins, the lower index on a tie.
    const size_t above = firstAbove(t, p, n - 1);
    size_t lower = above - 1;
    if (m_knots[lower] == start)
        lower = p - 1;
    size_t upper = above;
    while (upper < n - 1 && m_knots[upper + 1] == m_knots[above])
        ++upper;
    return m_knots[upper] - t < t - m_knots[lower] ? upper : lower;
}

bool QEL_KnotVector::evaluateNurbsBasis(double t, size_t& span, double* table, QEL_LimitSide side) const
{
    if (!isUsable() || !table || std::isnan(t) || t == QEL_UNSET)
        return false;
    const size_t p = m_degree;
    const size_t n = m_count;
    const double* k = m_knots;
    const size_t width = p + 1;
    std::memset(table, 0, width * width * sizeof(double));
    table[width * width - 1] = 1.0;

    size_t s;
    if (t <= k[p - 1])
        s = p;
    else if (t >= k[n - 1])
        s = n - 1;
    else if (side == QEL_LIMIT_FROM_BELOW)
        s = firstNotBelow(t, p, n - 1);
    else
        s = firstAbove(t, p, n - 1);
    span = s;

    // Row r holds N(s-p+c, p-r) in columns c = r .. p; u(x) = k[x-1].
    for (size_t j = 1; j <= p; ++j) {
        const size_t r = p - j;
        const double* lower = table + (r + 1) * width;
        double* row = table + r * width;
        for (size_t c = r; c <= p; ++c) {
            const size_t i = s - p + c;
            double value = 0.0;
            // First term: N(i, j-1) is zero for the leftmost function of the row.
            if (c > r) {
                const double a = k[i - 1];
                const double d = k[i + j - 1] - a;
                if (d != 0.0)
                    value = (t - a) / d * lower[c];
            }
            // Second term: N(i+1, j-1) does not exist for the rightmost function.
            if (c < p) {
                const double b = k[i + j];
                const double d = b - k[i];
                if (d != 0.0)
                    value += (b - t) / d * lower[c + 1];
            }
            row[c] = value;
        }
    }
    return true;
}

bool QEL_KnotVector::evaluateNurbsBasisDerivatives(size_t order, size_t span, double* table) const
{
    if (!isUsable() || !table)
        return false;
    const size_t p = m_degree;
    if (order > p || span < p || span > m_count - 1)
        return false;
    if (order == 0)
        return true;
    const size_t d = order;
    if (!allocateTempCapacity((2 * p - d + 3) * d / 2))
        return false;

    // Group g holds 1 / (u(i+p-g) - u(i)) for columns c = g .. p, i = span - p + c; knot indices
    // beyond the stored array use its end knots.
    const size_t last = lastIndex();
    auto u = [&](size_t x) { return x == 0 ? m_knots[0] : (x - 1 > last ? m_knots[last] : m_knots[x - 1]); };
    double* groups[MAX_DEGREE];
    double* next = m_temp;
    for (size_t g = 0; g < d; ++g) {
        groups[g] = next - g; // indexed by column
        for (size_t c = g; c <= p; ++c) {
            const size_t i = span - p + c;
            const double difference = u(i + p - g) - u(i);
            next[c - g] = difference != 0.0 ? 1.0 / difference : 0.0;
        }
        next += p + 1 - g;
    }

    const size_t width = p + 1;
    for (size_t level = 1; level <= d; ++level) {
        for (size_t g = 0; g + level <= d; ++g) {
            double* row = table + (level + g) * width;
            const double* r = groups[g];
            for (size_t c = g; c < p; ++c)
                row[c] = r[c] * row[c] - r[c + 1] * row[c + 1];
            row[p] = r[p] * row[p];
        }
    }
    double factor = 1.0;
    for (size_t k = 1; k <= d; ++k) {
        factor *= static_cast<double>(p - k + 1);
        double* row = table + k * width;
        for (size_t c = 0; c <= p; ++c)
            row[c] *= factor;
    }
    return true;
}
