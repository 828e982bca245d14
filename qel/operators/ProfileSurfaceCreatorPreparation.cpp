/*
 * Prepares one surface piece for approximation by settling its knot vectors, links, closure and
 * span data in both directions. preparePiece drives the work: it trims and checks the piece, reads
 * its fit knots, and then lets the helpers fill the PieceState one after another. Direction 0
 * follows the rail and direction 1 the profile. Whether input knots are used is decided per run
 * for direction 0, through RunState, and per piece for direction 1; only directions without input
 * knots have their knots adapted.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/ProfileSurfaceCreator.h"
#include "qel/operators/detail/ProfileSurfaceRun.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

namespace {
constexpr double kClosedTolerance = 1.490116119385e-8;
constexpr double kKnotTolerance = 1.1920928955078125e-07;

QEL_ParamDirection dirOf(int d) { return static_cast<QEL_ParamDirection>(d); }

// Whether entry b matches entry a in span and control point counts and, on a's domain, in knots.
bool sameKnots(QEL_KnotVector const& a, QEL_KnotVector b, bool reverted)
{
    // b is a copy, so it can be reverted and moved without touching the caller's list. Vectors on
    // [0, 2] and [5, 9] are both compared on [0, 2].
    if (reverted && !b.revertKnotVector())
        return false;
    return a.getSpanCount() == b.getSpanCount() && a.getControlPointCount() == b.getControlPointCount() &&
           b.setDomain(a.getDomain()) && b.isEqual(a, kKnotTolerance);
}
} // namespace

bool QEL_ProfileSurfaceCreator::preparePiece(RunState& rs, PieceState& ps)
{
    QEL_ProfileSurface& piece = *ps.piece;
    // Trimming comes first because the profiles, fit knots, closure and domains read below must
    // describe the trimmed piece.
    if (rs.rangeDiffers)
        piece.trim(QEL_PARAM_U, m_railRange);
    if (!piece.isValid()) {
        addProgress(14);
        return false;
    }
    rs.approx.setInputSurface(QEL_Surface3d_ptr(ps.piece));
    piece.getProfiles(ps.profiles, ps.stations);
    QEL_Curve3d_ptr first;
    if (m_profileCurves.size() > 0 && ps.index < m_profileCurves[0].size())
        first = m_profileCurves[0][ps.index];
    // Compares pointers, not shapes: the piece counts as the reference piece only if it has one
    // profile and its chain is the very curve that init() stored.
    ps.referencePiece = ps.profiles.size() == 1 && first.operator->() == m_referenceProfile.operator->();
    for (int d = 0; d < 2; ++d) {
        ps.fit[d] = piece.getFitKnotVector(dirOf(d));
        ps.closed[d] = piece.isClosed(dirOf(d), kClosedTolerance);
    }

    ps.inPlane = false;
    if (rs.symmetric && m_profileCurves.size() == 1 && first.IsValid()) {
        QEL_ListOfDouble parameters;
        ListOfQEL_3dPoint points;
        QEL_ConstructionUtils::getDiscretization(first, parameters, points, nullptr, QEL_ConstructionUtils::MinSize,
                                                 0, 0);
        // One sample further from the symmetry plane than the tolerance is enough to reject the
        // profile; an empty sample list passes.
        ps.inPlane = std::all_of(points.Vector().begin(), points.Vector().end(), [&](QEL_3dPoint const& p) {
            return rs.symmetryPlane.getDistanceTo(p) <= m_railMaxDist;
        });
    }
    findInputKnotsV(rs, ps);

    for (int d = 0; d < 2; ++d) {
        ps.knots[d] = ps.fit[d];
        ps.domain[d] = ps.knots[d].getDomain();
        ps.tangents[d].RemoveAll(false);
    }
    // The links need ps.domain and the closure test needs ps.knots[0], both just set; adaptKnots
    // in turn reads ps.vLinks. The calls cannot change places.
    findLinksV(ps);
    findRailClosure(rs, ps);
    if (!rs.inputU.inUse && m_forceC1Approximation && ps.knots[0].getDegree() > 1) {
        ps.knots[0].setInnerContinuity(1);
        if (ps.c1Closed)
            ps.knots[0].cycleKnotVector(1);
    }
    if (!rs.inputU.inUse)
        adaptKnots(ps, 0);
    if (!ps.inputV.inUse)
        adaptKnots(ps, 1);
    for (int d = 0; d < 2; ++d) {
        // Compared last, once the knots are final. The rational form is kept only where the knots
        // still equal the fit knots.
        ps.same[d] = ps.knots[d] == ps.fit[d];
        ps.rational[d] = piece.isRational(dirOf(d)) && ps.same[d];
    }
    return true;
}

// Decides whether the knots of the input curves can serve along the profile. The lists in
// ps.inputV may hold entries even when inUse is false, so inUse has to be read first.
void QEL_ProfileSurfaceCreator::findInputKnotsV(RunState const& rs, PieceState& ps) const
{
    InputKnots& in = ps.inputV;
    in.inUse = false;
    if (!rs.candidate[1] || m_profilePieces.size() == 0 || ps.index >= m_profilePieces[0].size())
        return;
    ListOfQEL_Curve3d_ptr const& inputs = m_profilePieces[0][ps.index];
    if (!(inputs.size() == 1 || (m_splitAtLinks[1] && m_forceSplitting[1])))
        return;
    get_orig_data(ps.fit[1].getDomain(), inputs, in.knots, in.rational, in.weights);
    in.inUse = in.knots.size() > 0;
    if (!in.inUse || ps.profiles.size() <= 1)
        return;
    std::size_t spans = 0;
    for (std::size_t j = 0; j < in.knots.size(); ++j)
        spans += in.knots[j].getSpanCount();
    // With several profiles the inputs must account for the whole fit vector: inputs of 2 and 3
    // spans need a fit vector of 5.
    in.inUse = spans == ps.fit[1].getSpanCount();
    for (std::size_t k = 1; in.inUse && k < m_profilePieces.size(); ++k) {
        ListOfQEL_KnotVector others;
        QEL_ListOfBool rational;
        ListOfQEL_ListOfDouble weights;
        if (ps.index < m_profilePieces[k].size())
            get_orig_data(QEL_Interval(), m_profilePieces[k][ps.index], others, rational, weights);
        const std::size_t n = in.knots.size();
        // Another profile may list its curves in the same or in the opposite order. In the second
        // case its curve 0 is compared, with reverted knots, to the last of the n curves here. The
        // order must hold for the entire profile, and a different curve count rules out both.
        bool forwards = others.size() == n;
        bool backwards = forwards;
        for (std::size_t j = 0; (forwards || backwards) && j < n; ++j) {
            forwards = forwards && sameKnots(in.knots[j], others[j], false);
            backwards = backwards && sameKnots(in.knots[n - 1 - j], others[j], true);
        }
        in.inUse = forwards || backwards;
    }
}

void QEL_ProfileSurfaceCreator::findLinksV(PieceState& ps) const
{
    QEL_ListOfDouble& links = ps.vLinks;
    links.RemoveAll(false);
    QEL_Interval const& dv = ps.domain[1];
    // With a single profile the link parameters of the chain are used directly. With several, the
    // link points are projected onto the surface and their v values taken.
    if (ps.profiles.size() == 1) {
        if (ps.index < m_profileLinkParameters.size()) {
            for (double t : m_profileLinkParameters[ps.index].Vector()) {
                if (dv.contains(t, true))
                    links.Append(t);
            }
        }
        return;
    }
    const QEL_Surface3d_ptr surface(ps.piece);
    for (QEL_3dPoint const& p : m_profileLinks.Vector()) {
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        double dist = QEL_UNSET;
        QEL_DistUtils::closestPoint(p, surface, foot, &uv, &dist, nullptr);
        const double v = uv[1];
        // m_profileLinks mixes the points of all chains, so the distance test drops those that
        // belong to other pieces.
        if (!(dist < m_profileMaxDist) || !dv.contains(v, true))
            continue;
        if (std::any_of(links.Vector().begin(), links.Vector().end(),
                        [v](double w) { return std::fabs(w - v) < kKnotTolerance; }))
            continue;
        // Keeps the list ascending: 0.5 goes into 0.2, 0.7 at position 1.
        std::size_t at = links.size();
        while (at > 0 && !(links[at - 1] < v))
            --at;
        links.InsertAt(at, v);
    }
}

void QEL_ProfileSurfaceCreator::findRailClosure(RunState const& rs, PieceState& ps) const
{
    ps.g1Closed = false;
    ps.c1Closed = false;
    // A trimmed rail counts as open here, whatever the full rail does.
    if (rs.rangeDiffers || !m_railCurve->isClosed(m_railMaxDist) ||
        !ps.knots[0].isClampedKnotVector(QEL_CURVE_BOTH_ENDS))
        return;
    const QEL_3dVector a = m_railCurve->getVelocityAt(rs.railDomain.getMin(), QEL_LIMIT_FROM_ABOVE);
    const QEL_3dVector b = m_railCurve->getVelocityAt(rs.railDomain.getMax(), QEL_LIMIT_FROM_BELOW);
    const double la = a.Length();
    const double lb = b.Length();
    // A zero speed has no direction, and the product is a divisor below.
    if (!(la * lb > 0.0))
        return;
    const double c = (a * b) / (la * lb);
    ps.g1Closed = std::acos(std::max(-1.0, std::min(1.0, c))) <= m_railMaxAngle;
    // The ratio is tested both ways so that neither end is favoured. With a tolerance of 1.1,
    // speeds 10 and 10.5 pass, as 10 <= 11.55 and 10.5 <= 11; speeds 10 and 12 fail.
    ps.c1Closed = ps.g1Closed && la <= m_speedRatioTolerance * lb && lb <= m_speedRatioTolerance * la;
}

// Adapts the knots of direction d to the degree, segment and link settings, then records the span
// data and merge tolerance belonging to the result. ps.domain must be set, and for direction 1
// ps.vLinks as well.
void QEL_ProfileSurfaceCreator::adaptKnots(PieceState& ps, int d) const
{
    QEL_KnotVector& kv = ps.knots[d];
    if (m_ignoreInputKnots)
        kv = QEL_KnotVector(kv.getDegree(), ps.domain[d]);
    QEL_ListOfDouble links(d == 0 ? m_railLinkParameters : ps.vLinks);
    QEL_Curve3dApproxOperator::adaptKnotVector(kv, m_degree[d], m_segmentCount[d], m_maxNSegments[d], links, d == 0,
                                               m_g1Linkage, m_splitAtLinks[d], m_forceSplitting[d],
                                               m_avoidMultipleKnots[d], ps.tangents[d]);
    ps.spans[d].RemoveAll(false);
    ps.minSpan[d].RemoveAll(false);
    if (m_shortEdgeTolerance > 0.0 || m_addEquallySpacedKnots)
        kv.getSpanVector(ps.spans[d]);
    if (m_shortEdgeTolerance > 0.0 && ps.spans[d].size() > 1) {
        QEL_Interval const& other = ps.domain[1 - d];
        const std::size_t n = ps.spans[d].size() - 1;
        ps.minSpan[d].resize(n, DBL_MAX);
        // Each span is measured on three curves across the piece, at the start, middle and end of
        // the other direction, and the shortest length is kept: 0.4, 0.3 and 0.5 give 0.3. An
        // entry left at DBL_MAX was never measured.
        for (double at : {other.getMin(), other.getMid(), other.getMax()}) {
            QEL_Curve3d_ptr iso;
            iso.Create(new QEL_CurveOnSurface3d(dirOf(1 - d), at, QEL_Surface3d_ptr(ps.piece)));
            QEL_ListOfDouble lengths;
            QEL_MeasureUtils::evalArcLength(iso, ps.spans[d], lengths);
            if (lengths.size() != n + 1)
                continue;
            for (std::size_t j = 0; j < n; ++j) {
                // The lengths are running totals at the span borders, so 0, 2, 5 means spans of 2
                // and 3.
                const double l = std::fabs(lengths[j + 1] - lengths[j]);
                // Unmeasurable ends leave the span unbounded rather than short.
                if (!isUnset(lengths[j]) && !isUnset(lengths[j + 1]) && std::isfinite(l))
                    ps.minSpan[d][j] = std::min(ps.minSpan[d][j], l);
            }
        }
    }
    // 0.001 is the lower bound in both directions. Along the profile, with merging on, a tolerance
    // of 0.01 is taken as it is, while 0.0001 is raised to 0.001.
    ps.merge[d] = 0.001;
    if (d == 1 && m_knotMerging)
        ps.merge[d] = std::max(m_knotMergingTolerance, 0.001);
}
