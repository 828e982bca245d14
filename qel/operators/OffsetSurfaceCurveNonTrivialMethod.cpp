/*
 * Offsets a curve on a surface by fitting its exact offset piece by piece in the parameter plane
 * of the extra surface. runNonTrivialMethod classifies the corners, splits the domain where the
 * offset turns back, cuts loops, and fits one NURBS piece per remaining interval. A NonTrivialRun
 * then works on the pieces in a fixed order: join them into chains, close the seam, measure the
 * deviation, cut deferred tails and, for an open input, enlarge the ends. Its records and tail
 * cuts name pieces and chains by index, so chains may only be added at the end of the list while
 * these are in use.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "qel/curves/CompositeCurve.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Deviation.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/operators/OffsetSurfaceCurveCreator.h"
#include "qel/operators/detail/OffsetChainJoining.h"
#include "qel/operators/detail/OffsetCurveChains.h"
#include "qel/operators/detail/SurfaceOffsetCusps.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/OffsetSurfaceCurve.h"
#include "qel/topology/FaceLoop.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/CreationUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/NurbsCurveUtils.h"

namespace {

using namespace qel_detail::offsetchain;

// Appended to the progress list just before runNonTrivialMethod returns false; its other early
// returns add no code of their own.
enum Code { kNotNurbs = 3, kUncutLoop = 6 };

// Pi/6, or 30 degrees: the widest angle enlargeEnd accepts between the direction in which the
// curve leaves its end and the straight line to the border point.
constexpr double kMaxEnlargeAngle = 0.5235987755982989;

using Piece = ApproxPiece<QEL_NurbsCurve2d_ptr, QEL_3dPoint>;

// Tangents with a squared length of 1e-12 or less have no usable direction, so a joint with such a
// tangent counts as smooth rather than as a corner.
bool isCornerTurn(QEL_3dVector const& tL, QEL_3dVector const& tR, double angle)
{
    return tL.LengthSqr() > 1e-12 && tR.LengthSqr() > 1e-12 && !tL.isParallelWithSameOrientation(tR, angle);
}


bool isFinite(QEL_2dPoint const& p)
{
    // The unset marker is tested apart from finiteness, so a coordinate that was left unset is
    // rejected as well.
    return std::isfinite(p.x) && std::isfinite(p.y) && p.x != QEL_UNSET && p.y != QEL_UNSET;
}

// Guards the parameters reported by the intersection searches: they start as QEL_UNSET, and one
// that was not filled in must not reach a trim or an extension.
bool isParameter(double t)
{
    return std::isfinite(t) && t != QEL_UNSET;
}

// The end (or start) point and tangent of a parameter curve.
bool endOf(QEL_Curve2d_ptr const& curve, bool atEnd, QEL_2dPoint& p, QEL_2dVector& t)
{
    // The side of evaluation lies inside the domain at both ends. The tangent is the unscaled
    // derivative, so multiples of it can be used by the callers as steps in the curve's parameter.
    const QEL_Interval d = curve->getDomain();
    return curve->evalDeriv1At(atEnd ? d.getMax() : d.getMin(), p, t,
                               atEnd ? QEL_LIMIT_FROM_BELOW : QEL_LIMIT_FROM_ABOVE) &&
           isFinite(p);
}

} // namespace

// The joining of the pieces into chains in the parameter plane, the seam closing, the deviation
// and the end enlarging of one non-trivial run.
struct QEL_OffsetSurfaceCurveCreator::NonTrivialRun {
    // This and the other reference members refer to the creator and to locals of
    // runNonTrivialMethod, so a run must not outlive that call.
    QEL_OffsetSurfaceCurveCreator& c;
    QEL_ListOfDouble const& factors;
    int order;
    // Parallel to jointContinuity: the index found by jointIndex is valid in both lists.
    QEL_ListOfDouble const& joints;
    std::vector<int> const& jointContinuity;
    // Not only read: join removes a corner from it once the chain has been broken there.
    QEL_ListOfDouble& innerCorners;
    std::vector<DeviationRecord>& records;
    std::vector<TailCut>& tailCuts;

    // The chain still being built is not in this list. Its future index is chains.size(), which
    // join relies on when it writes records before finish has stored the chain.
    ListOfQEL_Curve2d_ptr chains;
    // The curve at the end of the open chain. With a composite input it is the last segment of
    // chain, otherwise it is the whole chain and pieces are merged into it.
    QEL_NurbsCurve2d_ptr R;
    // Valid only for a composite input; the other methods test its validity to tell the two ways
    // of building apart.
    QEL_CompositeCurve2d_ptr chain;
    // Whether the seam was closed by moving the ends of the chains there.
    bool seamJoined = false;

    qel_detail::OffsetCurveOptions const& o() const { return c.m_options; }

    // Compares exactly, so only an interval end that carries a joint's value unchanged is found.
    std::size_t jointIndex(double t) const
    {
        for (std::size_t k = 0; k < joints.size(); ++k)
            if (joints[k] == t)
                return k;
        // One past the last index means "not a joint"; callers compare the result with
        // joints.size().
        return joints.size();
    }

    void start(QEL_NurbsCurve2d_ptr const& first, bool isComposite)
    {
        R = first;
        chain = QEL_CompositeCurve2d_ptr();
        if (isComposite) {
            chain.Create(new QEL_CompositeCurve2d());
            chain->append(QEL_Curve2d_ptr(R), true, false, o().connectTolerance);
            // R is read back from the chain after an append, because join and connect change the
            // chain's end through R.
            R = QEL_NurbsCurve2d_ptr(chain->getSegmentAtEnd());
        }
    }

    void finish()
    {
        // A composite with a single segment is stored as that bare segment, so closeSeam and
        // cutTails treat it as a plain curve. A chain without segments adds nothing.
        if (chain.IsValid()) {
            if (chain->getSegmentCount() == 1)
                chains.Append(chain->getSegment(0));
            else if (chain->getSegmentCount() > 1)
                chains.Append(QEL_Curve2d_ptr(chain));
        } else if (R.IsValid()) {
            chains.Append(QEL_Curve2d_ptr(R));
        }
    }

    // N appended to the chain: merged into R, or as a segment of its own (separate).
    bool append(QEL_NurbsCurve2d_ptr const& N, bool separate)
    {
        const double tol = o().connectTolerance;
        // Without a composite there are no segments to keep apart, so separate has no effect here.
        if (!chain.IsValid())
            return mergeAtEnd(R, N, tol);
        if (!chain->append(QEL_Curve2d_ptr(N), !separate, false, tol))
            return false;
        R = QEL_NurbsCurve2d_ptr(chain->getSegmentAtEnd());
        // A last segment that is not a NURBS curve counts as a failure, since the next connection
        // needs R.
        return R.IsValid();
    }

    // The blend curve from the end of a to the start of b.
    QEL_NurbsCurve2d_ptr bridge(QEL_Curve2d_ptr const& a, QEL_Curve2d_ptr const& b) const
    {
        QEL_Curve2dPoint pa, pb;
        // As many derivatives are evaluated at both ends as the blend order asks for.
        const std::size_t depth = static_cast<std::size_t>(order);
        if (!a->evalCurvePointAt(a->getDomain().getMax(), pa, depth, QEL_LIMIT_FROM_BELOW) ||
            !b->evalCurvePointAt(b->getDomain().getMin(), pb, depth, QEL_LIMIT_FROM_BELOW))
            return QEL_NurbsCurve2d_ptr();
        // The derivatives of a at its end lead into the gap, while those of b at its start lead
        // away from it. Reverting pb makes both lead into the gap.
        pb.revert();
        QEL_Curve2d_ptr blend;
        if (!QEL_CreationUtils::createBlendCurve(pa, pb, factors, factors, blend))
            return QEL_NurbsCurve2d_ptr();
        // A blend of another curve type is converted; an invalid pointer tells the caller that
        // there is no blend.
        QEL_NurbsCurve2d_ptr nurbs(blend);
        if (!nurbs.IsValid() && blend.IsValid())
            nurbs = blend->getNurbsCurve(false);
        return nurbs;
    }

    void restart(QEL_NurbsCurve2d_ptr const& N, bool isComposite)
    {
        // The open chain has to be stored first, because start overwrites both R and chain.
        finish();
        start(N, isComposite);
    }

    // The pieces joined into chains. For a closed input the first and the last piece are recorded
    // for the seam closing; with a seam break they count only when the closing moves their ends.
    void join(std::vector<Piece> const& pieces, bool isComposite, bool closed, bool seamBreak)
    {
        // Needs at least one piece; the caller returns before this when no fit was accepted.
        start(pieces[0].fit, isComposite);
        // The parameter on the open chain where the latest piece begins. It has to be updated with
        // every append or restart, because the records use it to find the piece again when the
        // deviation is measured.
        double stretchStart = R->getDomain().getMin();
        if (closed)
            records.push_back({0, 0, R->getDomain(), seamBreak});
        for (std::size_t k = 1; k < pieces.size(); ++k) {
            QEL_NurbsCurve2d_ptr N = pieces[k].fit;
            QEL_Interval const& P = pieces[k - 1].interval;
            QEL_Interval const& Q = pieces[k].interval;
            // Neighbouring pieces need not touch: a removed loop or a failed fit leaves a gap.
            // Intervals 0 to 4 and 4 to 10 meet, 0 to 3 and 5 to 10 do not, and then no joint is
            // looked up.
            const bool meet = P.getMax() == Q.getMin();
            const std::size_t joint = meet ? jointIndex(P.getMax()) : joints.size();
            const bool atJoint = joint < joints.size();
            const std::size_t index = chains.size();
            // Read before the append, which changes R; this is where the next piece begins on the
            // chain if the append succeeds.
            const double before = R->getDomain().getMax();
            // At a joint whose continuity is to be kept, R and N are adjusted to each other before
            // N is appended as a segment of its own. Both pieces are recorded because both ends
            // have changed.
            if (o().keepContinuity && atJoint && jointContinuity[joint] >= 1) {
                QEL_NurbsCurveUtils::connectCurves(R, N, jointContinuity[joint]);
                records.push_back({k - 1, index, QEL_Interval(stretchStart, R->getDomain().getMax())});
                if (!append(N, true)) {
                    restart(N, isComposite);
                } else {
                    records.push_back({k, index, R->getDomain()});
                }
                stretchStart = R->getDomain().getMin();
                continue;
            }
            if (R->getPointAtEnd().Dist(N->getPointAtStart()) <= o().connectTolerance) {
                // The joint moves the ends of both pieces: both stretches are measured again.
                bool jointBetween = false;
                // A joint of the input inside the closed range between the two pieces keeps them
                // as separate segments. With P ending at 3 and Q starting at 5, a joint at 4
                // separates them, while a joint at 6 lets them merge.
                for (double j : joints.Vector())
                    jointBetween = jointBetween || (j >= P.getMax() && j <= Q.getMin());
                records.push_back({k - 1, index, QEL_Interval(stretchStart, before)});
                const bool appended = append(N, jointBetween);
                if (!appended)
                    restart(N, isComposite);
                stretchStart = appended ? before : R->getDomain().getMin();
                // After a restart, chains.size() has already grown by one, so the record names the
                // new chain; otherwise it still names the one N was appended to.
                records.push_back({k, chains.size(), QEL_Interval(stretchStart, R->getDomain().getMax())});
                continue;
            }
            // Only pieces that meet can be left apart here. Across a gap in the intervals the code
            // goes on to connect, even with tail connection switched off.
            if (meet && (!o().tailConnection || containsValue(innerCorners, P.getMax()))) {
                restart(N, isComposite);
                if (containsValue(innerCorners, P.getMax())) {
                    innerCorners.RemoveValue(P.getMax());
                    // restart has stored the previous chain, so it is the last in the list and the
                    // new one will follow it. If that makes two stored chains, the pair is 1 and
                    // 2: the end of chain 1 is cut against the start of chain 2.
                    if (o().tailCutting)
                        tailCuts.push_back({chains.size() - 1, chains.size()});
                }
                stretchStart = R->getDomain().getMin();
                continue;
            }
            connect(N, Q.getMin(), isComposite, stretchStart);
        }
        if (closed)
            records.push_back({pieces.size() - 1, chains.size(), QEL_Interval(stretchStart, R->getDomain().getMax()),
                               seamBreak});
        finish();
    }

    // Closes the gap from R to N: by extending both to the meeting of their continuations (an
    // extension is appended without a further connection), or by a blend curve.
    void connect(QEL_NurbsCurve2d_ptr& N, double startOfQ, bool isComposite, double& stretchStart)
    {
        QEL_2dPoint pR, pN;
        QEL_2dVector tR, tN;
        // Without a usable point and tangent at both ends nothing can be connected, so N opens a
        // new chain.
        if (!endOf(QEL_Curve2d_ptr(R), true, pR, tR) || !endOf(QEL_Curve2d_ptr(N), false, pN, tN)) {
            restart(N, isComposite);
            stretchStart = R->getDomain().getMin();
            return;
        }
        double s = 0, t = 0;
        const bool meet = tangentLinesMeet(pR, tR, pN, tN, s, t);
        // s is a parameter step from the start of N and t one from the end of R. With s negative
        // and t positive the tangent lines meet ahead of both ends, so extending the curves can
        // close the gap.
        if (o().extrapolation && meet && s < 0 && t > 0) {
            const QEL_Interval dN = N->getDomain(), dR = R->getDomain();
            // The ranges reach just as far as the tangent lines suggest. For N on 5 to 9, R on 0
            // to 4, s = -1 and t = 0.5 they are 4 to 9 and 0 to 4.5, and the search starts at 4
            // and 4.5.
            QEL_Interval rangeN(dN.getMin() + s, dN.getMax()), rangeR(dR.getMin(), dR.getMax() + t);
            QEL_2dPoint point;
            double uN = QEL_UNSET, uR = QEL_UNSET;
            const QEL_Curve2d_ptr curveN(N), curveR(R);
            if (QEL_DistUtils::intersectionPointOnExtension(curveN, curveR, dN.getMin() + s, dR.getMax() + t, rangeN,
                                                            rangeR, point, &uN, &uR) &&
                isParameter(uN) && isParameter(uR) && uN < dN.getMax() && uR > dR.getMin()) {
                // Extending and trimming is done on copies, so that a failure on one side leaves
                // both R and N as they were.
                QEL_NurbsCurve2d extendedN(*N), extendedR(*R);
                // The meeting point may lie before the start of N or inside its domain; the first
                // case lengthens the curve, the second shortens it.
                const bool okN = uN < dN.getMin() ? extendedN.extend(QEL_Interval(uN, dN.getMax()))
                                                  : extendedN.trim(QEL_Interval(uN, dN.getMax()));
                const bool okR = uR > dR.getMax() ? extendedR.extend(QEL_Interval(dR.getMin(), uR))
                                                  : extendedR.trim(QEL_Interval(dR.getMin(), uR));
                if (okN && okR) {
                    *R = extendedR;
                    // N gets a new curve instead of being changed in place, unlike R, which is the
                    // end of the open chain.
                    N.Create(new QEL_NurbsCurve2d(extendedN));
                    const double end = R->getDomain().getMax();
                    if (!append(N, jointIndex(startOfQ) < joints.size()))
                        restart(N, isComposite);
                    else
                        stretchStart = end;
                    return;
                }
            }
            // A failed extrapolation is not replaced by a blend: the chain ends here and N opens
            // the next one.
            restart(N, isComposite);
            stretchStart = R->getDomain().getMin();
            return;
        }
        // Reached when extrapolation is off or the tangent lines do not meet ahead of both ends.
        const QEL_NurbsCurve2d_ptr blend = bridge(QEL_Curve2d_ptr(R), QEL_Curve2d_ptr(N));
        if (!blend.IsValid() || !append(blend, true)) {
            restart(N, isComposite);
            stretchStart = R->getDomain().getMin();
            return;
        }
        // Read after the blend was appended, so the stretch measured for N leaves the blend out.
        // If N itself cannot be appended, the blend stays at the end of the stored chain.
        const double end = R->getDomain().getMax();
        if (!append(N, true)) {
            restart(N, isComposite);
            stretchStart = R->getDomain().getMin();
        } else {
            stretchStart = end;
        }
    }

    // The seam of a closed input.
    void closeSeam(bool seamBreak, bool seamInner, int seamContinuity)
    {
        if (chains.size() == 0)
            return;
        // With a single chain L and F are the same curve, whose two ends meet at the seam.
        QEL_Curve2d_ptr L = chains[chains.size() - 1];
        QEL_Curve2d_ptr F = chains[0];
        if (o().keepContinuity && seamContinuity >= 1) {
            QEL_NurbsCurveUtils::connectCurves(L, F, seamContinuity);
            seamJoined = true;
            return;
        }
        // At a smooth seam only the positions of the two ends are brought together, hence order 0.
        if (!seamBreak) {
            QEL_NurbsCurveUtils::connectCurves(L, F, 0);
            seamJoined = true;
            return;
        }
        // For composite chains only the segments at the seam are worked on; the rest of the chain
        // is left alone.
        const QEL_CompositeCurve2d_ptr chainL(L), chainF(F);
        QEL_NurbsCurve2d_ptr last(chainL.IsValid() ? chainL->getSegmentAtEnd() : L);
        QEL_NurbsCurve2d_ptr first(chainF.IsValid() ? chainF->getSegmentAtStart() : F);
        if (!last.IsValid() || !first.IsValid())
            return;
        QEL_2dPoint pL, pF;
        QEL_2dVector tL, tF;
        if (!endOf(QEL_Curve2d_ptr(last), true, pL, tL) || !endOf(QEL_Curve2d_ptr(first), false, pF, tF))
            return;
        if (pL.Dist(pF) <= o().connectTolerance) {
            QEL_NurbsCurveUtils::connectCurves(last, first, 0);
            seamJoined = true;
            return;
        }
        const QEL_Interval dF = first->getDomain(), dL = last->getDomain();
        const QEL_Curve2d_ptr curveF(first), curveL(last);
        // Cuts both curves at their crossing and joins them there. A single curve that closes on
        // itself is trimmed once, to the range from uF to uL, which must not be empty. Two curves
        // lose the start of first and the end of last.
        auto trimBoth = [&](double uF, double uL) {
            if (last == first) {
                if (!(uF < uL) || !last->trim(QEL_Interval(uF, uL)))
                    return false;
            } else if (!(uF < dF.getMax() && uL > dL.getMin()) || !first->trim(QEL_Interval(uF, dF.getMax())) ||
                       !last->trim(QEL_Interval(dL.getMin(), uL))) {
                return false;
            }
            QEL_NurbsCurveUtils::connectCurves(last, first, 0);
            return true;
        };
        QEL_2dPoint point;
        double uF = QEL_UNSET, uL = QEL_UNSET;
        if (o().tailCutting && seamInner) {
            QEL_Interval rF = dF, rL = dL;
            // The search starts a tenth of the domain away from the seam on either side: at 1 and
            // 9 when both domains run from 0 to 10. If no crossing is found or the trim fails, the
            // pair is left to cutTails, with the last chain cut against chain 0.
            if (!(QEL_DistUtils::intersectionPoint(curveF, curveL, dF.getValueAtBarycentricCoordinate(0.1),
                                                   dL.getValueAtBarycentricCoordinate(0.9), rF, rL, point, &uF, &uL) &&
                  isParameter(uF) && isParameter(uL) && trimBoth(uF, uL)))
                tailCuts.push_back({chains.size() - 1, 0});
            return;
        }
        // An inner corner without tail cutting stays open, as does any broken seam without tail
        // connection.
        if (!o().tailConnection || seamInner)
            return;
        double s = 0, t = 0;
        const bool meet = tangentLinesMeet(pL, tL, pF, tF, s, t);
        // Here s belongs to first and t to last. A positive s and a negative t put the meeting
        // inside both curves, so they overlap and are trimmed, not extended.
        if (meet && s > 0 && t < 0) {
            QEL_Interval rF = dF, rL = dL;
            if (QEL_DistUtils::intersectionPoint(curveF, curveL, dF.getMin() + s, dL.getMax() + t, rF, rL, point, &uF,
                                                 &uL) &&
                isParameter(uF) && isParameter(uL))
                trimBoth(uF, uL);
            return;
        }
        if (o().extrapolation && meet && s < 0 && t > 0) {
            // min and max keep the curves from being shortened by the extension. A curve that is
            // both first and last is not extended, and its seam stays open.
            QEL_Interval rF(dF.getMin() + s, dF.getMax()), rL(dL.getMin(), dL.getMax() + t);
            if (QEL_DistUtils::intersectionPointOnExtension(curveF, curveL, dF.getMin() + s, dL.getMax() + t, rF, rL,
                                                            point, &uF, &uL) &&
                isParameter(uF) && isParameter(uL) && last != first &&
                first->extend(QEL_Interval(std::min(uF, dF.getMin()), dF.getMax())) &&
                last->extend(QEL_Interval(dL.getMin(), std::max(uL, dL.getMax()))))
                QEL_NurbsCurveUtils::connectCurves(last, first, 0);
            return;
        }
        const QEL_NurbsCurve2d_ptr blend = bridge(curveL, curveF);
        if (!blend.IsValid())
            return;
        // The blend is added to the end of the last chain only; the first chain keeps its start.
        if (chainL.IsValid())
            chainL->append(QEL_Curve2d_ptr(blend), false, false, o().connectTolerance);
        else
            last->append(blend, false, o().connectTolerance);
    }

    // The pieces whose ends a connection changed, measured again against their exact offsets.
    void measure(std::vector<Piece>& pieces, std::vector<QEL_CurveOnSurface3d_ptr> const& bases)
    {
        dropRepeatedRecords(records);
        for (DeviationRecord const& r : records) {
            QEL_Interval range2;
            // Seam records count only when the closing moved the ends. r.within also supplies
            // range2, the part of the chain to compare with the piece's interval.
            if (r.interval >= pieces.size() || r.result >= chains.size() || (r.seam && !seamJoined) ||
                !r.within(chains[r.result]->getDomain(), range2))
                continue;
            Piece& piece = pieces[r.interval];
            // bases runs parallel to pieces, so the same index yields the input piece whose exact
            // offset the fit was made for.
            const QEL_Curve3d_ptr exact(c.exactOffset(QEL_SurfaceCurve_ptr(bases[r.interval])));
            const QEL_Curve3d_ptr result(onSurface(chains[r.result], c.m_extraSurface));
            QEL_3dPoint onExact, onResult;
            double t1 = QEL_UNSET, t2 = QEL_UNSET;
            const QEL_Interval range1 = piece.interval;
            double deviation = QEL_DistUtils::evalMaxDist(exact, result, &onExact, &onResult, &t1, &t2, &range1, &range2);
            // The ends of a stretch, where the joints moved it, count too.
            const StretchDeviation ends = stretchDeviation(exact, range1, result, range2, kStretchSamples, deviation);
            if (ends.distance != QEL_UNSET && (deviation == QEL_UNSET || !std::isfinite(deviation) || ends.distance > deviation)) {
                deviation = ends.distance;
                onExact = ends.onExact;
                onResult = ends.onResult;
            }
            // An unusable measurement leaves the deviation from the fitting in place.
            if (std::isfinite(deviation) && deviation != QEL_UNSET && deviation >= 0) {
                piece.deviation = deviation;
                piece.onResult = onResult;
                piece.onOffset = onExact;
            }
        }
        // The first piece with a deviation replaces whatever the creator held before; later ones
        // only when larger. Deviations of 0.002, 0.001 and 0.004 store 0.002 and then 0.004.
        bool any = false;
        for (Piece const& piece : pieces)
            if (piece.deviation != QEL_UNSET && (!any || piece.deviation > c.m_resultDeviation)) {
                c.setDeviation(piece.deviation, piece.onResult, piece.onOffset);
                any = true;
            }
    }

    // Deferred tail cuts on the chains, each segment cut against clones.
    void cutTails()
    {
        // Lists a chain as its segments, paired with their domains; a chain that is not composite
        // counts as its own single segment.
        auto imagesOf = [](QEL_Curve2d_ptr const& chain) {
            std::vector<std::pair<QEL_Curve2d_ptr, QEL_Interval>> out;
            const QEL_CompositeCurve2d_ptr composite(chain);
            const std::size_t n = composite.IsValid() ? composite->getSegmentCount() : 1;
            for (std::size_t k = 0; k < n; ++k) {
                const QEL_Curve2d_ptr segment = composite.IsValid() ? composite->getSegment(k) : chain;
                QEL_Curve2d_ptr copy(segment->clone());
                if (copy.IsValid())
                    out.emplace_back(copy, segment->getDomain());
            }
            return out;
        };
        cutDeferredTails(chains, tailCuts, o().connectTolerance, imagesOf);
    }

    // The ends of an open result run on to the border of the input surface's domain.
    void enlarge(QEL_Surface3d_ptr const& surface)
    {
        if (chains.size() == 0)
            return;
        // The borders come from the input's surface, although the chains are evaluated on the
        // extra surface; the two are intersected directly in the parameter plane.
        ListOfQEL_Curve2d_ptr borders;
        if (!QEL_FaceLoop::getTrivialOuterLoopTrimCurves(surface, borders))
            return;
        enlargeEnd(chains[0], false, c.m_enlargeStart, c.m_enlargeStartLimited, borders);
        // With one chain this is the same curve as above, so the second call starts from the
        // domain the first one left.
        enlargeEnd(chains[chains.size() - 1], true, c.m_enlargeEnd, c.m_enlargeEndLimited, borders);
    }

    void enlargeEnd(QEL_Curve2d_ptr const& K, bool atEnd, bool enlargeFlag, bool limited,
                    ListOfQEL_Curve2d_ptr const& borders)
    {
        QEL_Surface3d_ptr const& extra = c.m_extraSurface;
        const QEL_Interval D0 = K->getDomain();
        const double e = atEnd ? D0.getMax() : D0.getMin();
        QEL_2dPoint uv;
        QEL_2dVector duv;
        QEL_3dPoint X;
        QEL_3dVector su, sv;
        if (!K->evalDeriv1At(e, uv, duv, QEL_LIMIT_FROM_BELOW) || !isFinite(uv) ||
            !extra->evalDeriv1At(uv.x, uv.y, X, su, sv))
            return;
        // The chain rule turns the parameter-plane derivative into a model-space one, and the sign
        // makes it point out of the curve at either end.
        const QEL_3dVector Xd = (atEnd ? 1.0 : -1.0) * (duv.x * su + duv.y * sv);
        const double length = D0.getLength();
        const double speed = Xd.Length();
        // A trial extension in parameter units. With the flag it is one and a half times the
        // curve's length; without it, a step of about the connect tolerance in space: a tolerance
        // of 0.001 at speed 2 gives 0.0005. A vanishing speed would make that division useless, so
        // a fraction of the domain is used instead.
        const double lambda = enlargeFlag ? 1.5 * length
                              : speed > 1e-12 ? o().connectTolerance / speed
                                              : 1e-05 * length;
        if (!std::isfinite(lambda) || !(lambda > 0))
            return;
        const QEL_Interval extended = atEnd ? QEL_Interval(D0.getMin(), D0.getMax() + lambda)
                                            : QEL_Interval(D0.getMin() - lambda, D0.getMax());
        if (!K->extend(extended)) {
            K->trim(D0);
            return;
        }
        const double ePrime = atEnd ? K->getDomain().getMax() : K->getDomain().getMin();
        const double snap = K->getParameterSnapTolerance();
        // Starts at the far end of the trial extension and moves towards the old end, so the
        // nearest border crossing wins. With e = 10, an extended end at 25 and crossings at 18 and
        // 14, it ends at 14.
        double candidate = ePrime;
        bool onBorder = false;
        QEL_3dPoint borderPoint;
        for (std::size_t b = 0; b < borders.size() && !onBorder; ++b) {
            ListOfQEL_2dPoint points;
            QEL_ListOfDouble onK, onBorderT;
            QEL_DistUtils::intersectionPoints(K, borders[b], points, &onK, &onBorderT);
            for (std::size_t i = 0; i < onK.size() && i < points.size(); ++i) {
                const double p = onK[i];
                if (!isParameter(p))
                    continue;
                const bool better = atEnd ? (p > e && p < candidate) : (p < e && p > candidate);
                if (better) {
                    candidate = p;
                    borderPoint = extra->getPointAt(points[i].x, points[i].y);
                } else if (std::fabs(p - e) <= snap) {
                    // The old end already lies on a border, so there is nothing to enlarge and
                    // both loops stop.
                    candidate = e;
                    onBorder = true;
                    break;
                }
            }
        }
        // A candidate still at the extended end means no border was crossed, and borderPoint was
        // not set; it must not be used in that case.
        bool accept = !onBorder && candidate != e && candidate != ePrime && std::fabs(candidate - ePrime) > snap;
        if (accept) {
            // At the start v points back into the curve and is negated in the angle test, so at
            // both ends Xd is compared with the direction from the old end to the border.
            const QEL_3dVector v = atEnd ? borderPoint - X : X - borderPoint;
            accept = v.Length() > o().connectTolerance && Xd.Angle(atEnd ? v : -v) <= kMaxEnlargeAngle;
            // A limited enlargement must bridge less than a third of the offset distance: with an
            // offset of 6 or -6, less than 2.
            if (accept && limited) {
                QEL_2dPoint a, b;
                accept = K->evalPointAt(candidate, a, QEL_LIMIT_FROM_BELOW) &&
                         K->evalPointAt(e, b, QEL_LIMIT_FROM_BELOW) &&
                         extra->getPointAt(a.x, a.y).Dist(extra->getPointAt(b.x, b.y)) <
                             std::fabs(o().offset) / 3;
            }
        }
        // The trial extension is taken back either way, to the accepted border crossing or to the
        // original domain.
        if (accept)
            K->trim(atEnd ? QEL_Interval(D0.getMin(), candidate) : QEL_Interval(candidate, D0.getMax()));
        else
            K->trim(D0);
    }
};

bool QEL_OffsetSurfaceCurveCreator::runNonTrivialMethod()
{
    qel_detail::OffsetCurveOptions const& o = m_options;
    const QEL_CurveOnSurface3d_ptr S(m_surfaceCurve);
    if (!S.IsValid() || !S->getParameterCurve().IsValid() || !S->getParameterCurve()->isNurbsLike()) {
        m_progress.Append(kNotNurbs);
        return false;
    }
    const double d = o.offset;
    const QEL_Curve2d_ptr C = S->getParameterCurve();
    const QEL_Surface3d_ptr surface = S->getSurface();
    const QEL_Interval D = C->getDomain();
    const bool closed = C->isClosed(o.connectTolerance);
    const QEL_CompositeCurve2d_ptr composite(C);
    const bool isComposite = composite.IsValid();
    QEL_ListOfDouble joints;
    std::vector<int> jointContinuity;
    // Stays below the threshold of 1 tested in closeSeam unless measureJoints finds a continuity
    // at the seam.
    int seamContinuity = -1;
    qel_detail::measureJoints<QEL_Curve2dPoint, QEL_CompositeCurve2d_ptr>(C, o, closed, joints, jointContinuity, seamContinuity);

    // Corners in model space, classified by the surface normal.
    auto normalAt = [&](double t) {
        const QEL_2dPoint uv = S->getSurfaceParameterAt(t, QEL_LIMIT_FROM_BELOW);
        return surface->getNormalAt(uv.x, uv.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    };
    QEL_ListOfDouble candidates, corners, innerCorners, curvatureBreaks;
    S->getInnerDiscontinuities(candidates, 1, false, true);
    S->getInnerDiscontinuities(curvatureBreaks, 2, false, true);
    for (double t : candidates.Vector()) {
        const QEL_3dVector tL = S->getTangentAt(t, QEL_LIMIT_FROM_BELOW);
        const QEL_3dVector tR = S->getTangentAt(t, QEL_LIMIT_FROM_ABOVE);
        if (!isCornerTurn(tL, tR, o.maxAngleTolerance))
            continue;
        corners.Append(t);
        // The sign combines the turn of the curve about the normal with the side of the offset.
        // Tangents (1,0,0) and (0,1,0) with normal (0,0,1) have triple product 1, so the corner is
        // inner for d = 2 and not for d = -2.
        if (TripleProduct(tL, tR, normalAt(t)) * d > 0)
            innerCorners.Append(t);
    }
    // An open input counts as broken at the seam from the start; only a closed one has its end
    // tangents compared.
    bool seamBreak = !closed, seamInner = false;
    if (closed) {
        const QEL_3dVector tL = S->getTangentAt(D.getMax(), QEL_LIMIT_FROM_BELOW);
        const QEL_3dVector tR = S->getTangentAt(D.getMin(), QEL_LIMIT_FROM_ABOVE);
        seamBreak = isCornerTurn(tL, tR, o.maxAngleTolerance);
        seamInner = seamBreak && TripleProduct(tL, tR, normalAt(D.getMin())) * d > 0;
    }

    // The exact offset and the samples.
    const QEL_SurfaceCurve_ptr E = exactOffset(m_surfaceCurve);
    if (!E->isValid())
        return false;
    const double eps = std::fabs(d) * 1e-05;
    QEL_ListOfDouble sampled;
    QEL_ConstructionUtils::getDiscretePar(QEL_Curve3d_ptr(m_surfaceCurve), sampled, nullptr, 100, 3, 0);
    if (sampled.size() < 2)
        return false;
    std::vector<double> samples(sampled.Vector().begin(), sampled.Vector().end());
    // One twentieth of the mean sample spacing: 101 samples from 0 to 10 give 0.005.
    const double h = (samples.back() - samples.front()) * 0.05 / static_cast<double>(samples.size() - 1);
    // Corners and curvature breaks are merged into the samples before the search for splits, which
    // takes both lists as well.
    mergeSamples(samples, corners, h);
    mergeSamples(samples, curvatureBreaks, h);

    const qel_detail::SurfaceOffsetCusps cusp(*S, *E);
    auto forward = [&cusp](double u) { return cusp.forward(u); };
    const double snap = S->getParameterSnapTolerance();
    QEL_ListOfDouble splits;
    if (!findSplits(cusp, samples, corners, curvatureBreaks, eps, snap, splits))
        return false;
    IntervalList intervals;
    if (!forwardIntervals(splits, corners, forward, intervals))
        return false;
    const int order = blendOrder(o.blendContinuity, o.fixDegree);
    const QEL_ListOfDouble factors = unitBlendFactors(order);

    std::vector<DeviationRecord> records;
    std::vector<TailCut> tailCuts;
    std::vector<Piece> pieces;
    std::vector<QEL_CurveOnSurface3d_ptr> bases;
    // pieces and bases grow together or not at all, which keeps their indices equal. A failed fit
    // drops its interval, and join then sees neighbours that do not meet.
    auto approximate = [&](QEL_CurveOnSurface3d_ptr const& piece, QEL_Interval const& interval) {
        Piece p;
        p.interval = interval;
        if (piece.IsValid() && approxCurve(piece, p.fit, p.deviation, p.onResult, p.onOffset)) {
            pieces.push_back(p);
            bases.push_back(piece);
        }
    };
    // The fitting needs a NURBS parameter curve. One that cannot be converted yields an invalid
    // pointer, which approximate skips.
    auto nurbsPiece = [&](QEL_CurveOnSurface3d_ptr const& curve) {
        if (QEL_NurbsCurve2d_ptr(curve->getParameterCurve()).IsValid())
            return curve;
        const QEL_NurbsCurve2d_ptr nurbs = curve->getParameterCurve()->getNurbsCurve(false);
        return nurbs.IsValid() ? QEL_CurveOnSurface3d_ptr(onSurface(QEL_Curve2d_ptr(nurbs), surface))
                               : QEL_CurveOnSurface3d_ptr();
    };

    // The whole domain in one interval and at most one segment: there is nothing to cut or join,
    // so a single fit of S makes the only chain.
    const bool singleStretch =
        intervals.size() == 1 && intervals[0] == D && (!isComposite || composite->getSegmentCount() <= 1);
    NonTrivialRun run{*this, factors, order, joints, jointContinuity, innerCorners, records, tailCuts, {}, {}, {}};
    if (singleStretch) {
        approximate(nurbsPiece(S), D);
        if (pieces.empty())
            return false;
        run.chains.Append(QEL_Curve2d_ptr(pieces[0].fit));
        // closeSeam is going to move both ends of this fit, so it has to be measured again
        // afterwards.
        if (closed && !seamBreak)
            records.push_back({0, 0, pieces[0].fit->getDomain()});
    } else {
        // Self-intersections of the exact offset in the parameter plane; the derivative by central
        // differences a small fraction of the domain wide, one-sided at the domain's ends.
        const double du = 1e-7 * D.getLength();
        // The ranges of a closed input may reach one period beyond its domain.
        auto evalOffset = [&E, &D, du, closed](double u, QEL_LimitSide side, QEL_2dPoint& p, QEL_2dVector* dp) {
            // With a domain from 0 to 10, a parameter of 12 is evaluated at 2.
            if (closed && u > D.getMax())
                u -= D.getLength();
            p = E->getSurfaceParameterAt(u, side);
            if (!isFinite(p))
                return false;
            if (!dp)
                return true;
            // Clamping to the domain makes the difference one-sided at its ends. On 0 to 10 the
            // step is 1e-6, so at 0 the slope is taken from 0 to 1e-6.
            const double a = std::max(D.getMin(), u - du), b = std::min(D.getMax(), u + du);
            const QEL_2dPoint behind = E->getSurfaceParameterAt(a, QEL_LIMIT_FROM_ABOVE);
            const QEL_2dPoint ahead = E->getSurfaceParameterAt(b, QEL_LIMIT_FROM_BELOW);
            if (!(b > a) || !isFinite(behind) || !isFinite(ahead))
                return false;
            *dp = (ahead - behind) / (b - a);
            return true;
        };
        auto crossings = [&evalOffset](QEL_Interval const& rangeI, QEL_Interval const& rangeJ) {
            return selfCrossings(evalOffset, rangeI, rangeJ);
        };
        bool uncutLoop = false;
        cutLoopsAndTails(intervals, D, closed, o.loopCutting, o.tailCutting, corners, innerCorners, seamBreak,
                         seamInner, uncutLoop, crossings);
        if (uncutLoop) {
            m_progress.Append(kUncutLoop);
            return false;
        }
        intervals.finish(joints);
        for (QEL_Interval const& interval : intervals.items) {
            // Trimming works on a clone, because S is needed whole for the following intervals.
            QEL_CurveOnSurface3d_ptr trimmed(S->clone());
            if (trimmed.IsValid() && trimmed->trim(interval))
                approximate(nurbsPiece(trimmed), interval);
        }
        if (pieces.empty())
            return false;
        run.join(pieces, isComposite, closed, seamBreak);
    }
    if (closed)
        run.closeSeam(seamBreak, seamInner, seamContinuity);
    // Has to follow the seam closing, which may move chain ends, and runs before the tails are
    // cut, since the records describe the uncut chains.
    run.measure(pieces, bases);
    run.cutTails();
    // Only an open input has free ends to run on to the border.
    if (!closed)
        run.enlarge(surface);
    for (QEL_Curve2d_ptr const& chain : run.chains.Vector())
        if (chain.IsValid())
            m_results.Append(onSurface(chain, m_extraSurface));
    return m_results.size() > 0;
}
