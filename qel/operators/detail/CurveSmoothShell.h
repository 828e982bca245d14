#pragma once

#include <cstddef>

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/Unset.h"
#include "qel/operators/detail/CurveApproxShell.h"

namespace qel_detail {

/// The curve smoothing operator of one dimension, written once over the approximation traits T
/// (CurveApproxShell.h) and the approximation operator A of that dimension; the run and blend are
/// in CurveSmoothRun.h.
template <class T, class A>
class CurveSmoothShell : public QEL_GeoBaseOperator {
public:
    using CurvePtr = typename T::CurvePtr;
    using NurbsPtr = typename T::NurbsPtr;
    using Point = typename T::Point;
    using PointList = typename T::PointList;

    CurveSmoothShell();
    ~CurveSmoothShell() override;

    /// Also forgets the deviation samples and the input curve.
    void setInitialCurve(CurvePtr const& curve);
    /// A curve compatible with the initial one that is fitted in its place; set it after the
    /// initial curve.
    void setInputCurve(CurvePtr const& curve) { m_input = curve; }
    /// The smoothing weights of the fit (default all 0).
    void setSmoothingWeights(QEL_ApproxUtils::Weight const& weights) { m_smoothing = weights; }
    /// Keep the end point, or the end tangent, of an open clamped curve (default neither). Side -1
    /// sets both ends, 0 or 1 that end; any other side changes nothing.
    ///@{
    void setPreserveBorder(QEL_CurveSide side, bool preserve) { setEndFlag(m_preserveBorder, side, preserve); }
    void setPreserveBorderTangent(QEL_CurveSide side, bool preserve) { setEndFlag(m_borderTangent, side, preserve); }
    ///@}
    /// With a preserved tangent, keep the two end control points exactly (default false).
    void setKeepControlPoints(bool keep) { m_keepControlPoints = keep; }
    /// The share of the simplest curve with the kept ends in the result (default 0); not clamped.
    void setBorderInfluence(double influence) { m_influence = influence; }
    /// Measure the deviation of each result and blend result from the initial curve (default false).
    void setDeviationEvaluation(bool evaluate) { m_deviationEvaluation = evaluate; }

    /// Smooths the initial (or input) curve on its own knot vector; whether a result is held.
    bool run() override;
    /// (1 - factor) initial + factor result, control point by control point; false, and no blend
    /// result, unless both are valid and compatible NURBS curves and the factor is finite.
    bool blend(double factor);

    /// The smoothed curve; empty before a run that gave one.
    CurvePtr getResult() { return m_result; }
    /// The curve of the last blend; empty when it failed or before any.
    CurvePtr getBlendResult() { return m_blendResult; }
    /// The last measured deviation from the initial curve (of the result or of the last blend), 0
    /// before any measurement; the optional outputs take the farthest points and their parameters.
    double getResultDeviation(Point* onResult, Point* onInitial, double* parameterOnResult,
                              double* parameterOnInitial) const;

private:
    NurbsPtr smooth(NurbsPtr const& initial, int seam, bool closed) const;
    void measure(CurvePtr const& curve);

    CurvePtr m_initial;
    CurvePtr m_input;
    QEL_ApproxUtils::Weight m_smoothing;
    bool m_preserveBorder[2] = {false, false};
    bool m_borderTangent[2] = {false, false};
    bool m_keepControlPoints = false;
    double m_influence = 0.0;
    bool m_deviationEvaluation = false;
    QEL_ListOfDouble m_sampleParameters;
    PointList m_initialSamples;
    PointList m_resultSamples;
    CurvePtr m_result;
    CurvePtr m_blendResult;
    double m_deviation = 0.0;
    Point m_pointOnInitial;
    Point m_pointOnResult;
    double m_parameterOnInitial = QEL_UNSET;
    double m_parameterOnResult = QEL_UNSET;
};

} // namespace qel_detail
