#include "qel/qel.h"

#include <benchmark/benchmark.h>

// Evaluation of profile surfaces at depth 2 on the same straight rail: vector mode, rotate-curve
// mode without fixed touch point (the profile's revolution cut with the target each time) and
// slide-surface mode (a sliding surface built for each evaluation), to compare in one run.

namespace {
constexpr std::size_t DEPTH = 2;
constexpr std::size_t GRID = 16;

QEL_NurbsCurve3d_ptr line(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval(0.0, 1.0)));
    return c;
}

QEL_Surface3d_ptr patch(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint const& c, QEL_3dPoint const& d)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(a, b, c, d, QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)));
    return QEL_Surface3d_ptr(s);
}

ListOfQEL_Surface3d_ptr single(QEL_Surface3d_ptr const& s)
{
    ListOfQEL_Surface3d_ptr list;
    list.Append(s);
    return list;
}

// The rail along x from the origin, the upright profile at its start.
QEL_ProfileSurface sweep()
{
    QEL_ProfileSurface s;
    s.setRailCurve(QEL_Curve3d_ptr(line({0, 0, 0}, {2, 0, 0})));
    s.setProfile(line({0, 0, 0}, {0, 0, 1.5}), 0.0, false);
    return s;
}

void evaluateGrid(benchmark::State& state, QEL_Surface3d const& s)
{
    double out[3 * (DEPTH + 1) * (DEPTH + 2) / 2];
    std::size_t k = 0;
    for (auto _ : state) {
        const double u = (k / GRID % GRID + 0.5) / GRID;
        const double v = (k % GRID + 0.5) / GRID;
        ++k;
        if (!s.evaluate3d(u, v, out, DEPTH, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            state.SkipWithError("evaluation failed");
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
} // namespace

static void BM_ProfileSurfaceTargetsVectorMode(benchmark::State& state)
{
    QEL_ProfileSurface s = sweep();
    s.setVectorMode(QEL_3dVector::ZAxis);
    evaluateGrid(state, s);
}
BENCHMARK(BM_ProfileSurfaceTargetsVectorMode);

static void BM_ProfileSurfaceTargetsRotateCurveFreeTouch(benchmark::State& state)
{
    QEL_ProfileSurface s = sweep();
    s.setRotateCurveMode(QEL_Curve3d_ptr(line({-1, 0.7, 1}, {3, 0.7, 1})), line({0, 0, 0}, {0, 0, 1.5}), 0.5, false,
                         QEL_3dVector::YAxis, QEL_3dVector::Zero);
    evaluateGrid(state, s);
}
BENCHMARK(BM_ProfileSurfaceTargetsRotateCurveFreeTouch);

static void BM_ProfileSurfaceTargetsSlideSurface(benchmark::State& state)
{
    QEL_ProfileSurface s = sweep();
    s.setSlideSurfaceMode(single(patch({-1, 0.7, -1}, {3, 0.7, -1}, {3, 0.7, 3}, {-1, 0.7, 3})),
                          single(patch({-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0})), line({0, 0, 0}, {0, 0, 1.5}),
                          1.0 / 1.5, true, QEL_3dVector::Zero);
    evaluateGrid(state, s);
}
BENCHMARK(BM_ProfileSurfaceTargetsSlideSurface);
