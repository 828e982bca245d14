#pragma once

// Brute-force references of the maximum-distance tests: one-sided largest distances by dense
// samples, each sample's nearest distance by the golden-section minimum of DistFixtures.

#include "tests/utils/DistFixtures.h"

#include <functional>

namespace dist_test {

inline QEL_Curve3d_ptr segment3(QEL_3dPoint const& a, QEL_3dPoint const& b,
                                QEL_Interval const& domain = QEL_Interval(0, 1))
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, domain));
    return QEL_Curve3d_ptr(c);
}

// x = 2t, y = 0.5, z = t - t^3 (Bernstein coefficients 0, 1/3, 2/3, 0): highest at t = 1/sqrt(3)
// with z = 2 / (3 sqrt(3)).
inline QEL_Curve3d_ptr arch()
{
    return QEL_Curve3d_ptr(clamped3d(3, {QEL_3dPoint(0, 0.5, 0), QEL_3dPoint(2.0 / 3, 0.5, 1.0 / 3),
                                         QEL_3dPoint(4.0 / 3, 0.5, 2.0 / 3), QEL_3dPoint(2, 0.5, 0)}));
}
const double ARCH_TOP = 2.0 / (3.0 * std::sqrt(3.0));
const double ARCH_T = 1.0 / std::sqrt(3.0);

// The largest value of g over [a, b]: samples, the best refined by a golden section (g smooth
// near its maximum).
inline double bruteMaximum(std::function<double(double)> const& g, double a, double b, int n = 40)
{
    int best = 0;
    double value = -1.0;
    for (int i = 0; i <= n; ++i) {
        const double x = g(a + (b - a) * i / n);
        if (x > value) {
            value = x;
            best = i;
        }
    }
    const double lo = a + (b - a) * std::max(best - 1, 0) / n, hi = a + (b - a) * std::min(best + 1, n) / n;
    return std::max(value, g(goldenMinimum([&](double t) { return -g(t); }, lo, hi)));
}

// The smallest value of g over [a, b]: samples, the best refined by a golden section.
inline double sampledMinimum(std::function<double(double)> const& g, double a, double b, int n)
{
    return -bruteMaximum([&](double t) { return -g(t); }, a, b, n);
}

// The largest distance of a point of f1 over [a1, b1] from the curve f2 over [a2, b2].
template <class F1, class F2>
double bruteOneSided(F1 const& f1, double a1, double b1, F2 const& f2, double a2, double b2)
{
    return bruteMaximum(
        [&](double t) {
            const auto p = f1(t);
            return sampledMinimum([&](double s) { return p.Dist(f2(s)); }, a2, b2, 60);
        },
        a1, b1);
}

} // namespace dist_test
