/*
 * Times a polyline curve's evaluation at random parameters against a linear scan that computes the
 * same position and derivative, and times the clean-up of a long chain. The two evaluation cases
 * build their curve and parameters from fixed seeds, so they do the same queries on the same data.
 * Each hands its evaluation as a lambda to runWithoutAllocation.
 */
#include "qel/curves/PolylineCurve3d.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "EvaluationLoop.h"

namespace {

// A helix-like chain of n vertices over slightly uneven parameters.
QEL_PolylineCurve3d chain(std::size_t n)
{
    // The fixed seed gives the same vertices and parameters on every call, which the comparison of
    // the two evaluations needs.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> step(0.5, 1.5);
    ListOfQEL_3dPoint points(n);
    QEL_ListOfDouble parameters(n);
    double t = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 0.01 * static_cast<double>(i);
        points.Append(QEL_3dPoint(std::cos(a), std::sin(a), 0.001 * static_cast<double>(i)));
        // Appended before the step is added, so the first parameter is 0. Steps of at least 0.5
        // keep the list strictly increasing and the segment lengths used as divisors in linearScan
        // above zero.
        parameters.Append(t);
        t += step(random);
    }
    return QEL_PolylineCurve3d(points, parameters);
}

// Draws 4096 parameters inside the domain in random order, so that successive queries land on
// unrelated segments.
std::vector<double> randomParameters(QEL_Interval const& domain)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> inside(domain.getMin(), domain.getMax());
    std::vector<double> t(4096);
    for (double& x : t)
        x = inside(random);
    return t;
}

// What evaluation did before the bisection: the first vertex within the snap tolerance and the
// segment found by scanning the parameters from the start.
bool linearScan(QEL_PolylineCurve3d const& c, double t, double* out)
{
    const std::size_t n = c.getVertexCount();
    const double tol = c.getParameterSnapTolerance();
    // n means that no vertex lies within the tolerance.
    std::size_t k = n;
    for (std::size_t i = 0; i < n; ++i)
        if (std::fabs(t - c.getParameter(i)) <= tol) {
            k = i;
            break;
        }
    if (k < n)
        t = c.getParameter(k);
    // s is the end vertex of the segment. With parameters 0, 1, 2, 3 and t = 1 the scan stops at s
    // = 2, so a hit on an inner vertex takes the segment after it. The bound s + 1 < n stops at
    // the last vertex, so the end of the domain falls into the last segment.
    std::size_t s = 1;
    while (s + 1 < n && !(c.getParameter(s) > t))
        ++s;
    QEL_3dPoint a, b;
    c.getVertex(s - 1, a);
    c.getVertex(s, b);
    const double ta = c.getParameter(s - 1), tb = c.getParameter(s);
    const double w = (t - ta) / (tb - ta);
    for (int i = 0; i < 3; ++i) {
        // out holds the position in 0 to 2 and the first derivative in 3 to 5; the derivative is
        // constant along a segment.
        out[i] = (1.0 - w) * a[i] + w * b[i];
        out[3 + i] = (b[i] - a[i]) / (tb - ta);
    }
    return true;
}

using bench_support::runWithoutAllocation;


} // namespace

// Position and first derivative at random parameters: bisection over the parameters.
static void BM_PolylineCurve3dEvaluate(benchmark::State& state)
{
    const QEL_PolylineCurve3d c = chain(static_cast<std::size_t>(state.range(0)));
    const std::vector<double> t = randomParameters(c.getDomain());
    double out[6];
    runWithoutAllocation(state, t, [&](double x) {
        benchmark::DoNotOptimize(c.evaluate3d(x, out, 1, QEL_LIMIT_FROM_BELOW));
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_PolylineCurve3dEvaluate)->Arg(1000)->Arg(100000);

// The same through a linear scan, for comparison.
static void BM_PolylineCurve3dEvaluateLinearScan(benchmark::State& state)
{
    const QEL_PolylineCurve3d c = chain(static_cast<std::size_t>(state.range(0)));
    const std::vector<double> t = randomParameters(c.getDomain());
    double out[6];
    runWithoutAllocation(state, t, [&](double x) {
        benchmark::DoNotOptimize(linearScan(c, x, out));
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_PolylineCurve3dEvaluateLinearScan)->Arg(1000)->Arg(100000);

// Clean-up of a long chain with a duplicate and a spike every few vertices.
static void BM_PolylineCurve3dCleanUp(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    ListOfQEL_3dPoint points(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Integer division puts the vertices in groups of three: i = 3, 4, 5 give (1, 0.1), (1, 0)
        // and (1.5, 0.2).
        const double x = static_cast<double>(i / 3);
        points.Append(i % 3 == 2 ? QEL_3dPoint(x + 0.5, 0.2, 0.0) : QEL_3dPoint(x, i % 3 == 1 ? 0.0 : 0.1, 0.0));
    }
    const QEL_PolylineCurve3d original(points);
    for (auto _ : state) {
        state.PauseTiming();
        // The clean-up works on the curve itself, so each iteration needs an untouched copy; the
        // copying is kept out of the time.
        QEL_PolylineCurve3d c(original);
        state.ResumeTiming();
        benchmark::DoNotOptimize(c.cleanUp(0.01));
    }
}
BENCHMARK(BM_PolylineCurve3dCleanUp)->Arg(100000);
