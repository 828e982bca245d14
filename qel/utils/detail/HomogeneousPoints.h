#pragma once

#include <cmath>
#include <cstddef>

namespace qel_detail {

/// count homogeneous points of stride doubles with finite coordinates and, when rational, a
/// positive weight (the last double of each point): what a NURBS object may hold after an edit.
inline bool isSoundHomogeneous(double const* x, std::size_t count, std::size_t stride, bool rational)
{
    if (!x)
        return false;
    for (std::size_t i = 0; i < count * stride; ++i)
        if (!std::isfinite(x[i]))
            return false;
    if (rational)
        for (std::size_t i = 0; i < count; ++i)
            if (!(x[i * stride + stride - 1] > 0.0))
                return false;
    return true;
}

} // namespace qel_detail
