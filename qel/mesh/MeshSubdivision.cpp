/*
 * Refines a half-edge mesh in place by putting vertices into edges and splitting faces into parts,
 * triangles or quads. The basic steps are subdivideHalfEdge, which replaces an edge by two, and
 * the subdivideFace on raw items, which cuts a face along a diagonal. Both create and list their
 * new items before they change a link, so an allocation that fails there leaves the mesh as it
 * was. Replaced items stay in their lists, cleared and counted as unused, so raw pointers to them
 * remain valid during the work.
 */
#include "qel/mesh/Mesh.h"

#include "qel/mesh/detail/MeshNumbers.h"

#include <initializer_list>
#include <vector>

namespace {

// Appends new items to a mesh list; if the list cannot take them all it is left as it was.
template <class List, class Ptr>
void appendAll(List& list, std::initializer_list<Ptr*> items)
{
    const std::size_t before = list.size();
    try {
        for (Ptr* item : items)
            list.Append(*item);
    } catch (...) {
        while (list.size() > before)
            list.RemoveEnd();
        throw;
    }
}

} // namespace

// A count of 0 stands for no face. For example, (3, 4) moves a face from the triangle counter to
// the quad counter, (4, 5) only lowers the quad counter, and (5, 0) changes neither.
void QEL_Mesh::recountFaceKind(std::size_t before, std::size_t after)
{
    if (before == 3)
        qel_detail::meshCountDown(m_triangleCount);
    else if (before == 4)
        qel_detail::meshCountDown(m_quadCount);
    if (after == 3)
        qel_detail::meshCountUp(m_triangleCount);
    else if (after == 4)
        qel_detail::meshCountUp(m_quadCount);
}

// Gives null when f is unused or v is not one of its corners. If v is a corner twice, the first
// match from the face's first half-edge wins.
QEL_MeshHalfEdge* QEL_Mesh::arrivingAt(const QEL_MeshFace* f, const QEL_MeshVertex* v) const
{
    if (!isUsed(f))
        return nullptr;
    QEL_MeshHalfEdge* found = nullptr;
    forEachOfCycle(f->m_first, [&](QEL_MeshHalfEdge* x) {
        if (!found && x->m_end == v)
            found = x;
    });
    return found;
}

// Replaces h within its face by a, from its start to v, and b, from v to its old end. The links of
// h itself are only read; the caller sets the opposites and retires h afterwards.
QEL_MeshHalfEdge* QEL_Mesh::splitInFace(QEL_MeshHalfEdge* h, QEL_MeshHalfEdge* prev, QEL_MeshVertex* v,
                                        QEL_MeshHalfEdge* a, QEL_MeshHalfEdge* b)
{
    QEL_MeshFace* f = h->m_face;
    QEL_MeshVertex* s = prev->m_end;
    const std::size_t n = storedVertexCount(f);
    a->m_end = v;
    a->m_face = f;
    a->m_next = b;
    b->m_end = h->m_end;
    b->m_face = f;
    b->m_next = h->m_next == h ? a : h->m_next;
    prev->m_next = a;
    // h is about to be retired, so neither the face nor the start vertex may keep pointing to it.
    if (f->m_first == h)
        f->m_first = a;
    if (s->m_outgoing == h)
        s->m_outgoing = a;
    f->m_vertexCount = n + 1;
    recountFaceKind(n, n + 1);
    return a;
}

// Splits the edge of h at the unused vertex v, on both sides if it has an opposite. With h from P
// to Q and o from Q to P, a is P-v, b is v-Q, c is Q-v and d is v-P, so a pairs with d and b with
// c.
bool QEL_Mesh::subdivideHalfEdge(QEL_MeshHalfEdge* h, QEL_MeshVertex* v, bool triangulateOwn,
                                 bool triangulateOpposite)
{
    if (!h || !v || !isUsed(h) || isUsed(v))
        return false;
    QEL_MeshHalfEdge* prev = getPreviousHalfEdge(h);
    if (!prev)
        return false;
    QEL_MeshHalfEdge* o = h->m_opposite;
    QEL_MeshHalfEdge* oPrev = nullptr;
    if (o) {
        oPrev = getPreviousHalfEdge(o);
        // A spike (h followed by its own opposite) has no edge to put a vertex into.
        if (!oPrev || !isUsed(o) || h->m_next == o || o->m_next == h)
            return false;
    }
    QEL_MeshFace* f = h->m_face;
    QEL_MeshFace* g = o ? o->m_face : nullptr;

    auto newHalfEdge = [] {
        QEL_MeshHalfEdge_ptr x;
        x.Create(new QEL_MeshHalfEdge());
        return x;
    };
    QEL_MeshHalfEdge_ptr a = newHalfEdge(), b = newHalfEdge(), c, d;
    if (o) {
        c = newHalfEdge();
        d = newHalfEdge();
        appendAll(m_halfEdges, {&a, &b, &c, &d});
    } else {
        appendAll(m_halfEdges, {&a, &b});
    }

    // A replaced half-edge keeps nothing.
    auto retire = [this](QEL_MeshHalfEdge* x) {
        x->m_face = nullptr;
        x->m_end = nullptr;
        x->m_next = nullptr;
        x->m_opposite = nullptr;
        qel_detail::meshCountUp(m_unusedHalfEdgeCount);
    };
    splitInFace(h, prev, v, a.DataPtr(), b.DataPtr());
    v->m_outgoing = b.DataPtr();
    qel_detail::meshCountDown(m_unusedVertexCount);
    if (o) {
        // The predecessor of o may have been h itself only for a spike, refused above.
        splitInFace(o, oPrev, v, c.DataPtr(), d.DataPtr());
        a->m_opposite = d.DataPtr();
        d->m_opposite = a.DataPtr();
        b->m_opposite = c.DataPtr();
        c->m_opposite = b.DataPtr();
        retire(o);
    } else {
        // One border half-edge has become two, so the count rises by one.
        qel_detail::meshCountUp(m_borderHalfEdgeCount);
    }
    // Must follow splitInFace, which reads the face, end and next of h.
    retire(h);

    ListOfQEL_MeshFaceHandle scratch;
    // The split gave the face one more corner, so a former triangle is now a quad, and one cut
    // from v makes two triangles of it.
    if (triangulateOwn && !subdivideFaceIntoTriangles(f, v, scratch))
        return false;
    if (g && triangulateOpposite)
        return subdivideFaceIntoTriangles(g, v, scratch);
    return true;
}

// Cuts f along the diagonal A-B. In a pentagon P0 to P4 with A = P0 and B = P2, out[0] is P0, P2,
// P3, P4 and out[1] is P2, P0, P1. subdivideFaceIntoTriangles relies on this order.
bool QEL_Mesh::subdivideFace(QEL_MeshFace* f, QEL_MeshVertex* const (&vertices)[2], QEL_MeshFace* (&out)[2])
{
    QEL_MeshVertex* A = vertices[0];
    QEL_MeshVertex* B = vertices[1];
    if (!isUsed(f) || !A || !B || A == B || storedVertexCount(f) < 4)
        return false;
    QEL_MeshHalfEdge* hA = arrivingAt(f, A);
    QEL_MeshHalfEdge* hB = arrivingAt(f, B);
    // Both on the face and not neighbours on it.
    if (!hA || !hB || hA->m_next->m_end == B || hB->m_next->m_end == A)
        return false;

    QEL_MeshFace_ptr f1, f2;
    f1.Create(new QEL_MeshFace());
    f2.Create(new QEL_MeshFace());
    QEL_MeshHalfEdge_ptr h1, h2;
    h1.Create(new QEL_MeshHalfEdge());
    h2.Create(new QEL_MeshHalfEdge());
    appendAll(m_faces, {&f1, &f2});
    // The faces are already listed, so they are taken off again if the half-edges cannot be added.
    try {
        appendAll(m_halfEdges, {&h1, &h2});
    } catch (...) {
        m_faces.RemoveEnd();
        m_faces.RemoveEnd();
        throw;
    }

    h1->m_end = B;
    // h1 and h2 take over the old next links before hA and hB are redirected, or those links would
    // be lost. The old half-edges keep their starts, so no vertex needs a new outgoing one.
    h1->m_next = hB->m_next;
    h2->m_end = A;
    h2->m_next = hA->m_next;
    hA->m_next = h1.DataPtr();
    hB->m_next = h2.DataPtr();
    h1->m_opposite = h2.DataPtr();
    h2->m_opposite = h1.DataPtr();

    const std::size_t n = storedVertexCount(f);
    recountFaceKind(n, 0);
    qel_detail::meshCountUp(m_unusedFaceCount);
    f->m_vertexCount = 0;
    f->m_first = nullptr;

    QEL_MeshFace* parts[2] = {f1.DataPtr(), f2.DataPtr()};
    QEL_MeshHalfEdge* firsts[2] = {h1.DataPtr(), h2.DataPtr()};
    for (int k = 0; k < 2; ++k) {
        std::size_t count = 0;
        forEachOfCycle(firsts[k], [&](QEL_MeshHalfEdge* x) {
            x->m_face = parts[k];
            ++count;
        });
        parts[k]->m_first = firsts[k];
        parts[k]->m_vertexCount = count;
        recountFaceKind(0, count);
        out[k] = parts[k];
    }
    qel_detail::nextMeshStamp(m_edgeStamp);
    return true;
}

bool QEL_Mesh::subdivideFace(const QEL_MeshFaceHandle& face, const QEL_MeshVertexHandle (&vertices)[2],
                             QEL_MeshFaceHandle (&out)[2])
{
    if (!checkFaceHandle(face) || !checkVertexHandle(vertices[0]) || !checkVertexHandle(vertices[1]))
        return false;
    if (!isUsed(vertices[0].m_item) || !isUsed(vertices[1].m_item))
        return false;
    QEL_MeshVertex* const v[2] = {vertices[0].m_item, vertices[1].m_item};
    QEL_MeshFace* parts[2] = {nullptr, nullptr};
    if (!subdivideFace(face.m_item, v, parts))
        return false;
    out[0] = makeFaceHandle(parts[0]);
    out[1] = makeFaceHandle(parts[1]);
    return true;
}

// Cuts a fan from v, one diagonal at a time, so n corners end as n - 2 triangles. A face that is
// already a triangle gives true and leaves the list untouched.
bool QEL_Mesh::subdivideFaceIntoTriangles(QEL_MeshFace* f, QEL_MeshVertex* v, ListOfQEL_MeshFaceHandle& faces)
{
    if (!isUsed(f) || !isUsed(v) || !arrivingAt(f, v))
        return false;
    if (storedVertexCount(f) == 3)
        return true;
    faces.RemoveAll(true);
    QEL_MeshFace* rest = f;
    for (std::size_t guard = walkLimit(); guard-- > 0;) {
        const std::size_t n = storedVertexCount(rest);
        QEL_MeshHalfEdge* p = arrivingAt(rest, v);
        if (!p)
            return false;
        // The cut goes to the second corner after v, so parts[1] is a triangle and parts[0] the
        // rest, with n - 1 corners. A pentagon P0 to P4 fanned from P0 first loses P0, P1, P2; its
        // rest then splits into P0, P2, P3 and P0, P3, P4.
        QEL_MeshVertex* const ends[2] = {v, p->m_next->m_next->m_end};
        QEL_MeshFace* parts[2] = {nullptr, nullptr};
        if (!subdivideFace(rest, ends, parts))
            return false;
        if (n == 4) {
            faces.Append(makeFaceHandle(parts[0]));
            faces.Append(makeFaceHandle(parts[1]));
            return true;
        }
        faces.Append(makeFaceHandle(parts[1]));
        rest = parts[0];
    }
    return false;
}

std::size_t QEL_Mesh::subdivideAllFacesIntoTriangles()
{
    // Taken once, so the loop does not visit the faces that splitting appends.
    const std::size_t count = m_faces.size();
    std::size_t split = 0;
    ListOfQEL_MeshFaceHandle scratch;
    for (std::size_t i = 0; i < count; ++i) {
        QEL_MeshFace* f = m_faces[i].DataPtr();
        if (!isUsed(f))
            continue;
        const std::size_t n = storedVertexCount(f);
        if (n <= 3)
            continue;
        QEL_MeshVertex* from = f->m_first->m_end;
        if (n == 4) {
            QEL_MeshHalfEdge* h = f->m_first;
            const QEL_3fPoint& v0 = getStartVertex(h)->m_position;
            const QEL_3fPoint& v1 = h->m_end->m_position;
            const QEL_3fPoint& v2 = h->m_next->m_end->m_position;
            const QEL_3fPoint& v3 = h->m_next->m_next->m_end->m_position;
            const double d1 = v1.DistSqr(v3);
            const double d2 = v2.DistSqr(v0);
            // A fan from v2 cuts v0-v2 and one from v1 cuts v1-v3, so the shorter diagonal is
            // used: d1 = 9 and d2 = 4 give v0-v2, as do equal lengths.
            from = d1 >= d2 ? h->m_next->m_end : h->m_end;
        }
        if (subdivideFaceIntoTriangles(f, from, scratch))
            ++split;
    }
    return split;
}

bool QEL_Mesh::subdivideFaceTriangular(const QEL_MeshFaceHandle& face, const QEL_MeshVertexHandle& vertex,
                                       ListOfQEL_MeshFaceHandle& faces)
{
    if (!checkFaceHandle(face) || !checkVertexHandle(vertex) || isUsed(vertex.m_item) || !isUsed(face.m_item))
        return false;
    QEL_MeshFace* f = face.m_item;
    QEL_MeshVertex* v = vertex.m_item;
    std::vector<QEL_MeshVertex*> w;
    w.reserve(storedVertexCount(f));
    QEL_MeshHalfEdge* last = getPreviousHalfEdge(f->m_first);
    if (!last)
        return false;
    // The corners are collected before unuseFace, as the cycle is needed to find them.
    w.push_back(last->m_end);
    forEachOfCycle(f->m_first, [&](QEL_MeshHalfEdge* x) {
        if (x != last)
            w.push_back(x->m_end);
    });
    faces.RemoveAll(true);
    unuseFace(f);
    const std::size_t n = w.size();
    faces.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Each triangle follows one old side in its old direction and then goes to v, so the
        // orientation is kept. A quad gives four triangles, the last one wrapping round to w[0].
        QEL_MeshVertex* const corners[3] = {w[i], w[i + 1 == n ? 0 : i + 1], v};
        QEL_MeshFace* t = addNewFace(3, corners);
        if (!t)
            return false;
        faces[i] = makeFaceHandle(t);
    }
    return true;
}

// mids[k] lies between corner k and corner k + 1, corner 0 being the start of the face's first
// half-edge. A midpoint in use must already stand on the face; a new one gets its edge split. The
// whole cycle is checked before the first split.
bool QEL_Mesh::subdivideFaceRectangular(const QEL_MeshFaceHandle& face, const QEL_MeshVertexHandle& centre,
                                        const ListOfQEL_MeshVertexHandle& mids, ListOfQEL_MeshFaceHandle& faces,
                                        bool triangulateNeighbours)
{
    if (!checkFaceHandle(face) || !checkVertexHandle(centre) || isUsed(centre.m_item) || !isUsed(face.m_item))
        return false;
    const std::size_t m = mids.size();
    std::size_t used = 0;
    for (std::size_t k = m; k-- > 0;) {
        if (!checkVertexHandle(mids[k]))
            return false;
        if (isUsed(mids[k].m_item))
            ++used;
    }
    QEL_MeshFace* f = face.m_item;
    const std::size_t n = storedVertexCount(f);
    // Used midpoints are not counted as corners of the result: a face of 5 vertices, one of them a
    // used midpoint, needs m = 4. Testing n < used first keeps the subtraction from wrapping.
    if (m < 3 || n < used || n - used != m)
        return false;
    // New midpoints are distinct from each other and from the centre.
    for (std::size_t k = 0; k < m; ++k) {
        QEL_MeshVertex* x = mids[k].m_item;
        if (isUsed(x))
            continue;
        if (x == centre.m_item)
            return false;
        for (std::size_t j = 0; j < k; ++j)
            if (mids[j].m_item == x)
                return false;
    }
    // Walk the cycle: corner k, then midpoint k when it is used, then corner k + 1. Every used
    // midpoint must stand right there; the half-edges of new midpoints are taken for the splits.
    std::vector<QEL_MeshVertex*> corners(m);
    std::vector<QEL_MeshHalfEdge*> toSplit(m, nullptr);
    QEL_MeshHalfEdge* x = f->m_first;
    QEL_MeshHalfEdge* last = getPreviousHalfEdge(x);
    if (!last)
        return false;
    QEL_MeshVertex* at = last->m_end;
    for (std::size_t k = 0; k < m; ++k) {
        corners[k] = at;
        QEL_MeshVertex* mid = mids[k].m_item;
        if (isUsed(mid)) {
            if (x->m_end != mid)
                return false;
            x = x->m_next;
        } else {
            // Neither a spike nor an edge whose other side lies in this very face.
            if (x->m_opposite && x->m_opposite->m_face == f)
                return false;
            toSplit[k] = x;
        }
        at = x->m_end;
        x = x->m_next;
        // The walk must be back at the first half-edge exactly after the last midpoint, neither
        // earlier nor later.
        if ((k + 1 < m) == (x == f->m_first))
            return false;
    }
    for (std::size_t k = 0; k < m; ++k)
        if (isUsed(mids[k].m_item) && (mids[k].m_item == corners[k] ||
                                        mids[k].m_item == corners[k + 1 == m ? 0 : k + 1]))
            return false;

    // f itself is not triangulated, because it is replaced just below. The other entries of
    // toSplit stay valid, since a split retires only its half-edge and the opposite, which the
    // walk has shown to lie outside f.
    for (std::size_t k = 0; k < m; ++k)
        if (toSplit[k] && !subdivideHalfEdge(toSplit[k], mids[k].m_item, false, triangulateNeighbours))
            return false;

    // The new midpoints belong to no other fan of faces.
    std::vector<const QEL_MeshVertex*> fresh;
    for (std::size_t k = 0; k < m; ++k)
        if (toSplit[k])
            fresh.push_back(mids[k].m_item);
    faces.RemoveAll(true);
    unuseFace(f, fresh.data(), fresh.size());
    faces.resize(m);
    for (std::size_t k = 0; k < m; ++k) {
        // Both outer sides of the quad keep the direction of the old face. With m = 3, quad 0 is
        // corner 0, midpoint 0, the centre and midpoint 2.
        QEL_MeshVertex* const quad[4] = {corners[k], mids[k].m_item, centre.m_item, mids[k == 0 ? m - 1 : k - 1].m_item};
        QEL_MeshFace* q = addNewFace(4, quad);
        if (!q)
            return false;
        faces[k] = makeFaceHandle(q);
    }
    return true;
}
