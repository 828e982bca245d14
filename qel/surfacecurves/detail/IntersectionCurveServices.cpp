/*
 * Routes five geometric queries through static function pointers, so a caller of surfacesHit or
 * one of its siblings reaches whichever function the pointer holds at that moment. Each pointer
 * starts at the matching default function, which forwards to QEL_DistUtils and returns that result
 * unchanged. The pointers are process-wide state: a replacement stays in force for every caller
 * until the default is assigned again.
 */
#include "qel/surfacecurves/detail/IntersectionCurveServices.h"

#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

// The address of a static member function is a constant expression, so the five pointers are set
// before the constructors of other global objects run. They are plain, unsynchronised variables,
// so an entry has to be replaced while no other thread calls through it.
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

bool IntersectionCurveServices::defaultSurfacesHit(QEL_Surface3d_ptr const& a, QEL_Surface3d_ptr const& b,
                                                   QEL_2dPoint const& startA, QEL_2dPoint const& startB,
                                                   QEL_Interval& uA, QEL_Interval& vA, QEL_Interval& uB,
                                                   QEL_Interval& vB, QEL_3dPoint& point, QEL_2dPoint* uvA,
                                                   QEL_2dPoint* uvB)
{
    return QEL_DistUtils::intersectionPoint(a, b, startA, startB, uA, vA, uB, vB, point, uvA, uvB);
}

bool IntersectionCurveServices::defaultCurveSurfaceHit(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                                       double startT, QEL_2dPoint const& startUv, QEL_Interval& tRange,
                                                       QEL_Interval& uRange, QEL_Interval& vRange, QEL_3dPoint& point,
                                                       double* t, QEL_2dPoint* uv)
{
    return QEL_DistUtils::intersectionPoint(curve, surface, startT, startUv, tRange, uRange, vRange, point, t, uv);
}

bool IntersectionCurveServices::defaultCircleSurfaceHit(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface,
                                                        QEL_2dPoint const& start, QEL_Interval* uRange,
                                                        QEL_Interval* vRange, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    // The local search needs both ranges, so one null range is enough to select the global search,
    // even if the other range is given.
    if (uRange && vRange)
        return QEL_DistUtils::intersectionPoint(circle, surface, start, *uRange, *vRange, point, uv);
    // start is not passed on here, so its value has no influence on the global search.
    return QEL_DistUtils::intersectionPoint(circle, surface, point, uv);
}

bool IntersectionCurveServices::defaultLineSurfaceHit(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface,
                                                      QEL_2dPoint const& start, QEL_Interval& uRange,
                                                      QEL_Interval& vRange, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    return QEL_DistUtils::intersectionPoint(line, surface, start, uRange, vRange, point, uv);
}

double IntersectionCurveServices::defaultSurfacesMinDist(QEL_Surface3d_ptr const& a, QEL_Surface3d_ptr const& b,
                                                         QEL_3dPoint* pointA, QEL_3dPoint* pointB, QEL_2dPoint* uvA,
                                                         QEL_2dPoint* uvB)
{
    return QEL_DistUtils::evalMinDist(a, b, pointA, pointB, uvA, uvB);
}

} // namespace qel_detail
