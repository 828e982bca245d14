// The topological defaults of the mesh adapter: faces at an edge, boundary vertices and the
// boundary walk. They ask only the implementation's neighbour queries and build no adjacency
// structure of their own.
#include "qel/geometry/MeshAdapter.h"

#include "qel/curves/Polyline3d.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

// Finds the faces at an edge as those listed at both of its vertices: lists 4, 7, 9 and 9, 2, 7
// give 7 and 9. The output list is touched only after both queries have succeeded, so a failure
// keeps its contents even without append.
bool QEL_MeshAdapter::getAdjacentFaces(const MeshEdge& edge, QEL_ListOfSizeType& faces, bool append) const
{
    if (!edge.isValid())
        return false;
    const size_t vertexCount = getVertexCount();
    if (edge[0] >= vertexCount || edge[1] >= vertexCount)
        return false;
    QEL_ListOfSizeType first(10), second(10);
    if (!getAdjacentFaces(edge[0], first, false) || !getAdjacentFaces(edge[1], second, false))
        return false;
    // std::set_intersection needs both ranges in ascending order; with unsorted lists it could
    // miss common faces.
    sortAscending(first);
    sortAscending(second);
    if (!append)
        faces.RemoveAll(true);
    std::vector<size_t> common;
    std::set_intersection(first.Vector().begin(), first.Vector().end(), second.Vector().begin(),
                          second.Vector().end(), std::back_inserter(common));
    for (size_t face : common)
        faces.Append(face);
    return true;
}

bool QEL_MeshAdapter::getBoundaries(ListOfQEL_Polyline3d_ptr& polylines, bool append) const
{
    ListOfQEL_ListOfSizeType loops(10);
    const bool ok = getBoundaries(loops, false);
    if (!ok)
        return false;
    // Clearing waits until the loops are known, so a failure leaves the caller's polylines as they
    // were.
    if (!append)
        polylines.RemoveAll(true);
    for (size_t k = 0; k < loops.size(); ++k) {
        QEL_ListOfSizeType const& loop = loops[k];
        QEL_Polyline3d_ptr polyline;
        polyline.Create(new QEL_Polyline3d(loop.size()));
        for (size_t i = 0; i < loop.size(); ++i)
            polyline->appendVertex(getVertex(loop[i]));
        polylines.Append(polyline);
    }
    return true;
}

// The return value tells whether the faces could be queried; the answer itself is in odd, which a
// failure leaves untouched. An edge with one or three faces counts as boundary, one with two or
// none does not.
bool QEL_MeshAdapter::isBoundaryEdge(size_t vertex, size_t other, bool& odd) const
{
    QEL_ListOfSizeType faces;
    if (!getAdjacentFaces(MeshEdge(vertex, other), faces, false))
        return false;
    odd = faces.size() % 2 == 1;
    return true;
}

bool QEL_MeshAdapter::isBoundaryVertex(size_t vertex) const
{
    if (vertex >= getVertexCount())
        return false;
    QEL_ListOfSizeType neighbours;
    if (!getVertexNeighbours(vertex, neighbours, false))
        return false;
    size_t count = 0;
    for (size_t k = 0; k < neighbours.size(); ++k) {
        bool odd = false;
        if (!isBoundaryEdge(vertex, neighbours[k], odd))
            return false;
        count += odd ? 1 : 0;
    }
    // A vertex where two boundaries touch has four odd edges and is refused, so false does not
    // mean that the vertex lies inside the mesh.
    return count == 2;
}

// Takes the first odd edge in neighbour order. The walk passes the vertex it came from as skip;
// without that it could turn straight back.
bool QEL_MeshAdapter::findBoundaryNeighbour(size_t vertex, size_t skip, size_t& next) const
{
    QEL_ListOfSizeType neighbours;
    if (!getVertexNeighbours(vertex, neighbours, false))
        return false;
    for (size_t k = 0; k < neighbours.size(); ++k) {
        if (neighbours[k] == skip)
            continue;
        bool odd = false;
        if (!isBoundaryEdge(vertex, neighbours[k], odd))
            return false;
        if (odd) {
            next = neighbours[k];
            return true;
        }
    }
    return false;
}

bool QEL_MeshAdapter::getBoundary(size_t vertex, QEL_ListOfSizeType& loop) const
{
    const size_t vertexCount = getVertexCount();
    if (vertex >= vertexCount)
        return false;
    // From here on a failure leaves loop empty, while an out-of-range start vertex leaves it
    // unchanged.
    loop.RemoveAll(true);
    size_t next;
    if (!findBoundaryNeighbour(vertex, NO_INDEX, next))
        return false;
    loop.Append(vertex);
    // Boundaries that touch at a vertex could lead the walk round a cycle that misses the start.
    std::unordered_set<size_t> visited{vertex};
    // The start is not repeated at the end: on a single triangle a walk 0, 1, 2 stops when next is
    // 0 again.
    while (next != loop[0]) {
        if (!visited.insert(next).second || loop.size() >= vertexCount) {
            loop.RemoveAll(true);
            return false;
        }
        const size_t previous = loop.End();
        loop.Append(next);
        // The vertex is passed by value, so next can serve as both input and output here.
        if (!findBoundaryNeighbour(next, previous, next)) {
            loop.RemoveAll(true);
            return false;
        }
    }
    return true;
}

bool QEL_MeshAdapter::getBoundary(const QEL_MeshAdapterParameter& location, QEL_ListOfSizeType& loop) const
{
    size_t corner, other;
    MeshFace face;
    // On an edge the walk starts from its first corner only; the other end is not tried.
    const bool onCorner = location.isVertex(corner) || location.isEdgePoint(corner, other);
    if (!onCorner || !readFace(location.getFaceIndex(), face)) {
        loop.RemoveAll(true);
        return false;
    }
    return getBoundary(face[corner], loop);
}
