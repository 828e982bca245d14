#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"

// The transform members of the straight and curved primitives and the coordinate systems: points
// map with the translation, directions without it, and what a class derives from them is rebuilt.

namespace {
// The origin maps even for a line that is not valid; the direction is normalized again.
template <class L, class V, class T>
bool transformLine(L& line, const T& trafo)
{
    auto origin = line.getOrigin();
    trafo.applyTrafo(origin);
    line.setOrigin(origin);
    if (!line.isValid())
        return false;
    V direction = line.getDirection();
    trafo.applyTrafo(direction);
    const double length = direction.Length();
    line.setDirection(direction);
    return length > 0.0;
}
}  // namespace

bool QEL_Line2d::transform(const QEL_Transformation2d& t) { return transformLine<QEL_Line2d, QEL_2dVector>(*this, t); }

bool QEL_Line3d::transform(const QEL_Transformation3d& t) { return transformLine<QEL_Line3d, QEL_3dVector>(*this, t); }

// The normal is rebuilt from the mapped axes, so a mirror keeps the frame right-handed.
bool QEL_Plane::transform(const QEL_Transformation3d& t)
{
    QEL_3dPoint origin = getOrigin();
    QEL_3dVector x = getXAxis(), y = getYAxis();
    t.applyTrafo(origin);
    t.applyTrafo(x);
    t.applyTrafo(y);
    return defineByFrame(origin, x, y);
}
