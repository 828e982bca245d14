/*
 * Keeps a polygon mesh in memory as an array of vertices and an array of triangle or quad faces
 * that refer to them by index. No connectivity is stored: neighbours, adjacent faces and boundary
 * loops are worked out on each call by scanning the faces through corners. The closest point
 * search cuts quads into triangles and measures each with closestOnTriangle. Indices out of range
 * are answered with false, an unset value or a default face, and code that moves vertices has to
 * reset the area cache.
 */
#include "support/ArrayMeshAdapter.h"

#include <algorithm>
#include <map>
#include <utility>

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"

QEL_IMPLEMENT_CLASS(QEL_TestArrayMesh)

namespace {

// Closest point of p on the triangle (a, b, c) by the regions of its corners and edges, with
// its barycentric weights.
QEL_3dPoint closestOnTriangle(const QEL_3dPoint& p, const QEL_3dPoint& a, const QEL_3dPoint& b, const QEL_3dPoint& c,
                              double w[3])
{
    // The regions are tested in the order corner a, corner b, edge ab, corner c, edge ac, edge bc,
    // interior. Later tests rely on the earlier ones having returned, so the order must stay.
    const QEL_3dVector ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab * ap, d2 = ac * ap;
    // Stores the weights and builds the point from a and the weights of b and c alone, so the
    // three weights passed in must sum to 1.
    auto result = [&](double wa, double wb, double wc) {
        w[0] = wa, w[1] = wb, w[2] = wc;
        return a + (wb * ab + wc * ac);
    };
    if (d1 <= 0 && d2 <= 0)
        return result(1, 0, 0);
    const QEL_3dVector bp = p - b;
    const double d3 = ab * bp, d4 = ac * bp;
    if (d3 >= 0 && d4 <= d3)
        return result(0, 1, 0);
    // A value of zero or less puts p on or beyond edge ab as seen from c; the signs of d1 and d3
    // then place its foot between a and b. As d1 - d3 is the squared length of ab, v is the
    // fraction along it: d1 = 0.25 and d3 = -0.75 give v = 0.25.
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        const double v = d1 / (d1 - d3);
        return result(1 - v, v, 0);
    }
    const QEL_3dVector cp = p - c;
    const double d5 = ab * cp, d6 = ac * cp;
    if (d6 >= 0 && d5 <= d6)
        return result(0, 0, 1);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        const double v = d2 / (d2 - d6);
        return result(1 - v, 0, v);
    }
    // The same test for edge bc: d4 - d3 measures p along the edge from b, d5 - d6 from c, and
    // their sum is the squared edge length.
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
        const double v = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return result(0, 1 - v, v);
    }
    // Inside, the three area terms are normalised to weights. For a = (0,0,0), b = (1,0,0), c =
    // (0,1,0) and p = (0.25,0.25,1), va = 0.5, vb = 0.25 and vc = 0.25, so the foot is
    // (0.25,0.25,0).
    const double scale = 1.0 / (va + vb + vc);
    return result(1 - (vb + vc) * scale, vb * scale, vc * scale);
}

} // namespace

QEL_TestArrayMesh::QEL_TestArrayMesh(std::vector<QEL_3dPoint> vertices, std::vector<Face> faces)
    : m_vertices(std::move(vertices)), m_faces(std::move(faces))
{
}

// Face areas depend on vertex positions, so a successful change drops the cached area; a bad index
// changes nothing.
bool QEL_TestArrayMesh::setVertex(size_t vertex, const QEL_3dPoint& p)
{
    if (vertex >= m_vertices.size())
        return false;
    m_vertices[vertex] = p;
    resetAreaCache();
    return true;
}

// The caller takes ownership of the new mesh, as with the other factories here, for instance by
// passing it to Create of a smart pointer.
QEL_TestArrayMesh* QEL_TestArrayMesh::unitSquareQuad()
{
    return new QEL_TestArrayMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {Face(0, 1, 2, 3)});
}

QEL_TestArrayMesh* QEL_TestArrayMesh::unitSquareTriangles()
{
    return new QEL_TestArrayMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {Face(0, 1, 2), Face(0, 2, 3)});
}

// Lays n by m cells of size h in the plane z = 0, with vertex (i, j) at index j * (n + 1) + i. If
// n or m is zero there are vertices but no faces.
QEL_TestArrayMesh* QEL_TestArrayMesh::grid(size_t n, size_t m, double h, bool triangles)
{
    std::vector<QEL_3dPoint> vertices;
    for (size_t j = 0; j <= m; ++j)
        for (size_t i = 0; i <= n; ++i)
            vertices.emplace_back(static_cast<double>(i) * h, static_cast<double>(j) * h, 0.0);
    std::vector<Face> faces;
    for (size_t j = 0; j < m; ++j)
        for (size_t i = 0; i < n; ++i) {
            // Counter-clockwise corners of cell (i, j). With n = 4, cell (1, 2) has v0 = 11, v1 =
            // 12, v2 = 17 and v3 = 16; triangles share the diagonal from v0 to v2.
            const size_t v0 = j * (n + 1) + i, v1 = v0 + 1, v2 = v1 + n + 1, v3 = v0 + n + 1;
            if (triangles) {
                faces.emplace_back(v0, v1, v2);
                faces.emplace_back(v0, v2, v3);
            } else {
                faces.emplace_back(v0, v1, v2, v3);
            }
        }
    return new QEL_TestArrayMesh(std::move(vertices), std::move(faces));
}

// The faces wind so that their normals point outwards, and they share the eight vertices. Each
// edge therefore belongs to two faces and getBoundaries finds no loop.
QEL_TestArrayMesh* QEL_TestArrayMesh::cube()
{
    return new QEL_TestArrayMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                                 {Face(0, 3, 2, 1), Face(4, 5, 6, 7), Face(0, 1, 5, 4), Face(1, 2, 6, 5),
                                  Face(2, 3, 7, 6), Face(3, 0, 4, 7)});
}

QEL_Geometry_ptr QEL_TestArrayMesh::clone() const
{
    QEL_TestArrayMesh_ptr copy;
    copy.Create(new QEL_TestArrayMesh(*this));
    return QEL_Geometry_ptr(copy);
}

// For an empty mesh the box is left reset and false is returned.
bool QEL_TestArrayMesh::getBoundingBox(QEL_BoundingBox3d& box) const
{
    box.reset();
    for (const QEL_3dPoint& p : m_vertices)
        box.expandBy(p);
    return !m_vertices.empty();
}

bool QEL_TestArrayMesh::transform(const QEL_Transformation3d& trafo)
{
    // Points and normals go through the overloads for their own types; the area cache is dropped
    // afterwards because the vertices have moved.
    for (QEL_3dPoint& p : m_vertices)
        trafo.applyTrafo(p);
    for (QEL_3dVector& n : m_faceNormals)
        trafo.applyTrafo(n);
    for (QEL_3dVector& n : m_vertexNormals)
        trafo.applyTrafo(n);
    resetAreaCache();
    return true;
}

QEL_3dPoint QEL_TestArrayMesh::getVertex(size_t vertex) const
{
    return vertex < m_vertices.size() ? m_vertices[vertex] : QEL_3dPoint::Unset;
}

bool QEL_TestArrayMesh::fetchVertex(size_t vertex, QEL_3fPoint& point) const
{
    if (vertex >= m_vertices.size())
        return false;
    const QEL_3dPoint& p = m_vertices[vertex];
    point = QEL_3fPoint(static_cast<float>(p.X()), static_cast<float>(p.Y()), static_cast<float>(p.Z()));
    return true;
}

bool QEL_TestArrayMesh::fetchVertex(size_t vertex, QEL_3dPoint& point) const
{
    if (vertex >= m_vertices.size())
        return false;
    point = m_vertices[vertex];
    return true;
}

size_t QEL_TestArrayMesh::getTriangleCount() const
{
    return static_cast<size_t>(std::count_if(m_faces.begin(), m_faces.end(), [](const Face& f) { return f.isTriangle(); }));
}

size_t QEL_TestArrayMesh::getQuadCount() const
{
    return static_cast<size_t>(std::count_if(m_faces.begin(), m_faces.end(), [](const Face& f) { return f.isQuad(); }));
}

QEL_MeshAdapter::MeshFace QEL_TestArrayMesh::getFace(size_t face) const
{
    // Counts requests, even those out of range; fetchFace does not count.
    ++faceReads;
    return face < m_faces.size() ? m_faces[face] : Face();
}

bool QEL_TestArrayMesh::fetchFace(size_t face, Face& result) const
{
    if (face >= m_faces.size())
        return false;
    result = m_faces[face];
    return true;
}

QEL_3dVector QEL_TestArrayMesh::getFaceNormal(size_t face) const
{
    return face < m_faceNormals.size() ? m_faceNormals[face] : QEL_3dVector::Unset;
}

QEL_3dVector QEL_TestArrayMesh::getVertexNormal(size_t vertex) const
{
    return vertex < m_vertexNormals.size() ? m_vertexNormals[vertex] : QEL_3dVector::Unset;
}

// A face that is neither triangle nor quad yields an empty list, so loops over its corners do
// nothing and the modulo by the list size is never reached with zero.
std::vector<size_t> QEL_TestArrayMesh::corners(const Face& face) const
{
    if (face.isTriangle())
        return {face[0], face[1], face[2]};
    if (face.isQuad())
        return {face[0], face[1], face[2], face[3]};
    return {};
}

bool QEL_TestArrayMesh::getVertexNeighbours(size_t vertex, QEL_ListOfSizeType& neighbours, bool append) const
{
    if (vertex >= m_vertices.size())
        return false;
    if (!append)
        neighbours.RemoveAll(true);
    std::vector<size_t> found;
    for (const Face& f : m_faces) {
        const std::vector<size_t> c = corners(f);
        for (size_t k = 0; k < c.size(); ++k)
            if (c[k] == vertex) {
                // Only the next and previous corners are neighbours, not the diagonal one: in quad
                // (0, 1, 2, 3), vertex 0 gets 1 and 3. Adding the size before subtracting 1 keeps
                // the unsigned index from wrapping at k = 0.
                found.push_back(c[(k + 1) % c.size()]);
                found.push_back(c[(k + c.size() - 1) % c.size()]);
            }
    }
    // An edge shared by two faces delivers the same neighbour twice, so duplicates are removed;
    // sorting first is what lets unique find them.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (size_t v : found)
        neighbours.Append(v);
    return true;
}

bool QEL_TestArrayMesh::getAdjacentFaces(size_t vertex, QEL_ListOfSizeType& faces, bool append) const
{
    if (vertex >= m_vertices.size())
        return false;
    if (!append)
        faces.RemoveAll(true);
    for (size_t k = 0; k < m_faces.size(); ++k) {
        const std::vector<size_t> c = corners(m_faces[k]);
        if (std::find(c.begin(), c.end(), vertex) != c.end())
            faces.Append(k);
    }
    return true;
}

bool QEL_TestArrayMesh::getFaceNeighbours(size_t face, QEL_ListOfSizeType& faces, bool append, bool) const
{
    if (face >= m_faces.size())
        return false;
    if (!append)
        faces.RemoveAll(true);
    // Neighbours are faces across an edge; touching at a corner alone does not count. The faces at
    // an edge include the face itself, which is filtered out, and a face sharing several edges is
    // listed once.
    const std::vector<size_t> c = corners(m_faces[face]);
    for (size_t k = 0; k < c.size(); ++k) {
        QEL_ListOfSizeType atEdge;
        if (!getAdjacentFaces(MeshEdge(c[k], c[(k + 1) % c.size()]), atEdge, false))
            continue;
        for (size_t i = 0; i < atEdge.size(); ++i)
            if (atEdge[i] != face && !faces.contains(atEdge[i], false))
                faces.Append(atEdge[i]);
    }
    return true;
}

bool QEL_TestArrayMesh::getBoundaries(ListOfQEL_ListOfSizeType& loops, bool append) const
{
    if (!append)
        loops.RemoveAll(true);
    // Directed face edges whose undirected edge has one face, keyed by their start.
    std::map<std::pair<size_t, size_t>, int> uses;
    for (const Face& f : m_faces) {
        const std::vector<size_t> c = corners(f);
        for (size_t k = 0; k < c.size(); ++k) {
            const size_t a = c[k], b = c[(k + 1) % c.size()];
            // The smaller index goes first, so both directions of an edge add to one count.
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    }
    // Several boundary edges can start at one vertex where loops touch, hence a multimap.
    std::multimap<size_t, size_t> outgoing;
    for (const Face& f : m_faces) {
        const std::vector<size_t> c = corners(f);
        for (size_t k = 0; k < c.size(); ++k) {
            const size_t a = c[k], b = c[(k + 1) % c.size()];
            // An edge used once is kept in the direction of its face, so the loops follow the
            // winding of the faces.
            if (uses[{std::min(a, b), std::max(a, b)}] == 1)
                outgoing.emplace(a, b);
        }
    }
    // Each step consumes one edge, so the walk ends. Two triangles (0, 1, 2) and (0, 2, 3) leave
    // 0-1, 1-2, 2-3 and 3-0, which give the loop 0, 1, 2, 3 without repeating the start. A chain
    // with no further edge ends there and is still appended.
    while (!outgoing.empty()) {
        QEL_ListOfSizeType loop;
        auto edge = outgoing.begin();
        const size_t start = edge->first;
        size_t at = start;
        while (edge != outgoing.end()) {
            loop.Append(at);
            // The end vertex must be read before the erase, which invalidates the iterator.
            at = edge->second;
            outgoing.erase(edge);
            if (at == start)
                break;
            edge = outgoing.find(at);
        }
        loops.Append(loop);
    }
    return true;
}

bool QEL_TestArrayMesh::getClosestPoint(const QEL_3dPoint& point, QEL_3dPoint& closest,
                                        QEL_MeshAdapterParameter& location) const
{
    using Code = QEL_MeshAdapterParameter::SubTriangleOfQuad;
    // The distance in best means nothing until found is set; when no face can be used, false is
    // returned and both outputs stay untouched.
    bool found = false;
    double best = 0.0;
    for (size_t k = 0; k < m_faces.size(); ++k) {
        const std::vector<size_t> c = corners(m_faces[k]);
        // The empty test must come first, since the maximum of an empty range may not be
        // dereferenced. Faces that refer beyond the vertex array are passed over.
        if (c.empty() || *std::max_element(c.begin(), c.end()) >= m_vertices.size())
            continue;
        // The sub-triangles with their corner positions, as the adapter's own convention cuts them.
        std::vector<std::pair<Code, std::vector<size_t>>> parts;
        // A quad is cut along its shorter diagonal, and a tie goes to the one from 3 to 1: in the
        // unit square both squared lengths are 2, so the parts are 301 and 123.
        if (c.size() == 3) {
            parts.push_back({QEL_MeshAdapterParameter::TRIANGLE, {0, 1, 2}});
        } else if (DistSqr(m_vertices[c[3]], m_vertices[c[1]]) <= DistSqr(m_vertices[c[2]], m_vertices[c[0]])) {
            parts.push_back({QEL_MeshAdapterParameter::QUAD_301, {3, 0, 1}});
            parts.push_back({QEL_MeshAdapterParameter::QUAD_123, {1, 2, 3}});
        } else {
            parts.push_back({QEL_MeshAdapterParameter::QUAD_012, {0, 1, 2}});
            parts.push_back({QEL_MeshAdapterParameter::QUAD_230, {2, 3, 0}});
        }
        for (const auto& part : parts) {
            double w[3];
            // These are positions within the face, 0 to 3; c turns them into vertex indices.
            const std::vector<size_t>& at = part.second;
            const QEL_3dPoint q = closestOnTriangle(point, m_vertices[c[at[0]]], m_vertices[c[at[1]]],
                                                    m_vertices[c[at[2]]], w);
            const double distance = DistSqr(point, q);
            // Only a strictly smaller distance replaces the best, so for a point on a shared edge
            // the first face and part reached win.
            if (found && !(distance < best))
                continue;
            found = true;
            best = distance;
            closest = q;
            // Weights are stored by face corner, and the corner outside the part keeps 0. For part
            // 230 with w = (0.5, 0.25, 0.25) the result is (0.25, 0, 0.5, 0.25).
            double weights[4] = {0, 0, 0, 0};
            for (size_t i = 0; i < 3; ++i)
                weights[at[i]] = w[i];
            location = QEL_MeshAdapterParameter(k, weights, part.first);
        }
    }
    return found;
}

// Keeps the listed faces, or with inverse the others. All vertices are copied so that the indices
// in the faces stay valid, but the faces are renumbered: keeping only face 1 makes it face 0.
QEL_MeshAdapter_ptr QEL_TestArrayMesh::createSubMesh(const QEL_ListOfSizeType& faces, bool inverse) const
{
    std::vector<Face> kept;
    for (size_t k = 0; k < m_faces.size(); ++k)
        if (faces.contains(k, false) != inverse)
            kept.push_back(m_faces[k]);
    QEL_MeshAdapter_ptr sub;
    sub.Create(new QEL_TestArrayMesh(m_vertices, kept));
    return sub;
}
