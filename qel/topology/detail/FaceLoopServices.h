#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/Interval.h"
#include "qel/topology/FaceTrim.h"

namespace qel_detail {

/// What trims and loops ask of the planar curve intersections and of the curve distances, in
/// one place. The library's own answers are those of library(); tests hand the algorithms below
/// other services.
class FaceLoopServices {
public:
    virtual ~FaceLoopServices() = default;

    /// The crossings of two polylines with, per hit, the polyline parameters (segment index plus
    /// fraction) on each; false when a list has fewer than two points. Outputs emptied first.
    virtual bool intersectPolylines(ListOfQEL_2dPoint const& a, ListOfQEL_2dPoint const& b, ListOfQEL_2dPoint& hits,
                                    QEL_ListOfDouble* ta, QEL_ListOfDouble* tb) const;
    /// A local search for one intersection of a and b from ta, tb within the ranges.
    virtual bool intersectLocally(QEL_Curve2d_ptr const& a, QEL_Curve2d_ptr const& b, double ta, double tb,
                                  QEL_Interval& rangeA, QEL_Interval& rangeB, QEL_2dPoint& point) const;
    /// The intersections of two curves found from their samples, with the curve parameters.
    virtual bool intersectSampled(QEL_Curve2d_ptr const& a, QEL_Curve2d_ptr const& b, QEL_ListOfDouble const& pa,
                                  QEL_ListOfDouble const& pb, ListOfQEL_2dPoint const& a2, ListOfQEL_2dPoint const& b2,
                                  ListOfQEL_2dPoint& hits, QEL_ListOfDouble* ta, QEL_ListOfDouble* tb) const;
    /// The largest distance from a to b over their domains; the unset value when it cannot be had.
    virtual double maxDistance(QEL_Curve3d_ptr const& a, QEL_Curve3d_ptr const& b) const;

    static FaceLoopServices const& library();
};

/// The indices k - 1 at which the polygon is split into pieces whose turning stays within half
/// a turn: every edge is visited, the running signed angle sum S started afresh after a split,
/// and a split made where max(S) - min(S) exceeds pi.
void splitAtHalfTurns(ListOfQEL_2dPoint const& polygon, QEL_ListOfSizeType& splits);

/// Whether the curve crosses itself: its test polygon (polyline vertices, NURBS control points,
/// else samples) split into half-turn pieces, pieces with overlapping boxes intersected, hits of
/// NURBS curves of degree 2 and more confirmed on the curve.
bool intersectsItself(QEL_Curve2d_ptr const& curve, FaceLoopServices const& services);

/// Whether two trims of the loop cross away from their shared junctions (within gap).
bool trimsCross(ListOfQEL_FaceTrim_ptr const& trims, double gap, FaceLoopServices const& services);

} // namespace qel_detail
