/*
 * Defines the copying and destruction behind the three kinds of mesh item. A vertex owns its two
 * optional blocks, so copying duplicates them and destruction frees them, while its link to a
 * half-edge is taken over as a plain pointer. Half-edges and faces own nothing, so their
 * destructors free nothing.
 */
#include "qel/mesh/MeshItems.h"

QEL_IMPLEMENT_CLASS(QEL_MeshVertex)
QEL_IMPLEMENT_CLASS(QEL_MeshHalfEdge)
QEL_IMPLEMENT_CLASS(QEL_MeshFace)
QEL_IMPLEMENT_LIST(QEL_MeshVertex_ptr)
QEL_IMPLEMENT_LIST(QEL_MeshHalfEdge_ptr)
QEL_IMPLEMENT_LIST(QEL_MeshFace_ptr)

namespace {
template <class T>
T* copyBlock(const T* source)
{
    // A null block stays null, so a copy lacks whatever its source lacks.
    return source ? new T(*source) : nullptr;
}
} // namespace

QEL_MeshVertex::QEL_MeshVertex(const QEL_MeshVertex& other)
    : QEL_BaseUnknown(other), m_position(other.m_position), m_parameter(copyBlock(other.m_parameter)),
      m_normal(copyBlock(other.m_normal)), m_outgoing(other.m_outgoing), m_index(other.m_index)
{
}

QEL_MeshVertex& QEL_MeshVertex::operator=(const QEL_MeshVertex& other)
{
    if (this == &other)
        return *this;
    // Both blocks are copied before anything is released, so a failed allocation leaves this
    // vertex as it was.
    QEL_2dPoint* parameter = copyBlock(other.m_parameter);
    QEL_3dVector* normal = nullptr;
    try {
        normal = copyBlock(other.m_normal);
    } catch (...) {
        delete parameter;
        throw;
    }
    delete m_parameter;
    delete m_normal;
    m_position = other.m_position;
    m_parameter = parameter;
    m_normal = normal;
    m_outgoing = other.m_outgoing;
    m_index = other.m_index;
    return *this;
}

QEL_MeshVertex::~QEL_MeshVertex()
{
    delete m_parameter;
    delete m_normal;
}

QEL_MeshHalfEdge::~QEL_MeshHalfEdge() = default;
QEL_MeshFace::~QEL_MeshFace() = default;
