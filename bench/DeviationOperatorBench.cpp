#include "qel/analysis/DeviationOperator.h"

#include "IndexedArrayMesh.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/SurfaceUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

// A bicubic sampled on 10 isolines of 30 points, measured against a mesh of 317 x 316 cells
// (200,344 triangles) and against a bicubic surface: the operator, whose samples search from the
// previous foot, against a loop that takes every sample's global closest point.

namespace {

constexpr std::size_t CELLS_X = 317, CELLS_Y = 316;
constexpr double SIZE = 100.0;
constexpr std::size_t GRAPHS = 10, GRAPH_POINTS = 30;

double height(double x, double y) { return 2.0 * std::sin(x / 23.0) * std::cos(y / 31.0); }

// A bicubic over [a, b]^2 whose control points' heights follow the mesh's, raised by lift.
QEL_Surface3d_ptr bicubic(double a, double b, double lift)
{
    auto* s = new QEL_NurbsSurface3d(QEL_KnotVector(3, 4, QEL_Interval(0.0, 1.0), true),
                                     QEL_KnotVector(3, 4, QEL_Interval(0.0, 1.0), true), false);
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            const double x = a + (b - a) * i / 3.0, y = a + (b - a) * j / 3.0;
            s->setControlPoint(i, j, QEL_3dPoint(x, y, height(x, y) + lift));
        }
    QEL_Surface3d_ptr p;
    p.Create(s);
    return p;
}

QEL_MeshAdapter_ptr const& bigMesh()
{
    static const QEL_MeshAdapter_ptr mesh = indexedGrid(CELLS_X, CELLS_Y, SIZE / CELLS_X, SIZE / CELLS_Y, height);
    return mesh;
}

QEL_Surface3d_ptr const& input()
{
    static const QEL_Surface3d_ptr s = bicubic(0.2 * SIZE, 0.8 * SIZE, 0.5);
    return s;
}

QEL_Surface3d_ptr const& referenceSurface()
{
    // Wider than the input, so that every sample has a foot inside.
    static const QEL_Surface3d_ptr s = bicubic(0.0, SIZE, 0.0);
    return s;
}

void runOperator(benchmark::State& state, QEL_Geometry3d_ptr const& reference)
{
    QEL_DeviationOperator op;
    op.setInputObject(input());
    op.setReference(reference);
    op.setNumberOfGraphs(static_cast<int>(GRAPHS));
    op.setNumberOfGraphPoints(static_cast<int>(GRAPH_POINTS));
    for (auto _ : state) {
        benchmark::DoNotOptimize(op.run());
        benchmark::DoNotOptimize(op.getDeviationSum());
    }
    // To compare with the global loop's.
    state.counters["sum"] = op.getDeviationSum();
}

// The same samples, each by a global search.
template <class Closest>
void runGlobalLoop(benchmark::State& state, Closest closest)
{
    double sum = 0.0;
    for (auto _ : state) {
        sum = 0.0;
        ListOfQEL_3dPoint samples(GRAPH_POINTS);
        for (std::size_t k = 0; k < GRAPHS; ++k) {
            QEL_SurfaceUtils::getIsolinePoints(samples, input(), QEL_PARAM_U, k / double(GRAPHS - 1), GRAPH_POINTS);
            for (std::size_t i = 0; i < samples.size(); ++i)
                sum += closest(samples[i]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["sum"] = sum;
}

void BM_DeviationOperatorAgainstMesh(benchmark::State& state) { runOperator(state, bigMesh()); }
BENCHMARK(BM_DeviationOperatorAgainstMesh)->Unit(benchmark::kMillisecond);

void BM_DeviationGlobalLoopAgainstMesh(benchmark::State& state)
{
    bigMesh();
    runGlobalLoop(state, [](QEL_3dPoint const& p) {
        QEL_3dPoint foot;
        double d = 0.0;
        QEL_DistUtils::closestPoint(p, bigMesh(), foot, nullptr, &d);
        return d;
    });
}
BENCHMARK(BM_DeviationGlobalLoopAgainstMesh)->Unit(benchmark::kMillisecond);

void BM_DeviationOperatorAgainstSurface(benchmark::State& state) { runOperator(state, referenceSurface()); }
BENCHMARK(BM_DeviationOperatorAgainstSurface)->Unit(benchmark::kMillisecond);

void BM_DeviationGlobalLoopAgainstSurface(benchmark::State& state)
{
    runGlobalLoop(state, [](QEL_3dPoint const& p) {
        QEL_3dPoint foot;
        double d = 0.0;
        QEL_DistUtils::closestPoint(p, referenceSurface(), foot, nullptr, &d, nullptr);
        return d;
    });
}
BENCHMARK(BM_DeviationGlobalLoopAgainstSurface)->Unit(benchmark::kMillisecond);

} // namespace
