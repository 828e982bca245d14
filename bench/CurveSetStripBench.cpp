/*
 * Compares a border strip of a surface, and a curve running on that strip, with the same work done
 * directly. One pair of benchmarks takes border partials through the strip and from the patch; the
 * other evaluates the curve on the strip and the written-out chain rule over strip and parameter
 * map. The functions at the top supply the same surface, map and parameters to both sides of a
 * pair, so the times can be set against each other.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/TestCurves.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnStrip.h"
#include "qel/surfacecurves/CurveSetStrip.h"

namespace {
using qel_test::adopt;
constexpr std::size_t SAMPLES = 1024;

// Equally spaced knots on [0, 1], with multiplicity degree at both ends and 1 inside. Degree 3
// with 10 spans has 11 distinct values and 3 + 9 + 3 = 15 knots counted with multiplicity.
QEL_KnotVector uniform(std::size_t degree, std::size_t spans)
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    for (std::size_t i = 0; i <= spans; ++i) {
        values.Append(static_cast<double>(i) / static_cast<double>(spans));
        mult.Append(i == 0 || i == spans ? degree : 1);
    }
    return QEL_KnotVector(degree, values, mult);
}

// A bicubic surface of 10 x 10 spans.
QEL_NurbsSurface3d_ptr makeSurface()
{
    const QEL_KnotVector k = uniform(3, 10);
    // Taken from the knot vector so that the net fits it when degree or span count change.
    const std::size_t n = k.getControlPointCount();
    MatrixOfQEL_3dPoint net(n, n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const double x = static_cast<double>(i), y = static_cast<double>(j);
            net(i, j) = QEL_3dPoint(x, y, 0.3 * std::sin(0.7 * x + 0.4 * y));
        }
    return adopt<QEL_NurbsSurface3d_ptr>(new QEL_NurbsSurface3d(k, k, &net, nullptr));
}

std::vector<double> parameters(double a, double b)
{
    // The fixed seed gives the same sequence on each call with the same bounds, so paired
    // benchmarks visit the same parameters in the same order.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(a, b);
    std::vector<double> t(SAMPLES);
    for (double& x : t)
        x = u(rng);
    return t;
}

// The border strip's surface points at depth 4 along the v-minimal side.
void BM_CurveSetStripBorderPoint(benchmark::State& state)
{
    const QEL_CurveSetStrip_ptr strip = adopt<QEL_CurveSetStrip_ptr>(
        new QEL_CurveSetStrip(QEL_SIDE_V_MIN, QEL_Surface3d_ptr(makeSurface())));
    const std::vector<double> t = parameters(0.0, 1.0);
    QEL_Surface3dPoint p;
    for (auto _ : state)
        for (double x : t) {
            strip->evalSurfacePointAt(x, p, 4, QEL_LIMIT_FROM_BELOW);
            benchmark::DoNotOptimize(p);
        }
    // Each iteration covers all samples, so the reported rate is per evaluated point.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * SAMPLES));
}
BENCHMARK(BM_CurveSetStripBorderPoint);

// The same partials from the patch itself.
void BM_BorderPatchCrossPartials(benchmark::State& state)
{
    const QEL_NurbsSurface3d_ptr s = makeSurface();
    const std::vector<double> t = parameters(0.0, 1.0);
    // Orders 0 to 4 have 1 + 2 + 3 + 4 + 5 = 15 partials of three numbers.
    double buffer[3 * 15];
    for (auto _ : state)
        for (double x : t) {
            // v = 0 is the lower end of the domain, so the limit in v is taken from above, from
            // inside the patch.
            s->evaluate3d(x, 0.0, buffer, 4, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE);
            benchmark::DoNotOptimize(buffer);
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * SAMPLES));
}
BENCHMARK(BM_BorderPatchCrossPartials);

// With control values 0, 0.3 and 1 the map is g(t) = 0.6 t + 0.4 t^2, for example g(0.5) = 0.4. It
// increases from 0 to 1, so mapped parameters stay in the strip's domain.
QEL_Curve1d_ptr quadraticMap()
{
    QEL_ListOfDouble control;
    for (double v : {0.0, 0.3, 1.0})
        control.Append(v);
    return adopt<QEL_Curve1d_ptr>(new QEL_NurbsCurve1d(QEL_KnotVector(2, QEL_Interval(0, 1)), &control, nullptr));
}

// The curve on strip at depth 4 through a quadratic parameter map.
void BM_CurveOnStripEvaluate(benchmark::State& state)
{
    const QEL_Strip_ptr strip = adopt<QEL_Strip_ptr>(
        new QEL_CurveSetStrip(QEL_SIDE_V_MIN, QEL_Surface3d_ptr(makeSurface())));
    const QEL_CurveOnStrip_ptr curve = adopt<QEL_CurveOnStrip_ptr>(new QEL_CurveOnStrip(quadraticMap(), strip));
    const std::vector<double> t = parameters(0.0, 1.0);
    double out[15];
    for (auto _ : state)
        for (double x : t) {
            curve->evaluate3d(x, out, 4, QEL_LIMIT_FROM_BELOW);
            benchmark::DoNotOptimize(out);
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * SAMPLES));
}
BENCHMARK(BM_CurveOnStripEvaluate);

// The strip's evaluation at g(t) with the chain rule to order 4 written out.
void BM_StripEvaluateChainRuleWrittenOut(benchmark::State& state)
{
    const QEL_Strip_ptr strip = adopt<QEL_Strip_ptr>(
        new QEL_CurveSetStrip(QEL_SIDE_V_MIN, QEL_Surface3d_ptr(makeSurface())));
    const QEL_Curve1d_ptr g = quadraticMap();
    const std::vector<double> t = parameters(0.0, 1.0);
    double gv[5], X[15], out[15];
    for (auto _ : state)
        for (double x : t) {
            g->evaluate1d(x, gv, 4, QEL_LIMIT_FROM_BELOW);
            // The strip is evaluated at the mapped parameter gv[0], not at x, so the map has to be
            // evaluated first.
            strip->evaluate3d(gv[0], X, 4, QEL_LIMIT_FROM_BELOW);
            const double g1 = gv[1], g2 = gv[2], g3 = gv[3], g4 = gv[4];
            for (int c = 0; c < 3; ++c) {
                const double x1 = X[3 + c], x2 = X[6 + c], x3 = X[9 + c], x4 = X[12 + c];
                out[c] = X[c];
                out[3 + c] = g1 * x1;
                out[6 + c] = g1 * g1 * x2 + g2 * x1;
                out[9 + c] = g1 * g1 * g1 * x3 + 3 * g1 * g2 * x2 + g3 * x1;
                // The factors 6, 3 and 4 count the groupings of four differentiations into a pair
                // and two singles, two pairs, and a triple with a single. For the quadratic map g3
                // and g4 are zero, yet their terms are still computed, as for a general map.
                out[12 + c] = g1 * g1 * g1 * g1 * x4 + 6 * g1 * g1 * g2 * x3 + (3 * g2 * g2 + 4 * g1 * g3) * x2 + g4 * x1;
            }
            benchmark::DoNotOptimize(out);
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * SAMPLES));
}
BENCHMARK(BM_StripEvaluateChainRuleWrittenOut);

} // namespace
