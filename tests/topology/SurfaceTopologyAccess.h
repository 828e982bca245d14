#pragma once

#include <functional>

#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/FaceAlignOperator.h"
#include "qel/operators/SurfaceAlignOperator.h"
#include "qel/topology/SurfaceTopology.h"

// The records and private steps of a surface topology, for tests.
struct qel_detail::SurfaceTopologyAccess {
    using Topo = QEL_SurfaceTopology;
    using HalfEdge = Topo::TopoHalfEdge;
    using Vertex = Topo::TopoVertex;
    using Unit = Topo::TopoUnit;

    static Topo::ListOfTopoUnitPtr& units(Topo& t) { return t.m_units; }
    static Topo::ListOfTopoHalfEdgePtr& halfEdges(Topo& t) { return t.m_halfEdges; }
    static Topo::ListOfTopoVertexPtr& vertices(Topo& t) { return t.m_vertices; }
    static bool glue(Topo& t, HalfEdge* a, HalfEdge* b) { return t.glueHalfEdges(a, b); }
    static bool split(Topo& t, HalfEdge* h, double at) { return t.splitHalfEdge(h, at); }
    static bool find(Topo const& t, size_t face, QEL_2dPoint const& uv, HalfEdge*& h, double& at)
    {
        return t.findHalfEdge(face, uv, h, at);
    }
    static void computeConti(Topo& t, bool keep) { t.computeConti(keep); }
    // computeTopology's steps up to the alignment strips, then those strips.
    static void prepareStrips(Topo& t, int conti)
    {
        t.collectTouchedLoops(conti);
        t.computeVertices();
        t.computeHalfEdges();
    }
    static void computeStrips(Topo const& t, int conti) { t.computeStrips(conti); }
    static Topo::ListOfTopoHalfEdgePtr& touchedHalfEdges(Topo& t) { return t.m_touchedHalfEdges; }
    static double sideSmoothFactor(QEL_Strip_ptr const& strip, size_t degree)
    {
        return Topo::sideSmoothFactor(strip, degree);
    }
    using Probe = std::function<void(Unit const*, QEL_SurfaceAlignOperator const*, QEL_FaceAlignOperator const*)>;
    static void setAlignProbe(Topo& t, Probe const& probe) { t.m_alignProbe = probe; }
    static Topo::ListOfTopoLoopPtr& loops(Topo& t, size_t unit) { return t.m_units[unit]->loops; }
    static void buildEdgeStrip(Topo const& t, HalfEdge* h) { t.buildEdgeStrip(h); }
    static bool disconnect(Topo& t, HalfEdge* h) { return t.disconnectHalfEdge(h); }
    static bool disconnectLoop(Topo& t, size_t unit, size_t loop)
    {
        return t.disconnectLoop(t.m_units[unit]->loops[loop]);
    }
    // updateLoops of a unit's loops against an empty list of new loops.
    static void updateLoopsWithNone(Topo& t, size_t unit)
    {
        Topo::ListOfTopoLoopPtr none;
        t.updateLoops(t.m_units[unit]->loops, none);
    }

    // The half-edge of a unit's first loop on a surface side.
    static HalfEdge* onSide(Topo& t, size_t unit, int side)
    {
        auto const& loop = t.m_units[unit]->loops[0]->halfEdges;
        for (size_t k = 0; k < loop.size(); ++k)
            if (loop[k]->surfaceSide == side)
                return loop[k];
        return nullptr;
    }
};

namespace qel_test {

using TopologyAccess = qel_detail::SurfaceTopologyAccess;
using Access = qel_detail::SurfaceTopologyAccess;

inline QEL_Geometry3d_ptr g(QEL_Surface3d_ptr const& s)
{
    return QEL_Geometry3d_ptr(s);
}

// The bilinear patch through four corners: (u, v) = (0, 0), (1, 0), (1, 1), (0, 1).
inline QEL_Surface3d_ptr patch(QEL_3dPoint const& p00, QEL_3dPoint const& p10, QEL_3dPoint const& p11,
                               QEL_3dPoint const& p01)
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(p00, p10, p11, p01, QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)));
    return s;
}

// The unit square [x, x + 1] x [y, y + 1] in the plane z = 0.
inline QEL_Surface3d_ptr square3d(double x, double y)
{
    return patch(QEL_3dPoint(x, y, 0.0), QEL_3dPoint(x + 1, y, 0.0), QEL_3dPoint(x + 1, y + 1, 0.0),
                 QEL_3dPoint(x, y + 1, 0.0));
}

// The rectangle [x0, x1] x [y0, y1] in the plane z = 0.
inline QEL_Geometry3d_ptr rect(double x0, double y0, double x1, double y1)
{
    return g(patch(QEL_3dPoint(x0, y0, 0), QEL_3dPoint(x1, y0, 0), QEL_3dPoint(x1, y1, 0), QEL_3dPoint(x0, y1, 0)));
}

inline QEL_SurfaceTopology glued(ListOfQEL_Geometry3d_ptr const& list, double gap = 1e-3)
{
    QEL_SurfaceTopology t;
    t.setFaceEntities(list, false);
    t.setTolerances(gap, 0.01, 0.0, 0.0, 0.0);
    t.updateTopology();
    return t;
}

inline size_t twinned(QEL_SurfaceTopology& t)
{
    auto& edges = Access::halfEdges(t);
    size_t n = 0;
    for (size_t i = 0; i < edges.size(); ++i)
        n += edges[i]->twin != nullptr;
    return n;
}

// The point a share t01 along a half-edge.
inline QEL_3dPoint pointAt(Access::HalfEdge const* h, double t01)
{
    const double at = h->interval.getValueAtBarycentricCoordinate(t01);
    const QEL_2dPoint uv = h->trim->getTrimCurve(true)->getPointAt(at);
    return h->loop->unit->getSurface()->getPointAt(uv[0], uv[1]);
}

// The structural rules of the records: links both ways, twins mutual with equal continuities,
// every half-edge in the fans of both its end vertices, fans of whole corners. The first broken
// rule, or null.
inline char const* brokenRecordRule(QEL_SurfaceTopology& t)
{
    auto& edges = Access::halfEdges(t);
    auto& vertices = Access::vertices(t);
    for (size_t i = 0; i < edges.size(); ++i) {
        auto* h = edges[i];
        if (!h->next || !h->prev || !h->vertex || !h->loop)
            return "missing link";
        if (h->next->prev != h || h->prev->next != h)
            return "next and prev disagree";
        if (h->twin == h || (h->twin && h->twin->twin != h))
            return "twins not mutual";
        if (h->twin && (h->twin->conti != h->conti || h->twin->isoConti != h->isoConti || h->fixConti != -1))
            return "twin continuities differ";
        if (!h->vertex->halfEdges.contains(h, false) || !h->next->vertex->halfEdges.contains(h, false))
            return "half-edge missing from a fan";
        if (!h->loop->halfEdges.contains(h, false))
            return "half-edge missing from its loop";
    }
    for (size_t i = 0; i < vertices.size(); ++i) {
        auto const& fan = vertices[i]->halfEdges;
        if (fan.size() % 2 != 0 || fan.size() == 0)
            return "fan not of whole corners";
        for (size_t k = 0; k < fan.size(); ++k)
            if (fan[k]->vertex != vertices[i] && fan[k]->next->vertex != vertices[i])
                return "fan entry not at its vertex";
    }
    return nullptr;
}

inline ListOfQEL_Geometry3d_ptr entities(std::initializer_list<QEL_Geometry3d_ptr> list)
{
    ListOfQEL_Geometry3d_ptr out;
    for (auto const& e : list)
        out.Append(e);
    return out;
}

} // namespace qel_test

