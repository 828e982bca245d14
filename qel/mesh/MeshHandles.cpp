/*
 * Implements the handle classes, whose validity and use are decided by the mesh that made them.
 * Each check first makes sure that there is an item, a stamp and a mesh, and only then asks the
 * mesh.
 */
#include "qel/mesh/MeshHandles.h"

#include "qel/mesh/Mesh.h"

QEL_IMPLEMENT_LIST(QEL_MeshVertexHandle)
QEL_IMPLEMENT_LIST(QEL_MeshEdgeHandle)
QEL_IMPLEMENT_LIST(QEL_MeshFaceHandle)
QEL_IMPLEMENT_MATRIX(QEL_MeshVertexHandle, ListOfQEL_MeshVertexHandle);
QEL_IMPLEMENT_TRIANGLE_GRID(QEL_MeshVertexHandle);

bool QEL_MeshItemHandle::operator==(const QEL_MeshItemHandle& other) const
{
    return this == &other;
}

bool QEL_MeshItemHandle::isValid() const
{
    return m_stamp >= 0 && m_mesh != nullptr;
}

QEL_MeshItemHandle::~QEL_MeshItemHandle() = default;

// The qualified call to the base isValid bypasses virtual dispatch; unqualified, Name::isValid
// would call itself without end. It also has to come before m_mesh is dereferenced, as an empty
// handle has none.
#define QEL_IMPLEMENT_MESH_HANDLE(Name, check, usedCheck)                                            \
    Name::~Name() = default;                                                                         \
    bool Name::isValid() const { return m_item && QEL_MeshItemHandle::isValid() && m_mesh->check(*this); } \
    bool Name::isUsed() const { return m_item && QEL_MeshItemHandle::isValid() && m_mesh->usedCheck(*this); }

QEL_IMPLEMENT_MESH_HANDLE(QEL_MeshVertexHandle, checkVertexHandle, isUsedVertexHandle)
QEL_IMPLEMENT_MESH_HANDLE(QEL_MeshEdgeHandle, checkEdgeHandle, isUsedEdgeHandle)
QEL_IMPLEMENT_MESH_HANDLE(QEL_MeshFaceHandle, checkFaceHandle, isUsedFaceHandle)
