#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qel_detail {

/// The squared distance from a query to the box [low, high] of N coordinates, with the same
/// differences, squares and summation order as DistSqr: rounding is monotone, so no point of the
/// box lies nearer than it.
template <class P, size_t N>
double boxDistSqr(P const& low, P const& high, P const& q)
{
    P gap = q, zero = q;
    for (size_t d = 0; d < N; ++d) {
        gap[d] = q[d] < low[d] ? q[d] - low[d] : (q[d] > high[d] ? q[d] - high[d] : 0.0);
        zero[d] = 0.0;
    }
    return gap.DistSqr(zero);
}

/// Searches the children a and b of a tree node at the box distances da and db, the nearer first,
/// each unless its distance exceeds the bound (read again after the first search).
template <class Search>
void searchNearerFirst(size_t a, double da, size_t b, double db, double const& bound, Search const& search)
{
    const bool swap = db < da;
    const size_t order[2] = {swap ? b : a, swap ? a : b};
    const double distance[2] = {swap ? db : da, swap ? da : db};
    for (int c = 0; c < 2; ++c)
        if (!(distance[c] > bound))
            search(order[c]);
}

/// The point nearest to a query among those at a finite squared distance from it, the lowest index
/// on ties: what a scan in index order with a strict comparison finds. A k-d tree of boxes split at
/// the median of their widest side, searched nearer half first. A box is skipped only when its
/// squared distance, summed in the order of DistSqr, exceeds the best: rounding is monotone, so no
/// point in such a box can reach the best, and ties are never skipped.
template <class P, size_t N>
class NearestPointSearch {
public:
    static constexpr size_t NONE = static_cast<size_t>(-1);

    /// at(k) for k < count; points with a coordinate that is not finite are never nearest.
    template <class At>
    NearestPointSearch(size_t count, At const& at)
    {
        for (size_t k = 0; k < count; ++k) {
            P const& p = at(k);
            if (finite(p))
                m_entries.push_back({p, k});
        }
        if (!m_entries.empty()) {
            m_nodes.reserve(m_entries.size() / 4 + 1);
            build(0, m_entries.size());
        }
    }

    /// NONE when no point lies at a finite distance; the squared distance in distSqr.
    size_t nearest(P const& query, double& distSqr) const
    {
        size_t best = NONE;
        double bestSqr = HUGE_VAL;
        if (!m_nodes.empty() && finite(query))
            search(0, query, best, bestSqr);
        distSqr = bestSqr;
        return best;
    }

private:
    static constexpr size_t LEAF = 8;

    struct Node {
        P low, high;
        size_t begin = 0, end = 0;
        size_t children[2] = {0, 0}; ///< 0: a leaf
    };

    static bool finite(P const& p)
    {
        for (size_t d = 0; d < N; ++d)
            if (!std::isfinite(p[d]))
                return false;
        return true;
    }

    size_t build(size_t begin, size_t end)
    {
        const size_t index = m_nodes.size();
        m_nodes.emplace_back();
        Node node;
        node.begin = begin;
        node.end = end;
        node.low = node.high = m_entries[begin].point;
        for (size_t m = begin; m < end; ++m)
            for (size_t d = 0; d < N; ++d) {
                node.low[d] = std::min(node.low[d], m_entries[m].point[d]);
                node.high[d] = std::max(node.high[d], m_entries[m].point[d]);
            }
        if (end - begin > LEAF) {
            size_t axis = 0;
            for (size_t d = 1; d < N; ++d)
                if (node.high[d] - node.low[d] > node.high[axis] - node.low[axis])
                    axis = d;
            const auto first = m_entries.begin() + static_cast<std::ptrdiff_t>(begin);
            const auto middle = first + static_cast<std::ptrdiff_t>((end - begin) / 2);
            std::nth_element(first, middle, m_entries.begin() + static_cast<std::ptrdiff_t>(end),
                             [&](Entry const& x, Entry const& y) { return x.point[axis] < y.point[axis]; });
            const size_t split = begin + (end - begin) / 2;
            node.children[0] = build(begin, split);
            node.children[1] = build(split, end);
        }
        m_nodes[index] = node;
        return index;
    }

    void search(size_t index, P const& query, size_t& best, double& bestSqr) const
    {
        Node const& node = m_nodes[index];
        if (node.children[0] == 0) {
            for (size_t m = node.begin; m < node.end; ++m) {
                const double sqr = query.DistSqr(m_entries[m].point);
                const size_t k = m_entries[m].key;
                if (sqr < HUGE_VAL && (sqr < bestSqr || (sqr == bestSqr && k < best))) {
                    best = k;
                    bestSqr = sqr;
                }
            }
            return;
        }
        const size_t a = node.children[0], b = node.children[1];
        Node const &na = m_nodes[a], &nb = m_nodes[b];
        searchNearerFirst(a, boxDistSqr<P, N>(na.low, na.high, query), b, boxDistSqr<P, N>(nb.low, nb.high, query),
                          bestSqr, [&](size_t child) { search(child, query, best, bestSqr); });
    }

    struct Entry {
        P point;
        size_t key;
    };
    std::vector<Entry> m_entries;
    std::vector<Node> m_nodes;
};

} // namespace qel_detail
