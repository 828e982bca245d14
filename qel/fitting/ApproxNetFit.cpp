/*
 * Fits control points to a net of data along one parameter direction, with all lines of the net
 * sharing one parameter list and one knot vector. The public overloads differ only in the value
 * type and forward to fitNet. There NetLines hides whether rows or columns are fitted, fitLines
 * solves for all lines in one call, and the result travels in the flat array P until it has passed
 * the finite check and is laid out as a matrix.
 */
#include "qel/fitting/ApproxUtils.h"
#include "qel/fitting/detail/LineFit.h"
#include "qel/fitting/detail/NetLines.h"

#include <vector>

namespace {

using namespace qel_detail::fitting;

// V is the type of a data value and D that of a derivative; for points the two differ, because
// their derivatives are vectors. controlPoints is written only on the two paths that return true,
// so a caller keeps its old net after a failure.
template <class V, class D, class MV, class MD>
bool fitNet(QEL_ParamDirection direction, const MV& points, const QEL_ListOfDouble& params,
            const QEL_ListOfSizeType& fixedIndices, const MD& derivs1, const QEL_ListOfDouble& derivParams1,
            const MD& derivs2, const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knots,
            int seamContinuity, const QEL_ListOfDouble* controlWeights, MV& controlPoints,
            const QEL_ApproxUtils::Weight& weight)
{
    const NetLines net(direction);
    // m counts the data along the fitted direction and N the lines beside each other. Fitting the
    // columns of a 5 by 3 net gives m = 5 and N = 3.
    const size_t m = net.positions(points), N = net.lines(points);
    if (m < 2)
        return false;
    const size_t n = knots.getControlPointCount();
    if (n == 2 && m == 2) {
        // The data are the control points; they must be finite like every fitted result.
        if (!allFiniteValues<V>(points))
            return false;
        controlPoints = points;
        return true;
    }
    const size_t d1 = net.positions(derivs1), d2 = net.positions(derivs2);
    if (params.size() != m || derivParams1.size() != d1 || derivParams2.size() != d2)
        return false;
    // The line count is compared only when there are derivatives, so an empty matrix passes
    // whatever its other dimension is.
    if ((d1 > 0 && net.lines(derivs1) != N) || (d2 > 0 && net.lines(derivs2) != N))
        return false;
    const NetSource<V, D, MV, MD> source{net, points, derivs1, derivs2, N};
    std::vector<double> P;
    if (!fitLines(source, m, d1, d2, params, fixedIndices, derivParams1, derivParams2, knots, seamContinuity,
                  controlWeights, weight, P))
        return false;
    // Only the first derivatives are handed over, through a callback for derivative q of column c.
    // The step stands before the finite check so that the check covers the values as they will be
    // written.
    turnEndLegs(P, source.columns(), FitValue<V>::dim, knots, seamContinuity, derivParams1,
                [&source](size_t q, size_t c) { return source.deriv1(q, c); });
    if (!allFinite(P))
        return false;
    writeLines<V>(P, net, n, N, controlPoints);
    return true;
}

}  // namespace

namespace QEL_ApproxUtils {

// Point data with vector derivatives.
bool evalDeBoorNet(QEL_ParamDirection direction, const MatrixOfQEL_3dPoint& points, const QEL_ListOfDouble& params,
                   const QEL_ListOfSizeType& fixedIndices, const MatrixOfQEL_3dVector& derivs1,
                   const QEL_ListOfDouble& derivParams1, const MatrixOfQEL_3dVector& derivs2,
                   const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector, int seamContinuity,
                   const QEL_ListOfDouble* controlWeights, MatrixOfQEL_3dPoint& controlPoints, const Weight& weight)
{
    return fitNet<QEL_3dPoint, QEL_3dVector>(direction, points, params, fixedIndices, derivs1, derivParams1, derivs2,
                                             derivParams2, knotVector, seamContinuity, controlWeights,
                                             controlPoints, weight);
}

// Vector data, where values and derivatives have the same type.
bool evalDeBoorNet(QEL_ParamDirection direction, const MatrixOfQEL_3dVector& points, const QEL_ListOfDouble& params,
                   const QEL_ListOfSizeType& fixedIndices, const MatrixOfQEL_3dVector& derivs1,
                   const QEL_ListOfDouble& derivParams1, const MatrixOfQEL_3dVector& derivs2,
                   const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector, int seamContinuity,
                   const QEL_ListOfDouble* controlWeights, MatrixOfQEL_3dVector& controlPoints, const Weight& weight)
{
    return fitNet<QEL_3dVector, QEL_3dVector>(direction, points, params, fixedIndices, derivs1, derivParams1,
                                              derivs2, derivParams2, knotVector, seamContinuity, controlWeights,
                                              controlPoints, weight);
}

// Plain numbers, for nets that carry one value per entry.
bool evalDeBoorNet(QEL_ParamDirection direction, const QEL_MatrixOfDouble& points, const QEL_ListOfDouble& params,
                   const QEL_ListOfSizeType& fixedIndices, const QEL_MatrixOfDouble& derivs1,
                   const QEL_ListOfDouble& derivParams1, const QEL_MatrixOfDouble& derivs2,
                   const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector, int seamContinuity,
                   const QEL_ListOfDouble* controlWeights, QEL_MatrixOfDouble& controlPoints, const Weight& weight)
{
    return fitNet<double, double>(direction, points, params, fixedIndices, derivs1, derivParams1, derivs2,
                                  derivParams2, knotVector, seamContinuity, controlWeights, controlPoints, weight);
}

}  // namespace QEL_ApproxUtils
