#pragma once

// Geometry and brute-force references of the closest-point tests.

#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/RevolutionSurface.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace dist_test {

constexpr double PI = 3.141592653589793;

// A NURBS curve of any dimension of the given degree, knots (count + degree - 1 values) and
// control points, rational when weights are given.
template <class Nurbs, class Point>
typename Nurbs::SelfPtr nurbsOf(size_t degree, std::vector<double> const& knots, std::vector<Point> const& points,
                                std::vector<double> const& weights = {})
{
    QEL_ListOfDouble k;
    for (double x : knots)
        k.Append(x);
    typename Nurbs::SelfPtr c;
    c.Create(new Nurbs(QEL_KnotVector(degree, k), !weights.empty()));
    for (size_t i = 0; i < points.size(); ++i) {
        c->setControlPoint(i, points[i]);
        if (!weights.empty())
            c->setControlWeight(i, weights[i]);
    }
    return c;
}

// The exact unit circle (rational quadratic) around the origin of the xy plane.
inline QEL_NurbsCurve3d_ptr unitCircle3d()
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    c->createArc(QEL_Plane(), 1.0, 0.0, 2.0 * PI, false, 1e-9);
    return c;
}

inline QEL_NurbsCurve2d_ptr unitCircle2d()
{
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d());
    c->createArc(QEL_2dPoint(0, 0), 1.0, 0.0, 2.0 * PI, false, 1e-9);
    return c;
}

// A clamped NURBS curve of the given degree through uniform knots on [0, 1].
inline QEL_NurbsCurve3d_ptr clamped3d(size_t degree, std::vector<QEL_3dPoint> const& points,
                                      QEL_Interval domain = QEL_Interval(0, 1))
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(degree, points.size(), domain, true), false));
    for (size_t i = 0; i < points.size(); ++i)
        c->setControlPoint(i, points[i]);
    return c;
}

// A cubic hairpin: two long legs joined by a tight turn, the legs 0.25 apart and sampled at
// different places, so that coarse samples of one leg lie nearer to points beside the other.
inline QEL_NurbsCurve3d_ptr hairpin()
{
    return clamped3d(3, {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(6, 0, 0), QEL_3dPoint(8, 0.05, 0),
                         QEL_3dPoint(8, 0.2, 0), QEL_3dPoint(7.5, 0.25, 0), QEL_3dPoint(2.2, 0.25, 0),
                         QEL_3dPoint(0, 0.25, 0.02)});
}

// A polynomial or rational surface from its knots (as stored: without the outermost ones) and
// its net, row i along v.
inline QEL_Surface3d_ptr netSurface(size_t pu, std::vector<double> const& ku, size_t pv,
                                    std::vector<double> const& kv, std::vector<std::vector<QEL_3dPoint>> const& net,
                                    std::vector<std::vector<double>> const& weights = {})
{
    QEL_ListOfDouble u, v;
    for (double k : ku)
        u.Append(k);
    for (double k : kv)
        v.Append(k);
    auto* s = new QEL_NurbsSurface3d(QEL_KnotVector(pu, u), QEL_KnotVector(pv, v), !weights.empty());
    for (size_t i = 0; i < net.size(); ++i)
        for (size_t j = 0; j < net[i].size(); ++j) {
            s->setControlPoint(i, j, net[i][j]);
            if (!weights.empty())
                s->setControlWeight(i, j, weights[i][j]);
        }
    QEL_Surface3d_ptr p;
    p.Create(s);
    return p;
}

// A bicubic surface folded over itself along v: a sheet that turns back 0.3 above itself.
inline QEL_NurbsSurface3d_ptr foldedSurface()
{
    QEL_NurbsSurface3d_ptr s;
    const size_t nu = 6, nv = 7;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, nu, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(3, nv, QEL_Interval(0, 1), true), false));
    const double x[7] = {0, 2, 4, 5, 4, 2, 0};
    const double z[7] = {0, 0, 0, 0.15, 0.3, 0.3, 0.3};
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j)
            s->setControlPoint(i, j, QEL_3dPoint(x[j], double(i) + 0.1 * std::sin(double(i + j)), z[j]));
    return s;
}

// The bilinear plane z = 0 over [0, 2] x [0, 1] with u along x and v along y.
inline QEL_NurbsSurface3d_ptr plane()
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, 2, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), false));
    s->setControlPoint(0, 0, QEL_3dPoint(0, 0, 0));
    s->setControlPoint(1, 0, QEL_3dPoint(2, 0, 0));
    s->setControlPoint(0, 1, QEL_3dPoint(0, 1, 0));
    s->setControlPoint(1, 1, QEL_3dPoint(2, 1, 0));
    return s;
}

// The unit sphere as the revolution of a half circle in the xz plane about z: v runs from the
// south pole (v = -pi/2) to the north pole.
inline QEL_Surface3d_ptr sphere()
{
    QEL_NurbsCurve3d_ptr arc;
    arc.Create(new QEL_NurbsCurve3d());
    arc->createArc(QEL_Plane(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 0, 1)), 1.0, -PI / 2,
                   PI / 2, false, 1e-9);
    QEL_Surface3d_ptr s;
    s.Create(new QEL_RevolutionSurface(arc, QEL_Line3d(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1)), 0.0, 2.0 * PI));
    return s;
}

// Golden-section minimum of f on [a, b].
inline double goldenMinimum(std::function<double(double)> const& f, double a, double b)
{
    const double g = 0.6180339887498949;
    double c = b - g * (b - a), d = a + g * (b - a);
    for (int k = 0; k < 200 && b - a > 1e-15 * (1 + std::fabs(a)); ++k) {
        if (f(c) < f(d))
            b = d;
        else
            a = c;
        c = b - g * (b - a);
        d = a + g * (b - a);
    }
    return 0.5 * (a + b);
}

// The smallest distance of f(t) over [a, b]: dense samples, the nearest few refined by golden
// sections over their neighbouring intervals.
inline double bruteMinimum(std::function<double(double)> const& f, double a, double b, int n = 4000)
{
    std::vector<std::pair<double, int>> samples;
    for (int i = 0; i <= n; ++i)
        samples.push_back({f(a + (b - a) * i / n), i});
    std::partial_sort(samples.begin(), samples.begin() + 6, samples.end());
    double best = samples[0].first;
    for (int k = 0; k < 6; ++k) {
        const int i = samples[k].second;
        const double lo = a + (b - a) * std::max(i - 1, 0) / n, hi = a + (b - a) * std::min(i + 1, n) / n;
        best = std::min(best, f(goldenMinimum(f, lo, hi)));
    }
    return best;
}

// The smallest distance of f(u, v) over a box: a dense grid, the nearest few refined by
// alternating golden sections.
inline double bruteMinimum2(std::function<double(double, double)> const& f, QEL_Interval U, QEL_Interval V,
                            int n = 200)
{
    std::vector<std::pair<double, std::pair<int, int>>> samples;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            samples.push_back({f(U.getValueAtBarycentricCoordinate(double(i) / n),
                                 V.getValueAtBarycentricCoordinate(double(j) / n)),
                               {i, j}});
    std::partial_sort(samples.begin(), samples.begin() + 6, samples.end());
    double best = samples[0].first;
    for (int k = 0; k < 6; ++k) {
        const double du = U.getLength() / n, dv = V.getLength() / n;
        double u = U.getValueAtBarycentricCoordinate(double(samples[k].second.first) / n);
        double v = V.getValueAtBarycentricCoordinate(double(samples[k].second.second) / n);
        for (int r = 0; r < 30; ++r) {
            const double uu = u, vv = v;
            u = goldenMinimum([&](double x) { return f(x, vv); }, std::max(U.getMin(), uu - du),
                              std::min(U.getMax(), uu + du));
            v = goldenMinimum([&](double y) { return f(u, y); }, std::max(V.getMin(), vv - dv),
                              std::min(V.getMax(), vv + dv));
        }
        best = std::min(best, f(u, v));
    }
    return best;
}

} // namespace dist_test
