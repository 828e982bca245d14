/*
 * Compares an input curve with a fitted one from points already sampled on both, as static
 * functions without state. Callers see signatures here and pass the parameters along with the
 * points, each point list matching its parameter list index by index.
 */
#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"

namespace qel_detail {

/// The deviation measures of the curve approximation traits, once for both dimensions; defined in
/// CurveApproxMeasuresImpl.h over DeviationMeasures and instantiated by each dimension's source.
template <class CurvePtr, class Point, class PointList>
struct CurveApproxMeasures {
    // One parameter list serves both curves, so the two point lists are taken at the same
    // parameters.
    static double maxDistFast(CurvePtr const& input, CurvePtr const& result, QEL_ListOfDouble const& params,
                              PointList const& inputPoints, PointList const& resultPoints, Point* onInput,
                              Point* onResult, double* parInput, double* parResult);
    // Each curve has its own parameter list here, so the two samplings may differ in length.
    static double maxDistFastSeparate(CurvePtr const& input, CurvePtr const& result,
                                      QEL_ListOfDouble const& inputParams, QEL_ListOfDouble const& resultParams,
                                      PointList const& inputPoints, PointList const& resultPoints, Point* onInput,
                                      Point* onResult, double* parInput, double* parResult);
    static double maxDist(CurvePtr const& input, CurvePtr const& result, QEL_ListOfDouble const& inputParams,
                          QEL_ListOfDouble const& resultParams, PointList const& inputPoints,
                          PointList const& resultPoints, Point* onInput, Point* onResult, double* parInput,
                          double* parResult);
    // The return value is the number of maxima. compensate checks it against the sizes of the
    // filled lists and stops when they differ or it is 0.
    static size_t localMaxima(CurvePtr const& input, CurvePtr const& curve, QEL_ListOfDouble const& inputParams,
                              QEL_ListOfDouble const& curveParams, PointList const& inputPoints,
                              PointList const& curvePoints, QEL_ListOfDouble& dists, PointList* onInput,
                              PointList* onCurve, QEL_ListOfDouble* inputParamsOut, QEL_ListOfDouble* curveParamsOut);
};

} // namespace qel_detail
