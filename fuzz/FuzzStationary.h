#pragma once

// Stationarity of feet: no parameter of a closest point or nearest pair may move the foot, to
// first order, towards a nearer point by more than a tolerance relative to the size of the
// scene. A parameter on an end of its range may only descend out of the range; at a kink each
// side is asked on its own.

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

// One side of a parameter: the rate at which half the squared distance changes when the
// parameter moves that way, the speed of the foot that way and the second derivative h of half
// the squared distance. Stationary when it does not descend, or when the Newton step h^-1 rate
// moves the foot by no more than the tolerance of size, or when the rate is below the tolerance
// of the curve's largest speed unit times size.
inline bool sideStationary(double rate, double speed, double h, double unit, double size)
{
    if (rate >= -TOLERANCE * unit * size)
        return true;
    return h > 0.0 && -rate / h * speed <= TOLERANCE * size;
}

// A foot at t on a curve against the offset d(q) from a curve point to what it is the foot of
// (a point, or across a line); eval(t, q, D, D2, side) gives the point and two derivatives. The
// scene's size adds the curve's extent and the unit its largest speed, both from nine parameters
// of the range, so that a foot where the curve stands still (a turning point of a scalar curve,
// a cusp) or a scene near the origin is judged at the curve's own scale. Values that are not
// finite are not judged.
template <class P, class Offset, class Eval>
bool curveFootStationary(double t, QEL_Interval const& range, Offset const& offset, Eval const& eval, double size)
{
    using V = decltype(P() - P());
    P qb, qa;
    V Db, Da, Eb, Ea;
    if (!eval(t, qb, Db, Eb, QEL_LIMIT_FROM_BELOW) || !eval(t, qa, Da, Ea, QEL_LIMIT_FROM_ABOVE))
        return true;
    const auto db = offset(qb), da = offset(qa);
    double unit = length(Db) > length(Da) ? length(Db) : length(Da), extent = 0.0;
    for (int i = 0; i <= 8; ++i) {
        P q;
        V D, E;
        if (!eval(range.getValueAtBarycentricCoordinate(i / 8.0), q, D, E, QEL_LIMIT_FROM_BELOW))
            continue;
        unit = length(D) > unit ? length(D) : unit;
        extent = length(q - qb) > extent ? length(q - qb) : extent;
    }
    const double up = -(da * Da), down = db * Db;
    const double hUp = Da * Da - da * Ea, hDown = Db * Db - db * Eb;
    if (!std::isfinite(up) || !std::isfinite(down) || !std::isfinite(unit) || !std::isfinite(extent) ||
        !std::isfinite(hUp) || !std::isfinite(hDown))
        return true;
    size += length(db) + extent;
    return (t >= range.getMax() || sideStationary(up, length(Da), hUp, unit, size)) &&
           (t <= range.getMin() || sideStationary(down, length(Db), hDown, unit, size));
}

} // namespace fuzz_stationary
