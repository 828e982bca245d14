/*
 * Builds a graph over a set of curves: a unit wraps one curve, its edges cover the curve's domain
 * in ascending order, and a vertex lists the edge ends that meet there. Adding a curve gives it
 * one edge and vertices of its own; updateTopology then merges free ends within the gap tolerance
 * and splits edges where a free end touches the inside of another curve. evaluateTopology first
 * takes such joins apart and starts again. The records refer to each other by raw pointers, so
 * whatever deletes one must first clear the references to it. Pairwise links between edge ends are
 * kept separately from the vertices.
 */
#include "qel/topology/Curve3dTopology.h"

#include <cmath>
#include <unordered_map>

#include "qel/math/BoundingBox.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/topology/detail/TopologyObject.h"
#include "qel/utils/DistUtils.h"

QEL_IMPLEMENT_CLASS(QEL_Curve3dTopology)
QEL_IMPLEMENT_LIST(QEL_Curve3dTopology::TopoUnit*)
QEL_IMPLEMENT_LIST(QEL_Curve3dTopology::TopoEdge*)
QEL_IMPLEMENT_LIST(QEL_Curve3dTopology::TopoVertex*)

// ---- table ----

QEL_Curve3dTopologyNeighborhoodInfo::QEL_Curve3dTopologyNeighborhoodInfo(size_t n) : contis(n) {}

QEL_Curve3dTopologyNeighborhoodInfo::~QEL_Curve3dTopologyNeighborhoodInfo() = default;

void QEL_Curve3dTopologyNeighborhoodInfo::Append(size_t const* units, double const* params, int const& conti)
{
    // Both arrays must hold two values. A null one adds no row at all, which keeps the five
    // columns equally long.
    if (!units || !params)
        return;
    for (int s = 0; s < 2; ++s) {
        unitIndices[s].Append(units[s]);
        parameters[s].Append(params[s]);
    }
    contis.Append(conti);
}

void QEL_Curve3dTopologyNeighborhoodInfo::RemoveAll()
{
    resize(0);
}

void QEL_Curve3dTopologyNeighborhoodInfo::RemovePosition(size_t i)
{
    if (i >= size())
        return;
    for (int s = 0; s < 2; ++s) {
        unitIndices[s].RemovePosition(i);
        parameters[s].RemovePosition(i);
    }
    contis.RemovePosition(i);
}

void QEL_Curve3dTopologyNeighborhoodInfo::resize(size_t n)
{
    // The columns are resized together because a row is read across them by one index.
    for (int s = 0; s < 2; ++s) {
        unitIndices[s].resize(n);
        parameters[s].resize(n);
    }
    contis.resize(n);
}

// ---- records ----

QEL_Curve3dTopology::TopoUnit::TopoUnit(QEL_Curve3d_ptr const& c) : curve(c) {}
QEL_Curve3dTopology::TopoUnit::~TopoUnit() = default;
QEL_Curve3dTopology::TopoVertex::~TopoVertex() = default;
QEL_Curve3dTopology::TopoEdge::TopoEdge(TopoUnit* owner) : unit(owner) {}
QEL_Curve3dTopology::TopoEdge::~TopoEdge() = default;

namespace {
using Edge = QEL_Curve3dTopology::TopoEdge;
using Vertex = QEL_Curve3dTopology::TopoVertex;

// Removes the entry naming (e, end); whether there was one.
bool dropEntry(Vertex* v, Edge const* e, int end)
{
    for (size_t i = 0; i < v->edges.size(); ++i) {
        // Both the edge and the end must match: an edge that closes on itself is listed twice at
        // one vertex, once as end 0 and once as end 1.
        if (v->edges[i] == e && v->ends[i] == end) {
            v->edges.RemovePosition(i);
            v->ends.RemovePosition(i);
            return true;
        }
    }
    return false;
}

// Hands an entry over to another edge in place, so the end number and the order of entries stay as
// they are. Nothing happens when no entry matches.
void renameEntry(Vertex* v, Edge const* e, int end, Edge* to)
{
    for (size_t i = 0; i < v->edges.size(); ++i) {
        if (v->edges[i] == e && v->ends[i] == end) {
            v->edges[i] = to;
            return;
        }
    }
}

bool finite(QEL_3dPoint const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
} // namespace

// ---- object ----

QEL_Curve3dTopology::QEL_Curve3dTopology()
    : m_units(10), m_vertices(10), m_edges(10), m_touchedVertices(10), m_touchedEdges(10)
{
}

QEL_Curve3dTopology::QEL_Curve3dTopology(QEL_Curve3dTopology const& other, bool deep)
    : QEL_Geometry3d(), m_units(10), m_vertices(10), m_edges(10), m_touchedVertices(10), m_touchedEdges(10)
{
    copy(other, deep);
}

QEL_Curve3dTopology& QEL_Curve3dTopology::operator=(QEL_Curve3dTopology const& other)
{
    // copy begins by destroying the target's records, which on self-assignment would be the
    // source's too.
    if (this != &other)
        copy(other, true);
    return *this;
}

QEL_Curve3dTopology::~QEL_Curve3dTopology()
{
    reset();
}

void QEL_Curve3dTopology::reset()
{
    qel_detail::destroyAll(m_units);
    qel_detail::destroyAll(m_vertices);
    qel_detail::destroyAll(m_edges);
    // These lists name vertices and edges that were just destroyed, so they must not keep their
    // entries.
    m_touchedVertices.RemoveAll(true);
    m_touchedEdges.RemoveAll(true);
}

// Works in two rounds. The first creates the new records and maps each old pointer to its new one;
// the second fills in the cross references, since an edge may name a neighbour that comes later in
// the list. A deep copy clones the curves, a shallow one shares them.
void QEL_Curve3dTopology::copy(QEL_Curve3dTopology const& other, bool deep)
{
    reset();
    m_gapTolerance = other.m_gapTolerance;
    m_g1Tolerance = other.m_g1Tolerance;
    m_g2Tolerance = other.m_g2Tolerance;
    m_g3Tolerance = other.m_g3Tolerance;
    m_g4Tolerance = other.m_g4Tolerance;
    std::unordered_map<TopoUnit const*, TopoUnit*> units;
    std::unordered_map<TopoEdge const*, TopoEdge*> edges;
    std::unordered_map<TopoVertex const*, TopoVertex*> vertices;
    for (size_t i = 0; i < other.m_units.size(); ++i) {
        TopoUnit const* s = other.m_units[i];
        // The curve is shared for now, and a deep copy replaces it in the last loop.
        TopoUnit* u = new TopoUnit(s->curve);
        u->seamConti = s->seamConti;
        u->isMaster = s->isMaster;
        u->isDependent = s->isDependent;
        m_units.Append(u);
        units[s] = u;
    }
    for (size_t i = 0; i < other.m_edges.size(); ++i) {
        TopoEdge const* s = other.m_edges[i];
        TopoEdge* e = new TopoEdge(units[s->unit]);
        e->interval = s->interval;
        for (int k = 0; k < 2; ++k) {
            e->fixConti[k] = s->fixConti[k];
            e->conti[k] = s->conti[k];
            e->endCurvePoints[k] = s->endCurvePoints[k];
        }
        m_edges.Append(e);
        edges[s] = e;
    }
    for (size_t i = 0; i < other.m_vertices.size(); ++i) {
        TopoVertex const* s = other.m_vertices[i];
        TopoVertex* v = new TopoVertex();
        for (size_t j = 0; j < s->edges.size(); ++j) {
            v->edges.Append(edges[s->edges[j]]);
            v->ends.Append(s->ends[j]);
        }
        m_vertices.Append(v);
        vertices[s] = v;
    }
    // Null stands for no neighbour and stays null. For a pointer outside the source's own lists,
    // at throws instead of quietly adding a null entry.
    auto mapped = [](auto const& map, auto const* key) { return key ? map.at(key) : nullptr; };
    for (size_t i = 0; i < other.m_edges.size(); ++i) {
        TopoEdge const* s = other.m_edges[i];
        // Edges were appended in the source's order, so equal positions belong together.
        TopoEdge* e = m_edges[i];
        for (int k = 0; k < 2; ++k) {
            e->neighbours[k] = mapped(edges, s->neighbours[k]);
            e->neighbourEnds[k] = s->neighbourEnds[k];
            e->vertices[k] = mapped(vertices, s->vertices[k]);
        }
    }
    for (size_t i = 0; i < other.m_units.size(); ++i) {
        TopoUnit* u = m_units[i];
        TopoUnit const* s = other.m_units[i];
        for (size_t j = 0; j < s->edges.size(); ++j)
            u->edges.Append(edges[s->edges[j]]);
        if (deep && !s->curve.IsNull()) {
            QEL_Curve3d_ptr cloned(s->curve->clone());
            // When cloning fails, the copy goes on sharing the source's curve.
            if (!cloned.IsNull())
                u->curve = cloned;
        }
    }
}

bool QEL_Curve3dTopology::isValid() const
{
    return m_units.size() > 0;
}

QEL_Geometry_ptr QEL_Curve3dTopology::clone() const
{
    return qel_detail::cloneTopology(*this, true);
}

QEL_Geometry_ptr QEL_Curve3dTopology::cloneSmart() const
{
    return qel_detail::cloneTopology(*this, false);
}

namespace {
QEL_Curve3d_ptr curveOf(QEL_Curve3dTopology::TopoUnit const* unit)
{
    return unit->curve;
}
} // namespace

bool QEL_Curve3dTopology::getBoundingBox(QEL_BoundingBox3d& box) const
{
    return qel_detail::unionOfEntityBoxes(m_units, curveOf, box);
}

bool QEL_Curve3dTopology::transform(QEL_Transformation3d const& trafo)
{
    return qel_detail::transformEntities(m_units, curveOf, trafo);
}

void QEL_Curve3dTopology::getCurves(ListOfQEL_Curve3d_ptr& curves) const
{
    // Position i in the result is unit i, and the curves are shared with the topology, not cloned.
    curves.resize(m_units.size());
    for (size_t i = 0; i < m_units.size(); ++i)
        curves[i] = m_units[i]->curve;
}

// ---- building ----

bool QEL_Curve3dTopology::isClosedUnit(TopoUnit const* unit) const
{
    if (!unit || unit->edges.size() == 0)
        return false;
    // Closed is meant topologically: the first edge starts at the vertex where the last one ends.
    // An open curve also counts once both its ends have been merged into one vertex.
    return unit->edges[0]->vertices[0] == unit->edges[unit->edges.size() - 1]->vertices[1];
}

int QEL_Curve3dTopology::seamContinuityOf(QEL_Curve3d_ptr const& curve) const
{
    // The result is -1 for an open curve and at least 0 for a closed one, and addCurve relies on
    // that sign. Only NURBS curves are asked for more than 0, and a negative answer from them is
    // raised to 0 so that a closed curve does not pass for an open one.
    if (!curve->isClosed(m_gapTolerance))
        return -1;
    if (!curve->IsAKindOf(QEL_NurbsCurve3d::ClassName()))
        return 0;
    const int conti = curve->getSeamContinuity(m_gapTolerance);
    return conti < 0 ? 0 : conti;
}

QEL_3dPoint QEL_Curve3dTopology::endPoint(TopoEdge const* e, int end) const
{
    return e->unit->curve->getPointAt(e->interval[static_cast<size_t>(end)], QEL_LIMIT_FROM_BELOW);
}

void QEL_Curve3dTopology::unlinkEnd(TopoEdge* e, int end)
{
    TopoEdge* p = e->neighbours[end];
    const int j = e->neighbourEnds[end];
    e->neighbours[end] = nullptr;
    e->neighbourEnds[end] = -1;
    // The partner's side is cleared only if it still points back at this very end. A partner that
    // has since been linked elsewhere keeps its new link.
    if (p && j >= 0 && j < 2 && p->neighbours[j] == e && p->neighbourEnds[j] == end) {
        p->neighbours[j] = nullptr;
        p->neighbourEnds[j] = -1;
    }
}

void QEL_Curve3dTopology::linkEnds(TopoEdge* a, int ka, TopoEdge* b, int kb)
{
    // Both ends leave their former partners first, so no third edge goes on naming an end that is
    // now taken.
    unlinkEnd(a, ka);
    unlinkEnd(b, kb);
    // An end cannot be its own neighbour, so it is left unlinked. The two different ends of one
    // edge may be linked, as at the seam of a closed curve.
    if (a == b && ka == kb)
        return;
    a->neighbours[ka] = b;
    a->neighbourEnds[ka] = kb;
    b->neighbours[kb] = a;
    b->neighbourEnds[kb] = ka;
}

// The old contents are gone even when this fails, and the curves before the refused one remain.
// Curves are only added here; joining them takes updateTopology or evaluateTopology.
bool QEL_Curve3dTopology::setCurves(ListOfQEL_Curve3d_ptr const& curves)
{
    reset();
    if (curves.size() == 0)
        return false;
    for (size_t i = 0; i < curves.size(); ++i)
        if (!addCurve(curves[i]))
            return false;
    return true;
}

bool QEL_Curve3dTopology::addCurve(QEL_Curve3d_ptr const& curve)
{
    // The checks come before any allocation, so a refused curve leaves the topology unchanged.
    if (curve.IsNull() || !curve->isValid())
        return false;
    const QEL_Interval domain = curve->getDomain();
    if (!std::isfinite(domain[0]) || !std::isfinite(domain[1]) || !(domain[0] < domain[1]))
        return false;
    TopoUnit* unit = new TopoUnit(curve);
    TopoEdge* edge = new TopoEdge(unit);
    // Whether the curve is closed is judged with the gap tolerance in force at this call.
    unit->seamConti = seamContinuityOf(curve);
    edge->interval = domain;
    // An open curve gets a vertex for each end. A closed one gets a single vertex with two
    // entries, and that count of two keeps updateTopology from taking its seam for a free end.
    if (unit->seamConti < 0) {
        for (int k = 0; k < 2; ++k) {
            TopoVertex* v = new TopoVertex();
            v->edges.Append(edge);
            v->ends.Append(k);
            edge->vertices[k] = v;
            m_vertices.Append(v);
        }
    } else {
        TopoVertex* v = new TopoVertex();
        for (int k = 0; k < 2; ++k) {
            v->edges.Append(edge);
            v->ends.Append(k);
            edge->vertices[k] = v;
        }
        m_vertices.Append(v);
    }
    // An end that cannot be evaluated gets a reset curve point, and the curve is still added.
    for (size_t k = 0; k < 2; ++k)
        if (!curve->evalCurvePointAt(domain[k], edge->endCurvePoints[k], 4, QEL_LIMIT_FROM_BELOW))
            edge->endCurvePoints[k].reset();
    m_edges.Append(edge);
    unit->edges.Append(edge);
    m_units.Append(unit);
    return true;
}

void QEL_Curve3dTopology::evaluateTopology()
{
    // Afterwards each unit with edges is back to a single edge. The loop can run by index because
    // disconnectUnit changes the edge and vertex lists but not m_units.
    for (size_t i = 0; i < m_units.size(); ++i)
        disconnectUnit(i);
    // Ends that are still linked, such as the seam of a closed curve, keep their fixed continuity.
    for (size_t i = 0; i < m_edges.size(); ++i)
        for (int k = 0; k < 2; ++k)
            if (!m_edges[i]->neighbours[k])
                m_edges[i]->fixConti[k] = -1;
    for (size_t i = 0; i < m_units.size(); ++i)
        m_units[i]->isMaster = true;
    updateTopology();
}

void QEL_Curve3dTopology::updateTopology()
{
    struct FreeEnd {
        TopoUnit* unit;
        TopoEdge* edge;
        int end;
        QEL_3dPoint point;
    };
    std::vector<FreeEnd> ends;
    for (size_t i = 0; i < m_units.size(); ++i) {
        TopoUnit* u = m_units[i];
        if (u->edges.size() == 0)
            continue;
        // Only the outer ends of a unit can be free; ends at inner split points already share a
        // vertex. With a single edge both entries are that edge.
        TopoEdge* ends2[2] = {u->edges[0], u->edges[u->edges.size() - 1]};
        for (int k = 0; k < 2; ++k) {
            TopoEdge* e = ends2[k];
            // A vertex with more than one entry is joined already, so repeated calls leave
            // existing joins alone.
            if (e->vertices[k]->edges.size() != 1)
                continue;
            const QEL_3dPoint p = endPoint(e, k);
            // An end that cannot be evaluated meets nothing.
            if (finite(p))
                ends.push_back({u, e, k, p});
        }
    }
    const double tol = m_gapTolerance;
    const double tolSqr = tol * tol;
    // Ends are compared with the end at i and not chained. With tolerance 1 and ends at 0, 0.8 and
    // 1.6 on a line, 0.8 joins 0, while 1.6 stays apart although it is only 0.8 from the end just
    // merged.
    for (size_t i = 0; i < ends.size(); ++i) {
        TopoVertex* target = ends[i].edge->vertices[ends[i].end];
        for (size_t j = i + 1; j < ends.size();) {
            // The negated comparison treats a NaN distance as too far.
            if (!(ends[j].point.DistSqr(ends[i].point) <= tolSqr)) {
                ++j;
                continue;
            }
            TopoEdge* e = ends[j].edge;
            const int k = ends[j].end;
            TopoVertex* old = e->vertices[k];
            if (old != target) {
                dropEntry(old, e, k);
                if (old->edges.size() == 0) {
                    // The vertex leaves the list before it is deleted, so the list holds no dead
                    // pointer.
                    m_vertices.RemoveValue(old);
                    delete old;
                }
                e->vertices[k] = target;
                target->edges.Append(e);
                target->ends.Append(k);
            }
            // The merged end is now represented by the one at i, which stays in the list. If that
            // one later splits a curve, it does so at the shared vertex and thereby joins the
            // whole group. The next end moves into position j, so j does not advance.
            ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
    if (ends.empty() || !(tol >= 0.0))
        return;
    for (size_t i = 0; i < m_units.size() && !ends.empty(); ++i) {
        TopoUnit* u = m_units[i];
        QEL_ListOfDouble params;
        ListOfQEL_3dPoint points;
        QEL_ConstructionUtils::getDiscretization(u->curve, params, points, nullptr, 0, 0, 0);
        if (params.size() == 0)
            continue;
        const double snap = u->curve->getParameterSnapTolerance();
        // Control points and polyline vertices bound their curve: ends far from that box are skipped.
        QEL_BoundingBox3d box;
        const bool bounded = (u->curve->IsAKindOf(QEL_NurbsCurve3d::ClassName()) ||
                              u->curve->IsAKindOf(QEL_PolylineCurve3d::ClassName())) &&
                             u->curve->getBoundingBox(box);
        for (size_t j = 0; j < ends.size();) {
            // A curve is not split by its own ends.
            if (ends[j].unit == u || (bounded && !box.contains(ends[j].point, tol))) {
                ++j;
                continue;
            }
            QEL_3dPoint foot;
            double t = QEL_UNSET, dist = QEL_UNSET;
            QEL_CurveSide side = QEL_CURVE_START;
            QEL_DistUtils::closestPoint(ends[j].point, u->curve, params, points, foot, &t, &dist, &side);
            bool split = false;
            // A foot at either end of the curve is no reason to split, since meetings of two ends
            // were settled above.
            if (dist != QEL_UNSET && dist <= tol && side == QEL_CURVE_NEITHER_END) {
                for (size_t k = 0; k < u->edges.size(); ++k) {
                    TopoEdge* e = u->edges[k];
                    // The foot must lie more than the snap tolerance inside one edge, or a sliver
                    // would be cut off. With edge [0, 10] and snap 0.01, t = 5 splits it and t =
                    // 0.005 does not.
                    if (e->interval[0] + snap < t && t < e->interval[1] - snap) {
                        split = splitEdge(e, ends[j].edge->vertices[ends[j].end], t);
                        // The split has inserted an edge into the list being walked, and t lies in
                        // no other edge.
                        break;
                    }
                }
            }
            // An end is used up by the first curve it splits, in the order of the units.
            if (split)
                ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
    }
}

bool QEL_Curve3dTopology::splitEdge(TopoEdge* e, TopoVertex* v, double t)
{
    // e keeps the part before t and a new edge takes the part after it. A t on or outside the
    // bounds, or NaN, is refused, as is an edge missing from its unit's list, all before anything
    // changes.
    if (!e || !v || !(e->interval[0] < t && t < e->interval[1]))
        return false;
    TopoUnit* unit = e->unit;
    size_t at = 0;
    while (at < unit->edges.size() && unit->edges[at] != e)
        ++at;
    if (at == unit->edges.size())
        return false;
    TopoEdge* n = new TopoEdge(unit);
    m_edges.Append(n);
    // The new edge goes right after e, which keeps the unit's edges in parameter order.
    unit->edges.InsertAt(at + 1, n);
    v->edges.Append(e);
    v->ends.Append(1);
    v->edges.Append(n);
    v->ends.Append(0);

    // The end joined to e's end now meets n there.
    TopoEdge* partner = e->neighbours[1];
    const int partnerEnd = e->neighbourEnds[1];
    TopoVertex* oldEnd = e->vertices[1];
    // e's side is cleared by hand so that linkEnds finds no link back to e. If e was linked to its
    // own start, as on a closed curve, the new edge's end is now linked to that start.
    e->neighbours[1] = nullptr;
    e->neighbourEnds[1] = -1;
    if (partner && partnerEnd >= 0)
        linkEnds(n, 1, partner, partnerEnd);
    linkEnds(e, 1, n, 0);
    // The new edge now arrives at the old end vertex. Matching the end as well leaves e's start
    // entry alone when a closed curve has both at this vertex.
    renameEntry(oldEnd, e, 1, n);
    n->vertices[0] = v;
    n->vertices[1] = oldEnd;
    e->vertices[1] = v;

    // This reads e's upper bound, so it must come before e is shortened. Splitting [0, 10] at 4
    // gives [0, 4] and [4, 10].
    n->interval = QEL_Interval(t, e->interval[1]);
    e->interval = QEL_Interval(e->interval[0], t);

    // The values recorded for e's old end move along with it, and must be copied before e's are
    // overwritten below.
    n->fixConti[1] = e->fixConti[1];
    n->conti[1] = e->conti[1];
    n->keptConti[1] = e->keptConti[1];
    e->fixConti[1] = n->fixConti[0] = -1;
    e->conti[1] = n->conti[0] = 4;

    n->endCurvePoints[1] = e->endCurvePoints[1];
    const QEL_Curve3dPoint split = unit->curve->getCurvePointAt(t, 4, QEL_LIMIT_FROM_BELOW);
    // Both pieces get the same evaluated point, so they agree exactly at the split.
    e->endCurvePoints[1] = split;
    n->endCurvePoints[0] = split;
    return true;
}

// Takes a unit out of its joins and merges its pieces back into one edge. The ends are freed
// first, then inner split points are removed. Returns false, with nothing changed, for a bad index
// or a unit without edges.
bool QEL_Curve3dTopology::disconnectUnit(size_t i)
{
    if (i >= m_units.size() || !m_units[i] || m_units[i]->edges.size() == 0)
        return false;
    TopoUnit* unit = m_units[i];
    TopoEdge* first = unit->edges[0];
    TopoEdge* last = unit->edges[unit->edges.size() - 1];
    if (first->vertices[0] != last->vertices[1]) {
        TopoEdge* sides[2] = {first, last};
        for (int k = 0; k < 2; ++k) {
            TopoEdge* e = sides[k];
            unlinkEnd(e, k);
            TopoVertex* old = e->vertices[k];
            // A vertex used by this end alone is kept. Otherwise the others keep the old vertex,
            // which still has an entry, and this end gets a new one.
            if (old->edges.size() > 1) {
                dropEntry(old, e, k);
                TopoVertex* v = new TopoVertex();
                v->edges.Append(e);
                v->ends.Append(k);
                e->vertices[k] = v;
                m_vertices.Append(v);
            }
        }
    } else {
        // Links to other curves would name edges at the vertex left behind.
        TopoEdge* sides[2] = {first, last};
        for (int k = 0; k < 2; ++k)
            if (sides[k]->neighbours[k] && sides[k]->neighbours[k]->unit != unit)
                unlinkEnd(sides[k], k);
        TopoVertex* old = first->vertices[0];
        // The closed unit's own two ends account for two entries, so more means that other ends
        // meet here. Both own ends then move to one new vertex, which keeps the unit closed.
        if (old->edges.size() > 2) {
            dropEntry(old, first, 0);
            dropEntry(old, last, 1);
            TopoVertex* v = new TopoVertex();
            v->edges.Append(first);
            v->ends.Append(0);
            v->edges.Append(last);
            v->ends.Append(1);
            first->vertices[0] = v;
            last->vertices[1] = v;
            m_vertices.Append(v);
        }
    }
    if (unit->edges.size() > 1) {
        // Other curves joined at an inner split point lose that link.
        const size_t count = unit->edges.size();
        for (size_t k = 0; k < count; ++k) {
            TopoEdge* e = unit->edges[k];
            for (int s = 0; s < 2; ++s) {
                // With three edges the inner ends are end 1 of the first, both ends of the second
                // and end 0 of the third.
                const bool inner = s == 0 ? k > 0 : k + 1 < count;
                if (inner && e->neighbours[s] && e->neighbours[s]->unit != unit)
                    unlinkEnd(e, s);
            }
        }
        // first takes over last's end link: across the seam of a closed curve, its own start.
        // Links among the pieces that go are cut with them.
        TopoEdge* after = last->neighbours[1];
        // Read before the loop below, which cuts last's links.
        const int afterEnd = last->neighbourEnds[1];
        const bool relink = after && afterEnd >= 0 && (after->unit != unit || (after == first && afterEnd == 0));
        for (size_t k = 1; k < count; ++k)
            for (int s = 0; s < 2; ++s)
                unlinkEnd(unit->edges[k], s);
        // No remaining edge may name a piece that is about to be deleted.
        unlinkEnd(first, 1);
        if (relink)
            linkEnds(first, 1, after, afterEnd);
        TopoVertex* endVertex = last->vertices[1];
        // last is deleted below, and that loop drops only entries at inner vertices, so its entry
        // here has to pass to first.
        renameEntry(endVertex, last, 1, first);
        first->vertices[1] = endVertex;
        // Pieces [0, 2], [2, 5] and [5, 9] become [0, 9] again.
        first->interval = QEL_Interval(first->interval[0], last->interval[1]);
        first->fixConti[1] = last->fixConti[1];
        first->conti[1] = last->conti[1];
        first->keptConti[1] = last->keptConti[1];
        first->endCurvePoints[1] = last->endCurvePoints[1];
        // Going backwards keeps the lower positions valid and the preceding edge alive while its
        // entry is dropped.
        for (size_t k = count - 1; k >= 1; --k) {
            TopoEdge* e = unit->edges[k];
            TopoVertex* inner = e->vertices[0];
            dropEntry(inner, e, 0);
            dropEntry(inner, unit->edges[k - 1], 1);
            // Where another curve's end was joined at the split, the vertex survives for it. If
            // that end is alone there, updateTopology can treat it as free again.
            if (inner->edges.size() == 0) {
                m_vertices.RemoveValue(inner);
                m_touchedVertices.RemoveValue(inner);
                delete inner;
            }
            // The edge leaves each list that may name it before it is deleted.
            m_edges.RemoveValue(e);
            m_touchedEdges.RemoveValue(e);
            unit->edges.RemovePosition(k);
            delete e;
        }
    }
    return true;
}
