/*
 * Routes the closest-point and intersection queries of projection through replaceable-looking
 * static entries, each set here to a default that forwards to QEL_DistUtils. The surface queries
 * choose between a global search, when the start is unset, and a local one from a start within
 * parameter ranges, and also between the surface and its extension. The mesh queries work with
 * mesh locations in place of (u, v). The defaults also settle what callers see where the
 * underlying call gives no answer, such as border sides on an extension or a missed hit.
 */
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

// The entry and its default share one signature, so a change to the parameters has to be made in
// both.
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
    // The extension searches take no sides argument, so the sides are worked out here from the
    // parameters found. sides may be null; otherwise it needs room for two values, u first and
    // then v.
    if (extension) {
        if (start == QEL_2dPoint::Unset)
            QEL_DistUtils::closestPointOnExtension(p, surface, foot, &uv, distance);
        else
            QEL_DistUtils::closestPointOnExtension(p, surface, start, uRange, vRange, foot, &uv, distance);
        if (sides) {
            // On the extension a foot lies on a border only when it stops exactly there.
            auto side = [](double x, QEL_Interval const& range) {
                // Exact comparison on purpose of the rule above: with range [0, 1], 0 gives the
                // start, 1 the end, and both 0.5 and 1.2 give neither. The range is used as it
                // stands after the search.
                return x == range.getMin() ? QEL_CURVE_START : (x == range.getMax() ? QEL_CURVE_END : QEL_CURVE_NEITHER_END);
            };
            // A global search isn't given uRange and vRange, so they say nothing about its result
            // and neither end is reported.
            const bool global = start == QEL_2dPoint::Unset;
            sides[0] = global ? QEL_CURVE_NEITHER_END : side(uv[0], uRange);
            sides[1] = global ? QEL_CURVE_NEITHER_END : side(uv[1], vRange);
        }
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
    // An unset start means there is no guess to refine; the ranges are then not passed on and stay
    // unchanged.
    const bool global = start == QEL_2dPoint::Unset;
    bool found;
    if (extension)
        found = global ? QEL_DistUtils::intersectionPointOnExtension(line, surface, hit, &uv)
                       : QEL_DistUtils::intersectionPointOnExtension(line, surface, start, uRange, vRange, hit, &uv);
    else
        found = global ? QEL_DistUtils::intersectionPoint(line, surface, hit, &uv)
                       : QEL_DistUtils::intersectionPoint(line, surface, start, uRange, vRange, hit, &uv);
    // Both outputs are unset on a miss, so a point left over from the search or from an earlier
    // node can't be taken for a hit.
    if (!found) {
        hit = QEL_3dPoint::Unset;
        uv = QEL_2dPoint::Unset;
    }
    return found;
}

void SurfaceOverServices::defaultLineCurveClosest(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve,
                                                  QEL_3dPoint& foot, double& t, double& distance)
{
    QEL_DistUtils::closestPoint(line, curve, foot, &t, &distance, nullptr);
}

bool SurfaceOverServices::defaultMeshFoot(QEL_3dPoint const& p, QEL_MeshAdapter_ptr const& mesh,
                                          QEL_MeshAdapterParameter const& start, QEL_3dPoint& foot,
                                          QEL_MeshAdapterParameter& location, double* distance)
{
    // Starts as false, so the foot is rejected unless the search reports it as inside.
    bool inside = false;
    QEL_DistUtils::closestPoint(p, mesh, start, true, foot, &location, distance, &inside, nullptr);
    // Both conditions are needed for success. On false, foot, location and distance may still have
    // been written, so callers must go by the return value.
    return inside && foot != QEL_3dPoint::Unset;
}

bool SurfaceOverServices::defaultMeshLineHit(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh,
                                             QEL_MeshAdapterParameter const* start, QEL_3dPoint& hit,
                                             QEL_MeshAdapterParameter& location)
{
    // Here a null pointer, not an unset value, asks for the search without a start. Unlike
    // defaultLineHit, a miss doesn't reset hit and location here.
    if (start)
        return QEL_DistUtils::intersectionPoint(line, mesh, *start, hit, &location);
    return QEL_DistUtils::intersectionPoint(line, mesh, hit, &location, true, false);
}

void SurfaceOverServices::defaultMeshEdgePoint(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh,
                                               ListOfQEL_ListOfSizeType const& loops, QEL_3dPoint& foot,
                                               QEL_MeshAdapterParameter& location, double& distance, std::size_t& loop)
{
    // Set before the search, so loop holds NO_INDEX rather than a stale index if no loop is
    // written.
    loop = QEL_MeshAdapterParameter::NO_INDEX;
    QEL_DistUtils::closestEdgePoint(line, mesh, loops, foot, &location, &distance, &loop);
}

} // namespace qel_detail
