#pragma once

#include "qel/fitting/detail/LineFit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

/// The least-squares system of a whole control net: tensor-product rows of the (rational) basis,
/// the smoothing rows of both directions and the solve through the sparse normal equations.
namespace qel_detail {
namespace fitting {

/// The basis values of one direction at one parameter, derivatives up to the order asked for.
struct BasisAt {
    size_t first = 0;
    std::vector<double> values[3];
};

/// False when the knot vector cannot evaluate t.
inline bool evaluateBasisAt(FitBasis& basis, double t, size_t order, BasisAt& out)
{
    if (!basis.evaluate(t, order))
        return false;
    out.first = basis.first();
    for (size_t r = 0; r <= order; ++r) {
        out.values[r].resize(basis.count());
        for (size_t c = 0; c < basis.count(); ++c)
            out.values[r][c] = basis.plain(r, c);
    }
    return true;
}

/// System column of control point (i, j) of a net with fu x fv free control points, u index
/// major; indices past the free counts fold onto the first ones (closed directions).
struct NetColumns {
    size_t fu, fv;
    size_t operator()(size_t i, size_t j) const { return (i % fu) * fv + j % fv; }
    size_t count() const { return fu * fv; }
};

/// Rows of the tensor-product basis: the coefficients of the control points in the partial
/// derivative of order (a, b), a + b <= 2, of the net at the point whose u and v bases are given;
/// with control weights (indexed like the unfolded net) the derivative of the rational basis.
class TensorRows {
public:
    TensorRows(NetColumns columns, const QEL_MatrixOfDouble* weights) : m_columns(columns), m_weights(weights) {}

    void add(SystemRows& A, size_t row, double scale, const BasisAt& x, const BasisAt& y, size_t a, size_t b) const
    {
        const size_t cu = x.values[0].size(), cv = y.values[0].size();
        if (!m_weights) {
            for (size_t k = 0; k < cu; ++k)
                for (size_t l = 0; l < cv; ++l)
                    A.add(row, m_columns(x.first + k, y.first + l), scale * x.values[a][k] * y.values[b][l]);
            return;
        }
        // Derivatives of the weight function, then per control point the Leibniz recursion
        // c(o, q) = (omega N^(o) M^(q) - sum C(o, i) C(q, j) W(i, j) c(o - i, q - j)) / W.
        double W[3][3] = {};
        for (size_t k = 0; k < cu; ++k)
            for (size_t l = 0; l < cv; ++l) {
                const double omega = (*m_weights)(x.first + k, y.first + l);
                for (size_t o = 0; o <= a; ++o)
                    for (size_t q = 0; q <= b; ++q)
                        W[o][q] += omega * x.values[o][k] * y.values[q][l];
            }
        static const double binomial[3][3] = {{1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {1.0, 2.0, 1.0}};
        for (size_t k = 0; k < cu; ++k)
            for (size_t l = 0; l < cv; ++l) {
                const double omega = (*m_weights)(x.first + k, y.first + l);
                double c[3][3] = {};
                for (size_t o = 0; o <= a; ++o)
                    for (size_t q = 0; q <= b; ++q) {
                        double value = omega * x.values[o][k] * y.values[q][l];
                        for (size_t i = 0; i <= o; ++i)
                            for (size_t j = 0; j <= q; ++j)
                                if (i + j > 0)
                                    value -= binomial[o][i] * binomial[q][j] * W[i][j] * c[o - i][q - j];
                        c[o][q] = value / W[0][0];
                    }
                A.add(row, m_columns(x.first + k, y.first + l), scale * c[a][b]);
            }
    }

private:
    NetColumns m_columns;
    const QEL_MatrixOfDouble* m_weights;
};

/// Rows of the smoothing terms of a net: u bending over every free control column, v bending over
/// every free control row, then the third differences and the ellipse rows in the same manner.
/// False when a knot vector has no Greville abscissae.
inline bool addNetSmoothingRows(SystemRows& A, size_t& row, const QEL_KnotVector& ku, const QEL_KnotVector& kv,
                                const SmoothingCounts& su, const SmoothingCounts& sv, NetColumns net,
                                const QEL_ApproxUtils::Weight& wu, const QEL_ApproxUtils::Weight& wv)
{
    for (size_t l = 0; l < net.fv; ++l)
        if (!addBendingRows(A, row, ku, su.bending, wu.w1, [&](size_t k) { return net(k, l); }))
            return false;
    for (size_t k = 0; k < net.fu; ++k)
        if (!addBendingRows(A, row, kv, sv.bending, wv.w1, [&](size_t l) { return net(k, l); }))
            return false;
    for (size_t l = 0; l < net.fv; ++l)
        addThirdDifferenceRows(A, row, su.thirdDifference, wu.w2, [&](size_t k) { return net(k, l); });
    for (size_t k = 0; k < net.fu; ++k)
        addThirdDifferenceRows(A, row, sv.thirdDifference, wv.w2, [&](size_t l) { return net(k, l); });
    for (size_t l = 0; l < net.fv; ++l)
        addEllipseRows(A, row, su.ellipse, net.fu, wu.w3, [&](size_t k) { return net(k, l); });
    for (size_t k = 0; k < net.fu; ++k)
        addEllipseRows(A, row, sv.ellipse, net.fv, wv.w3, [&](size_t l) { return net(k, l); });
    return true;
}

/// The least-squares solution X (columns rows, one per free control point) of the sparse rows
/// and the right-hand sides B. The normal equations are formed from the non-zero entries of each
/// row only, and factored within their band: control points whose basis functions never meet in
/// one row are not coupled, so an open net of n_u x n_v points has about p_u n_v + p_v secondary
/// diagonals, not n_u n_v.
inline bool solveNetSystem(const SystemRows& A, const QEL_MatrixOfDouble& B, size_t columns, QEL_MatrixOfDouble& X)
{
    if (columns == 0)
        return false;
    QEL_MatrixOfDouble normal, right;
    A.normalEquations(B, columns, normal, right);
    size_t width = 0;
    for (size_t i = 0; i < columns; ++i)
        for (size_t j = columns; j-- > i + width + 1;)
            if (normal(i, j) != 0.0) {
                width = j - i;
                break;
            }
    QEL_MatrixOfDouble R(columns, columns, 0.0);
    if (!QEL_CholeskySolver::decomposition(normal, R, width))
        return false;
    // R^T R X = right, forward then backward within the band.
    X = right;
    for (size_t c = 0; c < X.columnCount(); ++c) {
        for (size_t i = 0; i < columns; ++i) {
            double value = X(i, c);
            for (size_t k = i > width ? i - width : 0; k < i; ++k)
                value -= R(k, i) * X(k, c);
            X(i, c) = value / R(i, i);
        }
        for (size_t i = columns; i-- > 0;) {
            double value = X(i, c);
            const size_t last = std::min(i + width, columns - 1);
            for (size_t k = i + 1; k <= last; ++k)
                value -= R(i, k) * X(k, c);
            X(i, c) = value / R(i, i);
        }
    }
    for (size_t e = 0; e < X.size(); ++e)
        if (!std::isfinite(X[e]))
            return false;
    return true;
}

}  // namespace fitting
}  // namespace qel_detail
