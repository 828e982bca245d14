#pragma once

// The deviation between input and result of the curve approximation over the dimension traits.
// The input's sample points are kept per segment range between runs, so that refitting the
// same input evaluates only the result. Included after CurveApproxRun.h.

#include <cstddef>

#include "qel/operators/detail/CurveApproxRun.h"
#include "qel/operators/detail/DeviationProfile.h"
#include "qel/utils/ConstructionUtils.h"

namespace qel_detail {

/// An exact takeover deviates nowhere: 0, at the middle of the result's domain on both sides.
template <class T>
void CurveApproxShell<T>::exactDeviation()
{
    const double t = m_result->getDomain().getMid();
    const Point point = m_result->getPointAt(t, QEL_LIMIT_FROM_BELOW);
    m_parameterOnResult = t;
    m_parameterOnInput = t;
    m_pointOnResult = point;
    m_pointOnInput = point;
    m_maxDeviation = 0.0;
    m_peakParameters.RemoveAll(true);
    m_peakDistances.RemoveAll(true);
}

template <class T>
void CurveApproxShell<T>::fittedDeviation(Run const& run)
{
    const size_t m = run.segments.size();
    m_maxDeviation = 0.0;
    m_peakParameters.RemoveAll(true);
    m_peakDistances.RemoveAll(true);
    m_inputSampleParameters.resize(m);
    m_resultSampleParameters.resize(m);
    const bool cached = m_cachedRanges.size() == m && m_inputSamplePoints.size() == m;
    if (!cached) {
        m_cachedRanges.RemoveAll(true);
        m_cachedRanges.resize(m, QEL_Interval());
        m_inputSamplePoints.RemoveAll(true);
        m_inputSamplePoints.resize(m);
    }
    const bool linear = T::isLinear(m_input, run.inputNurbs);
    const bool common = m_method == QEL_ApproxUtils::KeepParameters && !linear && run.degree != 1;
    // A curve on a carrier is measured from its own points too: the profile runs from the input.
    for (size_t i = 0; i < m; ++i) {
        QEL_Interval const& range = run.ranges[i];
        QEL_ListOfDouble& inputParams = m_inputSampleParameters[i];
        QEL_ListOfDouble& resultParams = m_resultSampleParameters[i];
        QEL_ConstructionUtils::getDiscretePar(m_input, inputParams, &range, QEL_ConstructionUtils::MinSize, 0, 0);
        PointList& inputPoints = m_inputSamplePoints[i];
        Point onInput;
        Point onResult;
        double parInput = QEL_UNSET;
        double parResult = QEL_UNSET;
        double deviation = 0.0;
        const bool usable = m_input->isValid() && m_result->isValid();
        if (common && usable) {
            // Dense samples over the result's spans, unless the input's own are more; the
            // input's points at result samples of the run before are kept.
            const QEL_ListOfDouble earlier =
                cached && !m_cachedRanges[i].isValid() ? resultParams : QEL_ListOfDouble();
            profileParameters(run.segments[i], resultParams);
            const bool byResult = resultParams.size() > inputParams.size();
            QEL_ListOfDouble const& params = byResult ? resultParams : inputParams;
            if (byResult) {
                reuseInputPoints(m_input, params, earlier, inputPoints);
                m_cachedRanges[i] = QEL_Interval();
            } else if (!cached || m_cachedRanges[i] != range || inputPoints.size() != params.size()) {
                QEL_ConstructionUtils::evalPolygon(m_input, params, inputPoints);
                m_cachedRanges[i] = range;
            }
            const ProfileResult<Point> r = DeviationProfile<CurvePtr, Point, Vector, PointList>::measure(
                m_input, m_result, params, inputPoints, m_result->getDomain(), m_peakParameters, m_peakDistances);
            r.handOut(deviation, onInput, onResult, parInput, parResult);
        } else {
            QEL_ConstructionUtils::getDiscretePar(run.segments[i], resultParams, nullptr, 0,
                                                  QEL_ConstructionUtils::MinDivide, QEL_ConstructionUtils::MaxSize);
            if (!cached || m_cachedRanges[i] != range || inputPoints.size() != inputParams.size()) {
                QEL_ConstructionUtils::evalPolygon(m_input, inputParams, inputPoints);
                m_cachedRanges[i] = range;
            }
            QEL_ConstructionUtils::evalPolygon(m_result, resultParams, m_resultSamplePoints);
            if (m_method == QEL_ApproxUtils::KeepParameters)
                deviation = T::maxDistFastSeparate(m_input, m_result, inputParams, resultParams, inputPoints,
                                                   m_resultSamplePoints, &onInput, &onResult, &parInput, &parResult);
            else
                deviation = T::maxDist(m_input, m_result, inputParams, resultParams, inputPoints,
                                       m_resultSamplePoints, &onInput, &onResult, &parInput, &parResult);
            if (deviation > 0.0 && !isUnset(deviation)) {
                m_peakParameters.Append(parResult);
                m_peakDistances.Append(deviation);
            }
        }
        if (deviation > m_maxDeviation) {
            m_maxDeviation = deviation;
            m_pointOnInput = onInput;
            m_pointOnResult = onResult;
            m_parameterOnInput = parInput;
            m_parameterOnResult = parResult;
        }
    }
}

} // namespace qel_detail
