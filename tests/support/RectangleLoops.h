#pragma once

#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/Interval.h"

namespace qel_test {

// The four sides of the axis-parallel rectangle with corners (x0, y0) and (x1, y1) as line
// curves, counter-clockwise from (x0, y0), or clockwise for a hole.
inline ListOfQEL_Curve2d_ptr rectangleLoop(double x0, double y0, double x1, double y1, bool hole)
{
    QEL_2dPoint c[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    if (hole) {
        const QEL_2dPoint corner = c[1];
        c[1] = c[3];
        c[3] = corner;
    }
    ListOfQEL_Curve2d_ptr curves;
    for (int k = 0; k < 4; ++k) {
        QEL_Curve2d_ptr curve;
        curve.Create(new QEL_PolylineCurve2d(c[k], c[k + 1], QEL_Interval::Unit));
        curves.Append(curve);
    }
    return curves;
}

} // namespace qel_test
