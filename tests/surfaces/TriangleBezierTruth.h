#pragma once

// Independent truth for triangular Bezier patches: the homogeneous net read back through the
// public interface and the triangular de Casteljau algorithm on it, plus random patches.

#include "qel/surfaces/TriangleBezierSurface.h"

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace triangle_truth {

using Homogeneous = std::array<double, 4>;

// Nodes in the order of increasing i, then j: node (i, j) of degree n at position of a
// row-by-row triangle, independent of the patch's storage.
inline size_t node(size_t n, size_t i, size_t j) { return i * (n + 1) - i * (i - 1) / 2 + j; }

inline std::vector<Homogeneous> homogeneousNet(QEL_TriangleBezierSurface const& patch)
{
    const size_t n = patch.getDegree();
    std::vector<Homogeneous> net((n + 1) * (n + 2) / 2);
    for (size_t i = 0; i <= n; ++i)
        for (size_t j = 0; i + j <= n; ++j) {
            QEL_3dPoint p;
            patch.getControlPoint(i, j, n - i - j, p);
            const double w = patch.getControlWeight(i, j, n - i - j);
            net[node(n, i, j)] = {p[0] * w, p[1] * w, p[2] * w, w};
        }
    return net;
}

using Barycentric = std::array<double, 3>;

// The blossom of the net of degree n at the n given points: one de Casteljau step per point.
inline Homogeneous blossom(std::vector<Homogeneous> net, size_t n, std::vector<Barycentric> const& points)
{
    std::vector<Homogeneous> next;
    for (size_t step = 0; step < n; ++step) {
        const size_t d = n - step;
        const Barycentric& b = points[step];
        next.assign(d * (d + 1) / 2, Homogeneous{});
        for (size_t i = 0; i < d; ++i)
            for (size_t j = 0; i + j < d; ++j)
                for (size_t c = 0; c < 4; ++c)
                    next[node(d - 1, i, j)][c] = b[0] * net[node(d, i + 1, j)][c] + b[1] * net[node(d, i, j + 1)][c] +
                                                 b[2] * net[node(d, i, j)][c];
        net.swap(next);
    }
    return net[0];
}

// The patch point at (u, v, w) by repeated de Casteljau steps.
inline QEL_3dPoint evaluate(QEL_TriangleBezierSurface const& patch, double u, double v, double w)
{
    const size_t n = patch.getDegree();
    const Homogeneous h = blossom(homogeneousNet(patch), n, std::vector<Barycentric>(n, Barycentric{u, v, w}));
    return QEL_3dPoint(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
}

// Coordinates in [-1, 1], weights in [0.5, 2] when rational.
inline QEL_TriangleBezierSurface randomPatch(std::mt19937_64& rng, size_t n, bool rational)
{
    std::uniform_real_distribution<double> x(-1.0, 1.0), wt(0.5, 2.0);
    QEL_TriangleBezierSurface patch(n, rational);
    for (size_t i = 0; i <= n; ++i)
        for (size_t j = 0; i + j <= n; ++j) {
            const double a = x(rng), b = x(rng), c = x(rng);
            patch.setControlPoint(i, j, n - i - j, QEL_3dPoint(a, b, c));
            if (rational)
                patch.setControlWeight(i, j, n - i - j, wt(rng));
        }
    return patch;
}

} // namespace triangle_truth
