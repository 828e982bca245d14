/*
 * Fits one piece by repeated approximation: run the approximator, measure the result, then either
 * lower a smoothing weight or add knots and run again. approximateAdaptively drives the loop, and
 * AdaptiveState carries the samples, weights, deviation history and best result from one round to
 * the next. The preparation has to come first, because the measurement reads its samples by
 * profile index. The measurement then names a deciding deviation and its worst parameters, which
 * the loop uses for stopping and the single-knot refinement uses for placement. Refinement edits
 * the knot vectors in PieceState, and the next round hands them to the approximator again.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "qel/fitting/ApproxUtils.h"
#include "qel/operators/ProfileSurfaceCreator.h"
#include "qel/operators/detail/ProfileSurfaceRun.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace {
// Shared by the symmetry test of the u knots and the trimming of a knot vector to a link segment.
constexpr double kKnotTolerance = 1.1920928955078125e-07;
constexpr std::size_t kNone = QEL_KnotVector::NO_INDEX;

QEL_ParamDirection dirOf(int d) { return static_cast<QEL_ParamDirection>(d); }

// Rejects NaN and infinity as well as the unset marker, so a failed distance or parameter cannot
// win a comparison further on.
bool usable(double d) { return std::isfinite(d) && !isUnset(d); }

// Parameters and points are filled by one call and are later passed to the distance evaluation as
// a pair, so neither list may be changed on its own.
void sample(QEL_Curve3d_ptr const& curve, QEL_Interval const* range, QEL_ListOfDouble& parameters,
            ListOfQEL_3dPoint& points)
{
    QEL_ConstructionUtils::getDiscretization(curve, parameters, points, range, QEL_ConstructionUtils::MinSize,
                                             QEL_ConstructionUtils::MinDivide, 0);
}

// The span of the span vector whose first entry equals value; kNone when there is none.
std::size_t spanStartingAt(QEL_ListOfDouble const& spans, double value)
{
    // The last entry ends a span and starts none, so it is left out: in 0, 0.5, 1 the value 0.5
    // gives 1 and the value 1 gives kNone. The comparison is exact, so a knot that differs in its
    // last bit is not found.
    for (std::size_t i = 0; i + 1 < spans.size(); ++i) {
        if (spans[i] == value)
            return i;
    }
    return kNone;
}

// Splits span i of the span vector at t and shares its minimum length in proportion.
void splitSpan(QEL_ListOfDouble& spans, QEL_ListOfDouble& minSpan, std::size_t i, double t)
{
    // Also takes kNone from a failed lookup; both lists then stay untouched and keep matching each
    // other.
    if (i == kNone || i + 1 >= spans.size() || i >= minSpan.size())
        return;
    const double width = spans[i + 1] - spans[i];
    // For spans 0, 4 with minimum length 8 and t = 1, r is 0.25: the spans become 0, 1, 4 and the
    // lengths 2 and 6. The clamp keeps both shares non-negative when t lies outside the span, and
    // a span without width is shared in halves.
    const double r = width > 0.0 ? std::min(1.0, std::max(0.0, (t - spans[i]) / width)) : 0.5;
    const double old = minSpan[i];
    spans.InsertAt(i + 1, t);
    minSpan[i] = r * old;
    minSpan.InsertAt(i + 1, (1.0 - r) * old);
}

// Refills the knots of kv between a and b with spans equal sub-spans.
void refillBetween(QEL_KnotVector& kv, double a, double b, std::size_t spans)
{
    const std::size_t next = kv.getNextKnotIndex(a, false);
    const std::size_t prev = kv.getPrevKnotIndex(b, false);
    // The indices are unsigned, so next - 1 would wrap round for next == 0.
    if (next == kNone || prev == kNone || next == 0)
        return;
    QEL_ApproxUtils::refillSpan(kv, spans, next - 1, prev + 1);
}
} // namespace

// Sets up what stays fixed while the knots of one piece are refined: the curve samples to measure
// against, the first weights, the smoothing and the operator's ranges and border conditions.
void QEL_ProfileSurfaceCreator::prepareAdaptive(RunState& rs, PieceState const& ps, AdaptiveState& as) const
{
    const std::size_t n = ps.profiles.size();
    // There is one slot per profile even when it is not sampled, so index k means the same in both
    // lists and in ps.profiles. An empty slot is skipped by the measurement.
    as.profileParameters.assign(n, QEL_ListOfDouble());
    as.profilePoints.assign(n, ListOfQEL_3dPoint());
    if (m_profileDeviationTolerance > 0.0) {
        for (std::size_t k = 0; k < n && k < ps.stations.size(); ++k) {
            // A profile whose station lies outside the rail range has no counterpart on the fitted
            // surface and must not count as a deviation.
            if (m_railRange.contains(ps.stations[k]))
                sample(QEL_Curve3d_ptr(ps.profiles[k]), nullptr, as.profileParameters[k], as.profilePoints[k]);
        }
    }
    if (m_targetDeviationTolerance > 0.0 && ps.referencePiece && m_pieces.size() > 0) {
        QEL_Interval range;
        if (m_targetCurve.IsValid()) {
            // Without a used range the target samples stay empty, and the target curve then adds
            // nothing to the measurement.
            if (usedTargetCurveRange(m_pieces[0], range))
                sample(m_targetCurve, &range, as.targetParameters, as.targetPoints);
        } else if (m_targetSurfaces.size() > 0 && !isUnset(m_referenceParameter) &&
                   (m_travelType == RotateSurfaceEnd || m_travelType == RotateSurfaceEndAxis ||
                    m_travelType == SlideSurfaceEnd || m_travelType == SlideSurfaceEndAxis)) {
            // For the end types the curve of constant v at the reference parameter on the first
            // piece serves as the target. For other surface types isoCurve stays null, which sends
            // the measurement to individual touch points instead.
            as.isoCurve.Create(new QEL_CurveOnSurface3d(QEL_PARAM_V, m_referenceParameter, QEL_Surface3d_ptr(m_pieces[0])));
            sample(as.isoCurve, nullptr, as.targetParameters, as.targetPoints);
        }
    }

    as.weights = QEL_MatrixOfDouble();
    // Weights are built when at least one direction is rational. A direction that is not marked
    // same contributes a null list, since its own weights were not fetched.
    if (ps.rational[0] || ps.rational[1]) {
        QEL_ListOfDouble w[2];
        for (int d = 0; d < 2; ++d) {
            if (ps.same[d])
                ps.piece->getControlWeights(dirOf(d), w[d]);
        }
        as.weights = qel_detail::netWeights(ps.knots[0].getControlPointCount(), ps.knots[1].getControlPointCount(),
                                            ps.same[0] ? &w[0] : nullptr, ps.same[1] ? &w[1] : nullptr);
    }
    for (int d = 0; d < 2; ++d) {
        as.cyclic[d] = ps.closed[d] && ps.knots[d].getSupportedSeamContinuity() > 0;
        // The conditional covers the whole conjunction: smoothing starts at 0.02 only when the
        // knots differ from the fit knots and the degree is above 5. The loop later takes it from
        // 0.02 to 0.01 and then to 0.
        as.smoothing[d] = ps.knots[d] != ps.fit[d] && ps.knots[d].getDegree() > 5 ? 0.02 : 0.0;
    }
    // Symmetry is tracked in u alone; it makes both refinements add knots in mirrored pairs.
    as.symmetricU = ps.inPlane && ps.knots[0].isSymmetric(kKnotTolerance);

    QEL_SurfaceApproxOperator& op = rs.approx;
    op.setInputRange(QEL_PARAM_U, m_railRange);
    // A v range left by an earlier piece's sub-patches would fit this piece over a stale range.
    op.setInputRange(QEL_PARAM_V, ps.domain[1]);
    op.setCyclic(QEL_PARAM_U, as.cyclic[0]);
    op.setCyclic(QEL_PARAM_V, as.cyclic[1]);
    // The operator lives in the run state and outlasts this piece, so the false values and the
    // empty tangent list are set explicitly to clear what an earlier piece left.
    op.setPreserveBorderTangent(QEL_SIDE_U_MIN, ps.g1Closed);
    op.setPreserveBorderTangent(QEL_SIDE_U_MAX, ps.g1Closed);
    op.setPreserveBorderTangent(QEL_SIDE_V_MIN, false);
    op.setPreserveBorderTangent(QEL_SIDE_V_MAX, false);
    op.setPreserveTangentParameters(QEL_PARAM_U, m_g1Linkage ? ps.tangents[0] : QEL_ListOfDouble());
}

// Runs the rounds for one piece. A round changes one thing at a time, smoothing before knots, and
// the best result seen is kept apart from the latest one, because a later round can be worse.
void QEL_ProfileSurfaceCreator::approximateAdaptively(RunState& rs, PieceState& ps)
{
    AdaptiveState as;
    prepareAdaptive(rs, ps, as);
    QEL_SurfaceApproxOperator& op = rs.approx;
    // A refinement has to gain at least this much to count as progress. With a stop tolerance of
    // 0.01 the margin is 0.0001.
    const double margin = rs.stopTolerance / 100.0;
    bool stopped = false;
    for (;;) {
        // Reset in each round, so a failing approximator leaves it false: the deviation members
        // then keep their values while post_process still receives the best result kept so far.
        stopped = false;
        for (int d = 0; d < 2; ++d) {
            op.setKnotVector(dirOf(d), ps.knots[d]);
            op.setSmoothingWeights(dirOf(d), QEL_ApproxUtils::Weight(as.smoothing[d], 0.0, 0.0));
        }
        op.setControlPointWeights(as.weights);
        if (!qel_detail::runApproximator(op))
            break;
        // At this point as.deciding still belongs to the round before the refinement, so this must
        // run before the new measurement. Relaxation rounds do not set refined and so do not use
        // up history.
        if (as.refined) {
            as.history[0] = as.history[1];
            as.history[1] = as.history[2];
            as.history[2] = as.deciding - margin;
            as.refined = false;
        }
        as.result = op.getResult();
        // Index 0 refers to the result and index 1 to the input, as the assignments after the loop
        // show.
        as.deviation = op.getResultDeviation(&as.deviationPoints[0], &as.deviationPoints[1],
                                             &as.deviationParameters[0], &as.deviationParameters[1]);
        // The grid samples as.result, which has just been replaced; a kept grid would measure the
        // previous surface.
        as.gridMade = false;
        measureAdaptive(ps, as);
        // Every exit from here on is a stop that raises the result deviation.
        stopped = true;
        // Without a positive stop tolerance the first result is final.
        if (rs.stopTolerance <= 0.0 || as.deciding <= rs.stopTolerance)
            break;
        // Stops when the value beats none of the last three entries. With entries 0.0499, 0.0489
        // and 0.0479 a value of 0.0500 stops, while 0.0498 goes on because it is below the oldest
        // one.
        if (as.deciding > as.history[0] && as.deciding > as.history[1] && as.deciding > as.history[2])
            break;
        // Relaxation: halve a smoothing weight above 0.01, then drop what is left, u first.
        bool relaxed = false;
        for (int pass = 0; pass < 2 && !relaxed; ++pass) {
            for (int d = 0; d < 2 && !relaxed; ++d) {
                // A direction with two control points or degree 1 is passed over, so its smoothing
                // weight stays as it is.
                const bool free = ps.knots[d].getControlPointCount() > 2 && ps.knots[d].getDegree() > 1;
                if (free && (pass == 0 ? as.smoothing[d] > 0.01 : as.smoothing[d] > 0.0)) {
                    as.smoothing[d] = pass == 0 ? as.smoothing[d] * 0.5 : 0.0;
                    relaxed = true;
                }
            }
        }
        // The same knots and weights are fitted again with less smoothing before any knot is
        // spent.
        if (relaxed)
            continue;
        if (!(m_addEquallySpacedKnots ? refineEqually(rs, ps, as) : refineSingle(rs, ps, as)))
            break;
        // The weight net was sized by the control point counts before the refinement, so it no
        // longer fits the new knots.
        as.weights = QEL_MatrixOfDouble();
        as.refined = true;
    }
    // The member collects a maximum and is raised, never lowered, here; the two points move with
    // it so that they describe the same deviation.
    if (stopped && as.best.IsValid() && as.bestDeviation > m_resultDeviation) {
        m_resultDeviation = as.bestDeviation;
        m_deviationPointOnResult = as.bestPoints[0];
        m_deviationPointOnInput = as.bestPoints[1];
    }
    post_process(as.best, m_splitAtLinks, ps.tangents);
}

// Chooses the deviation that decides about the next round and the (u, v) where it occurs. Curve
// deviations replace the approximator's own value when they can be measured, and the best result
// is updated on the way.
void QEL_ProfileSurfaceCreator::measureAdaptive(PieceState const& ps, AdaptiveState& as) const
{
    bool profileMeasured = false;
    bool targetMeasured = false;
    double profile = 0.0;
    double target = 0.0;
    QEL_2dPoint profileAt;
    QEL_2dPoint targetAt;
    auto makeGrid = [&]() {
        // Built on first use and shared by all curves of the round, so rounds without a curve
        // measurement do not pay for it.
        if (!as.gridMade) {
            QEL_ConstructionUtils::getDiscretization(as.result, as.gridU, as.gridV, as.grid, nullptr, nullptr, 30, 30,
                                                     3, 3, 0, 0);
            as.gridMade = true;
        }
    };
    // The largest of the sampled curve deviations: the first, or a later one strictly larger.
    auto measureCurve = [&](QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& parameters,
                            ListOfQEL_3dPoint const& points, bool& measured, double& value, QEL_2dPoint& at) {
        if (parameters.size() == 0)
            return;
        makeGrid();
        QEL_2dPoint uv;
        const double d = QEL_DistUtils::evalMaxDist(curve, as.result, parameters, as.gridU, as.gridV, points, as.grid,
                                                    nullptr, nullptr, nullptr, &uv);
        if (!usable(d) || (measured && !(d > value)))
            return;
        measured = true;
        value = d;
        at = uv;
    };
    // While the general tolerance is exceeded, the curve measurements are skipped and the overall
    // deviation decides.
    const bool inTolerance = !(m_deviationTolerance > 0.0 && as.deviation > m_deviationTolerance);
    // The profiles are measured only if the overall deviation exceeds their tolerance; otherwise
    // the overall value is used as it stands.
    if (inTolerance && m_profileDeviationTolerance > 0.0 && as.deviation > m_profileDeviationTolerance) {
        for (std::size_t k = 0; k < ps.profiles.size() && k < as.profileParameters.size(); ++k) {
            if (k < ps.stations.size() && m_railRange.contains(ps.stations[k]))
                measureCurve(QEL_Curve3d_ptr(ps.profiles[k]), as.profileParameters[k], as.profilePoints[k],
                             profileMeasured, profile, profileAt);
        }
    }
    if (inTolerance && m_targetDeviationTolerance > 0.0 && ps.referencePiece &&
        as.deviation > m_targetDeviationTolerance && m_pieces.size() > 0) {
        if (m_targetCurve.IsValid() || as.isoCurve.IsValid()) {
            measureCurve(m_targetCurve.IsValid() ? m_targetCurve : as.isoCurve, as.targetParameters, as.targetPoints,
                         targetMeasured, target, targetAt);
        } else if (m_targetSurfaces.size() > 0) {
            QEL_ListOfDouble ts;
            // With no target curve to sample, touch points on the first piece are taken at
            // discrete u parameters and compared with their closest points on the result. The pair
            // (t, v) is the start value of that search.
            QEL_ConstructionUtils::getDiscretePar(ps.knots[0], ts, nullptr, 30, 3, 0);
            for (double t : ts.Vector()) {
                double v = QEL_UNSET;
                const QEL_3dPoint touch = touchPoint(m_pieces[0], t, &v);
                if (touch == QEL_3dPoint::Unset)
                    continue;
                // Declared inside the loop, so each search begins with the full domain.
                QEL_Interval ru = ps.domain[0];
                QEL_Interval rv = ps.domain[1];
                QEL_3dPoint foot;
                QEL_2dPoint uv;
                double dist = QEL_UNSET;
                QEL_DistUtils::closestPoint(touch, as.result, QEL_2dPoint(t, v), ru, rv, foot, &uv, &dist, nullptr);
                if (usable(dist) && (!targetMeasured || dist > target)) {
                    targetMeasured = true;
                    target = dist;
                    targetAt = uv;
                }
            }
        }
    }

    // Stores the overall deviation, not the deciding one, because that is what the result members
    // report.
    auto keep = [&]() {
        as.best = as.result;
        as.bestDeviation = as.deviation;
        as.bestPoints[0] = as.deviationPoints[0];
        as.bestPoints[1] = as.deviationPoints[1];
    };
    if (!profileMeasured && !targetMeasured) {
        as.deciding = as.deviation;
        as.worst = as.deviationParameters[0];
        if (as.deviation < as.bestDeviation)
            keep();
    } else if (!targetMeasured || !profileMeasured) {
        // One measured deviation decides and keeps the result when it improves.
        const bool byProfile = profileMeasured;
        double& best = byProfile ? as.bestProfile : as.bestTarget;
        const double value = byProfile ? profile : target;
        if (value < best) {
            best = value;
            keep();
        }
        as.deciding = value;
        as.worst = byProfile ? profileAt : targetAt;
    } else {
        // An improvement in either measure is enough to keep the result, so the best profile and
        // target values may come from different rounds. The larger of the two decides, and a tie
        // goes to the target.
        if (profile < as.bestProfile || target < as.bestTarget)
            keep();
        as.bestProfile = std::min(as.bestProfile, profile);
        as.bestTarget = std::min(as.bestTarget, target);
        const bool byTarget = target >= profile;
        as.deciding = byTarget ? target : profile;
        as.worst = byTarget ? targetAt : profileAt;
    }
}

// Divides the least dense span into one more equal part. The span vector itself stays as it is;
// only the knots inside its spans are laid out anew. False ends the adaptive loop.
bool QEL_ProfileSurfaceCreator::refineEqually(RunState const& rs, PieceState& ps, AdaptiveState& as) const
{
    const std::size_t count0 = ps.knots[0].getSpanCount();
    const std::size_t count1 = ps.knots[1].getSpanCount();
    if (count0 >= rs.limit[0] && count1 >= rs.limit[1])
        return false;
    // Knots go to u until its limit is reached, then to v.
    const int d = count0 >= rs.limit[0] ? 1 : 0;
    QEL_KnotVector& kv = ps.knots[d];
    QEL_ListOfDouble const& spans = ps.spans[d];
    std::size_t count = 0, first = 0, last = 0;
    const std::size_t j = QEL_ApproxUtils::getLessDenseSpan(spans, kv, count, first, last);
    // No span to refill: the refinement stops.
    if (j == kNone || j + 1 >= spans.size())
        return false;
    const double parts = static_cast<double>(count + 1);
    // The span's minimum length is shared by the new number of parts: length 6 with count 2 gives
    // 3 parts of 2, which a short edge tolerance of 2.5 refuses.
    if (m_shortEdgeTolerance > 0.0 && (j >= ps.minSpan[d].size() || m_shortEdgeTolerance > ps.minSpan[d][j] / parts))
        return false;
    const std::size_t entries = spans.size();
    // Span j mirrors to entries - 2 - j. With 5 entries span 0 pairs with span 3; with 4 entries
    // span 1 is its own mirror and is refilled once.
    const bool mirror = d == 0 && as.symmetricU && 2 * j + 2 != entries;
    const std::size_t before = kv.getSpanCount();
    if (!mirror) {
        QEL_ApproxUtils::refillSpan(kv, count + 1, first, last);
    } else {
        // A mirrored refill adds a span on both sides, so two must still fit: with limit 10, 8
        // spans pass and 9 do not.
        if (before + 1 >= rs.limit[d])
            return false;
        const std::size_t k = entries - 2 - j;
        const std::size_t high = std::max(j, k);
        const std::size_t low = std::min(j, k);
        // The first refill can shift knot indices, so both spans are looked up by value instead of
        // using first and last.
        refillBetween(kv, spans[high], spans[high + 1], count + 1);
        refillBetween(kv, spans[low], spans[low + 1], count + 1);
    }
    // A refill that adds no knot would repeat the same pass for ever.
    return kv.getSpanCount() > before;
}

// Places one knot near the worst deviation, or a mirrored pair in a symmetric u direction. The
// knot keeps a distance from its neighbours set by the merge fraction and the short edge
// tolerance. False ends the adaptive loop.
bool QEL_ProfileSurfaceCreator::refineSingle(RunState const& rs, PieceState& ps, AdaptiveState& as)
{
    double c[2];
    std::size_t counts[2];
    for (int d = 0; d < 2; ++d) {
        QEL_KnotVector const& kv = ps.knots[d];
        const double w = as.worst[d];
        double fraction = QEL_UNSET;
        c[d] = kv.getKnotOfGrevilleAbscissa(w, &fraction);
        // The proposed knot is dropped for the worst parameter itself when it is unset, outside
        // the domain, or its fraction is not within 0.02 to 0.98; the negated test also catches
        // NaN.
        if (isUnset(c[d]) || !ps.domain[d].contains(c[d]) || !(fraction >= 0.02 && fraction <= 0.98))
            c[d] = w;
        counts[d] = kv.getSpanCount();
        // When the surface is split at links, the limit applies to the segment around the new
        // knot. With domain 0 to 10 and tangents at 3 and 7, a knot at 5 counts the spans of 3 to
        // 7. A tangent equal to the knot bounds neither side.
        if (m_splitAtLinks[d] && ps.tangents[d].size() > 0) {
            const QEL_Interval dom = kv.getDomain();
            double lo = dom.getMin();
            double hi = dom.getMax();
            for (double t : ps.tangents[d].Vector()) {
                if (t < c[d] && t > lo)
                    lo = t;
                if (t > c[d] && t < hi)
                    hi = t;
            }
            QEL_KnotVector segment(kv);
            // Trims a copy, so the real knots stay whole; if trimming fails, the count of the full
            // vector is used.
            if (segment.trimDomain(QEL_Interval(lo, hi), kKnotTolerance))
                counts[d] = segment.getSpanCount();
        }
    }
    if (counts[0] >= rs.limit[0] && counts[1] >= rs.limit[1])
        return false;
    const int d = counts[0] >= rs.limit[0] ? 1 : 0;
    QEL_KnotVector& kv = ps.knots[d];
    QEL_ListOfDouble& spans = ps.spans[d];
    QEL_ListOfDouble& minSpan = ps.minSpan[d];
    double t = c[d];
    // Code 15 marks a knot that could not be placed. Reaching the span limits returns false
    // without it.
    auto fail = [this]() {
        addProgress(15);
        return false;
    };
    if (!usable(t))
        return fail();
    double f = ps.merge[d];
    const double m = kv.getDomain().getMid();
    const std::size_t p = kv.getPrevKnotIndex(t, false);
    const std::size_t q = kv.getNextKnotIndex(t, false);
    const double kp = p != kNone ? kv.getKnotValue(p) : QEL_UNSET;
    const double kq = q != kNone ? kv.getKnotValue(q) : QEL_UNSET;
    if (p == kNone && q == kNone)
        return fail();
    // The span of the span vector that the new knot splits, and the side it moves to.
    std::size_t span = kNone;
    int move = 0;
    double width = 0.0;
    if (p == kNone) {
        span = 0;
        width = kq - t;
        move = 1;
    } else if (q == kNone) {
        span = spans.size() >= 2 ? spans.size() - 2 : kNone;
        width = t - kp;
        move = -1;
    } else if (q == p + 1) {
        // The two neighbours are adjacent, so t lies strictly between them and may stay where it
        // is unless it is too close to one.
        span = spanStartingAt(spans, kp);
        width = kq - kp;
    } else if (t - kp > kq - t) {
        span = spanStartingAt(spans, kp);
        width = t - kp;
        move = -1;
    } else {
        span = spanStartingAt(spans, t);
        width = kq - t;
        move = 1;
    }
    if (m_shortEdgeTolerance > 0.0) {
        // Without the span's length the knot cannot be placed safely.
        if (span == kNone || span >= minSpan.size())
            return fail();
        // Both parts must reach the short edge tolerance, so the ratio may be at most 0.5:
        // tolerance 1 on length 4 gives 0.25, on length 1.5 it gives 0.67 and fails. A zero length
        // gives infinity and fails too.
        const double ratio = m_shortEdgeTolerance / minSpan[span];
        if (!(ratio <= 0.5))
            return fail();
        f = std::max(f, ratio);
    }
    const double step = f * width;
    if (move != 0) {
        t += move * step;
    } else if (step > t - kp) {
        t = kp + step;
    } else if (step > kq - t) {
        t = kq - step;
    }
    bool mirror = false;
    if (d == 0 && as.symmetricU) {
        // A knot and its mirror lie twice this distance apart, so below half a step they would be
        // closer than one step. One knot in the middle replaces the pair and keeps the symmetry.
        if (std::fabs(t - m) < step / 2.0)
            t = m;
        mirror = t != m;
        if (mirror && counts[d] + 1 >= rs.limit[d])
            return fail();
    }
    if (!kv.insertKnot(t, 1))
        return fail();
    const bool measured = m_shortEdgeTolerance > 0.0;
    // The spans and their lengths must be split together with the knots, or the next lookup by
    // value would miss the new knot. Without the tolerance this refinement does not need them.
    if (measured)
        splitSpan(spans, minSpan, span, t);
    if (mirror) {
        const double tm = 2.0 * m - t;
        if (kv.insertKnot(tm, 1) && measured) {
            const std::size_t n = spans.size();
            // The first split has already added an entry. For 0, 2, 4, 6 and t = 1 the list is 0,
            // 1, 2, 4, 6, and the mirror 5 lies in span 5 - 0 - 2 = 3. For t = 5 the mirror 1 lies
            // below the inserted entry, so its span is 5 - 2 - 3 = 0.
            const std::size_t shift = tm < m ? 3 : 2;
            if (n >= span + shift)
                splitSpan(spans, minSpan, n - span - shift, tm);
        }
    }
    return true;
}
