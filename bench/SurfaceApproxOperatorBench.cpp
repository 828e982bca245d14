/*
 * Measures surface approximation in three ways: the static adaptation that refines the knots
 * itself, a refinement loop written out around one operator, and a single fit onto given knots.
 * The first two take an analytic surface that logs its evaluations, so they report the number of
 * input evaluations beside the time. The log is cleared at the start of each iteration, which
 * makes those counters the figures of the last iteration and not a sum. The fit takes a NURBS
 * surface and reports its deviation.
 */
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceApproxOperator.h"
#include "support/AnalyticSurfaces.h"
#include "support/TestCurves.h"
#include "support/TestSurfaces.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// z = sin(3u) cos(2v) over the unit square: no NURBS form, every evaluation logged.
QEL_Surface3d_ptr wave(qel_test::TestSurface** raw)
{
    // a and b are the derivative orders in u and v. As x = u and y = v, their first derivatives
    // are 1 or 0 and all higher or mixed ones vanish.
    auto* s = new qel_test::TestSurface([](size_t a, size_t b, double u, double v, double* out) {
        out[0] = a == 0 && b == 0 ? u : (a == 1 && b == 0 ? 1.0 : 0.0);
        out[1] = a == 0 && b == 0 ? v : (a == 0 && b == 1 ? 1.0 : 0.0);
        // By the chain rule each u-derivative brings a factor 3 and each v-derivative a factor 2;
        // for a = 1, b = 0 this is 3 cos(3u) cos(2v).
        out[2] = std::pow(3.0, static_cast<double>(a)) * qel_test::sinDerivative(a, 3.0 * u) *
                 std::pow(2.0, static_cast<double>(b)) * qel_test::cosDerivative(b, 2.0 * v);
    });
    *raw = s;
    // The caller must keep the returned pointer for as long as it uses the raw one, which serves
    // only to reach the log.
    return qel_test::adopt<QEL_Surface3d_ptr>(s);
}

// The adaptation from one cubic span per direction to 1e-4, refining by spans.
void BM_SurfaceAdaptKnotVector(benchmark::State& state)
{
    qel_test::TestSurface* raw = nullptr;
    const QEL_Surface3d_ptr input = wave(&raw);
    double deviation = 0.0, evaluations = 0.0, spans = 0.0;
    for (auto _ : state) {
        raw->clearLog();
        // Built anew in each iteration, so every search starts from one span (4 control points
        // less the degree 3), whatever the last call left in the array.
        QEL_KnotVector start[2] = {QEL_KnotVector(3, 4, QEL_Interval::Unit, true),
                                   QEL_KnotVector(3, 4, QEL_Interval::Unit, true)};
        QEL_Surface3d_ptr result;
        QEL_3dPoint onInput, onResult;
        QEL_2dPoint parInput, parResult;
        // The limit of 16 spans and the tolerance 1e-4 are those of refinementLoop, which keeps
        // the two comparable.
        const size_t maxDegree[2] = {3, 3}, maxSpans[2] = {16, 16}, divisions[2] = {0, 0};
        const bool cyclic[2] = {false, false}, limit[2] = {true, true};
        const QEL_ApproxUtils::DiscretisationMethod method[2] = {QEL_ApproxUtils::KeepParameters,
                                                                 QEL_ApproxUtils::KeepParameters};
        const double methodParameter[2] = {0, 0};
        double shift[2] = {0.1, 0.1};
        QEL_ApproxUtils::Weight weights[2] = {QEL_ApproxUtils::Weight(0, 0, 0), QEL_ApproxUtils::Weight(0, 0, 0)};
        QEL_SurfaceApproxOperator::adaptKnotVector(input, start, result, deviation, onInput, onResult, parInput,
                                                   parResult, maxDegree, maxSpans, 5, true, cyclic, limit, method,
                                                   methodParameter, divisions, 0, false, 1e-4, nullptr, shift,
                                                   weights);
        // Written as a negated comparison so that a NaN deviation counts as a failure too.
        if (!(deviation <= 1e-4))
            state.SkipWithError("tolerance not reached");
        evaluations = static_cast<double>(raw->evaluations.size());
        spans = static_cast<double>(QEL_NurbsSurface3d_ptr(result)->getSpanCount(QEL_PARAM_U));
        benchmark::DoNotOptimize(result);
    }
    state.counters["deviation"] = deviation;
    state.counters["evaluations"] = evaluations;
    state.counters["spansU"] = spans;
}
BENCHMARK(BM_SurfaceAdaptKnotVector)->Unit(benchmark::kMillisecond);

// Uniform refinement of both directions run by run until 1e-4, with one operator: its cache of
// input samples kept from run to run (fresh = false) or emptied before every run (fresh = true).
void refinementLoop(benchmark::State& state, bool fresh)
{
    qel_test::TestSurface* raw = nullptr;
    const QEL_Surface3d_ptr input = wave(&raw);
    double evaluations = 0.0, runs = 0.0;
    for (auto _ : state) {
        raw->clearLog();
        QEL_SurfaceApproxOperator op;
        op.setInputSurface(input);
        op.setDeviationEvaluation(true);
        // Declared outside the for loop because it is read afterwards: a break at spans = 5 means
        // that five runs were needed.
        size_t spans = 1;
        for (; spans <= 16; ++spans) {
            // Setting the same surface again is what empties the cache; the knot vectors below
            // change in both variants.
            if (fresh)
                op.setInputSurface(input);
            // One span more per run: 4 control points at first, 5 in the second run, with the
            // degree fixed at 3.
            op.setKnotVector(QEL_PARAM_U, QEL_KnotVector(3, spans + 3, QEL_Interval::Unit, true));
            op.setKnotVector(QEL_PARAM_V, QEL_KnotVector(3, spans + 3, QEL_Interval::Unit, true));
            if (!op.run())
                state.SkipWithError("no result");
            if (op.getResultDeviation(nullptr, nullptr, nullptr, nullptr) <= 1e-4)
                break;
        }
        evaluations = static_cast<double>(raw->evaluations.size());
        runs = static_cast<double>(spans);
    }
    state.counters["evaluations"] = evaluations;
    state.counters["runs"] = runs;
}

void BM_SurfaceRefinementCached(benchmark::State& state) { refinementLoop(state, false); }
BENCHMARK(BM_SurfaceRefinementCached)->Unit(benchmark::kMillisecond);

void BM_SurfaceRefinementCacheEmptied(benchmark::State& state) { refinementLoop(state, true); }
BENCHMARK(BM_SurfaceRefinementCacheEmptied)->Unit(benchmark::kMillisecond);

// A 20 x 20-span bicubic fitted onto 16 x 16 uniform spans (cubic in u, cubic or linear in v),
// deviation measured: the linear fit measures by closest points.
void BM_SurfaceNetFit(benchmark::State& state)
{
    // 20 spans plus the degree 3.
    const size_t n = 23;
    const QEL_KnotVector kv(3, n, QEL_Interval::Unit, true);
    MatrixOfQEL_3dPoint net(n, n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const double x = static_cast<double>(i) / (n - 1), y = static_cast<double>(j) / (n - 1);
            net(i, j) = QEL_3dPoint(x, y, 0.1 * std::sin(9.0 * x) * std::cos(7.0 * y));
        }
    QEL_NurbsSurface3d_ptr bicubic;
    bicubic.Create(new QEL_NurbsSurface3d(kv, kv, &net, nullptr));
    const QEL_Surface3d_ptr input(bicubic);
    const QEL_KnotVector target(3, 19, QEL_Interval::Unit, true);
    // Both choices have 16 spans, 19 - 3 for the cubic and 17 - 1 for the linear one, so only the
    // degree in v differs.
    const QEL_KnotVector targetV = state.range(0) == 1 ? QEL_KnotVector(1, 17, QEL_Interval::Unit, true) : target;
    double deviation = 0.0;
    for (auto _ : state) {
        // A new operator in each iteration keeps samples of an earlier fit from shortening the
        // next one.
        QEL_SurfaceApproxOperator op;
        op.setInputSurface(input);
        op.setKnotVector(QEL_PARAM_U, target);
        op.setKnotVector(QEL_PARAM_V, targetV);
        // Has to come before the run, since the deviation is read from its result.
        op.setDeviationEvaluation(true);
        if (!op.run())
            state.SkipWithError("no result");
        deviation = op.getResultDeviation(nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(deviation);
    }
    state.counters["deviation"] = deviation;
}
BENCHMARK(BM_SurfaceNetFit)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
