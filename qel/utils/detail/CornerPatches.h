#pragma once

// What the corner-patch builders of QEL_CreationUtils share beyond their private members: the
// differentials of a strip germ and the numbering of the rows of a triangular net.

#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"

#include <cstddef>
#include <initializer_list>

namespace qel_detail {

// The differential of the germ of order m = vectors.size() (1 to 4) applied to the parameter-plane
// vectors: the sum over all orderings of the partials weighted by the vectors' coordinates. Zero
// when the germ is shallower than m.
QEL_3dVector germDifferential(QEL_Surface3dPoint const& germ, std::initializer_list<QEL_2dVector> vectors);

// The node (i, j, k) of point t of row r of side 0, 1 or 2 of a net of degree n: row r lies at
// distance r from the side, its points run with the side from its start corner.
struct TriangleNode {
    std::size_t i, j, k;
};
TriangleNode triangleRowNode(std::size_t side, std::size_t r, std::size_t t, std::size_t n);

} // namespace qel_detail
