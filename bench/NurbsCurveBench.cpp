#include "EvaluationLoop.h"
#include "support/TextbookNurbsCurve.h"

#include "qel/nurbs/NurbsCurveBase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// NURBS curve evaluation: the library core against the textbook evaluator on the same data, at a
// million random and at a million sorted parameters. Every case counts the heap allocations of its
// timed loop and fails when there are any.

namespace {

struct CurveData {
    size_t dimension;
    size_t degree;
    std::vector<double> stored;
    std::vector<double> points;
    std::vector<double> weights;
};

CurveData uniformCubic(size_t count)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    CurveData c{3, 3, {}, {}, {}};
    const QEL_KnotVector kv(3, count, QEL_Interval(0.0, 1.0), true);
    for (size_t i = 0; i < kv.getKnotCount(); ++i)
        c.stored.push_back(kv.getKnotValue(i));
    for (size_t i = 0; i < 3 * count; ++i)
        c.points.push_back(u(rng));
    return c;
}

CurveData rationalCubic()
{
    CurveData c = uniformCubic(20);
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0.5, 2.0);
    for (size_t i = 0; i < 20; ++i)
        c.weights.push_back(u(rng));
    return c;
}

// The full circle from four rational quadratic arcs: nine points on the square around it.
CurveData ninePointCircle()
{
    const double r = std::sqrt(0.5);
    return {3,
            2,
            {0, 0, 1, 1, 2, 2, 3, 3, 4, 4},
            {1, 0, 0, 1, 1, 0, 0, 1, 0, -1, 1, 0, -1, 0, 0, -1, -1, 0, 0, -1, 0, 1, -1, 0, 1, 0, 0},
            {1, r, 1, r, 1, r, 1, r, 1}};
}

QEL_NurbsCurveBase makeCore(CurveData const& c)
{
    QEL_ListOfDouble knots;
    for (double k : c.stored)
        knots.Append(k);
    QEL_NurbsCurveBase curve(c.dimension, QEL_KnotVector(c.degree, knots), !c.weights.empty());
    for (size_t i = 0; i < c.points.size() / c.dimension; ++i) {
        if (!c.weights.empty())
            curve.setControlWeight(i, c.weights[i]);
        curve.setControlPoint(i, c.points.data() + i * c.dimension);
    }
    return curve;
}

TextbookNurbsCurve makeTextbook(CurveData const& c)
{
    return TextbookNurbsCurve(c.dimension, c.degree, c.points, TextbookNurbsCurve::fullKnots(c.stored), c.weights);
}

std::vector<double> parameters(CurveData const& c, bool sorted)
{
    std::mt19937_64 rng(42);
    const double a = c.stored[c.degree - 1];
    const double b = c.stored[c.stored.size() - c.degree];
    std::uniform_real_distribution<double> u(a, b);
    std::vector<double> t(1000000);
    for (double& x : t)
        x = u(rng);
    if (sorted)
        std::sort(t.begin(), t.end());
    return t;
}

using bench_support::runWithoutAllocation;

enum Road { CORE, TEXTBOOK };

void evaluationCase(benchmark::State& state, CurveData const& data, size_t order, bool sorted, Road road)
{
    const std::vector<double> t = parameters(data, sorted);
    std::vector<double> out((order + 1) * data.dimension);
    if (road == CORE) {
        const QEL_NurbsCurveBase curve = makeCore(data);
        runWithoutAllocation(state, t, [&](double x) {
            curve.evaluate(x, out.data(), order, QEL_LIMIT_FROM_BELOW);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        });
    } else {
        const TextbookNurbsCurve curve = makeTextbook(data);
        runWithoutAllocation(state, t, [&](double x) {
            curve.evaluate(x, order, out.data());
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        });
    }
}

void BM_NurbsCubic(benchmark::State& state)
{
    const CurveData data = uniformCubic(static_cast<size_t>(state.range(0)));
    evaluationCase(state, data, static_cast<size_t>(state.range(1)), state.range(2) != 0,
                   static_cast<Road>(state.range(3)));
}
// Arguments: control points, derivative order, sorted parameters, road (0 core, 1 textbook).
BENCHMARK(BM_NurbsCubic)
    ->ArgNames({"points", "order", "sorted", "textbook"})
    ->ArgsProduct({{20, 100}, {0, 2}, {0, 1}, {CORE, TEXTBOOK}});

void BM_NurbsRational(benchmark::State& state)
{
    const CurveData data = state.range(0) == 0 ? ninePointCircle() : rationalCubic();
    evaluationCase(state, data, 2, state.range(1) != 0, static_cast<Road>(state.range(2)));
}
// Arguments: curve (0 the nine-point circle, 1 a rational cubic with 20 points), sorted, road.
BENCHMARK(BM_NurbsRational)
    ->ArgNames({"cubic", "sorted", "textbook"})
    ->ArgsProduct({{0, 1}, {0, 1}, {CORE, TEXTBOOK}});

// The rational cubic at the other derivative orders: the homogeneous pass and the quotient rule
// against the polynomial cases of BM_NurbsCubic.
void BM_NurbsRationalOrder(benchmark::State& state)
{
    evaluationCase(state, rationalCubic(), static_cast<size_t>(state.range(0)), state.range(1) != 0, CORE);
}
// Arguments: derivative order, sorted parameters.
BENCHMARK(BM_NurbsRationalOrder)->ArgNames({"order", "sorted"})->ArgsProduct({{0, 1}, {0, 1}});

// Marching along the cubic in equal steps, forth and back, with the limit side of the direction of
// travel: runs of a few hundred points per span, and every knot crossed from both sides.
void BM_NurbsCubicMarching(benchmark::State& state)
{
    const CurveData data = uniformCubic(20);
    const QEL_NurbsCurveBase curve = makeCore(data);
    const size_t order = static_cast<size_t>(state.range(0));
    std::vector<double> t;
    const size_t steps = 5000;
    for (size_t i = 0; i <= steps; ++i)
        t.push_back(static_cast<double>(i) / static_cast<double>(steps));
    for (size_t i = steps; i-- > 1;)
        t.push_back(static_cast<double>(i) / static_cast<double>(steps));
    std::vector<double> out((order + 1) * 3);
    size_t k = 0;
    bench_support::runWithoutAllocation(state, t, [&](double x) {
        const QEL_LimitSide side = k++ % (2 * steps) < steps ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
        curve.evaluate(x, out.data(), order, side);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    });
}
// Arguments: derivative order.
BENCHMARK(BM_NurbsCubicMarching)->ArgNames({"order"})->Arg(0)->Arg(2);

// One control point moves, then the curve is evaluated with two derivatives: the derivative
// points are rebuilt once per edit.
void BM_NurbsFirstEvaluationAfterEdit(benchmark::State& state)
{
    const CurveData data = uniformCubic(static_cast<size_t>(state.range(0)));
    QEL_NurbsCurveBase curve = makeCore(data);
    const std::vector<double> t = parameters(data, false);
    std::vector<double> out(9);
    double point[3] = {0.1, 0.2, 0.3};
    size_t k = 0;
    runWithoutAllocation(state, t, [&](double x) {
        point[0] = x;
        curve.setControlPoint(k, point);
        k = (k + 7) % curve.getControlPointCount();
        curve.evaluate(x, out.data(), 2, QEL_LIMIT_FROM_BELOW);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_NurbsFirstEvaluationAfterEdit)->Arg(20)->Arg(100);

} // namespace
