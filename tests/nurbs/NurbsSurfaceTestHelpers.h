/*
 * Surfaces for the tests are described as plain data and then built from it, either as the
 * library's surface or as a textbook one for comparison. Tests usually start from randomSurface,
 * overwrite some knots, points or weights, and pass the result to makeSurface. Replaced arrays
 * must keep matching lengths, because the control point counts are derived from the knots.
 */
#pragma once

#include "KnotTestHelpers.h"
#include "support/TextbookNurbsSurface.h"

#include "qel/nurbs/NurbsSurfaceBase.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace surface_test {

// A surface as plain data: stored knots of both directions, Cartesian points (the v index
// running fastest) and optional weights.
struct SurfaceData {
    size_t dimension;
    size_t p, q;
    std::vector<double> ku, kv;
    std::vector<double> points;
    std::vector<double> weights;

    // A stored knot vector has count + degree - 1 entries, so six knots of degree 2 give 6 + 1 - 2
    // = 5 control points.
    size_t countU() const { return ku.size() + 1 - p; }
    size_t countV() const { return kv.size() + 1 - q; }
};

inline QEL_NurbsSurfaceBase makeSurface(SurfaceData const& s)
{
    QEL_NurbsSurfaceBase surface(s.dimension, QEL_KnotVector(s.p, knot_test::listOf(s.ku)),
                                 QEL_KnotVector(s.q, knot_test::listOf(s.kv)), !s.weights.empty());
    for (size_t i = 0; i < s.countU(); ++i)
        for (size_t j = 0; j < s.countV(); ++j) {
            const size_t k = i * s.countV() + j;
            // The weight is in place before the Cartesian point is written. With weight 2, getCP
            // then reads back doubled coordinates.
            if (!s.weights.empty())
                surface.setControlWeight(i, j, s.weights[k]);
            surface.setControlPoint(i, j, s.points.data() + k * s.dimension);
        }
    return surface;
}

inline TextbookNurbsSurface makeTextbook(SurfaceData const& s)
{
    return TextbookNurbsSurface(s.dimension, s.p, s.q, s.countU(), s.countV(), s.points,
                                TextbookNurbsSurface::fullKnots(s.ku), TextbookNurbsSurface::fullKnots(s.kv),
                                s.weights);
}

// Stored knots of a clamped knot vector on [a, b] with random inner knots; repeat > 1 doubles
// some of them.
inline std::vector<double> clampedKnots(std::mt19937_64& rng, size_t p, size_t n, double a, double b,
                                        size_t repeat = 1)
{
    std::uniform_real_distribution<double> x(a, b);
    std::vector<double> inner;
    // Needs n > p, since the difference is unsigned, and repeat of at least 1, or the loop makes
    // no progress. It stops at n - p - 1 inner knots, which with p copies of both ends gives n + p
    // - 1.
    while (inner.size() + 1 < n - p) {
        const double t = x(rng);
        for (size_t r = 0; r < repeat && inner.size() + 1 < n - p; ++r)
            inner.push_back(t);
    }
    std::sort(inner.begin(), inner.end());
    std::vector<double> k(p, a);
    k.insert(k.end(), inner.begin(), inner.end());
    k.insert(k.end(), p, b);
    return k;
}

inline SurfaceData randomSurface(unsigned seed, size_t dimension, size_t p, size_t q, size_t nu, size_t nv,
                                 bool rational)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> c(-2.0, 2.0);
    std::uniform_real_distribution<double> w(0.5, 2.0);
    // Knots are drawn first, then points, then weights, so for one seed the rational flag changes
    // neither knots nor points. The domains are [0, 1] in u and [-1, 2] in v.
    SurfaceData s{dimension, p, q, clampedKnots(rng, p, nu, 0.0, 1.0), clampedKnots(rng, q, nv, -1.0, 2.0), {}, {}};
    for (size_t k = 0; k < nu * nv * dimension; ++k)
        s.points.push_back(c(rng));
    if (rational)
        for (size_t k = 0; k < nu * nv; ++k)
            s.weights.push_back(w(rng));
    return s;
}

// Numbers index pairs by their sum, then by j: (0,0), (1,0), (0,1), (2,0) become 0, 1, 2, 3. Pairs
// with a sum up to 2 fill 6 places.
constexpr size_t tuple(size_t i, size_t j) { return (i + j) * (i + j + 1) / 2 + j; }
constexpr size_t tupleCount(size_t depth) { return (depth + 1) * (depth + 2) / 2; }

inline double maxAbs(std::vector<double> const& v)
{
    double m = 0.0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

} // namespace surface_test
