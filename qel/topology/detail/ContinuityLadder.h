#pragma once

#include "qel/math/Unset.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Deviation.h"

namespace qel_detail {

// The highest level up to `level` at which two curve points still join under the G0 to G4
// tolerances: -1 when they are apart, else the level below the first deviation beyond its
// tolerance. A deviation equal to its tolerance passes; an unset one never does.
inline int curveContinuityLadder(QEL_Curve3dPoint const& p, QEL_Curve3dPoint const& q, int level,
                                 double const (&tolerances)[5])
{
    auto passes = [](double deviation, double tolerance) {
        return deviation != QEL_UNSET && deviation <= tolerance;
    };
    if (!passes(QEL_Deviation::G0(p, q), tolerances[0]))
        return -1;
    if (level > 0 && !passes(QEL_Deviation::G1(p, q), tolerances[1]))
        return 0;
    if (level > 1 && !passes(QEL_Deviation::G2(p, q), tolerances[2]))
        return 1;
    if (level > 2 && !passes(QEL_Deviation::G3(p, q), tolerances[3]))
        return 2;
    if (level > 3 && !passes(QEL_Deviation::G4(p, q), tolerances[4]))
        return 3;
    return level;
}

} // namespace qel_detail
