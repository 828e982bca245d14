#pragma once

// Stationarity of feet: no parameter of a closest point or nearest pair may lower the distance
// to first order, within a tolerance relative to the size of the points. A parameter on an end
// of its range may only descend out of the range; at a kink each side is asked on its own.

#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/Interval.h"

#include <cmath>

namespace fuzz_stationary {

constexpr double TOLERANCE = 1e-10;

template <class V>
double length(V const& v)
{
    return std::sqrt(v * v);
}
inline double length(double v) { return std::fabs(v); }

// rateUp and rateDown: how fast half the squared distance changes when x grows (from above) and
// when it shrinks (from below); unit the size of the derivative along x.
inline bool stationaryAlong(double x, QEL_Interval const& range, double rateUp, double rateDown, double unit,
                            double size)
{
    const double tol = TOLERANCE * unit * size;
    return (x >= range.getMax() || rateUp >= -tol) && (x <= range.getMin() || rateDown >= -tol);
}

// A foot at t on a curve, its point q, against the offset d(q) from the foot to what it is the
// foot of (point, or across a line); eval(t, q, D, side) gives the point and first derivative.
template <class P, class Offset, class Eval>
bool curveFootStationary(double t, QEL_Interval const& range, Offset const& offset, Eval const& eval, double size)
{
    P qb, qa;
    decltype(P() - P()) Db, Da;
    if (!eval(t, qb, Db, QEL_LIMIT_FROM_BELOW) || !eval(t, qa, Da, QEL_LIMIT_FROM_ABOVE))
        return true;
    const auto db = offset(qb), da = offset(qa);
    const double unit = length(Db) > length(Da) ? length(Db) : length(Da);
    return stationaryAlong(t, range, -(da * Da), db * Db, unit, size + length(db));
}

} // namespace fuzz_stationary
