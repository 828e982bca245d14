/*
 * Grows traces on a face set into ordered chains, beginning with one seed. grow cuts the seed to
 * its face's loops, places the pieces, then lets continueOnce work off the continuations that
 * askNeighbor stored at the chain ends. Following one builds a trace on the next face's surface,
 * which is cut, attached or placed, and merged in the same way. A chain's curves and faces run in
 * parallel and its two ends describe the free start and end, so a change to one must be mirrored
 * in the others. m_noted carries changed chains to merge; deliver hands out the curves and empties
 * the state.
 */
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "qel/surfacecurves/detail/ParallelProjection.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

namespace {

// Marks "no face" and "no sub-face". It has to equal the defaults in Continuation, because
// continueOnce recognises an end with nothing pending by comparing its face with this value.
constexpr std::size_t NONE = static_cast<std::size_t>(-2);
// Distance in space, not in parameters, below which two curve ends count as joined. The test is
// strict, so ends exactly 0.001 apart stay separate.
constexpr double MATCH = 0.001;
// Continuations per seed; each one needs a face the chain does not cover yet, so this only
// guards against hosts whose neighbour answers never settle.
constexpr std::size_t MAX_CONTINUATIONS = 1000;

bool matches(QEL_3dPoint const& a, QEL_3dPoint const& b) { return a.Dist(b) < MATCH; }

// The box of the trace's nodes on the projecting surface.
bool projectingBox(QEL_SurfaceIntersectionCurve_ptr const& trace, QEL_BoundingBox2d& box)
{
    box.reset();
    // Index 1 is the projecting surface and index 0 the face's surface, following the order in
    // which continueOnce passes the two surfaces when it builds a trace.
    ListOfQEL_2dPoint const& uv = trace->getNodeSurfaceParameters(1);
    for (std::size_t i = 0; i < uv.size(); ++i)
        box.expandBy(uv[i]);
    return box.isValid();
}

} // namespace

bool ProjectionChains::Visited::near(QEL_2dPoint const& p) const
{
    // The tolerance in x is set by the owner of the list, while the one in y is fixed. With
    // tTolerance left at 0 the strict comparison makes nothing near, not even an identical point.
    for (QEL_2dPoint const& q : points)
        if (std::fabs(p.x - q.x) < tTolerance && std::fabs(p.y - q.y) < 0.01)
            return true;
    return false;
}

// The topology and the visited list are kept as references, so both must outlive this object.
// Points recorded here are seen directly by whoever owns the list.
ProjectionChains::ProjectionChains(ProjectionTopology const& topology, QEL_Surface3d_ptr const& projecting,
                                   bool neighborLight, bool skipLoops, bool skipHoles, bool closed,
                                   QEL_Interval const& domain, Visited& visited)
    : m_topology(topology), m_projecting(projecting), m_light(neighborLight), m_skipLoops(skipLoops),
      m_skipHoles(skipHoles), m_closed(closed), m_domain(domain), m_visited(visited)
{
}

// Works by finding the stretches to remove and keeping their complement. Crossings with a loop
// split the trace, and the midpoint of a stretch between two neighbouring crossings decides
// whether that stretch goes. An untouched trace is passed on as the same object, while cut pieces
// are trimmed clones.
void ProjectionChains::cutToFace(QEL_SurfaceIntersectionCurve_ptr const& trace, std::size_t face,
                                 std::vector<QEL_SurfaceIntersectionCurve_ptr>& pieces) const
{
    if (trace.IsNull() || !trace->isValid())
        return;
    const QEL_Interval domain = trace->getDomain();
    std::vector<std::pair<double, double>> removed;
    QEL_BoundingBox2d box;
    ListOfQEL_2dPoint const& nodes = trace->getNodeSurfaceParameters(0);
    QEL_ListOfDouble const& parameters = trace->getNodeParameters();
    // With no sub-faces to read, the loops below are skipped, nothing is removed and the trace is
    // passed on whole.
    const std::size_t subFaces = m_skipLoops ? 0 : m_topology.getSubFaceCount(face);
    if (subFaces > 0 && !trace->getBoundingBox(box))
        return;
    for (std::size_t s = 0; s < subFaces; ++s) {
        ProjectionFace target;
        if (!m_topology.readSubFace(face, s, false, m_skipHoles, target))
            continue;
        std::vector<std::pair<ProjectionLoop const*, bool>> loops;
        // A face with a trivial outer loop leaves this polygon null, so just its holes can cut the
        // trace.
        if (target.outer.polygon.IsValid())
            loops.emplace_back(&target.outer, true);
        for (ProjectionLoop const& hole : target.holes)
            loops.emplace_back(&hole, false);
        for (auto const& entry : loops) {
            ProjectionLoop const& loop = *entry.first;
            // A trace at constant u or v has a box without width, which the plain intersection
            // test may reject, so a collapsed box gets a second test on a copy, as intersect
            // changes the box it is called on.
            if (!box.isIntersecting(loop.box) &&
                !(box.isCollapsed() && QEL_BoundingBox2d(box).intersect(loop.box)))
                continue;
            ListOfQEL_2dPoint points;
            QEL_ListOfDouble positions;
            if (!QEL_DistUtils::intersectionPoints(nodes, loop.points, points, &positions, nullptr))
                continue;
            std::vector<double> t;
            for (std::size_t i = 0; i < positions.size(); ++i) {
                // Crossings come as positions along the node polyline and are turned into curve
                // parameters through the node parameters. Values that are not finite or fall
                // outside the domain are dropped, which also keeps NaN out of the sort.
                const double p = QEL_DistUtils::getParameter(parameters, positions[i]);
                if (std::isfinite(p) && p >= domain.getMin() && p <= domain.getMax())
                    t.push_back(p);
            }
            std::sort(t.begin(), t.end());
            for (std::size_t i = 0; i + 1 < t.size(); ++i) {
                QEL_2dPoint mid;
                // Equal neighbours, such as a crossing reported twice at a shared vertex, span
                // nothing and are skipped.
                if (!(t[i + 1] > t[i]) || !trace->evalPointAt(0.5 * (t[i] + t[i + 1]), mid, QEL_LIMIT_FROM_BELOW))
                    continue;
                // The outer loop removes a stretch whose midpoint it does not wind around; a hole
                // removes one whose midpoint has winding -1, so this test depends on the hole's
                // orientation. Other results leave the stretch in place.
                const int w = loopWinding(loop.polygon, mid);
                if (!(entry.second ? w == 0 : w == -1))
                    continue;
                // Adjacent removed stretches are fused: crossings at 2, 4 and 6 with both
                // stretches outside give one entry (2, 6) rather than two.
                if (!removed.empty() && removed.back().second == t[i])
                    removed.back().second = t[i + 1];
                else
                    removed.emplace_back(t[i], t[i + 1]);
            }
        }
    }
    if (removed.empty()) {
        pieces.push_back(trace);
        return;
    }
    // The complement of the removed stretches within the domain, in pairs.
    std::sort(removed.begin(), removed.end());
    // For a domain of 0 to 10 and a removed stretch (2, 4), the list becomes 0, 2, 4, 10 and
    // yields the pieces 0 to 2 and 4 to 10. If (0, 4) is removed, the leading 0 is erased instead
    // and the list 4, 10 yields one piece.
    std::vector<double> kept;
    for (auto const& r : removed) {
        kept.push_back(r.first);
        kept.push_back(r.second);
    }
    if (removed.front().first <= domain.getMin())
        kept.erase(kept.begin());
    else
        kept.insert(kept.begin(), domain.getMin());
    if (removed.back().second >= domain.getMax())
        kept.pop_back();
    else
        kept.push_back(domain.getMax());
    for (std::size_t i = 0; i + 1 < kept.size(); i += 2) {
        if (!(kept[i + 1] > kept[i]))
            continue;
        // trim changes the curve in place, so each piece starts from a fresh copy of the trace.
        QEL_SurfaceIntersectionCurve_ptr piece(trace->cloneSmart());
        if (piece.IsValid() && piece->trim(QEL_Interval(kept[i], kept[i + 1])) && piece->isValid())
            pieces.push_back(piece);
    }
}

bool ProjectionChains::pieceEnd(QEL_SurfaceIntersectionCurve_ptr const& piece, int end, QEL_3dPoint& point,
                                QEL_2dPoint& uv)
{
    ListOfQEL_3dPoint const& p = piece->getNodePoints();
    ListOfQEL_2dPoint const& q = piece->getNodeSurfaceParameters(1);
    // Points and parameters are read by the same position, so lists of different length are
    // refused, as is a piece without nodes. The outputs are then left untouched.
    if (p.size() == 0 || q.size() != p.size())
        return false;
    point = end == 0 ? p.Start() : p.End();
    uv = end == 0 ? q.Start() : q.End();
    return true;
}

void ProjectionChains::askNeighbor(Chain& chain, int end, std::size_t face, std::size_t subFace)
{
    End& e = chain.ends[end];
    // Clearing first means that a failed evaluation or a missing neighbour leaves the end free
    // with nothing to follow.
    e.pending = Continuation();
    QEL_SurfaceIntersectionCurve_ptr const& piece = end == 0 ? chain.curves.front() : chain.curves.back();
    const double t = end == 0 ? piece->getDomain().getMin() : piece->getDomain().getMax();
    QEL_2dPoint u;
    QEL_2dVector d;
    if (!piece->evalDeriv1At(t, u, d, QEL_LIMIT_FROM_BELOW))
        return;
    // The chain leaves its start against the piece's direction.
    if (end == 0)
        d = -d;
    ProjectionTopology::Neighbor n;
    m_topology.getNeighbor(face, u, d, m_light, n);
    // A negative continuity means there is no neighbour. An answer naming the same face at the
    // same parameters would lead back to this very place, and a face index beyond the count could
    // not be read, so both are turned down too.
    if (n.continuity >= 0 && !(n.face == face && n.uv == u) && n.face < m_topology.getFaceCount()) {
        e.pending = Continuation{n.face, n.subFace, n.uv, e.uv};
        return;
    }
    // A closed curve goes on across its seam on the same face.
    if (m_closed && (e.uv.x == m_domain.getMin() || e.uv.x == m_domain.getMax())) {
        const double other = e.uv.x == m_domain.getMin() ? m_domain.getMax() : m_domain.getMin();
        e.pending = Continuation{face, subFace, u, QEL_2dPoint(other, e.uv.y)};
    }
}

// The caller has to have checked that the piece meets the chain at this end and runs in the
// chain's direction; neither is tested again here.
void ProjectionChains::attach(ChainPtr const& chain, int end, QEL_SurfaceIntersectionCurve_ptr const& piece,
                              std::size_t face, std::size_t subFace)
{
    Chain& c = *chain;
    QEL_3dPoint p[2];
    QEL_2dPoint uv[2];
    if (!pieceEnd(piece, 0, p[0], uv[0]) || !pieceEnd(piece, 1, p[1], uv[1]))
        return;
    // end 1: the piece begins where the chain ends; end 0: it ends where the chain starts.
    const int far = end == 1 ? 1 : 0;
    const std::size_t other = end == 1 ? 0 : c.curves.size() - 1;
    QEL_SurfaceIntersectionCurve_ptr const& closing = c.curves[other];
    QEL_3dPoint q;
    QEL_2dPoint quv;
    // A curve may be replaced just when both lie on the same surface object. With end 1, the piece
    // then ends where the chain's first curve ends, so it already covers that curve.
    const bool sameSurface = closing->getSurface(0) == piece->getSurface(0);
    int changed = end;
    if (sameSurface && pieceEnd(closing, end == 1 ? 1 : 0, q, quv) && matches(q, p[far])) {
        // The piece runs on over the curve at the other end: it replaces it and closes the chain.
        c.curves[other] = piece;
        c.faces[other] = face;
        changed = 1 - end;
    } else if (end == 1) {
        c.curves.push_back(piece);
        c.faces.push_back(face);
    } else {
        c.curves.insert(c.curves.begin(), piece);
        c.faces.insert(c.faces.begin(), face);
    }
    // Normally the piece's far end becomes the chain's new end. After a replacement the opposite
    // chain end moves to the piece's near end, which is where the chain was extended, so the
    // meeting test below finishes the chain.
    const int from = changed == end ? far : 1 - far;
    // The old end has to be recorded before it is overwritten, since it now lies inside the chain
    // and deliver records just the final ends.
    m_visited.points.push_back(c.ends[changed].uv);
    c.ends[changed].point = p[from];
    c.ends[changed].uv = uv[from];
    c.ends[changed].pending = Continuation();
    if (matches(c.ends[0].point, c.ends[1].point)) {
        c.finished = true;
        c.ends[0].pending = c.ends[1].pending = Continuation();
        return;
    }
    askNeighbor(c, changed, face, subFace);
    m_noted.push_back(chain);
}

void ProjectionChains::place(QEL_SurfaceIntersectionCurve_ptr piece, std::size_t face, std::size_t subFace)
{
    QEL_3dPoint p[2];
    QEL_2dPoint uv[2];
    if (piece.IsNull() || !pieceEnd(piece, 0, p[0], uv[0]) || !pieceEnd(piece, 1, p[1], uv[1]))
        return;
    for (ChainPtr const& chain : m_chains) {
        if (chain->finished)
            continue;
        End const* e = chain->ends;
        const bool reverse = !(matches(p[0], e[1].point) || matches(p[1], e[0].point));
        // Pairings that keep the piece's direction are tried before those that need it turned
        // around, so reverse is true just when start meets start or end meets end.
        const int end = matches(p[0], e[1].point)   ? 1
                        : matches(p[1], e[0].point) ? 0
                        : matches(p[0], e[0].point) ? 0
                        : matches(p[1], e[1].point) ? 1
                                                    : -1;
        if (end < 0)
            continue;
        if (reverse) {
            QEL_SurfaceIntersectionCurve_ptr reverted(piece->cloneSmart());
            if (reverted.IsNull() || !reverted->revert())
                continue;
            piece = reverted;
        }
        // Records the piece's parameter point at the joint. p and uv still describe the piece
        // before reverting, which is why the choice of index flips with reverse.
        m_visited.points.push_back(end == 1 ? (reverse ? uv[1] : uv[0]) : (reverse ? uv[0] : uv[1]));
        attach(chain, end, piece, face, subFace);
        return;
    }
    ChainPtr chain = std::make_shared<Chain>();
    chain->curves.push_back(piece);
    chain->faces.push_back(face);
    for (int k = 0; k < 2; ++k) {
        chain->ends[k].point = p[k];
        chain->ends[k].uv = uv[k];
    }
    m_chains.push_back(chain);
    // A piece closed in itself needs no neighbour and is not noted, so merge does not start from
    // it.
    if (matches(p[0], p[1])) {
        chain->finished = true;
        return;
    }
    askNeighbor(*chain, 0, face, subFace);
    askNeighbor(*chain, 1, face, subFace);
    m_noted.push_back(chain);
}

void ProjectionChains::merge()
{
    std::vector<ChainPtr> noted;
    noted.swap(m_noted);
    // Sorting by address serves to bring duplicates together, because a chain is noted again with
    // each attach.
    std::sort(noted.begin(), noted.end());
    noted.erase(std::unique(noted.begin(), noted.end()), noted.end());
    for (ChainPtr const& chain : noted) {
        // An earlier round may have absorbed this chain into another one; it is then no longer in
        // the list and must not be merged twice.
        auto self = std::find(m_chains.begin(), m_chains.end(), chain);
        if (self == m_chains.end())
            continue;
        Chain& c = *chain;
        for (ChainPtr const& other : m_chains) {
            if (other == chain || other->finished)
                continue;
            Chain& o = *other;
            // Which end of c meets which end of o.
            int mine = -1, theirs = -1;
            // The first two pairings join the chains as they run; the last two need c turned
            // around, so they come second.
            const int pairs[4][2] = {{0, 1}, {1, 0}, {0, 0}, {1, 1}};
            for (auto const& pr : pairs)
                if (mine < 0 && matches(c.ends[pr[0]].point, o.ends[pr[1]].point)) {
                    mine = pr[0];
                    theirs = pr[1];
                }
            if (mine < 0)
                continue;
            if (mine == theirs) {
                // Turn c around so that it runs on from o's end; reverted copies first, so that
                // a refusal leaves c as it was.
                std::vector<QEL_SurfaceIntersectionCurve_ptr> turned;
                turned.reserve(c.curves.size());
                for (auto curve = c.curves.rbegin(); curve != c.curves.rend(); ++curve) {
                    QEL_SurfaceIntersectionCurve_ptr reverted((*curve)->cloneSmart());
                    if (reverted.IsNull() || !reverted->revert())
                        break;
                    turned.push_back(reverted);
                }
                if (turned.size() != c.curves.size())
                    continue;
                c.curves.swap(turned);
                std::reverse(c.faces.begin(), c.faces.end());
                std::swap(c.ends[0], c.ends[1]);
                mine = 1 - mine;
            }
            m_visited.points.push_back(c.ends[mine].uv);
            m_visited.points.push_back(o.ends[theirs].uv);
            if (theirs == 1) {
                o.curves.insert(o.curves.end(), c.curves.begin(), c.curves.end());
                o.faces.insert(o.faces.end(), c.faces.begin(), c.faces.end());
            } else {
                o.curves.insert(o.curves.begin(), c.curves.begin(), c.curves.end());
                o.faces.insert(o.faces.begin(), c.faces.begin(), c.faces.end());
            }
            // The joined chain takes over c's far end including its pending continuation, while
            // the continuations at the joint are dropped. Erasing c changes the list being walked,
            // so the loop has to be left at once.
            o.ends[theirs] = c.ends[1 - mine];
            m_chains.erase(std::find(m_chains.begin(), m_chains.end(), chain));
            break;
        }
    }
}

bool ProjectionChains::covers(Chain const& chain, Continuation const& c) const
{
    for (std::size_t i = 0; i < chain.curves.size(); ++i) {
        if (chain.faces[i] != c.face)
            continue;
        QEL_BoundingBox2d box;
        // Tests the curve's parameter box, not the curve itself, with a slack of 1e-9 for points
        // on the box's border.
        if (projectingBox(chain.curves[i], box) && box.contains(c.uvProjecting, 1e-9))
            return true;
    }
    return false;
}

// Returns true even when a continuation leads nowhere, so that grow goes on to the next one. After
// handling one it returns instead of walking on, because place and merge may change m_chains under
// the loop.
bool ProjectionChains::continueOnce(QEL_BoundingBox2d& covered)
{
    for (ChainPtr const& chain : m_chains) {
        for (int end = 0; end < 2; ++end) {
            Continuation const c = chain->ends[end].pending;
            if (c.face == NONE)
                continue;
            // Taken off before any other step, so a continuation that fails is not tried again.
            chain->ends[end].pending = Continuation();
            // A face where the chain already runs over those parameters gives nothing new.
            if (chain->finished || covers(*chain, c))
                return true;
            ProjectionFace target;
            // Just the surface is needed for tracing, so the loops are skipped here; cutToFace
            // reads them itself.
            if (!m_topology.readSubFace(c.face, c.subFace == NONE ? 0 : c.subFace, true, true, target) ||
                target.surface.IsNull())
                return true;
            // The known point fixes the trace's start when the chain goes on from its end, and the
            // trace's end when it is extended at its start. The other side stays unset.
            const QEL_2dPoint faceEnds[2] = {end == 1 ? c.uvFace : QEL_2dPoint::Unset,
                                             end == 1 ? QEL_2dPoint::Unset : c.uvFace};
            const QEL_2dPoint projectingEnds[2] = {end == 1 ? c.uvProjecting : QEL_2dPoint::Unset,
                                                   end == 1 ? QEL_2dPoint::Unset : c.uvProjecting};
            QEL_SurfaceIntersectionCurve_ptr trace;
            trace.Create(new QEL_SurfaceIntersectionCurve(target.surface, m_projecting, faceEnds, projectingEnds, 0));
            if (trace.IsNull() || !trace->isValid())
                return true;
            QEL_BoundingBox2d box;
            if (projectingBox(trace, box))
                covered.expandBy(box);
            std::vector<QEL_SurfaceIntersectionCurve_ptr> pieces;
            cutToFace(trace, c.face, pieces);
            // The piece that runs on from the chain's end continues it; the others are new.
            const std::size_t at = end == 1 ? 0 : pieces.size() - 1;
            bool attached = false;
            if (!pieces.empty()) {
                QEL_3dPoint p;
                QEL_2dPoint uv;
                if (pieceEnd(pieces[at], end == 1 ? 0 : 1, p, uv) && matches(p, chain->ends[end].point)) {
                    attach(chain, end, pieces[at], c.face, c.subFace);
                    attached = true;
                }
            }
            for (std::size_t i = pieces.size(); i-- > 0;)
                if (!(attached && i == at))
                    place(pieces[i], c.face, c.subFace);
            merge();
            return true;
        }
    }
    return false;
}

void ProjectionChains::grow(QEL_SurfaceIntersectionCurve_ptr const& seed, std::size_t face, QEL_BoundingBox2d& covered)
{
    QEL_BoundingBox2d box;
    if (seed.IsNull() || !seed->isValid())
        return;
    if (projectingBox(seed, box))
        covered.expandBy(box);
    std::vector<QEL_SurfaceIntersectionCurve_ptr> pieces;
    cutToFace(seed, face, pieces);
    // Seed pieces carry no sub-face; continueOnce reads sub-face 0 when such a value comes back to
    // it.
    for (std::size_t i = pieces.size(); i-- > 0;)
        place(pieces[i], face, NONE);
    merge();
    for (std::size_t k = 0; k < MAX_CONTINUATIONS && continueOnce(covered); ++k) {
    }
}

void ProjectionChains::deliver(ListOfQEL_SurfaceIntersectionCurve_ptr& result)
{
    for (ChainPtr const& chain : m_chains) {
        for (QEL_SurfaceIntersectionCurve_ptr const& curve : chain->curves)
            result.Append(curve);
        m_visited.points.push_back(chain->ends[0].uv);
        m_visited.points.push_back(chain->ends[1].uv);
    }
    // Emptying both lists lets the same object grow another seed without delivering these curves
    // twice.
    m_chains.clear();
    m_noted.clear();
}

} // namespace qel_detail
