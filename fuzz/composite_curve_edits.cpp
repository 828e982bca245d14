// Planar chains of NURBS segments, open or closed, edited and analysed with arguments from the
// fuzzer's bytes. A refused reparameterisation leaves the chain as its copy taken before (the
// same segment objects, domains and points); every accepted edit leaves a chain whose segment
// domains follow one another (each segment answers for its own validity); the junction queries never crash and answer within
// their ranges.
#include "FuzzInput.h"
#include "qel/curves/CompositeCurve.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/math/Transformation2d.h"
#include "qel/nurbs/NurbsCurve2d.h"

#include <cmath>
#include <vector>

namespace {

// A value on a coarse grid, and now and then anything.
double grid(FuzzInput& in, double step)
{
    // One byte value in sixteen gives a raw number. The others give -128 to 127 steps, so a step
    // of 0.125 covers -16 to 15.875. Eighths and quarters are exact in binary, which lets points
    // coincide and values repeat exactly.
    return in.byte() % 16 == 0 ? in.number() : (static_cast<int>(in.byte()) - 128) * step;
}

// A NURBS segment from a to b: a line, or a curve through a and b and a few points on the grid.
QEL_NurbsCurve2d_ptr segment(FuzzInput& in, QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_Interval const& domain)
{
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d());
    const size_t inner = in.index(4);
    // With no inner points the segment is a line. Otherwise a and b become the first and last
    // control points of a clamped curve, which passes through both, so neighbouring segments still
    // meet.
    if (inner == 0) {
        c->createLine(a, b, domain, 0.0);
        return c;
    }
    ListOfQEL_2dPoint points;
    points.Append(a);
    for (size_t i = 0; i < inner; ++i)
        points.Append(QEL_2dPoint(grid(in, 0.125), grid(in, 0.125)));
    points.Append(b);
    // A curve of degree p needs at least p + 1 points, and there are inner + 2 of them. One inner
    // point gives three points and degree 1 or 2; three inner points give five, and the degree is
    // capped at 3.
    c->createClampedUniformCurve(1 + in.index(std::min<size_t>(3, inner + 1)), points, domain);
    return c;
}

// Builds one to five segments, each starting at the point and parameter where the previous one was
// meant to end. The result of append is not looked at: a and t move on even if a segment is
// refused, so the next one may leave a hole for append to judge.
QEL_CompositeCurve2d_ptr decodeChain(FuzzInput& in)
{
    QEL_CompositeCurve2d_ptr chain;
    chain.Create(new QEL_CompositeCurve2d());
    const size_t n = 1 + in.index(5);
    const QEL_2dPoint start(grid(in, 0.125), grid(in, 0.125));
    QEL_2dPoint a = start;
    double t = grid(in, 0.25);
    const bool closed = in.byte() % 2 == 0;
    for (size_t i = 0; i < n; ++i) {
        // A closed chain reuses the stored start point for its last end, so the two agree bit for
        // bit. With a single segment, the curve runs from start back to start.
        const QEL_2dPoint b = closed && i + 1 == n ? start : QEL_2dPoint(grid(in, 0.125), grid(in, 0.125));
        // Usually 0.125 to 8.09375, so the domain is increasing. The raw number may make it
        // reversed, empty or not finite.
        const double length = in.byte() % 16 == 0 ? in.number() : 0.125 + in.byte() / 32.0;
        chain->append(segment(in, a, b, QEL_Interval(t, t + length)), in.byte() % 4 == 0, false,
                      in.byte() % 8 == 0 ? in.number() : 1e-9);
        a = b;
        t += length;
    }
    return chain;
}

// Makes either list for a reparameterisation: old parameters spread over the domain, or new ones
// from the grid. Both draw their own length, so lists of unequal size and empty lists are tried
// too.
QEL_ListOfDouble decodeList(FuzzInput& in, QEL_Interval const& domain, bool fromDomain)
{
    QEL_ListOfDouble list;
    const size_t m = in.index(6);
    // Old values are evenly spaced: three of them sit at fractions 0, 0.5 and 1. A single value
    // divides by 1 instead of 0 and lands on the domain start.
    for (size_t i = 0; i < m; ++i)
        list.Append(fromDomain ? domain.getValueAtBarycentricCoordinate(i / double(m > 1 ? m - 1 : 1))
                               : grid(in, 0.25));
    // Mostly increasing and, for the old list, at the domain ends.
    if (fromDomain && m > 2 && in.byte() % 2)
        list[1 + in.index(m - 2)] += grid(in, 0.01);
    // Three byte values in four put the entry at least an eighth above the one before: after 1, a
    // drawn -0.5 becomes 1 + 0.5 + 0.125 = 1.625. The rest keep the drawn value and may break the
    // order.
    if (!fromDomain)
        for (size_t i = 1; i < m; ++i)
            if (in.byte() % 4 != 0)
                list[i] = list[i - 1] + std::fabs(list[i]) + 0.125;
    return list;
}

// What a refused reparameterisation must leave: objects, domain bits and points.
struct Snapshot {
    // Addresses are only compared, to tell whether the chain still holds the same segment objects.
    std::vector<void const*> objects;
    std::vector<QEL_Interval> domains;
    std::vector<QEL_2dPoint> points;

    explicit Snapshot(QEL_CompositeCurve2d const& chain)
    {
        // Dereferences each segment, so none of them may be null.
        for (size_t i = 0; i < chain.getSegmentCount(); ++i) {
            const QEL_Curve2d_ptr s = chain.getSegment(i);
            objects.push_back(s.DataPtr());
            domains.push_back(s->getDomain());
            points.push_back(s->getPointAt(s->getDomain().getMid()));
        }
    }
    bool sameAs(Snapshot const& other) const
    {
        // The sizes must match before the loop indexes both snapshots. The points need no test of
        // their own, since the constructor adds one of each per segment.
        if (objects != other.objects || domains.size() != other.domains.size())
            return false;
        for (size_t i = 0; i < domains.size(); ++i)
            if (!sameBits(domains[i][0], other.domains[i][0]) || !sameBits(domains[i][1], other.domains[i][1]) ||
                !sameBits(points[i], other.points[i]))
                return false;
        return true;
    }
};

// Segments present, with each domain starting where the previous one ends.
bool consecutive(QEL_CompositeCurve2d const& chain)
{
    // An empty chain does not count as consecutive, so an edit that reports success and leaves no
    // segments fails the check.
    if (chain.getSegmentCount() == 0)
        return false;
    // The test is written as not less than, so a NaN difference between domain ends counts as a
    // gap.
    for (size_t i = 0; i < chain.getSegmentCount(); ++i)
        if (chain.getSegment(i).IsNull() ||
            (i > 0 && !(std::fabs(chain.getSegment(i - 1)->getDomain()[1] - chain.getSegment(i)->getDomain()[0]) <
                        QEL_CompositeCurve2d::JUNCTION_TOLERANCE)))
            return false;
    return true;
}

void analyse(QEL_CompositeCurve2d const& chain, FuzzInput& in)
{
    // Asks the read-only questions and holds the answers against each other. It runs on valid and
    // invalid chains alike, so an invalid one must be answered, not crash.
    const double tol = in.byte() % 4 == 0 ? in.number() : in.byte() / 1024.0;
    // The start index may run up to one past the segment count, beyond any junction. A junction is
    // named by the segment after it, so 0 and the count itself are never right answers.
    const size_t gap = chain.findJunctionIndexWithGap(in.index(chain.getSegmentCount() + 2), tol);
    FUZZ_CHECK(gap == QEL_CompositeCurve2d::NO_INDEX || (gap > 0 && gap < chain.getSegmentCount()));
    const bool closed = chain.isClosed(tol);
    const int seam = chain.getSeamContinuity(tol);
    FUZZ_CHECK(seam >= -1);
    // With several segments, seam continuity 0, being closed and a shiftable seam must all agree
    // at the same tolerance. A single segment is left out of this rule.
    if (chain.getSegmentCount() > 1)
        FUZZ_CHECK((seam == 0) == closed && chain.isSeamShiftable(tol) == closed);
    const QEL_Interval d = chain.getDomain();
    const double t = in.byte() % 2 ? in.number() : d.getValueAtBarycentricCoordinate(in.byte() / 255.0);
    const int c = chain.getContinuityAt(t);
    if (!chain.isValid() || std::isnan(t))
        FUZZ_CHECK(c == QEL_KnotVector::INVALID_CONTINUITY);
    QEL_ListOfDouble breaks;
    // A marker already in the list shows whether a refused query clears or adds to what the caller
    // passed in.
    breaks.Append(-1.0);
    const bool listed = chain.getInnerDiscontinuities(breaks, in.smallInt(-2, 5), in.byte() % 2, in.byte() % 2);
    if (!chain.isValid())
        FUZZ_CHECK(!listed && breaks.size() == 1 && breaks[0] == -1.0);
    const bool linear = chain.isLinear(tol, in.byte() / 2048.0);
    // A linear chain must have no gap even at tolerance 0, however generous the tolerance given to
    // isLinear.
    if (linear && chain.getSegmentCount() > 1)
        FUZZ_CHECK(chain.findJunctionIndexWithGap(0, 0.0) == QEL_CompositeCurve2d::NO_INDEX);
}

// Applies one drawn edit. Only the reparameterisation is compared with its earlier state when
// refused; the other edits are checked only when they succeed.
void edit(QEL_CompositeCurve2d_ptr& chain, FuzzInput& in)
{
    // Taken before the edit, because the arguments are drawn from the old domain and the revert
    // check compares against it.
    const QEL_Interval d = chain->getDomain();
    const auto inside = [&] { return d.getValueAtBarycentricCoordinate(in.byte() / 255.0); };
    bool done = false;
    switch (in.byte() % 10) {
    case 0: {
        const Snapshot before(*chain);
        const QEL_CompositeCurve2d copy(*chain);
        const QEL_ListOfDouble from = decodeList(in, d, true);
        const QEL_ListOfDouble to = decodeList(in, d, false);
        done = chain->reparameterize(from, to);
        if (!done) {
            FUZZ_CHECK(Snapshot(*chain).sameAs(before));
            // It still traces what its copy traces.
            for (size_t i = 0; i < before.domains.size(); ++i) {
                const double t = before.domains[i].getMid();
                FUZZ_CHECK(sameBits(chain->getPointAt(t), copy.getPointAt(t)));
            }
        }
        break;
    }
    case 1: {
        // The two ends are not sorted, so trim also gets reversed and empty intervals.
        const double a = in.byte() % 2 ? inside() : grid(in, 0.25);
        const double b = in.byte() % 2 ? inside() : grid(in, 0.25);
        done = chain->trim(QEL_Interval(a, b));
        break;
    }
    case 2:
        done = chain->extend(QEL_Interval(d[0] - in.byte() / 64.0, d[1] + (in.byte() % 2 ? in.byte() / 64.0 : 0.0)));
        break;
    case 3:
        done = chain->setDomain(QEL_Interval(grid(in, 0.25), grid(in, 0.25)));
        break;
    case 4: {
        QEL_ListOfDouble olds, news;
        // The list of old parameters is optional, so a null pointer is passed about half the time.
        // The new list must then ascend, unless it is empty or its last value is not finite.
        done = chain->smoothParameterization(in.byte() % 2, in.byte() % 2 ? &olds : nullptr, &news);
        if (done)
            FUZZ_CHECK(news.size() == 0 || news.isAscending(0.0) || !std::isfinite(news.End()));
        break;
    }
    case 5:
        done = chain->shiftSeam(in.byte() % 4 ? inside() : in.number(), in.byte() % 2, in.byte() / 512.0,
                                in.byte() % 4 ? -1.0 : in.number());
        break;
    case 6:
        done = chain->revert();
        // Reverting mirrors the domain about zero: [2, 5] becomes [-5, -2].
        if (done && d.isValid())
            FUZZ_CHECK(chain->getDomain() == QEL_Interval(-d[1], -d[0]));
        break;
    case 7: {
        const QEL_Transformation2d trafo(QEL_2dPoint(grid(in, 0.125), grid(in, 0.125)), in.byte() % 2,
                                         in.byte() / 40.0, in.byte() % 8 == 0 ? -1.0 : 0.25 + in.byte() / 64.0);
        const double gap = chain->getGapTolerance();
        done = chain->transform(trafo);
        // The transformation may carry a factor of -1.0, which must not turn the gap tolerance
        // negative. A tolerance that was negative or NaN beforehand is exempt.
        FUZZ_CHECK(chain->getGapTolerance() >= 0.0 || !(gap >= 0.0));
        break;
    }
    case 8:
        done = chain->removeArtificialDiscontinuities();
        break;
    default:
        done = chain->removeArtificialWeights();
        break;
    }
    // The segments answer for their own validity; the chain for its domains.
    if (done)
        FUZZ_CHECK(consecutive(*chain));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_CompositeCurve2d_ptr chain = decodeChain(in);
    const int steps = 1 + in.smallInt(0, 7);
    // Stops early when the bytes run out, as further steps would add nothing new. Each edit is
    // followed by an analysis: that of the next round, or the one after the loop for the last
    // edit.
    for (int k = 0; k < steps && !in.empty(); ++k) {
        analyse(*chain, in);
        edit(chain, in);
    }
    analyse(*chain, in);
    return 0;
}
