#include "qel/surfacecurves/detail/IntersectionCurveServices.h"

#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Unset.h"

namespace qel_detail {

IntersectionCurveServices::SurfacesHit IntersectionCurveServices::surfacesHit =
    &IntersectionCurveServices::defaultSurfacesHit;
IntersectionCurveServices::CurveSurfaceHit IntersectionCurveServices::curveSurfaceHit =
    &IntersectionCurveServices::defaultCurveSurfaceHit;
IntersectionCurveServices::CircleSurfaceHit IntersectionCurveServices::circleSurfaceHit =
    &IntersectionCurveServices::defaultCircleSurfaceHit;
IntersectionCurveServices::LineSurfaceHit IntersectionCurveServices::lineSurfaceHit =
    &IntersectionCurveServices::defaultLineSurfaceHit;
IntersectionCurveServices::SurfacesMinDist IntersectionCurveServices::surfacesMinDist =
    &IntersectionCurveServices::defaultSurfacesMinDist;

namespace {

bool unsetHit(QEL_3dPoint& point, QEL_2dPoint* uvA, QEL_2dPoint* uvB)
{
    point = QEL_3dPoint::Unset;
    if (uvA)
        *uvA = QEL_2dPoint::Unset;
    if (uvB)
        *uvB = QEL_2dPoint::Unset;
    return false;
}

} // namespace

bool IntersectionCurveServices::defaultSurfacesHit(QEL_Surface3d_ptr const&, QEL_Surface3d_ptr const&,
                                                   QEL_2dPoint const&, QEL_2dPoint const&, QEL_Interval&,
                                                   QEL_Interval&, QEL_Interval&, QEL_Interval&, QEL_3dPoint& point,
                                                   QEL_2dPoint* uvA, QEL_2dPoint* uvB)
{
    // Not built yet: QEL_DistUtils::intersectionPoint(surface, surface, startA, startB, ...).
    return unsetHit(point, uvA, uvB);
}

bool IntersectionCurveServices::defaultCurveSurfaceHit(QEL_Curve3d_ptr const&, QEL_Surface3d_ptr const&, double,
                                                       QEL_2dPoint const&, QEL_Interval&, QEL_Interval&,
                                                       QEL_Interval&, QEL_3dPoint& point, double* t, QEL_2dPoint* uv)
{
    // Not built yet: QEL_DistUtils::intersectionPoint(curve, surface, startT, startUv, ...).
    if (t)
        *t = QEL_UNSET;
    return unsetHit(point, uv, nullptr);
}

bool IntersectionCurveServices::defaultCircleSurfaceHit(QEL_Circle3d const&, QEL_Surface3d_ptr const&,
                                                        QEL_2dPoint const&, QEL_Interval*, QEL_Interval*,
                                                        QEL_3dPoint& point, QEL_2dPoint* uv)
{
    // Not built yet: QEL_DistUtils::intersectionPoint(circle, surface, ...), local and global.
    return unsetHit(point, uv, nullptr);
}

bool IntersectionCurveServices::defaultLineSurfaceHit(QEL_Line3d const&, QEL_Surface3d_ptr const&,
                                                      QEL_2dPoint const&, QEL_Interval&, QEL_Interval&,
                                                      QEL_3dPoint& point, QEL_2dPoint* uv)
{
    // Not built yet: QEL_DistUtils::intersectionPoint(line, surface, start, uRange, vRange, ...).
    return unsetHit(point, uv, nullptr);
}

double IntersectionCurveServices::defaultSurfacesMinDist(QEL_Surface3d_ptr const&, QEL_Surface3d_ptr const&,
                                                         QEL_3dPoint* pointA, QEL_3dPoint* pointB, QEL_2dPoint* uvA,
                                                         QEL_2dPoint* uvB)
{
    // Not built yet: QEL_DistUtils::evalMinDist(surface, surface, pointA, pointB, uvA, uvB).
    if (pointA)
        *pointA = QEL_3dPoint::Unset;
    if (pointB)
        *pointB = QEL_3dPoint::Unset;
    if (uvA)
        *uvA = QEL_2dPoint::Unset;
    if (uvB)
        *uvB = QEL_2dPoint::Unset;
    return QEL_UNSET;
}

} // namespace qel_detail
