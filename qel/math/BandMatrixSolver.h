#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"

/// Banded LU without pivoting for square systems A X = B with at most three secondary diagonals
/// on each side. The factors: D the pivots, Ld[i] the multiplier of row i + d, column i, Ud[i]
/// the entry of row i, column i + d of the upper factor. The outermost super-diagonal of the
/// upper factor is that of A and is not stored.
namespace QEL_BandMatrixSolver {

/// The largest number of secondary diagonals that solve accepts.
unsigned int getMaxSecDiag();

/// The factors of A with three, two and one secondary diagonals; true on success. False when A is
/// not square, is too small for the band, or a pivot is zero or NaN; the factors then hold what
/// was computed up to there.
///@{
bool decomposition(const QEL_MatrixOfDouble& A, QEL_ListOfDouble& L1, QEL_ListOfDouble& L2,
                   QEL_ListOfDouble& L3, QEL_ListOfDouble& D, QEL_ListOfDouble& U1,
                   QEL_ListOfDouble& U2);
bool decomposition(const QEL_MatrixOfDouble& A, QEL_ListOfDouble& L1, QEL_ListOfDouble& L2,
                   QEL_ListOfDouble& D, QEL_ListOfDouble& U1);
bool decomposition(const QEL_MatrixOfDouble& A, QEL_ListOfDouble& L1, QEL_ListOfDouble& D);
///@}

/// Solves A X = B for every column of B; true on success. A has secondaryDiagonals (0 to 3) on
/// each side. X must already have A's column count of rows and B's column count of columns. A
/// solution that is not finite (NaN or infinite data, overflow) fails too. On failure X is
/// untouched, except for a diagonal system, which is solved row by row up to the failing row.
bool solve(const QEL_MatrixOfDouble& A, const QEL_MatrixOfDouble& B, QEL_MatrixOfDouble& X,
           size_t secondaryDiagonals);

/// The same with A given by its band (true on success, the same failures), so that storage and
/// work grow linearly with the order: row i of bands (n rows, 2 secondaryDiagonals + 1 columns)
/// holds A(i, i + d - secondaryDiagonals) in column d; the entries that would lie outside A are
/// not read.
bool solveBanded(const QEL_MatrixOfDouble& bands, const QEL_MatrixOfDouble& B, QEL_MatrixOfDouble& X,
                 size_t secondaryDiagonals);

}  // namespace QEL_BandMatrixSolver
