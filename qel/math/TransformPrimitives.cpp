#include "qel/math/Circle.h"
#include "qel/math/Cone.h"
#include "qel/math/CoordinateSystem.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/math/Sphere.h"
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

// The radius follows the map's scaling factor (a similarity scales it exactly).
bool QEL_Circle2d::transform(const QEL_Transformation2d& t)
{
    t.applyTrafo(m_centre);
    QEL_2dVector first = m_axis, second = m_secondAxis;
    t.applyTrafo(first);
    t.applyTrafo(second);
    const bool reverted = CrossProduct(first, second) < 0;
    first.normalize();
    m_axis = first;
    m_secondAxis = reverted ? -first.perpendicular() : first.perpendicular();
    m_radius *= t.getScalingFactor();
    return isValid();
}

bool QEL_Circle3d::transform(const QEL_Transformation3d& t)
{
    if (!m_plane.transform(t))
        return false;
    m_radius *= t.getScalingFactor();
    return true;
}

bool QEL_Sphere::transform(const QEL_Transformation3d& t)
{
    if (!m_plane.transform(t))
        return false;
    m_radius *= t.getScalingFactor();
    return true;
}

// The opening angle is kept: it does not change under a similarity.
bool QEL_Cone::transform(const QEL_Transformation3d& t) { return m_plane.transform(t); }

namespace {
// Axes map as vectors, neither normalized nor orthogonalized.
template <class F, class T>
bool transformFrame(F& frame, const T& t, size_t axes)
{
    t.applyTrafo(frame.Origin());
    for (size_t i = 0; i < axes; ++i)
        t.applyTrafo(frame.Axis(i));
    return true;
}
}  // namespace

bool QEL_CoordinateSystem2d::transform(const QEL_Transformation2d& t) { return transformFrame(*this, t, 2); }

bool QEL_CoordinateSystem3d::transform(const QEL_Transformation3d& t) { return transformFrame(*this, t, 3); }
