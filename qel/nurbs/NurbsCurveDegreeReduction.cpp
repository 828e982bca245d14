/*
 * Lowers the curve's degree by sampling it and fitting new control points on reduced knots. The
 * reduced knot vector is split into linked pieces, each piece is fitted one coordinate at a time,
 * and the results gather in a local array. The curve itself changes only after the whole fit has
 * passed its checks, so a failed fit leaves points and knots as they were.
 */
#include "qel/fitting/ApproxUtils.h"
#include "qel/nurbs/NurbsCurveBase.h"

#include <cmath>
#include <vector>

bool QEL_NurbsCurveBase::reduceDegree(size_t degree, bool keepKnots, QEL_ApproxUtils::Weight const& weight)
{
    const size_t p = getDegree();
    if (!isValid() || degree == 0 || degree > p)
        return false;
    if (degree == p)
        return true;
    int c = getSeamContinuity(1.490116119385e-8);

    QEL_KnotVector lowered(m_knots);
    if (!lowered.reduceDegree(degree, keepKnots))
        return false;
    const size_t nNew = lowered.getControlPointCount();
    // The measured value only tells whether there is a seam to keep; the continuity asked of the
    // fit is what the lowered knots support, and fewer than four points get none.
    if (c >= 0)
        c = nNew < 4 ? -1 : lowered.getSupportedSeamContinuity();

    ListOfQEL_KnotVector pieces;
    if (!lowered.getLinkedKnotVectors(pieces) || pieces.size() == 0)
        return false;
    // With several pieces no single one runs from seam to seam, so each is fitted without a seam
    // condition.
    const int seam = pieces.size() == 1 ? c : -1;
    const size_t stride = m_stride;

    std::vector<double> result(nNew * stride, 0.0);
    size_t offset = 0;
    const QEL_ListOfSizeType noIndices;
    const QEL_ListOfDouble noRows;
    std::vector<double> sample(stride);
    for (size_t k = 0; k < pieces.size(); ++k) {
        QEL_KnotVector const& piece = pieces[k];
        QEL_ListOfDouble params;
        QEL_ApproxUtils::getDiscretePar(piece, params, seam, 2);
        const size_t count = params.size();
        const size_t m = piece.getControlPointCount();
        if (count == 0 || m == 0 || offset + m > nNew)
            return false;
        const QEL_Interval range = piece.getDomain();
        // Samples per coordinate; a piece's start is taken from above so a jump at a junction
        // samples each side on its own piece.
        std::vector<QEL_ListOfDouble> coords(stride);
        for (size_t s = 0; s < count; ++s) {
            const double t = params[s];
            const QEL_LimitSide side = (pieces.size() > 1 && t <= range.getMin()) ? QEL_LimitSide(1) : QEL_LimitSide(0);
            // Values come without the division by weight, so a rational curve's weight is fitted
            // as one more coordinate.
            if (!evaluateIntegral(t, sample.data(), 0, side))
                return false;
            for (size_t d = 0; d < stride; ++d)
                coords[d].Append(sample[d]);
        }
        for (size_t d = 0; d < stride; ++d) {
            QEL_ListOfDouble fitted;
            if (!QEL_ApproxUtils::evalDeBoorPolygon(coords[d], params, noIndices, noRows, noRows, noRows, noRows,
                                                    piece, seam, nullptr, fitted, weight) ||
                fitted.size() != m)
                return false;
            for (size_t j = 0; j < m; ++j)
                result[(offset + j) * stride + d] = fitted[j];
        }
        // Pieces meeting at a knot of full multiplicity share their end point; a jump (one copy
        // more) gives each piece its own.
        if (k + 1 < pieces.size()) {
            const double junction = range.getMax();
            // At degree 2, two pieces of 3 points give 5 when the junction knot has multiplicity
            // 2, the later piece overwriting the shared point, and 6 when it has multiplicity 3.
            offset += lowered.getKnotValueMultiplicity(junction) > degree ? m : m - 1;
        } else {
            offset += m;
        }
    }
    if (offset != nNew)
        return false;
    for (size_t i = 0; i < result.size(); ++i) {
        if (!std::isfinite(result[i]))
            return false;
        // A fitted weight must stay positive.
        if (m_rational && (i + 1) % stride == 0 && !(result[i] > 0.0))
            return false;
    }
    if (!setKnotVector(lowered))
        return false;
    for (size_t i = 0; i < nNew; ++i)
        for (size_t d = 0; d < stride; ++d)
            m_cp[i * stride + d] = result[i * stride + d];
    fillFreeSlots(nNew * stride);
    // Must follow the point writes: cached differences of the old points would otherwise still
    // count as current.
    resetDerivativeCache();
    return true;
}
