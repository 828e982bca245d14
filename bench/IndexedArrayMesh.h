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
