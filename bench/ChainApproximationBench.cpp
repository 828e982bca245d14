/*
 * Times a joint fit of eight rails against eight separate fits to the same tolerance. Both
 * benchmarks take their input from one helper before the timed loop, so building the rails is not
 * measured. The joint run produces a single knot vector shared by all rails, while the other run
 * ends with one vector per rail and adds up their spans. The two span counters therefore measure
 * different things: one is the size of a common vector, the other a total over eight.
 */
#include "qel/math/3dPoint.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/detail/ChainApproximation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>

// The simultaneous fit of the duct creator: eight wavy cubic rails of 30 spans each, fitted from
// one span on one common knot vector refined until every rail is within 1e-4, against each rail
// refined alone by the curve approximation's own adaptation. Counters: fits of the simultaneous
// run, spans of the final knot vectors and the largest deviation.

namespace {

constexpr double TOL = 1e-4;

ListOfQEL_Curve3d_ptr rails()
{
    ListOfQEL_Curve3d_ptr out;
    // A cubic with 33 control points has 33 - 3 = 30 spans. The phase r shifts the sine from rail
    // to rail, so the rails bend at different places and a common knot vector has to serve all of
    // them.
    for (int r = 0; r < 8; ++r) {
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, 33, QEL_Interval(0.0, 1.0), true), false));
        for (std::size_t i = 0; i < 33; ++i) {
            const double x = static_cast<double>(i) / 32.0;
            c->setControlPoint(i, QEL_3dPoint(10.0 * x, static_cast<double>(r), 0.2 * std::sin(7.0 * x + r)));
        }
        out.Append(QEL_Curve3d_ptr(c));
    }
    return out;
}

void BM_ChainApproxSimultaneous(benchmark::State& state)
{
    const ListOfQEL_Curve3d_ptr chains = rails();
    qel_detail::ChainApproxOptions options(true);
    options.deviationTolerance = TOL;
    options.ignoreInputKnots = true;
    options.limitNSegments = 200;
    qel_detail::ChainFitInput in;
    // The input holds only a pointer, so options must outlive every use of in.
    in.options = &options;
    in.chains = chains;
    std::size_t fits = 0;
    std::size_t spans = 0;
    double deviation = 0.0;
    for (auto _ : state) {
        qel_detail::ChainFitOutput out;
        QEL_KnotVector knots;
        bool closed = false;
        ListOfQEL_Curve3d_ptr curves;
        qel_detail::approxChainsSimultaneously(in, out, knots, closed, curves);
        // These are overwritten in each iteration, so the counters show the last fit and do not
        // grow with the iteration count.
        fits = out.fits;
        spans = knots.getSpanCount();
        deviation = out.maxDeviation[0];
        benchmark::DoNotOptimize(curves);
    }
    state.counters["fits"] = static_cast<double>(fits);
    state.counters["spans"] = static_cast<double>(spans);
    state.counters["deviation"] = deviation;
}
BENCHMARK(BM_ChainApproxSimultaneous)->Unit(benchmark::kMillisecond);

void BM_ChainApproxEachAlone(benchmark::State& state)
{
    const ListOfQEL_Curve3d_ptr chains = rails();
    std::size_t spans = 0;
    for (auto _ : state) {
        // Restarted per iteration so that the counter is the total over the rails of one pass.
        spans = 0;
        for (std::size_t i = 0; i < chains.size(); ++i) {
            // The adaptation refines this vector in place, so each rail needs a new one with a
            // single span; otherwise it would start from the knots of the rail before.
            QEL_KnotVector knots(3, QEL_Interval(0.0, 1.0));
            QEL_Curve3d_ptr result;
            double deviation = 0.0;
            QEL_3dPoint onCurve;
            QEL_3dPoint onResult;
            double parCurve = 0.0;
            double parResult = 0.0;
            double shift = 0.001;
            QEL_ApproxUtils::Weight weights(0.02, 0.02, 0.0);
            QEL_Curve3dApproxOperator::adaptKnotVector(chains[i], knots, result, deviation, onCurve, onResult, parCurve,
                                                       parResult, 3, 200, 3, false, false, false,
                                                       QEL_ApproxUtils::KeepParameters, 0.0, 0, 0, false, TOL, 0.0,
                                                       shift, weights);
            spans += knots.getSpanCount();
            benchmark::DoNotOptimize(result);
        }
    }
    state.counters["spans"] = static_cast<double>(spans);
}
BENCHMARK(BM_ChainApproxEachAlone)->Unit(benchmark::kMillisecond);

} // namespace
