#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <exception>
#include <new>
#include <vector>

/// A small undirected multigraph whose vertices carry a Vertex value and whose edges an EdgeData
/// value. Vertices and edges live in two doubly linked lists in insertion order; records never move,
/// so a handle stays valid until its record is removed. A handle of a removed record must not be used
/// again (the handle that was passed to the removal is reset). Loops (both ends at one vertex) count
/// twice in the degree. Not copyable: handles point into the graph.
template <class Vertex, class EdgeData>
class QEL_UndirectedGraph {
    struct EdgeRecord;
    struct VertexRecord {
        Vertex value{};
        std::vector<EdgeRecord*> edges;
        std::uint64_t order = 0;
        VertexRecord* prev = nullptr;
        VertexRecord* next = nullptr;
    };
    struct EdgeRecord {
        EdgeData value{};
        VertexRecord* ends[2] = {nullptr, nullptr};
        EdgeRecord* prev = nullptr;
        EdgeRecord* next = nullptr;
    };

    /// The two intrusive record lists share this: append, unlink, destroy all.
    template <class Record>
    struct RecordList {
        Record* first = nullptr;
        Record* last = nullptr;
        size_t count = 0;

        /// Null, the list as it was, when it is full or no memory can be had.
        Record* append()
        {
            if (count >= maxCount())
                return nullptr;
            Record* r = new (std::nothrow) Record();
            if (!r)
                return nullptr;
            r->prev = last;
            (last ? last->next : first) = r;
            last = r;
            ++count;
            return r;
        }
        void erase(Record* r)
        {
            (r->prev ? r->prev->next : first) = r->next;
            (r->next ? r->next->prev : last) = r->prev;
            --count;
            delete r;
        }
        void clear()
        {
            while (first)
                erase(first);
        }
        static size_t maxCount() { return std::numeric_limits<size_t>::max() / (2 * sizeof(Record)); }
    };

    template <class Record>
    struct Handle {
        /// The graph and the record the handle names (null in an invalid handle). Handles of a const
        /// graph are handed out too; writing through them needs the graph itself.
        ///@{
        QEL_UndirectedGraph* graph = nullptr;
        Record* record = nullptr;
        ///@}

        Handle() = default;
        Handle(const QEL_UndirectedGraph* g, Record* r) : graph(const_cast<QEL_UndirectedGraph*>(g)), record(r) {}
        bool isValid() const { return graph != nullptr && record != nullptr; }
        bool operator==(const Handle& other) const { return graph == other.graph && record == other.record; }
        bool operator!=(const Handle& other) const { return !(*this == other); }
    };

    template <class Record, class Value, class HandleType>
    class Iterator {
    public:
        explicit Iterator(const QEL_UndirectedGraph* g = nullptr, Record* r = nullptr) : m_graph(g), m_record(r) {}
        Value& operator*() const { return m_record->value; }
        Value* operator->() const { return &m_record->value; }
        Iterator& operator++()
        {
            m_record = m_record->next;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_record == other.m_record; }
        bool operator!=(const Iterator& other) const { return m_record != other.m_record; }
        HandleType handle() const { return HandleType(m_graph, m_record); }

    private:
        const QEL_UndirectedGraph* m_graph;
        Record* m_record;
    };

public:
    /// Handles of vertices and edges (default: invalid), a cycle as its edges in order, and iterators
    /// over the values in insertion order.
    ///@{
    using VertexHandle = Handle<VertexRecord>;
    using EdgeHandle = Handle<EdgeRecord>;
    using Cycle = std::vector<EdgeHandle>;
    using VertexIterator = Iterator<VertexRecord, Vertex, VertexHandle>;
    using EdgeIterator = Iterator<EdgeRecord, EdgeData, EdgeHandle>;
    ///@}

    QEL_UndirectedGraph() = default;
    ~QEL_UndirectedGraph()
    {
        m_edges.clear();
        m_vertices.clear();
    }
    QEL_UndirectedGraph(const QEL_UndirectedGraph&) = delete;
    QEL_UndirectedGraph& operator=(const QEL_UndirectedGraph&) = delete;

    /// The numbers of vertices and edges.
    ///@{
    size_t getVertexCount() const { return m_vertices.count; }
    size_t getEdgeCount() const { return m_edges.count; }
    ///@}

    /// Iteration over the vertex and edge values in insertion order; handle() gives the item's handle.
    ///@{
    VertexIterator vertexBegin() { return VertexIterator(this, m_vertices.first); }
    VertexIterator vertexEnd() { return VertexIterator(this, nullptr); }
    EdgeIterator edgeBegin() { return EdgeIterator(this, m_edges.first); }
    EdgeIterator edgeEnd() { return EdgeIterator(this, nullptr); }
    ///@}

    /// A new vertex with a value-initialised value; an invalid handle, the graph unchanged, when the
    /// list is full or no memory can be had.
    VertexHandle addVertex()
    {
        VertexRecord* v = m_vertices.append();
        if (!v)
            return VertexHandle();
        v->order = m_nextOrder++;
        return VertexHandle(this, v);
    }

    /// An invalid handle when an end does not belong to this graph.
    EdgeHandle addEdge(VertexHandle a, VertexHandle b)
    {
        if (!owns(a) || !owns(b))
            return EdgeHandle();
        // Room first, so that a failed allocation leaves the graph as it was.
        try {
            if (a == b) {
                a.record->edges.reserve(a.record->edges.size() + 2);
            } else {
                a.record->edges.reserve(a.record->edges.size() + 1);
                b.record->edges.reserve(b.record->edges.size() + 1);
            }
        } catch (std::exception const&) {
            return EdgeHandle();
        }
        EdgeRecord* e = m_edges.append();
        if (!e)
            return EdgeHandle();
        e->ends[0] = a.record;
        e->ends[1] = b.record;
        a.record->edges.push_back(e);
        b.record->edges.push_back(e);
        return EdgeHandle(this, e);
    }

    /// The value setters and getters ignore (or answer a shared default for) foreign handles.
    ///@{
    void setVertexData(VertexHandle v, const Vertex& value)
    {
        if (owns(v))
            v.record->value = value;
    }
    Vertex& getVertexData(VertexHandle v) { return owns(v) ? v.record->value : m_spareVertex; }
    void setEdgeData(EdgeHandle e, const EdgeData& value)
    {
        if (owns(e))
            e.record->value = value;
    }
    EdgeData& getEdgeData(EdgeHandle e) { return owns(e) ? e.record->value : m_spareEdge; }
    ///@}

    /// The number of edge ends at the vertex (0 for a foreign handle), and its edge k (an invalid
    /// handle for a foreign handle or k not below the degree).
    ///@{
    size_t getDegree(VertexHandle v) const { return owns(v) ? v.record->edges.size() : 0; }
    EdgeHandle getEdge(VertexHandle v, size_t k) const
    {
        if (!owns(v) || k >= v.record->edges.size())
            return EdgeHandle();
        return EdgeHandle(this, v.record->edges[k]);
    }
    ///@}
    /// End i (0 or 1) of the edge; an invalid handle for a foreign handle or another i.
    VertexHandle getVertex(EdgeHandle e, int i) const
    {
        if (!owns(e) || (i != 0 && i != 1))
            return VertexHandle();
        return VertexHandle(this, e.record->ends[i]);
    }

    /// Whether an edge joins a and b, and the first such edge at a (invalid when there is none or a
    /// handle is foreign).
    ///@{
    bool isAdjacent(VertexHandle a, VertexHandle b) const { return findEdge(a, b).isValid(); }
    EdgeHandle findEdge(VertexHandle a, VertexHandle b) const
    {
        if (!owns(a) || !owns(b))
            return EdgeHandle();
        for (EdgeRecord* e : a.record->edges)
            if (other(e, a.record) == b.record)
                return EdgeHandle(this, e);
        return EdgeHandle();
    }
    ///@}

    /// The vertices of degree 1, in insertion order.
    std::vector<VertexHandle> getDanglingVertices() const
    {
        std::vector<VertexHandle> result;
        for (VertexRecord* v = m_vertices.first; v; v = v->next)
            if (v->edges.size() == 1)
                result.push_back(VertexHandle(this, v));
        return result;
    }
    /// The edges whose two ends are one vertex, in insertion order.
    std::vector<EdgeHandle> getLoopEdges() const
    {
        std::vector<EdgeHandle> result;
        for (EdgeRecord* e = m_edges.first; e; e = e->next)
            if (e->ends[0] == e->ends[1])
                result.push_back(EdgeHandle(this, e));
        return result;
    }

    /// Removes the edge and resets the handle; false for a foreign handle.
    bool removeEdge(EdgeHandle& e)
    {
        if (!owns(e))
            return false;
        for (VertexRecord* v : e.record->ends) {
            auto& list = v->edges;
            auto at = std::find(list.begin(), list.end(), e.record);
            if (at != list.end())
                list.erase(at);
        }
        m_edges.erase(e.record);
        e = EdgeHandle();
        return true;
    }
    /// Removes a vertex without edges and resets the handle; false for a foreign handle or a vertex
    /// with edges.
    bool removeVertex(VertexHandle& v)
    {
        if (!owns(v) || !v.record->edges.empty())
            return false;
        m_vertices.erase(v.record);
        v = VertexHandle();
        return true;
    }

    /// Eats away chains and trees hanging off the cyclic part, always from the first free end in
    /// vertex order; the far end of a lone edge stays behind without edges.
    void removeDanglingEdges()
    {
        for (;;) {
            VertexRecord* v = m_vertices.first;
            while (v && v->edges.size() != 1)
                v = v->next;
            if (!v)
                return;
            EdgeHandle e(this, v->edges.front());
            removeEdge(e);
            VertexHandle h(this, v);
            removeVertex(h);
        }
    }

    /// Every chordless cycle of 3 to maxLength vertices once, as its edges in cycle order; each is
    /// found from its first vertex a in list order, starting at a's smaller cycle neighbour.
    std::vector<Cycle> findCycles(size_t maxLength) const
    {
        std::vector<Cycle> cycles;
        if (maxLength < 3)
            return cycles;
        std::vector<VertexRecord*> vertex;
        vertex.reserve(m_vertices.count);
        for (VertexRecord* v = m_vertices.first; v; v = v->next)
            vertex.push_back(v);
        const size_t n = vertex.size();
        // Neighbours by list index, ascending and unique (loops and parallel edges dropped).
        std::vector<std::vector<size_t>> adjacent(n);
        {
            for (size_t i = 0; i < n; ++i)
                for (EdgeRecord* e : vertex[i]->edges) {
                    VertexRecord* w = other(e, vertex[i]);
                    if (w == vertex[i])
                        continue;
                    // Binary search over the orders: list order equals ascending order.
                    auto at = std::lower_bound(vertex.begin(), vertex.end(), w, [](VertexRecord* x, VertexRecord* y) {
                        return x->order < y->order;
                    });
                    adjacent[i].push_back(static_cast<size_t>(at - vertex.begin()));
                }
            for (auto& list : adjacent) {
                std::sort(list.begin(), list.end());
                list.erase(std::unique(list.begin(), list.end()), list.end());
            }
        }
        auto linked = [&](size_t x, size_t y) {
            return std::binary_search(adjacent[x].begin(), adjacent[x].end(), y);
        };
        auto emit = [&](const std::vector<size_t>& path) {
            Cycle cycle;
            cycle.reserve(path.size());
            for (size_t i = 0; i + 1 < path.size(); ++i)
                cycle.push_back(findEdge(VertexHandle(this, vertex[path[i]]), VertexHandle(this, vertex[path[i + 1]])));
            cycle.push_back(findEdge(VertexHandle(this, vertex[path.back()]), VertexHandle(this, vertex[path[0]])));
            cycles.push_back(std::move(cycle));
        };
        // The queued paths as a tree of nodes in queue order: each node extends its parent's path
        // by one vertex, so the queue is a cursor and no path is copied.
        struct Node {
            size_t vertex;
            size_t parent; // npos at the root b
            size_t length; // vertices on the path
        };
        const size_t npos = static_cast<size_t>(-1);
        std::vector<Node> nodes;
        std::vector<size_t> path;
        auto pathOf = [&](size_t node) {
            path.clear();
            for (size_t k = node; k != npos; k = nodes[k].parent)
                path.push_back(nodes[k].vertex);
            std::reverse(path.begin(), path.end());
        };
        for (size_t a = 0; a < n; ++a)
            for (size_t b : adjacent[a]) {
                if (b <= a)
                    continue;
                nodes.clear();
                nodes.push_back({b, npos, 1});
                nodes.push_back({a, 0, 2});
                for (size_t c : adjacent[a]) {
                    if (c <= b)
                        continue;
                    if (linked(b, c))
                        emit({b, a, c});
                    else
                        nodes.push_back({c, 1, 3});
                }
                for (size_t front = 2; front < nodes.size(); ++front) {
                    const Node node = nodes[front];
                    if (node.length >= maxLength)
                        continue;
                    for (size_t d : adjacent[node.vertex]) {
                        if (d <= a)
                            continue;
                        // Not on the path, and joined to none of its inner vertices (a included).
                        bool rejected = false;
                        for (size_t k = front; k != npos && !rejected; k = nodes[k].parent) {
                            const size_t w = nodes[k].vertex;
                            rejected = w == d || (k != front && k != 0 && linked(w, d));
                        }
                        if (rejected)
                            continue;
                        if (linked(d, b)) {
                            pathOf(front);
                            path.push_back(d);
                            emit(path);
                        } else {
                            nodes.push_back({d, front, node.length + 1});
                        }
                    }
                }
            }
        return cycles;
    }

private:
    template <class H>
    bool owns(const H& h) const
    {
        return h.graph == this && h.record != nullptr;
    }
    static VertexRecord* other(EdgeRecord* e, VertexRecord* v) { return e->ends[0] == v ? e->ends[1] : e->ends[0]; }

    RecordList<VertexRecord> m_vertices;
    RecordList<EdgeRecord> m_edges;
    std::uint64_t m_nextOrder = 0;
    Vertex m_spareVertex{};
    EdgeData m_spareEdge{};
};
