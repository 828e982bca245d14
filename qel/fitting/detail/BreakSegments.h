#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"

#include <cstddef>
#include <vector>

/// The data of one segment of a fit split at the C0 breaks of its knot vectors: which data lie on
/// the piece, wrapped across the seam of a closed direction, and their values taken by index.
namespace qel_detail {
namespace fitting {

/// The pieces of a knot vector between its inner knots of full multiplicity; false, no piece,
/// for a knot vector that is not valid.
inline bool splitAtBreaks(const QEL_KnotVector& knots, ListOfQEL_KnotVector& pieces)
{
    pieces.RemoveAll(true);
    return knots.getDegree() >= 1 && knots.isValid(false) && knots.getLinkedKnotVectors(pieces) && pieces.size() > 0;
}

/// Where a piece collects its data: its domain, which in a closed direction reaches from the first
/// stored knot of the first piece and to the last stored knot of the last one, into the parts of
/// the knot vector beyond the seam.
inline QEL_Interval collectionRange(const QEL_KnotVector& piece, bool closed, bool first, bool last)
{
    QEL_Interval range = piece.getDomain();
    if (closed && first)
        range[0] = piece.getKnotValue(0);
    if (closed && last)
        range[1] = piece.getKnotValue(piece.getKnotCount() - 1);
    return range;
}

/// Appends, in list order, every entry whose value plus shift lies in range (ends included): its
/// index and its shifted value.
inline void collectShifted(const QEL_ListOfDouble& params, const QEL_Interval& range, double shift,
                           QEL_ListOfSizeType& indices, QEL_ListOfDouble& pieceParams)
{
    for (size_t k = 0; k < params.size(); ++k) {
        const double t = params[k] + shift;
        if (range.contains(t, false)) {
            indices.Append(k);
            pieceParams.Append(t);
        }
    }
}

/// The entries of one direction that a piece takes: those wrapped from beyond the end of a closed
/// direction (first piece), its own, and those wrapped from before the start (last piece), each
/// group in list order.
inline void collectPiece(const QEL_ListOfDouble& params, const QEL_Interval& range, bool closed, bool first,
                         bool last, double period, QEL_ListOfSizeType& indices, QEL_ListOfDouble& pieceParams)
{
    indices.RemoveAll(true);
    pieceParams.RemoveAll(true);
    if (closed && first)
        collectShifted(params, range, -period, indices, pieceParams);
    collectShifted(params, range, 0.0, indices, pieceParams);
    if (closed && last)
        collectShifted(params, range, period, indices, pieceParams);
}

/// Flags of the listed indices among count entries (indices beyond them are never taken).
inline std::vector<char> indexFlags(const QEL_ListOfSizeType& listed, size_t count)
{
    std::vector<char> flags(count, 0);
    for (size_t k = 0; k < listed.size(); ++k)
        if (listed[k] < count)
            flags[listed[k]] = 1;
    return flags;
}

/// The positions of the piece entries whose source index is flagged.
inline void flaggedPositions(const QEL_ListOfSizeType& indices, const std::vector<char>& flags,
                             QEL_ListOfSizeType& positions)
{
    positions.RemoveAll(true);
    for (size_t k = 0; k < indices.size(); ++k)
        if (flags[indices[k]])
            positions.Append(k);
}

/// out[k] = source[indices[k]].
template <class L>
void takeByIndex(const L& source, const QEL_ListOfSizeType& indices, L& out)
{
    out.resize(indices.size());
    for (size_t k = 0; k < indices.size(); ++k)
        out[k] = source[indices[k]];
}

}  // namespace fitting
}  // namespace qel_detail
