/*
 * Runs the topology pass in a fixed order. The continuity already met is measured or reset first,
 * then the loops with a half-edge short of the requested level are gathered, and from these come
 * the vertices to match and the half-edges to frame. The stages hand their results on through the
 * touched lists and the frames stored on the vertices, so each relies on the one before it. Strips
 * and face entities are computed last.
 */
#include "qel/topology/SurfaceTopology.h"

#include <algorithm>

namespace {
constexpr double PARALLEL_ANGLE = 0.001745329252;

// A half-edge is short only when it is below both the requested level and its own target. With
// keptConti 1, target 2 and conti 3 it counts; with keptConti 2 and target 2 it does not, however
// high conti is.
template <class HalfEdge>
bool hasDeficit(HalfEdge const* h, int conti)
{
    return h->keptConti < conti && h->keptConti < h->getTargetConti();
}

template <class Loop>
bool loopHasDeficit(Loop const* loop, int conti)
{
    for (size_t k = 0; k < loop->halfEdges.size(); ++k)
        if (hasDeficit(loop->halfEdges[k], conti))
            return true;
    return false;
}
} // namespace

void QEL_SurfaceTopology::computeTopology(int conti, double blend, bool keepConti)
{
    if (keepConti) {
        computeConti(true);
    } else {
        // With nothing kept, -1 makes a half-edge count as short for any request of 0 or more,
        // provided its own target is also 0 or more.
        for (size_t i = 0; i < m_halfEdges.size(); ++i)
            m_halfEdges[i]->keptConti = -1;
    }
    collectTouchedLoops(conti);
    computeVertices();
    computeHalfEdges();
    computeStrips(conti);
    computeFaceEntities(blend);
}

void QEL_SurfaceTopology::collectTouchedLoops(int conti)
{
    m_touchedLoops.RemoveAll(true);
    // One filter serves both passes, first for masters and then for dependents. The contains test
    // keeps a loop from being listed twice.
    auto collect = [this, conti](bool dependents) {
        for (size_t u = 0; u < m_units.size(); ++u) {
            TopoUnit* unit = m_units[u];
            if (!(dependents ? unit->isDependent : unit->isMaster))
                continue;
            for (size_t l = 0; l < unit->loops.size(); ++l)
                if (loopHasDeficit(unit->loops[l], conti) && !m_touchedLoops.contains(unit->loops[l], false))
                    m_touchedLoops.Append(unit->loops[l]);
        }
    };
    collect(false);
    // Units that share a vertex with a master's gathered loop become dependent unless they are
    // masters themselves. The list does not grow here, so the flag spreads by one ring of
    // neighbours and not across the whole model.
    for (size_t l = 0; l < m_touchedLoops.size(); ++l) {
        TopoLoop* loop = m_touchedLoops[l];
        for (size_t k = 0; k < loop->halfEdges.size(); ++k) {
            TopoHalfEdge* h = loop->halfEdges[k];
            if (!h->vertex)
                continue;
            auto const& fan = h->vertex->halfEdges;
            for (size_t f = 0; f < fan.size(); ++f) {
                TopoUnit* unit = fan[f]->loop ? fan[f]->loop->unit : nullptr;
                if (unit)
                    unit->isDependent = !unit->isMaster;
            }
        }
    }
    collect(true);
}

void QEL_SurfaceTopology::computeVertices() const
{
    m_touchedVertices.RemoveAll(true);
    for (size_t l = 0; l < m_touchedLoops.size(); ++l) {
        TopoLoop const* loop = m_touchedLoops[l];
        for (size_t k = 0; k < loop->halfEdges.size(); ++k) {
            TopoVertex* v = loop->halfEdges[k]->vertex;
            if (v && !m_touchedVertices.contains(v, false))
                m_touchedVertices.Append(v);
        }
    }
    // Matching starts once the list is complete and free of duplicates, so a vertex shared by
    // several touched loops is matched once per pass.
    for (size_t i = 0; i < m_touchedVertices.size(); ++i)
        matchVertexCorners(m_touchedVertices[i]);
}

// The fan holds two entries per corner: 2s starts at the vertex and 2s + 1 ends there. Each entry
// gets a curve point and each pair a surface frame, so a fan of 8 gives 8 curve points and 4
// frames.
void QEL_SurfaceTopology::prepareVertexCorners(TopoVertex* v) const
{
    if (!v)
        return;
    auto const& fan = v->halfEdges;
    const size_t f = fan.size();
    int most = 0;
    for (size_t i = 0; i < f; ++i)
        most = std::max(most, std::max(fan[i]->fixConti, fan[i]->conti));
    // Frames carry twice the highest level around the vertex, capped at 4: level 1 needs order 2,
    // while level 3 would need 6 and gets 4.
    const size_t depth = static_cast<size_t>(std::min(2 * most, 4));
    v->curvePoints.RemoveAll(true);
    v->surfacePoints.RemoveAll(true);
    for (size_t i = 0; i < f; ++i) {
        TopoHalfEdge const* h = fan[i];
        // A closed half-edge both starts and ends here: its fan position says which end it is.
        const bool starts = h->vertex == v && (!h->next || h->next->vertex != v || i % 2 == 0);
        QEL_Curve2dPoint point = h->endCurvePoints[starts ? 0 : 1];
        // After this, the first derivative points from the vertex into the edge at both kinds of
        // end, whichever way the trim parameter runs.
        if ((starts && h->interval.isDecreasing()) || (!starts && h->interval.isIncreasing()))
            point.revert();
        v->curvePoints.Append(point);
    }
    for (size_t s = 0; 2 * s + 1 < f; ++s) {
        QEL_Surface3dPoint frame;
        TopoHalfEdge const* h = fan[2 * s];
        QEL_Surface3d_ptr surface = h->loop ? getUnitSurface(h->loop->unit) : QEL_Surface3d_ptr();
        QEL_Curve2dPoint const& c0 = v->curvePoints[2 * s];
        QEL_Curve2dPoint const& c1 = v->curvePoints[2 * s + 1];
        if (!surface.IsNull() && c0.getDerivativeDepth() >= 1 && c1.getDerivativeDepth() >= 1) {
            const QEL_2dPoint uv = c0.Position();
            if (surface->evalSurfacePointAt(uv[0], uv[1], frame, depth)) {
                const QEL_2dVector d0 = c0.Derivative(1), d1 = c1.Derivative(1);
                // U follows the corner's first edge and V its second. Edges parallel within 0.1
                // degrees cannot span a frame, so V then becomes the perpendicular of the first
                // edge; later code has to allow for such flat corners.
                frame.applyTrafo(d0, d0.isParallel(d1, PARALLEL_ANGLE) ? d0.perpendicular() : d1);
            }
        }
        // Appended even when nothing could be evaluated, so that frame s still belongs to fan
        // entries 2s and 2s + 1.
        v->surfacePoints.Append(frame);
    }
}

void QEL_SurfaceTopology::computeHalfEdges() const
{
    m_touchedHalfEdges.RemoveAll(true);
    for (size_t l = 0; l < m_touchedLoops.size(); ++l) {
        TopoLoop const* loop = m_touchedLoops[l];
        for (size_t k = 0; k < loop->halfEdges.size(); ++k)
            m_touchedHalfEdges.Append(loop->halfEdges[k]);
    }
    // The count is fixed before twins are appended, so the loop visits the touched loops' own
    // half-edges and does not go on to twins of twins. A twin in an untouched loop is added
    // because both sides of a join need frames.
    const size_t own = m_touchedHalfEdges.size();
    for (size_t i = 0; i < own; ++i) {
        TopoHalfEdge* w = m_touchedHalfEdges[i]->twin;
        if (w && m_touchedHalfEdges[i]->conti >= 0 && !m_touchedHalfEdges.contains(w, false))
            m_touchedHalfEdges.Append(w);
    }
    for (size_t i = 0; i < m_touchedHalfEdges.size(); ++i)
        computeEdgeFrames(m_touchedHalfEdges[i]);
}
