#pragma once

// The run and blend of the curve smoothing operators over the dimension; included by their one
// source after CurveSmoothShell.h.

#include <cmath>
#include <cstddef>

#include "qel/operators/detail/CurveSmoothShell.h"
#include "qel/utils/ConstructionUtils.h"

namespace qel_detail {

/// Tolerance of the seam tests and seam moves of the smoothing.
constexpr double CURVE_SMOOTH_SEAM_TOL = 1.490116119385e-8;
/// Relative tolerance of the seam moves.
constexpr double CURVE_SMOOTH_SEAM_SHARE = 0.1;

template <class T, class A>
CurveSmoothShell<T, A>::CurveSmoothShell()
    : m_smoothing(0.0, 0.0, 0.0), m_sampleParameters(10), m_initialSamples(10), m_resultSamples(10)
{
}

template <class T, class A>
CurveSmoothShell<T, A>::~CurveSmoothShell() = default;

template <class T, class A>
void CurveSmoothShell<T, A>::setInitialCurve(CurvePtr const& curve)
{
    m_initial = curve;
    m_sampleParameters.RemoveAll(true);
    m_initialSamples.RemoveAll(true);
    m_input = CurvePtr();
}

template <class T, class A>
double CurveSmoothShell<T, A>::getResultDeviation(Point* onResult, Point* onInitial, double* parameterOnResult,
                                                  double* parameterOnInitial) const
{
    if (onResult)
        *onResult = m_pointOnResult;
    if (onInitial)
        *onInitial = m_pointOnInitial;
    if (parameterOnResult)
        *parameterOnResult = m_parameterOnResult;
    if (parameterOnInitial)
        *parameterOnInitial = m_parameterOnInitial;
    return m_deviation;
}

/// The approximation of the initial (or input) curve on its own knot vector with the smoothing
/// weights and the kept ends; an empty pointer when it fails.
template <class T, class A>
typename T::NurbsPtr CurveSmoothShell<T, A>::smooth(NurbsPtr const& initial, int seam, bool closed) const
{
    NurbsPtr fitted = initial;
    const NurbsPtr input(m_input);
    if (input.IsValid() && input->isValid() && input->isCompatible(*initial, true))
        fitted = input;

    // A closed curve smooth at its seam is fitted with the seam at its first corner, if any.
    bool moved = false;
    if (seam > 0) {
        QEL_ListOfDouble corners;
        if (fitted->getInnerDiscontinuities(corners, 1, true, true) && corners.size() > 0) {
            NurbsPtr copy;
            copy.Create(new typename T::Nurbs(*fitted));
            if (copy->shiftSeam(corners[0], true, CURVE_SMOOTH_SEAM_SHARE, CURVE_SMOOTH_SEAM_TOL)) {
                moved = true;
                fitted = copy;
            }
        }
    }

    A op;
    op.setInputCurve(CurvePtr(fitted));
    op.setForceApproximation(true);
    op.setDeviationEvaluation(false);
    op.setKnotVector(fitted->getKnotVector());
    op.setCyclic(closed);
    QEL_ApproxUtils::Weight weights(m_smoothing);
    if (seam > 0 && !moved) {
        weights.w1 = 0.0;
        weights.w2 = 0.0;
    } else {
        weights.w3 = 0.0;
    }
    op.setSmoothingWeights(weights);
    for (int side = 0; side < 2; ++side) {
        const QEL_CurveSide end = static_cast<QEL_CurveSide>(side);
        op.setPreserveBorder(end, !closed && m_preserveBorder[side]);
        op.setPreserveBorderTangent(end, !closed && m_borderTangent[side]);
    }
    if (initial->isRational()) {
        QEL_ListOfDouble controlWeights;
        fitted->getControlWeights(controlWeights);
        op.setControlPointWeights(controlWeights);
    }
    if (!op.run())
        return NurbsPtr();
    const NurbsPtr result(op.getResult());
    if (result.IsNull() || !result->isValid())
        return NurbsPtr();
    // The approximation may hand back the fitted object itself: the steps below edit a copy.
    NurbsPtr smoothed;
    smoothed.Create(new typename T::Nurbs(*result));
    if (moved) {
        QEL_ListOfDouble knots;
        if (smoothed->shiftSeam(initial->getDomain()[1], true, CURVE_SMOOTH_SEAM_SHARE, CURVE_SMOOTH_SEAM_TOL) &&
            initial->getKnotVector().getKnotValues(knots))
            smoothed->setKnotValues(knots);
    }
    return smoothed;
}

template <class T, class A>
bool CurveSmoothShell<T, A>::run()
{
    const NurbsPtr initial(m_initial);
    if (initial.IsNull() || !initial->isValid())
        return m_result.IsValid();
    const int seam = initial->getSeamContinuity(CURVE_SMOOTH_SEAM_TOL);
    const bool closed = seam >= 0;

    // The control points kept at each end: 2 with the tangent and its control point kept, 1 for
    // the end point alone.
    std::size_t orders[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
        if (closed || !initial->isClamped(static_cast<QEL_CurveSide>(side)))
            continue;
        if (m_borderTangent[side])
            orders[side] = m_keepControlPoints ? 2 : 1;
        else if (m_preserveBorder[side])
            orders[side] = 1;
    }
    const bool conditioned = orders[0] != 0 || orders[1] != 0;

    NurbsPtr endCurve;
    if (m_influence > 0.0 && conditioned) {
        endCurve.Create(new typename T::Nurbs(*initial));
        if (!QEL_ConstructionUtils::completeCurve(endCurve, orders, true))
            endCurve = NurbsPtr();
    }

    NurbsPtr smoothed;
    if (!(orders[0] != 0 && orders[1] != 0 && m_influence >= 1.0)) {
        smoothed = smooth(initial, seam, closed);
        if (smoothed.IsValid() && !QEL_ConstructionUtils::restoreCurve(initial, smoothed, orders))
            smoothed = NurbsPtr();
    }

    if (endCurve.IsNull()) {
        m_result = CurvePtr(smoothed);
    } else if (smoothed.IsNull()) {
        m_result = CurvePtr(endCurve);
    } else {
        NurbsPtr out;
        out.Create(new typename T::Nurbs(*initial));
        // A failed merge keeps the earlier result.
        if (QEL_ConstructionUtils::mergeCurve(m_influence, smoothed, endCurve, out))
            m_result = CurvePtr(out);
    }
    if (m_deviationEvaluation && m_result.IsValid() && m_result->isValid())
        measure(m_result);
    return m_result.IsValid();
}

template <class T, class A>
bool CurveSmoothShell<T, A>::blend(double factor)
{
    m_blendResult = CurvePtr();
    const NurbsPtr initial(m_initial);
    const NurbsPtr result(m_result);
    if (!std::isfinite(factor) || initial.IsNull() || result.IsNull() || !initial->isValid() || !result->isValid())
        return false;
    NurbsPtr out;
    out.Create(new typename T::Nurbs(*initial));
    // An incompatible result gives no blend (not an unchanged copy of the initial curve).
    if (!QEL_ConstructionUtils::mergeCurve(factor, initial, result, out) || !out->isValid())
        return false;
    m_blendResult = CurvePtr(out);
    if (m_deviationEvaluation)
        measure(m_blendResult);
    return m_blendResult.IsValid();
}

template <class T, class A>
void CurveSmoothShell<T, A>::measure(CurvePtr const& curve)
{
    if (m_sampleParameters.size() == 0)
        QEL_ConstructionUtils::getDiscretePar(m_initial, m_sampleParameters, nullptr, QEL_ConstructionUtils::MinSize,
                                              0, 0);
    if (m_initialSamples.size() == 0)
        QEL_ConstructionUtils::evalPolygon(m_initial, m_sampleParameters, m_initialSamples);
    m_resultSamples.RemoveAll(true);
    QEL_ConstructionUtils::evalPolygon(curve, m_sampleParameters, m_resultSamples);
    m_deviation = T::maxDistFast(m_initial, curve, m_sampleParameters, m_initialSamples, m_resultSamples,
                                 &m_pointOnInitial, &m_pointOnResult, &m_parameterOnInitial, &m_parameterOnResult);
}

} // namespace qel_detail
