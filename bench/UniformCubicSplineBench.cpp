/*
 * Times the conversion of a long polyline into a uniform cubic beside a plain loop that produces
 * the same amount of output. Both take the same helix, built before the timing starts, and both
 * make a new result in every pass, so the cost of allocating it counts on either side.
 */
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A degree-1 NURBS curve through n points of a helix.
QEL_Curve3d_ptr helixPolyline(size_t n)
{
    const QEL_KnotVector kv(1, n, QEL_Interval(0, 1), true);
    ListOfQEL_3dPoint points(n);
    for (size_t i = 0; i < n; ++i) {
        // Needs n of at least 2, since a single point would give 0 / 0.
        const double s = static_cast<double>(i) / static_cast<double>(n - 1);
        points.Append(QEL_3dPoint(std::cos(40.0 * s), std::sin(40.0 * s), s));
    }
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(kv, &points, nullptr));
    return QEL_Curve3d_ptr(c);
}

constexpr size_t POINTS = 100000;

// A 10^5-point polyline converted exactly into a uniform cubic: linear in the point count.
void BM_UniformCubicSplineOfPolyline(benchmark::State& state)
{
    const QEL_Curve3d_ptr input = helixPolyline(POINTS);
    QEL_ApproxUtils::Weight weights;
    for (auto _ : state) {
        QEL_Curve3d_ptr result;
        double deviation = 0.0, tInput = 0.0, tResult = 0.0;
        QEL_3dPoint onInput, onResult;
        QEL_Curve3dApproxOperator::createUniformCubicSpline(input, result, deviation, onInput, onResult, tInput,
                                                            tResult, 1, 0, 2, QEL_ApproxUtils::KeepParameters,
                                                            QEL_UNSET, 0, 0, false, false, false, 0.0, weights);
        if (result.IsNull())
            state.SkipWithError("no result");
        benchmark::DoNotOptimize(result.DataPtr());
    }
}
BENCHMARK(BM_UniformCubicSplineOfPolyline)->Unit(benchmark::kMillisecond);

// The floor: a bare loop reading the same points and writing the same 3N - 2 control points and
// 3N - 4 breakpoints into plain arrays.
void BM_UniformCubicSplineBareLoop(benchmark::State& state)
{
    const QEL_Curve3d_ptr input = helixPolyline(POINTS);
    ListOfQEL_3dPoint P;
    // Fetched ahead of the timed loop, so the floor does not include reading the curve.
    QEL_NurbsCurve3d_ptr(input)->getControlPoints(P);
    const size_t N = P.size();
    for (auto _ : state) {
        std::vector<double> breaks(3 * N - 4);
        std::vector<QEL_3dPoint> C(3 * N - 2);
        // 3N - 4 breakpoints bound 3N - 5 equal spans, and a clamped cubic has three more control
        // points than spans. N = 4 gives 8 breakpoints, 7 spans and 10 control points.
        const double step = 1.0 / static_cast<double>(3 * N - 5);
        breaks[0] = 0.0;
        for (size_t i = 1; i + 1 < breaks.size(); ++i)
            breaks[i] = breaks[i - 1] + step;
        // Set directly, as the repeated additions would miss 1 by their rounding.
        breaks.back() = 1.0;
        C[0] = P[0];
        C[1] = (2.0 * P[0] + P[1]) / 3.0;
        // Tripling each inner point keeps any four neighbouring control points on one segment, so
        // no span leaves the polyline. For N = 4, C[2] to C[4] are P[1] and C[5] to C[7] are P[2].
        for (size_t i = 1; i + 1 < N; ++i)
            C[3 * i - 1] = C[3 * i] = C[3 * i + 1] = P[i];
        C[3 * N - 4] = (2.0 * P[N - 1] + P[N - 2]) / 3.0;
        C[3 * N - 3] = P[N - 1];
        benchmark::DoNotOptimize(C.data());
        benchmark::DoNotOptimize(breaks.data());
    }
}
BENCHMARK(BM_UniformCubicSplineBareLoop)->Unit(benchmark::kMillisecond);

} // namespace
