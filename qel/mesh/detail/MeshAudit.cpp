/*
 * Reads the private links and counters of a mesh directly and tests them against each other. check
 * first collects the addresses of the live items, then walks faces, half-edges and vertices in
 * that order, and returns at the first broken link. Only when the links hold does it compare
 * cached, the counters as stored, with recount, the same numbers derived from the items. The
 * remaining functions open up single internals, namely stamps, the item behind a handle and the
 * edge split, so a caller outside the mesh can drive and observe them.
 */
#include "qel/mesh/detail/MeshAudit.h"

#include "qel/mesh/Mesh.h"

#include <unordered_set>

namespace qel_detail {

bool MeshAudit::Counts::operator==(const Counts& o) const
{
    // In check the last three comparisons cannot fail, because cached and recount both take the
    // list sizes from the same mesh. A mismatch there comes from one of the six counters.
    return unusedVertices == o.unusedVertices && borderHalfEdges == o.borderHalfEdges &&
           unusedHalfEdges == o.unusedHalfEdges && triangles == o.triangles && quads == o.quads &&
           unusedFaces == o.unusedFaces && vertices == o.vertices && halfEdges == o.halfEdges && faces == o.faces;
}

MeshAudit::Counts MeshAudit::cached(const QEL_Mesh& mesh)
{
    // The fields are copied as stored and nothing is refreshed on the way, so a counter that has
    // drifted from the items shows up in the comparison with recount.
    Counts c;
    c.unusedVertices = mesh.m_unusedVertexCount;
    c.borderHalfEdges = mesh.m_borderHalfEdgeCount;
    c.unusedHalfEdges = mesh.m_unusedHalfEdgeCount;
    c.triangles = mesh.m_triangleCount;
    c.quads = mesh.m_quadCount;
    c.unusedFaces = mesh.m_unusedFaceCount;
    c.vertices = mesh.m_vertices.size();
    c.halfEdges = mesh.m_halfEdges.size();
    c.faces = mesh.m_faces.size();
    return c;
}

MeshAudit::Counts MeshAudit::recount(const QEL_Mesh& mesh)
{
    Counts c;
    c.vertices = mesh.m_vertices.size();
    c.halfEdges = mesh.m_halfEdges.size();
    c.faces = mesh.m_faces.size();
    // The states are read from the links alone: a vertex is in use while it has an outgoing
    // half-edge, a half-edge while it names a face.
    for (std::size_t i = 0; i < c.vertices; ++i)
        if (!mesh.m_vertices[i]->m_outgoing)
            ++c.unusedVertices;
    for (std::size_t i = 0; i < c.halfEdges; ++i) {
        const QEL_MeshHalfEdge* h = mesh.m_halfEdges[i].DataPtr();
        // The face is tested first, so a half-edge without a face counts as unused and not also as
        // border, although it has no opposite either.
        if (!h->m_face)
            ++c.unusedHalfEdges;
        else if (!h->m_opposite)
            ++c.borderHalfEdges;
    }
    for (std::size_t i = 0; i < c.faces; ++i) {
        // A face with five or more vertices enters no counter, so triangles, quads and unused
        // faces may add up to less than the number of faces.
        const std::size_t n = mesh.countVerticesOfFace(mesh.m_faces[i].DataPtr());
        if (n == 0)
            ++c.unusedFaces;
        else if (n == 3)
            ++c.triangles;
        else if (n == 4)
            ++c.quads;
    }
    return c;
}

void MeshAudit::stamps(const QEL_Mesh& mesh, int& vertex, int& edge, int& face)
{
    vertex = mesh.m_vertexStamp;
    edge = mesh.m_edgeStamp;
    face = mesh.m_faceStamp;
}

const QEL_MeshVertex* MeshAudit::vertexOf(const QEL_MeshVertexHandle& h)
{
    // No checkVertexHandle here, unlike in splitEdge: the pointer is handed out for handles the
    // mesh would refuse too.
    return h.m_item;
}

const QEL_MeshFace* MeshAudit::faceOf(const QEL_MeshFaceHandle& h)
{
    return h.m_item;
}

bool MeshAudit::splitEdge(QEL_Mesh& mesh, const QEL_MeshEdgeHandle& h, const QEL_MeshVertexHandle& v,
                          bool triangulateOwn, bool triangulateOpposite)
{
    // subdivideHalfEdge takes the bare items behind the handles, so both handles must pass the
    // mesh's own checks before they are unwrapped.
    if (!mesh.checkEdgeHandle(h) || !mesh.checkVertexHandle(v))
        return false;
    return mesh.subdivideHalfEdge(h.m_item, v.m_item, triangulateOwn, triangulateOpposite);
}

std::string MeshAudit::check(const QEL_Mesh& mesh)
{
    // Sets of plain addresses let a link be tested for membership without following it. A pointer
    // to an item that is no longer in the lists is thereby caught before it is dereferenced.
    std::unordered_set<const void*> vertices, halfEdges, faces;
    for (std::size_t i = 0; i < mesh.m_vertices.size(); ++i)
        vertices.insert(mesh.m_vertices[i].DataPtr());
    for (std::size_t i = 0; i < mesh.m_halfEdges.size(); ++i)
        halfEdges.insert(mesh.m_halfEdges[i].DataPtr());
    for (std::size_t i = 0; i < mesh.m_faces.size(); ++i)
        faces.insert(mesh.m_faces[i].DataPtr());

    // 1: a used face is one cycle of its own half-edges, as long as its vertex count.
    for (std::size_t i = 0; i < mesh.m_faces.size(); ++i) {
        const QEL_MeshFace* f = mesh.m_faces[i].DataPtr();
        if (!f->m_first) {
            if (f->m_vertexCount != 0)
                return "unused face with a vertex count";
            continue;
        }
        std::size_t n = 0;
        const QEL_MeshHalfEdge* h = f->m_first;
        do {
            // Membership has to come before the reads of m_face, m_end and m_next below, which
            // would otherwise go through an unverified pointer.
            if (!halfEdges.count(h))
                return "face cycle leaves the half-edge list";
            if (h->m_face != f)
                return "half-edge of a cycle names another face";
            if (!h->m_end || !vertices.count(h->m_end))
                return "half-edge of a used face without a live end vertex";
            h = h->m_next;
            // A walk may enter a loop that misses m_first, as in first, a, b, a, b. No proper
            // cycle is longer than the half-edge list, so passing that length ends the walk.
            if (++n > mesh.m_halfEdges.size())
                return "face cycle does not close";
        } while (h && h != f->m_first);
        if (!h)
            return "face cycle broken";
        if (n != f->m_vertexCount)
            return "face vertex count differs from its cycle";
    }
    // 2 and 4: opposites pair both ways across faces; unused half-edges have none.
    for (std::size_t i = 0; i < mesh.m_halfEdges.size(); ++i) {
        const QEL_MeshHalfEdge* h = mesh.m_halfEdges[i].DataPtr();
        if (!h->m_face) {
            if (h->m_opposite)
                return "unused half-edge with an opposite";
            continue;
        }
        // The order of the two tests matters: m_first is read only once the face is known to be in
        // the list.
        if (!faces.count(h->m_face) || !h->m_face->m_first)
            return "used half-edge of an unused or foreign face";
        const QEL_MeshHalfEdge* o = h->m_opposite;
        if (!o)
            continue;
        if (!halfEdges.count(o) || o->m_opposite != h)
            return "opposites do not pair";
        if (o->m_face == h->m_face || !o->m_face)
            return "opposite in the same face or unused";
        if (mesh.getStartVertex(o) != h->m_end || o->m_end != mesh.getStartVertex(h))
            return "opposite does not run the other way";
    }
    // 3: a used vertex leaves by a half-edge of a used face.
    for (std::size_t i = 0; i < mesh.m_vertices.size(); ++i) {
        const QEL_MeshVertex* v = mesh.m_vertices[i].DataPtr();
        const QEL_MeshHalfEdge* s = v->m_outgoing;
        if (!s)
            continue;
        if (!halfEdges.count(s) || !s->m_face || !s->m_face->m_first)
            return "outgoing half-edge unused";
        if (mesh.getStartVertex(s) != v)
            return "outgoing half-edge starts elsewhere";
    }
    // No used face may hold a vertex that counts as unused.
    for (std::size_t i = 0; i < mesh.m_halfEdges.size(); ++i) {
        // The vertex pass skips vertices without an outgoing half-edge, so it cannot see one that
        // a face still uses. Coming from the half-edges finds it.
        const QEL_MeshHalfEdge* h = mesh.m_halfEdges[i].DataPtr();
        if (h->m_face && !h->m_end->m_outgoing)
            return "used face holds an unused vertex";
    }
    // Compared last, so that a broken link is reported as such and not as the counter mismatch it
    // may also cause.
    if (!(cached(mesh) == recount(mesh)))
        return "counters differ from a recount";
    return std::string();
}

} // namespace qel_detail
