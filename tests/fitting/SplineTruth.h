#pragma once

#include "qel/math/3dPoint.h"
#include "qel/nurbs/KnotVector.h"

#include <cstddef>
#include <vector>

// Independent evaluation of a (rational) B-spline curve for the fitting tests: de Boor's
// algorithm on the full knot sequence and derivatives through the derived control polygon,
// written from the textbook definitions without the knot vector's own basis code.
namespace fit_test {

struct Spline {
    size_t p = 0;
    std::vector<double> u;            // full knots u(0) .. u(n + p)
    std::vector<QEL_3dPoint> points;  // n control points
    std::vector<double> weights;      // empty: polynomial

    Spline(QEL_KnotVector const& kv, std::vector<QEL_3dPoint> cps, std::vector<double> w = {})
        : p(kv.getDegree()), points(std::move(cps)), weights(std::move(w))
    {
        const size_t count = kv.getKnotCount();
        u.push_back(kv.getKnotValue(0));
        for (size_t i = 0; i < count; ++i)
            u.push_back(kv.getKnotValue(i));
        u.push_back(kv.getKnotValue(count - 1));
    }

    // Span index s (u(s) <= t < u(s + 1), p <= s <= n - 1), the last one at the domain end.
    size_t span(double t) const
    {
        const size_t n = points.size();
        size_t s = p;
        while (s + 1 < n && t >= u[s + 1])
            ++s;
        return s;
    }

    // de Boor on homogeneous coordinates (x w, y w, z w, w).
    std::vector<double> homogeneous(double t) const
    {
        const size_t s = span(t);
        std::vector<std::vector<double>> d(p + 1, std::vector<double>(4));
        for (size_t j = 0; j <= p; ++j) {
            const size_t i = s - p + j;
            const double w = weights.empty() ? 1.0 : weights[i];
            d[j] = {points[i][0] * w, points[i][1] * w, points[i][2] * w, w};
        }
        for (size_t r = 1; r <= p; ++r)
            for (size_t j = p; j >= r; --j) {
                const size_t i = s - p + j;
                const double alpha = (t - u[i]) / (u[i + p + 1 - r] - u[i]);
                for (size_t c = 0; c < 4; ++c)
                    d[j][c] = (1.0 - alpha) * d[j - 1][c] + alpha * d[j][c];
            }
        return d[p];
    }

    QEL_3dPoint point(double t) const
    {
        const std::vector<double> h = homogeneous(t);
        return QEL_3dPoint(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
    }

    // The polynomial spline of the derivative (degree p - 1 on the inner knots).
    Spline derived() const
    {
        Spline s = *this;
        s.p = p - 1;
        s.u.assign(u.begin() + 1, u.end() - 1);
        s.points.clear();
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const double scale = static_cast<double>(p) / (u[i + p + 1] - u[i + 1]);
            s.points.push_back(QEL_3dPoint((points[i + 1] - points[i]) * scale));
        }
        return s;
    }
    QEL_3dVector derivative(double t, size_t order) const
    {
        Spline s = *this;
        for (size_t k = 0; k < order; ++k)
            s = s.derived();
        const QEL_3dPoint q = s.point(t);
        return QEL_3dVector(q[0], q[1], q[2]);
    }
};

}  // namespace fit_test
