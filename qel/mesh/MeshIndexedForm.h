#pragma once

#include <cstdint>

#include "qel/math/3fPoint.h"

/// An edge of an exported mesh as the export numbers of its two vertices; -1 while unset.
class QEL_EdgeByVertexIndex {
public:
    /// The export numbers of the first and the second vertex.
    ///@{
    std::int32_t firstVertex = -1;
    std::int32_t secondVertex = -1;
    ///@}
};

/// A face of an exported mesh as signed edge references: +e runs along edge e from its first
/// vertex to its second, -e the other way; edge numbers start at 1. The record owns its array,
/// and copies are deep.
class QEL_FaceByEdgeIndex {
public:
    /// An empty face: no edge references.
    QEL_FaceByEdgeIndex() = default;
    /// Deep copies.
    ///@{
    QEL_FaceByEdgeIndex(const QEL_FaceByEdgeIndex& other);
    QEL_FaceByEdgeIndex& operator=(const QEL_FaceByEdgeIndex& other);
    ///@}
    /// Frees the array.
    ~QEL_FaceByEdgeIndex();

    /// Sets the reference count. A count above the current one replaces the array by n new
    /// entries (0 here; callers must write every entry before it is read); a smaller or equal one
    /// keeps the array and its entries. A negative count counts as 0.
    void setEdgeCount(int n);

    /// The edge references and their count, owned by the record (null until a count is first set
    /// above 0).
    ///@{
    std::int32_t edgeCount = 0;
    std::int32_t* edges = nullptr;
    ///@}
};

/// The indexed export of a mesh, read by the host member by member: vertex positions by export
/// number, edges (edge e at entry e - 1) and faces by export number. The form owns its arrays,
/// and copies are deep.
class QEL_MeshIndexedForm {
public:
    /// An empty form: every count 0, no arrays.
    QEL_MeshIndexedForm() = default;
    /// Deep copies.
    ///@{
    QEL_MeshIndexedForm(const QEL_MeshIndexedForm& other);
    QEL_MeshIndexedForm& operator=(const QEL_MeshIndexedForm& other);
    ///@}
    /// Frees the arrays.
    ~QEL_MeshIndexedForm();

    /// Set the counts. A count above the current one replaces the array by n default entries
    /// ((0, 0, 0) points, (-1, -1) edges, empty faces), so nothing written before a shrink
    /// comes back; a smaller or equal one keeps the array and its entries. A negative count
    /// counts as 0.
    void setVertexCount(int n);
    /// As setVertexCount, for the edges.
    void setEdgeCount(int n);
    /// As setVertexCount, for the faces.
    void setFaceCount(int n);

    /// The arrays and their counts, owned by the form (null until a count is first set above 0).
    ///@{
    std::int32_t vertexCount = 0;
    QEL_3fPoint* vertices = nullptr;
    std::int32_t edgeCount = 0;
    QEL_EdgeByVertexIndex* edges = nullptr;
    std::int32_t faceCount = 0;
    QEL_FaceByEdgeIndex* faces = nullptr;
    ///@}

private:
    void swap(QEL_MeshIndexedForm& other) noexcept;
};
