#include "qel/topology/SurfaceTopology.h"

#include "qel/topology/detail/GluingSearch.h"
#include "topology/SurfaceTopologyAccess.h"

#include <benchmark/benchmark.h>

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
