/*
 * Projects a curve onto surfaces and gathers the resulting curves in one list. The first overload
 * sorts each base element into a bare surface, a single face or a face set; the first two are
 * marched piece by piece here, while face sets go to projectOntoFaceSet, which the second overload
 * also uses once its adapter has been read. Input that cannot be read adds nothing and raises no
 * error, so callers have to look at the list itself.
 */
#include <cmath>
#include <memory>

#include "qel/geometry/Geometry3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/detail/ProjectionMarch.h"
#include "qel/surfacecurves/detail/ProjectionTargets.h"

using qel_detail::ProjectionFace;
using qel_detail::ProjectionServices;

ListOfQEL_CurveOverSurface3d_ptr QEL_CurveOverSurface3d::getCurves(
    QEL_Curve3d_ptr const& curve, ListOfQEL_Geometry3d_ptr const& projectionBase, bool extensionPermission,
    bool skipLoops, bool skipHoles, QEL_3dVector const& projectionDirection, bool const* enlarge,
    double enlargeDistance, double maxDistance, bool nurbsSampling)
{
    ListOfQEL_CurveOverSurface3d_ptr result(10);
    if (curve.IsNull())
        return result;
    for (std::size_t e = 0; e < projectionBase.size(); ++e) {
        QEL_Geometry3d_ptr const& element = projectionBase[e];
        if (element.IsNull())
            continue;
        ProjectionFace face;
        // A bare surface has no boundary to read, so outerCurve stays null and the untrimmed
        // constructor is chosen below.
        if (element->IsAKindOf(QEL_Surface3d::ClassName())) {
            face.surface = QEL_Surface3d_ptr(element);
        } else if (!ProjectionServices::readFace(element, skipLoops, skipHoles, face)) {
            // Reached only when the element is neither a surface nor readable as one face. The
            // topology lives just for this pass, and an element without one is skipped.
            const std::unique_ptr<qel_detail::ProjectionTopology> faceSet = ProjectionServices::readTopology(element);
            if (faceSet)
                qel_detail::projectOntoFaceSet(curve, *faceSet, false, extensionPermission, skipLoops, skipHoles,
                                               projectionDirection, enlarge, enlargeDistance, maxDistance, result);
            continue;
        }
        if (face.surface.IsNull())
            continue;
        qel_detail::marchPieces(curve, [&](QEL_Curve3d_ptr const& piece, bool atStart) {
            // The start flag is honoured only for the piece at the curve's start, so that later
            // pieces are not enlarged backwards over earlier ones; the end flag goes to each
            // piece. A null enlarge stays null.
            const bool flags[2] = {enlarge && atStart && enlarge[0], enlarge && enlarge[1]};
            bool const* const pieceFlags = enlarge ? flags : nullptr;
            QEL_CurveOverSurface3d_ptr made;
            if (face.outerCurve.IsNull())
                made.Create(new QEL_CurveOverSurface3d(piece, face.surface, extensionPermission, projectionDirection,
                                                       nullptr, pieceFlags, enlargeDistance, maxDistance,
                                                       nurbsSampling));
            else
                made.Create(new QEL_CurveOverSurface3d(piece, face.surface, face.outerCurve, face.outerPolygon,
                                                       projectionDirection, nullptr, pieceFlags, enlargeDistance,
                                                       maxDistance));
            // NaN stands for a piece without a usable projection; otherwise the callback returns
            // the end parameter of the curve it made.
            if (made.IsNull() || !made->isValid())
                return std::nan("");
            qel_detail::cutAtHoles(made, face.holes, result);
            return made->getDomain().getMax();
        });
    }
    return result;
}


ListOfQEL_CurveOverSurface3d_ptr QEL_CurveOverSurface3d::getCurves(
    QEL_Curve3d_ptr const& curve, QEL_SurfaceTopologyAdapter_ptr const& adapter, bool neighborLight,
    bool extensionPermission, bool skipLoops, bool skipHoles, QEL_3dVector const& projectionDirection,
    bool const* enlarge, double enlargeDistance, double maxDistance)
{
    ListOfQEL_CurveOverSurface3d_ptr result(10);
    // The topology is owned here and outlives the projection call; an adapter that yields none
    // gives an empty list.
    const std::unique_ptr<qel_detail::ProjectionTopology> faceSet = qel_detail::readAdapter(adapter);
    if (faceSet)
        qel_detail::projectOntoFaceSet(curve, *faceSet, neighborLight, extensionPermission, skipLoops, skipHoles,
                                       projectionDirection, enlarge, enlargeDistance, maxDistance, result);
    return result;
}
