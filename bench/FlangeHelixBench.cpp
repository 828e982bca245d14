/*
 * Times the flange and helix surface creators, each against a reference that does only its core
 * work. The flange is built on a strip over a wavy curve, and its reference just evaluates that
 * strip at sample parameters. The helix creator is set against the approximation operator,
 * configured by hand with the same profile, slope and angle range. Creators and operators are
 * constructed inside the timed loops, so their setup is part of the measured time.
 */
#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/FlangeSurfaceCreator.h"
#include "qel/operators/HelixSurfaceCreator.h"
#include "qel/operators/SurfaceApproxOperator.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfaces/HelixSurface.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A wavy planar cubic of the given span count over [0, spans].
QEL_Curve3d_ptr wavyCurve(size_t spans)
{
    // A cubic with n spans has n + 3 control points, here 203 for 200 spans, and each span has
    // length 1 in the parameter.
    const QEL_KnotVector kv(3, spans + 3, QEL_Interval(0.0, static_cast<double>(spans)), true);
    ListOfQEL_3dPoint pts;
    for (size_t i = 0; i < spans + 3; ++i)
        pts.Append(QEL_3dPoint(static_cast<double>(i), std::sin(0.7 * static_cast<double>(i)), 0.0));
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(kv, &pts, nullptr));
    return c;
}

ListOfQEL_Strip_ptr wavyStrips()
{
    ListOfQEL_Strip_ptr strips;
    QEL_Strip_ptr s;
    s.Create(new QEL_CurveSetStrip(wavyCurve(200)));
    strips.Append(s);
    return strips;
}

void BM_FlangeOn200Spans(benchmark::State& state)
{
    const ListOfQEL_Strip_ptr strips = wavyStrips();
    for (auto _ : state) {
        // A new creator each time, so nothing kept from an earlier run can shorten this one; the
        // strips are shared.
        QEL_FlangeSurfaceCreator f;
        f.setInputStrips(strips);
        if (!f.run())
            state.SkipWithError("no flange");
    }
}
BENCHMARK(BM_FlangeOn200Spans)->Unit(benchmark::kMillisecond);

// The strip evaluations the flange needs at its edge samples, bare.
void BM_FlangeStripEvaluations(benchmark::State& state)
{
    const ListOfQEL_Strip_ptr strips = wavyStrips();
    QEL_ListOfDouble params;
    // The samples follow the strip's own fit knots, so their number grows with the spans of the
    // curve.
    QEL_ApproxUtils::getDiscretePar(strips[0]->getFitKnotVector(), params, -1, 2);
    for (auto _ : state) {
        double sum = 0.0;
        for (size_t k = 0; k < params.size(); ++k) {
            // One coordinate of each result goes into the sum, which keeps both evaluations from
            // being optimized away.
            sum += strips[0]->getPointAt(params[k]).x;
            sum += strips[0]->getTangentAt(params[k]).y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["samples"] = static_cast<double>(params.size());
}
BENCHMARK(BM_FlangeStripEvaluations)->Unit(benchmark::kMillisecond);

QEL_Curve3d_ptr helixProfile()
{
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 0.5), QEL_Interval(0.0, 1.0)));
    return c;
}

void BM_HelixCreatorRun(benchmark::State& state)
{
    for (auto _ : state) {
        QEL_HelixSurfaceCreator h;
        h.setCurve(helixProfile());
        h.setHelixSlope(0.3);
        // 3 pi is 540 degrees, one and a half turns.
        h.setAngleRange(QEL_Interval(0.0, 3.0 * M_PI));
        if (!h.run())
            state.SkipWithError("no helix surface");
    }
}
BENCHMARK(BM_HelixCreatorRun)->Unit(benchmark::kMillisecond);

// The same approximation set up by hand: 5 quadratic arcs of 108 degrees.
void BM_HelixBareApproximation(benchmark::State& state)
{
    const double L = 3.0 * M_PI;
    const size_t k = 5;
    QEL_ListOfDouble knots;
    // Each value goes in twice: 0, 0, 1, 1, up to 5, 5. These 12 knots fit degree 2 with 2 * 5 + 1
    // = 11 control points, as 11 + 2 - 1 = 12.
    for (size_t i = 0; i <= k; ++i) {
        knots.Append(static_cast<double>(i));
        knots.Append(static_cast<double>(i));
    }
    QEL_KnotVector angle(2, knots);
    // Stretches the knots from [0, 5] to the angle range, so each span covers 540 / 5 = 108
    // degrees.
    angle.setDomain(QEL_Interval(0.0, L));
    QEL_MatrixOfDouble weights(2 * k + 1, 2);
    // Even rows are the arc ends with weight 1. Odd rows are the middle points, weighted by the
    // cosine of half the arc angle: L / 10 is 54 degrees, about 0.588.
    for (size_t i = 0; i < 2 * k + 1; ++i)
        for (size_t j = 0; j < 2; ++j)
            weights(i, j) = i % 2 == 0 ? 1.0 : std::cos(L / (2.0 * k));
    for (auto _ : state) {
        QEL_Surface3d_ptr helix;
        helix.Create(new QEL_HelixSurface(helixProfile(), QEL_Line3d(), 0.3, 0.0, L));
        QEL_SurfaceApproxOperator op;
        op.setInputSurface(helix);
        op.setPreserveBorder(QEL_SIDE_NONE, false);
        op.setPreserveBorderTangent(QEL_SIDE_NONE, false);
        op.setForceApproximation(true);
        op.setDeviationEvaluation(true);
        op.setCyclic(QEL_PARAM_U, false);
        op.setCyclic(QEL_PARAM_V, false);
        op.setDiscMethod(QEL_PARAM_U, QEL_ApproxUtils::TangentStretchHalfAngle, QEL_UNSET);
        op.setKnotVector(QEL_PARAM_U, angle);
        op.setDiscMethod(QEL_PARAM_V, QEL_ApproxUtils::KeepParameters, QEL_UNSET);
        // Across the arcs the knots come from the profile, a straight segment, which goes with the
        // two weight columns.
        op.setKnotVector(QEL_PARAM_V, helixProfile()->getFitKnotVector());
        op.setControlPointWeights(weights);
        if (!op.run())
            state.SkipWithError("no approximation");
    }
}
BENCHMARK(BM_HelixBareApproximation)->Unit(benchmark::kMillisecond);

} // namespace
