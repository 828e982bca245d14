/*
 * Fits the control net of a surface patch by patch: both knot vectors are split into pieces, each
 * pair of pieces is fitted on its own data, and the small nets are written into the whole net,
 * where neighbours share a row or column. Scattered and gridded data have their own way of
 * collecting the data of a patch and meet in fitPatches, which sets the order of the patches. When
 * neither direction splits, the arguments go unchanged to the fit of a single net. Once the
 * patches have begun, a false return can leave the output resized and partly filled.
 */
#include "qel/fitting/ApproxUtils.h"
#include "qel/fitting/detail/GridNetFit.h"
#include "qel/fitting/detail/BreakSegments.h"
#include "qel/fitting/detail/ScatteredNetFit.h"

#include <vector>

namespace {

using QEL_ApproxUtils::Weight;
using namespace qel_detail::fitting;

// The pieces of one direction, where they start in the whole net, and how they take their data.
struct Direction {
    // The knot vectors of the pieces in parameter order; the index of a piece here is also its
    // index in offsets.
    ListOfQEL_KnotVector pieces;
    std::vector<size_t> offsets;  // first control row (column) of each piece
    // Set from a seam continuity of zero or more. It stays true when the pieces themselves are
    // fitted open, because the data near the seam still have to be wrapped.
    bool closed = false;
    // Length of the whole domain, not of a piece: the distance by which data are moved to cross
    // the seam.
    double period = 0.0;

    // False for a knot vector that is not valid or pieces that do not add up to it.
    bool split(const QEL_KnotVector& knots, int seamContinuity)
    {
        if (!splitAtBreaks(knots, pieces))
            return false;
        closed = seamContinuity >= 0;
        period = knots.getDomain().getLength();
        // Neighbouring pieces share one control point, so each piece starts at the last one of the
        // piece before. Pieces with 4, 5 and 4 control points give the offsets 0, 3, 7, 10. The
        // extra last entry is the index of the final control point, which makes a whole net of 11.
        offsets.assign(1, 0);
        for (size_t i = 0; i < pieces.size(); ++i) {
            // A piece with one control point would not advance the offset, and one with none would
            // make the unsigned sum step backwards.
            if (pieces[i].getControlPointCount() < 2)
                return false;
            offsets.push_back(offsets.back() + pieces[i].getControlPointCount() - 1);
        }
        return offsets.back() + 1 == knots.getControlPointCount();
    }
    size_t count() const { return pieces.size(); }
    bool first(size_t i) const { return i == 0; }
    bool last(size_t i) const { return i + 1 == pieces.size(); }
    // The range from which a piece takes data depends on more than its own knots: collectionRange
    // is also told whether the direction is closed and whether the piece lies at either end.
    QEL_Interval range(size_t i) const { return collectionRange(pieces[i], closed, first(i), last(i)); }
    // A split direction is fitted open in every piece.
    int pieceSeam(int seamContinuity) const { return count() == 1 ? seamContinuity : -1; }
};

// The block of the control weights under piece (i, j), and the piece net into the whole net.
void takeWeights(const QEL_MatrixOfDouble& weights, const Direction& u, size_t i, const Direction& v, size_t j,
                 QEL_MatrixOfDouble& block)
{
    const size_t rows = u.pieces[i].getControlPointCount(), columns = v.pieces[j].getControlPointCount();
    // The block is reused from patch to patch, and pieces may differ in size.
    block.resize(rows, columns);
    for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < columns; ++c)
            block(r, c) = weights(u.offsets[i] + r, v.offsets[j] + c);
}

// Rows and columns shared by two patches are written twice, and the later patch wins. For a piece
// at offset 3 its row 0 lands on row 3, which is also the last row of a preceding piece with 4
// control points. The net of the piece must have the size its two knot vectors call for, as the
// loops run over whatever size it has.
template <class MV>
void writePiece(const MV& piece, const Direction& u, size_t i, const Direction& v, size_t j, MV& controlPoints)
{
    for (size_t r = 0; r < piece.rowCount(); ++r)
        for (size_t c = 0; c < piece.columnCount(); ++c)
            controlPoints(u.offsets[i] + r, v.offsets[j] + c) = piece(r, c);
}

// The patches in order, u pieces outer, each fitted by fitPiece(i, j, pieceNet) and written into
// the whole net; false at the first patch that fails.
template <class MV, class FitPiece>
bool fitPatches(const Direction& u, const Direction& v, MV& controlPoints, FitPiece fitPiece)
{
    // The size comes from the last offsets and is set before the first fit, so writePiece can
    // store each patch at its final place.
    controlPoints.resize(u.offsets.back() + 1, v.offsets.back() + 1);
    MV piece;
    for (size_t i = 0; i < u.count(); ++i)
        for (size_t j = 0; j < v.count(); ++j) {
            // The v index runs fastest and starts at 0 for each u piece. The gridded fit relies on
            // this order to collect its rows once per u piece.
            if (!fitPiece(i, j, piece))
                return false;
            writePiece(piece, u, i, v, j, controlPoints);
        }
    return true;
}

// --- Scattered data -------------------------------------------------------------------------

// Appends, in list order, every entry whose parameters plus the shift lie in the rectangle.
void collectShifted(const ListOfQEL_2dPoint& params, const QEL_Interval& rangeU, const QEL_Interval& rangeV,
                    const QEL_2dVector& shift, QEL_ListOfSizeType& indices, ListOfQEL_2dPoint& pieceParams)
{
    for (size_t k = 0; k < params.size(); ++k) {
        // The shifted parameter is both tested and stored, so the patch sees its data in its own
        // parameter range. With a shift of -10 a datum at 9.5 counts as -0.5 and is taken only if
        // the range reaches that far.
        const QEL_2dPoint t = params[k] + shift;
        if (rangeU.contains(t[0], false) && rangeV.contains(t[1], false)) {
            // The index refers to the list of the whole fit. It is appended together with the
            // parameter, so that entry k of both lists belongs to the same datum and the value can
            // be fetched later.
            indices.Append(k);
            pieceParams.Append(t);
        }
    }
}

// Scratch lists of one patch, made once per call.
template <class LV>
struct ScatteredPiece {
    LV points;
    ListOfQEL_2dPoint params;
    // sources holds indices into the data of the whole fit, while fixedIndices holds positions
    // within the patch. The two numberings must not be mixed.
    QEL_ListOfSizeType sources, fixedIndices;
    QEL_ListOfDouble pointWeights;
    // The arrays are indexed by the kind of derivative condition, in the same order as those of
    // ScatteredData.
    ListOfQEL_3dVector derivs[CONDITION_KINDS];
    ListOfQEL_2dPoint derivParams[CONDITION_KINDS];
    QEL_ListOfSizeType derivSources[CONDITION_KINDS];

    // The data of the whole fit that lie on the patch, and those wrapped in by the shift.
    void collect(const ScatteredData<LV>& data, const QEL_Interval& rangeU, const QEL_Interval& rangeV,
                 const QEL_2dVector& shift, const std::vector<char>& isFixed)
    {
        // collectShifted only appends, so entries of the previous patch would otherwise stay in
        // the lists.
        sources.RemoveAll(true);
        params.RemoveAll(true);
        for (size_t k = 0; k < CONDITION_KINDS; ++k) {
            derivSources[k].RemoveAll(true);
            derivParams[k].RemoveAll(true);
        }
        const bool wrapped = !(shift == QEL_2dVector::Zero);
        // The first pass takes the data where they are, the second those that come in across the
        // seam. Without a shift there must be only one pass, as a second would append the same
        // data again.
        for (size_t pass = 0; pass < (wrapped ? 2u : 1u); ++pass) {
            const QEL_2dVector s = pass == 0 ? QEL_2dVector::Zero : shift;
            collectShifted(*data.params, rangeU, rangeV, s, sources, params);
            for (size_t k = 0; k < CONDITION_KINDS; ++k)
                collectShifted(*data.derivParams[k], rangeU, rangeV, s, derivSources[k], derivParams[k]);
        }
        // This has to wait until both passes are done, because it works on the finished list of
        // sources. If the patch took the data 4, 7 and 9 and datum 7 is fixed, the patch has to
        // fix position 1.
        flaggedPositions(sources, isFixed, fixedIndices);
        takeByIndex(*data.points, sources, points);
        for (size_t k = 0; k < CONDITION_KINDS; ++k)
            takeByIndex(*data.derivs[k], derivSources[k], derivs[k]);
        // Without point weights the member list is left as it is, and data() must then be called
        // with false so that it is not used.
        if (data.pointWeights)
            takeByIndex(*data.pointWeights, sources, pointWeights);
    }
    // Gives a view made of pointers to the members, without copying the lists. It is valid only
    // while this object lives, and the next collect changes what it shows.
    ScatteredData<LV> data(bool withPointWeights) const
    {
        return ScatteredData<LV>{&points,
                                 &params,
                                 &fixedIndices,
                                 withPointWeights ? &pointWeights : nullptr,
                                 {&derivs[0], &derivs[1], &derivs[2], &derivs[3], &derivs[4]},
                                 {&derivParams[0], &derivParams[1], &derivParams[2], &derivParams[3], &derivParams[4]}};
    }
};

// The shift that wraps data across the seam into the first (or last) piece of a closed direction.
double seamShift(const Direction& d, size_t i)
{
    // For a domain from 0 to 10 the first piece gets -10, which brings a datum at 9.5 to -0.5, and
    // the last piece gets +10, which brings one at 0.5 to 10.5. Pieces in between and open
    // directions get no shift.
    if (!d.closed)
        return 0.0;
    if (d.first(i))
        return -d.period;
    return d.last(i) ? d.period : 0.0;
}

// Splits both directions, then collects and fits one patch after the other. The scratch objects
// live outside the callback so that the patches share them.
template <class LV, class MV>
bool fitScatteredSeparate(const ScatteredData<LV>& data, const NetFitSettings& s, MV& controlPoints)
{
    Direction u, v;
    if (!u.split(s.knotVectorU, s.seamContinuityU) || !v.split(s.knotVectorV, s.seamContinuityV))
        return false;
    // With one patch there is nothing to separate, and the seam continuities still hold for the
    // whole net.
    if (u.count() == 1 && v.count() == 1)
        return fitScatteredNet(data, s, controlPoints);
    // The patches take values by the indices of their parameters: every list must match.
    if (!data.sizesMatch(s.knotVectorU, s.knotVectorV, s.controlWeights))
        return false;

    // The flags are indexed by datum of the whole fit and built once, so that each patch can look
    // up its sources directly.
    const std::vector<char> isFixed = indexFlags(*data.fixedIndices, data.points->size());
    // A split direction gets -1 here although it may be closed; the wrapped data are then what
    // carries information across the seam.
    const int seamU = u.pieceSeam(s.seamContinuityU), seamV = v.pieceSeam(s.seamContinuityV);
    ScatteredPiece<LV> piece;
    QEL_MatrixOfDouble weights;
    return fitPatches(u, v, controlPoints, [&](size_t i, size_t j, MV& pieceNet) {
        // collect must come before piece.data below, which only points to the lists filled here.
        piece.collect(data, u.range(i), v.range(j), QEL_2dVector(seamShift(u, i), seamShift(v, j)), isFixed);
        if (s.controlWeights)
            takeWeights(*s.controlWeights, u, i, v, j, weights);
        // Knot vectors and control weights are cut down to the patch, while the smoothing
        // arguments weightU, weightV and maxPointWeight are passed on as they came.
        const NetFitSettings settings{u.pieces[i], v.pieces[j], seamU, seamV, s.controlWeights ? &weights : nullptr,
                                      s.weightU,   s.weightV,   s.maxPointWeight};
        return fitScatteredNet(piece.data(data.pointWeights != nullptr), settings, pieceNet);
    });
}


// A function template cannot be passed as an argument without fixing its types. This generic
// lambda can, so both the point and the vector overload hand over the same object.
const auto FIT_SCATTERED = [](const auto& data, const NetFitSettings& settings, auto& controlPoints) {
    return fitScatteredSeparate(data, settings, controlPoints);
};

// --- Gridded data ---------------------------------------------------------------------------

// The three parameter lists of one direction of a gridded fit (data lines, first and second
// derivative lines) and the entries a piece takes of each.
struct GridLines {
    // Borrowed from the arguments of the fit, and indexed by LineKind like the two arrays below.
    const QEL_ListOfDouble* params[3];
    QEL_ListOfSizeType sources[3];
    QEL_ListOfDouble pieceParams[3];
    // Positions within the data lines of the piece; derivative lines have no fixed entries.
    QEL_ListOfSizeType pieceFixed;

    // Refills the lists for piece i, replacing those of the piece before. Fixed lines are looked
    // up only after the loop, since they depend on the new sources of the data lines.
    void collect(const Direction& d, size_t i, const std::vector<char>& isFixed)
    {
        for (size_t k = 0; k < 3; ++k)
            collectPiece(*params[k], d.range(i), d.closed, d.first(i), d.last(i), d.period, sources[k],
                         pieceParams[k]);
        flaggedPositions(sources[0], isFixed, pieceFixed);
    }
};

// Unscoped and based on size_t, so that the names serve directly as array indices. Their order
// must match the order in which the parameter lists are put into GridLines.
enum LineKind : size_t { DATA_LINES, FIRST_LINES, SECOND_LINES };

// out(r, c) = source(rows[r], columns[c]); a source without entries gives an empty piece.
template <class M>
void takeGrid(const M& source, const QEL_ListOfSizeType& rows, const QEL_ListOfSizeType& columns, M& out)
{
    // A mixed derivative may be left out although both of its parameter lists have entries. With 2
    // rows and 3 columns selected, the loops below would then read six values from a matrix that
    // has none.
    if (source.size() == 0) {
        out.resize(0, 0);
        return;
    }
    out.resize(rows.size(), columns.size());
    // Each selected row is crossed with each selected column: rows 2, 5 and columns 0, 1, 3 give a
    // 2 by 3 piece whose entry (1, 2) is source(5, 3).
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < columns.size(); ++c)
            out(r, c) = source(rows[r], columns[c]);
}

// Every matrix of the gridded fit laid out on the parameter lists of its rows and columns.
template <class MV>
bool gridShapesMatch(const GridArguments<MV>& g)
{
    // For derivatives in u, with one row per derivative parameter. With no rows the column count
    // does not matter, so an empty matrix of any width passes.
    auto lines = [](const auto& m, size_t rows, size_t columns) {
        return m.rowCount() == rows && (rows == 0 || m.columnCount() == columns);
    };
    // The mirror case for derivatives in v, where the derivative parameters belong to the columns.
    auto columnLines = [](const auto& m, size_t rows, size_t columns) {
        return m.columnCount() == columns && (columns == 0 || m.rowCount() == rows);
    };
    // Mixed derivatives are optional as a whole: no entries at all, or one for each pair of
    // derivative parameters.
    auto mixed = [](const MatrixOfQEL_3dVector& m, size_t rows, size_t columns) {
        return m.size() == 0 || (m.rowCount() == rows && m.columnCount() == columns);
    };
    const size_t r = g.paramsU.size(), c = g.paramsV.size();
    // With 5 by 7 points, 2 first derivative parameters in u and 3 in v, dU must be 2 by 7, dV 5
    // by 3, and dUV 2 by 3 or empty. The weights are measured against the control points instead,
    // because they belong to the net and not to the data.
    return g.points.rowCount() == r && g.points.columnCount() == c && lines(g.dU, g.pU.size(), c) &&
           lines(g.dUU, g.pUU.size(), c) && columnLines(g.dV, r, g.pV.size()) && columnLines(g.dVV, r, g.pVV.size()) &&
           mixed(g.dUV, g.pU.size(), g.pV.size()) && mixed(g.dUUV, g.pUU.size(), g.pV.size()) &&
           mixed(g.dUVV, g.pU.size(), g.pVV.size()) && mixed(g.dUUVV, g.pUU.size(), g.pVV.size()) &&
           (!g.weights || (g.weights->rowCount() == g.ku.getControlPointCount() &&
                           g.weights->columnCount() == g.kv.getControlPointCount()));
}

// The gridded counterpart of fitScatteredSeparate. A patch of a grid is again a grid, so it is
// enough to select rows and columns in each direction separately.
template <class MV>
bool fitGridSeparate(const GridArguments<MV>& g, MV& controlPoints)
{
    Direction u, v;
    if (!u.split(g.ku, g.seamU) || !v.split(g.kv, g.seamV))
        return false;
    if (u.count() == 1 && v.count() == 1)
        return fitGridNet(g, controlPoints);
    // takeGrid reads the matrices at positions found in the parameter lists, so a matrix smaller
    // than its lists would be read outside its entries.
    if (!gridShapesMatch(g))
        return false;

    // Only the pointers are set here, in the order of LineKind: data, first and second
    // derivatives. The remaining lists start empty and are filled by collect.
    GridLines lu{{&g.paramsU, &g.pU, &g.pUU}, {}, {}, {}}, lv{{&g.paramsV, &g.pV, &g.pVV}, {}, {}, {}};
    const std::vector<char> fixedU = indexFlags(g.fixedU, g.paramsU.size());
    const std::vector<char> fixedV = indexFlags(g.fixedV, g.paramsV.size());
    const int seamU = u.pieceSeam(g.seamU), seamV = v.pieceSeam(g.seamV);
    MV points;
    MatrixOfQEL_3dVector dU, dV, dUU, dVV, dUV, dUUV, dUVV, dUUVV;
    QEL_MatrixOfDouble weights;
    return fitPatches(u, v, controlPoints, [&](size_t i, size_t j, MV& pieceNet) {
        // The rows depend on the u piece alone, so they are collected at its first patch and kept
        // for the others. This holds only as long as fitPatches starts each u piece with j = 0.
        if (j == 0)
            lu.collect(u, i, fixedU);
        // The columns change with each patch, and lv keeps just one v piece at a time.
        lv.collect(v, j, fixedV);
        const QEL_ListOfSizeType *rows = lu.sources, *columns = lv.sources;
        takeGrid(g.points, rows[DATA_LINES], columns[DATA_LINES], points);
        // The row list follows the order of the derivative in u and the column list that in v: dU
        // pairs first derivative rows with data columns, and dUUV further down pairs second
        // derivative rows with first derivative columns.
        takeGrid(g.dU, rows[FIRST_LINES], columns[DATA_LINES], dU);
        takeGrid(g.dV, rows[DATA_LINES], columns[FIRST_LINES], dV);
        takeGrid(g.dUU, rows[SECOND_LINES], columns[DATA_LINES], dUU);
        takeGrid(g.dVV, rows[DATA_LINES], columns[SECOND_LINES], dVV);
        takeGrid(g.dUV, rows[FIRST_LINES], columns[FIRST_LINES], dUV);
        takeGrid(g.dUUV, rows[SECOND_LINES], columns[FIRST_LINES], dUUV);
        takeGrid(g.dUVV, rows[FIRST_LINES], columns[SECOND_LINES], dUVV);
        takeGrid(g.dUUVV, rows[SECOND_LINES], columns[SECOND_LINES], dUUVV);
        if (g.weights)
            takeWeights(*g.weights, u, i, v, j, weights);
        const QEL_ListOfDouble *pu = lu.pieceParams, *pv = lv.pieceParams;
        // The members are initialized by position. Many neighbours have the same type, so two
        // swapped entries would still compile and fit the wrong data.
        const GridArguments<MV> piece{points,
                                      pu[DATA_LINES],
                                      pv[DATA_LINES],
                                      lu.pieceFixed,
                                      lv.pieceFixed,
                                      dU,
                                      pu[FIRST_LINES],
                                      dV,
                                      pv[FIRST_LINES],
                                      dUU,
                                      pu[SECOND_LINES],
                                      dVV,
                                      pv[SECOND_LINES],
                                      dUV,
                                      dUUV,
                                      dUVV,
                                      dUUVV,
                                      u.pieces[i],
                                      v.pieces[j],
                                      seamU,
                                      seamV,
                                      g.weights ? &weights : nullptr,
                                      g.weightU,
                                      g.weightV,
                                      g.maxPointWeight};
        return fitGridNet(piece, pieceNet);
    });
}

// The generic wrapper for the gridded fit, needed for the same reason as FIT_SCATTERED.
const auto FIT_GRID = [](const auto& arguments, auto& controlPoints) {
    return fitGridSeparate(arguments, controlPoints);
};


}  // namespace

namespace QEL_ApproxUtils {

// Scattered point data. The parameters are pairs (u, v), and each kind of derivative comes with
// its own parameter list, so derivatives need not sit at data points.
bool evalDeBoorNetSeparate(const ListOfQEL_3dPoint& points, const ListOfQEL_2dPoint& params,
                           const QEL_ListOfSizeType& fixedIndices, const QEL_ListOfDouble* pointWeights,
                           const ListOfQEL_3dVector& derivsU, const ListOfQEL_2dPoint& derivParamsU,
                           const ListOfQEL_3dVector& derivsV, const ListOfQEL_2dPoint& derivParamsV,
                           const ListOfQEL_3dVector& derivsUU, const ListOfQEL_2dPoint& derivParamsUU,
                           const ListOfQEL_3dVector& derivsUV, const ListOfQEL_2dPoint& derivParamsUV,
                           const ListOfQEL_3dVector& derivsVV, const ListOfQEL_2dPoint& derivParamsVV,
                           const QEL_KnotVector& knotVectorU, const QEL_KnotVector& knotVectorV, int seamContinuityU,
                           int seamContinuityV, const QEL_MatrixOfDouble* controlWeights,
                           MatrixOfQEL_3dPoint& controlPoints, const Weight& weightU, const Weight& weightV,
                           bool maxPointWeight)
{
    return withScatteredArguments(FIT_SCATTERED, points, params, fixedIndices, pointWeights, derivsU, derivParamsU, derivsV,
                                  derivParamsV, derivsUU, derivParamsUU, derivsUV, derivParamsUV, derivsVV,
                                  derivParamsVV, knotVectorU, knotVectorV, seamContinuityU, seamContinuityV,
                                  controlWeights, controlPoints, weightU, weightV, maxPointWeight);
}

// The same fit for vectors, giving a net of vectors.
bool evalDeBoorNetSeparate(const ListOfQEL_3dVector& points, const ListOfQEL_2dPoint& params,
                           const QEL_ListOfSizeType& fixedIndices, const QEL_ListOfDouble* pointWeights,
                           const ListOfQEL_3dVector& derivsU, const ListOfQEL_2dPoint& derivParamsU,
                           const ListOfQEL_3dVector& derivsV, const ListOfQEL_2dPoint& derivParamsV,
                           const ListOfQEL_3dVector& derivsUU, const ListOfQEL_2dPoint& derivParamsUU,
                           const ListOfQEL_3dVector& derivsUV, const ListOfQEL_2dPoint& derivParamsUV,
                           const ListOfQEL_3dVector& derivsVV, const ListOfQEL_2dPoint& derivParamsVV,
                           const QEL_KnotVector& knotVectorU, const QEL_KnotVector& knotVectorV, int seamContinuityU,
                           int seamContinuityV, const QEL_MatrixOfDouble* controlWeights,
                           MatrixOfQEL_3dVector& controlPoints, const Weight& weightU, const Weight& weightV,
                           bool maxPointWeight)
{
    return withScatteredArguments(FIT_SCATTERED, points, params, fixedIndices, pointWeights, derivsU, derivParamsU, derivsV,
                                  derivParamsV, derivsUU, derivParamsUU, derivsUV, derivParamsUV, derivsVV,
                                  derivParamsVV, knotVectorU, knotVectorV, seamContinuityU, seamContinuityV,
                                  controlWeights, controlPoints, weightU, weightV, maxPointWeight);
}

// Gridded point data, with separate parameter lists for rows and columns. The mixed derivatives
// have no lists of their own and lie on the crossings of those given for the u and v derivatives.
bool evalDeBoorNetSeparate(const MatrixOfQEL_3dPoint& points, const QEL_ListOfDouble& paramsU,
                           const QEL_ListOfDouble& paramsV, const QEL_ListOfSizeType& fixedIndicesU,
                           const QEL_ListOfSizeType& fixedIndicesV, const MatrixOfQEL_3dVector& derivsU,
                           const QEL_ListOfDouble& derivParamsU, const MatrixOfQEL_3dVector& derivsV,
                           const QEL_ListOfDouble& derivParamsV, const MatrixOfQEL_3dVector& derivsUU,
                           const QEL_ListOfDouble& derivParamsUU, const MatrixOfQEL_3dVector& derivsVV,
                           const QEL_ListOfDouble& derivParamsVV, const MatrixOfQEL_3dVector& derivsUV,
                           const MatrixOfQEL_3dVector& derivsUUV, const MatrixOfQEL_3dVector& derivsUVV,
                           const MatrixOfQEL_3dVector& derivsUUVV, const QEL_KnotVector& knotVectorU,
                           const QEL_KnotVector& knotVectorV, int seamContinuityU, int seamContinuityV,
                           const QEL_MatrixOfDouble* controlWeights, MatrixOfQEL_3dPoint& controlPoints,
                           const Weight& weightU, const Weight& weightV, bool maxPointWeight)
{
    return withGridArguments(FIT_GRID, points, paramsU, paramsV, fixedIndicesU, fixedIndicesV, derivsU, derivParamsU,
                             derivsV, derivParamsV, derivsUU, derivParamsUU, derivsVV, derivParamsVV, derivsUV,
                             derivsUUV, derivsUVV, derivsUUVV, knotVectorU, knotVectorV, seamContinuityU,
                             seamContinuityV, controlWeights, controlPoints, weightU, weightV, maxPointWeight);
}

// The gridded fit for vector data; the derivative arguments have the same types as for points.
bool evalDeBoorNetSeparate(const MatrixOfQEL_3dVector& points, const QEL_ListOfDouble& paramsU,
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

}  // namespace QEL_ApproxUtils
