/*
 * Binds the shared approximation shell to space curves. The stateless traits classify an input,
 * find its NURBS form and step from a curve on a carrier to that carrier; the operator's run only
 * forwards to the shell. Each descend call goes down one level, so nested carriers take repeated
 * calls on the same curve, range and reversed flag.
 */
#include "qel/operators/Curve3dApproxOperator.h"

#include "qel/surfacecurves/CurveOnStrip.h"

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

QEL_Curve3d_ptr Curve3dApproxTraits::adoptInput(CurvePtr const& curve)
{
    if (curve.IsValid() && curve->IsAKindOf("QEL_Strip") && curve->isNurbsLike())
        return CurvePtr(curve->getNurbsCurve(false));
    return curve;
}

bool Curve3dApproxTraits::isLinear(CurvePtr const& curve, NurbsPtr const& nurbs)
{
    // The curve must not be null here; only nurbs may be.
    return curve->IsAKindOf("QEL_PolylineCurve3d") || (nurbs.IsValid() && nurbs->getDegree() == 1);
}

bool Curve3dApproxTraits::onCarrier(CurvePtr const& curve)
{
    return curve.IsValid() && (curve->IsAKindOf("QEL_CurveOnCurve3d") || curve->IsAKindOf("QEL_CurveOnStrip"));
}

bool Curve3dApproxTraits::descend(CurvePtr& curve, QEL_Interval& range, bool& reversed)
{
    // A curve on a curve or on a strip: its parameter curve g and the curve g maps into.
    QEL_Curve1d_ptr g;
    CurvePtr carrier;
    // Each typed pointer stays null when the curve is of another class, which makes these
    // conversions the type test.
    const QEL_CurveOnCurve3d_ptr onCurve(curve);
    const QEL_CurveOnStrip_ptr onStrip(curve);
    if (onCurve.IsValid()) {
        g = onCurve->getParameterCurve();
        carrier = onCurve->getCurve();
    } else if (onStrip.IsValid()) {
        g = onStrip->getParameterCurve();
        carrier = CurvePtr(onStrip->getStrip());
    }
    // Leaves before any argument is written, so a failed call keeps the caller's state.
    if (g.IsNull() || carrier.IsNull())
        return false;
    QEL_Interval mapped(g->getPointAt(range[0], QEL_LIMIT_FROM_BELOW), g->getPointAt(range[1], QEL_LIMIT_FROM_BELOW));
    // With g(t) = 3 - 2t, the range [0, 1] maps to 3 and 1, which become [1, 3].
    if (mapped[1] < mapped[0]) {
        mapped.swapLimits();
        // Toggled rather than set, so two backward levels cancel out.
        reversed = !reversed;
    }
    range = mapped;
    curve = carrier;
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

template struct CurveApproxMeasures<QEL_Curve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint>;
// The header declares this instantiation extern, so users of the shell link against the code
// generated here.
template class CurveApproxShell<Curve3dApproxTraits>;

} // namespace qel_detail

QEL_Curve3dApproxOperator::~QEL_Curve3dApproxOperator() = default;

bool QEL_Curve3dApproxOperator::run()
{
    return runApproximation();
}
