/*
 * Checks a graph with data on its vertices and edges, addressed through handles: searching for
 * chordless cycles, finding loop edges, pruning loose chains and removing single elements. A
 * fixture builds each graph from pairs of vertex numbers and gives every edge its index as value,
 * so expected cycles can be written as sets of numbers. Loops and parallel edges are allowed in
 * the graph but are kept out of the cycle results. Removal goes from edges to vertices, as a
 * vertex that still has an edge is refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "qel/operators/UndirectedGraph.h"

namespace {

using Graph = QEL_UndirectedGraph<int, int>;

// A graph of n vertices valued 0 .. n-1 and the given edges, each edge valued by its index.
struct Fixture {
    Graph graph;
    std::vector<Graph::VertexHandle> v;
    std::vector<Graph::EdgeHandle> e;

    // Pairs name vertices by index, so each must lie in 0 .. n-1; the indexing does not check it.
    Fixture(int n, std::vector<std::pair<int, int>> const& edges)
    {
        for (int i = 0; i < n; ++i) {
            v.push_back(graph.addVertex());
            graph.setVertexData(v.back(), i);
        }
        for (auto const& ab : edges) {
            e.push_back(graph.addEdge(v[ab.first], v[ab.second]));
            // The handle is already stored, so size - 1 is the index of this edge in the pair
            // list.
            graph.setEdgeData(e.back(), static_cast<int>(e.size()) - 1);
        }
    }
    // Each cycle as the sorted set of its edge values.
    std::set<std::set<int>> cycles(size_t maxLength)
    {
        // Sets drop order and starting point, so the same cycle walked from elsewhere or backwards
        // compares equal.
        std::set<std::set<int>> out;
        for (auto const& c : graph.findCycles(maxLength)) {
            std::set<int> s;
            for (auto const& h : c)
                s.insert(graph.getEdgeData(h));
            // A cycle using an edge twice would give a set smaller than the cycle itself.
            EXPECT_EQ(s.size(), c.size());
            EXPECT_TRUE(out.insert(s).second) << "cycle found twice";
        }
        return out;
    }
};

} // namespace

TEST(UndirectedGraph, ChordlessCyclesOfSquaresPentagonsAndLimits)
{
    Fixture square(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    EXPECT_EQ(square.cycles(4), (std::set<std::set<int>>{{0, 1, 2, 3}}));
    EXPECT_TRUE(square.cycles(3).empty());

    Fixture diagonal(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}});
    // Edge 4 joins vertices 0 and 2 and is a chord of the outer square, so {0, 1, 2, 3} is no
    // longer reported, even though its length fits the limit.
    EXPECT_EQ(diagonal.cycles(4), (std::set<std::set<int>>{{0, 1, 4}, {2, 3, 4}}));

    Fixture pentagon(5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}});
    // The limit counts edges and includes its own value: five edges are found at 5 but not at 4.
    EXPECT_TRUE(pentagon.cycles(3).empty());
    EXPECT_TRUE(pentagon.cycles(4).empty());
    EXPECT_EQ(pentagon.cycles(5).size(), 1u);
    for (size_t limit : {size_t(0), size_t(1), size_t(2)})
        EXPECT_TRUE(diagonal.cycles(limit).empty());
}

TEST(UndirectedGraph, CyclesRunThroughConnectedEdgesInOrder)
{
    // A wheel, hub 0 and rim 1..5: the five triangles and the rim (the spokes are no chords of it).
    Fixture wheel(6, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}});
    auto found = wheel.graph.findCycles(6);
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [](Graph::Cycle const& c) { return c.size() == 3; }), 5);
    // The rim has five edges and drops out at limit 4. Four-edge cycles through the hub, such as
    // 0-1-2-3, have the spoke 0-2 as a chord and are not counted.
    EXPECT_TRUE(wheel.graph.findCycles(4).size() == 5u);
    for (auto const& c : found) {
        // Consecutive edges share a vertex and the last closes onto the first.
        for (size_t i = 0; i < c.size(); ++i) {
            auto const& a = c[i];
            auto const& b = c[(i + 1) % c.size()];
            bool shared = false;
            // Both ends of both edges are compared, because an edge may be stored against the
            // direction in which the cycle passes it.
            for (int x = 0; x < 2; ++x)
                for (int y = 0; y < 2; ++y)
                    shared = shared || wheel.graph.getVertex(a, x) == wheel.graph.getVertex(b, y);
            EXPECT_TRUE(shared);
        }
    }
}

TEST(UndirectedGraph, ParallelEdgesAndLoopsMakeNoShortCycles)
{
    Fixture f(3, {{0, 1}, {0, 1}, {1, 2}, {2, 0}, {2, 2}});
    // A loop counts twice: edges 2 and 3 give two, and the loop 2-2 gives two more.
    EXPECT_EQ(f.graph.getDegree(f.v[2]), 4u);
    EXPECT_EQ(f.graph.getDegree(f.v[0]), 3u);
    auto loops = f.graph.getLoopEdges();
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0], f.e[4]);
    // One triangle, over the first of the two parallel edges.
    EXPECT_EQ(f.cycles(5), (std::set<std::set<int>>{{0, 2, 3}}));
    // The order of the vertices does not matter, and of two parallel edges the first one added is
    // returned.
    EXPECT_EQ(f.graph.findEdge(f.v[1], f.v[0]), f.e[0]);
    // A vertex is adjacent to itself only through a loop; vertex 0 has none, so the next lookup
    // gives an invalid handle.
    EXPECT_TRUE(f.graph.isAdjacent(f.v[2], f.v[2]));
    EXPECT_FALSE(f.graph.findEdge(f.v[0], f.v[0]).isValid());
}

TEST(UndirectedGraph, LoopVertexHasDegreeTwoAndOnlyTheLoopQueryFindsIt)
{
    Fixture f(1, {{0, 0}});
    EXPECT_EQ(f.graph.getDegree(f.v[0]), 2u);
    EXPECT_EQ(f.graph.getLoopEdges().size(), 1u);
    EXPECT_TRUE(f.graph.findCycles(10).empty());
    // Degree two keeps the vertex from counting as dangling, so pruning does not remove a closed
    // curve.
    EXPECT_TRUE(f.graph.getDanglingVertices().empty());
    Graph::EdgeHandle loop = f.e[0];
    EXPECT_TRUE(f.graph.removeEdge(loop));
    // A successful removal resets the handle passed in, which is why it is given as a variable.
    EXPECT_FALSE(loop.isValid());
    EXPECT_EQ(f.graph.getDegree(f.v[0]), 0u);
}

TEST(UndirectedGraph, RemoveDanglingEdgesEatsChainsFromTheirFreeEnds)
{
    Fixture path(3, {{0, 1}, {1, 2}});
    path.graph.removeDanglingEdges();
    // Vertex 0 goes with edge 0, which leaves vertex 1 with one edge; it goes with edge 1. Vertex
    // 2 then has no edge at all and stays, since isolated vertices are not dangling.
    ASSERT_EQ(path.graph.getVertexCount(), 1u);
    EXPECT_EQ(*path.graph.vertexBegin(), 2);
    EXPECT_EQ(path.graph.getEdgeCount(), 0u);

    // A triangle with a tail 2-3-4 and a loop on 0: only the tail goes.
    Fixture tailed(5, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {0, 0}});
    tailed.graph.removeDanglingEdges();
    EXPECT_EQ(tailed.graph.getVertexCount(), 3u);
    std::vector<int> edges;
    for (auto it = tailed.graph.edgeBegin(); it != tailed.graph.edgeEnd(); ++it)
        edges.push_back(*it);
    // The order is compared too: the remaining edges are still visited in the order they were
    // added.
    EXPECT_EQ(edges, (std::vector<int>{0, 1, 2, 5}));
}

TEST(UndirectedGraph, RemovalRefusesForeignHandlesAndVerticesWithEdges)
{
    // Both graphs have the same shape and data, so only the graph a handle belongs to can tell
    // them apart.
    Fixture a(2, {{0, 1}});
    Fixture b(2, {{0, 1}});
    Graph::EdgeHandle foreign = b.e[0];
    EXPECT_FALSE(a.graph.removeEdge(foreign));
    // A refused removal leaves the handle as it was.
    EXPECT_TRUE(foreign.isValid());
    Graph::VertexHandle busy = a.v[0];
    EXPECT_FALSE(a.graph.removeVertex(busy));
    EXPECT_TRUE(busy.isValid());
    Graph::VertexHandle none;
    EXPECT_FALSE(a.graph.removeVertex(none));
    EXPECT_FALSE(a.graph.addEdge(a.v[0], b.v[0]).isValid());
    EXPECT_EQ(a.graph.getEdgeCount(), 1u);
    EXPECT_EQ(a.graph.getDegree(none), 0u);
    // Vertex 0 has one edge, at index 0, and an edge has ends 0 and 1. Indices past these give
    // invalid handles.
    EXPECT_FALSE(a.graph.getEdge(a.v[0], 1).isValid());
    EXPECT_FALSE(a.graph.getVertex(a.e[0], 2).isValid());
    // Removing the edge frees both ends; the handles of the other vertex stay valid.
    Graph::EdgeHandle e = a.e[0];
    EXPECT_TRUE(a.graph.removeEdge(e));
    EXPECT_TRUE(a.graph.removeVertex(busy));
    EXPECT_EQ(a.graph.getVertexCount(), 1u);
    EXPECT_EQ(a.graph.getVertexData(a.v[1]), 1);
}
