/*
 * Times evaluating a plane curve whose parameter is itself a function of t, with derivatives,
 * against composing the two parts by hand with the chain rule. Both cases use the same Setup and
 * step t alike through [0, 1], so they do the same mathematical work.
 */
#include "qel/curves/CurveOnCurve2d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace {

// A cubic parameter curve on [0, 1] running over a circular arc (rational quadratic pieces).
struct Setup {
    QEL_Curve1d_ptr g;
    QEL_Curve2d_ptr base;
    QEL_CurveOnCurve2d_ptr curve;

    Setup()
    {
        // On a single cubic span these are Bezier coefficients: g rises from 0.2 to 2.8 and stays
        // between them.
        QEL_ListOfDouble values(4);
        for (double v : {0.2, 0.9, 1.6, 2.8})
            values.Append(v);
        g.Create(new QEL_NurbsCurve1d(QEL_KnotVector(3, QEL_Interval(0, 1)), &values, nullptr));
        auto* arc = new QEL_NurbsCurve2d();
        arc->createArc(QEL_2dPoint(0, 0), 2.0, 0.0, 3.0, false, 1e-9);
        base.Create(arc);
        curve.Create(new QEL_CurveOnCurve2d(g, base));
    }
};

// Depths 2 and 4 through the curve on curve.
void BM_CurveOnCurve2dEvaluate(benchmark::State& state)
{
    const Setup s;
    const size_t n = static_cast<size_t>(state.range(0));
    // Two coordinates for the point and four derivatives; a depth above 4 would not fit.
    double out[10];
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.curve->evaluate2d(t, out, n, QEL_LIMIT_FROM_BELOW));
        benchmark::DoNotOptimize(out);
        t = t < 0.999 ? t + 0.001 : 0.0;
    }
}
BENCHMARK(BM_CurveOnCurve2dEvaluate)->Arg(2)->Arg(4);

// The same by hand: g and the base curve evaluated and composed with the written-out chain rule.
void BM_CurveOnCurve2dEvaluateByHand(benchmark::State& state)
{
    const Setup s;
    const size_t n = static_cast<size_t>(state.range(0));
    double g[5], c[10], out[10];
    double t = 0.0;
    for (auto _ : state) {
        s.g->evaluate1d(t, g, n, QEL_LIMIT_FROM_BELOW);
        // Needs g[0] from the call before. As g increases, the limit from below in t is also the
        // one from below here.
        s.base->evaluate2d(g[0], c, n, QEL_LIMIT_FROM_BELOW);
        for (int j = 0; j < 2; ++j) {
            out[j] = c[j];
            out[2 + j] = c[2 + j] * g[1];
            // Entry 2 * k + j holds derivative k of coordinate j.
            out[4 + j] = c[4 + j] * g[1] * g[1] + c[2 + j] * g[2];
            // At depth 2 the higher entries of g and c are not filled, so they must not be read.
            if (n == 4) {
                out[6 + j] = c[6 + j] * g[1] * g[1] * g[1] + 3 * c[4 + j] * g[1] * g[2] + c[2 + j] * g[3];
                // The factors count the ways to split four differentiations: 6 as 2+1+1, 3 as 2+2
                // and 4 as 3+1.
                out[8 + j] = c[8 + j] * g[1] * g[1] * g[1] * g[1] + 6 * c[6 + j] * g[1] * g[1] * g[2] +
                             c[4 + j] * (3 * g[2] * g[2] + 4 * g[1] * g[3]) + c[2 + j] * g[4];
            }
        }
        benchmark::DoNotOptimize(out);
        t = t < 0.999 ? t + 0.001 : 0.0;
    }
}
BENCHMARK(BM_CurveOnCurve2dEvaluateByHand)->Arg(2)->Arg(4);

} // namespace
