#pragma once

#include <cstddef>

namespace qel_detail {

/// The derivatives of the composition C(g(u)) by Faa di Bruno's formula with the equal terms
/// merged: d_k = sum over m of c_m B(k, m)(g_1, ...), with the partial Bell polynomials B. g holds
/// g(u) and its first n derivatives, c the point C(g(u)) and its first n derivatives (n + 1 blocks
/// of dimension doubles), result receives n + 1 such blocks (block 0 the point). The cost is
/// O(n^2 q) for the highest non-vanishing derivative q of g, the memory O(n q). False, result
/// undefined, when the work space cannot be had. result must not overlap c.
bool composeDerivatives(size_t dimension, size_t n, double const* g, double const* c, double* result);

} // namespace qel_detail
