#pragma once

#include <cmath>
#include <cstddef>

#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CylinderStrip.h"

// A closed chain of n cubic strips between points of the unit circle, lifted by 0.15 in their
// middles and leaning inwards, of the given cross-derivative depth.
inline ListOfQEL_Strip_ptr ringOfStrips(std::size_t n, int depth)
{
    ListOfQEL_Strip_ptr list;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * double(i + n - 1) / double(n), b = 6.283185307179586 * double(i) / double(n);
        const QEL_3dPoint A(std::cos(a), std::sin(a), 0.0), B(std::cos(b), std::sin(b), 0.0);
        const QEL_3dVector lift(0, 0, 0.15);
        ListOfQEL_3dPoint points;
        points.Append(A);
        points.Append(A + (B - A) / 3.0 + lift);
        points.Append(B + (A - B) / 3.0 + lift);
        points.Append(B);
        QEL_NurbsCurve3d_ptr curve;
        curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, QEL_Interval::Unit), &points, nullptr));
        QEL_Strip_ptr strip;
        strip.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(curve),
                                           -0.3 * (A + 0.5 * (B - A) - QEL_3dPoint::Origin) + QEL_3dVector(0, 0, 0.1)));
        strip->setCrossDerivativeDepth(depth);
        list.Append(strip);
    }
    return list;
}
