#pragma once

#include <cmath>
#include <cstddef>

#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CylinderStrip.h"

// The n sides of a domed regular n-gon of unit radius about the centre, as cubic strips of the
// depth standing on a cone of cross vectors that point inwards; side i runs from corner
// i + first to the next corner.
inline ListOfQEL_Strip_ptr starHoleStrips(std::size_t n, QEL_3dPoint const& centre, double lift, int depth,
                                          std::size_t first)
{
    ListOfQEL_Strip_ptr list;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * double(i + first) / double(n);
        const double b = 6.283185307179586 * double(i + first + 1) / double(n);
        const QEL_3dPoint A = centre + QEL_3dVector(std::cos(a), std::sin(a), 0.0);
        const QEL_3dPoint B = centre + QEL_3dVector(std::cos(b), std::sin(b), 0.0);
        const QEL_3dVector up(0, 0, lift);
        ListOfQEL_3dPoint points;
        points.Append(A);
        points.Append(A + (B - A) / 3.0 + up);
        points.Append(B + (A - B) / 3.0 + up);
        points.Append(B);
        QEL_NurbsCurve3d_ptr curve;
        curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, QEL_Interval::Unit), &points, nullptr));
        QEL_Strip_ptr strip;
        strip.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(curve),
                                           -0.3 * (A + 0.5 * (B - A) - centre) + QEL_3dVector(0, 0, 0.1)));
        strip->setCrossDerivativeDepth(depth);
        list.Append(strip);
    }
    return list;
}
