#pragma once

#include <cstddef>
#include <vector>

#include "qel/math/3dPoint.h"
#include "qel/mesh/Mesh.h"
#include "qel/mesh/NativeMeshAdapter.h"

// The library's own mesh read through its own adapter, as a host hands it in: the host class
// supplies only the sub-mesh operation, so the neighbourhood queries, the closest point and the
// face fetch stay unanswered.
namespace qel_test {

class HostMeshAdapter : public QEL_NativeMeshAdapter {
public:
    explicit HostMeshAdapter(QEL_Mesh_ptr& mesh) : QEL_NativeMeshAdapter(mesh) {}
    QEL_MeshAdapter_ptr createSubMesh(const QEL_ListOfSizeType&, bool) const override { return QEL_MeshAdapter_ptr(); }
};

// A mesh of the vertices and triangles (three vertex indices each), through the host adapter.
inline QEL_MeshAdapter_ptr hostTriangleMesh(std::vector<QEL_3dPoint> const& vertices,
                                            std::vector<std::size_t> const& triangles)
{
    QEL_Mesh_ptr mesh;
    mesh.Create(new QEL_Mesh());
    std::vector<QEL_MeshVertexHandle> handles;
    for (QEL_3dPoint const& p : vertices)
        handles.push_back(mesh->addVertex(p));
    for (std::size_t k = 0; k + 2 < triangles.size(); k += 3)
        mesh->addTriangle(handles[triangles[k]], handles[triangles[k + 1]], handles[triangles[k + 2]]);
    QEL_MeshAdapter_ptr adapter;
    adapter.Create(new HostMeshAdapter(mesh));
    return adapter;
}

// The unit square (0,0,0), (1,0,0), (1,1,0), (0,1,0) as the triangles (0, 1, 2) and (0, 2, 3).
inline QEL_MeshAdapter_ptr hostUnitSquare()
{
    return hostTriangleMesh({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(0, 1, 0)},
                            {0, 1, 2, 0, 2, 3});
}

} // namespace qel_test
