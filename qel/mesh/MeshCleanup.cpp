#include "qel/mesh/Mesh.h"

#include "qel/mesh/detail/MeshNumbers.h"

namespace {

// Removes the entries the predicate selects, keeping the order of the others, in one pass.
// Returns how many went; each removed entry held its item's only reference.
template <class List, class Unused>
std::size_t removeUnused(List& list, Unused unused)
{
    const std::size_t n = list.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (unused(list[i].DataPtr()))
            continue;
        if (kept != i)
            list[kept] = list[i];
        ++kept;
    }
    while (list.size() > kept)
        list.RemoveEnd();
    return n - kept;
}

} // namespace

bool QEL_Mesh::unuseFace(const QEL_MeshFaceHandle& h)
{
    return checkFaceHandle(h) && unuseFace(h.m_item);
}

bool QEL_Mesh::unuseFace(QEL_MeshFace* f, const QEL_MeshVertex* const* fresh, std::size_t freshCount)
{
    if (!f)
        return false;
    if (!isUsed(f))
        return true;
    QEL_MeshHalfEdge* const first = f->m_first;
    const std::size_t limit = walkLimit();

    // Every vertex whose outgoing half-edge lies in f moves on to a neighbouring face. A vertex
    // with border on both sides here may still belong to another fan of faces (a pinch): one
    // pass over the half-edges finds those for the whole face.
    auto inF = [f](const QEL_MeshVertex* v) { return v->m_outgoing && v->m_outgoing->m_face == f; };
    bool orphans = false;
    bool pinches = false;
    auto isFresh = [&](const QEL_MeshVertex* v) {
        for (std::size_t k = 0; k < freshCount; ++k)
            if (fresh[k] == v)
                return true;
        return false;
    };
    QEL_MeshHalfEdge* p = getPreviousHalfEdge(first);
    QEL_MeshHalfEdge* x = first;
    for (std::size_t step = 0; x && p && step < limit; ++step) {
        QEL_MeshVertex* v = p->m_end;
        if (v->m_outgoing == x) {
            if (x->m_opposite)
                v->m_outgoing = x->m_opposite->m_next;
            else if (p->m_opposite)
                v->m_outgoing = p->m_opposite;
            else {
                orphans = true;
                pinches = pinches || !isFresh(v);
            }
        }
        p = x;
        x = x->m_next;
        if (x == first)
            break;
    }
    if (orphans) {
        // A half-edge of another used face that arrives at the vertex: its next leaves it.
        for (std::size_t i = 0; pinches && i < m_halfEdges.size(); ++i) {
            QEL_MeshHalfEdge* e = m_halfEdges[i].DataPtr();
            if (e->m_face && e->m_face != f && e->m_next && e->m_end && inF(e->m_end))
                e->m_end->m_outgoing = e->m_next;
        }
        forEachOfCycle(first, [&](QEL_MeshHalfEdge* h) {
            if (inF(h->m_end)) {
                h->m_end->m_outgoing = nullptr;
                qel_detail::meshCountUp(m_unusedVertexCount);
            }
        });
    }

    // Unlink the half-edges: their partners move to the border.
    forEachOfCycle(first, [&](QEL_MeshHalfEdge* h) {
        if (QEL_MeshHalfEdge* o = h->m_opposite) {
            o->m_opposite = nullptr;
            h->m_opposite = nullptr;
            qel_detail::meshCountUp(m_borderHalfEdgeCount);
        } else {
            qel_detail::meshCountDown(m_borderHalfEdgeCount);
        }
        h->m_face = nullptr;
        qel_detail::meshCountUp(m_unusedHalfEdgeCount);
    });

    if (f->m_vertexCount == 3)
        qel_detail::meshCountDown(m_triangleCount);
    else if (f->m_vertexCount == 4)
        qel_detail::meshCountDown(m_quadCount);
    qel_detail::meshCountUp(m_unusedFaceCount);
    f->m_vertexCount = 0;
    f->m_first = nullptr;
    return true;
}

bool QEL_Mesh::removeFace(const QEL_MeshFaceHandle& h)
{
    const bool done = unuseFace(h);
    if (done)
        clearUnused();
    return done;
}

void QEL_Mesh::clearAll()
{
    m_vertices.RemoveAll(true);
    m_faces.RemoveAll(true);
    m_halfEdges.RemoveAll(true);
    qel_detail::nextMeshStamp(m_vertexStamp);
    qel_detail::nextMeshStamp(m_edgeStamp);
    qel_detail::nextMeshStamp(m_faceStamp);
    m_unusedVertexCount = 0;
    m_borderHalfEdgeCount = 0;
    m_unusedHalfEdgeCount = 0;
    m_triangleCount = 0;
    m_quadCount = 0;
    m_unusedFaceCount = 0;
}

std::size_t QEL_Mesh::clearUnusedVertices()
{
    const std::size_t removed = removeUnused(m_vertices, [](const QEL_MeshVertex* v) { return !v->m_outgoing; });
    m_unusedVertexCount = 0;
    if (removed > 0)
        qel_detail::nextMeshStamp(m_vertexStamp);
    return removed;
}

std::size_t QEL_Mesh::clearUnusedEdges()
{
    const std::size_t removed = removeUnused(m_halfEdges, [](const QEL_MeshHalfEdge* h) { return !h->m_face; });
    m_unusedHalfEdgeCount = 0;
    if (removed > 0)
        qel_detail::nextMeshStamp(m_edgeStamp);
    return removed;
}

std::size_t QEL_Mesh::clearUnusedFaces()
{
    const std::size_t removed = removeUnused(m_faces, [](const QEL_MeshFace* f) { return !f->m_first; });
    m_unusedFaceCount = 0;
    if (removed > 0)
        qel_detail::nextMeshStamp(m_faceStamp);
    return removed;
}

void QEL_Mesh::clearUnused()
{
    clearUnusedVertices();
    clearUnusedEdges();
    clearUnusedFaces();
}
