#pragma once

#include <cmath>

#include "qel/nurbs/NurbsSurface3d.h"

// Whether every control point of the surface has finite coordinates.
inline bool finiteNet(QEL_NurbsSurface3d const& s)
{
    MatrixOfQEL_3dPoint net;
    if (!s.getControlPoints(net))
        return false;
    for (size_t i = 0; i < net.rowCount(); ++i)
        for (size_t j = 0; j < net.columnCount(); ++j)
            for (int k = 0; k < 3; ++k)
                if (!std::isfinite(net(i, j)[k]))
                    return false;
    return true;
}
