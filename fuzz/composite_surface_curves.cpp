// Chains of surface curves on a bilinear patch and chains of strips (surface-curve, curve-set and
// cylinder strips), built and edited with arguments from the fuzzer's bytes. Every accepted edit
// of a chain whose domains follow one another leaves them so; strips keep one flag per segment;
// the edits that are all or nothing leave, when refused, the same segment objects with the same
// domains and flags; the lookup and the queries answer within their ranges.
#include "FuzzInput.h"
#include "FuzzSurfaceCurves.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CompositeStrip.h"
#include "qel/surfacecurves/CompositeSurfaceCurve.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A value on a coarse grid, and now and then anything.
double grid(FuzzInput& in, double step)
{
    // With the step 0.01 used for the patch heights, the usual range is -1.28 to 1.27.
    return in.byte() % 16 == 0 ? in.number() : (static_cast<int>(in.byte()) - 128) * step;
}

// Mostly inside [0, 1]^2, now and then a little outside; always finite (a parameter curve
// with a point that is not is taken for valid by the NURBS curves themselves).
QEL_2dPoint uvPoint(FuzzInput& in)
{
    // Reaches from -1.28 to 1.27, so a point can leave the patch on either side by a little over
    // its own width.
    const auto offset = [&] { return (static_cast<int>(in.byte()) - 128) * 0.01; };
    if (in.byte() % 16 == 0)
        return QEL_2dPoint(offset(), offset());
    // Dividing by 255 makes the bytes 0 and 255 give exactly 0 and 1, so points on the border of
    // the patch are common.
    return QEL_2dPoint(in.byte() / 255.0, in.byte() / 255.0);
}

QEL_Surface3d_ptr patch(FuzzInput& in)
{
    QEL_Surface3d_ptr s;
    // The corners go round the unit square and only their heights vary, so the parameters agree
    // with x and y: (0.25, 0.5) lies at x = 0.25, y = 0.5. The surface curves and the space curves
    // of the strips can therefore be built from the same pairs.
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, grid(in, 0.01)), QEL_3dPoint(1, 0, grid(in, 0.01)),
                                    QEL_3dPoint(1, 1, grid(in, 0.01)), QEL_3dPoint(0, 1, grid(in, 0.01)),
                                    QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return s;
}

QEL_Interval domainAt(FuzzInput& in, double start)
{
    // Usually 0.125 to 8.09375. The raw number may give a reversed or non-finite domain, which the
    // curves and append have to cope with.
    const double length = in.byte() % 16 == 0 ? in.number() : 0.125 + in.byte() / 32.0;
    return QEL_Interval(start, start + length);
}

// From a to b in the parameter plane: a line (an iso line when a coordinate repeats) or a cubic.
QEL_SurfaceCurve_ptr surfaceCurve(FuzzInput& in, QEL_Surface3d_ptr const& s, QEL_2dPoint a, QEL_2dPoint b,
                                  QEL_Interval const& domain)
{
    // The points are passed by value, so moving b here does not reach the caller. build goes on
    // from the b it drew, and the next segment may then start away from the end of this one, which
    // gives append a real gap to judge.
    switch (in.byte() % 4) {
    case 0:
        b[0] = a[0];
        break;
    case 1:
        b[1] = a[1];
        break;
    default:
        break;
    }
    QEL_Curve2d_ptr c;
    if (in.byte() % 3 == 0) {
        ListOfQEL_2dPoint points;
        points.Append(a);
        points.Append(uvPoint(in));
        points.Append(uvPoint(in));
        points.Append(b);
        QEL_NurbsCurve2d_ptr n;
        n.Create(new QEL_NurbsCurve2d());
        // Four control points are the fewest a cubic can have. The clamped ends make it start at a
        // and end at b.
        n->createClampedUniformCurve(3, points, domain);
        c = n;
    } else {
        c.Create(new QEL_NurbsCurve2d(a, b, domain));
    }
    QEL_SurfaceCurve_ptr curve;
    // The curve is given the handle of s, so the segments of a chain normally lie on one shared
    // surface object.
    curve.Create(new QEL_CurveOnSurface3d(c, s, QEL_2dVector::Unset, false));
    return curve;
}

QEL_Strip_ptr strip(FuzzInput& in, QEL_Surface3d_ptr const& s, QEL_Surface3d_ptr const& other, QEL_2dPoint a,
                    QEL_2dPoint b, QEL_Interval const& domain)
{
    QEL_Strip_ptr result;
    // Kinds 0 and 1 lie on the two patches, so neighbours may have different surfaces. Kinds 2 and
    // 3 start from a line at height 0, which in general misses the ends of strips on the patches.
    const unsigned kind = in.byte() % 4;
    if (kind < 2) {
        result.Create(new QEL_SurfaceCurveStrip(surfaceCurve(in, kind == 0 ? s : other, a, b, domain)));
        return result;
    }
    QEL_Curve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(QEL_3dPoint(a[0], a[1], 0), QEL_3dPoint(b[0], b[1], 0), domain));
    // The third component of the cylinder direction is fixed at 1, so the direction can never be
    // the zero vector.
    if (kind == 2)
        result.Create(new QEL_CurveSetStrip(curve));
    else
        result.Create(new QEL_CylinderStrip(curve, QEL_3dVector(grid(in, 0.1), grid(in, 0.1), 1)));
    return result;
}

// Seven byte values in eight give a tight gap tolerance; the rest try any number, including ones
// that make no sense as a tolerance.
double gapOf(FuzzInput& in) { return in.byte() % 8 == 0 ? in.number() : 1e-9; }

// What an edit that is all or nothing must leave when refused.
template <class Chain>
struct Snapshot {
    std::vector<void const*> objects;
    std::vector<QEL_Interval> domains;
    std::vector<bool> flags;
    // Compared by bits, so a NaN gap tolerance that was left alone counts as unchanged.
    double gap;

    explicit Snapshot(Chain const& chain) : gap(chain.getGapTolerance())
    {
        for (std::size_t i = 0; i < chain.getSegmentCount(); ++i) {
            objects.push_back(chain.getSegment(i).DataPtr());
            // A null segment gets a default interval instead of being dereferenced, so a chain
            // with such a segment can still be recorded.
            domains.push_back(chain.getSegment(i).IsValid() ? chain.getSegment(i)->getDomain() : QEL_Interval());
            flags.push_back(flagOf(chain, i));
        }
    }
    // Surface curve chains have no orientation flags. A constant answer lets one snapshot serve
    // both kinds of chain, and overload resolution picks the right version.
    static bool flagOf(QEL_CompositeSurfaceCurve const&, std::size_t) { return false; }
    static bool flagOf(QEL_CompositeStrip const& c, std::size_t i) { return c.getOrientationFlag(i); }
    bool sameAs(Snapshot const& other) const
    {
        // Equal object lists also mean equally many domains, as the constructor adds one of each
        // per segment. The loop below can therefore index both sides.
        if (objects != other.objects || flags != other.flags || !sameBits(gap, other.gap))
            return false;
        for (std::size_t i = 0; i < domains.size(); ++i)
            if (!sameBits(domains[i][0], other.domains[i][0]) || !sameBits(domains[i][1], other.domains[i][1]))
                return false;
        return true;
    }
};

// Segments present, each domain starting where the previous one ends (relative to the size of
// the parameters, which merged neighbours round at).
template <class Chain>
bool consecutive(Chain const& chain, double relative)
{
    // An empty chain is never consecutive. The callers compare with the state before the edit, so
    // only a chain that had this property can be blamed for losing it.
    if (chain.getSegmentCount() == 0)
        return false;
    for (std::size_t i = 0; i < chain.getSegmentCount(); ++i) {
        if (chain.getSegment(i).IsNull())
            return false;
        if (i == 0)
            continue;
        const double a = chain.getSegment(i - 1)->getDomain()[1];
        const double b = chain.getSegment(i)->getDomain()[0];
        // With relative 0 the tolerance is flat. With relative 1 it grows with the parameters:
        // ends near 1000 may differ by about 1001 times the junction tolerance, as rounding grows
        // with the size of the numbers.
        const double scale = 1.0 + relative * std::max(std::fabs(a), std::fabs(b));
        // Written as not less than, so NaN ends count as a gap.
        if (!(std::fabs(a - b) < Chain::JUNCTION_TOLERANCE * scale))
            return false;
    }
    return true;
}

template <class Chain>
void lookUp(Chain const& chain, FuzzInput& in)
{
    // Looks up one parameter from both sides, since at a junction the two sides may belong to
    // different segments. Each answer must be a real index or NO_INDEX, and an invalid chain or a
    // NaN parameter must give NO_INDEX.
    const QEL_Interval d = chain.getDomain();
    const double t = parameterIn(in, d, 8);
    for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
        const std::size_t i = chain.getSegmentIndexForParameter(t, side);
        FUZZ_CHECK(i == Chain::NO_INDEX || i < chain.getSegmentCount());
        if (!chain.isValid() || std::isnan(t))
            FUZZ_CHECK(i == Chain::NO_INDEX);
        // Holds the position and the first derivative, 3 * (1 + 1) = 6 doubles, to match the order
        // 1 passed below.
        double out[6];
        // Without a segment the evaluation must refuse as well. The reverse is not demanded: a
        // segment that was found may still refuse.
        if (i == Chain::NO_INDEX)
            FUZZ_CHECK(!chain.evaluate3d(t, out, 1, side));
    }
    const int c = chain.getContinuityAt(t);
    if (!chain.isValid())
        FUZZ_CHECK(c == QEL_KnotVector::INVALID_CONTINUITY);
    // -1 is the lowest answer allowed, whatever state the chain is in.
    FUZZ_CHECK(chain.getSeamContinuity(in.byte() / 1024.0) >= -1);
}

// Segments one after another from a point in the parameter plane, closed back onto it when
// asked, each made by make(a, b, domain) and appended with the gap drawn.
template <class Chain, class Make, class Gap>
void build(Chain& chain, FuzzInput& in, Make const& make, Gap const& gap)
{
    // Between one and five segments. A closed chain of one segment starts and ends at the same
    // point.
    const std::size_t n = 1 + in.index(5);
    const QEL_2dPoint start = uvPoint(in);
    const bool closed = in.byte() % 2 == 0;
    QEL_2dPoint a = start;
    double t = grid(in, 0.25);
    for (std::size_t i = 0; i < n; ++i) {
        const QEL_2dPoint b = closed && i + 1 == n ? start : uvPoint(in);
        const QEL_Interval domain = domainAt(in, t);
        // The piece, the merge choice and the gap are read in separate steps, the gap last, inside
        // the call.
        const auto piece = make(a, b, domain);
        const bool merge = in.byte() % 4 == 0;
        // The answer is not looked at, so a chain may end up shorter than n or even empty. The
        // edits and queries that follow must cope with that.
        chain.append(piece, merge, false, gap());
        a = b;
        // Takes the end of the drawn domain whether or not the piece was accepted, so the next
        // domain starts exactly there.
        t = domain[1];
    }
}

// The edits the two chains share; whether the edit succeeded, and whether a refusal must
// change nothing.
template <class Chain>
bool sharedEdit(Chain& chain, FuzzInput& in, unsigned which, bool& allOrNothing)
{
    // The arguments are drawn from the domain before the edit. The caller compares with its
    // snapshot only when the edit returns false and allOrNothing is still true, so a new edit that
    // may stop halfway has to clear that flag.
    const QEL_Interval d = chain.getDomain();
    const auto inside = [&] { return parameterIn(in, d, 8); };
    allOrNothing = true;
    switch (which) {
    case 0: {
        // The ends are sorted, so trim is given an increasing or empty interval for ordinary
        // numbers.
        const double a = inside(), b = inside();
        return chain.trim(QEL_Interval(std::min(a, b), std::max(a, b)));
    }
    case 1:
        // End segments sharing what they extend (a surface) may refuse one after the other.
        allOrNothing = false;
        // The start moves back by up to 255/64, just under 4. The end moves only about half the
        // time, so extending at one side alone is tried as well.
        return chain.extend(QEL_Interval(d[0] - in.byte() / 64.0, d[1] + (in.byte() % 2 ? in.byte() / 64.0 : 0.0)));
    case 2:
        // The ends are drawn independently, so the interval may be reversed or empty, and a
        // refusal must then leave the chain alone.
        return chain.setDomain(QEL_Interval(grid(in, 0.25), grid(in, 0.25)));
    case 3:
        return chain.revert();
    case 4: {
        allOrNothing = false;
        // The third component of the vector is 1, which keeps it from being zero whatever the grid
        // gives for the other two.
        const QEL_Transformation3d trafo(QEL_3dPoint(grid(in, 0.125), grid(in, 0.125), 0),
                                         QEL_3dVector(grid(in, 0.1), grid(in, 0.1), 1), in.byte() / 40.0,
                                         in.byte() % 8 == 0 ? -1.0 : 1.0, grid(in, 0.1));
        const bool done = chain.transform(trafo);
        FUZZ_CHECK(chain.getGapTolerance() >= 0.0 || !(Snapshot<Chain>(chain).gap >= 0.0));
        return done;
    }
    case 5: {
        allOrNothing = false;
        QEL_ListOfDouble olds, news;
        return chain.smoothParameterization(in.byte() % 2, in.byte() % 2 ? &olds : nullptr, &news);
    }
    case 6:
        allOrNothing = false;
        return chain.removeArtificialDiscontinuities();
    default:
        allOrNothing = false;
        // The setter gives no verdict. Returning false with allOrNothing cleared makes the caller
        // skip both the success checks and the comparison, which would have nothing to say here.
        chain.setParameterSnapTolerance(in.byte() % 4 == 0 ? in.number() : in.byte() / 65536.0);
        return false;
    }
}

// Builds a chain of curves on s and alternates queries and edits, with a snapshot taken anew in
// each round. Edits may be refused at any point, and the next round simply goes on with the chain
// as it is.
void runSurfaceCurves(FuzzInput& in, QEL_Surface3d_ptr const& s)
{
    QEL_CompositeSurfaceCurve_ptr chain;
    chain.Create(new QEL_CompositeSurfaceCurve());
    build(*chain, in, [&](QEL_2dPoint p, QEL_2dPoint q, QEL_Interval const& domain) {
        return surfaceCurve(in, s, p, q, domain);
    }, [&] { return gapOf(in); });
    const int steps = 1 + in.smallInt(0, 7);
    for (int k = 0; k < steps && !in.empty(); ++k) {
        lookUp(*chain, in);
        checkSurfaceCurveQueries(*chain, parameterIn(in, chain->getDomain(), 8), QEL_LIMIT_FROM_BELOW);
        const Snapshot<QEL_CompositeSurfaceCurve> before(*chain);
        // A refused edit that is not all or nothing may leave segments that no longer meet.
        const bool wasConsecutive = consecutive(*chain, 0.0);
        bool allOrNothing = true;
        bool done = false;
        // 0 to 7 are the edits shared with strips, 8 shifts the seam, 9 reparameterises, and 10
        // and 11 append a curve.
        const unsigned which = in.byte() % 12;
        if (which < 8) {
            done = sharedEdit(*chain, in, which, allOrNothing);
        } else if (which == 8) {
            const QEL_Interval d = chain->getDomain();
            const double u = parameterIn(in, d, 8);
            done = chain->shiftSeam(u, in.byte() % 2, in.byte() / 512.0, in.byte() % 4 ? -1.0 : in.number());
            // A single segment moves its own seam.
            allOrNothing = chain->getSegmentCount() > 1;
        } else if (which == 9) {
            const QEL_Interval d = chain->getDomain();
            QEL_ListOfDouble from, to;
            // Two to four pairs. The old values run evenly from one domain end to the other, and
            // each new one is 0.125 to about 4.11 above the one before, so the lists are mostly
            // acceptable.
            const std::size_t m = 2 + in.index(3);
            for (std::size_t i = 0; i < m; ++i) {
                from.Append(d.getValueAtBarycentricCoordinate(i / double(m - 1)));
                to.Append(i == 0 ? grid(in, 0.25) : to.End() + 0.125 + in.byte() / 64.0);
            }
            // Any old value may be disturbed, the two at the domain ends included, so that
            // refusals are reached too.
            if (in.byte() % 4 == 0)
                from[in.index(m)] += grid(in, 0.01);
            done = chain->reparameterize(from, to);
        } else {
            const bool atStart = in.byte() % 2;
            const QEL_Interval d = chain->getDomain();
            // The parameter point where the chain ends on the chosen side. An empty chain has no
            // such point, so it is not asked and the origin stands in.
            const QEL_2dPoint end = chain->getSegmentCount() ? chain->getSurfaceParameterAt(atStart ? d[0] : d[1])
                                                              : QEL_2dPoint(0, 0);
            const QEL_2dPoint other = uvPoint(in);
            // A fresh patch now and then makes a curve on a different surface object from the rest
            // of the chain.
            const QEL_Surface3d_ptr on = in.byte() % 8 == 0 ? patch(in) : s;
            // Case 10, or a chain whose end has no parameter point, takes a curve from anywhere.
            // Case 11 starts from the chain's end and runs towards it when added at the start,
            // away from it otherwise. Neither domain is matched to the chain, so an accepted
            // append must itself make the domains follow on.
            const QEL_SurfaceCurve_ptr piece = which == 10 || end == QEL_2dPoint::Unset
                                                   ? surfaceCurve(in, on, other, uvPoint(in), domainAt(in, 0))
                                                   : surfaceCurve(in, on, atStart ? other : end, atStart ? end : other,
                                                                  domainAt(in, grid(in, 0.25)));
            done = chain->append(piece, in.byte() % 4 == 0, atStart, gapOf(in));
        }
        // Success must keep consecutive domains consecutive. A refusal is compared only for edits
        // that promise to change nothing; the others may have altered some segments.
        if (done)
            FUZZ_CHECK(consecutive(*chain, 0.0) || !wasConsecutive);
        else if (allOrNothing)
            FUZZ_CHECK(Snapshot<QEL_CompositeSurfaceCurve>(*chain).sameAs(before));
    }
    // The loop looks up before each edit, so this call covers the result of the last one.
    lookUp(*chain, in);
}

void runStrips(FuzzInput& in, QEL_Surface3d_ptr const& s)
{
    // A second patch with its own heights, so strips on the two surfaces generally do not meet in
    // space.
    const QEL_Surface3d_ptr other = patch(in);
    QEL_CompositeStrip_ptr chain;
    chain.Create(new QEL_CompositeStrip(QEL_Strip_ptr()));
    // Half the gaps are a generous 10.0. The ends of strips on different patches, or on lines at
    // height 0, are usually a few units apart at most, so this lets mixed chains grow where 1e-9
    // would reject nearly every neighbour.
    build(*chain, in, [&](QEL_2dPoint p, QEL_2dPoint q, QEL_Interval const& domain) {
        return strip(in, s, other, p, q, domain);
    }, [&] { return in.byte() % 2 ? 10.0 : gapOf(in); });
    const int steps = 1 + in.smallInt(0, 7);
    for (int k = 0; k < steps && !in.empty(); ++k) {
        lookUp(*chain, in);
        const Snapshot<QEL_CompositeStrip> before(*chain);
        // Uses the relative tolerance here and in the check after the edit; the two must match for
        // the comparison to be fair.
        const bool wasConsecutive = consecutive(*chain, 1.0);
        bool allOrNothing = true;
        bool done = false;
        const unsigned which = in.byte() % 12;
        if (which < 8) {
            done = sharedEdit(*chain, in, which, allOrNothing);
        } else if (which == 8) {
            allOrNothing = false;
            done = chain->shiftSeam(parameterIn(in, chain->getDomain(), 8), in.byte() % 2, in.byte() / 512.0,
                                    in.byte() % 4 ? -1.0 : in.number());
        } else if (which == 9) {
            done = chain->createCylinderStrips();
        } else if (which == 10) {
            // This step gives no verdict and may change flags, so it is not compared with the
            // snapshot. The evaluation after it passes a segment index just below the largest
            // std::size_t and ignores the answer; it only has to return.
            allOrNothing = false;
            chain->unifyBaseOrientation();
            QEL_Surface3dPoint p;
            const double u = parameterIn(in, chain->getDomain(), 8);
            (void)chain->evalStripSurfacePointAt(u, p, static_cast<std::size_t>(-2), QEL_LIMIT_FROM_BELOW);
        } else {
            // The new strip begins at a drawn point and its domain at a grid value, neither tied
            // to the chain, so append has to judge the gap and fit the domain itself.
            const QEL_2dPoint b = uvPoint(in);
            done = chain->append(strip(in, s, other, uvPoint(in), b, domainAt(in, grid(in, 0.25))), in.byte() % 4 == 0,
                                 in.byte() % 2, in.byte() % 2 ? 10.0 : gapOf(in));
        }
        // An accepted edit must leave a valid chain, a stricter demand than for the surface
        // curves. After a refusal, a chain that still has segments must be valid as well.
        if (done) {
            FUZZ_CHECK(chain->isValid());
            FUZZ_CHECK(consecutive(*chain, 1.0) || !wasConsecutive);
        } else if (allOrNothing) {
            FUZZ_CHECK(Snapshot<QEL_CompositeStrip>(*chain).sameAs(before));
        }
        // The flags stay in step with the segments whatever the edit answered.
        FUZZ_CHECK(chain->getSegmentCount() == 0 || chain->isValid());
    }
    lookUp(*chain, in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The patch is read before the choice of chain, so both kinds are built on a surface decoded
    // from the same leading bytes.
    const QEL_Surface3d_ptr s = patch(in);
    if (in.byte() % 2)
        runSurfaceCurves(in, s);
    else
        runStrips(in, s);
    return 0;
}
