#pragma once

#include <cstddef>

#include "qel/foundation/MatrixOfDouble.h"

/// Cholesky factorisation A = R^T R (R upper triangular) restricted to a band, and the solvers
/// built on it: symmetric positive definite systems directly, everything else in the
/// least-squares sense through the normal equations A^T A X = A^T B.
namespace QEL_CholeskySolver {

/// Factors the square A with band secondary diagonals into R (square, of A's size): the diagonal
/// and the upper triangle of R are written (zero beyond the band), its strict lower triangle is
/// left as it was. Only the upper triangle of A is read. False when a pivot is not a positive
/// finite number (R then holds the rows done so far) or A is empty.
bool decomposition(const QEL_MatrixOfDouble& A, QEL_MatrixOfDouble& R, size_t band);

/// Solves A X = B for an m x n matrix A with m >= n. band is the width p of the strip around the
/// line from (0, 0) to (m - 1, n - 1) outside which A is zero: entry (r, c) lies in it when
/// |r (n - 1) - c (m - 1)| <= p; size_t(-1) means a full matrix. normalBand caps the secondary
/// diagonals of A^T A. A symmetric A is factored directly; a symmetric A that is not positive
/// definite, and every other A, is solved through the normal equations. X must already have
/// n rows and B's column count; it is untouched on failure, and a solution that is not finite
/// (NaN or infinite data, overflow) is a failure.
bool solve(const QEL_MatrixOfDouble& A, const QEL_MatrixOfDouble& B, QEL_MatrixOfDouble& X,
           size_t band, size_t normalBand);

/// Solves the symmetric positive definite A X = B with a full factorisation; only the upper
/// triangle of A is read. False, with X untouched, when the solution is not finite.
bool solveSymmetric(const QEL_MatrixOfDouble& A, const QEL_MatrixOfDouble& B, QEL_MatrixOfDouble& X);

}  // namespace QEL_CholeskySolver
