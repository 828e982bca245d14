#pragma once

// A dense closest-point measure for the knot-vector search fuzz targets: a result reported
// within the tolerance must be within it at every one of many input points.

#include "FuzzInput.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Whether every coordinate of the curve's samples stays below the bound (no overflow in the
// measure below).
inline bool moderateCurve(QEL_Curve3d_ptr const& c, QEL_Interval const& range, double bound)
{
    if (c.IsNull() || !c->isValid() || !range.isIncreasing())
        return false;
    for (int i = 0; i <= 64; ++i) {
        QEL_3dPoint p;
        if (!c->evalPointAt(range.getValueAtBarycentricCoordinate(i / 64.0), p))
            return false;
        for (int k = 0; k < 3; ++k)
            if (!(std::fabs(p[k]) < bound))
                return false;
    }
    return true;
}

// The largest distance of n + 1 equally spaced input points over the range to the result: the
// nearest of dense result samples, then Newton steps on the foot condition, measured to the
// tangent line at the foot (which stays true where an evaluator snaps parameters onto knots).
inline double denseDeviation(QEL_Curve3d_ptr const& input, QEL_Curve3d_ptr const& result, QEL_Interval const& range,
                             int n = 200, int m = 2000)
{
    const QEL_Interval dom = result->getDomain();
    std::vector<QEL_3dPoint> rs(static_cast<size_t>(m) + 1);
    for (int j = 0; j <= m; ++j)
        result->evalPointAt(dom.getValueAtBarycentricCoordinate(static_cast<double>(j) / m), rs[j]);
    double worst = 0.0;
    for (int i = 0; i <= n; ++i) {
        QEL_3dPoint q;
        if (!input->evalPointAt(range.getValueAtBarycentricCoordinate(static_cast<double>(i) / n), q))
            continue;
        size_t k = 0;
        double best = (rs[0] - q).Length();
        for (size_t j = 1; j < rs.size(); ++j) {
            const double d = (rs[j] - q).Length();
            if (d < best) {
                best = d;
                k = j;
            }
        }
        double u = dom.getValueAtBarycentricCoordinate(static_cast<double>(k) / m);
        QEL_3dPoint p;
        QEL_3dVector d1, d2;
        for (int it = 0; it < 12; ++it) {
            if (!result->evalDeriv2At(u, p, d1, d2))
                break;
            const QEL_3dVector e = p - q;
            const double g = e * d1, h = d1 * d1 + e * d2;
            if (!(h > 0.0))
                break;
            u = std::min(dom[1], std::max(dom[0], u - g / h));
        }
        double d = best;
        if (result->evalDeriv1At(u, p, d1)) {
            const QEL_3dVector e = q - p;
            const double s = d1 * d1;
            const bool inside = u > dom[0] && u < dom[1];
            d = std::min(best, (e - d1 * (s > 0.0 && inside ? (e * d1) / s : 0.0)).Length());
        }
        worst = std::max(worst, d);
    }
    return worst;
}

// A search result reported within the tolerance lies within it (1 % and rounding allowed) at
// dense input points, for moderate curves.
inline void checkReportedWithin(QEL_Curve3d_ptr const& input, QEL_Curve3d_ptr const& result, QEL_Interval const& range,
                                double deviation, double tolerance)
{
    if (!(tolerance > 0.0) || !(deviation <= tolerance) || result.IsNull() || input.IsNull())
        return;
    if (!moderateCurve(input, range, 1e3) || !moderateCurve(result, result->getDomain(), 1e3))
        return;
    FUZZ_CHECK(denseDeviation(input, result, range) <= 1.01 * tolerance + 1e-9);
}
