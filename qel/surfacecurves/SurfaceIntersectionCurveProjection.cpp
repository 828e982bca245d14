/*
 * Projects a curve along a direction onto surfaces and collects the resulting intersection curves.
 * Elements that yield a face topology are projected onto one at a time, while the others are
 * gathered and handled together in a final pass, so the results need not follow the order of
 * projectionBase. The adapter variant makes the same projection for a single topology.
 */
#include <memory>

#include "qel/geometry/Geometry3d.h"
#include "qel/surfacecurves/SurfaceIntersectionCurve.h"
#include "qel/surfacecurves/detail/ParallelProjection.h"
#include "qel/surfacecurves/detail/ProjectionTargets.h"

ListOfQEL_SurfaceIntersectionCurve_ptr QEL_SurfaceIntersectionCurve::getCurves(
    QEL_Curve3d_ptr const& curve, ListOfQEL_Geometry3d_ptr const& projectionBase, bool skipLoops, bool skipHoles,
    QEL_3dVector const& projectionDirection)
{
    ListOfQEL_SurfaceIntersectionCurve_ptr result(10);
    // The squared length is tested, so a direction shorter than about 1.2e-4 gives an empty list,
    // as does a null curve.
    if (curve.IsNull() || projectionDirection == QEL_3dVector::Unset ||
        !(projectionDirection.LengthSqr() > 1.490116119385e-8))
        return result;
    ListOfQEL_Geometry3d_ptr loose;
    for (std::size_t e = 0; e < projectionBase.size(); ++e) {
        QEL_Geometry3d_ptr const& element = projectionBase[e];
        if (element.IsNull())
            continue;
        const std::unique_ptr<qel_detail::ProjectionTopology> faceSet =
            qel_detail::ProjectionServices::readTopology(element);
        if (faceSet)
            qel_detail::projectAlongOntoFaceSet(curve, *faceSet, false, skipLoops, skipHoles, projectionDirection,
                                                result);
        else
            loose.Append(element);
    }
    const std::unique_ptr<qel_detail::ProjectionTopology> elements = qel_detail::readElements(loose);
    if (elements)
        qel_detail::projectAlongOntoFaceSet(curve, *elements, true, skipLoops, skipHoles, projectionDirection, result);
    return result;
}

ListOfQEL_SurfaceIntersectionCurve_ptr QEL_SurfaceIntersectionCurve::getCurves(
    QEL_Curve3d_ptr const& curve, QEL_SurfaceTopologyAdapter_ptr const& adapter, bool neighborLight, bool skipLoops,
    bool skipHoles, QEL_3dVector const& projectionDirection)
{
    ListOfQEL_SurfaceIntersectionCurve_ptr result(10);
    const std::unique_ptr<qel_detail::ProjectionTopology> faceSet = qel_detail::readAdapter(adapter);
    // An adapter that yields no topology gives an empty list.
    if (faceSet)
        qel_detail::projectAlongOntoFaceSet(curve, *faceSet, neighborLight, skipLoops, skipHoles, projectionDirection,
                                            result);
    return result;
}
