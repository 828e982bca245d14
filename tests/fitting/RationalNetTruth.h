#pragma once

#include "SplineTruth.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

// A rational tensor-product surface evaluated independently of the fits: the homogeneous net
// (w P, w) through the textbook curve evaluation, rows in v first, then the column in u, and
// its partial derivatives by the quotient rule.
namespace fit_test {

struct RationalNet {
    QEL_KnotVector ku, kv;
    MatrixOfQEL_3dPoint net;
    QEL_MatrixOfDouble weights;  // empty: polynomial

    RationalNet(QEL_KnotVector u, QEL_KnotVector v, bool rational)
        : ku(u), kv(v), net(u.getControlPointCount(), v.getControlPointCount())
    {
        const size_t nu = net.rowCount(), nv = net.columnCount();
        for (size_t i = 0; i < nu; ++i)
            for (size_t j = 0; j < nv; ++j)
                net(i, j) = QEL_3dPoint(double(i) + 0.2 * std::sin(double(j)), double(j) + 0.1 * std::cos(double(i)),
                                        std::sin(0.9 * double(i)) * std::cos(0.6 * double(j)));
        if (rational) {
            weights = QEL_MatrixOfDouble(nu, nv, 1.0);
            for (size_t i = 0; i < nu; ++i)
                for (size_t j = 0; j < nv; ++j)
                    weights(i, j) = 1.0 + 0.4 * std::sin(double(2 * i + 3 * j));
        }
    }
    double weight(size_t i, size_t j) const { return weights.size() == 0 ? 1.0 : weights(i, j); }

    // The derivative of order (a, b) of the homogeneous net: the weighted point part and the
    // weight (as the x coordinate of the second vector).
    void homogeneous(double u, double v, size_t a, size_t b, QEL_3dVector& point, double& w) const
    {
        std::vector<QEL_3dPoint> column, weightColumn;
        for (size_t i = 0; i < net.rowCount(); ++i) {
            std::vector<QEL_3dPoint> row, weightRow;
            for (size_t j = 0; j < net.columnCount(); ++j) {
                const double x = weight(i, j);
                row.push_back(QEL_3dPoint(x * net(i, j)[0], x * net(i, j)[1], x * net(i, j)[2]));
                weightRow.push_back(QEL_3dPoint(x, 0.0, 0.0));
            }
            column.push_back(QEL_3dPoint::Origin + Spline(kv, row).derivative(v, b));
            weightColumn.push_back(QEL_3dPoint::Origin + Spline(kv, weightRow).derivative(v, b));
        }
        point = Spline(ku, column).derivative(u, a);
        w = Spline(ku, weightColumn).derivative(u, a)[0];
    }

    // Partial derivative of order (a, b), a + b <= 2, of the surface; the point for (0, 0).
    QEL_3dVector derivative(double u, double v, size_t a, size_t b) const
    {
        QEL_3dVector A[3][3];
        double W[3][3] = {};
        for (size_t i = 0; i <= a; ++i)
            for (size_t j = 0; j <= b; ++j)
                homogeneous(u, v, i, j, A[i][j], W[i][j]);
        const QEL_3dVector S = A[0][0] * (1.0 / W[0][0]);
        if (a == 0 && b == 0)
            return S;
        const QEL_3dVector Su = a >= 1 ? (A[1][0] - S * W[1][0]) * (1.0 / W[0][0]) : QEL_3dVector::Zero;
        const QEL_3dVector Sv = b >= 1 ? (A[0][1] - S * W[0][1]) * (1.0 / W[0][0]) : QEL_3dVector::Zero;
        if (a + b == 1)
            return a == 1 ? Su : Sv;
        if (a == 2)
            return (A[2][0] - Su * (2.0 * W[1][0]) - S * W[2][0]) * (1.0 / W[0][0]);
        if (b == 2)
            return (A[0][2] - Sv * (2.0 * W[0][1]) - S * W[0][2]) * (1.0 / W[0][0]);
        return (A[1][1] - Su * W[0][1] - Sv * W[1][0] - S * W[1][1]) * (1.0 / W[0][0]);
    }
    QEL_3dPoint point(double u, double v) const { return QEL_3dPoint::Origin + derivative(u, v, 0, 0); }
};

// count parameter pairs spread over the rectangle by a fixed pseudo-random sequence.
inline ListOfQEL_2dPoint randomParams(size_t count, const QEL_Interval& u, const QEL_Interval& v, unsigned seed)
{
    std::mt19937 generator(seed);
    ListOfQEL_2dPoint params;
    for (size_t k = 0; k < count; ++k) {
        const double x = double(generator() % 1000001) / 1000000.0, y = double(generator() % 1000001) / 1000000.0;
        params.Append(QEL_2dPoint(u[0] + x * (u[1] - u[0]), v[0] + y * (v[1] - v[0])));
    }
    return params;
}

}  // namespace fit_test
