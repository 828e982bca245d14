#pragma once

#include <cstddef>

namespace qel_detail {

/// Branch-free binary search over [lo, hi) for the first knot that is not `before` t: the range
/// shrinks to one candidate, whose test decides between it and the next index. A random parameter
/// then costs no mispredicted jumps. Gives hi when every knot is before t.
template <class Before>
inline size_t firstNotBefore(const double* knots, size_t lo, size_t hi, Before before)
{
    if (lo >= hi)
        return hi;
    const double* base = knots + lo;
    size_t length = hi - lo;
    while (length > 1) {
        const size_t half = length / 2;
        base = before(base[half]) ? base + half : base;
        length -= half;
    }
    return static_cast<size_t>(base - knots) + (before(*base) ? 1 : 0);
}

} // namespace qel_detail
