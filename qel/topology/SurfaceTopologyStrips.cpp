/*
 * Gives touched half-edges the strips their faces align to, then chains these strips loop by loop.
 * computeStrips fills alignStrip and isAdapting first: a half-edge on its own gets a trimmed clone
 * of its strip, while twins go through computePairStrips, which takes one side as reference or
 * averages both. Only then does computeAlignGroups run, because it reads those two fields when it
 * joins neighbouring half-edges into composite strips and trim curves. The methods are const, yet
 * they write their results into the half-edges and loops they reach through pointers.
 */
#include "qel/topology/SurfaceTopology.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <vector>

#include "qel/curves/CompositeCurve.h"
#include "qel/foundation/detail/CloneOf.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CompositeStrip.h"
#include "qel/surfacecurves/CurveSetStrip.h"

namespace {
constexpr double TANGENT_ANGLE = 0.001745329252;
// Chord lengths of two edge strips that differ by more than 2 percent (squared: 0.98^2).
constexpr double CHORD_RATIO = 0.9604;
constexpr size_t CHORD_SAMPLES = 30;

using qel_detail::cloneOf;

// Drops the direction of a half-edge's interval, so (5, 2) becomes (2, 5). Callers that still need
// the direction must work it out separately, as reverse and down do below.
QEL_Interval increasing(QEL_Interval const& i)
{
    return QEL_Interval(i.getMin(), i.getMax());
}

// A clone of the strip trimmed to the range, with the depth.
QEL_Strip_ptr trimmedClone(QEL_Strip_ptr const& strip, QEL_Interval const& range, int depth)
{
    // Trimming a clone leaves the half-edge's own strip at its full range. A null strip comes back
    // as null, so users of alignStrip have to test it.
    QEL_Strip_ptr c = cloneOf(strip);
    if (c.IsNull())
        return c;
    c->trim(range);
    c->setCrossDerivativeDepth(depth);
    return c;
}

// One tangent end is enough for true. Index 0 of endCurvePoints meets index 1 of prev, and index 1
// meets index 0 of next. Points without a first derivative count as not tangent.
template <class HalfEdge>
bool joinsTangentially(HalfEdge const* x)
{
    auto parallel = [](QEL_Curve2dPoint const& a, QEL_Curve2dPoint const& b) {
        return a.getDerivativeDepth() >= 1 && b.getDerivativeDepth() >= 1 &&
               a.Derivative(1).isParallel(b.Derivative(1), TANGENT_ANGLE);
    };
    return (x->prev && parallel(x->endCurvePoints[0], x->prev->endCurvePoints[1])) ||
           (x->next && parallel(x->endCurvePoints[1], x->next->endCurvePoints[0]));
}

// The -1 for a missing trim matters in computeAlignGroups, which never joins half-edges by side on
// that value.
int sideOf(QEL_FaceTrim_ptr const& trim)
{
    return trim.IsNull() ? -1 : static_cast<int>(trim->getSurfaceSide());
}
} // namespace

// The cross-derivative depth a side is reckoned to supply: 2 for a negative surfaceSide, 4 when
// the surface is missing or not NURBS, otherwise the degree across the edge less one. A bicubic
// surface thus gives 2, and one of degree 1 gives 0.
int QEL_SurfaceTopology::stripCapacity(TopoHalfEdge const* h) const
{
    if (h->surfaceSide < 0)
        return 2;
    QEL_Surface3d_ptr s = h->loop ? getUnitSurface(h->loop->unit) : QEL_Surface3d_ptr();
    if (s.IsNull() || !s->IsAKindOf("QEL_NurbsSurface3d"))
        return 4;
    const QEL_ParamDirection across = h->surfaceSide == 0 || h->surfaceSide == 2 ? QEL_PARAM_V : QEL_PARAM_U;
    return static_cast<int>(static_cast<QEL_NurbsSurface3d const*>(s.DataPtr())->getDegree(across)) - 1;
}

// Walks both strips at equal fractions of their intervals and compares the 30 chords pair by pair.
// With reverse set, the second walk starts at the upper end, so that both follow the edge the same
// way.
bool QEL_SurfaceTopology::alikeParameterised(TopoHalfEdge const* h, TopoHalfEdge const* w, bool reverse) const
{
    if (h->strip.IsNull() || w->strip.IsNull())
        return false;
    const QEL_Interval i1 = increasing(h->interval), i2 = increasing(w->interval);
    QEL_3dPoint p0, q0;
    for (size_t k = 0; k <= CHORD_SAMPLES; ++k) {
        const double s = static_cast<double>(k) / CHORD_SAMPLES;
        const QEL_3dPoint p = h->strip->getPointAt(i1.getValueAtBarycentricCoordinate(s));
        const QEL_3dPoint q = w->strip->getPointAt(i2.getValueAtBarycentricCoordinate(reverse ? 1.0 - s : s));
        if (k > 0) {
            const double d1 = p0.DistSqr(p), d2 = q0.DistSqr(q);
            // Chords of 1.0 and 0.97 square to 1.0 and 0.9409, which is below 0.9604 and fails;
            // 0.99 squares to 0.9801 and passes. Two zero chords pass, but a zero chord against a
            // longer one fails.
            if (d2 < CHORD_RATIO * d1 || d1 < CHORD_RATIO * d2)
                return false;
        }
        p0 = p;
        q0 = q;
    }
    return true;
}

// Needs a non-null twin and settles both half-edges in one call. The choice runs in order: too
// little capacity on one side, then dependent units, tangential neighbours and surfaceSide -1; if
// nothing separates the two, the strips are averaged.
void QEL_SurfaceTopology::computePairStrips(TopoHalfEdge* h, int conti) const
{
    TopoHalfEdge* w = h->twin;
    const QEL_Interval i1 = increasing(h->interval), i2 = increasing(w->interval);
    const bool dep1 = h->loop && h->loop->unit && h->loop->unit->isDependent;
    const bool dep2 = w->loop && w->loop->unit && w->loop->unit->isDependent;
    // Two increasing intervals whose half-edges have different vertices give true != false, so
    // reverse is true. If the vertex is the same, or just one interval is decreasing, that flips
    // to false.
    const bool reverse = (h->interval.isDecreasing() == w->interval.isDecreasing()) != (h->vertex == w->vertex);
    // A non-negative conti can only lower the depth: conti 1 on an edge of 3 gives 1, while conti
    // -1 leaves 3.
    const int d = conti >= 0 && conti < h->conti ? conti : h->conti;
    const int c1 = stripCapacity(h), c2 = stripCapacity(w);

    TopoHalfEdge* ref = nullptr;
    bool compat = false;
    // The side that cannot reach depth d becomes the reference, since the more capable one can
    // follow it. With d = 3, c1 = 2 and c2 = 4, h is chosen, unless h is dependent and w is not.
    if (c1 < d && c1 < c2 && !(dep1 && !dep2)) {
        ref = h;
    } else if (c2 < d && c2 < c1 && !(dep2 && !dep1)) {
        ref = w;
    } else {
        bool keep1 = !dep1, keep2 = !dep2;
        if (keep1 == keep2) {
            const bool s1 = joinsTangentially(h), s2 = joinsTangentially(w);
            if (s1 != s2) {
                keep1 = s1;
                keep2 = s2;
            } else if ((h->surfaceSide == -1) != (w->surfaceSide == -1)) {
                keep1 = h->surfaceSide == -1;
                keep2 = !keep1;
            }
        }
        compat = alikeParameterised(h, w, reverse);
        if (keep1 != keep2)
            ref = keep1 ? h : w;
    }

    if (ref) {
        TopoHalfEdge* other = ref == h ? w : h;
        ref->alignStrip = trimmedClone(ref->strip, ref == h ? i1 : i2, d);
        ref->isAdapting = true;
        other->alignStrip = cloneOf(ref->alignStrip);
        // The clone is reverted first and given its domain last, so that it ends on the other
        // half-edge's interval whatever reverting did to the parameters.
        if (!other->alignStrip.IsNull()) {
            if (reverse)
                other->alignStrip->revert();
            other->alignStrip->setDomain(ref == h ? i2 : i1);
        }
        // In the two capacity branches compat was never computed and is still false, so there the
        // other side is marked as not adapting.
        other->isAdapting = compat;
        return;
    }
    // Averaging needs both strips. Without them both alignStrips become null, and
    // computeAlignGroups passes over such half-edges.
    if (h->strip.IsNull() || w->strip.IsNull()) {
        h->alignStrip = QEL_Strip_ptr();
        w->alignStrip = QEL_Strip_ptr();
        return;
    }
    QEL_Strip_ptr averaged;
    averaged.Create(new QEL_CurveSetStrip(h->strip, w->strip, i1, i2, h->endSurfacePoints, w->endSurfacePoints,
                                          reverse, h->isoConti > 0, 0.5, 0, 0, false,
                                          compat ? QEL_MeasureUtils::Quantity(0) : QEL_MeasureUtils::Quantity(1),
                                          QEL_UNSET, d));
    averaged->setDomain(i1);
    h->alignStrip = averaged;
    // w needs its own clone, because reverting it and changing its domain must not disturb the
    // strip h holds on i1.
    w->alignStrip = cloneOf(averaged);
    if (reverse)
        w->alignStrip->revert();
    w->alignStrip->setDomain(i2);
    h->isAdapting = compat;
    w->isAdapting = compat;
}

void QEL_SurfaceTopology::computeStrips(int conti) const
{
    for (size_t i = 0; i < m_touchedHalfEdges.size(); ++i) {
        TopoHalfEdge* h = m_touchedHalfEdges[i];
        if (h->fixConti >= 0) {
            h->isAdapting = true;
            h->alignStrip = trimmedClone(h->strip, increasing(h->interval), h->fixConti);
        } else if (!h->twin || h->conti < 0) {
            if (h->conti == -1) {
                h->isAdapting = true;
                h->alignStrip = trimmedClone(h->strip, increasing(h->interval), 0);
            }
        } else if (std::less<TopoHalfEdge const*>()(h, h->twin)) {
            // The pair has to be computed once, so only the twin with the lower address does it.
            // std::less orders pointers to unrelated objects, which a plain < does not guarantee.
            computePairStrips(h, conti);
        }
    }
    for (size_t l = 0; l < m_touchedLoops.size(); ++l)
        computeAlignGroups(m_touchedLoops[l]);
}

namespace {
// Holds what one half-edge brings to a group, and later also the combined result for the whole
// group.
struct Member {
    QEL_Strip_ptr strip;
    QEL_Curve2d_ptr curve;
    QEL_Interval interval;
    bool adapt = false;
    bool measured = false;
    bool deficit = false;
};

// Does not depend on the interval's direction: (1, 2) and (2, 1) both give 1.5.
double mid(QEL_Interval const& i)
{
    return 0.5 * (i[0] + i[1]);
}

// The largest gap between consecutive members' curve ends, by the measure given.
template <class Gap>
double largestGap(std::vector<Member> const& members, Gap gap)
{
    double most = 0.0;
    for (size_t k = 1; k < members.size(); ++k)
        most = std::max(most, gap(members[k - 1], members[k]));
    return std::sqrt(most);
}

// Moves surface curve strips so that their ends meet neighbouring curve set strips across joints
// wider than the tolerance. The curve set strips stay put, so the target points do not shift
// during the loop. closed[k] describes the joint between members k - 1 and k.
void fitEnds(std::vector<Member>& members, double gapTolerance)
{
    const size_t m = members.size();
    std::vector<bool> closed(m, true);
    for (size_t k = 1; k < m; ++k)
        closed[k] = members[k - 1].strip->getPointAtEnd().DistSqr(members[k].strip->getPointAtStart()) <=
                    gapTolerance * gapTolerance;
    auto loose = [&](size_t k, size_t joint) {
        return members[k].strip->IsAKindOf("QEL_CurveSetStrip") && !closed[joint];
    };
    for (size_t k = 0; k < m; ++k) {
        if (!members[k].strip->IsAKindOf("QEL_SurfaceCurveStrip"))
            continue;
        const bool before = k > 0 && loose(k - 1, k), after = k + 1 < m && loose(k + 1, k + 1);
        if (!before && !after)
            continue;
        QEL_Strip_ptr const& s = members[k].strip;
        const QEL_3dPoint start = s->getPointAtStart(), end = s->getPointAtEnd();
        const QEL_3dPoint newStart = before ? members[k - 1].strip->getPointAtEnd() : start;
        const QEL_3dPoint newEnd = after ? members[k + 1].strip->getPointAtStart() : end;
        // An end without a loose neighbour is mapped to itself, so only the end at the open joint
        // moves.
        s->transform(QEL_Transformation3d(start, newStart, end, newEnd, true));
    }
}
} // namespace

// Rebuilds six parallel lists on the loop; the same index in each describes the same group, so
// they must be cleared and appended to together.
void QEL_SurfaceTopology::computeAlignGroups(TopoLoop* loop) const
{
    loop->alignStrips.RemoveAll(true);
    loop->alignCurves.RemoveAll(true);
    loop->adaptFlags.RemoveAll(true);
    loop->measuredFlags.RemoveAll(true);
    loop->deficitFlags.RemoveAll(true);
    loop->sides.RemoveAll(true);
    auto const& edges = loop->halfEdges;
    const size_t n = edges.size();
    std::vector<bool> taken(n, false);
    for (size_t i = 0; i < n; ++i) {
        TopoHalfEdge* x = edges[i];
        // A half-edge with neither conti nor fixConti cannot start a group, though joins may still
        // draw it into one if it has an alignStrip.
        if (taken[i] || (x->conti < 0 && x->fixConti < 0) || x->alignStrip.IsNull())
            continue;
        const int side = sideOf(x->trim);
        const bool reverted = !x->trim.IsNull() && x->trim->isReverted();
        auto memberOf = [](TopoHalfEdge const* y) {
            Member mb;
            mb.strip = y->alignStrip;
            QEL_Curve2d_ptr c = y->trim.IsNull() ? QEL_Curve2d_ptr() : y->trim->getTrimCurve(true);
            mb.curve = cloneOf(c);
            mb.interval = y->interval;
            mb.adapt = y->isAdapting;
            mb.measured = y->keptConti >= 0;
            // With keptConti 1 and a strip depth of 2 the member is in deficit; with keptConti 2
            // it is not.
            mb.deficit = y->keptConti < y->alignStrip->getCrossDerivativeDepth();
            return mb;
        };
        // d is the later midpoint minus the earlier one. Off a shared side, half-edges join only
        // while they advance along the same trim: with midpoints 0.25 and 0.75 on a trim that is
        // not reverted, stepping on from 0.75 round to 0.25 gives -0.5 and ends the group.
        auto joins = [&](TopoHalfEdge const* y, double d) {
            if (y->alignStrip.IsNull())
                return false;
            if (side != -1 && sideOf(y->trim) == side)
                return true;
            return y->trim.DataPtr() == x->trim.DataPtr() && (reverted ? d < 0.0 : d > 0.0);
        };
        std::deque<Member> group{memberOf(x)};
        taken[i] = true;
        for (size_t step = 1; step < n; ++step) {
            // The loop is cyclic, so with n = 4 and i = 0 the first step back reaches 3. Stopping
            // at the first refusal keeps the group contiguous.
            const size_t j = (i + n - step) % n;
            if (taken[j] || !joins(edges[j], mid(group.front().interval) - mid(edges[j]->interval)))
                break;
            group.push_front(memberOf(edges[j]));
            taken[j] = true;
        }
        for (size_t step = 1; step < n; ++step) {
            const size_t j = (i + step) % n;
            if (taken[j] || !joins(edges[j], mid(edges[j]->interval) - mid(group.back().interval)))
                break;
            group.push_back(memberOf(edges[j]));
            taken[j] = true;
        }
        std::vector<Member> members(group.begin(), group.end());
        const size_t m = members.size();
        size_t nd = 0;
        for (auto const& mb : members)
            nd += mb.interval.isDecreasing();
        // The chain follows the majority direction. With 2 of 3 members decreasing, 4 > 3 turns
        // the order and every interval round, leaving one decreasing; a tie of 2 in 4 changes
        // nothing.
        if (2 * nd > m) {
            std::reverse(members.begin(), members.end());
            for (auto& mb : members)
                mb.interval = QEL_Interval(mb.interval[1], mb.interval[0]);
        }
        for (auto& mb : members) {
            // The direction must be read before the next line erases it, as it decides whether
            // strip and curve are reverted to run along the chain.
            const bool down = mb.interval.isDecreasing();
            mb.interval = increasing(mb.interval);
            if (mb.curve.IsNull())
                continue;
            mb.curve->trim(mb.interval);
            if (down) {
                mb.strip->revert();
                mb.curve->revert();
                mb.interval.revert();
            }
        }

        Member out = members[0];
        if (m > 1) {
            // Has to come before the gaps are measured, because it moves strip ends and so changes
            // the gap the composite strip must bridge.
            fitEnds(members, m_gapTolerance);
            ListOfQEL_Strip_ptr strips;
            ListOfQEL_Curve2d_ptr curves;
            for (auto const& mb : members) {
                strips.Append(mb.strip);
                if (!mb.curve.IsNull())
                    curves.Append(mb.curve);
                out.adapt = out.adapt && mb.adapt;
                out.measured = out.measured && mb.measured;
                out.deficit = out.deficit || mb.deficit;
            }
            const double g3 = largestGap(members, [](Member const& a, Member const& b) {
                return a.strip->getPointAtEnd().DistSqr(b.strip->getPointAtStart());
            });
            const double g2 = largestGap(members, [](Member const& a, Member const& b) {
                if (a.curve.IsNull() || b.curve.IsNull())
                    return 0.0;
                return a.curve->getPointAtEnd().DistSqr(b.curve->getPointAtStart());
            });
            QEL_CompositeStrip_ptr chain;
            // The tolerance sits just above the largest gap, so that rounding does not break a
            // joint: a gap of 0.02 gives 0.02002.
            chain.Create(new QEL_CompositeStrip(strips, true, g3 * 1.001));
            out.strip = chain->getSegmentCount() == 1 ? chain->getSegment(0) : QEL_Strip_ptr(chain);
            QEL_CompositeCurve2d_ptr path;
            path.Create(new QEL_CompositeCurve2d(curves, true, g2 * 1.001));
            out.curve = path->getSegmentCount() == 1 ? path->getSegment(0) : QEL_Curve2d_ptr(path);
        }
        loop->alignStrips.Append(out.strip);
        loop->alignCurves.Append(out.curve);
        loop->adaptFlags.Append(out.adapt);
        loop->measuredFlags.Append(out.measured);
        loop->deficitFlags.Append(out.deficit);
        loop->sides.Append(side);
    }
}
