#pragma once

#include "KnotTestHelpers.h"

#include "qel/nurbs/NurbsCurveBase.h"

#include <cmath>
#include <random>
#include <vector>

namespace curve_test {

// A curve from stored knots, Cartesian points (row by row) and optional weights.
inline QEL_NurbsCurveBase makeCurve(size_t dimension, size_t degree, std::vector<double> const& stored,
                                    std::vector<double> const& points, std::vector<double> const& weights = {})
{
    QEL_NurbsCurveBase curve(dimension, QEL_KnotVector(degree, knot_test::listOf(stored)), !weights.empty());
    const size_t n = points.size() / dimension;
    for (size_t i = 0; i < n; ++i) {
        if (!weights.empty())
            curve.setControlWeight(i, weights[i]);
        curve.setControlPoint(i, points.data() + i * dimension);
    }
    return curve;
}

// The polynomial sum_k coefficients[c][k] t^k per coordinate and its derivatives.
struct Polynomial {
    std::vector<std::vector<double>> coefficients; // [coordinate][power]

    double value(size_t c, double t, size_t order) const
    {
        double sum = 0.0;
        const std::vector<double>& a = coefficients[c];
        for (size_t k = order; k < a.size(); ++k) {
            double f = 1.0;
            for (size_t j = 0; j < order; ++j)
                f *= static_cast<double>(k - j);
            sum += a[k] * f * std::pow(t, static_cast<double>(k - order));
        }
        return sum;
    }
};

// Control points of the polynomial (degree <= p) on a knot vector, from its blossom: point i is
// the blossom at the stored knots i .. i+p-1. The curve then equals the polynomial everywhere.
inline std::vector<double> blossomPoints(Polynomial const& f, size_t p, std::vector<double> const& stored)
{
    const size_t n = stored.size() + 1 - p;
    const size_t dim = f.coefficients.size();
    std::vector<double> points(n * dim);
    for (size_t i = 0; i < n; ++i) {
        // Elementary symmetric functions of the p arguments.
        std::vector<double> e(p + 1, 0.0);
        e[0] = 1.0;
        for (size_t j = 0; j < p; ++j)
            for (size_t k = j + 1; k >= 1; --k)
                e[k] += e[k - 1] * stored[i + j];
        for (size_t c = 0; c < dim; ++c) {
            double sum = 0.0;
            double binom = 1.0;
            for (size_t k = 0; k < f.coefficients[c].size(); ++k) {
                if (k > 0)
                    binom = binom * static_cast<double>(p - k + 1) / static_cast<double>(k);
                sum += f.coefficients[c][k] * e[k] / binom;
            }
            points[i * dim + c] = sum;
        }
    }
    return points;
}

inline std::vector<double> randomValues(std::mt19937_64& rng, size_t count, double lo, double hi)
{
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<double> v(count);
    for (double& x : v)
        x = u(rng);
    return v;
}

// Clamped or unclamped stored knots with random inner spacing on [0, 1] and random outer knots.
inline std::vector<double> randomKnots(std::mt19937_64& rng, size_t p, size_t n, bool clamped)
{
    std::vector<double> k(n + p - 1);
    std::uniform_real_distribution<double> u(0.2, 1.0);
    double x = 0.0;
    for (size_t i = 0; i < k.size(); ++i) {
        k[i] = x;
        x += u(rng);
    }
    if (clamped) {
        for (size_t i = 0; i < p; ++i)
            k[i] = k[p - 1];
        for (size_t i = n - 1; i < k.size(); ++i)
            k[i] = k[n - 1];
    }
    return k;
}

// A uniform periodic curve of degree p with m distinct random points (seam continuity p - 1).
inline QEL_NurbsCurveBase periodicCurve(std::mt19937_64& rng, size_t p, size_t m, bool rational)
{
    const size_t n = m + p;
    QEL_KnotVector kv(p, n, QEL_Interval(0.0, 1.0), false);
    QEL_NurbsCurveBase curve(3, kv, rational);
    const std::vector<double> pts = randomValues(rng, 3 * m, -2.0, 2.0);
    const std::vector<double> w = randomValues(rng, m, 0.5, 2.0);
    for (size_t i = 0; i < n; ++i) {
        if (rational)
            curve.setControlWeight(i, w[i % m]);
        curve.setControlPoint(i, pts.data() + 3 * (i % m));
    }
    return curve;
}

} // namespace curve_test
