#pragma once

#include <cstddef>

#include "qel/geometry/MeshAdapter.h"
#include "qel/mesh/Mesh.h"

/// A half-edge mesh read through the index-based mesh interface. The adapter shares the mesh
/// with its caller and keeps it alive; it never copies it. Vertex and face indices are list
/// positions, while the counts leave out items out of use: the two agree for a mesh without
/// such items (after clearUnused), which is what a host hands in.
///
/// Counting, vertex, face, box, transform and vertex moves go to the mesh; normals are unset and
/// the neighbourhood queries answer false. The sub-mesh operation stays pure: a host derives
/// from this class and supplies it (and the neighbourhood queries where it needs them).
class QEL_NativeMeshAdapter : public QEL_MeshAdapter {
    QEL_DECLARE_CLASS(QEL_NativeMeshAdapter, QEL_MeshAdapter)

    /// An adapter of the mesh (shared, kept alive); getMesh hands it back.
    explicit QEL_NativeMeshAdapter(QEL_Mesh_ptr& mesh);
    /// Releases the adapter's reference to the mesh.
    ~QEL_NativeMeshAdapter() override;

    using QEL_MeshAdapter::fetchVertex;
    using QEL_MeshAdapter::getAdjacentFaces;
    using QEL_MeshAdapter::getBoundaries;
    using QEL_MeshAdapter::getClosestPoint;

    /// The shared mesh the adapter was made with (empty when it was made with none).
    const QEL_Mesh_ptr& getMesh() const { return m_mesh; }

    bool isValid() const override;
    /// The adapter is not copied this way: an empty pointer.
    QEL_Geometry_ptr clone() const override;
    /// The mesh's box over every vertex, used or not; false without a mesh.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Moves the shared mesh itself and forgets the cached area; false without a mesh or when
    /// the mesh refuses.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// True while the adapter has a mesh: its vertices can be moved.
    bool isMutable() const override;
    /// Moves vertex `vertex` of the shared mesh to the point (rounded to floats) and forgets the
    /// cached area; the box and the computed normals follow the new place. False, and nothing
    /// changed, without a mesh, for an index past the vertex list or for a point that is not
    /// finite.
    bool setVertex(size_t vertex, const QEL_3dPoint& point) override;
    size_t getVertexCount() const override;
    QEL_3dPoint getVertex(size_t vertex) const override;
    bool fetchVertex(size_t vertex, QEL_3fPoint& point) const override;
    bool fetchVertex(size_t vertex, QEL_3dPoint& point) const override;
    size_t getFaceCount() const override;
    size_t getTriangleCount() const override;
    size_t getQuadCount() const override;
    /// The indices of a triangle (a, b, c, c) or quad in face order; the empty record for any
    /// other face, one out of use, or a vertex not in the list.
    MeshFace getFace(size_t face) const override;
    /// False: a derived class may answer it.
    bool fetchFace(size_t face, MeshFace& result) const override;
    /// False: the adapter stores no normals, and the normals it gives are the unset vector.
    ///@{
    bool storesFaceNormals() const override;
    QEL_3dVector getFaceNormal(size_t face) const override;
    bool storesVertexNormals() const override;
    QEL_3dVector getVertexNormal(size_t vertex) const override;
    ///@}
    /// The neighbourhood queries answer false, the outputs untouched; a derived class may answer
    /// them.
    ///@{
    bool getVertexNeighbours(size_t vertex, QEL_ListOfSizeType& neighbours, bool flag) const override;
    bool getAdjacentFaces(size_t vertex, QEL_ListOfSizeType& faces, bool flag) const override;
    bool getFaceNeighbours(size_t face, QEL_ListOfSizeType& faces, bool flag1, bool flag2) const override;
    bool getBoundaries(ListOfQEL_ListOfSizeType& loops, bool flag) const override;
    bool getClosestPoint(const QEL_3dPoint& point, QEL_3dPoint& closest,
                         QEL_MeshAdapterParameter& location) const override;
    bool getLineIntersections(const QEL_3dPoint& p, const QEL_3dVector& d, ListOfQEL_3dPoint& points,
                              QEL_ListOfDouble& params, ListOfQEL_MeshAdapterParameter& locations,
                              bool forwardOnly) const override;
    ///@}

private:
    QEL_Mesh_ptr m_mesh;
};
QEL_DECLARE_SMART_POINTER(QEL_NativeMeshAdapter)
