#include "qel/utils/detail/UtilsDistanceServices.h"

namespace qel_detail {

UtilsDistanceServices::ClosestOnSurface UtilsDistanceServices::closestOnSurface =
    &UtilsDistanceServices::defaultClosestOnSurface;
UtilsDistanceServices::ClosestOnSurfaceFrom UtilsDistanceServices::closestOnSurfaceFrom =
    &UtilsDistanceServices::defaultClosestOnSurfaceFrom;
UtilsDistanceServices::ClosestOnCurve2dFrom UtilsDistanceServices::closestOnCurve2dFrom =
    &UtilsDistanceServices::defaultClosestOnCurve2dFrom;

bool UtilsDistanceServices::defaultClosestOnSurface(QEL_3dPoint const&, QEL_Surface3d_ptr const&, QEL_3dPoint&,
                                                    QEL_2dPoint*, double*, QEL_CurveSide*)
{
    // Not built yet: QEL_DistUtils::closestPoint(p, surface, foot, uv, distance, sides).
    return false;
}

bool UtilsDistanceServices::defaultClosestOnSurfaceFrom(QEL_3dPoint const&, QEL_Surface3d_ptr const&,
                                                        QEL_2dPoint const&, QEL_Interval&, QEL_Interval&,
                                                        QEL_3dPoint&, QEL_2dPoint*, double*, QEL_CurveSide*)
{
    // Not built yet: QEL_DistUtils::closestPoint(p, surface, start, uRange, vRange, foot, uv, distance, sides).
    return false;
}

bool UtilsDistanceServices::defaultClosestOnCurve2dFrom(QEL_2dPoint const&, QEL_Curve2d_ptr const&, double,
                                                        QEL_Interval&, QEL_2dPoint&, double*, double*,
                                                        QEL_CurveSide*)
{
    // Not built yet: QEL_DistUtils::closestPoint(p, curve, start, range, foot, t, distance, side).
    return false;
}

} // namespace qel_detail
