/*
 * Builds the mesh: points become vertices, and vertex handles become faces whose half-edges are
 * linked to those of neighbouring faces. The grid constructors add all vertices before the faces.
 * Faces pass through addFaceOf, which checks the handles, to addNewFace, which creates the items.
 * prepareHalfedgesForFace and findPartner write only to the new half-edges; addNewFace changes
 * existing vertices and partners once the lists hold the new items. The unused, border, triangle
 * and quad counts must follow each change of the links.
 */
#include "qel/mesh/Mesh.h"

#include "qel/mesh/detail/MeshNumbers.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Room for the items of a face on the stack; longer polygons use the heap.
constexpr std::size_t kSmallFace = 8;

// Holds up to 8 items inside the object and 9 or more in the vector; both start value-initialized,
// so pointers begin as null. m_data can point into the object itself, so a buffer stays a local
// and is not copied.
template <class T>
class FaceBuffer {
public:
    explicit FaceBuffer(std::size_t n)
    {
        if (n > kSmallFace)
            m_large.resize(n);
        m_data = n > kSmallFace ? m_large.data() : m_small;
    }
    T& operator[](std::size_t i) { return m_data[i]; }
    T* data() { return m_data; }

private:
    T m_small[kSmallFace] = {};
    std::vector<T> m_large;
    T* m_data;
};

} // namespace

// Points of 3 rows and 4 columns give 12 vertices and at most 2 * 3 = 6 quads. A single row or
// column gives vertices but no faces. A quad that addQuad refuses is left out without notice.
QEL_Mesh::QEL_Mesh(const MatrixOfQEL_3dPoint& points)
    : m_vertices(points.size()), m_faces(points.facetCount()), m_halfEdges(4 * points.facetCount())
{
    const std::size_t rows = points.rowCount();
    const std::size_t columns = points.columnCount();
    MatrixOfQEL_MeshVertexHandle handles(rows, columns);
    for (std::size_t k = 0; k < points.size(); ++k)
        handles[k] = addVertex(points[k]);
    for (std::size_t r = 1; r < rows; ++r)
        for (std::size_t c = 1; c < columns; ++c)
            addQuad(handles(r - 1, c - 1), handles(r, c - 1), handles(r, c), handles(r - 1, c));
}

QEL_Mesh::QEL_Mesh(const TriangleGridOfQEL_3dPoint& points)
    : m_vertices(points.size()), m_faces(points.facetCount()), m_halfEdges(3 * points.facetCount())
{
    const std::size_t n = points.edgeSize();
    TriangleGridOfQEL_MeshVertexHandle g(n);
    for (std::size_t t = 0; t < points.size(); ++t)
        g[t] = addVertex(points[t]);
    // Triangles pointing one way, then those filling the gaps between them.
    for (std::size_t i = 1; i < n; ++i) {
        // The three indices of a grid point sum to n - 1, so k follows from i and j. This loop
        // makes n(n - 1)/2 triangles and the next (n - 1)(n - 2)/2: for n = 3, 3 + 1 = 4.
        for (std::size_t j = 0; j + i <= n - 1; ++j) {
            const std::size_t k = n - 1 - i - j;
            addTriangle(g(i - 1, j, k + 1), g(i, j, k), g(i - 1, j + 1, k));
        }
    }
    for (std::size_t i = 1; i + 1 < n; ++i) {
        for (std::size_t j = 1; j + i <= n - 1; ++j) {
            const std::size_t k = n - 1 - i - j;
            addTriangle(g(i, j - 1, k + 1), g(i, j, k), g(i - 1, j, k + 1));
        }
    }
    // The first triangles meet only at corners, so a vertex can have several separate fans, and
    // findPartner sees just the one holding m_outgoing. For n = 3 the single filling triangle
    // pairs one of its edges when added; the other two are paired here, taking the border from 10
    // half-edges to 6.
    pairBorderGaps();
}

// Sorts the border half-edges by their two end vertices, whatever their direction, so that sides
// of the same edge become neighbours in the array.
void QEL_Mesh::pairBorderGaps() const
{
    struct Side {
        const QEL_MeshVertex* low;
        const QEL_MeshVertex* high;
        QEL_MeshHalfEdge* h;
    };
    // std::less orders unrelated pointers consistently, which the built-in comparison does not
    // promise and std::sort needs.
    const std::less<const QEL_MeshVertex*> before;
    std::vector<Side> sides;
    for (std::size_t i = 0; i < m_halfEdges.size(); ++i) {
        QEL_MeshHalfEdge* h = m_halfEdges[i].DataPtr();
        if (!h->m_face || h->m_opposite)
            continue;
        const QEL_MeshVertex* s = getStartVertex(h);
        const QEL_MeshVertex* e = h->m_end;
        if (!s || s == e)
            continue;
        sides.push_back(before(s, e) ? Side{s, e, h} : Side{e, s, h});
    }
    std::sort(sides.begin(), sides.end(), [&](const Side& x, const Side& y) {
        return before(x.low, y.low) || (x.low == y.low && before(x.high, y.high));
    });
    for (std::size_t i = 0; i + 1 < sides.size();) {
        std::size_t j = i + 1;
        while (j < sides.size() && sides[j].low == sides[i].low && sides[j].high == sides[i].high)
            ++j;
        QEL_MeshHalfEdge* x = sides[i].h;
        QEL_MeshHalfEdge* y = sides[i + 1].h;
        // Only a group of exactly two is linked, from different faces and running in opposite
        // directions. Three sides on one edge all stay border, so the result does not depend on
        // the order within a group.
        if (j == i + 2 && x->m_face != y->m_face && x->m_end != y->m_end) {
            x->m_opposite = y;
            y->m_opposite = x;
            qel_detail::meshCountDown(m_borderHalfEdgeCount);
            qel_detail::meshCountDown(m_borderHalfEdgeCount);
        }
        i = j;
    }
}

QEL_MeshVertexHandle QEL_Mesh::addVertex(const QEL_3dPoint& point) const
{
    return addVertex(QEL_3fPoint(qel_detail::nearestFloat(point.X()), qel_detail::nearestFloat(point.Y()),
                                 qel_detail::nearestFloat(point.Z())));
}

// The new vertex has no outgoing half-edge, so it counts as unused until a face takes it. Equal
// points are not merged. The vertex stamp stays as it is, so handles made earlier remain current.
QEL_MeshVertexHandle QEL_Mesh::addVertex(const QEL_3fPoint& point) const
{
    QEL_MeshVertex_ptr vertex;
    vertex.Create(new QEL_MeshVertex());
    vertex->m_position = point;
    m_vertices.Append(vertex);
    qel_detail::meshCountUp(m_unusedVertexCount);
    return makeVertexHandle(vertex.DataPtr());
}

QEL_MeshFaceHandle QEL_Mesh::addTriangle(const QEL_MeshVertexHandle& a, const QEL_MeshVertexHandle& b,
                                         const QEL_MeshVertexHandle& c) const
{
    const QEL_MeshVertexHandle* handles[3] = {&a, &b, &c};
    return addFaceOf(3, handles);
}

QEL_MeshFaceHandle QEL_Mesh::addQuad(const QEL_MeshVertexHandle& a, const QEL_MeshVertexHandle& b,
                                     const QEL_MeshVertexHandle& c, const QEL_MeshVertexHandle& d) const
{
    const QEL_MeshVertexHandle* handles[4] = {&a, &b, &c, &d};
    return addFaceOf(4, handles);
}

QEL_MeshFaceHandle QEL_Mesh::addFace(const ListOfQEL_MeshVertexHandle& vertices) const
{
    const std::size_t n = vertices.size();
    if (n < 3)
        return QEL_MeshFaceHandle();
    FaceBuffer<const QEL_MeshVertexHandle*> handles(n);
    for (std::size_t i = 0; i < n; ++i)
        handles[i] = &vertices[i];
    return addFaceOf(n, handles.data());
}

// All handles are checked before anything is created, so one bad handle refuses the face and
// leaves the mesh unchanged.
QEL_MeshFaceHandle QEL_Mesh::addFaceOf(std::size_t n, const QEL_MeshVertexHandle* const* handles) const
{
    FaceBuffer<QEL_MeshVertex*> vertices(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!checkVertexHandle(*handles[i]))
            return QEL_MeshFaceHandle();
        vertices[i] = handles[i]->m_item;
    }
    QEL_MeshFace* face = addNewFace(n, vertices.data());
    return face ? makeFaceHandle(face) : QEL_MeshFaceHandle();
}

QEL_MeshFace* QEL_Mesh::addNewFace(std::size_t n, QEL_MeshVertex* const* vertices) const
{
    if (n < 3)
        return nullptr;
    // The new items are held here until the lists take them; a refused face frees them.
    QEL_MeshFace_ptr face;
    face.Create(new QEL_MeshFace());
    FaceBuffer<QEL_MeshHalfEdge_ptr> owned(n);
    FaceBuffer<QEL_MeshHalfEdge*> h(n);
    for (std::size_t i = 0; i < n; ++i) {
        owned[i].Create(new QEL_MeshHalfEdge());
        h[i] = owned[i].DataPtr();
    }
    // The given direction is tried first, then the reverse. With a face A, B, C present, A, B, D
    // would run along A to B a second time and conflicts; reversed, it runs B to A and pairs. The
    // stored face can therefore run against the caller's order.
    if (!prepareHalfedgesForFace(face.DataPtr(), n, vertices, h.data(), false) &&
        !prepareHalfedgesForFace(face.DataPtr(), n, vertices, h.data(), true))
        return nullptr;

    face->m_first = h[0];
    face->m_vertexCount = n;
    // The lists take the items before anything of the mesh changes, so that an allocation
    // failure leaves the mesh as it was.
    const std::size_t halfEdgesBefore = m_halfEdges.size();
    m_faces.Append(face);
    try {
        for (std::size_t i = 0; i < n; ++i)
            m_halfEdges.Append(owned[i]);
    } catch (...) {
        while (m_halfEdges.size() > halfEdgesBefore)
            m_halfEdges.RemoveEnd();
        m_faces.RemoveEnd();
        throw;
    }

    if (n == 3)
        qel_detail::meshCountUp(m_triangleCount);
    else if (n == 4)
        qel_detail::meshCountUp(m_quadCount);
    std::size_t border = 0;
    for (std::size_t i = 0; i < n; ++i) {
        QEL_MeshVertex* end = h[i]->m_end;
        // A vertex without an outgoing half-edge had no faces, so this half-edge found no partner
        // there. Otherwise the partner now points back and leaves the border: a second triangle on
        // one shared edge takes the border from 3 to 3 - 1 + 2 = 4.
        if (!end->m_outgoing) {
            end->m_outgoing = h[i]->m_next;
            qel_detail::meshCountDown(m_unusedVertexCount);
        } else if (h[i]->m_opposite) {
            h[i]->m_opposite->m_opposite = h[i];
            qel_detail::meshCountDown(m_borderHalfEdgeCount);
        }
        if (!h[i]->m_opposite)
            ++border;
    }
    qel_detail::meshCountAdd(m_borderHalfEdgeCount, border);
    return face.DataPtr();
}

// Half-edge i ends at vertices[i + 1], the last at vertices[0]. Reversed, a triangle's ends are
// vertices 1, 0, 2, so the cycle runs 2, 1, 0. All ends must be set before the second loop,
// because findPartner compares against every one of them.
bool QEL_Mesh::prepareHalfedgesForFace(QEL_MeshFace* face, std::size_t n, QEL_MeshVertex* const* vertices,
                                       QEL_MeshHalfEdge* const* halfEdges, bool reversed) const
{
    const std::size_t m = n - 1;
    for (std::size_t i = 0; i < n; ++i) {
        QEL_MeshHalfEdge* h = halfEdges[i];
        if (i < m)
            h->m_end = reversed ? vertices[m - 1 - i] : vertices[i + 1];
        else
            h->m_end = reversed ? vertices[m] : vertices[0];
        h->m_face = face;
        h->m_next = halfEdges[i == m ? 0 : i + 1];
        h->m_opposite = nullptr;
    }
    for (std::size_t i = 0; i < n; ++i) {
        QEL_MeshHalfEdge* h = halfEdges[i];
        QEL_MeshVertex* s = halfEdges[i == 0 ? m : i - 1]->m_end;
        QEL_MeshVertex* e = h->m_end;
        if (!isUsed(e))
            continue;
        bool conflict = false;
        h->m_opposite = findPartner(h, s, e, n, halfEdges, conflict);
        if (conflict) {
            // The partners do not point back yet, so clearing the new half-edges is enough to undo
            // the attempt.
            for (std::size_t j = 0; j <= i; ++j)
                halfEdges[j]->m_opposite = nullptr;
            return false;
        }
    }
    return true;
}

// Looks for a border half-edge from e to s, the reverse of h, by turning around e. Null without
// conflict means h becomes border; conflict means that a border edge at e already runs the way the
// new face would. e must have an outgoing half-edge.
QEL_MeshHalfEdge* QEL_Mesh::findPartner(QEL_MeshHalfEdge* h, QEL_MeshVertex* s, QEL_MeshVertex* e, std::size_t n,
                                        QEL_MeshHalfEdge* const* halfEdges, bool& conflict) const
{
    enum class Verdict { Continue, Found, Border, Conflict };
    // x leaves e. The first that ends at a vertex of the new face decides.
    auto examine = [&](const QEL_MeshHalfEdge* x) {
        bool onFace = false;
        for (std::size_t j = 0; j < n && !onFace; ++j)
            onFace = halfEdges[j]->m_end == x->m_end;
        if (!onFace)
            return Verdict::Continue;
        // An edge with faces on both sides takes no third, whichever way the new face runs
        // along it; nor is one partner taken twice.
        if (x->m_opposite)
            return Verdict::Border;
        // x is a border edge joining e to another vertex of the new face, but not to s, so this
        // direction of the face does not fit it.
        if (x->m_end != s)
            return Verdict::Conflict;
        for (std::size_t j = 0; j < n && halfEdges[j] != h; ++j)
            if (halfEdges[j]->m_opposite == x)
                return Verdict::Border;
        return Verdict::Found;
    };
    auto decide = [&](QEL_MeshHalfEdge* x, Verdict v) -> QEL_MeshHalfEdge* {
        conflict = v == Verdict::Conflict;
        return v == Verdict::Found ? x : nullptr;
    };

    QEL_MeshHalfEdge* const start = e->m_outgoing;
    const std::size_t limit = walkLimit();
    // Forward, through the opposites of the half-edges leaving e.
    QEL_MeshHalfEdge* x = start;
    for (std::size_t step = 0; step < limit; ++step) {
        const Verdict v = examine(x);
        if (v != Verdict::Continue)
            return decide(x, v);
        if (!x->m_opposite)
            break;
        // The opposite of x arrives at e, so its next is another half-edge leaving e. Coming back
        // to start means that the fan is closed and was searched completely.
        x = x->m_opposite->m_next;
        if (!x || x == start)
            return nullptr;
    }
    // Stopped at a border: turn the other way, through the half-edges arriving at e.
    QEL_MeshHalfEdge* p = getPreviousHalfEdge(start);
    for (std::size_t step = 0; step < limit && p && p->m_opposite; ++step) {
        QEL_MeshHalfEdge* o = p->m_opposite;
        if (o == start)
            return nullptr;
        const Verdict v = examine(o);
        if (v != Verdict::Continue)
            return decide(o, v);
        p = getPreviousHalfEdge(o);
    }
    return nullptr;
}
