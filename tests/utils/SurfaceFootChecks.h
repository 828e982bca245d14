#pragma once

#include "qel/geometry/Surface3d.h"
#include "qel/math/Interval.h"

#include <gtest/gtest.h>

#include <string>

namespace dist_test {

// The distance from p falls into the ranges along neither parameter at uv (or along parameter
// only alone), from each side that lies in its range, faster than tol times the scene's size per
// unit of length along the surface.
inline void expectOneSidedStationary(QEL_Surface3d_ptr const& s, QEL_3dPoint const& p, QEL_2dPoint const& uv,
                                     QEL_Interval const& U, QEL_Interval const& V, double tol, std::string const& at,
                                     int only = -1)
{
    ASSERT_TRUE(U.contains(uv[0]) && V.contains(uv[1])) << at;
    QEL_Interval const* R[2] = {&U, &V};
    for (int dir = 0; dir < 2; ++dir)
        for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
            if (only >= 0 && dir != only)
                continue;
            const bool below = side == QEL_LIMIT_FROM_BELOW;
            if (below ? !(uv[dir] > R[dir]->getMin()) : !(uv[dir] < R[dir]->getMax()))
                continue;
            const QEL_LimitSide other =
                uv[1 - dir] >= R[1 - dir]->getMax() ? QEL_LIMIT_FROM_BELOW : QEL_LIMIT_FROM_ABOVE;
            QEL_3dPoint q;
            QEL_3dVector su, sv;
            ASSERT_TRUE(s->evalDeriv1At(uv[0], uv[1], q, su, sv, dir == 0 ? side : other, dir == 0 ? other : side))
                << at;
            QEL_3dVector const& D = dir == 0 ? su : sv;
            // A parameter that does not move the point (a pole) bounds nothing.
            if (D.Length() == 0.0)
                continue;
            const QEL_3dVector d = q - p;
            const double slope = (d * D) / (D.Length() * (QEL_3dVector(p[0], p[1], p[2]).Length() + d.Length()));
            EXPECT_LE(below ? slope : -slope, tol) << at << " dir " << dir << " below " << below;
        }
}

} // namespace dist_test
