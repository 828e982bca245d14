#pragma once

#include <gtest/gtest.h>

#include "qel/mesh/Mesh.h"
#include "qel/mesh/detail/MeshAudit.h"

#include <vector>

// Fails the test when the mesh's linking or counters are broken.
#define EXPECT_MESH_SOUND(mesh) EXPECT_EQ(qel_detail::MeshAudit::check(mesh), std::string())

struct MeshStamps {
    int vertex = 0, edge = 0, face = 0;
};

inline MeshStamps stampsOf(const QEL_Mesh& mesh)
{
    MeshStamps s;
    qel_detail::MeshAudit::stamps(mesh, s.vertex, s.edge, s.face);
    return s;
}

// A mesh with vertices a, b, c, d at the corners of the unit square (a at the origin, b at
// (1, 0), c at (0, 1), d at (1, 1)) and extra vertices on request.
struct SquareMesh {
    QEL_Mesh mesh;
    QEL_MeshVertexHandle a = mesh.addVertex(QEL_3dPoint(0, 0, 0));
    QEL_MeshVertexHandle b = mesh.addVertex(QEL_3dPoint(1, 0, 0));
    QEL_MeshVertexHandle c = mesh.addVertex(QEL_3dPoint(0, 1, 0));
    QEL_MeshVertexHandle d = mesh.addVertex(QEL_3dPoint(1, 1, 0));
};

// Triangles (a, b, c) and (c, b, d) sharing b-c.
struct TwoTriangles : SquareMesh {
    QEL_MeshFaceHandle f1 = mesh.addTriangle(a, b, c);
    QEL_MeshFaceHandle f2 = mesh.addTriangle(c, b, d);
};

// The positions of a vertex list, for comparing cycles.
inline std::vector<QEL_3fPoint> positionsOf(const QEL_Mesh& mesh, const ListOfQEL_MeshVertexHandle& list)
{
    std::vector<QEL_3fPoint> out;
    for (size_t i = 0; i < list.size(); ++i) {
        QEL_3fPoint p;
        EXPECT_TRUE(mesh.getVertexLocation(list[i], p));
        out.push_back(p);
    }
    return out;
}

inline QEL_3fPoint locationOf(const QEL_Mesh& mesh, const QEL_MeshVertexHandle& h)
{
    QEL_3fPoint p;
    EXPECT_TRUE(mesh.getVertexLocation(h, p));
    return p;
}
