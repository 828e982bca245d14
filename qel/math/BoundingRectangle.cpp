#include "qel/math/BoundingRectangle.h"

#include "qel/math/Line.h"

#include <algorithm>

// The half width of the rectangle across the line against the distance of the line from the
// centre.
bool QEL_BoundingRectangle::isHitBy(const QEL_Line2d& line) const
{
    if (!line.isValid() || !isValid())
        return contains(line.getOrigin(), false);
    const QEL_Line2d throughCenter(m_center, line.getDirection());
    const double halfWidth =
        std::max(throughCenter.getDistanceTo(getCorner(0)), throughCenter.getDistanceTo(getCorner(1)));
    return halfWidth >= throughCenter.getDistanceTo(line.getOrigin());
}
