/*
 * Times filling a curve point and the quantities derived from it: curvature, normal, torsion,
 * their derivatives, composition and averaging. Apart from the filling benchmark, the inputs come
 * from helixPoint and are built before the timed loop, so only the queries are measured.
 */
#include "qel/qel.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Curve points are filled and queried at every evaluation of the curve interfaces.

namespace {
// Point and four exact derivatives of the helix (cos t, sin t, t / 2), three numbers each. Its
// curvature is 1 / (1 + 0.25) = 0.8 and its torsion 0.5 / 1.25 = 0.4 at every t, which gives the
// queries known values.
QEL_Curve3dPoint helixPoint(double t)
{
    const double c = std::cos(t), s = std::sin(t);
    const double data[15] = {c, s, 0.5 * t, -s, c, 0.5, -c, -s, 0, s, -c, 0, c, s, 0};
    return QEL_Curve3dPoint(4, data, QEL_LIMIT_FROM_ABOVE);
}
} // namespace

static void BM_Curve3dPointSetData(benchmark::State& state)
{
    const double data[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    QEL_Curve3dPoint p;
    for (auto _ : state) {
        p.setData(4, data, QEL_LIMIT_FROM_ABOVE);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_Curve3dPointSetData);

static void BM_Curve3dPointFrenet(benchmark::State& state)
{
    const QEL_Curve3dPoint p = helixPoint(0.3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.getCurvature());
        benchmark::DoNotOptimize(p.getPrincipalNormal());
        benchmark::DoNotOptimize(p.getTorsion());
    }
}
BENCHMARK(BM_Curve3dPointFrenet);

static void BM_Curve3dPointCurvatureDerivatives(benchmark::State& state)
{
    const QEL_Curve3dPoint p = helixPoint(0.3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.getCurvatureDerivative(2));
        benchmark::DoNotOptimize(p.getPrincipalNormalDerivative(2));
        benchmark::DoNotOptimize(p.getTorsionDerivative(1));
    }
}
BENCHMARK(BM_Curve3dPointCurvatureDerivatives);

static void BM_Curve3dPointImageAndCompose(benchmark::State& state)
{
    const QEL_Curve3dPoint a = helixPoint(0.3);
    QEL_Curve3dPoint b = helixPoint(0.3);
    // Changes b alone, so the two points composed below are no longer equal.
    b.applyTrafo(1.5, 0.25, -0.5, 0.125);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.getCurvePoint(b));
}
BENCHMARK(BM_Curve3dPointImageAndCompose);

static void BM_Curve3dPointAverage(benchmark::State& state)
{
    const QEL_Curve3dPoint a = helixPoint(0.3);
    const QEL_Curve3dPoint b = helixPoint(0.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(getAverageCurvePoint(a, b, 0.5, 0));
}
BENCHMARK(BM_Curve3dPointAverage);
