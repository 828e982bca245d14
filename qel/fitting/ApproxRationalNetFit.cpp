#include "qel/fitting/ApproxUtils.h"
#include "qel/fitting/detail/LineFit.h"
#include "qel/fitting/detail/NetLines.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace qel_detail::fitting;

constexpr double NEGLIGIBLE_WEIGHT = 2.220446049250313e-16;

bool sameShape(const QEL_MatrixOfDouble& a, size_t rows, size_t columns)
{
    return a.rowCount() == rows && a.columnCount() == columns;
}

// The lines of weighted data as homogeneous lines (w·P, w) with the derivatives of w·P and w,
// four system columns per line. derivativePoint[q] is the data position at the parameter of
// first-derivative condition q, secondPoint[q] and secondFirst[q] the data position and the
// first-derivative condition at that of second-derivative condition q.
struct HomogeneousSource {
    NetLines net;
    const MatrixOfQEL_3dPoint& points;
    const QEL_MatrixOfDouble& weights;
    const MatrixOfQEL_3dVector& derivs1;
    const QEL_MatrixOfDouble& weights1;
    const MatrixOfQEL_3dVector& derivs2;
    const QEL_MatrixOfDouble& weights2;
    size_t lineCount;
    std::vector<size_t> derivativePoint, secondPoint, secondFirst;

    size_t columns() const { return 4 * lineCount; }
    double point(size_t r, size_t c) const
    {
        const double w = net.at(weights, r, c / 4);
        return c % 4 == 3 ? w : w * net.at(points, r, c / 4)[c % 4];
    }
    double deriv1(size_t q, size_t c) const
    {
        const size_t j = c / 4, k = c % 4, r = derivativePoint[q];
        const double w1 = net.at(weights1, q, j);
        if (k == 3)
            return w1;
        return w1 * net.at(points, r, j)[k] + net.at(weights, r, j) * net.at(derivs1, q, j)[k];
    }
    double deriv2(size_t q, size_t c) const
    {
        const size_t j = c / 4, k = c % 4, r = secondPoint[q], e = secondFirst[q];
        const double w2 = net.at(weights2, q, j);
        if (k == 3)
            return w2;
        return w2 * net.at(points, r, j)[k] + 2.0 * net.at(weights1, e, j) * net.at(derivs1, e, j)[k] +
               net.at(weights, r, j) * net.at(derivs2, q, j)[k];
    }
};

}  // namespace

namespace QEL_ApproxUtils {

bool isDecomposable(const QEL_MatrixOfDouble& weights, QEL_ListOfDouble& rowFactors, QEL_ListOfDouble& columnFactors,
                    double& pivot)
{
    pivot = 0.0;
    size_t r0 = 0, c0 = 0;
    bool found = false;
    for (size_t i = 0; i < weights.rowCount() && !found; ++i)
        for (size_t j = 0; j < weights.columnCount() && !found; ++j)
            if (std::fabs(weights(i, j)) > NEGLIGIBLE_WEIGHT) {
                r0 = i;
                c0 = j;
                found = true;
            }
    if (!found)
        return false;
    pivot = weights(r0, c0);
    // The cross products are pivot times the weights: below a pivot of one the tolerance shrinks
    // with it, so that no weight above the negligible one is lost to the factors.
    const double tolerance = NEGLIGIBLE_WEIGHT * std::min(1.0, std::fabs(pivot));
    rowFactors.resize(weights.rowCount());
    columnFactors.resize(weights.columnCount());
    for (size_t i = 0; i < weights.rowCount(); ++i) {
        rowFactors[i] = weights(i, c0);
        for (size_t j = 0; j < weights.columnCount(); ++j) {
            columnFactors[j] = weights(r0, j);
            // Not below the tolerance, also for NaN.
            if (!(std::fabs(weights(i, j) * pivot - rowFactors[i] * columnFactors[j]) < tolerance))
                return false;
        }
    }
    return true;
}

bool evalDeBoorNet(QEL_ParamDirection direction, const MatrixOfQEL_3dPoint& points,
                   const QEL_MatrixOfDouble& dataWeights, const QEL_ListOfDouble& params,
                   const QEL_ListOfSizeType& fixedIndices, const MatrixOfQEL_3dVector& derivs1,
                   const QEL_MatrixOfDouble& derivWeights1, const QEL_ListOfDouble& derivParams1,
                   const MatrixOfQEL_3dVector& derivs2, const QEL_MatrixOfDouble& derivWeights2,
                   const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector, int seamContinuity,
                   MatrixOfQEL_3dPoint& controlPoints, QEL_MatrixOfDouble& netWeights, const Weight& weight)
{
    if (!sameShape(dataWeights, points.rowCount(), points.columnCount()) ||
        !sameShape(derivWeights1, derivs1.rowCount(), derivs1.columnCount()) ||
        !sameShape(derivWeights2, derivs2.rowCount(), derivs2.columnCount()))
        return false;
    const NetLines net(direction);
    const size_t m = net.positions(points), N = net.lines(points);
    const size_t d1 = net.positions(derivs1), d2 = net.positions(derivs2);
    if (params.size() != m || derivParams1.size() != d1 || derivParams2.size() != d2 || m < 2)
        return false;
    if ((d1 > 0 && net.lines(derivs1) != N) || (d2 > 0 && net.lines(derivs2) != N))
        return false;
    if (seamContinuity > knotVector.getSupportedSeamContinuity())
        return false;
    const size_t n = knotVector.getControlPointCount();

    QEL_ListOfDouble rowFactors, columnFactors;
    double pivot = 0.0;
    if (isDecomposable(dataWeights, rowFactors, columnFactors, pivot)) {
        // Constant weight along every line: the polynomial fit of the Euclidean data.
        const QEL_ListOfDouble& factors = net.alongU ? columnFactors : rowFactors;
        MatrixOfQEL_3dPoint fitted;
        if (!evalDeBoorNet(direction, points, params, fixedIndices, derivs1, derivParams1, derivs2, derivParams2,
                           knotVector, seamContinuity, nullptr, fitted, weight))
            return false;
        controlPoints = fitted;
        net.resize(netWeights, n, N);
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < N; ++j)
                net.at(netWeights, i, j) = factors[j];
        return true;
    }

    HomogeneousSource source{net, points, dataWeights, derivs1, derivWeights1, derivs2, derivWeights2, N, {}, {}, {}};
    // A derivative condition without the data it is built on cannot be made homogeneous.
    for (size_t q = 0; q < d1; ++q) {
        source.derivativePoint.push_back(findParameter(params, derivParams1[q]));
        if (source.derivativePoint.back() == m)
            return false;
    }
    if (knotVector.getDegree() > 1)
        for (size_t q = 0; q < d2; ++q) {
            source.secondPoint.push_back(findParameter(params, derivParams2[q]));
            source.secondFirst.push_back(findParameter(derivParams1, derivParams2[q]));
            if (source.secondPoint.back() == m || source.secondFirst.back() == d1)
                return false;
        }

    // Clamped ends and fixed positions are matched on the homogeneous lines, so the weighted
    // points and the weights move together and the Euclidean data are met exactly.
    std::vector<double> H;
    if (!fitLines(source, m, d1, d2, params, fixedIndices, derivParams1, derivParams2, knotVector, seamContinuity,
                  nullptr, weight, H))
        return false;
    std::vector<double> P(n * 3 * N), W(n * N);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < N; ++j) {
            const double w = H[(i * N + j) * 4 + 3];
            if (w == 0.0)
                return false;
            W[i * N + j] = w;
            for (size_t k = 0; k < 3; ++k)
                P[(i * N + j) * 3 + k] = H[(i * N + j) * 4 + k] / w;
        }
    // The clamped ends take their data exactly, without the rounding of w·P / w.
    const QEL_Interval domain = knotVector.getDomain();
    auto copyEnd = [&](size_t control, size_t data) {
        for (size_t j = 0; j < N; ++j) {
            W[control * N + j] = net.at(dataWeights, data, j);
            for (size_t k = 0; k < 3; ++k)
                P[(control * N + j) * 3 + k] = net.at(points, data, j)[k];
        }
    };
    if (seamContinuity < 0 && params[0] == domain[0] && knotVector.isClampedKnotVector(QEL_CURVE_START))
        copyEnd(0, 0);
    if (seamContinuity < 0 && params[m - 1] == domain[1] && knotVector.isClampedKnotVector(QEL_CURVE_END))
        copyEnd(n - 1, m - 1);
    turnEndLegs(P, 3 * N, 3, knotVector, seamContinuity, derivParams1,
                [&](size_t q, size_t c) { return net.at(derivs1, q, c / 3)[c % 3]; });
    if (!allFinite(P) || !allFinite(W))
        return false;
    writeLines<QEL_3dPoint>(P, net, n, N, controlPoints);
    writeLines<double>(W, net, n, N, netWeights);
    return true;
}

}  // namespace QEL_ApproxUtils
