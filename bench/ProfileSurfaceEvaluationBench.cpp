/*
 * Times point evaluation with derivatives up to order 2 on profile surfaces in several set-ups,
 * next to simpler surfaces that show what part of the cost is unavoidable. The helpers build one
 * rail and up to three profiles, and evaluateGrid runs the same grid of parameters over whichever
 * surface it gets. ProfileSurfaceAudit hands out the internal frame surface so that it can be
 * timed by itself. The last case differs: it changes the surface before each evaluation and so
 * measures the rebuilding.
 */
#include "EvaluationLoop.h"
#include "qel/qel.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// Evaluation of profile surfaces at depth 2, 10^5 points per case: parallel mode with one
// profile against its own exact NURBS form, vector mode with one and with three profiles
// against the blended frame surface alone, and the first evaluation after a setter (frames,
// local profiles and the blend rebuilt).

namespace qel_detail {
struct ProfileSurfaceAudit {
    static QEL_NurbsSurface3d_ptr const& frameSurface(QEL_ProfileSurface const& s)
    {
        // Brings the frame surface up to date before it is handed out. The returned reference
        // points into s and must not outlive it.
        s.updateFrameSurface();
        return s.m_frameSurface;
    }
};
} // namespace qel_detail

namespace {
constexpr std::size_t DEPTH = 2;
constexpr std::size_t GRID = 32;
constexpr int EVALUATIONS = 100000;

QEL_NurbsCurve3d_ptr curve(std::vector<QEL_3dPoint> const& xyz)
{
    ListOfQEL_3dPoint points;
    for (auto const& p : xyz)
        points.Append(p);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, xyz.size(), QEL_Interval(0.0, 1.0), true), &points, nullptr));
    return c;
}

QEL_Curve3d_ptr rail()
{
    return QEL_Curve3d_ptr(
        curve({{0, 0, 0}, {1, 0.2, 0.1}, {1.6, 1.1, -0.3}, {2.4, 1.5, 0.8}, {3, 0.5, 1}, {4, 0, 0.2}}));
}

QEL_NurbsCurve3d_ptr profile(double lift)
{
    // lift moves only the second and fourth control points in z, so profiles with different lifts
    // share their ends and middle.
    return curve({{0, 0, 0}, {0, 0.3, lift}, {0.1, 0.6, 0.2}, {0, 0.8, lift}, {0, 1, 0}});
}

QEL_ProfileSurface surface(std::size_t profiles, bool parallel)
{
    QEL_ProfileSurface s;
    s.setRailCurve(rail());
    for (std::size_t i = 0; i < profiles; ++i)
        s.setProfile(profile(0.2 + 0.3 * double(i)), (i + 0.5) / double(profiles), false);
    if (!parallel)
        s.setVectorMode(QEL_3dVector::ZAxis);
    return s;
}

// Grid points packed into one index each.
std::vector<double> gridIndices()
{
    // The evaluation loop passes one double per call, so a grid point travels as a single index
    // from 0 to 1023.
    std::vector<double> indices(GRID * GRID);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = double(i);
    return indices;
}

void evaluateGrid(benchmark::State& state, QEL_Surface3d const& s)
{
    // Up to order 2 there are 3 * 4 / 2 = 6 vectors (the point, two first and three second
    // derivatives), so 18 doubles.
    double out[3 * (DEPTH + 1) * (DEPTH + 2) / 2];
    bench_support::runWithoutAllocation(state, gridIndices(), [&](double index) {
        const std::size_t k = static_cast<std::size_t>(index);
        // k / GRID is an integer division and gives the row, k % GRID the column. Adding 0.5 aims
        // at cell centres, away from the borders: index 33 is row 1, column 1, so u = v = 1.5 / 32
        // = 0.046875.
        const double u = (k / GRID + 0.5) / GRID;
        const double v = (k % GRID + 0.5) / GRID;
        if (!s.evaluate3d(u, v, out, DEPTH, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            state.SkipWithError("evaluation failed");
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    });
}
} // namespace

static void BM_ProfileSurfaceParallelOneProfile(benchmark::State& state)
{
    const QEL_ProfileSurface s = surface(1, true);
    evaluateGrid(state, s);
}
BENCHMARK(BM_ProfileSurfaceParallelOneProfile)->Iterations(EVALUATIONS);

static void BM_ProfileSurfaceParallelOwnNurbsForm(benchmark::State& state)
{
    QEL_NurbsSurface3d_ptr n;
    // The profile surface is a temporary that is gone after this statement; only its NURBS form is
    // evaluated.
    if (!surface(1, true).createNurbsSurface(n)) {
        state.SkipWithError("no NURBS form");
        return;
    }
    evaluateGrid(state, *n);
}
BENCHMARK(BM_ProfileSurfaceParallelOwnNurbsForm)->Iterations(EVALUATIONS);

static void BM_ProfileSurfaceVectorOneProfile(benchmark::State& state)
{
    const QEL_ProfileSurface s = surface(1, false);
    evaluateGrid(state, s);
}
BENCHMARK(BM_ProfileSurfaceVectorOneProfile)->Iterations(EVALUATIONS);

static void BM_ProfileSurfaceVectorThreeProfiles(benchmark::State& state)
{
    const QEL_ProfileSurface s = surface(3, false);
    evaluateGrid(state, s);
}
BENCHMARK(BM_ProfileSurfaceVectorThreeProfiles)->Iterations(EVALUATIONS);

static void BM_ProfileSurfaceFrameSurfaceAlone(benchmark::State& state)
{
    const QEL_ProfileSurface s = surface(3, false);
    // Copies the handle, and s stays alive for the whole benchmark beside it.
    const QEL_NurbsSurface3d_ptr frameSurface = qel_detail::ProfileSurfaceAudit::frameSurface(s);
    if (!frameSurface.IsValid()) {
        state.SkipWithError("no frame surface");
        return;
    }
    evaluateGrid(state, *frameSurface);
}
BENCHMARK(BM_ProfileSurfaceFrameSurfaceAlone)->Iterations(EVALUATIONS);

// A setter empties the caches: the next evaluation rebuilds frames, local profiles and blend.
static void BM_ProfileSurfaceFirstEvaluationAfterSetter(benchmark::State& state)
{
    QEL_ProfileSurface s = surface(3, false);
    double out[3 * (DEPTH + 1) * (DEPTH + 2) / 2];
    bool flip = false;
    for (auto _ : state) {
        // Alternating between two vectors means that, from the second iteration on, each setter
        // call brings a real change.
        flip = !flip;
        s.setVectorMode(flip ? QEL_3dVector::ZAxis : QEL_3dVector(0.0, 0.1, 1.0));
        if (!s.evaluate3d(0.4, 0.6, out, DEPTH, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            state.SkipWithError("evaluation failed");
        benchmark::DoNotOptimize(out);
    }
    // One evaluation per iteration, so the items per second are rebuilds per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ProfileSurfaceFirstEvaluationAfterSetter);
