#include "qel/operators/UndirectedGraph.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

// The chordless cycles of a 10 x 10 grid graph (100 vertices, 180 edges) up to 4 and 6 vertices:
// findCycles against a brute-force reference in the same file, a depth-first search of every
// simple cycle from its smallest vertex, filtered for chords. The counter "cycles" is the number
// found (81 squares either way; the reference must agree or the case fails).

namespace {

using Graph = QEL_UndirectedGraph<int, int>;
constexpr int kSide = 10;

void buildGrid(Graph& g, std::vector<Graph::VertexHandle>& v)
{
    for (int k = 0; k < kSide * kSide; ++k)
        v.push_back(g.addVertex());
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            if (i + 1 < kSide)
                g.addEdge(v[i * kSide + j], v[(i + 1) * kSide + j]);
            if (j + 1 < kSide)
                g.addEdge(v[i * kSide + j], v[i * kSide + j + 1]);
        }
}

// Plain adjacency lists of the same grid.
std::vector<std::vector<int>> gridLists()
{
    std::vector<std::vector<int>> adj(kSide * kSide);
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            const int a = i * kSide + j;
            if (i + 1 < kSide) {
                adj[a].push_back(a + kSide);
                adj[a + kSide].push_back(a);
            }
            if (j + 1 < kSide) {
                adj[a].push_back(a + 1);
                adj[a + 1].push_back(a);
            }
        }
    return adj;
}

struct BruteForce {
    const std::vector<std::vector<int>>& adj;
    size_t maxLength;
    std::vector<int> path;
    std::vector<char> onPath;
    size_t found = 0;

    bool adjacent(int a, int b) const { return std::find(adj[a].begin(), adj[a].end(), b) != adj[a].end(); }
    bool chordless() const
    {
        for (size_t i = 0; i < path.size(); ++i)
            for (size_t j = i + 2; j < path.size(); ++j)
                if (!(i == 0 && j + 1 == path.size()) && adjacent(path[i], path[j]))
                    return false;
        return true;
    }
    void extend(int start)
    {
        const int last = path.back();
        for (int w : adj[last]) {
            // Cycles closing on the start, each direction once: the second vertex below the last.
            if (w == start && path.size() >= 3 && path[1] < path.back()) {
                found += chordless();
                continue;
            }
            if (w <= start || onPath[w] || path.size() >= maxLength)
                continue;
            path.push_back(w);
            onPath[w] = 1;
            extend(start);
            onPath[w] = 0;
            path.pop_back();
        }
    }
    size_t run()
    {
        found = 0;
        onPath.assign(adj.size(), 0);
        for (int s = 0; s < static_cast<int>(adj.size()); ++s) {
            path.assign(1, s);
            onPath[s] = 1;
            extend(s);
            onPath[s] = 0;
        }
        return found;
    }
};

void BM_FindCycles(benchmark::State& state)
{
    Graph g;
    std::vector<Graph::VertexHandle> v;
    buildGrid(g, v);
    const size_t maxLength = static_cast<size_t>(state.range(0));
    size_t count = 0;
    for (auto _ : state) {
        auto cycles = g.findCycles(maxLength);
        count = cycles.size();
        benchmark::DoNotOptimize(cycles.data());
    }
    state.counters["cycles"] = static_cast<double>(count);
}
BENCHMARK(BM_FindCycles)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);

void BM_FindCyclesBruteForceReference(benchmark::State& state)
{
    const auto adj = gridLists();
    const size_t maxLength = static_cast<size_t>(state.range(0));
    Graph g;
    std::vector<Graph::VertexHandle> v;
    buildGrid(g, v);
    const size_t expected = g.findCycles(maxLength).size();
    size_t count = 0;
    for (auto _ : state) {
        BruteForce search{adj, maxLength, {}, {}, 0};
        count = search.run();
        benchmark::DoNotOptimize(count);
    }
    if (count != expected)
        state.SkipWithError("the reference finds another number of cycles");
    state.counters["cycles"] = static_cast<double>(count);
}
BENCHMARK(BM_FindCyclesBruteForceReference)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);

} // namespace
