#pragma once

#include <cstddef>

#include "qel/foundation/MatrixOfDouble.h"

namespace qel_detail {

/// LU with partial pivoting for small square systems A X = B. A is overwritten by its factors in
/// permuted row order; permutation (n entries, may be null) receives the row order. A pivot not
/// larger than 1e-5 in magnitude (an absolute threshold) fails, and X is then untouched.
bool solveLU(QEL_MatrixOfDouble& A, const QEL_MatrixOfDouble& B, QEL_MatrixOfDouble& X,
             size_t* permutation);

bool decomposeLU(QEL_MatrixOfDouble& A, size_t* permutation);
void forwardLU(const QEL_MatrixOfDouble& LU, const size_t* permutation, const QEL_MatrixOfDouble& B,
               QEL_MatrixOfDouble& X);
void backwardLU(const QEL_MatrixOfDouble& LU, const size_t* permutation, QEL_MatrixOfDouble& X);

}  // namespace qel_detail
