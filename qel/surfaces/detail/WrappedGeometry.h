#pragma once

#include <cmath>

#include "qel/curves/detail/AngleSweep.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"

namespace qel_detail {

/// Whether a clone of the wrapped object takes the map and keeps a finite box: the derived
/// surfaces move the objects they share in place, so they try the map on a copy first and leave
/// everything as it was when the object would refuse it or be carried beyond the range of doubles.
template <class Ptr>
bool transformsFinitely(Ptr const& object, QEL_Transformation3d const& trafo)
{
    if (object.IsNull())
        return false;
    const QEL_Geometry_ptr copy = object->clone();
    const QEL_Geometry3d_ptr probe(copy);
    QEL_BoundingBox3d box;
    return probe.IsValid() && probe->transform(trafo) && probe->getBoundingBox(box) &&
           isFinitePoint(box.getMinCorner(), 3) && isFinitePoint(box.getMaxCorner(), 3);
}

/// The box of what a surface wraps, already in box, grown by |d| on every side: the box of all
/// that lies within |d| of it. False, the box reset, for an empty box.
inline bool growBox(QEL_BoundingBox3d& box, double d)
{
    if (box.isEmpty()) {
        box.reset();
        return false;
    }
    const double r = std::fabs(d);
    const QEL_3dVector grow(r, r, r);
    box.setMinCorner(box.getMinCorner() - grow);
    box.setMaxCorner(box.getMaxCorner() + grow);
    return true;
}

} // namespace qel_detail
