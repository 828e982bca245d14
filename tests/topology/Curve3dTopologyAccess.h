/*
 * Gives tests mutable references to a topology's private record lists and forwards to three of its
 * private steps, so that one step can be driven alone and its records read afterwards. The
 * invariant check changes nothing: it gathers the listed edges and vertices in two sets, then
 * walks units, vertices and edges and returns at the first mismatch.
 */
#pragma once

#include <string>
#include <unordered_set>

#include "qel/topology/Curve3dTopology.h"

// The records and private steps of a curve-network topology, for tests and fuzzing.
struct qel_detail::Curve3dTopologyAccess {
    using Topo = QEL_Curve3dTopology;
    using Unit = Topo::TopoUnit;
    using Edge = Topo::TopoEdge;
    using Vertex = Topo::TopoVertex;

    static Topo::ListOfTopoUnitPtr& units(Topo& t) { return t.m_units; }
    static Topo::ListOfTopoEdgePtr& edges(Topo& t) { return t.m_edges; }
    static Topo::ListOfTopoVertexPtr& vertices(Topo& t) { return t.m_vertices; }
    static Topo::ListOfTopoEdgePtr& touchedEdges(Topo& t) { return t.m_touchedEdges; }
    static bool split(Topo& t, Edge* e, Vertex* v, double at) { return t.splitEdge(e, v, at); }
    static bool disconnect(Topo& t, size_t unit) { return t.disconnectUnit(unit); }
    static void computeConti(Topo& t, bool keep) { t.computeConti(keep); }

    // The first broken invariant, or an empty text: entries and edge ends agree, each unit's
    // edges tile its curve's domain in order, links are mutual, live and meet at one vertex.
    static std::string brokenInvariant(Topo const& t)
    {
        // A pointer held by a vertex or a link is looked up in these sets before it is followed,
        // so a stale one is reported instead of read.
        std::unordered_set<Edge const*> live;
        std::unordered_set<Vertex const*> vertices;
        for (size_t i = 0; i < t.m_edges.size(); ++i)
            live.insert(t.m_edges[i]);
        for (size_t i = 0; i < t.m_vertices.size(); ++i)
            vertices.insert(t.m_vertices[i]);
        // A unit's edges name it as owner and have rising intervals, so none is counted twice; a
        // total equal to the list's size then means that no listed edge lies outside the units.
        size_t unitEdges = 0;
        for (size_t i = 0; i < t.m_units.size(); ++i) {
            Unit const* u = t.m_units[i];
            if (u->edges.size() == 0)
                return "unit without edges";
            unitEdges += u->edges.size();
            const QEL_Interval d = u->curve->getDomain();
            // Bounds are compared exactly, so a step must carry over the domain's end values and
            // not approximate them.
            if (u->edges[0]->interval[0] != d[0] || u->edges[u->edges.size() - 1]->interval[1] != d[1])
                return "edges do not cover the domain";
            for (size_t j = 0; j < u->edges.size(); ++j) {
                Edge const* e = u->edges[j];
                if (e->unit != u || !live.count(e))
                    return "unit edge not owned";
                if (!(e->interval[0] < e->interval[1]))
                    return "empty edge interval";
                if (j > 0 && u->edges[j - 1]->interval[1] != e->interval[0])
                    return "edges do not tile";
                if (j > 0 && u->edges[j - 1]->vertices[1] != e->vertices[0])
                    return "consecutive edges apart";
            }
        }
        if (unitEdges != t.m_edges.size())
            return "edge count differs from the units'";
        size_t entries = 0;
        for (size_t i = 0; i < t.m_vertices.size(); ++i) {
            Vertex const* v = t.m_vertices[i];
            // The lists run in parallel: ends[j] says which end of edges[j], 0 or 1, lies here. A
            // vertex that lost its last entry has to leave the list.
            if (v->edges.size() != v->ends.size() || v->edges.size() == 0)
                return "vertex lists";
            entries += v->edges.size();
            for (size_t j = 0; j < v->edges.size(); ++j)
                if (!live.count(v->edges[j]) || v->edges[j]->vertices[v->ends[j]] != v)
                    return "entry names another vertex";
        }
        if (entries != 2 * t.m_edges.size())
            return "entry count";
        for (size_t i = 0; i < t.m_edges.size(); ++i) {
            Edge const* e = t.m_edges[i];
            for (int k = 0; k < 2; ++k) {
                if (!vertices.count(e->vertices[k]))
                    return "dead vertex";
                Edge const* n = e->neighbours[k];
                if (!n)
                    continue;
                if (!live.count(n))
                    return "dead neighbour";
                const int j = e->neighbourEnds[k];
                // The range test comes first because j is used as an index. If end 1 of e links to
                // end 0 of n, then end 0 of n has to name e and end 1; an edge joined to itself
                // passes the same way.
                if (j < 0 || j > 1 || n->neighbours[j] != e || n->neighbourEnds[j] != k)
                    return "one-sided link";
                if (n->vertices[j] != e->vertices[k])
                    return "link across vertices";
            }
        }
        return std::string();
    }
};
