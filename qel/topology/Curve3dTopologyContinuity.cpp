/*
 * Decides which curve ends are joined and how smoothly, reports the result and edits the set of
 * curves. Everything rests on computeConti, which evaluates the ends gathered in each vertex and
 * either pairs them up or measures the pairs that exist, comparing two ends through ladder and the
 * five tolerances. The master flags set here steer which curves computeTopology may reshape. The
 * queries read the links between edges and leave out split points inside a curve, while removal
 * and replacement keep units, edges and vertices consistent with each other.
 */
#include "qel/topology/Curve3dTopology.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "qel/topology/detail/ContinuityLadder.h"
#include "qel/topology/detail/TopologyObject.h"

namespace {
using Edge = QEL_Curve3dTopology::TopoEdge;
using Vertex = QEL_Curve3dTopology::TopoVertex;

// One entry of a vertex with its evaluated curve point.
struct Entry {
    Edge* edge;
    int end;
    QEL_Curve3dPoint point;
};

// An end whose evaluation fails stays in the list with an unset point, so computeConti still
// visits it.
std::vector<Entry> evaluateEntries(Vertex const* v, int depth)
{
    std::vector<Entry> entries;
    entries.reserve(v->edges.size());
    for (size_t i = 0; i < v->edges.size(); ++i) {
        Edge* e = v->edges[i];
        const int end = v->ends[i];
        Entry entry{e, end, QEL_Curve3dPoint()};
        if (!e->unit->curve->evalCurvePointAt(e->interval[static_cast<size_t>(end)], entry.point,
                                              static_cast<size_t>(depth), QEL_LIMIT_FROM_BELOW))
            entry.point.reset();
        entries.push_back(entry);
    }
    return entries;
}

} // namespace

// ---- tolerances and settings ----

bool QEL_Curve3dTopology::setTolerances(double g0, double g1, double g2, double g3, double g4)
{
    double* const fields[5] = {&m_gapTolerance, &m_g1Tolerance, &m_g2Tolerance, &m_g3Tolerance, &m_g4Tolerance};
    return qel_detail::storeTolerances(fields, {g0, g1, g2, g3, g4});
}

// Stops at the first tolerance that is not positive: G2 and G4 set but G3 at 0 gives 2, all three
// set gives 4. The result is at least 1, so tangents are there for the G1 tests in computeConti.
int QEL_Curve3dTopology::getEvaluationDepth() const
{
    const double higher[3] = {m_g2Tolerance, m_g3Tolerance, m_g4Tolerance};
    int depth = 1;
    while (depth < 4 && higher[depth - 1] > 0.0)
        ++depth;
    return depth;
}

int QEL_Curve3dTopology::ladder(QEL_Curve3dPoint const& p, QEL_Curve3dPoint const& q, int level) const
{
    // The index is the continuity level, so the order of this array must stay G0 to G4.
    const double tolerances[5] = {m_gapTolerance, m_g1Tolerance, m_g2Tolerance, m_g3Tolerance, m_g4Tolerance};
    return qel_detail::continuityLadder(p, q, level, tolerances, false);
}

// The value is stored unchecked and the links stay in place, so -1 clears the continuity without
// separating the ends.
void QEL_Curve3dTopology::setConti(int conti)
{
    for (size_t i = 0; i < m_edges.size(); ++i)
        for (int k = 0; k < 2; ++k)
            if (m_edges[i]->neighbours[k])
                m_edges[i]->conti[k] = conti;
}

// Free means without a neighbour, not alone in the vertex. An end that coincides with others but
// is not joined gets the value too, and computeEdgeTargets then prefers its stored end point to
// the vertex position.
void QEL_Curve3dTopology::setFixConti(int conti)
{
    for (size_t i = 0; i < m_edges.size(); ++i)
        for (int k = 0; k < 2; ++k)
            if (!m_edges[i]->neighbours[k])
                m_edges[i]->fixConti[k] = conti;
}

void QEL_Curve3dTopology::updateFixConti(int conti)
{
    for (size_t i = 0; i < m_edges.size(); ++i)
        for (int k = 0; k < 2; ++k)
            if (!m_edges[i]->neighbours[k] && m_edges[i]->unit->isMaster)
                m_edges[i]->fixConti[k] = conti;
}

void QEL_Curve3dTopology::updateAutoConti()
{
    computeConti(false);
}

// Old links are not cut here. Joining again replaces them where a pair passes the G1 test;
// elsewhere the link stays with continuity -1.
void QEL_Curve3dTopology::evaluateAutoConti()
{
    setConti(-1);
    setMasters();
    updateAutoConti();
}

void QEL_Curve3dTopology::setMasters()
{
    for (size_t i = 0; i < m_units.size(); ++i)
        m_units[i]->isMaster = true;
}

// Flags are only switched on, never off, and units start out as masters. To restrict the masters
// to a selection, call resetMasters first. Curves are matched by object, so an equal copy does not
// count.
void QEL_Curve3dTopology::setMasters(ListOfQEL_Curve3d_ptr const& curves)
{
    if (curves.size() == 0) {
        setMasters();
        return;
    }
    for (size_t i = 0; i < m_units.size(); ++i)
        for (size_t j = 0; j < curves.size(); ++j)
            if (curves[j].DataPtr() == m_units[i]->curve.DataPtr())
                m_units[i]->isMaster = true;
}

// Also clears the dependent marks that computeTopology leaves behind.
void QEL_Curve3dTopology::resetMasters()
{
    for (size_t i = 0; i < m_units.size(); ++i)
        m_units[i]->isMaster = m_units[i]->isDependent = false;
}

// ---- joining and measuring ----

void QEL_Curve3dTopology::computeConti(bool keep)
{
    const int depth = getEvaluationDepth();
    for (size_t vi = 0; vi < m_vertices.size(); ++vi) {
        TopoVertex* v = m_vertices[vi];
        // A lone end has no partner to join, but in keep mode it may still have to be measured
        // against its fixed point.
        if (!keep && v->edges.size() < 2)
            continue;
        std::vector<Entry> entries = evaluateEntries(v, depth);
        if (!keep) {
            std::vector<bool> settled(entries.size(), false);
            auto join = [&](size_t i, size_t j) {
                Edge* a = entries[i].edge;
                Edge* b = entries[j].edge;
                const int ka = entries[i].end;
                const int kb = entries[j].end;
                linkEnds(a, ka, b, kb);
                // Both callers have found at least G1 before joining; this second measurement goes
                // up to the full depth and 1 is the floor.
                a->conti[ka] = b->conti[kb] = std::max(1, ladder(entries[i].point, entries[j].point, depth));
                // A joined end is no longer free. A fixConti left here would win over the junction
                // in computeEdgeTargets.
                a->fixConti[ka] = b->fixConti[kb] = -1;
                settled[i] = settled[j] = true;
            };
            // The seam and split points of one curve first.
            for (size_t i = 0; i < entries.size(); ++i) {
                if (settled[i])
                    continue;
                for (size_t j = i + 1; j < entries.size(); ++j) {
                    if (settled[j] || entries[j].edge->unit != entries[i].edge->unit)
                        continue;
                    if (ladder(entries[i].point, entries[j].point, 1) >= 1)
                        join(i, j);
                    // Only the next unsettled end of the same curve is tried. If the two meet at a
                    // kink, both stay available for other curves below.
                    break;
                }
            }
            // The first match in entry order wins and an end joins at most one other, so of three
            // ends that are all tangent the third stays unjoined.
            for (size_t i = 0; i < entries.size(); ++i) {
                if (settled[i])
                    continue;
                for (size_t j = i + 1; j < entries.size(); ++j) {
                    if (!settled[j] && ladder(entries[i].point, entries[j].point, 1) >= 1) {
                        join(i, j);
                        break;
                    }
                }
            }
            continue;
        }
        // Each round settles the front entry, together with its partner if it has one, until none
        // is left.
        while (!entries.empty()) {
            Entry const& first = entries.front();
            Edge* e = first.edge;
            const int k = first.end;
            Edge* n = e->neighbours[k];
            if (n) {
                size_t found = entries.size();
                for (size_t j = 1; j < entries.size() && found == entries.size(); ++j)
                    if (entries[j].edge == n && entries[j].end == e->neighbourEnds[k])
                        found = j;
                if (found == entries.size()) {
                    // A stale link has no partner here to measure against.
                    e->keptConti[k] = -1;
                } else {
                    // Measured only up to the junction's own continuity. If G2 is set but the ends
                    // now meet with G1, both sides store 1, which isTouchedEdge later sees as a
                    // loss.
                    const int c = ladder(first.point, entries[found].point, e->conti[k]);
                    e->keptConti[k] = c;
                    n->keptConti[entries[found].end] = c;
                    // The partner is removed so that the junction is not measured a second time.
                    // Its index is at least 1, so the reference to the front entry stays valid.
                    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(found));
                }
            } else if (e->fixConti[k] < 0) {
                e->keptConti[k] = -1;
            } else {
                // A free end is compared with the point stored for it, which shows how far the
                // curve has drifted since then.
                e->keptConti[k] = ladder(first.point, e->endCurvePoints[k], e->fixConti[k]);
            }
            entries.erase(entries.begin());
        }
    }
}

// ---- queries ----

bool QEL_Curve3dTopology::isInnerSplit(TopoEdge const* e, int end) const
{
    TopoEdge const* n = e->neighbours[end];
    if (!n || n->unit != e->unit)
        return false;
    auto const& edges = e->unit->edges;
    // The first edge's start and the last edge's end are the curve's own ends, so a link there
    // within one curve is a seam. In a closed curve of two edges the middle link is an inner split
    // and the outer one is not.
    return end == 0 ? edges[0] != e : edges[edges.size() - 1] != e;
}

bool QEL_Curve3dTopology::isJoinedForReport(TopoEdge const* e, int end) const
{
    return e->neighbours[end] && !isInnerSplit(e, end);
}

void QEL_Curve3dTopology::getBorderInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& contis, bool append) const
{
    qel_detail::emptyUnlessAppending(append, points, contis);
    for (size_t i = 0; i < m_edges.size(); ++i) {
        TopoEdge const* e = m_edges[i];
        for (int k = 0; k < 2; ++k) {
            // Counts entries instead of links: an end that coincides with another one is no border
            // even if the two are not joined.
            if (e->vertices[k]->edges.size() != 1)
                continue;
            points.Append(endPoint(e, k));
            contis.Append(e->fixConti[k]);
        }
    }
}

namespace {
// Visits each joined pair of ends once, from the end that comes first in edge order; a closed
// one-edge curve's seam is left to the caller.
template <class Edges, class F>
void forEachJoinedEnd(Edges const& edges, F&& visit)
{
    std::unordered_map<Edge const*, size_t> index;
    for (size_t i = 0; i < edges.size(); ++i)
        index[edges[i]] = i;
    for (size_t i = 0; i < edges.size(); ++i) {
        Edge const* e = edges[i];
        for (int k = 0; k < 2; ++k) {
            Edge const* n = e->neighbours[k];
            const int j = e->neighbourEnds[k];
            if (!n || n == e)
                continue;
            auto it = index.find(n);
            // The lower index reports the pair, so the later edge skips it. Two edges joined at
            // both ends still give two visits, one per end of the first edge.
            if (it == index.end() || it->second < i)
                continue;
            visit(e, k, n, j);
        }
    }
}
} // namespace

void QEL_Curve3dTopology::getNeighborhoodInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& contis, bool append) const
{
    qel_detail::emptyUnlessAppending(append, points, contis);
    for (size_t i = 0; i < m_edges.size(); ++i) {
        TopoEdge const* e = m_edges[i];
        if (e->neighbours[1] == e) {
            points.Append(endPoint(e, 1));
            contis.Append(e->conti[1]);
        }
    }
    forEachJoinedEnd(m_edges, [&](TopoEdge const* e, int k, TopoEdge const*, int) {
        if (e->neighbours[1] == e || isInnerSplit(e, k))
            return;
        points.Append(endPoint(e, k));
        contis.Append(e->conti[k]);
    });
    for (size_t i = 0; i < m_vertices.size(); ++i) {
        TopoVertex const* v = m_vertices[i];
        if (v->edges.size() < 2)
            continue;
        bool joined = false;
        bool innerOnly = true;
        for (size_t j = 0; j < v->edges.size() && !joined; ++j) {
            joined = isJoinedForReport(v->edges[j], v->ends[j]);
            // Stays true only if every end in the vertex belongs to a split inside its curve. A
            // free end lying on a split curve makes it false, so that contact is reported with
            // continuity 0.
            innerOnly = innerOnly && isInnerSplit(v->edges[j], v->ends[j]);
        }
        // A split point left by a removed curve joins nothing.
        if (!joined && !innerOnly) {
            points.Append(endPoint(v->edges[0], v->ends[0]));
            contis.Append(0);
        }
    }
}

void QEL_Curve3dTopology::getNeighborhoodInfo(QEL_Curve3dTopologyNeighborhoodInfo& info) const
{
    info.RemoveAll();
    std::unordered_map<TopoUnit const*, size_t> unitIndex;
    for (size_t i = 0; i < m_units.size(); ++i)
        unitIndex[m_units[i]] = i;
    for (size_t i = 0; i < m_edges.size(); ++i) {
        TopoEdge const* e = m_edges[i];
        if (e->neighbours[1] == e) {
            const size_t units[2] = {unitIndex[e->unit], unitIndex[e->unit]};
            // The seam names the same unit twice, with the domain end on side 0 and the start on
            // side 1: a closed curve on [0, 4] gives 4 and 0.
            const double params[2] = {e->interval[1], e->interval[0]};
            info.Append(units, params, e->conti[1]);
        }
    }
    forEachJoinedEnd(m_edges, [&](TopoEdge const* e, int k, TopoEdge const* n, int j) {
        if (e->neighbours[1] == e || isInnerSplit(e, k) || e->conti[k] < 0)
            return;
        const size_t units[2] = {unitIndex[e->unit], unitIndex[n->unit]};
        const double params[2] = {e->interval[static_cast<size_t>(k)], n->interval[static_cast<size_t>(j)]};
        info.Append(units, params, e->conti[k]);
    });
}

// ---- editing ----

bool QEL_Curve3dTopology::removeUnit(size_t i)
{
    if (i >= m_units.size() || !m_units[i])
        return false;
    TopoUnit* unit = m_units[i];
    // All links are cut before any record goes, so no edge of another curve is left pointing at a
    // deleted one.
    for (size_t j = 0; j < unit->edges.size(); ++j) {
        // Edges of other curves must not keep naming this one.
        for (int k = 0; k < 2; ++k)
            unlinkEnd(unit->edges[j], k);
    }
    for (size_t j = 0; j < unit->edges.size(); ++j) {
        TopoEdge* e = unit->edges[j];
        for (int k = 0; k < 2; ++k) {
            TopoVertex* v = e->vertices[k];
            if (!v)
                continue;
            for (size_t s = 0; s < v->edges.size(); ++s) {
                // Edge and end must both match, because a closed edge can be listed twice in one
                // vertex.
                if (v->edges[s] == e && v->ends[s] == k) {
                    v->edges.RemovePosition(s);
                    v->ends.RemovePosition(s);
                    break;
                }
            }
            if (v->edges.size() == 0) {
                m_vertices.RemoveValue(v);
                m_touchedVertices.RemoveValue(v);
                // The other end of a closed edge may still point at it.
                for (size_t r = 0; r < unit->edges.size(); ++r)
                    for (int s = 0; s < 2; ++s)
                        if (unit->edges[r]->vertices[s] == v)
                            unit->edges[r]->vertices[s] = nullptr;
                delete v;
            } else {
                size_t at = 0;
                // Other ends remain here, so the vertex is noted as touched, once.
                if (!m_touchedVertices.findFirst(v, at))
                    m_touchedVertices.Append(v);
            }
        }
        m_edges.RemoveValue(e);
        m_touchedEdges.RemoveValue(e);
    }
    // The edges are deleted only after the loop above, which looks through all of them whenever it
    // deletes a vertex.
    for (size_t j = 0; j < unit->edges.size(); ++j)
        delete unit->edges[j];
    delete unit;
    // Later units move down by one, so unit indices taken from an earlier getNeighborhoodInfo no
    // longer fit.
    m_units.RemovePosition(i);
    return true;
}

bool QEL_Curve3dTopology::removeCurve(QEL_Curve3d_ptr const& curve)
{
    if (curve.IsNull() || !curve->isValid())
        return false;
    for (size_t i = 0; i < m_units.size(); ++i)
        if (m_units[i]->curve.DataPtr() == curve.DataPtr())
            return removeUnit(i);
    return false;
}

bool QEL_Curve3dTopology::replaceCurve(QEL_Curve3d_ptr const& oldCurve, QEL_Curve3d_ptr const& newCurve)
{
    if (oldCurve.IsNull() || newCurve.IsNull() || !oldCurve->isValid() || !newCurve->isValid())
        return false;
    TopoUnit* unit = nullptr;
    for (size_t i = 0; i < m_units.size() && !unit; ++i)
        if (m_units[i]->curve.DataPtr() == oldCurve.DataPtr())
            unit = m_units[i];
    if (!unit)
        return false;
    // An open curve has no seam to carry the links of a closed one, so the two must agree within
    // the gap tolerance.
    if (newCurve->isClosed(m_gapTolerance) != isClosedUnit(unit))
        return false;
    const QEL_Interval from = unit->curve->getDomain();
    const QEL_Interval to = newCurve->getDomain();
    // With identical domains the split parameters are taken over unchanged, which avoids any
    // rounding.
    const bool remap = !(from[0] == to[0] && from[1] == to[1]);
    if (remap && !(std::isfinite(to[0]) && std::isfinite(to[1]) && to[0] < to[1] && from[0] < from[1]))
        return false;
    // The mapped split points, the domain ends exact; a split point that rounding would merge
    // with its neighbour refuses the replacement.
    const size_t count = unit->edges.size();
    std::vector<double> bounds(count + 1);
    bounds[0] = to[0];
    bounds[count] = to[1];
    for (size_t j = 1; j < count; ++j) {
        // Edge j starts where edge j - 1 ends, so its start is the split between them. A split at
        // 0.25 on [0, 1] goes to 2 on [0, 8].
        const double t = unit->edges[j]->interval[0];
        bounds[j] = remap ? to.getValueAtBarycentricCoordinate(from.getBarycentricCoordinateOf(t)) : t;
    }
    for (size_t j = 0; j < count; ++j)
        if (!(bounds[j] < bounds[j + 1]))
            return false;
    // Nothing was changed up to here, so each refusal above leaves the topology intact. Links,
    // junction continuities and stored end points are kept, so a fixed end of the new curve is
    // still drawn to the old curve's point by computeTopology.
    unit->curve = newCurve;
    unit->isMaster = true;
    unit->isDependent = false;
    unit->seamConti = seamContinuityOf(newCurve);
    for (size_t j = 0; j < count; ++j)
        unit->edges[j]->interval = QEL_Interval(bounds[j], bounds[j + 1]);
    return true;
}
