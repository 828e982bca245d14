#pragma once

#include <cstddef>

namespace qel_detail {

/// The deepest derivative a surface curve composes. Beyond it the factorials and the work space
/// stop being reasonable, and a host asking for more is refused rather than kept waiting.
constexpr std::size_t MAX_SURFACE_CURVE_DEPTH = 16;

/// The derivatives of the space curve S(u(t), v(t)) up to order depth, from the parameter curve
/// and the surface at the curve point. curve holds u, v and their first depth derivatives
/// (depth + 1 blocks of two doubles), surface the surface evaluation array of that depth (the
/// partial of order i in u and j in v at tuple (i + j)(i + j + 1)/2 + j, three doubles each), out
/// receives depth + 1 blocks of three doubles, the position first.
///
/// The chain rule is summed as truncated Taylor series: with du(h) = sum u_k h^k / k! and dv(h)
/// alike, S(u + du, v + dv) = sum S_ij du^i dv^j / (i! j!), and the k-th derivative is k! times
/// the coefficient of h^k. That costs O(depth^3) and works on the stack. False, out untouched,
/// above MAX_SURFACE_CURVE_DEPTH or for a null array. out must not overlap the inputs.
bool composeSurfaceCurve(std::size_t depth, double const* curve, double const* surface, double* out);

} // namespace qel_detail
