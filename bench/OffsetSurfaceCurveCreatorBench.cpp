/*
 * Times the offsetting of a curve on a surface as a whole, then two parts of that work alone: the
 * search for split parameters and the plain evaluation of the exact offset. The cases share one
 * winding curve, one waving surface and one distance, so their times can be compared. CuspSetup
 * prepares the curve, its exact offset and the sample parameters before timing starts, and the two
 * partial cases walk the same samples.
 */
#include "qel/foundation/PointNets.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/OffsetSurfaceCurveCreator.h"
#include "qel/operators/detail/OffsetCurveChains.h"
#include "qel/operators/detail/SurfaceOffsetCusps.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/OffsetSurfaceCurve.h"
#include "qel/utils/ConstructionUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Used for the operator's run, for the exact offset and, scaled, for the search tolerance, so that
// they describe the same offset.
constexpr double kOffset = 0.02;

// A gently waving bicubic of 20 x 20 spans over the unit square.
QEL_Surface3d_ptr bicubic()
{
    // A cubic needs three control points more than it has spans: 20 + 3.
    const std::size_t n = 23;
    MatrixOfQEL_3dPoint net(n, n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const double x = static_cast<double>(i) / (n - 1), y = static_cast<double>(j) / (n - 1);
            net(i, j) = QEL_3dPoint(x, y, 0.05 * std::sin(6 * x) * std::cos(5 * y));
        }
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, n, QEL_Interval::Unit, true),
                                    QEL_KnotVector(3, n, QEL_Interval::Unit, true), &net, nullptr));
    return s;
}

// A clamped cubic of 100 spans winding across the domain, tight enough for cusps at the offset.
QEL_SurfaceCurve_ptr winding(QEL_Surface3d_ptr const& surface)
{
    ListOfQEL_2dPoint points;
    // Again spans plus three: 103 control points for 100 cubic spans, with t running from 0 to
    // 102/102 = 1.
    for (std::size_t i = 0; i < 103; ++i) {
        const double t = static_cast<double>(i) / 102;
        // u goes from 0.1 to 0.9 and v swings between 0.35 and 0.65 in about 6.4 waves, so the
        // control points, and with them the curve, keep clear of the surface's border.
        points.Append(QEL_2dPoint(0.1 + 0.8 * t, 0.5 + 0.15 * std::sin(40 * t)));
    }
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d());
    c->createClampedUniformCurve(3, points, QEL_Interval::Unit);
    QEL_SurfaceCurve_ptr curve;
    curve.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(c), surface, false, false));
    return curve;
}

// The whole approximating road.
void BM_OffsetSurfaceCurveNonTrivial(benchmark::State& state)
{
    const QEL_SurfaceCurve_ptr curve = winding(bicubic());
    std::size_t results = 0;
    for (auto _ : state) {
        QEL_OffsetSurfaceCurveCreator creator;
        creator.setSurfaceCurve(curve);
        creator.setOffset(kOffset);
        if (!creator.run())
            state.SkipWithError("no offset");
        results = creator.getResultCount();
        benchmark::DoNotOptimize(creator.getResult(0));
    }
    state.counters["results"] = static_cast<double>(results);
}
BENCHMARK(BM_OffsetSurfaceCurveNonTrivial)->Unit(benchmark::kMillisecond);

// The curve's initialiser runs before the constructor body, which derives both the exact offset
// and the samples from it.
struct CuspSetup {
    QEL_SurfaceCurve_ptr curve = winding(bicubic());
    QEL_SurfaceCurve_ptr exact;
    std::vector<double> samples;
    CuspSetup()
    {
        exact.Create(new QEL_OffsetSurfaceCurve(curve, kOffset, false));
        QEL_ListOfDouble sampled;
        // The parameters are sampled on the base curve and later used on the exact offset too,
        // which works because the two share their parameter.
        QEL_ConstructionUtils::getDiscretePar(QEL_Curve3d_ptr(curve), sampled, nullptr, 100, 3, 0);
        samples.assign(sampled.Vector().begin(), sampled.Vector().end());
    }
};

// Its cusp search: the split parameters of the road's samples.
void BM_OffsetSurfaceCurveCuspSearch(benchmark::State& state)
{
    const CuspSetup setup;
    // Declared after setup, so the curves it was given are destroyed later than it is.
    const qel_detail::SurfaceOffsetCusps cusp(*setup.curve, *setup.exact);
    const QEL_ListOfDouble none;
    std::size_t splits = 0;
    for (auto _ : state) {
        QEL_ListOfDouble found;
        // The first tolerance scales with the distance: 0.02 * 1e-5 = 2e-7. The same empty list
        // serves for both optional-looking list arguments.
        if (!qel_detail::offsetchain::findSplits(cusp, setup.samples, none, none, kOffset * 1e-5, 1e-12, found))
            state.SkipWithError("no splits");
        splits = found.size();
        benchmark::DoNotOptimize(found.size());
    }
    state.counters["splits"] = static_cast<double>(splits);
}
BENCHMARK(BM_OffsetSurfaceCurveCuspSearch)->Unit(benchmark::kMicrosecond);

// Its floor: the bare exact-offset evaluations at the same samples.
void BM_OffsetSurfaceCurveBareExactOffset(benchmark::State& state)
{
    const CuspSetup setup;
    for (auto _ : state) {
        // Summing one coordinate makes every evaluation count towards a value that is used, so
        // none can be optimised away.
        double sum = 0;
        for (double u : setup.samples) {
            QEL_3dPoint q;
            setup.exact->evalPointAt(u, q, QEL_LIMIT_FROM_BELOW);
            sum += q.x;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OffsetSurfaceCurveBareExactOffset)->Unit(benchmark::kMicrosecond);

} // namespace
