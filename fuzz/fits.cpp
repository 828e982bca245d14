// Polygon and net fits on data, knot vectors, conditions and weights from the fuzzer's bytes:
// nothing may crash, a refused fit leaves its outputs as they were, an accepted one writes finite
// numbers of the right count, and the fit is linear in its data: data scaled by two (exact in
// floating point) is refused alike or gives the control points scaled by two.
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using QEL_ApproxUtils::Weight;

// Maps a byte to a multiple of 1/8 from -16 to 15.875, with 128 as zero and 130 as 0.25. Such
// values are exact in binary floating point and stay far from overflow.
double tame(FuzzInput& in) { return (static_cast<int>(in.byte()) - 128) / 8.0; }

// Source of the coordinates and weights below. Wild input takes whatever in.number() yields, tame
// input keeps to the small grid of tame().
double value(FuzzInput& in, bool wild) { return wild ? in.number() : tame(in); }

// Builds a knot vector of degree p for n control points from n + p - 1 knots, so p = 3 and n = 4
// take six. It may be unsorted or have too few control points for its degree, since refusing such
// input is part of what is tested.
QEL_KnotVector makeKnots(FuzzInput& in, bool wild)
{
    const size_t p = 1 + in.index(4);
    // A quarter of the byte values let n start at 2 instead of p + 1, which gives counts too small
    // for the higher degrees.
    const size_t n = (in.byte() % 4 == 0 ? 2 : p + 1) + in.index(8);
    std::vector<double> knots(n + p > 1 ? n + p - 1 : 0);
    // Tame knots are multiples of 1/4 from 0 to 3.75, so a byte of 22 gives 6 / 4 = 1.5. The
    // coarse grid makes repeated knots common.
    for (double& k : knots)
        k = wild && in.byte() % 4 == 0 ? in.number() : static_cast<double>(in.byte() % 16) / 4;
    // One byte value in eight leaves the knots in drawn order, so decreasing sequences reach the
    // fits too.
    if (in.byte() % 8 != 0)
        std::sort(knots.begin(), knots.end());
    // With n + p - 1 knots, at least 2 * p of them means n >= p + 1. The first p and the last p
    // knots then do not overlap.
    if (in.byte() % 2 && knots.size() >= 2 * p)
        clampFuzzKnots(knots, p);
    return fuzzKnotVector(p, knots);
}

// Parameters mostly inside the domain, now and then outside, repeated or not finite.
QEL_ListOfDouble makeParams(FuzzInput& in, QEL_KnotVector const& kv, size_t count, bool wild)
{
    const QEL_Interval d = kv.getDomain();
    // Without a valid domain of finite length there is nothing to scale parameters to, so they all
    // come from in.number() instead.
    const bool usable = d.isValid() && std::isfinite(d.getLength());
    QEL_ListOfDouble params;
    // The drawn integer counts steps of 1/32 of the domain length from its start. On the domain
    // [0, 2], 16 gives 1, while 33 gives 2.0625, just past the end.
    for (size_t i = 0; i < count; ++i) {
        if ((wild && in.byte() % 8 == 0) || !usable)
            params.Append(in.number());
        else
            params.Append(d[0] + d.getLength() * in.smallInt(-2, 34) / 32.0);
    }
    // Three byte values in four sort the parameters; the rest keep the drawn order, so the fits
    // also meet unordered ones.
    if (in.byte() % 4 != 0)
        std::sort(params.Vector().begin(), params.Vector().end());
    return params;
}

// Indices of the points to be held fixed, an empty list for three byte values in four. The bound
// count + 2 lets indices at or past the end of the data come up, and separate draws can repeat an
// index.
QEL_ListOfSizeType makeIndices(FuzzInput& in, size_t count)
{
    QEL_ListOfSizeType indices;
    for (size_t k = in.byte() % 4 == 0 ? in.index(4) : 0; k > 0; --k)
        indices.Append(in.index(count + 2));
    return indices;
}

// Fields that are not drawn keep what Weight gives them by default. Even tame draws can be
// negative or zero, so the fits must cope with weights that make no sense.
Weight makeWeight(FuzzInput& in, bool wild)
{
    Weight w;
    if (in.byte() % 2) {
        // Each of the three is zero more or less often: w1 for half of the byte values, w2 and w3
        // for three quarters, so that fits with a single active term are frequent.
        w.w1 = in.byte() % 2 ? value(in, wild) : 0.0;
        w.w2 = in.byte() % 4 == 0 ? value(in, wild) : 0.0;
        w.w3 = in.byte() % 4 == 0 ? value(in, wild) : 0.0;
    }
    if (in.byte() % 4 == 0) {
        w.endPointWeight = value(in, wild);
        w.innerPointWeight = value(in, wild);
        w.fixedPointWeight = value(in, wild);
        w.endDeriv1Weight = value(in, wild);
        w.innerDeriv1Weight = value(in, wild);
        w.endDeriv2Weight = value(in, wild);
        w.innerDeriv2Weight = value(in, wild);
    }
    return w;
}

// Coordinates of the list types as doubles.
inline size_t dimensionOf(QEL_ListOfDouble const&) { return 1; }
inline size_t dimensionOf(ListOfQEL_2dPoint const&) { return 2; }
inline size_t dimensionOf(ListOfQEL_2dVector const&) { return 2; }
inline size_t dimensionOf(ListOfQEL_3dPoint const&) { return 3; }
inline size_t dimensionOf(ListOfQEL_3dVector const&) { return 3; }
// Scalar lists need their own overload because l[0][0] does not compile for a double; overload
// resolution prefers it to the template below. An empty list gives a null pointer.
inline double* coordinates(QEL_ListOfDouble& l) { return l.size() ? &l[0] : nullptr; }
// Views a list of points or vectors as one flat run of doubles, which relies on the elements
// holding their coordinates without gaps. For 3d points, offset 4 is the second coordinate of the
// second point. The pointer is null for an empty list, and the loops that use it then run zero
// times.
template <class L>
double* coordinates(L& l)
{
    return l.size() ? &l[0][0] : nullptr;
}

// L appears only in the return type, so callers must name it. Each element takes dimensionOf(list)
// values from the input, in order.
template <class L>
L makeList(FuzzInput& in, size_t count, bool wild)
{
    L list;
    list.resize(count);
    double* x = coordinates(list);
    for (size_t k = 0; k < count * dimensionOf(list); ++k)
        x[k] = value(in, wild);
    return list;
}

// Takes the list by value, so the caller's data stays as it was. Doubling only raises the binary
// exponent, hence it is exact for every finite value whose double does not overflow.
template <class L>
L scaled(L list)
{
    double* x = coordinates(list);
    for (size_t k = 0; k < list.size() * dimensionOf(list); ++k)
        x[k] *= 2.0;
    return list;
}

// The parameter is not const because coordinates() hands out a writable pointer; const lists must
// be copied before the call. An empty list counts as finite.
template <class L>
bool allFinite(L& l)
{
    const double* x = coordinates(l);
    for (size_t k = 0; k < l.size() * dimensionOf(l); ++k)
        if (!std::isfinite(x[k]))
            return false;
    return true;
}

// Accepts zero and magnitudes from 1e-100 to 1e100, whose squares stay within 1e-200 to 1e200 and
// so neither overflow nor lose bits to underflow. The first comparison is negated so that NaN, for
// which it is false, is rejected as well.
template <class L>
bool moderate(L& l)
{
    const double* x = coordinates(l);
    for (size_t k = 0; k < l.size() * dimensionOf(l); ++k)
        if (!(std::fabs(x[k]) <= 1e100) || (x[k] != 0 && std::fabs(x[k]) < 1e-100))
            return false;
    return true;
}

// PointList: the list type of points and control points; VectorList: that of the derivatives.
template <class PointList, class VectorList>
void fuzzPolygon(FuzzInput& in, bool wild)
{
    const QEL_KnotVector kv = makeKnots(in, wild);
    const size_t m = in.index(24);
    const PointList points = makeList<PointList>(in, m, wild);
    // One byte value in sixteen draws the parameter count apart from the number of points, so
    // lists of different lengths are tried. The derivative parameters below do the same.
    const QEL_ListOfDouble params = makeParams(in, kv, in.byte() % 16 == 0 ? in.index(24) : m, wild);
    const QEL_ListOfSizeType fixed = makeIndices(in, m);
    const size_t d1 = in.byte() % 4 == 0 ? in.index(4) : 0, d2 = in.byte() % 8 == 0 ? in.index(3) : 0;
    const VectorList derivs1 = makeList<VectorList>(in, d1, wild), derivs2 = makeList<VectorList>(in, d2, wild);
    const QEL_ListOfDouble derivParams1 = makeParams(in, kv, in.byte() % 16 == 0 ? in.index(4) : d1, wild);
    const QEL_ListOfDouble derivParams2 = makeParams(in, kv, in.byte() % 16 == 0 ? in.index(4) : d2, wild);
    const int seam = in.byte() % 4 == 0 ? in.smallInt(-2, 4) : -1;
    QEL_ListOfDouble controlWeights;
    const bool rational = in.byte() % 4 == 0;
    // Tame weights run from 0.25 to 2 and are thus positive: a byte of 13 gives 0.25 + 5 / 4.0 =
    // 1.5. Their number matches the control points except for one byte value in eight, where it is
    // drawn freely.
    if (rational)
        for (size_t i = in.byte() % 8 == 0 ? in.index(12) : kv.getControlPointCount(); i > 0; --i)
            controlWeights.Append(wild ? in.number() : 0.25 + in.byte() % 8 / 4.0);
    const Weight weight = makeWeight(in, wild);

    // The output starts with drawn contents and a size unrelated to the knot vector. A refused fit
    // that clears, resizes or partly fills it then shows up against the copy.
    PointList controlPoints = makeList<PointList>(in, in.index(6), false);
    PointList before(controlPoints);
    const bool ok = QEL_ApproxUtils::evalDeBoorPolygon(points, params, fixed, derivs1, derivParams1, derivs2,
                                                       derivParams2, kv, seam, rational ? &controlWeights : nullptr,
                                                       controlPoints, weight);
    if (!ok) {
        FUZZ_CHECK(sameElementBits(controlPoints, before));
        return;
    }
    FUZZ_CHECK(controlPoints.size() == kv.getControlPointCount());
    FUZZ_CHECK(allFinite(controlPoints));

    // Copies, since moderate() takes its argument by non-const reference and the inputs are const.
    PointList data(points);
    VectorList first(derivs1), second(derivs2);
    // Scaling is exact only while nothing overflows: moderate data, parameters and knots (far
    // extrapolated basis values square past the largest double in the normal equations), and
    // control points whose double is still finite.
    QEL_ListOfDouble t(params), t1(derivParams1), t2(derivParams2), knots;
    kv.getKnotValues(knots);
    // Doubled here, before the second fit, so that control points near the largest double turn
    // infinite and end the comparison instead of failing it.
    PointList expected = scaled(controlPoints);
    if (!moderate(data) || !moderate(first) || !moderate(second) || !moderate(t) || !moderate(t1) ||
        !moderate(t2) || !moderate(knots) || !allFinite(expected))
        return;
    PointList doubled;
    // Points and both derivative lists are scaled together, as all of them are data on the
    // right-hand side. Parameters, knots and weights stay the same, because the fit is linear only
    // for fixed values of these.
    const bool again = QEL_ApproxUtils::evalDeBoorPolygon(scaled(points), params, fixed, scaled(derivs1), derivParams1,
                                                          scaled(derivs2), derivParams2, kv, seam,
                                                          rational ? &controlWeights : nullptr, doubled, weight);
    FUZZ_CHECK(again);
    // The tolerance is relative to the largest coordinate of the whole polygon, because rounding
    // in the solve mixes large and small ones. With a largest value of 32 it is 3.2e-8; if all
    // expected values are zero, the second fit must give exact zeros.
    double size = 0;
    for (size_t k = 0; k < expected.size() * dimensionOf(expected); ++k)
        size = std::max(size, std::fabs(coordinates(expected)[k]));
    for (size_t k = 0; k < expected.size() * dimensionOf(expected); ++k)
        FUZZ_CHECK(std::fabs(coordinates(doubled)[k] - coordinates(expected)[k]) <= 1e-9 * size);
}

QEL_MatrixOfDouble makeMatrix(FuzzInput& in, size_t rows, size_t columns, bool wild)
{
    QEL_MatrixOfDouble M(rows, columns);
    for (size_t k = 0; k < M.size(); ++k)
        M[k] = value(in, wild);
    return M;
}

// Matrices left as they were: the same shape and the same bits.
template <class M>
bool sameNet(M const& a, M const& b)
{
    // The shape is compared first: a 2 by 3 and a 3 by 2 matrix have equally many elements and
    // could agree bit for bit.
    return a.rowCount() == b.rowCount() && a.columnCount() == b.columnCount() && sameElementBits(a, b);
}

// Lines of a matrix fitted in one direction.
void fuzzLines(FuzzInput& in, bool wild)
{
    const QEL_KnotVector kv = makeKnots(in, wild);
    // Any value other than 0 fits the rows.
    const QEL_ParamDirection direction = static_cast<QEL_ParamDirection>(in.smallInt(-1, 2));
    const size_t m = in.index(16), lines = 1 + in.index(4);
    // Selects the layout of the data. For QEL_PARAM_U the m points of a line run down a column, so
    // m = 5 with three lines is a 5 by 3 matrix; for the other values it is 3 by 5. The
    // derivatives must follow the same layout.
    const bool alongRows = direction == QEL_PARAM_U;
    // For one byte value in sixteen the column layout gets a row more than there are parameters.
    const size_t wrong = in.byte() % 16 == 0 ? 1 : 0;
    const QEL_MatrixOfDouble points = alongRows ? makeMatrix(in, m + wrong, lines, wild) : makeMatrix(in, lines, m, wild);
    const QEL_ListOfDouble params = makeParams(in, kv, m, wild);
    const QEL_ListOfSizeType fixed = makeIndices(in, m);
    const size_t d1 = in.byte() % 4 == 0 ? in.index(3) : 0;
    const QEL_MatrixOfDouble derivs1 = alongRows ? makeMatrix(in, d1, lines, wild) : makeMatrix(in, lines, d1, wild);
    const QEL_ListOfDouble derivParams1 = makeParams(in, kv, d1, wild);
    const QEL_MatrixOfDouble none;
    const QEL_ListOfDouble noParams;
    const int seam = in.byte() % 4 == 0 ? in.smallInt(-1, 3) : -1;
    const Weight weight = makeWeight(in, wild);
    QEL_MatrixOfDouble controlPoints = makeMatrix(in, in.index(4), in.index(4), false);
    const QEL_MatrixOfDouble before(controlPoints);
    const bool ok = QEL_ApproxUtils::evalDeBoorNet(direction, points, params, fixed, derivs1, derivParams1, none,
                                                   noParams, kv, seam, nullptr, controlPoints, weight);
    if (!ok) {
        FUZZ_CHECK(sameNet(controlPoints, before));
        return;
    }
    for (size_t k = 0; k < controlPoints.size(); ++k)
        FUZZ_CHECK(std::isfinite(controlPoints[k]));
    // The product holds for both layouts: four control points on each of three lines make twelve
    // elements, whether stored 4 by 3 or 3 by 4.
    FUZZ_CHECK(controlPoints.size() == kv.getControlPointCount() * lines);
}

// Fills the net by flat element index, three values to a point. makeVectors() does the same for
// vectors.
MatrixOfQEL_3dPoint makeNet(FuzzInput& in, size_t rows, size_t columns, bool wild)
{
    MatrixOfQEL_3dPoint net(rows, columns);
    for (size_t k = 0; k < net.size(); ++k)
        for (int c = 0; c < 3; ++c)
            net[k][c] = value(in, wild);
    return net;
}

MatrixOfQEL_3dVector makeVectors(FuzzInput& in, size_t rows, size_t columns, bool wild)
{
    MatrixOfQEL_3dVector net(rows, columns);
    for (size_t k = 0; k < net.size(); ++k)
        for (int c = 0; c < 3; ++c)
            net[k][c] = value(in, wild);
    return net;
}

// The gridded fit of a tensor-product net.
void fuzzGrid(FuzzInput& in, bool wild)
{
    const QEL_KnotVector ku = makeKnots(in, wild), kv = makeKnots(in, wild);
    const size_t mu = in.index(10), mv = in.index(10);
    // Rows belong to paramsU and columns to paramsV. One byte value in sixteen draws the column
    // count separately, so it may disagree with paramsV.
    const MatrixOfQEL_3dPoint points = makeNet(in, mu, in.byte() % 16 == 0 ? in.index(10) : mv, wild);
    const QEL_ListOfDouble paramsU = makeParams(in, ku, mu, wild), paramsV = makeParams(in, kv, mv, wild);
    const QEL_ListOfSizeType fixedU = makeIndices(in, mu), fixedV = makeIndices(in, mv);
    const size_t du = in.byte() % 4 == 0 ? in.index(3) : 0, dv = in.byte() % 4 == 0 ? in.index(3) : 0;
    // Derivatives in one direction are given at every parameter of the other. With mu = 5, mv = 4,
    // du = 2 and dv = 1, derivsU is 2 by 4, derivsV is 5 by 1 and derivsUV below is 2 by 1.
    const MatrixOfQEL_3dVector derivsU = makeVectors(in, du, mv, wild), derivsV = makeVectors(in, mu, dv, wild);
    const QEL_ListOfDouble derivParamsU = makeParams(in, ku, du, wild), derivParamsV = makeParams(in, kv, dv, wild);
    const MatrixOfQEL_3dVector derivsUV = makeVectors(in, du, dv, wild);
    const MatrixOfQEL_3dVector none;
    const QEL_ListOfDouble noParams;
    const int seamU = in.byte() % 4 == 0 ? in.smallInt(-1, 2) : -1, seamV = in.byte() % 4 == 0 ? in.smallInt(-1, 2) : -1;
    QEL_MatrixOfDouble controlWeights;
    const bool rational = in.byte() % 4 == 0;
    // Drawn weights can be zero or negative even when tame. The alternative sets all to 1.5, and
    // equal weights cancel in a rational surface, which gives the rational path well-behaved input
    // as well.
    if (rational)
        controlWeights = in.byte() % 2 ? makeMatrix(in, ku.getControlPointCount(), kv.getControlPointCount(), wild)
                                       : QEL_MatrixOfDouble(ku.getControlPointCount(), kv.getControlPointCount(), 1.5);
    const Weight weightU = makeWeight(in, wild), weightV = makeWeight(in, wild);
    const bool maxPointWeight = in.byte() % 2;
    MatrixOfQEL_3dPoint controlPoints = makeNet(in, in.index(3), in.index(3), false);
    const MatrixOfQEL_3dPoint before(controlPoints);
    const bool ok = QEL_ApproxUtils::evalDeBoorNet(points, paramsU, paramsV, fixedU, fixedV, derivsU, derivParamsU,
                                                   derivsV, derivParamsV, none, noParams, none, noParams, derivsUV,
                                                   none, none, none, ku, kv, seamU, seamV,
                                                   rational ? &controlWeights : nullptr, controlPoints, weightU,
                                                   weightV, maxPointWeight);
    if (!ok) {
        FUZZ_CHECK(sameNet(controlPoints, before));
        return;
    }
    FUZZ_CHECK(controlPoints.rowCount() == ku.getControlPointCount() &&
               controlPoints.columnCount() == kv.getControlPointCount());
    for (size_t k = 0; k < controlPoints.size(); ++k)
        for (int c = 0; c < 3; ++c)
            FUZZ_CHECK(std::isfinite(controlPoints[k][c]));
}

ListOfQEL_2dPoint makeParams2d(FuzzInput& in, QEL_KnotVector const& ku, QEL_KnotVector const& kv, size_t count,
                               bool wild)
{
    // Both coordinates come from separate lists and are paired by index. When both lists were
    // sorted, the pairs rise together in u and v.
    const QEL_ListOfDouble u = makeParams(in, ku, count, wild), v = makeParams(in, kv, count, wild);
    ListOfQEL_2dPoint params;
    params.resize(count);
    for (size_t k = 0; k < count; ++k) {
        params[k][0] = u[k];
        params[k][1] = v[k];
    }
    return params;
}

// The fit of a net to scattered data. Failure on too few conditions or an unsolvable system may
// leave the net resized (its contract), so only the size is checked then.
void fuzzScattered(FuzzInput& in, bool wild)
{
    const QEL_KnotVector ku = makeKnots(in, wild), kv = makeKnots(in, wild);
    const size_t m = in.index(40);
    const ListOfQEL_3dPoint points = makeList<ListOfQEL_3dPoint>(in, m, wild);
    const ListOfQEL_2dPoint params = makeParams2d(in, ku, kv, in.byte() % 16 == 0 ? in.index(40) : m, wild);
    const QEL_ListOfSizeType fixed = makeIndices(in, m);
    QEL_ListOfDouble pointWeights;
    const bool weighted = in.byte() % 4 == 0;
    // Weights of single points, one for each point except when a byte value in eight draws another
    // count. They may be negative or zero.
    if (weighted)
        for (size_t k = in.byte() % 8 == 0 ? in.index(40) : m; k > 0; --k)
            pointWeights.Append(value(in, wild));
    const size_t du = in.byte() % 4 == 0 ? in.index(3) : 0, dv = in.byte() % 4 == 0 ? in.index(3) : 0;
    const ListOfQEL_3dVector derivsU = makeList<ListOfQEL_3dVector>(in, du, wild);
    const ListOfQEL_3dVector derivsV = makeList<ListOfQEL_3dVector>(in, dv, wild);
    // Scattered derivatives have no grid to refer to, so each one carries its own pair of
    // parameters, even for a derivative in one direction.
    const ListOfQEL_2dPoint paramsU = makeParams2d(in, ku, kv, du, wild), paramsV = makeParams2d(in, ku, kv, dv, wild);
    const ListOfQEL_3dVector none;
    const ListOfQEL_2dPoint noParams;
    const int seamU = in.byte() % 4 == 0 ? in.smallInt(-1, 2) : -1, seamV = in.byte() % 4 == 0 ? in.smallInt(-1, 2) : -1;
    QEL_MatrixOfDouble controlWeights;
    const bool rational = in.byte() % 4 == 0;
    if (rational)
        controlWeights = makeMatrix(in, ku.getControlPointCount(), kv.getControlPointCount(), wild);
    const Weight weightU = makeWeight(in, wild), weightV = makeWeight(in, wild);
    MatrixOfQEL_3dPoint controlPoints = makeNet(in, in.index(3), in.index(3), false);
    const MatrixOfQEL_3dPoint before(controlPoints);
    const bool ok = QEL_ApproxUtils::evalDeBoorNet(points, params, fixed, weighted ? &pointWeights : nullptr, derivsU,
                                                   paramsU, derivsV, paramsV, none, noParams, none, noParams, none,
                                                   noParams, ku, kv, seamU, seamV, rational ? &controlWeights : nullptr,
                                                   controlPoints, weightU, weightV, in.byte() % 2);
    if (!ok) {
        // The net must either be untouched or have exactly the shape set by the knot vectors; any
        // other shape fails. The contents of a resized net are not looked at.
        FUZZ_CHECK(sameNet(controlPoints, before) ||
                   (controlPoints.rowCount() == ku.getControlPointCount() &&
                    controlPoints.columnCount() == kv.getControlPointCount()));
        return;
    }
    FUZZ_CHECK(controlPoints.rowCount() == ku.getControlPointCount() &&
               controlPoints.columnCount() == kv.getControlPointCount());
    for (size_t k = 0; k < controlPoints.size(); ++k)
        for (int c = 0; c < 3; ++c)
            FUZZ_CHECK(std::isfinite(controlPoints[k][c]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    // The same byte picks wildness by bit 16 and the fit by its remainder modulo 7. Since 7 and 16
    // share no factor, each fit is reachable both ways: 2 is the tame 3d polygon and 16 the wild
    // one.
    const bool wild = mode & 16;
    switch (mode % 7) {
    case 0: fuzzPolygon<QEL_ListOfDouble, QEL_ListOfDouble>(in, wild); break;
    case 1: fuzzPolygon<ListOfQEL_2dPoint, ListOfQEL_2dVector>(in, wild); break;
    case 2: fuzzPolygon<ListOfQEL_3dPoint, ListOfQEL_3dVector>(in, wild); break;
    case 3: fuzzLines(in, wild); break;
    case 6: fuzzScattered(in, wild); break;
    // Remainders 4 and 5 both land here, so the gridded fit gets twice the share of each other
    // case.
    default: fuzzGrid(in, wild); break;
    }
    return 0;
}
