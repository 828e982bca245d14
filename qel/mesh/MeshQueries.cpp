/*
 * Answers questions about a half-edge mesh: which items neighbour a vertex, edge or face, and what
 * data a vertex carries; some methods also write that data. Methods that take a handle check it
 * first and then follow the raw links of its item. A half-edge stores only its end, so its start
 * is read from the predecessor in the face cycle. Questions about the surroundings of a vertex go
 * through one sweep that passes from face to face across opposite half-edges. Searches along the
 * links are capped by walkLimit(), so a cycle that never closes cannot hang them.
 */
#include "qel/mesh/Mesh.h"

#include "qel/mesh/detail/MeshNumbers.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Walking helpers.

QEL_MeshHalfEdge* QEL_Mesh::getPreviousHalfEdge(const QEL_MeshHalfEdge* h) const
{
    if (!h || !h->m_face || !h->m_next)
        return nullptr;
    const std::size_t count = h->m_face->m_vertexCount;
    // In a triangle the predecessor is two steps ahead, in a quad three. These links are followed
    // without null tests, so a stored count of 3 or 4 must go with a closed cycle of that length.
    if (count == 3)
        return h->m_next->m_next;
    if (count == 4)
        return h->m_next->m_next->m_next;
    // Larger faces, and faces whose count is still to be taken, are walked until the half-edge
    // before h turns up.
    QEL_MeshHalfEdge* p = h->m_next;
    const std::size_t limit = walkLimit();
    for (std::size_t step = 0; p && step < limit; ++step, p = p->m_next)
        if (p->m_next == h)
            return p;
    return nullptr;
}

QEL_MeshVertex* QEL_Mesh::getStartVertex(const QEL_MeshHalfEdge* h) const
{
    const QEL_MeshHalfEdge* p = getPreviousHalfEdge(h);
    return p ? p->m_end : nullptr;
}

// h may be any half-edge of the face, since the walk goes round once and stops on returning to h.
bool QEL_Mesh::isVertexOfFace(const QEL_MeshHalfEdge* h, const QEL_MeshVertex* v) const
{
    if (!h || !v)
        return false;
    const QEL_MeshHalfEdge* x = h;
    const std::size_t limit = walkLimit();
    for (std::size_t step = 0; x && step < limit; ++step) {
        if (x->m_end == v)
            return true;
        x = x->m_next;
        if (x == h)
            break;
    }
    return false;
}

// Sweeps around a vertex: forward through the opposites of the outgoing half-edges; when that
// stops at a border, backward from the predecessor of the first one over the incoming ones.
template <class Outgoing, class Incoming>
void QEL_Mesh::sweep(const QEL_MeshVertex* v, Outgoing&& outgoing, Incoming&& incoming) const
{
    QEL_MeshHalfEdge* const s = v->m_outgoing;
    if (!s)
        return;
    const std::size_t limit = walkLimit();
    QEL_MeshHalfEdge* x = s;
    for (std::size_t step = 0; step < limit; ++step) {
        outgoing(x);
        if (!x->m_opposite)
            break;
        // The opposite of x ends at v, so its next starts at v again, one face further on. Coming
        // back to s means the fan is closed and no backward pass is needed.
        x = x->m_opposite->m_next;
        if (!x || x == s)
            return;
    }
    // The predecessor of s ends at v. For a vertex of one lone triangle, outgoing gets s and
    // incoming gets this predecessor, so two edges are met.
    QEL_MeshHalfEdge* p = getPreviousHalfEdge(s);
    for (std::size_t step = 0; p && step < limit; ++step) {
        incoming(p);
        if (!p->m_opposite)
            return;
        p = getPreviousHalfEdge(p->m_opposite);
        if (p && p->m_next == s)
            return;
    }
}

template <class Visit>
void QEL_Mesh::sweepEdges(const QEL_MeshVertex* v, Visit&& visit) const
{
    sweep(v, visit, visit);
}

// A face that holds v at two corners is met once per corner; it is visited at the first.
template <class Visit>
void QEL_Mesh::sweepFaces(const QEL_MeshVertex* v, Visit&& visit) const
{
    std::vector<const QEL_MeshFace*> met;
    auto once = [&](QEL_MeshFace* f) {
        if (std::find(met.begin(), met.end(), f) != met.end())
            return;
        met.push_back(f);
        visit(f);
    };
    sweep(
        v, [&](QEL_MeshHalfEdge* x) { once(x->m_face); },
        [&](QEL_MeshHalfEdge* p) {
            // The face of p itself was met before p, so only the face across p can be new; at a
            // border there is none.
            if (p->m_opposite)
                once(p->m_opposite->m_face);
        });
}

// Handles and vertex data.

bool QEL_Mesh::getVertexHandle(std::size_t position, QEL_MeshVertexHandle& handle) const
{
    const bool inside = position < m_vertices.size();
    // A position past the end also overwrites the handle, with one made from no item, so the old
    // handle does not survive a failed call.
    handle = makeVertexHandle(inside ? m_vertices[position].DataPtr() : nullptr);
    return inside;
}

bool QEL_Mesh::getFaceHandle(std::size_t position, QEL_MeshFaceHandle& handle) const
{
    const bool inside = position < m_faces.size();
    handle = makeFaceHandle(inside ? m_faces[position].DataPtr() : nullptr);
    return inside;
}

std::size_t QEL_Mesh::getVertexIndex(const QEL_MeshVertexHandle& h) const
{
    if (!h.m_item || h.m_mesh != this)
        return qel_detail::kMeshStale;
    // A linear search over the list, so looking up every vertex this way takes quadratic time.
    for (std::size_t i = 0; i < m_vertices.size(); ++i)
        if (m_vertices[i].DataPtr() == h.m_item)
            return i;
    return qel_detail::kMeshStale;
}

bool QEL_Mesh::getVertexLocation(const QEL_MeshVertexHandle& h, QEL_3fPoint& location) const
{
    if (!checkVertexHandle(h))
        return false;
    location = h.m_item->m_position;
    return true;
}

bool QEL_Mesh::setVertexLocation(const QEL_MeshVertexHandle& h, const QEL_3dPoint& location)
{
    if (!checkVertexHandle(h))
        return false;
    // The unset value and anything beyond the float range round to infinity.
    const QEL_3fPoint p(qel_detail::nearestFloat(location.X()), qel_detail::nearestFloat(location.Y()),
                        qel_detail::nearestFloat(location.Z()));
    // Checked before the write, so a refused location leaves the old position. For example, 1e39
    // lies above the float maximum of about 3.4e38 and is refused.
    if (!std::isfinite(p.X()) || !std::isfinite(p.Y()) || !std::isfinite(p.Z()))
        return false;
    h.m_item->m_position = p;
    return true;
}

bool QEL_Mesh::hasSurfaceParameter(const QEL_MeshVertexHandle& h) const
{
    return checkVertexHandle(h) && h.m_item->m_parameter;
}

bool QEL_Mesh::hasVertexNormal(const QEL_MeshVertexHandle& h) const
{
    return checkVertexHandle(h) && h.m_item->m_normal;
}

bool QEL_Mesh::getSurfaceParameter(const QEL_MeshVertexHandle& h, QEL_2dPoint& parameter) const
{
    if (!hasSurfaceParameter(h))
        return false;
    parameter = *h.m_item->m_parameter;
    return true;
}

bool QEL_Mesh::getVertexNormal(const QEL_MeshVertexHandle& h, QEL_3dVector& normal) const
{
    if (!hasVertexNormal(h))
        return false;
    normal = *h.m_item->m_normal;
    return true;
}

namespace {
template <class T>
void storeBlock(T*& block, const T& value)
{
    // An existing block is overwritten in place, so only the first store allocates.
    if (block)
        *block = value;
    else
        block = new T(value);
}

template <class T>
bool freeBlock(T*& block)
{
    if (!block)
        return false;
    delete block;
    // The null pointer records that nothing is stored and keeps the vertex destructor from freeing
    // the block again.
    block = nullptr;
    return true;
}
} // namespace

bool QEL_Mesh::setSurfaceParameter(const QEL_MeshVertexHandle& h, const QEL_2dPoint& parameter)
{
    if (!checkVertexHandle(h))
        return false;
    storeBlock(h.m_item->m_parameter, parameter);
    return true;
}

bool QEL_Mesh::setVertexNormal(const QEL_MeshVertexHandle& h, const QEL_3dVector& normal)
{
    if (!checkVertexHandle(h))
        return false;
    storeBlock(h.m_item->m_normal, normal);
    return true;
}

// True means that the handle passed its check, even when there was no parameter to remove.
bool QEL_Mesh::removeSurfaceParameter(const QEL_MeshVertexHandle& h)
{
    if (!checkVertexHandle(h))
        return false;
    freeBlock(h.m_item->m_parameter);
    return true;
}

bool QEL_Mesh::removeVertexNormal(const QEL_MeshVertexHandle& h)
{
    if (!checkVertexHandle(h))
        return false;
    freeBlock(h.m_item->m_normal);
    return true;
}

std::size_t QEL_Mesh::removeAllSurfaceParameter()
{
    std::size_t freed = 0;
    for (std::size_t i = m_vertices.size(); i-- > 0;)
        freed += freeBlock(m_vertices[i]->m_parameter) ? 1 : 0;
    return freed;
}

std::size_t QEL_Mesh::removeAllVertexNormals()
{
    std::size_t freed = 0;
    for (std::size_t i = m_vertices.size(); i-- > 0;)
        freed += freeBlock(m_vertices[i]->m_normal) ? 1 : 0;
    return freed;
}

// Adjacency.

bool QEL_Mesh::getAdjacentVertices(const QEL_MeshEdgeHandle& h, ListOfQEL_MeshVertexHandle& vertices) const
{
    if (!checkEdgeHandle(h))
        return false;
    // From here on the list is replaced: an unused edge gives true and an empty list, while a
    // failed handle check leaves the list as it was.
    vertices.RemoveAll(true);
    QEL_MeshHalfEdge* e = h.m_item;
    if (!isUsed(e))
        return true;
    vertices.Append(makeVertexHandle(e->m_end));
    if (QEL_MeshVertex* start = getStartVertex(e))
        vertices.Append(makeVertexHandle(start));
    return true;
}

bool QEL_Mesh::getAdjacentVertices(const QEL_MeshFaceHandle& h, ListOfQEL_MeshVertexHandle& vertices) const
{
    if (!checkFaceHandle(h))
        return false;
    vertices.RemoveAll(true);
    QEL_MeshFace* f = h.m_item;
    if (!isUsed(f))
        return true;
    // The predecessor of first ends where first starts, so that vertex opens the list. The loop
    // stops before the last half-edge, whose end is already in. Half-edges w0-w1, w1-w2, w2-w0
    // give w0, w1, w2.
    QEL_MeshHalfEdge* first = f->m_first;
    if (QEL_MeshHalfEdge* last = getPreviousHalfEdge(first))
        vertices.Append(makeVertexHandle(last->m_end));
    const std::size_t limit = walkLimit();
    std::size_t step = 0;
    for (QEL_MeshHalfEdge* x = first; x->m_next && x->m_next != first && step < limit; x = x->m_next, ++step)
        vertices.Append(makeVertexHandle(x->m_end));
    return true;
}

bool QEL_Mesh::getAdjacentEdges(const QEL_MeshFaceHandle& h, ListOfQEL_MeshEdgeHandle& edges) const
{
    if (!checkFaceHandle(h))
        return false;
    edges.RemoveAll(true);
    QEL_MeshFace* f = h.m_item;
    if (!isUsed(f))
        return true;
    forEachOfCycle(f->m_first, [&](QEL_MeshHalfEdge* x) { edges.Append(makeEdgeHandle(x)); });
    return true;
}

bool QEL_Mesh::getAdjacentEdges(const QEL_MeshVertexHandle& h, ListOfQEL_MeshEdgeHandle& edges) const
{
    if (!checkVertexHandle(h))
        return false;
    edges.RemoveAll(true);
    sweepEdges(h.m_item, [&](QEL_MeshHalfEdge* e) { edges.Append(makeEdgeHandle(e)); });
    return true;
}

bool QEL_Mesh::getAdjacentFaces(const QEL_MeshEdgeHandle& h, ListOfQEL_MeshFaceHandle& faces) const
{
    if (!checkEdgeHandle(h))
        return false;
    faces.RemoveAll(true);
    QEL_MeshHalfEdge* e = h.m_item;
    if (!isUsed(e))
        return true;
    faces.Append(makeFaceHandle(e->m_face));
    if (e->m_opposite && e->m_opposite->m_face)
        faces.Append(makeFaceHandle(e->m_opposite->m_face));
    return true;
}

bool QEL_Mesh::getAdjacentFaces(const QEL_MeshVertexHandle& h, ListOfQEL_MeshFaceHandle& faces) const
{
    if (!checkVertexHandle(h))
        return false;
    faces.RemoveAll(true);
    sweepFaces(h.m_item, [&](QEL_MeshFace* f) { faces.Append(makeFaceHandle(f)); });
    return true;
}

std::size_t QEL_Mesh::getAdjacentVertexCount(const QEL_MeshFaceHandle& h) const
{
    if (!checkFaceHandle(h) || !isUsed(h.m_item))
        return 0;
    return storedVertexCount(h.m_item);
}

std::size_t QEL_Mesh::getAdjacentEdgeCount(const QEL_MeshFaceHandle& h) const
{
    // A closed cycle has as many edges as corners, so one count answers both questions.
    return getAdjacentVertexCount(h);
}

std::size_t QEL_Mesh::getAdjacentEdgeCount(const QEL_MeshVertexHandle& h) const
{
    // A failed check gives the largest size_t, which sets it apart from an unused vertex with 0
    // edges.
    if (!checkVertexHandle(h))
        return static_cast<std::size_t>(-1);
    std::size_t n = 0;
    sweepEdges(h.m_item, [&](QEL_MeshHalfEdge*) { ++n; });
    return n;
}

std::size_t QEL_Mesh::getAdjacentFaceCount(const QEL_MeshVertexHandle& h) const
{
    if (!checkVertexHandle(h))
        return 0;
    std::size_t n = 0;
    sweepFaces(h.m_item, [&](QEL_MeshFace*) { ++n; });
    return n;
}

bool QEL_Mesh::isBorderEdge(const QEL_MeshEdgeHandle& h) const
{
    // A retired half-edge has no opposite either, so the face test is what tells a border from an
    // unused edge.
    return checkEdgeHandle(h) && h.m_item->m_face && !h.m_item->m_opposite;
}

bool QEL_Mesh::isVertexOfFace(const QEL_MeshVertexHandle& vertex, const QEL_MeshFaceHandle& face) const
{
    return isUsedVertexHandle(vertex) && isUsedFaceHandle(face) && isVertexOfFace(face.m_item->m_first, vertex.m_item);
}

bool QEL_Mesh::getNextVertexOfFace(const QEL_MeshFaceHandle& face, const QEL_MeshVertexHandle& vertex,
                                   QEL_MeshVertexHandle& next, std::size_t steps) const
{
    if (steps == 0 || !isUsedVertexHandle(vertex) || !isUsedFaceHandle(face))
        return false;
    QEL_MeshHalfEdge* const first = face.m_item->m_first;
    const std::size_t limit = walkLimit();
    QEL_MeshHalfEdge* x = first;
    std::size_t step = 0;
    // Finds the half-edge that ends at the vertex; from there each link moves one vertex on. A
    // full turn without a match means that the vertex is not on the face.
    while (x && x->m_end != vertex.m_item) {
        x = x->m_next;
        if (x == first || ++step >= limit)
            return false;
    }
    if (!x)
        return false;
    const std::size_t count = storedVertexCount(face.m_item);
    // Whole turns are dropped: in a quad, 5 steps become 1, and 4 become 0, which gives the vertex
    // itself.
    for (std::size_t k = count ? steps % count : steps; k > 0 && x; --k)
        x = x->m_next;
    if (!x)
        return false;
    next = makeVertexHandle(x->m_end);
    return true;
}

double QEL_Mesh::getMaxEdgeLength(const QEL_MeshFaceHandle& h) const
{
    // No length is negative, so callers can tell a bad or unused face from one whose corners
    // coincide, which gives 0.0.
    if (!checkFaceHandle(h) || !isUsed(h.m_item))
        return -1.0;
    double longest = 0.0;
    forEachOfCycle(h.m_item->m_first, [&](QEL_MeshHalfEdge* x) {
        // x's end is the start of x's next.
        if (!x->m_next)
            return;
        const double d = x->m_end->m_position.Dist(x->m_next->m_end->m_position);
        if (d > longest)
            longest = d;
    });
    return longest;
}
