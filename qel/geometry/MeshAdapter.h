#pragma once

#include <cstddef>

#include "qel/foundation/List.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/math/3dPoint.h"
#include "qel/math/3fPoint.h"

class ListOfQEL_Polyline3d_ptr;
class QEL_MeshAdapter_ptr;

/// The index-based interface through which every mesh reaches the library. A host implements the
/// raw access (counts, vertices, faces, stored normals, neighbours, boundary loops, closest point,
/// sub-mesh); everything that can be computed from that access has a default here, reached only
/// through the virtual access, so an implementation may override any of them with a faster one.
///
/// Vertices and faces are addressed by size_t indices, NO_INDEX ((size_t)-2) meaning none. A face
/// has three or four vertices. Quads are always split along their shorter diagonal, on a tie along
/// 1-3: for the sub-triangle of a location, the area and the line queries alike.
///
/// The defaults never pass an index to the implementation that they have not checked against the
/// counts, so a face that names a missing vertex is skipped or fails, it does not reach the host.
///
/// Const queries fill the area cache: one adapter is used by one thread at a time. An
/// implementation whose mesh changes must call resetAreaCache().
class QEL_MeshAdapter : public QEL_Geometry3d {
    QEL_DECLARE_CLASS(QEL_MeshAdapter, QEL_Geometry3d)

    /// The index that names no vertex or face.
    static constexpr size_t NO_INDEX = static_cast<size_t>(-2);

    /// Four vertex indices in order; a triangle repeats its third index.
    class MeshFace {
    public:
        /// No vertices (not valid), a quad or a triangle.
        ///@{
        MeshFace() : m_index{NO_INDEX, NO_INDEX, NO_INDEX, NO_INDEX} {}
        MeshFace(size_t a, size_t b, size_t c, size_t d) : m_index{a, b, c, d} {}
        MeshFace(size_t a, size_t b, size_t c) : m_index{a, b, c, c} {}
        ///@}

        /// Valid: all four indices set; a triangle repeats its third index, a quad does not.
        bool isValid() const
        {
            return m_index[0] != NO_INDEX && m_index[1] != NO_INDEX && m_index[2] != NO_INDEX &&
                   m_index[3] != NO_INDEX;
        }
        /// Valid and a triangle, or valid and a quad.
        ///@{
        bool isTriangle() const { return isValid() && m_index[2] == m_index[3]; }
        bool isQuad() const { return isValid() && m_index[2] != m_index[3]; }
        ///@}
        /// The same indices in the same order.
        ///@{
        bool operator==(const MeshFace& other) const
        {
            return m_index[0] == other.m_index[0] && m_index[1] == other.m_index[1] &&
                   m_index[2] == other.m_index[2] && m_index[3] == other.m_index[3];
        }
        bool operator!=(const MeshFace& other) const { return !(*this == other); }
        ///@}
        /// The index at corner 0 to 3; no range check.
        ///@{
        size_t operator[](size_t corner) const { return m_index[corner]; }
        size_t& operator[](size_t corner) { return m_index[corner]; }
        ///@}

    private:
        size_t m_index[4];
    };

    /// An undirected edge between two vertices.
    class MeshEdge {
    public:
        /// No vertices (not valid), or the edge from a to b.
        ///@{
        MeshEdge() : m_index{NO_INDEX, NO_INDEX} {}
        MeshEdge(size_t a, size_t b) : m_index{a, b} {}
        ///@}

        /// Valid: both ends set and different.
        bool isValid() const { return m_index[0] != NO_INDEX && m_index[1] != NO_INDEX && m_index[0] != m_index[1]; }
        /// The same two vertices in either order.
        ///@{
        bool operator==(const MeshEdge& other) const
        {
            return (m_index[0] == other.m_index[0] && m_index[1] == other.m_index[1]) ||
                   (m_index[0] == other.m_index[1] && m_index[1] == other.m_index[0]);
        }
        bool operator!=(const MeshEdge& other) const { return !(*this == other); }
        ///@}
        /// The vertex at end 0 or 1; no range check.
        size_t operator[](size_t end) const { return m_index[end]; }

    private:
        size_t m_index[2];
    };

    /// For implementations: no cached area yet.
    QEL_MeshAdapter();
    /// Copies take the cached area along.
    ///@{
    QEL_MeshAdapter(const QEL_MeshAdapter& other);
    QEL_MeshAdapter& operator=(const QEL_MeshAdapter& other);
    ///@}
    /// Destroys the adapter.
    ~QEL_MeshAdapter() override;

    /// The interface builds no adapter from lists: both return an empty pointer.
    ///@{
    static QEL_MeshAdapter_ptr createMesh(const ListOfQEL_3dPoint& points, const QEL_List<MeshFace>& faces);
    static QEL_MeshAdapter_ptr createMesh(const ListOfQEL_3fPoint& points, const QEL_List<MeshFace>& faces);
    ///@}

    // The declaration order continues the virtual table of QEL_Geometry3d: keep it.

    /// Whether the mesh may change (setVertex may then move vertices).
    virtual bool isMutable() const = 0;
    /// The number of vertices; size() answers the same.
    ///@{
    virtual size_t getVertexCount() const = 0;
    virtual size_t size() const;
    ///@}
    /// The vertex of that index; operator[] answers the same.
    ///@{
    virtual QEL_3dPoint getVertex(size_t vertex) const = 0;
    virtual QEL_3dPoint operator[](size_t vertex) const;
    ///@}
    /// Point k is the vertex of index k; an index beyond the vertex count gives the unset point.
    /// The list is resized to the number of indices.
    virtual void getVertices(const QEL_ListOfSizeType& indices, ListOfQEL_3dPoint& points) const;
    /// The vertex of that index in float or double precision; false when there is none.
    ///@{
    virtual bool fetchVertex(size_t vertex, QEL_3fPoint& point) const = 0;
    virtual bool fetchVertex(size_t vertex, QEL_3dPoint& point) const = 0;
    ///@}
    /// The number of faces, of triangles and of quads.
    ///@{
    virtual size_t getFaceCount() const = 0;
    virtual size_t getTriangleCount() const = 0;
    virtual size_t getQuadCount() const = 0;
    ///@}
    /// The face of that index, returned or written into result (false when there is none).
    ///@{
    virtual MeshFace getFace(size_t face) const = 0;
    virtual bool fetchFace(size_t face, MeshFace& result) const = 0;
    ///@}
    /// Whether the mesh stores a normal per face, and the stored normal of a face.
    ///@{
    virtual bool storesFaceNormals() const = 0;
    virtual QEL_3dVector getFaceNormal(size_t face) const = 0;
    ///@}
    /// Whether the mesh stores a normal per vertex, and the stored normal of a vertex.
    ///@{
    virtual bool storesVertexNormals() const = 0;
    virtual QEL_3dVector getVertexNormal(size_t vertex) const = 0;
    ///@}

    /// w0 V(f0) + .. + w3 V(f3); the unset point on an invalid adapter or location.
    virtual QEL_3dPoint getPointAt(const QEL_MeshAdapterParameter& location) const;
    /// The vertex normals of the sub-triangle's corners (stored ones when the adapter stores
    /// them, computed ones otherwise) interpolated by the weights and normalised; the unset
    /// vector on an invalid location or when they sum to zero.
    virtual QEL_3dVector getNormalAt(const QEL_MeshAdapterParameter& location) const;
    /// The normalised sum of the face normals (stored or computed); the unset vector without
    /// faces or when they sum to zero.
    virtual QEL_3dVector getAverageMeshNormal() const;

    /// The vertices joined to the vertex by an edge.
    virtual bool getVertexNeighbours(size_t vertex, QEL_ListOfSizeType& neighbours, bool flag) const = 0;
    /// The faces that use both ends of the edge, ascending; append false clears the list first.
    virtual bool getAdjacentFaces(const MeshEdge& edge, QEL_ListOfSizeType& faces, bool append) const;
    /// The faces that use the vertex.
    virtual bool getAdjacentFaces(size_t vertex, QEL_ListOfSizeType& faces, bool flag) const = 0;
    /// The faces next to a face.
    virtual bool getFaceNeighbours(size_t face, QEL_ListOfSizeType& faces, bool flag1, bool flag2) const = 0;
    /// Every boundary loop as a list of vertex indices.
    virtual bool getBoundaries(ListOfQEL_ListOfSizeType& loops, bool flag) const = 0;
    /// Every boundary loop of getBoundaries as a polyline of its vertices, in order; append false
    /// clears the list first. When the loops cannot be listed, false and the list untouched.
    virtual bool getBoundaries(ListOfQEL_Polyline3d_ptr& polylines, bool append) const;
    /// The boundary loop through the corner of a location at a corner, or through the first
    /// corner of the edge a location lies on.
    virtual bool getBoundary(const QEL_MeshAdapterParameter& location, QEL_ListOfSizeType& loop) const;
    /// The boundary loop through the vertex, each vertex once, starting there. A walk that meets
    /// a vertex twice before it closes (boundaries touching at a vertex) gives false.
    virtual bool getBoundary(size_t vertex, QEL_ListOfSizeType& loop) const;
    /// Exactly two boundary edges (edges with an odd number of faces) meet at the vertex.
    virtual bool isBoundaryVertex(size_t vertex) const;

    /// The point of the mesh nearest to point, with its face location; the implementation answers
    /// the full form, the other two forward to it. False when the implementation finds none.
    ///@{
    virtual bool getClosestPoint(const QEL_3dPoint& point, QEL_MeshAdapterParameter& location) const;
    virtual bool getClosestPoint(const QEL_3dPoint& point, QEL_3dPoint& closest) const;
    virtual bool getClosestPoint(const QEL_3dPoint& point, QEL_3dPoint& closest,
                                 QEL_MeshAdapterParameter& location) const = 0;
    ///@}

    /// The code of the sub-triangle of a quad that holds a location with these weights;
    /// TRIANGLE for a triangle or a face that is not a valid quad of this mesh.
    virtual QEL_MeshAdapterParameter::SubTriangleOfQuad getSubTriangle(const MeshFace& face,
                                                                       const double weights[4]) const;
    /// The intersection of the line p + t d with the faces nearest to p (searchAll) or the first
    /// one in face order; forwardOnly accepts t >= 0 only. Lines through an edge or a corner miss.
    virtual bool getLineIntersection(const QEL_3dPoint& p, const QEL_3dVector& d, QEL_3dPoint& hit, double& t,
                                     QEL_MeshAdapterParameter& location, bool searchAll, bool forwardOnly) const;
    /// Every intersection in face order. False when a face the line crosses is nearly parallel to
    /// it; what was found before stays in the lists.
    virtual bool getLineIntersections(const QEL_3dPoint& p, const QEL_3dVector& d, ListOfQEL_3dPoint& points,
                                      QEL_ListOfDouble& params, ListOfQEL_MeshAdapterParameter& locations,
                                      bool forwardOnly) const;
    /// The total area, cached.
    virtual double getArea() const;
    /// The unit normal from the face's diagonals; false for a bad face or one shorter than 1e-5.
    virtual bool computeFaceNormal(size_t face, QEL_3dVector& normal) const;
    /// The mean of the unit normals of the faces at the vertex; faces whose normal fails are left
    /// out.
    virtual bool computeVertexNormal(size_t vertex, QEL_3dVector& normal) const;
    /// An adapter over the listed faces (inverse: over all the other faces).
    virtual QEL_MeshAdapter_ptr createSubMesh(const QEL_ListOfSizeType& faces, bool inverse) const = 0;
    /// Moves one vertex of a mutable adapter; an adapter that does not override it stays
    /// read-only and answers false.
    virtual bool setVertex(size_t vertex, const QEL_3dPoint& point);

protected:
    /// For implementations: forget the cached area after any change of the mesh.
    void resetAreaCache();

private:
    /// +1 or -1 when the line through the origin along d crosses the interior of the triangle
    /// (a, b, c) (the sign tells the side of its normal), 0 otherwise.
    static int lineIntersectsTriangle(const QEL_3dVector& d, const QEL_3dVector& a, const QEL_3dVector& b,
                                      const QEL_3dVector& c);
    /// The point of the line p + t d in the plane of the triangle and its weights; false when the
    /// line is nearly parallel to it.
    static bool computeIntersectionPoint(const QEL_3dPoint& p, const QEL_3dVector& d, const QEL_3dPoint& A,
                                         const QEL_3dPoint& B, const QEL_3dPoint& C, QEL_3dPoint& hit, double& t,
                                         double weights[3]);

    enum class FaceHit { Miss, Hit, Parallel };
    /// The line test of one face; the vertex count is the caller's.
    FaceHit intersectFace(size_t face, size_t vertexCount, const QEL_3dPoint& p, const QEL_3dVector& d,
                          QEL_3dPoint& hit, double& t, double weights[4],
                          QEL_MeshAdapterParameter::SubTriangleOfQuad& code) const;
    /// The face if it is a triangle or quad whose vertices all exist.
    bool readFace(size_t face, MeshFace& result) const;
    /// Whether the edge (vertex, other) has an odd number of faces; false when a query fails.
    bool isBoundaryEdge(size_t vertex, size_t other, bool& odd) const;
    /// The first neighbour of the vertex other than skip across a boundary edge.
    bool findBoundaryNeighbour(size_t vertex, size_t skip, size_t& next) const;

    mutable double m_area;
};
QEL_DECLARE_SMART_POINTER(QEL_MeshAdapter)
QEL_EXTERN_LIST(QEL_MeshAdapter::MeshFace)
