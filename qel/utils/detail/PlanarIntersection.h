#pragma once

#include "qel/math/2dPoint.h"

#include <algorithm>
#include <cmath>

/// What the planar intersections share: the widening of the segment test, the parallel and
/// collinear tests, and the box overlap that prunes pairs of segments and of curve pieces.
namespace qel_detail {
namespace planar {

/// The widening of every interval of the segment test, and the distance from a's line within which
/// a parallel b is collinear.
constexpr double WIDENING = 1e-5;
/// Two segments are parallel when the determinant of their directions is at most this.
constexpr double PARALLEL_DETERMINANT = 2.220446049250313e-16;

inline bool finite(QEL_2dPoint const& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

/// Finite and not the unset point (what a failed evaluation gives).
inline bool usable(QEL_2dPoint const& p) { return finite(p) && p != QEL_2dPoint::Unset; }

/// v in [min(a, b) - WIDENING, max(a, b) + WIDENING].
inline bool withinWidened(double v, double a, double b)
{
    return std::min(a, b) - WIDENING <= v && v <= std::max(a, b) + WIDENING;
}

/// p within WIDENING of the line through a1 and a2 (false for a1 == a2): |d x (p - a1)| <= w |d|.
inline bool onLineOf(QEL_2dPoint const& a1, QEL_2dPoint const& a2, QEL_2dPoint const& p)
{
    const QEL_2dVector d = a2 - a1;
    const QEL_2dVector e = p - a1;
    const double lengthSqr = d * d;
    const double cross = d[0] * e[1] - d[1] * e[0];
    return lengthSqr > 0.0 && cross * cross <= WIDENING * WIDENING * lengthSqr;
}

/// An axis-aligned box of points. Two boxes meet when they overlap, closed and each widened by
/// WIDENING, so that pieces parallel to an axis (boxes without width or height) still meet
/// whatever the segment test would accept.
struct Box {
    double lo[2] = {HUGE_VAL, HUGE_VAL};
    double hi[2] = {-HUGE_VAL, -HUGE_VAL};

    void add(QEL_2dPoint const& p)
    {
        for (int c = 0; c < 2; ++c) {
            lo[c] = std::min(lo[c], p[c]);
            hi[c] = std::max(hi[c], p[c]);
        }
    }
    static Box of(QEL_2dPoint const& a, QEL_2dPoint const& b)
    {
        Box box;
        box.add(a);
        box.add(b);
        return box;
    }
    bool meets(Box const& other) const
    {
        for (int c = 0; c < 2; ++c)
            if (!(lo[c] - WIDENING <= other.hi[c] + WIDENING && other.lo[c] - WIDENING <= hi[c] + WIDENING))
                return false;
        return true;
    }
};

} // namespace planar
} // namespace qel_detail
