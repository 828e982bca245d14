#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "ApproxTestCurves.h"
#include "qel/foundation/PointNets.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "support/TestSurfaces.h"

namespace approx_test {

// The polynomial surface sum of c u^i v^j with vector coefficients c, with its exact partials.
struct Monomial {
    std::array<double, 3> c;
    std::size_t i, j;
};

struct PolynomialPartial {
    std::vector<Monomial> terms;
    void operator()(std::size_t a, std::size_t b, double u, double v, double* out) const
    {
        out[0] = out[1] = out[2] = 0.0;
        for (Monomial const& m : terms) {
            if (a > m.i || b > m.j)
                continue;
            double f = 1.0;
            for (std::size_t k = 0; k < a; ++k)
                f *= static_cast<double>(m.i - k);
            for (std::size_t k = 0; k < b; ++k)
                f *= static_cast<double>(m.j - k);
            f *= std::pow(u, static_cast<double>(m.i - a)) * std::pow(v, static_cast<double>(m.j - b));
            for (int k = 0; k < 3; ++k)
                out[k] += f * m.c[k];
        }
    }
};

// A non-NURBS surface over [0, 1]^2 given by monomials; raw receives the object when asked.
inline QEL_Surface3d_ptr polynomialSurface(std::vector<Monomial> const& terms, qel_test::TestSurface** raw = nullptr)
{
    auto* s = new qel_test::TestSurface(PolynomialPartial{terms});
    if (raw)
        *raw = s;
    return qel_test::adopt<QEL_Surface3d_ptr>(s);
}

// Exactly bicubic: x = u, y = v, z with terms up to u^3 v^3.
inline std::vector<Monomial> bicubicTerms()
{
    return {{{1, 0, 0}, 1, 0},       {{0, 1, 0}, 0, 1},      {{0, 0, 1}, 3, 2},
            {{0, 0, -0.5}, 1, 3},    {{0, 0, 0.7}, 2, 0},    {{0, 0, 0.3}, 3, 3}};
}

// The unit cylinder x = cos 2 pi u, y = sin 2 pi u, z = v, closed in u.
inline QEL_Surface3d_ptr cylinderSurface()
{
    auto* s = new qel_test::TestSurface([](std::size_t a, std::size_t b, double u, double v, double* out) {
        const double w = 2.0 * M_PI;
        const double f = std::pow(w, static_cast<double>(a));
        out[0] = b == 0 ? f * qel_test::cosDerivative(a, w * u) : 0.0;
        out[1] = b == 0 ? f * qel_test::sinDerivative(a, w * u) : 0.0;
        out[2] = a == 0 ? (b == 0 ? v : (b == 1 ? 1.0 : 0.0)) : 0.0;
    });
    return qel_test::adopt<QEL_Surface3d_ptr>(s);
}

// A NURBS surface from knot vectors and a row-major list of control points (u index outer).
inline QEL_NurbsSurface3d_ptr surface(QEL_KnotVector const& ku, QEL_KnotVector const& kv,
                                      std::vector<QEL_3dPoint> const& points,
                                      QEL_MatrixOfDouble const* weights = nullptr)
{
    const std::size_t nu = ku.getControlPointCount(), nv = kv.getControlPointCount();
    MatrixOfQEL_3dPoint net(nu, nv);
    for (std::size_t i = 0; i < nu; ++i)
        for (std::size_t j = 0; j < nv; ++j)
            net(i, j) = points[i * nv + j];
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(ku, kv, &net, weights));
    return s;
}

// A wavy surface on the knot vectors: control point (i, j) at (i, j, f(i, j)).
inline QEL_NurbsSurface3d_ptr wavySurface(QEL_KnotVector const& ku, QEL_KnotVector const& kv)
{
    std::vector<QEL_3dPoint> pts;
    for (std::size_t i = 0; i < ku.getControlPointCount(); ++i)
        for (std::size_t j = 0; j < kv.getControlPointCount(); ++j)
            pts.push_back(QEL_3dPoint(static_cast<double>(i), static_cast<double>(j),
                                      std::sin(1.7 * static_cast<double>(i)) * std::cos(1.3 * static_cast<double>(j))));
    return surface(ku, kv, pts);
}

inline MatrixOfQEL_3dPoint controlNet(QEL_Surface3d_ptr const& s)
{
    MatrixOfQEL_3dPoint net;
    QEL_NurbsSurface3d_ptr(s)->getControlPoints(net);
    return net;
}

// The largest distance between the surfaces at the same parameters, on an n x n grid of the
// domain of a.
inline double surfaceGap(QEL_Surface3d_ptr const& a, QEL_Surface3d_ptr const& b, std::size_t n = 12)
{
    const QEL_Interval du = a->getDomain(QEL_PARAM_U), dv = a->getDomain(QEL_PARAM_V);
    double worst = 0.0;
    for (std::size_t i = 0; i <= n; ++i)
        for (std::size_t j = 0; j <= n; ++j) {
            const double u = du.getValueAtBarycentricCoordinate(static_cast<double>(i) / static_cast<double>(n));
            const double v = dv.getValueAtBarycentricCoordinate(static_cast<double>(j) / static_cast<double>(n));
            worst = std::fmax(worst, gap(a->getPointAt(u, v), b->getPointAt(u, v)));
        }
    return worst;
}

} // namespace approx_test
