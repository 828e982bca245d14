#pragma once

#include <cstddef>

#include "qel/geometry/Surface3dPoint.h"

namespace qel_detail {

/// Fills a surface point record from an evaluator that writes the surface's partials up to a
/// depth into a buffer (evaluate(buffer, depth) -> bool); the record keeps at most four orders.
/// On failure the record is reset and the result is false.
template <class Evaluate>
bool fillSurfacePoint(std::size_t depth, QEL_Surface3dPoint& point, Evaluate evaluate)
{
    const std::size_t k = depth > 4 ? 4 : depth;
    double surface[3 * 15];
    if (!evaluate(surface, k)) {
        point.reset();
        return false;
    }
    point.setData(k, surface, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    return true;
}

} // namespace qel_detail
