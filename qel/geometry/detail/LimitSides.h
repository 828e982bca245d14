#pragma once

#include <cmath>

#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/Interval.h"

namespace qel_detail {

/// The limit side from which t can be approached: at the start of the domain (t within the snap
/// tolerance of it, where evaluation snaps onto it) only from above, at its end only from below.
/// Elsewhere, outside the domain included, the side stays as given. On a domain no longer than
/// the tolerance the start decides, as evaluation snaps to it first.
inline QEL_LimitSide sideWithinDomain(double t, QEL_Interval const& domain, double snap, QEL_LimitSide side)
{
    if (!domain.isValid() || !std::isfinite(t))
        return side;
    const double s = snap > 0.0 && std::isfinite(snap) ? snap : 0.0;
    if (std::fabs(t - domain.getMin()) <= s)
        return QEL_LIMIT_FROM_ABOVE;
    if (std::fabs(t - domain.getMax()) <= s)
        return QEL_LIMIT_FROM_BELOW;
    return side;
}

} // namespace qel_detail
