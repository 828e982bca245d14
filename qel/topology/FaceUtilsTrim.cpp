/*
 * Cuts a trimmed face along a 2D curve and drops the part in which the pick point lies. addTrim
 * records where the curve crosses the face's loops in a registry, updateOuterRegion resolves the
 * crossings with the outer loop, and mergeLoops then resolves those with the holes. The two lists
 * handed between these steps run in parallel: registry k holds the crossings still open on face k.
 * A counter's position in a registry equals a loop's index in its face, so loops added to or
 * removed from a face have to be matched in its registry. The edits are made on clones, and the
 * input face stays as it is.
 */
#include "qel/topology/FaceUtils.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/utils/PolylineUtils.h"

namespace {

// Stands for "no loop" or "no trim". As the second largest std::size_t it fails a range check
// against any real list size.
constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-2);

QEL_CurveTesselationParameter cutTesselation()
{
    QEL_CurveTesselationParameter p;
    p.maxDistance = 0.1;
    p.maxAngle = -1.0;
    return p;
}

int winding(QEL_PolylineCurve2d_ptr const& polyline, QEL_2dPoint const& point)
{
    int index = 0;
    return QEL_PolylineUtils::computeWindingNumber(polyline, point, index, 1e-5);
}

QEL_Face_ptr copyOf(QEL_Face_ptr const& face)
{
    return QEL_Face_ptr(face->clone());
}

QEL_Curve2d_ptr copyOf(QEL_Curve2d_ptr const& curve)
{
    return QEL_Curve2d_ptr(curve->clone());
}

// Copies the registry object itself, not just the pointer: callers remove events from the copy or
// reverse it while the source is still being read.
QEL_LoopIntersectionRegistry_ptr copyOf(QEL_LoopIntersectionRegistry_ptr const& registry)
{
    QEL_LoopIntersectionRegistry_ptr copy;
    copy.Create(new QEL_LoopIntersectionRegistry(*registry));
    return copy;
}

// Unset is compared separately because a marker made of ordinary numbers would pass isfinite.
bool finite(QEL_2dPoint const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && p != QEL_2dPoint::Unset;
}

bool closedPolyline(QEL_PolylineCurve2d_ptr const& polyline)
{
    return !polyline.IsNull() && polyline->isValid() && polyline->isClosed(1.1920928955078125e-7);
}

} // namespace

// One call can add several faces: a curve that crosses the outer loop four times can leave two
// separate regions. The unnamed last argument has no effect.
bool QEL_FaceUtils::addTrim(QEL_Face_ptr const& face, QEL_Curve2d_ptr const& curve, QEL_2dPoint const& pick,
                            ListOfQEL_Face_ptr& result, bool clearResult, double)
{
    if (curve.IsNull() || !curve->isValid() || face.IsNull() || !face->isValid() || face->getSurface().IsNull() ||
        !finite(pick))
        return false;
    if (!face->getSurface()->getDomain().contains(pick, false))
        return false;
    QEL_NurbsCurve2d_ptr nurbs;
    if (!curve->createNurbsCurve(nurbs) || nurbs.IsNull())
        return false;

    QEL_LoopIntersectionRegistry_ptr registry;
    computeLoopIntersections(face, nurbs, registry);
    if (registry.IsNull() || !registry->isBalanced())
        return false;
    // Type 1 enters the material and type 2 leaves it. The first and last event must differ, so
    // that both ends of the curve lie on the same side: 1,2,1,2 starts and ends outside and
    // passes, while 1,2,1 ends inside the material and is refused.
    if (registry->m_events.size() > 0) {
        const int first = registry->m_events.Start()->m_type, last = registry->m_events.End()->m_type;
        if (!((first == 1 && last == 2) || (first == 2 && last == 1)))
            return false;
    }

    ListOfQEL_Face_ptr faces(10);
    ListOfQEL_LoopIntersectionRegistry_ptr registries(10);
    bool status = updateOuterRegion(face, curve, pick, registry, faces, registries, true);
    // The split hands each region a subset of the events, so the balance tested above has to hold
    // again for each subset before mergeLoops walks it.
    for (std::size_t k = 0; k < registries.size(); ++k)
        if (registries[k].IsNull() || !registries[k]->isBalanced())
            status = false;
    if (!status)
        return false;
    // The faces are collected apart: a failed cut leaves the caller's list as it was.
    ListOfQEL_Face_ptr made(10);
    for (std::size_t k = 0; k < faces.size() && k < registries.size(); ++k) {
        ListOfQEL_Face_ptr scratch(10);
        if (!mergeLoops(faces[k], registries[k], pick, scratch, false))
            return false;
        // mergeLoops succeeds without output when the region has no crossings with holes; the
        // region is then finished and is taken as it stands.
        if (scratch.size() == 0)
            made.Append(copyOf(faces[k]));
        for (std::size_t i = 0; i < scratch.size(); ++i)
            made.Append(scratch[i]);
    }
    if (clearResult)
        result.RemoveAll(true);
    for (std::size_t i = 0; i < made.size(); ++i)
        result.Append(made[i]);
    return true;
}

// On failure the lists may hold faces without a matching registry, so a caller must test the
// return value before pairing them.
bool QEL_FaceUtils::updateOuterRegion(QEL_Face_ptr const& face, QEL_Curve2d_ptr const& curve, QEL_2dPoint const& pick,
                                      QEL_LoopIntersectionRegistry_ptr const& registry, ListOfQEL_Face_ptr& faces,
                                      ListOfQEL_LoopIntersectionRegistry_ptr& registries, bool clearLists)
{
    if (face.IsNull() || !face->isValid() || curve.IsNull() || !curve->isValid() || registry.IsNull())
        return false;
    if (clearLists) {
        faces.RemoveAll(true);
        registries.RemoveAll(true);
    }
    const QEL_CurveTesselationParameter P = cutTesselation();
    const std::size_t outerCounter = registry->positionOf(0);
    if (outerCounter >= registry->m_loopEventCounts.size())
        return false;

    // With no crossing on the outer loop the curve cannot be joined to it, so it has to be closed
    // in itself to bound anything.
    if (registry->m_loopEventCounts[outerCounter] == 0) {
        // An island: the closed curve becomes the outer loop or a new hole.
        if (!curve->isClosed(1.490116119385e-8))
            return false;
        QEL_PolylineCurve2d_ptr polyline;
        polyline.Create(new QEL_PolylineCurve2d(10));
        if (!curve->tesselate(P, *polyline))
            return false;
        const int w = winding(polyline, pick);
        if (w == QEL_PolylineUtils::NO_RESULT)
            return false;
        // Winding 0 means the pick is outside the curve, so the inside is kept and the curve
        // becomes the outer loop. Otherwise the inside is dropped and the curve becomes a hole,
        // which must wind negatively: a curve with winding 1 around the pick is reversed, one with
        // -1 is kept.
        const bool reverse = w == 0 ? needsReversion(curve, polyline) : w > 0;
        QEL_Face_ptr copyFace = copyOf(face);
        faces.Append(copyFace);
        const QEL_Curve2d_ptr copyCurve = copyOf(curve);
        if (copyCurve.IsNull() || (reverse && !copyCurve->revert()))
            return false;
        ListOfQEL_Curve2d_ptr curves(10);
        curves.Append(copyCurve);
        std::size_t cutLoop = 0;
        if (w == 0) {
            if (!copyFace->setOuterLoop(curves, false))
                return false;
        } else {
            if (!copyFace->addLoop(curves))
                return false;
            // The new hole is the last loop, and the counter appended below takes the same
            // position: on a face with three loops both get index 3.
            cutLoop = copyFace->getLoopCount() - 1;
        }
        QEL_LoopIntersectionRegistry_ptr registryCopy = copyOf(registry);
        if (w != 0) {
            // The new hole gets a counter of its own.
            registryCopy->m_loopEventCounts.Append(0);
            registryCopy->m_loopNumbers.Append(NO_INDEX);
        }
        registries.Append(registryCopy);
        if (w == 0)
            removeExternalLoops(copyFace, polyline, registryCopy);
        // The events were recorded along the curve as given, so they have to be turned round
        // together with the reversed copy.
        if (reverse)
            registryCopy->reverse();
        registryCopy->setCutPosition(cutLoop, 0);
        return true;
    }

    // Holds event indices, not events: the gaps between them are the crossings with holes, which
    // appendRegion needs later. Consecutive entries form the pairs A and B, between which one
    // piece of the curve cuts the outer loop.
    QEL_ListOfSizeType outer(10);
    for (std::size_t i = 0; i < registry->m_events.size(); ++i)
        if (registry->currentLoopOf(*registry->m_events[i]) == outerCounter)
            outer.Append(i);
    const int outerCount = registry->m_loopEventCounts[outerCounter];
    // A copy of the face bounded by the curves (outline: their tessellation, made here when
    // empty), with the crossings of the piece between A and B with its holes.
    auto appendRegion = [&](ListOfQEL_Curve2d_ptr const& curves, QEL_PolylineCurve2d_ptr outline, bool reverse,
                            std::size_t iA, std::size_t iB) {
        QEL_Face_ptr copyFace = copyOf(face);
        faces.Append(copyFace);
        if (!copyFace->setOuterLoop(curves, false))
            return false;
        QEL_LoopIntersectionRegistry_ptr registryCopy = copyOf(registry);
        registries.Append(registryCopy);
        // A and B are used up by the new outer loop, so just the events strictly between them
        // stay. With A at 1 and B at 4 these are 2 and 3; with A at 0 and B at 1 the range is 1 to
        // 0, which is empty.
        registryCopy->keepRange(iA + 1, iB - 1);
        if (outline.IsNull()) {
            outline.Create(new QEL_PolylineCurve2d(10));
            const QEL_FaceLoop_ptr newOuter = copyFace->getOuterLoop();
            if (newOuter.IsNull() || !tesselateLoop(newOuter, outline, &P))
                return false;
        }
        removeExternalLoops(copyFace, outline, registryCopy);
        if (reverse)
            registryCopy->reverse();
        // The piece is the last trim of the outer loop.
        registryCopy->setCutPosition(0, curves.size() - 1);
        return true;
    };
    for (std::size_t p = 0; p < outer.size(); p += 2) {
        if (p + 1 >= outer.size())
            return false;
        const std::size_t iA = outer[p], iB = outer[p + 1];
        QEL_LoopIntersectionEvent const& A = *registry->m_events[iA];
        QEL_LoopIntersectionEvent const& B = *registry->m_events[iB];
        std::size_t trimC = NO_INDEX;
        double paramC = QEL_UNSET;
        // C is another crossing on the outer loop, which the sector from A to B must not run
        // through. With four crossings the pair 0,1 takes crossing 2, and the last pair 2,3 wraps
        // round to crossing 0. With just two crossings there is no such position and the markers
        // stay.
        if (p + 2 < outer.size() || outerCount > 2) {
            QEL_LoopIntersectionEvent const& C = *registry->m_events[p + 2 < outer.size() ? outer[p + 2] : outer[0]];
            trimC = C.m_trimIndex;
            paramC = C.m_trimParameter;
        }
        ListOfQEL_Curve2d_ptr sector(10);
        bool forward = true;
        if (!computeLoopSector(face, 0, A.m_trimIndex, A.m_trimParameter, B.m_trimIndex, B.m_trimParameter, sector,
                               true, forward, trimC, paramC) ||
            sector.size() == 0)
            return false;
        // The piece runs from the sector's end back to its start.
        QEL_Curve2d_ptr piece = copyOf(curve);
        // The piece is cut out in curve direction, from A to B. A forward sector also runs from A
        // to B, so the piece is reversed to lead back and close the boundary.
        if (piece.IsNull() || !piece->trim(QEL_Interval(A.m_parameter, B.m_parameter)) ||
            (forward && !piece->revert()))
            return false;
        ListOfQEL_Curve2d_ptr boundary(sector);
        boundary.Append(piece);
        QEL_PolylineCurve2d_ptr polyline;
        // The outline serves both to prove that sector and piece really close and to test the pick
        // against the region.
        polyline.Create(new QEL_PolylineCurve2d(10));
        if (!tesselateCurves(boundary, P, polyline, 1e-4) || !closedPolyline(polyline))
            return false;
        const int w = winding(polyline, pick);
        if (w == QEL_PolylineUtils::NO_RESULT)
            return false;

        if (w != 0) {
            // The pick lies in this cut-off region: the face keeps the other side of A and B.
            faces.RemoveAll(true);
            registries.RemoveAll(true);
            // The other sector runs the opposite way between A and B, so the piece that closes it
            // has to be turned once more.
            if (!piece->revert())
                return false;
            const QEL_FaceLoop_ptr outerLoop = face->getOuterLoop();
            const QEL_FaceTrim_ptr trimA = outerLoop.IsNull() ? QEL_FaceTrim_ptr() : outerLoop->getFaceTrim(A.m_trimIndex);
            if (trimA.IsNull())
                return false;
            std::size_t otherTrim = A.m_trimIndex;
            double otherParam;
            if (A.m_trimIndex == B.m_trimIndex) {
                // A position that turns the sector round: the midpoint lies on the way from A
                // to B only when B follows A on their trim; else another trim, or the part of
                // the trim outside A and B on a loop of one trim.
                const double sA = trimA->isReverted() ? -A.m_trimParameter : A.m_trimParameter;
                const double sB = trimA->isReverted() ? -B.m_trimParameter : B.m_trimParameter;
                const std::size_t n = outerLoop->getTrimCount();
                if (forward == (sA < sB)) {
                    otherParam = (A.m_trimParameter + B.m_trimParameter) * 0.5;
                } else if (n > 1) {
                    otherTrim = (A.m_trimIndex + 1) % n;
                    const QEL_FaceTrim_ptr next = outerLoop->getFaceTrim(otherTrim);
                    if (next.IsNull())
                        return false;
                    otherParam = next->getTrimDomain().getMid();
                } else {
                    QEL_Interval domain = trimA->getTrimDomain();
                    if (trimA->isReverted())
                        domain.revert();
                    const double lo = sA < sB ? sA : sB, hi = sA < sB ? sB : sA;
                    // Takes a point beyond the later position, or before the earlier one if that
                    // already sits at the trim's end. On a domain of 0 to 10 with positions 3 and
                    // 8 this gives 9; with 3 and 10 it gives 1.5.
                    const double v =
                        hi < domain.getMax() ? (hi + domain.getMax()) * 0.5 : (domain.getMin() + lo) * 0.5;
                    otherParam = trimA->isReverted() ? -v : v;
                }
            } else {
                QEL_Interval domain = trimA->getTrimDomain();
                if (trimA->isReverted())
                    domain.revert();
                // A forward sector leaves A towards the end of its trim, a backward one covers the
                // trim's start, so this end point lies on the first sector and forces the second
                // call to the other side.
                const double v = forward ? domain.getMax() : domain.getMin();
                // v is read in loop direction; the sector takes the curve's own parameter.
                otherParam = trimA->isReverted() ? -v : v;
            }
            ListOfQEL_Curve2d_ptr other(10);
            bool otherForward = true;
            if (!computeLoopSector(face, 0, A.m_trimIndex, A.m_trimParameter, B.m_trimIndex, B.m_trimParameter,
                                   other, true, otherForward, otherTrim, otherParam) ||
                other.size() == 0)
                return false;
            other.Append(piece);
            QEL_PolylineCurve2d_ptr none;
            // The flag is the opposite of the one for the cut-off region because the piece was
            // reverted again: it now runs against the curve exactly when forward is false.
            return appendRegion(other, none, !forward, iA, iB);
        }

        // The pick lies outside: the cut-off region is a face of its own.
        if (!appendRegion(boundary, polyline, forward, iA, iB))
            return false;
    }
    return true;
}

// Each pass of the outer loop walks one closed contour, starting at the first remaining event, and
// turns it into one face; the events it used are then removed, so the leftovers start the next
// face. On failure out may hold unfinished faces, which is why addTrim passes a scratch list.
bool QEL_FaceUtils::mergeLoops(QEL_Face_ptr const& face, QEL_LoopIntersectionRegistry_ptr const& registry,
                               QEL_2dPoint const& pick, ListOfQEL_Face_ptr& out, bool clearOut)
{
    if (!isReadable(face) || registry.IsNull())
        return false;
    if (registry->m_eventCount <= 0)
        return true;
    if (clearOut)
        out.RemoveAll(true);
    const QEL_CurveTesselationParameter P = cutTesselation();
    // The working copy keeps its counters: the walk reads the loops of the unchanged face, whose
    // indices are the counter positions.
    QEL_LoopIntersectionRegistry_ptr work = copyOf(registry);
    const std::size_t bound = registry->m_events.size();
    while (work->m_events.size() > 0) {
        QEL_Face_ptr copyFace = copyOf(face);
        out.Append(copyFace);
        ListOfQEL_Curve2d_ptr curves(10);
        QEL_ListOfSizeType visited(10);
        const std::size_t cutLoop = work->m_events[0]->m_cutLoopIndex;
        // A cut that is itself a hole can fall into several contours when it crosses others more
        // than twice, and each of them then has to be classified by the pick.
        const bool islandCheck = cutLoop != 0 && registry->m_eventCount > 2;

        std::size_t e = 0;
        for (std::size_t steps = 0;; ++steps) {
            // A contour visits an event at most once, so a walk longer than the event count is
            // circling without returning to its start.
            if (steps >= bound)
                return false;
            visited.Append(e);
            QEL_LoopIntersectionEvent const& E = *work->m_events[e];
            // Entering the material the walk follows the cutting piece, else the crossed loop.
            const bool alongCut = E.m_type == 1;
            const std::size_t next = findNextEntry(face, work, e, alongCut);
            if (next >= work->m_events.size())
                return false;
            QEL_LoopIntersectionEvent const& N = *work->m_events[next];
            bool flag = true;
            const bool ok =
                alongCut ? computeLoopSector(face, cutLoop, E.m_cutTrimIndex, E.m_parameter, N.m_cutTrimIndex,
                                             N.m_parameter, curves, false, flag, NO_INDEX, QEL_UNSET)
                         : computeLoopSector(face, work->currentLoopOf(E), E.m_trimIndex, E.m_trimParameter,
                                             N.m_trimIndex, N.m_trimParameter, curves, false, flag, NO_INDEX,
                                             QEL_UNSET);
            if (!ok)
                return false;
            // The walk is back at event 0, and the sectors gathered in curves now form the full
            // contour.
            if (next == 0)
                break;
            e = next;
        }

        QEL_ListOfSizeType doomed(10);
        std::size_t target = cutLoop;
        if (islandCheck) {
            QEL_PolylineCurve2d_ptr polyline;
            polyline.Create(new QEL_PolylineCurve2d(10));
            if (!tesselateCurves(curves, P, polyline, 1e-4) || !closedPolyline(polyline))
                return false;
            // A contour that does not enclose the pick bounds material from outside, so it
            // replaces the outer loop and the hole made by the cut goes. One around the pick
            // remains a hole.
            if (winding(polyline, pick) == 0) {
                doomed.Append(cutLoop);
                target = 0;
            }
        }
        if (!copyFace->setLoop(target, curves, false))
            return false;

        // Taken before the events are removed. This copy follows the loop deletions on copyFace,
        // while work keeps its loop positions for the next pass over the unchanged face.
        QEL_LoopIntersectionRegistry_ptr second = copyOf(work);
        // Highest index first, so that a removal does not shift the entries still to come: 0, 3, 1
        // is handled as 3, 1, 0. The loops to delete are sorted the same way below.
        std::sort(visited.Vector().begin(), visited.Vector().end(), std::greater<std::size_t>());
        for (std::size_t i = 0; i < visited.size(); ++i) {
            if (visited[i] >= work->m_events.size())
                return false;
            // The hole crossed here is now part of the contour, so it must vanish as a loop of its
            // own. It has to be looked up before its event is removed.
            const std::size_t loop = work->currentLoopOf(*work->m_events[visited[i]]);
            if (loop != NO_INDEX && !doomed.contains(loop, false))
                doomed.Append(loop);
            if (!work->removeEvent(visited[i]))
                return false;
        }
        std::sort(doomed.Vector().begin(), doomed.Vector().end(), std::greater<std::size_t>());
        bool merged = true;
        for (std::size_t i = 0; i < doomed.size(); ++i)
            merged = copyFace->deleteLoop(doomed[i]) && second->removeLoop(doomed[i], true);
        if (!merged)
            return false;
        // With a new outer loop, holes that the old one contained may now lie outside. If the
        // contour replaced a hole, the outer boundary is unchanged and this step is not needed.
        if (target == 0) {
            QEL_PolylineCurve2d_ptr outline;
            outline.Create(new QEL_PolylineCurve2d(10));
            const QEL_FaceLoop_ptr outerLoop = copyFace->getOuterLoop();
            if (outerLoop.IsNull() || !tesselateLoop(outerLoop, outline, nullptr))
                return false;
            removeExternalLoops(copyFace, outline, second);
        }
    }
    return true;
}
