#include "AllocationCounter.h"
#include "support/TextbookNurbsSurface.h"

#include "qel/nurbs/NurbsSurfaceBase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// NURBS surface evaluation: the library core against the textbook tensor-product evaluator on the
// same bicubic data, at a million random parameter pairs and along a thousand sorted rows of a
// thousand. Every case counts the heap allocations of its timed loop and fails when there are any.

namespace {

struct SurfaceData {
    size_t count;
    std::vector<double> stored;
    std::vector<double> points;
    std::vector<double> weights;
};

SurfaceData bicubic(size_t count, bool rational)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> x(-1.0, 1.0);
    std::uniform_real_distribution<double> w(0.5, 2.0);
    SurfaceData s{count, {}, {}, {}};
    const QEL_KnotVector kv(3, count, QEL_Interval(0.0, 1.0), true);
    for (size_t i = 0; i < kv.getKnotCount(); ++i)
        s.stored.push_back(kv.getKnotValue(i));
    for (size_t i = 0; i < count * count; ++i) {
        s.points.push_back(static_cast<double>(i / count) / static_cast<double>(count) + 0.1 * x(rng));
        s.points.push_back(static_cast<double>(i % count) / static_cast<double>(count) + 0.1 * x(rng));
        s.points.push_back(x(rng));
        if (rational)
            s.weights.push_back(w(rng));
    }
    return s;
}

QEL_NurbsSurfaceBase makeCore(SurfaceData const& s)
{
    QEL_ListOfDouble knots;
    for (double k : s.stored)
        knots.Append(k);
    const QEL_KnotVector kv(3, knots);
    QEL_NurbsSurfaceBase surface(3, kv, kv, !s.weights.empty());
    for (size_t i = 0; i < s.count; ++i)
        for (size_t j = 0; j < s.count; ++j) {
            const size_t k = i * s.count + j;
            if (!s.weights.empty())
                surface.setControlWeight(i, j, s.weights[k]);
            surface.setControlPoint(i, j, s.points.data() + 3 * k);
        }
    return surface;
}

TextbookNurbsSurface makeTextbook(SurfaceData const& s)
{
    const std::vector<double> full = TextbookNurbsSurface::fullKnots(s.stored);
    return TextbookNurbsSurface(3, 3, 3, s.count, s.count, s.points, full, full, s.weights);
}

// A million (u, v): random pairs, or a thousand rows of constant v, each with a thousand sorted u.
std::vector<double> parameters(bool rows)
{
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> t(0.0, 1.0);
    const size_t n = 1000;
    std::vector<double> uv(2 * n * n);
    if (!rows) {
        for (double& x : uv)
            x = t(rng);
        return uv;
    }
    std::vector<double> v(n);
    for (double& x : v)
        x = t(rng);
    std::sort(v.begin(), v.end());
    std::vector<double> u(n);
    for (size_t r = 0; r < n; ++r) {
        for (double& x : u)
            x = t(rng);
        std::sort(u.begin(), u.end());
        for (size_t k = 0; k < n; ++k) {
            uv[2 * (r * n + k)] = u[k];
            uv[2 * (r * n + k) + 1] = v[r];
        }
    }
    return uv;
}

template <class Evaluate>
void runLoop(benchmark::State& state, std::vector<double> const& uv, Evaluate&& evaluate)
{
    size_t i = 0;
    evaluate(uv[0], uv[1]);
    const std::uint64_t before = bench_support::allocationCount();
    for (auto _ : state) {
        evaluate(uv[i], uv[i + 1]);
        i += 2;
        if (i == uv.size())
            i = 0;
    }
    const std::uint64_t allocations = bench_support::allocationCount() - before;
    state.counters["allocs"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("heap allocation inside the evaluation loop");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

enum Road { CORE, TEXTBOOK };

void BM_NurbsSurfaceBicubic(benchmark::State& state)
{
    const SurfaceData data = bicubic(static_cast<size_t>(state.range(0)), state.range(1) != 0);
    const size_t depth = static_cast<size_t>(state.range(2));
    const std::vector<double> uv = parameters(state.range(3) != 0);
    std::vector<double> out((depth + 1) * (depth + 2) / 2 * 3);
    if (state.range(4) == CORE) {
        const QEL_NurbsSurfaceBase surface = makeCore(data);
        runLoop(state, uv, [&](double u, double v) {
            surface.evaluate(u, v, out.data(), depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        });
    } else {
        const TextbookNurbsSurface surface = makeTextbook(data);
        runLoop(state, uv, [&](double u, double v) {
            surface.evaluate(u, v, depth, out.data());
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        });
    }
}
// Arguments: control points per direction, rational, depth (0 point, 1 first partials, 2 all
// partials to order 2), sorted rows, road (0 core, 1 textbook).
BENCHMARK(BM_NurbsSurfaceBicubic)
    ->ArgNames({"points", "rational", "depth", "rows", "textbook"})
    ->ArgsProduct({{10, 20}, {0, 1}, {0, 1, 2}, {0, 1}, {CORE, TEXTBOOK}});

// Tessellation order: a grid of 200 x 200 parameters taken row by row, v constant along a row,
// every inner knot line hit exactly.
void BM_NurbsSurfaceGrid(benchmark::State& state)
{
    const SurfaceData data = bicubic(10, state.range(0) != 0);
    const size_t depth = static_cast<size_t>(state.range(1));
    const QEL_NurbsSurfaceBase surface = makeCore(data);
    const size_t n = 200;
    std::vector<double> uv;
    for (size_t r = 0; r <= n; ++r)
        for (size_t k = 0; k <= n; ++k) {
            uv.push_back(static_cast<double>(k) / static_cast<double>(n));
            uv.push_back(static_cast<double>(r) / static_cast<double>(n));
        }
    std::vector<double> out((depth + 1) * (depth + 2) / 2 * 3);
    runLoop(state, uv, [&](double u, double v) {
        surface.evaluate(u, v, out.data(), depth, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    });
}
// Arguments: rational, depth.
BENCHMARK(BM_NurbsSurfaceGrid)->ArgNames({"rational", "depth"})->ArgsProduct({{0, 1}, {0, 2}});

// One control point moves, then the surface is evaluated with first partials: the caches are
// rebuilt once per edit.
void BM_NurbsSurfaceFirstEvaluationAfterEdit(benchmark::State& state)
{
    const SurfaceData data = bicubic(20, state.range(0) != 0);
    QEL_NurbsSurfaceBase surface = makeCore(data);
    const std::vector<double> uv = parameters(false);
    std::vector<double> out(9);
    double point[3] = {0.1, 0.2, 0.3};
    size_t k = 0;
    runLoop(state, uv, [&](double u, double v) {
        point[0] = u;
        surface.setControlPoint(k % 20, k / 20 % 20, point);
        k += 7;
        surface.evaluate(u, v, out.data(), 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_NurbsSurfaceFirstEvaluationAfterEdit)->ArgNames({"rational"})->Arg(0)->Arg(1);

} // namespace
