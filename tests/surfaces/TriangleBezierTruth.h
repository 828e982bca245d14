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

// The patch point at (u, v, w) by repeated de Casteljau steps.
inline QEL_3dPoint evaluate(QEL_TriangleBezierSurface const& patch, double u, double v, double w)
{
    std::vector<Homogeneous> net = homogeneousNet(patch);
    for (size_t d = patch.getDegree(); d > 0; --d) {
        std::vector<Homogeneous> next(d * (d + 1) / 2);
        for (size_t i = 0; i < d; ++i)
            for (size_t j = 0; i + j < d; ++j)
                for (size_t c = 0; c < 4; ++c)
                    next[node(d - 1, i, j)][c] = u * net[node(d, i + 1, j)][c] + v * net[node(d, i, j + 1)][c] +
                                                 w * net[node(d, i, j)][c];
        net.swap(next);
    }
    return QEL_3dPoint(net[0][0] / net[0][3], net[0][1] / net[0][3], net[0][2] / net[0][3]);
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
