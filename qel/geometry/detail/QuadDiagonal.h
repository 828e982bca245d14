#pragma once

#include "qel/math/3dPoint.h"

namespace qel_detail {

/// The one rule by which a quad (A, B, C, D) is split into two triangles: along its shorter
/// diagonal, along B-D on a tie. Every query that splits quads asks this, so they agree.
inline bool cutsAlongBD(const QEL_3dPoint& A, const QEL_3dPoint& B, const QEL_3dPoint& C, const QEL_3dPoint& D)
{
    return DistSqr(D, B) <= DistSqr(C, A);
}

} // namespace qel_detail
