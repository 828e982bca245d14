#pragma once

#include <cmath>

#include "qel/geometry/Curve3d.h"
#include "qel/math/Interval.h"

namespace qel_detail {

/// The march of a projection along curve from the start of its domain: a clone trimmed to the rest
/// of the domain is handed to make(clone, atStart), which builds the piece over one target and
/// answers the end of its domain, or NaN when no valid piece comes. The march stops there, when a
/// trim fails, or when a piece does not advance. Every piece spans at least a hundredth of what is
/// left, so the bound on the rounds is generous.
template <class Make>
void marchPieces(QEL_Curve3d_ptr const& curve, Make const& make)
{
    if (curve.IsNull() || !curve->isValid())
        return;
    const QEL_Interval domain = curve->getDomain();
    if (!domain.isIncreasing())
        return;
    double p = domain.getMin();
    for (int round = 0; round < 1000 && p < domain.getMax(); ++round) {
        QEL_Curve3d_ptr piece(curve->clone());
        if (piece.IsNull() || !piece->trim(QEL_Interval(p, domain.getMax())))
            return;
        const double end = make(piece, p == domain.getMin());
        if (!(end > p))
            return;
        p = end;
    }
}

} // namespace qel_detail
