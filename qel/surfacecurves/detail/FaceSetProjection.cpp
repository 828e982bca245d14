/*
 * Projects a curve onto a set of faces by working through a stack of parameter intervals, which
 * starts with the whole domain. For each interval it trims a clone of the curve, orders the faces
 * to try and takes the first valid projection, which is then cut at the holes of its face. The
 * kept pieces go to the result, and the parts not covered go back on the stack with the
 * neighbouring faces as hints for the next try. Since the last interval pushed is worked on first,
 * the results need not be in parameter order.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "qel/math/Unset.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/detail/ProjectionTargets.h"

namespace qel_detail {

namespace {

// Compared with a squared length, so a direction counts from a length of about 1.22e-4.
constexpr double TINY = 1.490116119385e-08;
// Lies far above real face indices, so the test against faceCount rejects it too.
constexpr std::size_t NONE = static_cast<std::size_t>(-2);
// Only its sign matters here: being above 0, it passes the continuity test in usable.
constexpr int FORCED = 2147483646;
// Each popped item yields at most a few shorter ones; this only guards against hosts whose
// neighbour answers never settle.
constexpr std::size_t MAX_ITEMS = 10000;

// A hint for one end of an interval: the face to try there and the parameter point on it. The
// default names no face.
struct End {
    std::size_t face = NONE;
    std::size_t subFace = NONE;
    int continuity = -1;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
};

struct WorkItem {
    QEL_Interval interval;
    End start;
    End end;
};

// The centre of a face's box and its reach from there, used to sort and filter faces without
// projecting onto them.
struct FaceInfo {
    QEL_3dPoint centre;
    double halfSize = 0.0;
};

} // namespace

void projectOntoFaceSet(QEL_Curve3d_ptr const& curve, ProjectionTopology const& topology, bool neighborLight,
                        bool extensionPermission, bool skipLoops, bool skipHoles,
                        QEL_3dVector const& projectionDirection, bool const* enlarge, double enlargeDistance,
                        double maxDistance, ListOfQEL_CurveOverSurface3d_ptr& result)
{
    // Every early return leaves result as it was; the function only appends to it.
    if (curve.IsNull() || !curve->isValid())
        return;
    const QEL_Interval domain = curve->getDomain();
    if (!domain.isIncreasing())
        return;
    // An unset or very short direction means projection to the nearest point; n is a unit vector,
    // and used, only in the parallel case.
    const bool parallel = projectionDirection != QEL_3dVector::Unset && projectionDirection.LengthSqr() > TINY;
    QEL_3dVector n = projectionDirection;
    if (parallel)
        n.normalize();
    // An unset maxDistance, one up to 1e-12 or DBL_MAX turns the filter off, so 0 means no limit.
    const bool filter = maxDistance != QEL_UNSET && maxDistance > 1e-12 && maxDistance < DBL_MAX;
    QEL_3dPoint c0;
    double r = 0.0;
    if (filter) {
        QEL_BoundingBox3d box;
        if (!curve->getBoundingBox(box) || !box.isValid())
            return;
        // A sphere around the curve's box: corners (0,0,0) and (6,8,0) give centre (3,4,0) and
        // radius 5.
        c0 = box.getMinCorner() + (box.getMaxCorner() - box.getMinCorner()) * 0.5;
        r = 0.5 * (box.getMaxCorner() - box.getMinCorner()).Length();
    }
    // For a parallel projection only the offset along n counts; a sideways offset adds nothing.
    auto distanceTo = [&](QEL_3dPoint const& c, QEL_3dPoint const& p) {
        return parallel ? std::fabs(n * (c - p)) : (c - p).Length();
    };

    const std::size_t faceCount = topology.getFaceCount();
    std::vector<FaceInfo> info(faceCount);
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < faceCount; ++i) {
        QEL_BoundingBox3d box;
        // A face without a valid box is no candidate, but can still be reached as a neighbour.
        if (!topology.getBoundingBox(i, box) || !box.isValid())
            continue;
        const QEL_3dVector diagonal = box.getMaxCorner() - box.getMinCorner();
        info[i].centre = box.getMinCorner() + diagonal * 0.5;
        if (parallel) {
            // Length of the line through the box centre along n, inside the box. For a 4 x 6 x 10
            // box and n = (0.6, 0, 0.8), 4/0.6 = 6.67 is less than 10/0.8 = 12.5, so halfSize is
            // 3.33. Components near zero are skipped, as dividing by them would say nothing.
            double smallest = DBL_MAX;
            for (std::size_t k = 0; k < 3; ++k)
                if (std::fabs(n[k]) > 1e-12)
                    smallest = std::min(smallest, std::fabs(diagonal[k] / n[k]));
            info[i].halfSize = 0.5 * smallest;
        } else {
            info[i].halfSize = 0.5 * diagonal.Length();
        }
        // Lower bound of the distance: centres 20 apart, r = 5 and halfSize 3 give 12, so a
        // maxDistance of 10 drops the face.
        if (!filter || distanceTo(info[i].centre, c0) - r - info[i].halfSize <= maxDistance)
            candidates.push_back(i);
    }

    // Asks the topology what lies beyond the curve at t, from its point and derivative there.
    // found is false for a negative continuity or when the same face and point come back, yet end
    // still carries that answer, which the hole ends below rely on.
    auto neighborAt = [&](QEL_CurveOverSurface3d_ptr const& c, std::size_t face, double t, bool& found) {
        End end;
        found = false;
        QEL_2dPoint uv;
        QEL_2dVector d1;
        if (!c->evalDeriv1At(t, uv, d1, QEL_LIMIT_FROM_BELOW))
            return end;
        ProjectionTopology::Neighbor nb;
        topology.getNeighbor(face, uv, d1, neighborLight, nb);
        end.face = nb.face;
        end.subFace = nb.subFace;
        end.uv = nb.uv;
        end.continuity = nb.continuity;
        found = nb.continuity >= 0 && !(nb.face == face && nb.uv == uv);
        return end;
    };
    // Without a neighbour the end names no face.
    auto neighborOrNone = [&](QEL_CurveOverSurface3d_ptr const& c, std::size_t face, double t) {
        bool found = false;
        const End end = neighborAt(c, face, t, found);
        return found ? end : End();
    };

    std::vector<WorkItem> stack;
    WorkItem first;
    first.interval = domain;
    stack.push_back(first);
    // An item is worked on only when it is shorter than the one it came from.
    auto push = [&](WorkItem const& popped, WorkItem item) {
        const QEL_Interval& i = item.interval;
        if (i.isIncreasing() && i.getLength() < popped.interval.getLength())
            stack.push_back(std::move(item));
    };
    for (std::size_t items = 0; !stack.empty() && items < MAX_ITEMS; ++items) {
        // Must be a copy: it is changed below, and push may reallocate the stack.
        WorkItem item = stack.back();
        stack.pop_back();
        const double i0 = item.interval.getMin(), i1 = item.interval.getMax();
        QEL_Curve3d_ptr piece(curve->clone());
        if (piece.IsNull() || !piece->trim(item.interval))
            continue;
        // Only pieces that reach an end of the whole curve may be enlarged there, not at inner
        // cuts. With domain [0, 10], the item [4, 10] gets false and enlarge[1]. The exact
        // comparison holds because outer ends are copied unchanged from item to item.
        const bool flags[2] = {enlarge && i0 == domain.getMin() && enlarge[0],
                               enlarge && i1 == domain.getMax() && enlarge[1]};
        bool const* const pieceFlags = enlarge ? flags : nullptr;

        auto usable = [&](End const& e) { return e.face != NONE && (parallel || e.continuity > 0); };
        std::vector<std::pair<double, std::size_t>> order;
        // A usable hint is the only face tried; if it fails, the item is given up. The other end's
        // uv is cleared because it may belong to another face.
        if (usable(item.start)) {
            order.emplace_back(0.0, item.start.face);
            item.end.uv = QEL_2dPoint::Unset;
        } else if (usable(item.end)) {
            order.emplace_back(0.0, item.end.face);
            item.start.uv = QEL_2dPoint::Unset;
        } else {
            // Without a usable hint the candidates are ordered by distance from the middle of the
            // piece, with a face named by a hint entered at distance 0.
            const QEL_3dPoint p = piece->getPointAt(item.interval.getMid(), QEL_LIMIT_FROM_BELOW);
            if (item.start.face != NONE)
                order.emplace_back(0.0, item.start.face);
            else if (item.end.face != NONE)
                order.emplace_back(0.0, item.end.face);
            for (std::size_t j : candidates) {
                if (j == item.start.face || j == item.end.face)
                    continue;
                double d = distanceTo(info[j].centre, p);
                if (filter && !(d - r - info[j].halfSize <= maxDistance))
                    continue;
                // Faces at the same height along n would tie, so the squared centre distance is
                // added in small measure: 5 along n with centres 5 and 13 away gives 5.25 and
                // 6.69.
                if (parallel)
                    d += 0.01 * (info[j].centre - p).LengthSqr();
                order.emplace_back(d, j);
            }
            std::sort(order.begin(), order.end());
            item.start.uv = item.end.uv = QEL_2dPoint::Unset;
        }

        // Taken after the branches above, which clear the uv values that must not steer the
        // projection.
        const QEL_2dPoint endUV[2] = {item.start.uv, item.end.uv};
        QEL_CurveOverSurface3d_ptr chosen;
        std::size_t chosenFace = NONE;
        ProjectionFace chosenTarget;
        for (auto const& candidate : order) {
            const std::size_t f = candidate.second;
            if (f >= faceCount)
                continue;
            const std::size_t subFaces = topology.getSubFaceCount(f);
            for (std::size_t s = 0; s < subFaces && chosen.IsNull(); ++s) {
                ProjectionFace target;
                if (!topology.readSubFace(f, s, skipLoops, skipHoles, target) || target.surface.IsNull())
                    continue;
                QEL_CurveOverSurface3d_ptr made;
                // extensionPermission matters only for a face without an outer curve; otherwise
                // the outer curve and polygon are passed instead.
                if (target.outerCurve.IsNull())
                    made.Create(new QEL_CurveOverSurface3d(piece, target.surface, extensionPermission,
                                                           projectionDirection, endUV, pieceFlags, enlargeDistance,
                                                           maxDistance, false));
                else
                    made.Create(new QEL_CurveOverSurface3d(piece, target.surface, target.outerCurve,
                                                           target.outerPolygon, projectionDirection, endUV,
                                                           pieceFlags, enlargeDistance, maxDistance));
                if (made.IsValid() && made->isValid()) {
                    chosen = made;
                    chosenFace = f;
                    // The holes of this very sub-face are needed for the split below.
                    chosenTarget = target;
                }
            }
            if (chosen.IsValid())
                break;
            // A clone the failed attempts may have changed is not offered again.
            piece = QEL_Curve3d_ptr(curve->clone());
            if (piece.IsNull() || !piece->trim(item.interval))
                break;
        }
        if (chosen.IsNull())
            continue;

        // May be shorter than the item's interval: for item [0, 10] and c = [2, 7] without splits,
        // [0, 2] and [7, 10] go back on the stack.
        const QEL_Interval c = chosen->getDomain();
        const HoleSplit split = splitAtHoles(chosen, chosenTarget.holes);
        if (!split.ok)
            continue;
        std::vector<double> const& s = split.split;
        if (s.empty()) {
            // A curve with an end in a hole is dropped, and so is the rest of the item.
            if (split.startIn || split.endIn)
                continue;
            result.Append(chosen);
        } else {
            piecesOf(chosen, split, result);
        }
        const double first = s.empty() ? c.getMin() : s.front();
        const double last = s.empty() ? c.getMax() : s.back();
        if (i0 < first) {
            // Keeps the item's own hint at the outer end; the inner end gets the neighbour found
            // where the projection starts.
            WorkItem before;
            before.interval = QEL_Interval(i0, first);
            before.start = item.start;
            before.end = neighborOrNone(chosen, chosenFace, first);
            push(item, before);
        }
        // With s = {0, 2, 3, 5, 6, 9} the gaps are [2, 3] and [5, 6], each projected again on its
        // own.
        for (std::size_t k = 2; k < s.size(); k += 2) {
            WorkItem hole;
            hole.interval = QEL_Interval(s[k - 1], s[k]);
            bool found = false;
            hole.start = neighborAt(chosen, chosenFace, s[k - 1], found);
            // Makes a face named by the answer usable even without a true neighbour; if none is
            // named, all candidates are tried.
            if (!found)
                hole.start.continuity = FORCED;
            hole.end = neighborAt(chosen, chosenFace, s[k], found);
            if (!found)
                hole.end.continuity = FORCED;
            push(item, hole);
        }
        // Pushed last, so the work goes on forward along the curve before it returns to the gaps
        // and the part before.
        if (last < i1) {
            WorkItem after;
            after.interval = QEL_Interval(last, i1);
            after.start = neighborOrNone(chosen, chosenFace, last);
            after.end = item.end;
            push(item, after);
        }
    }
}

} // namespace qel_detail
