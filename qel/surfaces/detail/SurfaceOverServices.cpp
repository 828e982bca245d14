#include "qel/surfaces/detail/SurfaceOverServices.h"

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

SurfaceOverServices::SurfaceFoot SurfaceOverServices::surfaceFoot = &SurfaceOverServices::defaultSurfaceFoot;
SurfaceOverServices::LineHit SurfaceOverServices::lineHit = &SurfaceOverServices::defaultLineHit;
SurfaceOverServices::LineCurveClosest SurfaceOverServices::lineCurveClosest =
    &SurfaceOverServices::defaultLineCurveClosest;

void SurfaceOverServices::defaultSurfaceFoot(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface,
                                             QEL_2dPoint const& start, QEL_Interval& uRange, QEL_Interval& vRange,
                                             bool extension, QEL_3dPoint& foot, QEL_2dPoint& uv, double* distance,
                                             QEL_CurveSide* sides)
{
    if (extension) {
        // Not built yet: QEL_DistUtils::closestPointOnExtension, global and local.
        foot = QEL_3dPoint::Unset;
        uv = QEL_2dPoint::Unset;
        if (distance)
            *distance = QEL_UNSET;
        if (sides)
            sides[0] = sides[1] = QEL_CURVE_NEITHER_END;
        return;
    }
    if (start == QEL_2dPoint::Unset)
        QEL_DistUtils::closestPoint(p, surface, foot, &uv, distance, sides);
    else
        QEL_DistUtils::closestPoint(p, surface, start, uRange, vRange, foot, &uv, distance, sides);
}

bool SurfaceOverServices::defaultLineHit(QEL_Line3d const&, QEL_Surface3d_ptr const&, QEL_2dPoint const&,
                                         QEL_Interval&, QEL_Interval&, bool, QEL_3dPoint& hit, QEL_2dPoint& uv)
{
    // Not built yet: QEL_DistUtils::intersectionPoint(line, surface, ...), global and local, and
    // intersectionPointOnExtension.
    hit = QEL_3dPoint::Unset;
    uv = QEL_2dPoint::Unset;
    return false;
}

void SurfaceOverServices::defaultLineCurveClosest(QEL_Line3d const&, QEL_Curve3d_ptr const&, QEL_3dPoint& foot,
                                                  double& t, double& distance)
{
    // Not built yet: QEL_DistUtils::closestPoint(line, curve, foot, &t, &distance).
    foot = QEL_3dPoint::Unset;
    t = QEL_UNSET;
    distance = QEL_UNSET;
}

} // namespace qel_detail
