#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "FuzzInput.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CylinderStrip.h"

inline QEL_3dPoint fuzzPoint3(FuzzInput& in) { return QEL_3dPoint(in.number(), in.number(), in.number()); }

inline double fuzzMagnitude(QEL_3dPoint const& p) { return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}); }

// The control points of a Bezier curve of the degree from a to b, the inner ones made by point().
template <class MakePoint>
ListOfQEL_3dPoint fuzzBezierPoints(QEL_3dPoint const& a, QEL_3dPoint const& b, size_t degree, MakePoint point)
{
    ListOfQEL_3dPoint points;
    points.Append(a);
    for (size_t i = 1; i < degree; ++i)
        points.Append(point());
    points.Append(b);
    return points;
}

// A cylinder strip on a Bezier curve of degree 1 to 5 from a to b (sometimes rational with any
// weights, on a domain of length 1 to 3), its cross vector from the bytes.
inline QEL_Strip_ptr fuzzBezierStrip(FuzzInput& in, QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    const size_t degree = 1 + in.index(5);
    const ListOfQEL_3dPoint points = fuzzBezierPoints(a, b, degree, [&] { return fuzzPoint3(in); });
    QEL_ListOfDouble weights;
    const bool rational = in.byte() % 4 == 0;
    for (size_t i = 0; rational && i <= degree; ++i)
        weights.Append(in.byte() % 2 ? 1.0 : in.number());
    QEL_NurbsCurve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(degree, QEL_Interval(0.0, 1.0 + in.index(3))), &points,
                                      rational ? &weights : nullptr));
    QEL_Strip_ptr strip;
    strip.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(curve), QEL_3dVector(in.number(), in.number(), in.number())));
    return strip;
}

// Sometimes a bilinear patch from the bytes as the base geometry, else none.
inline ListOfQEL_Geometry3d_ptr fuzzPlaneBase(FuzzInput& in)
{
    ListOfQEL_Geometry3d_ptr base;
    if (in.byte() % 2) {
        QEL_NurbsSurface3d_ptr plane;
        plane.Create(new QEL_NurbsSurface3d(fuzzPoint3(in), fuzzPoint3(in), fuzzPoint3(in), fuzzPoint3(in),
                                            QEL_Interval::Unit, QEL_Interval::Unit));
        base.Append(QEL_Geometry3d_ptr(plane));
    }
    return base;
}
