#include "qel/operators/Curve3dApproxOperator.h"

#include "qel/curves/CurveOnCurve3d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/detail/CurveApproxDeviation.h"
#include "qel/operators/detail/CurveApproxRefinements.h"
#include "qel/operators/detail/CurveApproxRun.h"
#include "qel/operators/detail/CurveApproxMeasuresImpl.h"
#include "qel/surfacecurves/Strip.h"

QEL_IMPLEMENT_LIST(QEL_CompositeCurve3d_ptr)

namespace qel_detail {

using Curve3dDeviation = DeviationMeasures<QEL_Curve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint, 3>;

QEL_Curve3d_ptr Curve3dApproxTraits::adoptInput(CurvePtr const& curve)
{
    if (curve.IsValid() && curve->IsAKindOf("QEL_Strip") && curve->isNurbsLike())
        return CurvePtr(curve->getNurbsCurve(false));
    return curve;
}

bool Curve3dApproxTraits::isLinear(CurvePtr const& curve, NurbsPtr const& nurbs)
{
    return curve->IsAKindOf("QEL_PolylineCurve3d") || (nurbs.IsValid() && nurbs->getDegree() == 1);
}

bool Curve3dApproxTraits::onCarrier(CurvePtr const& curve)
{
    // Not built yet: QEL_CurveOnStrip (a curve on a strip, carrier getStrip) joins the curves on
    // curves here and in descend once it exists.
    return curve.IsValid() && curve->IsAKindOf("QEL_CurveOnCurve3d");
}

bool Curve3dApproxTraits::descend(CurvePtr& curve, QEL_Interval& range, bool& reversed)
{
    const QEL_CurveOnCurve3d_ptr onCurve(curve);
    if (onCurve.IsNull() || onCurve->getParameterCurve().IsNull() || onCurve->getCurve().IsNull())
        return false;
    QEL_Curve1d_ptr const& g = onCurve->getParameterCurve();
    QEL_Interval mapped(g->getPointAt(range[0], QEL_LIMIT_FROM_BELOW), g->getPointAt(range[1], QEL_LIMIT_FROM_BELOW));
    if (mapped[1] < mapped[0]) {
        mapped.swapLimits();
        reversed = !reversed;
    }
    range = mapped;
    curve = onCurve->getCurve();
    return true;
}

QEL_NurbsCurve3d_ptr Curve3dApproxTraits::baseNurbs(CurvePtr const& curve)
{
    NurbsPtr nurbs(curve);
    if (nurbs.IsValid())
        return nurbs;
    if (curve.IsValid() && curve->IsAKindOf("QEL_Strip") && curve->isNurbsLike())
        return curve->getNurbsCurve(false);
    return NurbsPtr();
}

template struct CurveApproxMeasures<QEL_Curve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint, 3>;
template class CurveApproxShell<Curve3dApproxTraits>;

} // namespace qel_detail

QEL_Curve3dApproxOperator::~QEL_Curve3dApproxOperator() = default;

bool QEL_Curve3dApproxOperator::run()
{
    return runApproximation();
}
