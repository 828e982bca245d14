/*
 * Finds stretches where two free half-edges run along each other within the gap, and records each
 * match as a pair of half-edges with the interval used on each. Half-edges are entered first
 * through addHalfEdge; run then takes the nodes in index order, gathers the nodes whose boxes
 * overlap, and hands each couple to examine. There the end distances and projections are stored in
 * members that sharedCorner, containment and crossing read, so those three depend on examine
 * having just filled them for the same couple. A match destroys a node that is used up and
 * shortens one that has a remainder, and the remainder stays in the search. Node pointers are
 * passed by reference so that a destroyed node shows up as null in the callers.
 */
#include "qel/topology/detail/GluingSearch.h"

#include <algorithm>
#include <cmath>

#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

namespace {
constexpr double REL_SNAP = 1e-4;
constexpr double INDEX_SNAP = 0.001;
constexpr size_t FIRST_MIN = 30;
constexpr size_t RESAMPLE_MIN = 15;
constexpr size_t SAMPLE_MAX = 60;

// Half the extent of the box along world axis k, taking the box axes as half-length vectors: axes
// (3,0,0), (0,2,0), (0,0,1) give 3 for k = 0. A turned box adds up the share of all three axes.
double reach(QEL_BoundingCuboid const& box, size_t k)
{
    return std::fabs(box.Axis(0)[k]) + std::fabs(box.Axis(1)[k]) + std::fabs(box.Axis(2)[k]);
}

QEL_Curve3d_ptr curveOf(GluingSearch::Node const* node)
{
    return node->halfEdge ? QEL_Curve3d_ptr(node->halfEdge->strip) : QEL_Curve3d_ptr();
}

bool isMasterEdge(GluingSearch::HalfEdge const* h)
{
    return h && h->loop && h->loop->unit && h->loop->unit->isMaster;
}
} // namespace

GluingSearch::GluingSearch(double gap, size_t halfEdgeCount)
    : m_gap(gap), m_gapSqr(gap * gap), m_margin(std::max(0.0005, gap)),
      m_sizeLimit(std::pow(2.0 * (std::sqrt(3.0) * m_margin + gap), 2.0)), m_maxReach{0.0, 0.0, 0.0}
{
    // Room for a quarter more nodes than half-edges, since containment can add a node when it cuts
    // one in the middle; 100 half-edges reserve 125. It is a reserve, not a limit.
    const size_t n = halfEdgeCount * 5 / 4;
    m_nodes.reserve(n);
    m_first.reserve(n / 2);
    m_firstIntervals.reserve(n / 2);
    m_second.reserve(n / 2);
    m_secondIntervals.reserve(n / 2);
    m_split.reserve(n);
}

GluingSearch::~GluingSearch()
{
    for (Node*& node : m_nodes)
        destroy(node);
}

// The slot in m_nodes is set to null rather than erased, so the indices held by other nodes,
// m_reach, m_seen and candidate lists keep their meaning. The argument may be that very slot or a
// separate pointer to the node; both end up null.
void GluingSearch::destroy(Node*& node)
{
    if (!node)
        return;
    // Read before the delete, as the index lives in the node.
    const size_t i = node->index;
    delete node;
    if (i < m_nodes.size())
        m_nodes[i] = nullptr;
    node = nullptr;
}

// Replaces the samples with new ones taken over the node's current interval, so the interval has
// to be set first. Without a curve both lists stay empty, and updateBox then turns the node down.
void GluingSearch::sample(Node* node, size_t nMin) const
{
    node->params.RemoveAll(true);
    node->points.RemoveAll(true);
    QEL_Curve3d_ptr curve = curveOf(node);
    if (!curve.IsNull())
        QEL_ConstructionUtils::getDiscretization(curve, node->params, node->points, &node->interval, nMin, 0,
                                                 SAMPLE_MAX);
}

// Has to run after each change of the samples and before the node is sorted, because the lists are
// ordered by the box centre. It writes m_reach at node->index, so the index must be set by then.
bool GluingSearch::updateBox(Node* node)
{
    if (node->points.size() < 2 || !QEL_ConstructionUtils::evalBoundingCuboid(node->points, node->box, m_margin))
        return false;
    // Written as a negated >= so that a diagonal that is not a number is refused too.
    if (!(node->box.getDiagonalLengthSqr() >= m_sizeLimit))
        return false;
    if (m_reach.size() <= node->index)
        m_reach.resize(node->index + 1);
    for (size_t k = 0; k < 3; ++k) {
        m_reach[node->index][k] = reach(node->box, k);
        // The maximum only grows; shortened or destroyed nodes do not lower it. Searches may then
        // walk farther than needed, but they do not stop too early.
        m_maxReach[k] = std::max(m_maxReach[k], m_reach[node->index][k]);
    }
    return true;
}

bool GluingSearch::addHalfEdge(HalfEdge* h)
{
    if (!h || h->strip.IsNull() || !h->interval.isValid())
        return false;
    auto* node = new Node;
    node->index = m_nodes.size();
    node->halfEdge = h;
    node->interval = QEL_Interval(h->interval.getMin(), h->interval.getMax());
    node->params = QEL_ListOfDouble(SAMPLE_MAX);
    node->points = ListOfQEL_3dPoint(SAMPLE_MAX);
    sample(node, FIRST_MIN);
    return addNode(node, nullptr);
}

// Takes over the node: when the box is refused, the node is deleted here and the caller's pointer
// must not be used again.
bool GluingSearch::addNode(Node* node, Node* reference)
{
    // The index is the slot that push_back fills below, and updateBox already needs it.
    node->index = m_nodes.size();
    if (!updateBox(node)) {
        delete node;
        return false;
    }
    // Slots of destroyed nodes are null, so the search goes back to the last live one. The first
    // node finds none and starts the lists without links.
    if (!reference) {
        for (size_t i = m_nodes.size(); i-- > 0 && !reference;)
            reference = m_nodes[i];
    }
    if (reference)
        insertNode(node, reference);
    m_nodes.push_back(node);
    return true;
}

// Handles the x, y and z lists separately; p and s are the neighbours between which the node will
// go. With centres 1, 3, 7 and a new centre 5 starting at 1, the gap moves from (1,3) to (3,7) and
// the node is linked there. Since the list is sorted, at most one of the two walks moves.
void GluingSearch::insertNode(Node* node, Node* reference)
{
    for (size_t a = 0; a < 3; ++a) {
        const double c = node->box.Center()[a];
        Node* p = nullptr;
        Node* s = nullptr;
        if (reference) {
            if (reference->next[a]) {
                p = reference;
                s = reference->next[a];
            } else {
                p = reference->prev[a];
                s = reference;
            }
        } else {
            // Closes the gap the node leaves before looking for its new place, otherwise the walk
            // could meet the node itself. The search starts at the old neighbours, which is short
            // when the centre moved little.
            p = node->prev[a];
            s = node->next[a];
            if (p)
                p->next[a] = s;
            if (s)
                s->prev[a] = p;
            node->prev[a] = node->next[a] = nullptr;
        }
        // Walks both ways so that a node at either end of a list is sorted too.
        while (p && p->box.Center()[a] > c) {
            s = p;
            p = p->prev[a];
        }
        while (s && c > s->box.Center()[a]) {
            p = s;
            s = s->next[a];
        }
        node->prev[a] = p;
        node->next[a] = s;
        if (p)
            p->next[a] = node;
        if (s)
            s->prev[a] = node;
    }
}

void GluingSearch::findOverlappingNodes(Node const* node, QEL_ListOfSizeType& candidates) const
{
    candidates.RemoveAll(true);
    if (!node)
        return;
    if (m_seen.size() < m_nodes.size())
        m_seen.resize(m_nodes.size(), 0);
    // A new stamp makes all earlier marks in m_seen stale at once, so the array needs no clearing
    // between searches.
    ++m_stamp;
    double own[3];
    for (size_t k = 0; k < 3; ++k)
        own[k] = reach(node->box, k);
    HalfEdge const* h = node->halfEdge;
    // One walk along the y list finds every overlapping box: each lies within its reach of the
    // node on every axis, and the walk stops only beyond the largest reach. Walks along z and x
    // would add nothing (and along z they visit every node of a planar set).
    const size_t a = 1;
    for (int direction = 0; direction < 2; ++direction) {
        for (Node const* o = direction == 0 ? node->prev[a] : node->next[a]; o;
             o = direction == 0 ? o->prev[a] : o->next[a]) {
            const QEL_3dVector d = node->box.Center() - o->box.Center();
            // The list is sorted by the centre's y, so nodes further on are at least as far away.
            // With an own reach of 2 and a largest reach of 5, the walk ends once the centres are
            // more than 7 apart.
            if (std::fabs(d[a]) > own[a] + m_maxReach[a])
                break;
            HalfEdge const* oh = o->halfEdge;
            // Half-edges that follow each other in a loop meet at a corner anyway, and two nodes
            // of one half-edge are pieces of the same strip; neither couple is a candidate for
            // gluing.
            if (h && oh && (oh == h->next || h == oh->next || oh == h))
                continue;
            double const* r = o->index < m_reach.size() ? m_reach[o->index].data() : nullptr;
            if (!r || o->index >= m_seen.size() || std::fabs(d[0]) > own[0] + r[0] || std::fabs(d[2]) > own[2] + r[2] ||
                node->box.isDisjunctTo(o->box) || m_seen[o->index] == m_stamp)
                continue;
            m_seen[o->index] = m_stamp;
            candidates.Append(o->index);
        }
    }
}

// The size is read afresh on each turn, so nodes that containment appends during the sweep get
// their own turn. A node is destroyed after its turn, so later searches no longer meet it and a
// couple is not searched from both sides.
void GluingSearch::run()
{
    QEL_ListOfSizeType candidates(10);
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (!m_nodes[i])
            continue;
        findOverlappingNodes(m_nodes[i], candidates);
        for (size_t c = 0; c < candidates.size() && m_nodes[i]; ++c) {
            // Local copies, because examine takes the pointers by reference and may append to
            // m_nodes; a reference into the vector could dangle when it grows. A candidate may
            // have been used up by an earlier match, hence the null test on b.
            Node* a = m_nodes[i];
            Node* b = m_nodes[candidates[c]];
            if (b)
                examine(a, b);
        }
        destroy(m_nodes[i]);
    }
}

GluingSearch::Part GluingSearch::whole(Node const* x)
{
    return Part{x->interval, x->params, x->points};
}

bool GluingSearch::adjacent(Node const* a, Part const& pa, Node const* b, Part const& pb, bool reversed) const
{
    return QEL_DistUtils::areAdjacent(curveOf(a), curveOf(b), reversed, m_gap, pa.params, pb.params, pa.points,
                                      pb.points);
}

// The four lists grow together, so that one position describes one pair. Half-edge and interval
// are copied out, which lets the callers destroy the nodes right afterwards.
void GluingSearch::record(Node const* a, QEL_Interval const& ia, Node const* b, QEL_Interval const& ib)
{
    m_first.push_back(a->halfEdge);
    m_firstIntervals.push_back(ia);
    m_second.push_back(b->halfEdge);
    m_secondIntervals.push_back(ib);
}

void GluingSearch::addSplit(HalfEdge* h)
{
    if (std::find(m_split.begin(), m_split.end(), h) == m_split.end())
        m_split.push_back(h);
}

// Keeps the samples before the cut and closes with the foot point itself. For params 0, 1, 2, 3
// and t = 2.5 the poly parameter is 2.5 and the part gets 0, 1, 2, 2.5.
void GluingSearch::headPart(Node const* x, double t, QEL_3dPoint const& foot, Part& part) const
{
    part.params.RemoveAll(true);
    part.points.RemoveAll(true);
    part.interval = QEL_Interval(x->interval[0], t);
    const double at = QEL_DistUtils::getPolyParameter(x->params, t);
    if (at != QEL_UNSET) {
        const size_t k = static_cast<size_t>(at);
        // A sample closer than INDEX_SNAP before the cut is left out, so it does not appear twice:
        // t = 2 gives position 2.0, last = 2 and the params 0, 1, 2.
        const size_t last = at - static_cast<double>(k) >= INDEX_SNAP ? k + 1 : k;
        for (size_t i = 0; i < last && i < x->params.size(); ++i) {
            part.params.Append(x->params[i]);
            part.points.Append(x->points[i]);
        }
    }
    part.params.Append(t);
    part.points.Append(foot);
}

void GluingSearch::tailPart(Node const* x, double t, QEL_3dPoint const& foot, Part& part) const
{
    part.params.RemoveAll(true);
    part.points.RemoveAll(true);
    part.interval = QEL_Interval(t, x->interval[1]);
    part.params.Append(t);
    part.points.Append(foot);
    const double at = QEL_DistUtils::getPolyParameter(x->params, t);
    if (at == QEL_UNSET)
        return;
    // Starts at the sample after the cut: for params 0, 1, 2, 3, t = 2.5 gives 2.5, 3 and t = 2
    // gives 2, 3.
    for (size_t i = static_cast<size_t>(at) + 1; i < x->params.size(); ++i) {
        part.params.Append(x->params[i]);
        part.points.Append(x->points[i]);
    }
}

// A null foot means that the part reaches to that end of the node, and the matching lo or hi is
// then ignored. For params 0 to 5, lo = 1.5 and hi = 4 give 1.5, 2, 3, 4.
void GluingSearch::middlePart(Node const* x, double lo, QEL_3dPoint const* loFoot, double hi,
                               QEL_3dPoint const* hiFoot, Part& part) const
{
    part.params.RemoveAll(true);
    part.points.RemoveAll(true);
    const size_t n = x->params.size();
    part.interval = QEL_Interval(loFoot ? lo : x->interval[0], hiFoot ? hi : x->interval[1]);
    const double at0 = loFoot ? QEL_DistUtils::getPolyParameter(x->params, lo) : 0.0;
    const double at1 = hiFoot ? QEL_DistUtils::getPolyParameter(x->params, hi) : static_cast<double>(n - 1);
    // Has to come before the first read of a sample; with n = 0 the n - 1 above has wrapped
    // around.
    if (at0 == QEL_UNSET || at1 == QEL_UNSET || n == 0)
        return;
    part.params.Append(loFoot ? lo : x->params[0]);
    part.points.Append(loFoot ? *loFoot : x->points[0]);
    const size_t k0 = static_cast<size_t>(at0);
    const size_t k1 = static_cast<size_t>(at1);
    const size_t last = at1 - static_cast<double>(k1) >= INDEX_SNAP ? k1 + 1 : k1;
    for (size_t i = k0 + 1; i < last && i < n; ++i) {
        part.params.Append(x->params[i]);
        part.points.Append(x->points[i]);
    }
    part.params.Append(hiFoot ? hi : x->params[n - 1]);
    part.points.Append(hiFoot ? *hiFoot : x->points[n - 1]);
}

// Cutting can leave few samples, so below RESAMPLE_MIN the strip is sampled again over the new
// interval. The box is then rebuilt and the node sorted in again, in that order, since its centre
// has moved. When the rest is too small the caller's pointer becomes null.
bool GluingSearch::shorten(Node*& node, Part const& rest)
{
    node->interval = rest.interval;
    node->params = rest.params;
    node->points = rest.points;
    if (node->params.size() < RESAMPLE_MIN)
        sample(node, RESAMPLE_MIN);
    if (!updateBox(node)) {
        destroy(node);
        return false;
    }
    insertNode(node, nullptr);
    return true;
}

void GluingSearch::examine(Node*& ni, Node*& nj)
{
    // At least one side has to belong to a master unit; two half-edges without one are not paired.
    if (!isMasterEdge(ni->halfEdge) && !isMasterEdge(nj->halfEdge))
        return;
    if (ni->points.size() < 2 || nj->points.size() < 2)
        return;
    Node* nodes[2] = {ni, nj};
    // m_d[a][b] is the squared distance from end a of ni to end b of nj, with 0 the start and 1
    // the end.
    for (size_t a = 0; a < 2; ++a)
        for (size_t b = 0; b < 2; ++b)
            m_d[a][b] = (a == 0 ? ni->points.Start() : ni->points.End())
                            .DistSqr(b == 0 ? nj->points.Start() : nj->points.End());
    const double g2 = m_gapSqr;
    if ((m_d[0][0] <= g2 && m_d[1][1] <= g2) || (m_d[0][1] <= g2 && m_d[1][0] <= g2)) {
        // Matching ends alone do not prove that the curves run together, so adjacent checks the
        // course between them. When the starts are apart, the match came from start to end, and
        // the curves run in opposite directions.
        if (adjacent(ni, whole(ni), nj, whole(nj), m_d[0][0] > g2)) {
            record(ni, ni->interval, nj, nj->interval);
            destroy(ni);
            destroy(nj);
        }
    }
    if (!ni || !nj)
        return;
    // Row x belongs to the node projected onto, 0 for ni and 1 for nj, and column e to the end of
    // the other node. So m_t[0][1] is the parameter on ni nearest to the end of nj. The partial
    // cases below read the foot points and distances in this layout.
    for (size_t x = 0; x < 2; ++x) {
        Node const* X = nodes[x];
        Node const* Y = nodes[1 - x];
        QEL_Curve3d_ptr curve = curveOf(X);
        for (size_t e = 0; e < 2; ++e) {
            m_t[x][e] = QEL_UNSET;
            m_dist[x][e] = QEL_UNSET;
            QEL_DistUtils::closestPoint(e == 0 ? Y->points.Start() : Y->points.End(), curve, X->params, X->points,
                                        m_foot[x][e], &m_t[x][e], &m_dist[x][e], nullptr);
        }
    }
    sharedCorner(ni, nj);
    if (ni && nj)
        containment(ni, nj);
    if (ni && nj)
        crossing(ni, nj);
}

// Handles two nodes that meet at exactly one corner, where the shorter one ends somewhere along
// the other. X is the node to be cut and Y the one used whole. If X runs over [0, 10] from the
// corner and the far end of Y lands at 4, [0, 4] is paired with Y and [4, 10] stays in the search.
void GluingSearch::sharedCorner(Node*& ni, Node*& nj)
{
    const double g2 = m_gapSqr;
    for (size_t a = 0; a < 2 && ni && nj; ++a) {
        for (size_t b = 0; b < 2 && ni && nj; ++b) {
            if (!(m_d[a][b] <= g2) || m_d[1 - a][b] <= g2 || m_d[a][1 - b] <= g2)
                continue;
            // Meeting start to start or end to end means the same direction; start to end means
            // opposite ones.
            const bool reversed = a != b;
            for (size_t x = 0; x < 2 && ni && nj; ++x) {
                Node*& X = x == 0 ? ni : nj;
                Node*& Y = x == 0 ? nj : ni;
                // own is the end of X at the corner, far the end of Y away from it.
                const size_t own = x == 0 ? a : b;
                const size_t far = x == 0 ? 1 - b : 1 - a;
                if (!(m_dist[x][far] <= m_gap))
                    continue;
                const double t = m_t[x][far];
                const double beta = X->interval.getBarycentricCoordinateOf(t);
                // The foot lies at the other end of X, within a ten-thousandth of its interval, so
                // a cut would leave practically nothing. Both nodes are compared as wholes, and no
                // split is noted.
                if ((own == 1 && beta <= REL_SNAP) || (own == 0 && beta >= 1.0 - REL_SNAP)) {
                    if (adjacent(ni, whole(ni), nj, whole(nj), reversed)) {
                        record(ni, ni->interval, nj, nj->interval);
                        destroy(ni);
                        destroy(nj);
                    }
                    continue;
                }
                Part part, rest;
                // The matched part is the side that touches the corner. Both parts are built
                // before X changes, as shorten overwrites the samples they are read from.
                if (own == 0) {
                    headPart(X, t, m_foot[x][far], part);
                    tailPart(X, t, m_foot[x][far], rest);
                } else {
                    tailPart(X, t, m_foot[x][far], part);
                    headPart(X, t, m_foot[x][far], rest);
                }
                if (adjacent(Y, whole(Y), X, part, reversed)) {
                    record(Y, Y->interval, X, part.interval);
                    destroy(Y);
                    addSplit(X->halfEdge);
                    shorten(X, rest);
                }
            }
        }
    }
}

// Handles a node Y whose two ends both land on X, which leaves up to two remainders of X. If X
// covers [0, 10] and Y starts at 7 and ends at 3, Y runs reversed, [3, 7] is paired, and [0, 3]
// and [7, 10] remain.
void GluingSearch::containment(Node*& ni, Node*& nj)
{
    for (size_t x = 0; x < 2 && ni && nj; ++x) {
        Node*& X = x == 0 ? ni : nj;
        Node*& Y = x == 0 ? nj : ni;
        // The two feet also have to be apart by more than a ten-thousandth of X's interval, or
        // there would be no stretch between them to pair.
        if (!(m_dist[x][0] <= m_gap && m_dist[x][1] <= m_gap) ||
            !(std::fabs(m_t[x][1] - m_t[x][0]) > REL_SNAP * X->interval.getLength()))
            continue;
        const bool reversed = m_t[x][0] > m_t[x][1];
        const size_t lo = reversed ? 1 : 0;
        const size_t hi = 1 - lo;
        const double b0 = X->interval.getBarycentricCoordinateOf(m_t[x][lo]);
        const double b1 = X->interval.getBarycentricCoordinateOf(m_t[x][hi]);
        const bool atStart = b0 <= REL_SNAP;
        const bool atEnd = b1 >= 1.0 - REL_SNAP;
        if (atStart && atEnd) {
            if (adjacent(ni, whole(ni), nj, whole(nj), reversed)) {
                record(ni, ni->interval, nj, nj->interval);
                destroy(ni);
                destroy(nj);
            }
            continue;
        }
        Part part;
        middlePart(X, m_t[x][lo], atStart ? nullptr : &m_foot[x][lo], m_t[x][hi],
                    atEnd ? nullptr : &m_foot[x][hi], part);
        if (!adjacent(Y, whole(Y), X, part, reversed))
            continue;
        record(Y, Y->interval, X, part.interval);
        destroy(Y);
        addSplit(X->halfEdge);
        Part head, tail;
        if (!atEnd)
            tailPart(X, m_t[x][hi], m_foot[x][hi], tail);
        if (!atStart)
            headPart(X, m_t[x][lo], m_foot[x][lo], head);
        // Two remainders need two nodes: a new one takes the tail and X keeps the head. X is still
        // linked at this point and gives the new node its starting place; shorten may destroy it,
        // so it comes second.
        if (!atStart && !atEnd) {
            auto* extra = new Node;
            extra->halfEdge = X->halfEdge;
            extra->interval = tail.interval;
            extra->params = tail.params;
            extra->points = tail.points;
            if (extra->params.size() < RESAMPLE_MIN)
                sample(extra, RESAMPLE_MIN);
            addNode(extra, X);
            shorten(X, head);
        } else if (!atStart) {
            shorten(X, head);
        } else {
            shorten(X, tail);
        }
    }
}

// Handles nodes that overlap at their ends, each with one end lying on the other. If ni runs from
// 0 to 10 along a line and nj from 6 to 16 the same way, then a = 1 and b = 0: the stretch from 6
// to 10 is paired, and 0 to 6 of ni and 10 to 16 of nj remain.
void GluingSearch::crossing(Node*& ni, Node*& nj)
{
    const double g2 = m_gapSqr;
    for (size_t a = 0; a < 2 && ni && nj; ++a) {
        for (size_t b = 0; b < 2 && ni && nj; ++b) {
            if (!(m_d[a][b] > g2) || !(m_dist[1][a] <= m_gap) || !(m_dist[0][b] <= m_gap))
                continue;
            Node* X[2] = {ni, nj};
            const size_t own[2] = {a, b};
            // Each node is cut where the other one's end lands on it.
            const double cut[2] = {m_t[0][b], m_t[1][a]};
            QEL_3dPoint const* foot[2] = {&m_foot[0][b], &m_foot[1][a]};
            Part part[2], rest[2];
            bool isWhole[2];
            for (size_t x = 0; x < 2; ++x) {
                const double beta = X[x]->interval.getBarycentricCoordinateOf(cut[x]);
                isWhole[x] = (own[x] == 1 && beta <= REL_SNAP) || (own[x] == 0 && beta >= 1.0 - REL_SNAP);
                if (isWhole[x]) {
                    part[x] = whole(X[x]);
                } else if (own[x] == 0) {
                    headPart(X[x], cut[x], *foot[x], part[x]);
                    tailPart(X[x], cut[x], *foot[x], rest[x]);
                } else {
                    tailPart(X[x], cut[x], *foot[x], part[x]);
                    headPart(X[x], cut[x], *foot[x], rest[x]);
                }
            }
            // Equal end numbers mean that the nodes run against each other, the opposite of the
            // rule in sharedCorner, because here the two ends point into the overlap from its two
            // sides.
            if (!adjacent(ni, part[0], nj, part[1], a == b))
                continue;
            record(ni, part[0].interval, nj, part[1].interval);
            addSplit(ni->halfEdge);
            addSplit(nj->halfEdge);
            for (size_t x = 0; x < 2; ++x) {
                Node*& node = x == 0 ? ni : nj;
                // A node covered whole has no rest, so its empty rest part must not reach shorten.
                if (isWhole[x])
                    destroy(node);
                else
                    shorten(node, rest[x]);
            }
        }
    }
}

} // namespace qel_detail
