#pragma once

#include <cstddef>
#include <cstdint>

#include "qel/foundation/List.h"
#include "qel/foundation/Matrix.h"

/// A location on a mesh read through QEL_MeshAdapter: a face, the barycentric weights of its
/// corners (corner k is the k-th vertex index of the face) and, on a quadrilateral face, which of
/// its two triangles along a diagonal holds the location. The corner outside that triangle, and
/// the fourth corner of a triangle, have weight 0.
class QEL_MeshAdapterParameter {
public:
    /// Which triangle of the face holds the location, with its corners in order.
    enum SubTriangleOfQuad : std::int32_t {
        TRIANGLE = 0, ///< the face is a triangle: corners 0, 1, 2
        QUAD_012 = 1, ///< quad cut along 0-2: corners 0, 1, 2
        QUAD_230 = 2, ///< quad cut along 0-2: corners 2, 3, 0
        QUAD_301 = 3, ///< quad cut along 1-3: corners 3, 0, 1
        QUAD_123 = 4  ///< quad cut along 1-3: corners 1, 2, 3
    };

    /// The face index that names no face.
    static constexpr size_t NO_INDEX = static_cast<size_t>(-2);

    /// No face (NO_INDEX), code TRIANGLE, every weight unset: not valid.
    QEL_MeshAdapterParameter();
    /// The location of face, weights and code as given. Negative weights are stored as 0; a null
    /// array leaves all four unset.
    QEL_MeshAdapterParameter(size_t face, const double weights[4], SubTriangleOfQuad code);
    /// Copies take face, code and weights.
    ///@{
    QEL_MeshAdapterParameter(const QEL_MeshAdapterParameter& other);
    QEL_MeshAdapterParameter& operator=(const QEL_MeshAdapterParameter& other);
    ///@}
    /// Destroys the location.
    virtual ~QEL_MeshAdapterParameter();

    /// Exact comparison of face, code and weights (a NaN weight equals nothing).
    ///@{
    bool operator==(const QEL_MeshAdapterParameter& other) const;
    bool operator!=(const QEL_MeshAdapterParameter& other) const { return !(*this == other); }
    ///@}

    /// The face (NO_INDEX when none is set) and the sub-triangle the location lies in.
    ///@{
    size_t getFaceIndex() const { return m_face; }
    SubTriangleOfQuad getSubTriangleCode() const { return m_code; }
    ///@}
    /// The other half of the same cut; TRIANGLE for a triangle or an unknown code.
    SubTriangleOfQuad getOppositeSubTriangleCode() const;
    /// Whether the code is TRIANGLE, or any other (a quad).
    ///@{
    bool isOnTriangle() const { return m_code == TRIANGLE; }
    bool isOnQuad() const { return m_code != TRIANGLE; }
    ///@}

    /// Copies the four corner weights (unset for a default location); a null array is ignored.
    void fetchBarycentricCoordinates(double weights[4]) const;
    /// The corner positions of the sub-triangle; an unknown code leaves the array as it was.
    void fetchSubTriangleVertexIndices(size_t corners[3]) const;

    /// A face is set and the weights sum to 1 within 1e-5.
    bool isValid() const;
    /// The first corner whose weight is exactly 1; false, corner NO_INDEX, when there is none.
    bool isVertex(size_t& corner) const;
    /// The corner positions of the face edge the location lies on, decided by which weights are
    /// exactly 0. A location at a corner also answers with an edge through it, so test isVertex
    /// first. A location on the inner diagonal of a quad is not on an edge. False, both
    /// NO_INDEX, off the edges.
    bool isEdgePoint(size_t& a, size_t& b) const;
    /// The corner with the largest weight (corners 0..2 on a triangle, 0..3 on a quad); the lower
    /// corner on a tie.
    size_t getDominantIndex() const;

private:
    size_t m_face;
    SubTriangleOfQuad m_code;
    double m_weights[4];
};

QEL_DECLARE_LIST(QEL_MeshAdapterParameter)
QEL_DECLARE_MATRIX(QEL_MeshAdapterParameter, ListOfQEL_MeshAdapterParameter);
