#pragma once

// Random input curves of the offset curve fuzz targets: polylines, NURBS curves (open, closed
// arcs, weighted) and composites of them, and checks of the results.
#include "FuzzInput.h"
#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <cmath>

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

} // namespace fuzz_offset
