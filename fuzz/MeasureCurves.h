/*
 * Decodes polyline and NURBS curves, their knots and parameter lists from fuzz bytes for the
 * measure targets. One template serves both dimensions, reading the coordinate count from the size
 * of the point type. Most values lie on a small grid so that coincidences occur, with arbitrary
 * numbers mixed in.
 */
#pragma once

// Curves and parameters of the measure fuzz targets, from the fuzzer's bytes.
#include "FuzzInput.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <cmath>
#include <cstddef>

namespace measure_fuzz {

// Mostly small values on a grid; now and then anything.
inline double value(FuzzInput& in) { return in.byte() % 6 == 0 ? in.number() : (static_cast<int>(in.byte()) - 128) / 32.0; }

inline bool finiteOrUnset(double v) { return std::isfinite(v) || v == QEL_UNSET; }

inline QEL_KnotVector knots(FuzzInput& in, size_t degree)
{
    const size_t count = degree + 1 + in.index(6);
    const double a = value(in);
    // The second value may be zero or negative, so the interval can be empty or decreasing; a = 1
    // with a drawn -2 gives 1 to -1.
    return QEL_KnotVector(degree, count, QEL_Interval(a, a + value(in)), in.byte() % 4 != 0);
}

// The caller must size points to the control point count first, and the point type must hold
// nothing but doubles, because sizeof gives the number of coordinates.
template <class Nurbs, class Points>
void fillControlPoints(FuzzInput& in, Nurbs& curve, Points& points)
{
    for (size_t i = 0; i < curve.getControlPointCount(); ++i) {
        auto& p = points[i];
        for (size_t c = 0; c < sizeof(p) / sizeof(double); ++c)
            p[c] = value(in);
        curve.setControlPoint(i, p);
        // The usual weights are positive, from 0.25 to about 4.2 (byte 48 gives 1); the rare draw
        // may be any number.
        if (curve.isRational())
            curve.setControlWeight(i, in.byte() % 8 == 0 ? in.number() : 0.25 + in.byte() / 64.0);
    }
}

// A NURBS curve of degree 1 to 4 or a polyline curve (with or without its own parameters), of
// the dimension of Points, or nothing.
template <class CurvePtr, class Nurbs, class Polyline, class Points>
CurvePtr decodeCurve(FuzzInput& in)
{
    CurvePtr curve;
    switch (in.byte() % 5) {
    case 0: return curve;
    case 1:
    case 2: {
        Points points;
        const size_t n = in.index(7);
        points.resize(n);
        for (size_t i = 0; i < n; ++i)
            for (size_t c = 0; c < sizeof(points[i]) / sizeof(double); ++c)
                points[i][c] = value(in);
        if (in.byte() % 2 == 0) {
            curve.Create(new Polyline(points));
        } else {
            QEL_ListOfDouble params;
            double t = value(in);
            // The parameters are running sums. A usual step is never negative, but a zero byte
            // repeats a parameter and a drawn value can step backwards: from 1, byte 32 gives 1.5
            // and then a value of -2 gives -0.5.
            for (size_t i = 0; i < n; ++i)
                params.Append(t += in.byte() % 8 == 0 ? value(in) : in.byte() / 64.0);
            curve.Create(new Polyline(points, params));
        }
        return curve;
    }
    default: {
        const size_t degree = 1 + in.index(4);
        auto* nurbs = new Nurbs(knots(in, degree), in.byte() % 3 == 0);
        Points points;
        points.resize(nurbs->getControlPointCount());
        fillControlPoints(in, *nurbs, points);
        // The curve is filled through the Nurbs pointer before it is handed over, as CurvePtr may
        // expose only the general curve type.
        curve.Create(nurbs);
        return curve;
    }
    }
}

// Dividing by 200 lets bytes above 200 fall past the end of the domain: on 0 to 2, byte 250 gives
// 2.5. The list is not sorted and may be empty.
inline QEL_ListOfDouble decodeParams(FuzzInput& in, QEL_Interval const& domain)
{
    QEL_ListOfDouble params;
    const size_t n = in.index(12);
    for (size_t i = 0; i < n; ++i)
        params.Append(in.byte() % 4 == 0 ? value(in) : domain.getValueAtBarycentricCoordinate(in.byte() / 200.0));
    return params;
}

} // namespace measure_fuzz
