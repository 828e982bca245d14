#pragma once

#include "qel/foundation/List.h"
#include "qel/foundation/Matrix.h"
#include "qel/foundation/TriangleGrid.h"
#include "qel/mesh/MeshItems.h"

class QEL_Mesh;

/// Handles are how callers address the items of a QEL_Mesh. A handle names its item, its mesh
/// and the stamp its kind had when the mesh made it; the mesh accepts it while that stamp is
/// current, which it checks in constant time. Equality is identity: two copies of one handle
/// compare unequal, and so do lists and matrices holding them.
class QEL_MeshItemHandle {
public:
    /// Copies name the same item with the same stamp.
    ///@{
    QEL_MeshItemHandle(const QEL_MeshItemHandle& other) = default;
    QEL_MeshItemHandle& operator=(const QEL_MeshItemHandle& other) = default;
    ///@}

    // The declaration order fixes the virtual table: keep it.

    /// True only for the very same handle object.
    virtual bool operator==(const QEL_MeshItemHandle& other) const;
    /// A stamp was given and the handle belongs to a mesh; the handle of an item kind must also
    /// pass its mesh's check (the current stamp of the kind, an item).
    virtual bool isValid() const;
    /// The handle passes its mesh's check and the mesh uses its item (see
    /// QEL_Mesh::isUsedVertexHandle).
    virtual bool isUsed() const = 0;
    virtual ~QEL_MeshItemHandle();

    /// The mesh that made the handle; null for an empty handle.
    const QEL_Mesh* getMesh() const { return m_mesh; }

protected:
    /// An empty handle: no stamp, no mesh.
    QEL_MeshItemHandle() = default;
    /// A handle of the mesh with the stamp of its kind; the stamp (-1: none) and the mesh.
    QEL_MeshItemHandle(int stamp, const QEL_Mesh* mesh) : m_stamp(stamp), m_mesh(mesh) {}

    /// The stamp of the item kind when the mesh made the handle; -1 for none.
    int m_stamp = -1;
    /// The mesh that made the handle; null for an empty handle.
    const QEL_Mesh* m_mesh = nullptr;
};

// One handle class per item kind: public empty default, protected making constructor for the
// mesh, and isValid and isUsed that ask the mesh.
#define QEL_DECLARE_MESH_HANDLE(Name, Item)                                  \
    class Name : public QEL_MeshItemHandle {                                 \
    public:                                                                  \
        Name() = default;                                                    \
        Name(const Name& other) = default;                                   \
        Name& operator=(const Name& other) = default;                        \
        ~Name() override;                                                    \
                                                                             \
        bool isValid() const override;                                       \
        bool isUsed() const override;                                        \
                                                                             \
    protected:                                                               \
        Name(Item* item, int stamp, const QEL_Mesh* mesh)                    \
            : QEL_MeshItemHandle(stamp, mesh), m_item(item)                  \
        {                                                                    \
        }                                                                    \
                                                                             \
    private:                                                                 \
        friend class QEL_Mesh;                                               \
        friend struct qel_detail::MeshAudit;                                 \
        Item* m_item = nullptr;                                              \
    };                                                                       \
    QEL_DECLARE_LIST(Name)

/// Designates one vertex of a mesh.
QEL_DECLARE_MESH_HANDLE(QEL_MeshVertexHandle, QEL_MeshVertex)
/// Designates one half-edge: an edge as seen from one of its faces.
QEL_DECLARE_MESH_HANDLE(QEL_MeshEdgeHandle, QEL_MeshHalfEdge)
/// Designates one face of a mesh.
QEL_DECLARE_MESH_HANDLE(QEL_MeshFaceHandle, QEL_MeshFace)

QEL_DECLARE_MATRIX(QEL_MeshVertexHandle, ListOfQEL_MeshVertexHandle);
QEL_DECLARE_TRIANGLE_GRID(QEL_MeshVertexHandle);
