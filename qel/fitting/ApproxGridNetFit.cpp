#include "qel/fitting/ApproxUtils.h"
#include "qel/fitting/detail/FitValue.h"
#include "qel/fitting/detail/GridNetFit.h"
#include "qel/fitting/detail/LineFit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using QEL_ApproxUtils::Weight;
using namespace qel_detail::fitting;

// The arguments of one gridded fit, as the exported entry lists them.
template <class MV>
struct Grid {
    const MV& points;
    const QEL_ListOfDouble& paramsU;
    const QEL_ListOfDouble& paramsV;
    const QEL_ListOfSizeType& fixedU;
    const QEL_ListOfSizeType& fixedV;
    const MatrixOfQEL_3dVector& dU;
    const QEL_ListOfDouble& pU;
    const MatrixOfQEL_3dVector& dV;
    const QEL_ListOfDouble& pV;
    const MatrixOfQEL_3dVector& dUU;
    const QEL_ListOfDouble& pUU;
    const MatrixOfQEL_3dVector& dVV;
    const QEL_ListOfDouble& pVV;
    const MatrixOfQEL_3dVector& dUV;
    const MatrixOfQEL_3dVector& dUUV;
    const MatrixOfQEL_3dVector& dUVV;
    const MatrixOfQEL_3dVector& dUUVV;
    const QEL_KnotVector& ku;
    const QEL_KnotVector& kv;
    int seamU;
    int seamV;
    const QEL_MatrixOfDouble* weights;
    const Weight& weightU;
    const Weight& weightV;
    bool maxPointWeight;
};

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
bool fitTwoLines(const Grid<MV>& g, bool alongU, MV& controlPoints)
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

// The basis values of one direction at one parameter, up to the order asked for.
struct BasisAt {
    size_t first = 0;
    std::vector<double> values[3];
};

bool evaluateAll(const QEL_KnotVector& knots, const QEL_ListOfDouble& params, size_t order, std::vector<BasisAt>& out)
{
    FitBasis basis(knots, nullptr);
    out.resize(params.size());
    for (size_t q = 0; q < params.size(); ++q) {
        if (!basis.evaluate(params[q], order))
            return false;
        out[q].first = basis.first();
        for (size_t r = 0; r <= order; ++r) {
            out[q].values[r].resize(basis.count());
            for (size_t c = 0; c < basis.count(); ++c)
                out[q].values[r][c] = basis.plain(r, c);
        }
    }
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
bool fitSimultaneous(const Grid<MV>& g, MV& controlPoints)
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
    const size_t cu = pu + 1, cv = pv + 1;
    std::vector<double> plain[3], weights(cu * cv), coefficients(cu * cv);
    for (auto& p : plain)
        p.resize(cu * cv);

    // One row of the tensor basis of x (u side) and y (v side), derivative of that order along u
    // (alongU) or v, scaled; with control weights the rational basis.
    auto addRow = [&](size_t row, double scale, const BasisAt& x, const BasisAt& y, size_t order, bool alongU) {
        for (size_t k = 0; k < cu; ++k)
            for (size_t l = 0; l < cv; ++l) {
                for (size_t o = 0; o <= order; ++o)
                    plain[o][k * cv + l] = alongU ? x.values[o][k] * y.values[0][l] : x.values[0][k] * y.values[o][l];
                weights[k * cv + l] = g.weights ? (*g.weights)(x.first + k, y.first + l) : 1.0;
            }
        if (g.weights)
            rationalCoefficients(order, cu * cv, [&](size_t o, size_t e) { return plain[o][e]; },
                                 [&](size_t e) { return weights[e]; }, coefficients.data());
        else
            coefficients = plain[order];
        for (size_t k = 0; k < cu; ++k)
            for (size_t l = 0; l < cv; ++l)
                A.add(row, ((x.first + k) % fu) * fv + (y.first + l) % fv, scale * coefficients[k * cv + l]);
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
    const Weight& wu = g.weightU;
    const Weight& wv = g.weightV;
    for (size_t l = 0; l < fv; ++l)
        if (!addBendingRows(A, row, g.ku, su.bending, wu.w1, [&](size_t k) { return (k % fu) * fv + l; }))
            return false;
    for (size_t k = 0; k < fu; ++k)
        if (!addBendingRows(A, row, g.kv, sv.bending, wv.w1, [&](size_t l) { return k * fv + l % fv; }))
            return false;
    for (size_t l = 0; l < fv; ++l)
        addThirdDifferenceRows(A, row, su.thirdDifference, wu.w2, [&](size_t k) { return (k % fu) * fv + l; });
    for (size_t k = 0; k < fu; ++k)
        addThirdDifferenceRows(A, row, sv.thirdDifference, wv.w2, [&](size_t l) { return k * fv + l % fv; });
    for (size_t l = 0; l < fv; ++l)
        addEllipseRows(A, row, su.ellipse, fu, wu.w3, [&](size_t k) { return (k % fu) * fv + l; });
    for (size_t k = 0; k < fu; ++k)
        addEllipseRows(A, row, sv.ellipse, fv, wv.w3, [&](size_t l) { return k * fv + l % fv; });

    // The normal equations from the sparse rows: every row holds at most (p_u + 1)(p_v + 1)
    // entries, so they cost far less than a product of the dense system.
    QEL_MatrixOfDouble normal, right, X(columns, 3, 0.0);
    A.normalEquations(B, columns, normal, right);
    if (!QEL_CholeskySolver::solveSymmetric(normal, right, X))
        return false;
    for (size_t e = 0; e < X.size(); ++e)
        if (!std::isfinite(X[e]))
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
bool fitGrid(const Grid<MV>& g, MV& controlPoints)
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

}  // namespace

namespace qel_detail {
namespace fitting {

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
    const Grid<MatrixOfQEL_3dVector> g{points,        paramsU,         paramsV,         fixedIndicesU,  fixedIndicesV,
                                       derivsU,       derivParamsU,    derivsV,         derivParamsV,   derivsUU,
                                       derivParamsUU, derivsVV,        derivParamsVV,   derivsUV,       derivsUUV,
                                       derivsUVV,     derivsUUVV,      knotVectorU,     knotVectorV,    seamContinuityU,
                                       seamContinuityV, controlWeights, weightU,        weightV,        maxPointWeight};
    return fitGrid<QEL_3dVector, ListOfQEL_3dVector>(g, controlPoints);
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
    const Grid<MatrixOfQEL_3dPoint> g{points,        paramsU,         paramsV,         fixedIndicesU,  fixedIndicesV,
                                      derivsU,       derivParamsU,    derivsV,         derivParamsV,   derivsUU,
                                      derivParamsUU, derivsVV,        derivParamsVV,   derivsUV,       derivsUUV,
                                      derivsUVV,     derivsUUVV,      knotVectorU,     knotVectorV,    seamContinuityU,
                                      seamContinuityV, controlWeights, weightU,        weightV,        maxPointWeight};
    return fitGrid<QEL_3dPoint, ListOfQEL_3dPoint>(g, controlPoints);
}

}  // namespace QEL_ApproxUtils
