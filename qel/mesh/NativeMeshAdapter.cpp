/*
 * Answers index-based mesh queries by passing them to one shared mesh. Vertex and face reads first
 * turn the index into a handle, and getFace turns the handles of a face's corners back into
 * indices, so its callers deal in indices alone. A call that needs the mesh tests the pointer
 * first and gives false, zero, an unset point or an empty face when there is none. transform and
 * setVertex change the mesh that the caller also holds, then drop the cached area.
 */
#include "qel/mesh/NativeMeshAdapter.h"

#include "qel/math/BoundingBox.h"

QEL_IMPLEMENT_CLASS(QEL_NativeMeshAdapter)

QEL_NativeMeshAdapter::QEL_NativeMeshAdapter(QEL_Mesh_ptr& mesh) : m_mesh(mesh) {}

QEL_NativeMeshAdapter::~QEL_NativeMeshAdapter() = default;

bool QEL_NativeMeshAdapter::isValid() const
{
    return !m_mesh.IsNull() && m_mesh->isValid();
}

QEL_Geometry_ptr QEL_NativeMeshAdapter::clone() const
{
    return QEL_Geometry_ptr();
}

bool QEL_NativeMeshAdapter::getBoundingBox(QEL_BoundingBox3d& box) const
{
    return !m_mesh.IsNull() && m_mesh->getBoundingBox(box);
}

bool QEL_NativeMeshAdapter::transform(QEL_Transformation3d const& trafo)
{
    if (m_mesh.IsNull() || !m_mesh->transform(trafo))
        return false;
    // Reached only after the mesh has taken the transformation; without this step an area measured
    // on the old shape could still be handed out.
    resetAreaCache();
    return true;
}

bool QEL_NativeMeshAdapter::isMutable() const
{
    return !m_mesh.IsNull();
}

bool QEL_NativeMeshAdapter::setVertex(size_t vertex, const QEL_3dPoint& point)
{
    QEL_MeshVertexHandle h;
    // The order matters: the second test fills h and the third uses it.
    if (m_mesh.IsNull() || !m_mesh->getVertexHandle(vertex, h) || !m_mesh->setVertexLocation(h, point))
        return false;
    resetAreaCache();
    return true;
}

size_t QEL_NativeMeshAdapter::getVertexCount() const
{
    return m_mesh.IsNull() ? 0 : m_mesh->getVertexCount(false);
}

QEL_3dPoint QEL_NativeMeshAdapter::getVertex(size_t vertex) const
{
    QEL_3dPoint p;
    return fetchVertex(vertex, p) ? p : QEL_3dPoint::Unset;
}

bool QEL_NativeMeshAdapter::fetchVertex(size_t vertex, QEL_3fPoint& point) const
{
    QEL_MeshVertexHandle h;
    return !m_mesh.IsNull() && m_mesh->getVertexHandle(vertex, h) && m_mesh->getVertexLocation(h, point);
}

bool QEL_NativeMeshAdapter::fetchVertex(size_t vertex, QEL_3dPoint& point) const
{
    // The float type picks the other overload in the call below; a QEL_3dPoint here would make
    // this method call itself without end. Widening float to double is exact, and point stays as
    // it was on failure.
    QEL_3fPoint p;
    if (!fetchVertex(vertex, p))
        return false;
    point = QEL_3dPoint(p.X(), p.Y(), p.Z());
    return true;
}

size_t QEL_NativeMeshAdapter::getFaceCount() const
{
    return m_mesh.IsNull() ? 0 : m_mesh->getFaceCount(false);
}

size_t QEL_NativeMeshAdapter::getTriangleCount() const
{
    return m_mesh.IsNull() ? 0 : m_mesh->getTriangleCount();
}

size_t QEL_NativeMeshAdapter::getQuadCount() const
{
    return m_mesh.IsNull() ? 0 : m_mesh->getQuadCount();
}

QEL_MeshAdapter::MeshFace QEL_NativeMeshAdapter::getFace(size_t face) const
{
    QEL_MeshFaceHandle h;
    if (m_mesh.IsNull() || !m_mesh->getFaceHandle(face, h))
        return MeshFace();
    ListOfQEL_MeshVertexHandle vertices(4);
    // index below has four slots, so the size must be tested before the loop fills it.
    if (!m_mesh->getAdjacentVertices(h, vertices) || vertices.size() < 3 || vertices.size() > 4)
        return MeshFace();
    size_t index[4];
    for (size_t k = 0; k < vertices.size(); ++k) {
        index[k] = m_mesh->getVertexIndex(vertices[k]);
        if (index[k] == NO_INDEX)
            return MeshFace();
    }
    return vertices.size() == 3 ? MeshFace(index[0], index[1], index[2])
                                : MeshFace(index[0], index[1], index[2], index[3]);
}

bool QEL_NativeMeshAdapter::fetchFace(size_t, MeshFace&) const
{
    return false;
}

bool QEL_NativeMeshAdapter::storesFaceNormals() const
{
    return false;
}

QEL_3dVector QEL_NativeMeshAdapter::getFaceNormal(size_t) const
{
    return QEL_3dVector::Unset;
}

bool QEL_NativeMeshAdapter::storesVertexNormals() const
{
    return false;
}

QEL_3dVector QEL_NativeMeshAdapter::getVertexNormal(size_t) const
{
    return QEL_3dVector::Unset;
}

// This query and the ones below do not clear their output lists, so entries left from an earlier
// call stay there and only the result tells that nothing was found.
bool QEL_NativeMeshAdapter::getVertexNeighbours(size_t, QEL_ListOfSizeType&, bool) const
{
    return false;
}

bool QEL_NativeMeshAdapter::getAdjacentFaces(size_t, QEL_ListOfSizeType&, bool) const
{
    return false;
}

bool QEL_NativeMeshAdapter::getFaceNeighbours(size_t, QEL_ListOfSizeType&, bool, bool) const
{
    return false;
}

bool QEL_NativeMeshAdapter::getBoundaries(ListOfQEL_ListOfSizeType&, bool) const
{
    return false;
}

bool QEL_NativeMeshAdapter::getClosestPoint(const QEL_3dPoint&, QEL_3dPoint&, QEL_MeshAdapterParameter&) const
{
    return false;
}

bool QEL_NativeMeshAdapter::getLineIntersections(const QEL_3dPoint&, const QEL_3dVector&, ListOfQEL_3dPoint&,
                                                 QEL_ListOfDouble&, ListOfQEL_MeshAdapterParameter&, bool) const
{
    return false;
}
