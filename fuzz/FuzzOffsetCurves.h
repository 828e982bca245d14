#pragma once

// Random input curves of the offset curve fuzz targets: polylines, NURBS curves (open, closed
// arcs, weighted) and composites of them, and checks of the results.
#include "FuzzInput.h"
#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fuzz_offset {

inline double coordinate(FuzzInput& in)
{
    return in.byte() % 32 == 0 ? in.number() : (static_cast<int>(in.byte() % 16) - 8) * 0.25;
}

inline QEL_3dPoint pointOf(FuzzInput& in, bool planar)
{
    const double x = coordinate(in), y = coordinate(in);
    return QEL_3dPoint(x, y, planar ? 0.0 : coordinate(in));
}

inline ListOfQEL_3dPoint pointsOf(FuzzInput& in, std::size_t count, QEL_3dPoint const& start, bool planar)
{
    ListOfQEL_3dPoint points;
    points.Append(start);
    for (std::size_t i = 1; i < count; ++i)
        points.Append(pointOf(in, planar));
    return points;
}

inline QEL_NurbsCurve3d_ptr nurbsOf(FuzzInput& in, QEL_3dPoint const& start, bool planar)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    const std::size_t degree = 1 + in.index(4);
    c->createClampedUniformCurve(degree, pointsOf(in, degree + 1 + in.index(5), start, planar),
                                 QEL_Interval(0.0, 0.5 + in.byte() % 4));
    if (in.byte() % 4 == 0 && c->isValid())
        c->setControlWeight(in.index(c->getControlPointCount()), 0.25 + (in.byte() % 8) * 0.25);
    return c;
}

inline QEL_Curve3d_ptr curveOf(FuzzInput& in)
{
    const bool planar = in.byte() % 4 != 0;
    switch (in.byte() % 6) {
    case 0:
        return QEL_Curve3d_ptr();
    case 1: {
        ListOfQEL_3dPoint points = pointsOf(in, in.index(7), pointOf(in, planar), planar);
        if (in.byte() % 2 == 0 && points.size() > 0)
            points.Append(points[0]);
        QEL_PolylineCurve3d_ptr c;
        c.Create(new QEL_PolylineCurve3d(points));
        return QEL_Curve3d_ptr(c);
    }
    case 2: {
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d());
        c->createArc(QEL_Plane(QEL_3dPoint::Origin, QEL_3dVector(0, 0, 1)), 0.5 + in.byte() % 8, 0.0,
                     (in.byte() % 9) * 0.8, false, 1e-9);
        return QEL_Curve3d_ptr(c);
    }
    case 3: {
        QEL_CompositeCurve3d_ptr chain;
        chain.Create(new QEL_CompositeCurve3d());
        QEL_3dPoint start = pointOf(in, planar);
        for (std::size_t k = 1 + in.index(4); k > 0; --k) {
            QEL_NurbsCurve3d_ptr segment = nurbsOf(in, start, planar);
            if (!chain->append(QEL_Curve3d_ptr(segment), false, false, 1e-9))
                break;
            start = segment->getPointAtEnd();
        }
        return QEL_Curve3d_ptr(chain);
    }
    default:
        return QEL_Curve3d_ptr(nurbsOf(in, pointOf(in, planar), planar));
    }
}

inline bool finite(QEL_3dPoint const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Control points of NURBS results and their composites, vertices of polylines.
inline bool finitePolygon(QEL_Curve3d_ptr const& curve)
{
    if (const QEL_CompositeCurve3d_ptr chain(curve); chain.IsValid()) {
        for (std::size_t k = 0; k < chain->getSegmentCount(); ++k)
            if (!finitePolygon(chain->getSegment(k)))
                return false;
        return true;
    }
    if (const QEL_NurbsCurve3d_ptr n(curve); n.IsValid()) {
        for (std::size_t i = 0; i < n->getControlPointCount(); ++i) {
            QEL_3dPoint p;
            if (!n->getControlPoint(i, p) || !finite(p))
                return false;
        }
        return true;
    }
    if (const QEL_PolylineCurve3d_ptr l(curve); l.IsValid()) {
        for (std::size_t i = 0; i < l->getVertexCount(); ++i)
            if (!finite((*l)[i]))
                return false;
        return true;
    }
    // Clones of other kinds, for the zero offset.
    return true;
}

// A setting: usually its default, sometimes 0, ten times it or any number.
inline double setting(FuzzInput& in, double usual)
{
    switch (in.byte() % 8) {
    case 0: return in.number();
    case 1: return 0.0;
    case 2: return usual * 10.0;
    default: return usual;
    }
}

// An ellipse for the measured runs: semi-axes a >= b about a centre, and an offset that keeps its
// cut result at the offset from it everywhere: inwards less than the minor semi-axis (past the
// radius of curvature b^2 / a when the bytes say so, so that swallowtails are cut), or outwards.
struct MeasuredEllipse {
    double cx = 0, cy = 0, a = 1, b = 1, seam = 0, offset = 0.1;

    // The distance of (x, y) from the ellipse: the best of 2000 angles, refined by golden sections.
    double distance(double x, double y) const
    {
        auto at = [&](double t) { return std::hypot(x - cx - a * std::cos(t), y - cy - b * std::sin(t)); };
        const int n = 2000;
        const double step = 6.283185307179586 / n;
        double best = 1e300, bestT = 0;
        for (int k = 0; k < n; ++k)
            if (at(k * step) < best) {
                best = at(k * step);
                bestT = k * step;
            }
        double lo = bestT - step, hi = bestT + step;
        const double g = 0.5 * (std::sqrt(5.0) - 1);
        for (int k = 0; k < 50; ++k) {
            const double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
            if (at(x1) < at(x2))
                hi = x2;
            else
                lo = x1;
        }
        return std::min(best, at(0.5 * (lo + hi)));
    }
};

// a in [a0, a0 + span], b in [0.25, 1] a, the seam anywhere; the offset (positive inwards for the
// counter-clockwise ellipse) inwards up to 0.95 b or outwards up to outwards times b.
inline MeasuredEllipse measuredEllipse(FuzzInput& in, double cx, double cy, double a0, double span, double outwards)
{
    MeasuredEllipse e;
    e.cx = cx;
    e.cy = cy;
    e.a = a0 + span * (in.byte() / 255.0);
    e.b = e.a * (0.25 + 0.75 * (in.byte() / 255.0));
    e.seam = 6.283185307179586 * (in.byte() / 255.0);
    const double f = in.byte() / 255.0;
    e.offset = in.byte() % 3 == 0 ? -(0.05 + 0.95 * f) * outwards * e.b : (0.05 + 0.9 * f) * e.b;
    return e;
}

// Whether two segments of the closed polygon that are no neighbours cross.
template <class Point>
bool closedPolygonCrossesItself(std::vector<Point> const& p)
{
    auto side = [](Point const& a, Point const& b, Point const& c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    const std::size_t n = p.size() - 1;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue;
            if (side(p[i], p[i + 1], p[j]) * side(p[i], p[i + 1], p[j + 1]) < 0 &&
                side(p[j], p[j + 1], p[i]) * side(p[j], p[j + 1], p[i + 1]) < 0)
                return true;
        }
    return false;
}

// The result of a measured run: closed, not crossing itself, its samples at the offset from the
// ellipse within the reported deviation.
inline void checkMeasuredResult(QEL_Curve3d_ptr const& result, MeasuredEllipse const& e, double reported)
{
    FUZZ_CHECK(result->isClosed(1e-6));
    const QEL_Interval d = result->getDomain();
    std::vector<QEL_3dPoint> polygon;
    for (int k = 0; k <= 400; ++k)
        polygon.push_back(result->getPointAt(d.getValueAtBarycentricCoordinate(k / 400.0)));
    FUZZ_CHECK(!closedPolygonCrossesItself(polygon));
    for (std::size_t k = 0; k < polygon.size(); k += 5)
        FUZZ_CHECK(std::fabs(e.distance(polygon[k].x, polygon[k].y) - std::fabs(e.offset)) <= 1.1 * reported + 1e-6);
}

} // namespace fuzz_offset
