/*
 * Offsets a curve on a surface within that surface and returns the result as one or more curves on
 * a surface. The input curves are first joined into one surface curve; run then prepares an
 * extended surface, so that the offset has room beyond the original border, and hands over to the
 * polygon, trivial or fitting method. These work on the extended surface, and rebase afterwards
 * moves their results back to the original surface where they fit, or else trims or splits them.
 * Progress codes, results and the largest deviation are shared members that run resets at its
 * start.
 */
#include "qel/operators/OffsetSurfaceCurveCreator.h"

#include <cmath>

#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Line.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/Curve2dConnectOperator.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/OffsetSurfaceCurve.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"
#include "qel/utils/NurbsCurveUtils.h"

namespace {

enum Code { kInvalidInput = 2 };

constexpr double kClosedTolerance = 1.490116119385e-08;

bool isFinite(QEL_2dPoint const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The parameter curve's box: its own, else the tighter sampled one.
bool parameterBox(QEL_Curve2d_ptr const& curve, QEL_BoundingBox2d& box)
{
    if (curve->getBoundingBox(box) && box.isValid())
        return true;
    QEL_DistUtils::evalBoundingBox(curve, box);
    return box.isValid();
}

} // namespace

QEL_OffsetSurfaceCurveCreator::QEL_OffsetSurfaceCurveCreator() : m_results(10) {}

QEL_SurfaceCurve_ptr QEL_OffsetSurfaceCurveCreator::onSurface(QEL_Curve2d_ptr const& curve,
                                                              QEL_Surface3d_ptr const& surface)
{
    QEL_SurfaceCurve_ptr result;
    result.Create(new QEL_CurveOnSurface3d(curve, surface, false, false));
    return result;
}
QEL_OffsetSurfaceCurveCreator::~QEL_OffsetSurfaceCurveCreator() = default;

QEL_SurfaceCurve_ptr QEL_OffsetSurfaceCurveCreator::getResult(std::size_t i) const
{
    // An index past the end gives a null pointer; clipping can make the number of results larger
    // than the number of curves computed.
    return i < m_results.size() ? m_results[i] : QEL_SurfaceCurve_ptr();
}

double QEL_OffsetSurfaceCurveCreator::getResultCurveDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onOffset) const
{
    if (onResult)
        *onResult = m_deviationPointOnResult;
    if (onOffset)
        *onOffset = m_deviationPointOnOffset;
    return m_resultDeviation;
}

void QEL_OffsetSurfaceCurveCreator::setDeviation(double deviation, QEL_3dPoint const& onResult,
                                                 QEL_3dPoint const& onOffset)
{
    m_resultDeviation = deviation;
    m_deviationPointOnResult = onResult;
    m_deviationPointOnOffset = onOffset;
}

void QEL_OffsetSurfaceCurveCreator::setEndEnlarging(QEL_CurveSide side, bool enlarge, bool limited)
{
    // Excluding the opposite side lets a value that is neither start nor end set both ends. The
    // limited flag is stored only together with enlarging, so enlarge = false with limited = true
    // stores false for both.
    if (side != QEL_CURVE_END) {
        m_enlargeStart = enlarge;
        m_enlargeStartLimited = enlarge && limited;
    }
    if (side != QEL_CURVE_START) {
        m_enlargeEnd = enlarge;
        m_enlargeEndLimited = enlarge && limited;
    }
}

bool QEL_OffsetSurfaceCurveCreator::getEndEnlarging(bool atEnd, bool* limited) const
{
    if (limited)
        *limited = atEnd ? m_enlargeEndLimited : m_enlargeStartLimited;
    return atEnd ? m_enlargeEnd : m_enlargeStart;
}

// Relies on m_extraSurface, so createExtraSurface has to come first.
QEL_SurfaceCurve_ptr QEL_OffsetSurfaceCurveCreator::exactOffset(QEL_SurfaceCurve_ptr const& base) const
{
    QEL_SurfaceCurve_ptr exact;
    exact.Create(new QEL_OffsetSurfaceCurve(base, m_extraSurface, m_options.offset, m_chordalMeasuring));
    return exact;
}

// Joins the curves into the single input curve for run. On an invalid surface or a failed join it
// returns early and the previous input curve stays in place.
void QEL_OffsetSurfaceCurveCreator::setSurfaceCurves(ListOfQEL_Curve2d_ptr const& curves,
                                                     QEL_Surface3d_ptr const& surface, bool merging, double tolerance,
                                                     double domainTolerance)
{
    if (!surface.IsValid() || !surface->isValid())
        return;
    if (tolerance > 0 && std::isfinite(tolerance)) {
        const QEL_BoundingBox2d domain = surface->getDomain();
        QEL_3dPoint p;
        QEL_3dVector su, sv;
        // Converts the space tolerance into a parameter tolerance using the derivative lengths at
        // the middle of the domain. The shorter derivative divides, unless u is the shorter and
        // nearly zero: tolerance 0.01 with lengths 2 and 5 gives 0.005, with lengths 0 and 5 it
        // gives 0.002. If both are nearly zero, the earlier tolerance stays.
        if (surface->evalDeriv1At(domain.getDomain(0).getMid(), domain.getDomain(1).getMid(), p, su, sv)) {
            const double a = su.Length(), b = sv.Length();
            if (b >= a && a > 1e-12)
                m_options.connectTolerance = tolerance / a;
            else if (b > 1e-12)
                m_options.connectTolerance = tolerance / b;
        }
    }
    QEL_Curve2dConnectOperator connect;
    connect.setMaxDist(m_options.connectTolerance);
    // The angle limit is pi, so a corner of any size between neighbouring curves does not prevent
    // joining them.
    connect.setMaxAngle(3.141592653589793);
    connect.setInputList(curves);
    connect.setMerging(merging);
    if (!connect.run())
        return;
    const QEL_Curve2d_ptr joined = connect.getResult(0);
    if (!joined.IsValid())
        return;
    // This switches a setting on the surface object passed in, not on a copy, so other holders of
    // the same object see it too.
    surface->enableOutsideEvaluation(QEL_PARAM_BOTH, true);
    m_surfaceCurve.Create(new QEL_CurveOnSurface3d(joined, surface, domainTolerance, false));
}

// Falls back to the original surface whenever extending does not apply or fails: when it is closed
// in both directions, is not a NURBS surface, or cannot be cloned or extended.
void QEL_OffsetSurfaceCurveCreator::createExtraSurface()
{
    const QEL_Surface3d_ptr S = m_surfaceCurve->getSurface();
    m_extraSurface = S;
    if (!S.IsValid() || (S->isClosed(QEL_PARAM_U, kClosedTolerance) && S->isClosed(QEL_PARAM_V, kClosedTolerance)))
        return;
    if (!S->IsAKindOf(QEL_NurbsSurface3d::ClassName()))
        return;
    QEL_NurbsSurface3d_ptr extended(S->clone());
    // The clone keeps the input surface unchanged. The extension uses the offset's magnitude, so
    // offsets 2 and -2 both extend by 3.
    if (extended.IsValid() && QEL_ConstructionUtils::extendSurface(extended, 1.5 * std::fabs(m_options.offset)))
        m_extraSurface = extended;
}

bool QEL_OffsetSurfaceCurveCreator::run()
{
    m_progress.RemoveAll(true);
    m_results.RemoveAll(true);
    m_resultDeviation = 0;
    if (!m_surfaceCurve.IsValid() || !m_surfaceCurve->isValid() || !std::isfinite(m_options.offset)) {
        m_progress.Append(kInvalidInput);
        return false;
    }
    // A zero offset needs neither an extended surface nor rebasing: the result is a clone, the
    // deviation stays 0 and both deviation points are the curve's start.
    if (m_options.offset == 0) {
        QEL_SurfaceCurve_ptr copy(m_surfaceCurve->clone());
        if (!copy.IsValid())
            return false;
        m_results.Append(copy);
        m_deviationPointOnOffset = m_deviationPointOnResult = copy->getPointAtStart();
        return true;
    }
    createExtraSurface();
    if (!m_extraSurface.IsValid() || !m_extraSurface->isValid()) {
        m_progress.Append(kInvalidInput);
        return false;
    }
    bool made = false;
    // The trivial method has a separate path for polygons, which offsets segment by segment and
    // keeps the number of corners.
    if (m_options.trivialMethod)
        made = QEL_MeasureUtils::isPolygon(m_surfaceCurve) ? runPolygonMethod() : runTrivialMethod();
    else
        made = runNonTrivialMethod();
    // Results gathered before a failure are dropped, so a failed run leaves the list empty.
    if (!made) {
        m_results.RemoveAll(true);
        return false;
    }
    rebase();
    return m_results.size() > 0;
}

// Decides for each result which surface it finally lies on. A result whose parameter curve or box
// cannot be obtained stays on the extended surface.
void QEL_OffsetSurfaceCurveCreator::rebase()
{
    const QEL_Surface3d_ptr S = m_surfaceCurve->getSurface();
    const QEL_BoundingBox2d D = S->getDomain();
    for (std::size_t i = 0; i < m_results.size(); ++i) {
        const QEL_CurveOnSurface3d_ptr result(m_results[i]);
        if (!result.IsValid())
            continue;
        const QEL_Curve2d_ptr c = result->getParameterCurve();
        QEL_BoundingBox2d box;
        if (!c.IsValid() || !parameterBox(c, box))
            continue;
        QEL_BoundingBox2d tight;
        QEL_DistUtils::evalBoundingBox(c, tight);
        // Either box is enough. In a unit domain, a curve whose own box reaches u = 1.05 but whose
        // sampled box ends at 0.98 still returns to the original surface.
        if (D.includes(box, false) || (tight.isValid() && D.includes(tight, false))) {
            m_results[i] = onSurface(c, S);
            continue;
        }
        if (!tight.isValid())
            tight = box;
        if (!m_clipping) {
            // Trimming works on a clone because other results may still refer to the extended
            // surface. If one of the trims fails, the result keeps the whole extended surface.
            QEL_Surface3d_ptr piece(m_extraSurface->clone());
            if (piece.IsValid() && piece->trim(QEL_PARAM_U, tight.getDomain(0)) &&
                piece->trim(QEL_PARAM_V, tight.getDomain(1)))
                m_results[i] = onSurface(c, piece);
            continue;
        }
        if (!box.isIntersecting(D))
            continue;
        ListOfQEL_NurbsCurve2d_ptr pieces;
        const QEL_NurbsCurve2d_ptr nurbs(c);
        const QEL_CompositeCurve2d_ptr composite(c);
        if (nurbs.IsValid()) {
            QEL_NurbsCurveUtils::splitAtBoundary(nurbs, D, pieces);
        } else if (composite.IsValid()) {
            // A composite is split segment by segment, and the parts are collected in segment
            // order; segments that are not NURBS curves contribute nothing.
            for (std::size_t k = 0; k < composite->getSegmentCount(); ++k) {
                const QEL_NurbsCurve2d_ptr segment(composite->getSegment(k));
                if (!segment.IsValid())
                    continue;
                ListOfQEL_NurbsCurve2d_ptr part;
                QEL_NurbsCurveUtils::splitAtBoundary(segment, D, part);
                for (QEL_NurbsCurve2d_ptr const& p : part.Vector())
                    pieces.Append(p);
            }
        }
        if (pieces.size() == 0)
            continue;
        // The first piece replaces the result and the others follow it directly, which keeps the
        // order along the curve.
        m_results[i] = onSurface(QEL_Curve2d_ptr(pieces[0]), S);
        for (std::size_t k = 1; k < pieces.size(); ++k)
            m_results.InsertAt(i + k, onSurface(QEL_Curve2d_ptr(pieces[k]), S));
        // Skips the pieces just inserted. With i = 2 and three pieces, slots 2 to 4 are filled, i
        // becomes 4 and the loop goes on at 5, the former result 3.
        i += pieces.size() - 1;
    }
}

// Replaces the exact offset of each polygon segment by a straight line and takes the corners of
// the result where neighbouring lines meet. Only two lines are held at a time, in slots that
// alternate with the segment index.
bool QEL_OffsetSurfaceCurveCreator::runPolygonMethod()
{
    ListOfQEL_2dPoint P;
    QEL_MeasureUtils::getPolygon(m_surfaceCurve, P, nullptr);
    const std::size_t n = P.size();
    if (n < 2) {
        m_progress.Append(kInvalidInput);
        return false;
    }
    for (QEL_2dPoint const& p : P.Vector())
        if (!isFinite(p)) {
            m_progress.Append(kInvalidInput);
            return false;
        }
    // Copying P gives R its size; the loop below then replaces the entries.
    ListOfQEL_2dPoint R(P);
    const bool closed = m_surfaceCurve->isClosed(kClosedTolerance);
    QEL_ListOfDouble t;
    QEL_ConstructionUtils::getDiscretePar(QEL_Interval::Unit, t, 6, 0, 0);
    QEL_Line2d lines[2];
    ListOfQEL_2dPoint firsts[2];
    // The regression line of the exact offset of segment i -> i + 1 into a slot.
    auto place = [&](std::size_t slot, std::size_t i, bool always) {
        ListOfQEL_2dPoint ends;
        ends.Append(P[i]);
        ends.Append(P[i + 1]);
        QEL_Curve2d_ptr segment;
        segment.Create(new QEL_PolylineCurve2d(ends));
        const QEL_SurfaceCurve_ptr exact = exactOffset(onSurface(segment, m_extraSurface));
        ListOfQEL_2dPoint E;
        QEL_ConstructionUtils::evalPolygon(exact, t, E);
        QEL_2dPoint origin;
        QEL_2dVector direction;
        if (E.size() < 2 || !isFinite(E.Start()) || !isFinite(E.End()))
            return false;
        // A straight line is fitted because the exact offset of a segment may be curved in the
        // parameter plane. When no usable fit comes out, the line through the first and last
        // sample stands in.
        if (QEL_ConstructionUtils::evalRegressionLine(E, origin, direction) && isFinite(origin) &&
            std::isfinite(direction.x) && std::isfinite(direction.y))
            lines[slot] = QEL_Line2d(origin, direction);
        else
            lines[slot] = QEL_Line2d(E.Start(), E.End());
        QEL_2dPoint a, b;
        // The feet of the end samples on the line serve as the end points of an open polygon and
        // as the fallback for a corner.
        lines[slot].getClosestPoint(E.Start(), a);
        lines[slot].getClosestPoint(E.End(), b);
        firsts[slot] = ListOfQEL_2dPoint();
        firsts[slot].Append(a);
        firsts[slot].Append(b);
        // The deviation of the offset segment from the exact offset, in space.
        QEL_Curve2d_ptr offsetSegment;
        offsetSegment.Create(new QEL_PolylineCurve2d(firsts[slot]));
        const QEL_Curve3d_ptr onExtra(onSurface(offsetSegment, m_extraSurface));
        const QEL_Curve3d_ptr exact3d(exact);
        ListOfQEL_3dPoint pe, ps;
        QEL_ConstructionUtils::evalPolygon(exact3d, t, pe);
        QEL_ConstructionUtils::evalPolygon(onExtra, t, ps);
        QEL_3dPoint onOffset, onResult;
        double t1 = 0, t2 = 0;
        const double deviation =
            QEL_DistUtils::evalMaxDistFast(exact3d, onExtra, t, pe, ps, &onOffset, &onResult, &t1, &t2);
        // With always set, the first measured segment records its points even when its deviation
        // is 0; otherwise only a larger deviation replaces the record.
        if (std::isfinite(deviation) && deviation != QEL_UNSET && (always || deviation > m_resultDeviation))
            setDeviation(deviation, onResult, onOffset);
        return true;
    };
    auto fail = [this]() {
        m_progress.Append(kInvalidInput);
        return false;
    };
    // On a closed polygon, corner 0 lies between the last segment and segment 0. The last one
    // therefore goes into slot 1 beforehand, as the loop puts segment 0 into slot 0.
    if (closed && n > 2 && !place(1, n - 2, true))
        return fail();
    for (std::size_t i = 0; i < n; ++i) {
        // After this step the slots hold the segments on both sides of corner i. With n = 4 and i
        // = 2, slot 0 has segment 2 and slot 1 still has segment 1. The last corner has no
        // outgoing segment, so nothing is placed for it.
        if (i + 1 < n && !place(i % 2, i, false))
            return fail();
        if (i == 0 && !closed) {
            R[0] = firsts[0][0];
        } else if (i == n - 1) {
            // Copying the first corner closes the polygon exactly, without rounding differences.
            // An open one ends at the second foot of the last segment, which for n = 4 is in slot
            // 0.
            R[n - 1] = closed ? R[0] : firsts[(n - 2) % 2][1];
        } else {
            double t0 = 0, t1 = 0;
            const std::size_t cur = i % 2;
            // For crossing lines both closest points are the crossing, so lines y = 1 and x = 3
            // give the corner (3, 1). Without a closest pair, as with parallel lines, the start
            // foot of the outgoing segment is used.
            if (getClosestPoints(lines[0], lines[1], t0, t1))
                R[i] = 0.5 * (lines[0].getPointAt(t0) + lines[1].getPointAt(t1));
            else
                lines[cur].getClosestPoint(firsts[cur][0], R[i]);
        }
    }
    for (QEL_2dPoint const& r : R.Vector())
        if (!isFinite(r))
            return fail();
    QEL_Curve2d_ptr curve;
    const QEL_CurveOnSurface3d_ptr input(m_surfaceCurve);
    // A polyline input gives a polyline again; other inputs get a NURBS curve of degree 1 with the
    // n corners as control points.
    if (input.IsValid() && input->getParameterCurve()->IsAKindOf(QEL_PolylineCurve2d::ClassName()))
        curve.Create(new QEL_PolylineCurve2d(R));
    else
        curve.Create(new QEL_NurbsCurve2d(QEL_KnotVector(1, n, QEL_Interval::Unit, true), &R, nullptr));
    // The curve is still on the extended surface here; rebase moves it later in run.
    m_results.Append(onSurface(curve, m_extraSurface));
    return true;
}
