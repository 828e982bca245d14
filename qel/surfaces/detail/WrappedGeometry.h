#pragma once

#include <cmath>

#include "qel/curves/detail/AngleSweep.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"

namespace qel_detail {

/// Whether a clone of the wrapped object takes the edit (edit(object) true): the derived surfaces
/// edit the objects they share in place, and an object may refuse an edit halfway through it, so
/// they try the edit on a copy first and leave everything as it was when the copy refuses. False
/// for an empty object or one that cannot be cloned.
template <class Ptr, class Edit>
bool editsOnCopy(Ptr const& object, Edit const& edit)
{
    if (object.IsNull())
        return false;
    const Ptr probe(object->clone());
    return probe.IsValid() && edit(*probe);
}

/// Whether a clone of the wrapped object takes the map and keeps a finite box, so that the map
/// neither is refused nor carries the object beyond the range of doubles.
template <class Ptr>
bool transformsFinitely(Ptr const& object, QEL_Transformation3d const& trafo)
{
    return editsOnCopy(object, [&](QEL_Geometry3d& probe) {
        QEL_BoundingBox3d box;
        return probe.transform(trafo) && probe.getBoundingBox(box) && isFinitePoint(box.getMinCorner(), 3) &&
               isFinitePoint(box.getMaxCorner(), 3);
    });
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
