/*
 * Turns a curve on a surface into a NURBS parameter curve on the same surface with a given target
 * knot vector. A run checks the input and moves the target onto the working range, then either
 * takes the input over exactly or fits it segment by segment and joins the control points into one
 * polygon. Both routes replace the held result only on success, and the deviation is measured
 * after that if asked for. Input samples and their ranges are the state shared between runs, so
 * the setters for curve and range must empty them.
 */
#include "qel/operators/SurfaceCurveApproxOperator.h"

#include <cmath>

#include "qel/operators/detail/CurveApproxSteps.h"
#include "qel/operators/detail/CurveApproxShell.h"
#include "qel/operators/detail/DeviationMeasures.h"
#include "qel/operators/detail/DeviationProfile.h"
#include "qel/operators/detail/SurfaceCurveApproxRun.h"
#include "qel/utils/ConstructionUtils.h"

namespace {

// Angle below which two tangents count as one direction (half a degree).
constexpr double TANGENT_ANGLE = 0.008726646259971648;

using Measures = qel_detail::DeviationMeasures<QEL_Curve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint>;
using Profile = qel_detail::DeviationProfile<QEL_Curve3d_ptr, QEL_3dPoint, QEL_3dVector, ListOfQEL_3dPoint>;

// One NaN, infinite or unset coordinate rejects the whole polygon; an empty list passes. The fit
// asks this before it builds a curve from the points.
bool finite2(ListOfQEL_2dPoint const& points)
{
    for (size_t i = 0; i < points.size(); ++i) {
        for (int k = 0; k < 2; ++k) {
            if (!std::isfinite(points[i][k]) || isUnset(points[i][k]))
                return false;
        }
    }
    return true;
}

} // namespace

// Until a setter changes them, the target has degree 1 with two control points on the unit
// interval and all smoothing weights are 0, so an unconfigured fit can only give a straight line
// in the parameter plane.
QEL_SurfaceCurveApproxOperator::QEL_SurfaceCurveApproxOperator()
    : m_interpolationParameters(10),
      m_knots(1, 2, QEL_Interval::Unit, true),
      m_weights(10),
      m_smoothing(0.0, 0.0, 0.0),
      m_tangentParameters(10),
      m_inputSampleParameters(10),
      m_resultSampleParameters(10),
      m_inputSamplePoints(10),
      m_cachedRanges(10),
      m_resultSamplePoints(10),
      m_pointOnInput(0.0, 0.0, 0.0),
      m_pointOnResult(0.0, 0.0, 0.0)
{
}

QEL_SurfaceCurveApproxOperator::~QEL_SurfaceCurveApproxOperator() = default;

// With both lists empty their sizes no longer match the segment count, which makes the next
// deviation measurement evaluate the input afresh. The sample parameters may stay, since they are
// reused only while these two lists match.
void QEL_SurfaceCurveApproxOperator::clearDeviationCache()
{
    m_inputSamplePoints.RemoveAll(true);
    m_cachedRanges.RemoveAll(true);
}

void QEL_SurfaceCurveApproxOperator::setInputCurve(QEL_SurfaceCurve_ptr const& curve)
{
    m_input = curve;
    clearDeviationCache();
}

void QEL_SurfaceCurveApproxOperator::setInputRange(QEL_Interval const& range)
{
    m_range = range;
    clearDeviationCache();
}

// Preserving either end also rules out the closing condition, because closing the polygon could
// move the end point that is to be kept.
void QEL_SurfaceCurveApproxOperator::setPreserveBorder(QEL_CurveSide side, bool preserve)
{
    qel_detail::setEndFlag(m_preserveBorder, side, preserve);
}

void QEL_SurfaceCurveApproxOperator::setPreserveBorderTangent(QEL_CurveSide side, bool preserve)
{
    qel_detail::setEndFlag(m_borderTangent, side, preserve);
}

// Besides constraining the fit, a set flag keeps the segment off the Bezier route and lets forced
// approximation override an exact takeover.
void QEL_SurfaceCurveApproxOperator::setVanishBorder2ndDerivative(QEL_CurveSide side, bool vanish)
{
    qel_detail::setEndFlag(m_vanish2nd, side, vanish);
}

double QEL_SurfaceCurveApproxOperator::getResultDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onInput,
                                                          double* parameterOnResult, double* parameterOnInput) const
{
    if (onResult)
        *onResult = m_pointOnResult;
    if (onInput)
        *onInput = m_pointOnInput;
    if (parameterOnResult)
        *parameterOnResult = m_parameterOnResult;
    if (parameterOnInput)
        *parameterOnInput = m_parameterOnInput;
    return m_maxDeviation;
}

// The answer tells whether a result is held, not whether this run made one: after a failed run it
// is still true if an earlier run succeeded.
bool QEL_SurfaceCurveApproxOperator::run()
{
    if (m_input.IsNull() || !m_input->isValid())
        return m_result.IsValid();
    Run run;
    run.surface = m_input->getSurface();
    if (run.surface.IsNull() || !run.surface->isValid())
        return m_result.IsValid();
    // The cast succeeds only for an input that has a parameter curve of its own, and only then can
    // there be a NURBS curve to take over. Other surface curves leave inputNurbs empty and are
    // fitted.
    const QEL_CurveOnSurface3d_ptr onSurface(m_input);
    if (onSurface.IsValid())
        run.inputNurbs = QEL_NurbsCurve2d_ptr(onSurface->getParameterCurve());
    run.range = m_range.isValid() ? m_range : m_input->getDomain();
    // A range that is not a finite increasing interval gives nothing to approximate.
    if (!std::isfinite(run.range[0]) || !std::isfinite(run.range[1]) || !(run.range[1] > run.range[0]))
        return m_result.IsValid();
    // The move works on a copy, so the caller's target stays as set and can be used again with
    // another range. For a target on [0, 1] and the range [2, 6], a knot at 0.25 lands at 3.
    run.knots = m_knots;
    if (run.knots.getSpanCount() == 0 || !run.knots.setDomain(run.range))
        return m_result.IsValid();
    run.degree = run.knots.getDegree();
    run.count = run.knots.getControlPointCount();
    run.seam = run.knots.getSupportedSeamContinuity();
    // An unset, negative or non-finite tolerance becomes 0, so the knot comparisons below then
    // demand exact equality.
    run.tol = m_input->getParameterSnapTolerance();
    if (!std::isfinite(run.tol) || isUnset(run.tol) || run.tol < 0.0)
        run.tol = 0.0;
    // Weights whose number differs from the target's control points are ignored rather than
    // refused; the fit is then unweighted.
    run.weighted = m_weights.size() == run.count;

    bool exact = false;
    if (run.inputNurbs.IsValid() && run.inputNurbs->isValid())
        exact = qel_detail::targetCoversKnots(run.inputNurbs->getKnotVector(), run.knots, run.range, run.tol,
                                              run.missing);
    else
        run.inputNurbs = QEL_NurbsCurve2d_ptr();
    // Plain means that nothing is set which only a fit could bring about. Forcing alone therefore
    // still takes a covered input over, while forcing together with, say, a smoothing weight leads
    // to the fit.
    const bool plain = m_method == QEL_ApproxUtils::KeepParameters && !m_smoothing.anySmoothing() &&
                       !m_vanish2nd[0] && !m_vanish2nd[1];
    // A takeover that fails is not followed by a fit: the earlier result and its deviation stay.
    if (exact && (!m_force || plain)) {
        if (takeExact(run) && m_deviationEvaluation)
            exactDeviation();
        return m_result.IsValid();
    }
    if (fit(run) && m_deviationEvaluation)
        fittedDeviation(run);
    return m_result.IsValid();
}

// The input itself, or a copy of its parameter curve adapted onto the target knot vector. Every
// adaptation step is checked: a copy that does not come out on the target is no result.
bool QEL_SurfaceCurveApproxOperator::takeExact(Run const& run)
{
    // With equal knot vectors the result shares the input object, so no copy is made. The
    // conversion holds because inputNurbs is set only for an input of that type.
    if (run.inputNurbs->getKnotVector().isEqual(run.knots, run.tol)) {
        m_result = QEL_CurveOnSurface3d_ptr(m_input);
        return m_result.IsValid();
    }
    QEL_NurbsCurve2d_ptr copy;
    copy.Create(new QEL_NurbsCurve2d(*run.inputNurbs));
    if (!qel_detail::adaptOntoTarget(copy, run.knots, run.range, run.missing, run.tol))
        return false;
    m_result.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(copy), run.surface, false, false));
    return true;
}

// Asks whether the ends should be joined smoothly although the seam is only C0. That needs a
// cyclic fit over the input's full domain with free ends and end tangents less than half a degree
// apart: 0.3 degrees (about 0.0052) passes, 1 degree (about 0.0175) does not.
bool QEL_SurfaceCurveApproxOperator::closingCondition(Run const& run) const
{
    if (run.cyclic != 0 || m_input->getDomain() != run.range || m_preserveBorder[0] || m_preserveBorder[1])
        return false;
    const QEL_3dVector end = m_input->getTangentAt(run.range[1], QEL_LIMIT_FROM_BELOW);
    const QEL_3dVector start = m_input->getTangentAt(run.range[0], QEL_LIMIT_FROM_BELOW);
    return end.Angle(start) < TANGENT_ANGLE;
}

bool QEL_SurfaceCurveApproxOperator::segmentRanges(Run& run) const
{
    return qel_detail::segmentRangesOf(QEL_Curve3d_ptr(m_input), m_method, m_methodParameter, run.segments,
                                       run.range, run.ranges);
}

bool QEL_SurfaceCurveApproxOperator::fit(Run& run)
{
    const size_t n = run.count;
    // -1 stands for not cyclic. Fewer than four control points are always fitted open. This must
    // be set before the closing condition, which reads it, and the Bezier choice reads both.
    run.cyclic = m_cyclic && n >= 4 ? run.seam : -1;
    run.closing = closingCondition(run);
    // A single span that is not clamped at both ends is no Bezier curve: it is fitted.
    run.bezier = run.knots.getSpanCount() == 1 && run.knots.isClampedKnotVector(QEL_CURVE_START) &&
                 run.knots.isClampedKnotVector(QEL_CURVE_END) && run.degree <= 5 && !run.weighted && !run.closing &&
                 run.cyclic < 0 && !m_force && !m_borderTangent[0] && !m_borderTangent[1] && !m_vanish2nd[0] &&
                 !m_vanish2nd[1];
    if (!run.knots.getLinkedKnotVectors(run.segments) || run.segments.size() == 0)
        return false;
    const size_t m = run.segments.size();
    // Only a lone segment contains both ends of the curve, so only then can its own fit respect
    // the seam. With several segments each one is fitted open.
    run.fitSeam = m == 1 ? run.cyclic : -1;
    if (!segmentRanges(run))
        return false;

    ListOfQEL_2dPoint points(n);
    points.resize(n);
    size_t offset = 0;
    for (size_t i = 0; i < m; ++i) {
        ListOfQEL_2dPoint segmentPoints;
        // A failed segment makes no result: the earlier one stays.
        if (!fitSegment(run, i, segmentPoints))
            return false;
        const size_t ni = run.segments[i].getControlPointCount();
        // Guards the writes below: a segment with an unexpected number of points, or one that
        // would run past the polygon, ends the fit.
        if (segmentPoints.size() != ni || offset + ni > n)
            return false;
        for (size_t j = 0; j < ni; ++j)
            points[offset + j] = segmentPoints[j];
        // Neighbouring segments share their joint control point, so the next one starts on the
        // last point written and overwrites it. Segments of 4 and 5 points fill 0 to 3 and 3 to 7,
        // together n = 8.
        offset += ni - 1;
    }
    // Has to wait for the complete polygon, since the first and last control points can come from
    // different segments.
    if (run.closing)
        qel_detail::closePolygonSeam<QEL_2dPoint, ListOfQEL_2dPoint>(run.degree, points);
    // Equal knot vectors make the input's control points correspond one to one to the fitted ones,
    // so they can serve as the pattern at the C0 knots. If they cannot be read, the fitted points
    // stay as they are.
    if (run.inputNurbs.IsValid() && m_force && run.degree > 1 &&
        run.inputNurbs->getKnotVector().isEqual(run.knots, run.tol)) {
        ListOfQEL_2dPoint input;
        if (run.inputNurbs->getControlPoints(input))
            qel_detail::alignAtSmoothC0Knots<QEL_2dPoint, ListOfQEL_2dPoint>(run.knots, input, points);
    }
    if (!finite2(points))
        return false;
    QEL_NurbsCurve2d_ptr curve;
    curve.Create(new QEL_NurbsCurve2d(run.knots, &points, run.weighted ? &m_weights : nullptr));
    if (!curve->isValid() || curve->getControlPointCount() != n)
        return false;
    // Two coincident control points make no curve.
    if (n == 2 && curve->isClosed(qel_detail::CURVE_APPROX_CLOSE_TOL))
        return false;
    QEL_CurveOnSurface3d_ptr result;
    result.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(curve), run.surface, true, false));
    if (!result->isValid())
        return false;
    // Assigned last, after the checks on the curve and on the surface curve, so that each failure
    // above leaves the earlier result untouched.
    m_result = result;
    return true;
}

// An exact takeover deviates nowhere: 0, at the middle of the result's domain on both sides.
void QEL_SurfaceCurveApproxOperator::exactDeviation()
{
    // Needs the result just taken over. It runs over the working range with the input's
    // parameterisation, so one parameter and one point serve both sides.
    const double t = m_result->getDomain().getMid();
    const QEL_3dPoint point = m_result->getPointAt(t, QEL_LIMIT_FROM_BELOW);
    m_parameterOnResult = t;
    m_parameterOnInput = t;
    m_pointOnResult = point;
    m_pointOnInput = point;
    m_maxDeviation = 0.0;
    m_peakParameters.RemoveAll(true);
    m_peakDistances.RemoveAll(true);
}

// The input's samples are kept per segment range between runs, so that refitting the same input
// evaluates only the result.
void QEL_SurfaceCurveApproxOperator::fittedDeviation(Run const& run)
{
    const size_t m = run.segments.size();
    m_maxDeviation = 0.0;
    m_peakParameters.RemoveAll(true);
    m_peakDistances.RemoveAll(true);
    m_inputSampleParameters.resize(m);
    m_resultSampleParameters.resize(m);
    // Matching counts only say that the lists can be indexed; whether the points of a segment
    // still fit is decided per segment from its stored range.
    const bool cached = m_cachedRanges.size() == m && m_inputSamplePoints.size() == m;
    if (!cached) {
        m_cachedRanges.RemoveAll(true);
        m_cachedRanges.resize(m, QEL_Interval());
        m_inputSamplePoints.RemoveAll(true);
        m_inputSamplePoints.resize(m);
    }
    const QEL_Curve3d_ptr input(m_input);
    const QEL_Curve3d_ptr result(m_result);
    const bool linear = (run.inputNurbs.IsValid() && run.inputNurbs->getDegree() == 1) || run.degree == 1;
    // Samples of both curves are compared when a discretisation method may have shifted the
    // parameters, or when either curve has degree 1. Otherwise the distance profile is measured on
    // one parameter list.
    const bool bothWays = m_method != QEL_ApproxUtils::KeepParameters || linear;
    // Every input, curves over surfaces and intersection curves too, is measured from its own
    // points onto the result.
    const bool usable = input->isValid() && result->isValid();
    for (size_t i = 0; i < m; ++i) {
        QEL_Interval const& range = run.ranges[i];
        QEL_ListOfDouble& inputParams = m_inputSampleParameters[i];
        QEL_ListOfDouble& resultParams = m_resultSampleParameters[i];
        QEL_ConstructionUtils::getDiscretePar(input, inputParams, &range, QEL_ConstructionUtils::MinSize, 0, 0);
        ListOfQEL_3dPoint& inputPoints = m_inputSamplePoints[i];
        QEL_3dPoint onInput;
        QEL_3dPoint onResult;
        double parInput = QEL_UNSET;
        double parResult = QEL_UNSET;
        double deviation = 0.0;
        if (bothWays || !usable) {
            QEL_ConstructionUtils::getDiscretePar(run.segments[i], resultParams, nullptr, 0,
                                                  QEL_ConstructionUtils::MinDivide, QEL_ConstructionUtils::MaxSize);
            // Input points are evaluated again unless they were taken over this same range and in
            // the same number.
            if (!cached || m_cachedRanges[i] != range || inputPoints.size() != inputParams.size())
                QEL_ConstructionUtils::evalPolygon(input, inputParams, inputPoints);
            m_cachedRanges[i] = range;
            QEL_ConstructionUtils::evalPolygon(result, resultParams, m_resultSamplePoints);
            if (m_method == QEL_ApproxUtils::KeepParameters)
                deviation = Measures::maxDistFastSeparate(input, result, inputParams, resultParams, inputPoints,
                                                          m_resultSamplePoints, &onInput, &onResult, &parInput,
                                                          &parResult);
            else
                deviation = Measures::maxDist(input, result, inputParams, resultParams, inputPoints,
                                              m_resultSamplePoints, &onInput, &onResult, &parInput, &parResult);
            // A zero or unset deviation is no peak and is left out; otherwise this branch adds one
            // peak per segment.
            if (deviation > 0.0 && !isUnset(deviation)) {
                m_peakParameters.Append(parResult);
                m_peakDistances.Append(deviation);
            }
        } else {
            // Dense samples over the result's spans, unless the input's own are more; the
            // input's points at result samples of the run before are kept.
            const QEL_ListOfDouble earlier =
                cached && !m_cachedRanges[i].isValid() ? resultParams : QEL_ListOfDouble();
            // Overwrites the list that the kept input points may belong to, which is why it was
            // copied to earlier first.
            qel_detail::profileParameters(run.segments[i], resultParams);
            // The denser list wins, and on a tie the input's own parameters do. With 40 result and
            // 25 input parameters, the 40 are used for both curves.
            const bool byResult = resultParams.size() > inputParams.size();
            QEL_ListOfDouble const& params = byResult ? resultParams : inputParams;
            if (byResult)
                qel_detail::reuseInputPoints(input, params, earlier, inputPoints);
            else if (!cached || m_cachedRanges[i] != range || inputPoints.size() != params.size())
                QEL_ConstructionUtils::evalPolygon(input, params, inputPoints);
            // An invalid interval marks points taken at the result's parameters. It never equals a
            // working range, so a later run cannot mistake them for samples at the input's
            // parameters, yet it can still recognise and reuse them.
            m_cachedRanges[i] = byResult ? QEL_Interval() : range;
            const qel_detail::ProfileResult<QEL_3dPoint> r = Profile::measure(
                input, result, params, inputPoints, result->getDomain(), m_peakParameters, m_peakDistances);
            r.handOut(deviation, onInput, onResult, parInput, parResult);
        }
        // Keeps the largest deviation over the segments together with its points and parameters;
        // on equal values the earlier segment stays.
        if (deviation > m_maxDeviation) {
            m_maxDeviation = deviation;
            m_pointOnInput = onInput;
            m_pointOnResult = onResult;
            m_parameterOnInput = parInput;
            m_parameterOnResult = parResult;
        }
    }
}
