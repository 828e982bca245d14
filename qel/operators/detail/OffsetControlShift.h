#pragma once

// The control-point offset of the trivial offset roads, written once for every dimension: each
// free control point moves by the offset vector at its Greville abscissa and is corrected in
// passes against the exact offset, the correction damped by the point's basis value there.

#include <cstddef>
#include <vector>

#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"

namespace qel_detail {

/// The free control points of a NURBS curve and where they act: g[i] the Greville abscissa of
/// point i (the domain ends at clamped ends, moved into the domain for a closed curve), w[i] the
/// basis value of point i there.
struct ControlShiftSites {
    std::size_t count = 0;     ///< control points
    std::size_t free = 0;      ///< m: the points that are not repeats of a closed curve
    bool clamped[2] = {false, false};
    QEL_ListOfDouble g;
    std::vector<double> w;

    /// False when the knot vector gives no abscissae or every point repeats another.
    bool build(QEL_KnotVector const& knots, QEL_Interval const& domain, int seamContinuity)
    {
        const double a = domain.getMin(), b = domain.getMax();
        const std::size_t p = knots.getDegree(), n = knots.getControlPointCount();
        const std::size_t repeated = seamContinuity < 0 ? 0 : static_cast<std::size_t>(seamContinuity) + 1;
        if (repeated >= n)
            return false;
        count = n;
        free = n - repeated;
        clamped[0] = knots.isClampedKnotVector(QEL_CURVE_START);
        clamped[1] = knots.isClampedKnotVector(QEL_CURVE_END);
        if (!knots.getGrevilleAbscissae(g) || g.size() < n)
            return false;
        if (clamped[0])
            g[0] = a;
        if (clamped[1])
            g[n - 1] = b;
        g.resize(free);
        w.assign(free, 0.0);
        std::vector<double> table((p + 1) * (p + 1));
        for (std::size_t i = 0; i < free; ++i) {
            double t = g[i];
            std::size_t index = i, span = 0;
            if (t < a) {
                t += b - a;
                index = i + free;
            }
            // The shifts and corrections are taken where the abscissa lies on the closed curve.
            g[i] = t;
            if (knots.evaluateNurbsBasis(t, span, table.data(), QEL_LIMIT_FROM_BELOW) && index + p >= span &&
                index <= span)
                w[i] = table[index + p - span];
        }
        return true;
    }

    /// Whether point i takes a correction: clamped end points stay on the exact offset's ends.
    bool corrects(std::size_t i) const
    {
        return !((i == 0 && clamped[0]) || (i == count - 1 && clamped[1])) && w[i] > 0;
    }
};

/// Moves control point k by shifts[k mod m]: the repeated points of a closed curve follow those
/// they repeat.
template <class Curve, class Vector>
bool shiftControlPoints(Curve& curve, std::vector<Vector> const& shifts)
{
    const std::size_t n = curve.getControlPointCount(), m = shifts.size();
    if (m == 0)
        return false;
    for (std::size_t k = 0; k < n; ++k) {
        typename Curve::Point p;
        if (!curve.getControlPoint(k, p) || !curve.setControlPoint(k, p + shifts[k % m]))
            return false;
    }
    return true;
}

} // namespace qel_detail
