#include "qel/math/detail/LUSolver.h"

#include <cmath>
#include <vector>

namespace qel_detail {

bool decomposeLU(QEL_MatrixOfDouble& A, size_t* permutation)
{
    const size_t n = A.rowCount();
    if (n == 0 || !A.isQuadratic())
        return false;
    for (size_t i = 0; i < n; ++i)
        permutation[i] = i;
    for (size_t k = 0; k < n; ++k) {
        size_t best = k;
        double magnitude = std::fabs(A(permutation[k], k));
        for (size_t i = k + 1; i < n; ++i) {
            const double candidate = std::fabs(A(permutation[i], k));
            if (candidate > magnitude) {
                magnitude = candidate;
                best = i;
            }
        }
        if (!(magnitude > 1e-5))
            return false;
        const size_t pivotRow = permutation[best];
        permutation[best] = permutation[k];
        permutation[k] = pivotRow;
        const double pivot = A(pivotRow, k);
        for (size_t i = k + 1; i < n; ++i) {
            const size_t r = permutation[i];
            A(r, k) = A(r, k) / pivot;
            for (size_t j = k + 1; j < n; ++j)
                A(r, j) -= A(r, k) * A(pivotRow, j);
        }
    }
    return true;
}

void forwardLU(const QEL_MatrixOfDouble& LU, const size_t* permutation, const QEL_MatrixOfDouble& B,
               QEL_MatrixOfDouble& X)
{
    const size_t n = LU.rowCount();
    for (size_t c = 0; c < B.columnCount(); ++c)
        for (size_t i = 0; i < n; ++i) {
            double value = B(permutation[i], c);
            for (size_t j = 0; j < i; ++j)
                value -= LU(permutation[i], j) * X(j, c);
            X(i, c) = value;
        }
}

void backwardLU(const QEL_MatrixOfDouble& LU, const size_t* permutation, QEL_MatrixOfDouble& X)
{
    const size_t n = LU.rowCount();
    for (size_t c = 0; c < X.columnCount(); ++c)
        for (size_t i = n; i-- > 0;) {
            double value = X(i, c);
            for (size_t j = i + 1; j < n; ++j)
                value -= X(j, c) * LU(permutation[i], j);
            X(i, c) = value / LU(permutation[i], i);
        }
}

bool solveLU(QEL_MatrixOfDouble& A, const QEL_MatrixOfDouble& B, QEL_MatrixOfDouble& X,
             size_t* permutation)
{
    const size_t n = A.rowCount();
    if (!A.isQuadratic() || B.rowCount() != n || X.rowCount() != n ||
        B.columnCount() != X.columnCount())
        return false;
    std::vector<size_t> ownPermutation;
    if (!permutation) {
        ownPermutation.resize(n);
        permutation = ownPermutation.data();
    }
    if (!decomposeLU(A, permutation))
        return false;
    // The forward pass reads B in permuted order while it writes X: an aliased X works on a copy.
    if (&X == &B || &X == &A) {
        QEL_MatrixOfDouble result(X);
        forwardLU(A, permutation, B, result);
        backwardLU(A, permutation, result);
        X = result;
        return true;
    }
    forwardLU(A, permutation, B, X);
    backwardLU(A, permutation, X);
    return true;
}

}  // namespace qel_detail
