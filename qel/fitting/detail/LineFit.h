#pragma once

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/math/BandMatrixSolver.h"
#include "qel/math/CholeskySolver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

/// The least-squares machinery shared by the polygon fits and the net fits: the basis of one knot
/// vector, the sparse rows of a system, the smoothing rows and the fit of any number of data lines
/// on one knot vector with one factorisation.
namespace qel_detail {
namespace fitting {

/// An end tangent whose length times the domain length is at most this share of the end leg only
/// collapses the leg: its direction is lost in rounding.
constexpr double TANGENT_TOLERANCE = 1.490116119385e-8;
/// The circle constant.
constexpr double PI = 3.14159265358979323846;
/// A band width that no band storage takes: the system is solved as a whole.
constexpr size_t ALL_ENTRIES = std::numeric_limits<size_t>::max();

/// Coefficients of the control points in the order-th derivative (at most 2) of a rational basis
/// from the polynomial values plain(r, c) (r = 0 .. order) and the weights weight(c) of count
/// control points.
template <class Plain, class Weights>
void rationalCoefficients(size_t order, size_t count, Plain plain, Weights weight, double* out)
{
    double W[3] = {0.0, 0.0, 0.0};
    for (size_t r = 0; r <= order; ++r)
        for (size_t c = 0; c < count; ++c)
            W[r] += plain(r, c) * weight(c);
    const double d1 = W[1] / W[0];
    for (size_t c = 0; c < count; ++c) {
        const double scale = weight(c) / W[0];
        double value = plain(0, c);
        if (order == 1)
            value = plain(1, c) - d1 * plain(0, c);
        else if (order == 2)
            value = plain(2, c) - 2.0 * d1 * plain(1, c) - (W[2] / W[0] - 2.0 * d1 * d1) * plain(0, c);
        out[c] = scale * value;
    }
}

/// The B-spline (or, with control weights, rational) basis of one knot vector at one parameter
/// at a time, from limit side 0, in one table reused for every row of a fit.
class FitBasis {
public:
    FitBasis(const QEL_KnotVector& knots, const QEL_ListOfDouble* weights)
        : m_knots(knots), m_degree(knots.getDegree()), m_weights(weights),
          m_table((m_degree + 1) * (m_degree + 1)), m_coefficients(m_degree + 1)
    {
    }

    /// Values and derivatives up to order at t; false when the knot vector cannot evaluate t.
    bool evaluate(double t, size_t order)
    {
        return m_knots.evaluateNurbsBasis(t, m_span, m_table.data(), QEL_LIMIT_FROM_BELOW) &&
               m_knots.evaluateNurbsBasisDerivatives(order, m_span, m_table.data());
    }
    /// The first control point whose basis function the evaluation covers, and how many it
    /// covers (degree + 1).
    ///@{
    size_t first() const { return m_span - m_degree; }
    size_t count() const { return m_degree + 1; }
    ///@}
    /// The polynomial basis function first() + c, or its derivative of that order.
    double plain(size_t order, size_t c) const { return m_table[order * (m_degree + 1) + c]; }

    /// Coefficients of the control points first() .. first() + p in the order-th derivative of
    /// the curve at the evaluated parameter (rational when control weights are given).
    const std::vector<double>& coefficients(size_t order)
    {
        const size_t w = m_degree + 1;
        if (!m_weights) {
            for (size_t c = 0; c < w; ++c)
                m_coefficients[c] = plain(order, c);
            return m_coefficients;
        }
        rationalCoefficients(
            order, w, [this](size_t r, size_t c) { return plain(r, c); },
            [this](size_t c) { return (*m_weights)[first() + c]; }, m_coefficients.data());
        return m_coefficients;
    }

private:
    const QEL_KnotVector& m_knots;
    size_t m_degree;
    const QEL_ListOfDouble* m_weights;
    std::vector<double> m_table;
    std::vector<double> m_coefficients;
    size_t m_span = 0;
};

/// The rows of a fit's system, non-zero entries only; an entry may come more than once (closed
/// fits fold control indices) and the copies add up.
class SystemRows {
public:
    explicit SystemRows(size_t capacity) { m_entries.reserve(capacity); }
    void add(size_t row, size_t column, double value)
    {
        if (value != 0.0)
            m_entries.push_back({row, column, value});
    }
    /// Into a zero matrix of the system's shape.
    void addTo(QEL_MatrixOfDouble& A) const
    {
        for (const Entry& e : m_entries)
            A(e.row, e.column) += e.value;
    }
    /// The normal equations A^T A and A^T B of the rows; the entries of a row must be contiguous.
    void normalEquations(const QEL_MatrixOfDouble& B, size_t columns, QEL_MatrixOfDouble& normal,
                         QEL_MatrixOfDouble& right) const
    {
        normal = QEL_MatrixOfDouble(columns, columns, 0.0);
        right = QEL_MatrixOfDouble(columns, B.columnCount(), 0.0);
        for (size_t a = 0; a < m_entries.size();) {
            size_t b = a;
            while (b < m_entries.size() && m_entries[b].row == m_entries[a].row)
                ++b;
            for (size_t x = a; x < b; ++x) {
                const Entry& e = m_entries[x];
                for (size_t y = a; y < b; ++y)
                    normal(e.column, m_entries[y].column) += e.value * m_entries[y].value;
                for (size_t k = 0; k < B.columnCount(); ++k)
                    right(e.column, k) += e.value * B(e.row, k);
            }
            a = b;
        }
    }
    /// Into zero square band storage with s secondary diagonals; false for an entry outside the
    /// band.
    bool addToBands(size_t s, QEL_MatrixOfDouble& bands) const
    {
        for (const Entry& e : m_entries) {
            if (e.column + s < e.row || e.column > e.row + s)
                return false;
            bands(e.row, e.column + s - e.row) += e.value;
        }
        return true;
    }

private:
    struct Entry {
        size_t row, column;
        double value;
    };
    std::vector<Entry> m_entries;
};

/// The first condition of the list at exactly t, or the list's size when there is none.
inline size_t findParameter(const QEL_ListOfDouble& params, double t)
{
    for (size_t q = 0; q < params.size(); ++q)
        if (params[q] == t)
            return q;
    return params.size();
}

inline bool allFinite(const std::vector<double>& values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

/// Row counts of the smoothing terms of one direction with f free of n control points.
struct SmoothingCounts {
    size_t bending = 0, thirdDifference = 0, ellipse = 0;
    SmoothingCounts(const QEL_ApproxUtils::Weight& weight, size_t f, size_t n, bool closed)
    {
        bending = (f > 2 && weight.w1 > 0.0) ? std::min(f, n - 2) : 0;
        thirdDifference = (f > 3 && weight.w2 > 0.0) ? std::min(f, n - 3) : 0;
        ellipse = (closed && f > 3 && weight.w3 > 0.0) ? f : 0;
    }
    size_t total() const { return bending + thirdDifference + ellipse; }
    size_t entries(size_t f) const { return 3 * bending + 4 * thirdDifference + f * ellipse; }
};

/// The bending rows from row on, in the system columns column(k) of the control indices k (taken
/// modulo f by the caller's map); false when the knot vector has no Greville abscissae.
template <class Column>
bool addBendingRows(SystemRows& A, size_t& row, const QEL_KnotVector& knots, size_t count, double w1,
                    Column column)
{
    if (count == 0)
        return true;
    QEL_ListOfDouble g;
    if (!knots.getGrevilleAbscissae(g) || g.size() != knots.getControlPointCount())
        return false;
    for (size_t i = 2; i < count + 2; ++i, ++row) {
        const double left = g[i - 1] - g[i - 2], right = g[i] - g[i - 1];
        // Coincident abscissae have no divided difference: the row stays empty.
        if (left == 0.0 || right == 0.0)
            continue;
        const double width = g[i] - g[i - 2];
        const double c0 = w1 * width / left, c2 = w1 * width / right;
        A.add(row, column(i - 2), c0);
        A.add(row, column(i - 1), -(c0 + c2));
        A.add(row, column(i), c2);
    }
    return true;
}

template <class Column>
void addThirdDifferenceRows(SystemRows& A, size_t& row, size_t count, double w2, Column column)
{
    for (size_t j = 2; j < count + 2; ++j, ++row) {
        A.add(row, column(j - 2), -w2);
        A.add(row, column(j - 1), 3.0 * w2);
        A.add(row, column(j), -3.0 * w2);
        A.add(row, column(j + 1), w2);
    }
}

/// Rows that keep only the mean and the first harmonic of the cyclic polygon of f free points.
template <class Column>
void addEllipseRows(SystemRows& A, size_t& row, size_t count, size_t f, double w3, Column column)
{
    const double ff = static_cast<double>(f);
    for (size_t l = 0; l < count; ++l, ++row)
        for (size_t c = 0; c < f; ++c) {
            const double shift = static_cast<double>(c) - static_cast<double>(l);
            A.add(row, column(c), c == l ? w3 * (3.0 / ff - 1.0)
                                         : w3 * (1.0 + 2.0 * std::cos(2.0 * PI * shift / ff)) / ff);
        }
}

/// All smoothing rows of one direction, in the order bending, third difference, ellipse.
template <class Column>
bool addSmoothingRows(SystemRows& A, size_t& row, const QEL_KnotVector& knots, const SmoothingCounts& counts,
                      size_t f, const QEL_ApproxUtils::Weight& weight, Column column)
{
    if (!addBendingRows(A, row, knots, counts.bending, weight.w1, column))
        return false;
    addThirdDifferenceRows(A, row, counts.thirdDifference, weight.w2, column);
    addEllipseRows(A, row, counts.ellipse, f, weight.w3, column);
    return true;
}

/// A fit's data with each system column scaled by a power of two to a largest magnitude in
/// [0.5, 1): exact, so the fit of the scaled data, scaled back, is that of the data, and neither
/// the outcome nor an overflow on the way depends on the scale of the data. A column with an
/// infinite value stays as it is.
template <class Source>
class UnitScaledSource {
public:
    UnitScaledSource(const Source& source, size_t count, size_t count1, size_t count2)
        : m_source(source), m_exponents(source.columns(), 0), m_factors(source.columns(), 1.0),
          m_inverses(source.columns(), 1.0), m_byFactor(source.columns(), true)
    {
        // Row by row, in the order the data lie in.
        const size_t W = m_exponents.size();
        std::vector<double> largest(W, 0.0);
        auto take = [&](size_t c, double v) { largest[c] = std::max(largest[c], std::fabs(v)); };
        for (size_t r = 0; r < count; ++r)
            for (size_t c = 0; c < W; ++c)
                take(c, source.point(r, c));
        for (size_t q = 0; q < count1; ++q)
            for (size_t c = 0; c < W; ++c)
                take(c, source.deriv1(q, c));
        for (size_t q = 0; q < count2; ++q)
            for (size_t c = 0; c < W; ++c)
                take(c, source.deriv2(q, c));
        for (size_t c = 0; c < W; ++c) {
            if (largest[c] > 0.0 && std::isfinite(largest[c]))
                std::frexp(largest[c], &m_exponents[c]);
            // A product with a normal power of two is as exact as ldexp; beyond that range the
            // factor itself would not be normal.
            const int e = m_exponents[c];
            m_byFactor[c] = e > -1000 && e < 1000;
            if (m_byFactor[c]) {
                m_factors[c] = std::ldexp(1.0, -e);
                m_inverses[c] = std::ldexp(1.0, e);
            }
        }
    }
    size_t columns() const { return m_exponents.size(); }
    double point(size_t r, size_t c) const { return down(m_source.point(r, c), c); }
    double deriv1(size_t q, size_t c) const { return down(m_source.deriv1(q, c), c); }
    double deriv2(size_t q, size_t c) const { return down(m_source.deriv2(q, c), c); }
    /// Rows of columns() values in the scale of the data.
    void restore(std::vector<double>& values) const
    {
        const size_t W = m_exponents.size();
        for (size_t i = 0; i < values.size(); ++i) {
            const size_t c = i % W;
            values[i] = m_byFactor[c] ? values[i] * m_inverses[c] : std::ldexp(values[i], m_exponents[c]);
        }
    }

private:
    double down(double v, size_t c) const { return m_byFactor[c] ? v * m_factors[c] : std::ldexp(v, -m_exponents[c]); }

    const Source& m_source;
    std::vector<int> m_exponents;
    std::vector<double> m_factors, m_inverses;
    std::vector<bool> m_byFactor;
};

/// fitLines as it stands; overflowed tells where the joint match of the fixed positions failed
/// (on values that overflowed, or positions that cannot all be met).
template <class Source>
bool fitDataLines(const Source& source, size_t count, size_t count1, size_t count2, const QEL_ListOfDouble& params,
                  const QEL_ListOfSizeType& fixedIndices, const QEL_ListOfDouble& derivParams1,
                  const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knots, int seamContinuity,
                  const QEL_ListOfDouble* controlWeights, const QEL_ApproxUtils::Weight& weight,
                  std::vector<double>& P, bool& overflowed)
{
    overflowed = false;
    const size_t n = count;  // data positions
    const size_t m = knots.getControlPointCount();
    if (params.size() != n || derivParams1.size() != count1 || derivParams2.size() != count2)
        return false;
    if (controlWeights && controlWeights->size() != m)
        return false;
    if (seamContinuity > knots.getSupportedSeamContinuity())
        return false;
    const size_t p = knots.getDegree();
    if (p < 1 || m <= p || knots.getKnotCount() == 0)
        return false;
    for (size_t q = 0; q < fixedIndices.size(); ++q)
        if (fixedIndices[q] >= n)
            return false;

    const bool closed = seamContinuity >= 0;
    const size_t repeated = closed ? static_cast<size_t>(seamContinuity) + 1 : 0;
    if (repeated >= m)
        return false;
    const size_t f = m - repeated;
    const size_t W = source.columns();
    const size_t nd1 = count1;
    const size_t nd2 = p >= 2 ? count2 : 0;
    const QEL_Interval domain = knots.getDomain();
    const double a = domain[0], b = domain[1];
    const double L = b - a;

    const SmoothingCounts smoothing(weight, f, m, closed);
    const size_t R = n + nd1 + nd2 + smoothing.total();
    const bool interpolationLike = !closed && R == n;
    size_t band = interpolationLike ? 0 : ALL_ENTRIES;

    SystemRows A((n + nd1 + nd2) * (p + 1) + smoothing.entries(f));
    QEL_MatrixOfDouble B(R, W, 0.0);
    FitBasis basis(knots, controlWeights);
    std::vector<char> isFixed(n, 0);
    for (size_t q = 0; q < fixedIndices.size(); ++q)
        isFixed[fixedIndices[q]] = 1;
    auto addRow = [&](size_t row, double scale, size_t derivative) {
        const std::vector<double>& coefficients = basis.coefficients(derivative);
        for (size_t c = 0; c < basis.count(); ++c)
            A.add(row, (basis.first() + c) % f, scale * coefficients[c]);
    };

    size_t row = 0;
    for (size_t i = 0; i < n; ++i, ++row) {
        const double t = params[i];
        double lambda = weight.innerPointWeight;
        if (isFixed[i])
            lambda = weight.fixedPointWeight;
        else if (!closed && !domain.contains(t, true))
            lambda = weight.endPointWeight;
        for (size_t c = 0; c < W; ++c)
            B(row, c) = lambda * source.point(i, c);
        if (!basis.evaluate(t, 0))
            return false;
        addRow(row, lambda, 0);
        if (interpolationLike) {
            for (size_t c = 0; c < basis.count(); ++c) {
                if (basis.plain(0, c) == 0.0)
                    continue;
                const size_t j = basis.first() + c;
                const size_t u = (n - 1) * j, v = (m - 1) * i;
                band = std::max(band, u > v ? u - v : v - u);
            }
        }
    }
    for (size_t q = 0; q < nd1; ++q, ++row) {
        const double t = derivParams1[q];
        const bool inner = closed || domain.contains(t, true);
        const double mu = (inner ? weight.innerDeriv1Weight : weight.endDeriv1Weight) * L;
        for (size_t c = 0; c < W; ++c)
            B(row, c) = mu * source.deriv1(q, c);
        if (!basis.evaluate(t, 1))
            return false;
        addRow(row, mu, 1);
    }
    for (size_t q = 0; q < nd2; ++q, ++row) {
        const double t = derivParams2[q];
        const bool inner = closed || domain.contains(t, true);
        const double nu = (inner ? weight.innerDeriv2Weight : weight.endDeriv2Weight) * L * L;
        for (size_t c = 0; c < W; ++c)
            B(row, c) = nu * source.deriv2(q, c);
        if (!basis.evaluate(t, 2))
            return false;
        addRow(row, nu, 2);
    }
    if (!addSmoothingRows(A, row, knots, smoothing, f, weight, [f](size_t k) { return k % f; }))
        return false;

    QEL_MatrixOfDouble X(f, W, 0.0);
    bool solved = false;
    if (interpolationLike && n == m && band <= QEL_BandMatrixSolver::getMaxSecDiag() * (n - 1)) {
        // Interpolation: the band alone is stored, so cost and storage grow linearly.
        const size_t s = band / (n - 1);
        QEL_MatrixOfDouble bands(n, 2 * s + 1, 0.0);
        solved = A.addToBands(s, bands) && QEL_BandMatrixSolver::solveBanded(bands, B, X, s);
    } else {
        QEL_MatrixOfDouble dense(R, f, 0.0);
        A.addTo(dense);
        solved = QEL_CholeskySolver::solve(dense, B, X, band, p);
    }
    if (!solved)
        return false;
    for (size_t i = 0; i < X.size(); ++i)
        if (!std::isfinite(X[i]))
            return false;

    P.assign(m * W, 0.0);
    for (size_t j = 0; j < m; ++j)
        for (size_t c = 0; c < W; ++c)
            P[j * W + c] = X(j % f, c);

    if (!closed) {
        if (params[0] == a && knots.isClampedKnotVector(QEL_CURVE_START))
            for (size_t c = 0; c < W; ++c)
                P[c] = source.point(0, c);
        if (params[n - 1] == b && knots.isClampedKnotVector(QEL_CURVE_END))
            for (size_t c = 0; c < W; ++c)
                P[(m - 1) * W + c] = source.point(n - 1, c);
    }

    // The fixed positions inside the domain are matched together: the smallest change of the
    // free control points that puts the curve on all of them (matching one after the other would
    // move the earlier ones again where their supports overlap).
    std::vector<size_t> active;
    for (size_t q = 0; q < fixedIndices.size(); ++q) {
        if (domain.contains(params[fixedIndices[q]], seamContinuity < 1))
            active.push_back(fixedIndices[q]);
    }
    if (active.empty())
        return true;
    const size_t k = active.size();
    // The data at position i less the curve there, in the fit's own basis (rational with control
    // weights), whose coefficients the evaluation leaves in `at`.
    const std::vector<double>* at = nullptr;
    auto miss = [&](size_t i, size_t c) {
        double value = 0.0;
        for (size_t e = 0; e < basis.count(); ++e)
            value += (*at)[e] * P[(basis.first() + e) * W + c];
        return source.point(i, c) - value;
    };
    // Row a: the weight of every free control point in the curve at the a-th fixed position.
    QEL_MatrixOfDouble C(k, f, 0.0);
    QEL_MatrixOfDouble residual(k, W, 0.0);
    for (size_t a = 0; a < k; ++a) {
        if (!basis.evaluate(params[active[a]], 0))
            return false;
        at = &basis.coefficients(0);
        for (size_t c = 0; c < W; ++c)
            residual(a, c) = miss(active[a], c);
        for (size_t e = 0; e < basis.count(); ++e)
            C(a, (basis.first() + e) % f) += (*at)[e];
    }
    QEL_MatrixOfDouble gram(k, k, 0.0);
    for (size_t a = 0; a < k; ++a)
        for (size_t b = a; b < k; ++b) {
            double sum = 0.0;
            for (size_t j = 0; j < f; ++j)
                sum += C(a, j) * C(b, j);
            gram(a, b) = sum;
            gram(b, a) = sum;
        }
    QEL_MatrixOfDouble lambda(k, W, 0.0);
    // Positions that cannot all be met (one parameter twice with two points) are matched one
    // after the other instead.
    const bool joint = QEL_CholeskySolver::solveSymmetric(gram, residual, lambda);
    // Also where the solve itself overflowed on finite values.
    overflowed = !joint;
    std::vector<double> delta(W);
    for (size_t a = 0; a < k; ++a) {
        if (!joint) {
            if (!basis.evaluate(params[active[a]], 0))
                return false;
            at = &basis.coefficients(0);
            for (size_t c = 0; c < W; ++c)
                delta[c] = miss(active[a], c);
        }
        for (size_t j = 0; j < f; ++j) {
            // Rational coefficients may be negative; a NaN one leaves the point as it is.
            if (!(std::fabs(C(a, j)) > 0.0))
                continue;
            // Every copy of the free control point moves, so that the seam stays closed.
            for (size_t copy = j; copy < m; copy += f)
                for (size_t c = 0; c < W; ++c)
                    P[copy * W + c] += joint ? C(a, j) * lambda(a, c) : delta[c];
        }
    }
    return true;
}

/// The control points of several data lines fitted on one knot vector with shared parameters,
/// weights and smoothing. The source gives the data by position and system column (line ·
/// coordinates + coordinate): columns(), point(r, col), deriv1(q, col), deriv2(q, col). On success
/// P holds n rows of columns() values, the clamped ends put on the end data and the fixed
/// positions matched; the end tangents are left to turnEndLegs.
template <class Source>
bool fitLines(const Source& source, size_t count, size_t count1, size_t count2, const QEL_ListOfDouble& params,
              const QEL_ListOfSizeType& fixedIndices, const QEL_ListOfDouble& derivParams1,
              const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knots, int seamContinuity,
              const QEL_ListOfDouble* controlWeights, const QEL_ApproxUtils::Weight& weight, std::vector<double>& P)
{
    // The fit is linear in the data: where nothing overflows, it is the same at every scale. Where
    // something may have (the fit failed, or the joint match of the fixed positions did), it is
    // fitted again on the data scaled to unit size, so that the outcome does not depend on the
    // scale of the data.
    bool overflowed = false;
    if (fitDataLines(source, count, count1, count2, params, fixedIndices, derivParams1, derivParams2, knots,
                     seamContinuity, controlWeights, weight, P, overflowed) &&
        !overflowed)
        return true;
    // Second derivatives of a degree-one fit are not read.
    const UnitScaledSource<Source> scaled(source, count, count1, knots.getDegree() >= 2 ? count2 : 0);
    if (!fitDataLines(scaled, count, count1, count2, params, fixedIndices, derivParams1, derivParams2, knots,
                      seamContinuity, controlWeights, weight, P, overflowed))
        return false;
    scaled.restore(P);
    return true;
}

/// Turns the end legs of every line of P (n rows of W values, lines of d coordinates) into the
/// first-derivative conditions given at the exact domain ends of a clamped, at most C0-closed
/// fit; derivative(q, col) gives coordinate col of condition q.
template <class Derivative>
void turnEndLegs(std::vector<double>& P, size_t W, size_t d, const QEL_KnotVector& knots, int seamContinuity,
                 const QEL_ListOfDouble& derivParams1, Derivative derivative)
{
    const size_t m = knots.getControlPointCount();
    const size_t nd1 = derivParams1.size();
    if (nd1 == 0 || seamContinuity >= 1 || m < 4)
        return;
    const QEL_Interval domain = knots.getDomain();
    const double L = domain.getLength();
    const size_t startTangent = knots.isClampedKnotVector(QEL_CURVE_START) ? findParameter(derivParams1, domain[0]) : nd1;
    const size_t endTangent = knots.isClampedKnotVector(QEL_CURVE_END) ? findParameter(derivParams1, domain[1]) : nd1;
    auto turnLeg = [&](size_t end, size_t inner, size_t q) {
        for (size_t line = 0; line * d < W; ++line) {
            const size_t o = line * d;
            double dd = 0.0, along = 0.0, legSquared = 0.0;
            for (size_t c = 0; c < d; ++c) {
                const double direction = derivative(q, o + c);
                const double leg = P[inner * W + o + c] - P[end * W + o + c];
                dd += direction * direction;
                along += leg * direction;
                legSquared += leg * leg;
            }
            // A tangent is negligible against the leg it would turn, not against a fixed length,
            // so that scaled data give the scaled polygon.
            const double negligible = TANGENT_TOLERANCE * TANGENT_TOLERANCE * legSquared;
            const double s = dd * L * L > negligible ? std::fabs(along) / dd : 0.0;
            const double sign = inner > end ? 1.0 : -1.0;
            for (size_t c = 0; c < d; ++c)
                P[inner * W + o + c] = P[end * W + o + c] + sign * s * derivative(q, o + c);
        }
    };
    if (startTangent < nd1)
        turnLeg(0, 1, startTangent);
    if (endTangent < nd1)
        turnLeg(m - 1, m - 2, endTangent);
}

}  // namespace fitting
}  // namespace qel_detail
