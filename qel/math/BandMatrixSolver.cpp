/*
 * Factors a band matrix into a unit lower and an upper triangular factor and solves for several
 * right-hand sides by substitution. The factorisations and the solver are templates over the
 * matrix type, so the same code reads a full matrix or, through a small adapter, one stored by its
 * diagonals. Both public solvers first divert an output that is also an input, then share one
 * routine that checks shapes, factors once unless the matrix is diagonal, and substitutes column
 * by column. Rows are not exchanged, so an invertible matrix such as [[0, 1], [1, 0]] still fails
 * on its zero pivot.
 */
#include "qel/math/BandMatrixSolver.h"

#include <cmath>

namespace {

// A NaN pivot would only spread NaN into the solution; it fails like a zero one.
bool isUsablePivot(double pivot) { return pivot != 0.0 && !std::isnan(pivot); }

template <class M>
bool fitsBand(const M& A, size_t secondaryDiagonals)
{
    // The outermost diagonal must have at least one entry; otherwise sizes such as n - 3 would
    // wrap around in the callers. Three secondary diagonals need four rows.
    return A.isQuadratic() && A.rowCount() >= secondaryDiagonals + 1;
}

// A square matrix given by its band: row i of the storage holds A(i, i + d - s) in column d.
class BandView {
public:
    // Keeps a reference only, so the band storage must outlive the view.
    BandView(const QEL_MatrixOfDouble& bands, size_t s) : m_bands(bands), m_s(s) {}
    // With m_s = 2, A(5, 3) is read from row 5, column 3 + 2 - 5 = 0. Valid only while i and j
    // differ by at most m_s.
    double operator()(size_t i, size_t j) const { return m_bands(i, j + m_s - i); }
    size_t rowCount() const { return m_bands.rowCount(); }
    // The storage is not square itself; its width is tested instead, 5 columns for m_s = 2.
    bool isQuadratic() const { return m_bands.columnCount() == 2 * m_s + 1; }

private:
    const QEL_MatrixOfDouble& m_bands;
    size_t m_s;
};

template <class M>
bool factor3(const M& A, QEL_ListOfDouble& L1, QEL_ListOfDouble& L2, QEL_ListOfDouble& L3,
             QEL_ListOfDouble& D, QEL_ListOfDouble& U1, QEL_ListOfDouble& U2)
{
    if (!fitsBand(A, 3))
        return false;
    const size_t n = A.rowCount();
    L1.resize(n - 1);
    L2.resize(n - 2);
    L3.resize(n - 3);
    D.resize(n);
    U1.resize(n - 1);
    U2.resize(n - 2);

    // The first three rows are written out because the loop's terms reach back three rows, before
    // the start of the lists.
    D[0] = A(0, 0);
    U1[0] = A(0, 1);
    U2[0] = A(0, 2);
    if (!isUsablePivot(D[0]))
        return false;
    L1[0] = A(1, 0) / D[0];
    D[1] = A(1, 1) - L1[0] * U1[0];
    if (!isUsablePivot(D[1]))
        return false;
    L2[0] = A(2, 0) / D[0];
    U1[1] = A(1, 2) - L1[0] * U2[0];
    L1[1] = (A(2, 1) - L2[0] * U1[0]) / D[1];
    D[2] = A(2, 2) - U1[1] * L1[1] - U2[0] * L2[0];
    if (!isUsablePivot(D[2]))
        return false;
    // Step i completes row i of the lower factor and column i of the upper one, from the outermost
    // diagonal inwards. The order matters: each value uses those just found, and the pivot needs
    // them all. A(i - 3, i) serves as the third upper diagonal, which elimination leaves
    // unchanged.
    for (size_t i = 3; i < n; ++i) {
        L3[i - 3] = A(i, i - 3) / D[i - 3];
        U2[i - 2] = A(i - 2, i) - A(i - 3, i) * L1[i - 3];
        L2[i - 2] = (A(i, i - 2) - L3[i - 3] * U1[i - 3]) / D[i - 2];
        U1[i - 1] = A(i - 1, i) - L1[i - 2] * U2[i - 2] - A(i - 3, i) * L2[i - 3];
        L1[i - 1] = (A(i, i - 1) - L2[i - 2] * U1[i - 2] - L3[i - 3] * U2[i - 3]) / D[i - 1];
        D[i] = A(i, i) - L1[i - 1] * U1[i - 1] - L2[i - 2] * U2[i - 2] - L3[i - 3] * A(i - 3, i);
        if (!isUsablePivot(D[i]))
            return false;
    }
    return true;
}

template <class M>
bool factor2(const M& A, QEL_ListOfDouble& L1, QEL_ListOfDouble& L2, QEL_ListOfDouble& D,
             QEL_ListOfDouble& U1)
{
    if (!fitsBand(A, 2))
        return false;
    const size_t n = A.rowCount();
    L1.resize(n - 1);
    L2.resize(n - 2);
    D.resize(n);
    U1.resize(n - 1);

    D[0] = A(0, 0);
    U1[0] = A(0, 1);
    if (!isUsablePivot(D[0]))
        return false;
    L1[0] = A(1, 0) / D[0];
    D[1] = A(1, 1) - L1[0] * U1[0];
    if (!isUsablePivot(D[1]))
        return false;
    // The same scheme one diagonal narrower: here A(i - 2, i) is the unchanged outermost one.
    for (size_t i = 2; i < n; ++i) {
        L2[i - 2] = A(i, i - 2) / D[i - 2];
        U1[i - 1] = A(i - 1, i) - A(i - 2, i) * L1[i - 2];
        L1[i - 1] = (A(i, i - 1) - U1[i - 2] * L2[i - 2]) / D[i - 1];
        D[i] = A(i, i) - L1[i - 1] * U1[i - 1] - A(i - 2, i) * L2[i - 2];
        if (!isUsablePivot(D[i]))
            return false;
    }
    return true;
}

template <class M>
bool factor1(const M& A, QEL_ListOfDouble& L1, QEL_ListOfDouble& D)
{
    if (!fitsBand(A, 1))
        return false;
    const size_t n = A.rowCount();
    L1.resize(n - 1);
    D.resize(n);

    D[0] = A(0, 0);
    if (!isUsablePivot(D[0]))
        return false;
    // For [[2, 1], [4, 5]] the multiplier is 4 / 2 = 2 and the second pivot 5 - 2 * 1 = 3.
    for (size_t i = 1; i < n; ++i) {
        L1[i - 1] = A(i, i - 1) / D[i - 1];
        D[i] = A(i, i) - L1[i - 1] * A(i - 1, i);
        if (!isUsablePivot(D[i]))
            return false;
    }
    return true;
}

template <class M>
bool solveSystem(const M& A, const QEL_MatrixOfDouble& B, QEL_MatrixOfDouble& X, size_t secondaryDiagonals)
{
    const size_t n = A.rowCount();
    const size_t s = secondaryDiagonals;
    const size_t k = B.columnCount();
    // s >= n also rejects an empty matrix, so n - 1 below cannot wrap around. X is never resized
    // here.
    if (!A.isQuadratic() || B.rowCount() != n || X.rowCount() != n || X.columnCount() != k ||
        s >= n || s > QEL_BandMatrixSolver::getMaxSecDiag())
        return false;
    if (s == 0) {
        // Row by row: a row whose quotients are not all finite fails, its predecessors stay written.
        for (size_t i = 0; i < n; ++i) {
            const double pivot = A(i, i);
            if (!isUsablePivot(pivot))
                return false;
            // The whole row is tested before any of it is written, so the failing row keeps its
            // old values in X.
            for (size_t c = 0; c < k; ++c)
                if (!std::isfinite(B(i, c) / pivot))
                    return false;
            for (size_t c = 0; c < k; ++c)
                X(i, c) = B(i, c) / pivot;
        }
        return true;
    }

    // Index d - 1 holds the diagonal at distance d from the main one; lists the chosen width does
    // not need stay empty.
    QEL_ListOfDouble L[3], U[2], D;
    bool factored = false;
    if (s == 1)
        factored = factor1(A, L[0], D);
    else if (s == 2)
        factored = factor2(A, L[0], L[1], D, U[0]);
    else
        factored = factor3(A, L[0], L[1], L[2], D, U[0], U[1]);
    if (!factored)
        return false;

    // Solved aside: NaN or infinite data, or a solution beyond the double range, fails with X
    // untouched.
    QEL_ListOfDouble y, x;
    y.resize(n);
    x.resize(n * k);
    for (size_t c = 0; c < k; ++c) {
        for (size_t i = 0; i < n; ++i) {
            double value = B(i, c);
            // Forward substitution; no division, as the lower factor has ones on its diagonal. The
            // bound d <= i keeps i - d from wrapping in the first rows.
            for (size_t d = 1; d <= s && d <= i; ++d)
                value -= L[d - 1][i - d] * y[i - d];
            y[i] = value;
        }
        double* column = &x[c * n];
        column[n - 1] = y[n - 1] / D[n - 1];
        // Runs from n - 2 down to 0; the test precedes the decrement because an unsigned i is
        // never negative. Continuing the 2 by 2 example with B = (3, 9): y = (3, 3), then x = 3 /
        // 3 = 1 and (3 - 1 * 1) / 2 = 1.
        for (size_t i = n - 1; i-- > 0;) {
            double value = y[i];
            // At d == s the entry comes from A itself, since the factorisations do not store that
            // diagonal.
            for (size_t d = 1; d <= s && d <= n - 1 - i; ++d)
                value -= (d < s ? U[d - 1][i] : A(i, i + s)) * column[i + d];
            column[i] = value / D[i];
        }
        for (size_t i = 0; i < n; ++i)
            if (!std::isfinite(column[i]))
                return false;
    }
    // Reached only when all columns are finite, so one bad column leaves the others unwritten too.
    for (size_t c = 0; c < k; ++c)
        for (size_t i = 0; i < n; ++i)
            X(i, c) = x[c * n + i];
    return true;
}

}  // namespace

namespace QEL_BandMatrixSolver {

unsigned int getMaxSecDiag() { return 3; }

bool decomposition(const QEL_MatrixOfDouble& A, QEL_ListOfDouble& L1, QEL_ListOfDouble& L2,
                   QEL_ListOfDouble& L3, QEL_ListOfDouble& D, QEL_ListOfDouble& U1,
                   QEL_ListOfDouble& U2)
{
    // Entries of A beyond the third diagonal are not read, so non-zero values there go unnoticed.
    return factor3(A, L1, L2, L3, D, U1, U2);
}

bool decomposition(const QEL_MatrixOfDouble& A, QEL_ListOfDouble& L1, QEL_ListOfDouble& L2,
                   QEL_ListOfDouble& D, QEL_ListOfDouble& U1)
{
    return factor2(A, L1, L2, D, U1);
}

bool decomposition(const QEL_MatrixOfDouble& A, QEL_ListOfDouble& L1, QEL_ListOfDouble& D)
{
    return factor1(A, L1, D);
}

bool solve(const QEL_MatrixOfDouble& A, const QEL_MatrixOfDouble& B, QEL_MatrixOfDouble& X,
           size_t secondaryDiagonals)
{
    // The substitution reads A and B while it writes X: an aliased X works on a copy.
    if (&X == &A || &X == &B) {
        // Copied from X rather than created empty, because the solver checks the shape of its
        // output.
        QEL_MatrixOfDouble result(X);
        const bool solved = solve(A, B, result, secondaryDiagonals);
        // Assigned on failure too, which carries over the rows a diagonal system had finished.
        X = result;
        return solved;
    }
    return solveSystem(A, B, X, secondaryDiagonals);
}

bool solveBanded(const QEL_MatrixOfDouble& bands, const QEL_MatrixOfDouble& B, QEL_MatrixOfDouble& X,
                 size_t secondaryDiagonals)
{
    if (&X == &bands || &X == &B) {
        QEL_MatrixOfDouble result(X);
        const bool solved = solveBanded(bands, B, result, secondaryDiagonals);
        X = result;
        return solved;
    }
    // Tested before the view is built, so that its width 2 * m_s + 1 cannot overflow.
    if (secondaryDiagonals > getMaxSecDiag())
        return false;
    return solveSystem(BandView(bands, secondaryDiagonals), B, X, secondaryDiagonals);
}

}  // namespace QEL_BandMatrixSolver
