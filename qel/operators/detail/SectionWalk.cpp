/*
 * Cuts a surface with a plane by laying a parameter grid over it and chaining the grid segments
 * whose end nodes lie on different sides. The constructor samples the signs, creates a bar per
 * crossing segment and indexes it by family, line and segment; walk then takes bars one by one,
 * lets findBarNeighbour choose the next and locates each crossing with intersectBarWithPlane. A
 * visited bar is marked removed and not restored, which ends the loops and lets the two search
 * cursors move only forward. Each finished chain becomes a curve on the surface and a space
 * polyline with matching points.
 */
#include "qel/operators/detail/SectionWalk.h"

#include <algorithm>
#include <cmath>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"

namespace qel_detail {

namespace {

double chord(QEL_Surface3d_ptr const& s, double u0, double v0, double u1, double v1)
{
    return s->getPointAt(u0, v0).Dist(s->getPointAt(u1, v1));
}

// length / step truncated, held within [3, 50]; a step of at most 1 % of the length drops to 1 % of itself.
int cellCount(double length, double& step)
{
    // A step of at least one hundredth of the length is divided by 100, and the caller gets it
    // back changed. Length 1 with step 10 gives step 0.1 and 10 cells; length 10 with step 0.5
    // gives step 0.005 and a quotient of 2000, cut to 50.
    if (length <= 100.0 * step)
        step *= 0.01;
    const double q = length / step;
    // Written as a negated comparison so that a NaN quotient, such as 0 / 0, also ends at 3 and
    // does not reach the cast.
    if (!(q >= 3.0))
        return 3;
    return q >= 50.0 ? 50 : static_cast<int>(q);
}

int raisedBySpans(int n, std::size_t spans)
{
    // Five cells per span, but no more than 250: a count of 50 with 12 spans becomes 60, with 60
    // spans 250.
    const std::size_t wanted = std::max<std::size_t>(static_cast<std::size_t>(n), 5 * spans);
    return static_cast<int>(std::min<std::size_t>(wanted, 250));
}

QEL_ListOfDouble gridLines(QEL_Interval const& d, int n)
{
    QEL_ListOfDouble t(static_cast<std::size_t>(n) + 1);
    const double h = d.getLength() / n;
    for (int i = 0; i < n; ++i)
        t.Append(d[0] + i * h);
    t.Append(d[1]);
    return t;
}

} // namespace

void SectionWalk::suggestTessellation(QEL_Surface3d_ptr const& s, QEL_Interval const& U, QEL_Interval const& V,
                                      double& step, int& nu, int& nv)
{
    nu = nv = 3;
    if (s.IsNull())
        return;
    const double u0 = U.getMin(), u1 = U.getMax(), um = 0.5 * (u0 + u1);
    const double v0 = V.getMin(), v1 = V.getMax(), vm = 0.5 * (v0 + v1);
    // Measures both v boundaries in two halves each, so a closed boundary, whose ends coincide,
    // still has a length; the sum covers two edges and so is about twice the extent.
    const double acrossU = chord(s, u0, v0, um, v0) + chord(s, um, v0, u1, v0) + chord(s, u0, v1, um, v1) +
                           chord(s, um, v1, u1, v1);
    nu = cellCount(acrossU, step);
    const double acrossV = chord(s, u0, v0, u0, vm) + chord(s, u0, vm, u0, v1) + chord(s, u1, v0, u1, vm) +
                           chord(s, u1, vm, u1, v1);
    // The step may already be reduced by the u count, so the order of the two calls matters.
    nv = cellCount(acrossV, step);
    QEL_NurbsSurface3d_ptr nurbs(s);
    if (nurbs.IsValid()) {
        // Each count follows the other direction's spans.
        const int spansV = static_cast<int>(nurbs->getSpanCount(QEL_PARAM_V));
        const int spansU = static_cast<int>(nurbs->getSpanCount(QEL_PARAM_U));
        nu = raisedBySpans(nu, static_cast<std::size_t>(spansV));
        nv = raisedBySpans(nv, static_cast<std::size_t>(spansU));
    }
}

void SectionWalk::intersectBarWithPlane(QEL_Surface3d_ptr const& s, Bar const& bar, QEL_Plane const& plane,
                                        double tolerance, QEL_3dPoint& point, double& u, double& v)
{
    u = bar.startU;
    v = bar.startV;
    double du = (bar.endU - bar.startU) / 5.0, dv = (bar.endV - bar.startV) / 5.0;
    const double length = chord(s, bar.startU, bar.startV, bar.endU, bar.endV);
    // A bar shorter than 200 tolerances is solved to 1 % of its own length: with tolerance 0.01, a
    // bar of length 0.1 is met within 0.001.
    const double t = 200.0 * tolerance > length ? length * 0.01 : tolerance;
    QEL_3dPoint A, B;
    double ua = u, va = v, ub = u, vb = v, dA = 0.0, dB = 0.0;
    for (int k = 0; k < 30; ++k) {
        ua = u;
        va = v;
        A = s->getPointAt(u, v);
        u += du;
        v += dv;
        ub = u;
        vb = v;
        B = s->getPointAt(u, v);
        dA = plane.getSignedDistanceTo(A);
        dB = plane.getSignedDistanceTo(B);
        if (std::fabs(dA) <= t) {
            point = A, u = ua, v = va;
            return;
        }
        if (std::fabs(dB) <= t) {
            point = B, u = ub, v = vb;
            return;
        }
        // The pair brackets the plane: go back to its first point and search on with a fifth of
        // the step. On a bar from u = 0 to 1 crossing at 0.47, steps of 0.2 bracket it at 0.4 to
        // 0.6, steps of 0.04 at 0.44 to 0.48, and steps of 0.008 follow.
        if (!(dA > 0.0 && dB > 0.0) && !(dA < 0.0 && dB < 0.0)) {
            u -= du;
            v -= dv;
            du /= 5.0;
            dv /= 5.0;
        }
    }
    // After 30 steps without reaching the tolerance, the nearer point of the last pair is the
    // answer, so the caller gets a point even then.
    if (std::fabs(dA) < std::fabs(dB))
        point = A, u = ua, v = va;
    else
        point = B, u = ub, v = vb;
}

SectionWalk::SectionWalk(QEL_Surface3d_ptr const& surface, QEL_Plane const& plane, double step)
    : m_surface(surface), m_plane(plane), m_step(step)
{
    const QEL_Interval U = surface->getDomain(QEL_PARAM_U), V = surface->getDomain(QEL_PARAM_V);
    int nu = 3, nv = 3;
    suggestTessellation(surface, U, V, m_step, nu, nv);
    m_u = gridLines(U, nu);
    m_v = gridLines(V, nv);
    // One sign per node, sampled once and shared by the segments meeting there, so a cell has 0, 2
    // or 4 crossing sides and a chain does not end inside the grid for want of a matching sign. A
    // node exactly on the plane counts as not positive.
    std::vector<char> positive(static_cast<std::size_t>((nu + 1) * (nv + 1)));
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j)
            positive[static_cast<std::size_t>(i * (nv + 1) + j)] =
                plane.getSignedDistanceTo(surface->getPointAt(m_u[i], m_v[j])) > 0.0;
    auto pos = [&](int i, int j) { return positive[static_cast<std::size_t>(i * (nv + 1) + j)] != 0; };
    m_slots[0].assign(static_cast<std::size_t>((nu + 1) * nv), -1);
    m_slots[1].assign(static_cast<std::size_t>((nv + 1) * nu), -1);
    auto add = [&](int family, int line, int segment, int lines, int segments, double su, double sv, double eu,
                   double ev) {
        Bar bar;
        bar.family = family;
        bar.lineIndex = line;
        bar.startU = su, bar.startV = sv, bar.endU = eu, bar.endV = ev;
        bar.edge = line == 0 || line == lines;
        if (bar.edge)
            m_edgeBars.push_back(m_bars.size());
        m_slots[family][static_cast<std::size_t>(line * segments + segment)] = static_cast<long>(m_bars.size());
        m_bars.push_back(bar);
        m_segments.push_back(segment);
    };
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j < nv; ++j)
            if (pos(i, j) != pos(i, j + 1))
                add(0, i, j, nu, nv, m_u[i], m_v[j], m_u[i], m_v[j + 1]);
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i < nu; ++i)
            if (pos(i, j) != pos(i + 1, j))
                add(1, j, i, nv, nu, m_u[i], m_v[j], m_u[i + 1], m_v[j]);
    m_removed.assign(m_bars.size(), false);
    m_remaining = m_bars.size();
}

SectionWalk::~SectionWalk() = default;

long SectionWalk::findEdgeBar() const
{
    while (m_edgeCursor < m_edgeBars.size() && m_removed[m_edgeBars[m_edgeCursor]])
        ++m_edgeCursor;
    return m_edgeCursor < m_edgeBars.size() ? static_cast<long>(m_edgeBars[m_edgeCursor]) : -1;
}

long SectionWalk::firstRemaining() const
{
    while (m_firstCursor < m_bars.size() && m_removed[m_firstCursor])
        ++m_firstCursor;
    return m_firstCursor < m_bars.size() ? static_cast<long>(m_firstCursor) : -1;
}

void SectionWalk::nearRange(QEL_ListOfDouble const& grid, long i, long& first, long& last)
{
    const long n = static_cast<long>(grid.size());
    const double at = grid[static_cast<std::size_t>(i)];
    auto near = [&](long j) { return std::fabs(grid[static_cast<std::size_t>(j)] - at) < PARAM_TOL; };
    first = last = i;
    while (first > 0 && near(first - 1))
        --first;
    while (last + 1 < n && near(last + 1))
        ++last;
}

void SectionWalk::take(int family, long line, long segment, long& best) const
{
    const long segments = static_cast<long>(family == 0 ? m_v.size() : m_u.size()) - 1;
    const long lines = static_cast<long>(family == 0 ? m_u.size() : m_v.size());
    // Callers ask for neighbours without checking the border, so segment -1 or a line past the
    // last simply finds nothing.
    if (line < 0 || line >= lines || segment < 0 || segment >= segments)
        return;
    const long id = m_slots[family][static_cast<std::size_t>(line * segments + segment)];
    if (id >= 0 && !m_removed[static_cast<std::size_t>(id)] && (best < 0 || id < best))
        best = id;
}

void SectionWalk::takeLine(int family, long line, long& best) const
{
    const long segments = static_cast<long>(family == 0 ? m_v.size() : m_u.size()) - 1;
    for (long s = 0; s < segments; ++s)
        take(family, line, s, best);
}

long SectionWalk::findBarNeighbour(std::size_t current) const
{
    Bar const& bar = m_bars[current];
    const bool inV = bar.family == 0;
    // Node indices (u, v) of the bar's ends and of its start.
    const long line = bar.lineIndex, segment = m_segments[current];
    const long iu = inV ? line : segment, iv = inV ? segment : line;
    long best = -1;
    // Bars of the other family meeting an end at a grid node.
    for (int end = 0; end < 2; ++end) {
        const long a = iu + (inV ? 0 : end), c = iv + (inV ? end : 0);
        long a0, a1, c0, c1;
        nearRange(m_u, a, a0, a1);
        nearRange(m_v, c, c0, c1);
        for (long x = a0; x <= a1; ++x)
            for (long y = c0; y <= c1; ++y) {
                const double du = m_u[static_cast<std::size_t>(x)] - m_u[static_cast<std::size_t>(a)];
                const double dv = m_v[static_cast<std::size_t>(y)] - m_v[static_cast<std::size_t>(c)];
                if (std::sqrt(du * du + dv * dv) >= PARAM_TOL)
                    continue;
                if (inV) {
                    take(1, y, x - 1, best);
                    take(1, y, x, best);
                } else {
                    take(0, x, y - 1, best);
                    take(0, x, y, best);
                }
            }
    }
    if (best >= 0)
        return best;
    // The parallel bar on a neighbouring line of the same family.
    QEL_ListOfDouble const& lines = inV ? m_u : m_v;
    QEL_ListOfDouble const& along = inV ? m_v : m_u;
    const long seg = segment;
    for (long other : {line - 1, line + 1}) {
        if (other < 0 || other >= static_cast<long>(lines.size()))
            continue;
        // A line that coincides with the bar's own within PARAM_TOL offers every segment, not just
        // the one alongside.
        if (std::fabs(lines[static_cast<std::size_t>(other)] - lines[static_cast<std::size_t>(line)]) < PARAM_TOL) {
            takeLine(bar.family, other, best);
            continue;
        }
        long s0, s1;
        nearRange(along, seg, s0, s1);
        for (long s = s0; s <= s1; ++s)
            take(bar.family, other, s, best);
    }
    return best;
}

void SectionWalk::visit(std::size_t bar, ListOfQEL_2dPoint& uv, ListOfQEL_3dPoint& points)
{
    QEL_3dPoint p;
    double u = 0.0, v = 0.0;
    intersectBarWithPlane(m_surface, m_bars[bar], m_plane, m_step * 0.01, p, u, v);
    // A crossing closer than 2 % of the step to the last point adds no point, though its bar is
    // still used up; uv and points grow together so that equal indices match.
    if (points.size() == 0 || p.Dist(points.End()) >= m_step * 0.02) {
        uv.Append(QEL_2dPoint(u, v));
        points.Append(p);
    }
    m_removed[bar] = true;
    --m_remaining;
}

void SectionWalk::build(ListOfQEL_2dPoint const& uv, ListOfQEL_3dPoint const& points,
                        ListOfQEL_CurveOnSurface3d_ptr& curves, ListOfQEL_PolylineCurve3d_ptr& polylines) const
{
    QEL_PolylineCurve2d_ptr curve2d;
    curve2d.Create(new QEL_PolylineCurve2d(uv));
    QEL_CurveOnSurface3d_ptr onSurface;
    onSurface.Create(new QEL_CurveOnSurface3d(curve2d, m_surface, false, false));
    curves.Append(onSurface);
    QEL_PolylineCurve3d_ptr curve3d;
    curve3d.Create(new QEL_PolylineCurve3d(points));
    polylines.Append(curve3d);
}

void SectionWalk::walk(ListOfQEL_CurveOnSurface3d_ptr& curves, ListOfQEL_PolylineCurve3d_ptr& polylines)
{
    long edgeCount = static_cast<long>(m_edgeBars.size());
    ListOfQEL_2dPoint uv;
    ListOfQEL_3dPoint points;
    // An open curve needs two boundary bars, so one left over starts none.
    while (edgeCount > 1) {
        const long first = findEdgeBar();
        if (first < 0)
            break;
        uv.RemoveAll(true);
        points.RemoveAll(true);
        visit(static_cast<std::size_t>(first), uv, points);
        --edgeCount;
        long next = findBarNeighbour(static_cast<std::size_t>(first));
        if (next < 0)
            break;
        visit(static_cast<std::size_t>(next), uv, points);
        bool reached = true;
        while (!m_bars[static_cast<std::size_t>(next)].edge) {
            next = findBarNeighbour(static_cast<std::size_t>(next));
            if (next < 0) {
                reached = false;
                break;
            }
            visit(static_cast<std::size_t>(next), uv, points);
        }
        // A chain that ends before the boundary is dropped; its bars stay removed, so the next
        // round starts elsewhere.
        if (!reached)
            continue;
        build(uv, points, curves, polylines);
        --edgeCount;
    }
    // With more than one bar left, firstRemaining cannot return -1, so the cast is valid; a single
    // bar makes no loop.
    while (m_remaining > 1) {
        const long first = firstRemaining();
        uv.RemoveAll(true);
        points.RemoveAll(true);
        visit(static_cast<std::size_t>(first), uv, points);
        for (long next = findBarNeighbour(static_cast<std::size_t>(first)); next >= 0;
             next = findBarNeighbour(static_cast<std::size_t>(next)))
            visit(static_cast<std::size_t>(next), uv, points);
        // Repeats the first point to close the loop, through a copy made before Append touches the
        // list.
        uv.Append(QEL_2dPoint(uv.Start()));
        points.Append(QEL_3dPoint(points.Start()));
        build(uv, points, curves, polylines);
    }
}

} // namespace qel_detail
