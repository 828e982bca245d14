/*
 * Times fitting a curve onto a given knot vector through the operator, the same kind of fit
 * written out with dense matrices, the case where the input already lies on the target knots, and
 * the search for a knot vector that reaches a tolerance. wavyCubic feeds the fixed-knot cases and
 * arc270 the search. Inputs are built before the timed loops, while the state a run changes is set
 * up afresh inside them where the result depends on it. Deviations, control point counts and
 * allocations are reported as counters beside the times.
 */
#include "AllocationCounter.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A smooth clamped cubic with the given number of spans on [0, 1].
QEL_NurbsCurve3d_ptr wavyCubic(size_t spans)
{
    // A clamped cubic has three more control points than spans, so 200 spans take 203 points.
    const QEL_KnotVector kv(3, spans + 3, QEL_Interval(0, 1), true);
    ListOfQEL_3dPoint points(spans + 3);
    for (size_t i = 0; i < spans + 3; ++i) {
        // The divisor is the last index, so s reaches exactly 1 at the last point: with 200 spans,
        // i = 202 gives 202 / 202.
        const double s = static_cast<double>(i) / static_cast<double>(spans + 2);
        points.Append(QEL_3dPoint(s, std::sin(7.0 * s), 0.3 * std::cos(11.0 * s)));
    }
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(kv, &points, nullptr));
    return c;
}

void approximate(benchmark::State& state, QEL_ApproxUtils::DiscretisationMethod method)
{
    const QEL_Curve3d_ptr input(wavyCubic(200));
    // 103 control points at degree 3 leave 100 spans, half those of the input, so the result can
    // only come near the curve and the deviation tells how near.
    const QEL_KnotVector target(3, 103, QEL_Interval(0, 1), true);
    double deviation = 0.0;
    for (auto _ : state) {
        // A new operator in each iteration keeps results of the previous one out of the
        // measurement; its construction and setters are therefore timed too.
        QEL_Curve3dApproxOperator op;
        op.setInputCurve(input);
        op.setKnotVector(target);
        op.setDiscMethod(method, QEL_UNSET);
        // Requested before run, because the deviation is read from the operator right after it.
        op.setDeviationEvaluation(true);
        if (!op.run())
            state.SkipWithError("no result");
        deviation = op.getResultDeviation(nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(deviation);
    }
    state.counters["deviation"] = deviation;
}

// A 200-span cubic on a 100-span cubic target, deviation measured: samples kept as they are.
void BM_Curve3dApproxKeepParameters(benchmark::State& state) { approximate(state, QEL_ApproxUtils::KeepParameters); }
BENCHMARK(BM_Curve3dApproxKeepParameters)->Unit(benchmark::kMicrosecond);

// The same with samples placed by relative arc length.
void BM_Curve3dApproxArcLength(benchmark::State& state) { approximate(state, QEL_ApproxUtils::RelativeArcLength); }
BENCHMARK(BM_Curve3dApproxArcLength)->Unit(benchmark::kMicrosecond);

// The textbook least-squares fit of the same samples (the target's Greville abscissae): a dense
// basis matrix by the Cox-de Boor recursion, the normal equations and a dense Cholesky solve.
double coxDeBoor(std::vector<double> const& u, size_t i, size_t p, double t)
{
    if (p == 0) {
        // The spans are half-open, so at the end parameter no span would contain t and the last
        // sample's row would be all zeros. The last non-empty span is therefore closed: with knots
        // ending 0.99, 1, 1, 1, 1, t = 1 counts as inside [0.99, 1].
        const bool last = t == u.back() && u[i] < u[i + 1] && u[i + 1] == u.back();
        return (u[i] <= t && t < u[i + 1]) || last ? 1.0 : 0.0;
    }
    double value = 0.0;
    // Repeated knots make a denominator zero, and such a term counts as zero. For i = 0 and p = 3
    // the clamped start has u[0] = u[3] = 0, so only the second term remains.
    if (u[i + p] > u[i])
        value += (t - u[i]) / (u[i + p] - u[i]) * coxDeBoor(u, i, p - 1, t);
    if (u[i + p + 1] > u[i + 1])
        value += (u[i + p + 1] - t) / (u[i + p + 1] - u[i + 1]) * coxDeBoor(u, i + 1, p - 1, t);
    return value;
}

// Samples, knots and matrix storage are prepared once; filling the matrices, factoring and solving
// are timed.
void BM_Curve3dApproxTextbookLeastSquares(benchmark::State& state)
{
    const QEL_NurbsCurve3d_ptr input = wavyCubic(200);
    const size_t p = 3, n = 103;
    const QEL_KnotVector target(p, n, QEL_Interval(0, 1), true);
    QEL_ListOfDouble params;
    // There is one Greville abscissa per control point, so m equals n, the basis matrix is square
    // and the least-squares solution passes through the samples.
    target.getGrevilleAbscissae(params);
    std::vector<QEL_3dPoint> samples;
    for (size_t k = 0; k < params.size(); ++k)
        samples.push_back(input->getPointAt(params[k]));
    // The full knot sequence, outer knots included.
    std::vector<double> u(n + p + 1);
    // The library's knot vector omits the first and last knot of the textbook form. Here it holds
    // 103 + 3 - 1 = 105 values, which go to slots 1 to 105 of 107; the two end slots repeat the
    // domain ends.
    u[0] = 0.0;
    for (size_t i = 0; i < target.getKnotCount(); ++i)
        u[i + 1] = target.getKnotValue(i);
    u[n + p] = 1.0;
    const size_t m = samples.size();
    // Row-major storage: A holds basis function j at sample r in A[r * n + j], N is A^T A, and B
    // and X have one column per coordinate.
    std::vector<double> A(m * n), N(n * n), B(n * 3), X(n * 3);
    for (auto _ : state) {
        for (size_t r = 0; r < m; ++r)
            for (size_t j = 0; j < n; ++j)
                A[r * n + j] = coxDeBoor(u, j, p, params[r]);
        // N has to be formed again in every iteration because the factorisation overwrites its
        // lower triangle.
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                double s = 0.0;
                for (size_t r = 0; r < m; ++r)
                    s += A[r * n + i] * A[r * n + j];
                N[i * n + j] = s;
            }
            for (size_t c = 0; c < 3; ++c) {
                double s = 0.0;
                for (size_t r = 0; r < m; ++r)
                    s += A[r * n + i] * samples[r][c];
                B[i * 3 + c] = s;
            }
        }
        // N = L L^T in place (lower triangle), then forward and back substitution.
        for (size_t j = 0; j < n; ++j) {
            // Columns are finished from left to right, since column j reads the completed columns
            // before it. The square root needs a positive d, which holds while the columns of A
            // are linearly independent.
            double d = N[j * n + j];
            for (size_t k = 0; k < j; ++k)
                d -= N[j * n + k] * N[j * n + k];
            d = std::sqrt(d);
            N[j * n + j] = d;
            // Just the rows below the diagonal are written; the upper triangle keeps stale entries
            // of A^T A, and the substitutions don't read it.
            for (size_t i = j + 1; i < n; ++i) {
                double s = N[i * n + j];
                for (size_t k = 0; k < j; ++k)
                    s -= N[i * n + k] * N[j * n + k];
                N[i * n + j] = s / d;
            }
        }
        for (size_t c = 0; c < 3; ++c) {
            // Solves L Y = B from the top row down and leaves Y in X.
            for (size_t i = 0; i < n; ++i) {
                double s = B[i * 3 + c];
                for (size_t k = 0; k < i; ++k)
                    s -= N[i * n + k] * X[k * 3 + c];
                X[i * 3 + c] = s / N[i * n + i];
            }
            // Solves L^T X = Y in place from the last row up. Row i of L^T is column i of L, hence
            // N[k * n + i]. Testing before the decrement lets the unsigned index run from n - 1
            // through 0 without wrapping.
            for (size_t i = n; i-- > 0;) {
                double s = X[i * 3 + c];
                for (size_t k = i + 1; k < n; ++k)
                    s -= N[k * n + i] * X[k * 3 + c];
                X[i * 3 + c] = s / N[i * n + i];
            }
        }
        benchmark::DoNotOptimize(X.data());
    }
}
BENCHMARK(BM_Curve3dApproxTextbookLeastSquares)->Unit(benchmark::kMicrosecond);

// A 10^4-point NURBS input on its own knot vector is the result itself: no copy is made.
void BM_Curve3dApproxExactPath(benchmark::State& state)
{
    // wavyCubic adds three to the span count, so this gives exactly 10000 control points.
    const QEL_NurbsCurve3d_ptr input = wavyCubic(10000 - 3);
    const QEL_KnotVector target(input->getKnotVector());
    QEL_Curve3dApproxOperator op;
    op.setInputCurve(QEL_Curve3d_ptr(input));
    op.setKnotVector(target);
    // Read after the setup, so that only allocations made in the loop are counted.
    const std::uint64_t before = bench_support::allocationCount();
    for (auto _ : state) {
        // Compares addresses, not shapes: an equal copy would also count as a failure.
        if (!op.run() || op.getResult().DataPtr() != input.DataPtr())
            state.SkipWithError("the input was not taken over");
    }
    state.counters["allocations/run"] = benchmark::Counter(
        static_cast<double>(bench_support::allocationCount() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Curve3dApproxExactPath)->Unit(benchmark::kMicrosecond);

// The 270-degree arc of radius 2 as a rational quadratic of 7 control points (three quarter
// circles on knots 0, 1/3, 2/3, 1).
QEL_Curve3d_ptr arc270()
{
    // The middle weight of a quarter circle is cos(45 degrees). At the middle of the first
    // quarter, x = (2 + 2 * 0.7071 * 2 + 0) / (2 + 2 * 0.7071) = 1.414, and y is the same, which
    // is distance 2 from the centre.
    const double r = 2.0, w = std::sqrt(0.5);
    QEL_ListOfDouble values(4), weights(7);
    QEL_ListOfSizeType multiplicities(4);
    for (double v : {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}) {
        values.Append(v);
        // Four double knots make eight values, the count that 7 + 2 - 1 asks for at degree 2.
        multiplicities.Append(2);
    }
    ListOfQEL_3dPoint points(7);
    const double xy[7][2] = {{r, 0}, {r, r}, {0, r}, {-r, r}, {-r, 0}, {-r, -r}, {0, -r}};
    for (size_t i = 0; i < 7; ++i) {
        points.Append(QEL_3dPoint(xy[i][0], xy[i][1], 0.0));
        // Odd indices are the corners of the square around the circle and take the weight w; even
        // ones lie on the circle.
        weights.Append(i % 2 == 1 ? w : 1.0);
    }
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, values, multiplicities), &points, &weights));
    return QEL_Curve3d_ptr(c);
}

// The knot-vector search on that arc from one cubic span to 1e-5 (maximum degree 3, 200 spans,
// history 3), refining span-wise by density (range 1) or at the worst deviation (range 0).
void BM_Curve3dAdaptKnotVectorArc(benchmark::State& state)
{
    const QEL_Curve3d_ptr input = arc270();
    const bool byDensity = state.range(0) != 0;
    double deviation = 0.0;
    size_t count = 0;
    for (auto _ : state) {
        // The search refines this vector in place, so each iteration must start again from the
        // single span.
        QEL_KnotVector knots(3, 4, QEL_Interval(0, 1), true);
        QEL_Curve3d_ptr result;
        QEL_3dPoint onCurve, onResult;
        double tCurve = 0.0, tResult = 0.0, shift = 0.05;
        QEL_ApproxUtils::Weight weights(0.0, 0.0, 0.0);
        QEL_Curve3dApproxOperator::adaptKnotVector(input, knots, result, deviation, onCurve, onResult, tCurve, tResult,
                                                   3, 200, 3, byDensity, false, false,
                                                   QEL_ApproxUtils::KeepParameters, 0.0, 0, 0, false, 1e-5, 0.0,
                                                   shift, weights);
        count = knots.getControlPointCount();
        benchmark::DoNotOptimize(deviation);
    }
    state.counters["deviation"] = deviation;
    state.counters["control points"] = static_cast<double>(count);
}
BENCHMARK(BM_Curve3dAdaptKnotVectorArc)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
