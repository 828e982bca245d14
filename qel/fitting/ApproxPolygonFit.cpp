#include "qel/fitting/ApproxUtils.h"
#include "qel/fitting/detail/FitValue.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/math/BandMatrixSolver.h"
#include "qel/math/CholeskySolver.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using QEL_ApproxUtils::Weight;
using qel_detail::fitting::FitValue;

// Below this squared length an end tangent only collapses the end leg.
constexpr double TANGENT_TOLERANCE = 1.490116119385e-8;
constexpr double PI = 3.14159265358979323846;
constexpr size_t ALL_ENTRIES = std::numeric_limits<size_t>::max();

// The B-spline (or, with control weights, rational) basis of one knot vector at one parameter
// at a time, from limit side 0, in one table reused for every row of a fit.
class FitBasis {
public:
    FitBasis(const QEL_KnotVector& knots, const QEL_ListOfDouble* weights)
        : m_knots(knots), m_degree(knots.getDegree()), m_weights(weights),
          m_table((m_degree + 1) * (m_degree + 1)), m_coefficients(m_degree + 1)
    {
    }

    // Values and derivatives up to order at t; false when the knot vector cannot evaluate t.
    bool evaluate(double t, size_t order)
    {
        return m_knots.evaluateNurbsBasis(t, m_span, m_table.data(), QEL_LIMIT_FROM_BELOW) &&
               m_knots.evaluateNurbsBasisDerivatives(order, m_span, m_table.data());
    }
    size_t first() const { return m_span - m_degree; }
    size_t count() const { return m_degree + 1; }
    // The polynomial basis function first() + c, or its derivative of that order.
    double plain(size_t order, size_t c) const { return m_table[order * (m_degree + 1) + c]; }

    // Coefficients of the control points first() .. first() + p in the order-th derivative of
    // the curve at the evaluated parameter (rational when control weights are given).
    const std::vector<double>& coefficients(size_t order)
    {
        const size_t w = m_degree + 1;
        if (!m_weights) {
            for (size_t c = 0; c < w; ++c)
                m_coefficients[c] = plain(order, c);
            return m_coefficients;
        }
        double W[3] = {0.0, 0.0, 0.0};
        for (size_t r = 0; r <= order; ++r)
            for (size_t c = 0; c < w; ++c)
                W[r] += plain(r, c) * (*m_weights)[first() + c];
        const double d1 = W[1] / W[0];
        for (size_t c = 0; c < w; ++c) {
            const double scale = (*m_weights)[first() + c] / W[0];
            double value = plain(0, c);
            if (order == 1)
                value = plain(1, c) - d1 * plain(0, c);
            else if (order == 2)
                value = plain(2, c) - 2.0 * d1 * plain(1, c) - (W[2] / W[0] - 2.0 * d1 * d1) * plain(0, c);
            m_coefficients[c] = scale * value;
        }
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

// The rows of a fit's system, non-zero entries only; an entry may come more than once (closed
// fits fold control indices) and the copies add up.
class SystemRows {
public:
    explicit SystemRows(size_t capacity) { m_entries.reserve(capacity); }
    void add(size_t row, size_t column, double value)
    {
        if (value != 0.0)
            m_entries.push_back({row, column, value});
    }
    // Into a zero matrix of the system's shape.
    void addTo(QEL_MatrixOfDouble& A) const
    {
        for (const Entry& e : m_entries)
            A(e.row, e.column) += e.value;
    }
    // Into zero square band storage with s secondary diagonals; false for an entry outside the band.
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

// The first condition of the list at exactly t, or the list's size when there is none.
size_t findParameter(const QEL_ListOfDouble& params, double t)
{
    for (size_t q = 0; q < params.size(); ++q)
        if (params[q] == t)
            return q;
    return params.size();
}

template <class V, class D, class LV, class LD>
bool fitPolygon(const LV& points, const QEL_ListOfDouble& params, const QEL_ListOfSizeType& fixedIndices,
                const LD& derivs1, const QEL_ListOfDouble& derivParams1, const LD& derivs2,
                const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knots, int seamContinuity,
                const QEL_ListOfDouble* controlWeights, LV& controlPoints, const Weight& weight)
{
    using VT = FitValue<V>;
    using DT = FitValue<D>;
    constexpr size_t d = VT::dim;

    const size_t n = points.size();
    if (n < 2)
        return false;
    const size_t m = knots.getControlPointCount();
    if (m == 2 && n == 2) {
        controlPoints = points;
        return true;
    }
    if (params.size() != n || derivParams1.size() != derivs1.size() || derivParams2.size() != derivs2.size())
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
    const size_t nd1 = derivs1.size();
    const size_t nd2 = p >= 2 ? derivs2.size() : 0;
    const QEL_Interval domain = knots.getDomain();
    const double a = domain[0], b = domain[1];
    const double L = b - a;

    // Row counts of the smoothing terms.
    const size_t r1 = (f > 2 && weight.w1 > 0.0) ? std::min(f, m - 2) : 0;
    const size_t r2 = (f > 3 && weight.w2 > 0.0) ? std::min(f, m - 3) : 0;
    const size_t r3 = (closed && f > 3 && weight.w3 > 0.0) ? f : 0;
    const size_t R = n + nd1 + nd2 + r1 + r2 + r3;
    const bool interpolationLike = !closed && R == n;
    size_t band = interpolationLike ? 0 : ALL_ENTRIES;

    SystemRows A((n + nd1 + nd2) * (p + 1) + 3 * r1 + 4 * r2 + f * r3);
    QEL_MatrixOfDouble B(R, d, 0.0);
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
        for (size_t c = 0; c < d; ++c)
            B(row, c) = lambda * VT::get(points[i], c);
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
        for (size_t c = 0; c < d; ++c)
            B(row, c) = mu * DT::get(derivs1[q], c);
        if (!basis.evaluate(t, 1))
            return false;
        addRow(row, mu, 1);
    }
    for (size_t q = 0; q < nd2; ++q, ++row) {
        const double t = derivParams2[q];
        const bool inner = closed || domain.contains(t, true);
        const double nu = (inner ? weight.innerDeriv2Weight : weight.endDeriv2Weight) * L * L;
        for (size_t c = 0; c < d; ++c)
            B(row, c) = nu * DT::get(derivs2[q], c);
        if (!basis.evaluate(t, 2))
            return false;
        addRow(row, nu, 2);
    }
    if (r1 > 0) {
        QEL_ListOfDouble g;
        if (!knots.getGrevilleAbscissae(g) || g.size() != m)
            return false;
        for (size_t i = 2; i < r1 + 2; ++i, ++row) {
            const double left = g[i - 1] - g[i - 2], right = g[i] - g[i - 1];
            // Coincident abscissae have no divided difference: the row stays empty.
            if (left == 0.0 || right == 0.0)
                continue;
            const double width = g[i] - g[i - 2];
            const double c0 = weight.w1 * width / left, c2 = weight.w1 * width / right;
            A.add(row, (i - 2) % f, c0);
            A.add(row, (i - 1) % f, -(c0 + c2));
            A.add(row, i % f, c2);
        }
    }
    for (size_t j = 2; j < r2 + 2; ++j, ++row) {
        A.add(row, (j - 2) % f, -weight.w2);
        A.add(row, (j - 1) % f, 3.0 * weight.w2);
        A.add(row, j % f, -3.0 * weight.w2);
        A.add(row, (j + 1) % f, weight.w2);
    }
    for (size_t l = 0; l < r3; ++l, ++row) {
        const double ff = static_cast<double>(f);
        for (size_t c = 0; c < f; ++c) {
            const double shift = static_cast<double>(c) - static_cast<double>(l);
            A.add(row, c, c == l ? weight.w3 * (3.0 / ff - 1.0)
                                 : weight.w3 * (1.0 + 2.0 * std::cos(2.0 * PI * shift / ff)) / ff);
        }
    }

    // End tangents are looked up before anything is written.
    const bool tangents = nd1 > 0 && seamContinuity < 1 && m >= 4;
    const size_t startTangent = tangents && knots.isClampedKnotVector(QEL_CURVE_START)
                                    ? findParameter(derivParams1, a) : nd1;
    const size_t endTangent = tangents && knots.isClampedKnotVector(QEL_CURVE_END)
                                  ? findParameter(derivParams1, b) : nd1;

    QEL_MatrixOfDouble X(f, d, 0.0);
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

    std::vector<double> P(m * d);
    for (size_t j = 0; j < m; ++j)
        for (size_t c = 0; c < d; ++c)
            P[j * d + c] = X(j % f, c);

    if (!closed) {
        if (params[0] == a && knots.isClampedKnotVector(QEL_CURVE_START))
            for (size_t c = 0; c < d; ++c)
                P[c] = VT::get(points[0], c);
        if (params[n - 1] == b && knots.isClampedKnotVector(QEL_CURVE_END))
            for (size_t c = 0; c < d; ++c)
                P[(m - 1) * d + c] = VT::get(points[n - 1], c);
    }

    for (size_t q = 0; q < fixedIndices.size(); ++q) {
        const size_t i = fixedIndices[q];
        const double t = params[i];
        if (!domain.contains(t, seamContinuity < 1))
            continue;
        if (!basis.evaluate(t, 0))
            return false;
        double delta[d];
        for (size_t c = 0; c < d; ++c) {
            double value = 0.0;
            for (size_t k = 0; k < basis.count(); ++k)
                value += basis.plain(0, k) * P[(basis.first() + k) * d + c];
            delta[c] = VT::get(points[i], c) - value;
        }
        for (size_t k = 0; k < basis.count(); ++k) {
            if (!(basis.plain(0, k) > 0.0))
                continue;
            // Every copy of the free control point moves, so that the seam stays closed.
            for (size_t j = (basis.first() + k) % f; j < m; j += f)
                for (size_t c = 0; c < d; ++c)
                    P[j * d + c] += delta[c];
        }
    }

    auto turnLeg = [&](size_t end, size_t inner, size_t q) {
        double dd = 0.0, leg = 0.0;
        for (size_t c = 0; c < d; ++c) {
            const double direction = DT::get(derivs1[q], c);
            dd += direction * direction;
            leg += (P[inner * d + c] - P[end * d + c]) * direction;
        }
        const double s = dd > TANGENT_TOLERANCE ? std::fabs(leg) / dd : 0.0;
        const double sign = inner > end ? 1.0 : -1.0;
        for (size_t c = 0; c < d; ++c)
            P[inner * d + c] = P[end * d + c] + sign * s * DT::get(derivs1[q], c);
    };
    if (startTangent < nd1)
        turnLeg(0, 1, startTangent);
    if (endTangent < nd1)
        turnLeg(m - 1, m - 2, endTangent);

    for (size_t i = 0; i < P.size(); ++i)
        if (!std::isfinite(P[i]))
            return false;
    controlPoints.resize(m);
    for (size_t j = 0; j < m; ++j)
        for (size_t c = 0; c < d; ++c)
            VT::set(controlPoints[j], c, P[j * d + c]);
    return true;
}

}  // namespace

namespace QEL_ApproxUtils {

bool evalDeBoorPolygon(const QEL_ListOfDouble& points, const QEL_ListOfDouble& params,
                       const QEL_ListOfSizeType& fixedIndices, const QEL_ListOfDouble& derivs1,
                       const QEL_ListOfDouble& derivParams1, const QEL_ListOfDouble& derivs2,
                       const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                       int seamContinuity, const QEL_ListOfDouble* controlWeights,
                       QEL_ListOfDouble& controlPoints, const Weight& weight)
{
    return fitPolygon<double, double>(points, params, fixedIndices, derivs1, derivParams1, derivs2,
                                      derivParams2, knotVector, seamContinuity, controlWeights,
                                      controlPoints, weight);
}

bool evalDeBoorPolygon(const ListOfQEL_2dPoint& points, const QEL_ListOfDouble& params,
                       const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_2dVector& derivs1,
                       const QEL_ListOfDouble& derivParams1, const ListOfQEL_2dVector& derivs2,
                       const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                       int seamContinuity, const QEL_ListOfDouble* controlWeights,
                       ListOfQEL_2dPoint& controlPoints, const Weight& weight)
{
    return fitPolygon<QEL_2dPoint, QEL_2dVector>(points, params, fixedIndices, derivs1, derivParams1,
                                                 derivs2, derivParams2, knotVector, seamContinuity,
                                                 controlWeights, controlPoints, weight);
}

bool evalDeBoorPolygon(const ListOfQEL_2dVector& points, const QEL_ListOfDouble& params,
                       const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_2dVector& derivs1,
                       const QEL_ListOfDouble& derivParams1, const ListOfQEL_2dVector& derivs2,
                       const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                       int seamContinuity, const QEL_ListOfDouble* controlWeights,
                       ListOfQEL_2dVector& controlPoints, const Weight& weight)
{
    return fitPolygon<QEL_2dVector, QEL_2dVector>(points, params, fixedIndices, derivs1, derivParams1,
                                                  derivs2, derivParams2, knotVector, seamContinuity,
                                                  controlWeights, controlPoints, weight);
}

bool evalDeBoorPolygon(const ListOfQEL_3dPoint& points, const QEL_ListOfDouble& params,
                       const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_3dVector& derivs1,
                       const QEL_ListOfDouble& derivParams1, const ListOfQEL_3dVector& derivs2,
                       const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                       int seamContinuity, const QEL_ListOfDouble* controlWeights,
                       ListOfQEL_3dPoint& controlPoints, const Weight& weight)
{
    return fitPolygon<QEL_3dPoint, QEL_3dVector>(points, params, fixedIndices, derivs1, derivParams1,
                                                 derivs2, derivParams2, knotVector, seamContinuity,
                                                 controlWeights, controlPoints, weight);
}

bool evalDeBoorPolygon(const ListOfQEL_3dVector& points, const QEL_ListOfDouble& params,
                       const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_3dVector& derivs1,
                       const QEL_ListOfDouble& derivParams1, const ListOfQEL_3dVector& derivs2,
                       const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                       int seamContinuity, const QEL_ListOfDouble* controlWeights,
                       ListOfQEL_3dVector& controlPoints, const Weight& weight)
{
    return fitPolygon<QEL_3dVector, QEL_3dVector>(points, params, fixedIndices, derivs1, derivParams1,
                                                  derivs2, derivParams2, knotVector, seamContinuity,
                                                  controlWeights, controlPoints, weight);
}

}  // namespace QEL_ApproxUtils
