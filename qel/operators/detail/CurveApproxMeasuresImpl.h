/*
 * Supplies the bodies of the static measures by forwarding every call to DeviationMeasures with
 * the same curve, point and list types. Results come back through the return value and through the
 * output arguments, which are passed on untouched. Because the bodies are templates, they have to
 * be visible where the struct is instantiated.
 */
#pragma once

#include "qel/operators/detail/CurveApproxMeasures.h"
#include "qel/operators/detail/DeviationMeasures.h"

namespace qel_detail {

// Input and result have the same type C, so exchanging them would still compile and would swap the
// roles of the two curves in every output.
template <class C, class P, class L>
double CurveApproxMeasures<C, P, L>::maxDistFast(C const& input, C const& result, QEL_ListOfDouble const& params,
                                                 L const& inputPoints, L const& resultPoints, P* onInput,
                                                 P* onResult, double* parInput, double* parResult)
{
    return DeviationMeasures<C, P, L>::maxDistFast(input, result, params, inputPoints, resultPoints, onInput,
                                                   onResult, parInput, parResult);
}

// The two parameter lists share a type, and so do the two point lists. Keep the input's list ahead
// of the result's in both pairs, since the compiler cannot tell them apart.
template <class C, class P, class L>
double CurveApproxMeasures<C, P, L>::maxDistFastSeparate(C const& input, C const& result,
                                                         QEL_ListOfDouble const& inputParams,
                                                         QEL_ListOfDouble const& resultParams, L const& inputPoints,
                                                         L const& resultPoints, P* onInput, P* onResult,
                                                         double* parInput, double* parResult)
{
    return DeviationMeasures<C, P, L>::maxDistFastSeparate(input, result, inputParams, resultParams, inputPoints,
                                                           resultPoints, onInput, onResult, parInput, parResult);
}

// The argument list equals that of maxDistFastSeparate, which lets fittedDeviation choose between
// them by method alone: KeepParameters takes the fast one, the other methods take this one.
template <class C, class P, class L>
double CurveApproxMeasures<C, P, L>::maxDist(C const& input, C const& result, QEL_ListOfDouble const& inputParams,
                                             QEL_ListOfDouble const& resultParams, L const& inputPoints,
                                             L const& resultPoints, P* onInput, P* onResult, double* parInput,
                                             double* parResult)
{
    return DeviationMeasures<C, P, L>::maxDist(input, result, inputParams, resultParams, inputPoints, resultPoints,
                                               onInput, onResult, parInput, parResult);
}

// The distances go out by reference, the remaining outputs through pointers. The second curve is
// called curve and not result, as compensate passes the temporary curve of a single segment.
template <class C, class P, class L>
size_t CurveApproxMeasures<C, P, L>::localMaxima(C const& input, C const& curve, QEL_ListOfDouble const& inputParams,
                                                 QEL_ListOfDouble const& curveParams, L const& inputPoints,
                                                 L const& curvePoints, QEL_ListOfDouble& dists, L* onInput,
                                                 L* onCurve, QEL_ListOfDouble* inputParamsOut,
                                                 QEL_ListOfDouble* curveParamsOut)
{
    return DeviationMeasures<C, P, L>::localMaxima(input, curve, inputParams, curveParams, inputPoints, curvePoints,
                                                   dists, onInput, onCurve, inputParamsOut, curveParamsOut);
}

} // namespace qel_detail
