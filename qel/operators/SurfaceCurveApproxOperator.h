#pragma once

#include <cstddef>

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/SurfaceCurve.h"

class QEL_NurbsCurve2d_ptr;

/// Replaces a curve lying on a surface by a curve on the same surface whose parameter curve is a
/// planar NURBS curve on a target knot vector. The fit runs in the surface's parameter plane (uv
/// data points, uv control points); iterations, compensation and deviations are measured in space.
/// - A curve on a surface whose NURBS parameter curve the target equals or refines is taken over
///   exactly: the input object itself when the knot vectors agree, else a refined copy.
/// - Otherwise the target is cut at its C0 knots into linked segments, each fitted by least squares
///   (one low-degree span without conditions by Bezier interpolation).
/// - A run that makes no result keeps the earlier one and answers whether a result is held. A
///   segment whose fit fails makes no result. The operator reports no progress codes.
class QEL_SurfaceCurveApproxOperator : public QEL_GeoBaseOperator {
public:
    QEL_SurfaceCurveApproxOperator();
    ~QEL_SurfaceCurveApproxOperator() override;

    /// The curve on a surface to approximate (shared) and the parameter range of it to work on
    /// (default none: an invalid range means the curve's domain). Both input setters empty the
    /// deviation cache.
    ///@{
    void setInputCurve(QEL_SurfaceCurve_ptr const& curve);
    void setInputRange(QEL_Interval const& range);
    ///@}
    /// The target knot vector of the parameter curve, moved onto the range by the run (default
    /// degree 1 with 2 control points on [0, 1]).
    void setKnotVector(QEL_KnotVector const& knots) { m_knots = knots; }
    /// Fit a closed curve with the seam continuity the knot vector supports (default false).
    void setCyclic(bool cyclic) { m_cyclic = cyclic; }
    /// Parameters at which the result passes through the input's point (default none).
    void setInterpolationParameters(QEL_ListOfDouble const& parameters) { m_interpolationParameters = parameters; }
    /// Weights of a rational parameter curve; used only when there is one for each control point
    /// (default none).
    void setControlPointWeights(QEL_ListOfDouble const& weights) { m_weights = weights; }
    /// How the sample parameters on the input are chosen, and the method's parameter (default
    /// KeepParameters and the unset value).
    void setDiscMethod(QEL_ApproxUtils::DiscretisationMethod method, double parameter)
    {
        m_method = method;
        m_methodParameter = parameter;
    }
    /// The smoothing weights of the fit (default all 0).
    void setSmoothingWeights(QEL_ApproxUtils::Weight const& weights) { m_smoothing = weights; }
    /// Fit even where the input can be taken over exactly (default false).
    void setForceApproximation(bool force) { m_force = force; }
    /// Keep the end point, the end tangent, or make the second derivative vanish at an end
    /// (default none). Side -1 sets both ends, 0 or 1 that end; any other side changes nothing.
    ///@{
    void setPreserveBorder(QEL_CurveSide side, bool preserve);
    void setPreserveBorderTangent(QEL_CurveSide side, bool preserve);
    void setVanishBorder2ndDerivative(QEL_CurveSide side, bool vanish);
    ///@}
    /// Inner parameters at which the result takes the input's tangent direction (default none).
    void setPreserveTangentParameters(QEL_ListOfDouble const& parameters) { m_tangentParameters = parameters; }
    /// Extra samples: each interval between sample parameters divided into divisions + 1 parts
    /// (default 0).
    void setDivisions(size_t divisions) { m_divisions = divisions; }
    /// Passes of re-parameterisation of the samples by closest points, each followed by a refit
    /// (default 0).
    void setIterations(size_t iterations) { m_iterations = iterations; }
    /// Even out the local maxima of the deviation by correction passes (default false).
    void setCompensation(bool compensation) { m_compensation = compensation; }
    /// Measure the deviation of each result from the input (default false).
    void setDeviationEvaluation(bool evaluate) { m_deviationEvaluation = evaluate; }

    /// Approximates the input; whether a result is held afterwards.
    bool run() override;
    /// The result (shared), or an empty pointer.
    QEL_CurveOnSurface3d_ptr getResult() { return m_result; }
    /// The largest deviation of the last measuring run; the non-null outputs get the point on the
    /// result, on the input, and the parameters on the result and on the input (unset parameters
    /// before any measurement).
    double getResultDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onInput, double* parameterOnResult,
                              double* parameterOnInput) const;
    /// The local maxima of the deviation along the result found by the last measuring run that
    /// fitted one: their parameters on the result and their distances (exact at the largest, to
    /// first order elsewhere), segment by segment. Returns their count; none after an exact
    /// takeover or before any measurement.
    size_t getResultDeviationPeaks(QEL_ListOfDouble& parameters, QEL_ListOfDouble& distances) const
    {
        parameters = m_peakParameters;
        distances = m_peakDistances;
        return m_peakParameters.size();
    }

    /// Searches a knot vector, from the given one, on which the fit of curve meets the tolerance:
    /// relaxes the smoothing weights, raises the degree, then refines the knots as the space-curve
    /// search does (knots at the curve's breaks first, then batches span-wise or where the latest
    /// fit misses) while the tolerance is missed and the span limit leaves room. Outputs 2 to 8
    /// describe the best run and are written only when a run improves on it; deviation reads the
    /// largest double while none succeeded.
    static void adaptKnotVector(QEL_SurfaceCurve_ptr const& curve, QEL_KnotVector& knotVector,
                                QEL_CurveOnSurface3d_ptr& result, double& deviation, QEL_3dPoint& pointOnInput,
                                QEL_3dPoint& pointOnResult, double& parameterOnInput, double& parameterOnResult,
                                size_t maxDegree, size_t maxSpanCount, int historyLength, bool spanWise,
                                bool cyclic, bool preserveTangentContinuity,
                                QEL_ApproxUtils::DiscretisationMethod method, double methodParameter,
                                size_t divisions, size_t iterations, bool compensation, double tolerance,
                                double unused, double& shiftFactor, QEL_ApproxUtils::Weight& weights);

private:
    struct Run;
    struct Segment;

    void clearDeviationCache();
    bool takeExact(Run const& run);
    bool fit(Run& run);
    bool closingCondition(Run const& run) const;
    bool segmentRanges(Run& run) const;
    /// The segment fit (SurfaceCurveSegmentFit.cpp).
    ///@{
    bool fitSegment(Run const& run, size_t i, ListOfQEL_2dPoint& points) const;
    void iterate(Run const& run, Segment& segment, ListOfQEL_2dPoint& points) const;
    void compensate(Run const& run, Segment& segment, ListOfQEL_2dPoint& points) const;
    bool tangentConditions(Run const& run, Segment& segment, ListOfQEL_2dPoint& points) const;
    QEL_CurveOnSurface3d_ptr segmentCurve(Run const& run, Segment const& segment,
                                          ListOfQEL_2dPoint const& points) const;
    ///@}
    /// The deviation after an exact takeover, and after a fit.
    ///@{
    void exactDeviation();
    void fittedDeviation(Run const& run);
    ///@}

    QEL_SurfaceCurve_ptr m_input;
    QEL_Interval m_range;
    QEL_ListOfDouble m_interpolationParameters;
    QEL_KnotVector m_knots;
    bool m_cyclic = false;
    QEL_ListOfDouble m_weights;
    QEL_ApproxUtils::DiscretisationMethod m_method = QEL_ApproxUtils::KeepParameters;
    double m_methodParameter = QEL_UNSET;
    QEL_ApproxUtils::Weight m_smoothing;
    bool m_force = false;
    bool m_preserveBorder[2] = {false, false};
    bool m_borderTangent[2] = {false, false};
    bool m_vanish2nd[2] = {false, false};
    QEL_ListOfDouble m_tangentParameters;
    size_t m_divisions = 0;
    size_t m_iterations = 0;
    bool m_compensation = false;
    bool m_deviationEvaluation = false;
    ListOfQEL_ListOfDouble m_inputSampleParameters;
    ListOfQEL_ListOfDouble m_resultSampleParameters;
    ListOfListOfQEL_3dPoint m_inputSamplePoints;
    ListOfQEL_Interval m_cachedRanges;
    ListOfQEL_3dPoint m_resultSamplePoints;
    QEL_CurveOnSurface3d_ptr m_result;
    double m_maxDeviation = 0.0;
    QEL_3dPoint m_pointOnInput;
    QEL_3dPoint m_pointOnResult;
    double m_parameterOnInput = QEL_UNSET;
    double m_parameterOnResult = QEL_UNSET;
    QEL_ListOfDouble m_peakParameters;
    QEL_ListOfDouble m_peakDistances;
};
