#pragma once

#include "LoopFixtures.h"
#include "qel/topology/Face.h"

namespace qel_test {

// The clockwise square (an inner loop) from its corner (x0, y0) over (x0, y1).
inline ListOfQEL_Curve2d_ptr hole(double x0, double y0, double x1, double y1)
{
    return chain({QEL_2dPoint(x0, y0), QEL_2dPoint(x0, y1), QEL_2dPoint(x1, y1), QEL_2dPoint(x1, y0),
                  QEL_2dPoint(x0, y0)});
}

// The counter-clockwise square (an outer loop).
inline ListOfQEL_Curve2d_ptr square(double x0, double y0, double x1, double y1)
{
    return chain({QEL_2dPoint(x0, y0), QEL_2dPoint(x1, y0), QEL_2dPoint(x1, y1), QEL_2dPoint(x0, y1),
                  QEL_2dPoint(x0, y0)});
}

inline QEL_Face_ptr face(QEL_Surface3d_ptr const& surface = plane(), double gap = 1e-6, double out = 1e-6)
{
    QEL_Face_ptr f;
    f.Create(new QEL_Face(surface, gap, out));
    return f;
}

inline QEL_Surface3d_ptr invalidSurface()
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d());
    return s;
}

} // namespace qel_test
