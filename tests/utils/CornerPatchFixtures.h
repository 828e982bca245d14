#pragma once

// Fixtures with exact germs for the n-sided fills, and the measure of how their patches meet.
//
// Every strip is cut from one polynomial graph z = h(x, y) of degree <= 4 along a polynomial
// plane curve: the band (s, t) -> (q(s) + t w(s), h(q(s) + t w(s))) is an exact Bezier patch, and a
// strip along its side t = 0 carries the graph's own germ. So all corners agree to every order
// and the graph is the truth at every strip side.
//
// The measure samples every patch side: a side that another patch shares is an inner edge,
// compared point by point with the neighbour (position gap, angle of the normals, normal
// curvature across the edge); any other side is a strip side, compared with the graph.

#include "qel/foundation/PointNets.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfaces/TriangleBezierSurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace cornerfix {

// h(x, y) = sum c[i][j] x^i y^j over i + j <= 4.
struct Graph {
    double c[5][5] = {};
    double term(int i, int j, int di, int dj, double x, double y) const
    {
        if (i < di || j < dj)
            return 0.0;
        double f = 1.0;
        for (int k = 0; k < di; ++k)
            f *= double(i - k);
        for (int k = 0; k < dj; ++k)
            f *= double(j - k);
        return f * std::pow(x, i - di) * std::pow(y, j - dj);
    }
    // The partial of order (di, dj).
    double d(int di, int dj, double x, double y) const
    {
        double s = 0.0;
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; i + j <= 4; ++j)
                if (c[i][j] != 0.0)
                    s += c[i][j] * term(i, j, di, dj, x, y);
        return s;
    }
    double h(double x, double y) const { return d(0, 0, x, y); }
    QEL_3dPoint at(QEL_2dPoint const& q) const { return QEL_3dPoint(q.x, q.y, h(q.x, q.y)); }
    // The graph's own parameterisation by (x, y) at the foot of p, to second order.
    QEL_Surface3dPoint jet(double x, double y) const
    {
        return QEL_Surface3dPoint(QEL_3dPoint(x, y, h(x, y)), QEL_3dVector(1, 0, d(1, 0, x, y)),
                                  QEL_3dVector(0, 1, d(0, 1, x, y)), QEL_3dVector(0, 0, d(2, 0, x, y)),
                                  QEL_3dVector(0, 0, d(1, 1, x, y)), QEL_3dVector(0, 0, d(0, 2, x, y)));
    }
};

inline Graph graph(std::initializer_list<std::array<double, 3>> terms)
{
    Graph g;
    for (auto const& t : terms)
        g.c[int(t[0])][int(t[1])] = t[2];
    return g;
}

// The Bezier polygon of degree n through the n + 1 points at 0, 1/n, .., 1 (Gauss elimination on
// the Bernstein matrix, well conditioned for the low degrees used here).
inline std::vector<QEL_3dPoint> interpolate(std::vector<QEL_3dPoint> const& values)
{
    const std::size_t n = values.size() - 1;
    std::vector<std::vector<double>> A(n + 1, std::vector<double>(n + 4, 0.0));
    for (std::size_t i = 0; i <= n; ++i) {
        const double t = double(i) / double(n);
        for (std::size_t k = 0; k <= n; ++k) {
            double b = 1.0;
            for (std::size_t m = 0; m < k; ++m)
                b *= double(n - m) / double(m + 1);
            A[i][k] = b * std::pow(t, double(k)) * std::pow(1.0 - t, double(n - k));
        }
        A[i][n + 1] = values[i].x, A[i][n + 2] = values[i].y, A[i][n + 3] = values[i].z;
    }
    for (std::size_t c = 0; c <= n; ++c) {
        std::size_t piv = c;
        for (std::size_t r = c + 1; r <= n; ++r)
            if (std::fabs(A[r][c]) > std::fabs(A[piv][c]))
                piv = r;
        std::swap(A[c], A[piv]);
        for (std::size_t r = 0; r <= n; ++r)
            if (r != c) {
                const double f = A[r][c] / A[c][c];
                for (std::size_t k = c; k < n + 4; ++k)
                    A[r][k] -= f * A[c][k];
            }
    }
    std::vector<QEL_3dPoint> control;
    for (std::size_t i = 0; i <= n; ++i)
        control.emplace_back(A[i][n + 1] / A[i][i], A[i][n + 2] / A[i][i], A[i][n + 3] / A[i][i]);
    return control;
}

// The Bezier patch of degrees (du, dv) of a polynomial map of those degrees, by interpolation at
// the equidistant nodes.
inline QEL_NurbsSurface3d_ptr polynomialPatch(std::function<QEL_3dPoint(double, double)> const& at, std::size_t du,
                                              std::size_t dv)
{
    std::vector<std::vector<QEL_3dPoint>> columns(dv + 1);
    for (std::size_t j = 0; j <= dv; ++j) {
        std::vector<QEL_3dPoint> samples;
        for (std::size_t i = 0; i <= du; ++i)
            samples.push_back(at(double(i) / double(du), double(j) / double(dv)));
        columns[j] = interpolate(samples);
    }
    MatrixOfQEL_3dPoint net(du + 1, dv + 1);
    for (std::size_t i = 0; i <= du; ++i) {
        std::vector<QEL_3dPoint> samples;
        for (std::size_t j = 0; j <= dv; ++j)
            samples.push_back(columns[j][i]);
        const std::vector<QEL_3dPoint> control = interpolate(samples);
        for (std::size_t j = 0; j <= dv; ++j)
            net(i, j) = control[j];
    }
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(du, QEL_Interval::Unit), QEL_KnotVector(dv, QEL_Interval::Unit),
                                    &net, nullptr));
    return s;
}

// The strip along q on the graph, its cross direction w (both polynomial; degree the band's
// degree along q, dv across). The germ is the graph.
inline QEL_Strip_ptr graphStrip(Graph const& g, std::function<QEL_2dPoint(double)> const& q,
                                std::function<QEL_2dVector(double)> const& w, std::size_t degree, int depth,
                                std::size_t dv = 4)
{
    auto band = [&](double s, double t) { return g.at(q(s) + t * w(s)); };
    QEL_Strip_ptr strip;
    strip.Create(new QEL_CurveSetStrip(QEL_SIDE_V_MIN, QEL_Surface3d_ptr(polynomialPatch(band, degree, dv))));
    strip->setCrossDerivativeDepth(depth);
    return strip;
}

// A straight strip from a to b with the constant cross vector w.
inline QEL_Strip_ptr straightStrip(Graph const& g, QEL_2dPoint const& a, QEL_2dPoint const& b,
                                   QEL_2dVector const& w, int depth, std::size_t degree = 4)
{
    return graphStrip(
        g, [=](double s) { return a + s * (b - a); }, [=](double) { return w; }, degree, depth);
}

// A patch under measure: its second-order jet at (s, t) and its sides as parameter segments.
struct Jet {
    QEL_3dPoint P;
    QEL_3dVector du, dv, duu, duv, dvv;
    QEL_3dVector normal() const
    {
        QEL_3dVector n = CrossProduct(du, dv);
        const double l = n.Length();
        return l > 0.0 ? n / l : n;
    }
    // The normal curvature in the tangent direction c (c projected onto the tangent plane).
    double curvature(QEL_3dVector const& c) const
    {
        const double E = du * du, F = du * dv, G = dv * dv, det = E * G - F * F;
        const double p = c * du, q = c * dv;
        const double a = (G * p - F * q) / det, b = (E * q - F * p) / det;
        const QEL_3dVector n = normal(), t = a * du + b * dv;
        return (a * a * (duu * n) + 2.0 * a * b * (duv * n) + b * b * (dvv * n)) / (t * t);
    }
};

struct Patch {
    std::function<Jet(double, double)> jet;
    std::vector<std::array<QEL_2dPoint, 2>> sides;
    std::string name;
};

inline Jet jetOf(QEL_Surface3dPoint const& p)
{
    return Jet{p.Position(),      p.Derivative(1, 0), p.Derivative(0, 1),
               p.Derivative(2, 0), p.Derivative(1, 1), p.Derivative(0, 2)};
}

inline Patch patchOf(QEL_Surface3d const& s, std::string name)
{
    const QEL_Interval U = s.getDomain(QEL_PARAM_U), V = s.getDomain(QEL_PARAM_V);
    const double u0 = U.getMin(), u1 = U.getMax(), v0 = V.getMin(), v1 = V.getMax();
    Patch p;
    QEL_Surface3d const* surface = &s;
    p.jet = [surface](double u, double v) {
        QEL_Surface3dPoint r;
        surface->evalSurfacePointAt(u, v, r, 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        return jetOf(r);
    };
    const QEL_2dPoint c[4] = {QEL_2dPoint(u0, v0), QEL_2dPoint(u1, v0), QEL_2dPoint(u1, v1), QEL_2dPoint(u0, v1)};
    for (int k = 0; k < 4; ++k)
        p.sides.push_back({c[k], c[(k + 1) % 4]});
    p.name = std::move(name);
    return p;
}

// A polynomial triangle in (s, t) -> barycentric (s, t, 1 - s - t), by de Casteljau.
inline Patch patchOf(QEL_TriangleBezierSurface const& tri, std::string name)
{
    Patch p;
    QEL_TriangleBezierSurface const* patch = &tri;
    p.jet = [patch](double u, double v) {
        const double w = 1.0 - u - v;
        const std::size_t n = patch->getDegree();
        std::vector<std::vector<QEL_3dPoint>> level(n + 1, std::vector<QEL_3dPoint>(n + 1));
        for (std::size_t i = 0; i <= n; ++i)
            for (std::size_t j = 0; i + j <= n; ++j)
                patch->getControlPoint(i, j, n - i - j, level[i][j]);
        auto step = [&](std::size_t m) {
            for (std::size_t i = 0; i < m; ++i)
                for (std::size_t j = 0; i + j < m; ++j)
                    level[i][j] = QEL_3dPoint::Origin + (u * (level[i + 1][j] - QEL_3dPoint::Origin) +
                                                         v * (level[i][j + 1] - QEL_3dPoint::Origin) +
                                                         w * (level[i][j] - QEL_3dPoint::Origin));
        };
        for (std::size_t m = n; m > 2; --m)
            step(m);
        const double dn = double(n), d2 = dn * (dn - 1.0);
        Jet jet;
        jet.duu = d2 * ((level[2][0] - level[1][0]) - (level[1][0] - level[0][0]));
        jet.dvv = d2 * ((level[0][2] - level[0][1]) - (level[0][1] - level[0][0]));
        jet.duv = d2 * ((level[1][1] - level[0][1]) - (level[1][0] - level[0][0]));
        step(2);
        jet.du = dn * (level[1][0] - level[0][0]);
        jet.dv = dn * (level[0][1] - level[0][0]);
        step(1);
        jet.P = level[0][0];
        return jet;
    };
    const QEL_2dPoint c[3] = {QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(0, 1)};
    for (int k = 0; k < 3; ++k)
        p.sides.push_back({c[k], c[(k + 1) % 3]});
    p.name = std::move(name);
    return p;
}

// The worst figures of one fill.
struct Continuity {
    double innerGap = 0, innerAngle = 0, innerCurvature = 0;
    double stripGap = 0, stripAngle = 0, stripCurvature = 0;
    std::size_t innerSides = 0, stripSides = 0;
    std::string worst, worstStrip, worstStripAngle; // where the worst inner angle and strip curvature were seen
};

inline QEL_2dPoint along(std::array<QEL_2dPoint, 2> const& side, double l)
{
    return side[0] + l * (side[1] - side[0]);
}

// The parameter l in [0, 1] of the point of a patch side nearest to p: the better of the
// guesses (or a coarse search when both are off), then Gauss-Newton on the side.
inline double nearest(Patch const& B, std::array<QEL_2dPoint, 2> const& side, QEL_3dPoint const& p,
                      std::initializer_list<double> guesses)
{
    auto dist = [&](double l) {
        const QEL_2dPoint q = along(side, l);
        return (B.jet(q.x, q.y).P - p).LengthSqr();
    };
    double best = 0.0, bestD = 1e300;
    for (double g : guesses)
        if (dist(g) < bestD)
            bestD = dist(g), best = g;
    if (bestD > 1e-6)
        for (int k = 0; k <= 100; ++k)
            if (dist(k / 100.0) < bestD)
                bestD = dist(k / 100.0), best = k / 100.0;
    const QEL_2dVector e = side[1] - side[0];
    for (int it = 0; it < 20; ++it) {
        const QEL_2dPoint q = along(side, best);
        const Jet j = B.jet(q.x, q.y);
        const QEL_3dVector d = e.x * j.du + e.y * j.dv;
        const double step = ((j.P - p) * d) / (d * d);
        best = std::min(1.0, std::max(0.0, best - step));
        if (std::fabs(step) < 1e-15)
            break;
    }
    return best;
}

inline double angle(QEL_3dVector const& a, QEL_3dVector const& b)
{
    return std::atan2(CrossProduct(a, b).Length(), std::fabs(a * b));
}

inline double relative(double a, double b) { return std::fabs(a - b) / std::max({std::fabs(a), std::fabs(b), 0.5}); }

// Samples 50 points along every side of every patch. depth 2 measures normal curvatures across
// too. Points where a patch is singular (a collapsed corner) are skipped.
inline Continuity measure(std::vector<Patch> const& patches, Graph const& g, int depth, int samples = 50)
{
    Continuity r;
    auto point = [](Patch const& p, std::array<QEL_2dPoint, 2> const& side, double l) {
        const QEL_2dPoint q = along(side, l);
        return p.jet(q.x, q.y).P;
    };
    for (std::size_t a = 0; a < patches.size(); ++a) {
        Patch const& A = patches[a];
        for (std::size_t sa = 0; sa < A.sides.size(); ++sa) {
            auto const& side = A.sides[sa];
            // The neighbour sharing this side: its ends and middle on the side.
            const Patch* B = nullptr;
            std::array<QEL_2dPoint, 2> sideB{};
            for (std::size_t b = 0; b < patches.size() && !B; ++b)
                for (std::size_t sb = 0; sb < patches[b].sides.size() && !B; ++sb) {
                    if (b == a)
                        continue;
                    Patch const& C = patches[b];
                    auto const& sc = C.sides[sb];
                    const QEL_3dPoint a0 = point(A, side, 0.0), a1 = point(A, side, 1.0);
                    const QEL_3dPoint c0 = point(C, sc, 0.0), c1 = point(C, sc, 1.0);
                    bool shared = std::min((a0 - c0).Length() + (a1 - c1).Length(),
                                           (a0 - c1).Length() + (a1 - c0).Length()) < 1e-6;
                    for (double l : {0.37, 0.5}) {
                        const QEL_3dPoint p = point(A, side, l);
                        if (shared && (point(C, sc, nearest(C, sc, p, {l, 1.0 - l})) - p).Length() > 1e-6)
                            shared = false;
                    }
                    if (shared)
                        B = &patches[b], sideB = patches[b].sides[sb];
                }
            (B ? r.innerSides : r.stripSides)++;
            for (int k = 0; k < samples; ++k) {
                const double l = double(k) / double(samples - 1);
                const QEL_2dPoint q = along(side, l);
                const Jet ja = A.jet(q.x, q.y);
                const QEL_3dVector na = ja.normal();
                if (CrossProduct(ja.du, ja.dv).Length() < 1e-9)
                    continue;
                const QEL_2dVector e2 = side[1] - side[0];
                const QEL_3dVector edge = e2.x * ja.du + e2.y * ja.dv;
                const QEL_3dVector cross = CrossProduct(na, edge);
                double gap, ang, ka, kb;
                if (B) {
                    const QEL_2dPoint qb = along(sideB, nearest(*B, sideB, ja.P, {l, 1.0 - l}));
                    const Jet jb = B->jet(qb.x, qb.y);
                    if (CrossProduct(jb.du, jb.dv).Length() < 1e-9)
                        continue;
                    const QEL_3dVector nb = jb.normal();
                    gap = (jb.P - ja.P).Length();
                    ang = cornerfix::angle(na, nb);
                    ka = ja.curvature(cross);
                    kb = jb.curvature(cross) * (na * nb < 0 ? -1.0 : 1.0);
                } else {
                    const Jet jg = jetOf(g.jet(ja.P.x, ja.P.y));
                    const QEL_3dVector ng = jg.normal();
                    gap = std::fabs(jg.P.z - ja.P.z);
                    ang = cornerfix::angle(na, ng);
                    ka = ja.curvature(cross);
                    kb = jg.curvature(cross) * (na * ng < 0 ? -1.0 : 1.0);
                }
                const double kr = depth >= 2 ? relative(ka, kb) : 0.0;
                if (B) {
                    r.innerGap = std::max(r.innerGap, gap);
                    if (ang > r.innerAngle)
                        r.innerAngle = ang, r.worst = A.name + " side " + std::to_string(sa) + " l " + std::to_string(l);
                    r.innerCurvature = std::max(r.innerCurvature, kr);
                } else {
                    r.stripGap = std::max(r.stripGap, gap);
                    if (ang > r.stripAngle)
                        r.stripAngle = ang, r.worstStripAngle = A.name + " side " + std::to_string(sa) + " l " + std::to_string(l);
                    if (kr > r.stripCurvature)
                        r.stripCurvature = kr, r.worstStrip = A.name + " side " + std::to_string(sa) + " l " + std::to_string(l);
                }
            }
        }
    }
    return r;
}

inline std::ostream& operator<<(std::ostream& os, Continuity const& c)
{
    return os << "inner sides " << c.innerSides << ": gap " << c.innerGap << " angle " << c.innerAngle << " curv "
              << c.innerCurvature << " (worst " << c.worst << "); strip sides " << c.stripSides << ": gap "
              << c.stripGap << " angle " << c.stripAngle << " (worst " << c.worstStripAngle << ") curv " << c.stripCurvature << " (worst " << c.worstStrip << ")";
}

// The bounds a fill that answers true must keep: positions within gap, normals within 1e-8
// rad from depth 1, at depth 2 the normal curvatures across strip sides within 1e-6 relative,
// and across inner sides too with innerCurvature. strips false leaves the strip sides out (a
// fill of strips it cannot take over exactly only approximates them).
inline bool withinBounds(Continuity const& c, int depth, bool innerCurvature, bool strips = true, double gap = 1e-12)
{
    bool ok = c.innerGap <= gap;
    if (depth >= 1)
        ok = ok && c.innerAngle <= 1e-8;
    if (innerCurvature)
        ok = ok && c.innerCurvature <= 1e-6;
    if (!strips)
        return ok;
    ok = ok && c.stripGap <= gap;
    if (depth >= 1)
        ok = ok && c.stripAngle <= 1e-8;
    if (depth >= 2)
        ok = ok && c.stripCurvature <= 1e-6;
    return ok;
}

const double kPi = 3.14159265358979323846;

// n straight strips along a regular n-gon of radius 1, strip i from corner i - 1 to corner i,
// cross vectors pointing out.
inline ListOfQEL_Strip_ptr polygonStrips(Graph const& g, std::size_t n, int depth)
{
    ListOfQEL_Strip_ptr strips;
    auto corner = [&](std::size_t k) {
        const double a = 2.0 * kPi * double(k) / double(n);
        return QEL_2dPoint(std::cos(a), std::sin(a));
    };
    for (std::size_t i = 0; i < n; ++i) {
        const QEL_2dPoint A = corner(i + n - 1), B = corner(i);
        const QEL_2dVector out = 0.15 * ((A - QEL_2dPoint(0, 0)) + (B - QEL_2dPoint(0, 0)));
        strips.Append(straightStrip(g, A, B, out, depth));
    }
    return strips;
}

// Straight strips around a polygon, cross vectors pointing out (the corners run counterclockwise).
inline ListOfQEL_Strip_ptr aroundStrips(Graph const& g, std::vector<QEL_2dPoint> const& P, int depth)
{
    ListOfQEL_Strip_ptr strips;
    for (std::size_t k = 0; k < P.size(); ++k) {
        const QEL_2dPoint a = P[k], b = P[(k + 1) % P.size()];
        strips.Append(straightStrip(g, a, b, QEL_2dVector(0.3 * (b - a).y, -0.3 * (b - a).x), depth));
    }
    return strips;
}

// The eye between (-1, 0) and (1, 0): strip 0 below from (-1, 0), strip 1 above back, parabolas
// bulging 0.6 out; cross vectors normal to the curves, or (parallel) all across the eye, which
// makes the cross vectors of both strips parallel at the corners.
inline ListOfQEL_Strip_ptr eyeStrips(Graph const& g, int depth, std::size_t degree, bool parallel = false)
{
    ListOfQEL_Strip_ptr strips;
    const QEL_2dPoint A(-1, 0), B(1, 0);
    for (int k = 0; k < 2; ++k) {
        const QEL_2dPoint a = k == 0 ? A : B, b = k == 0 ? B : A;
        const QEL_2dVector out = k == 0 ? QEL_2dVector(0, -1) : QEL_2dVector(0, 1);
        strips.Append(graphStrip(
            g, [=](double s) { return a + s * (b - a) + (2.4 * s * (1 - s)) * out; },
            [=](double s) {
                const QEL_2dVector t = (b - a) + (2.4 * (1 - 2 * s)) * out;
                return parallel ? 0.4 * out : 0.2 * QEL_2dVector(t.y, -t.x);
            },
            degree, depth));
    }
    return strips;
}

// The teardrop q(t) = (6t(1 - t)(1 - 2t), 1 - 3t(1 - t)) with its tip at (0, 1), the cross
// vector along the outward normal.
inline QEL_Strip_ptr dropStrip(Graph const& g, int depth, std::size_t degree)
{
    return graphStrip(
        g, [](double t) { return QEL_2dPoint(6 * t * (1 - t) * (1 - 2 * t), 1 - 3 * t * (1 - t)); },
        [](double t) { return 0.1 * QEL_2dVector(3 - 6 * t, 6 * (1 - 6 * t + 6 * t * t)); }, degree, depth);
}

// A ring: the oval q(s) = (1 - 32 s^2 (1 - s)^2, 8.5 s (1 - s)(1 - 2 s)), closed with one
// tangent, cross vectors along the outward normal.
inline QEL_Strip_ptr ringStrip(Graph const& g, int depth, std::size_t degree)
{
    return graphStrip(
        g, [](double s) { return QEL_2dPoint(1 - 32 * s * s * (1 - s) * (1 - s), 8.5 * s * (1 - s) * (1 - 2 * s)); },
        [](double s) {
            const QEL_2dVector t(-64 * s * (1 - s) * (1 - 2 * s), 8.5 * (1 - 6 * s + 6 * s * s));
            return 0.05 * QEL_2dVector(t.y, -t.x);
        },
        degree, depth);
}

} // namespace cornerfix
