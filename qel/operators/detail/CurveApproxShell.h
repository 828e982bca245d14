#pragma once

#include <cstddef>

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/GeoBaseOperator.h"

namespace qel_detail {

/// A per-end flag of the curve operators: side -1 sets both ends, 0 or 1 that end; any other side
/// changes nothing.
inline void setEndFlag(bool (&flags)[2], QEL_CurveSide side, bool value)
{
    if (side == QEL_CURVE_BOTH_ENDS) {
        flags[0] = value;
        flags[1] = value;
    } else if (side == QEL_CURVE_START || side == QEL_CURVE_END) {
        flags[side] = value;
    }
}

/// The curve approximation operator of one dimension, written once: settings, results and the
/// run (CurveApproxRun.h) over the traits T, which name the dimension's types and the few calls
/// that differ between the planar and the space kinds:
///   Curve, CurvePtr, Nurbs, NurbsPtr, Point, Vector, PointList, VectorList, PointLists,
///   dimension, adoptInput, isLinear, descend (one step from a curve on a curve to its carrier),
///   baseNurbs, exactSegments (whether segments over a NURBS carrier are taken over), and the
///   deviation measures maxDistFast, maxDistFastSeparate, maxDist and localMaxima.
template <class T>
class CurveApproxShell : public QEL_GeoBaseOperator {
public:
    using CurvePtr = typename T::CurvePtr;
    using NurbsPtr = typename T::NurbsPtr;
    using Point = typename T::Point;
    using Vector = typename T::Vector;
    using PointList = typename T::PointList;
    using VectorList = typename T::VectorList;
    using PointLists = typename T::PointLists;

    CurveApproxShell();
    ~CurveApproxShell() override;

    /// The curve to approximate and the parameter range of it to work on (default none: an
    /// invalid range means the curve's domain). A curve that is a NURBS curve in another form may
    /// be replaced by that curve (T::adoptInput). Both input setters empty the deviation cache.
    ///@{
    void setInputCurve(CurvePtr const& curve);
    void setInputRange(QEL_Interval const& range);
    ///@}
    /// The target knot vector, moved onto the range by the run (default degree 1 with 2 control
    /// points on [0, 1]).
    void setKnotVector(QEL_KnotVector const& knots) { m_knots = knots; }
    /// Fit a closed curve with the seam continuity the knot vector supports (default false).
    void setCyclic(bool cyclic) { m_cyclic = cyclic; }
    /// Weights of a rational result; used only when there is one for each control point (default
    /// none: a non-rational result).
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
    /// Fit even where the input can be taken over exactly (default false); it counts only together
    /// with a method, smoothing or a vanishing second derivative.
    void setForceApproximation(bool force) { m_force = force; }
    /// Keep the end point, the end tangent, or make the second derivative vanish at an end
    /// (default none). Side -1 sets both ends, 0 or 1 that end; any other side changes nothing.
    ///@{
    void setPreserveBorder(QEL_CurveSide side, bool preserve) { setFlag(m_preserveBorder, side, preserve); }
    void setPreserveBorderTangent(QEL_CurveSide side, bool preserve) { setFlag(m_borderTangent, side, preserve); }
    void setVanishBorder2ndDerivative(QEL_CurveSide side, bool vanish) { setFlag(m_vanish2nd, side, vanish); }
    ///@}
    /// Inner parameters at which the result takes the input's tangent direction (default none).
    void setPreserveTangentParameters(QEL_ListOfDouble const& parameters) { m_tangentParameters = parameters; }
    /// Parameters at which the result passes through the input's point (default none).
    void setInterpolationParameters(QEL_ListOfDouble const& parameters) { m_interpolationParameters = parameters; }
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

    /// Knot-vector services (KnotVectorServices.h).
    /// Exactly segmentCount segments between values[first] and values[last] of a compressed knot
    /// list; last follows, multiplicities and every companion list stay aligned (inserted entries
    /// interpolated in proportion). Count 0, an empty range, or a range or lists outside the
    /// contract, change nothing.
    static void setSegments(size_t segmentCount, size_t first, size_t& last, QEL_ListOfDouble& values,
                            QEL_ListOfSizeType& multiplicities, ListOfQEL_ListOfDouble& companions);
    /// Inserts count single knots into the caller's curve, spread in proportion over its spans;
    /// false for an empty or invalid curve, and at the first refused insertion (knots inserted
    /// before it stay).
    static bool addSegments(size_t count, NurbsPtr curve);
    /// Removes knots of knotVector that bound a segment shorter than minLength on the curve and
    /// whose removal costs at most the tolerance (the total arc length when it is not positive);
    /// the number of values removed.
    static size_t skipSegments(CurvePtr const& curve, double tolerance, double minLength, bool keepFullKnots,
                               QEL_KnotVector& knotVector);
    /// Sets the degree (0: kept), snaps link parameters near knots onto them (rewriting their
    /// entries) or inserts them, sets link and other multiplicities, and applies the segment counts
    /// (0: not set). linkKnots receives the knot values that carry a link. An invalid knot vector or
    /// a refused step leaves the knot vector as it was.
    static void adaptKnotVector(QEL_KnotVector& knotVector, size_t degree, size_t segmentCount,
                                size_t maxSegmentCount, QEL_ListOfDouble& linkParameters, bool exactLinks,
                                bool g1Linkage, bool splitAtLinks, bool forceSplitting, bool avoidMultipleKnots,
                                QEL_ListOfDouble& linkKnots);

    /// The result (shared), or an empty pointer.
    CurvePtr getResult() { return m_result; }
    /// The maximum deviation of the last run that measured it; the non-null outputs get the
    /// points and parameters where it occurs (unset parameters before any measurement).
    double getResultDeviation(Point* onResult, Point* onInput, double* parameterOnResult,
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

protected:
    /// The run; the concrete class's run calls it. Whether a result is held afterwards.
    bool runApproximation();
    /// The settings as stored: the input curve, the input range and the deviation evaluation flag.
    ///@{
    CurvePtr const& inputCurve() const { return m_input; }
    QEL_Interval const& inputRange() const { return m_range; }
    bool deviationEvaluation() const { return m_deviationEvaluation; }
    ///@}
    /// Drops the result and its deviation values, as before the first run, so that a later run
    /// holds a result only when it builds one.
    void clearResult();

private:
    struct Run;
    struct Segment;

    static void setFlag(bool (&flags)[2], QEL_CurveSide side, bool value) { setEndFlag(flags, side, value); }
    void clearDeviationCache();

    /// Run steps (CurveApproxRun.h).
    ///@{
    bool takeExact(Run const& run);
    bool fit(Run& run);
    bool segmentRanges(Run& run) const;
    bool fitSegment(Run& run, size_t i, PointList& points) const;
    bool exactSegment(Run const& run, size_t i, PointList& points) const;
    ///@}
    /// Refinements (CurveApproxRefinements.h).
    ///@{
    bool closingCondition(Run const& run) const;
    void iterate(Run const& run, Segment& segment, PointList& points) const;
    void compensate(Run const& run, Segment& segment, PointList& points) const;
    bool tangentConditions(Run const& run, Segment& segment, PointList& points) const;
    void closeSeam(Run const& run, PointList& points) const;
    void repairKnots(Run const& run, PointList& points) const;
    ///@}
    /// Deviation (CurveApproxDeviation.h).
    ///@{
    void exactDeviation();
    void fittedDeviation(Run const& run);
    ///@}

    CurvePtr m_input;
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
    PointLists m_inputSamplePoints;
    ListOfQEL_Interval m_cachedRanges;
    PointList m_resultSamplePoints;
    CurvePtr m_result;
    double m_maxDeviation = 0.0;
    Point m_pointOnInput;
    Point m_pointOnResult;
    double m_parameterOnInput = QEL_UNSET;
    double m_parameterOnResult = QEL_UNSET;
    QEL_ListOfDouble m_peakParameters;
    QEL_ListOfDouble m_peakDistances;
};

} // namespace qel_detail
