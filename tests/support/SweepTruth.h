#pragma once

// Independent checks for the angle-parameterised curves and the swept surfaces: derivatives
// against central differences of the next lower order, and boxes against dense samples.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"

namespace qel_test {

// Evaluates position and n derivatives of dimension dim into out; false on failure.
using CurveEvaluator = std::function<bool(double t, double* out, std::size_t n)>;

inline CurveEvaluator evaluatorOf(QEL_Curve3d const& c)
{
    return [&c](double t, double* out, std::size_t n) { return c.evaluate3d(t, out, n, QEL_LIMIT_FROM_BELOW); };
}
inline CurveEvaluator evaluatorOf(QEL_Curve2d const& c)
{
    return [&c](double t, double* out, std::size_t n) { return c.evaluate2d(t, out, n, QEL_LIMIT_FROM_BELOW); };
}

// The largest deviation, relative to max(1, |derivative|), of derivative k (1..depth) at t from
// the central difference of derivative k - 1 with step h; -1 when an evaluation fails.
inline double curveDifferenceError(CurveEvaluator const& eval, std::size_t dim, double t, std::size_t depth,
                                   double h)
{
    std::vector<double> at(dim * (depth + 1)), plus(dim * (depth + 1)), minus(dim * (depth + 1));
    if (!eval(t, at.data(), depth) || !eval(t + h, plus.data(), depth) || !eval(t - h, minus.data(), depth))
        return -1.0;
    double worst = 0.0;
    for (std::size_t k = 1; k <= depth; ++k)
        for (std::size_t c = 0; c < dim; ++c) {
            const double fd = (plus[dim * (k - 1) + c] - minus[dim * (k - 1) + c]) / (2.0 * h);
            const double exact = at[dim * k + c];
            worst = std::max(worst, std::fabs(fd - exact) / std::max(1.0, std::fabs(exact)));
        }
    return worst;
}

// Index of the partial of order i in u and j in v in the surface evaluation layout.
inline std::size_t partialIndex(std::size_t i, std::size_t j) { return (i + j) * (i + j + 1) / 2 + j; }

// The same for every partial of total order 1..depth of a surface: the u or v difference of the
// partial one order lower.
inline double surfaceDifferenceError(QEL_Surface3d const& s, double u, double v, std::size_t depth, double h)
{
    const std::size_t n = 3 * (depth + 1) * (depth + 2) / 2;
    std::vector<double> at(n), up(n), um(n), vp(n), vm(n);
    const QEL_LimitSide b = QEL_LIMIT_FROM_BELOW;
    if (!s.evaluate3d(u, v, at.data(), depth, b, b) || !s.evaluate3d(u + h, v, up.data(), depth, b, b) ||
        !s.evaluate3d(u - h, v, um.data(), depth, b, b) || !s.evaluate3d(u, v + h, vp.data(), depth, b, b) ||
        !s.evaluate3d(u, v - h, vm.data(), depth, b, b))
        return -1.0;
    double worst = 0.0;
    for (std::size_t k = 1; k <= depth; ++k)
        for (std::size_t j = 0; j <= k; ++j) {
            const std::size_t i = k - j;
            const bool alongU = i > 0;
            const std::size_t lower = alongU ? partialIndex(i - 1, j) : partialIndex(i, j - 1);
            const std::vector<double>& p = alongU ? up : vp;
            const std::vector<double>& m = alongU ? um : vm;
            for (std::size_t c = 0; c < 3; ++c) {
                const double fd = (p[3 * lower + c] - m[3 * lower + c]) / (2.0 * h);
                const double exact = at[3 * partialIndex(i, j) + c];
                worst = std::max(worst, std::fabs(fd - exact) / std::max(1.0, std::fabs(exact)));
            }
        }
    return worst;
}

// Whether the box holds every sample within tol, and how far the samples stay from its faces at
// most (the box is tight when that is small).
template <class Box, class P>
void compareBoxWithSamples(Box const& box, std::vector<P> const& samples, std::size_t dim, double tol,
                           bool& contains, double& slack)
{
    contains = true;
    slack = 0.0;
    for (std::size_t c = 0; c < dim; ++c) {
        double lo = samples.front()[c], hi = lo;
        for (P const& p : samples) {
            lo = std::min(lo, p[c]);
            hi = std::max(hi, p[c]);
            if (p[c] < box.getMinCorner()[c] - tol || p[c] > box.getMaxCorner()[c] + tol)
                contains = false;
        }
        slack = std::max(slack, std::max(lo - box.getMinCorner()[c], box.getMaxCorner()[c] - hi));
    }
}

// Similarities to map helices and swept surfaces with: a mirror, a screw motion, a scaling
// through a point with a negative factor.
inline std::vector<QEL_Transformation3d> similarities()
{
    return {QEL_Transformation3d(QEL_Plane(QEL_3dPoint(1, 2, 0), QEL_3dVector(1.0, 0.5, -0.2)), -1.0),
            QEL_Transformation3d(QEL_3dPoint(0, 1, 0), QEL_3dVector(1, 1, 1), 0.7, 1.0, 2.0),
            QEL_Transformation3d(QEL_3dPoint(1, 0, 0), -2.0)};
}

} // namespace qel_test
