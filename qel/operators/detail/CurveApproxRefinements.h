#pragma once

// Refinements of the curve approximation's fit over the dimension traits: re-parameterisation
// by closest points, compensation of the local deviations, tangent conditions, closing of a
// cyclic clamped result at its seam and repair of C0 knots where a refitted NURBS input is
// smooth. Included after CurveApproxRun.h.

#include <cmath>
#include <cstddef>

#include "qel/operators/detail/CurveApproxRun.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

template <class T>
bool CurveApproxShell<T>::closingCondition(Run const& run) const
{
    if (!m_cyclic || run.count < 4 || run.seam != 0 || m_input->getDomain() != run.range || m_preserveBorder[0] ||
        m_preserveBorder[1])
        return false;
    const Vector end = m_input->getTangentAt(run.range[1], QEL_LIMIT_FROM_BELOW);
    const Vector start = m_input->getTangentAt(run.range[0], QEL_LIMIT_FROM_BELOW);
    return end.Angle(start) < CURVE_APPROX_TANGENT_ANGLE;
}

/// Samples moved along the fitted curve so that parameter steps follow the chords; each pass
/// refits. A pass whose parameters would not be finite and increasing ends the iterations with
/// the last fit and its parameters.
template <class T>
void CurveApproxShell<T>::iterate(Run const& run, Segment& seg, PointList& points) const
{
    const size_t M = seg.samples.size();
    if (m_iterations == 0 || M == 0)
        return;
    QEL_ListOfDouble& F = seg.params;
    QEL_ListOfDouble chords(M);
    for (size_t k = 0; k + 1 < M; ++k)
        chords.Append((seg.samples[k + 1] - seg.samples[k]).Length());
    const QEL_Interval start(F.Start(), F.End());
    QEL_ListOfDouble dists(M);
    QEL_ListOfDouble steps(M);
    const VectorList none;
    const QEL_ListOfDouble noParams;
    for (size_t pass = 0; pass < m_iterations; ++pass) {
        const QEL_ListOfDouble kept(F);
        const NurbsPtr nurbs = seg.curve(points);
        const CurvePtr curve(nurbs);
        dists.RemoveAll(true);
        steps.RemoveAll(true);
        Point previous = seg.samples[0];
        double previousParam = F[0];
        for (size_t k = 1; k + 1 < M; ++k) {
            Point foot;
            double q = QEL_UNSET;
            // The segment curve lives on the segment's domain.
            QEL_Interval window = seg.domain;
            QEL_DistUtils::closestPoint(seg.samples[k], curve, F[k], window, foot, &q, nullptr, nullptr);
            // A search that finds no foot ends the iterations with the last fit.
            if (!std::isfinite(q) || isUnset(q) || !curveApproxFinite<Point, T::dimension>(foot)) {
                F = kept;
                return;
            }
            dists.Append((previous - foot).Length());
            steps.Append(q - previousParam);
            previous = foot;
            previousParam = q;
        }
        if (M >= 2) {
            dists.Append((previous - seg.samples[M - 1]).Length());
            steps.Append(F[M - 1] - F[M - 2]);
        }
        bool usable = true;
        for (size_t k = 0; k + 1 < M && usable; ++k) {
            if (!(dists[k] > 1e-12)) {
                usable = false;
                break;
            }
            const double ratio = chords[k] / dists[k];
            F[k + 1] = F[k] + steps[k] * ratio * ratio;
        }
        if (usable && M >= 2) {
            const QEL_Interval current(F.Start(), F.End());
            const double length = current.getLength();
            for (size_t k = 1; k + 1 < M; ++k)
                F[k] = start.getValueAtBarycentricCoordinate((F[k] - current[0]) / length);
            F[M - 1] = start[1];
            for (size_t k = 0; k < M && usable; ++k) {
                if (!std::isfinite(F[k]) || (k > 0 && !(F[k] > F[k - 1])))
                    usable = false;
            }
        }
        if (!usable) {
            F = kept;
            return;
        }
        PointList refit(points);
        if (!seg.solve(m_smoothing, none, noParams, run.fitSeam, refit) || !curveApproxFinite<T>(refit)) {
            F = kept;
            return;
        }
        points = refit;
    }
}

/// Moves the curve at its local maxima of deviation towards their average.
template <class T>
void CurveApproxShell<T>::compensate(Run const& run, Segment& seg, PointList& points) const
{
    if (!m_compensation || seg.samples.size() <= 2)
        return;
    const double p = static_cast<double>(run.degree);
    const VectorList none;
    const QEL_ListOfDouble noParams;
    for (int pass = 0; pass < 9; ++pass) {
        const NurbsPtr nurbs = seg.curve(points);
        const CurvePtr curve(nurbs);
        PointList curvePoints;
        QEL_ConstructionUtils::evalPolygon(curve, seg.params, curvePoints);
        QEL_ListOfDouble dists;
        PointList onInput;
        PointList onCurve;
        QEL_ListOfDouble inputParams;
        QEL_ListOfDouble curveParams;
        const size_t r = T::localMaxima(m_input, curve, seg.sampleParams, seg.params, seg.samples, curvePoints, dists,
                                        &onInput, &onCurve, &inputParams, &curveParams);
        if (r == 0 || dists.size() != r || onInput.size() != r || onCurve.size() != r || curveParams.size() != r)
            return;
        double average = 0.0;
        double largest = 0.0;
        bool above = false;
        bool band = true;
        for (size_t k = 0; k < r; ++k) {
            if (!std::isfinite(dists[k]))
                return;
            average += dists[k];
            largest = std::max(largest, dists[k]);
        }
        average /= static_cast<double>(r);
        for (size_t k = 0; k < r; ++k) {
            above = above || dists[k] > 1e-6;
            if (dists[k] * 0.9995 > average || dists[k] * 1.0005 < average)
                band = false;
        }
        if (!above || band)
            return;
        VectorList corrections(r + 2);
        QEL_ListOfDouble params(r + 2);
        corrections.Append(Vector());
        params.Append(seg.domain[0]);
        for (size_t k = 0; k < r; ++k) {
            const double d = dists[k];
            corrections.Append(d < 2.220446049250313e-16 ? Vector() : ((average - d) / d) * (onCurve[k] - onInput[k]));
            params.Append(curveParams[k]);
        }
        corrections.Append(Vector());
        params.Append(seg.domain[1]);
        VectorList moves;
        const QEL_ListOfSizeType noFixed;
        if (!QEL_ApproxUtils::evalDeBoorPolygon(corrections, params, noFixed, none, noParams, seg.derivs2,
                                                seg.derivParams2, seg.knots, run.fitSeam, nullptr, moves,
                                                m_smoothing) ||
            moves.size() != points.size())
            return;
        const double threshold = (p * largest) * (p * largest);
        for (size_t j = 0; j < moves.size(); ++j) {
            if (!(moves[j].LengthSqr() < threshold))
                return;
        }
        for (size_t j = 0; j < moves.size(); ++j)
            points[j] = points[j] + moves[j];
    }
}

/// The input's tangent directions at the tangent parameters, at the current fit's speed.
template <class T>
bool CurveApproxShell<T>::tangentConditions(Run const& run, Segment& seg, PointList& points) const
{
    if (!(run.cyclic < 1 && run.count >= 4 && run.degree >= 2 && seg.tangentParams.size() > 0))
        return true;
    const NurbsPtr curve = seg.curve(points);
    VectorList derivs(seg.tangentParams.size());
    for (size_t k = 0; k < seg.tangentParams.size(); ++k) {
        const double t = seg.tangentParams[k];
        const QEL_LimitSide side = t < seg.domain[1] ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
        Vector v = m_input->getVelocityAt(t, side);
        const double length = v.Length();
        if (length > 0.0)
            v = (curve->getSpeedAt(t, side) / length) * v;
        if (!curveApproxFinite<Vector, T::dimension>(v))
            return false;
        derivs.Append(v);
    }
    return seg.solve(m_smoothing, derivs, seg.tangentParams, run.fitSeam, points);
}

/// Both end legs of a cyclic clamped result turned into one direction (degree 3 and up), or the
/// common end point put between the neighbours (degrees 1 and 2). Coincident legs stay.
template <class T>
void CurveApproxShell<T>::closeSeam(Run const& run, PointList& P) const
{
    closePolygonSeam<Point, PointList>(run.degree, P);
}

/// Where a NURBS input refitted on its own knot vector is tangent-continuous across a C0 knot,
/// the result is made so too.
template <class T>
void CurveApproxShell<T>::repairKnots(Run const& run, PointList& P) const
{
    const size_t p = run.degree;
    if (run.inputNurbs.IsNull() || !m_force || p < 2 || !run.inputNurbs->getKnotVector().isEqual(run.knots, run.tol))
        return;
    PointList input;
    if (!run.inputNurbs->getControlPoints(input) || input.size() != P.size())
        return;
    alignAtSmoothC0Knots<Point, PointList>(run.knots, input, P);
}

} // namespace qel_detail
