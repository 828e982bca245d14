// The fits split at C0 breaks, the scattered net fit and the Bezier polygon on arguments from the
// fuzzer's bytes: nothing may crash, a refused fit with consistent sizes and a valid knot vector
// aside, the outputs stay as they were, and an accepted fit writes finite numbers of the shape of
// its knot vectors.
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "qel/fitting/ApproxUtils.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using QEL_ApproxUtils::Weight;

// Places a parameter on a grid of 1/32 of the domain, reaching a few steps past both ends. On the
// domain [2, 4] a draw of 16 gives 2 + 2 * 16 / 32 = 3, while -4 gives 1.75, just outside.
double paramIn(FuzzInput& in, const QEL_KnotVector& kv, bool wild)
{
    const QEL_Interval d = kv.getDomain();
    // The byte is read only when wild is set, since && stops early. A domain that is invalid or of
    // infinite length cannot scale the grid, so a raw number stands in even on tame runs.
    if ((wild && in.byte() % 8 == 0) || !d.isValid() || !std::isfinite(d.getLength()))
        return in.number();
    return d[0] + d.getLength() * in.smallInt(-4, 36) / 32.0;
}

// count entries, one more or one fewer now and then.
size_t sloppy(FuzzInput& in, size_t count)
{
    // Of sixteen byte values, 0 adds an entry and 1 drops one. With a count of 0 the value 1
    // changes nothing, because subtracting would wrap the unsigned size to a huge number.
    const uint8_t b = in.byte() % 16;
    return b == 0 ? count + 1 : (b == 1 && count > 0 ? count - 1 : count);
}

// Fills every element through a pointer to its first double, so the element type of L must be made
// of doubles and nothing else. A 3d point takes three draws.
template <class L>
L values(FuzzInput& in, size_t count, bool wild)
{
    L list;
    list.resize(count);
    for (size_t k = 0; k < count; ++k)
        for (size_t c = 0; c < sizeof(list[k]) / sizeof(double); ++c)
            reinterpret_cast<double*>(&list[k])[c] = draw(in, wild);
    return list;
}

// Reads elements as runs of doubles, just as values() writes them, so the same limit on the
// element type applies. An empty list counts as finite.
template <class T>
bool finite(const T& values)
{
    for (size_t k = 0; k < values.size(); ++k)
        for (size_t c = 0; c < sizeof(values[k]) / sizeof(double); ++c)
            if (!std::isfinite(reinterpret_cast<const double*>(&values[k])[c]))
                return false;
    return true;
}

Weight weights(FuzzInput& in, bool wild)
{
    // Each argument draws one byte to decide whether to draw a number at all, so zero is the usual
    // weight: three times in four for the first, seven in eight for the others.
    Weight w(in.byte() % 4 == 0 ? draw(in, wild) : 0.0, in.byte() % 8 == 0 ? draw(in, wild) : 0.0,
             in.byte() % 8 == 0 ? draw(in, wild) : 0.0);
    // Seven times in eight the end point weight keeps what the constructor gave it.
    if (in.byte() % 8 == 0)
        w.endPointWeight = draw(in, wild);
    return w;
}

void fuzzBezier(FuzzInput& in, bool wild)
{
    const ListOfQEL_3dPoint points = values<ListOfQEL_3dPoint>(in, in.index(9), wild);
    // The output starts with 0 to 2 points of its own, so the call must also cope with a list that
    // already has content of the wrong length.
    ListOfQEL_3dPoint control = values<ListOfQEL_3dPoint>(in, in.index(3), false);
    const bool ok = QEL_ApproxUtils::evalBezierPolygon(points, control);
    // Tested before looking at ok: a refused call, too, must leave as many control points as there
    // are points.
    FUZZ_CHECK(control.size() == points.size());
    if (ok) {
        FUZZ_CHECK(finite(control));
        // A Bezier curve runs through its first and last control points, so the ends must be equal
        // without any tolerance.
        FUZZ_CHECK(control[0] == points[0] && control.End() == points.End());
    }
}

void fuzzPolygonSeparate(FuzzInput& in, bool wild)
{
    const QEL_KnotVector kv = knotsWithBreaks(in, wild);
    // The order of the draws gives each input byte its meaning. Moving, adding or dropping a draw
    // makes a saved input exercise something else.
    const size_t m = in.index(30), d1 = in.byte() % 4 == 0 ? in.index(4) : 0;
    const ListOfQEL_3dPoint points = values<ListOfQEL_3dPoint>(in, m, wild);
    QEL_ListOfDouble params, derivParams;
    // sloppy() stands in the loop's initialiser, so it draws once. In the condition it would pick
    // a new count on every pass.
    for (size_t k = sloppy(in, m); k > 0; --k)
        params.Append(paramIn(in, kv, wild));
    for (size_t k = sloppy(in, d1); k > 0; --k)
        derivParams.Append(paramIn(in, kv, wild));
    const ListOfQEL_3dVector derivs = values<ListOfQEL_3dVector>(in, d1, wild);
    QEL_ListOfSizeType fixed;
    // The index can reach m + 1, so it may name a point past the end of the list. The call has to
    // cope with that by itself.
    if (in.byte() % 4 == 0)
        fixed.Append(in.index(m + 2));
    QEL_ListOfDouble controlWeights;
    const bool rational = in.byte() % 4 == 0;
    // Tame weights are 0.5, 1, 1.5 or 2, thus positive. A non-rational run has a count of 0 and
    // reads no bytes here.
    for (size_t k = rational ? sloppy(in, kv.getControlPointCount()) : 0; k > 0; --k)
        controlWeights.Append(wild ? in.number() : 0.5 + in.index(4) / 2.0);
    const int seam = in.byte() % 4 == 0 ? in.smallInt(-1, 2) : -1;
    ListOfQEL_3dPoint out = values<ListOfQEL_3dPoint>(in, in.index(3), false);
    // Copied after out is filled and before the call, so that a refusal can be compared with it
    // bit by bit.
    const ListOfQEL_3dPoint before(out);
    const bool ok = QEL_ApproxUtils::evalDeBoorPolygonSeparate(points, params, fixed, derivs, derivParams,
                                                               ListOfQEL_3dVector(), QEL_ListOfDouble(), kv, seam,
                                                               rational ? &controlWeights : nullptr, out, weights(in, wild));
    if (ok) {
        FUZZ_CHECK(out.size() == kv.getControlPointCount());
        FUZZ_CHECK(finite(out));
    } else if (params.size() != points.size() || derivParams.size() != derivs.size() || !kv.isValid(false) ||
               (rational && controlWeights.size() != kv.getControlPointCount())) {
        // The untouched output is demanded just for mismatched counts or a bad knot vector. A
        // refusal for another reason, such as a fixed index out of range, passes with whatever is
        // in out.
        FUZZ_CHECK(sameElementBits(out, before));
    }
}

// Scattered data onto a net, plain or split at the breaks.
void fuzzScattered(FuzzInput& in, bool wild, bool separate)
{
    const QEL_KnotVector ku = knotsWithBreaks(in, wild), kv = knotsWithBreaks(in, wild);
    const size_t m = in.index(80);
    const ListOfQEL_3dPoint points = values<ListOfQEL_3dPoint>(in, m, wild);
    ListOfQEL_2dPoint params;
    for (size_t k = sloppy(in, m); k > 0; --k)
        params.Append(QEL_2dPoint(paramIn(in, ku, wild), paramIn(in, kv, wild)));
    // Five pairs of derivative lists and parameters, matched by index. Both fits below receive
    // them in the order 0 to 4, so a pair must keep the same index in the two arrays.
    ListOfQEL_3dVector derivs[5];
    ListOfQEL_2dPoint derivParams[5];
    for (size_t kind = 0; kind < 5; ++kind)
        if (in.byte() % 8 == 0) {
            // Counts run from 0 to 4. Even 0 can end up inconsistent: sloppy() may then add one
            // parameter that has no derivative.
            const size_t count = in.index(5);
            derivs[kind] = values<ListOfQEL_3dVector>(in, count, wild);
            for (size_t k = sloppy(in, count); k > 0; --k)
                derivParams[kind].Append(QEL_2dPoint(paramIn(in, ku, wild), paramIn(in, kv, wild)));
        }
    QEL_ListOfSizeType fixed;
    if (in.byte() % 4 == 0)
        fixed.Append(in.index(m + 2));
    QEL_ListOfDouble pointWeights;
    const bool perPoint = in.byte() % 8 == 0;
    for (size_t k = perPoint ? sloppy(in, m) : 0; k > 0; --k)
        pointWeights.Append(draw(in, wild));
    const bool rational = in.byte() % 4 == 0;
    const size_t nu = ku.getControlPointCount(), nv = kv.getControlPointCount();
    // Just the row count can be off by one; the column count is nv in every case, which is why the
    // consistency test below looks at rows alone.
    QEL_MatrixOfDouble controlWeights(rational ? sloppy(in, nu) : 0, nv, 1.0);
    for (size_t k = 0; k < controlWeights.size(); ++k)
        controlWeights[k] = wild ? in.number() : 0.5 + in.index(4) / 2.0;
    const int seamU = in.byte() % 4 == 0 ? in.smallInt(-1, 2) : -1, seamV = in.byte() % 4 == 0 ? in.smallInt(-1, 2) : -1;
    const Weight wu = weights(in, wild), wv = weights(in, wild);
    const bool maxPointWeight = in.byte() % 2;
    MatrixOfQEL_3dPoint out(in.index(3), in.index(3));
    const MatrixOfQEL_3dPoint before(out);
    // A null pointer means no weights were given, which differs from passing an empty list: that
    // one would have the wrong length for m > 0.
    const QEL_ListOfDouble* pw = perPoint ? &pointWeights : nullptr;
    const QEL_MatrixOfDouble* cw = rational ? &controlWeights : nullptr;
    // Both fits take identical arguments, so the checks that follow serve either one.
    const bool ok = separate ? QEL_ApproxUtils::evalDeBoorNetSeparate(
                                   points, params, fixed, pw, derivs[0], derivParams[0], derivs[1], derivParams[1],
                                   derivs[2], derivParams[2], derivs[3], derivParams[3], derivs[4], derivParams[4], ku,
                                   kv, seamU, seamV, cw, out, wu, wv, maxPointWeight)
                             : QEL_ApproxUtils::evalDeBoorNet(
                                   points, params, fixed, pw, derivs[0], derivParams[0], derivs[1], derivParams[1],
                                   derivs[2], derivParams[2], derivs[3], derivParams[3], derivs[4], derivParams[4], ku,
                                   kv, seamU, seamV, cw, out, wu, wv, maxPointWeight);
    // Collects the conditions under which a refusal may alter out. If one of them fails, the call
    // must refuse before it writes anything, or the comparison at the end reports it.
    bool consistent = params.size() == points.size() && (!perPoint || pointWeights.size() == m) &&
                      (!rational || controlWeights.rowCount() == nu) && ku.isValid(false) && kv.isValid(false);
    for (size_t kind = 0; kind < 5; ++kind)
        consistent = consistent && derivs[kind].size() == derivParams[kind].size();
    if (ok) {
        FUZZ_CHECK(out.rowCount() == nu && out.columnCount() == nv);
        FUZZ_CHECK(finite(out));
    } else if (!consistent) {
        FUZZ_CHECK(sameElementBits(out, before));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    // Bit 16 lies outside the two low bits that pick the case, so each case runs tame or wild.
    // Mode 18, for example, is 16 + 2: a wild scattered fit without the split.
    const bool wild = mode & 16;
    switch (mode % 4) {
    case 0: fuzzBezier(in, wild); break;
    case 1: fuzzPolygonSeparate(in, wild); break;
    case 2: fuzzScattered(in, wild, false); break;
    default: fuzzScattered(in, wild, true); break;
    }
    return 0;
}
