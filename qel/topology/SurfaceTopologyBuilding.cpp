/*
 * Builds the half-edge structure of a surface topology and answers border queries on it. Entities
 * become units whose loops are rings of half-edges, each starting at a vertex of its own, and the
 * topology's lists collect the half-edges and vertices. Gluing then pairs half-edges and merges
 * their end vertices, which needs the rings to be linked first. The remaining code looks up the
 * half-edge at a parameter point and makes strips from trims on a unit's current or reference
 * surface.
 */
#include "qel/topology/SurfaceTopology.h"

#include <cmath>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"
#include "qel/utils/DistUtils.h"

namespace {
// The loop made for a plain surface entity.
constexpr double SURFACE_LOOP_TOLERANCE = 0.001;

// Recognises a straight trim from its data: a polyline of two vertices or a NURBS curve of two
// control points. The points come in curve direction, which segmentFoot relies on for the
// parameter.
bool isSegment(QEL_Curve2d_ptr const& curve, QEL_2dPoint& p0, QEL_2dPoint& p1)
{
    if (curve.IsNull())
        return false;
    if (curve->IsAKindOf("QEL_PolylineCurve2d")) {
        auto const& poly = static_cast<QEL_PolylineCurve2d const&>(*curve);
        if (poly.getVertexCount() != 2)
            return false;
        return poly.getVertex(0, p0) && poly.getVertex(1, p1);
    }
    if (curve->IsAKindOf("QEL_NurbsCurve2d")) {
        auto const& nurbs = static_cast<QEL_NurbsCurve2d const&>(*curve);
        if (nurbs.getControlPointCount() != 2)
            return false;
        // Unequal weights still give a straight line, but its parameter no longer runs evenly, and
        // segmentFoot maps it linearly.
        if (nurbs.isRational() && nurbs.getControlWeight(0) != nurbs.getControlWeight(1))
            return false;
        return nurbs.getControlPoint(0, p0) && nurbs.getControlPoint(1, p1);
    }
    return false;
}

// Distance from uv to a straight trim and the trim parameter of the foot; axis-parallel
// segments need no search.
bool segmentFoot(QEL_Curve2d_ptr const& curve, QEL_2dPoint const& p0, QEL_2dPoint const& p1, QEL_2dPoint const& uv,
                 double tol, double& d, double& t)
{
    const QEL_Interval domain = curve->getDomain();
    // i is the coordinate that stays constant along the segment, j the one that runs.
    for (size_t i = 0; i < 2; ++i) {
        if (p0[i] != p1[i])
            continue;
        const size_t j = 1 - i;
        d = std::fabs(uv[i] - p0[i]);
        // Written as a negation so that a distance that is not a number is rejected too.
        if (!(d <= tol))
            return false;
        const QEL_Interval range(p0[j], p1[j]);
        double along = uv[j];
        range.ropeValue(along);
        QEL_2dPoint foot;
        foot[i] = p0[i];
        foot[j] = along;
        // Measured again to the actual foot, which can be an end of the segment and so farther
        // away than the line.
        d = uv.Dist(foot);
        if (!(d <= tol))
            return false;
        // For a segment from (0, 0) to (0, 4) with domain [0, 1], the point (0.001, 3) has d =
        // 0.001 and t = 0.75.
        t = domain.getValueAtBarycentricCoordinate(range.getBarycentricCoordinateOf(along));
        return true;
    }
    QEL_2dPoint foot;
    double s = QEL_UNSET;
    QEL_DistUtils::closestPoint(uv, p0, p1, foot, &s, &d);
    if (!(d <= tol) || s == QEL_UNSET)
        return false;
    // s is the share along the segment, which maps straight onto the trim's domain.
    t = domain.getValueAtBarycentricCoordinate(s);
    return true;
}
} // namespace

// The distance within which findHalfEdge accepts a point as lying on a trim. QEL_UNSET means the
// unit has no entity to take one from, and the search then gives up.
double QEL_SurfaceTopology::getUnitGapTolerance(TopoUnit const* unit) const
{
    if (!unit)
        return QEL_UNSET;
    if (!unit->surface.IsNull())
        return SURFACE_LOOP_TOLERANCE;
    if (!unit->face.IsNull())
        return unit->face->getGapTolerance();
    if (!unit->multiFace.IsNull())
        return unit->multiFace->getGapTolerance();
    return QEL_UNSET;
}

// Replaces the whole content. An entity without usable loops still gets a unit, so unit i belongs
// to entity i; the result therefore tells only that the list was not empty.
bool QEL_SurfaceTopology::setFaceEntities(ListOfQEL_Geometry3d_ptr const& entities, bool cloneSurfaces)
{
    reset();
    for (size_t i = 0; i < entities.size(); ++i) {
        ListOfTopoLoopPtr loops;
        if (createLoops(entities[i], loops, nullptr))
            m_units.Append(new TopoUnit(entities[i], cloneSurfaces, loops));
        else
            m_units.Append(new TopoUnit(entities[i], cloneSurfaces));
    }
    return m_units.size() > 0;
}

// Adds behind the existing units. Unlike setFaceEntities it refuses an entity that yields no loop,
// and then leaves the units as they were.
bool QEL_SurfaceTopology::addFaceEntity(QEL_Geometry3d_ptr const& entity, bool cloneSurface)
{
    if (entity.IsNull() || !entity->isValid())
        return false;
    ListOfTopoLoopPtr loops;
    if (!createLoops(entity, loops, nullptr))
        return false;
    m_units.Append(new TopoUnit(entity, cloneSurface, loops));
    return true;
}

// Empties the given list and fills it according to the kind of entity. The unit may be null, as it
// is when the loops are made before the unit that receives them. A loop that cannot be made is
// skipped, and one usable loop is enough for success.
bool QEL_SurfaceTopology::createLoops(QEL_Geometry3d_ptr const& entity, ListOfTopoLoopPtr& loops, TopoUnit* unit)
{
    if (entity.IsNull() || !entity->isValid())
        return false;
    loops.RemoveAll(true);
    TopoLoop* loop = nullptr;
    if (entity->IsAKindOf("QEL_Surface3d")) {
        // A bare surface has no trims of its own, so an outer loop is made up for it.
        QEL_Surface3d_ptr surface(entity);
        ListOfQEL_Curve2d_ptr curves;
        if (!QEL_FaceLoop::getTrivialOuterLoopTrimCurves(surface, curves))
            return false;
        QEL_FaceLoop_ptr faceLoop;
        faceLoop.Create(new QEL_FaceLoop(QEL_FaceLoop::OUTER, SURFACE_LOOP_TOLERANCE, SURFACE_LOOP_TOLERANCE,
                                         surface, curves, true));
        // For an existing unit the new loop is synchronised with the first outer loop found there.
        if (unit) {
            for (size_t l = 0; l < unit->loops.size(); ++l) {
                QEL_FaceLoop_ptr const& old = unit->loops[l]->faceLoop;
                if (!old.IsNull() && old->getType() == QEL_FaceLoop::OUTER) {
                    faceLoop->synchronize(old);
                    break;
                }
            }
        }
        if (createLoop(faceLoop, 0, loop, unit))
            loops.Append(loop);
    } else if (entity->IsAKindOf("QEL_Face")) {
        QEL_Face_ptr face(entity);
        for (size_t l = 0; l < face->getLoopCount(); ++l)
            if (createLoop(face->getLoop(l), 0, loop, unit))
                loops.Append(loop);
    } else if (entity->IsAKindOf("QEL_MultiFace")) {
        QEL_MultiFace_ptr faces(entity);
        // The face index goes along as subFace, so each loop still tells which face of the
        // multi-face it bounds.
        for (size_t f = 0; f < faces->getFaceCount(); ++f)
            for (size_t l = 0; l < faces->getLoopCount(f); ++l)
                if (createLoop(faces->getLoop(f, l), f, loop, unit))
                    loops.Append(loop);
    }
    return loops.size() > 0;
}

namespace {
// The interval is given in loop direction and may be decreasing, so end point 0 is where the
// half-edge starts in the loop, not where the trim curve starts. Without a curve the end points
// stay untouched.
template <class HalfEdge>
void setHalfEdgeTrim(HalfEdge* h, QEL_FaceTrim_ptr const& trim, QEL_Curve2d_ptr const& curve,
                     QEL_Interval const& interval)
{
    h->trim = trim;
    h->interval = interval;
    h->surfaceSide = static_cast<int>(trim->getSurfaceSide());
    if (!curve.IsNull()) {
        curve->evalCurvePointAt(interval[0], h->endCurvePoints[0], 1, QEL_LIMIT_FROM_BELOW);
        curve->evalCurvePointAt(interval[1], h->endCurvePoints[1], 1, QEL_LIMIT_FROM_BELOW);
    }
}

// A reverted trim with domain [0, 1] gives [1, 0], so limit 0 is the start in loop direction.
QEL_Interval orientedDomain(QEL_FaceTrim const& trim)
{
    QEL_Interval domain = trim.getTrimDomain();
    if (trim.isReverted())
        domain.swapLimits();
    return domain;
}
} // namespace

// Makes the half-edges of one face loop, links them into a ring and gives each a new start vertex.
// When it returns false, loop keeps its previous value, so callers must check the result before
// using it.
bool QEL_SurfaceTopology::createLoop(QEL_FaceLoop_ptr const& faceLoop, size_t const& subFace, TopoLoop*& loop,
                                     TopoUnit* unit)
{
    if (faceLoop.IsNull() || !faceLoop->isValid())
        return false;
    const size_t n = faceLoop->getTrimCount();
    loop = new TopoLoop(unit);
    loop->faceLoop = faceLoop;
    loop->subFace = subFace;
    if (n != 1) {
        for (size_t i = 0; i < n; ++i) {
            QEL_FaceTrim_ptr trim = faceLoop->getFaceTrim(i);
            auto* h = new TopoHalfEdge;
            h->loop = loop;
            setHalfEdgeTrim(h, trim, trim->getTrimCurve(true), orientedDomain(*trim));
            loop->halfEdges.Append(h);
            m_halfEdges.Append(h);
        }
    } else {
        // A loop of one closed trim is split into two half-edges on the same trim, so that each
        // has distinct start and end vertices and a neighbour other than itself.
        QEL_FaceTrim_ptr trim = faceLoop->getFaceTrim(0);
        const QEL_Interval domain = orientedDomain(*trim);
        QEL_Curve2d_ptr curve = trim->getTrimCurve(true);
        double tm = domain.getMid();
        QEL_ListOfDouble breaks;
        // A kink makes a better split point than the middle of the domain: breaks at 0.2, 0.5 and
        // 0.9 give index 1 and so 0.5. A break outside the domain is ignored.
        if (!curve.IsNull() && curve->getInnerDiscontinuities(breaks, 1, true, true) && breaks.size() > 0 &&
            domain.contains(breaks[breaks.size() / 2], true))
            tm = breaks[breaks.size() / 2];
        const QEL_Interval halves[2] = {QEL_Interval(domain[0], tm), QEL_Interval(tm, domain[1])};
        for (size_t k = 0; k < 2; ++k) {
            auto* h = new TopoHalfEdge;
            h->loop = loop;
            setHalfEdgeTrim(h, trim, curve, halves[k]);
            loop->halfEdges.Append(h);
            m_halfEdges.Append(h);
        }
    }
    const size_t m = loop->halfEdges.size();
    for (size_t k = 0; k < m; ++k) {
        TopoHalfEdge* h = loop->halfEdges[k];
        // m is added first because k - 1 would wrap around for k = 0; with m = 4 that gives index
        // 3.
        h->prev = loop->halfEdges[(k + m - 1) % m];
        h->next = loop->halfEdges[(k + 1) % m];
    }
    // Needs a pass of its own, since prev must be set. The vertex lists the half-edge that starts
    // there and the one that ends there.
    for (size_t k = 0; k < m; ++k) {
        TopoHalfEdge* h = loop->halfEdges[k];
        auto* v = new TopoVertex;
        h->vertex = v;
        v->halfEdges.Append(h);
        v->halfEdges.Append(h->prev);
        m_vertices.Append(v);
    }
    return true;
}

// Pairs two half-edges as twins and brings their end vertices together. Refuses null, a half-edge
// with itself, one that already has a twin, and one not yet linked into a ring, since the end
// vertex is read from next.
bool QEL_SurfaceTopology::glueHalfEdges(TopoHalfEdge* a, TopoHalfEdge* b)
{
    if (!a || !b || a == b || a->twin || b->twin || !a->next || !b->next)
        return false;
    // All four vertices are read before any transfer, so the comparisons below see the state
    // before gluing.
    TopoVertex* as = a->vertex;
    TopoVertex* ae = a->next->vertex;
    TopoVertex* bs = b->vertex;
    TopoVertex* be = b->next->vertex;
    a->twin = b;
    b->twin = a;
    a->fixConti = -1;
    b->fixConti = -1;
    const bool startsShared = as == bs || as == be;
    const bool endsShared = ae == be || ae == bs;
    // Both ends are shared already, in either direction, so only the twin links were needed.
    if ((as == bs && ae == be) || (as == be && ae == bs))
        return true;
    if (!startsShared && !endsShared) {
        const bool aClosed = as == ae;
        const bool bClosed = bs == be;
        // A closed half-edge has one vertex for both its ends, so both ends of the other are
        // joined to it; if both are closed, one transfer is enough.
        if (aClosed) {
            transferVertexData(as, bs, a, b);
            if (!bClosed)
                transferVertexData(as, be, a, b);
        } else if (bClosed) {
            transferVertexData(bs, as, b, a);
            transferVertexData(bs, ae, b, a);
        } else if (isTwinReversed(a, b)) {
            // Twins that run in opposite directions meet start to end.
            transferVertexData(as, be, a, b);
            transferVertexData(ae, bs, a, b);
        } else {
            transferVertexData(as, bs, a, b);
            transferVertexData(ae, be, a, b);
        }
        return true;
    }
    // One end shared: the two unshared ends meet.
    TopoVertex* aFree = (as == bs || as == be) ? ae : as;
    // For a from V1 to V2 and b from V3 to V1 the shared vertex is V1, which leaves V2 and V3 to
    // be joined.
    TopoVertex* bFree = (bs == as || bs == ae) ? be : bs;
    transferVertexData(aFree, bFree, a, b);
    return true;
}

// Returns the first half-edge in loop order whose trim lies within the gap tolerance, not the
// nearest one. On failure halfEdge is null and t is left untouched.
bool QEL_SurfaceTopology::findHalfEdge(size_t face, QEL_2dPoint const& uv, TopoHalfEdge*& halfEdge, double& t) const
{
    halfEdge = nullptr;
    if (face >= m_units.size() || !std::isfinite(uv[0]) || !std::isfinite(uv[1]) || isUnset(uv[0]) ||
        isUnset(uv[1]))
        return false;
    const double tol = getUnitGapTolerance(m_units[face]);
    if (tol == QEL_UNSET)
        return false;
    TopoUnit const* unit = m_units[face];
    for (size_t l = 0; l < unit->loops.size(); ++l) {
        TopoLoop const* loop = unit->loops[l];
        for (size_t k = 0; k < loop->halfEdges.size(); ++k) {
            TopoHalfEdge* h = loop->halfEdges[k];
            if (h->trim.IsNull())
                continue;
            QEL_Curve2d_ptr curve = h->trim->getTrimCurve(true);
            if (curve.IsNull())
                continue;
            double d = QEL_UNSET, at = QEL_UNSET;
            QEL_2dPoint p0, p1;
            // Straight trims take the short way; any other curve needs a closest point search.
            if (isSegment(curve, p0, p1)) {
                if (!segmentFoot(curve, p0, p1, uv, tol, d, at))
                    continue;
            } else {
                QEL_2dPoint foot;
                QEL_DistUtils::closestPoint(uv, curve, foot, &at, &d, nullptr);
                if (!(d <= tol) || at == QEL_UNSET)
                    continue;
            }
            // The two halves of a single closed trim share it, so the interval decides between
            // them: with a split at 0.5 a foot at 0.7 belongs to the second half.
            for (size_t j = k; j < loop->halfEdges.size(); ++j) {
                TopoHalfEdge* candidate = loop->halfEdges[j];
                if (candidate->trim.DataPtr() == h->trim.DataPtr() && candidate->interval.contains(at)) {
                    halfEdge = candidate;
                    t = at;
                    return true;
                }
            }
        }
    }
    return false;
}

namespace {
// Empty when the trim or the surface is missing. The surface is passed in because the same trim
// may be laid on the unit's current or its reference surface.
QEL_Strip_ptr stripOn(QEL_FaceTrim_ptr const& trim, QEL_Surface3d_ptr const& surface)
{
    if (trim.IsNull() || surface.IsNull())
        return QEL_Strip_ptr();
    QEL_SurfaceCurve_ptr curve;
    curve.Create(new QEL_CurveOnSurface3d(trim->getTrimCurve(true), surface, trim->getViolationTolerance(), false));
    QEL_Strip_ptr strip;
    strip.Create(new QEL_SurfaceCurveStrip(curve));
    return strip;
}
} // namespace

// Replaces the half-edge's strip with one on the unit's current surface, or with an empty one if
// there is no surface.
void QEL_SurfaceTopology::buildEdgeStrip(TopoHalfEdge* h) const
{
    if (h && h->loop)
        h->strip = stripOn(h->trim, getUnitSurface(h->loop->unit));
}

// Writes to the same strip member as buildEdgeStrip, so the later of the two calls wins.
void QEL_SurfaceTopology::buildReferenceStrip(TopoHalfEdge* h) const
{
    if (h && h->loop && h->loop->unit)
        h->strip = stripOn(h->trim, h->loop->unit->referenceSurface);
}

// Not the case straight after createLoop, which gives every half-edge its own start vertex;
// merging vertices can bring it about.
bool QEL_SurfaceTopology::isClosedHalfEdge(TopoHalfEdge const* h) const
{
    return h && h->next && h->vertex == h->next->vertex;
}

// Compares points in space at matching places along both half-edges, once in the same order and
// once crosswise. Missing data and a tie both count as not reversed.
bool QEL_SurfaceTopology::isTwinReversed(TopoHalfEdge const* h, TopoHalfEdge const* w) const
{
    if (!h || !w || !h->loop || !w->loop || h->trim.IsNull() || w->trim.IsNull())
        return false;
    QEL_Surface3d_ptr hs = getUnitSurface(h->loop->unit);
    QEL_Surface3d_ptr ws = getUnitSurface(w->loop->unit);
    QEL_Curve2d_ptr hc = h->trim->getTrimCurve(true);
    QEL_Curve2d_ptr wc = w->trim->getTrimCurve(true);
    if (hs.IsNull() || ws.IsNull() || hc.IsNull() || wc.IsNull())
        return false;
    // Sample 0.33 is paired with 0.66 in the crossed sum, as near mirror images. The inner samples
    // also tell directions apart when the end points coincide.
    const double at[4] = {0.0, 0.33, 0.66, 1.0};
    QEL_3dPoint p[4], q[4];
    for (size_t i = 0; i < 4; ++i) {
        const QEL_2dPoint a = hc->getPointAt(h->interval.getValueAtBarycentricCoordinate(at[i]));
        const QEL_2dPoint b = wc->getPointAt(w->interval.getValueAtBarycentricCoordinate(at[i]));
        p[i] = hs->getPointAt(a[0], a[1]);
        q[i] = ws->getPointAt(b[0], b[1]);
    }
    double same = 0.0, crossed = 0.0;
    // For an edge from 0 to 3 and a twin from 3 to 0 the sums are about 7.98 and 0.06, so the twin
    // is reversed.
    for (size_t i = 0; i < 4; ++i) {
        same += p[i].Dist(q[i]);
        crossed += p[i].Dist(q[3 - i]);
    }
    return same > crossed;
}
