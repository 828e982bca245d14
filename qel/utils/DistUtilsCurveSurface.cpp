/*
 * Finds where a curve meets a surface, and where a polyline meets a net of quads. The curve and
 * surface overloads first run a complete search that halves Bezier pieces and collects start
 * parameters. When that search declines, they sample both shapes, intersect the polyline with the
 * net and turn the fractional indices of a hit into start parameters. Both routes end in the same
 * Newton solve, which works on a point pair and its derivatives and writes back the midpoint of
 * the pair with its parameters. The list versions then sort the hits by (u, v) and drop repeats
 * before filling parallel output lists.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/DistUtilsAccess.h"
#include "qel/utils/detail/BezierSegments.h"
#include "qel/utils/detail/CompleteSearch.h"
#include "qel/utils/detail/FootSearch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

using qel_detail::DistUtilsAccess;
using qel_detail::dist::isFinite;

// An absolute threshold, not scaled to the model. The Newton step and the segment test both use it
// to decide that a divisor is too small.
constexpr double kEps = DBL_EPSILON;
constexpr int kMaxSteps = 30;
// The gap below which a polished point of the complete search counts, relative to the size.
constexpr double kExactGap = 1e-10;

// Both ends count as inside, and a NaN fails both comparisons, so it is never taken for a hit.
bool inUnit(double w) { return w >= 0.0 && w <= 1.0; }

// The pointers are tested before they are dereferenced, so the order of the four conditions
// matters.
bool usable(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface)
{
    return curve.IsValid() && surface.IsValid() && curve->isValid() && surface->isValid();
}

// The local coordinates of the four triangles around a quad's centre: first two corners each.
const QEL_2dPoint kFan[4][2] = {{QEL_2dPoint(0, 0), QEL_2dPoint(1, 0)},
                                {QEL_2dPoint(1, 0), QEL_2dPoint(1, 1)},
                                {QEL_2dPoint(1, 1), QEL_2dPoint(0, 1)},
                                {QEL_2dPoint(0, 1), QEL_2dPoint(0, 0)}};

double unitClamped(double w) { return w < 0.0 ? 0.0 : (w > 1.0 ? 1.0 : w); }

// A pair of points under solution: P and Ct belong to t, while Q, Su and Sv belong to uv. After t
// or uv changes, eval must run again before the points or derivatives are used, since nothing else
// keeps them in step.
struct CurveSurfaceJet {
    double t = 0.0;
    QEL_2dPoint uv;
    QEL_3dPoint P, Q;
    QEL_3dVector Ct, Su, Sv;

    bool eval(QEL_Curve3d const& curve, QEL_Surface3d const& surface, QEL_Interval const& tr, QEL_Interval const& ur,
              QEL_Interval const& vr)
    {
        // The curve's result is stored and tested last, so the surface is evaluated even when the
        // curve fails and both halves are attempted.
        const bool onCurve = curve.evalDeriv1At(t, P, Ct, DistUtilsAccess::limitSide(t, tr));
        return surface.evalDeriv1At(uv.x, uv.y, Q, Su, Sv, DistUtilsAccess::limitSide(uv.x, ur),
                             DistUtilsAccess::limitSide(uv.y, vr)) &&
               onCurve;
    }
};

// The step where the curve's tangent line meets the surface's tangent plane (a full Newton step
// on C(t) - S(u, v)), each parameter clamped into its range; false where the system is singular
// (the parameters then keep what the partial step gave them).
bool newtonStep(CurveSurfaceJet const& jet, QEL_Interval const& tr, QEL_Interval const& ur, QEL_Interval const& vr,
                double& t, double& u, double& v)
{
    // The products a, b and d are squared speeds, and det is the squared length of Su x Sv. It
    // vanishes when the two surface derivatives are parallel or one of them is zero.
    const double a = jet.Ct * jet.Ct, b = jet.Su * jet.Su, c = jet.Su * jet.Sv, d = jet.Sv * jet.Sv;
    const double det = b * d - c * c;
    const QEL_3dVector w = jet.Q - jet.P;
    // The negated form also turns away a NaN, which a plain "a <= kEps" would let through.
    if (!(a > kEps))
        return false;
    // There is no tangent plane to meet here. Instead t moves to the foot of Q on the curve's
    // tangent, and one surface parameter moves to the foot of P along a derivative that has not
    // vanished, Su being preferred. With neither left the step fails, though t has already moved.
    if (!(det > kEps)) {
        t += (w * jet.Ct) / a;
        tr.ropeValue(t);
        if (b > kEps) {
            u -= (w * jet.Su) / b;
            ur.ropeValue(u);
        } else if (d > kEps) {
            v -= (w * jet.Sv) / d;
            vr.ropeValue(v);
        } else {
            return false;
        }
        return true;
    }
    // The unknown changes satisfy dt * Ct - du * Su - dv * Sv = w. Multiplying by N removes du and
    // dv, which gives dt alone. For P = (0,0,0), Ct = (0,0,1), Q = (1,0,2), Su = (1,0,0) and Sv =
    // (0,1,0), w is (1,0,2), N is (0,0,1) and dt = 2.
    const QEL_3dVector N = CrossProduct(jet.Su, jet.Sv);
    const double e = jet.Ct * N;
    // The tangent lies in the surface's tangent plane or nearly so, and dt would blow up. The
    // parameters are still untouched at this point.
    if (!(std::fabs(e) > kEps))
        return false;
    const double dt = (w * N) / e;
    t += dt;
    tr.ropeValue(t);
    // What remains after the curve's move lies in the tangent plane, and the 2x2 system in Su and
    // Sv resolves it. The unclamped dt is used, even if t was just cut to its range. In the
    // example above w1 = (1,0,0), so u drops by 1, v stays, and both points land on (0,0,2).
    const QEL_3dVector w1 = w - dt * jet.Ct;
    const double e1 = w1 * jet.Su, e2 = w1 * jet.Sv;
    u -= (e1 * d - e2 * c) / det;
    v -= (e2 * b - e1 * c) / det;
    ur.ropeValue(u);
    vr.ropeValue(v);
    return true;
}

// Full steps after convergence while they shrink the gap.
void polish(QEL_Curve3d const& curve, QEL_Surface3d const& surface, QEL_Interval const& tr, QEL_Interval const& ur,
            QEL_Interval const& vr, CurveSurfaceJet& jet)
{
    // The steps are tried on a copy, and jet is replaced only by a pair with a smaller gap.
    // Whichever way the loop ends, the caller keeps the best pair reached.
    double gap = jet.P.Dist(jet.Q);
    for (int step = 0; step < 8 && !qel_detail::complete::atRounding(gap, qel_detail::complete::sizeOf(jet.P, 3)); ++step) {
        CurveSurfaceJet next = jet;
        if (!newtonStep(jet, tr, ur, vr, next.t, next.uv.x, next.uv.y) || !isFinite(next.t) ||
            !isFinite(next.uv.x) || !isFinite(next.uv.y) || !next.eval(curve, surface, tr, ur, vr))
            return;
        // A refinement, not a jump: the points move by a hundred gaps at most.
        const double g = next.P.Dist(next.Q);
        // Written as !(g < gap) so that a NaN gap also ends the polishing.
        if (!(g < gap) || next.P.Dist(jet.P) > 100.0 * gap)
            return;
        gap = g;
        jet = next;
    }
}

// The ranges go in and out: a caller may find them replaced afterwards. Once the inputs pass the
// first test, point and the parameters are written even when the result is false, and they then
// hold the last pair kept. When that test fails, the outputs stay as they were.
bool localSolve(QEL_Curve3d_ptr const& curvePtr, QEL_Surface3d_ptr const& surfacePtr, double t0, QEL_2dPoint const& uv0,
                QEL_Interval& tr, QEL_Interval& ur, QEL_Interval& vr, QEL_3dPoint& point, double* tOut,
                QEL_2dPoint* uvOut)
{
    if (!usable(curvePtr, surfacePtr) || !isFinite(t0) || !isFinite(uv0.x) || !isFinite(uv0.y))
        return false;
    QEL_Curve3d const& curve = *curvePtr;
    QEL_Surface3d const& surface = *surfacePtr;
    // A range that holds its start is used as given; otherwise g1Range is asked for one around the
    // start. The two surface ranges are renewed together, even if only one of them misses its
    // start.
    if (!tr.contains(t0, false))
        DistUtilsAccess::g1Range(curvePtr, t0, tr);
    if (!ur.contains(uv0.x, false) || !vr.contains(uv0.y, false))
        DistUtilsAccess::g1Range(surfacePtr, uv0, ur, vr);
    CurveSurfaceJet jet;
    jet.t = t0;
    jet.uv = uv0;
    const bool started = jet.eval(curve, surface, tr, ur, vr);
    const double tc = curve.getParameterSnapTolerance();
    const QEL_2dVector ts = surface.getParameterSnapTolerances();
    // The snap tolerances are in parameter units, and multiplying by the speed turns them into
    // distances. At speed 10 a parameter tolerance of 1e-6 allows 1e-5 in space. The surface takes
    // the mean of its two directions. Both distances are fixed at the start and not updated during
    // the solve.
    const double epsC = jet.Ct.Length() * tc;
    const double epsS = 0.5 * (ts.x * jet.Su.Length() + ts.y * jet.Sv.Length());
    const CurveSurfaceJet start = jet;
    bool failed = !started, curveDone = false, surfaceDone = false;
    for (int step = 0; step < kMaxSteps && !failed && !(curveDone && surfaceDone); ++step) {
        double t = jet.t, u = jet.uv.x, v = jet.uv.y;
        // A failed step is still evaluated below, so a partial move can reach the outputs. The
        // flag then ends the loop and rules out a true result.
        failed = !newtonStep(jet, tr, ur, vr, t, u, v);
        if (!isFinite(t) || !isFinite(u) || !isFinite(v)) {
            failed = true;
            break;
        }
        // Kept for two purposes: to return to if the new parameters cannot be evaluated, and to
        // measure how far this step moved.
        const CurveSurfaceJet before = jet;
        jet.t = t;
        jet.uv = QEL_2dPoint(u, v);
        // A point either cannot evaluate ends the solve at the last pair they could.
        if (!jet.eval(curve, surface, tr, ur, vr)) {
            jet = before;
            failed = true;
            break;
        }
        // Both flags are set afresh at each step, so they describe the latest move alone. A side
        // is done when its point or its parameters have nearly stopped; for the surface, u and v
        // must both have stopped.
        curveDone = before.P.Dist(jet.P) <= epsC || std::fabs(t - before.t) <= tc;
        surfaceDone = before.Q.Dist(jet.Q) <= epsS ||
                      (std::fabs(u - before.uv.x) <= ts.x && std::fabs(v - before.uv.y) <= ts.y);
    }
    // A solve that drifted apart goes back to its start.
    if (jet.P.DistSqr(jet.Q) > start.P.DistSqr(start.Q))
        jet = start;
    // Standing still is not enough, as a solve can also rest at the closest approach of shapes
    // that miss each other. The gap must fit within the two distances together. One settled side
    // suffices here, which matters when the loop runs out of steps.
    const bool found = !failed && (curveDone || surfaceDone) && std::isfinite(epsS + epsC) &&
                       jet.P.Dist(jet.Q) <= epsS + epsC &&
                       qel_detail::dist::isFinitePoint(QEL_3dPoint(0.5 * jet.P + 0.5 * jet.Q));
    if (found)
        polish(curve, surface, tr, ur, vr, jet);
    // The midpoint splits the remaining gap evenly, so point may lie slightly off both the curve
    // and the surface.
    point = QEL_3dPoint(0.5 * jet.P + 0.5 * jet.Q);
    if (tOut)
        *tOut = jet.t;
    if (uvOut)
        *uvOut = jet.uv;
    return found;
}

// One solved crossing, holding the curve parameter, the surface parameters and the midpoint
// together so that sorting cannot separate them.
struct Hit {
    double t;
    QEL_2dPoint uv;
    QEL_3dPoint point;
};

// One crossing is one entry: in (u, v) order, of the hits whose parameters agree within the snap
// tolerances the first stays.
void removeDuplicates(std::vector<Hit>& hits, double tc, QEL_2dVector const& ts)
{
    qel_detail::complete::keepFirst(
        hits, [](Hit const& a, Hit const& b) { return a.uv.x < b.uv.x || (a.uv.x == b.uv.x && a.uv.y < b.uv.y); },
        [&](Hit const& h, Hit const& k) {
            // All three parameters must agree. A curve passing twice through the same place on the
            // surface has two values of t, so both hits stay.
            return std::fabs(h.t - k.t) <= tc && std::fabs(h.uv.x - k.uv.x) <= ts.x && std::fabs(h.uv.y - k.uv.y) <= ts.y;
        });
}

// Fills the output lists in parallel, entry k of each describing the same hit. They are emptied
// first, so hits must not depend on their contents.
void deliver(std::vector<Hit> const& hits, ListOfQEL_3dPoint& points, QEL_ListOfDouble* ts, ListOfQEL_2dPoint* uvs)
{
    points.RemoveAll(true);
    if (ts)
        ts->RemoveAll(true);
    if (uvs)
        uvs->RemoveAll(true);
    for (Hit const& h : hits) {
        points.Append(h.point);
        if (ts)
            ts->Append(h.t);
        if (uvs)
            uvs->Append(h.uv);
    }
}


// Every crossing of a NURBS curve with a NURBS surface: pairs of Bezier spans and patches whose
// boxes meet are halved until both are flat and cross at an angle, then solved from the pieces.
// False when either is of another kind.
bool completeHits(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, std::vector<Hit>& hits)
{
    using qel_detail::bezier::Patch;
    using qel_detail::bezier::Span;
    std::vector<Span> spans;
    std::vector<Patch> patches;
    if (!qel_detail::bezier::spansOf(curve, spans))
        return false;
    qel_detail::bezier::Box curveBox;
    for (Span const& a : spans)
        for (size_t i = 0; i < a.count(); ++i)
            curveBox.add(a.point(i));
    // The test compares a window's box with the box of the whole curve, so patches far from the
    // curve need not enter the pairing. The margin of 1e-9 of the two diagonals keeps rounding
    // from separating boxes that just touch.
    if (!qel_detail::bezier::patchesOf(surface, patches, [&](Patch const& window) {
            const qel_detail::bezier::Box b = qel_detail::bezier::boxOf(window);
            return curveBox.meets(b, 1e-9 * (curveBox.diagonal() + b.diagonal()));
        }))
        return false;
    const QEL_Interval td = curve->getDomain();
    const QEL_Interval ud = surface->getDomain(QEL_PARAM_U), vd = surface->getDomain(QEL_PARAM_V);
    // The bound grows with the model but has a floor: a largest size of 500 gives 5e-8, and a size
    // of 0.01 still gives 1e-10.
    const double exact = kExactGap * std::fmax(1.0, qel_detail::bezier::largestSize(patches));
    auto excluded = [](Span const& a, Patch const& b) {
        const qel_detail::bezier::Box ba = qel_detail::bezier::boxOf(a), bb = qel_detail::bezier::boxOf(b);
        return !ba.meets(bb, 1e-9 * (ba.diagonal() + bb.diagonal()));
    };
    // Both pieces must be nearly flat before a straight line and a plane can stand in for them.
    // For unit e and n, 0.3 means the chord rises at least about 17 degrees out of the patch's
    // plane, so grazing pairs are not settled here.
    auto settled = [](Span const& a, Patch const& b, int) {
        QEL_3dVector e, n;
        return qel_detail::bezier::flatness(a, e) <= 0.02 && qel_detail::bezier::flatness(b, n) <= 0.02 &&
               std::fabs(e * n) >= 0.3;
    };
    // The starts of the solves, in the order the pieces are taken: a search that runs out of its
    // budget keeps no hit, so the solves wait until the subdivision is complete.
    std::vector<std::pair<double, QEL_2dPoint>> starts;
    auto emit = [&](Span const& a, Patch const& b) {
        // The start where the chord meets the patch's corner plane.
        QEL_3dVector n;
        qel_detail::bezier::flatness(b, n);
        const QEL_3dPoint a0 = a.point(0), a1 = a.point(a.degree);
        const QEL_3dPoint c = QEL_3dPoint(0.5 * b.point(0, 0) + 0.5 * b.point(b.p, b.q));
        const double along = (a1 - a0) * n;
        // The length of n cancels in the quotient. With a0 = (0,0,0), a1 = (0,0,4), c at height 1
        // and n along z, s = 1 / 4, and a span over t from 2 to 3 starts at 2.25.
        double s = std::fabs(along) > 0.0 ? ((c - a0) * n) / along : 0.5;
        // A chord that meets the plane outside the span, or an s that is NaN, falls back to the
        // middle. The surface start is the middle of the patch in any case.
        s = s < 0.0 || !(s <= 1.0) ? 0.5 : s;
        starts.emplace_back(a.t0 + s * (a.t1 - a.t0), QEL_2dPoint(0.5 * (b.u0 + b.u1), 0.5 * (b.v0 + b.v1)));
        return true;
    };
    auto splitA = [](Span const& a, Span& low, Span& high) { a.halve(low, high); };
    auto splitB = [](Patch const& b, Patch& low, Patch& high) { b.halveLonger(low, high); };
    // Compares the box diagonals so that the larger piece is the one to halve, which keeps span
    // and patch at similar sizes as they shrink.
    auto first = [](Span const& a, Patch const& b) {
        return qel_detail::bezier::boxOf(a).diagonal() >= qel_detail::bezier::boxOf(b).diagonal();
    };
    // One budget stands outside the loops and serves all pairs, so a costly pair leaves less for
    // those after it.
    qel_detail::complete::Budget budget;
    for (Span const& a : spans)
        for (Patch const& b : patches)
            if (!qel_detail::complete::subdividePair(a, b, 48, budget, excluded, settled, emit, splitA, splitB, first)) {
                // The caller cannot tell this from an unsupported kind of curve or surface, and in
                // both cases it turns to the sampled search.
                hits.clear();
                return false;
            }
    for (auto const& start : starts) {
        // Over the whole domains, so that no range end stops the solve short of the crossing; a
        // solve that ends loose (near a tangency, or at a domain end) is no crossing of this piece.
        QEL_Interval tr = td, ur = ud, vr = vd;
        Hit h;
        // The solve's own tolerance comes from the snap tolerances and can be looser than exact.
        // The gap is therefore measured again at the returned parameters.
        if (localSolve(curve, surface, start.first, start.second, tr, ur, vr, h.point, &h.t, &h.uv) &&
            curve->getPointAt(h.t, QEL_LIMIT_FROM_BELOW)
                    .Dist(surface->getPointAt(h.uv.x, h.uv.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)) <= exact)
            hits.push_back(h);
    }
    // Neighbouring pieces can both yield a start near their common border, and since the solves
    // roam the whole domains, such starts may end at the same crossing.
    removeDuplicates(hits, curve->getParameterSnapTolerance(), surface->getParameterSnapTolerances());
    return true;
}

// Rows of the net go with U and columns with V. The fractional indices of a hit are later looked
// up in these lists, so a size mismatch would pair a point with the wrong parameter or run past
// the end.
bool matching(QEL_ListOfDouble const& params, ListOfQEL_3dPoint const& points, QEL_ListOfDouble const& U,
              QEL_ListOfDouble const& V, MatrixOfQEL_3dPoint const& net)
{
    return params.size() == points.size() && U.size() == net.rowCount() && V.size() == net.columnCount();
}

// Start and ranges at a candidate's polyline and net indices.
bool localFromIndices(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& params,
                      QEL_ListOfDouble const& U, QEL_ListOfDouble const& V, double index, QEL_2dPoint const& netIndex,
                      QEL_3dPoint& point, double* t, QEL_2dPoint* uv)
{
    const double t0 = QEL_DistUtils::getParameter(params, index);
    const QEL_2dPoint uv0 = QEL_DistUtils::getParameter(U, V, netIndex);
    QEL_Interval tr = QEL_DistUtils::getRange(params, index, 1);
    QEL_Interval ur = QEL_DistUtils::getRange(U, netIndex.x, 1);
    QEL_Interval vr = QEL_DistUtils::getRange(V, netIndex.y, 1);
    return localSolve(curve, surface, t0, uv0, tr, ur, vr, point, t, uv);
}

// The parameter lists are kept beside the points because a hit on the polyline and net is known
// only by its indices, and these lists lead back to the curve and surface.
void samples(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_ListOfDouble& params,
             ListOfQEL_3dPoint& points, QEL_ListOfDouble& U, QEL_ListOfDouble& V, MatrixOfQEL_3dPoint& net)
{
    QEL_ConstructionUtils::getDiscretization(curve, params, points, nullptr, 30, 0, 0);
    QEL_ConstructionUtils::getDiscretization(surface, U, V, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
}

// The boxes of a polyline's segments, and of runs of them, that spare the triangle tests of the
// net cells no segment comes near. Each box is widened a little beyond rounding.
class SegmentBoxes {
public:
    static constexpr size_t Run = 8;
    explicit SegmentBoxes(ListOfQEL_3dPoint const& polyline)
    {
        // The sizes are unsigned, so subtracting 1 from an empty polyline would wrap to a huge
        // count.
        const size_t segments = polyline.size() > 1 ? polyline.size() - 1 : 0;
        m_segments.resize(segments);
        // Rounds up so that a short last run has a box too. A polyline of 20 points has 19
        // segments and (19 + 7) / 8 = 3 runs, the last covering segments 16 to 18.
        m_runs.resize((segments + Run - 1) / Run);
        for (size_t i = 0; i < segments; ++i) {
            qel_detail::bezier::Box& b = m_segments[i];
            b.add(polyline[i]);
            b.add(polyline[i + 1]);
            m_runs[i / Run].add(polyline[i]);
            m_runs[i / Run].add(polyline[i + 1]);
        }
    }
    size_t runCount() const { return m_runs.size(); }
    qel_detail::bezier::Box const& run(size_t k) const { return m_runs[k]; }
    qel_detail::bezier::Box const& segment(size_t i) const { return m_segments[i]; }
    size_t segmentCount() const { return m_segments.size(); }

private:
    std::vector<qel_detail::bezier::Box> m_segments, m_runs;
};

bool near(qel_detail::bezier::Box const& a, qel_detail::bezier::Box const& b)
{
    // The tiny constant keeps the tolerance above zero when both boxes have shrunk to a point.
    return a.meets(b, 1e-9 * (a.diagonal() + b.diagonal()) + 1e-300);
}

// The polyline against one cell's four triangles, segments in order, only where the boxes meet.
bool cellHit(ListOfQEL_3dPoint const& polyline, SegmentBoxes const& boxes, MatrixOfQEL_3dPoint const& net, size_t r,
             size_t c, QEL_3dPoint& x, double* index, QEL_2dPoint* st)
{
    qel_detail::bezier::Box cell;
    cell.add(net(r, c));
    cell.add(net(r, c + 1));
    cell.add(net(r + 1, c));
    cell.add(net(r + 1, c + 1));
    // A quad's four corners need not lie in one plane, so the cell is treated as four triangles
    // that share this average of the corners.
    const QEL_3dPoint M = 0.25 * net(r, c) + 0.25 * net(r, c + 1) + 0.25 * net(r + 1, c) + 0.25 * net(r + 1, c + 1);
    // The order must match kFan entry by entry, since f selects both the corners in space and
    // their local coordinates. The first local coordinate runs along the rows, the second along
    // the columns.
    const QEL_3dPoint* corners[4][2] = {{&net(r, c), &net(r + 1, c)},
                                        {&net(r + 1, c), &net(r + 1, c + 1)},
                                        {&net(r + 1, c + 1), &net(r, c + 1)},
                                        {&net(r, c + 1), &net(r, c)}};
    for (size_t k = 0; k < boxes.runCount(); ++k) {
        // One rejected run spares the box tests of up to eight segments.
        if (!near(boxes.run(k), cell))
            continue;
        const size_t end = std::min(boxes.segmentCount(), (k + 1) * SegmentBoxes::Run);
        for (size_t i = k * SegmentBoxes::Run; i < end; ++i) {
            if (!near(boxes.segment(i), cell))
                continue;
            for (int f = 0; f < 4; ++f) {
                QEL_3dPoint l;
                double s = 0.0;
                if (QEL_DistUtils::intersectionPoint(polyline[i], polyline[i + 1], *corners[f][0], *corners[f][1], M,
                                                     x, &s, &l)) {
                    if (index)
                        *index = double(i) + s;
                    // The barycentric weights are applied to the local coordinates, with the
                    // centre at (0.5, 0.5). For f = 0 and weights (0.5, 0.25, 0.25) this gives
                    // (0.25 + 0.125, 0.125) = (0.375, 0.125). Clamping removes rounding beyond the
                    // cell.
                    if (st)
                        *st = QEL_2dPoint(unitClamped(l.x * kFan[f][0].x + l.y * kFan[f][1].x + l.z * 0.5),
                                          unitClamped(l.x * kFan[f][0].y + l.y * kFan[f][1].y + l.z * 0.5));
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace

// Segment against triangle. The fraction s and the weights are also returned on a miss, where they
// may lie outside 0 to 1. They are zero, and x is left alone, when the segment is too short or det
// is too small.
bool QEL_DistUtils::intersectionPoint(QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& q0,
                                      QEL_3dPoint const& q1, QEL_3dPoint const& q2, QEL_3dPoint& x, double* s,
                                      QEL_3dPoint* barycentric)
{
    QEL_3dVector e = p1 - p0;
    double L = 0.0;
    e.normalize(L);
    // Removes the part along the segment, which flattens the triangle as seen down the segment.
    // The segment's line becomes the origin, and the question becomes whether the origin lies
    // inside a flat triangle.
    auto across = [&e](QEL_3dVector const& v) { return v - (v * e) * e; };
    const QEL_3dVector a = across(q0 - p0), b = across(q1 - p0), c = across(q2 - p0);
    // Twice the signed area of the flattened triangle. It is zero when the segment runs parallel
    // to the triangle's plane or the triangle has no area.
    const double det = TripleProduct(b - a, c - a, e);
    double fraction = 0.0;
    QEL_3dPoint l(0, 0, 0);
    bool hit = false;
    if (std::fabs(det) > kEps && L > kEps) {
        // Each weight is the area opposite its corner divided by the whole. For p0 =
        // (0.25,0.25,1), p1 = (0.25,0.25,-3) and corners (0,0,0), (1,0,0), (0,1,0), det is -1 and
        // the weights are 0.5, 0.25 and 0.25. That gives x = (0.25,0.25,0) and fraction 1 / 4. The
        // sign of det cancels, so the triangle's orientation does not matter.
        l = QEL_3dPoint(TripleProduct(b, c, e) / det, TripleProduct(c, a, e) / det, TripleProduct(a, b, e) / det);
        x = QEL_3dPoint(l.x * q0 + l.y * q1 + l.z * q2);
        fraction = ((x - p0) * e) / L;
        hit = inUnit(fraction) && inUnit(l.x) && inUnit(l.y) && inUnit(l.z);
    }
    if (s)
        *s = fraction;
    if (barycentric)
        *barycentric = l;
    return hit;
}

// The first coordinate of st runs from q00 to q10 and the second from q00 to q01. Segments are
// taken in order, so the hit comes from the earliest segment that meets one of the four triangles.
bool QEL_DistUtils::intersectionPoint(ListOfQEL_3dPoint const& polyline, QEL_3dPoint const& q00,
                                      QEL_3dPoint const& q01, QEL_3dPoint const& q10, QEL_3dPoint const& q11,
                                      QEL_3dPoint& x, double* index, QEL_2dPoint* st)
{
    if (polyline.size() < 2)
        return false;
    const QEL_3dPoint M = 0.25 * q00 + 0.25 * q01 + 0.25 * q10 + 0.25 * q11;
    const QEL_3dPoint* corners[4][2] = {{&q00, &q10}, {&q10, &q11}, {&q11, &q01}, {&q01, &q00}};
    for (size_t i = 0; i + 1 < polyline.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            QEL_3dPoint l;
            double s = 0.0;
            const bool hit = intersectionPoint(polyline[i], polyline[i + 1], *corners[k][0], *corners[k][1], M, x, &s, &l);
            if (index)
                *index = s;
            if (hit) {
                // The whole part names the segment and the rest the place on it: a quarter of the
                // way along segment 3 is 3.25.
                if (index)
                    *index = double(i) + s;
                if (st)
                    *st = QEL_2dPoint(unitClamped(l.x * kFan[k][0].x + l.y * kFan[k][1].x + l.z * 0.5),
                                      unitClamped(l.x * kFan[k][0].y + l.y * kFan[k][1].y + l.z * 0.5));
                return true;
            }
        }
    }
    return false;
}

bool QEL_DistUtils::intersectionPoint(ListOfQEL_3dPoint const& polyline, MatrixOfQEL_3dPoint const& net,
                                      QEL_3dPoint& x, double* index, QEL_2dPoint* netIndex)
{
    const size_t m = net.rowCount(), n = net.columnCount();
    if (m < 2 || n < 2)
        return false;
    const SegmentBoxes boxes(polyline);
    // The net is scanned row by row, so the hit returned is the first in cell order, not
    // necessarily the first along the polyline.
    for (size_t r = 0; r + 1 < m; ++r)
        for (size_t c = 0; c + 1 < n; ++c) {
            QEL_2dPoint st;
            if (cellHit(polyline, boxes, net, r, c, x, index, &st)) {
                // The cell's position plus the place inside it: cell (2, 5) with st = (0.375,
                // 0.125) gives (2.375, 5.125).
                if (netIndex)
                    *netIndex = QEL_2dPoint(double(r) + st.x, double(c) + st.y);
                return true;
            }
        }
    return false;
}

bool QEL_DistUtils::intersectionPoints(ListOfQEL_3dPoint const& polyline, MatrixOfQEL_3dPoint const& net,
                                       ListOfQEL_3dPoint& points, QEL_ListOfDouble* indices,
                                       ListOfQEL_2dPoint* netIndices)
{
    // Cleared before the size test, so a false return leaves the lists empty.
    points.RemoveAll(true);
    if (indices)
        indices->RemoveAll(true);
    if (netIndices)
        netIndices->RemoveAll(true);
    const size_t m = net.rowCount(), n = net.columnCount();
    if (m < 2 || n < 2)
        return false;
    const SegmentBoxes boxes(polyline);
    for (size_t r = 0; r + 1 < m; ++r)
        for (size_t c = 0; c + 1 < n; ++c) {
            QEL_3dPoint x;
            double index = 0.0;
            QEL_2dPoint st;
            // A hit on an edge shared by two cells may be reported by both. Such repeats stay in
            // these lists; the curve and surface overload removes them after refinement, when the
            // parameters can be compared.
            if (cellHit(polyline, boxes, net, r, c, x, &index, &st)) {
                points.Append(x);
                if (indices)
                    indices->Append(index);
                if (netIndices)
                    netIndices->Append(QEL_2dPoint(double(r) + st.x, double(c) + st.y));
            }
        }
    return points.size() > 0;
}

bool QEL_DistUtils::intersectionPoint(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                      double t0, QEL_2dPoint const& uv0, QEL_Interval& tRange, QEL_Interval& uRange,
                                      QEL_Interval& vRange, QEL_3dPoint& point, double* t, QEL_2dPoint* uv)
{
    return localSolve(curve, surface, t0, uv0, tRange, uRange, vRange, point, t, uv);
}

bool QEL_DistUtils::intersectionPoint(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                      QEL_ListOfDouble const& curveParameters, QEL_ListOfDouble const& u,
                                      QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& curvePoints,
                                      MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, double* t,
                                      QEL_2dPoint* uv)
{
    if (!usable(curve, surface) || !matching(curveParameters, curvePoints, u, v, net))
        return false;
    double index = 0.0;
    QEL_2dPoint netIndex;
    // The polyline hit is only a first guess. The point written here is overwritten by the solve,
    // which refines this one candidate and decides the result.
    if (!intersectionPoint(curvePoints, net, point, &index, &netIndex))
        return false;
    return localFromIndices(curve, surface, curveParameters, u, v, index, netIndex, point, t, uv);
}

bool QEL_DistUtils::intersectionPoint(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                      QEL_3dPoint& point, double* t, QEL_2dPoint* uv)
{
    if (!usable(curve, surface))
        return false;
    std::vector<Hit> hits;
    if (completeHits(curve, surface, hits)) {
        // A finished search without hits is a final answer, so the sampled route is not tried.
        // Otherwise hits[0] has the lowest u, then the lowest v, and need not be the first along
        // the curve.
        if (hits.empty())
            return false;
        point = hits[0].point;
        if (t)
            *t = hits[0].t;
        if (uv)
            *uv = hits[0].uv;
        return true;
    }
    QEL_ListOfDouble params, U, V;
    ListOfQEL_3dPoint points;
    MatrixOfQEL_3dPoint net;
    samples(curve, surface, params, points, U, V, net);
    return intersectionPoint(curve, surface, params, U, V, points, net, point, t, uv);
}

bool QEL_DistUtils::intersectionPoints(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                       QEL_ListOfDouble const& curveParameters, QEL_ListOfDouble const& u,
                                       QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& curvePoints,
                                       MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& points,
                                       QEL_ListOfDouble* ts, ListOfQEL_2dPoint* uvs)
{
    points.RemoveAll(true);
    if (ts)
        ts->RemoveAll(true);
    if (uvs)
        uvs->RemoveAll(true);
    if (!usable(curve, surface) || !matching(curveParameters, curvePoints, u, v, net))
        return false;
    QEL_ListOfDouble indices;
    ListOfQEL_2dPoint netIndices;
    // Here points holds the rough hits on the polyline and net. The loop below replaces each with
    // its solved point or removes it.
    intersectionPoints(curvePoints, net, points, &indices, &netIndices);
    QEL_ListOfDouble tList;
    ListOfQEL_2dPoint uvList;
    // The slots must exist beforehand, because the solve writes through their addresses.
    tList.resize(points.size());
    uvList.resize(points.size());
    // From the last candidate to the first, so that removals leave the earlier slots in place.
    for (size_t k = points.size(); k-- > 0;) {
        if (!localFromIndices(curve, surface, curveParameters, u, v, indices[k], netIndices[k], points[k], &tList[k],
                              &uvList[k])) {
            // The three lists lose the same position together, so that entry k keeps describing
            // one hit in all of them.
            points.RemovePosition(k);
            tList.RemovePosition(k);
            uvList.RemovePosition(k);
        }
    }
    // The hits are copied out because deliver empties points before refilling it in the new order.
    std::vector<Hit> hits;
    for (size_t k = 0; k < points.size(); ++k)
        hits.push_back(Hit{tList[k], uvList[k], points[k]});
    removeDuplicates(hits, curve->getParameterSnapTolerance(), surface->getParameterSnapTolerances());
    deliver(hits, points, ts, uvs);
    return points.size() > 0;
}

bool QEL_DistUtils::intersectionPoints(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                       ListOfQEL_3dPoint& points, QEL_ListOfDouble* ts, ListOfQEL_2dPoint* uvs)
{
    if (!usable(curve, surface))
        return false;
    std::vector<Hit> hits;
    if (completeHits(curve, surface, hits)) {
        // As in the single version, a finished search settles the matter even when it finds
        // nothing, and sampling follows only when completeHits returns false.
        deliver(hits, points, ts, uvs);
        return points.size() > 0;
    }
    QEL_ListOfDouble params, U, V;
    ListOfQEL_3dPoint curvePoints;
    MatrixOfQEL_3dPoint net;
    samples(curve, surface, params, curvePoints, U, V, net);
    return intersectionPoints(curve, surface, params, U, V, curvePoints, net, points, ts, uvs);
}
