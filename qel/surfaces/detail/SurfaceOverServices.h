#pragma once

#include "qel/geometry/GeometryEnumerations.h"

class QEL_2dPoint;
class QEL_3dPoint;
class QEL_Curve3d_ptr;
class QEL_Interval;
class QEL_Line3d;
class QEL_Surface3d_ptr;

namespace qel_detail {

// The searches the surfaces over surfaces make, in one place. The feet on a surface come from
// the distance utilities; their extension forms, the line-surface intersections and the point
// of a curve nearest to a line are still to come, and until they land each of those entries
// fails as its owner documents (unset outputs, false), so parallel projections and every
// preparation with extension permission fail. Tests may put a closed-form stand-in in place of
// an entry and must put the default back.
struct SurfaceOverServices {
    // The foot of p on the surface: global when start is unset, else a local search from start
    // within the two ranges (which the search may replace). extension lets the foot leave the
    // domain. distance and sides (two, u then v: 0 at the range minimum, 1 at its maximum, -1
    // inside) are optional.
    using SurfaceFoot = void (*)(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                                 QEL_Interval& uRange, QEL_Interval& vRange, bool extension, QEL_3dPoint& foot,
                                 QEL_2dPoint& uv, double* distance, QEL_CurveSide* sides);
    // Where the line meets the surface, global or local as above; false when it does not. The
    // point and parameters are written either way (unset when nothing was found).
    using LineHit = bool (*)(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                             QEL_Interval& uRange, QEL_Interval& vRange, bool extension, QEL_3dPoint& hit,
                             QEL_2dPoint& uv);
    // The point of the curve nearest to the line, its parameter and its distance from the line;
    // unset outputs when there is none.
    using LineCurveClosest = void (*)(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, QEL_3dPoint& foot,
                                      double& t, double& distance);

    static SurfaceFoot surfaceFoot;
    static LineHit lineHit;
    static LineCurveClosest lineCurveClosest;

    static void defaultSurfaceFoot(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                                   QEL_Interval& uRange, QEL_Interval& vRange, bool extension, QEL_3dPoint& foot,
                                   QEL_2dPoint& uv, double* distance, QEL_CurveSide* sides);
    static bool defaultLineHit(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                               QEL_Interval& uRange, QEL_Interval& vRange, bool extension, QEL_3dPoint& hit,
                               QEL_2dPoint& uv);
    static void defaultLineCurveClosest(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, QEL_3dPoint& foot,
                                        double& t, double& distance);
};

} // namespace qel_detail
