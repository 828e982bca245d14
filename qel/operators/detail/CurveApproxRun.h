/*
 * Turns an input curve into a NURBS curve on a prescribed knot vector, either by taking over a
 * NURBS input whose knots the target covers or by fitting sampled points. runApproximation
 * resolves the settings into a Run and goes to takeExact or fit. fit cuts the knot vector into
 * linked segments, has fitSegment turn each into control points and joins these into one polygon.
 * Run carries what the segments share, Segment the samples and conditions of one solve. Within a
 * run, m_result is replaced only after the new curve has passed its checks, and the deviation is
 * measured after that.
 */
#pragma once

// The run of the curve approximation operator over the dimension traits: the exact takeover of
// NURBS input, the segmented fit and the assembly of the result. Included by the one source of
// each dimension, after CurveApproxShell.h.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "qel/fitting/ApproxUtils.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/detail/CurveApproxSteps.h"
#include "qel/operators/detail/CurveApproxShell.h"
#include "qel/operators/detail/KnotVectorServices.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/MeasureUtils.h"

namespace qel_detail {

/// Angle below which two tangents count as one direction (half a degree).
constexpr double CURVE_APPROX_TANGENT_ANGLE = 0.008726646259971648;

// The explicit template arguments tell the two overloads apart: a point type with its dimension
// comes here, a traits type alone goes to the list version. isUnset is asked besides isfinite
// because an unset marker may itself be a finite number.
template <class P, size_t N>
bool curveApproxFinite(P const& p)
{
    for (size_t k = 0; k < N; ++k) {
        if (!std::isfinite(p[k]) || isUnset(p[k]))
            return false;
    }
    return true;
}

// An empty list passes, so fitSegment and exactSegment compare the size with the expected count as
// well.
template <class T>
bool curveApproxFinite(typename T::PointList const& points)
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (!curveApproxFinite<typename T::Point, T::dimension>(points[i]))
            return false;
    }
    return true;
}

/// What a run computes at its start.
template <class T>
struct CurveApproxShell<T>::Run {
    NurbsPtr inputNurbs;
    QEL_Interval range;
    QEL_KnotVector knots;
    size_t degree = 0;
    size_t count = 0;
    int seam = -1;
    double tol = 0.0;
    bool weighted = false;
    // Filled by targetCoversKnots and used by adaptOntoTarget, so knots and range must not change
    // between the two.
    QEL_ListOfDouble missing;
    // The seam continuity to fit with, or -1 for an open fit. It is taken from seam when the
    // cyclic option is on and there are at least 4 control points.
    int cyclic = -1;
    // Equals cyclic when the knot vector yields a single segment and is -1 otherwise, since one
    // piece of a longer curve has no seam of its own.
    int fitSeam = -1;
    bool closing = false;
    bool bezier = false;
    // segments[i] lies on the result's parameter axis, ranges[i] is the stretch of the input it is
    // fitted to. Both lists are read with the same index.
    ListOfQEL_KnotVector segments;
    ListOfQEL_Interval ranges;
};

/// One segment's fit data.
template <class T>
struct CurveApproxShell<T>::Segment {
    QEL_KnotVector knots;
    QEL_Interval domain;
    QEL_Interval range;
    bool first = false;
    bool last = false;
    bool bezier = false;
    // Runs parallel to samples and sampleParams: samples[k] is the input's point at
    // sampleParams[k], and the fit places it at params[k]. iterate moves params and leaves the
    // other two alone.
    QEL_ListOfDouble params;
    PointList samples;
    QEL_ListOfDouble sampleParams;
    // Indices into params of the samples to be held. Inserting a parameter ahead of a recorded
    // index would make it point at the wrong sample.
    QEL_ListOfSizeType fixed;
    VectorList derivs2;
    QEL_ListOfDouble derivParams2;
    // Only the positions are kept. tangentConditions works out the vectors later, because their
    // length depends on the current fit.
    QEL_ListOfDouble tangentParams;
    QEL_ListOfDouble weights;
    // Null for an unweighted fit, otherwise the address of this object's own weights. A copied
    // Segment would still point into the object it was copied from.
    QEL_ListOfDouble const* weightList = nullptr;

    /// The least-squares fit with the given first-derivative conditions.
    bool solve(QEL_ApproxUtils::Weight const& smoothing, VectorList const& derivs1,
               QEL_ListOfDouble const& derivParams1, int seamContinuity, PointList& points) const
    {
        // The second-derivative conditions belong to the segment and enter every solve, while the
        // first-derivative ones come from the caller. This lets iterate refit without tangents and
        // tangentConditions refit with them on the same data.
        return QEL_ApproxUtils::evalDeBoorPolygon(samples, params, fixed, derivs1, derivParams1, derivs2,
                                                  derivParams2, knots, seamContinuity, weightList, points,
                                                  smoothing);
    }
    /// The temporary curve of the fit.
    NurbsPtr curve(PointList const& points) const
    {
        NurbsPtr c;
        c.Create(new typename T::Nurbs(knots, &points, weightList));
        return c;
    }
};

template <class T>
CurveApproxShell<T>::CurveApproxShell()
    : m_interpolationParameters(10),
      m_knots(1, 2, QEL_Interval::Unit, true),
      m_weights(10),
      m_smoothing(0.0, 0.0, 0.0),
      m_tangentParameters(10),
      m_inputSampleParameters(10),
      m_resultSampleParameters(10),
      m_inputSamplePoints(10),
      m_cachedRanges(10),
      m_resultSamplePoints(10)
{
}

template <class T>
CurveApproxShell<T>::~CurveApproxShell() = default;

// Both lists are emptied together, since fittedDeviation takes the cache as usable when their
// sizes equal the segment count. Without this, a new input with the same segments and ranges could
// be measured from points of the old curve.
template <class T>
void CurveApproxShell<T>::clearDeviationCache()
{
    m_inputSamplePoints.RemoveAll(true);
    m_cachedRanges.RemoveAll(true);
}

// The parameters become unset while the deviation becomes 0, which distinguishes a cleared state
// from an exact takeover with deviation 0 and real parameters. The cached input points stay, as
// they depend on the input and not on the result.
template <class T>
void CurveApproxShell<T>::clearResult()
{
    m_result = CurvePtr();
    m_resultSamplePoints.RemoveAll(true);
    m_maxDeviation = 0.0;
    m_pointOnInput = Point();
    m_pointOnResult = Point();
    m_parameterOnInput = QEL_UNSET;
    m_parameterOnResult = QEL_UNSET;
    m_peakParameters.RemoveAll(true);
    m_peakDistances.RemoveAll(true);
}

template <class T>
void CurveApproxShell<T>::setInputCurve(CurvePtr const& curve)
{
    m_input = T::adoptInput(curve);
    clearDeviationCache();
}

// An invalid range is allowed and stands for the whole domain of the input, see runApproximation.
template <class T>
void CurveApproxShell<T>::setInputRange(QEL_Interval const& range)
{
    m_range = range;
    clearDeviationCache();
}

// Hands out stored values and computes nothing. Each pointer may be null and is then skipped.
template <class T>
double CurveApproxShell<T>::getResultDeviation(Point* onResult, Point* onInput, double* parameterOnResult,
                                               double* parameterOnInput) const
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

template <class T>
void CurveApproxShell<T>::setSegments(size_t segmentCount, size_t first, size_t& last, QEL_ListOfDouble& values,
                                      QEL_ListOfSizeType& multiplicities, ListOfQEL_ListOfDouble& companions)
{
    // The namespace has to be spelled out: inside the class the bare name finds this member, not
    // the free function. The same holds for adaptKnotVector below.
    qel_detail::setSegments(segmentCount, first, last, values, multiplicities, companions);
}

template <class T>
bool CurveApproxShell<T>::addSegments(size_t count, NurbsPtr curve)
{
    return addSegmentsTo(count, curve);
}

template <class T>
size_t CurveApproxShell<T>::skipSegments(CurvePtr const& curve, double tolerance, double minLength,
                                         bool keepFullKnots, QEL_KnotVector& knotVector)
{
    return skipSegmentsOf<CurvePtr, Vector>(curve, tolerance, minLength, keepFullKnots, knotVector);
}

template <class T>
void CurveApproxShell<T>::adaptKnotVector(QEL_KnotVector& knotVector, size_t degree, size_t segmentCount,
                                          size_t maxSegmentCount, QEL_ListOfDouble& linkParameters,
                                          bool exactLinks, bool g1Linkage, bool splitAtLinks, bool forceSplitting,
                                          bool avoidMultipleKnots, QEL_ListOfDouble& linkKnots)
{
    qel_detail::adaptKnotVector(knotVector, degree, segmentCount, maxSegmentCount, linkParameters, exactLinks,
                                g1Linkage, splitAtLinks, forceSplitting, avoidMultipleKnots, linkKnots);
}

// The return value tells whether m_result holds a curve when the run ends. The run does not empty
// it at the start, so a curve held from before counts too; clearResult is there to drop it.
template <class T>
bool CurveApproxShell<T>::runApproximation()
{
    if (m_input.IsNull() || !m_input->isValid())
        return m_result.IsValid();
    Run run;
    // Null when the input is not a NURBS curve. Then exact stays false below and the run goes to
    // the fit.
    run.inputNurbs = NurbsPtr(m_input);
    run.range = m_range.isValid() ? m_range : m_input->getDomain();
    // A range that is not a finite increasing interval gives nothing to approximate.
    if (!std::isfinite(run.range[0]) || !std::isfinite(run.range[1]) || !(run.range[1] > run.range[0]))
        return m_result.IsValid();
    // The domain is set on a copy, so m_knots keeps its own domain and the next run starts from it
    // again, whatever its range.
    run.knots = m_knots;
    if (run.knots.getSpanCount() == 0 || !run.knots.setDomain(run.range))
        return m_result.IsValid();
    run.degree = run.knots.getDegree();
    run.count = run.knots.getControlPointCount();
    run.seam = run.knots.getSupportedSeamContinuity();
    run.tol = m_input->getParameterSnapTolerance();
    // A weight list whose length differs from the control point count is not used, and the result
    // is built without weights.
    run.weighted = m_weights.size() == run.count;

    bool exact = false;
    if (run.inputNurbs.IsValid())
        exact = targetCoversKnots(run.inputNurbs->getKnotVector(), run.knots, run.range, run.tol, run.missing);
    // A forced fit is asked for to get something the exact curve lacks. With parameters kept, no
    // smoothing and no vanishing second derivative there is nothing of that kind, so a covered
    // input is taken over even with m_force on. Once the takeover is chosen, its failure ends the
    // run without a fit.
    const bool plain = m_method == QEL_ApproxUtils::KeepParameters && !m_smoothing.anySmoothing() &&
                       !m_vanish2nd[0] && !m_vanish2nd[1];
    if (exact && (!m_force || plain)) {
        if (takeExact(run) && m_deviationEvaluation)
            exactDeviation();
        return m_result.IsValid();
    }
    if (fit(run) && m_deviationEvaluation)
        fittedDeviation(run);
    return m_result.IsValid();
}

/// The input NURBS curve itself, or a copy adapted onto the target knot vector. Every adaptation
/// step is checked: a copy that does not come out on the target is no result.
template <class T>
bool CurveApproxShell<T>::takeExact(Run const& run)
{
    if (run.inputNurbs->getKnotVector().isEqual(run.knots, run.tol)) {
        m_result = m_input;
        return true;
    }
    // The adaptation changes the curve it works on, so it gets a clone and m_input stays as it
    // was.
    NurbsPtr copy;
    copy.Create(new typename T::Nurbs(*run.inputNurbs));
    if (!adaptOntoTarget(copy, run.knots, run.range, run.missing, run.tol))
        return false;
    m_result = CurvePtr(copy);
    return true;
}

/// Segment ranges: for the arc-length, flexure and mixed methods with several segments the input
/// is cut where its relative measure reaches the relative positions of the segment bounds.
template <class T>
bool CurveApproxShell<T>::segmentRanges(Run& run) const
{
    return segmentRangesOf(m_input, m_method, m_methodParameter, run.segments, run.range, run.ranges);
}

template <class T>
bool CurveApproxShell<T>::fit(Run& run)
{
    if (run.knots.getSpanCount() == 0)
        return false;
    const size_t n = run.count;
    const size_t p = run.degree;
    // The order matters here: bezier reads cyclic and closing, and fitSeam has to wait for the
    // number of segments.
    run.cyclic = m_cyclic && n >= 4 ? run.seam : -1;
    run.closing = closingCondition(run);
    // A single span that is not clamped at both ends is no Bezier curve: it is fitted.
    run.bezier = run.knots.getSpanCount() == 1 && run.knots.isClampedKnotVector(QEL_CURVE_START) &&
                 run.knots.isClampedKnotVector(QEL_CURVE_END) && p <= 5 && !run.weighted && !run.closing &&
                 run.cyclic < 0 &&
                 !m_force && !m_borderTangent[0] && !m_borderTangent[1] && !m_vanish2nd[0] && !m_vanish2nd[1];
    if (!run.knots.getLinkedKnotVectors(run.segments) || run.segments.size() == 0)
        return false;
    const size_t m = run.segments.size();
    run.fitSeam = m == 1 ? run.cyclic : -1;
    if (!segmentRanges(run))
        return false;

    // The constructor argument reserves room, and resize makes the indices valid for the writes
    // below.
    PointList points(n);
    points.resize(n);
    size_t offset = 0;
    for (size_t i = 0; i < m; ++i) {
        PointList segmentPoints;
        if (!fitSegment(run, i, segmentPoints))
            return false;
        const size_t ni = run.segments[i].getControlPointCount();
        if (segmentPoints.size() != ni || offset + ni > n)
            return false;
        if (m == 1)
            points = segmentPoints;
        else
            for (size_t j = 0; j < ni; ++j)
                points[offset + j] = segmentPoints[j];
        // Neighbouring segments share one control point, so the next one starts on the last point
        // of this one and overwrites it. Two segments with 4 points each start at 0 and 3 and fill
        // 7 points, which must not exceed n.
        offset += ni - 1;
    }
    // Both steps move control points of the joined polygon and therefore follow the loop. The
    // finite check comes after them so that it also covers what they compute.
    if (run.closing)
        closeSeam(run, points);
    repairKnots(run, points);
    if (!curveApproxFinite<T>(points))
        return false;
    NurbsPtr result;
    result.Create(new typename T::Nurbs(run.knots, &points, run.weighted ? &m_weights : nullptr));
    if (!result->isValid() || result->getControlPointCount() != n)
        return false;
    // Two coincident control points make no curve.
    if (n == 2 && result->isClosed(CURVE_APPROX_CLOSE_TOL))
        return false;
    m_result = CurvePtr(result);
    return true;
}

// Tries to take the segment over, then samples the input, solves for the control points and
// refines them. A false return fails the whole fit, not just this segment.
template <class T>
bool CurveApproxShell<T>::fitSegment(Run& run, size_t i, PointList& points) const
{
    const size_t m = run.segments.size();
    Segment seg;
    seg.knots = run.segments[i];
    seg.domain = seg.knots.getDomain();
    seg.range = run.ranges[i];
    seg.first = i == 0;
    seg.last = i + 1 == m;
    const size_t ni = seg.knots.getControlPointCount();

    if (seg.first && m_borderTangent[0])
        seg.tangentParams.Append(seg.domain[0]);
    for (size_t k = 0; k < m_tangentParameters.size(); ++k) {
        if (seg.domain.contains(m_tangentParameters[k], false))
            seg.tangentParams.Append(m_tangentParameters[k]);
    }
    if (seg.last && m_borderTangent[1])
        seg.tangentParams.Append(seg.domain[1]);

    if (run.weighted) {
        segmentWeights(m_weights, run.segments, i, seg.weights);
        seg.weightList = &seg.weights;
    }

    // A false return from exactSegment is no error: it leaves points untouched, and the segment is
    // sampled and fitted below.
    if (T::exactSegments && !m_force && !run.weighted && T::onCarrier(m_input) && exactSegment(run, i, points))
        return true;

    QEL_ListOfDouble interpolation;
    for (size_t k = 0; k < m_interpolationParameters.size(); ++k) {
        if (seg.range.contains(m_interpolationParameters[k], false))
            interpolation.Append(m_interpolationParameters[k]);
    }
    // The merge below walks forward through the fitting parameters once, which finds every place
    // only if the interpolation parameters ascend.
    std::sort(interpolation.Vector().begin(), interpolation.Vector().end());
    // Samples held through the segment's inside leave the one-sample-per-point Bezier fit.
    seg.bezier = run.bezier;
    for (size_t k = 0; k < interpolation.size() && seg.bezier; ++k) {
        if (seg.domain.contains(interpolation[k], true))
            seg.bezier = false;
    }

    QEL_ApproxUtils::getDiscretePar(seg.knots, seg.params, run.fitSeam, seg.bezier ? 0 : 2);
    if (seg.params.size() == 0)
        return false;
    // The Bezier fit works with one sample per control point, so its parameters are not divided
    // further.
    if (!seg.bezier && !divideSampleParameters(seg.params, m_divisions, run.fitSeam, seg.domain))
        return false;

    // Interpolation parameters join the fitting parameters where they fall between two of them;
    // one that equals a fitting parameter holds that sample.
    QEL_ListOfDouble& F = seg.params;
    // First index the next parameter may use. As it only grows, inserts land behind the indices
    // already in fixed and leave them valid. With F = 0, 1, 2 and parameters 0.5, 0.5, 1: the
    // first is inserted at 1 and position becomes 2; the second equals F[1], which is already
    // held, and adds nothing; the third equals F[2]. F ends as 0, 0.5, 1, 2 with fixed = 1, 2.
    size_t position = 0;
    for (size_t k = 0; k < interpolation.size(); ++k) {
        const double u = interpolation[k];
        if (k == 0 && u < F.Start()) {
            F.Prepend(u);
            seg.fixed.Append(0);
            position = 1;
            continue;
        }
        if (k + 1 == interpolation.size() && u > F.End()) {
            F.Append(u);
            seg.fixed.Append(F.size() - 1);
            continue;
        }
        for (size_t j = std::max<size_t>(position, 1); j < F.size(); ++j) {
            if (F[j - 1] < u && u < F[j]) {
                F.InsertAt(j, u);
                seg.fixed.Append(j);
                position = j + 1;
                break;
            }
            if (F[j - 1] == u || F[j] == u) {
                const size_t at = F[j - 1] == u ? j - 1 : j;
                if (seg.fixed.size() == 0 || seg.fixed.End() != at)
                    seg.fixed.Append(at);
                position = at + 1;
                break;
            }
        }
    }

    if (m_method == QEL_ApproxUtils::KeepParameters)
        seg.sampleParams = F;
    else
        QEL_ApproxUtils::getFittingPar(m_method, m_methodParameter, m_input, seg.range, F, seg.domain,
                                       seg.sampleParams);
    // The fit pairs samples and parameters by index, so a list of another length cannot be used.
    if (seg.sampleParams.size() != F.size())
        return false;
    QEL_ConstructionUtils::evalPolygon(m_input, seg.sampleParams, seg.samples);
    // A sample that cannot be evaluated fails the segment, so that it never enters a result.
    if (seg.samples.size() != F.size() || !curveApproxFinite<T>(seg.samples))
        return false;
    // A zero vector is the required second derivative. Only the first and last segments touch the
    // borders and get such a condition. run.bezier is false whenever one is requested, so these
    // segments go through seg.solve, which takes it into account.
    if (seg.first && m_vanish2nd[0]) {
        seg.derivs2.Append(Vector());
        seg.derivParams2.Append(seg.domain[0]);
    }
    if (seg.last && m_vanish2nd[1]) {
        seg.derivs2.Append(Vector());
        seg.derivParams2.Append(seg.domain[1]);
    }

    if (seg.bezier) {
        if (!QEL_ApproxUtils::evalBezierPolygon(seg.samples, points))
            return false;
    } else {
        // The first solve carries no tangent conditions. iterate then shifts the parameters and
        // refits, and compensate evens out the remaining deviations of that fit; each returns
        // early and keeps the points it has when it cannot improve them.
        const VectorList none;
        const QEL_ListOfDouble noParams;
        if (!seg.solve(m_smoothing, none, noParams, run.fitSeam, points))
            return false;
        iterate(run, seg, points);
        compensate(run, seg, points);
    }
    // This comes last because it scales the input's tangents to the speed of the curve given by
    // points, and then solves anew with them. Without applicable tangent parameters it returns
    // true and changes nothing.
    if (!tangentConditions(run, seg, points))
        return false;
    return points.size() == ni && curveApproxFinite<T>(points);
}

/// The segment taken over from the NURBS curve under a chain of curves on curves, where the
/// carrier's knots on the mapped range fit the segment's knot vector.
template <class T>
bool CurveApproxShell<T>::exactSegment(Run const& run, size_t i, PointList& points) const
{
    QEL_KnotVector const& Ki = run.segments[i];
    // mapped starts as the segment's domain and is carried down the chain by descend, together
    // with the direction, until it is a range on the carrier.
    const QEL_Interval domain = Ki.getDomain();
    QEL_Interval mapped = domain;
    bool reversed = false;
    CurvePtr current = m_input;
    // A chain deeper than this is not followed.
    for (int depth = 0; depth < 64 && T::descend(current, mapped, reversed); ++depth) {
    }
    if (!std::isfinite(mapped[0]) || !std::isfinite(mapped[1]) || !(mapped[1] > mapped[0]))
        return false;
    NurbsPtr base = T::baseNurbs(current);
    // A rational carrier is not reproduced by the non-rational result.
    if (base.IsNull() || !base->isValid() || base->isTrueRational())
        return false;
    // The knot vector goes through the steps alone first, so that a carrier that does not fit is
    // dropped before a curve is cloned. With mapped = [2, 4], reversed, and domain = [0, 1], a
    // carrier knot at 2.5 lies a quarter of the way in, three quarters after the reversal, and
    // ends at 0.75.
    QEL_KnotVector own(base->getKnotVector());
    if (!own.trimDomain(mapped, base->getParameterSnapTolerance()))
        return false;
    if (reversed && !own.revertKnotVector())
        return false;
    if (!own.setDomain(domain))
        return false;
    if (own.getDegree() < Ki.getDegree() && !own.raiseDegree(Ki.getDegree()))
        return false;
    if (own.getSupportedSeamContinuity() > run.fitSeam && !own.cycleKnotVector(run.fitSeam))
        return false;
    // Receives the knots that Ki has beyond the carrier's, for insertKnots below. It stays empty
    // when both vectors are equal, as includes is not called then.
    QEL_ListOfDouble missing;
    if (!Ki.isEqual(own, run.tol) && !Ki.includes(own, missing, run.tol))
        return false;

    NurbsPtr clone;
    clone.Create(new typename T::Nurbs(*base));
    // Trim, reversal and domain follow the same order as on the knot vector above, so that the
    // list of missing knots also applies to the clone.
    bool ok = clone->trim(mapped);
    if (ok && reversed)
        ok = clone->revert();
    if (ok)
        ok = clone->setDomain(domain);
    if (ok && !clone->getKnotVector().isEqual(Ki, run.tol)) {
        if (clone->getDegree() < run.degree)
            ok = clone->raiseDegree(run.degree);
        // Only ends that are clamped in the target are converted; ok in the loop condition skips
        // the second end after a failure on the first.
        for (int side = 0; ok && side < 2; ++side) {
            const QEL_CurveSide end = static_cast<QEL_CurveSide>(side);
            if (Ki.isClampedKnotVector(end) && !clone->isClamped(end))
                ok = clone->convertToClamped(end);
        }
        if (ok && clone->getSeamContinuity(CURVE_APPROX_CLOSE_TOL) > run.fitSeam)
            ok = clone->reduceSeamContinuity(run.seam);
        if (ok && missing.size() > 0)
            ok = clone->insertKnots(missing, run.tol, true);
    }
    // The steps reporting success is not enough: the control points are meaningful for the segment
    // only on exactly its knot vector, within the tolerance.
    if (!ok || !clone->getKnotVector().isEqual(Ki, run.tol))
        return false;
    PointList taken;
    if (!clone->getControlPoints(taken) || taken.size() != Ki.getControlPointCount() ||
        !curveApproxFinite<T>(taken))
        return false;
    // Written only after all checks, so that a false return leaves the caller's list to the fit.
    points = taken;
    return true;
}

} // namespace qel_detail
