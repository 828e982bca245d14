#pragma once

#include <cmath>
#include <array>
#include <cstddef>
#include <vector>

#include "support/TestCurves.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/math/2dPoint.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/DistUtils.h"

namespace approx_test {

inline QEL_ListOfDouble list(std::vector<double> const& values)
{
    QEL_ListOfDouble out(values.size());
    for (double v : values)
        out.Append(v);
    return out;
}

// A knot vector from its distinct values and multiplicities.
inline QEL_KnotVector knots(std::size_t degree, std::vector<double> const& values, std::vector<std::size_t> const& mult)
{
    QEL_ListOfSizeType m(mult.size());
    for (std::size_t k : mult)
        m.Append(k);
    return QEL_KnotVector(degree, list(values), m);
}

// A NURBS curve of either dimension from a knot vector and its control points.
template <class Nurbs, class Ptr, class List, class Point>
Ptr makeNurbs(QEL_KnotVector const& kv, std::vector<Point> const& points, QEL_ListOfDouble const* weights)
{
    List pts(points.size());
    for (auto const& p : points)
        pts.Append(p);
    Ptr c;
    c.Create(new Nurbs(kv, &pts, weights));
    return c;
}

inline QEL_NurbsCurve3d_ptr nurbs(QEL_KnotVector const& kv, std::vector<QEL_3dPoint> const& points,
                                  QEL_ListOfDouble const* weights = nullptr)
{
    return makeNurbs<QEL_NurbsCurve3d, QEL_NurbsCurve3d_ptr, ListOfQEL_3dPoint>(kv, points, weights);
}

inline QEL_NurbsCurve2d_ptr planar(QEL_KnotVector const& kv, std::vector<QEL_2dPoint> const& points,
                                   QEL_ListOfDouble const* weights = nullptr)
{
    return makeNurbs<QEL_NurbsCurve2d, QEL_NurbsCurve2d_ptr, ListOfQEL_2dPoint>(kv, points, weights);
}

// The exact quarter circle of radius r about c, from c + (r, 0) to c + (0, r), rational quadratic.
inline QEL_NurbsCurve2d_ptr quarterCircle(QEL_2dPoint const& c, double r)
{
    const QEL_ListOfDouble w = list({1.0, std::sqrt(0.5), 1.0});
    return planar(knots(2, {0, 1}, {2, 2}),
                  {{c[0] + r, c[1]}, {c[0] + r, c[1] + r}, {c[0], c[1] + r}}, &w);
}

inline QEL_Curve1d_ptr line1d(double a, double b, double va, double vb)
{
    QEL_Curve1d_ptr g;
    g.Create(new QEL_NurbsCurve1d(va, vb, QEL_Interval(a, b)));
    return g;
}

// An analytic test curve that offers a cubic fit knot vector of eight spans, so that the sampling
// service samples it; every call of its evaluator is logged.
class SampledCurve : public QEL_TestCurve3d {
public:
    QEL_KnotVector getFitKnotVector() const override { return QEL_KnotVector(3, 11, domain, true); }
};

// The circle of radius r about the origin in z = 0, swept by the angle w t over t in the domain.
inline QEL_Curve3d_ptr arc(double r, double w, QEL_Interval const& domain = QEL_Interval(0.0, 1.0),
                           SampledCurve** raw = nullptr)
{
    auto* c = new SampledCurve;
    c->setCircle(r, w);
    c->domain = domain;
    if (raw)
        *raw = c;
    return qel_test::adopt<QEL_Curve3d_ptr>(c);
}

// The polynomial curve sum a_j t^j.
inline QEL_Curve3d_ptr polynomial(std::vector<std::array<double, 3>> const& a, SampledCurve** raw = nullptr)
{
    auto* c = new SampledCurve;
    c->setPolynomial(a);
    if (raw)
        *raw = c;
    return qel_test::adopt<QEL_Curve3d_ptr>(c);
}

inline double gap(QEL_3dPoint const& a, QEL_3dPoint const& b) { return (a - b).Length(); }
inline double gap(QEL_2dPoint const& a, QEL_2dPoint const& b) { return (a - b).Length(); }

// The largest distance between the two curves at n + 1 equally spaced parameters of the domain.
inline double pointwiseGap(QEL_Curve3d_ptr const& a, QEL_Curve3d_ptr const& b, QEL_Interval const& domain,
                           std::size_t n = 50)
{
    double worst = 0.0;
    for (std::size_t i = 0; i <= n; ++i) {
        const double t = domain.getValueAtBarycentricCoordinate(static_cast<double>(i) / static_cast<double>(n));
        worst = std::fmax(worst, gap(a->getPointAt(t), b->getPointAt(t)));
    }
    return worst;
}

// The largest distance of n + 1 equally spaced points of a to the curve b.
inline double spaceGap(QEL_Curve3d_ptr const& a, QEL_Curve3d_ptr const& b, std::size_t n = 200)
{
    const QEL_Interval domain = a->getDomain();
    double worst = 0.0;
    for (std::size_t i = 0; i <= n; ++i) {
        const double t = domain.getValueAtBarycentricCoordinate(static_cast<double>(i) / static_cast<double>(n));
        QEL_3dPoint foot;
        double dist = 0.0;
        QEL_DistUtils::closestPoint(a->getPointAt(t), b, foot, nullptr, &dist, nullptr);
        worst = std::fmax(worst, dist);
    }
    return worst;
}

} // namespace approx_test
