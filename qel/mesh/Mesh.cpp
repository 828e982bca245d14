/*
 * Holds the mesh's geometry queries, handle checks and category counts, all working on the three
 * item lists. A handle passes only while its stamp, mesh and item agree, and the used tests look
 * into the item after that check has passed. Counts are cached per kind: a getter rescans the
 * kind's list only when one of its counters holds kMeshStale, and otherwise returns the stored
 * value. Faces cache their vertex count in the same way, and the face scan builds on it.
 */
#include "qel/mesh/Mesh.h"

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/mesh/detail/MeshNumbers.h"

using qel_detail::kMeshStale;

QEL_IMPLEMENT_CLASS(QEL_Mesh)

const std::size_t QEL_Mesh::DEFAULT_INITIAL_VERTEXLIST_SIZE = 256;
const std::size_t QEL_Mesh::DEFAULT_INITIAL_FACELIST_SIZE = 128;
const std::size_t QEL_Mesh::DEFAULT_INITIAL_HALFEDGELIST_SIZE = 1536;

QEL_Mesh::QEL_Mesh()
    : m_vertices(DEFAULT_INITIAL_VERTEXLIST_SIZE), m_faces(DEFAULT_INITIAL_FACELIST_SIZE),
      m_halfEdges(DEFAULT_INITIAL_HALFEDGELIST_SIZE)
{
}

// The members go in reverse order: half-edges, faces, then vertices.
QEL_Mesh::~QEL_Mesh() = default;

// Geometry.

bool QEL_Mesh::isValid() const
{
    return m_vertices.size() > 0;
}

QEL_Geometry_ptr QEL_Mesh::clone() const
{
    return QEL_Geometry_ptr();
}

bool QEL_Mesh::getBoundingBox(QEL_BoundingBox3d& box) const
{
    // Without the reset, whatever the caller's box held before would stay part of the result.
    box.reset();
    // The test runs before the decrement, so the unsigned index never wraps inside the body: size
    // 3 visits 2, 1, 0, and an empty list is skipped.
    for (std::size_t i = m_vertices.size(); i-- > 0;) {
        const QEL_3fPoint& p = m_vertices[i]->m_position;
        box.expandBy(QEL_3dPoint(p.X(), p.Y(), p.Z()));
    }
    return box.isValid();
}

bool QEL_Mesh::transform(QEL_Transformation3d const& trafo)
{
    // Works in double and rounds back to float at each call, so rounding adds up over repeated
    // transforms. No stamp or counter changes, so handles stay usable.
    for (std::size_t i = m_vertices.size(); i-- > 0;) {
        QEL_3fPoint& p = m_vertices[i]->m_position;
        QEL_3dPoint q(p.X(), p.Y(), p.Z());
        trafo.applyTrafo(q);
        p = QEL_3fPoint(qel_detail::nearestFloat(q.X()), qel_detail::nearestFloat(q.Y()),
                        qel_detail::nearestFloat(q.Z()));
    }
    return true;
}

// Handle rules.

bool QEL_Mesh::checkVertexHandle(const QEL_MeshVertexHandle& h) const
{
    // The item is compared with null but not dereferenced, so a handle left over from before a
    // clean-up is turned down without touching its item.
    return h.m_stamp == m_vertexStamp && h.m_mesh == this && h.m_item != nullptr;
}

bool QEL_Mesh::checkEdgeHandle(const QEL_MeshEdgeHandle& h) const
{
    return h.m_stamp == m_edgeStamp && h.m_mesh == this && h.m_item != nullptr;
}

bool QEL_Mesh::checkFaceHandle(const QEL_MeshFaceHandle& h) const
{
    return h.m_stamp == m_faceStamp && h.m_mesh == this && h.m_item != nullptr;
}

bool QEL_Mesh::isUsedVertexHandle(const QEL_MeshVertexHandle& h) const
{
    // The order matters: isUsed reads the item, which is allowed only once the stamp has matched.
    return checkVertexHandle(h) && isUsed(h.m_item);
}

bool QEL_Mesh::isUsedEdgeHandle(const QEL_MeshEdgeHandle& h) const
{
    return checkEdgeHandle(h) && isUsed(h.m_item);
}

bool QEL_Mesh::isUsedFaceHandle(const QEL_MeshFaceHandle& h) const
{
    return checkFaceHandle(h) && isUsed(h.m_item);
}

QEL_MeshVertexHandle QEL_Mesh::makeVertexHandle(QEL_MeshVertex* v) const
{
    return QEL_MeshVertexHandle(v, m_vertexStamp, this);
}

QEL_MeshEdgeHandle QEL_Mesh::makeEdgeHandle(QEL_MeshHalfEdge* e) const
{
    return QEL_MeshEdgeHandle(e, m_edgeStamp, this);
}

QEL_MeshFaceHandle QEL_Mesh::makeFaceHandle(QEL_MeshFace* f) const
{
    return QEL_MeshFaceHandle(f, m_faceStamp, this);
}

// Categories.

bool QEL_Mesh::isUsed(const QEL_MeshVertex* v)
{
    return v && v->m_outgoing;
}

bool QEL_Mesh::isUsed(const QEL_MeshHalfEdge* h)
{
    // The opposite is not asked for, since a border half-edge is in use without one.
    return h && h->m_face && h->m_end && h->m_next;
}

bool QEL_Mesh::isUsed(const QEL_MeshFace* f)
{
    return f && f->m_first;
}

std::size_t QEL_Mesh::countVerticesOfFace(const QEL_MeshFace* f) const
{
    if (!isUsed(f))
        return 0;
    // Each half-edge has one end vertex, so counting the cycle's half-edges counts its vertices.
    std::size_t n = 0;
    forEachOfCycle(f->m_first, [&](QEL_MeshHalfEdge*) { ++n; });
    return n;
}

std::size_t QEL_Mesh::storedVertexCount(QEL_MeshFace* f) const
{
    // Writes the cache although the method is const. An edit that changes a cycle must update this
    // field or set it to kMeshStale, or the old count keeps being returned.
    if (f->m_vertexCount == kMeshStale)
        f->m_vertexCount = countVerticesOfFace(f);
    return f->m_vertexCount;
}

// Counters.

void QEL_Mesh::countVertexCategories()
{
    m_unusedVertexCount = 0;
    for (std::size_t i = 0; i < m_vertices.size(); ++i)
        if (!m_vertices[i]->m_outgoing)
            ++m_unusedVertexCount;
}

void QEL_Mesh::countHalfEdgeCategories()
{
    m_borderHalfEdgeCount = 0;
    m_unusedHalfEdgeCount = 0;
    for (std::size_t i = 0; i < m_halfEdges.size(); ++i) {
        const QEL_MeshHalfEdge* h = m_halfEdges[i].DataPtr();
        // The face link is tested first, so a half-edge lands in at most one counter. Two
        // triangles sharing one paired edge have 6 half-edges: 4 border, 0 unused.
        if (!h->m_face)
            ++m_unusedHalfEdgeCount;
        else if (!h->m_opposite)
            ++m_borderHalfEdgeCount;
    }
}

void QEL_Mesh::countFaceCategories()
{
    m_triangleCount = 0;
    m_quadCount = 0;
    m_unusedFaceCount = 0;
    for (std::size_t i = m_faces.size(); i-- > 0;) {
        switch (storedVertexCount(m_faces[i].DataPtr())) {
        case 0: ++m_unusedFaceCount; break;
        case 3: ++m_triangleCount; break;
        case 4: ++m_quadCount; break;
        // Larger polygons have no counter of their own. Faces with 3, 3, 4, 6 and 0 vertices give
        // 2 triangles, 1 quad and 1 unused.
        default: break;
        }
    }
}

namespace {
bool staleVertices(std::size_t unused) { return unused == kMeshStale; }
// One scan refreshes every counter of a kind, so a single stale one is enough to ask for it.
bool staleHalfEdges(std::size_t border, std::size_t unused) { return border == kMeshStale || unused == kMeshStale; }
bool staleFaces(std::size_t a, std::size_t b, std::size_t c)
{
    return a == kMeshStale || b == kMeshStale || c == kMeshStale;
}
} // namespace

std::size_t QEL_Mesh::getUnusedVertexCount()
{
    if (staleVertices(m_unusedVertexCount))
        countVertexCategories();
    return m_unusedVertexCount;
}

std::size_t QEL_Mesh::getVertexCount(bool withUnused)
{
    // Fetched even when withUnused is set, so either form may trigger the scan.
    const std::size_t unused = getUnusedVertexCount();
    return withUnused ? m_vertices.size() : m_vertices.size() - unused;
}

std::size_t QEL_Mesh::getBorderEdgeCount()
{
    if (staleHalfEdges(m_borderHalfEdgeCount, m_unusedHalfEdgeCount))
        countHalfEdgeCategories();
    return m_borderHalfEdgeCount;
}

std::size_t QEL_Mesh::getUnusedHalfEdgeCount()
{
    if (staleHalfEdges(m_borderHalfEdgeCount, m_unusedHalfEdgeCount))
        countHalfEdgeCategories();
    return m_unusedHalfEdgeCount;
}

std::size_t QEL_Mesh::getHalfEdgeCount(bool withUnused)
{
    const std::size_t unused = getUnusedHalfEdgeCount();
    return withUnused ? m_halfEdges.size() : m_halfEdges.size() - unused;
}

std::size_t QEL_Mesh::getTriangleCount()
{
    if (staleFaces(m_triangleCount, m_quadCount, m_unusedFaceCount))
        countFaceCategories();
    return m_triangleCount;
}

std::size_t QEL_Mesh::getQuadCount()
{
    if (staleFaces(m_triangleCount, m_quadCount, m_unusedFaceCount))
        countFaceCategories();
    return m_quadCount;
}

std::size_t QEL_Mesh::getUnusedFaceCount()
{
    if (staleFaces(m_triangleCount, m_quadCount, m_unusedFaceCount))
        countFaceCategories();
    return m_unusedFaceCount;
}

std::size_t QEL_Mesh::getFaceCount(bool withUnused)
{
    const std::size_t unused = getUnusedFaceCount();
    // Subtracts from the list size because triangles plus quads would miss faces with more than
    // four vertices.
    return withUnused ? m_faces.size() : m_faces.size() - unused;
}
