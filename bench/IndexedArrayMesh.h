#pragma once

#include <cstddef>
#include <vector>

#include "support/ArrayMeshAdapter.h"

// The test adapter with a vertex-to-face table, so that the walk's neighbour queries cost what
// a real mesh's do.
class IndexedMesh : public QEL_TestArrayMesh {
public:
    IndexedMesh(std::vector<QEL_3dPoint> vertices, std::vector<Face> faces)
        : QEL_TestArrayMesh(vertices, faces), m_faces(vertices.size())
    {
        for (size_t f = 0; f < faces.size(); ++f)
            for (size_t k = 0; k < 3; ++k)
                m_faces[faces[f][k]].push_back(f);
    }
    using QEL_TestArrayMesh::getAdjacentFaces;
    bool getAdjacentFaces(size_t vertex, QEL_ListOfSizeType& faces, bool append) const override
    {
        if (vertex >= m_faces.size())
            return false;
        if (!append)
            faces.RemoveAll(true);
        for (size_t f : m_faces[vertex])
            faces.Append(f);
        return true;
    }
    bool getAdjacentFaces(MeshEdge const& edge, QEL_ListOfSizeType& faces, bool append) const override
    {
        if (!edge.isValid() || edge[0] >= m_faces.size() || edge[1] >= m_faces.size())
            return false;
        if (!append)
            faces.RemoveAll(true);
        for (size_t f : m_faces[edge[0]]) {
            const Face face = getFace(f);
            if (face[0] == edge[1] || face[1] == edge[1] || face[2] == edge[1])
                faces.Append(f);
        }
        return true;
    }

private:
    std::vector<std::vector<size_t>> m_faces;
};

// The faces of a grid of nx x ny cells with vertex (i, j) at index j (nx + 1) + i, each cell cut
// into two triangles along its diagonal from vertex (i, j).
inline std::vector<QEL_MeshAdapter::MeshFace> gridTriangles(size_t nx, size_t ny)
{
    std::vector<QEL_MeshAdapter::MeshFace> faces;
    for (size_t j = 0; j < ny; ++j)
        for (size_t i = 0; i < nx; ++i) {
            const size_t v0 = j * (nx + 1) + i, v1 = v0 + 1, v2 = v1 + nx + 1, v3 = v0 + nx + 1;
            faces.emplace_back(v0, v1, v2);
            faces.emplace_back(v0, v2, v3);
        }
    return faces;
}

// A grid of nx x ny cells of size hx x hy, each cut into two triangles, vertex (i, j) at
// (i hx, j hy, height(i hx, j hy)).
template <class Height>
QEL_MeshAdapter_ptr indexedGrid(size_t nx, size_t ny, double hx, double hy, Height height)
{
    std::vector<QEL_3dPoint> vertices;
    for (size_t j = 0; j <= ny; ++j)
        for (size_t i = 0; i <= nx; ++i)
            vertices.emplace_back(static_cast<double>(i) * hx, static_cast<double>(j) * hy,
                                  height(static_cast<double>(i) * hx, static_cast<double>(j) * hy));
    QEL_MeshAdapter_ptr m;
    m.Create(new IndexedMesh(vertices, gridTriangles(nx, ny)));
    return m;
}
