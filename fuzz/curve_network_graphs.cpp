// Undirected graphs and curve networks. Random graph edits run against a plain model: degrees,
// adjacency, loop edges, refused removals and the removal of dangling edges agree with it; on
// small graphs every cycle found is a chordless cycle of 3 to maxLength vertices, found once, and
// their number is that of the induced cycles a brute-force search over vertex subsets finds. The
// curve-network pipeline on random segments returns, marks no curve more than twice and hands out
// loops of valid edges.

#include "FuzzInput.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/SurfacesFromCurveNetAlgorithm.h"
#include "qel/operators/UndirectedGraph.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

using Graph = QEL_UndirectedGraph<int, int>;

struct Model {
    struct Vertex {
        Graph::VertexHandle handle;
        int value;
    };
    struct Edge {
        Graph::EdgeHandle handle;
        size_t a, b; // positions in vertices
    };
    std::vector<Vertex> vertices; // live, in insertion order
    std::vector<Edge> edges;      // live, in insertion order

    size_t degree(size_t v) const
    {
        size_t d = 0;
        for (const Edge& e : edges)
            d += (e.a == v) + (e.b == v);
        return d;
    }
    bool adjacent(size_t a, size_t b) const
    {
        for (const Edge& e : edges)
            if ((e.a == a && e.b == b) || (e.a == b && e.b == a))
                return true;
        return false;
    }
    void eraseVertex(size_t v)
    {
        vertices.erase(vertices.begin() + static_cast<long>(v));
        for (Edge& e : edges) {
            e.a -= e.a > v;
            e.b -= e.b > v;
        }
    }
    // The removal of dangling edges, from the first free end in vertex order.
    void removeDangling()
    {
        for (;;) {
            size_t v = 0;
            while (v < vertices.size() && degree(v) != 1)
                ++v;
            if (v == vertices.size())
                return;
            for (size_t k = 0; k < edges.size(); ++k)
                if (edges[k].a == v || edges[k].b == v) {
                    edges.erase(edges.begin() + static_cast<long>(k));
                    break;
                }
            if (degree(v) == 0)
                eraseVertex(v);
        }
    }
};

void checkAgainstModel(Graph& g, const Model& m)
{
    FUZZ_CHECK(g.getVertexCount() == m.vertices.size());
    FUZZ_CHECK(g.getEdgeCount() == m.edges.size());
    size_t k = 0;
    for (auto it = g.vertexBegin(); it != g.vertexEnd(); ++it, ++k)
        FUZZ_CHECK(k < m.vertices.size() && it.handle() == m.vertices[k].handle && *it == m.vertices[k].value);
    k = 0;
    for (auto it = g.edgeBegin(); it != g.edgeEnd(); ++it, ++k)
        FUZZ_CHECK(k < m.edges.size() && it.handle() == m.edges[k].handle);
    size_t loops = 0;
    for (const auto& e : m.edges) {
        loops += e.a == e.b;
        FUZZ_CHECK(g.getVertex(e.handle, 0) == m.vertices[e.a].handle);
        FUZZ_CHECK(g.getVertex(e.handle, 1) == m.vertices[e.b].handle);
    }
    FUZZ_CHECK(g.getLoopEdges().size() == loops);
    size_t dangling = 0;
    for (size_t v = 0; v < m.vertices.size(); ++v) {
        FUZZ_CHECK(g.getDegree(m.vertices[v].handle) == m.degree(v));
        dangling += m.degree(v) == 1;
    }
    FUZZ_CHECK(g.getDanglingVertices().size() == dangling);
    if (m.vertices.size() <= 12)
        for (size_t a = 0; a < m.vertices.size(); ++a)
            for (size_t b = 0; b < m.vertices.size(); ++b) {
                const auto e = g.findEdge(m.vertices[a].handle, m.vertices[b].handle);
                FUZZ_CHECK(e.isValid() == m.adjacent(a, b));
                FUZZ_CHECK(g.isAdjacent(m.vertices[a].handle, m.vertices[b].handle) == m.adjacent(a, b));
            }
}

// Position of the handle's vertex in the model.
size_t positionOf(const Model& m, Graph::VertexHandle h)
{
    for (size_t k = 0; k < m.vertices.size(); ++k)
        if (m.vertices[k].handle == h)
            return k;
    return m.vertices.size();
}

void checkCycles(Graph& g, const Model& m, size_t maxLength)
{
    const size_t n = m.vertices.size();
    const auto cycles = g.findCycles(maxLength);
    std::set<std::vector<size_t>> seen;
    for (const auto& c : cycles) {
        FUZZ_CHECK(c.size() >= 3 && c.size() <= maxLength);
        // Walk the edges: consecutive ones share a vertex, every vertex once.
        std::vector<size_t> members;
        std::vector<size_t> count(n, 0);
        for (const auto& e : c) {
            FUZZ_CHECK(e.isValid());
            const size_t a = positionOf(m, g.getVertex(e, 0)), b = positionOf(m, g.getVertex(e, 1));
            FUZZ_CHECK(a < n && b < n && a != b);
            ++count[a];
            ++count[b];
        }
        for (size_t v = 0; v < n; ++v) {
            FUZZ_CHECK(count[v] == 0 || count[v] == 2);
            if (count[v] == 2)
                members.push_back(v);
        }
        FUZZ_CHECK(members.size() == c.size());
        // Chordless: the members are joined only along the cycle.
        size_t joined = 0;
        for (size_t i = 0; i < members.size(); ++i)
            for (size_t j = i + 1; j < members.size(); ++j)
                joined += m.adjacent(members[i], members[j]);
        FUZZ_CHECK(joined == c.size());
        FUZZ_CHECK(seen.insert(members).second);
    }
    if (n > 10)
        return;
    // Induced cycles: subsets whose induced simple graph is connected and 2-regular.
    size_t expected = 0;
    for (unsigned mask = 0; mask < (1u << n); ++mask) {
        std::vector<size_t> set;
        for (size_t v = 0; v < n; ++v)
            if (mask & (1u << v))
                set.push_back(v);
        if (set.size() < 3 || set.size() > maxLength)
            continue;
        bool regular = true;
        for (size_t v : set) {
            size_t d = 0;
            for (size_t w : set)
                d += w != v && m.adjacent(v, w);
            regular = regular && d == 2;
        }
        if (!regular)
            continue;
        // Connected: walk from the first member.
        std::vector<size_t> stack{set[0]}, reached{set[0]};
        while (!stack.empty()) {
            const size_t v = stack.back();
            stack.pop_back();
            for (size_t w : set)
                if (w != v && m.adjacent(v, w) && std::find(reached.begin(), reached.end(), w) == reached.end()) {
                    reached.push_back(w);
                    stack.push_back(w);
                }
        }
        expected += reached.size() == set.size();
    }
    FUZZ_CHECK(cycles.size() == expected);
}

void graphEdits(FuzzInput& in)
{
    Graph g;
    Graph other;
    const Graph::VertexHandle foreign = other.addVertex();
    Model m;
    int next = 0;
    for (int step = in.smallInt(0, 60); step > 0 && !in.empty(); --step) {
        switch (in.byte() % 8) {
        case 0:
        case 1: {
            Model::Vertex v{g.addVertex(), next++};
            g.setVertexData(v.handle, v.value);
            m.vertices.push_back(v);
            break;
        }
        case 2:
        case 3:
        case 4:
            if (!m.vertices.empty()) {
                const size_t a = in.index(m.vertices.size()), b = in.index(m.vertices.size());
                m.edges.push_back({g.addEdge(m.vertices[a].handle, m.vertices[b].handle), a, b});
                FUZZ_CHECK(m.edges.back().handle.isValid());
            } else {
                FUZZ_CHECK(!g.addEdge(foreign, foreign).isValid());
            }
            break;
        case 5:
            if (!m.edges.empty()) {
                const size_t k = in.index(m.edges.size());
                Graph::EdgeHandle h = m.edges[k].handle;
                FUZZ_CHECK(!other.removeEdge(h));
                FUZZ_CHECK(g.removeEdge(h) && !h.isValid());
                m.edges.erase(m.edges.begin() + static_cast<long>(k));
            }
            break;
        case 6:
            if (!m.vertices.empty()) {
                const size_t k = in.index(m.vertices.size());
                Graph::VertexHandle h = m.vertices[k].handle;
                const bool free = m.degree(k) == 0;
                FUZZ_CHECK(g.removeVertex(h) == free);
                if (free)
                    m.eraseVertex(k);
            }
            break;
        default:
            g.removeDanglingEdges();
            m.removeDangling();
            break;
        }
        checkAgainstModel(g, m);
    }
    if (m.vertices.size() <= 10)
        checkCycles(g, m, in.index(9));
}

void curveNetwork(FuzzInput& in)
{
    ListOfQEL_Curve3d_ptr curves;
    for (int k = in.smallInt(0, 6); k > 0; --k) {
        auto coordinate = [&] { return in.byte() % 16 == 0 ? in.number() : static_cast<double>(in.byte() % 4); };
        const QEL_3dPoint a(coordinate(), coordinate(), 0.0), b(coordinate(), coordinate(), 0.0);
        QEL_Curve3d_ptr c;
        if (in.byte() % 12 != 0)
            c.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval(0.0, 1.0)));
        curves.Append(c);
    }
    const double tolerance = in.byte() % 8 == 0 ? in.number() : 1e-4;
    const int maxLength = in.smallInt(-3, 8);
    QEL_SurfacesFromCurveNetAlgorithm::refineCurves(curves, tolerance);
    QEL_SurfacesFromCurveNetAlgorithm::Graph graph;
    QEL_SurfacesFromCurveNetAlgorithm::graphFromCurves(curves, graph, tolerance);
    QEL_SurfacesFromCurveNetAlgorithm::refineGraph(graph);
    QEL_SurfacesFromCurveNetAlgorithm::Loops loops;
    ListOfQEL_Geometry3d_ptr references;
    for (int pass = in.smallInt(1, 2); pass > 0; --pass)
        QEL_SurfacesFromCurveNetAlgorithm::cyclesFromGraph(graph, loops, references, maxLength);
    const size_t cycles = loops.size();
    FUZZ_CHECK(maxLength >= 3 || cycles == 0);
    QEL_SurfacesFromCurveNetAlgorithm::loopsFromGraph(graph, loops);
    for (size_t k = 0; k < loops.size(); ++k) {
        FUZZ_CHECK(!loops[k].empty());
        FUZZ_CHECK(k >= cycles || (loops[k].size() >= 3 && loops[k].size() <= static_cast<size_t>(maxLength)));
        for (const auto& e : loops[k])
            FUZZ_CHECK(e.isValid() && e.graph == &graph);
    }
    for (auto it = graph.edgeBegin(); it != graph.edgeEnd(); ++it)
        FUZZ_CHECK(it->markCount >= 0 && it->markCount <= 2 && it->curve.IsValid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    if (in.byte() % 2 == 0)
        graphEdits(in);
    else
        curveNetwork(in);
    return 0;
}
