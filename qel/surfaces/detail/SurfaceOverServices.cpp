#include "qel/surfaces/detail/SurfaceOverServices.h"

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/MeshAdapter.h"
#include "qel/geometry/MeshAdapterParameter.h"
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
SurfaceOverServices::MeshFoot SurfaceOverServices::meshFoot = &SurfaceOverServices::defaultMeshFoot;
SurfaceOverServices::MeshLineHit SurfaceOverServices::meshLineHit = &SurfaceOverServices::defaultMeshLineHit;
SurfaceOverServices::MeshEdgePoint SurfaceOverServices::meshEdgePoint = &SurfaceOverServices::defaultMeshEdgePoint;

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

bool SurfaceOverServices::defaultLineHit(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface,
                                         QEL_2dPoint const& start, QEL_Interval& uRange, QEL_Interval& vRange,
                                         bool extension, QEL_3dPoint& hit, QEL_2dPoint& uv)
{
    const bool global = start == QEL_2dPoint::Unset;
    bool found;
    if (extension)
        found = global ? QEL_DistUtils::intersectionPointOnExtension(line, surface, hit, &uv)
                       : QEL_DistUtils::intersectionPointOnExtension(line, surface, start, uRange, vRange, hit, &uv);
    else
        found = global ? QEL_DistUtils::intersectionPoint(line, surface, hit, &uv)
                       : QEL_DistUtils::intersectionPoint(line, surface, start, uRange, vRange, hit, &uv);
    if (!found) {
        hit = QEL_3dPoint::Unset;
        uv = QEL_2dPoint::Unset;
    }
    return found;
}

void SurfaceOverServices::defaultLineCurveClosest(QEL_Line3d const&, QEL_Curve3d_ptr const&, QEL_3dPoint& foot,
                                                  double& t, double& distance)
{
    // Not built yet: QEL_DistUtils::closestPoint(line, curve, foot, &t, &distance).
    foot = QEL_3dPoint::Unset;
    t = QEL_UNSET;
    distance = QEL_UNSET;
}

bool SurfaceOverServices::defaultMeshFoot(QEL_3dPoint const&, QEL_MeshAdapter_ptr const&,
                                          QEL_MeshAdapterParameter const&, QEL_3dPoint& foot,
                                          QEL_MeshAdapterParameter& location, double* distance)
{
    // Not built yet: QEL_DistUtils::closestPoint(p, mesh, start, true, foot, &location, &distance,
    // &found, nullptr).
    foot = QEL_3dPoint::Unset;
    location = QEL_MeshAdapterParameter();
    if (distance)
        *distance = QEL_UNSET;
    return false;
}

bool SurfaceOverServices::defaultMeshLineHit(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh,
                                             QEL_MeshAdapterParameter const* start, QEL_3dPoint& hit,
                                             QEL_MeshAdapterParameter& location)
{
    if (start)
        return QEL_DistUtils::intersectionPoint(line, mesh, *start, hit, &location);
    return QEL_DistUtils::intersectionPoint(line, mesh, hit, &location, true, false);
}

void SurfaceOverServices::defaultMeshEdgePoint(QEL_Line3d const&, QEL_MeshAdapter_ptr const&,
                                               ListOfQEL_ListOfSizeType const&, QEL_3dPoint& foot,
                                               QEL_MeshAdapterParameter& location, double& distance, std::size_t& loop)
{
    // Not built yet: QEL_DistUtils::closestEdgePoint(line, mesh, loops, foot, &location, &distance,
    // &loop).
    foot = QEL_3dPoint::Unset;
    location = QEL_MeshAdapterParameter();
    distance = QEL_UNSET;
    loop = QEL_MeshAdapterParameter::NO_INDEX;
}

} // namespace qel_detail
