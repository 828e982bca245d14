#pragma once

#include "qel/curves/detail/AngleSweep.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"

namespace qel_detail {

// Whether a clone of the wrapped object takes the map and keeps a finite box: the derived
// surfaces move the objects they share in place, so they try the map on a copy first and leave
// everything as it was when the object would refuse it or be carried beyond the range of doubles.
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

} // namespace qel_detail
