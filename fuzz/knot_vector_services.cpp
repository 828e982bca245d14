// The knot-vector services of the approximation operators on lists, knot vectors and curves from
// the fuzzer's bytes. setSegments: inside its contract `last` - `first` becomes the count, values
// outside the range stay as they were and the companion lists stay aligned; outside it (an empty
// range among others) nothing changes. adaptKnotVector and skipSegments keep a valid knot vector valid and leave an invalid
// one alone; skipSegments counts exactly the values it removed; addSegments that succeeds adds
// exactly its count of spans and keeps the curve's shape.
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve2dApproxOperator.h"
#include "qel/operators/Curve3dApproxOperator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Flattens a knot vector into its knots followed by its degree, so one sameElementBits call
// compares both: knots 0, 0, 1, 1 of degree 1 give 0, 0, 1, 1, 1. Unlike ==, a comparison of bits
// also holds for an invalid vector with a NaN knot.
std::vector<double> knotBits(QEL_KnotVector const& kv)
{
    std::vector<double> bits;
    for (size_t i = 0; i < kv.getKnotCount(); ++i)
        bits.push_back(kv.getKnotValue(i));
    bits.push_back(static_cast<double>(kv.getDegree()));
    return bits;
}

// Distinct knot values within the domain (a cyclic knot vector's others follow a removal).
size_t distinctCount(QEL_KnotVector const& kv)
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    kv.getCompressedKnotVector(values, mult);
    // Both ends of the domain count: for the values 0, 1, 2, 3, 4 and the domain [1, 3] the result
    // is 3.
    const QEL_Interval d = kv.getDomain();
    size_t count = 0;
    for (size_t i = 0; i < values.size(); ++i)
        count += values[i] >= d[0] && values[i] <= d[1] ? 1 : 0;
    return count;
}

// Works out from the inputs alone whether setSegments may act, calls it, then demands either an
// untouched state or the full layout of the new range.
void fuzzSetSegments(FuzzInput& in)
{
    const size_t n = 1 + in.index(24);
    const bool wild = in.byte() % 4 == 0;
    QEL_ListOfDouble values;
    double t = in.smallInt(-8, 8) / 4.0;
    for (size_t i = 0; i < n; ++i) {
        values.Append(t);
        // A tame step is at least 1/8, so the list ascends strictly; a wild number can break the
        // order or be non-finite, which the contract test below must notice.
        t = wild && in.byte() % 6 == 0 ? in.number() : t + (1 + in.index(8)) / 8.0;
    }
    QEL_ListOfSizeType mult;
    for (size_t i = 0; i < n; ++i)
        mult.Append(1 + in.index(3));
    ListOfQEL_ListOfDouble companions;
    for (size_t c = in.index(3); c > 0; --c) {
        QEL_ListOfDouble list;
        const size_t length = in.byte() % 8 == 0 ? in.index(n + 2) : n;
        for (size_t i = 0; i < length; ++i)
            list.Append(draw(in, wild));
        companions.Append(list);
    }
    const size_t first = in.index(n + 1);
    // The min keeps the argument of index at 1 or more, even for first == n, where a plain n -
    // first would be 0.
    const size_t lastIn = in.byte() % 8 == 0 ? in.index(n + 2) : first + in.index(n - std::min(first, n - 1));
    const size_t count = in.index(48);

    bool contract = first < lastIn && lastIn < n;
    for (size_t c = 0; c < companions.size(); ++c)
        contract = contract && companions[c].size() == n;
    // Testing contract in the loop condition keeps values[i] in bounds, since a range outside the
    // list has already cleared it. A NaN fails the comparison and ends the contract too.
    for (size_t i = first; contract && i <= lastIn; ++i)
        contract = std::isfinite(values[i]) && (i == first || values[i] > values[i - 1]);

    const QEL_ListOfDouble before(values);
    const QEL_ListOfSizeType multBefore(mult);
    const ListOfQEL_ListOfDouble companionsBefore(companions);
    // The call rewrites last, so lastIn keeps the old index for the checks.
    size_t last = lastIn;
    QEL_Curve3dApproxOperator::setSegments(count, first, last, values, mult, companions);
    // A count of 0 must be refused like a broken contract. Bits are compared because wild lists
    // may hold NaN.
    if (!contract || count == 0) {
        FUZZ_CHECK(last == lastIn);
        FUZZ_CHECK(sameElementBits(values, before));
        FUZZ_CHECK(mult == multBefore);
        FUZZ_CHECK(companions.size() == companionsBefore.size());
        for (size_t c = 0; c < companions.size(); ++c)
            FUZZ_CHECK(sameElementBits(companions[c], companionsBefore[c]));
        return;
    }
    FUZZ_CHECK(last - first == count);
    FUZZ_CHECK(mult.size() == values.size());
    for (size_t c = 0; c < companions.size(); ++c)
        FUZZ_CHECK(companions[c].size() == values.size());
    // The values behind the range only move. With n = 8, first = 2, lastIn = 4 and count = 5, last
    // becomes 7, tail is 3 and the list grows to 7 + 1 + 3 = 11.
    const size_t tail = n - 1 - lastIn;
    FUZZ_CHECK(values.size() == last + 1 + tail);
    for (size_t i = 0; i <= first; ++i)
        FUZZ_CHECK(sameBits(values[i], before[i]));
    for (size_t i = 0; i < tail; ++i)
        FUZZ_CHECK(sameBits(values[last + 1 + i], before[lastIn + 1 + i]));
    FUZZ_CHECK(sameBits(values[last], before[lastIn]));
    // Equal neighbours pass, because dividing a very narrow range can round two values to the same
    // double. The tail is left out, as its input need not be ordered.
    for (size_t i = first + 1; i <= last; ++i)
        FUZZ_CHECK(values[i] >= values[i - 1]);
}

// Feeds adaptKnotVector clamped or cycled, valid or invalid vectors and checks only validity and
// the links count, not which knots were chosen.
void fuzzAdapt(FuzzInput& in)
{
    const bool wild = in.byte() % 4 == 0;
    QEL_KnotVector kv = in.byte() % 3 == 0 ? makeFuzzKnots(in, 1 + in.index(4), 2 + in.index(10))
                                           : knotsWithBreaks(in, wild);
    if (in.byte() % 4 == 0)
        kv.cycleKnotVector(static_cast<int>(in.index(kv.getDegree() + 1)) - 1);
    QEL_ListOfDouble links;
    for (size_t k = in.index(5); k > 0; --k)
        links.Append(draw(in, wild));
    const size_t linkCount = links.size();
    // Validity is taken after the cycling, so it describes exactly the vector that the call
    // receives.
    const bool valid = kv.isValid(true);
    const QEL_KnotVector before(kv);
    const size_t degree = in.index(5);
    const size_t segments = in.index(12);
    const size_t maxSegments = in.index(12);
    const uint8_t flags = in.byte();
    QEL_ListOfDouble linkKnots;
    linkKnots.Append(1.0);
    // The five low bits of one byte are independent switches: flags = 5 turns on the first and the
    // third.
    QEL_Curve3dApproxOperator::adaptKnotVector(kv, degree, segments, maxSegments, links, flags & 1, flags & 2,
                                               flags & 4, flags & 8, flags & 16, linkKnots);
    FUZZ_CHECK(links.size() == linkCount);
    if (!valid)
        FUZZ_CHECK(sameElementBits(knotBits(kv), knotBits(before)));
    else
        FUZZ_CHECK(kv.isValid(true));
}

// Builds a curve with one drawn point per control point of its knot vector; wild input may make it
// invalid, so callers test before relying on it.
QEL_NurbsCurve3d_ptr spaceCurve(FuzzInput& in, bool wild)
{
    const QEL_KnotVector kv = knotsWithBreaks(in, wild);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(kv, false));
    for (size_t i = 0; i < kv.getControlPointCount(); ++i)
        c->setControlPoint(i, QEL_3dPoint(draw(in, wild), draw(in, wild), draw(in, wild)));
    return c;
}

void fuzzSkip(FuzzInput& in)
{
    const bool wild = in.byte() % 4 == 0;
    const QEL_NurbsCurve3d_ptr curve = spaceCurve(in, wild);
    // Mostly the curve's own knots; otherwise an unrelated vector, whose domain need not match
    // that of the curve.
    QEL_KnotVector kv = in.byte() % 4 == 0 ? knotsWithBreaks(in, wild) : curve->getKnotVector();
    const bool valid = kv.isValid(true);
    const QEL_KnotVector before(kv);
    // Has to be counted before the call, which edits kv in place.
    const size_t distinct = distinctCount(kv);
    const double tolerance = draw(in, wild);
    const double minLength = draw(in, wild);
    const size_t removed = QEL_Curve3dApproxOperator::skipSegments(QEL_Curve3d_ptr(curve), tolerance, minLength,
                                                                   in.byte() % 2, kv);
    if (!valid) {
        FUZZ_CHECK(removed == 0);
        return;
    }
    FUZZ_CHECK(kv.isValid(true));
    // With 6 distinct values before and 2 reported as removed, 4 must be left.
    FUZZ_CHECK(distinctCount(kv) + removed == distinct);
    if (removed == 0)
        FUZZ_CHECK(sameElementBits(knotBits(kv), knotBits(before)));
}

void fuzzAdd(FuzzInput& in)
{
    const bool wild = in.byte() % 4 == 0;
    const QEL_NurbsCurve3d_ptr curve = in.byte() % 16 == 0 ? QEL_NurbsCurve3d_ptr() : spaceCurve(in, wild);
    const size_t count = in.index(20);
    // IsNull comes first so that a null pointer is never dereferenced; both cases must be refused.
    if (curve.IsNull() || !curve->isValid()) {
        FUZZ_CHECK(!QEL_Curve3dApproxOperator::addSegments(count, curve));
        return;
    }
    // A copy of the object, not of the pointer: addSegments changes the curve behind the pointer,
    // and the copy keeps the shape to compare with.
    QEL_NurbsCurve3d copy(*curve);
    const size_t spans = curve->getKnotVector().getSpanCount();
    const bool ok = QEL_Curve3dApproxOperator::addSegments(count, curve);
    if (ok)
        FUZZ_CHECK(curve->getKnotVector().getSpanCount() == spans + count);
    // From here on the checks also run after a refusal, which must leave a valid curve of the same
    // shape.
    FUZZ_CHECK(curve->isValid());
    const QEL_Interval d = curve->getDomain();
    for (int i = 0; i <= 8; ++i) {
        // Nine parameters including both ends: for the domain [0, 2] they are 0, 0.25 and so on up
        // to 2.
        const double t = d[0] + (d[1] - d[0]) * i / 8.0;
        const QEL_3dPoint a = curve->getPointAt(t);
        const QEL_3dPoint b = copy.getPointAt(t);
        // Insertion rounds relative to the control points, whose size the point may not show.
        double scale = 1.0;
        for (size_t j = 0; j < copy.getKnotVector().getControlPointCount(); ++j) {
            QEL_3dPoint cp;
            copy.getControlPoint(j, cp);
            // Control points (3, 0, 0) and (0, -4, 0) give 1 + 3 + 4 = 8, so a gap of 8e-6 is
            // allowed. The starting 1 keeps the bound above zero for a curve at the origin.
            scale += std::fabs(cp[0]) + std::fabs(cp[1]) + std::fabs(cp[2]);
        }
        // Coordinate by coordinate: a length of huge coordinates would overflow.
        double gap = 0.0;
        for (int k = 0; k < 3; ++k)
            gap = std::max(gap, std::fabs(a[k] - b[k]));
        // An overflowed sum gives no usable bound, so the comparison is skipped.
        if (std::isfinite(scale))
            FUZZ_CHECK(gap <= 1e-6 * scale);
    }

    // The planar twin refuses what the space one refuses.
    QEL_NurbsCurve2d_ptr planar;
    // The planar pointer is null, so this must fail for every count.
    FUZZ_CHECK(!QEL_Curve2dApproxOperator::addSegments(count, planar));
}

} // namespace

// The first byte picks one service per run, and the chosen function goes on reading from the same
// input, so its draws start at the second byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 4) {
    case 0: fuzzSetSegments(in); break;
    case 1: fuzzAdapt(in); break;
    case 2: fuzzSkip(in); break;
    default: fuzzAdd(in); break;
    }
    return 0;
}
