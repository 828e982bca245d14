/*
 * Binds the shared approximation shell to planar curves: classifies the input for it, instantiates
 * its templates for the 2D types, and guards the entry points against a null input curve before
 * handing over to the shell's runApproximation().
 */
#include "qel/operators/Curve2dApproxOperator.h"

#include "qel/curves/PolylineCurve2d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/operators/detail/CurveApproxDeviation.h"
#include "qel/operators/detail/CurveApproxRefinements.h"
#include "qel/operators/detail/CurveApproxRun.h"
#include "qel/operators/detail/CurveApproxMeasuresImpl.h"

namespace qel_detail {

bool Curve2dApproxTraits::isLinear(CurvePtr const& curve, NurbsPtr const& nurbs)
{
    // The NURBS handle may be empty, so it is tested before its degree is read; the curve itself
    // has to be non-null.
    return curve->IsAKindOf("QEL_PolylineCurve2d") || (nurbs.IsValid() && nurbs->getDegree() == 1);
}

bool Curve2dApproxTraits::onCarrier(CurvePtr const& curve)
{
    return curve.IsValid() && curve->IsAKindOf("QEL_CurveOnCurve2d");
}

QEL_NurbsCurve2d_ptr Curve2dApproxTraits::baseNurbs(CurvePtr const& curve) { return NurbsPtr(curve); }

template struct CurveApproxMeasures<QEL_Curve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint>;
// The header declares this instantiation extern, so users of the shell link against the one made
// here.
template class CurveApproxShell<Curve2dApproxTraits>;

} // namespace qel_detail

QEL_Curve2dApproxOperator::~QEL_Curve2dApproxOperator() = default;

bool QEL_Curve2dApproxOperator::run()
{
    if (inputCurve().IsNull())
        return false;
    return runApproximation();
}

QEL_Interval QEL_Curve2dApproxOperator::getInputRange()
{
    if (inputCurve().IsNull())
        return QEL_Interval();
    QEL_Interval const& range = inputRange();
    return range.isValid() ? range : inputCurve()->getDomain();
}
