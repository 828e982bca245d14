/*
 * Projects a curve along a direction onto a set of faces by sweeping the curve into a sum surface
 * and intersecting that surface with the faces. Faces whose bounding box, seen along the
 * direction, misses the curve are dropped first. The sum surface's parameter rectangle is then
 * searched box by box: sample nets give a rough start, surfacesHit corrects it, a trace is made
 * from it, and ProjectionChains grows and delivers the result. What a chain covered is cut from
 * the boxes still to search. ElementTopology lets a plain list of geometry serve as the face set.
 */
#include "qel/surfacecurves/detail/ParallelProjection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Unset.h"
#include "qel/surfacecurves/detail/IntersectionCurveServices.h"
#include "qel/surfaces/SumSurface.h"
#include "qel/topology/Face.h"
#include "qel/topology/MultiFace.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

namespace {

// Serves both as a bound on a squared length and as the closure tolerance. As a squared length it
// demands a direction longer than about 1.2e-4.
constexpr double TINY = 1.490116119385e-08;
// Samples per direction, so a full net costs 900 evaluations. It must stay at least 2, because
// sampleNet divides by NET - 1.
constexpr std::size_t NET = 30;
// Search boxes per call; every box searched either shrinks or is dropped, so this only guards
// against covered boxes that keep removing slivers.
constexpr std::size_t MAX_BOXES = 200;

// The plane coordinates of a point seen along d, about the reference point.
struct View {
    QEL_3dVector d, e1, e2;
    // viewAlong does not set C; the caller must do so before using at or along, which both measure
    // from it.
    QEL_3dPoint C;
    // e1 and e2 are perpendicular to d, so points that differ just by a shift along d get the same
    // plane coordinates.
    QEL_2dPoint at(QEL_3dPoint const& p) const { return QEL_2dPoint((p - C) * e1, (p - C) * e2); }
    double along(QEL_3dPoint const& p) const { return (p - C) * d; }
};

// Builds a right-handed unit frame (d, e1, e2). Direction (0, 0, -5) matches at k = 2 and gives d
// = z, e1 = x, e2 = y, so d can point against the given direction. A zero vector would match at k
// = 0 and be taken for the x axis, so callers must reject it beforehand.
View viewAlong(QEL_3dVector const& direction)
{
    View v;
    const QEL_3dVector axes[3] = {QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0), QEL_3dVector(0, 0, 1)};
    for (int k = 0; k < 3; ++k) {
        // An axis direction, either sense, is that axis with its two cyclic neighbours as the plane.
        if (direction[(k + 1) % 3] == 0.0 && direction[(k + 2) % 3] == 0.0) {
            v.d = axes[k];
            v.e1 = axes[(k + 1) % 3];
            v.e2 = axes[(k + 2) % 3];
            return v;
        }
    }
    v.d = direction;
    v.d.normalize();
    // The helper must not be nearly parallel to d, or the cross product would vanish. When |d.x|
    // is 0.9 or more, |d.y| is at most about 0.44, so the y axis is far enough from d.
    QEL_3dVector helper = std::fabs(v.d.x) < 0.9 ? axes[0] : axes[1];
    v.e1 = CrossProduct(v.d, helper);
    v.e1.normalize();
    // Needs no normalizing, since d and e1 are already perpendicular unit vectors.
    v.e2 = CrossProduct(v.d, v.e1);
    return v;
}

// Bits 0, 1 and 2 of k choose the maximum in x, y and z: k = 5 gives (b.x, a.y, b.z). out must
// have room for eight points.
void corners(QEL_BoundingBox3d const& box, QEL_3dPoint* out)
{
    const QEL_3dPoint a = box.getMinCorner(), b = box.getMaxCorner();
    for (int k = 0; k < 8; ++k)
        out[k] = QEL_3dPoint(k & 1 ? b.x : a.x, k & 2 ? b.y : a.y, k & 4 ? b.z : a.z);
}

// The signed distance along d is linear, so its extremes over the box are taken at corners. The
// result is relative to v.C.
QEL_Interval extentAlong(View const& v, QEL_BoundingBox3d const& box)
{
    QEL_3dPoint c[8];
    corners(box, c);
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (QEL_3dPoint const& p : c) {
        lo = std::fmin(lo, v.along(p));
        hi = std::fmax(hi, v.along(p));
    }
    return QEL_Interval(lo, hi);
}

// Twice the signed area of the triangle o, a, b, positive for a left turn: (0,0), (1,0), (0,1)
// gives 1.
double cross(QEL_2dPoint const& o, QEL_2dPoint const& a, QEL_2dPoint const& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The outline of the box seen along d: the convex hull of its corners, counter-clockwise and
// closed; empty when it has no area.
ListOfQEL_2dPoint shadowOf(View const& v, QEL_BoundingBox3d const& box)
{
    QEL_3dPoint c[8];
    corners(box, c);
    std::vector<QEL_2dPoint> p;
    for (QEL_3dPoint const& q : c)
        p.push_back(v.at(q));
    // The hull scan below needs the points in x order, with ties broken by y.
    std::sort(p.begin(), p.end(), [](QEL_2dPoint const& a, QEL_2dPoint const& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    std::vector<QEL_2dPoint> hull;
    // The first pass builds the lower chain from left to right, the second the upper chain from
    // right to left. base keeps the second pass from popping points of the finished lower chain.
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t base = hull.size();
        for (std::size_t i = 0; i < p.size(); ++i) {
            QEL_2dPoint const& q = pass == 0 ? p[i] : p[p.size() - 1 - i];
            // Popping on zero as well removes collinear and repeated points. Repeats are normal:
            // seen along an axis, the eight corners fall onto four positions.
            while (hull.size() >= base + 2 && cross(hull[hull.size() - 2], hull.back(), q) <= 0.0)
                hull.pop_back();
            hull.push_back(q);
        }
        // The last point of each pass is the first of the other one, so it is dropped here and put
        // back once when the outline is closed.
        hull.pop_back();
    }
    ListOfQEL_2dPoint shadow;
    double area = 0.0;
    // Written as i + 2 < size because size - 2 would wrap around for a hull of fewer than two
    // points.
    for (std::size_t i = 0; i + 2 < hull.size(); ++i)
        area += cross(hull[0], hull[i + 1], hull[i + 2]);
    // area is twice the real area and is compared with the squared box diagonal, which makes the
    // test independent of scale. The negated comparison also rejects NaN.
    const double size = (box.getMaxCorner() - box.getMinCorner()).LengthSqr();
    if (hull.size() < 3 || !(area > 1e-12 * size))
        return shadow;
    for (QEL_2dPoint const& q : hull)
        shadow.Append(q);
    shadow.Append(hull.front());
    return shadow;
}

bool inside(ListOfQEL_2dPoint const& polygon, QEL_2dPoint const& p)
{
    QEL_PolylineCurve2d_ptr curve;
    curve.Create(new QEL_PolylineCurve2d(polygon));
    return windsAround(loopWinding(curve, p));
}

// The parameter interval of the curve whose footprint overlaps the shadow; false for none.
bool overlap(ListOfQEL_2dPoint const& footprint, QEL_ListOfDouble const& parameters, ListOfQEL_2dPoint const& shadow,
             QEL_Interval& interval)
{
    // The result is one interval from the first to the last parameter in the shadow, gaps
    // included. With both ends inside that is the whole range, whatever the curve does in between,
    // so no crossings are needed.
    const bool first = inside(shadow, footprint.Start()), last = inside(shadow, footprint.End());
    if (first && last) {
        interval = QEL_Interval(parameters.Start(), parameters.End());
        return true;
    }
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble positions;
    if (!QEL_DistUtils::intersectionPoints(footprint, shadow, points, &positions, nullptr))
        return false;
    std::vector<double> t;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // positions refer to the footprint polyline; parameters, which has one entry per footprint
        // point, turns them back into curve parameters.
        const double x = QEL_DistUtils::getParameter(parameters, positions[i]);
        if (std::isfinite(x))
            t.push_back(x);
    }
    std::sort(t.begin(), t.end());
    // An end inside the shadow bounds the interval itself. With the start at 0 inside and
    // crossings at 2, 5 and 6, the result is [0, 6]. The comparison avoids entering an end twice
    // when a crossing falls exactly on it.
    if (first && (t.empty() || t.front() != parameters.Start()))
        t.insert(t.begin(), parameters.Start());
    if (last && (t.empty() || t.back() != parameters.End()))
        t.push_back(parameters.End());
    // A single parameter, such as one touch of the outline, spans no interval and counts as no
    // overlap.
    if (t.size() < 2)
        return false;
    interval = QEL_Interval(t.front(), t.back());
    return true;
}

// The two lists run in parallel: uv[k] is the parameter pair of points[k].
struct Net {
    std::vector<QEL_2dPoint> uv;
    std::vector<QEL_3dPoint> points;
};

// Samples a grid that includes both ends of each range. Failed or non-finite evaluations are left
// out, so the net can be short or empty and an index does not give the grid position.
Net sampleNet(QEL_Surface3d_ptr const& surface, QEL_Interval const& u, QEL_Interval const& v)
{
    Net net;
    for (std::size_t i = 0; i < NET; ++i)
        for (std::size_t j = 0; j < NET; ++j) {
            const QEL_2dPoint uv(u.getValueAtBarycentricCoordinate(i / (NET - 1.0)),
                                 v.getValueAtBarycentricCoordinate(j / (NET - 1.0)));
            QEL_3dPoint p;
            if (surface->evalPointAt(uv.x, uv.y, p) && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
                net.uv.push_back(uv);
                net.points.push_back(p);
            }
        }
    return net;
}

// The nearest pair of samples of the two nets; false when either is empty. b is scanned in x
// order outward from each point of a, as long as the x gap alone does not exceed the best.
bool nearestPair(Net const& a, Net const& b, std::size_t& ia, std::size_t& ib)
{
    // Indices are sorted rather than the points, so ib still fits both b.points and b.uv.
    std::vector<std::size_t> order(b.points.size());
    for (std::size_t j = 0; j < order.size(); ++j)
        order[j] = j;
    std::sort(order.begin(), order.end(),
              [&b](std::size_t i, std::size_t j) { return b.points[i].x < b.points[j].x; });
    double best = DBL_MAX;
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        QEL_3dPoint const& p = a.points[i];
        const auto first = std::lower_bound(order.begin(), order.end(), p.x,
                                            [&b](std::size_t j, double x) { return b.points[j].x < x; });
        auto visit = [&](std::size_t j) {
            // The x gap is a lower bound of the distance, and samples further out in the same
            // direction have a gap at least as large, so false can end the scan. best carries over
            // from earlier points of a, which narrows the scan: with best = 4 it stops at a gap of
            // 2.
            const double dx = b.points[j].x - p.x;
            if (!(dx * dx < best))
                return false;
            const double d = (p - b.points[j]).LengthSqr();
            if (d < best) {
                best = d;
                ia = i;
                ib = j;
            }
            return true;
        };
        for (auto it = first; it != order.end() && visit(*it); ++it) {
        }
        // Starts one before first, which the forward scan has already taken.
        for (auto it = first; it != order.begin() && visit(*(it - 1)); --it) {
        }
    }
    return best < DBL_MAX;
}

// The parts of X outside W (W within X): left and right of W at X's height, below and above W at
// W's width; those of positive size.
void subtract(QEL_BoundingBox2d const& X, QEL_BoundingBox2d const& W, std::vector<QEL_BoundingBox2d>& parts)
{
    const QEL_2dPoint a = X.getMinCorner(), b = X.getMaxCorner(), c = W.getMinCorner(), d = W.getMaxCorner();
    // The four pieces do not overlap. For X = [0,10] x [0,10] and W = [2,5] x [3,10] they are
    // [0,2] x [0,10], [5,10] x [0,10] and [2,5] x [0,3]; the piece above W has no height and is
    // skipped.
    const QEL_2dPoint boxes[4][2] = {{a, QEL_2dPoint(c.x, b.y)},
                                     {QEL_2dPoint(d.x, a.y), b},
                                     {QEL_2dPoint(c.x, a.y), QEL_2dPoint(d.x, c.y)},
                                     {QEL_2dPoint(c.x, d.y), QEL_2dPoint(d.x, b.y)}};
    for (auto const& q : boxes) {
        if (!(q[1].x > q[0].x) || !(q[1].y > q[0].y))
            continue;
        QEL_BoundingBox2d part(q[0], q[1]);
        // A part abutting a collected one along t with the same s range joins it.
        bool joined = false;
        for (QEL_BoundingBox2d& other : parts) {
            const QEL_2dPoint oa = other.getMinCorner(), ob = other.getMaxCorner();
            // Exact comparison works for pieces cut along the same covered box, because their
            // edges are copied coordinates, not recomputed ones.
            if (oa.y == q[0].y && ob.y == q[1].y && (ob.x == q[0].x || oa.x == q[1].x)) {
                other.expandBy(part);
                joined = true;
                break;
            }
        }
        if (!joined)
            parts.push_back(part);
    }
}

// What is known of one face during a projection: extent is the range of its box along d, interval
// the part of the curve that passes over its shadow. net is filled at the first search that needs
// it.
struct Candidate {
    QEL_3dPoint centre;
    QEL_Interval extent;
    QEL_Interval interval;
    bool candidate = false;
    bool sampled = false;
    Net net;
};

} // namespace

// The length of direction does not matter, as the view normalizes it. Faces on either side of the
// curve are found, because the sweep is sized from the faces and may run to negative shifts. The
// early returns leave result untouched.
void projectAlongOntoFaceSet(QEL_Curve3d_ptr const& curve, ProjectionTopology const& topology, bool neighborLight,
                             bool skipLoops, bool skipHoles, QEL_3dVector const& direction,
                             ListOfQEL_SurfaceIntersectionCurve_ptr& result)
{
    if (curve.IsNull() || !curve->isValid() || direction == QEL_3dVector::Unset || !(direction.LengthSqr() > TINY) ||
        !std::isfinite(direction.LengthSqr()) || topology.getFaceCount() == 0)
        return;
    const QEL_Interval domain = curve->getDomain();
    QEL_BoundingBox3d curveBox;
    if (!domain.isIncreasing() || !curve->getBoundingBox(curveBox) || !curveBox.isValid())
        return;
    View view = viewAlong(direction);
    // Has to come before extentAlong, shadowOf and the footprint, so that they share one reference
    // point.
    view.C = curveBox.getMinCorner() + (curveBox.getMaxCorner() - curveBox.getMinCorner()) * 0.5;
    const QEL_Interval curveExtent = extentAlong(view, curveBox);
    QEL_ListOfDouble samples;
    ListOfQEL_3dPoint points;
    QEL_ConstructionUtils::getDiscretization(curve, samples, points, nullptr, 30, 0, 0);
    // overlap pairs footprint points with samples by index, so the lists must have equal length.
    if (points.size() < 2 || samples.size() != points.size())
        return;
    ListOfQEL_2dPoint footprint;
    for (std::size_t i = 0; i < points.size(); ++i)
        footprint.Append(view.at(points[i]));

    const std::size_t faceCount = topology.getFaceCount();
    // Indexed like the topology's faces; a face without a usable box keeps its slot with candidate
    // false.
    std::vector<Candidate> faces(faceCount);
    double g0 = DBL_MAX, g1 = -DBL_MAX;
    for (std::size_t i = 0; i < faceCount; ++i) {
        QEL_BoundingBox3d box;
        if (!topology.getBoundingBox(i, box) || !box.isValid())
            continue;
        Candidate& f = faces[i];
        f.centre = box.getMinCorner() + (box.getMaxCorner() - box.getMinCorner()) * 0.5;
        f.extent = extentAlong(view, box);
        const ListOfQEL_2dPoint shadow = shadowOf(view, box);
        // A closed outline with area has at least four points, the first being repeated. An empty
        // shadow therefore never reaches overlap.
        f.candidate = shadow.size() >= 4 && overlap(footprint, samples, shadow, f.interval);
        if (f.candidate) {
            g0 = std::fmin(g0, f.extent.getMin());
            g1 = std::fmax(g1, f.extent.getMax());
        }
    }
    // Without a candidate g0 is still DBL_MAX and g1 -DBL_MAX, so the test fails.
    if (!(g0 <= g1))
        return;
    // A curve point at height h reaches height g by a shift of g - h, hence the crossed extremes.
    // Curve heights -1 to 1 and face heights 4 to 6 give shifts from 2.99 to 7.01, margin
    // included. The margin also keeps the segment from having zero length.
    const double s0 = g0 - curveExtent.getMax() - 0.01, s1 = g1 - curveExtent.getMin() + 0.01;
    QEL_Curve3d_ptr segment;
    // The domain equals the shift range, so the second parameter of the sum surface is the shift
    // along d in model units.
    segment.Create(new QEL_PolylineCurve3d(view.C + s0 * view.d, view.C + s1 * view.d, QEL_Interval(s0, s1)));
    QEL_Surface3d_ptr projecting;
    projecting.Create(new QEL_SumSurface(curve, segment, view.C));
    if (projecting.IsNull() || !projecting->isValid())
        return;
    const QEL_Interval fullT = projecting->getDomain(QEL_PARAM_U), fullS = projecting->getDomain(QEL_PARAM_V);
    const double snap = 10.0 * projecting->getParameterSnapTolerance(QEL_PARAM_U);
    const bool closed = curve->isClosed(TINY);

    // Declared outside the loop so that the same record is handed to the ProjectionChains of each
    // round.
    ProjectionChains::Visited visited;
    visited.tTolerance = snap;
    std::vector<QEL_BoundingBox2d> pending;
    // Boxes live in the parameter plane of the projecting surface: x is the curve parameter t, y
    // the shift s.
    QEL_BoundingBox2d B(QEL_2dPoint(fullT.getMin(), fullS.getMin()), QEL_2dPoint(fullT.getMax(), fullS.getMax()));
    for (std::size_t round = 0; round < MAX_BOXES; ++round) {
        // The searched part of B: ends inside the full ranges pulled in.
        QEL_2dPoint lo = B.getMinCorner(), hi = B.getMaxCorner();
        // An end inside the full range is an edge left by cutting out a covered box. Pulling it in
        // keeps the search off that edge: with a full s range of [-5, 5], a box from 1 to 5 is
        // searched from 1.01 to 5.
        if (lo.x > fullT.getMin())
            lo.x += snap;
        if (hi.x < fullT.getMax())
            hi.x -= snap;
        if (lo.y > fullS.getMin())
            lo.y += 0.01;
        if (hi.y < fullS.getMax())
            hi.y -= 0.01;
        QEL_SurfaceIntersectionCurve_ptr seed;
        std::size_t seedFace = 0;
        // A box narrower than its pull-ins has become empty; it yields no seed and is dropped.
        if (lo.x < hi.x && lo.y < hi.y) {
            const QEL_Interval T(lo.x, hi.x), S(lo.y, hi.y);
            QEL_3dPoint P;
            projecting->evalPointAt(T.getMid(), S.getMid(), P);
            std::vector<std::pair<double, std::size_t>> order;
            for (std::size_t i = 0; i < faceCount; ++i)
                if (faces[i].candidate && T.isIntersecting(faces[i].interval) && S.isIntersecting(faces[i].extent))
                    order.emplace_back((faces[i].centre - P).LengthSqr(), i);
            // Nearest face centre first; equal distances fall back to the lower face index, which
            // keeps the order repeatable.
            std::sort(order.begin(), order.end());
            Net box;
            if (!order.empty())
                box = sampleNet(projecting, T, S);
            for (auto const& o : order) {
                Candidate& f = faces[o.second];
                ProjectionFace target;
                if (!topology.readSubFace(o.second, 0, true, true, target) || target.surface.IsNull())
                    continue;
                QEL_Interval fu = target.surface->getDomain(QEL_PARAM_U), fv = target.surface->getDomain(QEL_PARAM_V);
                // A face's surface and domain stay the same from round to round, so its net is
                // kept. The net of the projecting surface depends on the searched box and is
                // rebuilt.
                if (!f.sampled) {
                    f.net = sampleNet(target.surface, fu, fv);
                    f.sampled = true;
                }
                std::size_t ia = 0, ib = 0;
                if (!nearestPair(f.net, box, ia, ib) || visited.near(box.uv[ib]))
                    continue;
                // Copies, because surfacesHit takes its ranges by non-const reference and may
                // replace them, while T and S are still needed for the next face.
                QEL_Interval tu = T, sv = S;
                QEL_3dPoint hit;
                QEL_2dPoint uvFace, uvProjecting;
                // The face surface goes first and the projecting surface second. The trace keeps
                // this order, which is why index 1 below reads (t, s) pairs.
                if (!IntersectionCurveServices::surfacesHit(target.surface, projecting, f.net.uv[ia], box.uv[ib], fu,
                                                            fv, tu, sv, hit, &uvFace, &uvProjecting))
                    continue;
                const QEL_2dPoint starts0[2] = {uvFace, QEL_2dPoint::Unset};
                const QEL_2dPoint starts1[2] = {uvProjecting, QEL_2dPoint::Unset};
                QEL_SurfaceIntersectionCurve_ptr trace;
                trace.Create(new QEL_SurfaceIntersectionCurve(target.surface, projecting, starts0, starts1, 0));
                if (trace.IsNull() || !trace->isValid())
                    continue;
                ListOfQEL_2dPoint const& uv = trace->getNodeSurfaceParameters(1);
                QEL_BoundingBox2d traced;
                for (std::size_t i = 0; i < uv.size(); ++i)
                    traced.expandBy(uv[i]);
                // The empty test has to come first, since Start and End need a node. intersect
                // changes its object, so it works on a copy. A trace outside B, or with an end
                // near a visited place, is passed over for the next face.
                if (uv.size() == 0 || !QEL_BoundingBox2d(traced).intersect(B) || visited.near(uv.Start()) ||
                    visited.near(uv.End()))
                    continue;
                seed = trace;
                seedFace = o.second;
                break;
            }
        }
        if (seed.IsValid()) {
            QEL_BoundingBox2d covered;
            ProjectionChains chains(topology, projecting, neighborLight, skipLoops, skipHoles, closed, domain, visited);
            chains.grow(seed, seedFace, covered);
            chains.deliver(result);
            // If nothing was covered, B is dropped and the other pending boxes stay as they are.
            if (covered.isValid()) {
                // The covered part leaves B and the pending boxes it meets; thin rests are not searched.
                std::vector<QEL_BoundingBox2d> parts;
                std::vector<QEL_BoundingBox2d> kept;
                std::vector<QEL_BoundingBox2d> boxes = pending;
                // B goes to the front and the loop runs backwards, so its parts are collected last
                // and, unless joined to earlier ones, are popped first.
                boxes.insert(boxes.begin(), B);
                for (std::size_t i = boxes.size(); i-- > 0;) {
                    // intersect trims W to the common part, which meets subtract's condition that
                    // W lies within X.
                    QEL_BoundingBox2d W(boxes[i]);
                    if (!W.intersect(covered)) {
                        // A pending box that misses the covered part is kept in its old order. B
                        // itself is not kept, or the next rounds could search the same box again.
                        if (i > 0)
                            kept.insert(kept.begin(), boxes[i]);
                        continue;
                    }
                    subtract(boxes[i], W, parts);
                }
                pending = kept;
                for (QEL_BoundingBox2d const& part : parts)
                    if (part.getMaxCorner().y - part.getMinCorner().y > 0.015)
                        pending.push_back(part);
            }
        }
        // A box without a seed ends here too: it is not put back, so the search finishes once no
        // boxes are left.
        if (pending.empty())
            return;
        B = pending.back();
        pending.pop_back();
    }
}

namespace {

// Loose surfaces, faces and face-set entities as a face set of their own.
class ElementTopology : public ProjectionTopology {
public:
    // readSubFace looks at face first, then faces, and takes surface when both are null.
    struct Element {
        QEL_Surface3d_ptr surface;
        QEL_Face_ptr face;
        QEL_MultiFace_ptr faces;
        QEL_BoundingBox3d box;
    };
    std::vector<Element> elements;

    std::size_t getFaceCount() const override { return elements.size(); }
    bool getBoundingBox(std::size_t face, QEL_BoundingBox3d& box) const override
    {
        if (face >= elements.size())
            return false;
        box = elements[face].box;
        return box.isValid();
    }
    std::size_t getSubFaceCount(std::size_t face) const override
    {
        if (face >= elements.size())
            return 0;
        // A loose surface or a single face counts as one sub-face.
        return elements[face].faces.IsValid() ? elements[face].faces->getFaceCount() : 1;
    }
    bool readSubFace(std::size_t face, std::size_t subFace, bool skipLoops, bool skipHoles,
                     ProjectionFace& target) const override
    {
        // Reset first, so that a rejected index leaves an empty target and no data from an earlier
        // call.
        target = ProjectionFace();
        if (face >= elements.size() || subFace >= getSubFaceCount(face))
            return false;
        Element const& e = elements[face];
        if (e.face.IsValid())
            return readFaceLoops(e.face->getSurface(), e.face->hasTrivialOuterLoop(0.0), e.face->getLoopCount(),
                                 [&e](std::size_t j) { return e.face->getLoop(j); }, skipLoops, skipHoles, target);
        if (e.faces.IsValid())
            return readFaceLoops(e.faces->getSurface(), e.faces->hasTrivialOuterLoop(subFace, 0.0),
                                 e.faces->getLoopCount(subFace),
                                 [&e, subFace](std::size_t j) { return e.faces->getLoop(subFace, j); }, skipLoops,
                                 skipHoles, target);
        // A loose surface has no loops, so the caller's skip flags make no difference and no loop
        // getter is needed.
        return readFaceLoops(e.surface, true, 0, nullptr, true, true, target);
    }
    // The list's own geometric neighbour search (the list has no shared edges): the first other
    // element whose surface passes through the point, continuity 0.
    void getNeighbor(std::size_t face, QEL_2dPoint const& uv, QEL_2dVector const&, bool, Neighbor& neighbor) const override
    {
        neighbor = Neighbor();
        // When no other element is found, the result names the face itself.
        neighbor.face = face;
        ProjectionFace own;
        QEL_3dPoint p;
        if (!readSubFace(face, 0, true, true, own) || !own.surface->evalPointAt(uv.x, uv.y, p))
            return;
        for (std::size_t g = 0; g < elements.size(); ++g) {
            QEL_BoundingBox3d box = elements[g].box;
            // Grows with the element's size: a box diagonal of 9 gives 1e-5. The box test and the
            // distance test both use it.
            const double tolerance = 1e-6 * (1.0 + (box.getMaxCorner() - box.getMinCorner()).Length());
            ProjectionFace other;
            // The box test is the cheap filter ahead of the closest point search. The face itself
            // is skipped because its surface contains the point anyway.
            if (g == face || !box.contains(p, tolerance) || !readSubFace(g, 0, true, true, other))
                continue;
            QEL_3dPoint foot;
            QEL_2dPoint at = QEL_2dPoint::Unset;
            double distance = QEL_UNSET;
            QEL_DistUtils::closestPoint(p, other.surface, foot, &at, &distance, nullptr);
            // at is checked first, so distance counts only when a foot was found. The lowest
            // matching index wins.
            if (at != QEL_2dPoint::Unset && distance < tolerance) {
                neighbor = Neighbor{g, 0, at, 0};
                return;
            }
        }
    }
};

} // namespace

// Null, invalid and unsupported entries and those without a valid box are skipped, so a face index
// of the topology need not be the index in list. Returns null when nothing is left.
std::unique_ptr<ProjectionTopology> readElements(ListOfQEL_Geometry3d_ptr const& list)
{
    std::unique_ptr<ElementTopology> topology(new ElementTopology);
    for (std::size_t i = 0; i < list.size(); ++i) {
        QEL_Geometry3d_ptr const& g = list[i];
        if (g.IsNull() || !g->isValid())
            continue;
        ElementTopology::Element e;
        e.surface = QEL_Surface3d_ptr(g);
        e.face = QEL_Face_ptr(g);
        e.faces = QEL_MultiFace_ptr(g);
        // getBoundingBox fills e.box as part of the condition, so it has to run before isValid is
        // asked.
        if ((e.surface.IsNull() && e.face.IsNull() && e.faces.IsNull()) || !g->getBoundingBox(e.box) ||
            !e.box.isValid())
            continue;
        topology->elements.push_back(e);
    }
    if (topology->elements.empty())
        return nullptr;
    return std::unique_ptr<ProjectionTopology>(topology.release());
}

} // namespace qel_detail
