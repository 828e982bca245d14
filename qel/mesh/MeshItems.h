#pragma once

#include <cstddef>
#include <cstdint>

#include "qel/foundation/List.h"
#include "qel/foundation/SmartPointer.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/3fPoint.h"

class QEL_Mesh;
class QEL_MeshHalfEdge;
class QEL_MeshFace;

namespace qel_detail {
struct MeshAudit;
}

// The items of a QEL_Mesh. Only the mesh creates them; each is owned by the one entry of its
// mesh list, and the links between items are plain pointers that hold no reference. Callers
// reach items through the mesh's handles, never directly.

/// A vertex of a QEL_Mesh: its position, optionally its surface parameter and normal, and one
/// half-edge that starts at it.
class QEL_MeshVertex : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_MeshVertex, QEL_BaseUnknown)

    /// Copies are deep: the copy owns blocks of its own for the surface parameter and normal.
    ///@{
    QEL_MeshVertex(const QEL_MeshVertex& other);
    QEL_MeshVertex& operator=(const QEL_MeshVertex& other);
    ///@}
    /// Frees the surface parameter and normal blocks.
    ~QEL_MeshVertex() override;

private:
    friend class QEL_Mesh;
    friend struct qel_detail::MeshAudit;
    QEL_MeshVertex() = default;

    QEL_3fPoint m_position{0.0f, 0.0f, 0.0f};
    QEL_2dPoint* m_parameter = nullptr;
    QEL_3dVector* m_normal = nullptr;
    /// One half-edge that starts here; null while no face uses the vertex.
    QEL_MeshHalfEdge* m_outgoing = nullptr;
    /// The export number; 0xFFFFFFFF until an export numbers the vertex.
    std::uint32_t m_index = 0xFFFFFFFFu;
};
QEL_DECLARE_SMART_POINTER(QEL_MeshVertex)
QEL_DECLARE_LIST(QEL_MeshVertex_ptr)

/// A half-edge of a QEL_Mesh: one side of an edge, running along one face towards its end vertex.
class QEL_MeshHalfEdge : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_MeshHalfEdge, QEL_BaseUnknown)

    /// Copies take the links as they are (the same neighbours).
    ///@{
    QEL_MeshHalfEdge(const QEL_MeshHalfEdge& other) = default;
    QEL_MeshHalfEdge& operator=(const QEL_MeshHalfEdge& other) = default;
    ///@}
    /// Frees nothing: the links hold no reference.
    ~QEL_MeshHalfEdge() override;

private:
    friend class QEL_Mesh;
    friend struct qel_detail::MeshAudit;
    QEL_MeshHalfEdge() = default;

    /// Only the end is stored; the start is the end of the predecessor in the face.
    QEL_MeshVertex* m_end = nullptr;
    /// The face, the next half-edge around it and the other side of the edge (null at a border).
    ///@{
    QEL_MeshFace* m_face = nullptr;
    QEL_MeshHalfEdge* m_next = nullptr;
    QEL_MeshHalfEdge* m_opposite = nullptr;
    ///@}
    /// The export number; 0xFFFFFFFF until an export numbers the half-edge.
    std::uint32_t m_index = 0xFFFFFFFFu;
};
QEL_DECLARE_SMART_POINTER(QEL_MeshHalfEdge)
QEL_DECLARE_LIST(QEL_MeshHalfEdge_ptr)

/// A face of a QEL_Mesh: a cycle of half-edges.
class QEL_MeshFace : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_MeshFace, QEL_BaseUnknown)

    /// Copies take the links as they are (the same half-edges).
    ///@{
    QEL_MeshFace(const QEL_MeshFace& other) = default;
    QEL_MeshFace& operator=(const QEL_MeshFace& other) = default;
    ///@}
    /// Frees nothing: the links hold no reference.
    ~QEL_MeshFace() override;

private:
    friend class QEL_Mesh;
    friend struct qel_detail::MeshAudit;
    QEL_MeshFace() = default;

    QEL_MeshHalfEdge* m_first = nullptr;
    /// (size_t)-1 until linked, 0 once unused; (size_t)-2 means "count the cycle when asked".
    std::size_t m_vertexCount = static_cast<std::size_t>(-1);
    /// The export number; 0xFFFFFFFF until an export numbers the face.
    std::uint32_t m_index = 0xFFFFFFFFu;
};
QEL_DECLARE_SMART_POINTER(QEL_MeshFace)
QEL_DECLARE_LIST(QEL_MeshFace_ptr)
