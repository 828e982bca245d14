#pragma once

#include <cstddef>

class QEL_KnotVector;

/// End-derivative coefficients of a clamped (rational) B-spline: the k-th derivative at an end,
/// leaving the end into the curve, is c[0]·(P_1 - P_0) + ... + c[k-1]·(P_k - P_0), the points and
/// weights w counted from that end. f are the reciprocal knot distances at the end. Internal to
/// the alignment code; nothing is tested, the callers keep k at most the degree.
namespace QEL_AlignUtils {

/// side 0: f_i = 1 / (k[p + i] - k[p - 1]); side 1: f_i = 1 / (k[n - 1] - k[n - 2 - i]); any other
/// side, or a knot vector without count + 1 stored knots at that end, writes nothing.
void getEndSpanFactors(int side, QEL_KnotVector const* knots, std::size_t count, double* out);

void getG1Coefficients(std::size_t p, double const* f, double const* w, double* out);
void getG1CoefficientsUnitSpan(std::size_t p, double const* w, double* out);
void getG2Coefficients(std::size_t p, double const* f, double const* w, double* out);
void getG2CoefficientsUnitSpan(std::size_t p, double const* w, double* out);
void getG3Coefficients(std::size_t p, double const* f, double const* w, double* out);
void getG3CoefficientsUnitSpan(std::size_t p, double const* w, double* out);
void getG4Coefficients(std::size_t p, double const* f, double const* w, double* out);
void getG4CoefficientsUnitSpan(std::size_t p, double const* w, double* out);

} // namespace QEL_AlignUtils
