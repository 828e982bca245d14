#pragma once

#include "qel/nurbs/NurbsSurface3d.h"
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
    static void buildEdgeStrip(Topo const& t, HalfEdge* h) { t.buildEdgeStrip(h); }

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

inline ListOfQEL_Geometry3d_ptr entities(std::initializer_list<QEL_Geometry3d_ptr> list)
{
    ListOfQEL_Geometry3d_ptr out;
    for (auto const& e : list)
        out.Append(e);
    return out;
}

} // namespace qel_test
