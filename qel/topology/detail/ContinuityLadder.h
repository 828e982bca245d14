#pragma once

#include "qel/math/Unset.h"
#include "qel/geometry/Deviation.h"

namespace qel_detail {

/// A deviation equal to its tolerance passes; an unset one never does.
inline bool withinTolerance(double deviation, double tolerance)
{
    return deviation != QEL_UNSET && deviation <= tolerance;
}

/// The highest level up to `level` at which two points still join under the G0 to G4 tolerances:
/// -1 when they are apart, else the level below the first deviation beyond its tolerance. fromG1
/// takes G0 as known to hold; surface points pass the direction their G2 to G4 are measured along.
template <class Point, class... Direction>
int continuityLadder(Point const& p, Point const& q, int level, double const (&tolerances)[5], bool fromG1,
                     Direction const&... direction)
{
    if (!fromG1 && !withinTolerance(QEL_Deviation::G0(p, q), tolerances[0]))
        return -1;
    if (level > 0 && !withinTolerance(QEL_Deviation::G1(p, q), tolerances[1]))
        return 0;
    if (level > 1 && !withinTolerance(QEL_Deviation::G2(p, q, direction...), tolerances[2]))
        return 1;
    if (level > 2 && !withinTolerance(QEL_Deviation::G3(p, q, direction...), tolerances[3]))
        return 2;
    if (level > 3 && !withinTolerance(QEL_Deviation::G4(p, q, direction...), tolerances[4]))
        return 3;
    return level;
}

} // namespace qel_detail
