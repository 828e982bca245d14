#pragma once

#include <cstddef>

#include "qel/foundation/TriangleGrid.h"

QEL_DECLARE_TRIANGLE_GRID(double);

/// The weight grid of triangular patches: adds a constructor filling every node with one value.
/// Moves copy and leave the source as it was.
class QEL_TriangleGridOfDouble : public TriangleGridOfdouble {
public:
    /// A grid of zeros, or of value, with edgeSize nodes along each edge.
    ///@{
    explicit QEL_TriangleGridOfDouble(size_t edgeSize = 0) : TriangleGridOfdouble(edgeSize) {}
    QEL_TriangleGridOfDouble(size_t edgeSize, double value);
    ///@}
    /// Deep copies.
    ///@{
    QEL_TriangleGridOfDouble(const QEL_TriangleGridOfDouble& other) = default;
    QEL_TriangleGridOfDouble& operator=(const QEL_TriangleGridOfDouble& other) = default;
    ///@}
};
