/*
 * Offsets a curve on a surface by moving the control points of its NURBS parameter curve, so the
 * degree and knots of the source carry over. runTrivialMethod splits the input into segments,
 * rejects or skips the kinked ones, passes each of the others to offsetCurve, joins the resulting
 * pieces into chains and measures the deviation again after joining. offsetCurve makes a first
 * guess from the exact offset at chosen sites, then repeats closest-point corrections until the
 * deviation is small enough or stops falling. Progress codes, the largest deviation and the result
 * curves go into members of the creator.
 */
#include <cmath>
#include <vector>

#include "qel/curves/CompositeCurve.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Deviation.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/operators/OffsetSurfaceCurveCreator.h"
#include "qel/operators/detail/OffsetChainJoining.h"
#include "qel/operators/detail/OffsetControlShift.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/OffsetSurfaceCurve.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/NurbsCurveUtils.h"

namespace {

// Codes appended to m_progress. kNotNurbs ends the run; kSegmentFailed, and kKink for a segment of
// a composite, can stand beside results made from the remaining segments.
enum Code { kSegmentFailed = 1, kNotNurbs = 3, kKink = 4 };

constexpr int kMaxPasses = 30;

// QEL_UNSET is tested on its own because std::isfinite rules out only NaN and infinities.
bool isFinite(QEL_2dPoint const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && p.x != QEL_UNSET && p.y != QEL_UNSET;
}

// Guards each deviation before it is compared or stored; a negative distance counts as a failed
// measurement.
bool isMeasured(double deviation)
{
    return std::isfinite(deviation) && deviation >= 0 && deviation != QEL_UNSET;
}

// A tangent break of the surface curve inside its domain.
bool hasInnerKink(QEL_Curve3d const& curve, double angleTolerance)
{
    QEL_ListOfDouble candidates;
    // The discontinuities found here are only candidates: the one-sided tangents below decide
    // whether the direction really turns.
    curve.getInnerDiscontinuities(candidates, 1, true, true);
    for (double t : candidates.Vector()) {
        const QEL_3dVector below = curve.getTangentAt(t, QEL_LIMIT_FROM_BELOW);
        const QEL_3dVector above = curve.getTangentAt(t, QEL_LIMIT_FROM_ABOVE);
        // Squared lengths are compared, so 1e-12 means a length of 1e-6. A shorter tangent has no
        // dependable direction, and that candidate is passed over.
        if (below.LengthSqr() > 1e-12 && above.LengthSqr() > 1e-12 &&
            !below.isParallelWithSameOrientation(above, angleTolerance))
            return true;
    }
    return false;
}

bool hasFiniteControlPoints(QEL_NurbsCurve2d const& curve)
{
    for (std::size_t k = 0; k < curve.getControlPointCount(); ++k) {
        QEL_2dPoint q;
        if (!curve.getControlPoint(k, q) || !isFinite(q))
            return false;
    }
    return true;
}

// The continuity of two parameter-plane records: 0 for a tangent turn, 2 when the curvature
// matches, else 1, capped at the order kept.
int continuityBetween(QEL_Curve2d const& first, double t0, QEL_Curve2d const& second, double t1,
                      qel_detail::OffsetCurveOptions const& o)
{
    // The first curve is taken at its end from below and the second at its start from above, so
    // neither is evaluated outside its own side of the joint. A failed evaluation counts as 0,
    // which asks for no smoothness.
    QEL_Curve2dPoint a, b;
    if (!first.evalCurvePointAt(t0, a, 2, QEL_LIMIT_FROM_BELOW) ||
        !second.evalCurvePointAt(t1, b, 2, QEL_LIMIT_FROM_ABOVE))
        return 0;
    return qel_detail::measuredContinuity(a, b, o);
}

} // namespace

bool QEL_OffsetSurfaceCurveCreator::offsetCurve(QEL_CurveOnSurface3d_ptr const& input, QEL_NurbsCurve2d_ptr& result,
                                                double& deviation, QEL_3dPoint& onResult, QEL_3dPoint& onOffset)
{
    // Cleared first, so that every failing return leaves the caller with a null curve.
    result = QEL_NurbsCurve2d_ptr();
    if (!input.IsValid() || !input->isValid())
        return false;
    // The cast gives null for a parameter curve that is not a NURBS curve, and the method then
    // fails, since it needs control points to move.
    const QEL_NurbsCurve2d_ptr c2(input->getParameterCurve());
    if (!c2.IsValid() || !c2->isValid())
        return false;
    QEL_OffsetSurfaceCurve_ptr E;
    E.Create(new QEL_OffsetSurfaceCurve(QEL_SurfaceCurve_ptr(input), m_extraSurface, m_options.offset,
                                        m_chordalMeasuring));
    if (!E->isValid())
        return false;
    const QEL_SurfaceCurve_ptr exact(E);
    const QEL_Interval domain = c2->getDomain();
    qel_detail::ControlShiftSites sites;
    // The sites tie control points to parameters of the curve. They are built once, because the
    // later moves change control points but not knots.
    if (!sites.build(c2->getKnotVector(), domain, c2->getSeamContinuity(1.490116119385e-08)))
        return false;
    // Fixes the length of the shift and correction vectors given to shiftControlPoints.
    const std::size_t m = sites.free;

    std::vector<QEL_2dVector> shifts(m);
    for (std::size_t i = 0; i < m; ++i) {
        QEL_2dPoint base, moved;
        if (!E->evalPointPairAt(sites.g[i], base, moved, QEL_LIMIT_FROM_BELOW) || !isFinite(moved) || !isFinite(base))
            return false;
        // The first guess moves by the parameter-plane step from source to offset: base (1, 2) and
        // moved (1, 2.5) give a shift of (0, 0.5).
        shifts[i] = moved - base;
    }
    // Works on a clone, so the input's parameter curve stays as it was.
    QEL_NurbsCurve2d_ptr moved(c2->clone());
    if (!moved.IsValid() || !qel_detail::shiftControlPoints(*moved, shifts))
        return false;
    // C shares the moved curve, so later moves are seen through it.
    const QEL_Curve3d_ptr C(onSurface(QEL_Curve2d_ptr(moved), m_extraSurface));
    const QEL_Curve3d_ptr exact3d(exact);
    QEL_ListOfDouble parameters;
    ListOfQEL_3dPoint onC, onE;
    // The parameters come from the moved curve and are reused for the exact one, so equal indices
    // in onC and onE belong together. They stay fixed through all passes, which keeps successive
    // deviations comparable.
    QEL_ConstructionUtils::getDiscretization(C, parameters, onC, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    QEL_ConstructionUtils::evalPolygon(exact3d, parameters, onE);
    if (parameters.size() == 0 || onE.size() != parameters.size() || onC.size() != parameters.size())
        return false;
    // The exact curve is the first argument, so its point o is passed before r, the point on the
    // result.
    auto measure = [&](QEL_3dPoint& r, QEL_3dPoint& o) {
        return QEL_DistUtils::evalMaxDistFast(exact3d, C, parameters, onE, onC, &o, &r, nullptr, nullptr);
    };
    deviation = measure(onResult, onOffset);
    if (!isMeasured(deviation))
        return false;
    for (int pass = 1;; ++pass) {
        // Corrections start at zero, so a site that is skipped or cannot be evaluated adds no
        // movement.
        std::vector<QEL_2dVector> corrections(m, QEL_2dVector(0, 0));
        for (std::size_t i = 0; i < m; ++i) {
            if (!sites.corrects(i))
                continue;
            // Starting from Unset lets the isFinite test below notice a search that wrote no
            // point.
            QEL_2dPoint Q, R = QEL_2dPoint::Unset;
            if (!moved->evalPointAt(sites.g[i], Q, QEL_LIMIT_FROM_BELOW))
                continue;
            // A fresh copy for each site, so a change made to it during one search cannot narrow
            // the next.
            QEL_Interval range = domain;
            QEL_DistUtils::closestPoint(Q, exact, sites.g[i], range, R, nullptr, nullptr, nullptr);
            // A failed search gives no foot: that point keeps its place.
            if (isFinite(R))
                corrections[i] = (R - Q) * (1.0 / std::sqrt(sites.w[i]));
        }
        // A copy by value, because undoing must write back into the same object: C would not see a
        // pointer switched to another curve.
        QEL_NurbsCurve2d previous(*moved);
        if (!qel_detail::shiftControlPoints(*moved, corrections))
            return false;
        // Only the moved curve needs new points; onE still holds, as the exact offset does not
        // change.
        QEL_ConstructionUtils::evalPolygon(C, parameters, onC);
        QEL_3dPoint r, o;
        const double next = onC.size() == parameters.size() ? measure(r, o) : QEL_UNSET;
        if (!isMeasured(next)) {
            // An unmeasurable pass is taken back.
            *moved = previous;
            break;
        }
        // A gain of 0.1 percent or less counts as none. From 0.0100, a pass reaching 0.00995 goes
        // on, while 0.009995 ends the loop.
        const bool improved = next < 0.999 * deviation;
        deviation = next;
        onResult = r;
        onOffset = o;
        // The tolerance is tested only after a pass, so at least one correction is tried even when
        // the first guess already meets it.
        if (pass >= kMaxPasses || !improved || !(deviation > m_options.deviationTolerance))
            break;
    }
    // The deviation is sampled on the curve, so the control points themselves are checked before
    // the curve is handed out.
    if (!hasFiniteControlPoints(*moved))
        return false;
    result = moved;
    return true;
}

bool QEL_OffsetSurfaceCurveCreator::runTrivialMethod()
{
    qel_detail::OffsetCurveOptions const& o = m_options;
    const QEL_CurveOnSurface3d_ptr input(m_surfaceCurve);
    if (!input.IsValid()) {
        m_progress.Append(kNotNurbs);
        return false;
    }
    const QEL_Curve2d_ptr c2 = input->getParameterCurve();
    const QEL_CompositeCurve2d_ptr composite(c2);
    ListOfQEL_NurbsCurve2d_ptr segments;
    if (composite.IsValid()) {
        for (std::size_t k = 0; k < composite->getSegmentCount(); ++k)
            segments.Append(QEL_NurbsCurve2d_ptr(composite->getSegment(k)));
    } else {
        segments.Append(QEL_NurbsCurve2d_ptr(c2));
    }
    const std::size_t s = segments.size();
    // A composite without segments also counts as not NURBS, which keeps failed[0] and failed[s -
    // 1] below within bounds.
    bool allNurbs = s > 0;
    for (QEL_NurbsCurve2d_ptr const& segment : segments.Vector())
        allNurbs = allNurbs && segment.IsValid();
    if (!allNurbs) {
        m_progress.Append(kNotNurbs);
        return false;
    }
    const QEL_Interval domain = c2->getDomain();
    const bool closed = c2->isClosed(o.connectTolerance);
    const QEL_Surface3d_ptr S = input->getSurface();
    auto segmentOn = [&](std::size_t k, QEL_Surface3d_ptr const& surface) {
        return QEL_CurveOnSurface3d_ptr(onSurface(QEL_Curve2d_ptr(segments[k]), surface));
    };
    std::vector<char> kinked(s, 0);
    if (composite.IsValid()) {
        // A kink inside one segment costs only that segment, whereas a single curve has nothing
        // else to offer and fails as a whole. Turns between segments are not looked for here; they
        // are covered by the joint continuities.
        for (std::size_t k = 0; k < s; ++k)
            kinked[k] = hasInnerKink(*segmentOn(k, m_extraSurface), o.maxAngleTolerance);
    } else if (hasInnerKink(*m_surfaceCurve, o.maxAngleTolerance)) {
        m_progress.Append(kKink);
        return false;
    }
    const std::size_t jointCount = composite.IsValid() && s > 1 ? s - 1 : 0;
    std::vector<int> joints;
    // -1 stands for no joint at the seam and 0 for a joint without smoothness.
    int seamContinuity = closed ? 0 : -1;
    if (o.keepContinuity) {
        for (std::size_t k = 0; k < jointCount; ++k) {
            // One parameter serves both segments, which relies on segment k + 1 starting where
            // segment k ends.
            const double t = segments[k]->getDomain().getMax();
            joints.push_back(continuityBetween(*segments[k], t, *segments[k + 1], t, o));
        }
        if (closed)
            seamContinuity = continuityBetween(*c2, domain.getMax(), *c2, domain.getMin(), o);
    }
    const QEL_3dVector tEnd = m_surfaceCurve->getTangentAt(domain.getMax(), QEL_LIMIT_FROM_BELOW);
    const QEL_3dVector tStart = m_surfaceCurve->getTangentAt(domain.getMin(), QEL_LIMIT_FROM_ABOVE);
    // Near-zero tangents cannot show a turn, so such a seam is not reported as kinked.
    const bool seamKinked = closed && tEnd.LengthSqr() > 1e-12 && tStart.LengthSqr() > 1e-12 &&
                            !tEnd.isParallelWithSameOrientation(tStart, o.maxAngleTolerance);

    ListOfQEL_NurbsCurve2d_ptr pieces;
    std::vector<char> failed(s, 0);
    bool anyKinked = false, anyFailed = false;
    for (std::size_t k = 0; k < s; ++k) {
        if (kinked[k]) {
            failed[k] = 1;
            anyKinked = true;
            continue;
        }
        QEL_NurbsCurve2d_ptr piece;
        double deviation = 0;
        QEL_3dPoint onResult, onOffset;
        const QEL_CurveOnSurface3d_ptr base = composite.IsValid() ? segmentOn(k, S) : input;
        if (!offsetCurve(base, piece, deviation, onResult, onOffset)) {
            failed[k] = 1;
            anyFailed = true;
            continue;
        }
        // The first piece sets the deviation unconditionally, so a value left in m_resultDeviation
        // cannot hide it; later pieces replace it only when larger.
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
        std::vector<int> reduced;
        for (std::size_t k = 0; k < joints.size(); ++k)
            if (!failed[k + 1] && !(k == 0 && failed[0]))
                reduced.push_back(failed[k] || failed[k + 1] ? -1 : joints[k]);
        joints.swap(reduced);
    }

    // Pieces joined in the parameter plane into chains.
    ListOfQEL_Curve2d_ptr chains;
    qel_detail::joinOffsetPieces<QEL_CompositeCurve2d, QEL_CompositeCurve2d_ptr, QEL_Curve2d_ptr>(
        pieces, joints, o, closed, seamKinked, seamContinuity, chains);
    if (chains.size() == 0)
        return false;

    // Deviation after joining: the whole closed curve, else each remaining segment's piece.
    if (!composite.IsValid() && closed) {
        QEL_SurfaceCurve_ptr E;
        E.Create(new QEL_OffsetSurfaceCurve(m_surfaceCurve, m_options.offset, m_chordalMeasuring));
        QEL_3dPoint r, e;
        double t1 = 0, t2 = 0;
        const double d = QEL_DistUtils::evalMaxDist(QEL_Curve3d_ptr(E),
                                                    QEL_Curve3d_ptr(onSurface(chains[0], m_extraSurface)), &e, &r,
                                                    &t1, &t2, nullptr, nullptr);
        if (isMeasured(d))
            setDeviation(d, r, e);
    } else if (composite.IsValid()) {
        ListOfQEL_Curve2d_ptr made;
        for (QEL_Curve2d_ptr const& result : chains.Vector()) {
            const QEL_CompositeCurve2d_ptr joined(result);
            if (!joined.IsValid()) {
                made.Append(result);
                continue;
            }
            // Chains are taken apart again so that each made curve can be compared with the offset
            // of its own segment.
            for (std::size_t k = 0; k < joined->getSegmentCount(); ++k)
                made.Append(joined->getSegment(k));
        }
        std::size_t next = 0;
        bool first = true;
        // next advances only for segments that did not fail, so the pairing depends on the chains
        // keeping the segment order. With segment 1 of three failed, made[0] goes with segment 0
        // and made[1] with segment 2.
        for (std::size_t k = 0; k < s && next < made.size(); ++k) {
            if (failed[k])
                continue;
            const QEL_Curve3d_ptr exact(exactOffset(QEL_SurfaceCurve_ptr(segmentOn(k, m_extraSurface))));
            QEL_3dPoint r, e;
            const double d = QEL_DistUtils::evalMaxDistFast(
                exact, QEL_Curve3d_ptr(onSurface(made[next++], m_extraSurface)), false, &e, &r, nullptr, nullptr);
            // The first comparison may lower the deviation stored before joining; after that only
            // a larger one replaces it.
            if (isMeasured(d) && (first || d > m_resultDeviation))
                setDeviation(d, r, e);
            first = false;
        }
    }
    for (QEL_Curve2d_ptr const& result : chains.Vector())
        m_results.Append(onSurface(result, m_extraSurface));
    return m_results.size() > 0;
}
