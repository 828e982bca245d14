#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

namespace qel_detail {

/// The mark of a counter (or a face's vertex count) that has to be recounted before it is read.
constexpr std::size_t kMeshStale = static_cast<std::size_t>(-2);

/// Counters are adjusted by the change an edit makes; a stale one is left for the recount.
///@{
inline void meshCountUp(std::size_t& counter)
{
    if (counter != kMeshStale)
        ++counter;
}
inline void meshCountDown(std::size_t& counter)
{
    if (counter != kMeshStale && counter != 0)
        --counter;
}
inline void meshCountAdd(std::size_t& counter, std::size_t n)
{
    if (counter != kMeshStale)
        counter += n;
}
///@}

/// The next generation of a stamp; it wraps to 0 instead of overflowing, and never reaches the
/// -1 of an empty handle.
inline void nextMeshStamp(int& stamp)
{
    stamp = stamp == std::numeric_limits<int>::max() ? 0 : stamp + 1;
}

/// A double rounded to the nearest float; beyond the float range the signed infinity.
inline float nearestFloat(double d)
{
    // Values from here on round to infinity.
    static const double limit = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (std::isnan(d))
        return std::numeric_limits<float>::quiet_NaN();
    if (d >= limit)
        return std::numeric_limits<float>::infinity();
    if (d <= -limit)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

} // namespace qel_detail
