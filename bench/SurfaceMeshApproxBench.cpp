/*
 * Times two parts of the mesh fit operator on a bowl-shaped grid mesh. The first benchmark starts
 * from a simple surface through the bowl's corners, lets adjustControlPoints fit it to the mesh
 * and counts the scorings. The other two look for the border vertex nearest to one fixed point,
 * once through closestPoint and once by a plain loop, so their times compare directly.
 */
#include "qel/operators/SurfaceMeshApproxOperator.h"

#include "IndexedArrayMesh.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <benchmark/benchmark.h>

#include <cstddef>

// The control-point sweeps of the mesh fit on a bowl of 224 x 224 cells (100,352 triangles),
// per degree, with the scorings each sweep run costs; and the nearest boundary vertex against a
// plain scan of the same vertices.

namespace {

constexpr std::size_t CELLS = 224;

// Makes the inherited members public, so the benchmarks can call single steps of the fit instead
// of a whole run.
class Probe : public QEL_SurfaceMeshApproxOperator {
public:
    using QEL_SurfaceMeshApproxOperator::adjustControlPoints;
    using QEL_SurfaceMeshApproxOperator::closestPoint;
    using QEL_SurfaceMeshApproxOperator::score;
    using QEL_SurfaceMeshApproxOperator::scoringCount;
};

double bowl(double x, double y)
{
    // Zero at the centre and 20 at the four corners, where u and v are 0.5 in size: 40 * (0.25 +
    // 0.25).
    const double u = x / double(CELLS) - 0.5, v = y / double(CELLS) - 0.5;
    return 40.0 * (u * u + v * v);
}

QEL_MeshAdapter_ptr const& bigMesh()
{
    static const QEL_MeshAdapter_ptr mesh = indexedGrid(CELLS, CELLS, 1.0, 1.0, bowl);
    return mesh;
}

// The mesh's outer border, one vertex per cell side.
QEL_Polyline3d const& border()
{
    static const QEL_Polyline3d b = [] {
        QEL_Polyline3d p;
        const double n = double(CELLS);
        // Each side stops one short of its far corner, which the next side adds as its first
        // vertex, so no corner occurs twice: 4 * 224 = 896 vertices.
        for (std::size_t k = 0; k < CELLS; ++k)
            p.appendVertex(QEL_3dPoint(double(k), 0, bowl(double(k), 0)));
        for (std::size_t k = 0; k < CELLS; ++k)
            p.appendVertex(QEL_3dPoint(n, double(k), bowl(n, double(k))));
        for (std::size_t k = 0; k < CELLS; ++k)
            p.appendVertex(QEL_3dPoint(n - double(k), n, bowl(n - double(k), n)));
        for (std::size_t k = 0; k < CELLS; ++k)
            p.appendVertex(QEL_3dPoint(0, n - double(k), bowl(0, n - double(k))));
        return p;
    }();
    return b;
}

void BM_MeshFitSweeps(benchmark::State& state)
{
    const std::size_t degree = std::size_t(state.range(0));
    const double n = double(CELLS);
    Probe op;
    double scorings = 0.0;
    for (auto _ : state) {
        // The fit changes s, so each iteration needs a fresh surface, built off the clock.
        state.PauseTiming();
        QEL_NurbsSurface3d_ptr s;
        s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, bowl(0, 0)), QEL_3dPoint(n, 0, bowl(n, 0)),
                                        QEL_3dPoint(n, n, bowl(n, n)), QEL_3dPoint(0, n, bowl(0, n)),
                                        QEL_Interval::Unit, QEL_Interval::Unit));
        // All four corners have height 20, so the start is flat and lies 20 above the bowl's
        // centre; raising the degree keeps that shape and adds control points to move.
        s->raiseDegree(QEL_PARAM_U, degree);
        s->raiseDegree(QEL_PARAM_V, degree);
        double largest = 0.0, sum = 0.0;
        Probe::score(s, bigMesh(), largest, sum);
        // Read after the first scoring, so only scorings made by the sweeps count.
        const std::size_t before = Probe::scoringCount();
        state.ResumeTiming();
        op.adjustControlPoints(bigMesh(), largest, sum, border(), s);
        benchmark::DoNotOptimize(largest);
        scorings += double(Probe::scoringCount() - before);
    }
    state.counters["scorings"] = benchmark::Counter(scorings, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MeshFitSweeps)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_BorderNearestVertex(benchmark::State& state)
{
    // Just outside the side y = 0; the nearest vertex is index 100, at (100, 0) and about 10.1
    // high.
    const QEL_3dPoint q(100.3, -2.0, 1.0);
    for (auto _ : state) {
        double d = 0.0;
        benchmark::DoNotOptimize(Probe::closestPoint(q, border(), d));
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_BorderNearestVertex);

void BM_BorderPlainScan(benchmark::State& state)
{
    const QEL_3dPoint q(100.3, -2.0, 1.0);
    QEL_Polyline3d const& b = border();
    for (auto _ : state) {
        double best = 1e300;
        std::size_t at = 0;
        for (std::size_t k = 0; k < b.size(); ++k) {
            const double d = q.DistSqr(b[k]);
            if (d < best)
                best = d, at = k;
        }
        benchmark::DoNotOptimize(at);
    }
}
BENCHMARK(BM_BorderPlainScan);

} // namespace
