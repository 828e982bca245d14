#include "qel/fitting/ApproxUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Points of a smooth surface at count parameters spread over the unit square by a fixed
// sequence (the fractional parts of multiples of two irrational steps).
void scatteredData(size_t count, ListOfQEL_3dPoint& points, ListOfQEL_2dPoint& params)
{
    for (size_t k = 0; k < count; ++k) {
        double integral = 0.0;
        const double u = std::modf(0.5 + 0.7548776662466927 * double(k), &integral);
        const double v = std::modf(0.5 + 0.5698402909980532 * double(k), &integral);
        params.Append(QEL_2dPoint(u, v));
        points.Append(QEL_3dPoint(u, v, 0.3 * std::sin(3.0 * u) * std::cos(2.0 * v)));
    }
}

void runScatteredFit(benchmark::State& state, const QEL_KnotVector& knots, bool separate)
{
    ListOfQEL_3dPoint points;
    ListOfQEL_2dPoint params;
    scatteredData(5000, points, params);
    const QEL_ListOfSizeType fixed;
    const ListOfQEL_3dVector none;
    const ListOfQEL_2dPoint noParams;
    const QEL_ApproxUtils::Weight weight;
    MatrixOfQEL_3dPoint net;
    for (auto _ : state) {
        const bool ok =
            separate ? QEL_ApproxUtils::evalDeBoorNetSeparate(points, params, fixed, nullptr, none, noParams, none,
                                                              noParams, none, noParams, none, noParams, none, noParams,
                                                              knots, knots, -1, -1, nullptr, net, weight, weight, false)
                     : QEL_ApproxUtils::evalDeBoorNet(points, params, fixed, nullptr, none, noParams, none, noParams,
                                                      none, noParams, none, noParams, none, noParams, knots, knots, -1,
                                                      -1, nullptr, net, weight, weight, false);
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("fit failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points.size()));
}

// 5,000 scattered points onto a 20 x 20 bicubic net: one system of 400 unknowns.
void BM_ScatteredNetFit20x20(benchmark::State& state)
{
    runScatteredFit(state, QEL_KnotVector(3, 20, QEL_Interval(0, 1), true), false);
}
BENCHMARK(BM_ScatteredNetFit20x20);

// The same data onto a 21 x 21 net with a C0 break in each direction: four patch systems.
void BM_ScatteredNetFitSeparate2x2(benchmark::State& state)
{
    QEL_KnotVector knots(3, 18, QEL_Interval(0, 1), true);
    knots.setKnotValueMultiplicity(0.5, 3);
    runScatteredFit(state, knots, true);
}
BENCHMARK(BM_ScatteredNetFitSeparate2x2);

}  // namespace
