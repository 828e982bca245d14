#include "qel/topology/SurfaceTopology.h"

#include "qel/topology/SurfaceTopologyAdapter.h"
#include "qel/topology/detail/GluingSearch.h"
#include "topology/SurfaceTopologyAccess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Access = qel_detail::SurfaceTopologyAccess;

// An n x n grid of unit bilinear patches in the plane z = 0.
ListOfQEL_Geometry3d_ptr grid(size_t n)
{
    ListOfQEL_Geometry3d_ptr list(n * n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            list.Append(qel_test::g(qel_test::square3d(static_cast<double>(i), static_cast<double>(j))));
    return list;
}

void prepare(QEL_SurfaceTopology& t, size_t n)
{
    t.setFaceEntities(grid(n), false);
    t.setTolerances(1e-3, 0.01, 0.01, 0.01, 0.01);
}

// The nodes of every half-edge of an n x n grid, as the gluing update makes them.
struct GridSearch {
    explicit GridSearch(size_t n) : search(1e-3, 4 * n * n)
    {
        prepare(t, n);
        auto& edges = Access::halfEdges(t);
        for (size_t i = 0; i < edges.size(); ++i) {
            Access::buildEdgeStrip(t, edges[i]);
            search.addHalfEdge(edges[i]);
        }
    }
    QEL_SurfaceTopology t;
    qel_detail::GluingSearch search;
};

} // namespace

// The whole gluing update of a grid: nodes, sweep, gluing.
static void BM_SurfaceTopologyUpdate(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QEL_SurfaceTopology t;
        prepare(t, n);
        state.ResumeTiming();
        t.updateTopology();
        benchmark::DoNotOptimize(Access::vertices(t).size());
    }
}
BENCHMARK(BM_SurfaceTopologyUpdate)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

// The candidate search over the three sorted lists.
static void BM_SurfaceTopologyCandidates(benchmark::State& state)
{
    GridSearch grid(static_cast<size_t>(state.range(0)));
    qel_detail::GluingSearch const& search = grid.search;
    QEL_ListOfSizeType candidates;
    for (auto _ : state) {
        size_t found = 0;
        for (size_t i = 0; i < search.size(); ++i) {
            search.findOverlappingNodes(search.node(i), candidates);
            found += candidates.size();
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SurfaceTopologyCandidates)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

// The same candidates by testing every pair of boxes, for comparison.
static void BM_SurfaceTopologyCandidatesAllPairs(benchmark::State& state)
{
    GridSearch grid(static_cast<size_t>(state.range(0)));
    qel_detail::GluingSearch const& search = grid.search;
    for (auto _ : state) {
        size_t found = 0;
        for (size_t i = 0; i < search.size(); ++i)
            for (size_t j = 0; j < search.size(); ++j)
                found += j != i && !search.node(i)->box.isDisjunctTo(search.node(j)->box);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SurfaceTopologyCandidatesAllPairs)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

// Measuring the continuity of one glued pair.
static void BM_SurfaceTopologyComputeConti(benchmark::State& state)
{
    QEL_SurfaceTopology t;
    prepare(t, 1);
    t.addFaceEntity(qel_test::g(qel_test::square3d(1, 0)), false);
    t.updateTopology();
    for (auto _ : state) {
        t.updateAutoConti();
        benchmark::DoNotOptimize(Access::halfEdges(t)[0]->conti);
    }
}
BENCHMARK(BM_SurfaceTopologyComputeConti)->Unit(benchmark::kMicrosecond);

// A deep copy of a glued 40 x 40 grid.
static void BM_SurfaceTopologyClone(benchmark::State& state)
{
    QEL_SurfaceTopology t;
    prepare(t, 40);
    t.updateTopology();
    for (auto _ : state) {
        QEL_Geometry_ptr copy = t.clone();
        benchmark::DoNotOptimize(copy.DataPtr());
    }
}
BENCHMARK(BM_SurfaceTopologyClone)->Unit(benchmark::kMillisecond);

// Cutting every twin link of a glued grid and gluing it again.
static void BM_SurfaceTopologyEvaluate(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    QEL_SurfaceTopology t;
    prepare(t, n);
    t.updateTopology();
    for (auto _ : state) {
        t.evaluateTopology();
        benchmark::DoNotOptimize(Access::vertices(t).size());
    }
}
BENCHMARK(BM_SurfaceTopologyEvaluate)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

namespace {

// 10^4 points inside the glued edges x = 1 .. 19 of the 20 x 20 grid, each on the face left of
// its edge, travelling right; the exact and the geometric neighbour must name the same face.
struct NeighborPoints {
    NeighborPoints()
    {
        QEL_SurfaceTopology_ptr t;
        t.Create(new QEL_SurfaceTopology);
        prepare(*t, 20);
        t->updateTopology();
        t->setConti(1);
        adapter.Create(new QEL_NativeSurfaceTopologyAdapter(t));
        for (size_t k = 0; k < 10000; ++k) {
            const size_t i = k % 19, j = (k / 19) % 20;
            faces.push_back(i * 20 + j);
            points.push_back(QEL_2dPoint(1.0, (k % 97 + 1) / 99.0));
            size_t exact = 0, light = 1, sub = 0;
            QEL_2dPoint uv;
            adapter->getNeighbor(faces.back(), points.back(), QEL_2dVector(1, 0), exact, sub, uv);
            adapter->getNeighborLight(faces.back(), points.back(), QEL_2dVector(1, 0), light, sub, uv);
            if (exact != light || exact != faces.back() + 20) {
                std::fprintf(stderr, "neighbours differ at %zu: %zu %zu\n", k, exact, light);
                std::abort();
            }
        }
    }
    QEL_NativeSurfaceTopologyAdapter_ptr adapter;
    std::vector<size_t> faces;
    std::vector<QEL_2dPoint> points;
};

template <bool light>
void neighbors(benchmark::State& state)
{
    static NeighborPoints const at;
    for (auto _ : state) {
        size_t sum = 0;
        for (size_t k = 0; k < at.faces.size(); ++k) {
            size_t face2 = 0, sub = 0;
            QEL_2dPoint uv;
            if (light)
                at.adapter->getNeighborLight(at.faces[k], at.points[k], QEL_2dVector(1, 0), face2, sub, uv);
            else
                at.adapter->getNeighbor(at.faces[k], at.points[k], QEL_2dVector(1, 0), face2, sub, uv);
            sum += face2;
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

static void BM_SurfaceTopologyNeighbor(benchmark::State& state) { neighbors<false>(state); }
BENCHMARK(BM_SurfaceTopologyNeighbor)->Unit(benchmark::kMillisecond);

static void BM_SurfaceTopologyNeighborLight(benchmark::State& state) { neighbors<true>(state); }
BENCHMARK(BM_SurfaceTopologyNeighborLight)->Unit(benchmark::kMillisecond);

namespace {
// A glued grid with every pair to rework, prepared up to the alignment strips.
// With checkered masters every pair runs from a master to a dependent (cloned strips); with all
// masters every pair is averaged.
struct TouchedGrid {
    TouchedGrid(size_t n, bool checkered)
    {
        prepare(t, n);
        t.updateTopology();
        t.setConti(1);
        if (checkered) {
            t.resetMasters();
            ListOfQEL_Geometry3d_ptr masters;
            for (size_t i = 0; i < n * n; ++i)
                if ((i / n + i % n) % 2 == 0)
                    masters.Append(t.getFaceEntity(i));
            t.setMasters(masters);
        }
        Access::prepareStrips(t, 1);
    }
    QEL_SurfaceTopology t;
};
} // namespace

// Alignment strips and groups of every loop of a 20 x 20 grid (argument 1: checkered masters).
static void BM_SurfaceTopologyComputeStrips(benchmark::State& state)
{
    TouchedGrid grid(20, state.range(0) == 1);
    for (auto _ : state) {
        Access::computeStrips(grid.t, 1);
        benchmark::DoNotOptimize(Access::halfEdges(grid.t)[0]->alignStrip.DataPtr());
    }
}
BENCHMARK(BM_SurfaceTopologyComputeStrips)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same strips rebuilt from the trim curves instead of cloned, for comparison.
static void BM_SurfaceTopologyRebuildStrips(benchmark::State& state)
{
    TouchedGrid grid(20, true);
    auto& touched = Access::touchedHalfEdges(grid.t);
    for (auto _ : state) {
        for (size_t i = 0; i < touched.size(); ++i) {
            Access::buildEdgeStrip(grid.t, touched[i]);
            touched[i]->strip->trim(QEL_Interval(touched[i]->interval.getMin(), touched[i]->interval.getMax()));
        }
        benchmark::DoNotOptimize(touched[0]->strip.DataPtr());
    }
}
BENCHMARK(BM_SurfaceTopologyRebuildStrips)->Unit(benchmark::kMillisecond);
