/*
 * Merges vertex fans, cuts half-edges in two and glues free half-edges along the stretches where
 * they meet. The fan of a vertex is read in pairs: positions 2k and 2k + 1 form one corner, made
 * of the half-edge that starts there and the one before it in the loop, in either order.
 * updateTopology gives the half-edges without a twin to the search, uses splitHalfEdge to cut them
 * at the interval ends found, and then glues the pairs. The cuts must come first, so that each
 * pair names the piece that holds its interval.
 */
#include "qel/topology/SurfaceTopology.h"

#include <algorithm>
#include <vector>

#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/topology/detail/GluingSearch.h"
#include "qel/utils/DistUtils.h"

namespace {
// Changes the first match only. A half-edge closed on itself stands twice in its fan, and just one
// of those entries may change.
template <class HalfEdge>
void replaceInFan(QEL_List<HalfEdge*>& fan, HalfEdge* from, HalfEdge* to)
{
    size_t i;
    if (fan.findFirst(from, i))
        fan[i] = to;
}
} // namespace

bool QEL_SurfaceTopology::transferVertexData(TopoVertex* keep, TopoVertex*& drop, TopoHalfEdge* keepEdge,
                                             TopoHalfEdge* dropEdge)
{
    if (!keep || !drop || keep == drop || !keepEdge || !dropEdge)
        return false;
    size_t i, j;
    if (!keep->halfEdges.findFirst(keepEdge, i) || !drop->halfEdges.findFirst(dropEdge, j))
        return false;
    const size_t n = drop->halfEdges.size();
    ListOfTopoHalfEdgePtr taken(n);
    // Reading runs forwards from an even position and backwards from an odd one, so taken starts
    // with dropEdge and its corner partner comes next.
    for (size_t k = 0; k < n; ++k)
        taken.Append(drop->halfEdges[j % 2 == 0 ? (j + k) % n : (j + n - k) % n]);
    // Both branches place dropEdge beside keepEdge and leave corners on even positions. Keep [a,
    // b] and drop [c, d], joined at b and c, give [a, b, c, d]; joined at a and d, repeated
    // insertion at 0 gives [c, d, a, b].
    for (size_t k = 0; k < n; ++k)
        keep->halfEdges.InsertAt(i % 2 == 0 ? i : i + 1 + k, taken[k]);
    // The fan also lists half-edges that merely end here; their start vertex is another one and
    // must stay.
    for (size_t k = 0; k < n; ++k)
        if (taken[k]->vertex == drop)
            taken[k]->vertex = keep;
    size_t at;
    if (m_vertices.findLast(drop, at))
        m_vertices.RemovePosition(at);
    keep->curvePoints.RemoveAll(true);
    keep->surfacePoints.RemoveAll(true);
    delete drop;
    drop = nullptr;
    return true;
}

namespace {
// The trim curve point at t with its first derivative, from below.
QEL_Curve2dPoint trimPointAt(QEL_FaceTrim_ptr const& trim, double t)
{
    QEL_Curve2d_ptr curve = trim.IsNull() ? QEL_Curve2d_ptr() : trim->getTrimCurve(true);
    return curve.IsNull() ? QEL_Curve2dPoint() : curve->getCurvePointAt(t, 1, QEL_LIMIT_FROM_BELOW);
}

QEL_Curve3d_ptr edgeCurve(QEL_FaceTrim_ptr const& trim, QEL_Surface3d_ptr const& surface)
{
    QEL_Curve3d_ptr curve;
    if (!trim.IsNull() && !surface.IsNull())
        curve.Create(new QEL_CurveOnSurface3d(trim->getTrimCurve(true), surface, trim->getViolationTolerance(), false));
    return curve;
}
} // namespace

bool QEL_SurfaceTopology::splitHalfEdge(TopoHalfEdge* h, double t)
{
    if (!h || !h->loop || !h->next || !h->interval.contains(t, true))
        return false;
    const double beta = h->interval.getBarycentricCoordinateOf(t);
    if (!(beta > m_rel_snap_tol && beta < 1.0 - m_rel_snap_tol))
        return false;
    // The twin is checked before anything is cut, so a refusal leaves both sides unchanged.
    TopoHalfEdge* w = h->twin;
    if (w && (!w->loop || !w->next))
        return false;

    // Cuts one half-edge: n follows it from t on, v is the new vertex between them.
    auto cut = [this](TopoHalfEdge* e, double at, TopoVertex* v) {
        auto* n = new TopoHalfEdge;
        m_halfEdges.Append(n);
        size_t k;
        if (e->loop->halfEdges.findFirst(e, k))
            e->loop->halfEdges.InsertAt(k + 1, n);
        TopoHalfEdge* oldNext = e->next;
        oldNext->prev = n;
        // The piece that arrives at the far vertex is now n, so it takes e's entry in that fan.
        if (oldNext->vertex)
            replaceInFan(oldNext->vertex->halfEdges, e, n);
        const QEL_Curve2dPoint c = trimPointAt(e->trim, at);
        n->trim = e->trim;
        n->fixConti = e->fixConti;
        n->conti = e->conti;
        n->isoConti = e->isoConti;
        n->visited = e->visited;
        n->loop = e->loop;
        n->surfaceSide = e->surfaceSide;
        n->vertex = v;
        n->prev = e;
        n->next = oldNext;
        n->interval = QEL_Interval(at, e->interval[1]);
        n->endCurvePoints[0] = c;
        n->endCurvePoints[1] = e->endCurvePoints[1];
        e->next = n;
        e->interval[1] = at;
        e->endCurvePoints[1] = c;
        return n;
    };

    auto* v = new TopoVertex;
    m_vertices.Append(v);
    const bool sameWay = w && w->vertex == h->vertex;
    double s = QEL_UNSET;
    if (w) {
        // The twin's cut is the point of its edge nearest to h's cut.
        QEL_Curve3d_ptr hc = edgeCurve(h->trim, getUnitSurface(h->loop->unit));
        QEL_Curve3d_ptr wc = edgeCurve(w->trim, getUnitSurface(w->loop->unit));
        if (!hc.IsNull() && !wc.IsNull()) {
            QEL_3dPoint foot;
            QEL_DistUtils::closestPoint(hc->getPointAt(t, QEL_LIMIT_FROM_BELOW), wc, foot, &s, nullptr, nullptr);
        }
        // Without a usable foot the cut goes by proportion: 0.3 along h is 0.7 along a twin that
        // runs the other way.
        if (!w->interval.contains(s))
            s = w->interval.getValueAtBarycentricCoordinate(sameWay ? beta : 1.0 - beta);
    }
    TopoHalfEdge* n = cut(h, t, v);
    v->halfEdges.Append(n);
    v->halfEdges.Append(h);
    if (!w)
        return true;
    TopoHalfEdge* m = cut(w, s, v);
    // Both start at the same vertex, so h and w remain twins as first pieces and only the new
    // pieces need pairing.
    if (sameWay) {
        v->halfEdges.Append(w);
        v->halfEdges.Append(m);
        n->twin = m;
        m->twin = n;
    } else {
        // Here the first piece of h lies along the second piece of w. The order n, h, m, w puts
        // the twins h and m side by side, with n and w at the two ends.
        v->halfEdges.Append(m);
        v->halfEdges.Append(w);
        h->twin = m;
        m->twin = h;
        n->twin = w;
        w->twin = n;
    }
    return true;
}

void QEL_SurfaceTopology::updateTopology()
{
    qel_detail::GluingSearch search(m_gapTolerance, m_halfEdges.size());
    const size_t n = m_halfEdges.size();
    for (size_t i = 0; i < n; ++i) {
        TopoHalfEdge* h = m_halfEdges[i];
        if (h->twin)
            continue;
        buildEdgeStrip(h);
        search.addHalfEdge(h);
    }
    search.run();

    std::vector<TopoHalfEdge*>* lists[2] = {&search.m_first, &search.m_second};
    std::vector<QEL_Interval>* intervals[2] = {&search.m_firstIntervals, &search.m_secondIntervals};
    for (TopoHalfEdge* h : search.m_split) {
        std::vector<double> cuts;
        for (size_t l = 0; l < 2; ++l)
            for (size_t k = 0; k < lists[l]->size(); ++k) {
                if ((*lists[l])[k] != h)
                    continue;
                const QEL_Interval& range = (*intervals[l])[k];
                for (double c : {range.getMin(), range.getMax()})
                    if (h->interval.contains(c, true) && std::find(cuts.begin(), cuts.end(), c) == cuts.end())
                        cuts.push_back(c);
            }
        std::vector<TopoHalfEdge*> parts{h};
        for (double c : cuts) {
            // parts grows while it is scanned. Cuts at 4 and 7 turn [0, 10] into [0, 4] and [4,
            // 10], then the latter into [4, 7] and [7, 10]; a pair over [4, 7] moves once and
            // stays there.
            for (size_t p = 0; p < parts.size(); ++p) {
                TopoHalfEdge* part = parts[p];
                if (!part->interval.contains(c, true) || !splitHalfEdge(part, c))
                    continue;
                TopoHalfEdge* added = part->next;
                parts.push_back(added);
                // Pairs follow the part that now holds their part.
                for (size_t l = 0; l < 2; ++l)
                    for (size_t k = 0; k < lists[l]->size(); ++k)
                        if ((*lists[l])[k] == part && added->interval.contains((*intervals[l])[k]))
                            (*lists[l])[k] = added;
            }
        }
    }
    for (size_t k = 0; k < search.m_first.size(); ++k)
        glueHalfEdges(search.m_first[k], search.m_second[k]);
}
