#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceCurveApproxOperator.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>

namespace {

// A wavy bicubic with 20 x 20 control points on the unit square.
QEL_Surface3d_ptr bicubic()
{
    const QEL_KnotVector k(3, 20, QEL_Interval(0, 1), true);
    MatrixOfQEL_3dPoint net(20, 20);
    for (size_t i = 0; i < 20; ++i)
        for (size_t j = 0; j < 20; ++j)
            net(i, j) = QEL_3dPoint(i / 19.0, j / 19.0, 0.1 * std::sin(0.9 * i) * std::cos(0.7 * j));
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(k, k, &net, nullptr));
    return QEL_Surface3d_ptr(s);
}

// A curve on the bicubic whose parameter curve is a wavy 2D cubic of 150 spans.
QEL_SurfaceCurve_ptr curveOnBicubic()
{
    const size_t n = 153;
    const QEL_KnotVector kv(3, n, QEL_Interval(0, 1), true);
    ListOfQEL_2dPoint points(n);
    for (size_t i = 0; i < n; ++i) {
        const double s = static_cast<double>(i) / static_cast<double>(n - 1);
        points.Append(QEL_2dPoint(0.05 + 0.9 * s, 0.5 + 0.4 * std::sin(9.0 * s)));
    }
    QEL_NurbsCurve2d_ptr uv;
    uv.Create(new QEL_NurbsCurve2d(kv, &points, nullptr));
    QEL_CurveOnSurface3d_ptr c;
    c.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(uv), bicubic(), false, false));
    return QEL_SurfaceCurve_ptr(c);
}

// A 150-span parameter curve fitted on a 100-span cubic target, deviation measured.
void BM_SurfaceCurveApproxFit(benchmark::State& state)
{
    const QEL_SurfaceCurve_ptr input = curveOnBicubic();
    const QEL_KnotVector target(3, 103, QEL_Interval(0, 1), true);
    double deviation = 0.0;
    for (auto _ : state) {
        QEL_SurfaceCurveApproxOperator op;
        op.setInputCurve(input);
        op.setKnotVector(target);
        op.setDeviationEvaluation(true);
        if (!op.run())
            state.SkipWithError("no result");
        deviation = op.getResultDeviation(nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(deviation);
    }
    state.counters["deviation"] = deviation;
}
BENCHMARK(BM_SurfaceCurveApproxFit)->Unit(benchmark::kMillisecond);

// The knot-vector search from one span to 1e-5, refining at the worst deviation (range 0) or
// span-wise (range 1).
void BM_SurfaceCurveAdaptKnotVector(benchmark::State& state)
{
    const bool spanWise = state.range(0) != 0;
    const QEL_SurfaceCurve_ptr input = curveOnBicubic();
    double deviation = 0.0;
    size_t spans = 0;
    for (auto _ : state) {
        QEL_KnotVector knots(3, 4, QEL_Interval(0, 1), true);
        QEL_CurveOnSurface3d_ptr result;
        QEL_3dPoint a, b;
        double ta = 0.0, tb = 0.0, shift = 0.1;
        QEL_ApproxUtils::Weight weights(0.0, 0.0, 0.0);
        QEL_SurfaceCurveApproxOperator::adaptKnotVector(input, knots, result, deviation, a, b, ta, tb, 3, 200, 6,
                                                        spanWise, false, false, QEL_ApproxUtils::KeepParameters, 0.0,
                                                        0, 0, false, 1e-5, 0.0, shift, weights);
        spans = knots.getSpanCount();
        benchmark::DoNotOptimize(deviation);
    }
    state.counters["deviation"] = deviation;
    state.counters["spans"] = static_cast<double>(spans);
}
BENCHMARK(BM_SurfaceCurveAdaptKnotVector)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Refits on growing uniform targets, with the input's deviation samples kept between passes
// (range 0) or emptied every pass by setting the input again (range 1).
void BM_SurfaceCurveRefitCache(benchmark::State& state)
{
    const QEL_SurfaceCurve_ptr input = curveOnBicubic();
    const bool emptied = state.range(0) != 0;
    for (auto _ : state) {
        QEL_SurfaceCurveApproxOperator op;
        op.setInputCurve(input);
        op.setDeviationEvaluation(true);
        for (size_t spans = 1; spans <= 32; ++spans) {
            if (emptied)
                op.setInputCurve(input);
            op.setKnotVector(QEL_KnotVector(3, spans + 3, QEL_Interval(0, 1), true));
            op.run();
        }
        benchmark::DoNotOptimize(op.getResultDeviation(nullptr, nullptr, nullptr, nullptr));
    }
}
BENCHMARK(BM_SurfaceCurveRefitCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
