#pragma once

#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace surface_test {

inline double distance(double a, double b) { return std::fabs(a - b); }
inline double distance(QEL_2dPoint const& a, QEL_2dPoint const& b) { return a.Dist(b); }
inline double distance(QEL_3dPoint const& a, QEL_3dPoint const& b) { return a.Dist(b); }

// a and b, surfaces of interface I, agree on a grid over the rectangle du x dv, evaluated inside
// the rectangle at its edges (for surfaces that break there).
template <class I>
void expectSameValues(I const& a, I const& b, QEL_Interval const& du, QEL_Interval const& dv, double tol)
{
    for (int i = 0; i <= 7; ++i)
        for (int j = 0; j <= 5; ++j) {
            const double u = du.getValueAtBarycentricCoordinate(i / 7.0);
            const double v = dv.getValueAtBarycentricCoordinate(j / 5.0);
            const QEL_LimitSide su = i == 7 ? QEL_LIMIT_FROM_BELOW : QEL_LIMIT_FROM_ABOVE;
            const QEL_LimitSide sv = j == 5 ? QEL_LIMIT_FROM_BELOW : QEL_LIMIT_FROM_ABOVE;
            decltype(std::declval<I const&>().getPointAt(u, v)) pa, pb;
            ASSERT_TRUE(a.evalPointAt(u, v, pa, su, sv)) << u << "," << v;
            ASSERT_TRUE(b.evalPointAt(u, v, pb, su, sv)) << u << "," << v;
            EXPECT_LE(distance(pa, pb), tol) << u << "," << v;
        }
}

} // namespace surface_test
