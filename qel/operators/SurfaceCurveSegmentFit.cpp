// The fit of one linked segment of the surface-curve approximation: samples, interpolation
// indices, data points in the parameter plane, the least-squares or Bezier fit, and the optional
// parameter iterations, compensation and tangent conditions measured in space.

#include <algorithm>
#include <cmath>

#include "qel/operators/SurfaceCurveApproxOperator.h"
#include "qel/operators/detail/CurveApproxSteps.h"
#include "qel/operators/detail/SurfaceCurveApproxRun.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace {

// Rejects a pair when either coordinate is NaN, infinite or the unset value. fitSegment, iterate
// and compensate use it as a gate, so a bad uv pair stops the step at hand instead of spreading
// into control points.
bool finitePoint(QEL_2dPoint const& p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && !isUnset(p[0]) && !isUnset(p[1]);
}

bool finitePoints(ListOfQEL_2dPoint const& points)
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (!finitePoint(points[i]))
            return false;
    }
    return true;
}

// The space counterpart of finitePoint, used in iterate on surface points and on the feet found on
// the fitted curve.
bool finite3(QEL_3dPoint const& p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && !isUnset(p[0]) && !isUnset(p[1]) &&
           !isUnset(p[2]);
}

// Inserts the ascending interpolation parameters I between the sample parameters F and records
// their positions; a value equal to a sample, or fitting no gap after the last insertion, is
// neither inserted nor recorded.
void insertInterpolation(QEL_ListOfDouble const& I, QEL_ListOfDouble& F, QEL_ListOfSizeType& fixed)
{
    // With either list empty nothing can be placed. The return also guards the Start and End reads
    // below.
    if (I.size() == 0 || F.size() == 0)
        return;
    // Traced with F = {0, 0.5, 1} and I = {0.25, 0.5, 0.75}: 0.25 goes in at index 1, 0.5 equals a
    // sample and is passed over, and 0.75 goes in at index 3. F ends as {0, 0.25, 0.5, 0.75, 1}
    // and fixed as {1, 3}.
    size_t position = 0;
    size_t first = 0;
    if (F.Start() > I.Start()) {
        F.Prepend(I.Start());
        fixed.Append(0);
        position = 1;
        first = 1;
    }
    for (size_t q = first; q < I.size(); ++q) {
        const double v = I[q];
        for (size_t k = std::max<size_t>(position, 1); k < F.size(); ++k) {
            if (F[k - 1] < v && v < F[k]) {
                F.InsertAt(k, v);
                fixed.Append(k);
                position = k + 1;
                break;
            }
        }
    }
    // This runs after the inner insertions, so the appended value takes the last index and leaves
    // the recorded ones valid.
    if (I.End() > F.End()) {
        F.Append(I.End());
        fixed.Append(F.size() - 1);
    }
}

} // namespace

// Builds the trial curve that iterate and compensate measure in space: points become a planar
// NURBS curve on the segment's knots and weights, which is then laid on the run's surface. An
// invalid NURBS curve gives an empty pointer, and both callers end on it, keeping their last good
// points.
QEL_CurveOnSurface3d_ptr QEL_SurfaceCurveApproxOperator::segmentCurve(Run const& run, Segment const& seg,
                                                                       ListOfQEL_2dPoint const& points) const
{
    QEL_NurbsCurve2d_ptr nurbs;
    nurbs.Create(new QEL_NurbsCurve2d(seg.knots, &points, seg.weightList));
    QEL_CurveOnSurface3d_ptr curve;
    if (!nurbs->isValid())
        return curve;
    curve.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(nurbs), run.surface, true, false));
    return curve;
}

// Fits segment i in a fixed order. Conditions and weights are gathered first, then the sample
// parameters, the input parameters paired with them and the uv samples. A Bezier or least-squares
// fit follows, with iterate and compensate only after least squares, and tangentConditions comes
// last because it needs the speed of a fitted curve. A false return means the points must not be
// used.
bool QEL_SurfaceCurveApproxOperator::fitSegment(Run const& run, size_t i, ListOfQEL_2dPoint& points) const
{
    const size_t m = run.segments.size();
    Segment seg;
    seg.knots = run.segments[i];
    seg.domain = seg.knots.getDomain();
    seg.range = run.ranges[i];
    seg.first = i == 0;
    seg.last = i + 1 == m;
    const size_t ni = seg.knots.getControlPointCount();

    // The start goes in first, inner parameters next and the end last, so the list ascends if the
    // caller's inner parameters do. Only the first and last segment carry the border conditions;
    // at the joints between segments none is added here.
    if (seg.first && m_borderTangent[0])
        seg.borderTangentParams.Append(seg.domain[0]);
    for (size_t k = 0; k < m_tangentParameters.size(); ++k) {
        if (seg.domain.contains(m_tangentParameters[k], false))
            seg.borderTangentParams.Append(m_tangentParameters[k]);
    }
    if (seg.last && m_borderTangent[1])
        seg.borderTangentParams.Append(seg.domain[1]);

    // weightList points into seg itself, so it stays valid only as long as this local segment
    // lives. Without weights it is not set here.
    if (run.weighted) {
        qel_detail::segmentWeights(m_weights, run.segments, i, seg.weights);
        seg.weightList = &seg.weights;
    }

    QEL_ListOfDouble interpolation;
    for (size_t k = 0; k < m_interpolationParameters.size(); ++k) {
        const double v = m_interpolationParameters[k];
        // Dropping NaN here also matters for the sort below, which needs values that can be
        // ordered.
        if (std::isfinite(v) && seg.range.contains(v, false))
            interpolation.Append(v);
    }
    // insertInterpolation scans forward only and reads the first and last entry as smallest and
    // largest, so it depends on this ascending order.
    std::sort(interpolation.Vector().begin(), interpolation.Vector().end());
    seg.bezier = run.bezier;

    QEL_ApproxUtils::getDiscretePar(seg.knots, seg.params, run.fitSeam, seg.bezier ? 0 : 2);
    if (seg.params.size() == 0)
        return false;
    // A Bezier fit takes one sample per control point, so extra divisions are left out for it.
    // Division must come before the interpolation parameters go in, because their recorded indices
    // would not survive a later change of the list.
    if (!seg.bezier && !qel_detail::divideSampleParameters(seg.params, m_divisions, run.fitSeam, seg.domain))
        return false;
    insertInterpolation(interpolation, seg.params, seg.fixed);
    // Interpolated samples beyond the one-sample-per-point Bezier fit leave it.
    if (seg.bezier && seg.params.size() != ni)
        seg.bezier = false;

    const QEL_Curve3d_ptr input(m_input);
    // From here two parameter lists run in parallel: params on the fitted curve and dataParams on
    // the input. Entry k of both belongs to sample k. KeepParameters makes them equal; the other
    // methods choose new input parameters for the same count.
    if (m_method == QEL_ApproxUtils::KeepParameters)
        seg.dataParams = seg.params;
    else
        QEL_ApproxUtils::getFittingPar(m_method, m_methodParameter, input, seg.range, seg.params, seg.domain,
                                       seg.dataParams);
    // A different count would break the pairing by index that the fit and the deviation
    // measurement rely on.
    if (seg.dataParams.size() != seg.params.size())
        return false;
    // The samples are uv points on the input's surface, not space points, so the fit runs in the
    // parameter plane.
    QEL_ConstructionUtils::evalPolygon(m_input, seg.dataParams, seg.samples);
    // A sample that cannot be evaluated fails the segment, so that it never enters a result.
    if (seg.samples.size() != seg.params.size() || !finitePoints(seg.samples))
        return false;
    // A zero vector is prescribed as the second derivative, at the outer ends of the whole chain
    // only. The lists must be filled before the solve below, and compensate passes them on so that
    // its corrections obey the same condition.
    if (seg.first && m_vanish2nd[0]) {
        seg.vanish.Append(QEL_2dVector::Zero);
        seg.vanishParams.Append(seg.domain[0]);
    }
    if (seg.last && m_vanish2nd[1]) {
        seg.vanish.Append(QEL_2dVector::Zero);
        seg.vanishParams.Append(seg.domain[1]);
    }

    if (seg.bezier) {
        if (!QEL_ApproxUtils::evalBezierPolygon(seg.samples, points))
            return false;
    } else {
        if (!seg.solve(m_smoothing, run.fitSeam, points))
            return false;
        // iterate comes first because it may move seg.params, and compensate measures and fits at
        // these parameters.
        iterate(run, seg, points);
        compensate(run, seg, points);
    }
    if (!tangentConditions(run, seg, points))
        return false;
    // The last gate for the caller: one finite point for each control point the segment's knots
    // call for.
    return points.size() == ni && finitePoints(points);
}

// Sample parameters moved along the fitted curve so that parameter steps follow the space chords;
// each pass refits. A pass that meets a degenerate foot chord, or whose parameters would not be
// finite and strictly increasing, ends the iterations with the last good fit and its parameters.
void QEL_SurfaceCurveApproxOperator::iterate(Run const& run, Segment& seg, ListOfQEL_2dPoint& points) const
{
    // With fewer than three samples there is no inner parameter to move, since the first and last
    // stay in place.
    const size_t z = seg.samples.size();
    if (m_iterations == 0 || z < 3)
        return;
    // The samples do not change between passes, so their space points and chord lengths are
    // computed once. A sample that cannot be evaluated ends the method with the first fit
    // untouched.
    ListOfQEL_3dPoint E(z);
    for (size_t k = 0; k < z; ++k) {
        QEL_3dPoint p;
        if (!run.surface->evalPointAt(seg.samples[k][0], seg.samples[k][1], p, QEL_LIMIT_FROM_BELOW,
                                      QEL_LIMIT_FROM_BELOW) ||
            !finite3(p))
            return;
        E.Append(p);
    }
    QEL_ListOfDouble chords(z);
    for (size_t k = 0; k + 1 < z; ++k)
        chords.Append((E[k] - E[k + 1]).Length());
    const QEL_Interval span(seg.params.Start(), seg.params.End());
    QEL_ListOfDouble g(z);
    QEL_ListOfDouble d(z);
    for (size_t pass = 0; pass < m_iterations; ++pass) {
        const QEL_CurveOnSurface3d_ptr onSurface = segmentCurve(run, seg, points);
        if (onSurface.IsNull())
            return;
        const QEL_Curve3d_ptr curve(onSurface);
        g.RemoveAll(true);
        d.RemoveAll(true);
        // The first and last sample stand in for their own feet. Only the inner samples are
        // searched for on the curve.
        QEL_3dPoint prev = E[0];
        double prevPar = seg.params[0];
        for (size_t k = 1; k + 1 < z; ++k) {
            QEL_3dPoint foot;
            double u = QEL_UNSET;
            QEL_Interval window = seg.range;
            QEL_DistUtils::closestPoint(E[k], curve, seg.params[k], window, foot, &u, nullptr, nullptr);
            // A failed search leaves u unset or the foot not finite; the fit of the previous pass
            // then stands.
            if (!std::isfinite(u) || isUnset(u) || !finite3(foot))
                return;
            g.Append((prev - foot).Length());
            d.Append(u - prevPar);
            prev = foot;
            prevPar = u;
        }
        g.Append((prev - E[z - 1]).Length());
        d.Append(seg.params[z - 1] - seg.params[z - 2]);
        // The update runs on a copy: a stop keeps the last good parameters.
        QEL_ListOfDouble S(seg.params);
        for (size_t k = 0; k + 1 < z; ++k) {
            // The negated test also catches NaN. It guards the division by the foot distance just
            // below.
            if (!(g[k] > 1e-12))
                return;
            // Each step is scaled by the squared ratio of sample chord to foot chord. With a chord
            // of 2, a foot chord of 1 and a step of 0.1 the ratio is 2, and the new step is 0.4.
            const double ratio = chords[k] / g[k];
            S[k + 1] = S[k] + ratio * ratio * d[k];
            if (!std::isfinite(S[k + 1]) || !(S[k + 1] > S[k]))
                return;
        }
        // The new steps rarely add up to the old length, so the list is mapped back onto the span.
        // On [0, 1], {0, 0.4, 0.8} becomes {0, 0.5, 1}. The last value is set directly, so
        // rounding cannot move the end.
        const double a = S.Start();
        const double b = S.End();
        for (size_t k = 1; k + 1 < z; ++k)
            S[k] = span[0] + (S[k] - a) / (b - a) * span.getLength();
        S.End() = span[1];
        // Rescaling can round close neighbours onto the same value, so the strict order is tested
        // again before the solve.
        for (size_t k = 0; k + 1 < z; ++k) {
            if (!std::isfinite(S[k + 1]) || !(S[k + 1] > S[k]))
                return;
        }
        // The solve works on seg.params, so the new list has to be in place first and the old one
        // kept for a failure. The refit goes into its own list, which leaves points valid until it
        // has succeeded.
        const QEL_ListOfDouble kept(seg.params);
        seg.params = S;
        ListOfQEL_2dPoint refit;
        if (!seg.solve(m_smoothing, run.fitSeam, refit) || !finitePoints(refit)) {
            seg.params = kept;
            return;
        }
        points = refit;
    }
}

// Moves every local deviation towards their average, at most 9 passes; a correction that fails or
// moves a control point too far in space ends it with the last good control points.
void QEL_SurfaceCurveApproxOperator::compensate(Run const& run, Segment& seg, ListOfQEL_2dPoint& points) const
{
    const size_t z = seg.samples.size();
    if (!m_compensation || z <= 2)
        return;
    const QEL_Curve3d_ptr input(m_input);
    const size_t p = seg.knots.getDegree();
    for (int pass = 0; pass < 9; ++pass) {
        const QEL_CurveOnSurface3d_ptr onSurface = segmentCurve(run, seg, points);
        if (onSurface.IsNull())
            return;
        const QEL_Curve3d_ptr curve(onSurface);
        ListOfQEL_3dPoint inputPoints;
        ListOfQEL_3dPoint curvePoints;
        QEL_ConstructionUtils::evalPolygon(input, seg.dataParams, inputPoints);
        QEL_ConstructionUtils::evalPolygon(curve, seg.params, curvePoints);
        QEL_ListOfDouble dists;
        QEL_ListOfDouble parInput;
        QEL_ListOfDouble parCurve;
        const size_t r = QEL_DistUtils::evalMaxDistsFast(input, curve, false, seg.dataParams, seg.params,
                                                         inputPoints, curvePoints, dists, nullptr, nullptr,
                                                         &parInput, &parCurve);
        // The local maxima are read by index from three lists, so their sizes must match the
        // count. No maximum at all leaves nothing to even out.
        if (r == 0 || dists.size() != r || parInput.size() != r || parCurve.size() != r)
            return;
        double largest = 0.0;
        for (size_t k = 0; k < r; ++k) {
            if (!std::isfinite(dists[k]))
                return;
            largest = std::max(largest, dists[k]);
        }
        // Below this size the deviation counts as nothing to correct. The negated form also stops
        // on NaN.
        if (!(largest > 1e-6))
            return;
        const double a = dists.Average();
        // The maxima count as even when the average lies within 0.05 percent of each one.
        bool even = true;
        for (size_t k = 0; k < r && even; ++k)
            even = dists[k] * 0.9995 <= a && a <= dists[k] * 1.0005;
        if (even)
            return;
        // Zero corrections at both ends of the range are added to the r maxima, so the correction
        // is drawn towards zero there. Hence the r + 2 entries.
        ListOfQEL_2dVector corrections(r + 2);
        QEL_ListOfDouble params(r + 2);
        corrections.Append(QEL_2dVector::Zero);
        params.Append(seg.range[0]);
        for (size_t k = 0; k < r; ++k) {
            QEL_2dVector c = QEL_2dVector::Zero;
            // A maximum that is practically zero gets no correction, because the division by it
            // below would blow up.
            if (!(dists[k] < 2.220446049250313e-16)) {
                const QEL_2dPoint A = m_input->getSurfaceParameterAt(parInput[k], QEL_LIMIT_FROM_BELOW);
                QEL_2dPoint B;
                if (!onSurface->getParameterCurve()->evalPointAt(parCurve[k], B, QEL_LIMIT_FROM_BELOW) ||
                    !finitePoint(A) || !finitePoint(B))
                    return;
                // B - A leads from the input to the result in uv. With a distance of 3 and an
                // average of 2 the factor is -1/3, which takes a third of the offset away; with a
                // distance of 1 it is +1, which doubles the offset. Both aim at 2.
                c = ((a - dists[k]) / dists[k]) * (B - A);
            }
            corrections.Append(c);
            params.Append(parCurve[k]);
        }
        corrections.Append(QEL_2dVector::Zero);
        params.Append(seg.range[1]);
        const QEL_ListOfSizeType none;
        ListOfQEL_2dVector polygon;
        // The corrections are themselves fitted on the segment's knots, under the same tangent and
        // second-derivative conditions, so there is one correction vector per control point to
        // add.
        if (!QEL_ApproxUtils::evalDeBoorPolygon(corrections, params, none, seg.tangents, seg.tangentParams,
                                                seg.vanish, seg.vanishParams, seg.knots, run.fitSeam, nullptr,
                                                polygon, m_smoothing) ||
            polygon.size() != points.size())
            return;
        // A control point may shift in space by less than the degree times the largest deviation:
        // with degree 3 and 0.01 that is 0.03. The shift is measured on the surface, because uv
        // lengths say nothing about distances in space.
        const double limit = static_cast<double>(p) * largest;
        ListOfQEL_2dPoint moved(points);
        for (size_t j = 0; j < points.size(); ++j) {
            moved[j] = points[j] + polygon[j];
            QEL_3dPoint from;
            QEL_3dPoint to;
            if (!finitePoint(moved[j]) ||
                !run.surface->evalPointAt(points[j][0], points[j][1], from, QEL_LIMIT_FROM_BELOW,
                                          QEL_LIMIT_FROM_BELOW) ||
                !run.surface->evalPointAt(moved[j][0], moved[j][1], to, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
                return;
            const double shift = (to - from).Length();
            if (!(shift * shift < limit * limit))
                return;
        }
        // The points are replaced only after each of them has passed, so a stop midway leaves no
        // half-corrected set.
        points = moved;
    }
}

// The input's tangent directions at the border and inner tangent parameters, scaled to the fitted
// curve's speed, imposed by a refit; false when that refit fails.
bool QEL_SurfaceCurveApproxOperator::tangentConditions(Run const& run, Segment& seg,
                                                       ListOfQEL_2dPoint& points) const
{
    // The Bezier refit ignores tangents: it would give the same points again.
    if (run.cyclic >= 1 || run.count < 4 || run.degree < 2 || seg.borderTangentParams.size() == 0 || seg.bezier)
        return true;
    // The curve fitted so far serves only to supply the speed at each tangent parameter.
    QEL_NurbsCurve2d_ptr temporary;
    temporary.Create(new QEL_NurbsCurve2d(seg.knots, &points, seg.weightList));
    if (!temporary->isValid())
        return false;
    // solve takes its tangent conditions from these lists, so they are rebuilt from empty to hold
    // one entry per tangent parameter.
    seg.tangents.RemoveAll(true);
    seg.tangentParams.RemoveAll(true);
    for (size_t k = 0; k < seg.borderTangentParams.size(); ++k) {
        const double t = seg.borderTangentParams[k];
        // The derivative is taken from above, except at the end of the domain, where the segment
        // has nothing beyond.
        const QEL_LimitSide side = t < seg.domain[1] ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
        QEL_2dPoint uv;
        QEL_2dVector direction;
        if (!m_input->evalDeriv1At(t, uv, direction, side))
            return false;
        // The input gives the direction, the fitted curve the length: a derivative (3, 4) with a
        // fitted speed of 10 becomes (6, 8). A zero derivative is left as it is, since it has no
        // direction to scale.
        const double length = direction.Length();
        if (length > 0.0 && std::isfinite(length))
            direction *= temporary->getSpeedAt(t, side) / length;
        seg.tangents.Append(direction);
        seg.tangentParams.Append(t);
    }
    return seg.solve(m_smoothing, run.fitSeam, points);
}
