/*
 * Offsets a curve by moving the control points of its NURBS segments and then correcting them
 * repeatedly against the exact offset. runTrivialMethod splits the curve into segments, sorts out
 * kinked ones, lets offsetCurve approximate each remaining segment and joins the pieces into
 * m_results. Straight runs of control points at open ends are put back onto offset tangent lines
 * after each shift. Deviations are measured again once pieces are closed or joined, because that
 * step can move them. Results are accepted only after a final check for finite points.
 */
#include <cmath>
#include <vector>

#include "qel/curves/CompositeCurve.h"
#include "qel/curves/OffsetCurve3d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Deviation.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/OffsetCurve3dCreator.h"
#include "qel/operators/detail/OffsetChainJoining.h"
#include "qel/operators/detail/OffsetControlShift.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/NurbsCurveUtils.h"

namespace {

// Values appended to m_progress. For a composite curve, kSegmentFailed and kKink can accompany a
// successful run, because the remaining segments are still joined when others drop out.
enum Code { kSegmentFailed = 1, kNotNurbs = 3, kKink = 5 };

// Bounds the correction loop in offsetCurve, which could otherwise continue for as long as each
// pass gains a little and the tolerance is not met.
constexpr int kMaxPasses = 30;
constexpr std::size_t kMaxRun = 4;

// QEL_UNSET is compared separately because a marker that is an ordinary number would pass
// std::isfinite.
bool isFinitePoint(QEL_3dPoint const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && p.x != QEL_UNSET && p.y != QEL_UNSET &&
           p.z != QEL_UNSET;
}

// Separates a usable distance from a failed measurement. NaN, infinity, negative values and
// QEL_UNSET all count as failed, while zero is a valid deviation.
bool isMeasured(double deviation)
{
    return std::isfinite(deviation) && deviation >= 0 && deviation != QEL_UNSET;
}

// Tangents from both sides that exist and turn by more than the angle tolerance.
bool isKink(QEL_3dVector const& below, QEL_3dVector const& above, double angleTolerance)
{
    // The limit applies to the squared length, so a tangent shorter than 1e-6 counts as missing.
    // Its direction would be mostly noise and could report a false kink.
    return below.LengthSqr() > 1e-12 && above.LengthSqr() > 1e-12 &&
           !below.isParallelWithSameOrientation(above, angleTolerance);
}

// The curve supplies candidate parameters, and each one counts only if the tangents on its two
// sides differ by more than the given angle. A break in the derivative that merely changes its
// length is therefore no kink.
bool hasInnerKink(QEL_Curve3d const& curve, double angleTolerance)
{
    QEL_ListOfDouble candidates;
    curve.getInnerDiscontinuities(candidates, 1, true, true);
    for (double t : candidates.Vector())
        if (isKink(curve.getTangentAt(t, QEL_LIMIT_FROM_BELOW), curve.getTangentAt(t, QEL_LIMIT_FROM_ABOVE),
                   angleTolerance))
            return true;
    return false;
}

// A straight run of control points at one clamped end and its offset tangent line.
struct EndRun {
    // Stays zero when no usable end tangent was found. projectRuns ignores runs below two, so line
    // is read only after it has been set.
    std::size_t count = 0;
    QEL_Line3d line;
};

// The control points from the end inwards that lie on the end tangent line, at most four.
EndRun findEndRun(QEL_NurbsCurve3d const& curve, bool atEnd, double offset, QEL_3dVector const& normal)
{
    EndRun run;
    QEL_KnotVector const& knots = curve.getKnotVector();
    const QEL_Interval domain = knots.getDomain();
    const double t = atEnd ? domain.getMax() : domain.getMin();
    QEL_Curve3dPoint record;
    // The limit side points into the domain at either end. If the evaluation fails, the empty run
    // leaves this end unconstrained instead of failing the segment.
    if (!curve.evalCurvePointAt(t, record, 1, atEnd ? QEL_LIMIT_FROM_BELOW : QEL_LIMIT_FROM_ABOVE))
        return run;
    const QEL_Line3d tangent(record.Position(), record.Derivative(1));
    if (!tangent.isValid())
        return run;
    const std::size_t n = curve.getControlPointCount();
    // Walks inwards and stops at the first point off the line, so a run has no gaps. With n = 6 at
    // the far end it visits the indices 5, 4, 3 and 2 and then stops at kMaxRun.
    for (std::size_t k = 0; k < n && run.count < kMaxRun; ++k) {
        QEL_3dPoint p;
        curve.getControlPoint(atEnd ? n - 1 - k : k, p);
        // The negated comparison also ends the run when the distance is NaN.
        if (!(tangent.getDistanceTo(p) <= QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE))
            break;
        ++run.count;
    }
    // The line is moved only after the distance tests, which need the original tangent. It shifts
    // by offset along the cross product of normal and tangent direction, so a negative offset
    // moves it to the other side.
    run.line = tangent;
    if (run.count > 0)
        run.line.setOrigin(tangent.getOrigin() +
                           offset * CrossProduct(normal, tangent.getDirection()).normalized());
    return run;
}

// Control points of the runs of at least two back onto their offset tangent lines.
void projectRuns(QEL_NurbsCurve3d& curve, EndRun const (&runs)[2])
{
    const std::size_t n = curve.getControlPointCount();
    for (int e = 0; e < 2; ++e) {
        // A single point does not fix a direction. Two or more points held on one line keep the
        // end tangent parallel to that of the input, which separately computed shifts could tilt.
        if (runs[e].count < 2)
            continue;
        for (std::size_t k = 0; k < runs[e].count; ++k) {
            // Counts from the back for the far end, in the same order as findEndRun, so that the
            // count covers the same control points.
            const std::size_t i = e == 1 ? n - 1 - k : k;
            QEL_3dPoint p, q;
            curve.getControlPoint(i, p);
            if (runs[e].line.getClosestPoint(p, q))
                curve.setControlPoint(i, q);
        }
    }
}


// Compares the end of one curve with the start of the next, using derivatives up to the second.
// Passing the same curve twice with its domain maximum and minimum measures the seam. A failed
// evaluation yields 0, not the -1 that marks a joint beside a dropped segment.
int continuityBetween(QEL_Curve3d const& first, double t0, QEL_Curve3d const& second, double t1,
                      qel_detail::OffsetCurveOptions const& o)
{
    QEL_Curve3dPoint a, b;
    if (!first.evalCurvePointAt(t0, a, 2, QEL_LIMIT_FROM_BELOW) ||
        !second.evalCurvePointAt(t1, b, 2, QEL_LIMIT_FROM_ABOVE))
        return 0;
    return qel_detail::measuredContinuity(a, b, o);
}

bool hasFiniteControlPoints(QEL_NurbsCurve3d const& curve)
{
    for (std::size_t k = 0; k < curve.getControlPointCount(); ++k) {
        QEL_3dPoint q;
        if (!curve.getControlPoint(k, q) || !isFinitePoint(q))
            return false;
    }
    return true;
}

} // namespace

// Composite curves are checked segment by segment through recursion. NURBS curves are judged by
// their control points and polylines by their vertices; for other curve types only the pointer is
// tested.
bool QEL_OffsetCurve3dCreator::hasFinitePolygon(QEL_Curve3d_ptr const& curve)
{
    if (const QEL_CompositeCurve3d_ptr chain(curve); chain.IsValid()) {
        for (std::size_t k = 0; k < chain->getSegmentCount(); ++k)
            if (!hasFinitePolygon(chain->getSegment(k)))
                return false;
        return true;
    }
    if (const QEL_NurbsCurve3d_ptr single(curve); single.IsValid())
        return hasFiniteControlPoints(*single);
    if (const QEL_PolylineCurve3d_ptr line(curve); line.IsValid()) {
        for (std::size_t k = 0; k < line->getVertexCount(); ++k)
            if (!isFinitePoint((*line)[k]))
                return false;
        return true;
    }
    return curve.IsValid();
}

// Builds the offset of one segment on a clone, so the input stays unchanged. The result is null
// whenever false is returned, but deviation and the two points may already have been overwritten
// by then, so callers must read them only on success.
bool QEL_OffsetCurve3dCreator::offsetCurve(QEL_NurbsCurve3d_ptr const& input, QEL_NurbsCurve3d_ptr& result,
                                           double& deviation, QEL_3dPoint& onResult, QEL_3dPoint& onOffset)
{
    result = QEL_NurbsCurve3d_ptr();
    if (!input.IsValid() || !input->isValid())
        return false;
    const double d = m_options.offset;
    const QEL_Curve3d_ptr exact = exactOffset(QEL_Curve3d_ptr(input));
    const QEL_OffsetCurve3d_ptr E(exact);
    if (!E.IsValid() || !E->isValid())
        return false;
    const QEL_Interval domain = input->getDomain();
    const double a = domain.getMin(), b = domain.getMax();
    const int c = input->getSeamContinuity(1.490116119385e-08);
    qel_detail::ControlShiftSites sites;
    if (!sites.build(input->getKnotVector(), domain, c))
        return false;
    const std::size_t m = sites.free;
    bool const(&clamped)[2] = sites.clamped;
    QEL_ListOfDouble const& g = sites.g;

    EndRun runs[2];
    // Runs are sought only for a negative c; otherwise both stay empty and projectRuns changes
    // nothing. Unclamped ends are skipped because their outermost control point need not lie on
    // the curve.
    if (c < 0)
        for (int e = 0; e < 2; ++e)
            if (clamped[e])
                runs[e] = findEndRun(*input, e == 1, d, m_usedNormal);

    std::vector<QEL_3dVector> shifts(m);
    // Each shift is the vector from the input to its exact offset at g[i]. On a straight stretch
    // with offset 2 these vectors are equal and have length 2, so the points there move in
    // parallel. A point that cannot be evaluated here fails the segment, whereas the correction
    // passes below just leave it out.
    for (std::size_t i = 0; i < m; ++i) {
        QEL_3dPoint base, moved;
        if (!E->evalPointPairAt(g[i], base, moved, QEL_LIMIT_FROM_BELOW) || !isFinitePoint(moved) ||
            !isFinitePoint(base))
            return false;
        shifts[i] = moved - base;
    }
    QEL_NurbsCurve3d_ptr offsetPiece(input->clone());
    if (!offsetPiece.IsValid() || !qel_detail::shiftControlPoints(*offsetPiece, shifts))
        return false;
    projectRuns(*offsetPiece, runs);

    QEL_ListOfDouble parameters;
    ListOfQEL_3dPoint onPiece, onExact;
    // The parameters and the points on the exact offset are computed once and kept for all passes.
    // Only onPiece is evaluated again, so successive deviations compare the same places.
    QEL_ConstructionUtils::getDiscretization(QEL_Curve3d_ptr(offsetPiece), parameters, onPiece, nullptr,
                                             QEL_ConstructionUtils::MinSize, 0, 0);
    QEL_ConstructionUtils::evalPolygon(exact, parameters, onExact);
    if (parameters.size() == 0 || onExact.size() != parameters.size() || onPiece.size() != parameters.size())
        return false;
    auto measure = [&](QEL_3dPoint& r, QEL_3dPoint& o) {
        return QEL_DistUtils::evalMaxDistFast(exact, QEL_Curve3d_ptr(offsetPiece), parameters, onExact, onPiece, &o, &r,
                                              nullptr, nullptr);
    };
    deviation = measure(onResult, onOffset);
    if (!isMeasured(deviation))
        return false;

    // Runs at least one pass, even when the first deviation is already within tolerance, because
    // the stop conditions are tested at the end.
    for (int pass = 1;; ++pass) {
        // Entries left at zero keep their points in place. The others hold the gap to the exact
        // offset divided by the root of the site's weight: a gap of 0.02 with w = 0.25 gives 0.02
        // / 0.5 = 0.04. All gaps are taken from the curve as it stood before the pass and applied
        // together.
        std::vector<QEL_3dVector> corrections(m, QEL_3dVector::Zero);
        for (std::size_t i = 0; i < m; ++i) {
            if (!sites.corrects(i))
                continue;
            QEL_3dPoint Q, R;
            if (!offsetPiece->evalPointAt(g[i], Q, QEL_LIMIT_FROM_BELOW))
                continue;
            QEL_Interval range(a, b);
            // Starts unset so that a search that leaves R untouched is recognised as failed.
            R = QEL_3dPoint::Unset;
            QEL_DistUtils::closestPoint(Q, exact, g[i], range, R, nullptr, nullptr, nullptr);
            // A failed search gives no foot: that point keeps its place.
            if (isFinitePoint(R))
                corrections[i] = (R - Q) / std::sqrt(sites.w[i]);
        }
        // Must be cloned before the shift, since this is the state restored when the pass cannot
        // be measured.
        QEL_NurbsCurve3d_ptr previous(offsetPiece->clone());
        if (!qel_detail::shiftControlPoints(*offsetPiece, corrections))
            return false;
        projectRuns(*offsetPiece, runs);
        QEL_ConstructionUtils::evalPolygon(QEL_Curve3d_ptr(offsetPiece), parameters, onPiece);
        // Local points keep onResult and onOffset tied to the last accepted pass if this one is
        // taken back.
        QEL_3dPoint r, o;
        const double next = onPiece.size() == parameters.size() ? measure(r, o) : QEL_UNSET;
        if (!isMeasured(next)) {
            // An unmeasurable pass is taken back.
            offsetPiece = previous;
            break;
        }
        // A pass must gain more than 0.1 percent for the loop to go on. From 0.01 the next
        // deviation has to fall below 0.00999, so 0.009995 ends the loop.
        const bool improved = next < 0.999 * deviation;
        deviation = next;
        onResult = r;
        onOffset = o;
        if (pass >= kMaxPasses || !improved || !(deviation > m_options.deviationTolerance))
            break;
    }
    if (!hasFiniteControlPoints(*offsetPiece))
        return false;
    result = offsetPiece;
    return result.IsValid();
}

// A curve without joints fails as a whole at the first problem. A composite of several segments
// loses only the segments that are kinked or cannot be offset, and succeeds if something remains
// after joining.
bool QEL_OffsetCurve3dCreator::runTrivialMethod()
{
    qel_detail::OffsetCurveOptions const& o = m_options;
    ListOfQEL_NurbsCurve3d_ptr segments;
    const bool composite = m_curve->IsAKindOf(QEL_CompositeCurve3d::ClassName());
    if (composite) {
        const QEL_CompositeCurve3d_ptr chain(m_curve);
        for (std::size_t k = 0; k < chain->getSegmentCount(); ++k)
            segments.Append(QEL_NurbsCurve3d_ptr(chain->getSegment(k)));
    } else {
        segments.Append(QEL_NurbsCurve3d_ptr(m_curve));
    }
    const std::size_t s = segments.size();
    // A composite without segments also ends as kNotNurbs. A segment of another curve type shows
    // up as an invalid pointer after the conversion.
    bool allNurbs = s > 0;
    for (QEL_NurbsCurve3d_ptr const& segment : segments.Vector())
        allNurbs = allNurbs && segment.IsValid();
    if (!allNurbs) {
        m_progress.Append(kNotNurbs);
        return false;
    }

    const QEL_Interval domain = m_curve->getDomain();
    const bool closed = m_curve->isClosed(o.connectTolerance);
    // A composite with a single segment has no joints, so an inner kink rejects it just like a
    // plain curve.
    const std::size_t jointCount = composite && s > 1 ? s - 1 : 0;
    std::vector<char> kinked(s, 0);
    if (jointCount > 0) {
        for (std::size_t k = 0; k < s; ++k)
            kinked[k] = hasInnerKink(*segments[k], o.maxAngleTolerance);
    } else if (hasInnerKink(*m_curve, o.maxAngleTolerance)) {
        m_progress.Append(kKink);
        return false;
    }

    std::vector<int> joints;
    // Here -1 stands for an open curve or a broken seam, and 0 for a seam that is only closed in
    // position. The joints list stays empty unless keepContinuity is set.
    int seamContinuity = closed ? 0 : -1;
    if (o.keepContinuity) {
        for (std::size_t k = 0; k < jointCount; ++k) {
            // The same parameter serves both neighbours, which relies on segment k + 1 starting in
            // the parameter domain where segment k ends.
            const double t = segments[k]->getDomain().getMax();
            joints.push_back(continuityBetween(*segments[k], t, *segments[k + 1], t, o));
        }
        if (closed)
            seamContinuity = continuityBetween(*m_curve, domain.getMax(), *m_curve, domain.getMin(), o);
    }
    const bool seamKinked = closed && isKink(m_curve->getTangentAt(domain.getMax(), QEL_LIMIT_FROM_BELOW),
                                             m_curve->getTangentAt(domain.getMin(), QEL_LIMIT_FROM_ABOVE),
                                             o.maxAngleTolerance);

    if (!composite) {
        QEL_NurbsCurve3d_ptr piece;
        double deviation = 0;
        QEL_3dPoint onResult, onOffset;
        if (!offsetCurve(segments[0], piece, deviation, onResult, onOffset))
            return false;
        setDeviation(deviation, onResult, onOffset);
        QEL_Curve3d_ptr single(piece);
        if (closed) {
            // A measured continuity above 0 is restored in that order. Otherwise the ends are only
            // brought together, and a kinked seam is left as it is.
            if (o.keepContinuity && seamContinuity > 0)
                QEL_NurbsCurveUtils::connectCurves(single, single, seamContinuity);
            else if (!seamKinked)
                QEL_NurbsCurveUtils::connectCurves(single, single, 0);
            QEL_3dPoint r, e;
            // Closing may have moved the ends, so the deviation from offsetCurve is replaced. If
            // the new measurement fails, the earlier value stays.
            const double d = QEL_DistUtils::evalMaxDistFast(exactOffset(m_curve), single, false, &e, &r, nullptr, nullptr);
            if (isMeasured(d))
                setDeviation(d, r, e);
        }
        if (!hasFinitePolygon(single))
            return false;
        m_results.Append(single);
        return true;
    }

    ListOfQEL_NurbsCurve3d_ptr pieces;
    std::vector<char> failed(s, 0);
    bool anyKinked = false, anyFailed = false;
    for (std::size_t k = 0; k < s; ++k) {
        if (kinked[k]) {
            failed[k] = 1;
            anyKinked = true;
            continue;
        }
        QEL_NurbsCurve3d_ptr piece;
        double deviation = 0;
        QEL_3dPoint onResult, onOffset;
        if (!offsetCurve(segments[k], piece, deviation, onResult, onOffset)) {
            failed[k] = 1;
            anyFailed = true;
            continue;
        }
        // The first piece sets the deviation unconditionally, so a value left in m_resultDeviation
        // cannot win the comparison. Later pieces replace it only when they are worse.
        if (pieces.size() == 0 || deviation > m_resultDeviation)
            setDeviation(deviation, onResult, onOffset);
        pieces.Append(piece);
    }
    if (anyKinked)
        m_progress.Append(kKink);
    if (anyFailed)
        m_progress.Append(kSegmentFailed);
    if (pieces.size() == 0)
        return false;

    if (pieces.size() < s) {
        // The seam joins the last segment to the first, so losing either one leaves nothing to
        // close.
        if (failed[0] || failed[s - 1])
            seamContinuity = -1;
        if (!joints.empty()) {
            // A joint loses its continuity when either neighbour is gone. If segment 1 of four
            // failed, the joints j0, j1, j2 become -1, -1, j2.
            for (std::size_t k = 0; k < jointCount; ++k)
                if (failed[k] || failed[k + 1])
                    joints[k] = -1;
            // One entry per junction of consecutive remaining pieces.
            std::vector<int> reduced;
            for (std::size_t k = 0; k < jointCount; ++k)
                if (!failed[k + 1] && !(k == 0 && failed[0]))
                    reduced.push_back(joints[k]);
            joints.swap(reduced);
        }
    }

    qel_detail::joinOffsetPieces<QEL_CompositeCurve3d, QEL_CompositeCurve3d_ptr, QEL_Curve3d_ptr>(
        pieces, joints, o, closed, seamKinked, seamContinuity, m_results);

    // Each remaining segment against the piece made from it, in order.
    ListOfQEL_Curve3d_ptr made;
    // Joined results are flattened back into segments so that they can be matched with the input
    // by position.
    for (QEL_Curve3d_ptr const& result : m_results.Vector()) {
        const QEL_CompositeCurve3d_ptr joined(result);
        if (!joined.IsValid()) {
            made.Append(result);
            continue;
        }
        for (std::size_t k = 0; k < joined->getSegmentCount(); ++k)
            made.Append(joined->getSegment(k));
    }
    std::size_t next = 0;
    // The index next advances only for segments that produced a piece, which keeps both lists in
    // step across dropped ones.
    for (std::size_t k = 0; k < s && next < made.size(); ++k) {
        if (failed[k])
            continue;
        QEL_3dPoint r, e;
        const double d = QEL_DistUtils::evalMaxDistFast(exactOffset(QEL_Curve3d_ptr(segments[k])), made[next++], false,
                                                        &e, &r, nullptr, nullptr);
        if (isMeasured(d) && (k == 0 || d > m_resultDeviation))
            setDeviation(d, r, e);
    }
    for (QEL_Curve3d_ptr const& result : m_results.Vector())
        if (!hasFinitePolygon(result)) {
            // Joining moved huge points beyond the range of doubles.
            m_results.RemoveAll(true);
            m_progress.Append(kSegmentFailed);
            // The loop walks the list that was just emptied, so it must be left at once.
            return false;
        }
    return m_results.size() > 0;
}
