#include "qel/math/3dPoint.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/DuctSurfaceCreator.h"

#include <benchmark/benchmark.h>

#include <cmath>

// A duct through eight wavy cubic rails of 30 spans as one surface of degree 3 across: the
// cross direction fitted on four spans against the
// interpolating C1 construction with double knots at every rail. Counters: control points
// across and the deviation the run reports.

namespace {

ListOfListOfQEL_Curve3d_ptr rails()
{
    ListOfListOfQEL_Curve3d_ptr out;
    for (int r = 0; r < 8; ++r) {
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, 33, QEL_Interval(0.0, 1.0), true), false));
        for (std::size_t i = 0; i < 33; ++i) {
            const double x = static_cast<double>(i) / 32.0;
            c->setControlPoint(i, QEL_3dPoint(10.0 * x, static_cast<double>(r) + 0.1 * r * r,
                                              0.2 * std::sin(7.0 * x + r)));
        }
        ListOfQEL_Curve3d_ptr chain;
        chain.Append(QEL_Curve3d_ptr(c));
        out.Append(chain);
    }
    return out;
}

void runDuct(benchmark::State& state, bool fitted)
{
    QEL_DuctSurfaceCreator duct;
    duct.setDeviationTolerance(1e-4);
    duct.setLimitNSegments(200);
    duct.setSingleSurface(true);
    duct.setParameterization(0, 3, 0, fitted ? 4 : 0);
    duct.setInputCurves(rails(), static_cast<std::size_t>(-2));
    std::size_t across = 0;
    for (auto _ : state) {
        duct.run();
        ListOfQEL_Surface3d_ptr result = duct.getResult();
        across = result.size() == 1 ? QEL_NurbsSurface3d_ptr(result[0])->getControlPointCount(QEL_PARAM_V) : 0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["across"] = static_cast<double>(across);
    state.counters["deviation"] = duct.getMaxDeviation(nullptr, nullptr);
}

void BM_DuctFittedCrossDirection(benchmark::State& state) { runDuct(state, true); }
BENCHMARK(BM_DuctFittedCrossDirection)->Unit(benchmark::kMillisecond);

void BM_DuctInterpolatingC1(benchmark::State& state) { runDuct(state, false); }
BENCHMARK(BM_DuctInterpolatingC1)->Unit(benchmark::kMillisecond);

} // namespace
