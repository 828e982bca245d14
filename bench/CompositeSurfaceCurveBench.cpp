/*
 * Compares the segment lookup of a composite curve with a linear search that is meant to pick the
 * same segment. A derived class supplies the search because it needs the segment list of its base.
 * Both benchmarks query equally built chains with the same 4096 random parameters, prepared before
 * the loop, so the difference between them is the search alone and can be followed over 10, 100
 * and 1000 segments.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CompositeSurfaceCurve.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"

// The segment lookup of a chain of curves on one plane against a plain scan of every junction,
// as the lookup would be written without the bisection; both test the chain's validity first, as
// every lookup must (the chain caches nothing).

namespace {

// Exposes the segment list to the plain scan.
class ScannedChain : public QEL_CompositeSurfaceCurve {
public:
    // Returns the index of the segment that owns t, or NO_INDEX. The side matters only at a
    // junction: with junctions at 1, 2, 3, ..., t = 3 gives segment 2 from below and segment 3
    // from above, while t = 2.5 gives 2 for either side.
    std::size_t plainScan(double t, QEL_LimitSide side) const
    {
        // Has to come first, since the first and last segments are read without a further check.
        if (!isValid())
            return NO_INDEX;
        ListOfQEL_SurfaceCurve_ptr const& s = segments();
        const std::size_t n = s.size();
        const QEL_Interval d = getDomain();
        const double first = s[0]->getParameterSnapTolerance();
        const double last = s[n - 1]->getParameterSnapTolerance();
        // Each end of the domain is widened by the tolerance of its own end segment. The negated
        // form also rejects a NaN parameter, for which both comparisons are false.
        if (!(t >= d[0] - first && t <= d[1] + last))
            return NO_INDEX;
        if (n == 1 || std::fabs(t - d[0]) <= first)
            return 0;
        if (std::fabs(t - d[1]) <= last)
            return n - 1;
        for (std::size_t j = 1; j < n; ++j) {
            const double b = s[j]->getDomain()[0];
            // The two snap tests must precede the plain comparison: a t just short of the junction
            // would otherwise go to the segment on the left even when the limit from above is
            // wanted. Each side uses the tolerance of the segment it returns.
            if (side == QEL_LIMIT_FROM_BELOW && std::fabs(b - t) < s[j - 1]->getParameterSnapTolerance())
                return j - 1;
            if (side == QEL_LIMIT_FROM_ABOVE && std::fabs(b - t) < s[j]->getParameterSnapTolerance())
                return j;
            if (b > t)
                return j - 1;
        }
        return n - 1;
    }
};

struct Chain {
    QEL_CompositeSurfaceCurve_ptr owner;
    // Same object as owner, kept under its derived type to reach plainScan; the smart pointer owns
    // it, so this one must not be deleted.
    ScannedChain* chain = nullptr;
    std::vector<double> t;
};

Chain makeChain(std::size_t n)
{
    const double end = static_cast<double>(n);
    QEL_Surface3d_ptr plane;
    plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(end, 0, 0), QEL_3dPoint(end, 1, 0),
                                        QEL_3dPoint(0, 1, 0), QEL_Interval(0, end), QEL_Interval(0, 1)));
    Chain c;
    c.chain = new ScannedChain();
    c.owner.Create(c.chain);
    for (std::size_t i = 0; i < n; ++i) {
        // Segment i covers [i, i + 1] on the line v = 0.5, so the chain's parameter equals the
        // plane's u.
        const double x = static_cast<double>(i);
        QEL_Curve2d_ptr run;
        run.Create(new QEL_NurbsCurve2d(QEL_2dPoint(x, 0.5), QEL_2dPoint(x + 1, 0.5), QEL_Interval(x, x + 1)));
        QEL_SurfaceCurve_ptr segment;
        segment.Create(new QEL_CurveOnSurface3d(run, plane, QEL_2dVector::Unset, false));
        c.chain->append(segment, false, false, 1e-9);
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> pick(0.0, end);
    for (int k = 0; k < 4096; ++k)
        c.t.push_back(pick(rng));
    return c;
}

void BM_SegmentLookup(benchmark::State& state)
{
    const Chain c = makeChain(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.chain->getSegmentIndexForParameter(c.t[i], QEL_LIMIT_FROM_BELOW));
        // Wraps at the 4096 prepared parameters; the mask works because that number is a power of
        // two.
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SegmentLookup)->ArgName("segments")->Arg(10)->Arg(100)->Arg(1000);

void BM_SegmentPlainScan(benchmark::State& state)
{
    const Chain c = makeChain(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.chain->plainScan(c.t[i], QEL_LIMIT_FROM_BELOW));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SegmentPlainScan)->ArgName("segments")->Arg(10)->Arg(100)->Arg(1000);

} // namespace
