#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

class QEL_BoundingBox3d;
class QEL_Circle3d;
class QEL_Line3d;

/// The local line-surface and circle-surface solvers, for the intersection forms built on them.
namespace qel_detail {
namespace probe {

bool lineLocal(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
               QEL_Interval& uRange, QEL_Interval& vRange, QEL_3dPoint& point, QEL_2dPoint* uv);
bool circleLocal(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                 QEL_Interval& uRange, QEL_Interval& vRange, QEL_3dPoint& point, QEL_2dPoint* uv);

/// What the forms written once over the probe need of it.
struct LineProbe {
    using Type = QEL_Line3d;
    static bool local(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                      QEL_Interval& ru, QEL_Interval& rv, QEL_3dPoint& point, QEL_2dPoint* uv)
    {
        return lineLocal(line, surface, start, ru, rv, point, uv);
    }
    static bool passesBox(QEL_Line3d const& line, QEL_BoundingBox3d const& box);
};

struct CircleProbe {
    using Type = QEL_Circle3d;
    static bool local(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                      QEL_Interval& ru, QEL_Interval& rv, QEL_3dPoint& point, QEL_2dPoint* uv)
    {
        return circleLocal(circle, surface, start, ru, rv, point, uv);
    }
    /// A circle wholly inside the box crosses none of its faces but may well cross the surface:
    /// a centre inside the box passes too.
    static bool passesBox(QEL_Circle3d const& circle, QEL_BoundingBox3d const& box);
};

inline bool usable(QEL_Surface3d_ptr const& surface) { return surface.IsValid() && surface->isValid(); }

template <class Probe>
bool validPair(typename Probe::Type const& probe, QEL_Surface3d_ptr const& surface)
{
    return probe.isValid() && usable(surface);
}

inline bool netMatches(QEL_ListOfDouble const& U, QEL_ListOfDouble const& V, MatrixOfQEL_3dPoint const& net)
{
    return U.size() == net.rowCount() && V.size() == net.columnCount();
}

/// The ordinary local solve from a fractional net index: the cell and one sample beyond on each
/// side.
template <class Probe>
bool localFromIndex(typename Probe::Type const& probe, QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& U,
                    QEL_ListOfDouble const& V, QEL_2dPoint const& index, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    const QEL_2dPoint start = QEL_DistUtils::getParameter(U, V, index);
    QEL_Interval ru = QEL_DistUtils::getRange(U, index.x, 1);
    QEL_Interval rv = QEL_DistUtils::getRange(V, index.y, 1);
    return Probe::local(probe, surface, start, ru, rv, point, uv);
}

/// The 30 x 30 samples of the global forms.
inline void sample(QEL_Surface3d_ptr const& surface, QEL_ListOfDouble& U, QEL_ListOfDouble& V,
                   MatrixOfQEL_3dPoint& net)
{
    QEL_ConstructionUtils::getDiscretization(surface, U, V, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
}

} // namespace probe
} // namespace qel_detail
