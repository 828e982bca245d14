#pragma once

#include <cstddef>

#include "qel/foundation/List.h"
#include "qel/geometry/Geometry.h"
#include "qel/math/BoundingBox.h"

class QEL_Transformation3d;

namespace qel_detail {

// What the curve-network and surface topologies do alike as geometry objects: copies, boxes,
// transforms, record ownership and their G0 to G4 limits. Entity getters hand back a smart
// pointer per unit, null for a unit to pass over.

template <class Topology>
QEL_Geometry_ptr cloneTopology(Topology const& topology, bool deep)
{
    QEL_Geometry_ptr result;
    result.Create(new Topology(topology, deep));
    return result;
}

/// The union of the units' boxes; false without units or at the first entity that fails.
template <class Units, class EntityOf>
bool unionOfEntityBoxes(Units const& units, EntityOf entityOf, QEL_BoundingBox3d& box)
{
    box.reset();
    if (units.size() == 0)
        return false;
    for (size_t i = 0; i < units.size(); ++i) {
        auto const entity = entityOf(units[i]);
        if (entity.IsNull())
            continue;
        QEL_BoundingBox3d part;
        if (!entity->getBoundingBox(part))
            return false;
        box.expandBy(part);
    }
    return true;
}

/// False without units or at the first entity that fails; the ones before stay moved.
template <class Units, class EntityOf>
bool transformEntities(Units const& units, EntityOf entityOf, QEL_Transformation3d const& trafo)
{
    if (units.size() == 0)
        return false;
    for (size_t i = 0; i < units.size(); ++i) {
        auto const entity = entityOf(units[i]);
        if (!entity.IsNull() && !entity->transform(trafo))
            return false;
    }
    return true;
}

/// Deletes the records a list owns and empties it.
template <class T>
void destroyAll(QEL_List<T*>& list)
{
    for (size_t i = 0; i < list.size(); ++i)
        delete list[i];
    list.RemoveAll(true);
}

/// Empties the output lists of a query unless it appends to them.
template <class... Lists>
void emptyUnlessAppending(bool append, Lists&... lists)
{
    if (!append)
        (lists.RemoveAll(true), ...);
}

/// Stores the G0 to G4 limits in a topology's five fields; false, nothing changed, when all five
/// equal the stored ones.
inline bool storeTolerances(double* const (&fields)[5], double const (&values)[5])
{
    bool same = true;
    for (size_t i = 0; i < 5; ++i)
        same = same && values[i] == *fields[i];
    if (same)
        return false;
    for (size_t i = 0; i < 5; ++i)
        *fields[i] = values[i];
    return true;
}

} // namespace qel_detail
