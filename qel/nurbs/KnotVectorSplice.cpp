#include "qel/nurbs/KnotVector.h"

#include "qel/math/Unset.h"
#include "qel/nurbs/detail/DoubleBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

// Knots inserted where they belong without rebuilding the list: a single insertion costs the
// move of the knots above it, and a refinement can splice its knots one run after another.


namespace {

// A step isValid accepts: zero or at least the smallest normal double.
bool isFairStep(double a, double b)
{
    const double step = b - a;
    return step == 0.0 || step >= std::numeric_limits<double>::min();
}

} // namespace

bool QEL_KnotVector::reserveKnots(size_t capacity)
{
    if (m_knots && m_knotCapacity >= capacity)
        return true;
    // Half again as much as now, so that a run of single insertions seldom moves the block.
    const size_t spare = m_knots ? m_knotCapacity + m_knotCapacity / 2 : 0;
    return (spare > capacity && allocateKnotCapacity(spare)) || allocateKnotCapacity(capacity);
}

bool QEL_KnotVector::spliceKnots(size_t index, size_t copies, double t)
{
    if (!isUsable())
        return false;
    const size_t count = getKnotCount();
    if (index > count || copies > SIZE_MAX / 32 - count)
        return false;
    if (copies == 0)
        return true;
    const double* k = m_knots;
    if ((index > 0 && !(k[index - 1] <= t)) || (index < count && !(t <= k[index])))
        return false;
    const size_t size = count + copies;
    const size_t p = m_degree;
    // The knot at position i of the result, read before anything moves.
    auto at = [&](size_t i) { return i < index ? k[i] : i < index + copies ? t : k[i - copies]; };
    if (!(at(p) > at(0)) || !(at(size - 1) > at(size - 1 - p)))
        return false;
    // The stretches j .. j+p+1 with 1 <= j <= size-p-3 that hold a copy.
    if (size >= p + 4) {
        const size_t first = std::max<size_t>(1, index > p + 1 ? index - (p + 1) : 0);
        const size_t last = std::min(size - p - 3, index + copies - 1);
        for (size_t j = first; j <= last; ++j)
            if (!(at(j + p + 1) > at(j)))
                return false;
    }
    // Inside the range, with steps of zero or a normal size to both neighbours, t keeps a valid
    // vector valid. Decided before the storage may move.
    const bool kept = m_validKept && index > 0 && index < count && t != QEL_UNSET && t != QEL_UNSET_NEGATIVE &&
                      isFairStep(k[index - 1], t) && isFairStep(t, k[index]);
    if (!reserveKnots(size))
        return false;
    m_validKept = kept;
    std::memmove(m_knots + index + copies, m_knots + index, (count - index) * sizeof(double));
    std::fill(m_knots + index, m_knots + index + copies, t);
    m_count += copies;
    return true;
}

bool QEL_KnotVector::mergeKnots(const double* values, size_t count)
{
    if (!isUsable() || (count > 0 && !values))
        return false;
    if (count == 0)
        return true;
    const size_t p = m_degree;
    const size_t total = getKnotCount();
    if (count > SIZE_MAX / 32 - total)
        return false;
    const double* k = m_knots;
    const double lo = k[p - 1];
    const double hi = k[m_count - 1];
    // Ascending, strictly inside the domain, at most p equal ones and none on a knot: then every
    // stretch of p + 2 knots keeps two different values and both ends stay as they are.
    size_t run = 0;
    size_t j = p - 1;
    for (size_t i = 0; i < count; ++i) {
        const double v = values[i];
        if (!(lo < v && v < hi) || (i > 0 && !(values[i - 1] <= v)))
            return false;
        run = i > 0 && values[i - 1] == v ? run + 1 : 1;
        while (k[j] < v)
            ++j;
        if (run > p || k[j] == v)
            return false;
    }
    // The end checks of spliceKnots, on the knots that end up at p and p from the top.
    if (!(std::min(k[p], values[0]) > k[0]) || !(k[total - 1] > std::max(k[m_count - 2], values[count - 1])))
        return false;
    bool fair = true;
    for (size_t i = 0; i < count; ++i)
        fair = fair && values[i] != QEL_UNSET && values[i] != QEL_UNSET_NEGATIVE;
    if (!reserveKnots(total + count))
        return false;
    // From the top down, in place: the slot written is never below the knot still to be read.
    double* out = m_knots;
    size_t from = total;
    size_t to = total + count;
    for (size_t i = count; i-- > 0;) {
        const double v = values[i];
        while (out[from - 1] > v)
            out[--to] = out[--from];
        fair = fair && isFairStep(v, out[to]) && isFairStep(out[from - 1], v);
        out[--to] = v;
    }
    m_validKept = m_validKept && fair;
    m_count += count;
    return true;
}
