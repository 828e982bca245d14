#pragma once

#include "qel/curves/Clothoid.h"

#include <cmath>

namespace qel_clothoid_test {

constexpr double PI = 3.14159265358979323846;
constexpr double SQRT_PI = 1.7724538509055160;

// C(t) and S(t) by composite Simpson quadrature of cos and sin(pi s^2 / 2), independent of the
// library's series.
inline void fresnelQuadrature(double t, double& c, double& s, int intervals = 4000)
{
    const double h = t / intervals;
    c = 0.0;
    s = 0.0;
    for (int i = 0; i <= intervals; ++i) {
        const double x = i * h;
        const double w = (i == 0 || i == intervals) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
        c += w * std::cos(PI * x * x / 2.0);
        s += w * std::sin(PI * x * x / 2.0);
    }
    c *= h / 3.0;
    s *= h / 3.0;
}

// The clothoid parameter A, through the origin, tangent along x at the inflection point, with
// limits equal to the domain.
inline QEL_Clothoid2d spiral(double lo, double hi, double A = 1.0, bool clockwise = false)
{
    return QEL_Clothoid2d(QEL_2dPoint::Origin, A, 0.0, clockwise, QEL_Interval(lo, hi), QEL_Interval(lo, hi));
}

} // namespace qel_clothoid_test
