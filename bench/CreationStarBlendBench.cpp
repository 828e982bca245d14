/*
 * Sets the cost of a complete star blend against the cost of just evaluating its strips. The
 * second benchmark first runs one blend outside the timing, because the fit parameters depend on
 * the degrees of the resulting sectors. It then repeats the evaluations over both halves of each
 * strip, so the gap between the two figures is what the blend spends on everything else.
 */
#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/utils/CreationUtils.h"

#include "RingOfStrips.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The star blend of 5 and 12 strips of depth 2 with curvature continuity along the spokes and at
// the centre, beside the bare cost of the strip evaluations it makes (every half of every strip at
// the fit parameters of its degree).

namespace {

ListOfQEL_Strip_ptr strips(std::size_t n) { return ringOfStrips(n, 2); }

// Both benchmarks go through this call, so the sectors that supply the degrees come from the same
// settings as the timed blend.
bool blend(ListOfQEL_Strip_ptr const& list, ListOfQEL_Surface3d_ptr& result)
{
    const ListOfQEL_Geometry3d_ptr base;
    return QEL_CreationUtils::createStarBlend(list, QEL_3dPoint::Unset, QEL_3dVector::Unset, base, result, 0, 0, false,
                                              false, 2, 2, false, false, 1.0, 1.0);
}

void BM_CreateStarBlend(benchmark::State& state)
{
    const ListOfQEL_Strip_ptr list = strips(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        ListOfQEL_Surface3d_ptr result;
        benchmark::DoNotOptimize(blend(list, result));
    }
}
BENCHMARK(BM_CreateStarBlend)->Arg(5)->Arg(12);

void BM_StarBlendStripEvaluations(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const ListOfQEL_Strip_ptr list = strips(n);
    ListOfQEL_Surface3d_ptr result;
    // The sectors are indexed next, so a failed blend has to end the benchmark here.
    if (!blend(list, result)) {
        state.SkipWithError("blend failed");
        return;
    }
    QEL_ListOfDouble params[2];
    // One parameter list for even and one for odd strips, taken from the first two sectors; strip
    // 4 uses list 0, for example.
    for (std::size_t q = 0; q < 2; ++q) {
        const QEL_NurbsSurface3d_ptr sector(result[q]);
        QEL_ApproxUtils::getDiscretePar(QEL_KnotVector(sector->getDegree(QEL_PARAM_V), QEL_Interval::Unit), params[q],
                                        -1, 2);
    }
    QEL_Surface3dPoint point;
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            const QEL_Interval D = list[i]->getDomain();
            const double m = 0.5 * (D.getMin() + D.getMax());
            for (double end : {D.getMin(), D.getMax()})
                for (std::size_t k = 0; k < params[i % 2].size(); ++k) {
                    const double s = params[i % 2][k];
                    // Runs from the middle of the strip at s = 0 to one of its ends at s = 1. On
                    // the domain [0, 1], s = 0.5 gives 0.25 for the lower half and 0.75 for the
                    // upper.
                    list[i]->evalStripSurfacePointAt((1.0 - s) * m + s * end, point, 2, QEL_LIMIT_FROM_BELOW);
                    benchmark::DoNotOptimize(point);
                }
        }
    }
}
BENCHMARK(BM_StarBlendStripEvaluations)->Arg(5)->Arg(12);

} // namespace
