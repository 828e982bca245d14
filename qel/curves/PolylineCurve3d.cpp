/*
 * Instantiates the parameterised polyline body for space and builds a space curve from a planar
 * one by placing its vertices in a plane.
 */
#include "qel/curves/PolylineCurve3d.h"

#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/detail/PolylineCurveCleanUp.h"
#include "qel/curves/detail/PolylineCurveEdit.h"
#include "qel/curves/detail/PolylineCurveModel.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"

template class qel_detail::PolylineCurveBody<qel_detail::PolylineCurve3dTraits>;

QEL_IMPLEMENT_CLASS(QEL_PolylineCurve3d)
QEL_IMPLEMENT_LIST(QEL_PolylineCurve3d_ptr)

QEL_PolylineCurve3d::~QEL_PolylineCurve3d() = default;

QEL_PolylineCurve3d::QEL_PolylineCurve3d(QEL_Plane const& plane, QEL_PolylineCurve2d_ptr const& curve)
{
    if (curve.IsNull())
        return;
    // Vertices are placed in their original order, so parameter i of the planar curve still
    // belongs to vertex i when assign joins the two lists.
    QEL_Polyline3d placed(plane, curve->getPolyline());
    ListOfQEL_3dPoint points;
    placed.getVertices(points);
    QEL_ListOfDouble parameters;
    curve->getParameterList(parameters);
    assign(points, parameters, curve->getParameterSnapTolerance());
}
