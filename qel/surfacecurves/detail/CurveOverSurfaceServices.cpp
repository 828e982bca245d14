#include "qel/surfacecurves/detail/CurveOverSurfaceServices.h"

#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Unset.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/PolylineUtils.h"

namespace qel_detail {

CurveOverSurfaceServices::SurfaceFoot CurveOverSurfaceServices::surfaceFoot =
    &CurveOverSurfaceServices::defaultSurfaceFoot;
CurveOverSurfaceServices::LineHit CurveOverSurfaceServices::lineHit = &CurveOverSurfaceServices::defaultLineHit;
CurveOverSurfaceServices::LineCurveClosest CurveOverSurfaceServices::lineCurveClosest =
    &CurveOverSurfaceServices::defaultLineCurveClosest;
CurveOverSurfaceServices::PointCurveClosest CurveOverSurfaceServices::pointCurveClosest =
    &CurveOverSurfaceServices::defaultPointCurveClosest;
CurveOverSurfaceServices::PolyParameter CurveOverSurfaceServices::polyParameter =
    &CurveOverSurfaceServices::defaultPolyParameter;
CurveOverSurfaceServices::WindingNumber CurveOverSurfaceServices::windingNumber =
    &CurveOverSurfaceServices::defaultWindingNumber;

void CurveOverSurfaceServices::defaultSurfaceFoot(QEL_3dPoint const&, QEL_Surface3d_ptr const&, QEL_2dPoint const&,
                                                  QEL_Interval*, QEL_Interval*, bool, QEL_3dPoint& foot,
                                                  QEL_2dPoint& uv, double* distance, QEL_CurveSide* sides)
{
    // Not built yet: QEL_DistUtils::closestPoint(p, surface, ...) and closestPointOnExtension.
    foot = QEL_3dPoint::Unset;
    uv = QEL_2dPoint::Unset;
    if (distance)
        *distance = QEL_UNSET;
    if (sides)
        sides[0] = sides[1] = QEL_CURVE_NEITHER_END;
}

bool CurveOverSurfaceServices::defaultLineHit(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface,
                                              QEL_2dPoint const& start, QEL_Interval* uRange, QEL_Interval* vRange,
                                              bool extension, QEL_3dPoint& foot, QEL_2dPoint& uv)
{
    QEL_3dPoint point;
    QEL_2dPoint at;
    const bool local = start != QEL_2dPoint::Unset && uRange && vRange;
    bool hit;
    if (extension)
        hit = local ? QEL_DistUtils::intersectionPointOnExtension(line, surface, start, *uRange, *vRange, point, &at)
                    : QEL_DistUtils::intersectionPointOnExtension(line, surface, point, &at);
    else
        hit = local ? QEL_DistUtils::intersectionPoint(line, surface, start, *uRange, *vRange, point, &at)
                    : QEL_DistUtils::intersectionPoint(line, surface, point, &at);
    if (!hit) {
        foot = QEL_3dPoint::Unset;
        uv = QEL_2dPoint::Unset;
        return false;
    }
    foot = point;
    uv = at;
    return true;
}

void CurveOverSurfaceServices::defaultLineCurveClosest(QEL_Line3d const&, QEL_Curve3d_ptr const&, double,
                                                       QEL_Interval const&, QEL_3dPoint& foot, double& t,
                                                       double& distance)
{
    // Not built yet: QEL_DistUtils::closestPoint(line, curve, ...).
    foot = QEL_3dPoint::Unset;
    t = QEL_UNSET;
    distance = QEL_UNSET;
}

void CurveOverSurfaceServices::defaultPointCurveClosest(QEL_3dPoint const&, QEL_Curve3d_ptr const&, double,
                                                        QEL_Interval const&, QEL_3dPoint& foot, double& t,
                                                        double& distance)
{
    // Not built yet: QEL_DistUtils::closestPoint(p, curve, start, range, ...).
    foot = QEL_3dPoint::Unset;
    t = QEL_UNSET;
    distance = QEL_UNSET;
}

double CurveOverSurfaceServices::defaultPolyParameter(QEL_ListOfDouble const&, double)
{
    // Not built yet: QEL_DistUtils::getPolyParameter(parameters, t).
    return QEL_UNSET;
}

int CurveOverSurfaceServices::defaultWindingNumber(QEL_PolylineCurve2d_ptr const& polygon, QEL_2dPoint const& uv,
                                                   double tol)
{
    int index = 0;
    return QEL_PolylineUtils::computeWindingNumber(polygon, uv, index, tol);
}

} // namespace qel_detail
