/*
 * Fits a curve piece by piece, so that the data of one piece do not influence the solution of
 * another except where they share a break. The knot vector is split first; if it stays whole, the
 * ordinary fit does all the work. Otherwise each piece collects its own points, derivatives, fixed
 * positions and weights, is fitted as an open curve, and its control points are written into the
 * common list. Neighbouring pieces overlap there by one control point, and the failure of one
 * piece fails the whole fit.
 */
#include "qel/fitting/ApproxUtils.h"
#include "qel/fitting/detail/BreakSegments.h"

#include <vector>

namespace {

using QEL_ApproxUtils::Weight;
using namespace qel_detail::fitting;

// Control-point counts of pieces that share one control point at each break add up to m.
bool piecesCover(const ListOfQEL_KnotVector& pieces, size_t m)
{
    // Starting at 1 counts the very first control point; each piece then adds all but the one it
    // shares. Pieces with 4, 4 and 5 control points give 1 + 3 + 3 + 4 = 11.
    size_t total = 1;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Subtracting 1 from a count of zero would wrap around in unsigned arithmetic, and a
        // single control point would not advance the position at all.
        if (pieces[i].getControlPointCount() < 2)
            return false;
        total += pieces[i].getControlPointCount() - 1;
    }
    return total == m;
}

template <class LV, class LD>
bool fitSeparate(const LV& points, const QEL_ListOfDouble& params, const QEL_ListOfSizeType& fixedIndices,
                 const LD& derivs1, const QEL_ListOfDouble& derivParams1, const LD& derivs2,
                 const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knots, int seamContinuity,
                 const QEL_ListOfDouble* controlWeights, LV& controlPoints, const Weight& weight)
{
    ListOfQEL_KnotVector pieces;
    if (!splitAtBreaks(knots, pieces))
        return false;
    // Only this path hands the caller's seam continuity on to the fit, since a single piece still
    // contains both ends of the curve.
    if (pieces.size() == 1)
        return QEL_ApproxUtils::evalDeBoorPolygon(points, params, fixedIndices, derivs1, derivParams1, derivs2,
                                                  derivParams2, knots, seamContinuity, controlWeights, controlPoints,
                                                  weight);
    // The pieces take values by the indices of their parameters: every list must match.
    const size_t m = knots.getControlPointCount();
    // Equal sizes make every collected index valid for both parameters and values. The cover test
    // guarantees that the writes below fill exactly m entries and never run past the end.
    if (params.size() != points.size() || derivParams1.size() != derivs1.size() ||
        derivParams2.size() != derivs2.size() || (controlWeights && controlWeights->size() != m) ||
        !piecesCover(pieces, m))
        return false;

    // A negative seam continuity means an open curve; zero and above mean a closed one, where the
    // first and last pieces meet at the seam.
    const bool closed = seamContinuity >= 0;
    const double period = knots.getDomain().getLength();
    // Fixed indices refer to the full point list, but a piece needs positions in its own list. If
    // point 5 is fixed and a piece takes points 4, 5 and 6, the fixed position in that piece is 1.
    const std::vector<char> isFixed = indexFlags(fixedIndices, points.size());
    // These lists are reused from piece to piece, so the helpers have to replace their contents,
    // not append to them.
    QEL_ListOfSizeType sources, sources1, sources2, pieceFixed;
    QEL_ListOfDouble pieceParams, pieceParams1, pieceParams2, pieceWeights;
    LV piecePoints, pieceControlPoints;
    LD pieceDerivs1, pieceDerivs2;
    // From here on a false return can leave the list resized and partly filled, so the result
    // counts only on true. It must not be the same list as points, which is still read for every
    // later piece.
    controlPoints.resize(m);
    size_t offset = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const QEL_KnotVector& piece = pieces[i];
        const size_t mi = piece.getControlPointCount();
        const bool first = i == 0, last = i + 1 == pieces.size();
        const QEL_Interval range = collectionRange(piece, closed, first, last);
        // The sources are the indices of the parameters chosen for this piece. Points, first and
        // second derivatives are selected independently, since each has its own parameter list.
        collectPiece(params, range, closed, first, last, period, sources, pieceParams);
        collectPiece(derivParams1, range, closed, first, last, period, sources1, pieceParams1);
        collectPiece(derivParams2, range, closed, first, last, period, sources2, pieceParams2);
        // Needs the point sources of this same pass, so it has to follow the first collection.
        flaggedPositions(sources, isFixed, pieceFixed);
        takeByIndex(points, sources, piecePoints);
        takeByIndex(derivs1, sources1, pieceDerivs1);
        takeByIndex(derivs2, sources2, pieceDerivs2);
        if (controlWeights) {
            pieceWeights.resize(mi);
            // The weight at a break goes to both neighbours: with two pieces of 4 control points,
            // the first takes weights 0 to 3 and the second 3 to 6.
            for (size_t r = 0; r < mi; ++r)
                pieceWeights[r] = (*controlWeights)[offset + r];
        }
        // Every piece is fitted open; its first control point replaces the shared one at the break.
        if (!QEL_ApproxUtils::evalDeBoorPolygon(piecePoints, pieceParams, pieceFixed, pieceDerivs1, pieceParams1,
                                                pieceDerivs2, pieceParams2, piece, -1,
                                                controlWeights ? &pieceWeights : nullptr, pieceControlPoints, weight))
            return false;
        for (size_t r = 0; r < mi; ++r)
            controlPoints[offset + r] = pieceControlPoints[r];
        // Steps to the last control point just written, not past it. Pieces of 4, 4 and 5 start at
        // 0, 3 and 6, and the last write lands on 10, the final index of 11.
        offset += mi - 1;
    }
    return true;
}

}  // namespace

namespace QEL_ApproxUtils {

// The list types select the matching single-curve fit inside the template, so a further overload
// here needs one there with the same lists.
bool evalDeBoorPolygonSeparate(const ListOfQEL_2dPoint& points, const QEL_ListOfDouble& params,
                               const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_2dVector& derivs1,
                               const QEL_ListOfDouble& derivParams1, const ListOfQEL_2dVector& derivs2,
                               const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                               int seamContinuity, const QEL_ListOfDouble* controlWeights,
                               ListOfQEL_2dPoint& controlPoints, const Weight& weight)
{
    return fitSeparate(points, params, fixedIndices, derivs1, derivParams1, derivs2, derivParams2, knotVector,
                       seamContinuity, controlWeights, controlPoints, weight);
}

bool evalDeBoorPolygonSeparate(const ListOfQEL_3dPoint& points, const QEL_ListOfDouble& params,
                               const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_3dVector& derivs1,
                               const QEL_ListOfDouble& derivParams1, const ListOfQEL_3dVector& derivs2,
                               const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                               int seamContinuity, const QEL_ListOfDouble* controlWeights,
                               ListOfQEL_3dPoint& controlPoints, const Weight& weight)
{
    return fitSeparate(points, params, fixedIndices, derivs1, derivParams1, derivs2, derivParams2, knotVector,
                       seamContinuity, controlWeights, controlPoints, weight);
}

// Vector curves take the same path; points and derivatives are then lists of one type.
bool evalDeBoorPolygonSeparate(const ListOfQEL_3dVector& points, const QEL_ListOfDouble& params,
                               const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_3dVector& derivs1,
                               const QEL_ListOfDouble& derivParams1, const ListOfQEL_3dVector& derivs2,
                               const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                               int seamContinuity, const QEL_ListOfDouble* controlWeights,
                               ListOfQEL_3dVector& controlPoints, const Weight& weight)
{
    return fitSeparate(points, params, fixedIndices, derivs1, derivParams1, derivs2, derivParams2, knotVector,
                       seamContinuity, controlWeights, controlPoints, weight);
}

}  // namespace QEL_ApproxUtils
