#include "qel/fitting/ApproxUtils.h"
#include "qel/fitting/detail/FitValue.h"
#include "qel/fitting/detail/GridNetFit.h"
#include "qel/fitting/detail/LineFit.h"
#include "qel/fitting/detail/NetSystem.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using QEL_ApproxUtils::Weight;
using namespace qel_detail::fitting;

const QEL_ListOfSizeType NO_INDICES;
const QEL_ListOfDouble NO_PARAMS;

template <class M, class L>
void columnOf(const M& matrix, size_t j, L& column)
{
    if (!matrix.GetColumn(j, column))
        column.resize(0);
}

template <class M, class L>
void rowOf(const M& matrix, size_t i, L& row)
{
    if (!matrix.GetRow(i, row))
        row.resize(0);
}

// n_u > 2 control rows on two data columns (alongU) or the mirror: each data line is a polygon
// fit of its own with its line of control weights.
template <class LV, class MV>
bool fitTwoLines(const GridArguments<MV>& g, bool alongU, MV& controlPoints)
{
    const QEL_KnotVector& knots = alongU ? g.ku : g.kv;
    const size_t n = knots.getControlPointCount();
    if (g.weights->rowCount() != (alongU ? n : 2) || g.weights->columnCount() != (alongU ? 2 : n))
        return false;
    LV fitted[2];
    for (size_t j = 0; j < 2; ++j) {
        LV line;
        ListOfQEL_3dVector d1, d2;
        QEL_ListOfDouble w;
        if (alongU) {
            columnOf(g.points, j, line);
            columnOf(g.dU, j, d1);
            columnOf(g.dUU, j, d2);
            columnOf(*g.weights, j, w);
        } else {
            rowOf(g.points, j, line);
            rowOf(g.dV, j, d1);
            rowOf(g.dVV, j, d2);
            rowOf(*g.weights, j, w);
        }
        if (!QEL_ApproxUtils::evalDeBoorPolygon(line, alongU ? g.paramsU : g.paramsV, alongU ? g.fixedU : g.fixedV, d1,
                                                alongU ? g.pU : g.pV, d2, alongU ? g.pUU : g.pVV, knots,
                                                alongU ? g.seamU : g.seamV, &w, fitted[j],
                                                alongU ? g.weightU : g.weightV))
            return false;
    }
    if (alongU) {
        controlPoints.resize(n, 2);
        for (size_t j = 0; j < 2; ++j)
            controlPoints.SetColumn(j, fitted[j]);
    } else {
        controlPoints.resize(2, n);
        for (size_t i = 0; i < 2; ++i)
            controlPoints.SetRow(i, fitted[i]);
    }
    return true;
}

bool evaluateAll(const QEL_KnotVector& knots, const QEL_ListOfDouble& params, size_t order, std::vector<BasisAt>& out)
{
    FitBasis basis(knots, nullptr);
    out.resize(params.size());
    for (size_t q = 0; q < params.size(); ++q)
        if (!evaluateBasisAt(basis, params[q], order, out[q]))
            return false;
    return true;
}

double pointWeight(const Weight& w, bool fixed, bool inner)
{
    return fixed ? w.fixedPointWeight : inner ? w.innerPointWeight : w.endPointWeight;
}

double derivativeWeight(const Weight& w, size_t order, bool inner)
{
    if (order == 1)
        return inner ? w.innerDeriv1Weight : w.endDeriv1Weight;
    return inner ? w.innerDeriv2Weight : w.endDeriv2Weight;
}

// Every control point in one least-squares system over the tensor-product basis.
template <class V, class MV>
bool fitSimultaneous(const GridArguments<MV>& g, MV& controlPoints)
{
    const size_t r = g.points.rowCount(), c = g.points.columnCount();
    const size_t au = g.dU.rowCount(), av = g.dV.columnCount(), bu = g.dUU.rowCount(), bv = g.dVV.columnCount();
    auto shapeIs = [](const MatrixOfQEL_3dVector& m, size_t rows, size_t columns) {
        return m.size() == 0 || (m.rowCount() == rows && m.columnCount() == columns);
    };
    if (g.paramsU.size() != r || g.paramsV.size() != c || au != g.pU.size() || av != g.pV.size() ||
        bu != g.pUU.size() || bv != g.pVV.size())
        return false;
    if ((au > 0 && g.dU.columnCount() != c) || (av > 0 && g.dV.rowCount() != r) || (bu > 0 && g.dUU.columnCount() != c) ||
        (bv > 0 && g.dVV.rowCount() != r))
        return false;
    if (!shapeIs(g.dUV, au, av) || !shapeIs(g.dUUV, bu, av) || !shapeIs(g.dUVV, au, bv) || !shapeIs(g.dUUVV, bu, bv))
        return false;
    const size_t nu = g.ku.getControlPointCount(), nv = g.kv.getControlPointCount();
    if (g.weights && (g.weights->rowCount() != nu || g.weights->columnCount() != nv))
        return false;
    if (g.seamU > g.ku.getSupportedSeamContinuity() || g.seamV > g.kv.getSupportedSeamContinuity())
        return false;
    const size_t pu = g.ku.getDegree(), pv = g.kv.getDegree();
    if (pu < 1 || pv < 1 || nu <= pu || nv <= pv || r == 0 || c == 0)
        return false;
    const bool closedU = g.seamU >= 0, closedV = g.seamV >= 0;
    const size_t repeatedU = closedU ? size_t(g.seamU) + 1 : 0, repeatedV = closedV ? size_t(g.seamV) + 1 : 0;
    if (repeatedU >= nu || repeatedV >= nv)
        return false;
    const size_t fu = nu - repeatedU, fv = nv - repeatedV;
    const size_t buUsed = pu > 1 ? bu : 0, bvUsed = pv > 1 ? bv : 0;
    const SmoothingCounts su(g.weightU, fu, nu, closedU), sv(g.weightV, fv, nv, closedV);
    const size_t R = r * c + c * (au + buUsed) + r * (av + bvUsed) + fv * su.total() + fu * sv.total();
    const size_t columns = fu * fv;

    std::vector<BasisAt> bU, bV, bU1, bV1, bU2, bV2;
    if (!evaluateAll(g.ku, g.paramsU, 0, bU) || !evaluateAll(g.kv, g.paramsV, 0, bV) ||
        !evaluateAll(g.ku, g.pU, 1, bU1) || !evaluateAll(g.kv, g.pV, 1, bV1) ||
        (buUsed > 0 && !evaluateAll(g.ku, g.pUU, 2, bU2)) || (bvUsed > 0 && !evaluateAll(g.kv, g.pVV, 2, bV2)))
        return false;

    const QEL_Interval domainU = g.ku.getDomain(), domainV = g.kv.getDomain();
    const double Lu = domainU.getLength(), Lv = domainV.getLength();
    SystemRows A((R - fv * su.total() - fu * sv.total()) * (pu + 1) * (pv + 1) + fv * su.entries(fu) +
                 fu * sv.entries(fv));
    QEL_MatrixOfDouble B(R, 3, 0.0);
    const NetColumns net{fu, fv};
    const TensorRows tensor(net, g.weights);
    // One row of the tensor basis of x (u side) and y (v side), derivative of that order along u
    // (alongU) or v, scaled.
    auto addRow = [&](size_t row, double scale, const BasisAt& x, const BasisAt& y, size_t order, bool alongU) {
        tensor.add(A, row, scale, x, y, alongU ? order : 0, alongU ? 0 : order);
    };
    auto setRight = [&](size_t row, double scale, const auto& value) {
        for (size_t k = 0; k < 3; ++k)
            B(row, k) = scale * value[k];
    };

    size_t row = 0;
    for (size_t i = 0; i < r; ++i) {
        const double wu = pointWeight(g.weightU, g.fixedU.contains(i, false), closedU || domainU.contains(g.paramsU[i], true));
        for (size_t j = 0; j < c; ++j, ++row) {
            const double wv =
                pointWeight(g.weightV, g.fixedV.contains(j, false), closedV || domainV.contains(g.paramsV[j], true));
            const double omega = g.maxPointWeight ? std::max(wu, wv) : wu * wv;
            setRight(row, omega, g.points(i, j));
            addRow(row, omega, bU[i], bV[j], 0, true);
        }
    }
    // Derivative lines: along u the lines k run over the data columns, along v over the data rows.
    auto derivativeRowsU = [&](const MatrixOfQEL_3dVector& d, const QEL_ListOfDouble& p, const std::vector<BasisAt>& b,
                               size_t count, size_t order) {
        for (size_t k = 0; k < count; ++k) {
            const double sigma = derivativeWeight(g.weightU, order, closedU || domainU.contains(p[k], true)) *
                                 std::pow(Lu, double(order));
            for (size_t j = 0; j < c; ++j, ++row) {
                setRight(row, sigma, d(k, j));
                addRow(row, sigma, b[k], bV[j], order, true);
            }
        }
    };
    auto derivativeRowsV = [&](const MatrixOfQEL_3dVector& d, const QEL_ListOfDouble& p, const std::vector<BasisAt>& b,
                               size_t count, size_t order) {
        for (size_t k = 0; k < count; ++k) {
            const double sigma = derivativeWeight(g.weightV, order, closedV || domainV.contains(p[k], true)) *
                                 std::pow(Lv, double(order));
            for (size_t i = 0; i < r; ++i, ++row) {
                setRight(row, sigma, d(i, k));
                addRow(row, sigma, bU[i], b[k], order, false);
            }
        }
    };
    derivativeRowsU(g.dU, g.pU, bU1, au, 1);
    derivativeRowsV(g.dV, g.pV, bV1, av, 1);
    derivativeRowsU(g.dUU, g.pUU, bU2, buUsed, 2);
    derivativeRowsV(g.dVV, g.pVV, bV2, bvUsed, 2);

    // Smoothing of every control column along u and of every control row along v.
    if (!addNetSmoothingRows(A, row, g.ku, g.kv, su, sv, net, g.weightU, g.weightV))
        return false;

    QEL_MatrixOfDouble X;
    if (!solveNetSystem(A, B, columns, X))
        return false;

    controlPoints.resize(nu, nv);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j)
            for (size_t k = 0; k < 3; ++k)
                controlPoints(i, j)[k] = X((i % fu) * fv + j % fv, k);
    if (!closedU && !closedV) {
        const bool u0 = g.ku.isClampedKnotVector(QEL_CURVE_START), u1 = g.ku.isClampedKnotVector(QEL_CURVE_END);
        const bool v0 = g.kv.isClampedKnotVector(QEL_CURVE_START), v1 = g.kv.isClampedKnotVector(QEL_CURVE_END);
        if (u0 && v0)
            controlPoints(0, 0) = g.points(0, 0);
        if (u0 && v1)
            controlPoints(0, nv - 1) = g.points(0, c - 1);
        if (u1 && v1)
            controlPoints(nu - 1, nv - 1) = g.points(r - 1, c - 1);
        if (u1 && v0)
            controlPoints(nu - 1, 0) = g.points(r - 1, 0);
    }
    return true;
}

template <class V, class LV, class MV>
bool fitGrid(const GridArguments<MV>& g, MV& controlPoints)
{
    const size_t r = g.points.rowCount(), c = g.points.columnCount();
    const size_t nu = g.ku.getControlPointCount(), nv = g.kv.getControlPointCount();
    const QEL_ListOfDouble* noWeights = nullptr;

    // Two control points in one direction: the data lines are the control lines of that side.
    if (nu > 2 && nv == 2 && c == 2) {
        if (g.weights)
            return fitTwoLines<LV>(g, true, controlPoints);
        return QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, g.points, g.paramsU, g.fixedU, g.dU, g.pU, g.dUU, g.pUU,
                                              g.ku, g.seamU, noWeights, controlPoints, g.weightU);
    }
    if (nu == 2 && nv == 2 && r == 2 && c == 2) {
        if (!qel_detail::fitting::allFiniteValues<V>(g.points))
            return false;
        controlPoints = g.points;
        return true;
    }
    if (nu == 2 && r == 2 && nv > 2) {
        if (g.weights)
            return fitTwoLines<LV>(g, false, controlPoints);
        return QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_V, g.points, g.paramsV, g.fixedV, g.dV, g.pV, g.dVV, g.pVV,
                                              g.kv, g.seamV, noWeights, controlPoints, g.weightV);
    }

    if (g.maxPointWeight || (g.fixedU.size() > 0 && g.fixedV.size() > 0))
        return fitSimultaneous<V>(g, controlPoints);
    QEL_ListOfDouble rowFactors, columnFactors;
    const QEL_ListOfDouble *weightsU = nullptr, *weightsV = nullptr;
    if (g.weights) {
        double pivot = 0.0;
        if (!QEL_ApproxUtils::isDecomposable(*g.weights, rowFactors, columnFactors, pivot))
            return fitSimultaneous<V>(g, controlPoints);
        weightsU = &rowFactors;
        weightsV = &columnFactors;
    }

    // Fits of point data (P) and of derivative data (D, never with fixed lines) in one direction.
    auto fitU = [&](const auto& data, const QEL_ListOfSizeType& fixed, const MatrixOfQEL_3dVector& d1,
                    const QEL_ListOfDouble& p1, const MatrixOfQEL_3dVector& d2, const QEL_ListOfDouble& p2, auto& out) {
        return QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, data, g.paramsU, fixed, d1, p1, d2, p2, g.ku, g.seamU,
                                              weightsU, out, g.weightU);
    };
    auto fitV = [&](const auto& data, const QEL_ListOfSizeType& fixed, const MatrixOfQEL_3dVector& d1,
                    const QEL_ListOfDouble& p1, const MatrixOfQEL_3dVector& d2, const QEL_ListOfDouble& p2, auto& out) {
        return QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_V, data, g.paramsV, fixed, d1, p1, d2, p2, g.kv, g.seamV,
                                              weightsV, out, g.weightV);
    };
    // Derivative lines that are not there stay no lines.
    auto derivativeFit = [](const MatrixOfQEL_3dVector& data, MatrixOfQEL_3dVector& out, auto fit) {
        if (data.size() == 0) {
            out.resize(0, 0);
            return true;
        }
        return fit(data, out);
    };

    const bool uData = g.dU.size() > 0 || g.dUU.size() > 0;
    const bool vData = g.dV.size() > 0 || g.dVV.size() > 0;
    MV T;
    MatrixOfQEL_3dVector T1, T2;
    if (!vData && g.fixedV.size() == 0) {  // A
        return fitU(g.points, g.fixedU, g.dU, g.pU, g.dUU, g.pUU, T) &&
               fitV(T, g.fixedV, g.dV, g.pV, g.dVV, g.pVV, controlPoints);
    }
    if (!uData && g.fixedU.size() == 0) {  // B
        return fitV(g.points, g.fixedV, g.dV, g.pV, g.dVV, g.pVV, T) &&
               fitU(T, g.fixedU, g.dU, g.pU, g.dUU, g.pUU, controlPoints);
    }
    auto alongU = [&](const MatrixOfQEL_3dVector& d1, const MatrixOfQEL_3dVector& d2) {
        return [&fitU, &g, first = &d1, second = &d2](const MatrixOfQEL_3dVector& data, MatrixOfQEL_3dVector& out) {
            return fitU(data, NO_INDICES, *first, g.pU, *second, g.pUU, out);
        };
    };
    auto alongV = [&](const MatrixOfQEL_3dVector& d1, const MatrixOfQEL_3dVector& d2) {
        return [&fitV, &g, first = &d1, second = &d2](const MatrixOfQEL_3dVector& data, MatrixOfQEL_3dVector& out) {
            return fitV(data, NO_INDICES, *first, g.pV, *second, g.pVV, out);
        };
    };
    if (g.dVV.size() == 0 && g.fixedV.size() == 0) {  // C
        return fitU(g.points, g.fixedU, g.dU, g.pU, g.dUU, g.pUU, T) &&
               derivativeFit(g.dV, T1, alongU(g.dUV, g.dUUV)) &&
               fitV(T, g.fixedV, T1, g.pV, g.dVV, g.pVV, controlPoints);
    }
    if (g.dUU.size() == 0 && g.fixedU.size() == 0) {  // D
        return fitV(g.points, g.fixedV, g.dV, g.pV, g.dVV, g.pVV, T) &&
               derivativeFit(g.dU, T1, alongV(g.dUV, g.dUVV)) &&
               fitU(T, g.fixedU, T1, g.pU, g.dUU, g.pUU, controlPoints);
    }
    if (g.fixedV.size() == 0) {  // E
        return fitU(g.points, g.fixedU, g.dU, g.pU, g.dUU, g.pUU, T) &&
               derivativeFit(g.dV, T1, alongU(g.dUV, g.dUUV)) && derivativeFit(g.dVV, T2, alongU(g.dUVV, g.dUUVV)) &&
               fitV(T, g.fixedV, T1, g.pV, T2, g.pVV, controlPoints);
    }
    // F: fixed columns, so no fixed rows.
    return fitV(g.points, g.fixedV, g.dV, g.pV, g.dVV, g.pVV, T) &&
           derivativeFit(g.dU, T1, alongV(g.dUV, g.dUVV)) && derivativeFit(g.dUU, T2, alongV(g.dUUV, g.dUUVV)) &&
           fitU(T, g.fixedU, T1, g.pU, T2, g.pUU, controlPoints);
}

const auto FIT_GRID = [](const auto& arguments, auto& controlPoints) {
    return qel_detail::fitting::fitGridNet(arguments, controlPoints);
};

}  // namespace

namespace qel_detail {
namespace fitting {

// Fitted aside: a net that is not finite (NaN or infinite data) is a failure with the output untouched.
template <class V, class LV, class MV>
bool fitFiniteGrid(const GridArguments<MV>& arguments, MV& controlPoints)
{
    MV result(controlPoints);
    if (!fitGrid<V, LV>(arguments, result) || !allFiniteValues<V>(result))
        return false;
    controlPoints = result;
    return true;
}

bool fitGridNet(const GridArguments<MatrixOfQEL_3dPoint>& arguments, MatrixOfQEL_3dPoint& controlPoints)
{
    return fitFiniteGrid<QEL_3dPoint, ListOfQEL_3dPoint>(arguments, controlPoints);
}

bool fitGridNet(const GridArguments<MatrixOfQEL_3dVector>& arguments, MatrixOfQEL_3dVector& controlPoints)
{
    return fitFiniteGrid<QEL_3dVector, ListOfQEL_3dVector>(arguments, controlPoints);
}

bool evalDeBoorNetOfVectors(const MatrixOfQEL_3dVector& points, const QEL_ListOfDouble& paramsU,
                            const QEL_ListOfDouble& paramsV, const QEL_ListOfSizeType& fixedIndicesU,
                            const QEL_ListOfSizeType& fixedIndicesV, const MatrixOfQEL_3dVector& derivsU,
                            const QEL_ListOfDouble& derivParamsU, const MatrixOfQEL_3dVector& derivsV,
                            const QEL_ListOfDouble& derivParamsV, const MatrixOfQEL_3dVector& derivsUU,
                            const QEL_ListOfDouble& derivParamsUU, const MatrixOfQEL_3dVector& derivsVV,
                            const QEL_ListOfDouble& derivParamsVV, const MatrixOfQEL_3dVector& derivsUV,
                            const MatrixOfQEL_3dVector& derivsUUV, const MatrixOfQEL_3dVector& derivsUVV,
                            const MatrixOfQEL_3dVector& derivsUUVV, const QEL_KnotVector& knotVectorU,
                            const QEL_KnotVector& knotVectorV, int seamContinuityU, int seamContinuityV,
                            const QEL_MatrixOfDouble* controlWeights, MatrixOfQEL_3dVector& controlPoints,
                            const Weight& weightU, const Weight& weightV, bool maxPointWeight)
{
    return withGridArguments(FIT_GRID, points, paramsU, paramsV, fixedIndicesU, fixedIndicesV, derivsU, derivParamsU,
                             derivsV, derivParamsV, derivsUU, derivParamsUU, derivsVV, derivParamsVV, derivsUV,
                             derivsUUV, derivsUVV, derivsUUVV, knotVectorU, knotVectorV, seamContinuityU,
                             seamContinuityV, controlWeights, controlPoints, weightU, weightV, maxPointWeight);
}

}  // namespace fitting
}  // namespace qel_detail

namespace QEL_ApproxUtils {

bool evalDeBoorNet(const MatrixOfQEL_3dPoint& points, const QEL_ListOfDouble& paramsU, const QEL_ListOfDouble& paramsV,
                   const QEL_ListOfSizeType& fixedIndicesU, const QEL_ListOfSizeType& fixedIndicesV,
                   const MatrixOfQEL_3dVector& derivsU, const QEL_ListOfDouble& derivParamsU,
                   const MatrixOfQEL_3dVector& derivsV, const QEL_ListOfDouble& derivParamsV,
                   const MatrixOfQEL_3dVector& derivsUU, const QEL_ListOfDouble& derivParamsUU,
                   const MatrixOfQEL_3dVector& derivsVV, const QEL_ListOfDouble& derivParamsVV,
                   const MatrixOfQEL_3dVector& derivsUV, const MatrixOfQEL_3dVector& derivsUUV,
                   const MatrixOfQEL_3dVector& derivsUVV, const MatrixOfQEL_3dVector& derivsUUVV,
                   const QEL_KnotVector& knotVectorU, const QEL_KnotVector& knotVectorV, int seamContinuityU,
                   int seamContinuityV, const QEL_MatrixOfDouble* controlWeights, MatrixOfQEL_3dPoint& controlPoints,
                   const Weight& weightU, const Weight& weightV, bool maxPointWeight)
{
    return withGridArguments(FIT_GRID, points, paramsU, paramsV, fixedIndicesU, fixedIndicesV, derivsU, derivParamsU,
                             derivsV, derivParamsV, derivsUU, derivParamsUU, derivsVV, derivParamsVV, derivsUV,
                             derivsUUV, derivsUVV, derivsUUVV, knotVectorU, knotVectorV, seamContinuityU,
                             seamContinuityV, controlWeights, controlPoints, weightU, weightV, maxPointWeight);
}

}  // namespace QEL_ApproxUtils
