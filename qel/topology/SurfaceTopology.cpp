/*
 * Stores glued surfaces, faces and multi-faces as linked records and does their bookkeeping:
 * copying, teardown, components and index lookup. A unit leads to its loops, a loop to its
 * half-edges, and a half-edge to its twin, which crosses into the neighbouring unit. These links
 * are raw pointers, so reset deletes the records from the owning lists and copy translates the
 * links into the new object by position. updateComponents walks the twins to number the connected
 * units and reads the gluing as it stands at the call. Lookups compare objects by address and
 * report a miss as (size_t)-2.
 */
#include "qel/topology/SurfaceTopology.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "qel/math/BoundingBox.h"
#include "qel/topology/detail/TopologyObject.h"

QEL_IMPLEMENT_CLASS(QEL_SurfaceTopology)
QEL_IMPLEMENT_LIST(QEL_SurfaceTopology::TopoUnit*)
QEL_IMPLEMENT_LIST(QEL_SurfaceTopology::TopoLoop*)
QEL_IMPLEMENT_LIST(QEL_SurfaceTopology::TopoHalfEdge*)
QEL_IMPLEMENT_LIST(QEL_SurfaceTopology::TopoVertex*)
QEL_IMPLEMENT_LIST(QEL_SurfaceTopology::TopoNode*)
QEL_IMPLEMENT_LIST(QEL_SurfaceTopology_ptr)

bool QEL_SurfaceTopology::m_check_topo = false;
const double QEL_SurfaceTopology::m_rel_snap_tol = 1e-4;

namespace {
// Larger than any real list size, so an index that was not found also fails a plain i < size()
// test, as in getComponentIndex.
constexpr size_t NO_INDEX = static_cast<size_t>(-2);
} // namespace

// ---- tables ----

QEL_SurfaceTopologyBorderInfo::QEL_SurfaceTopologyBorderInfo(size_t n)
    : unit(n), face(n), loop(n), edge(n), interval(n)
{
}

QEL_SurfaceTopologyBorderInfo::~QEL_SurfaceTopologyBorderInfo() = default;

// The five lists must grow together, because size() reads the length of interval alone.
void QEL_SurfaceTopologyBorderInfo::Append(size_t u, size_t f, size_t l, size_t e, QEL_Interval const& i)
{
    unit.Append(u);
    face.Append(f);
    loop.Append(l);
    edge.Append(e);
    interval.Append(i);
}

void QEL_SurfaceTopologyBorderInfo::RemoveAll()
{
    resize(0);
}

// One test covers the five lists, which relies on them having equal lengths. Code that edits a
// list directly has to edit the others to match.
void QEL_SurfaceTopologyBorderInfo::RemovePosition(size_t i)
{
    if (i >= size())
        return;
    unit.RemovePosition(i);
    face.RemovePosition(i);
    loop.RemovePosition(i);
    edge.RemovePosition(i);
    interval.RemovePosition(i);
}

void QEL_SurfaceTopologyBorderInfo::resize(size_t n)
{
    unit.resize(n);
    face.resize(n);
    loop.resize(n);
    edge.resize(n);
    interval.resize(n);
}

QEL_SurfaceTopologyNeighborhoodInfo::QEL_SurfaceTopologyNeighborhoodInfo(size_t n)
    : unit{QEL_ListOfSizeType(n), QEL_ListOfSizeType(n)}, face{QEL_ListOfSizeType(n), QEL_ListOfSizeType(n)},
      loop{QEL_ListOfSizeType(n), QEL_ListOfSizeType(n)}, edge{QEL_ListOfSizeType(n), QEL_ListOfSizeType(n)},
      interval{ListOfQEL_Interval(n), ListOfQEL_Interval(n)}, conti(n), isoConti(n)
{
}

QEL_SurfaceTopologyNeighborhoodInfo::~QEL_SurfaceTopologyNeighborhoodInfo() = default;

void QEL_SurfaceTopologyNeighborhoodInfo::Append(size_t const* u, size_t const* f, size_t const* l, size_t const* e,
                                                 QEL_Interval const* i, int const& c, int const& iso)
{
    // The arrays are tested before the first append, so a refused row cannot leave some lists
    // longer than others. Each array must hold two entries.
    if (!u || !f || !l || !e || !i)
        return;
    for (size_t k = 0; k < 2; ++k) {
        unit[k].Append(u[k]);
        face[k].Append(f[k]);
        loop[k].Append(l[k]);
        edge[k].Append(e[k]);
        interval[k].Append(i[k]);
    }
    conti.Append(c);
    isoConti.Append(iso);
}

void QEL_SurfaceTopologyNeighborhoodInfo::RemoveAll()
{
    resize(0);
}

void QEL_SurfaceTopologyNeighborhoodInfo::RemovePosition(size_t i)
{
    // Callers rewrite the lists directly, so every list is checked on its own.
    for (size_t k = 0; k < 2; ++k) {
        if (i < unit[k].size())
            unit[k].RemovePosition(i);
        if (i < face[k].size())
            face[k].RemovePosition(i);
        if (i < loop[k].size())
            loop[k].RemovePosition(i);
        if (i < edge[k].size())
            edge[k].RemovePosition(i);
        if (i < interval[k].size())
            interval[k].RemovePosition(i);
    }
    if (i < conti.size())
        conti.RemovePosition(i);
    if (i < isoConti.size())
        isoConti.RemovePosition(i);
}

void QEL_SurfaceTopologyNeighborhoodInfo::resize(size_t n)
{
    for (size_t k = 0; k < 2; ++k) {
        unit[k].resize(n);
        face[k].resize(n);
        loop[k].resize(n);
        edge[k].resize(n);
        interval[k].resize(n);
    }
    conti.resize(n);
    isoConti.resize(n);
}

// ---- records ----

QEL_SurfaceTopology::TopoUnit::TopoUnit(QEL_Geometry3d_ptr const& entity, bool cloneSurface)
{
    setUnitEntity(entity, cloneSurface);
}

QEL_SurfaceTopology::TopoUnit::TopoUnit(QEL_Geometry3d_ptr const& entity, bool cloneSurface,
                                        ListOfTopoLoopPtr const& list)
    : loops(list)
{
    // The list holds pointers, so the loops themselves are shared with the caller's list; their
    // back pointers are turned to this unit, while null entries stay in the list and are skipped.
    setUnitEntity(entity, cloneSurface);
    for (size_t i = 0; i < loops.size(); ++i)
        if (loops[i])
            loops[i]->unit = this;
}

QEL_SurfaceTopology::TopoUnit::~TopoUnit() = default;

// Sets the field that fits the entity's kind and clears the other two, which keeps at most one of
// them set; getEntity and getSurface can then take the first non-null field.
void QEL_SurfaceTopology::TopoUnit::setUnitEntity(QEL_Geometry3d_ptr const& entity, bool cloneSurface)
{
    if (entity.IsNull())
        return;
    QEL_Surface3d_ptr own;
    if (entity->IsAKindOf("QEL_Surface3d")) {
        surface = QEL_Surface3d_ptr(entity);
        own = surface;
        face = nullptr;
        multiFace = nullptr;
    } else if (entity->IsAKindOf("QEL_Face")) {
        face = QEL_Face_ptr(entity);
        own = face->getSurface();
        surface = nullptr;
        multiFace = nullptr;
    } else if (entity->IsAKindOf("QEL_MultiFace")) {
        multiFace = QEL_MultiFace_ptr(entity);
        own = multiFace->getSurface();
        surface = nullptr;
        face = nullptr;
    } else {
        // Leaves before referenceSurface is assigned, so the unit keeps its earlier entity
        // together with the matching reference.
        return;
    }
    // A clone keeps its shape when the entity's surface is later changed in place. Without
    // cloneSurface the reference points to the same surface object that own does and follows such
    // changes.
    referenceSurface = cloneSurface && !own.IsNull() ? QEL_Surface3d_ptr(own->clone()) : own;
}

QEL_Geometry3d_ptr QEL_SurfaceTopology::TopoUnit::getEntity() const
{
    if (!surface.IsNull())
        return QEL_Geometry3d_ptr(surface);
    if (!face.IsNull())
        return QEL_Geometry3d_ptr(face);
    if (!multiFace.IsNull())
        return QEL_Geometry3d_ptr(multiFace);
    // A unit without an entity still returns its reference surface here, so a non-null result does
    // not prove that an entity is set; callers that care ask hasEntity first.
    return QEL_Geometry3d_ptr(referenceSurface);
}

QEL_Surface3d_ptr QEL_SurfaceTopology::TopoUnit::getSurface() const
{
    if (!surface.IsNull())
        return surface;
    if (!face.IsNull())
        return face->getSurface();
    if (!multiFace.IsNull())
        return multiFace->getSurface();
    return referenceSurface;
}

QEL_SurfaceTopology::TopoLoop::TopoLoop(TopoUnit* owner)
    : unit(owner), halfEdges(10), alignStrips(10), alignCurves(10), adaptFlags(10), measuredFlags(10),
      deficitFlags(10), sides(10)
{
}

QEL_SurfaceTopology::TopoLoop::~TopoLoop() = default;
QEL_SurfaceTopology::TopoHalfEdge::~TopoHalfEdge() = default;
QEL_SurfaceTopology::TopoVertex::~TopoVertex() = default;

// Closes the gap on each axis by joining the two neighbours. With A, B, C linked on axis 0,
// deleting B leaves A followed by C; at either end of a list the missing neighbour is null and
// skipped.
QEL_SurfaceTopology::TopoNode::~TopoNode()
{
    for (size_t a = 0; a < 3; ++a) {
        if (prev[a])
            prev[a]->next[a] = next[a];
        if (next[a])
            next[a]->prev[a] = prev[a];
        prev[a] = next[a] = nullptr;
    }
}

// ---- object ----

QEL_SurfaceTopology::QEL_SurfaceTopology() = default;

QEL_SurfaceTopology::QEL_SurfaceTopology(QEL_SurfaceTopology const& other, bool deep) : QEL_Geometry3d()
{
    copy(other, deep);
}

QEL_SurfaceTopology& QEL_SurfaceTopology::operator=(QEL_SurfaceTopology const& other)
{
    // Needed for correctness and not just speed: copy starts with reset, which would delete the
    // records it is about to read.
    if (this == &other)
        return *this;
    QEL_Geometry3d::operator=(other);
    copy(other, true);
    return *this;
}

QEL_SurfaceTopology::~QEL_SurfaceTopology()
{
    reset();
}

// Deletes the records for the destructor and for copy. Loops are reached through their units, so
// they have to go before the units. Half-edges are deleted from m_halfEdges, not through the loops
// or vertices that point to them. The touched lists merely borrow pointers and are emptied without
// deleting. Tolerances and component flags are left as they are; copy overwrites both.
void QEL_SurfaceTopology::reset()
{
    for (size_t i = 0; i < m_units.size(); ++i)
        qel_detail::destroyAll(m_units[i]->loops);
    qel_detail::destroyAll(m_units);
    qel_detail::destroyAll(m_vertices);
    qel_detail::destroyAll(m_halfEdges);
    m_touchedVertices.RemoveAll(true);
    m_touchedHalfEdges.RemoveAll(true);
    m_touchedLoops.RemoveAll(true);
}

namespace {
// Position of a trim object in a face loop; (size_t)-2 when absent.
size_t trimIndex(QEL_FaceLoop_ptr const& loop, QEL_FaceTrim const* trim)
{
    if (loop.IsNull())
        return NO_INDEX;
    for (size_t i = 0; i < loop->getTrimCount(); ++i)
        if (loop->getFaceTrim(i).DataPtr() == trim)
            return i;
    return NO_INDEX;
}

// Gives the half-edges of a loop the trims of the loop's replacement at the old trims' positions.
template <class Loop>
void rebindTrims(Loop* loop, QEL_FaceLoop_ptr const& oldLoop, QEL_FaceLoop_ptr const& newLoop)
{
    // Works by position and so needs a replacement loop with its trims in the old order.
    // Half-edges that are pieces of one trim get the same new trim, and one whose trim is not in
    // the old loop keeps what it has.
    for (size_t k = 0; k < loop->halfEdges.size(); ++k) {
        auto* h = loop->halfEdges[k];
        const size_t i = trimIndex(oldLoop, h->trim.DataPtr());
        if (i != NO_INDEX)
            h->trim = newLoop->getFaceTrim(i);
    }
    // Must stay last: copy passes loop->faceLoop itself as oldLoop, so assigning it earlier would
    // make the search above look for old trims in the new loop.
    loop->faceLoop = newLoop;
}

// Finds a face loop by address. Faces can be a multi-face or the SingleFace adapter, which offer
// the same two calls.
template <class Faces>
size_t loopIndex(Faces const& faces, size_t faceIndex, QEL_FaceLoop const* loop)
{
    for (size_t i = 0; i < faces.getLoopCount(faceIndex); ++i)
        if (faces.getLoop(faceIndex, i).DataPtr() == loop)
            return i;
    return NO_INDEX;
}

// Lets a plain face be searched like a multi-face by ignoring the face index. It holds a
// reference, so it must not outlive the face; copy and getHalfEdgeInfo use it as a temporary
// within one call.
struct SingleFace {
    QEL_Face const& face;
    size_t getLoopCount(size_t) const { return face.getLoopCount(); }
    QEL_FaceLoop_ptr getLoop(size_t, size_t i) const { return face.getLoop(i); }
};
} // namespace

// Rebuilds the records in two stages. The first creates units, loops, half-edges and vertices
// linked like the source but sharing its entities, face loops and trims. The second, for a deep
// copy, clones the entities and moves loops and trims over to the clones. Work data such as
// strips, end surface frames and the touched lists is not carried over.
void QEL_SurfaceTopology::copy(QEL_SurfaceTopology const& other, bool deep)
{
    reset();
    m_gapTolerance = other.m_gapTolerance;
    m_g1Tolerance = other.m_g1Tolerance;
    m_g2Tolerance = other.m_g2Tolerance;
    m_g3Tolerance = other.m_g3Tolerance;
    m_g4Tolerance = other.m_g4Tolerance;

    std::unordered_map<TopoHalfEdge const*, size_t> edgeAt;
    std::unordered_map<TopoVertex const*, size_t> vertexAt;
    edgeAt.reserve(other.m_halfEdges.size());
    vertexAt.reserve(other.m_vertices.size());
    // Blank half-edges come first, in source order, so that a link can be translated before its
    // target is filled in. If source half-edge 3 has twin 7, the new number 3 gets the new number
    // 7 whichever is reached first.
    for (size_t i = 0; i < other.m_halfEdges.size(); ++i) {
        edgeAt[other.m_halfEdges[i]] = i;
        m_halfEdges.Append(new TopoHalfEdge);
    }
    // A null link, or one to a half-edge outside the source's own list, becomes null and does not
    // point into the other topology.
    auto mapEdge = [&](TopoHalfEdge const* h) -> TopoHalfEdge* {
        auto found = h ? edgeAt.find(h) : edgeAt.end();
        return found == edgeAt.end() ? nullptr : m_halfEdges[found->second];
    };
    for (size_t i = 0; i < other.m_vertices.size(); ++i) {
        vertexAt[other.m_vertices[i]] = i;
        auto* v = new TopoVertex;
        // Copies the fan alone; the curve and surface records of the corner stay empty.
        for (size_t k = 0; k < other.m_vertices[i]->halfEdges.size(); ++k)
            if (TopoHalfEdge* h = mapEdge(other.m_vertices[i]->halfEdges[k]))
                v->halfEdges.Append(h);
        m_vertices.Append(v);
    }
    auto mapVertex = [&](TopoVertex const* v) -> TopoVertex* {
        auto found = v ? vertexAt.find(v) : vertexAt.end();
        return found == vertexAt.end() ? nullptr : m_vertices[found->second];
    };

    for (size_t u = 0; u < other.m_units.size(); ++u) {
        TopoUnit const* source = other.m_units[u];
        // The reference surface is cloned from the entity as it is now and not from the source
        // unit's reference, so differences between those two are not carried over.
        auto* unit = new TopoUnit(source->getEntity(), true);
        // For a unit without an entity getEntity returned the reference surface, and the
        // constructor stored it as if it were the entity. Clearing both fields makes hasEntity
        // false again, as in the source.
        if (!source->hasEntity()) {
            unit->referenceSurface = nullptr;
            unit->surface = nullptr;
        }
        unit->isMaster = source->isMaster;
        unit->isDependent = source->isDependent;
        unit->component = source->component;
        unit->isFlipped = source->isFlipped;
        for (size_t l = 0; l < source->loops.size(); ++l) {
            TopoLoop const* from = source->loops[l];
            auto* loop = new TopoLoop(unit);
            loop->faceLoop = from->faceLoop;
            loop->subFace = from->subFace;
            for (size_t k = 0; k < from->halfEdges.size(); ++k) {
                TopoHalfEdge const* s = from->halfEdges[k];
                TopoHalfEdge* h = mapEdge(s);
                if (!h)
                    continue;
                h->twin = mapEdge(s->twin);
                h->prev = mapEdge(s->prev);
                h->next = mapEdge(s->next);
                h->vertex = mapVertex(s->vertex);
                h->loop = loop;
                // Still the source's trim object; a deep copy replaces it below.
                h->trim = s->trim;
                h->interval = s->interval;
                h->endCurvePoints[0] = s->endCurvePoints[0];
                h->endCurvePoints[1] = s->endCurvePoints[1];
                h->surfaceSide = s->surfaceSide;
                h->fixConti = s->fixConti;
                h->conti = s->conti;
                h->isoConti = s->isoConti;
                h->visited = s->visited;
                loop->halfEdges.Append(h);
            }
            unit->loops.Append(loop);
        }
        m_units.Append(unit);
    }
    m_componentOrientable = other.m_componentOrientable;
    // A shared copy ends here: its links and reference surfaces are its own, but a change to an
    // entity shows in both topologies.
    if (!deep)
        return;

    for (size_t u = 0; u < m_units.size(); ++u) {
        TopoUnit* unit = m_units[u];
        if (!unit->surface.IsNull()) {
            unit->surface = QEL_Surface3d_ptr(unit->surface->clone());
            // A surface unit has its trims in the first loop, so no other loop is looked at.
            // Without a face loop there is nothing to rebind and the cloned surface is enough.
            if (unit->loops.size() == 0 || unit->loops[0]->faceLoop.IsNull())
                continue;
            TopoLoop* loop = unit->loops[0];
            QEL_FaceLoop_ptr cloned(loop->faceLoop->clone());
            if (cloned.IsNull())
                continue;
            // The cloned loop has to refer to the cloned surface, or its trims would go on
            // describing the source's one.
            cloned->setSurface(unit->surface);
            for (size_t k = 0; k < loop->halfEdges.size(); ++k) {
                TopoHalfEdge* h = loop->halfEdges[k];
                for (size_t i = 0; i < cloned->getTrimCount(); ++i) {
                    QEL_FaceTrim_ptr trim = cloned->getFaceTrim(i);
                    // Trims are matched by the side of the domain they lie on, the same key
                    // getHalfEdgeInfo reports for surfaces. The first trim on that side wins, and
                    // a half-edge without a match keeps the source's trim.
                    if (!trim.IsNull() && static_cast<int>(trim->getSurfaceSide()) == h->surfaceSide) {
                        h->trim = trim;
                        break;
                    }
                }
            }
            loop->faceLoop = cloned;
        } else if (!unit->face.IsNull()) {
            // The old face is held for two reasons: the loops still point to its face loops, which
            // are looked up in it by address, and it is put back when cloning gives null.
            QEL_Face_ptr old = unit->face;
            unit->face = QEL_Face_ptr(old->clone());
            if (unit->face.IsNull()) {
                unit->face = old;
                continue;
            }
            for (size_t l = 0; l < unit->loops.size(); ++l) {
                TopoLoop* loop = unit->loops[l];
                const size_t i = loopIndex(SingleFace{*old}, 0, loop->faceLoop.DataPtr());
                if (i != NO_INDEX)
                    rebindTrims(loop, loop->faceLoop, unit->face->getLoop(i));
            }
        } else if (!unit->multiFace.IsNull()) {
            QEL_MultiFace_ptr old = unit->multiFace;
            unit->multiFace = QEL_MultiFace_ptr(old->clone());
            if (unit->multiFace.IsNull()) {
                unit->multiFace = old;
                continue;
            }
            for (size_t l = 0; l < unit->loops.size(); ++l) {
                TopoLoop* loop = unit->loops[l];
                // The loop's position is searched within its own face, so subFace has to be the
                // same index in the clone as in the original.
                const size_t i = loopIndex(*old, loop->subFace, loop->faceLoop.DataPtr());
                if (i != NO_INDEX)
                    rebindTrims(loop, loop->faceLoop, unit->multiFace->getLoop(loop->subFace, i));
            }
        }
    }
}

bool QEL_SurfaceTopology::isValid() const
{
    return m_units.size() > 0;
}

QEL_Geometry_ptr QEL_SurfaceTopology::clone() const
{
    return qel_detail::cloneTopology(*this, true);
}

QEL_Geometry_ptr QEL_SurfaceTopology::cloneSmart() const
{
    return qel_detail::cloneTopology(*this, false);
}

namespace {
// The reference surface of a unit without entity is not the unit's own to box or move.
QEL_Geometry3d_ptr ownEntityOf(QEL_SurfaceTopology::TopoUnit const* unit)
{
    return unit->hasEntity() ? unit->getEntity() : QEL_Geometry3d_ptr();
}
} // namespace

bool QEL_SurfaceTopology::getBoundingBox(QEL_BoundingBox3d& box) const
{
    return qel_detail::unionOfEntityBoxes(m_units, ownEntityOf, box);
}

bool QEL_SurfaceTopology::getBoundingBox(size_t face, QEL_BoundingBox3d& box) const
{
    if (face >= m_units.size() || !m_units[face]->hasEntity())
        return false;
    return m_units[face]->getEntity()->getBoundingBox(box);
}

bool QEL_SurfaceTopology::transform(QEL_Transformation3d const& trafo)
{
    return qel_detail::transformEntities(m_units, ownEntityOf, trafo);
}

QEL_Geometry3d_ptr QEL_SurfaceTopology::getFaceEntity(size_t face) const
{
    return face < m_units.size() ? m_units[face]->getEntity() : QEL_Geometry3d_ptr();
}

QEL_Surface3d_ptr QEL_SurfaceTopology::getSurface(size_t face) const
{
    return face < m_units.size() ? getUnitSurface(m_units[face]) : QEL_Surface3d_ptr();
}

QEL_Surface3d_ptr QEL_SurfaceTopology::getUnitSurface(TopoUnit const* unit) const
{
    return unit ? unit->getSurface() : QEL_Surface3d_ptr();
}

size_t QEL_SurfaceTopology::indexOfUnit(TopoUnit const* unit) const
{
    for (size_t i = 0; i < m_units.size(); ++i)
        if (m_units[i] == unit)
            return i;
    return NO_INDEX;
}

// ---- components ----

void QEL_SurfaceTopology::resetComponents()
{
    for (size_t i = 0; i < m_units.size(); ++i)
        m_units[i]->component = NO_INDEX;
    // buildComponent skips visited half-edges, so marks left from an earlier run would cut the
    // walk short.
    for (size_t i = 0; i < m_halfEdges.size(); ++i)
        m_halfEdges[i]->visited = false;
    m_componentOrientable.RemoveAll(true);
}

void QEL_SurfaceTopology::updateComponents()
{
    resetComponents();
    for (size_t i = 0; i < m_units.size(); ++i) {
        TopoUnit* unit = m_units[i];
        if (unit->component != NO_INDEX)
            continue;
        // The number is taken before the append, which makes a unit's component the position of
        // its flag in m_componentOrientable. With units 0 and 2 glued and unit 1 free, the
        // components are 0, 1, 0 and there are two flags.
        unit->component = m_componentOrientable.size();
        unit->isFlipped = false;
        m_componentOrientable.Append(true);
        buildComponent(unit);
    }
}

// Walks depth first over the twins from the start unit, whose component and isFlipped must already
// be set. Newly reached units get the same component and an orientation relative to the unit they
// were reached from; a gluing that contradicts orientations already given marks the component as
// not orientable.
void QEL_SurfaceTopology::buildComponent(TopoUnit* start)
{
    // An explicit stack: a long strip of glued patches would overflow the call stack.
    struct Position {
        TopoUnit* unit;
        size_t loop;
        size_t edge;
    };
    std::vector<Position> stack;
    stack.push_back({start, 0, 0});
    const size_t c = start->component;
    while (!stack.empty()) {
        // This reference dies when push_back below makes the vector grow, so nothing may use it
        // after that call in the same pass.
        Position& at = stack.back();
        if (at.loop >= at.unit->loops.size()) {
            stack.pop_back();
            continue;
        }
        TopoLoop* loop = at.unit->loops[at.loop];
        if (at.edge >= loop->halfEdges.size()) {
            ++at.loop;
            at.edge = 0;
            continue;
        }
        // The position moves on before the neighbour is entered, so that the walk resumes with the
        // next half-edge once the neighbour's entry is popped.
        TopoHalfEdge* h = loop->halfEdges[at.edge++];
        if (h->visited)
            continue;
        h->visited = true;
        TopoHalfEdge* w = h->twin;
        if (!w || !w->loop || !w->loop->unit)
            continue;
        // Marking the twin as well means a pair is judged once, from the side reached first.
        w->visited = true;
        // Different start vertices count as halves running against each other, as they do between
        // two patches of equal orientation; a shared start vertex counts as running the same way.
        const bool opposite = w->vertex != h->vertex;
        TopoUnit* unit = at.unit;
        TopoUnit* other = w->loop->unit;
        if (other == unit) {
            // A unit glued to itself cannot be flipped against itself, so halves running the same
            // way, as in a twisted band, settle the matter.
            if (!opposite)
                m_componentOrientable[c] = false;
        } else if (other->component == c) {
            // Opposite halves need equal flags and parallel halves need different ones. Two
            // unflipped units with parallel halves give true != false, so the component loses its
            // orientability.
            if ((other->isFlipped == unit->isFlipped) != opposite)
                m_componentOrientable[c] = false;
        } else if (other->component == NO_INDEX) {
            other->component = c;
            // From an unflipped unit, a neighbour across opposite halves stays unflipped and one
            // across parallel halves becomes flipped; from a flipped unit it is the other way
            // round.
            other->isFlipped = opposite ? unit->isFlipped : !unit->isFlipped;
            stack.push_back({other, 0, 0});
        }
    }
}

size_t QEL_SurfaceTopology::getComponentIndex(size_t face) const
{
    return face < m_units.size() ? m_units[face]->component : NO_INDEX;
}

bool QEL_SurfaceTopology::isComponentOrientable(size_t c) const
{
    return c < m_componentOrientable.size() && m_componentOrientable[c];
}

// Matches the object itself within the field for its kind. A clone of a held entity is not found,
// and neither is the surface of a face entry, because that unit's surface field is null.
size_t QEL_SurfaceTopology::getUnitIndex(QEL_Geometry3d_ptr const& entity) const
{
    if (entity.IsNull() || !entity->isValid())
        return NO_INDEX;
    QEL_Geometry3d const* e = entity.DataPtr();
    const bool isSurface = entity->IsAKindOf("QEL_Surface3d"), isFace = entity->IsAKindOf("QEL_Face"),
               isMulti = entity->IsAKindOf("QEL_MultiFace");
    for (size_t i = 0; i < m_units.size(); ++i) {
        TopoUnit const* u = m_units[i];
        if ((isSurface && !u->surface.IsNull() && u->surface.DataPtr() == e) ||
            (isFace && !u->face.IsNull() && u->face.DataPtr() == e) ||
            (isMulti && !u->multiFace.IsNull() && u->multiFace.DataPtr() == e))
            return i;
    }
    return NO_INDEX;
}

// Writes an output where its value is found and leaves it untouched otherwise, so the caller must
// preset them. For a surface unit the edge is the side of the domain and the interval runs along
// that side; for faces and multi-faces they are the trim's position in its loop and the piece of
// the trim curve.
void QEL_SurfaceTopology::getHalfEdgeInfo(TopoHalfEdge const* h, size_t& unit, size_t& face, size_t& loop,
                                          size_t& edge, QEL_Interval& interval) const
{
    if (!h || !h->loop || !h->loop->unit)
        return;
    TopoLoop const* l = h->loop;
    TopoUnit const* u = l->unit;
    const size_t at = indexOfUnit(u);
    if (at != NO_INDEX)
        unit = at;
    if (!u->surface.IsNull()) {
        if (h->trim.IsNull())
            return;
        const int side = h->trim->getSurfaceSide();
        // A side of -1 turns into the largest size_t here, which differs from the (size_t)-2 used
        // for a miss; the interval is then left alone.
        edge = static_cast<size_t>(side);
        const QEL_Curve2d_ptr curve = h->trim->getTrimCurve(true);
        if (!curve.IsNull() && side >= 0) {
            // The lowest bit of the side picks the coordinate that varies along it. Side 2 gives
            // 0, so ends at (0.25, 1) and (0.75, 1) yield the interval from 0.25 to 0.75; side 3
            // gives 1 and would read the second coordinate.
            const size_t c = static_cast<size_t>(side) & 1;
            interval = QEL_Interval(curve->getPointAt(h->interval[0])[c], curve->getPointAt(h->interval[1])[c]);
        }
        face = 0;
        loop = 0;
        return;
    }
    const size_t e = trimIndex(l->faceLoop, h->trim.DataPtr());
    // Half-edges that are pieces of the same trim report the same edge and are told apart by their
    // intervals.
    if (e != NO_INDEX)
        edge = e;
    interval = h->interval;
    size_t li = NO_INDEX;
    if (!u->face.IsNull()) {
        face = 0;
        li = loopIndex(SingleFace{*u->face}, 0, l->faceLoop.DataPtr());
    } else if (!u->multiFace.IsNull()) {
        face = l->subFace;
        li = loopIndex(*u->multiFace, l->subFace, l->faceLoop.DataPtr());
    }
    if (li != NO_INDEX)
        loop = li;
}
