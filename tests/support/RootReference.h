#pragma once

#include <functional>
#include <vector>

// References for intersection tests and benchmarks, independent of the library's searches: the
// roots of a scalar function by its sign changes on a fine grid, each bisected to the last bit,
// and the inverse of a monotone function by bisection.
namespace qel_test {

// The value in [a, b] where the increasing g reaches target.
inline double invertIncreasing(std::function<double(double)> const& g, double target, double a, double b)
{
    for (int k = 0; k < 200 && b - a > 1e-17; ++k) {
        const double m = 0.5 * (a + b);
        (g(m) < target ? a : b) = m;
    }
    return 0.5 * (a + b);
}

// The roots of f on [a, b] where it changes sign between two of n + 1 equally spaced values (or
// vanishes at one of them).
inline std::vector<double> signChangeRoots(std::function<double(double)> const& f, double a, double b, int n)
{
    std::vector<double> out;
    double t0 = a, f0 = f(a);
    for (int k = 1; k <= n; ++k) {
        const double t1 = a + (b - a) * k / n, f1 = f(t1);
        if (f0 == 0.0) {
            out.push_back(t0);
        } else if (f0 * f1 < 0.0) {
            double lo = t0, hi = t1, flo = f0;
            for (int i = 0; i < 200 && hi - lo > 1e-17; ++i) {
                const double m = 0.5 * (lo + hi), fm = f(m);
                if ((fm < 0) == (flo < 0)) {
                    lo = m;
                    flo = fm;
                } else {
                    hi = m;
                }
            }
            out.push_back(0.5 * (lo + hi));
        }
        t0 = t1;
        f0 = f1;
    }
    return out;
}

} // namespace qel_test
