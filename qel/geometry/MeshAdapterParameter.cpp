/*
 * Stores a point of a mesh face as four corner weights and answers where on the face it lies. The
 * constructor that takes weights clamps negative ones to exactly 0, and the vertex and edge
 * queries depend on such exact values because they compare with 1 and 0 without a tolerance. Only
 * isValid allows for rounding, in the sum of the weights. The other queries do not call it, so a
 * caller has to test validity first.
 */
#include "qel/geometry/MeshAdapterParameter.h"

#include <cmath>

#include "qel/math/Unset.h"

QEL_IMPLEMENT_LIST(QEL_MeshAdapterParameter)
QEL_IMPLEMENT_MATRIX(QEL_MeshAdapterParameter, ListOfQEL_MeshAdapterParameter);

QEL_MeshAdapterParameter::QEL_MeshAdapterParameter()
    : m_face(NO_INDEX), m_code(TRIANGLE), m_weights{QEL_UNSET, QEL_UNSET, QEL_UNSET, QEL_UNSET}
{
}

QEL_MeshAdapterParameter::QEL_MeshAdapterParameter(size_t face, const double weights[4], SubTriangleOfQuad code)
    : QEL_MeshAdapterParameter()
{
    m_face = face;
    m_code = code;
    // The delegated constructor has already unset all four weights, so a null array keeps them
    // unset. Clamping does not rescale the rest: 1.1, -0.1, 0, 0 is stored as 1.1, 0, 0, 0, which
    // isValid then rejects.
    if (weights)
        for (int k = 0; k < 4; ++k)
            m_weights[k] = weights[k] < 0.0 ? 0.0 : weights[k];
}

QEL_MeshAdapterParameter::QEL_MeshAdapterParameter(const QEL_MeshAdapterParameter& other)
    : m_face(other.m_face), m_code(other.m_code),
      m_weights{other.m_weights[0], other.m_weights[1], other.m_weights[2], other.m_weights[3]}
{
}

QEL_MeshAdapterParameter& QEL_MeshAdapterParameter::operator=(const QEL_MeshAdapterParameter& other)
{
    if (this != &other) {
        m_face = other.m_face;
        m_code = other.m_code;
        for (int k = 0; k < 4; ++k)
            m_weights[k] = other.m_weights[k];
    }
    return *this;
}

QEL_MeshAdapterParameter::~QEL_MeshAdapterParameter() = default;

bool QEL_MeshAdapterParameter::operator==(const QEL_MeshAdapterParameter& other) const
{
    // Because identity is tested first, a location equals itself even with a NaN weight, while a
    // copy of it does not.
    if (this == &other)
        return true;
    if (m_face != other.m_face || m_code != other.m_code)
        return false;
    for (int k = 0; k < 4; ++k)
        if (!(m_weights[k] == other.m_weights[k]))
            return false;
    return true;
}

QEL_MeshAdapterParameter::SubTriangleOfQuad QEL_MeshAdapterParameter::getOppositeSubTriangleCode() const
{
    switch (m_code) {
    case QUAD_012: return QUAD_230;
    case QUAD_230: return QUAD_012;
    case QUAD_301: return QUAD_123;
    case QUAD_123: return QUAD_301;
    default: return TRIANGLE;
    }
}

void QEL_MeshAdapterParameter::fetchBarycentricCoordinates(double weights[4]) const
{
    if (!weights)
        return;
    for (int k = 0; k < 4; ++k)
        weights[k] = m_weights[k];
}

void QEL_MeshAdapterParameter::fetchSubTriangleVertexIndices(size_t corners[3]) const
{
    static const size_t table[5][3] = {{0, 1, 2}, {0, 1, 2}, {2, 3, 0}, {3, 0, 1}, {1, 2, 3}};
    // The code is the row index into table, so a value outside the enumerators must be stopped
    // here.
    if (!corners || m_code < TRIANGLE || m_code > QUAD_123)
        return;
    for (int k = 0; k < 3; ++k)
        corners[k] = table[m_code][k];
}

bool QEL_MeshAdapterParameter::isValid() const
{
    // A NaN weight makes the comparison false, so such a location is not valid.
    return m_face != NO_INDEX &&
           std::fabs(1.0 - m_weights[0] - m_weights[1] - m_weights[2] - m_weights[3]) < 1e-5;
}

bool QEL_MeshAdapterParameter::isVertex(size_t& corner) const
{
    corner = NO_INDEX;
    for (size_t k = 0; k < 4; ++k)
        if (m_weights[k] == 1.0) {
            corner = k;
            return true;
        }
    return false;
}

bool QEL_MeshAdapterParameter::isEdgePoint(size_t& a, size_t& b) const
{
    a = b = NO_INDEX;
    const bool z0 = m_weights[0] == 0.0, z1 = m_weights[1] == 0.0;
    const bool z2 = m_weights[2] == 0.0, z3 = m_weights[3] == 0.0;
    const bool quad = isOnQuad();
    // Weights 0.25, 0.75, 0, 0 reach the last branch and give 0 and 1. Weights 0.5, 0, 0.5, 0 give
    // 2 and 0 on a triangle but nothing on a quad. With three or four nonzero weights no branch
    // matches.
    if (z0 && z1) {
        a = 2, b = 3;
    } else if (z0 && !z1 && z2) {
        // On a quad, corners 1 and 3 span the inner diagonal: only corner 1 itself lies on an
        // edge there (edge 1-2).
        if (!quad)
            a = 1, b = 3;
        else if (z3)
            a = 1, b = 2;
    } else if (z0 && !z1 && !z2 && z3) {
        a = 1, b = 2;
    } else if (!z0 && z1 && z2) {
        a = 3, b = 0;
    } else if (!z0 && z1 && !z2 && z3) {
        // The diagonal 0-2 of a quad, the edge 2-0 of a triangle.
        if (!quad)
            a = 2, b = 0;
    } else if (!z0 && !z1 && z2 && z3) {
        a = 0, b = 1;
    }
    return a != NO_INDEX && b != NO_INDEX;
}

size_t QEL_MeshAdapterParameter::getDominantIndex() const
{
    const size_t last = isOnTriangle() ? 2 : 3;
    size_t best = 0;
    for (size_t k = 1; k <= last; ++k)
        if (m_weights[k] > m_weights[best])
            best = k;
    return best;
}
