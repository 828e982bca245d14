/*
 * Takes glued topology apart and swaps the geometry beneath it. The disconnect and remove methods
 * change fans and twin links directly and record what they touched in m_touchedVertices and
 * m_touchedHalfEdges. Two clean-up passes then work through those lists: updateTouchedVertices
 * deletes empty vertices and separates sheets that meet only at a point, and
 * updateTouchedHalfEdges joins free pieces of one trim again. The vertex pass has to run first,
 * because joining requires a vertex with exactly one corner. Each public edit empties both lists
 * before it records anything, so the lists hold the work of one edit at a time.
 */
#include "qel/topology/SurfaceTopology.h"

#include <vector>

namespace {
// Lies above any real list position, so a comparison with a list size treats it as out of range.
constexpr size_t NO_INDEX = static_cast<size_t>(-2);

template <class T>
void appendOnce(QEL_List<T*>& list, T* value)
{
    if (!list.contains(value, false))
        list.Append(value);
}

// Incompatible only when one runs at constant u and the other at constant v.
bool compatibleIso(QEL_IsoparametricType a, QEL_IsoparametricType b)
{
    const int ua = a & QEL_ISO_U_CONSTANT, va = a & QEL_ISO_V_CONSTANT;
    const int ub = b & QEL_ISO_U_CONSTANT, vb = b & QEL_ISO_V_CONSTANT;
    return !((ua && vb) || (va && ub));
}

// Trims are compared index by index, so equal loops that start at different trims do not match.
// The equal trim domains matter to updateLoops, which keeps the half-edge intervals and only
// exchanges the trims beneath them.
bool sameStructure(QEL_FaceLoop_ptr const& a, QEL_FaceLoop_ptr const& b)
{
    if (a.IsNull() || b.IsNull() || a->getType() != b->getType() || a->getTrimCount() != b->getTrimCount())
        return false;
    for (size_t u = 0; u < a->getTrimCount(); ++u) {
        const QEL_FaceTrim_ptr ta = a->getFaceTrim(u), tb = b->getFaceTrim(u);
        if (ta.IsNull() || tb.IsNull() || !(ta->getTrimDomain() == tb->getTrimDomain()) ||
            !compatibleIso(ta->getIsoType(), tb->getIsoType()))
            return false;
    }
    return true;
}
} // namespace

// Clears both directions of the link, so twin pointers stay symmetric, and resets the continuity
// values to -1, which the queries read as not connected. The former twin is recorded too, since it
// is now free and may be joined with its neighbours. A half-edge can be recorded twice when its
// twin lies in the same loop.
void QEL_SurfaceTopology::touchAndUnlink(TopoHalfEdge* h)
{
    m_touchedHalfEdges.Append(h);
    TopoHalfEdge* w = h->twin;
    if (!w)
        return;
    m_touchedHalfEdges.Append(w);
    for (TopoHalfEdge* e : {h, w}) {
        e->twin = nullptr;
        e->conti = -1;
        e->isoConti = -1;
    }
}

// Goes round the loop corner by corner. Where the start vertex is shared, the pair h and h->prev
// moves to a new vertex; a fan of two entries already belongs to this corner alone. Every
// half-edge must have a start vertex and a predecessor, as neither is tested.
bool QEL_SurfaceTopology::disconnectLoop(TopoLoop* loop)
{
    if (!loop)
        return false;
    m_touchedVertices.RemoveAll(true);
    m_touchedHalfEdges.RemoveAll(true);
    for (size_t q = 0; q < loop->halfEdges.size(); ++q) {
        TopoHalfEdge* h = loop->halfEdges[q];
        TopoVertex* v = h->vertex;
        auto& fan = v->halfEdges;
        const size_t n = fan.size();
        if (n > 2) {
            const auto corner = [&](size_t i) {
                return (fan[i] == h && fan[i + 1] == h->prev) || (fan[i] == h->prev && fan[i + 1] == h);
            };
            // The pair is looked for at the end and at the front first, where both entries can be
            // dropped by position; elsewhere they are removed by value.
            if (corner(n - 2)) {
                fan.RemoveEnd();
                fan.RemoveEnd();
            } else if (corner(0)) {
                fan.RemovePosition(0);
                fan.RemovePosition(0);
            } else {
                fan.RemoveValue(h);
                fan.RemoveValue(h->prev);
            }
            appendOnce(m_touchedVertices, v);
            auto* w = new TopoVertex;
            w->halfEdges.Append(h);
            w->halfEdges.Append(h->prev);
            m_vertices.Append(w);
            // Only h changes its vertex. h->prev ends here but starts elsewhere, and reaches its
            // end vertex through its successor.
            h->vertex = w;
        }
        touchAndUnlink(h);
    }
    // Runs after all links are cut, because the vertex pass counts fan entries without a twin.
    // Joining may delete half-edges of this loop, so it must also wait until the walk over
    // loop->halfEdges is done.
    updateTouchedVertices();
    updateTouchedHalfEdges();
    return true;
}

bool QEL_SurfaceTopology::disconnectHalfEdge(TopoHalfEdge* h)
{
    if (!h || !h->next || !h->prev || !h->vertex || !h->next->vertex)
        return false;
    TopoVertex* ends[2] = {h->vertex, h->next->vertex};
    TopoHalfEdge* along[2] = {h->prev, h->next};
    bool plain[2], split[2];
    for (size_t e = 0; e < 2; ++e) {
        auto const& fan = ends[e]->halfEdges;
        plain[e] = fan.size() == 2;
        split[e] = false;
        // An end can be split when its fan has a border entry other than h and its twin. Opening h
        // then gives the fan a second gap, and the corners fall into two groups.
        for (size_t k = 0; !plain[e] && k < fan.size(); ++k)
            split[e] |= !fan[k]->twin && fan[k] != h && fan[k] != h->twin;
    }
    if (plain[0] && plain[1])
        return true;
    // With no border at either end, unlinking h would open a slit whose two sides still share both
    // end vertices, so the request is refused.
    if (!split[0] && !split[1])
        return false;
    // A half-edge closed on itself would split one vertex twice.
    if (ends[0] == ends[1] && split[0] && split[1])
        return false;
    // The part of each fan that leaves: whole corners from h up to the first border entry.
    std::vector<size_t> parts[2];
    for (size_t e = 0; e < 2; ++e) {
        if (!split[e])
            continue;
        auto const& fan = ends[e]->halfEdges;
        const size_t n = fan.size();
        size_t at;
        if (!fan.findFirst(h, at))
            return false;
        // The corner partner of h is h->prev at its start and h->next at its end. The walk sets
        // out towards that partner and so away from the twin. In [x, w, h, p, q, r] with w the
        // twin of h and r on the border, it collects h, p, q, r and leaves x, w.
        const bool forwards = fan[(at + 1) % n] == along[e];
        for (size_t s = 0; s < n; ++s) {
            const size_t i = forwards ? (at + s) % n : (at + n - s) % n;
            parts[e].push_back(i);
            // h itself may lack a twin, so the first entry never ends the walk.
            if (s > 0 && !fan[i]->twin)
                break;
        }
        // An odd count would cut a corner in half, and a full count would leave the old vertex
        // empty. These tests cover both ends before anything is changed, so a refusal has no side
        // effects.
        if (parts[e].size() % 2 != 0 || parts[e].size() >= n)
            return false;
        for (size_t i : parts[e]) {
            TopoHalfEdge* x = fan[i];
            TopoHalfEdge* partner = x->vertex == ends[e] ? x->prev : x->next;
            bool held = false;
            for (size_t j : parts[e])
                held |= fan[j] == partner;
            if (!held)
                return false;
        }
    }
    m_touchedVertices.RemoveAll(true);
    m_touchedHalfEdges.RemoveAll(true);
    for (size_t e = 0; e < 2; ++e) {
        if (!split[e])
            continue;
        TopoVertex* v = ends[e];
        auto* w = new TopoVertex;
        m_vertices.Append(w);
        // All entries are copied before the first removal, because the positions in parts are
        // valid only while the old fan is whole.
        for (size_t i : parts[e])
            w->halfEdges.Append(v->halfEdges[i]);
        for (size_t k = 0; k < w->halfEdges.size(); ++k) {
            TopoHalfEdge* x = w->halfEdges[k];
            v->halfEdges.RemoveValue(x);
            if (x->vertex == v)
                x->vertex = w;
        }
        v->curvePoints.RemoveAll(true);
        v->surfacePoints.RemoveAll(true);
        appendOnce(m_touchedVertices, v);
    }
    touchAndUnlink(h);
    updateTouchedVertices();
    updateTouchedHalfEdges();
    return true;
}

// Frees the loop with its half-edges and sets the caller's pointer to null. When that pointer is a
// list slot, the slot remains and the caller has to drop or overwrite it. Former twins in other
// loops survive as border half-edges.
bool QEL_SurfaceTopology::removeLoop(TopoLoop*& loop)
{
    if (!loop)
        return false;
    m_touchedVertices.RemoveAll(true);
    m_touchedHalfEdges.RemoveAll(true);
    auto& edges = loop->halfEdges;
    for (size_t q = 0; q < edges.size(); ++q) {
        TopoHalfEdge* h = edges[q];
        touchAndUnlink(h);
        if (TopoVertex* v = h->vertex) {
            // The corner leaves the fan here, so that no vertex still refers to the half-edges
            // deleted below.
            v->halfEdges.RemoveValue(h);
            v->halfEdges.RemoveValue(h->prev);
            appendOnce(m_touchedVertices, v);
        }
    }
    // Deletion needs a second pass, since the first still reads h->prev, which may be a half-edge
    // already visited.
    for (size_t q = 0; q < edges.size(); ++q) {
        TopoHalfEdge* h = edges[q];
        m_halfEdges.RemoveValue(h);
        // Entries are set to null rather than removed; updateTouchedHalfEdges skips them. Every
        // slot is searched because a half-edge may be listed more than once.
        for (size_t i = 0; i < m_touchedHalfEdges.size(); ++i)
            if (m_touchedHalfEdges[i] == h)
                m_touchedHalfEdges[i] = nullptr;
        delete h;
        edges[q] = nullptr;
    }
    m_touchedLoops.RemoveValue(loop);
    delete loop;
    loop = nullptr;
    updateTouchedVertices();
    updateTouchedHalfEdges();
    return true;
}

void QEL_SurfaceTopology::updateTouchedVertices()
{
    for (size_t i = 0; i < m_touchedVertices.size();) {
        TopoVertex* v = m_touchedVertices[i];
        auto& fan = v->halfEdges;
        // i stays put after a removal, as the next vertex has moved into this position.
        if (fan.size() == 0) {
            m_touchedVertices.RemovePosition(i);
            m_vertices.RemoveValue(v);
            delete v;
            continue;
        }
        // Corner caches no longer match the fan.
        v->curvePoints.RemoveAll(true);
        v->surfacePoints.RemoveAll(true);
        size_t borders = 0;
        for (size_t k = 0; k < fan.size(); ++k)
            borders += !fan[k]->twin;
        // Ends when a scan splits nothing: fans without two adjacent border entries of
        // different loops stay as they are.
        bool split = true;
        while (fan.size() > 2 && borders > 2 && split) {
            split = false;
            for (size_t k = 0; k + 2 < fan.size() && !split; ++k) {
                // Two neighbouring border entries of different loops mark a gap between two
                // sheets. With a, b from one loop and c, d from another, all free, [a, b, c, d]
                // has its gap at k = 1; the run c, d moves to a new vertex and a, b remain.
                if (fan[k]->twin || fan[k + 1]->twin || fan[k]->loop == fan[k + 1]->loop)
                    continue;
                // The run from k + 1: whole corners up to a border entry.
                size_t end = k + 1;
                while (end < fan.size() && !(end >= k + 2 && !fan[end]->twin))
                    ++end;
                if (end >= fan.size() || (end - k) % 2 != 0)
                    continue;
                bool whole = true;
                // Even length alone does not prove whole corners, so each entry must also find its
                // loop neighbour within the run.
                for (size_t j = k + 1; j <= end && whole; ++j) {
                    TopoHalfEdge* x = fan[j];
                    TopoHalfEdge* partner = x->vertex == v ? x->prev : x->next;
                    bool held = false;
                    for (size_t m = k + 1; m <= end; ++m)
                        held |= fan[m] == partner;
                    whole = held;
                }
                if (!whole)
                    continue;
                auto* w = new TopoVertex;
                m_vertices.Append(w);
                for (size_t j = k + 1; j <= end; ++j) {
                    // Each removal shifts the rest down, so the next entry of the run is again at
                    // k + 1.
                    TopoHalfEdge* x = fan[k + 1];
                    const bool twice = fan[(k + 2) % fan.size()] == x;
                    fan.RemovePosition(k + 1);
                    w->halfEdges.Append(x);
                    if (x->vertex == v && !twice)
                        x->vertex = w;
                }
                // The run starts and ends with a border entry and has none between, so exactly two
                // leave this fan.
                borders -= 2;
                split = true;
            }
        }
        ++i;
    }
}

void QEL_SurfaceTopology::updateTouchedHalfEdges()
{
    // Joins first with second when both are free pieces of one trim that meet at a vertex of
    // their own; second is destroyed.
    const auto join = [this](TopoHalfEdge* first, TopoHalfEdge* second) {
        TopoVertex* between = second->vertex;
        if (first == second || first->twin || second->twin || first->trim.IsNull() ||
            first->trim.DataPtr() != second->trim.DataPtr() || first->fixConti != second->fixConti ||
            !(first->interval[1] == second->interval[0]) || !between || between->halfEdges.size() != 2 ||
            !second->next || !second->next->vertex)
            return false;
        // The vertex may still be waiting in the touched list, so it is taken out there before it
        // is deleted.
        m_touchedVertices.RemoveValue(between);
        m_vertices.RemoveValue(between);
        delete between;
        TopoHalfEdge* after = second->next;
        // first takes over the far end of second: [0, 4] and [4, 10] become [0, 10]. This undoes a
        // cut made by splitHalfEdge once both pieces are free.
        first->next = after;
        first->interval[1] = second->interval[1];
        first->endCurvePoints[1] = second->endCurvePoints[1];
        second->loop->halfEdges.RemoveValue(second);
        after->prev = first;
        // The far vertex listed second as its arriving half-edge; that entry must now name first.
        auto& fan = after->vertex->halfEdges;
        for (size_t k = 0; k < fan.size(); ++k)
            if (fan[k] == second)
                fan[k] = first;
        after->vertex->curvePoints.RemoveAll(true);
        after->vertex->surfacePoints.RemoveAll(true);
        for (size_t k = 0; k < m_touchedHalfEdges.size(); ++k)
            if (m_touchedHalfEdges[k] == second)
                m_touchedHalfEdges[k] = nullptr;
        m_halfEdges.RemoveValue(second);
        delete second;
        return true;
    };
    for (size_t i = 0; i < m_touchedHalfEdges.size(); ++i) {
        TopoHalfEdge* h = m_touchedHalfEdges[i];
        // prev equals next in loops of one or two half-edges, which are not shortened further.
        if (!h || h->prev == h->next)
            continue;
        join(h, h->next);
        // The first join can shrink a loop of three to two, so the test is repeated. h survives
        // that join as its first piece but may be deleted by this one, so it is not used
        // afterwards.
        if (h->prev != h->next)
            join(h->prev, h);
    }
    m_touchedHalfEdges.RemoveAll(true);
}

// Rebuilds all gluing from nothing. updateTopology ignores half-edges that have a twin, so every
// loop is disconnected first, which also joins pieces left by earlier cuts where possible.
void QEL_SurfaceTopology::evaluateTopology()
{
    for (size_t u = 0; u < m_units.size(); ++u)
        for (size_t l = 0; l < m_units[u]->loops.size(); ++l)
            disconnectLoop(m_units[u]->loops[l]);
    setFixConti(-1);
    setMasters();
    updateTopology();
}

// The loops go before the unit, and their removal frees the half-edges of neighbouring units.
// Units behind this one move down by one, so face indices held by a caller no longer fit.
bool QEL_SurfaceTopology::removeFaceEntity(QEL_Geometry3d_ptr const& entity)
{
    const size_t k = getUnitIndex(entity);
    if (k >= m_units.size())
        return false;
    TopoUnit* unit = m_units[k];
    for (size_t l = 0; l < unit->loops.size(); ++l)
        removeLoop(unit->loops[l]);
    unit->loops.RemoveAll(true);
    m_units.RemovePosition(k);
    delete unit;
    return true;
}

bool QEL_SurfaceTopology::replaceFaceEntity(QEL_Geometry3d_ptr const& oldEntity, QEL_Geometry3d_ptr const& newEntity)
{
    const size_t k = getUnitIndex(oldEntity);
    if (k >= m_units.size() || newEntity.IsNull() || !newEntity->isValid())
        return false;
    const bool surface = newEntity->IsAKindOf("QEL_Surface3d");
    // A surface may replace any kind of entity, but a face or multi-face replaces only its own
    // kind.
    const bool faces = newEntity->IsAKindOf("QEL_Face") && oldEntity->IsAKindOf("QEL_Face");
    const bool multiFaces = newEntity->IsAKindOf("QEL_MultiFace") && oldEntity->IsAKindOf("QEL_MultiFace");
    if (!surface && !faces && !multiFaces)
        return false;
    TopoUnit* unit = m_units[k];
    // The old domain has to be read now, since the unit holds the new entity from setUnitEntity
    // on.
    const QEL_Surface3d_ptr before = getUnitSurface(unit);
    const QEL_BoundingBox2d d0 = before.IsNull() ? QEL_BoundingBox2d() : before->getDomain();
    ListOfTopoLoopPtr loops;
    // New loops are built before the unit is altered, so a failure here keeps its entity and
    // loops.
    if (!createLoops(newEntity, loops, unit))
        return false;
    unit->setUnitEntity(newEntity, true);
    unit->isMaster = true;
    unit->isDependent = false;
    // The unit belongs to no component until components are worked out again, and component
    // queries pass over it.
    unit->component = NO_INDEX;
    unit->isFlipped = false;
    const QEL_Surface3d_ptr after = getUnitSurface(unit);
    const QEL_BoundingBox2d d1 = after.IsNull() ? QEL_BoundingBox2d() : after->getDomain();
    // With an unchanged domain, loops that match keep their gluing. Otherwise the old parameters
    // mean nothing on the new surface, and all loops are exchanged.
    if (d1 == d0)
        updateLoops(unit->loops, loops);
    else
        replaceLoops(unit->loops, loops);
    return true;
}

void QEL_SurfaceTopology::replaceLoops(ListOfTopoLoopPtr& oldLoops, ListOfTopoLoopPtr& newLoops)
{
    for (size_t i = 0; i < oldLoops.size(); ++i)
        removeLoop(oldLoops[i]);
    oldLoops = newLoops;
}

// Moves new geometry into old loops of the same structure, so that their half-edges, vertices and
// twins survive. Old loops without a match are removed, and new loops left over are added unglued.
void QEL_SurfaceTopology::updateLoops(ListOfTopoLoopPtr& oldLoops, ListOfTopoLoopPtr& newLoops)
{
    for (size_t i = 0; i < oldLoops.size();) {
        TopoLoop* old = oldLoops[i];
        const size_t m = newLoops.size();
        size_t match = NO_INDEX;
        // The search starts at position i and wraps round: for i = 1 and three new loops it tries
        // 1, 2, 0. With no new loops it does not run, and the old loop is removed.
        for (size_t c = 0; c < m && match == NO_INDEX; ++c)
            if (newLoops[(i + c) % m] && sameStructure(old->faceLoop, newLoops[(i + c) % m]->faceLoop))
                match = (i + c) % m;
        if (match == NO_INDEX) {
            removeLoop(oldLoops[i]);
            oldLoops.RemovePosition(i);
            continue;
        }
        TopoLoop* replacement = newLoops[match];
        QEL_FaceLoop_ptr const& from = old->faceLoop;
        QEL_FaceLoop_ptr const& to = replacement->faceLoop;
        const size_t count = from->getTrimCount();
        for (size_t q = 0; q < old->halfEdges.size(); ++q) {
            TopoHalfEdge* h = old->halfEdges[q];
            for (size_t s = 0; s < count; ++s) {
                // A trim may carry several half-edges after cuts, so q is only a starting guess
                // and the trim is identified by its pointer.
                const size_t u = (q + s) % count;
                if (from->getFaceTrim(u).DataPtr() != h->trim.DataPtr())
                    continue;
                h->trim = to->getFaceTrim(u);
                const QEL_Curve2d_ptr curve = h->trim->getTrimCurve(true);
                if (!curve.IsNull()) {
                    // The interval is kept, but the curve under it is new, so both cached end
                    // points are evaluated again.
                    curve->evalCurvePointAt(h->interval[0], h->endCurvePoints[0], 1, QEL_LIMIT_FROM_BELOW);
                    curve->evalCurvePointAt(h->interval[1], h->endCurvePoints[1], 1, QEL_LIMIT_FROM_BELOW);
                }
                h->surfaceSide = static_cast<int>(h->trim->getSurfaceSide());
                break;
            }
        }
        // from refers to old->faceLoop, so this assignment must wait until every half-edge has
        // been matched against the old trims. It must also come before replacement is deleted.
        old->faceLoop = replacement->faceLoop;
        old->subFace = replacement->subFace;
        removeLoop(newLoops[match]);
        newLoops.RemovePosition(match);
        ++i;
    }
    for (size_t j = 0; j < newLoops.size(); ++j)
        if (newLoops[j])
            oldLoops.Append(newLoops[j]);
    newLoops.RemoveAll(true);
}

// Adapts the reference surface to the present domain of the unit's surface and refreshes the
// surface sides of the first outer loop. Gluing and intervals are not touched.
bool QEL_SurfaceTopology::updateFaceEntity(QEL_Geometry3d_ptr const& entity)
{
    const size_t k = getUnitIndex(entity);
    if (k >= m_units.size() || !(entity->IsAKindOf("QEL_Face") || entity->IsAKindOf("QEL_MultiFace")))
        return false;
    TopoUnit* unit = m_units[k];
    const QEL_Surface3d_ptr s = getUnitSurface(unit);
    if (s.IsNull() || unit->referenceSurface.IsNull())
        return false;
    // Trimmed as a copy so that a failure in v leaves the reference whole.
    QEL_Surface3d_ptr r(unit->referenceSurface->clone());
    if (r.IsNull() || !r->trim(QEL_PARAM_U, s->getDomain(QEL_PARAM_U)) || !r->trim(QEL_PARAM_V, s->getDomain(QEL_PARAM_V)))
        return false;
    unit->referenceSurface = r;
    for (size_t l = 0; l < unit->loops.size(); ++l) {
        TopoLoop* loop = unit->loops[l];
        if (loop->faceLoop.IsNull() || loop->faceLoop->getType() != QEL_FaceLoop::OUTER)
            continue;
        for (size_t q = 0; q < loop->halfEdges.size(); ++q)
            if (!loop->halfEdges[q]->trim.IsNull())
                loop->halfEdges[q]->surfaceSide = static_cast<int>(loop->halfEdges[q]->trim->getSurfaceSide());
        break;
    }
    return true;
}
