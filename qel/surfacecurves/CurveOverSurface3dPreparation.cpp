// Preparation of a curve over a surface: sampling, projecting every sample, accepting the run of
// samples that really project, refining where the base curve leaves the usable surface and
// cutting the base curve there.
#include <cfloat>
#include <cmath>
#include <vector>

#include "qel/fitting/ApproxUtils.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/detail/CurveOverSurfaceServices.h"
#include "qel/surfacecurves/detail/SurfaceCurveServices.h"
#include "qel/utils/ConstructionUtils.h"

using qel_detail::CurveOverSurfaceServices;

namespace {

constexpr double TINY = 1.490116119385e-08;
// Distance in space up to which two points count as one; the crossing searches stop once they get
// this near.
constexpr double CLOSE = 0.001;
constexpr double GRAZING = 0.001745329252;
constexpr int ON_POLYGON = 2147483645;
constexpr int NO_WINDING = 2147483646;
// Crossing searches that still improve slowly stop here with their best point.
constexpr int MAX_CROSSING_STEPS = 50;

bool isSet(QEL_2dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool isSet(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

double& coordinate(QEL_2dPoint& p, int dir) { return dir == 0 ? p.x : p.y; }
double coordinate(QEL_2dPoint const& p, int dir) { return dir == 0 ? p.x : p.y; }

double distance(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    return isSet(a) && isSet(b) ? a.Dist(b) : QEL_UNSET;
}

// The best crossing candidate a search has reached.
struct Best {
    // Starts at the largest double so that the first finite distance is taken; until then the
    // start values given to the constructor stand.
    double distance = DBL_MAX;
    double t;
    QEL_2dPoint uv;
    QEL_3dPoint foot;
    double s;
    Best(double t0, QEL_2dPoint const& uv0, QEL_3dPoint const& foot0, double s0) : t(t0), uv(uv0), foot(foot0), s(s0) {}
    // Whether d improves on the best; then the candidate becomes the best.
    bool take(double d, double t1, QEL_2dPoint const& uv1, QEL_3dPoint const& foot1, double s1)
    {
        if (!(d < distance))
            return false;
        distance = d;
        t = t1;
        uv = uv1;
        foot = foot1;
        s = s1;
        return true;
    }
};

// The base curve's point nearest to the line, from tc within range; false when there is none.
bool nearestOnBase(QEL_Curve3d_ptr const& base, QEL_Line3d const& line, QEL_Interval const& range, double& tc,
                   QEL_3dPoint& c, double& d)
{
    // tc is the starting guess on the way in and the found parameter on the way out; on failure it
    // keeps its value, while c and d may have been overwritten.
    double t = QEL_UNSET;
    d = QEL_UNSET;
    qel_detail::CurveOverSurfaceServices::lineCurveClosest(line, base, tc, range, c, t, d);
    if (!std::isfinite(t) || !std::isfinite(d))
        return false;
    tc = t;
    return true;
}

} // namespace

// Working state of one prepareCurve run. The per-sample lists and vectors run parallel to m_t, so
// index i means the same sample everywhere; projectSample fills them, and the crossing searches
// read and adjust them.
struct QEL_CurveOverSurface3d::Preparation {
    bool parallel = false;
    QEL_Interval domain;
    double tol = 0;
    double degenerateSpan = 0;
    bool usableFirst = false;
    bool usableSecond = false;
    QEL_Surface3d_ptr work;
    ListOfQEL_3dPoint points;
    std::vector<char> accepted, onBoundary;
    // Per parameter direction, the range border a foot lies on: 0 for the minimum, 1 for the
    // maximum, -1 for neither. Both directions set means a corner.
    std::vector<int> side[2];
    // s is the parameter on m_boundary, set only for feet moved onto it or for a crossing placed
    // on it; dist is the length from a sample to its foot.
    std::vector<double> s, dist;
    QEL_Curve3d_ptr border[4];
    QEL_Interval boundaryRange = QEL_Interval::Unit;
    QEL_CurveOnSurface3d_ptr boundaryOnSurface;

    std::size_t size() const { return accepted.size(); }
    bool onBorder(std::size_t i) const { return side[0][i] != -1 || side[1][i] != -1; }
    bool atBoundary(std::size_t i) const { return onBoundary[i] || onBorder(i); }
    // Border curve of a direction and side: u minimal, u maximal, v minimal, v maximal.
    QEL_Curve3d_ptr const& borderCurve(int dir, int sideOf) const { return border[2 * dir + sideOf]; }
};

// Rebuilds the samples from scratch: it samples the base curve, projects the samples in an order
// where each can start from its neighbour, then cuts the curve to the run that projects. A return
// before the projection leaves m_prepared false, so callers test that flag instead of a return
// value. endUV may be null; otherwise it holds two parameter points, for the first and the last
// sample, and the first usable one is taken.
void QEL_CurveOverSurface3d::prepareCurve(bool nurbsSampling, QEL_2dPoint const* const endUV)
{
    m_prepared = m_startOnBoundary = m_endOnBoundary = false;
    markFlowStale();
    m_t.RemoveAll(true);
    m_uv.RemoveAll(true);
    m_foot.RemoveAll(true);
    if (m_base.IsNull() || !m_base->isValid() || m_surface.IsNull() || !m_surface->isValid())
        return;

    Preparation prep;
    prep.parallel = isParallelProjection();
    prep.domain = m_base->getDomain();
    prep.tol = m_base->getParameterSnapTolerance();
    if (!prep.domain.isIncreasing() || !std::isfinite(prep.domain.getLength()))
        return;
    if (nurbsSampling && m_base->IsAKindOf(QEL_NurbsCurve3d::ClassName())) {
        const QEL_NurbsCurve3d_ptr nurbs(m_base);
        QEL_ApproxUtils::getDiscretePar(nurbs->getKnotVector(), m_t, nurbs->getSeamContinuity(TINY), 2);
        QEL_ConstructionUtils::evalPolygon(m_base, m_t, prep.points);
    }
    // Samples that miss an end of the domain are no sampling of the whole curve.
    if (m_t.size() < 2 || prep.points.size() != m_t.size() || m_t.Start() != prep.domain.getMin() ||
        m_t.End() != prep.domain.getMax()) {
        m_t.RemoveAll(true);
        prep.points.RemoveAll(true);
        QEL_ConstructionUtils::getDiscretization(m_base, m_t, prep.points, nullptr, 30, 0, 0);
    }
    if (m_t.size() < 2 || prep.points.size() != m_t.size()) {
        // A kind the sampling service does not know: equal steps.
        m_t.RemoveAll(true);
        prep.points.RemoveAll(true);
        QEL_ConstructionUtils::getDiscretePar(prep.domain, m_t, 30, 0, 0);
        QEL_ConstructionUtils::evalPolygon(m_base, m_t, prep.points);
    }
    const std::size_t n = m_t.size();
    if (n < 2 || prep.points.size() != n || m_t.Start() != prep.domain.getMin() || m_t.End() != prep.domain.getMax())
        return;
    for (std::size_t i = 1; i < n; ++i)
        if (!(m_t[i] > m_t[i - 1]))
            return;

    // Working surface: the surface cut to the search ranges.
    prep.work = m_surface;
    if (!m_uRange.isIncreasing() || !m_vRange.isIncreasing())
        return;
    // The cut is made on a clone because the surface may be shared, and is kept only if both trims
    // succeed. An extension projects beyond the domain, so it works on the whole surface.
    if (!m_extension && (m_uRange != m_surface->getDomain(QEL_PARAM_U) || m_vRange != m_surface->getDomain(QEL_PARAM_V))) {
        QEL_Surface3d_ptr cut(m_surface->clone());
        if (cut.IsValid() && cut->trim(QEL_PARAM_U, m_uRange) && cut->trim(QEL_PARAM_V, m_vRange))
            prep.work = cut;
    }

    prep.accepted.assign(n, 0);
    prep.onBoundary.assign(n, 0);
    prep.side[0].assign(n, -1);
    prep.side[1].assign(n, -1);
    prep.s.assign(n, QEL_UNSET);
    prep.dist.assign(n, QEL_UNSET);
    m_uv.resize(n, QEL_2dPoint::Unset);
    m_foot.resize(n, QEL_3dPoint::Unset);
    // Taken from the working surface, so these are the borders of the search ranges and not of the
    // full surface. nearestBorder and walkToBorder skip a border whose curve is null.
    prep.work->createIsoCurve(QEL_SIDE_U_MIN, prep.border[0]);
    prep.work->createIsoCurve(QEL_SIDE_U_MAX, prep.border[1]);
    prep.work->createIsoCurve(QEL_SIDE_V_MIN, prep.border[2]);
    prep.work->createIsoCurve(QEL_SIDE_V_MAX, prep.border[3]);
    if (m_boundary.IsValid() && m_boundary->isValid())
        prep.boundaryRange = m_boundary->getDomain();
    prep.boundaryOnSurface.Create(new QEL_CurveOnSurface3d(m_boundary, m_surface, QEL_2dVector(0, 0), false));

    auto usable = [&](QEL_2dPoint const& p) {
        return isSet(p) && m_uRange.contains(p.x) && m_vRange.contains(p.y);
    };
    prep.usableFirst = endUV != nullptr && usable(endUV[0]);
    prep.usableSecond = !prep.usableFirst && endUV != nullptr && usable(endUV[1]);
    prep.degenerateSpan = prep.usableFirst || prep.usableSecond || (endUV && usable(endUV[1])) ? prep.tol : 10 * prep.tol;

    // The order of projection; each sample starts from the one projected before it.
    std::vector<std::size_t> order;
    std::size_t seed = n;
    if (prep.usableFirst) {
        // The seed is parked at sample 1 and marked accepted, so sample 0, projected first, finds
        // it as its neighbour. Sample 1 is then projected from sample 0 and overwrites the seed.
        seed = 1;
        m_uv[1] = endUV[0];
        for (std::size_t i = 0; i < n; ++i)
            order.push_back(i);
    } else if (prep.usableSecond) {
        seed = n - 2;
        m_uv[n - 2] = endUV[1];
        for (std::size_t i = n; i-- > 0;)
            order.push_back(i);
    } else {
        // Without a seed, sample 1 is searched with no start; sample 0 comes last and starts from
        // sample 1. With four samples the order is 1, 2, 3, 0.
        for (std::size_t i = 1; i < n; ++i)
            order.push_back(i);
        order.push_back(0);
    }
    if (seed < n)
        prep.accepted[seed] = 1;

    bool anyRejected = false;
    std::size_t previous = seed < n ? seed : 1;
    for (std::size_t step = 0; step < order.size(); ++step) {
        const std::size_t i = order[step];
        const std::size_t p = step == 0 ? previous : order[step - 1];
        // Sample 0 follows the last one in this order but adjoins sample 1, so that is the
        // neighbour to start from.
        const std::size_t prev = (seed == n && i == 0) ? 1 : p;
        const bool previousAccepted = prev != i && prep.accepted[prev];
        // m_prepared means here that some sample has been accepted. From then on a rejected
        // neighbour rejects the sample unprojected, which keeps the accepted samples in one run:
        // without a seed, when 2 to 5 are accepted and 6 is rejected, 7 onward and 0 are dropped.
        if (m_prepared && !previousAccepted) {
            prep.accepted[i] = 0;
            m_uv[i] = QEL_2dPoint::Unset;
            m_foot[i] = QEL_3dPoint::Unset;
            anyRejected = true;
            continue;
        }
        const QEL_2dPoint start = previousAccepted ? m_uv[prev] : QEL_2dPoint::Unset;
        projectSample(prep, i, start);
        if (prep.accepted[i])
            m_prepared = true;
        else
            anyRejected = true;
    }

    // An extension keeps the whole base curve and adapts the surface instead, so there are no
    // crossings to refine.
    if (m_extension) {
        if (m_prepared)
            widenForExtension(prep);
        return;
    }
    (void)anyRejected;
    refineCrossings(prep);
}

// Finds the foot of one sample: along m_direction for a parallel projection, otherwise through
// surfaceFoot. Outside an extension, a foot close to a range border is snapped to it and one
// outside the trimming boundary is moved onto that; acceptSample then decides whether the sample
// counts.
void QEL_CurveOverSurface3d::projectSample(Preparation& prep, std::size_t i, QEL_2dPoint const& start)
{
    const QEL_3dPoint& point = prep.points[i];
    QEL_3dPoint foot = QEL_3dPoint::Unset;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    double dist = QEL_UNSET;
    QEL_CurveSide sides[2] = {QEL_CURVE_NEITHER_END, QEL_CURVE_NEITHER_END};
    bool hit = false;
    prep.accepted[i] = 0;
    prep.onBoundary[i] = 0;
    prep.s[i] = QEL_UNSET;
    prep.side[0][i] = prep.side[1][i] = -1;
    if (!isSet(point)) {
        m_uv[i] = uv;
        m_foot[i] = foot;
        prep.dist[i] = dist;
        return;
    }
    const bool local = isSet(start);
    if (m_extension) {
        // The ranges of the curve stay: the searches get copies.
        QEL_Interval uRange = m_uRange, vRange = m_vRange;
        if (prep.parallel) {
            hit = CurveOverSurfaceServices::lineHit(QEL_Line3d(point, m_direction), m_surface,
                                                    local ? start : QEL_2dPoint::Unset, local ? &uRange : nullptr,
                                                    local ? &vRange : nullptr, true, foot, uv);
            dist = hit ? distance(point, foot) : QEL_UNSET;
        } else
            CurveOverSurfaceServices::surfaceFoot(point, m_surface, local ? start : QEL_2dPoint::Unset,
                                                  local ? &uRange : nullptr, local ? &vRange : nullptr, true, foot,
                                                  uv, &dist, nullptr);
    } else {
        if (prep.parallel) {
            const QEL_Line3d line(point, m_direction);
            hit = CurveOverSurfaceServices::lineHit(line, prep.work, local ? start : QEL_2dPoint::Unset,
                                                    local ? &m_uRange : nullptr, local ? &m_vRange : nullptr, false,
                                                    foot, uv);
            // A line that misses still gets the nearest border point, so that a rejected sample
            // tells refineCrossing which border the curve leaves across.
            if (!hit)
                nearestBorder(prep, line, foot, uv, sides);
            dist = distance(point, foot);
        } else
            CurveOverSurfaceServices::surfaceFoot(point, prep.work, local ? start : QEL_2dPoint::Unset,
                                                  local ? &m_uRange : nullptr, local ? &m_vRange : nullptr, false,
                                                  foot, uv, &dist, sides);
        prep.side[0][i] = sides[0] == QEL_CURVE_START ? 0 : sides[0] == QEL_CURVE_END ? 1 : -1;
        prep.side[1][i] = sides[1] == QEL_CURVE_START ? 0 : sides[1] == QEL_CURVE_END ? 1 : -1;
        if (isSet(uv)) {
            // Snap onto the range borders (a coordinate beyond a border included).
            const QEL_2dVector snap = m_surface->getParameterSnapTolerances();
            bool moved = false;
            for (int dir = 0; dir < 2; ++dir) {
                QEL_Interval const& range = dir == 0 ? m_uRange : m_vRange;
                const double t = dir == 0 ? snap.x : snap.y;
                double& x = coordinate(uv, dir);
                if (prep.side[dir][i] != -1 || !std::isfinite(t))
                    continue;
                // There is no absolute value here: with range [0, 1] and a tolerance of 0.01,
                // 0.004 and -0.2 both become 0, and 0.995 becomes 1.
                if (x - range.getMin() <= t) {
                    x = range.getMin();
                    prep.side[dir][i] = 0;
                    moved = true;
                } else if (range.getMax() - x <= t) {
                    x = range.getMax();
                    prep.side[dir][i] = 1;
                    moved = true;
                }
            }
            if (moved) {
                foot = m_surface->getPointAt(uv.x, uv.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
                dist = distance(point, foot);
            }
            if (m_boundaryPolyline.IsValid())
                moveOntoBoundary(prep, i, foot, uv, dist);
        }
    }
    if (!isSet(uv))
        foot = QEL_3dPoint::Unset;
    // acceptSample reads m_uv[i], so the parameters have to be stored before the call.
    m_uv[i] = uv;
    m_foot[i] = foot;
    prep.dist[i] = dist;
    prep.accepted[i] = acceptSample(prep, i, dist, hit) ? 1 : 0;
}

// For a line that misses the surface, takes the nearer border in each direction and then the
// nearer of those two. If no border gives a result, foot and uv keep the caller's values.
void QEL_CurveOverSurface3d::nearestBorder(Preparation& prep, QEL_Line3d const& line, QEL_3dPoint& foot,
                                           QEL_2dPoint& uv, QEL_CurveSide* sides) const
{
    double best[2] = {DBL_MAX, DBL_MAX}, at[2] = {QEL_UNSET, QEL_UNSET};
    int which[2] = {-1, -1};
    for (int dir = 0; dir < 2; ++dir)
        for (int sideOf = 0; sideOf < 2; ++sideOf) {
            QEL_Curve3d_ptr const& curve = prep.borderCurve(dir, sideOf);
            if (curve.IsNull())
                continue;
            QEL_3dPoint c;
            double t, d;
            CurveOverSurfaceServices::lineCurveClosest(line, curve, QEL_UNSET, curve->getDomain(), c, t, d);
            if (std::isfinite(d) && d < best[dir] && std::isfinite(t)) {
                best[dir] = d;
                at[dir] = t;
                which[dir] = sideOf;
            }
        }
    if (which[0] < 0 && which[1] < 0)
        return;
    auto borderValue = [&](int dir, int sideOf) {
        QEL_Interval const& range = dir == 0 ? m_uRange : m_vRange;
        return sideOf == 0 ? range.getMin() : range.getMax();
    };
    // Two borders equally near mean the corner between them: distances 0.0100 and 0.0104 differ by
    // 0.0004, within CLOSE, so both parameters are set to border values.
    if (which[0] >= 0 && which[1] >= 0 && std::fabs(best[0] - best[1]) <= CLOSE) {
        uv = QEL_2dPoint(borderValue(0, which[0]), borderValue(1, which[1]));
        sides[0] = static_cast<QEL_CurveSide>(which[0]);
        sides[1] = static_cast<QEL_CurveSide>(which[1]);
    } else if (which[1] >= 0 && (which[0] < 0 || best[1] < best[0] - CLOSE)) {
        // On a border of constant v the curve parameter is u, so at[1] serves as the u coordinate;
        // the branch below swaps the roles.
        uv = QEL_2dPoint(at[1], borderValue(1, which[1]));
        sides[1] = static_cast<QEL_CurveSide>(which[1]);
    } else {
        uv = QEL_2dPoint(borderValue(0, which[0]), at[0]);
        sides[0] = static_cast<QEL_CurveSide>(which[0]);
    }
    foot = m_surface->getPointAt(uv.x, uv.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
}

// Pulls a foot outside the trimming boundary onto it and records the boundary parameter that
// walkAlongBoundary starts from. A foot inside stays, unless it lies on a range border, where the
// inside test is skipped.
void QEL_CurveOverSurface3d::moveOntoBoundary(Preparation& prep, std::size_t i, QEL_3dPoint& foot, QEL_2dPoint& uv,
                                              double& dist) const
{
    if (!prep.onBorder(i)) {
        const int winding = CurveOverSurfaceServices::windingNumber(m_boundaryPolyline, uv, 1e-5);
        if (winding != 0 && winding != ON_POLYGON && winding != NO_WINDING)
            return;
    }
    if (m_boundary.IsNull() || !m_boundary->isValid())
        return;
    QEL_2dPoint closest;
    // The polyline gives the first guess for the search on the real boundary curve; without one,
    // the middle of the boundary's range serves.
    double s0 = QEL_UNSET;
    qel_detail::SurfaceCurveServices::closestPoint(uv, QEL_Curve2d_ptr(m_boundaryPolyline), closest, &s0, nullptr,
                                                   nullptr);
    if (!std::isfinite(s0))
        s0 = prep.boundaryRange.getMid();
    QEL_3dPoint c;
    double s = QEL_UNSET, d = QEL_UNSET;
    const QEL_Curve3d_ptr onSurface(prep.boundaryOnSurface);
    if (prep.parallel)
        CurveOverSurfaceServices::lineCurveClosest(QEL_Line3d(prep.points[i], m_direction), onSurface, s0,
                                                   prep.boundaryRange, c, s, d);
    else
        CurveOverSurfaceServices::pointCurveClosest(prep.points[i], onSurface, s0, prep.boundaryRange, c, s, d);
    if (!std::isfinite(s)) {
        // Without a foot on the boundary the sample cannot count.
        dist = QEL_UNSET;
        return;
    }
    foot = c;
    dist = distance(prep.points[i], c);
    const QEL_2dPoint q = m_boundary->getPointAt(s, QEL_LIMIT_FROM_BELOW);
    uv = QEL_2dPoint(q.x, q.y);
    prep.onBoundary[i] = 1;
    prep.s[i] = s;
    prep.side[0][i] = uv.x == m_uRange.getMin() ? 0 : uv.x == m_uRange.getMax() ? 1 : -1;
    prep.side[1][i] = uv.y == m_vRange.getMin() ? 0 : uv.y == m_vRange.getMax() ? 1 : -1;
}

// Tests whether the point really projects to uv: it must lie within CLOSE of the line through the
// surface point along m_direction or the normal. A point 5 above a plane and 0.2 beside the normal
// line fails, whatever its height.
bool QEL_CurveOverSurface3d::projectsOnto(QEL_2dPoint const& uv, QEL_3dPoint const& point, bool parallel) const
{
    QEL_Surface3dPoint record;
    if (!m_surface->evalSurfacePointAt(uv.x, uv.y, record, parallel ? 0 : 1, QEL_LIMIT_FROM_BELOW,
                                       QEL_LIMIT_FROM_BELOW))
        return false;
    QEL_3dVector direction = m_direction;
    if (!parallel) {
        // A record that is not regular is evaluated again with depth 4, so that getNormal has
        // higher derivatives to work with.
        if (!record.isRegular() &&
            !m_surface->evalSurfacePointAt(uv.x, uv.y, record, 4, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            return false;
        direction = record.getNormal();
    }
    const QEL_Line3d line(record.Position(), direction);
    const double d = line.getDistanceTo(point);
    return std::isfinite(d) && d <= CLOSE;
}

// A foot inside the surface counts once it is near enough. A foot on a border may only be the
// nearest point there, so it has to lie within CLOSE of the sample or pass projectsOnto. In an
// extension borders do not matter, but a parallel line must really have hit.
bool QEL_CurveOverSurface3d::acceptSample(Preparation const& prep, std::size_t i, double dist, bool hit) const
{
    if (!isSet(m_uv[i]) || !(dist <= m_maxDistance))
        return false;
    if (m_extension)
        return prep.parallel ? hit : true;
    if (!prep.atBoundary(i) || dist <= CLOSE)
        return true;
    return projectsOnto(m_uv[i], prep.points[i], prep.parallel);
}

// Grows the surface and the search ranges to hold the accepted feet. With a domain of [0, 1] and a
// foot at u = 1.3, u is extended to [0, 1.3]; v is left alone if no foot leaves it. Working on a
// clone keeps other holders of the surface unaffected.
void QEL_CurveOverSurface3d::widenForExtension(Preparation const& prep)
{
    QEL_Interval u = m_surface->getDomain(QEL_PARAM_U), v = m_surface->getDomain(QEL_PARAM_V);
    const QEL_Interval u0 = u, v0 = v;
    for (std::size_t i = 0; i < prep.size(); ++i)
        if (prep.accepted[i] && isSet(m_uv[i])) {
            u.expandBy(m_uv[i].x);
            v.expandBy(m_uv[i].y);
        }
    if (u != u0 || v != v0) {
        QEL_Surface3d_ptr extended(m_surface->clone());
        if (extended.IsValid()) {
            if (u != u0)
                extended->extend(QEL_PARAM_U, u);
            if (v != v0)
                extended->extend(QEL_PARAM_V, v);
            m_surface = extended;
        }
    }
    m_uRange = QEL_Interval(std::fmin(m_uRange.getMin(), u.getMin()), std::fmax(m_uRange.getMax(), u.getMax()));
    m_vRange = QEL_Interval(std::fmin(m_vRange.getMin(), v.getMin()), std::fmax(m_vRange.getMax(), v.getMax()));
}

// Finds the first run of accepted samples, lets refineCrossing place its ends and cuts samples and
// base curve to it. m_prepared goes false at the start and comes back only when everything below
// succeeds, so a refused stretch leaves an unprepared curve.
void QEL_CurveOverSurface3d::refineCrossings(Preparation& prep)
{
    const std::size_t n = prep.size();
    if (!m_prepared)
        return;
    m_prepared = false;
    std::size_t first = n, last = n;
    for (std::size_t i = 0; i < n && first == n; ++i)
        if (prep.accepted[i])
            first = i;
    if (first == n)
        return;
    // Entry.
    const std::size_t f = first;
    // A lone accepted sample at the far end, with no seed there, gets no entry search; first then
    // equals last and the length test below refuses it.
    if (f == n - 1 && !prep.usableSecond)
        first = f;
    else if (f == 0) {
        m_startOnBoundary = prep.atBoundary(0);
        first = 0;
    } else {
        m_startOnBoundary = true;
        // The slot of the rejected sample takes the crossing, so the stretch begins at f - 1, or
        // at f when no crossing is placed there.
        first = refineCrossing(prep, f - 1, f);
    }
    // Exit.
    std::size_t e = f;
    while (e < n && prep.accepted[e])
        ++e;
    if (e == n) {
        m_endOnBoundary = prep.atBoundary(n - 1);
        last = n - 1;
    } else if (e == 1 && !prep.usableFirst)
        last = 0;
    else {
        m_endOnBoundary = true;
        last = refineCrossing(prep, e, e - 1);
    }
    if (last < first)
        return;
    // A stretch that degenerates to a point is refused.
    if (last - first + 1 <= 2 && std::fabs(m_t[last] - m_t[first]) <= prep.degenerateSpan &&
        !(distance(m_foot[last], m_foot[first]) > CLOSE))
        return;
    if (!(m_t[last] > m_t[first]))
        return;
    // Cut the samples and the base curve to the stretch.
    QEL_ListOfDouble t;
    ListOfQEL_2dPoint uv;
    ListOfQEL_3dPoint foot;
    for (std::size_t i = first; i <= last; ++i) {
        if (!isSet(m_uv[i]) || !isSet(m_foot[i]) || (i > first && !(m_t[i] > t.End())))
            return;
        t.Append(m_t[i]);
        uv.Append(m_uv[i]);
        foot.Append(m_foot[i]);
    }
    const QEL_Interval stretch(t.Start(), t.End());
    if (stretch != prep.domain) {
        // The trim works on a clone, so a base curve shared with others keeps its length; m_base
        // changes only after the trim has succeeded.
        QEL_Curve3d_ptr cut(m_base->clone());
        if (cut.IsNull() || !cut->trim(stretch) || !cut->isValid())
            return;
        m_base = cut;
        // The ends are the base curve's domain ends exactly.
        const QEL_Interval domain = m_base->getDomain();
        t.Start() = domain.getMin();
        t.End() = domain.getMax();
        // Putting the exact ends in place may move them past a neighbour, so the order is tested
        // again at both ends.
        if (!(t.End() > t.Start()) || (t.size() > 2 && (!(t[1] > t.Start()) || !(t.End() > t[t.size() - 2]))))
            return;
    }
    m_t = t;
    m_uv = uv;
    m_foot = foot;
    m_prepared = true;
}

// Places the point where the curve crosses a range border, the trimming boundary or the maximum
// distance, between rejected sample r and accepted neighbour g. Returns r when the crossing was
// stored in r's slot, and g when the stretch ends at g itself. r < g is an entry, r > g an exit.
std::size_t QEL_CurveOverSurface3d::refineCrossing(Preparation& prep, std::size_t r, std::size_t g)
{
    const bool entry = r < g;
    if (!isSet(m_uv[r]) || !isSet(m_foot[r]) || !isSet(m_uv[g]))
        return g;
    double tc = m_t[r];
    QEL_2dPoint uvc = m_uv[r];
    QEL_3dPoint fc = m_foot[r];
    double sc = prep.s[r];
    const QEL_2dPoint uvg = m_uv[g];

    // A rejected foot on a border of a surface that closes there may as well lie on the opposite
    // border: take the one nearer to the accepted neighbour.
    bool changed = false;
    for (int dir = 0; dir < 2; ++dir) {
        if (prep.side[dir][r] == -1)
            continue;
        QEL_Interval const& range = dir == 0 ? m_uRange : m_vRange;
        QEL_2dPoint other = uvc;
        coordinate(other, dir) = prep.side[dir][r] == 0 ? range.getMax() : range.getMin();
        if (m_boundaryPolyline.IsValid() && CurveOverSurfaceServices::windingNumber(m_boundaryPolyline, other, 1e-5) == 0)
            continue;
        const QEL_3dPoint q = m_surface->getPointAt(other.x, other.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        // Only if both borders show the same point in space does the surface close here.
        if (!(distance(q, m_foot[r]) <= CLOSE))
            continue;
        const double x = coordinate(uvg, dir);
        // With range [0, 360], a foot at 360 and the neighbour at 5, the foot moves to 0;
        // otherwise the path from r to g would run across the whole surface.
        const int nearer = std::fabs(x - range.getMin()) < std::fabs(range.getMax() - x) ? 0 : 1;
        const double value = nearer == 0 ? range.getMin() : range.getMax();
        if (value != coordinate(uvc, dir)) {
            coordinate(uvc, dir) = value;
            changed = true;
        }
        prep.side[dir][r] = nearer;
    }
    if (changed)
        m_uv[r] = uvc;

    // The spans all run in curve direction, so one relative position applies to t, u and v alike;
    // u and v may decrease, and getMin and getMax order them where a range is needed.
    const QEL_Interval span = entry ? QEL_Interval(m_t[r], m_t[g]) : QEL_Interval(m_t[g], m_t[r]);
    const QEL_Interval uSpan = entry ? QEL_Interval(m_uv[r].x, uvg.x) : QEL_Interval(uvg.x, m_uv[r].x);
    const QEL_Interval vSpan = entry ? QEL_Interval(m_uv[r].y, uvg.y) : QEL_Interval(uvg.y, m_uv[r].y);
    const QEL_Interval tRange(span.getMin(), span.getMax());

    if (!prep.onBoundary[r]) {
        const int su = prep.side[0][r], sv = prep.side[1][r];
        if (su == -1 && sv == -1) {
            // Rejected for its distance: where the distance reaches the max distance, linearly.
            const double dr = prep.dist[r], dg = prep.dist[g];
            const QEL_Interval d = entry ? QEL_Interval(dr, dg) : QEL_Interval(dg, dr);
            // For an entry with distances 6 at r and 2 at g, a limit of 5 and parameters 1 and 2,
            // the fraction is 0.25 and tc becomes 1.25. A fraction outside 0 to 1 means the limit
            // is not reached between the samples.
            const double b = d.getBarycentricCoordinateOf(m_maxDistance);
            if (!std::isfinite(dr) || !std::isfinite(dg) || dr == dg || !(b >= 0) || !(b <= 1))
                return g;
            tc = span.getValueAtBarycentricCoordinate(b);
            const QEL_3dPoint p = m_base->getPointAt(tc, QEL_LIMIT_FROM_BELOW);
            QEL_Interval uRange(uSpan.getMin(), uSpan.getMax()), vRange(vSpan.getMin(), vSpan.getMax());
            const QEL_2dPoint start(uSpan.getValueAtBarycentricCoordinate(b), vSpan.getValueAtBarycentricCoordinate(b));
            QEL_2dPoint uv = QEL_2dPoint::Unset;
            QEL_3dPoint foot;
            if (!isSet(p))
                return g;
            if (prep.parallel)
                CurveOverSurfaceServices::lineHit(QEL_Line3d(p, m_direction), m_surface, start, &uRange, &vRange,
                                                  false, foot, uv);
            else
                CurveOverSurfaceServices::surfaceFoot(p, m_surface, start, &uRange, &vRange, false, foot, uv,
                                                      nullptr, nullptr);
            if (!isSet(uv) || !isSet(foot))
                return g;
            uvc = uv;
            fc = foot;
        } else {
            const bool corner = su != -1 && sv != -1;
            // The neighbour already lies on the same border or corner, so it serves as the
            // crossing.
            if (prep.side[0][g] == su && prep.side[1][g] == sv)
                return g;
            if (!corner) {
                const int bd = su != -1 ? 0 : 1;
                if (prep.side[bd][g] == prep.side[bd][r])
                    return g;
            }
            walkToBorder(prep, r, g, tRange, tc, uvc, fc);
        }
    } else
        walkAlongBoundary(prep, g, tRange, tc, uvc, fc, sc);

    // Place the crossing.
    if (tc == m_t[g] || !std::isfinite(tc))
        return g;
    if (!(tc > tRange.getMin() - prep.tol) || !(tc < tRange.getMax() + prep.tol))
        return g;
    if (std::fabs(m_t[r] - tc) > prep.tol)
        m_t[r] = tc;
    m_uv[r] = uvc;
    m_foot[r] = fc;
    prep.s[r] = sc;
    // A crossing within tol of g would make two samples at nearly one parameter, so g takes over
    // its place on the surface and ends the stretch.
    if (std::fabs(m_t[g] - m_t[r]) <= prep.tol) {
        m_uv[g] = m_uv[r];
        m_foot[g] = m_foot[r];
        prep.s[g] = prep.s[r];
        return g;
    }
    return r;
}

// Moves uvc along its border until the projection line through it meets the base curve within
// CLOSE. Each step finds the curve point nearest to that line, estimates its place q in the
// parameter plane and puts uvc where the line from q to the accepted neighbour crosses the border.
void QEL_CurveOverSurface3d::walkToBorder(Preparation& prep, std::size_t r, std::size_t g, QEL_Interval const& tRange,
                                          double& tc, QEL_2dPoint& uvc, QEL_3dPoint& fc)
{
    const int su = prep.side[0][r], sv = prep.side[1][r];
    const bool corner = su != -1 && sv != -1;
    // bd is the parameter fixed by the border and fd the one free to move; neither is used for a
    // corner.
    const int bd = su != -1 ? 0 : 1, fd = 1 - bd;
    const QEL_2dPoint uvg = m_uv[g];
    auto borderValue = [&](int dir) {
        QEL_Interval const& range = dir == 0 ? m_uRange : m_vRange;
        return prep.side[dir][r] == 0 ? range.getMin() : range.getMax();
    };
    Best best(tc, uvc, fc, QEL_UNSET);
    int stalls = 0;
    for (int step = 0; step < MAX_CROSSING_STEPS; ++step) {
        QEL_Surface3dPoint record;
        if (!m_surface->evalSurfacePointAt(uvc.x, uvc.y, record, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            break;
        if (!record.isRegular())
            m_surface->evalSurfacePointAt(uvc.x, uvc.y, record, 4, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        const QEL_3dPoint s = record.Position();
        const QEL_3dVector normal = record.getNormal();
        fc = s;
        QEL_3dPoint c;
        double d;
        if (!nearestOnBase(m_base, QEL_Line3d(s, prep.parallel ? m_direction : normal), tRange, tc, c, d))
            break;
        if (best.take(d, tc, uvc, fc, QEL_UNSET)) {
            if (d <= CLOSE)
                break;
            const bool grazing = prep.parallel && m_direction.isOrthogonal(normal, GRAZING);
            if (!grazing) {
                QEL_3dVector w = c - s;
                // Slides w along m_direction until it is tangent to the surface. With normal (0,
                // 0, 1), direction (0, 1, 1) and w = (1, 0, 2), twice the direction is taken off,
                // leaving (1, -2, 0). A grazing direction would divide by almost zero, hence the
                // other branch.
                if (prep.parallel)
                    w = w - ((w * normal) / (m_direction * normal)) * m_direction;
                const QEL_2dVector image = record.getImage(w);
                const QEL_2dPoint q = uvc + image;
                if (!isSet(q))
                    break;
                // lambda is 0 at q and 1 at the neighbour. For border u = 0, q = (-0.2, 0.4) and
                // neighbour (0.6, 0.8), lambda is 0.25 and v becomes 0.5. A line parallel to the
                // border keeps q's coordinate.
                auto crossing = [&](int along, double value, double& lambda) {
                    const double den = coordinate(uvg, along) - coordinate(q, along);
                    lambda = den != 0 ? (value - coordinate(q, along)) / den : 0.0;
                    return coordinate(q, 1 - along) + lambda * (coordinate(uvg, 1 - along) - coordinate(q, 1 - along));
                };
                if (!corner) {
                    double lambda;
                    coordinate(uvc, fd) = crossing(bd, borderValue(bd), lambda);
                } else {
                    double bu, bv;
                    const double alongV = crossing(1, borderValue(1), bv);
                    const double alongU = crossing(0, borderValue(0), bu);
                    // At a corner either border may be crossed; the one whose lambda is nearer to
                    // the middle of the segment is taken, so 0.25 wins over 1.7.
                    if (std::fabs(bv - 0.5) <= std::fabs(bu - 0.5))
                        uvc = QEL_2dPoint(alongV, borderValue(1));
                    else
                        uvc = QEL_2dPoint(borderValue(0), alongU);
                }
            } else {
                // Grazing: the border curve nearest to the line through the curve point.
                const QEL_Line3d line(c, m_direction);
                double nearest = DBL_MAX;
                for (int dir = 0; dir < 2; ++dir) {
                    if (prep.side[dir][r] == -1)
                        continue;
                    QEL_Curve3d_ptr const& curve = prep.borderCurve(dir, prep.side[dir][r]);
                    if (curve.IsNull())
                        continue;
                    QEL_3dPoint b;
                    double x = QEL_UNSET, dd = QEL_UNSET;
                    CurveOverSurfaceServices::lineCurveClosest(line, curve, coordinate(uvc, 1 - dir),
                                                               curve->getDomain(), b, x, dd);
                    if (std::isfinite(x) && std::isfinite(dd) && dd < nearest) {
                        nearest = dd;
                        coordinate(uvc, 1 - dir) = x;
                        coordinate(uvc, dir) = borderValue(dir);
                    }
                }
            }
            if (!isSet(uvc))
                break;
        } else {
            // Without a gain the search restarts from the neighbour's free coordinate, at a corner
            // first along one border and then along the other. stalls is never reset, so a single
            // border allows one such restart and a corner two.
            ++stalls;
            if (!corner) {
                if (stalls >= 2)
                    break;
                coordinate(uvc, fd) = coordinate(uvg, fd);
            } else {
                if (stalls >= 3)
                    break;
                uvc = stalls == 1 ? QEL_2dPoint(uvg.x, m_uv[r].y) : QEL_2dPoint(m_uv[r].x, uvg.y);
            }
        }
    }
    // The last step may have been worse, so the best candidate is returned, not the current one.
    tc = best.t;
    uvc = best.uv;
    fc = best.foot;
}

// Counterpart of walkToBorder for the trimming boundary: it alternates between the base curve
// point nearest to the projection line and the foot of that point on the boundary, until the line
// passes within CLOSE of the curve.
void QEL_CurveOverSurface3d::walkAlongBoundary(Preparation& prep, std::size_t g, QEL_Interval const& tRange,
                                               double& tc, QEL_2dPoint& uvc, QEL_3dPoint& fc, double& sc)
{
    Best best(tc, uvc, fc, sc);
    int stalls = 0;
    const QEL_Curve3d_ptr onSurface(prep.boundaryOnSurface);
    for (int step = 0; step < MAX_CROSSING_STEPS; ++step) {
        QEL_Surface3dPoint record;
        // A parallel projection has its direction already and needs only the position; otherwise
        // the normal needs derivatives.
        const std::size_t depth = prep.parallel ? 0 : 1;
        if (!m_surface->evalSurfacePointAt(uvc.x, uvc.y, record, depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            break;
        if (!prep.parallel && !record.isRegular())
            m_surface->evalSurfacePointAt(uvc.x, uvc.y, record, 4, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        QEL_3dPoint c;
        double d;
        if (!nearestOnBase(m_base, QEL_Line3d(record.Position(), prep.parallel ? m_direction : record.getNormal()),
                           tRange, tc, c, d))
            break;
        if (best.take(d, tc, uvc, fc, sc)) {
            if (d <= CLOSE)
                break;
            QEL_3dPoint b;
            double s = QEL_UNSET, dd = QEL_UNSET;
            if (prep.parallel)
                CurveOverSurfaceServices::lineCurveClosest(QEL_Line3d(c, m_direction), onSurface, sc,
                                                           prep.boundaryRange, b, s, dd);
            else
                CurveOverSurfaceServices::pointCurveClosest(c, onSurface, sc, prep.boundaryRange, b, s, dd);
            if (!std::isfinite(s))
                break;
            fc = b;
            sc = s;
            // m_boundary can be used without a test, since only samples that moveOntoBoundary
            // placed on it come here.
            uvc = m_boundary->getPointAt(s, QEL_LIMIT_FROM_BELOW);
            if (!isSet(uvc))
                break;
        } else {
            // The first step without a gain tries the accepted neighbour's foot; the second ends
            // the search.
            if (++stalls >= 2)
                break;
            uvc = m_uv[g];
            fc = m_foot[g];
        }
    }
    tc = best.t;
    uvc = best.uv;
    fc = best.foot;
    sc = best.s;
}

// Lengthens a NURBS base curve at its free ends by a linear estimate of how far its projection has
// to go to reach a range border. The samples are not touched, so they still describe the shorter
// curve until prepareCurve runs again. An end already on the border is left alone, as is one whose
// enlarge flag is not set.
bool QEL_CurveOverSurface3d::enlargeCurve(bool const* const enlarge, double enlargeDistance)
{
    if (enlarge == nullptr || (m_startOnBoundary && m_endOnBoundary) || m_base->isClosed(TINY) ||
        !m_base->IsAKindOf(QEL_NurbsCurve3d::ClassName()) || m_t.size() == 0)
        return false;
    const QEL_Interval domain = m_base->getDomain();
    double lo = domain.getMin(), hi = domain.getMax();
    for (int end = 0; end < 2; ++end) {
        if ((end == 0 ? m_startOnBoundary : m_endOnBoundary) || !enlarge[end])
            continue;
        const double t = end == 0 ? m_t.Start() : m_t.End();
        const QEL_2dPoint uv = end == 0 ? m_uv.Start() : m_uv.End();
        QEL_Curve3dPoint base;
        QEL_Surface3dPoint surface;
        if (!m_base->evalCurvePointAt(t, base, 1, QEL_LIMIT_FROM_BELOW) ||
            !m_surface->evalSurfacePointAt(uv.x, uv.y, surface, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            continue;
        QEL_2dVector g = surface.getImage(base.Derivative(1));
        // At the start the curve grows backwards, so the direction is turned and step is a
        // positive length at both ends.
        if (end == 0)
            g = -g;
        const double limit = 5 * domain.getLength();
        double step = QEL_UNSET;
        for (int dir = 0; dir < 2; ++dir) {
            QEL_Interval const& range = dir == 0 ? m_uRange : m_vRange;
            const double gd = dir == 0 ? g.x : g.y, x = coordinate(uv, dir);
            double candidate = QEL_UNSET;
            // Parameter length to the border in this direction: from 0.8 to 1 at a rate of 0.1 it
            // is 2. A coordinate that hardly moves gives no candidate, and the smaller of the two
            // directions wins.
            if (gd > 1e-12)
                candidate = (range.getMax() - x) / gd;
            else if (gd < -1e-12)
                candidate = (range.getMin() - x) / gd;
            if (std::isfinite(candidate) && candidate < limit && (step == QEL_UNSET || candidate < step))
                step = candidate;
        }
        if (step == QEL_UNSET || !(step > 0))
            continue;
        // A quarter is added to the linear estimate, since the real path may bend: 2 becomes 2.5.
        // With an enlargeDistance of 5 and a speed of 4 the step is then capped at 1.25.
        step *= 1.25;
        const double speed = base.Derivative(1).Length();
        if (enlargeDistance != QEL_UNSET && enlargeDistance > 0 && speed > 2.220446049250313e-16)
            step = std::fmin(step, enlargeDistance / speed);
        if (end == 0)
            lo -= step;
        else
            hi += step;
    }
    const QEL_Interval grown(lo, hi);
    if (grown == domain || !std::isfinite(lo) || !std::isfinite(hi))
        return false;
    QEL_Curve3d_ptr extended(m_base->clone());
    if (extended.IsNull())
        return false;
    // The clone is installed whether or not its extension succeeds, as it always has been.
    extended->extend(grown);
    m_base = extended;
    return true;
}
