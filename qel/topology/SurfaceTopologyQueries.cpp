/*
 * Answers questions about the glued topology: entities, borders, glued pairs, components and the
 * neighbour across an edge or vertex. Results come mostly as parallel lists, in which equal
 * positions describe the same unit, half-edge or curve. A half-edge without a twin is a border,
 * and on request so is a glued one whose conti is negative. The largest queries chain a
 * component's border into closed curves and step from a point on one face to the adjoining face.
 * That step may fill the corner caches of a vertex, so a const call can still change shared data.
 */
#include "qel/topology/SurfaceTopology.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "qel/topology/detail/TopologyObject.h"
#include "qel/topology/detail/UsablePoint.h"
#include "qel/utils/DistUtils.h"

namespace {
using qel_detail::isUsable2d;
constexpr size_t NO_INDEX = static_cast<size_t>(-2);
constexpr double PARALLEL_ANGLE = 0.001745329252;

bool isBorder(QEL_SurfaceTopology::TopoHalfEdge const* h, bool withoutConti)
{
    return !h->twin || (withoutConti && h->conti < 0);
}

// Each pair is reported once, from its half that comes first in address order.
bool reports(QEL_SurfaceTopology::TopoHalfEdge const* h)
{
    // std::less gives a consistent order even for pointers to unrelated objects, which the plain
    // operator does not promise. Which half is reported can therefore differ from run to run.
    return h->twin && std::less<QEL_SurfaceTopology::TopoHalfEdge const*>()(h, h->twin);
}
} // namespace

void QEL_SurfaceTopology::getFaceEntities(ListOfQEL_Geometry3d_ptr& entities) const
{
    entities.resize(m_units.size());
    for (size_t i = 0; i < m_units.size(); ++i)
        entities[i] = m_units[i]->getEntity();
}

// Lists the units of one component, with faces holding their positions in m_units. For an unknown
// component the lists come back empty and orientable keeps the caller's value.
void QEL_SurfaceTopology::getFaceEntities(size_t component, ListOfQEL_Geometry3d_ptr& entities,
                                          QEL_ListOfSizeType& faces, QEL_ListOfBool& flipped, bool& orientable) const
{
    entities.RemoveAll(true);
    faces.RemoveAll(true);
    flipped.RemoveAll(true);
    if (component >= m_componentOrientable.size())
        return;
    orientable = m_componentOrientable[component];
    for (size_t i = 0; i < m_units.size(); ++i) {
        if (m_units[i]->component != component)
            continue;
        entities.Append(m_units[i]->getEntity());
        faces.Append(i);
        flipped.Append(m_units[i]->isFlipped);
    }
}

void QEL_SurfaceTopology::getFaceEntityIndices(size_t component, QEL_ListOfSizeType& faces) const
{
    faces.RemoveAll(true);
    if (component >= m_componentOrientable.size())
        return;
    for (size_t i = 0; i < m_units.size(); ++i)
        if (m_units[i]->component == component)
            faces.Append(i);
}

void QEL_SurfaceTopology::getSurfaces(ListOfQEL_Surface3d_ptr& surfaces) const
{
    surfaces.resize(m_units.size());
    for (size_t i = 0; i < m_units.size(); ++i)
        surfaces[i] = getUnitSurface(m_units[i]);
}

size_t QEL_SurfaceTopology::getBorderEdgeCount(bool withoutConti) const
{
    size_t n = 0;
    for (size_t i = 0; i < m_halfEdges.size(); ++i)
        n += isBorder(m_halfEdges[i], withoutConti);
    return n;
}

// Counts half-edges, so a glued pair adds two. With 10 half-edges, 4 without a twin and 2 glued
// with negative conti, the result is 6 for all and 4 otherwise.
size_t QEL_SurfaceTopology::getTwinnedEdgeCount(bool all) const
{
    return m_halfEdges.size() - getBorderEdgeCount(!all);
}

// The middle is taken in the trim's parameter, not by length. A missing curve or surface gives
// Unset, which callers still append so that points and values stay parallel.
QEL_3dPoint QEL_SurfaceTopology::midpoint(TopoHalfEdge const* h) const
{
    const QEL_Surface3d_ptr surface = h->loop ? getUnitSurface(h->loop->unit) : QEL_Surface3d_ptr();
    const QEL_Curve2d_ptr curve = h->trim.IsNull() ? QEL_Curve2d_ptr() : h->trim->getTrimCurve(true);
    if (surface.IsNull() || curve.IsNull() || !h->interval.isValid())
        return QEL_3dPoint::Unset;
    const QEL_2dPoint uv = curve->getPointAt(h->interval.getMid());
    return !isUsable2d(uv) ? QEL_3dPoint::Unset : surface->getPointAt(uv[0], uv[1]);
}

void QEL_SurfaceTopology::getBorderInfo(QEL_SurfaceTopologyBorderInfo& info, bool withoutConti) const
{
    info.RemoveAll();
    for (size_t i = 0; i < m_halfEdges.size(); ++i) {
        TopoHalfEdge const* h = m_halfEdges[i];
        if (!isBorder(h, withoutConti))
            continue;
        size_t unit = NO_INDEX, face = NO_INDEX, loop = NO_INDEX, edge = NO_INDEX;
        QEL_Interval interval;
        getHalfEdgeInfo(h, unit, face, loop, edge, interval);
        info.Append(unit, face, loop, edge, interval);
    }
}

void QEL_SurfaceTopology::getBorderInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& values, bool append) const
{
    qel_detail::emptyUnlessAppending(append, points, values);
    for (size_t i = 0; i < m_halfEdges.size(); ++i) {
        if (m_halfEdges[i]->twin)
            continue;
        points.Append(midpoint(m_halfEdges[i]));
        values.Append(m_halfEdges[i]->fixConti);
    }
}

void QEL_SurfaceTopology::getNeighborhoodInfo(QEL_SurfaceTopologyNeighborhoodInfo& info) const
{
    info.RemoveAll();
    for (size_t i = 0; i < m_halfEdges.size(); ++i) {
        TopoHalfEdge const* h = m_halfEdges[i];
        // Pairs with negative conti are left out here, while the overload with points reports them
        // with that value.
        if (!reports(h) || h->conti < 0)
            continue;
        size_t unit[2] = {NO_INDEX, NO_INDEX}, face[2] = {NO_INDEX, NO_INDEX}, loop[2] = {NO_INDEX, NO_INDEX},
               edge[2] = {NO_INDEX, NO_INDEX};
        QEL_Interval interval[2];
        getHalfEdgeInfo(h, unit[0], face[0], loop[0], edge[0], interval[0]);
        getHalfEdgeInfo(h->twin, unit[1], face[1], loop[1], edge[1], interval[1]);
        info.Append(unit, face, loop, edge, interval, h->conti, h->isoConti);
    }
}

void QEL_SurfaceTopology::getNeighborhoodInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& values, bool append) const
{
    qel_detail::emptyUnlessAppending(append, points, values);
    for (size_t i = 0; i < m_halfEdges.size(); ++i) {
        TopoHalfEdge const* h = m_halfEdges[i];
        if (!reports(h))
            continue;
        points.Append(midpoint(h));
        values.Append(h->conti);
    }
}

void QEL_SurfaceTopology::getComponentInfo(QEL_ListOfSizeType& components, QEL_ListOfBool& flipped,
                                           bool append) const
{
    qel_detail::emptyUnlessAppending(append, components, flipped);
    for (size_t i = 0; i < m_units.size(); ++i) {
        components.Append(m_units[i]->component);
        flipped.Append(m_units[i]->isFlipped);
    }
}

void QEL_SurfaceTopology::getComponentInfo(ListOfQEL_3dPoint& points, QEL_ListOfSizeType& components,
                                           QEL_ListOfBool& flipped, QEL_ListOfBool& orientable, bool append) const
{
    // Only two lists are emptied here; the call below handles components and flipped by the same
    // append rule, so all four grow together.
    qel_detail::emptyUnlessAppending(append, points, orientable);
    getComponentInfo(components, flipped, append);
    for (size_t i = 0; i < m_units.size(); ++i) {
        TopoUnit const* unit = m_units[i];
        // A unit without loops, curve or surface still gets an entry, at the origin, to keep the
        // lists in step with the units.
        QEL_3dPoint p = QEL_3dPoint::Origin;
        if (unit->loops.size() > 0 && unit->loops[0]->halfEdges.size() > 0) {
            TopoHalfEdge const* h = unit->loops[0]->halfEdges[0];
            const QEL_Surface3d_ptr surface = getUnitSurface(unit);
            const QEL_Curve2d_ptr curve = h->trim.IsNull() ? QEL_Curve2d_ptr() : h->trim->getTrimCurve(true);
            if (!surface.IsNull() && !curve.IsNull() && h->interval.isValid()) {
                // A quarter of the way along the first half-edge gives a point on the unit's
                // boundary, away from the ends of that half-edge.
                const QEL_2dPoint uv = curve->getPointAt(h->interval.getValueAtBarycentricCoordinate(0.25));
                p = !isUsable2d(uv) ? QEL_3dPoint::Unset : surface->getPointAt(uv[0], uv[1]);
            }
        }
        points.Append(p);
        orientable.Append(unit->component < m_componentOrientable.size() &&
                          m_componentOrientable[unit->component]);
    }
}

// Collects the component's border half-edges and links them end to end, each into a curve on its
// surface. Chains that do not return to their start vertex are dropped, so every chain returned is
// closed.
void QEL_SurfaceTopology::getBorderInfo(size_t component, ListOfListOfQEL_CurveOnSurface3d_ptr& curves,
                                        ListOfQEL_ListOfDouble& angles, ListOfQEL_ListOfSizeType& faces,
                                        ListOfListOfQEL_2dPoint& startPoints2d, ListOfListOfQEL_3dPoint& startPoints,
                                        bool withoutConti) const
{
    ListOfTopoHalfEdgePtr remaining;
    for (size_t i = 0; i < m_halfEdges.size(); ++i) {
        TopoHalfEdge* h = m_halfEdges[i];
        if (h->loop && h->loop->unit && h->loop->unit->component == component && isBorder(h, withoutConti))
            remaining.Append(h);
    }
    // Chains run along the loops; the backward walk of the description is never started.
    bool searched = true;
    while (remaining.size() > 0) {
        ListOfQEL_CurveOnSurface3d_ptr chainCurves;
        QEL_ListOfDouble chainAngles;
        QEL_ListOfSizeType chainFaces;
        ListOfQEL_2dPoint chain2d;
        ListOfQEL_3dPoint chain3d;
        size_t at = remaining.size() - 1;
        // Chains start on outer loops as long as one remains. Since remaining only shrinks, one
        // failed scan settles it, and later chains start from the last entry.
        if (searched) {
            searched = false;
            for (size_t k = remaining.size(); k-- > 0;) {
                QEL_FaceLoop_ptr const& fl = remaining[k]->loop->faceLoop;
                if (!fl.IsNull() && fl->getType() == QEL_FaceLoop::OUTER) {
                    at = k;
                    searched = true;
                    break;
                }
            }
        }
        TopoHalfEdge* h = remaining[at];
        TopoVertex const* startVertex = h->vertex;
        QEL_3dVector startTangent, endTangent, endNormal;
        bool closed = false;
        while (h) {
            // Removal comes before anything can fail, so each outer pass uses up at least one
            // half-edge and the loop ends.
            size_t k;
            if (remaining.findFirst(h, k))
                remaining.RemovePosition(k);
            const size_t unitIndex = indexOfUnit(h->loop->unit);
            const QEL_Surface3d_ptr surface = getUnitSurface(h->loop->unit);
            const QEL_Curve2d_ptr trimCurve = h->trim.IsNull() ? QEL_Curve2d_ptr() : h->trim->getTrimCurve(true);
            QEL_Curve2d_ptr clone = trimCurve.IsNull() ? QEL_Curve2d_ptr() : QEL_Curve2d_ptr(trimCurve->clone());
            if (surface.IsNull() || clone.IsNull() || !h->interval.isValid())
                break;
            QEL_Interval interval = h->interval;
            if (!(interval == clone->getDomain())) {
                // A decreasing interval means that the half-edge runs against its trim curve. The
                // curve is reversed and the interval carried along, so that the piece points in
                // the chain's direction. All this is done to a clone, as the trim still uses the
                // original curve.
                if (interval.isDecreasing()) {
                    interval.swapLimits();
                    interval.revert();
                    clone->revert();
                }
                if (!clone->trim(interval))
                    break;
            }
            QEL_CurveOnSurface3d_ptr curve;
            curve.Create(new QEL_CurveOnSurface3d(clone, surface, h->trim->getViolationTolerance(), false));
            chainFaces.Append(unitIndex);
            chainCurves.Append(curve);
            chain2d.Append(clone->getPointAtStart());
            const QEL_Interval domain = clone->getDomain();
            QEL_3dPoint p;
            QEL_3dVector tangent;
            curve->evalDeriv1At(domain[0], p, tangent, QEL_LIMIT_FROM_ABOVE);
            chain3d.Append(p);
            // Entry i holds the turn from curve i - 1 into curve i. The first has no predecessor
            // yet, so it is a placeholder until the chain closes.
            if (chainCurves.size() == 1) {
                startTangent = tangent;
                chainAngles.Append(QEL_UNSET);
            } else {
                const double angle = endTangent.Angle(tangent);
                // The sign comes from the normal at the end of the previous curve: turning from x
                // to y gives a positive quarter turn when the normal is z, and a negative one when
                // it is -z.
                chainAngles.Append(TripleProduct(endTangent, tangent, endNormal) < 0.0 ? -angle : angle);
            }
            curve->evalDeriv1At(domain[1], p, endTangent, QEL_LIMIT_FROM_BELOW);
            endNormal = curve->getNormalAt(domain[1], QEL_LIMIT_FROM_BELOW);
            TopoVertex const* next = h->endVertex();
            if (next == startVertex) {
                const double angle = endTangent.Angle(startTangent);
                // The turn from the last curve back into the first replaces the placeholder. A
                // chain of one closed half-edge compares its own end and start.
                chainAngles[0] = TripleProduct(endTangent, startTangent, endNormal) < 0.0 ? -angle : angle;
                closed = true;
                break;
            }
            TopoHalfEdge* successor = nullptr;
            // The successor in the same loop is preferred. If it is glued, and so not in the list,
            // the border goes on with any remaining half-edge that starts at the same vertex,
            // perhaps on another face.
            if (remaining.findFirst(h->next, k))
                successor = h->next;
            for (size_t j = 0; !successor && j < remaining.size(); ++j)
                if (remaining[j]->vertex == next)
                    successor = remaining[j];
            h = successor;
        }
        // The half-edges of an open or failed chain have already left the list, so they are not
        // tried again.
        if (!closed)
            continue;
        curves.Append(chainCurves);
        angles.Append(chainAngles);
        faces.Append(chainFaces);
        startPoints2d.Append(chain2d);
        startPoints.Append(chain3d);
    }
}

// Finds the face next to a boundary point and returns the continuity towards it, negative when
// there is none. Inside an edge the twin decides and dir is not used; at a vertex dir selects one
// of the other corners.
int QEL_SurfaceTopology::getNeighbor(size_t face, QEL_2dPoint const& uv, QEL_2dVector const& dir, size_t& face2,
                                     size_t& subFace, QEL_2dPoint& uv2) const
{
    // The outputs are set to the starting point first, so they hold defined values on every
    // failing return.
    face2 = face;
    subFace = NO_INDEX;
    uv2 = uv;
    TopoHalfEdge* h = nullptr;
    double t = QEL_UNSET;
    if (!findHalfEdge(face, uv, h, t) || !h)
        return -1;
    const QEL_Surface3d_ptr surface = getUnitSurface(h->loop->unit);
    if (surface.IsNull())
        return -1;
    if (h->interval.contains(t, true)) {
        if (h->conti < 0 || !h->twin)
            return h->conti < 0 ? h->conti : -1;
        TopoHalfEdge const* w = h->twin;
        const QEL_Surface3d_ptr other = getUnitSurface(w->loop->unit);
        const QEL_Curve2d_ptr curve = w->trim.IsNull() ? QEL_Curve2d_ptr() : w->trim->getTrimCurve(true);
        if (other.IsNull() || curve.IsNull())
            return -1;
        const QEL_3dPoint p = surface->getPointAt(uv[0], uv[1]);
        // The position along h gives a starting guess on the twin. A share of 0.25 becomes 0.75
        // when the twins start at different vertices, and the closest point search then refines
        // it.
        double s = h->interval.getBarycentricCoordinateOf(t);
        if (w->vertex != h->vertex)
            s = 1.0 - s;
        const double t2 = w->interval.getValueAtBarycentricCoordinate(s);
        QEL_Curve3d_ptr onSurface;
        onSurface.Create(new QEL_CurveOnSurface3d(curve, other, w->trim->getViolationTolerance(), false));
        // The twin's interval may be decreasing, so the search range is built from its minimum and
        // maximum.
        QEL_Interval range(w->interval.getMin(), w->interval.getMax());
        QEL_3dPoint foot;
        double at = QEL_UNSET;
        QEL_DistUtils::closestPoint(p, onSurface, t2, range, foot, &at, nullptr, nullptr);
        if (at == QEL_UNSET)
            return -1;
        uv2 = curve->getPointAt(at);
        subFace = w->loop->subFace;
        face2 = indexOfUnit(w->loop->unit);
        return h->conti;
    }
    // The point lies at an end of the half-edge, and the nearer end of the interval tells which
    // vertex.
    TopoVertex* v = std::fabs(t - h->interval[0]) < std::fabs(t - h->interval[1]) ? h->vertex : h->endVertex();
    if (!v)
        return -1;
    // Edits empty the corner caches, so they are filled here on first use.
    if (v->surfacePoints.size() == 0)
        prepareVertexCorners(v);
    QEL_Surface3dPoint record;
    if (!surface->evalSurfacePointAt(uv[0], uv[1], record, 1))
        return -1;
    const QEL_3dVector d = record.getTangent(dir);
    auto const& fan = v->halfEdges;
    // Corner k owns fan entries 2k and 2k + 1, one surface point and two curve points. Limiting
    // the count to what both lists cover keeps the indices below in range.
    const size_t corners = std::min(fan.size() / 2, v->surfacePoints.size());
    if (v->curvePoints.size() < 2 * corners)
        return -1;
    size_t own = NO_INDEX, target = NO_INDEX;
    for (size_t k = 0; k < corners && (own == NO_INDEX || target == NO_INDEX); ++k) {
        if (own == NO_INDEX && (fan[2 * k] == h || fan[2 * k + 1] == h)) {
            // The point's own corner is never a candidate. The target may turn up before or after
            // it, so the scan goes on until both are known.
            own = k;
            continue;
        }
        if (target != NO_INDEX)
            continue;
        const QEL_2dVector d0 = v->curvePoints[2 * k].Derivative(1), d1 = v->curvePoints[2 * k + 1].Derivative(1);
        const QEL_2dVector ab = v->surfacePoints[k].getImage(d);
        if (!isUsable2d(ab) || !isUsable2d(d0) || !isUsable2d(d1))
            continue;
        const bool hit = !d0.isParallel(d1, PARALLEL_ANGLE) ? ab[0] * ab[1] > 0.0 : !ab.isParallel(d1, PARALLEL_ANGLE);
        if (hit)
            target = k;
    }
    if (own == NO_INDEX || target == NO_INDEX)
        return -1;
    TopoHalfEdge const* corner = fan[2 * target];
    uv2 = v->curvePoints[2 * target].Position();
    subFace = corner->loop->subFace;
    face2 = indexOfUnit(corner->loop->unit);
    int up = 1 << 20, down = 1 << 20;
    // Going up leaves corner k through entry 2k + 1, going down through entry 2k. With four
    // corners, own = 0 and target = 2, up reads entries 1 and 3, and down reads 0 and 6. own and
    // target differ, so each walk takes at least one step.
    for (size_t k = own; k != target; k = (k + 1) % corners)
        up = std::min(up, fan[2 * k + 1]->conti);
    for (size_t k = own; k != target; k = (k + corners - 1) % corners)
        down = std::min(down, fan[2 * k]->conti);
    // A path is as good as its weakest crossing, and the better path counts: crossings of 1 and 0
    // one way and 2 and 1 the other give 1. A path across a gap comes out as -1, so an open fan is
    // judged by its connected side.
    return std::max(up, down);
}
