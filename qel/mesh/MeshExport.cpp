/*
 * Writes the used part of the mesh into arrays of vertices, edges and faces that refer to each
 * other by number. prepareExport must run first, since getIndexedForm places items by the m_index
 * it assigns. Faces are then walked in list order, and the first to reach an edge defines it.
 */
#include "qel/mesh/Mesh.h"
#include "qel/mesh/MeshIndexedForm.h"

#include <cstdint>
#include <limits>
#include <vector>

// Each kind is numbered from 0 without gaps: used, unused, used gives 0, none, 1. Unused items
// keep their old m_index, so test isUsed before reading it.
void QEL_Mesh::prepareExport() const
{
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < m_vertices.size(); ++i)
        if (isUsed(m_vertices[i].DataPtr()))
            m_vertices[i]->m_index = next++;
    next = 0;
    for (std::size_t i = 0; i < m_halfEdges.size(); ++i)
        if (isUsed(m_halfEdges[i].DataPtr()))
            m_halfEdges[i]->m_index = next++;
    next = 0;
    for (std::size_t i = 0; i < m_faces.size(); ++i)
        if (isUsed(m_faces[i].DataPtr()))
            m_faces[i]->m_index = next++;
}

bool QEL_Mesh::getIndexedForm(QEL_MeshIndexedForm& form)
{
    const std::size_t vertexCount = getVertexCount(false);
    const std::size_t border = getBorderEdgeCount();
    const std::size_t halfEdges = getHalfEdgeCount(false);
    // A border half-edge is an edge by itself and the others share one in pairs. Two triangles
    // with a common side have 6 half-edges, 4 of them border: 4 + 2 / 2 = 5 edges.
    const std::size_t edgeCount = border + (halfEdges - border) / 2;
    const std::size_t faceCount = getFaceCount(false);
    const std::size_t limit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    // The form counts in 32-bit signed integers; a larger mesh is refused before the form is
    // touched.
    if (vertexCount > limit || halfEdges > limit || faceCount > limit)
        return false;
    prepareExport();
    form.setVertexCount(static_cast<int>(vertexCount));
    form.setEdgeCount(static_cast<int>(edgeCount));
    form.setFaceCount(static_cast<int>(faceCount));

    for (std::size_t i = 0; i < m_vertices.size(); ++i) {
        const QEL_MeshVertex* v = m_vertices[i].DataPtr();
        if (isUsed(v) && v->m_index < vertexCount)
            form.vertices[v->m_index] = v->m_position;
    }

    // Edge number of each used half-edge that defined one, by export number.
    std::vector<std::int32_t> edgeOf(halfEdges, -1);
    // Edge numbers start at 1 so that the sign can carry the direction. Edge 3 is stored in
    // edges[2]; the face that defined it records 3, and the face across it records -3.
    std::int32_t nextEdge = 1;
    for (std::size_t i = 0; i < m_faces.size(); ++i) {
        QEL_MeshFace* f = m_faces[i].DataPtr();
        if (!isUsed(f) || f->m_index >= faceCount)
            continue;
        QEL_FaceByEdgeIndex& record = form.faces[f->m_index];
        const std::size_t n = storedVertexCount(f);
        record.setEdgeCount(static_cast<int>(n));
        QEL_MeshVertex* s = getStartVertex(f->m_first);
        std::size_t place = 0;
        forEachOfCycle(f->m_first, [&](QEL_MeshHalfEdge* h) {
            QEL_MeshVertex* t = h->m_end;
            std::int32_t reference = 0;
            const QEL_MeshHalfEdge* o = h->m_opposite;
            if (o && o->m_index < halfEdges && edgeOf[o->m_index] != -1) {
                reference = -edgeOf[o->m_index];
            } else if (static_cast<std::size_t>(nextEdge) <= edgeCount && s && h->m_index < halfEdges) {
                QEL_EdgeByVertexIndex& edge = form.edges[nextEdge - 1];
                edge.firstVertex = static_cast<std::int32_t>(s->m_index);
                edge.secondVertex = static_cast<std::int32_t>(t->m_index);
                edgeOf[h->m_index] = nextEdge;
                reference = nextEdge++;
            }
            // Keeps a cycle longer than the stored count from writing past the record.
            if (place < n)
                record.edges[place] = reference;
            ++place;
            s = t;
        });
    }
    return true;
}
