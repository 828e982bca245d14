#pragma once

// Steps on fitted control polygons and sample parameters shared by the curve approximations of
// every kind: the closing of a cyclic seam, the realignment around a C0 knot and the division of
// sample intervals.

#include <cmath>
#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/fitting/ApproxUtils.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/utils/MeasureUtils.h"

namespace qel_detail {

/// More fitting samples than this per segment are refused (a division count out of reach).
constexpr size_t CURVE_APPROX_MAX_SAMPLES = 10000000;

/// Makes the polygon P tangent-continuous across its seam; a polygon whose end legs are both
/// degenerate is left alone.
template <class Point, class PointList>
void closePolygonSeam(size_t degree, PointList& P)
{
    const size_t n = P.size();
    if (n < 4)
        return;
    const double dE = (P[n - 1] - P[n - 2]).Length();
    const double dS = (P[0] - P[1]).Length();
    const double s = dE + dS;
    if (!(s > 0.0))
        return;
    if (degree >= 3) {
        const auto v = P[1] - P[n - 2];
        P[n - 2] = P[n - 1] - (dE / s) * v;
        P[1] = P[0] + (dS / s) * v;
    } else {
        const Point common = Point() + ((dS / s) * (P[n - 2] - Point()) + (dE / s) * (P[1] - Point()));
        P[0] = common;
        P[n - 1] = common;
    }
}

/// Puts P[i - 1], P[i] and P[i + 1] on one line through P[i] (degree 3 and up) or P[i] on the line
/// of its neighbours (degree 2), keeping the leg lengths' ratio; degenerate legs change nothing.
template <class Point, class PointList>
void alignPolygonAt(size_t degree, size_t i, PointList& P)
{
    if (i == 0 || i + 1 >= P.size())
        return;
    const double dA = (P[i] - P[i - 1]).Length();
    const double dB = (P[i] - P[i + 1]).Length();
    const double s = dA + dB;
    if (!(s > 0.0))
        return;
    if (degree >= 3) {
        const auto v = P[i + 1] - P[i - 1];
        P[i - 1] = P[i] - (dA / s) * v;
        P[i + 1] = P[i] + (dB / s) * v;
    } else {
        P[i] = Point() + ((dB / s) * (P[i - 1] - Point()) + (dA / s) * (P[i + 1] - Point()));
    }
}

/// At every inner knot of full multiplicity where the polygon input (on the same knot vector as
/// P) turns by less than half a degree, P is aligned so that its curve is tangent-continuous too.
template <class Point, class PointList>
void alignAtSmoothC0Knots(QEL_KnotVector const& knots, PointList const& input, PointList& P)
{
    const size_t p = knots.getDegree();
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    if (input.size() != P.size() || !knots.getCompressedKnotVector(values, multiplicities))
        return;
    const QEL_Interval domain = knots.getDomain();
    for (size_t k = 0; k < values.size(); ++k) {
        if (multiplicities[k] != p || !(values[k] > domain[0] && values[k] < domain[1]))
            continue;
        const size_t next = knots.getNextKnotIndex(values[k], false);
        if (next == QEL_KnotVector::NO_INDEX || next < p + 1)
            continue;
        const size_t i = next - p;
        if (i + 1 >= P.size())
            continue;
        // Half a degree.
        if (!((input[i] - input[i - 1]).Angle(input[i + 1] - input[i]) < 0.008726646259971648))
            continue;
        alignPolygonAt<Point, PointList>(p, i, P);
    }
}

/// Divides every interval of the sample parameters F into divisions + 1 equal parts; a closed
/// fit (seam >= 0) includes the interval over the seam and keeps the values inside the domain.
/// False, F unchanged, when the count would be out of reach.
inline bool divideSampleParameters(QEL_ListOfDouble& F, size_t divisions, int seam, QEL_Interval const& domain)
{
    if (divisions == 0 || F.size() == 0)
        return true;
    const double length = domain.getLength();
    QEL_ListOfDouble old(F);
    if (seam >= 0)
        old.Append(old.Start() + length);
    const size_t steps = old.size() - 1;
    if (steps > CURVE_APPROX_MAX_SAMPLES / (divisions + 1) || divisions >= CURVE_APPROX_MAX_SAMPLES)
        return false;
    QEL_ListOfDouble divided(steps * (divisions + 1) + 1);
    for (size_t k = 0; k < steps; ++k) {
        for (size_t d = 0; d <= divisions; ++d) {
            const double f = static_cast<double>(d) / static_cast<double>(divisions + 1);
            divided.Append(d == 0 ? old[k] : old[k] + f * (old[k + 1] - old[k]));
        }
    }
    divided.Append(old.End());
    if (seam >= 0) {
        divided.RemoveEnd();
        while (divided.size() > 0 && divided.End() > domain[1]) {
            const double moved = divided.End() - length;
            divided.RemoveEnd();
            divided.Prepend(moved);
        }
    }
    F = divided;
    return true;
}

/// Tolerance of the closedness and seam-continuity tests of results.
constexpr double CURVE_APPROX_CLOSE_TOL = 1.490116119385e-8;

/// Whether the knot vector own of a NURBS input, trimmed to range, raised to the target's degree
/// and cycled to its seam, equals the target or is refined by it (missing gets the target's knots
/// that own lacks).
inline bool targetCoversKnots(QEL_KnotVector own, QEL_KnotVector const& target, QEL_Interval const& range,
                              double tol, QEL_ListOfDouble& missing)
{
    if (own.getDomain() != range && !own.trimDomain(range, tol))
        return false;
    if (own.getDegree() < target.getDegree() && !own.raiseDegree(target.getDegree()))
        return false;
    const int seam = target.getSupportedSeamContinuity();
    if (own.getSupportedSeamContinuity() > seam && !own.cycleKnotVector(seam))
        return false;
    return target.isEqual(own, tol) || target.includes(own, missing, tol);
}

/// A copy of a NURBS input adapted onto the target knot vector that covers it: trimmed, raised,
/// clamped where the target is, its seam reduced and refined by the missing knots. False when a
/// step fails or the copy does not come out on the target.
template <class NurbsPtr>
bool adaptOntoTarget(NurbsPtr& copy, QEL_KnotVector const& target, QEL_Interval const& range,
                     QEL_ListOfDouble const& missing, double tol)
{
    const int seam = target.getSupportedSeamContinuity();
    bool ok = true;
    if (copy->getDomain() != range)
        ok = copy->trim(range);
    if (ok && copy->getDegree() < target.getDegree())
        ok = copy->raiseDegree(target.getDegree());
    for (int side = 0; ok && side < 2; ++side) {
        const QEL_CurveSide end = static_cast<QEL_CurveSide>(side);
        if (target.isClampedKnotVector(end) && !copy->isClamped(end))
            ok = copy->convertToClamped(end);
    }
    if (ok && copy->getSeamContinuity(CURVE_APPROX_CLOSE_TOL) > seam)
        ok = copy->reduceSeamContinuity(seam);
    if (ok && missing.size() > 0) {
        QEL_ListOfDouble knots(missing);
        ok = copy->insertKnots(knots, tol, true);
    }
    return ok && copy->isValid() && copy->getKnotVector().isEqual(target, tol);
}

/// Segment ranges on the input: for the arc-length, flexure and mixed methods with several
/// segments the input is cut where its relative measure reaches the relative positions of the
/// segment bounds; otherwise each range is the segment's domain. False when a lookup fails or does
/// not advance.
template <class CurvePtr>
bool segmentRangesOf(CurvePtr const& input, QEL_ApproxUtils::DiscretisationMethod method, double methodParameter,
                     ListOfQEL_KnotVector const& segments, QEL_Interval const& range, ListOfQEL_Interval& ranges)
{
    const size_t m = segments.size();
    ranges.resize(m);
    const bool measured = method == QEL_ApproxUtils::RelativeArcLength || method == QEL_ApproxUtils::RelativeFlexure ||
                          method == QEL_ApproxUtils::ArcLengthFlexureMixture;
    if (!measured || m == 1) {
        for (size_t i = 0; i < m; ++i)
            ranges[i] = m == 1 ? range : segments[i].getDomain();
        return true;
    }
    QEL_ListOfDouble bounds(m + 1);
    for (size_t i = 0; i < m; ++i)
        bounds.Append(segments[i].getDomain()[0]);
    bounds.Append(segments[m - 1].getDomain()[1]);
    QEL_ListOfDouble relative;
    QEL_ApproxUtils::getRelativePar(bounds, relative);
    QEL_ListOfDouble params;
    const double arc = QEL_MeasureUtils::default_arc_length_tol;
    const double flexure = QEL_MeasureUtils::default_flexure_tol;
    QEL_Interval window = range;
    if (method == QEL_ApproxUtils::RelativeArcLength)
        QEL_MeasureUtils::getParamsOfRelArcLength(input, relative, params, &window, arc);
    else if (method == QEL_ApproxUtils::RelativeFlexure)
        QEL_MeasureUtils::getParamsOfRelFlexure(input, relative, params, &window, flexure);
    else
        QEL_MeasureUtils::getParamsOfRelMixture(methodParameter, input, relative, params, &window, arc, flexure);
    if (params.size() != m + 1)
        return false;
    params.Start() = range[0];
    params.End() = range[1];
    for (size_t i = 0; i < m; ++i) {
        if (!std::isfinite(params[i + 1]) || isUnset(params[i + 1]) || !(params[i + 1] > params[i]))
            return false;
        ranges[i] = QEL_Interval(params[i], params[i + 1]);
    }
    return true;
}

/// The slice of the control point weights that segment i of the linked segments spans (consecutive
/// segments share one control point).
inline void segmentWeights(QEL_ListOfDouble const& weights, ListOfQEL_KnotVector const& segments, size_t i,
                           QEL_ListOfDouble& slice)
{
    size_t offset = 0;
    for (size_t k = 0; k < i; ++k)
        offset += segments[k].getControlPointCount() - 1;
    const size_t ni = segments[i].getControlPointCount();
    for (size_t k = 0; k < ni && offset + k < weights.size(); ++k)
        slice.Append(weights[offset + k]);
}

} // namespace qel_detail
