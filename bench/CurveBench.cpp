#include "qel/qel.h"

#include <benchmark/benchmark.h>

#include "support/TestCurves.h"

namespace {

QEL_TestCurve3d helix()
{
    QEL_TestCurve3d c;
    c.setCircle(2.0, 1.0);
    c.setPolynomial({{0.0, 0.0, 0.0}, {0.0, 0.0, 0.5}});
    c.domain = QEL_Interval(0.0, 6.283185307179586);
    return c;
}

// The test curve logs every call; the log is emptied outside the timing.
void clearLog(QEL_TestCurve3d const& c, benchmark::State& state)
{
    state.PauseTiming();
    c.clearLog();
    state.ResumeTiming();
}

} // namespace

// Every query of the system reaches the evaluator through these defaults.
static void BM_Curve3dEvalDeriv1(benchmark::State& state)
{
    const QEL_TestCurve3d c = helix();
    QEL_Curve3d const& curve = c;
    QEL_3dPoint p;
    QEL_3dVector d1;
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.evalDeriv1At(t, p, d1));
        benchmark::DoNotOptimize(d1);
        t = t < 6.0 ? t + 0.001 : 0.0;
        if (c.evaluations.size() > 4096)
            clearLog(c, state);
    }
}
BENCHMARK(BM_Curve3dEvalDeriv1);

static void BM_Curve3dTangent(benchmark::State& state)
{
    const QEL_TestCurve3d c = helix();
    QEL_Curve3d const& curve = c;
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.getTangentAt(t));
        t = t < 6.0 ? t + 0.001 : 0.0;
        if (c.evaluations.size() > 4096)
            clearLog(c, state);
    }
}
BENCHMARK(BM_Curve3dTangent);

// Depths up to 4 use a stack buffer, deeper ones one heap array.
static void BM_Curve3dCurvePoint(benchmark::State& state)
{
    const QEL_TestCurve3d c = helix();
    QEL_Curve3d const& curve = c;
    const std::size_t depth = static_cast<std::size_t>(state.range(0));
    QEL_Curve3dPoint record;
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.evalCurvePointAt(t, record, depth));
        benchmark::ClobberMemory();
        t = t < 6.0 ? t + 0.001 : 0.0;
        if (c.evaluations.size() > 4096)
            clearLog(c, state);
    }
}
BENCHMARK(BM_Curve3dCurvePoint)->Arg(2)->Arg(4)->Arg(6);

// Default settings on a helix turn: sampling and refinement by distance and angle, through the
// public entry into a polyline curve.
static void BM_Curve3dTesselate(benchmark::State& state)
{
    const QEL_TestCurve3d c = helix();
    QEL_Curve3d const& curve = c;
    QEL_CurveTesselationParameter settings;
    settings.maxDistance = state.range(0) == 0 ? 0.01 : 0.0001;
    QEL_PolylineCurve3d polyline;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.tesselate(settings, polyline));
        clearLog(c, state);
    }
    state.counters["vertices"] = static_cast<double>(polyline.getVertexCount());
}
BENCHMARK(BM_Curve3dTesselate)->Arg(0)->Arg(1);
