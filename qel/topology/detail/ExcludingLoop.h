#pragma once

#include <cstddef>

#include "qel/math/2dPoint.h"
#include "qel/utils/PolylineUtils.h"

namespace qel_detail {

/// One step of the excluding-loop query: the winding test of the point against loop L's polygon
/// (any vertex list the polyline utilities take; null when it could not be made). True when the
/// loop decides the point: index becomes L (outside the outer loop, inside a hole, or on the loop
/// with onLoop raised) or (size_t)-2 (no polygon, no winding number); false leaves both alone.
template <class Polygon>
bool decideByLoop(Polygon const* polygon, std::size_t loop, QEL_2dPoint const& point, double tolerance,
                  std::size_t& index, bool& onLoop)
{
    constexpr std::size_t UNDECIDED = static_cast<std::size_t>(-2);
    if (polygon == nullptr) {
        index = UNDECIDED;
        return true;
    }
    int vertex = 0;
    const int w = QEL_PolylineUtils::computeWindingNumber(*polygon, point, vertex, tolerance);
    if (w == QEL_PolylineUtils::NO_RESULT) {
        index = UNDECIDED;
        return true;
    }
    if (w == QEL_PolylineUtils::ON_POLYGON) {
        index = loop;
        onLoop = true;
        return true;
    }
    // Outside the outer loop, or inside a hole.
    if ((loop == 0) == (w == 0)) {
        index = loop;
        return true;
    }
    return false;
}

} // namespace qel_detail
