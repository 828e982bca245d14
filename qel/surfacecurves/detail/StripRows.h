#pragma once

#include <cstddef>

#include "qel/math/3dPoint.h"

/// The rows of a curve-set strip against the cross derivatives they stand for. The germ is that of
/// S(u) = sum_k B_k(u) C_k, B_k the Bernstein polynomials of degree 4, at u = 0: its i-th derivative
/// is 4! / (4 - i)! times the i-th forward difference of the rows C_0 .. C_i.
namespace qel_detail {
namespace strip_rows {

constexpr std::size_t ROW_COUNT = 5;
/// 4! / (4 - i)!
constexpr double DIFFERENCE_FACTOR[ROW_COUNT] = {1.0, 4.0, 12.0, 24.0, 24.0};
/// Row i holds the binomial coefficients i over m, m = 0 .. i.
constexpr double BINOMIAL[ROW_COUNT][ROW_COUNT] = {
    {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 2, 1, 0, 0}, {1, 3, 3, 1, 0}, {1, 4, 6, 4, 1}};

/// Cross derivative i (1 to 4) from rows[0 .. i].
inline QEL_3dVector crossDerivative(std::size_t i, QEL_3dVector const* rows)
{
    QEL_3dVector sum(0.0, 0.0, 0.0);
    for (std::size_t m = 0; m <= i; ++m) {
        const double c = BINOMIAL[i][m] * ((i - m) % 2 ? -1.0 : 1.0);
        sum += rows[m] * c;
    }
    return sum * DIFFERENCE_FACTOR[i];
}

/// Row k (0 to 4) from the position D[0] and the derivatives D[1 .. k].
inline QEL_3dVector rowOf(std::size_t k, QEL_3dVector const* D)
{
    QEL_3dVector row = D[0];
    for (std::size_t i = 1; i <= k; ++i)
        row += D[i] * (BINOMIAL[k][i] / DIFFERENCE_FACTOR[i]);
    return row;
}

/// C_k - C_(k-1) (k 1 to 4) from the derivatives D[1 .. k]; D[0] is not read.
inline QEL_3dVector rowIncrement(std::size_t k, QEL_3dVector const* D)
{
    QEL_3dVector step(0.0, 0.0, 0.0);
    for (std::size_t i = 1; i <= k; ++i)
        step += D[i] * (BINOMIAL[k - 1][i - 1] / DIFFERENCE_FACTOR[i]);
    return step;
}

} // namespace strip_rows
} // namespace qel_detail
