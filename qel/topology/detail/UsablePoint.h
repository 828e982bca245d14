#pragma once

#include <cmath>

#include "qel/math/Unset.h"

namespace qel_detail {

/// Both coordinates of a 2D point or vector set and finite.
template <class T>
bool isUsable2d(T const& p)
{
    return !isUnset(p[0]) && !isUnset(p[1]) && std::isfinite(p[0]) && std::isfinite(p[1]);
}

} // namespace qel_detail
