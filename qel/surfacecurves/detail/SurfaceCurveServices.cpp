/*
 * Binds two static function pointers to defaults that forward to QEL_DistUtils. Callers go through
 * the pointers, so reassigning one redirects every later call made through it.
 */
#include "qel/surfacecurves/detail/SurfaceCurveServices.h"

#include "qel/geometry/Curve2d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Unset.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

SurfaceCurveServices::EvalBoundingBox2d SurfaceCurveServices::evalBoundingBox =
    &SurfaceCurveServices::defaultEvalBoundingBox;
SurfaceCurveServices::ClosestPoint2d SurfaceCurveServices::closestPoint = &SurfaceCurveServices::defaultClosestPoint;

bool SurfaceCurveServices::defaultEvalBoundingBox(QEL_Curve2d_ptr const& curve, QEL_BoundingBox2d& box)
{
    QEL_DistUtils::evalBoundingBox(curve, box);
    // Success is read from the box itself: one still empty after the call means that the curve
    // gave no extent.
    return !box.isEmpty();
}

void SurfaceCurveServices::defaultClosestPoint(QEL_2dPoint const& p, QEL_Curve2d_ptr const& curve, QEL_2dPoint& closest,
                                               double* t, double* distance, QEL_CurveSide* side)
{
    QEL_DistUtils::closestPoint(p, curve, closest, t, distance, side);
}

} // namespace qel_detail
