/*
 * Holds the parts of the mesh interface that need no geometry: copying, forwarding and index
 * checks. The short query forms go through the virtual ones, so a host's override is reached from
 * them too. The area cache starts unset, travels with copies and is emptied by resetAreaCache.
 */
#include "qel/geometry/MeshAdapter.h"

#include "qel/math/Unset.h"

QEL_IMPLEMENT_CLASS(QEL_MeshAdapter)
QEL_IMPLEMENT_LIST(QEL_MeshAdapter::MeshFace)

QEL_MeshAdapter::QEL_MeshAdapter() : m_area(QEL_UNSET) {}

QEL_MeshAdapter::QEL_MeshAdapter(const QEL_MeshAdapter& other) : QEL_Geometry3d(other), m_area(other.m_area) {}

QEL_MeshAdapter& QEL_MeshAdapter::operator=(const QEL_MeshAdapter& other)
{
    if (this != &other) {
        QEL_Geometry3d::operator=(other);
        m_area = other.m_area;
    }
    return *this;
}

QEL_MeshAdapter::~QEL_MeshAdapter() = default;

QEL_MeshAdapter_ptr QEL_MeshAdapter::createMesh(const ListOfQEL_3dPoint&, const QEL_List<MeshFace>&)
{
    return QEL_MeshAdapter_ptr();
}

QEL_MeshAdapter_ptr QEL_MeshAdapter::createMesh(const ListOfQEL_3fPoint&, const QEL_List<MeshFace>&)
{
    return QEL_MeshAdapter_ptr();
}

size_t QEL_MeshAdapter::size() const { return getVertexCount(); }

QEL_3dPoint QEL_MeshAdapter::operator[](size_t vertex) const { return getVertex(vertex); }

void QEL_MeshAdapter::getVertices(const QEL_ListOfSizeType& indices, ListOfQEL_3dPoint& points) const
{
    const size_t n = indices.size();
    const size_t vertexCount = getVertexCount();
    points.resize(n);
    // Order and duplicates are kept: with 5 vertices, indices 2, 9, 2 give vertex 2, the unset
    // point, vertex 2.
    for (size_t k = 0; k < n; ++k)
        points[k] = indices[k] < vertexCount ? getVertex(indices[k]) : QEL_3dPoint::Unset;
}

bool QEL_MeshAdapter::getClosestPoint(const QEL_3dPoint& point, QEL_MeshAdapterParameter& location) const
{
    QEL_3dPoint closest;
    return getClosestPoint(point, closest, location);
}

bool QEL_MeshAdapter::getClosestPoint(const QEL_3dPoint& point, QEL_3dPoint& closest) const
{
    QEL_MeshAdapterParameter location;
    return getClosestPoint(point, closest, location);
}

bool QEL_MeshAdapter::setVertex(size_t, const QEL_3dPoint&) { return false; }

void QEL_MeshAdapter::resetAreaCache() { m_area = QEL_UNSET; }

// Writes result on success alone. The face index is tested before getFace is called, then each
// corner against the vertex count: with 8 vertices, face (0, 1, 2, 8) fails.
bool QEL_MeshAdapter::readFace(size_t face, MeshFace& result) const
{
    if (face >= getFaceCount())
        return false;
    const MeshFace f = getFace(face);
    if (!f.isValid())
        return false;
    const size_t vertexCount = getVertexCount();
    for (size_t k = 0; k < 4; ++k)
        if (f[k] >= vertexCount)
            return false;
    result = f;
    return true;
}
