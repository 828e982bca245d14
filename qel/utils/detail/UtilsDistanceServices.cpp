#include "qel/utils/detail/UtilsDistanceServices.h"

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

UtilsDistanceServices::ClosestOnSurface UtilsDistanceServices::closestOnSurface =
    &UtilsDistanceServices::defaultClosestOnSurface;
UtilsDistanceServices::ClosestOnSurfaceFrom UtilsDistanceServices::closestOnSurfaceFrom =
    &UtilsDistanceServices::defaultClosestOnSurfaceFrom;
UtilsDistanceServices::ClosestOnCurve2dFrom UtilsDistanceServices::closestOnCurve2dFrom =
    &UtilsDistanceServices::defaultClosestOnCurve2dFrom;

namespace {

// The outputs of a surface search, written to the caller's only when it found a foot.
struct SurfaceResult {
    QEL_3dPoint foot;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    double distance = QEL_UNSET;
    QEL_CurveSide sides[2] = {QEL_CURVE_NEITHER_END, QEL_CURVE_NEITHER_END};

    bool deliver(QEL_3dPoint& f, QEL_2dPoint* u, double* d, QEL_CurveSide* s) const
    {
        if (uv == QEL_2dPoint::Unset)
            return false;
        f = foot;
        if (u)
            *u = uv;
        if (d)
            *d = distance;
        if (s) {
            s[0] = sides[0];
            s[1] = sides[1];
        }
        return true;
    }
};

} // namespace

bool UtilsDistanceServices::defaultClosestOnSurface(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface,
                                                    QEL_3dPoint& foot, QEL_2dPoint* uv, double* distance,
                                                    QEL_CurveSide* sides)
{
    SurfaceResult r;
    QEL_DistUtils::closestPoint(p, surface, r.foot, &r.uv, &r.distance, r.sides);
    return r.deliver(foot, uv, distance, sides);
}

bool UtilsDistanceServices::defaultClosestOnSurfaceFrom(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface,
                                                        QEL_2dPoint const& start, QEL_Interval& uRange,
                                                        QEL_Interval& vRange, QEL_3dPoint& foot, QEL_2dPoint* uv,
                                                        double* distance, QEL_CurveSide* sides)
{
    SurfaceResult r;
    QEL_Interval U = uRange, V = vRange;
    QEL_DistUtils::closestPoint(p, surface, start, U, V, r.foot, &r.uv, &r.distance, r.sides);
    if (!r.deliver(foot, uv, distance, sides))
        return false;
    uRange = U;
    vRange = V;
    return true;
}

bool UtilsDistanceServices::defaultClosestOnCurve2dFrom(QEL_2dPoint const& p, QEL_Curve2d_ptr const& curve,
                                                        double start, QEL_Interval& range, QEL_2dPoint& foot,
                                                        double* t, double* distance, QEL_CurveSide* side)
{
    QEL_2dPoint f;
    double at = QEL_UNSET, d = QEL_UNSET;
    QEL_CurveSide s = QEL_CURVE_NEITHER_END;
    QEL_Interval searched = range;
    QEL_DistUtils::closestPoint(p, curve, start, searched, f, &at, &d, &s);
    if (at == QEL_UNSET)
        return false;
    foot = f;
    range = searched;
    if (t)
        *t = at;
    if (distance)
        *distance = d;
    if (side)
        *side = s;
    return true;
}

} // namespace qel_detail
