/*
 * Turns two or more assembled rails into the surfaces that span the gaps between neighbouring
 * rails, then joins those surfaces along u. The working rails in m_trimmedCurves are first matched
 * in length, then limited, and after that either used piece by piece with their own knots or
 * fitted together on one knot vector. With exactly two rails, a profile curve can be placed
 * against a rail end before anything is built. Building fills m_result and notes in m_madeBy which
 * rail piece and slot a surface came from; the final split and join step reads that record.
 * Throughout, u runs along the rails and v from rail to rail.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/DuctSurfaceCreator.h"
#include "qel/operators/detail/DuctConstruction.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"
#include "qel/utils/NurbsSurfaceUtils.h"

namespace {

constexpr double CLOSED_TOLERANCE = 1.490116119385e-08;
constexpr double SPLIT_TOLERANCE = 1.1920928955078125e-07;

// QEL_UNSET needs its own test because it is a marker value that is compared with ==, not
// something isfinite() can be relied on to reject.
bool usable(double t)
{
    return std::isfinite(t) && t != QEL_UNSET;
}

// The parameter of the point of the curve closest to p (on its extension when asked); unset
// when there is none.
double closestParameter(QEL_3dPoint const& p, QEL_Curve3d_ptr const& curve, bool onExtension)
{
    QEL_3dPoint foot;
    double t = QEL_UNSET;
    if (onExtension)
        QEL_DistUtils::closestPointOnExtension(p, curve, foot, &t, nullptr);
    else
        QEL_DistUtils::closestPoint(p, curve, foot, &t, nullptr, nullptr);
    // Non-finite results are folded into QEL_UNSET, so callers need a single comparison to detect
    // failure.
    return usable(t) ? t : QEL_UNSET;
}

// Shortens the curve to the part of wanted inside its domain, then extends it out to wanted.
void adoptDomain(QEL_Curve3d_ptr& curve, QEL_Interval const& domain, QEL_Interval const& wanted)
{
    if (wanted.getMin() == domain.getMin() && wanted.getMax() == domain.getMax())
        return;
    // An empty or backward target, which can arise when both ends project to the same place,
    // leaves the curve as it is. The negated comparison also catches NaN.
    if (!(wanted.getMax() > wanted.getMin()))
        return;
    const QEL_Interval inner(std::max(wanted.getMin(), domain.getMin()), std::min(wanted.getMax(), domain.getMax()));
    if (inner.getMax() > inner.getMin() && (inner.getMin() != domain.getMin() || inner.getMax() != domain.getMax()))
        curve->trim(inner);
    if (wanted.getMin() < inner.getMin() || wanted.getMax() > inner.getMax())
        curve->extend(wanted);
}

// One way of laying the profile against the first two rails. The cost is the sum of the two
// distances between profile ends and rail ends, and the smallest cost wins. The member order
// matters, since chooseProfile() fills the struct by position.
struct Candidate {
    double cost;
    QEL_CurveSide side;
    bool reversed;
    std::size_t piece;
};

} // namespace

// Bundles the settings and the members that the surface builders work on. Surfaces made through it
// show up in m_result, which buildSurfaces() relies on when it counts them. It is called after
// chooseProfile(), so the v split parameters in m_splitParameters[1] are already set by then.
qel_detail::DuctConstruction QEL_DuctSurfaceCreator::construction(ListOfQEL_Curve3d_ptr const& profilePieces)
{
    return qel_detail::DuctConstruction{m_settings,         m_shared.avoidMultipleKnots, m_trimmedCurves,
                                        m_result,           m_maxDeviation,              m_deviationOnInput,
                                        m_deviationOnResult, m_splitParameters[1],       profilePieces};
}

// Walks the rails as neighbouring pairs, with separate modes for start and end. Pairs are handled
// in order, so a rail changed by one pair enters the next pair in its new shape, while rails
// before the current pair are not visited again.
void QEL_DuctSurfaceCreator::adoptLengths()
{
    const LengthAdoptionType start = m_settings.lengthAdoption[0];
    const LengthAdoptionType end = m_settings.lengthAdoption[1];
    if (start == KeepLength && end == KeepLength)
        return;
    for (std::size_t k = 1; k < m_trimmedCurves.size(); ++k) {
        QEL_Curve3d_ptr& A = m_trimmedCurves[k - 1];
        QEL_Curve3d_ptr& B = m_trimmedCurves[k];
        if (A.IsNull() || B.IsNull())
            continue;
        const QEL_Interval dA = A->getDomain();
        const QEL_Interval dB = B->getDomain();
        // New domain ends are collected here first and applied after both directions have been
        // measured, so the second direction still sees the unchanged curves.
        double nA[2] = {dA.getMin(), dA.getMax()};
        double nB[2] = {dB.getMin(), dB.getMax()};
        // One direction of the pair: mode 1 cuts the other curve, mode 2 extends this one.
        auto adopt = [&](QEL_Curve3d_ptr const& self, QEL_Curve3d_ptr const& other, double* mine, double* theirs) {
            // A closed curve has no real ends to project, so it neither cuts its neighbour nor
            // gets extended. Its open neighbour can still cut it.
            if (self->isClosed(CLOSED_TOLERANCE))
                return;
            const QEL_3dPoint ends[2] = {self->getPointAtStart(), self->getPointAtEnd()};
            const QEL_3dPoint otherEnds[2] = {other->getPointAtStart(), other->getPointAtEnd()};
            const LengthAdoptionType modes[2] = {start, end};
            for (int e = 0; e < 2; ++e) {
                if (modes[e] == CutToShorter) {
                    // The search stays on the other curve itself. If that curve is the shorter
                    // one, the closest point is typically its own end and nothing is cut.
                    const double t = closestParameter(ends[e], other, false);
                    if (t != QEL_UNSET)
                        theirs[e] = t;
                } else if (modes[e] == ExtendToLonger) {
                    const double t = closestParameter(otherEnds[e], self, true);
                    if (t != QEL_UNSET)
                        mine[e] = e == 0 ? std::min(mine[e], t) : std::max(mine[e], t);
                }
            }
        };
        adopt(A, B, nA, nB);
        adopt(B, A, nB, nA);
        adoptDomain(A, dA, QEL_Interval(nA[0], nA[1]));
        adoptDomain(B, dB, QEL_Interval(nB[0], nB[1]));
    }
}

// Cuts the rails to the limits or ranges in the settings, reverting a rail whose start lies behind
// its end, and records the used part as arc length fractions in m_resultRanges. It must follow
// adoptLengths(), because the fractions refer to the length after adoption.
void QEL_DuctSurfaceCreator::applyLimitsAndRanges()
{
    const double tol = m_settings.tolerance;
    for (std::size_t k = 0; k < m_trimmedCurves.size(); ++k) {
        QEL_Curve3d_ptr& curve = m_trimmedCurves[k];
        // The defaults stand for the whole curve and remain in place on the early exits below.
        m_resultRanges[0][k] = 0.0;
        m_resultRanges[1][k] = 1.0;
        if (curve.IsNull())
            continue;
        QEL_Interval D = curve->getDomain();
        // Both ends must be given for an index to count. When limit points and ranges are both
        // present, the limit points win.
        const bool limited = k < m_settings.inputLimits[0].size() && k < m_settings.inputLimits[1].size();
        const bool ranged = k < m_settings.inputRanges[0].size() && k < m_settings.inputRanges[1].size();
        if (!limited && !ranged)
            continue;
        double I[2] = {D.getMin(), D.getMax()};
        double r[2] = {0.0, 1.0};
        if (limited) {
            const QEL_3dPoint S = curve->getPointAtStart();
            const QEL_3dPoint F = curve->getPointAtEnd();
            for (int e = 0; e < 2; ++e) {
                const QEL_3dPoint& L = m_settings.inputLimits[e][k];
                // A limit within tolerance of a curve end takes the exact domain value. The
                // comparison before the trim then sees no difference and avoids cutting off a
                // sliver.
                if (L.Dist(S) <= tol)
                    I[e] = D.getMin();
                else if (L.Dist(F) <= tol)
                    I[e] = D.getMax();
                else {
                    const double t = closestParameter(L, curve, false);
                    // A failed projection falls back to the matching domain end, so that side
                    // stays uncut.
                    I[e] = t != QEL_UNSET ? t : (e == 0 ? D.getMin() : D.getMax());
                }
            }
        } else {
            // A non-finite range value is replaced by the index e itself, which gives 0 for the
            // start and 1 for the end.
            for (int e = 0; e < 2; ++e)
                r[e] = std::isfinite(m_settings.inputRanges[e][k]) ? m_settings.inputRanges[e][k] : double(e);
            if (r[0] > 0.0)
                I[0] = QEL_MeasureUtils::getParamOfRelArcLength(curve, r[0], nullptr,
                                                                QEL_MeasureUtils::default_arc_length_tol);
            if (r[1] < 1.0)
                I[1] = QEL_MeasureUtils::getParamOfRelArcLength(curve, r[1], nullptr,
                                                                QEL_MeasureUtils::default_arc_length_tol);
            if (!usable(I[0]) || !usable(I[1]))
                continue;
        }
        // Start behind end means the rail is wanted in the other direction. The sign changes match
        // a revert that maps t to -t: on [0, 10], limits at 8 and 2 become -8 and -2 on [-10, 0].
        // piecePath() reads m_limitReversed to walk the pieces the same way.
        if (I[0] > I[1]) {
            m_limitReversed[k] = curve->revert();
            D = curve->getDomain();
            I[0] = -I[0];
            I[1] = -I[1];
        }
        if (limited) {
            // The fractions have to be measured before the trim below, while the curve still has
            // its full length. For a straight, evenly parameterized rail on [-10, 0] with limits
            // -8 and -2, head covers 2 of 10 and used covers 8 of 10, giving 0.2 and 0.8.
            const double length = QEL_MeasureUtils::getArcLength(curve, nullptr);
            if (usable(length) && length > 0.0) {
                const QEL_Interval head(D.getMin(), std::min(I[0], I[1]));
                const QEL_Interval used(D.getMin(), std::max(I[0], I[1]));
                m_resultRanges[0][k] = head.getLength() > 0.0 ? QEL_MeasureUtils::getArcLength(curve, &head) / length : 0.0;
                m_resultRanges[1][k] = used.getLength() > 0.0 ? QEL_MeasureUtils::getArcLength(curve, &used) / length : 0.0;
            }
        } else {
            // Ranges are stored as given, so for a reverted rail the first value is larger than
            // the second.
            m_resultRanges[0][k] = r[0];
            m_resultRanges[1][k] = r[1];
        }
        if (I[1] > I[0] && (I[0] != D.getMin() || I[1] != D.getMax()))
            curve->trim(QEL_Interval(I[0], I[1]));
    }
}

// Decides whether the original pieces can serve as rails without refitting, and if so fills rails
// with one list of trimmed clones per rail. This requires the same number of pieces on every rail
// and matching knots at each piece index. On false, rails may be partly filled, and railsAndGaps()
// then ignores it and fits the curves instead.
bool QEL_DuctSurfaceCreator::piecePath(ListOfListOfQEL_Curve3d_ptr& rails) const
{
    Settings const& s = m_settings;
    // An explicit degree or segment setting for u asks for a new knot vector, which rules out
    // keeping the pieces' own.
    if (!s.originalParameterizationU || s.degreeU != 0 || s.segmentsU != 0 || s.maxSegmentsU != 0)
        return false;
    bool onePiece = true;
    for (std::size_t k = 0; k < m_pieces.size(); ++k)
        onePiece = onePiece && m_pieces[k].size() == 1;
    if (!((s.splitAtLinksU && s.forceSplittingU) || onePiece))
        return false;
    const std::size_t n = m_trimmedCurves.size();
    // onePiece is also true when m_pieces is empty, so the size has to be checked before indexing
    // by rail.
    if (m_pieces.size() < n)
        return false;
    rails.RemoveAll(true);
    for (std::size_t k = 0; k < n; ++k) {
        const QEL_Interval D = m_trimmedCurves[k]->getDomain();
        const bool reversed = k < m_limitReversed.size() && m_limitReversed[k];
        ListOfQEL_Curve3d_ptr const& pieces = m_pieces[k];
        ListOfQEL_Curve3d_ptr walk;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // A reverted rail is walked from its last piece to its first, with piece domains
            // reverted too, so that the pieces come in the direction of the trimmed curve and
            // compare with D in the same parameters.
            QEL_Curve3d_ptr const& piece = pieces[reversed ? pieces.size() - 1 - i : i];
            if (piece.IsNull())
                return false;
            QEL_Interval pd = piece->getDomain();
            if (reversed)
                pd.revert();
            auto take = [&](QEL_Interval const* range) {
                QEL_Curve3d_ptr c(piece->clone());
                if (c.IsNull())
                    return false;
                if (reversed)
                    c->revert();
                if (range && !c->trim(*range))
                    return false;
                walk.Append(c);
                return true;
            };
            bool stop = false;
            // Keeps the part of the piece that lies in D. With pieces [0, 4], [4, 10], [10, 12]
            // and D = [2, 11], the first is trimmed to [2, 4], the second is taken whole and the
            // third is trimmed to [10, 11], which ends the walk. A piece that misses D is passed
            // over.
            if (D.contains(pd)) {
                if (!take(nullptr))
                    return false;
            } else if (pd.contains(D)) {
                if (!take(&D))
                    return false;
                stop = true;
            } else if (pd.contains(D.getMin(), true)) {
                const QEL_Interval range(D.getMin(), pd.getMax());
                if (!take(&range))
                    return false;
            } else if (pd.contains(D.getMax(), true)) {
                const QEL_Interval range(pd.getMin(), D.getMax());
                if (!take(&range))
                    return false;
                stop = true;
            }
            if (stop)
                break;
        }
        if (walk.size() == 0)
            return false;
        for (std::size_t i = 0; i < walk.size(); ++i)
            if (!walk[i].IsAKindOf(QEL_NurbsCurve3d::ClassName()))
                return false;
        // adoptLengths() may have extended the rail beyond its original pieces. The outer pieces
        // are then extended to reach the ends of D.
        const QEL_Interval first = walk[0]->getDomain();
        if (first.getMin() > D.getMin() && !walk[0]->extend(QEL_Interval(D.getMin(), first.getMax())))
            return false;
        // Read after the extension above, because with a single piece the first and the last are
        // the same curve.
        const QEL_Interval last = walk[walk.size() - 1]->getDomain();
        if (last.getMax() < D.getMax() && !walk[walk.size() - 1]->extend(QEL_Interval(last.getMin(), D.getMax())))
            return false;
        if (k > 0 && walk.size() != rails[k - 1].size())
            return false;
        rails.Append(walk);
    }
    const std::size_t m = rails[0].size();
    for (std::size_t p = 0; p < m; ++p) {
        const QEL_NurbsCurve3d_ptr lead(rails[0][p]);
        // buildSurfaces() uses the first rail's knots for all rails at a piece index, so the
        // others must agree with them. The comparison is made on a copy scaled to the lead's
        // domain, which leaves the rail's own knots alone.
        QEL_KnotVector const& leadKnots = lead->getKnotVector();
        if (m > 1 && !(leadKnots.isClampedKnotVector(QEL_CURVE_START) && leadKnots.isClampedKnotVector(QEL_CURVE_END)))
            return false;
        for (std::size_t k = 1; k < n; ++k) {
            QEL_KnotVector other = QEL_NurbsCurve3d_ptr(rails[k][p])->getKnotVector();
            if (!other.setDomain(leadKnots.getDomain()) ||
                !other.isEqual(leadKnots, lead->getParameterSnapTolerance()))
                return false;
        }
    }
    return true;
}

// Clears the results of an earlier run, carries out the steps in order and returns true if at
// least one surface was made. A step that fails before buildSurfaces() leaves m_result empty.
bool QEL_DuctSurfaceCreator::run()
{
    m_progress.RemoveAll(true);
    m_result.RemoveAll(true);
    m_maxDeviation = 0.0;
    m_deviationOnInput = QEL_3dPoint::Unset;
    m_deviationOnResult = QEL_3dPoint::Unset;
    m_splitParameters[0].RemoveAll(true);
    m_splitParameters[1].RemoveAll(true);

    const std::size_t n = m_assembledCurves.size();
    if (n < 2) {
        m_progress.Append(2);
        return false;
    }
    bool withProfile = m_profileCurve.IsValid();
    // A closed profile is noted in m_progress in either case. With two rails it ends the run; with
    // more rails it is dropped and the run goes on.
    if (withProfile && m_profileCurve->isClosed(CLOSED_TOLERANCE)) {
        m_progress.Append(3);
        if (n == 2)
            return false;
        withProfile = false;
    }
    withProfile = withProfile && n == 2;

    // The steps below trim, extend and revert the curves of this list in place, and index it
    // without further null checks after the loop, hence the early exit.
    m_trimmedCurves = qel_detail::clonedList<QEL_Curve3d_ptr>(m_assembledCurves);
    for (std::size_t k = 0; k < n; ++k)
        if (m_trimmedCurves[k].IsNull())
            return false;
    m_limitReversed.RemoveAll(true);
    m_limitReversed.resize(n, false);
    m_resultRanges[0].RemoveAll(true);
    m_resultRanges[1].RemoveAll(true);
    m_resultRanges[0].resize(n, 0.0);
    m_resultRanges[1].resize(n, 1.0);
    adoptLengths();
    applyLimitsAndRanges();
    m_deviationOnInput = m_trimmedCurves[0]->getPointAtStart();
    m_deviationOnResult = m_deviationOnInput;

    RailNet rails;
    ListOfListOfQEL_Curve3d_ptr pieceRails;
    rails.piecePath = piecePath(pieceRails);

    const Settings& s = m_settings;
    // A v segment count or maximum of 1 or 2 turns closing off, even if closedTopology is set.
    const bool closedV = s.closedTopology && s.segmentsV != 1 && s.segmentsV != 2 && s.maxSegmentsV != 1 &&
                         s.maxSegmentsV != 2;
    rails.avoidV = m_shared.avoidMultipleKnots && (!closedV || s.allowNonClamped);
    // Closing adds one gap from the last rail back to the first: four rails give 4 gaps when
    // closed and 3 when open. Two rails have one gap in either case.
    rails.gaps = closedV && n > 2 ? n : n - 1;
    if (!railsAndGaps(rails, pieceRails))
        return false;

    ProfileChoice profile;
    if (withProfile && !chooseProfile(rails, profile))
        return false;
    buildSurfaces(rails, profile);
    splitAndJoin(rails);
    return m_result.size() > 0;
}

// Fills rails.steps, indexed as [rail][piece], and from it the closure flags and the gap distances
// that the builders use. Without the piece path each rail becomes a single fitted piece on
// rails.knotsU.
bool QEL_DuctSurfaceCreator::railsAndGaps(RailNet& rails, ListOfListOfQEL_Curve3d_ptr const& pieceRails)
{
    const std::size_t n = m_trimmedCurves.size();
    const double tol = m_settings.curveDistanceTolerance;
    const double angle = m_settings.curveAngleTolerance;
    rails.steps.RemoveAll(true);
    if (rails.piecePath) {
        rails.steps = pieceRails;
        rails.m = pieceRails[0].size();
        rails.closedU = true;
        rails.smoothClosure = true;
        for (std::size_t k = 0; k < n && rails.closedU; ++k) {
            QEL_Curve3d_ptr const& first = pieceRails[k][0];
            QEL_Curve3d_ptr const& last = pieceRails[k][rails.m - 1];
            // All rails must close within tolerance for closedU to hold, so the loop stops at the
            // first open one. Smooth closure also needs the start and end tangents to agree within
            // the angle tolerance on every rail.
            rails.closedU = first->getPointAtStart().Dist(last->getPointAtEnd()) <= tol;
            const QEL_3dVector a = first->getTangentAt(first->getDomain().getMin());
            const QEL_3dVector b = last->getTangentAt(last->getDomain().getMax());
            rails.smoothClosure = rails.smoothClosure && a.Angle(b) <= angle;
        }
        rails.smoothClosure = rails.smoothClosure && rails.closedU;
    } else {
        ListOfQEL_Curve3d_ptr fitted;
        approxCurvesSimultaneously(rails.knotsU, rails.closedU, fitted);
        // A rail that the fit left empty, or one off the common knot vector, builds nothing.
        if (fitted.size() != n)
            return false;
        for (std::size_t k = 0; k < n; ++k) {
            const QEL_NurbsCurve3d_ptr c(fitted[k]);
            if (c.IsNull() || !c->isValid() || c->getControlPointCount() != rails.knotsU.getControlPointCount())
                return false;
        }
        rails.m = 1;
        rails.steps.Append(ListOfQEL_Curve3d_ptr());
        rails.steps.RemoveAll(true);
        for (std::size_t k = 0; k < n; ++k) {
            ListOfQEL_Curve3d_ptr one;
            one.Append(fitted[k]);
            rails.steps.Append(one);
        }
        rails.smoothClosure = rails.closedU;
        for (std::size_t k = 0; k < n && rails.smoothClosure; ++k) {
            // The tangents are taken from the trimmed input curves, not from the fitted ones.
            QEL_Curve3d_ptr const& c = m_trimmedCurves[k];
            const QEL_Interval d = c->getDomain();
            rails.smoothClosure = c->getTangentAt(d.getMin()).Angle(c->getTangentAt(d.getMax())) <= angle;
        }
    }
    // Mean and smallest distance of corresponding control points per gap.
    rails.mean.RemoveAll(true);
    rails.least.RemoveAll(true);
    for (std::size_t j = 0; j < rails.gaps; ++j) {
        double sum = 0.0;
        double least = std::numeric_limits<double>::max();
        std::size_t count = 0;
        for (std::size_t p = 0; p < rails.m; ++p) {
            const QEL_NurbsCurve3d_ptr a(rails.steps[j][p]);
            // The modulo brings the closing gap back to rail 0.
            const QEL_NurbsCurve3d_ptr b(rails.steps[(j + 1) % n][p]);
            if (a.IsNull() || b.IsNull())
                return false;
            const std::size_t points = std::min(a->getControlPointCount(), b->getControlPointCount());
            // A later piece starts where the previous one ended, so its first control point is
            // skipped to avoid counting the shared point twice. Two pieces with 4 points each
            // contribute 4 + 3 = 7 distances.
            for (std::size_t c = p == 0 ? 0 : 1; c < points; ++c) {
                QEL_3dPoint x, y;
                a->getControlPoint(c, x);
                b->getControlPoint(c, y);
                const double dist = x.Dist(y);
                sum += dist;
                least = std::min(least, dist);
                ++count;
            }
        }
        rails.mean.Append(count > 0 ? sum / double(count) : QEL_UNSET);
        rails.least.Append(count > 0 ? least : QEL_UNSET);
    }
    return true;
}

// Adapts the profile to the v settings, then tries its placements against the first two rails and
// keeps the cheapest. On success out holds the curve, its knots, the rail side, the direction and
// the piece to start from.
bool QEL_DuctSurfaceCreator::chooseProfile(RailNet const& rails, ProfileChoice& out)
{
    // A profile of another kind than NURBS builds nothing.
    QEL_NurbsCurve3d_ptr Q(m_profileCurve);
    if (Q.IsNull() || !Q->isValid())
        return false;
    Settings const& s = m_settings;
    QEL_KnotVector knotsV = Q->getKnotVector();
    QEL_ListOfDouble links = m_profileLinkParameters;
    QEL_ListOfDouble linkKnots;
    QEL_Curve3dApproxOperator::adaptKnotVector(knotsV, s.degreeV, s.segmentsV, s.maxSegmentsV, links, false, false,
                                               s.splitAtLinksV, s.forceSplittingV, s.avoidMultipleKnotsV, linkKnots);
    if (s.splitAtLinksV)
        m_splitParameters[1] = linkKnots;
    // Changed knots call for a new fit of the profile. If that fit fails, the old curve is kept
    // together with its own knots, so Q and knotsV still belong together.
    if (knotsV != Q->getKnotVector()) {
        QEL_Curve3dApproxOperator approx;
        approx.setForceApproximation(false);
        approx.setCyclic(false);
        approx.setDeviationEvaluation(false);
        approx.setKnotVector(knotsV);
        approx.setSmoothingWeights(QEL_ApproxUtils::Weight(0.01, 0.0, 0.0));
        approx.setInputCurve(QEL_Curve3d_ptr(Q));
        approx.setDiscMethod(QEL_ApproxUtils::DiscretisationMethod(0), QEL_UNSET);
        const QEL_NurbsCurve3d_ptr fitted(approx.run() ? approx.getResult() : QEL_Curve3d_ptr());
        if (fitted.IsValid() && fitted->isValid())
            Q = fitted;
        else
            knotsV = Q->getKnotVector();
    }
    const QEL_3dPoint p0 = Q->getPointAtStart();
    const QEL_3dPoint p1 = Q->getPointAtEnd();
    const std::size_t m = rails.m;
    // On closed pieces every piece index is a candidate place; otherwise the two rail ends.
    const std::size_t places = rails.piecePath && rails.closedU ? m : 1;
    Candidate best{std::numeric_limits<double>::infinity(), QEL_CURVE_START, false, 0};
    bool found = false;
    for (std::size_t p = 0; p < places; ++p) {
        ListOfQEL_Curve3d_ptr const& r0 = rails.steps[0];
        ListOfQEL_Curve3d_ptr const& r1 = rails.steps[1];
        const std::size_t first = places > 1 ? p : 0;
        const std::size_t last = places > 1 ? p : m - 1;
        const QEL_3dPoint a0 = r0[first]->getPointAtStart();
        const QEL_3dPoint a1 = r0[last]->getPointAtEnd();
        const QEL_3dPoint b0 = r1[first]->getPointAtStart();
        const QEL_3dPoint b1 = r1[last]->getPointAtEnd();
        // The unreversed entries put the profile start on rail 0 and its end on rail 1. With rail
        // starts (0,0) and (0,5) and a profile from (0,5) to (0,0), the unreversed cost is 5 + 5 =
        // 10 and the reversed cost is 0, so the reversed entry wins.
        const Candidate candidates[4] = {
            {p1.Dist(b0) + p0.Dist(a0), QEL_CURVE_START, false, places > 1 ? p : 0},
            {p0.Dist(b0) + p1.Dist(a0), QEL_CURVE_START, true, places > 1 ? p : 0},
            {p1.Dist(b1) + p0.Dist(a1), QEL_CURVE_END, false, places > 1 ? p : m - 1},
            {p0.Dist(b1) + p1.Dist(a1), QEL_CURVE_END, true, places > 1 ? p : m - 1},
        };
        for (Candidate const& c : candidates) {
            // The strict comparison keeps the earlier candidate on a tie. found becomes true with
            // the first finite cost, so non-finite distances alone make the method fail.
            if (!found || c.cost < best.cost) {
                best = c;
                found = std::isfinite(c.cost) || found;
            }
        }
    }
    if (!found)
        return false;
    // Only the knots are reverted here. The curve is passed on in its own direction, and the
    // reversed flag tells the sweep about it.
    if (best.reversed)
        knotsV.revertKnotVector();
    out.curve = QEL_Curve3d_ptr(Q);
    out.knotsV = knotsV;
    out.side = best.side;
    out.reversed = best.reversed;
    out.startPiece = best.piece;
    return true;
}

// Handles one rail piece per step: gathers the control points and weights of all rails, picks a
// builder from the rail count and the v settings, and records the new surfaces in m_madeBy.
void QEL_DuctSurfaceCreator::buildSurfaces(RailNet const& rails, ProfileChoice& profile)
{
    const std::size_t n = m_trimmedCurves.size();
    const std::size_t m = rails.m;
    const std::size_t g = rails.gaps;
    Settings const& s = m_settings;
    // Working copy: rebuilt sweep pieces replace entries.
    ListOfQEL_Curve3d_ptr profilePieces = m_profilePieces;
    const qel_detail::DuctConstruction make = construction(m_profilePieces);
    m_madeBy.clear();
    for (std::size_t step = 0; step < m; ++step) {
        // Steps move from the start piece to its neighbour, wrapping around on closed rails. With
        // m = 4 and start piece 1, the order is 1, 2, 3, 0 going forward and 1, 0, 3, 2 for side
        // 1.
        const std::size_t q = profile.side == 1 ? (profile.startPiece + m - step % m) % m : (profile.startPiece + step) % m;
        const QEL_NurbsCurve3d_ptr lead(rails.steps[0][q]);
        const QEL_KnotVector knotsU = rails.piecePath ? lead->getKnotVector() : rails.knotsU;
        const std::size_t R = knotsU.getControlPointCount();
        bool rational = false;
        MatrixOfQEL_3dPoint P(R, n);
        QEL_MatrixOfDouble W(R, n);
        bool complete = true;
        for (std::size_t r = 0; r < n; ++r) {
            const QEL_NurbsCurve3d_ptr c(rails.steps[r][q]);
            // The matrices have one row per control point and one column per rail, so a rail with
            // a different point count cannot fill its column. The step is then skipped and adds no
            // surface.
            if (c.IsNull() || c->getControlPointCount() != R) {
                complete = false;
                break;
            }
            rational = rational || c->isRational();
            for (std::size_t i = 0; i < R; ++i) {
                c->getControlPoint(i, P(i, r));
                W(i, r) = c->getControlWeight(i);
            }
        }
        if (!complete)
            continue;
        QEL_MatrixOfDouble D(R, g);
        for (std::size_t i = 0; i < R; ++i)
            for (std::size_t j = 0; j < g; ++j)
                D(i, j) = P(i, j).Dist(P(i, (j + 1) % n));

        const std::size_t before = m_result.size();
        const bool crown = s.absoluteCrown != 0.0 || s.proportionalCrown != 0.0;
        // The order of these tests matters. With two rails, any crown setting takes precedence
        // over a profile. With more rails, the segment limits come before the degree: 5 gaps with
        // maxSegmentsV = 3 lead to singleCr() whatever the degree is.
        if (n == 2 && !crown && profile.curve.IsNull()) {
            make.singleC0(P, W, knotsU, rational, rails.mean);
        } else if (n == 2 && !crown) {
            // A surface can close on itself in u only if one piece covers the whole rail. With
            // several pieces, the closing seam is left to splitAndJoin().
            make.sweep(P, W, knotsU, profile.knotsV, rails.closedU && m == 1, rational, profile.reversed, profile.side,
                       profile.curve, profilePieces);
        } else if (n == 2) {
            make.crowned(P, W, knotsU, rails.closedU && m == 1, rational);
        } else if (!s.singleSurface) {
            make.perGap(P, W, knotsU, rational, rails.mean, D);
        } else if ((s.segmentsV != 0 && s.segmentsV < g) || (s.maxSegmentsV != 0 && s.maxSegmentsV < g) ||
                   (s.degreeV != 1 && rails.avoidV)) {
            make.singleCr(P, W, knotsU, rational, rails.least);
        } else if (s.degreeV == 1 || s.degreeV == 2) {
            make.singleC0(P, W, knotsU, rational, rails.mean);
        } else if (s.degreeV == 3 || s.degreeV == 4) {
            make.singleC1(P, W, knotsU, rational, rails.least, D);
        } else {
            make.singleC2(P, W, knotsU, rational, rails.least, D);
        }
        // The surfaces of this step in result order (the sweep from its end puts them in front).
        const std::size_t made = m_result.size() - before;
        for (std::size_t k = 0; k < made; ++k) {
            const std::size_t at = profile.side == 1 && n == 2 && profile.curve.IsValid() ? k : before + k;
            // The surface handle is stored, not its index, because a later sweep that inserts in
            // front would shift the indices. k is the slot that ties together surfaces of the same
            // place across steps.
            m_madeBy.push_back(Made{m_result[at], q, k});
        }
    }
}

// Collects the surfaces that follow one another along u into groups, after cutting them at the u
// split parameters where that applies, and connects neighbours within a group.
void QEL_DuctSurfaceCreator::splitAndJoin(RailNet const& rails)
{
    // Pieces of one surface in increasing u: keyed by the surface's place in its step.
    std::map<std::size_t, std::vector<std::pair<std::size_t, QEL_NurbsSurface3d_ptr>>> groups;
    if (!rails.piecePath && m_result.size() > 0 && m_splitParameters[0].size() > 0) {
        ListOfQEL_Surface3d_ptr split;
        for (std::size_t i = 0; i < m_result.size(); ++i) {
            QEL_NurbsSurface3d_ptr current(m_result[i]);
            if (current.IsNull()) {
                split.Append(m_result[i]);
                continue;
            }
            std::vector<QEL_NurbsSurface3d_ptr> uppers;
            // Cuts from the highest parameter down, so what remains is always the lower part. With
            // ascending parameters 0.3 and 0.6 on [0, 1], uppers receives [0.6, 1] and then [0.3,
            // 0.6], and current ends as [0, 0.3].
            for (std::size_t k = m_splitParameters[0].size(); k-- > 0;) {
                QEL_NurbsSurface3d_ptr lower, upper;
                lower.Create(new QEL_NurbsSurface3d());
                upper.Create(new QEL_NurbsSurface3d());
                if (!current->split(QEL_PARAM_U, m_splitParameters[0][k], *lower, *upper, SPLIT_TOLERANCE) ||
                    !lower->isValid() || !upper->isValid())
                    continue;
                uppers.push_back(upper);
                current = lower;
            }
            split.Append(QEL_Surface3d_ptr(current));
            groups[i].push_back({0, current});
            // Running backward through uppers restores increasing u. In the example with two cuts,
            // [0.3, 0.6] gets key 1 and [0.6, 1] gets key 2, after key 0 for the lowest part.
            for (std::size_t k = uppers.size(); k-- > 0;) {
                split.Append(QEL_Surface3d_ptr(uppers[k]));
                groups[i].push_back({uppers.size() - k, uppers[k]});
            }
        }
        m_result = split;
    } else {
        for (Made const& made : m_madeBy)
            groups[made.slot].push_back({made.piece, QEL_NurbsSurface3d_ptr(made.surface)});
    }
    for (auto& entry : groups) {
        auto& pieces = entry.second;
        // The steps may have started at any piece and run backward, so the pieces are put back
        // into rail order before neighbours are paired.
        std::sort(pieces.begin(), pieces.end(),
                  [](auto const& a, auto const& b) { return a.first < b.first; });
        const std::size_t count = pieces.size();
        // Closed rails add a pair that links the last piece to the first: three pieces give 3
        // pairs instead of 2. A single closed piece is paired with itself.
        const std::size_t pairs = rails.closedU ? count : (count > 0 ? count - 1 : 0);
        for (std::size_t j = 1; j <= pairs; ++j) {
            QEL_NurbsSurface3d_ptr& a = pieces[j - 1].second;
            QEL_NurbsSurface3d_ptr& b = pieces[j % count].second;
            if (a.IsNull() || b.IsNull())
                continue;
            const bool closing = j == count;
            // Tangent joining is dropped at the closing seam if the rails meet there at a corner,
            // since matching tangents would round it off. It also requires degree 3 or more in u
            // on both sides and a first surface that is clamped in v with at most one span;
            // otherwise the pair is joined with mode 0.
            const bool tangent = m_shared.tangencyMatching && !(closing && !rails.smoothClosure) &&
                                 a->isClamped(QEL_PARAM_V, QEL_CURVE_START) && a->isClamped(QEL_PARAM_V, QEL_CURVE_END) && a->getSpanCount(QEL_PARAM_V) <= 1 &&
                                 a->getDegree(QEL_PARAM_U) >= 3 && b->getDegree(QEL_PARAM_U) >= 3;
            QEL_NurbsSurfaceUtils::connectSurfaces(QEL_PARAM_U, a, b, tangent ? 1 : 0);
        }
    }
}
