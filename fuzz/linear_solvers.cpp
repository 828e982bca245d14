// The linear solvers and the polynomial root finder on systems from the fuzzer's bytes: nothing may
// crash, a refused solve leaves the solution matrix as it was, an accepted one writes finite
// numbers, and a well-conditioned consistent system (B = A X for a known X, A strictly diagonally
// dominant, or A^T A so for the least-squares solver) gives that X back.
#include "FuzzInput.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/math/AlgebraUtils.h"
#include "qel/math/BandMatrixSolver.h"
#include "qel/math/CholeskySolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Values on a coarse grid: with them a dominant diagonal is likely enough to test exactness.
double tame(FuzzInput& in) { return (static_cast<int>(in.byte()) - 128) / 8.0; }

QEL_MatrixOfDouble makeMatrix(FuzzInput& in, size_t rows, size_t columns, bool wild)
{
    QEL_MatrixOfDouble M(rows, columns);
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < columns; ++j)
            M(i, j) = wild ? in.number() : tame(in);
    return M;
}

bool identical(QEL_MatrixOfDouble const& a, QEL_MatrixOfDouble const& b)
{
    if (a.rowCount() != b.rowCount() || a.columnCount() != b.columnCount())
        return false;
    return a.size() == 0 || std::memcmp(&a[0], &b[0], a.size() * sizeof(double)) == 0;
}

bool allFinite(QEL_MatrixOfDouble const& M)
{
    for (size_t k = 0; k < M.size(); ++k)
        if (!std::isfinite(M[k]))
            return false;
    return true;
}

QEL_MatrixOfDouble product(QEL_MatrixOfDouble const& A, QEL_MatrixOfDouble const& X)
{
    QEL_MatrixOfDouble B(A.rowCount(), X.columnCount());
    for (size_t i = 0; i < A.rowCount(); ++i)
        for (size_t c = 0; c < X.columnCount(); ++c) {
            long double s = 0;
            for (size_t j = 0; j < A.columnCount(); ++j)
                s += static_cast<long double>(A(i, j)) * X(j, c);
            B(i, c) = static_cast<double>(s);
        }
    return B;
}

// Entries near the ends of the double range would make the known right-hand side inexact.
bool moderate(QEL_MatrixOfDouble const& M)
{
    for (size_t k = 0; k < M.size(); ++k)
        if (M[k] != 0 && !(std::fabs(M[k]) >= 1e-100 && std::fabs(M[k]) <= 1e100))
            return false;
    return true;
}

// Strict row diagonal dominance by a tenth of the largest diagonal entry: regular, and stable
// for elimination without pivoting.
bool dominant(QEL_MatrixOfDouble const& A)
{
    if (!A.isQuadratic() || A.rowCount() == 0 || !allFinite(A))
        return false;
    if (!moderate(A))
        return false;
    double largest = 0;
    for (size_t i = 0; i < A.rowCount(); ++i)
        largest = std::max(largest, std::fabs(A(i, i)));
    for (size_t i = 0; i < A.rowCount(); ++i) {
        double off = 0;
        for (size_t j = 0; j < A.columnCount(); ++j)
            if (j != i)
                off += std::fabs(A(i, j));
        if (!(std::fabs(A(i, i)) - off >= 0.1 * largest) || largest == 0)
            return false;
    }
    return true;
}

void checkSolution(QEL_MatrixOfDouble const& X, QEL_MatrixOfDouble const& expected)
{
    double scale = 1;
    for (size_t k = 0; k < expected.size(); ++k)
        scale = std::max(scale, std::fabs(expected[k]));
    for (size_t k = 0; k < X.size(); ++k)
        FUZZ_CHECK(std::fabs(X[k] - expected[k]) <= 1e-6 * scale);
}

void fuzzBandSolver(FuzzInput& in, bool wild)
{
    const size_t n = 1 + in.index(10);
    const size_t s = in.index(5);
    const size_t k = 1 + in.index(3);
    const bool banded = in.byte() % 2;
    QEL_MatrixOfDouble A = makeMatrix(in, n, n, wild);
    // Entries outside the band are never read: the truth is the banded matrix.
    QEL_MatrixOfDouble Aeff(A);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            if ((i > j ? i - j : j - i) > s)
                Aeff(i, j) = 0;
    const QEL_MatrixOfDouble Xtrue = makeMatrix(in, n, k, false);
    QEL_MatrixOfDouble B = wild && in.byte() % 2 ? makeMatrix(in, n, k, true) : product(Aeff, Xtrue);
    // Now and then a solution of the wrong shape.
    const size_t xr = in.byte() % 8 == 0 ? in.index(12) : n, xc = in.byte() % 8 == 0 ? in.index(4) : k;
    QEL_MatrixOfDouble X(xr, xc, -7.0);
    const QEL_MatrixOfDouble before(X);
    bool ok;
    if (banded) {
        QEL_MatrixOfDouble bands(n, 2 * s + 1, std::numeric_limits<double>::quiet_NaN());
        for (size_t i = 0; i < n; ++i)
            for (size_t d = 0; d <= 2 * s; ++d)
                if (i + d >= s && i + d - s < n)
                    bands(i, d) = A(i, i + d - s);
        ok = QEL_BandMatrixSolver::solveBanded(bands, B, X, s);
    } else {
        ok = QEL_BandMatrixSolver::solve(A, B, X, s);
    }
    if (!ok) {
        if (s != 0 || xr != n || xc != k) {
            FUZZ_CHECK(identical(X, before));
        } else {
            // A diagonal system is solved row by row: rows from the failing one on stay.
            size_t bad = 0;
            while (bad < n && A(bad, bad) != 0 && !std::isnan(A(bad, bad)))
                ++bad;
            for (size_t i = bad; i < n; ++i)
                for (size_t c = 0; c < k; ++c)
                    FUZZ_CHECK(std::memcmp(&X(i, c), &before(i, c), sizeof(double)) == 0);
        }
        return;
    }
    FUZZ_CHECK(xr == n && xc == k && s < n && s <= 3);
    FUZZ_CHECK(allFinite(X));
    if (dominant(Aeff) && allFinite(B) && B == product(Aeff, Xtrue))
        checkSolution(X, Xtrue);
}

void fuzzBandDecomposition(FuzzInput& in, bool wild)
{
    const size_t n = in.index(8);
    const QEL_MatrixOfDouble A = makeMatrix(in, n, in.byte() % 8 == 0 ? in.index(8) : n, wild);
    QEL_ListOfDouble L1, L2, L3, D, U1, U2;
    const int s = 1 + static_cast<int>(in.index(3));
    bool ok;
    if (s == 3)
        ok = QEL_BandMatrixSolver::decomposition(A, L1, L2, L3, D, U1, U2);
    else if (s == 2)
        ok = QEL_BandMatrixSolver::decomposition(A, L1, L2, D, U1);
    else
        ok = QEL_BandMatrixSolver::decomposition(A, L1, D);
    if (!ok)
        return;
    FUZZ_CHECK(A.isQuadratic() && n >= static_cast<size_t>(s) + 1);
    FUZZ_CHECK(D.size() == n && L1.size() == n - 1);
    for (size_t i = 0; i < n; ++i)
        FUZZ_CHECK(D[i] != 0.0);
}

// Entries of the m x n strip of width p; p = -1 is the full matrix.
bool inStrip(size_t r, size_t c, size_t m, size_t n, size_t p)
{
    const double a = static_cast<double>(r) * (n - 1), b = static_cast<double>(c) * (m - 1);
    return std::fabs(a - b) <= static_cast<double>(p);
}

void fuzzCholeskySolve(FuzzInput& in, bool wild)
{
    const size_t n = 1 + in.index(8);
    const size_t m = in.byte() % 3 == 0 ? n : (in.byte() % 8 == 0 ? in.index(n + 1) : n + in.index(8));
    const size_t k = 1 + in.index(3);
    const size_t p = in.byte() % 2 ? static_cast<size_t>(-1) : in.index(2 * m * n + 2);
    const size_t normalBand = in.byte() % 2 ? static_cast<size_t>(-1) : in.index(n + 1);
    QEL_MatrixOfDouble A = makeMatrix(in, m, n, wild);
    if (m == n && in.byte() % 2)
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < i; ++j)
                A(i, j) = A(j, i);
    QEL_MatrixOfDouble Aeff(A);
    for (size_t r = 0; r < m; ++r)
        for (size_t c = 0; c < n; ++c)
            if (!inStrip(r, c, m, n, p))
                Aeff(r, c) = 0;
    const QEL_MatrixOfDouble Xtrue = makeMatrix(in, n, k, false);
    const QEL_MatrixOfDouble B = wild && in.byte() % 2 ? makeMatrix(in, m, k, true) : product(Aeff, Xtrue);
    const size_t xr = in.byte() % 8 == 0 ? in.index(10) : n;
    QEL_MatrixOfDouble X(xr, k, -7.0);
    const QEL_MatrixOfDouble before(X);
    const bool symmetricEntry = in.byte() % 4 == 0;
    const bool ok = symmetricEntry ? QEL_CholeskySolver::solveSymmetric(A, B, X)
                                   : QEL_CholeskySolver::solve(A, B, X, p, normalBand);
    if (!ok) {
        FUZZ_CHECK(identical(X, before));
        return;
    }
    FUZZ_CHECK(xr == n && m >= n);
    FUZZ_CHECK(allFinite(X));
    if (!allFinite(B) || !(B == product(Aeff, Xtrue)))
        return;
    if (symmetricEntry) {
        // Only the upper triangle counts; a dominant positive diagonal makes it positive definite.
        QEL_MatrixOfDouble S(A);
        bool positive = true;
        for (size_t i = 0; i < n; ++i) {
            positive = positive && A(i, i) > 0;
            for (size_t j = 0; j < i; ++j)
                S(i, j) = S(j, i);
        }
        if (positive && dominant(S) && product(S, Xtrue) == B)
            checkSolution(X, Xtrue);
        return;
    }
    // The normal equations as the solver forms them are exact when no entry of A^T A lies
    // beyond the band it keeps, and well conditioned when A^T A is dominant.
    QEL_MatrixOfDouble N(n, n, 0.0);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            for (size_t r = 0; r < m; ++r)
                N(i, j) += Aeff(r, i) * Aeff(r, j);
    const bool full = m == 1 || n == 1 || p >= (m - 1) * (n - 1);
    const size_t w = full ? n - 1 : std::min(normalBand, 2 * p / (m - 1));
    bool exact = true;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + w + 1; j < n; ++j)
            exact = exact && N(i, j) == 0;
    // A positive definite A takes the direct road, which needs no normal band.
    bool positive = true;
    for (size_t i = 0; i < n; ++i)
        positive = positive && A(i, i) > 0;
    if ((exact || (A.isSymmetric() && positive && dominant(Aeff))) && moderate(Aeff) && dominant(N))
        checkSolution(X, Xtrue);
}

void fuzzCholeskyDecomposition(FuzzInput& in, bool wild)
{
    const size_t n = in.index(8);
    const QEL_MatrixOfDouble A = makeMatrix(in, n, in.byte() % 8 == 0 ? in.index(8) : n, wild);
    const size_t rn = in.byte() % 8 == 0 ? in.index(8) : n;
    QEL_MatrixOfDouble R(rn, rn, -3.0);
    const QEL_MatrixOfDouble before(R);
    const size_t band = in.byte() % 2 ? static_cast<size_t>(-1) : in.index(n + 1);
    if (!QEL_CholeskySolver::decomposition(A, R, band))
        return;
    FUZZ_CHECK(n > 0 && A.isQuadratic() && rn == n);
    for (size_t i = 0; i < n; ++i) {
        FUZZ_CHECK(R(i, i) > 0 && std::isfinite(R(i, i)));
        for (size_t j = 0; j < i; ++j)
            FUZZ_CHECK(std::memcmp(&R(i, j), &before(i, j), sizeof(double)) == 0);
        for (size_t j = i + 1; j < n; ++j)
            if (j - i > band)
                FUZZ_CHECK(R(i, j) == 0);
    }
}

// Coefficients that are zero or of moderate size: the closed forms then keep their residuals
// small next to the size of the terms.
void fuzzRoots(FuzzInput& in, bool wild)
{
    const int degree = 1 + static_cast<int>(in.index(4));
    double c[5] = {0, 0, 0, 0, 0};
    bool moderate = true;
    for (int i = 0; i <= degree; ++i) {
        c[i] = wild ? in.number() : tame(in);
        moderate = moderate && (c[i] == 0 || (std::fabs(c[i]) >= 1e-3 && std::fabs(c[i]) <= 1e3));
    }
    const bool unique = in.byte() % 2;
    QEL_ListOfDouble roots;
    roots.Append(5.0);
    switch (degree) {
    case 1: QEL_AlgebraUtils::findRoots(c[0], c[1], roots); break;
    case 2: QEL_AlgebraUtils::findRoots(c[0], c[1], c[2], roots, unique); break;
    case 3: QEL_AlgebraUtils::findRoots(c[0], c[1], c[2], c[3], roots, unique); break;
    default: QEL_AlgebraUtils::findRoots(c[0], c[1], c[2], c[3], c[4], roots, unique); break;
    }
    FUZZ_CHECK(roots.size() <= static_cast<size_t>(std::max(degree, 1)));
    for (size_t r = 0; r < roots.size(); ++r) {
        const double x = roots[r];
        FUZZ_CHECK(!std::isnan(x));
        if (!moderate)
            continue;
        long double value = 0, size = 0, power = 1;
        for (int i = 0; i <= degree; ++i) {
            value += c[i] * power;
            size += std::fabs(c[i]) * std::fabs(power);
            power *= x;
        }
        // The closed forms lose digits through the resolvent of a quartic (relative residuals of
        // 1e-5 occur with one large middle coefficient): a check for wrong roots, not for accuracy.
        FUZZ_CHECK(std::fabs(static_cast<double>(value)) <= 1e-3 * static_cast<double>(size) + 1e-9);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const bool wild = mode & 8;
    switch (mode % 8) {
    case 0:
    case 1: fuzzBandSolver(in, wild); break;
    case 2: fuzzBandDecomposition(in, wild); break;
    case 3:
    case 4: fuzzCholeskySolve(in, wild); break;
    case 5: fuzzCholeskyDecomposition(in, wild); break;
    default: fuzzRoots(in, wild); break;
    }
    return 0;
}
