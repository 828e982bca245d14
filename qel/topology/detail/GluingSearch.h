#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "qel/topology/SurfaceTopology.h"

namespace qel_detail {

/// The pair search of the gluing update: one node per free half-edge (or remaining part of one)
/// with samples of its edge strip and a box, kept in three lists sorted by the box centre's x, y
/// and z. Matching parts are recorded as pairs; nodes leave the lists once matched or too short.
class GluingSearch {
public:
    using Node = QEL_SurfaceTopology::TopoNode;
    using HalfEdge = QEL_SurfaceTopology::TopoHalfEdge;

    GluingSearch(double gap, size_t halfEdgeCount);
    ~GluingSearch();
    GluingSearch(GluingSearch const&) = delete;
    GluingSearch& operator=(GluingSearch const&) = delete;

    /// Samples the half-edge's strip over its interval and enters the node; false (and nothing
    /// entered) without a strip or for a part below the size limit.
    bool addHalfEdge(HalfEdge* h);
    /// Enters a node whose box is set, linked next to the reference (the last node when null).
    bool addNode(Node* node, Node* reference);
    /// Links the node into the sorted lists starting next to the reference; with a null
    /// reference the node is unlinked and sorted in again from where it was.
    void insertNode(Node* node, Node* reference);
    /// The indices of the live nodes whose boxes overlap the node's box.
    void findOverlappingNodes(Node const* node, QEL_ListOfSizeType& candidates) const;

    /// The sweep: every node against its candidates, then destroyed.
    void run();

    size_t size() const { return m_nodes.size(); }
    Node* node(size_t i) const { return i < m_nodes.size() ? m_nodes[i] : nullptr; }

    /// Recorded pairs: position k of both lists is one pair of half-edge parts.
    ///@{
    std::vector<HalfEdge*> m_first;
    std::vector<QEL_Interval> m_firstIntervals;
    std::vector<HalfEdge*> m_second;
    std::vector<QEL_Interval> m_secondIntervals;
    ///@}
    /// Half-edges that took part in a pair with a part only, each once.
    std::vector<HalfEdge*> m_split;

private:
    struct Part {
        QEL_Interval interval;
        QEL_ListOfDouble params;
        ListOfQEL_3dPoint points;
    };

    void destroy(Node*& node);
    bool updateBox(Node* node);
    void sample(Node* node, size_t nMin) const;
    void examine(Node*& a, Node*& b);
    void sharedCorner(Node*& ni, Node*& nj);
    void containment(Node*& ni, Node*& nj);
    void crossing(Node*& ni, Node*& nj);
    bool adjacent(Node const* a, Part const& pa, Node const* b, Part const& pb, bool reversed) const;
    void record(Node const* a, QEL_Interval const& ia, Node const* b, QEL_Interval const& ib);
    void addSplit(HalfEdge* h);
    /// Parts from the start to a cut, from a cut to the end, and between two cuts.
    ///@{
    void headPart(Node const* x, double t, QEL_3dPoint const& foot, Part& part) const;
    void tailPart(Node const* x, double t, QEL_3dPoint const& foot, Part& part) const;
    void middlePart(Node const* x, double lo, QEL_3dPoint const* loFoot, double hi, QEL_3dPoint const* hiFoot,
                     Part& part) const;
    ///@}
    /// The whole node as a part.
    static Part whole(Node const* x);
    /// The node keeps only the part; false when it was destroyed as too short.
    bool shorten(Node*& node, Part const& rest);

    double m_gap;
    double m_gapSqr;
    double m_margin;
    double m_sizeLimit;
    double m_maxReach[3];
    std::vector<Node*> m_nodes;
    /// Per node index: the box's reach along x, y and z.
    std::vector<std::array<double, 3>> m_reach;
    /// The end distances and projections of the pair being examined.
    ///@{
    double m_d[2][2];
    QEL_3dPoint m_foot[2][2];
    double m_t[2][2];
    double m_dist[2][2];
    ///@}
    /// Per node index the stamp of the last search that listed it, so that one search lists a node once.
    ///@{
    mutable std::vector<size_t> m_seen;
    mutable size_t m_stamp = 0;
    ///@}
};

} // namespace qel_detail
