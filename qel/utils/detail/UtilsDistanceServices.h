#pragma once

#include "qel/geometry/GeometryEnumerations.h"

class QEL_2dPoint;
class QEL_3dPoint;
class QEL_Curve2d_ptr;
class QEL_Interval;
class QEL_Surface3d_ptr;

namespace qel_detail {

/// The closest-point searches the projection and surface utilities call, in one place, with the
/// signatures of their owner: each forwards to the distance utilities (QEL_DistUtils) and, when
/// they find no foot, answers false with its outputs (and ranges) untouched. Tests may put a
/// closed-form stand-in in place of an entry and must put the default back. Optional outputs are skipped when null; sides receives, for u
/// and for v, the domain end the foot lies on or QEL_CURVE_NEITHER_END.
struct UtilsDistanceServices {
    /// The global foot of p on the surface.
    using ClosestOnSurface = bool (*)(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface, QEL_3dPoint& foot,
                                      QEL_2dPoint* uv, double* distance, QEL_CurveSide* sides);
    /// The foot searched from start within the ranges.
    using ClosestOnSurfaceFrom = bool (*)(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface,
                                          QEL_2dPoint const& start, QEL_Interval& uRange, QEL_Interval& vRange,
                                          QEL_3dPoint& foot, QEL_2dPoint* uv, double* distance, QEL_CurveSide* sides);
    /// The foot on a plane curve searched from the start parameter within the range.
    using ClosestOnCurve2dFrom = bool (*)(QEL_2dPoint const& p, QEL_Curve2d_ptr const& curve, double start,
                                          QEL_Interval& range, QEL_2dPoint& foot, double* t, double* distance,
                                          QEL_CurveSide* side);

    static ClosestOnSurface closestOnSurface;
    static ClosestOnSurfaceFrom closestOnSurfaceFrom;
    static ClosestOnCurve2dFrom closestOnCurve2dFrom;

    static bool defaultClosestOnSurface(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface, QEL_3dPoint& foot,
                                        QEL_2dPoint* uv, double* distance, QEL_CurveSide* sides);
    static bool defaultClosestOnSurfaceFrom(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface,
                                            QEL_2dPoint const& start, QEL_Interval& uRange, QEL_Interval& vRange,
                                            QEL_3dPoint& foot, QEL_2dPoint* uv, double* distance,
                                            QEL_CurveSide* sides);
    static bool defaultClosestOnCurve2dFrom(QEL_2dPoint const& p, QEL_Curve2d_ptr const& curve, double start,
                                            QEL_Interval& range, QEL_2dPoint& foot, double* t, double* distance,
                                            QEL_CurveSide* side);
};

} // namespace qel_detail
