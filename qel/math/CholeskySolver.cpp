#include "qel/math/CholeskySolver.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The upper band of a symmetric matrix of order n: entry (i, j) for 0 <= j - i <= width. The
// entries of one column lie side by side, so that the column products of the factorisation run
// through contiguous memory.
class UpperBand {
public:
    UpperBand(size_t n, size_t width) : m_width(width), m_values(n * (width + 1), 0.0) {}
    double& operator()(size_t i, size_t j) { return m_values[index(i, j)]; }
    double operator()(size_t i, size_t j) const { return m_values[index(i, j)]; }
    void finishRow(size_t, size_t) {}

private:
    size_t index(size_t i, size_t j) const { return j * (m_width + 1) + (m_width - (j - i)); }

    size_t m_width;
    std::vector<double> m_values;
};

// A caller's square matrix as the factor: the entries of a row beyond the band become zero.
class MatrixFactor {
public:
    explicit MatrixFactor(QEL_MatrixOfDouble& matrix) : m_matrix(matrix) {}
    double& operator()(size_t i, size_t j) { return m_matrix(i, j); }
    double operator()(size_t i, size_t j) const { return m_matrix(i, j); }
    void finishRow(size_t i, size_t last)
    {
        for (size_t j = last + 1; j < m_matrix.columnCount(); ++j)
            m_matrix(i, j) = 0.0;
    }

private:
    QEL_MatrixOfDouble& m_matrix;
};

// A pivot that is not a positive finite number ends the factorisation: a NaN or an infinity
// would only turn the solution into non-finite values.
bool isUsablePivot(double s) { return s > 0.0 && std::isfinite(s); }

// Band Cholesky of the order-n matrix whose upper triangle `a` gives; width <= n - 1.
template <class Upper, class Factor>
bool factor(const Upper& a, Factor& r, size_t n, size_t width)
{
    for (size_t i = 0; i < n; ++i) {
        const size_t k0 = i > width ? i - width : 0;
        double s = a(i, i);
        for (size_t k = k0; k < i; ++k)
            s -= r(k, i) * r(k, i);
        if (!isUsablePivot(s))
            return false;
        const double diagonal = std::sqrt(s);
        r(i, i) = diagonal;
        const size_t last = std::min(i + width, n - 1);
        for (size_t j = i + 1; j <= last; ++j) {
            double t = a(i, j);
            // R(k, j) vanishes for k < j - width.
            for (size_t k = std::max(k0, j > width ? j - width : 0); k < i; ++k)
                t -= r(k, i) * r(k, j);
            r(i, j) = t / diagonal;
        }
        r.finishRow(i, last);
    }
    return true;
}

// Solves R^T R x = y in place for one right-hand side and writes x into column c of X. The
// direct path multiplies by the reciprocal of the diagonal in the forward pass, the others divide.
template <class Factor>
void substitute(const Factor& r, size_t n, size_t width, std::vector<double>& y, bool reciprocal,
                QEL_MatrixOfDouble& X, size_t c)
{
    for (size_t i = 0; i < n; ++i) {
        double value = y[i];
        for (size_t k = i > width ? i - width : 0; k < i; ++k)
            value -= r(k, i) * y[k];
        y[i] = reciprocal ? value * (1.0 / r(i, i)) : value / r(i, i);
    }
    for (size_t i = n; i-- > 0;) {
        double value = y[i];
        const size_t last = std::min(i + width, n - 1);
        for (size_t j = i + 1; j <= last; ++j)
            value -= r(i, j) * y[j];
        y[i] = value / r(i, i);
    }
    for (size_t i = 0; i < n; ++i)
        X(i, c) = y[i];
}

// The entries of A inside its band that are not zero, row by row (column indices ascending).
struct SparseRows {
    std::vector<size_t> start;
    std::vector<size_t> column;
    std::vector<double> value;
};

SparseRows collectRows(const QEL_MatrixOfDouble& A, bool full, size_t band)
{
    const size_t m = A.rowCount(), n = A.columnCount();
    SparseRows rows;
    rows.start.reserve(m + 1);
    rows.start.push_back(0);
    for (size_t r = 0; r < m; ++r) {
        size_t first = 0, last = n - 1;
        if (!full) {
            // The band holds the columns c with |r (n - 1) - c (m - 1)| <= band.
            const size_t line = r * (n - 1);
            first = line > band ? (line - band + (m - 2)) / (m - 1) : 0;
            last = std::min(last, (line + band) / (m - 1));
        }
        for (size_t c = first; c <= last; ++c) {
            const double a = A(r, c);
            if (a != 0.0) {
                rows.column.push_back(c);
                rows.value.push_back(a);
            }
        }
        rows.start.push_back(rows.column.size());
    }
    return rows;
}

bool solveNormalEquations(const QEL_MatrixOfDouble& A, const QEL_MatrixOfDouble& B,
                          QEL_MatrixOfDouble& X, size_t band, size_t normalBand)
{
    const size_t m = A.rowCount(), n = A.columnCount(), k = B.columnCount();
    const bool full = band >= (m - 1) * (n - 1);
    size_t width = n - 1;
    if (!full) {
        // floor(2 band / (m - 1)) without forming 2 band.
        const size_t q = band / (m - 1), rest = band % (m - 1);
        width = std::min({normalBand, 2 * q + (2 * rest) / (m - 1), n - 1});
    }

    // A^T A from the non-zero entries only: each entry still sums its products in ascending row
    // order, so the result is that of the dense sum.
    const SparseRows rows = collectRows(A, full, band);
    UpperBand normal(n, width);
    for (size_t r = 0; r < m; ++r) {
        const size_t end = rows.start[r + 1];
        for (size_t a = rows.start[r]; a < end; ++a) {
            const size_t i = rows.column[a];
            for (size_t b = a; b < end && rows.column[b] - i <= width; ++b)
                normal(i, rows.column[b]) += rows.value[a] * rows.value[b];
        }
    }

    UpperBand R(n, width);
    if (!factor(normal, R, n, width))
        return false;
    std::vector<double> y(n);
    for (size_t c = 0; c < k; ++c) {
        std::fill(y.begin(), y.end(), 0.0);
        for (size_t r = 0; r < m; ++r) {
            const double b = B(r, c);
            for (size_t a = rows.start[r]; a < rows.start[r + 1]; ++a)
                y[rows.column[a]] += rows.value[a] * b;
        }
        substitute(R, n, width, y, false, X, c);
    }
    return true;
}

// NaN or infinite data, or a solution beyond the double range, is a failed solve.
bool isFinite(const QEL_MatrixOfDouble& M)
{
    for (size_t i = 0; i < M.size(); ++i)
        if (!std::isfinite(M[i]))
            return false;
    return true;
}

bool solveDirectOrNormal(const QEL_MatrixOfDouble& A, const QEL_MatrixOfDouble& B, QEL_MatrixOfDouble& X,
                         size_t band, size_t normalBand)
{
    const size_t m = A.rowCount(), n = A.columnCount(), k = B.columnCount();
    if (A.isSymmetric()) {
        // A square band |r - c| <= band / (m - 1); a single equation is its own full band.
        const size_t width = m == 1 ? 0 : std::min(band / (m - 1), n - 1);
        UpperBand R(n, width);
        if (factor(A, R, n, width)) {
            std::vector<double> y(n);
            for (size_t c = 0; c < k; ++c) {
                for (size_t i = 0; i < n; ++i)
                    y[i] = B(i, c);
                substitute(R, n, width, y, true, X, c);
            }
            return true;
        }
    }
    return solveNormalEquations(A, B, X, band, normalBand);
}

}  // namespace

namespace QEL_CholeskySolver {

bool decomposition(const QEL_MatrixOfDouble& A, QEL_MatrixOfDouble& R, size_t band)
{
    const size_t n = A.columnCount();
    if (n == 0 || !A.isQuadratic() || !R.isQuadratic() || R.columnCount() != n)
        return false;
    MatrixFactor factorMatrix(R);
    return factor(A, factorMatrix, n, std::min(band, n - 1));
}

bool solve(const QEL_MatrixOfDouble& A, const QEL_MatrixOfDouble& B, QEL_MatrixOfDouble& X,
           size_t band, size_t normalBand)
{
    const size_t m = A.rowCount(), n = A.columnCount(), k = B.columnCount();
    if (n == 0 || m < n || B.rowCount() != m || X.rowCount() != n || X.columnCount() != k)
        return false;
    // Solved aside, so that X is untouched on failure (and may be A or B).
    QEL_MatrixOfDouble result(n, k);
    if (!solveDirectOrNormal(A, B, result, band, normalBand) || !isFinite(result))
        return false;
    X = result;
    return true;
}

bool solveSymmetric(const QEL_MatrixOfDouble& A, const QEL_MatrixOfDouble& B, QEL_MatrixOfDouble& X)
{
    const size_t n = A.columnCount(), k = B.columnCount();
    if (n == 0 || !A.isQuadratic() || B.rowCount() != n || X.rowCount() != n || X.columnCount() != k)
        return false;
    UpperBand R(n, n - 1);
    if (!factor(A, R, n, n - 1))
        return false;
    QEL_MatrixOfDouble result(n, k);
    std::vector<double> y(n);
    for (size_t c = 0; c < k; ++c) {
        for (size_t i = 0; i < n; ++i)
            y[i] = B(i, c);
        substitute(R, n, n - 1, y, false, result, c);
    }
    if (!isFinite(result))
        return false;
    X = result;
    return true;
}

}  // namespace QEL_CholeskySolver
