#pragma once

#include "qel/utils/detail/FootSearch.h"
#include "qel/utils/detail/NearestPointSearch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qel_detail {
namespace dist {

/// The foot of a query on one polygon, asked for many queries: what polygonFoot finds (the
/// nearest foot, the earlier segment on ties), from a tree of boxes over runs of consecutive
/// segments searched nearer box first, so that a query costs about the logarithm of the segment
/// count instead of a scan. Each box is widened by the rounding of the feet interpolated on its
/// segments, and a box is skipped only when its distance, taken with the differences, squares and
/// summation order of DistSqr, exceeds the best: no foot in it can reach the best, and ties are
/// never skipped. Short polygons and those with a coordinate that is not finite are scanned.
template <class P>
class PolygonFootSearch {
public:
    /// at(k) for k < count.
    template <class At>
    PolygonFootSearch(size_t count, At const& at)
    {
        m_points.reserve(count);
        bool finite = true;
        for (size_t k = 0; k < count; ++k) {
            m_points.push_back(at(k));
            finite = finite && isFinitePoint(m_points.back()) && magnitude(m_points.back()) < DBL_MAX / 4;
        }
        if (finite && count >= MIN_TREE_POINTS) {
            m_nodes.reserve(2 * (count / LEAF) + 2);
            build(0, count - 1);
        }
    }

    /// Foot, fractional index and distance as polygonFoot gives them; false for no points.
    bool foot(P const& p, P& onPolygon, double& t, double& dist) const
    {
        size_t hint = 0;
        return foot(p, onPolygon, t, dist, hint, -1.0);
    }

    /// The same, starting at the segments around hint (the segment of the foot, on return): a
    /// query beside the last one finds a near foot at once. With a cutoff the search may end at
    /// the first foot at most cutoff away, which need not be the nearest.
    bool foot(P const& p, P& onPolygon, double& t, double& dist, size_t& hint, double cutoff) const
    {
        if (m_nodes.empty() || !isFinitePoint(p))
            return polygonFoot(p, m_points.size(), [&](size_t i) -> P const& { return m_points[i]; }, onPolygon, t,
                               dist);
        Best best;
        const size_t segments = m_points.size() - 1;
        hint = std::min(hint, segments - 1);
        for (size_t k = hint > 0 ? hint - 1 : 0; k <= hint + 1 && k < segments; ++k)
            consider(p, k, best);
        search(0, p, best, cutoff);
        hint = best.segment;
        onPolygon = best.foot;
        t = static_cast<double>(best.segment) + best.s;
        dist = best.dist;
        return true;
    }

private:
    static constexpr size_t N = sizeof(P) / sizeof(double);
    static constexpr size_t LEAF = 8;
    static constexpr size_t MIN_TREE_POINTS = 4 * LEAF;

    /// Segments [begin, end): segment k runs from point k to point k + 1.
    struct Node {
        P low, high;
        size_t begin = 0, end = 0;
        size_t children[2] = {0, 0}; ///< 0: a leaf
    };

    struct Best {
        P foot;
        double s = 0.0;
        double dist = HUGE_VAL;
        size_t segment = 0;
    };

    /// A leaf boxes its points, a node the boxes of its children.
    size_t build(size_t begin, size_t end)
    {
        const size_t index = m_nodes.size();
        m_nodes.emplace_back();
        Node node;
        node.begin = begin;
        node.end = end;
        if (end - begin > LEAF) {
            const size_t split = begin + (end - begin) / 2;
            node.children[0] = build(begin, split);
            node.children[1] = build(split, end);
            Node const &a = m_nodes[node.children[0]], &b = m_nodes[node.children[1]];
            for (size_t d = 0; d < N; ++d) {
                node.low[d] = std::min(a.low[d], b.low[d]);
                node.high[d] = std::max(a.high[d], b.high[d]);
            }
        } else {
            node.low = node.high = m_points[begin];
            for (size_t k = begin; k <= end; ++k)
                for (size_t d = 0; d < N; ++d) {
                    node.low[d] = std::min(node.low[d], m_points[k][d]);
                    node.high[d] = std::max(node.high[d], m_points[k][d]);
                }
            // An interpolated foot a (1 - t) + b t may leave the hull of a and b by a few roundings.
            for (size_t d = 0; d < N; ++d) {
                const double margin = 8.0 * EPS * std::max(std::fabs(node.low[d]), std::fabs(node.high[d])) + DBL_MIN;
                node.low[d] -= margin;
                node.high[d] += margin;
            }
        }
        m_nodes[index] = node;
        return index;
    }

    void consider(P const& p, size_t k, Best& best) const
    {
        P q;
        double s = 0.0;
        segmentFoot(p, m_points[k], m_points[k + 1], q, s);
        const double d = std::sqrt(distSq(p, q));
        if (d < best.dist || (d == best.dist && k < best.segment)) {
            best.dist = d;
            best.foot = q;
            best.s = s;
            best.segment = k;
        }
    }

    void search(size_t index, P const& p, Best& best, double cutoff) const
    {
        if (best.dist <= cutoff)
            return;
        Node const& node = m_nodes[index];
        if (node.children[0] == 0) {
            for (size_t k = node.begin; k < node.end; ++k)
                consider(p, k, best);
            return;
        }
        const size_t a = node.children[0], b = node.children[1];
        auto distance = [&](Node const& n) { return std::sqrt(boxDistSqr<P, N>(n.low, n.high, p)); };
        searchNearerFirst(a, distance(m_nodes[a]), b, distance(m_nodes[b]), best.dist,
                          [&](size_t child) { search(child, p, best, cutoff); });
    }

    std::vector<P> m_points;
    std::vector<Node> m_nodes;
};

} // namespace dist
} // namespace qel_detail
