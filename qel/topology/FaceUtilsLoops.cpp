/*
 * Finds where a cutting curve crosses the loops of a trimmed face, steps from one crossing to the
 * next and copies out the stretch of a loop between two crossings. The crossings are events in a
 * registry that computeLoopIntersections creates, and findNextEntry and removeExternalLoops work
 * from it, so it has to be filled first. Events and arguments hold the trim curve's own parameter;
 * alongLoop converts it before positions are compared. The remaining helpers join curves or a
 * loop's trims into one polyline and use winding numbers to tell inside from outside.
 */
#include "qel/topology/FaceUtils.h"

#include <cmath>

#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/utils/IntersectionUtils.h"
#include "qel/utils/PolylineUtils.h"

namespace {

// Has the same value as UNDECIDED. Passed as trimC to computeLoopSector it means that there is no
// point to avoid; findNextEntry returns it when it finds no next crossing.
constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-2);

// Positions on a reverted trim are read in loop direction: the trim curve's own parameter
// negated, so that they grow along the loop.
double alongLoop(QEL_FaceTrim const& trim, double own)
{
    // A reverted trim whose curve has the domain [2, 5] runs from -5 to -2 along the loop: its own
    // parameter 4 becomes -4 and so comes before -3.
    return trim.isReverted() ? -own : own;
}

QEL_Interval loopDomainOf(QEL_FaceTrim const& trim, QEL_Curve2d const& curve)
{
    QEL_Interval d = curve.getDomain();
    // The ends must be in the negated parameters that alongLoop gives, since computeLoopSector
    // takes the minimum as the trim's start along the loop and the maximum as its end.
    if (trim.isReverted())
        d.revert();
    return d;
}

// The part of the trim between the loop positions s0 < s1 as a copy in loop direction; an
// empty handle (and true) when that part collapses within the curve's snap tolerance.
bool trimPiece(QEL_FaceTrim const& trim, double s0, double s1, QEL_Curve2d_ptr& piece)
{
    piece = QEL_Curve2d_ptr();
    const QEL_Curve2d_ptr curve = trim.getTrimCurve(true);
    if (curve.IsNull())
        return false;
    const double snap = curve->getParameterSnapTolerance();
    // With a snap tolerance of 0.001, a length of 0.0005 or -0.0005 is an empty piece and
    // succeeds, while -0.01 fails because the positions are in the wrong order. A NaN position
    // fails both comparisons and also gives false.
    if (!(s1 - s0 > (snap > 0.0 ? snap : 0.0)))
        return s1 - s0 >= -snap;
    QEL_Curve2d_ptr copy(curve->clone());
    if (copy.IsNull())
        return false;
    // The copy is trimmed before it is reverted, so the interval must be in the curve's own
    // parameters: loop positions -4 to -3 on a reverted trim become [3, 4].
    const QEL_Interval own = trim.isReverted() ? QEL_Interval(-s1, -s0) : QEL_Interval(s0, s1);
    if (own != copy->getDomain() && !copy->trim(own))
        return false;
    if (trim.isReverted() && !copy->revert())
        return false;
    piece = copy;
    return true;
}

bool wholeTrim(QEL_FaceTrim const& trim, QEL_Curve2d_ptr& piece)
{
    const QEL_Curve2d_ptr curve = trim.getTrimCurve(true);
    if (curve.IsNull())
        return false;
    // The clone is what gets reverted, so the face's own trim curve keeps its direction.
    piece = QEL_Curve2d_ptr(curve->clone());
    return !piece.IsNull() && (!trim.isReverted() || piece->revert());
}

int winding(QEL_PolylineCurve2d_ptr const& polyline, QEL_2dPoint const& point)
{
    int index = 0;
    // Callers read 0 as outside the polyline; the index is discarded.
    return QEL_PolylineUtils::computeWindingNumber(polyline, point, index, 1e-5);
}

} // namespace

bool QEL_FaceUtils::isReadable(QEL_Face_ptr const& face)
{
    // State 0 passes, and so does 12 (bits 4 and 8); a negative state or one with bit 1 or 2 set
    // does not.
    return !face.IsNull() && face->getState() >= 0 && (face->getState() & 3) == 0;
}

void QEL_FaceUtils::computeLoopIntersections(QEL_Face_ptr const& face, QEL_NurbsCurve2d_ptr const& curve,
                                             QEL_LoopIntersectionRegistry_ptr& out)
{
    // Bad input leaves the caller's handle as it was, whereas good input replaces it with a new
    // registry, which stays empty when nothing crosses.
    if (face.IsNull() || !face->isValid() || curve.IsNull() || !curve->isValid())
        return;
    const std::size_t loops = face->getLoopCount();
    out.Create(new QEL_LoopIntersectionRegistry(static_cast<int>(loops)));
    for (std::size_t L = 0; L < loops; ++L) {
        const QEL_FaceLoop_ptr loop = face->getLoop(L);
        if (loop.IsNull())
            continue;
        for (std::size_t T = 0; T < loop->getTrimCount(); ++T) {
            const QEL_FaceTrim_ptr trim = loop->getFaceTrim(T);
            const QEL_Curve2d_ptr trimCurve = trim.IsNull() ? QEL_Curve2d_ptr() : trim->getTrimCurve(true);
            QEL_NurbsCurve2d_ptr trimNurbs;
            // The intersection works on NURBS forms, so a trim that has none adds no events and
            // the search goes on with the next trim.
            if (trimCurve.IsNull() || !trimCurve->createNurbsCurve(trimNurbs) || trimNurbs.IsNull())
                continue;
            ListOfQEL_2dPoint points;
            QEL_ListOfDouble onCut, onTrim;
            if (QEL_IntersectionUtils::intersection(curve, trimNurbs, points, onCut, onTrim) !=
                QEL_IntersectionUtils::CrossingPoint)
                continue;
            for (std::size_t i = 0; i < points.size() && i < onCut.size() && i < onTrim.size(); ++i) {
                QEL_LoopIntersectionEvent_ptr event;
                event.Create(new QEL_LoopIntersectionEvent());
                event->m_parameter = onCut[i];
                event->m_point = points[i];
                event->m_loopIndex = L;
                event->m_trimIndex = T;
                event->m_trimParameter = onTrim[i];
                const QEL_2dVector tc = curve->getTangentAt(onCut[i], QEL_LIMIT_FROM_BELOW);
                QEL_2dVector tt = trimCurve->getTangentAt(onTrim[i], QEL_LIMIT_FROM_BELOW);
                // The material lies left of the loop, whatever the trim curve's own direction.
                if (trim->isReverted())
                    tt = -tt;
                // The sign of the cross product tells to which side the cut goes. A loop running
                // along (1, 0) and a cut along (0, 1) give c = 1: the cut turns left into the
                // material, type 1. Type 2 leaves the material, and parallel or zero tangents give
                // 0.
                const double c = tt.x * tc.y - tt.y * tc.x;
                event->m_type = c > 0.0 ? 1 : (c < 0.0 ? 2 : 0);
                out->addEvent(event);
            }
        }
    }
}

// Copies the part of the loop between A and B that does not pass C. It first decides whether C
// lies on the forward way from A to B and, if so, takes the complementary part from B to A. The
// pieces run in loop direction in both cases, so a caller that wants to go from A to B has to look
// at forward.
bool QEL_FaceUtils::computeLoopSector(QEL_Face_ptr const& face, std::size_t loop, std::size_t trimA, double paramA,
                                      std::size_t trimB, double paramB, ListOfQEL_Curve2d_ptr& out, bool clearOut,
                                      bool& forward, std::size_t trimC, double paramC)
{
    // These two early returns leave out and forward untouched; the later failures empty the list.
    if (!isReadable(face))
        return false;
    const QEL_FaceLoop_ptr l = face->getLoop(loop);
    if (l.IsNull())
        return false;
    if (clearOut)
        out.RemoveAll(true);
    forward = true;
    const std::size_t n = l->getTrimCount();
    // Also drops curves that were in the list before the call when clearOut is false, so no
    // half-built sector remains.
    auto fail = [&out]() {
        out.RemoveAll(true);
        return false;
    };
    const QEL_FaceTrim_ptr ta = trimA < n ? l->getFaceTrim(trimA) : QEL_FaceTrim_ptr();
    const QEL_FaceTrim_ptr tb = trimB < n ? l->getFaceTrim(trimB) : QEL_FaceTrim_ptr();
    if (ta.IsNull() || tb.IsNull() || !std::isfinite(paramA) || !std::isfinite(paramB))
        return fail();
    const double sA = alongLoop(*ta, paramA), sB = alongLoop(*tb, paramB);
    double sC = QEL_UNSET;
    if (trimC < n && std::isfinite(paramC) && paramC != QEL_UNSET) {
        const QEL_FaceTrim_ptr tc = l->getFaceTrim(trimC);
        if (!tc.IsNull())
            sC = alongLoop(*tc, paramC);
    }

    // Whether C lies on the way from A forward along the loop to B.
    bool onWay = false;
    if (trimC == NO_INDEX) {
        onWay = false;
    } else if (trimA < trimB) {
        // C's trim must lie between the two, and on a shared trim C must not come before A or
        // after B. With A on trim 1, B on trim 3 and C on trim 2 of four, C is on the way, so the
        // sector runs from B over trims 3, 0 and 1 to A.
        onWay = trimA <= trimC && trimC <= trimB && !(trimC == trimA && sC < sA) && !(trimC == trimB && sC > sB);
    } else if (trimA > trimB) {
        // Here the way passes the end of the trim list: from trim 3 to trim 1 it meets trims 3, 0
        // and 1, so C's trim has to be at least A's or at most B's.
        onWay = (trimC >= trimA || trimC <= trimB) && !(trimC == trimB && sC > sB) && !(trimC == trimA && sC < sA);
    } else if (paramC != QEL_UNSET) {
        // The way wraps round the loop unless B follows A on their trim.
        const bool wraps = !(sA < sB);
        // A and B coincide, so the way is taken as the whole loop, and forward becomes false
        // whatever C is.
        if (sA == sB)
            onWay = true;
        else if (trimC != trimA || sC == QEL_UNSET)
            onWay = wraps;
        else
            onWay = wraps ? (sC >= sA || sC <= sB) : (sA <= sC && sC <= sB);
    }
    // For A at 0.8, B at 0.2 and C at 0.9 on one trim, the way from A wraps and meets C, so the
    // sector becomes the direct piece from 0.2 to 0.8.
    forward = !onWay;

    const std::size_t startTrim = forward ? trimA : trimB, endTrim = forward ? trimB : trimA;
    const double s0 = forward ? sA : sB, s1 = forward ? sB : sA;
    QEL_FaceTrim_ptr const& first = forward ? ta : tb;
    QEL_FaceTrim_ptr const& last = forward ? tb : ta;
    QEL_Curve2d_ptr piece;
    // The sector stays within one trim. A piece that collapses is a failure here because nothing
    // else would be left to return.
    if (startTrim == endTrim && s0 < s1) {
        if (!trimPiece(*first, s0, s1, piece) || piece.IsNull())
            return fail();
        out.Append(piece);
        return true;
    }
    const QEL_Curve2d_ptr firstCurve = first->getTrimCurve(true);
    const QEL_Curve2d_ptr lastCurve = last->getTrimCurve(true);
    if (firstCurve.IsNull() || lastCurve.IsNull())
        return fail();
    // From here the sector is the tail of the first trim, the whole trims between and the head of
    // the last one. A tail or head that collapses, as when the crossing sits on a trim's end, is
    // left out.
    if (!trimPiece(*first, s0, loopDomainOf(*first, *firstCurve).getMax(), piece))
        return fail();
    if (!piece.IsNull())
        out.Append(piece);
    // With four trims, start 3 and end 1 this copies trim 0. When both ends are on one trim it
    // copies all the others, and none on a loop of one trim.
    for (std::size_t i = (startTrim + 1) % n; i != endTrim; i = (i + 1) % n) {
        const QEL_FaceTrim_ptr t = l->getFaceTrim(i);
        if (t.IsNull() || !wholeTrim(*t, piece))
            return fail();
        out.Append(piece);
    }
    if (!trimPiece(*last, loopDomainOf(*last, *lastCurve).getMin(), s1, piece))
        return fail();
    if (!piece.IsNull())
        out.Append(piece);
    return true;
}

// Sequential mode steps through the registry's order and goes from the last event back to 0.
// Otherwise the nearest crossing ahead on the same loop is sought: one further along the same trim
// beats those on other trims, which are ranked by the number of trims to go and then by position.
std::size_t QEL_FaceUtils::findNextEntry(QEL_Face_ptr const& face, QEL_LoopIntersectionRegistry_ptr const& registry,
                                         std::size_t event, bool sequential)
{
    if (!isReadable(face) || registry.IsNull())
        return NO_INDEX;
    const std::size_t count = registry->m_events.size();
    if (event >= count)
        return count == 0 ? ON_FACE : NO_INDEX;
    if (sequential)
        return event + 1 < count ? event + 1 : 0;

    QEL_LoopIntersectionEvent const& e = *registry->m_events[event];
    // Loops can be renumbered during a cut, so the registry is asked for the event's loop.
    const std::size_t L = registry->currentLoopOf(e);
    const QEL_FaceLoop_ptr loop = face->getLoop(L);
    if (loop.IsNull())
        return NO_INDEX;
    const std::size_t n = loop->getTrimCount();
    const QEL_FaceTrim_ptr t0 = e.m_trimIndex < n ? loop->getFaceTrim(e.m_trimIndex) : QEL_FaceTrim_ptr();
    if (t0.IsNull())
        return NO_INDEX;
    const std::size_t T0 = e.m_trimIndex;
    const double p0 = alongLoop(*t0, e.m_trimParameter);
    const double length = t0->getTrimDomain().getLength();

    std::size_t best = NO_INDEX;
    bool bestOnT0 = false;
    double bestDistance = 0.0;
    std::size_t bestTrimDistance = 0;
    double bestParameter = 0.0;
    bool metAhead = false;
    // Starting at 1 leaves out the event itself. Because the comparisons are strict, the first
    // candidate in this cyclic order wins a tie.
    for (std::size_t k = 1; k < count; ++k) {
        const std::size_t j = (event + k) % count;
        QEL_LoopIntersectionEvent const& f = *registry->m_events[j];
        if (registry->currentLoopOf(f) != L || f.m_trimIndex >= n)
            continue;
        const QEL_FaceTrim_ptr t = loop->getFaceTrim(f.m_trimIndex);
        if (t.IsNull())
            continue;
        const double d = alongLoop(*t, f.m_trimParameter);
        if (f.m_trimIndex == T0) {
            double distance;
            if (d >= p0) {
                distance = d - p0;
                metAhead = true;
            } else if (n == 1 && !metAhead) {
                // On a loop of one trim the way continues at its start: with length 10, p0 = 7 and
                // d = 2 the distance is 5.
                distance = length + d - p0;
            } else {
                continue;
            }
            if (!bestOnT0 || distance < bestDistance) {
                best = j;
                bestOnT0 = true;
                bestDistance = distance;
            }
        } else if (!bestOnT0) {
            const std::size_t T = f.m_trimIndex;
            // Counts trims forward round the loop: with n = 5, from trim 3 to trim 1 it is 5 + 1 -
            // 3 = 3.
            const std::size_t trimDistance = T > T0 ? T - T0 : n + T - T0;
            // On one trim the crossing met first along the loop is the nearer one.
            if (best == NO_INDEX || trimDistance < bestTrimDistance ||
                (trimDistance == bestTrimDistance && d < bestParameter)) {
                best = j;
                bestTrimDistance = trimDistance;
                bestParameter = d;
            }
        }
    }
    return best;
}

bool QEL_FaceUtils::needsReversion(QEL_Curve2d_ptr const& closedCurve, QEL_PolylineCurve2d_ptr const& itsPolyline)
{
    if (closedCurve.IsNull() || !closedCurve->isValid() || itsPolyline.IsNull() || !itsPolyline->isValid())
        return false;
    const double t = closedCurve->getDomain().getMid();
    QEL_BoundingBox2d box;
    QEL_2dPoint p;
    QEL_2dVector d;
    if (!closedCurve->getBoundingBox(box) || !closedCurve->evalDeriv1At(t, p, d, QEL_LIMIT_FROM_BELOW))
        return false;
    // A quarter turn to the left of the tangent; a zero or non-finite tangent has no left side and
    // ends the test with false.
    QEL_2dVector n(-d.y, d.x);
    const double length = n.Length();
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    n = n * (1.0 / length);
    // The step scales with the curve so that it stays close to it: a box diagonal of 2 gives
    // 0.002, and one of 0.05 is raised to 1e-4.
    const double diagonal = box.getDiagonalLength() / 1000.0;
    const double e = diagonal > 1e-4 ? diagonal : 1e-4;
    return winding(itsPolyline, p + n * e) == 0;
}

int QEL_FaceUtils::removeExternalLoops(QEL_Face_ptr& face, QEL_PolylineCurve2d_ptr const& boundary,
                                       QEL_LoopIntersectionRegistry_ptr& registry)
{
    if (!isReadable(face) || boundary.IsNull() || !boundary->isValid() || registry.IsNull())
        return 0;
    int deleted = 0;
    // Going down from the last loop keeps the indices still to be visited unchanged by a deletion,
    // and stopping at 1 spares the outer loop.
    for (std::size_t L = face->getLoopCount(); L-- > 1;) {
        if (L >= registry->m_loopEventCounts.size() || registry->m_loopEventCounts[L] != 0)
            continue;
        const QEL_FaceLoop_ptr loop = face->getLoop(L);
        const QEL_FaceTrim_ptr first = loop.IsNull() ? QEL_FaceTrim_ptr() : loop->getFaceTrim(0);
        if (first.IsNull())
            continue;
        // One point can stand for the loop because the cut does not cross it. The registry is
        // renumbered after the face has really lost the loop, so both keep the same indices.
        if (winding(boundary, first->getPointAtStart()) == 0 && face->deleteLoop(L)) {
            registry->removeLoop(L, false);
            ++deleted;
        }
    }
    return deleted;
}

bool QEL_FaceUtils::tesselateCurves(ListOfQEL_Curve2d_ptr const& curves, QEL_CurveTesselationParameter const& parameter,
                                    QEL_PolylineCurve2d_ptr& out, double joinTolerance)
{
    if (!parameter.isValid())
        return false;
    if (out.IsNull())
        out.Create(new QEL_PolylineCurve2d(10));
    if (!out->removeAllVertices())
        return false;
    QEL_PolylineCurve2d_ptr scratch;
    scratch.Create(new QEL_PolylineCurve2d(10));
    bool joined = false;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        if (curves[i].IsNull())
            continue;
        if (joined) {
            QEL_2dPoint end;
            if (!out->getVertex(out->getVertexCount() - 1, end))
                return false;
            const QEL_2dVector gap = curves[i]->getPointAtStart() - end;
            // The tolerance is compared with the squared gap: 1e-4 admits gaps shorter than 0.01.
            // A NaN gap fails.
            if (!(gap * gap < joinTolerance))
                return false;
        }
        if (!scratch->removeAllVertices() || !curves[i]->tesselate(parameter, *scratch))
            return false;
        scratch->removeDuplicates(1.1920928955078125e-7);
        // The first vertex of a follow-up curve repeats the last one already stored, so it is
        // skipped. On failure, out keeps what was joined so far.
        if (out->append(scratch, joined ? std::size_t(1) : std::size_t(0)) == 0)
            return false;
        joined = true;
    }
    return true;
}

// Appends to whatever out already holds, so callers pass an empty polyline. Three trims with 5, 4
// and 6 vertices give 5 + 3 + 5 = 13.
bool QEL_FaceUtils::tesselateLoop(QEL_FaceLoop_ptr const& loop, QEL_PolylineCurve2d_ptr& out,
                                  QEL_CurveTesselationParameter const* parameter)
{
    if (loop.IsNull() || !loop->isValid())
        return false;
    if (out.IsNull())
        out.Create(new QEL_PolylineCurve2d(10));
    QEL_CurveTesselationParameter settings;
    if (parameter != nullptr)
        settings = *parameter;
    else
        settings.maxDistance = 0.0;
    QEL_PolylineCurve2d_ptr scratch;
    scratch.Create(new QEL_PolylineCurve2d(10));
    scratch->setParameterSnapTolerance(0.0);
    for (std::size_t i = 0; i < loop->getTrimCount(); ++i) {
        const QEL_FaceTrim_ptr trim = loop->getFaceTrim(i);
        if (trim.IsNull())
            return false;
        // A cached polyline is taken as it is, even when a parameter is given, so it must already
        // run in loop direction; a fresh one is reverted below.
        QEL_PolylineCurve2d_ptr polyline = trim->getTesselationCache();
        if (polyline.IsNull()) {
            const QEL_Curve2d_ptr curve = trim->getTrimCurve(true);
            if (curve.IsNull() || !scratch->removeAllVertices() || !curve->tesselate(settings, *scratch))
                return false;
            if (trim->isReverted() && !scratch->revert())
                return false;
            polyline = scratch;
        }
        const std::size_t from = i == 0 ? 0 : 1;
        const std::size_t vertices = polyline->getVertexCount();
        // A trim has to add at least one vertex beyond the shared joint, and all of them must
        // arrive.
        if (vertices <= from || out->append(polyline, from) != vertices - from)
            return false;
    }
    return true;
}
