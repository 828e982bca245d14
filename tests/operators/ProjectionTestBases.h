#pragma once

#include <vector>

#include "qel/geometry/Geometry3d.h"
#include "qel/nurbs/NurbsSurface3d.h"

namespace projection_test {

// The plane z = height over [x0, x1]^2 as a bilinear patch on the unit parameter square.
inline QEL_Surface3d_ptr plane(double height, double x0 = -0.5, double x1 = 1.5)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(x0, x0, height), QEL_3dPoint(x1, x0, height),
                                    QEL_3dPoint(x1, x1, height), QEL_3dPoint(x0, x1, height), QEL_Interval::Unit,
                                    QEL_Interval::Unit));
    return s;
}

inline ListOfQEL_Geometry3d_ptr baseOf(std::vector<QEL_Geometry3d_ptr> const& objects)
{
    ListOfQEL_Geometry3d_ptr list;
    for (QEL_Geometry3d_ptr const& o : objects)
        list.Append(o);
    return list;
}

} // namespace projection_test
