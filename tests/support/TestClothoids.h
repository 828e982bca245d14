#pragma once

#include "qel/curves/Clothoid.h"
#include "qel/math/Plane.h"

namespace qel_test {

// The clothoid of the xy plane from the origin, curvature growing from 0 and turning through
// about a radian over its domain [0, 1].
inline QEL_Curve3d_ptr planarClothoid()
{
    QEL_Plane plane;
    plane.defineByFrame(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0));
    QEL_Clothoid2d_ptr planar;
    planar.Create(new QEL_Clothoid2d(QEL_2dPoint(0.0, 0.0), 1.0, 0.0, false, QEL_Interval(0.0, 1.4),
                                     QEL_Interval(0.0, 1.0)));
    QEL_Clothoid3d_ptr space;
    space.Create(new QEL_Clothoid3d(plane, planar));
    return QEL_Curve3d_ptr(space);
}

} // namespace qel_test
