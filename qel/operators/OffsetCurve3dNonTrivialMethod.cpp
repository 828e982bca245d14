/*
 * Offsets a NURBS-like curve by fitting its exact offset piece by piece. The input is split where
 * the offset would turn back or has a corner, the ranges worth keeping are fitted by approxCurve,
 * and NonTrivialRun joins the fits into chains, closes the seam, measures the deviation and cuts
 * the remaining tails. Pieces, deviation records and pending tail cuts are shared through these
 * steps and refer to one another by index, so the order of the steps matters. Corner decisions are
 * made on the curve's image in the plane of the used normal.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "qel/curves/CompositeCurve.h"
#include "qel/curves/OffsetCurve2d.h"
#include "qel/curves/OffsetCurve3d.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Deviation.h"
#include "qel/math/Plane.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/OffsetCurve3dCreator.h"
#include "qel/operators/detail/OffsetChainJoining.h"
#include "qel/operators/detail/OffsetCurveChains.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/CreationUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/NurbsCurveUtils.h"

namespace {

using namespace qel_detail::offsetchain;

enum Code { kNotNurbs = 3, kUncutLoop = 7 };

constexpr double kFlat = 2.220446049250313e-16;

using Piece = ApproxPiece<QEL_NurbsCurve3d_ptr, QEL_3dPoint>;

// Tangents shorter than 1e-6 (1e-12 squared) have no dependable direction and count as no corner.
// A full reversal does count, since the test asks for the same orientation and not just for
// parallel lines.
bool isCornerTurn(QEL_3dVector const& tL, QEL_3dVector const& tR, double angle)
{
    return tL.LengthSqr() > 1e-12 && tR.LengthSqr() > 1e-12 && !tL.isParallelWithSameOrientation(tR, angle);
}


// The end (or start) point and tangent of a curve's plane image.
bool imageEnd(QEL_Curve3d_ptr const& curve, QEL_Plane const& plane, bool atEnd, QEL_Curve2d_ptr& image,
              QEL_2dPoint& p, QEL_2dVector& t)
{
    image = QEL_NurbsCurveUtils::getImageCurve(curve, plane);
    if (!image.IsValid())
        return false;
    // The limit is taken from inside the curve: from below at its end, from above at its start.
    const QEL_Interval d = image->getDomain();
    return image->evalDeriv1At(atEnd ? d.getMax() : d.getMin(), p, t,
                               atEnd ? QEL_LIMIT_FROM_BELOW : QEL_LIMIT_FROM_ABOVE);
}

double barycentric(QEL_Interval const& d, double x)
{
    // With the domain [2, 12] and x = 0.1 this gives 3.
    return d.getMin() + x * (d.getMax() - d.getMin());
}

} // namespace

// Holds references to locals of runNonTrivialMethod and must not outlive that call. While a chain
// is being built, the size of the creator's result list is the index the chain will get once
// finish stores it; the records and tail cuts rely on this.
struct QEL_OffsetCurve3dCreator::NonTrivialRun {
    QEL_OffsetCurve3dCreator& c;
    QEL_Plane const& plane;
    QEL_ListOfDouble const& factors;
    int order;
    QEL_ListOfDouble const& joints;
    std::vector<int> const& jointContinuity;
    QEL_ListOfDouble const& corners;
    QEL_ListOfDouble& innerCorners;
    std::vector<DeviationRecord>& records;
    std::vector<TailCut>& tailCuts;

    // The chain under construction: its current curve and, for a composite input, the composite.
    QEL_NurbsCurve3d_ptr R;
    QEL_CompositeCurve3d_ptr chain;
    // Where on R the stretch of the last piece added begins.
    double stretchStart = 0;
    // Whether the seam was closed by moving the ends of the results there.
    bool seamJoined = false;

    std::size_t jointIndex(double t) const
    {
        // Compares exactly, without a tolerance. The count of joints stands for "no joint", which
        // join tests for.
        for (std::size_t k = 0; k < joints.size(); ++k)
            if (joints[k] == t)
                return k;
        return joints.size();
    }

    void start(QEL_NurbsCurve3d_ptr const& first, bool isComposite)
    {
        R = first;
        chain = QEL_CompositeCurve3d_ptr();
        if (isComposite) {
            chain.Create(new QEL_CompositeCurve3d());
            chain->append(QEL_Curve3d_ptr(R), true, false, c.m_options.connectTolerance);
            // R is read back from the composite so that later changes to R reach the segment
            // stored there.
            R = QEL_NurbsCurve3d_ptr(chain->getSegmentAtEnd());
        }
        stretchStart = R.IsValid() ? R->getDomain().getMin() : 0;
    }

    void finish()
    {
        // A composite of a single segment is unwrapped and that segment stored, and an empty one
        // adds no result.
        if (chain.IsValid()) {
            if (chain->getSegmentCount() == 1)
                c.m_results.Append(chain->getSegment(0));
            else if (chain->getSegmentCount() > 1)
                c.m_results.Append(QEL_Curve3d_ptr(chain));
        } else if (R.IsValid()) {
            c.m_results.Append(QEL_Curve3d_ptr(R));
        }
    }

    // Appends N to the chain: merged into R, or as a segment of its own (separate).
    bool append(QEL_NurbsCurve3d_ptr const& N, bool separate)
    {
        const double tol = c.m_options.connectTolerance;
        // Taken before the append, because a merge lengthens the domain of R.
        const double before = R->getDomain().getMax();
        if (!chain.IsValid()) {
            if (!mergeAtEnd(R, N, tol))
                return false;
        } else {
            if (!chain->append(QEL_Curve3d_ptr(N), !separate, false, tol))
                return false;
            R = QEL_NurbsCurve3d_ptr(chain->getSegmentAtEnd());
            if (!R.IsValid())
                return false;
        }
        // If R covered [0, 4] and the merge makes it [0, 7], the new stretch starts at max(0, 4) =
        // 4. A separate segment with the domain [4, 7] gives 4 as well.
        stretchStart = std::max(R->getDomain().getMin(), before);
        return true;
    }

    // N appended, or the chain finished and a new one started with N when it cannot be.
    void appendOrRestart(QEL_NurbsCurve3d_ptr const& N, bool separate, bool isComposite)
    {
        if (!append(N, separate)) {
            finish();
            start(N, isComposite);
        }
    }

    // N (piece k) appended after a joint that moved the ends of both pieces: both stretches are
    // measured again.
    void appendMoved(std::size_t k, QEL_NurbsCurve3d_ptr const& N, bool separate, bool isComposite)
    {
        // The stretch of piece k - 1 must be recorded before the append, which replaces R and
        // stretchStart. The result index is read again for piece k, because a failed append has
        // started a new chain.
        records.push_back({k - 1, c.m_results.size(), lastRange()});
        appendOrRestart(N, separate, isComposite);
        records.push_back({k, c.m_results.size(), lastRange()});
    }

    // The blend curve from the end of a to the start of b.
    QEL_NurbsCurve3d_ptr bridge(QEL_Curve3d_ptr const& a, QEL_Curve3d_ptr const& b) const
    {
        // Both ends are evaluated up to the blend order, each from inside its curve. An empty
        // pointer reports failure, and the callers then leave the gap open.
        QEL_Curve3dPoint pa, pb;
        const std::size_t depth = static_cast<std::size_t>(order);
        if (!a->evalCurvePointAt(a->getDomain().getMax(), pa, depth, QEL_LIMIT_FROM_BELOW) ||
            !b->evalCurvePointAt(b->getDomain().getMin(), pb, depth, QEL_LIMIT_FROM_BELOW))
            return QEL_NurbsCurve3d_ptr();
        pb.revert();
        QEL_Curve3d_ptr blend;
        if (!QEL_CreationUtils::createBlendCurve(pa, pb, factors, factors, blend, false, QEL_3dVector::Unset))
            return QEL_NurbsCurve3d_ptr();
        QEL_NurbsCurve3d_ptr nurbs(blend);
        // The blend may be another kind of curve; then the cast is empty and a NURBS form is
        // requested.
        if (!nurbs.IsValid() && blend.IsValid())
            nurbs = blend->getNurbsCurve(false);
        return nurbs;
    }

    // The stretch of R that came from the last piece added.
    QEL_Interval lastRange() const { return QEL_Interval(stretchStart, R->getDomain().getMax()); }

    // The pieces joined into chains. For a closed input the first and the last piece are recorded
    // for the seam closing; with a seam break they count only when the closing moves their ends.
    void join(std::vector<Piece> const& pieces, bool isComposite, bool closed, bool seamBreak)
    {
        // For each further piece the first matching case decides: kept continuity, ends within
        // tolerance, a wanted break at a corner, and last the bridging in connect. The earlier
        // cases must stay in front, as connect would treat what they handle as a gap.
        qel_detail::OffsetCurveOptions const& o = c.m_options;
        start(pieces[0].fit, isComposite);
        if (closed)
            records.push_back({0, 0, lastRange(), seamBreak});
        for (std::size_t k = 1; k < pieces.size(); ++k) {
            QEL_NurbsCurve3d_ptr N = pieces[k].fit;
            QEL_Interval const& P = pieces[k - 1].interval;
            QEL_Interval const& Q = pieces[k].interval;
            // Ranges [0, 3] and [3, 5] meet at 3, but [0, 2.8] and [3.1, 5] had something cut out
            // between them. Without a meeting there is no joint to look up, and the break at
            // corners below does not apply.
            const bool meet = P.getMax() == Q.getMin();
            const std::size_t joint = meet ? jointIndex(P.getMax()) : joints.size();
            const bool atJoint = joint < joints.size();
            if (o.keepContinuity && atJoint && jointContinuity[joint] >= 1) {
                QEL_NurbsCurveUtils::connectCurves(R, N, jointContinuity[joint]);
                appendMoved(k, N, true, isComposite);
                continue;
            }
            QEL_3dPoint end = R->getPointAtEnd(), begin = N->getPointAtStart();
            if (end.Dist(begin) <= o.connectTolerance) {
                // At a joint of the input the piece becomes a segment of its own in a composite;
                // elsewhere it may merge into R.
                appendMoved(k, N, atJoint, isComposite);
                continue;
            }
            // An inner corner still in the list has overlapping offset ends, so a bridge would not
            // help; the chain ends here and a new one starts.
            if (meet && (!o.tailConnection || containsValue(innerCorners, P.getMax()))) {
                finish();
                start(N, isComposite);
                if (containsValue(innerCorners, P.getMax())) {
                    innerCorners.RemoveValue(P.getMax());
                    // After finish the chain before the corner is the last stored result, and the
                    // one just started will get the next index. The pair is kept for cutTails.
                    if (o.tailCutting)
                        tailCuts.push_back({c.m_results.size() - 1, c.m_results.size()});
                }
                continue;
            }
            connect(k, N, atJoint, isComposite);
        }
        // Recorded before finish, while the size of the list is still the index of this chain.
        if (closed)
            records.push_back({pieces.size() - 1, c.m_results.size(), lastRange(), seamBreak});
        finish();
    }

    // Closes the gap from R to N in the plane: by moving the ends, by extending both to the
    // meeting of their continuations, or by a blend curve.
    void connect(std::size_t k, QEL_NurbsCurve3d_ptr& N, bool atJoint, bool isComposite)
    {
        qel_detail::OffsetCurveOptions const& o = c.m_options;
        QEL_Curve2d_ptr imageR, imageN;
        QEL_2dPoint pR, pN;
        QEL_2dVector tR, tN;
        // Without an image or an end tangent the gap cannot be judged, so it stays open and N
        // starts a new chain.
        if (!imageEnd(QEL_Curve3d_ptr(R), plane, true, imageR, pR, tR) ||
            !imageEnd(QEL_Curve3d_ptr(N), plane, false, imageN, pN, tN)) {
            finish();
            start(N, isComposite);
            return;
        }
        // The ends were too far apart in space, yet they are close in the plane and so differ
        // mainly along the normal. Moving them together is enough.
        if (pR.Dist(pN) <= o.connectTolerance) {
            QEL_NurbsCurveUtils::connectCurves(R, N, 0);
            appendMoved(k, N, atJoint, isComposite);
            return;
        }
        double s = 0, t = 0;
        // s is the step from the start of N and t the step from the end of R to the crossing of
        // the tangents. If R ends at (0,0) heading (1,0) and N starts at (2,1) heading (0,1), the
        // lines cross at (2,0) with t = 2 and s = -1: ahead of R and behind N, so both have to
        // grow.
        if (o.extrapolation && tangentLinesMeet(pR, tR, pN, tN, s, t) && s < 0 && t > 0) {
            const QEL_Interval dN = N->getDomain(), dR = R->getDomain();
            QEL_Interval rangeN(dN.getMin() + s, dN.getMax()), rangeR(dR.getMin(), dR.getMax() + t);
            QEL_2dPoint point;
            double uN = QEL_UNSET, uR = QEL_UNSET;
            // The steps s and t give the start values for the search on the extended curves. The
            // comma expression runs the refinement once both parameters are known to be finite and
            // before they are checked against the domains.
            if (QEL_DistUtils::intersectionPointOnExtension(imageN, imageR, dN.getMin() + s, dR.getMax() + t, rangeN,
                                                            rangeR, point, &uN, &uR) &&
                std::isfinite(uN) && std::isfinite(uR) && (refineCrossing(imageN, imageR, uN, uR), true) &&
                uN < dN.getMax() && uR > dR.getMin()) {
                // The work is done on copies, since one curve may succeed and the other fail; R
                // and N change only when both are ready.
                QEL_NurbsCurve3d_ptr extendedN, extendedR;
                extendedN.Create(new QEL_NurbsCurve3d(*N));
                extendedR.Create(new QEL_NurbsCurve3d(*R));
                // With N on [5, 9], a crossing at 4.2 extends it to [4.2, 9], while one at 5.3
                // trims it to [5.3, 9].
                const bool okN = uN < dN.getMin() ? extendedN->extend(QEL_Interval(uN, dN.getMax()))
                                                  : extendedN->trim(QEL_Interval(uN, dN.getMax()));
                const bool okR = uR > dR.getMax() ? extendedR->extend(QEL_Interval(dR.getMin(), uR))
                                                  : extendedR->trim(QEL_Interval(dR.getMin(), uR));
                if (okN && okR) {
                    copyInto(R, extendedR);
                    N = extendedN;
                    QEL_NurbsCurveUtils::connectCurves(R, N, 0);
                    appendOrRestart(N, atJoint, isComposite);
                    return;
                }
            }
            // Once extrapolation applies, a failed crossing leaves the gap open; the blend below
            // is not tried instead.
            finish();
            start(N, isComposite);
            return;
        }
        const QEL_NurbsCurve3d_ptr blend = bridge(QEL_Curve3d_ptr(R), QEL_Curve3d_ptr(N));
        // Blend and piece are appended one after the other, so stretchStart ends up at the start
        // of N and the blend is not counted in its stretch. If only N fails, the chain is stored
        // with the blend at its end.
        if (!blend.IsValid() || !append(blend, true) || !append(N, true)) {
            finish();
            start(N, isComposite);
        }
    }

    // R's curve replaced in place, so a composite holding it sees the change.
    static void copyInto(QEL_NurbsCurve3d_ptr& target, QEL_NurbsCurve3d_ptr const& source) { *target = *source; }

    void closeSeam(bool seamBreak, bool seamInner, int seamContinuity)
    {
        qel_detail::OffsetCurveOptions const& o = c.m_options;
        if (c.m_results.size() == 0)
            return;
        // L and F point to the stored results, so changes made through them show up there. With
        // one result both are the same curve.
        QEL_Curve3d_ptr L = c.m_results[c.m_results.size() - 1];
        QEL_Curve3d_ptr F = c.m_results[0];
        // seamJoined tells measure that the ends were moved, which makes the seam records of a
        // broken seam count.
        if (o.keepContinuity && seamContinuity >= 1) {
            QEL_NurbsCurveUtils::connectCurves(L, F, seamContinuity);
            seamJoined = true;
            return;
        }
        if (!seamBreak) {
            QEL_NurbsCurveUtils::connectCurves(L, F, 0);
            seamJoined = true;
            return;
        }
        const QEL_CompositeCurve3d_ptr chainL(L), chainF(F);
        // In a composite only the outermost segment touches the seam, so the last segment of one
        // chain and the first of the other are worked on.
        QEL_NurbsCurve3d_ptr last(chainL.IsValid() ? chainL->getSegmentAtEnd() : L);
        QEL_NurbsCurve3d_ptr first(chainF.IsValid() ? chainF->getSegmentAtStart() : F);
        if (!last.IsValid() || !first.IsValid())
            return;
        QEL_Curve2d_ptr imageL, imageF;
        QEL_2dPoint pL, pF;
        QEL_2dVector tL, tF;
        if (!imageEnd(QEL_Curve3d_ptr(last), plane, true, imageL, pL, tL) ||
            !imageEnd(QEL_Curve3d_ptr(first), plane, false, imageF, pF, tF))
            return;
        if (pL.Dist(pF) <= o.connectTolerance) {
            QEL_NurbsCurveUtils::connectCurves(last, first, 0);
            seamJoined = true;
            return;
        }
        const QEL_Interval dF = first->getDomain(), dL = last->getDomain();
        auto trimBoth = [&](double uF, double uL) {
            refineCrossing(imageF, imageL, uF, uL);
            // A single curve that crosses itself at the seam loses both tails in one trim: on [0,
            // 10] with uF = 0.4 and uL = 9.7 it keeps [0.4, 9.7]. The order uF < uL is needed for
            // a range to remain. Two different curves are trimmed separately.
            if (last == first) {
                if (!(uF < uL))
                    return false;
                if (!last->trim(QEL_Interval(uF, uL)))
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
        if (o.tailCutting && seamInner) {
            // The search starts a tenth of the way inside each curve, for domains [0, 10] and [20,
            // 30] at 1 and 29. If no usable crossing is found, the last and the first result are
            // noted for cutTails.
            QEL_Interval rF = dF, rL = dL;
            if (!(QEL_DistUtils::intersectionPoint(imageF, imageL, barycentric(dF, 0.1), barycentric(dL, 0.9), rF, rL,
                                                   point, &uF, &uL) &&
                  trimBoth(uF, uL)))
                tailCuts.push_back({c.m_results.size() - 1, 0});
            return;
        }
        // An inner seam gets no bridge, since its ends overlap instead of leaving a gap.
        if (!o.tailConnection || seamInner)
            return;
        double s = 0, t = 0;
        const bool meet = tangentLinesMeet(pL, tL, pF, tF, s, t);
        // With s > 0 and t < 0 the tangents cross inside both curves, so the ends are trimmed
        // back. If that fails, control goes on to the blend below.
        if (meet && s > 0 && t < 0) {
            QEL_Interval rF = dF, rL = dL;
            if (QEL_DistUtils::intersectionPoint(imageF, imageL, dF.getMin() + s, dL.getMax() + t, rF, rL, point, &uF,
                                                 &uL) &&
                trimBoth(uF, uL))
                return;
        } else if (meet && o.extrapolation && s < 0 && t > 0) {
            // Here the crossing lies outside both ends and the curves grow towards it; min and max
            // keep the old domain when the refined crossing falls inside it. A single curve is not
            // extended to meet itself. Whatever the outcome, no blend follows.
            QEL_Interval rF(dF.getMin() + s, dF.getMax()), rL(dL.getMin(), dL.getMax() + t);
            if (QEL_DistUtils::intersectionPointOnExtension(imageF, imageL, dF.getMin() + s, dL.getMax() + t, rF, rL,
                                                            point, &uF, &uL) &&
                std::isfinite(uF) && std::isfinite(uL) && last != first &&
                (refineCrossing(imageF, imageL, uF, uL), true) &&
                first->extend(QEL_Interval(std::min(uF, dF.getMin()), dF.getMax())) &&
                last->extend(QEL_Interval(dL.getMin(), std::max(uL, dL.getMax()))))
                QEL_NurbsCurveUtils::connectCurves(last, first, 0);
            return;
        }
        // The blend is added behind the last result, and the first result stays unchanged.
        const QEL_NurbsCurve3d_ptr blend = bridge(QEL_Curve3d_ptr(last), QEL_Curve3d_ptr(first));
        if (!blend.IsValid())
            return;
        if (chainL.IsValid())
            chainL->append(QEL_Curve3d_ptr(blend), false, false, o.connectTolerance);
        else
            last->append(blend, false, o.connectTolerance);
    }

    // Measures the recorded stretches again, raises the figures of their pieces and stores the
    // largest one for the creator. It has to run before cutTails, because the records name results
    // by index and cutting can remove results.
    void measure(std::vector<Piece>& pieces)
    {
        dropRepeatedRecords(records);
        for (DeviationRecord const& r : records) {
            QEL_Interval range;
            // Records of a broken seam count only if closeSeam moved the ends there. A stretch
            // with nothing left inside the domain of its result is skipped as well.
            if (r.interval >= pieces.size() || r.result >= c.m_results.size() || (r.seam && !seamJoined) ||
                !r.within(c.m_results[r.result]->getDomain(), range))
                continue;
            Piece& piece = pieces[r.interval];
            QEL_Curve3d_ptr exact;
            exact.Create(new QEL_OffsetCurve3d(c.m_curve, c.m_options.offset, c.m_usedNormal));
            QEL_3dPoint onExact, onResult;
            double t1 = QEL_UNSET, t2 = QEL_UNSET;
            double deviation = QEL_DistUtils::evalMaxDist(exact, c.m_results[r.result], &onExact, &onResult, &t1, &t2,
                                                          &piece.interval, &range);
            // The ends of a stretch, where the joints moved it, count too.
            const StretchDeviation ends =
                stretchDeviation(exact, piece.interval, c.m_results[r.result], range, kStretchSamples, deviation);
            // The sampled figure replaces the first one when that is unusable or smaller, and the
            // two points are replaced with it so that they still belong to the distance.
            if (ends.distance != QEL_UNSET && (deviation == QEL_UNSET || !std::isfinite(deviation) || ends.distance > deviation)) {
                deviation = ends.distance;
                onExact = ends.onExact;
                onResult = ends.onResult;
            }
            // The joints moved only the ends of the fit, so the figure its own dense measure found
            // holds away from them: a coarser measure of the whole stretch does not lower it.
            if (deviation != QEL_UNSET && std::isfinite(deviation) &&
                (piece.deviation == QEL_UNSET || !(deviation < piece.deviation))) {
                piece.deviation = deviation;
                piece.onResult = onResult;
                piece.onOffset = onExact;
            }
        }
        // The flag lets the first usable figure through even when it is 0 and so not above the
        // starting value; its points are then stored too.
        bool any = false;
        for (Piece const& piece : pieces)
            if (piece.deviation != QEL_UNSET && std::isfinite(piece.deviation) && (!any || piece.deviation > c.m_resultDeviation)) {
                any = true;
                c.setDeviation(piece.deviation, piece.onResult, piece.onOffset);
            }
    }
    // The plane image of every segment of a result, with its domain in the result.
    std::vector<std::pair<QEL_Curve2d_ptr, QEL_Interval>> imagesOf(QEL_Curve3d_ptr const& result) const
    {
        std::vector<std::pair<QEL_Curve2d_ptr, QEL_Interval>> out;
        const QEL_CompositeCurve3d_ptr composite(result);
        // A result that is not a composite is treated as one segment. Segments without an image
        // are left out, so the list can be shorter than the segment count.
        const std::size_t n = composite.IsValid() ? composite->getSegmentCount() : 1;
        for (std::size_t k = 0; k < n; ++k) {
            QEL_Curve3d_ptr segment = composite.IsValid() ? composite->getSegment(k) : result;
            QEL_Curve2d_ptr image = QEL_NurbsCurveUtils::getImageCurve(segment, plane);
            if (image.IsValid())
                out.emplace_back(image, segment->getDomain());
        }
        return out;
    }

    // The inner corners that could not be cut before the approximation, cut on chains of the
    // result curves; results lying wholly inside an overlap go.
    void cutTails()
    {
        cutDeferredTails(c.m_results, tailCuts, c.m_options.connectTolerance,
                         [this](QEL_Curve3d_ptr const& result) { return imagesOf(result); });
    }
};

// Collects joints and corners, splits the domain, drops or cuts unwanted ranges, fits the rest and
// passes the fits to NonTrivialRun. It returns false as soon as a step leaves nothing to work
// with.
bool QEL_OffsetCurve3dCreator::runNonTrivialMethod()
{
    qel_detail::OffsetCurveOptions const& o = m_options;
    if (!m_curve->isNurbsLike()) {
        m_progress.Append(kNotNurbs);
        return false;
    }
    const double d = o.offset;
    const QEL_Interval D = m_curve->getDomain();
    const bool closed = m_curve->isClosed(o.connectTolerance);
    const QEL_CompositeCurve3d_ptr composite(m_curve);
    const bool isComposite = composite.IsValid();
    QEL_ListOfDouble joints;
    std::vector<int> jointContinuity;
    int seamContinuity = -1;
    qel_detail::measureJoints<QEL_Curve3dPoint, QEL_CompositeCurve3d_ptr>(m_curve, o, closed, joints, jointContinuity, seamContinuity);

    // Corners, inner corners and curvature breaks.
    QEL_ListOfDouble candidates, corners, innerCorners, curvatureBreaks;
    m_curve->getInnerDiscontinuities(candidates, 1, false, true);
    m_curve->getInnerDiscontinuities(curvatureBreaks, 2, false, true);
    for (double t : candidates.Vector()) {
        const QEL_3dVector tL = m_curve->getTangentAt(t, QEL_LIMIT_FROM_BELOW);
        const QEL_3dVector tR = m_curve->getTangentAt(t, QEL_LIMIT_FROM_ABOVE);
        // The discontinuities found are only candidates; a turn within the angle tolerance is not
        // treated as a corner.
        if (!isCornerTurn(tL, tR, o.maxAngleTolerance))
            continue;
        corners.Append(t);
        // Positive means that the curve turns towards the side it is offset to, where the offset
        // ends overlap. With tangents (1,0,0) and (0,1,0) and normal Z the product is 1: d = 0.5
        // makes an inner corner, d = -0.5 an outer one.
        if (TripleProduct(tL, tR, m_usedNormal) * d > 0)
            innerCorners.Append(t);
    }
    // An open curve counts as broken at its ends, so nothing is cut or joined across them as if
    // they were smooth.
    bool seamBreak = !closed, seamInner = false;
    if (closed) {
        const QEL_3dVector tL = m_curve->getTangentAt(D.getMax(), QEL_LIMIT_FROM_BELOW);
        const QEL_3dVector tR = m_curve->getTangentAt(D.getMin(), QEL_LIMIT_FROM_ABOVE);
        seamBreak = isCornerTurn(tL, tR, o.maxAngleTolerance);
        seamInner = seamBreak && TripleProduct(tL, tR, m_usedNormal) * d > 0;
    }

    // Plane image and samples.
    const QEL_Plane plane(QEL_3dPoint::Origin, m_usedNormal);
    const QEL_Curve2d_ptr image = QEL_NurbsCurveUtils::getImageCurve(m_curve, plane);
    if (!image.IsValid())
        return false;
    // Scales with the offset: 2e-05 for a distance of 2.
    const double eps = std::fabs(d) * 1e-05;
    QEL_ListOfDouble sampled;
    QEL_ConstructionUtils::getDiscretePar(m_curve, sampled, nullptr, 100, 3, 0);
    if (sampled.size() < 2)
        return false;
    std::vector<double> samples(sampled.Vector().begin(), sampled.Vector().end());
    // Five percent of the mean sample step. A range of 10 with 101 samples has steps of 0.1 and
    // gives h = 0.005.
    const double h = (samples.back() - samples.front()) * 0.05 / static_cast<double>(samples.size() - 1);
    mergeSamples(samples, corners, h);
    mergeSamples(samples, curvatureBreaks, h);

    auto cusp = [&](double u, QEL_LimitSide side) {
        CuspValue v;
        QEL_Curve2dPoint record;
        if (!image->evalCurvePointAt(u, record, 2, side))
            return v;
        // The offset has a cusp where the signed radius of curvature equals d, so f changes sign
        // there: a bend of radius 3 offset by 3 towards its centre gives f = 0. Zero curvature
        // stands for a huge radius instead of a division by zero.
        const double k = record.getSignedCurvature();
        if (!std::isfinite(k))
            return v;
        const double R = k == 0 ? DBL_MAX : 1.0 / k;
        v.ok = true;
        v.f = R - d;
        // Beyond this ratio d disappears in the rounding of R - d; for d = 1 that happens at radii
        // above about 4.5e15. The curve is then as good as straight.
        v.flat = std::fabs(d) < std::fabs(R) * kFlat;
        return v;
    };
    auto forward = [&](double u) {
        QEL_Curve2dPoint record;
        if (!image->evalCurvePointAt(u, record, 2, QEL_LIMIT_FROM_BELOW))
            return false;
        const double k = record.getSignedCurvature();
        const double R = k == 0 ? DBL_MAX : 1.0 / k;
        // The offset runs in the direction of the curve when it lies outside the bend or closer
        // than its centre. For R = 2, d = 1 and d = -3 run forward, while d = 3 has passed the
        // centre and runs backward.
        return d * R < 0 || std::fabs(d) < std::fabs(R);
    };

    // Split parameters.
    const double snap = m_curve->getParameterSnapTolerance();
    QEL_ListOfDouble splits;
    if (!findSplits(cusp, samples, corners, curvatureBreaks, eps, snap, splits))
        return false;

    // Valid intervals.
    IntervalList intervals;
    if (!forwardIntervals(splits, corners, forward, intervals))
        return false;
    const int order = blendOrder(o.blendContinuity, o.fixDegree);
    const QEL_ListOfDouble factors = unitBlendFactors(order);

    std::vector<DeviationRecord> records;
    std::vector<TailCut> tailCuts;
    std::vector<Piece> pieces;
    auto approximate = [&](QEL_NurbsCurve3d_ptr const& nurbs, QEL_Interval const& interval) {
        Piece piece;
        piece.interval = interval;
        // A piece that cannot be converted or fitted is left out, so positions in pieces need not
        // match those in intervals. Each piece therefore carries its own interval.
        if (nurbs.IsValid() &&
            approxCurve(nurbs, piece.fit, piece.deviation, piece.onResult, piece.onOffset))
            pieces.push_back(piece);
    };

    // When the whole domain survives as one range of one segment, there is nothing to join and the
    // fit itself is the result.
    const bool singleStretch = intervals.size() == 1 && intervals[0] == D &&
                               (!isComposite || composite->getSegmentCount() <= 1);
    if (singleStretch) {
        approximate(m_curve->getNurbsCurve(false), D);
        if (pieces.empty())
            return false;
        m_results.Append(pieces[0].fit);
        // The ends of a smooth closed result are moved together by closeSeam, so the fit has to be
        // measured again.
        if (closed && !seamBreak)
            records.push_back({0, 0, pieces[0].fit->getDomain()});
    } else {
        QEL_Curve2d_ptr offset2d;
        offset2d.Create(new QEL_OffsetCurve2d(image, d));
        // The ranges of a closed input may reach one period beyond its domain.
        auto evalOffset = [&offset2d, &D, closed](double u, QEL_LimitSide side, QEL_2dPoint& p, QEL_2dVector* dp) {
            // On the domain [0, 10] the parameter 12 is evaluated at 2.
            if (closed && u > D.getMax())
                u -= D.getLength();
            QEL_2dVector derivative;
            if (!offset2d->evalDeriv1At(u, p, derivative, side))
                return false;
            if (dp)
                *dp = derivative;
            return true;
        };
        auto crossings = [&evalOffset](QEL_Interval const& rangeI, QEL_Interval const& rangeJ) {
            return selfCrossings(evalOffset, rangeI, rangeJ);
        };
        bool uncutLoop = false;
        cutLoopsAndTails(intervals, D, closed, o.loopCutting, o.tailCutting, corners, innerCorners, seamBreak,
                         seamInner, uncutLoop, crossings);
        // A loop that should be cut but could not be fails the whole run before any piece is
        // fitted.
        if (uncutLoop) {
            m_progress.Append(kUncutLoop);
            return false;
        }
        intervals.finish(joints);
        for (QEL_Interval const& interval : intervals.items) {
            // Trimming changes a curve in place, so each range is cut from a fresh clone and the
            // shared input stays whole for the next one.
            QEL_Curve3d_ptr trimmed(m_curve->clone());
            if (trimmed.IsValid() && trimmed->trim(interval))
                approximate(trimmed->getNurbsCurve(false), interval);
        }
        if (pieces.empty())
            return false;
    }
    // The values follow the order in which the fields are declared, so a new field must be added
    // at the same place in both. The two empty braces are R and the chain, which join sets through
    // start.
    NonTrivialRun run{*this, plane, factors, order, joints, jointContinuity, corners, innerCorners, records, tailCuts, {}, {}};
    if (!singleStretch)
        run.join(pieces, isComposite, closed, seamBreak);
    // The seam needs the finished chains, and the deviation needs the seam already closed.
    if (closed)
        run.closeSeam(seamBreak, seamInner, seamContinuity);
    run.measure(pieces);
    run.cutTails();
    // Tail cutting can remove results, so success is decided last.
    return m_results.size() > 0;
}
