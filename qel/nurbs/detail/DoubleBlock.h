#pragma once

#include "qel/foundation/detail/AllocationFailure.h"
#include "qel/math/Unset.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qel_detail {

/// Grows a malloc'ed block of doubles to at least `capacity`, keeping its contents and filling new
/// slots with `fill`. On failure the block is left as it was and false is returned. Free with
/// std::free.
inline bool growDoubleBlock(double*& block, size_t& currentCapacity, size_t capacity, double fill = QEL_UNSET)
{
    if (block && currentCapacity >= capacity)
        return true;
    if (capacity == 0 || capacity > SIZE_MAX / sizeof(double))
        return false;
    const size_t old = block ? currentCapacity : 0;
    if (allocationMustFail())
        return false;
    double* grown = static_cast<double*>(std::realloc(block, capacity * sizeof(double)));
    if (!grown)
        return false;
    for (size_t i = old; i < capacity; ++i)
        grown[i] = fill;
    block = grown;
    currentCapacity = capacity;
    return true;
}

/// 1.0 into the weight slot (the last of every stride doubles, counted from the block's start) of
/// the slots from `from` to `capacity`.
inline void fillWeightSlots(double* block, size_t from, size_t capacity, size_t stride)
{
    if (stride == 0)
        return;
    for (size_t i = from + (stride - 1 - from % stride); i < capacity; i += stride)
        block[i] = 1.0;
}

/// A fresh block of count doubles for contents the caller writes in full at once, so not filled;
/// null when no memory can be had. Free with std::free.
inline double* newDoubleBlock(size_t count)
{
    if (count == 0 || count > SIZE_MAX / sizeof(double) || allocationMustFail())
        return nullptr;
    return static_cast<double*>(std::malloc(count * sizeof(double)));
}

/// Whether each of the count doubles from values on is finite: control points and weights of NURBS
/// geometry must be, or every evaluation gives NaN or infinity.
inline bool finiteDoubles(double const* values, size_t count)
{
    // Every validity test runs this, so it reads the exponent bits without a branch per value:
    // adding one to an exponent of all ones (infinity, NaN) carries into the sign bit.
    constexpr uint64_t exponent = 0x7ff0000000000000ull, one = 0x0010000000000000ull;
    uint64_t a = 0, b = 0, c = 0, d = 0;
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint64_t x[4];
        std::memcpy(x, values + i, sizeof x);
        a |= (x[0] & exponent) + one;
        b |= (x[1] & exponent) + one;
        c |= (x[2] & exponent) + one;
        d |= (x[3] & exponent) + one;
    }
    for (; i < count; ++i) {
        uint64_t x;
        std::memcpy(&x, values + i, sizeof x);
        a |= (x & exponent) + one;
    }
    return ((a | b | c | d) >> 63) == 0;
}

/// Whether scale times each of the count doubles from values on is finite.
inline bool finiteScaledDoubles(double const* values, size_t count, double scale)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(scale * values[i]))
            return false;
    return true;
}

/// Whether scaleFinite would accept these values and scale: every product finite, unset values
/// excepted.
inline bool canScaleFinite(double const* values, size_t count, double scale)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(scale * values[i]) && values[i] != QEL_UNSET && values[i] != QEL_UNSET_NEGATIVE)
            return false;
    return true;
}

/// Multiplies each of the count doubles from values on by scale; false, with nothing changed, when
/// a product is not finite. The unset value of a point not yet given stays unset where its product
/// would overflow.
inline bool scaleFinite(double* values, size_t count, double scale)
{
    if (!canScaleFinite(values, count, scale))
        return false;
    for (size_t i = 0; i < count; ++i)
        if (std::isfinite(scale * values[i]))
            values[i] *= scale;
    return true;
}

/// The range [lo, hi] of coordinate c over count homogeneous points of the given stride (weight
/// last when rational).
inline void homogeneousRange(double const* points, size_t count, size_t dimension, size_t stride, bool rational,
                             size_t c, double& lo, double& hi)
{
    lo = HUGE_VAL;
    hi = -HUGE_VAL;
    for (size_t i = 0; i < count; ++i) {
        double const* q = points + i * stride;
        const double x = rational ? q[c] / q[dimension] : q[c];
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
}

} // namespace qel_detail
