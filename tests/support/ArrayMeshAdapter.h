#pragma once

#include <cstddef>
#include <vector>

#include "qel/geometry/MeshAdapter.h"

// A mesh adapter over plain arrays of vertices and faces (triangles and quads, open or closed),
// for tests and benchmarks. It answers exactly what the arrays say: faces that name missing
// vertices are kept as they are, so the library's defaults can be tested against bad meshes.
// The neighbour queries are brute force over the faces; the closest point tries every face.
class QEL_TestArrayMesh : public QEL_MeshAdapter {
    QEL_DECLARE_CLASS(QEL_TestArrayMesh, QEL_MeshAdapter)

    using Face = QEL_MeshAdapter::MeshFace;

    QEL_TestArrayMesh() = default;
    QEL_TestArrayMesh(std::vector<QEL_3dPoint> vertices, std::vector<Face> faces);

    // Stored normals; an empty array means the adapter stores none.
    void setFaceNormals(std::vector<QEL_3dVector> normals) { m_faceNormals = std::move(normals); }
    void setVertexNormals(std::vector<QEL_3dVector> normals) { m_vertexNormals = std::move(normals); }
    // Moves one vertex; false for an index out of range.
    bool setVertex(size_t vertex, const QEL_3dPoint& p) override;

    // How often getFace was asked, to see what the defaults cache.
    mutable size_t faceReads = 0;
    // What isMutable answers.
    bool mutableMesh = true;

    // Fixtures. The unit square as one quad (0,0,0), (1,0,0), (1,1,0), (0,1,0).
    static QEL_TestArrayMesh* unitSquareQuad();
    // The same square as the triangles (0, 1, 2) and (0, 2, 3).
    static QEL_TestArrayMesh* unitSquareTriangles();
    // An open grid of n x m cells of size h in the plane z = 0, vertex (i, j) at (i h, j h, 0) with
    // index j (n + 1) + i; quads, or each cell as two triangles.
    static QEL_TestArrayMesh* grid(size_t n, size_t m, double h, bool triangles);
    // The closed surface of the unit cube [0, 1]^3 as six outward quads.
    static QEL_TestArrayMesh* cube();

    using QEL_MeshAdapter::fetchVertex;
    using QEL_MeshAdapter::getAdjacentFaces;
    using QEL_MeshAdapter::getBoundaries;
    using QEL_MeshAdapter::getBoundary;
    using QEL_MeshAdapter::getClosestPoint;

    bool isValid() const override { return true; }
    QEL_Geometry_ptr clone() const override;
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    bool transform(const QEL_Transformation3d& trafo) override;
    bool isMutable() const override { return mutableMesh; }
    size_t getVertexCount() const override { return m_vertices.size(); }
    QEL_3dPoint getVertex(size_t vertex) const override;
    bool fetchVertex(size_t vertex, QEL_3fPoint& point) const override;
    bool fetchVertex(size_t vertex, QEL_3dPoint& point) const override;
    size_t getFaceCount() const override { return m_faces.size(); }
    size_t getTriangleCount() const override;
    size_t getQuadCount() const override;
    Face getFace(size_t face) const override;
    bool fetchFace(size_t face, Face& result) const override;
    bool storesFaceNormals() const override { return !m_faceNormals.empty(); }
    QEL_3dVector getFaceNormal(size_t face) const override;
    bool storesVertexNormals() const override { return !m_vertexNormals.empty(); }
    QEL_3dVector getVertexNormal(size_t vertex) const override;
    bool getVertexNeighbours(size_t vertex, QEL_ListOfSizeType& neighbours, bool append) const override;
    bool getAdjacentFaces(size_t vertex, QEL_ListOfSizeType& faces, bool append) const override;
    bool getFaceNeighbours(size_t face, QEL_ListOfSizeType& faces, bool append, bool) const override;
    bool getBoundaries(ListOfQEL_ListOfSizeType& loops, bool append) const override;
    bool getClosestPoint(const QEL_3dPoint& point, QEL_3dPoint& closest,
                         QEL_MeshAdapterParameter& location) const override;
    QEL_MeshAdapter_ptr createSubMesh(const QEL_ListOfSizeType& faces, bool inverse) const override;

private:
    // The corners of a face in order (three for a triangle), empty for a face that is neither.
    std::vector<size_t> corners(const Face& face) const;

    std::vector<QEL_3dPoint> m_vertices;
    std::vector<Face> m_faces;
    std::vector<QEL_3dVector> m_faceNormals;
    std::vector<QEL_3dVector> m_vertexNormals;
};
QEL_DECLARE_SMART_POINTER(QEL_TestArrayMesh)
