#pragma once

// Closed-form surfaces with their partial derivatives up to a total order, written as surface
// evaluation arrays: tuple (i + j)(i + j + 1)/2 + j holds the partial of order i in u and j in v.
// They are the independent truth of the surface point and surface interface tests.

#include <cmath>
#include <cstddef>
#include <vector>

namespace qel_test {

// The n-th derivative of cos and sin, without the rounding of a phase shift.
inline double cosDerivative(std::size_t n, double x)
{
    switch (n % 4) {
    case 0: return std::cos(x);
    case 1: return -std::sin(x);
    case 2: return -std::cos(x);
    default: return std::sin(x);
    }
}
inline double sinDerivative(std::size_t n, double x)
{
    switch (n % 4) {
    case 0: return std::sin(x);
    case 1: return std::cos(x);
    case 2: return -std::sin(x);
    default: return -std::cos(x);
    }
}

inline std::size_t tupleOf(std::size_t i, std::size_t j) { return (i + j) * (i + j + 1) / 2 + j; }

inline double binomial(std::size_t n, std::size_t k)
{
    double c = 1.0;
    for (std::size_t m = 1; m <= k; ++m)
        c = c * static_cast<double>(n - k + m) / static_cast<double>(m);
    return c;
}

// A surface given by its partial (i, j) at (u, v) as three doubles.
template <class Partial>
std::vector<double> evaluationArray(Partial const& partial, double u, double v, std::size_t depth)
{
    std::vector<double> out(3 * (depth + 1) * (depth + 2) / 2);
    for (std::size_t k = 0; k <= depth; ++k)
        for (std::size_t j = 0; j <= k; ++j) {
            double p[3];
            partial(k - j, j, u, v, p);
            for (int c = 0; c < 3; ++c)
                out[3 * tupleOf(k - j, j) + static_cast<std::size_t>(c)] = p[c];
        }
    return out;
}

// Sphere of radius r about the origin, r (cos u cos v, sin u cos v, sin v); poles at v = +-pi/2.
struct Sphere {
    double r;
    void operator()(std::size_t i, std::size_t j, double u, double v, double* p) const
    {
        p[0] = r * cosDerivative(i, u) * cosDerivative(j, v);
        p[1] = r * sinDerivative(i, u) * cosDerivative(j, v);
        p[2] = i == 0 ? r * sinDerivative(j, v) : 0.0;
    }
};

// Cylinder (r cos u, r sin u, v).
struct Cylinder {
    double r;
    void operator()(std::size_t i, std::size_t j, double u, double v, double* p) const
    {
        p[0] = j == 0 ? r * cosDerivative(i, u) : 0.0;
        p[1] = j == 0 ? r * sinDerivative(i, u) : 0.0;
        p[2] = i == 0 ? (j == 0 ? v : j == 1 ? 1.0 : 0.0) : 0.0;
    }
};

// The saddle (u, v, uv).
struct Saddle {
    void operator()(std::size_t i, std::size_t j, double u, double v, double* p) const
    {
        p[0] = (i == 0 && j == 0) ? u : (i == 1 && j == 0) ? 1.0 : 0.0;
        p[1] = (i == 0 && j == 0) ? v : (i == 0 && j == 1) ? 1.0 : 0.0;
        p[2] = (i == 0 && j == 0) ? u * v : (i == 1 && j == 0) ? v : (i == 0 && j == 1) ? u : (i == 1 && j == 1) ? 1.0 : 0.0;
    }
};

// The plane o + u a + v b.
struct PlanePatch {
    double o[3], a[3], b[3];
    void operator()(std::size_t i, std::size_t j, double u, double v, double* p) const
    {
        for (int c = 0; c < 3; ++c)
            p[c] = (i == 0 && j == 0) ? o[c] + u * a[c] + v * b[c] : (i == 1 && j == 0) ? a[c] : (i == 0 && j == 1) ? b[c] : 0.0;
    }
};

// Torus with radii R > r about the z axis in the skewed chart theta = u + s v, phi = v:
// ((R + r cos phi) cos theta, (R + r cos phi) sin theta, r sin phi). Its outward normal is
// (cos theta cos phi, sin theta cos phi, sin phi) and Su x Sv points outwards.
struct SkewedTorus {
    double R, r, s;
    // Partial (p, q) in (theta, phi).
    void torus(std::size_t p, std::size_t q, double theta, double phi, double* out) const
    {
        const double radial = (q == 0 ? R : 0.0) + r * cosDerivative(q, phi);
        out[0] = radial * cosDerivative(p, theta);
        out[1] = radial * sinDerivative(p, theta);
        out[2] = p == 0 ? r * sinDerivative(q, phi) : 0.0;
    }
    // Partial (p, q) in (theta, phi) of the outward unit normal.
    void normal(std::size_t p, std::size_t q, double theta, double phi, double* out) const
    {
        out[0] = cosDerivative(p, theta) * cosDerivative(q, phi);
        out[1] = sinDerivative(p, theta) * cosDerivative(q, phi);
        out[2] = p == 0 ? sinDerivative(q, phi) : 0.0;
    }
    // d/du = d/dtheta, d/dv = s d/dtheta + d/dphi.
    template <class F>
    void chained(F const& f, std::size_t i, std::size_t j, double u, double v, double* p) const
    {
        p[0] = p[1] = p[2] = 0.0;
        for (std::size_t b = 0; b <= j; ++b) {
            double t[3];
            f(i + j - b, b, u + s * v, v, t);
            const double c = binomial(j, b) * std::pow(s, static_cast<double>(j - b));
            for (int k = 0; k < 3; ++k)
                p[k] += c * t[k];
        }
    }
    void operator()(std::size_t i, std::size_t j, double u, double v, double* p) const
    {
        chained([this](std::size_t a, std::size_t b, double th, double ph, double* o) { torus(a, b, th, ph, o); }, i, j,
                u, v, p);
    }
    void normalPartial(std::size_t i, std::size_t j, double u, double v, double* p) const
    {
        chained([this](std::size_t a, std::size_t b, double th, double ph, double* o) { normal(a, b, th, ph, o); }, i,
                j, u, v, p);
    }
};

} // namespace qel_test
