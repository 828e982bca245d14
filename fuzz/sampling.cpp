// Composite curves and the sampling service on geometry and arguments from the fuzzer's bytes.
// Chains are built and edited by appends, insertions and removals of NURBS segments: a refused
// edit of a single curve leaves the chain as it was (the same segments with the same domains and
// the same gap tolerance), and the segment lookup of a valid chain names a segment or none. The
// sampling of curves, chains, knot vectors, intervals and surfaces never crashes; empty pointers,
// invalid geometry, unusable ranges and invalid knot vectors leave the outputs untouched, counts
// that cannot be counted throw the length error with the outputs untouched, and what is written
// has one point per parameter and starts and ends at the range.
#include "FuzzInput.h"
#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// Decodes curves, chains, knot vectors and surfaces from one byte stream and compares state before
// and after the calls under test. Half of the first-byte values lead to a chain, which is edited
// step by step and then sampled like any other curve; the rest lead to a single curve followed by
// a knot vector, or to a surface. The sampling routines share a pattern: put marker values in the
// outputs, copy them, call, then check either the copy or the new contents. Reads consume the
// stream, so moving one changes what the later bytes mean.
constexpr size_t ALL_BITS = static_cast<size_t>(-1);

// Mostly small numbers on a grid, so that segments meet; now and then anything.
double coarse(FuzzInput& in) { return in.byte() % 8 == 0 ? in.number() : (static_cast<int>(in.byte()) - 128) / 16.0; }

QEL_3dPoint coarsePoint(FuzzInput& in) { return QEL_3dPoint(coarse(in), coarse(in), coarse(in)); }

// Builds a vector from a free list of knots or from an interval. Either may be invalid, through
// unsorted knots or a reversed interval, so callers have to test the result.
QEL_KnotVector decodeKnots(FuzzInput& in)
{
    const size_t p = 1 + in.index(4);
    const size_t n = p + 1 + in.index(8);
    if (in.byte() % 3 == 0) {
        // The list for degree p and n control points holds n + p - 1 knots: p = 3 and n = 5 give
        // 7.
        QEL_ListOfDouble knots;
        for (size_t i = 0; i + 1 < n + p; ++i)
            knots.Append(coarse(in));
        if (in.byte() % 4 != 0)
            std::sort(knots.Vector().begin(), knots.Vector().end());
        return QEL_KnotVector(p, knots);
    }
    const double a = coarse(in);
    // The second end is a plus a signed draw: a = 1 with a draw of -2 asks for the interval from 1
    // to -1.
    return QEL_KnotVector(p, n, QEL_Interval(a, a + coarse(in)), in.byte() % 2 == 0);
}

QEL_NurbsCurve3d_ptr decodeNurbs(FuzzInput& in)
{
    QEL_NurbsCurve3d_ptr c;
    const bool rational = in.byte() % 3 == 0;
    c.Create(new QEL_NurbsCurve3d(decodeKnots(in), rational));
    // Weights of a rational curve usually lie between 0.5 and about 2.49 (byte 255 adds 1.99); one
    // byte value in eight puts in an arbitrary number instead.
    for (size_t i = 0; i < c->getControlPointCount(); ++i) {
        c->setControlPoint(i, coarsePoint(in));
        if (rational)
            c->setControlWeight(i, in.byte() % 8 == 0 ? in.number() : 0.5 + in.byte() / 128.0);
    }
    return c;
}

// A NURBS curve or a polyline curve.
QEL_Curve3d_ptr decodeCurve(FuzzInput& in)
{
    if (in.byte() % 3 != 0)
        return decodeNurbs(in);
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble parameters;
    const size_t n = in.index(6);
    double t = coarse(in);
    for (size_t i = 0; i < n; ++i) {
        points.Append(coarsePoint(in));
        parameters.Append(t);
        // The usual step is at least 0.25, which keeps the parameters increasing; an arbitrary
        // step can break that order.
        t += in.byte() % 8 == 0 ? in.number() : 0.25 + in.byte() / 64.0;
    }
    QEL_PolylineCurve3d_ptr c;
    c.Create(new QEL_PolylineCurve3d(points, parameters));
    return c;
}

// What a refused edit must leave as it was.
struct ChainState {
    // Plain addresses that hold no reference: they are compared and not followed, so they may
    // outlive the segments.
    std::vector<QEL_Curve3d const*> segments;
    std::vector<QEL_Interval> domains;
    // The ends and the middle of every segment, which a merge would move.
    std::vector<QEL_3dPoint> shape;
    double gap;

    explicit ChainState(QEL_CompositeCurve3d const& chain) : gap(chain.getGapTolerance())
    {
        for (size_t i = 0; i < chain.getSegmentCount(); ++i) {
            const QEL_Curve3d_ptr s = chain.getSegment(i);
            segments.push_back(s.DataPtr());
            // An empty slot still gets a default interval here but nothing in shape, so domains
            // lines up with segments and shape does not.
            domains.push_back(s.IsValid() ? s->getDomain() : QEL_Interval());
            if (s.IsValid()) {
                shape.push_back(s->getPointAtStart());
                shape.push_back(s->getPointAtEnd());
                shape.push_back(s->getPointAt(s->getDomain().getMid()));
            }
        }
    }
    // Compares bit patterns, so that a NaN equals itself, and compares the sizes first because the
    // loops index both sides together.
    bool operator==(ChainState const& other) const
    {
        if (segments != other.segments || !sameBits(gap, other.gap) || domains.size() != other.domains.size() ||
            shape.size() != other.shape.size())
            return false;
        for (size_t i = 0; i < shape.size(); ++i)
            if (!sameBits(shape[i], other.shape[i]))
                return false;
        for (size_t i = 0; i < domains.size(); ++i)
            if (!sameBits(domains[i][0], other.domains[i][0]) || !sameBits(domains[i][1], other.domains[i][1]))
                return false;
        return true;
    }
};

void checkLookup(QEL_CompositeCurve3d const& chain, FuzzInput& in)
{
    // Dividing by 255 lets the fraction reach exactly 0 and 1, so both ends of the domain are
    // tried as well as points between them.
    const double t = in.byte() % 2 ? in.number() : chain.getDomain().getValueAtBarycentricCoordinate(in.byte() / 255.0);
    const QEL_LimitSide side = in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
    const size_t i = chain.getSegmentIndexForParameter(t, side);
    FUZZ_CHECK(i == QEL_CompositeCurve3d::NO_INDEX || (chain.isValid() && i < chain.getSegmentCount()));
    if (std::isnan(t))
        FUZZ_CHECK(i == QEL_CompositeCurve3d::NO_INDEX);
    // Six doubles hold the point and its first derivative, three coordinates each, for derivative
    // order 1.
    double out[6];
    const bool evaluated = chain.evaluate3d(t, out, 1, side);
    // The check runs one way: without a segment the evaluation must fail, but it may also fail
    // when a segment was found.
    if (i == QEL_CompositeCurve3d::NO_INDEX)
        FUZZ_CHECK(!evaluated);
}

void editChain(FuzzInput& in, QEL_CompositeCurve3d_ptr& chain)
{
    const int steps = 1 + in.smallInt(0, 11);
    for (int k = 0; k < steps && !in.empty(); ++k) {
        const ChainState before(*chain);
        const size_t count = chain->getSegmentCount();
        bool single = true;
        bool done = false;
        switch (in.byte() % 7) {
        case 0:
        case 1:
        case 2:
            done = chain->append(decodeCurve(in), in.byte() % 2, in.byte() % 2, in.byte() % 4 ? coarse(in) : in.number());
            break;
        case 3: {
            // The chain itself or one of its own segments.
            const QEL_Curve3d_ptr own = in.byte() % 2 ? QEL_Curve3d_ptr(chain) : chain->getSegment(in.index(count + 1));
            // Even a tolerance as loose as 1e300 must not let the chain take in itself or one of
            // its own segments. The index drawn for the segment can also equal count, one past the
            // last.
            done = in.byte() % 2 ? chain->append(own, in.byte() % 2, in.byte() % 2, 1e300)
                                 : chain->insertAt(in.index(count + 2), own);
            FUZZ_CHECK(!done);
            break;
        }
        case 4:
            done = chain->insertAt(in.index(count + 2), decodeCurve(in));
            break;
        case 5:
            done = chain->removeSegment(in.index(count + 2));
            // Adding 1 on the left avoids wrapping below zero: with count 0 the test is 1 == 0, so
            // removal from an empty chain must report false. An index past the end leaves the
            // count alone and must report false too.
            FUZZ_CHECK(done == (before.segments.size() > 0 && chain->getSegmentCount() + 1 == count));
            break;
        default: {
            // Another chain, flattened: a refusal keeps what was added before it.
            single = false;
            ListOfQEL_Curve3d_ptr pieces;
            const size_t n = 1 + in.index(3);
            for (size_t i = 0; i < n; ++i)
                pieces.Append(decodeCurve(in));
            QEL_CompositeCurve3d_ptr other;
            other.Create(new QEL_CompositeCurve3d(pieces, in.byte() % 2, coarse(in)));
            done = chain->append(other, in.byte() % 2, in.byte() % 2, coarse(in));
            break;
        }
        }
        if (!done && single)
            FUZZ_CHECK(ChainState(*chain) == before);
        // Runs after refused edits as well, so the lookup also meets chains that are empty or
        // invalid.
        checkLookup(*chain, in);
        if (chain->isValid()) {
            const QEL_Interval d = chain->getDomain();
            FUZZ_CHECK(d[0] == chain->getSegmentAtStart()->getDomain()[0]);
            FUZZ_CHECK(d[1] == chain->getSegmentAtEnd()->getDomain()[1]);
        }
    }
    // A copy has its own segments, in the same places.
    const QEL_CompositeCurve3d copy(*chain);
    FUZZ_CHECK(copy.getSegmentCount() == chain->getSegmentCount());
    // Empty slots are let through first, since two null pointers would compare equal.
    for (size_t i = 0; i < copy.getSegmentCount(); ++i)
        FUZZ_CHECK(copy.getSegment(i).IsNull() || copy.getSegment(i).DataPtr() != chain->getSegment(i).DataPtr());
}

// A null range counts as usable, because it stands for the whole domain.
bool usable(QEL_Interval const* range)
{
    return !range || (range->isValid() && std::isfinite((*range)[0]) && std::isfinite((*range)[1]));
}

struct Counts {
    size_t nMin, nPerSpan, nMax;
};

Counts decodeCounts(FuzzInput& in)
{
    // Three of eight byte values give the edge cases: the largest size_t, 0 and 1. The casts keep
    // the return types alike, which a lambda without a declared return type requires.
    auto one = [&](size_t bound) {
        switch (in.byte() % 8) {
        case 0: return ALL_BITS;
        case 1: return size_t(0);
        case 2: return size_t(1);
        default: return in.index(bound);
        }
    };
    // A braced list is evaluated left to right, so the stream feeds nMin, nPerSpan and nMax in
    // that order.
    return {one(600), one(12), one(600)};
}

// The outputs of one sampling call, compared with what they held before.
template <class Points>
void checkSampling(QEL_ListOfDouble const& t, Points const& points, bool withPoints, QEL_ListOfDouble const& t0,
                   Points const& points0, bool mustKeep, bool threw, QEL_Interval const* range)
{
    const bool kept = sameElementBits(t, t0) && sameElementBits(points, points0);
    if (mustKeep || threw)
        FUZZ_CHECK(kept);
    if (kept)
        return;
    if (withPoints)
        FUZZ_CHECK(points.size() == t.size());
    // Without a range the expected ends are not known here, so the check is left out.
    if (range && t.size() > 0) {
        FUZZ_CHECK(t.Start() == range->getMin());
        FUZZ_CHECK(t.End() == range->getMax());
    }
}

template <class Call>
bool throwsLengthError(Call&& call)
{
    try {
        call();
    } catch (std::length_error const&) {
        return true;
    }
    return false;
}

void sampleCurve(FuzzInput& in, QEL_Curve3d_ptr const& curve)
{
    QEL_Interval rangeValue(coarse(in), coarse(in));
    if (in.byte() % 4 == 0)
        rangeValue = QEL_Interval(in.number(), in.number());
    QEL_Interval const* range = in.byte() % 3 == 0 ? nullptr : &rangeValue;
    const Counts c = decodeCounts(in);
    const bool invalid = curve.IsNull() || !curve->isValid() || !usable(range);

    QEL_ListOfDouble t, t0;
    // This value and the point (1, 2, 3) are markers that make an untouched list differ from a
    // cleared one.
    t.Append(17.0);
    t0 = t;
    ListOfQEL_3dPoint points, points0;
    points.Append(QEL_3dPoint(1, 2, 3));
    points0 = points;
    bool threw = throwsLengthError(
        [&] { QEL_ConstructionUtils::getDiscretePar(curve, t, range, c.nMin, c.nPerSpan, c.nMax); });
    checkSampling(t, points, false, t0, points0, invalid, threw, range);
    // The points need no reset, because the first call was not given them.
    t = t0;
    threw = throwsLengthError(
        [&] { QEL_ConstructionUtils::getDiscretization(curve, t, points, range, c.nMin, c.nPerSpan, c.nMax); });
    checkSampling(t, points, true, t0, points0, invalid, threw, range);
}

void sampleKnots(FuzzInput& in)
{
    const QEL_KnotVector knots = decodeKnots(in);
    QEL_Interval rangeValue(coarse(in), coarse(in));
    QEL_Interval const* range = in.byte() % 3 == 0 ? nullptr : &rangeValue;
    const Counts c = decodeCounts(in);
    QEL_ListOfDouble t, t0;
    t.Append(-3.0);
    t0 = t;
    const ListOfQEL_3dPoint none;
    bool threw = throwsLengthError(
        [&] { QEL_ConstructionUtils::getDiscretePar(knots, t, range, c.nMin, c.nPerSpan, c.nMax); });
    // The null range turns off the end check in there; the block below does it instead, taking the
    // knot domain when no range was given.
    checkSampling(t, none, false, t0, none, !knots.isValid(true) || !usable(range), threw, nullptr);
    if (!threw && !sameElementBits(t, t0)) {
        FUZZ_CHECK(t.size() >= 2);
        const QEL_Interval I = range ? *range : knots.getDomain();
        FUZZ_CHECK(t.Start() == I.getMin() && t.End() == I.getMax());
    }

    // Intervals: equal steps from the minimum to the maximum.
    t = t0;
    // The interval call below is not wrapped for the length error, so its minimum and maximum
    // counts are capped: a draw of ALL_BITS becomes 5000.
    const Counts small{std::min<size_t>(c.nMin, 5000), c.nPerSpan == ALL_BITS ? ALL_BITS : c.nPerSpan,
                       std::min<size_t>(c.nMax, 5000)};
    QEL_ConstructionUtils::getDiscretePar(rangeValue, t, small.nMin, small.nPerSpan, small.nMax);
    if (!usable(&rangeValue)) {
        FUZZ_CHECK(sameElementBits(t, t0));
    } else {
        // Two values are required even when the minimum count drawn was 0 or 1, since both ends
        // have to appear.
        FUZZ_CHECK(t.size() >= 2);
        FUZZ_CHECK(t.Start() == rangeValue.getMin() && t.End() == rangeValue.getMax());
    }
}

void sampleSurface(FuzzInput& in)
{
    QEL_NurbsSurface3d_ptr s;
    const bool rational = in.byte() % 3 == 0;
    s.Create(new QEL_NurbsSurface3d(decodeKnots(in), decodeKnots(in), rational));
    for (size_t i = 0; i < s->getControlPointCount(QEL_PARAM_U); ++i)
        for (size_t j = 0; j < s->getControlPointCount(QEL_PARAM_V); ++j) {
            s->setControlPoint(i, j, coarsePoint(in));
            if (rational)
                s->setControlWeight(i, j, 0.5 + in.byte() / 128.0);
        }
    QEL_Interval ranges[2] = {QEL_Interval(coarse(in), coarse(in)), QEL_Interval(coarse(in), coarse(in))};
    QEL_Interval const* uRange = in.byte() % 2 ? &ranges[0] : nullptr;
    QEL_Interval const* vRange = in.byte() % 2 ? &ranges[1] : nullptr;
    const Counts cu = decodeCounts(in), cv = decodeCounts(in);
    QEL_ListOfDouble u, v, u0, v0;
    u.Append(1.0);
    u0 = u;
    v0 = v;
    // The 1 by 2 shape is the marker for the net: its dimensions, not its points, are compared
    // afterwards.
    MatrixOfQEL_3dPoint net(1, 2);
    // The net grows with the product of both directions, so the minimum counts stop at 100 and the
    // counts per span at 6. The maximum counts go in as drawn, ALL_BITS included.
    const bool threw = throwsLengthError([&] {
        QEL_ConstructionUtils::getDiscretization(QEL_Surface3d_ptr(s), u, v, net, uRange, vRange,
                                                 std::min<size_t>(cu.nMin, 100), std::min<size_t>(cv.nMin, 100),
                                                 std::min<size_t>(cu.nPerSpan, 6), std::min<size_t>(cv.nPerSpan, 6),
                                                 cu.nMax, cv.nMax);
    });
    const bool kept = sameElementBits(u, u0) && sameElementBits(v, v0) && net.rowCount() == 1 && net.columnCount() == 2;
    // An unusable range is not among these conditions; if the outputs change in that case, the net
    // just has to match the two parameter lists in size.
    if (threw || !s->isValid())
        FUZZ_CHECK(kept);
    if (!kept)
        FUZZ_CHECK(net.rowCount() == u.size() && net.columnCount() == v.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 4) {
    case 0:
    case 1: {
        QEL_CompositeCurve3d_ptr chain;
        chain.Create(new QEL_CompositeCurve3d());
        editChain(in, chain);
        // The edits may have left the chain invalid, in which case the sampler demands untouched
        // outputs.
        sampleCurve(in, chain);
        break;
    }
    case 2:
        // One byte value in eight passes an empty pointer in place of a curve.
        sampleCurve(in, in.byte() % 8 == 0 ? QEL_Curve3d_ptr() : decodeCurve(in));
        sampleKnots(in);
        break;
    default:
        sampleSurface(in);
        break;
    }
    return 0;
}
