/*
 * Moves joined and fixed curve ends of the network onto common points and reshapes the curves to
 * match, in one pass driven by computeTopology. The pass gathers the edges that need work, gives
 * each of their vertices one position, turns that into target points for the edge ends, averages
 * the two targets of each junction and hands the outer targets of each curve to the alignment
 * operator. The stages pass their results on through m_touchedEdges, m_touchedVertices and the
 * edges' targetPoints, so their order matters. Masters are reshaped as well as dependents; units
 * that are neither keep their shape.
 */
#include "qel/topology/Curve3dTopology.h"

#include <algorithm>
#include <unordered_set>

#include "qel/curves/PolylineCurve3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/CurveAlignOperator.h"

namespace {
using Edge = QEL_Curve3dTopology::TopoEdge;
using Vertex = QEL_Curve3dTopology::TopoVertex;

// Lowers the derivative depth but never raises it: a point of depth 1 cut to 3 stays as it is,
// while one of depth 3 cut to 1 ends at 1. A negative depth unsets the point.
void cutDepth(QEL_Curve3dPoint& p, int depth)
{
    if (p.getDerivativeDepth() <= depth)
        return;
    if (depth < 0)
        p.reset();
    else
        p.setDerivativeDepth(static_cast<size_t>(depth));
}
} // namespace

void QEL_Curve3dTopology::computeTopology(int conti, double blend, bool keepConti)
{
    conti = std::min(std::max(conti, 0), 4);
    // Measuring has to come before any curve moves, since isTouchedEdge compares the measured
    // value with the wanted one. Without keepConti the value -1 counts as lost, so an end with a
    // wanted continuity of 0 or more is then always touched.
    if (keepConti) {
        computeConti(true);
    } else {
        for (size_t i = 0; i < m_edges.size(); ++i)
            m_edges[i]->keptConti[0] = m_edges[i]->keptConti[1] = -1;
    }
    collectTouchedEdges(conti);
    computeVertices();
    computeEdges();
    computeCurveEndPoints(conti);
    computeCurves(blend);
}

bool QEL_Curve3dTopology::isTouchedEdge(TopoEdge const* e, int conti) const
{
    // An end that shares its vertex may have to move even if no continuity is set there.
    if (e->vertices[0]->edges.size() > 1 || e->vertices[1]->edges.size() > 1)
        return true;
    // The kept continuity must fall short of both the requested level and the end's own one. With
    // conti 2, fixConti 2 and a kept value of 1 the edge is touched; with fixConti 1 it is not,
    // because 1 is all that end asks for.
    for (int k = 0; k < 2; ++k)
        if (e->keptConti[k] < conti && e->keptConti[k] < std::max(e->conti[k], e->fixConti[k]))
            return true;
    return false;
}

void QEL_Curve3dTopology::collectTouchedEdges(int conti)
{
    m_touchedEdges.RemoveAll(true);
    for (size_t i = 0; i < m_units.size(); ++i) {
        TopoUnit const* u = m_units[i];
        if (!u->isMaster)
            continue;
        for (size_t j = 0; j < u->edges.size(); ++j)
            if (isTouchedEdge(u->edges[j], conti))
                m_touchedEdges.Append(u->edges[j]);
    }
    // Only edges of masters are in the list at this point, so the marking goes one step: a unit
    // that meets nothing but dependents stays unmarked and later counts as a fixed partner.
    for (size_t i = 0; i < m_touchedEdges.size(); ++i) {
        TopoEdge const* e = m_touchedEdges[i];
        for (int k = 0; k < 2; ++k) {
            TopoVertex const* v = e->vertices[k];
            for (size_t j = 0; j < v->edges.size(); ++j) {
                TopoUnit* u = v->edges[j]->unit;
                if (!u->isMaster)
                    u->isDependent = true;
            }
        }
    }
    // This pass sets isDependent but does not clear it, so a unit marked by an earlier run takes
    // part again until something like resetMasters clears the flag.
    for (size_t i = 0; i < m_units.size(); ++i) {
        TopoUnit const* u = m_units[i];
        if (!u->isDependent || u->isMaster)
            continue;
        for (size_t j = 0; j < u->edges.size(); ++j)
            if (isTouchedEdge(u->edges[j], conti))
                m_touchedEdges.Append(u->edges[j]);
    }
}

void QEL_Curve3dTopology::computeVertices()
{
    m_touchedVertices.RemoveAll(true);
    std::unordered_set<TopoVertex const*> seen;
    for (size_t i = 0; i < m_touchedEdges.size(); ++i) {
        for (int k = 0; k < 2; ++k) {
            TopoVertex* v = m_touchedEdges[i]->vertices[k];
            if (seen.insert(v).second)
                m_touchedVertices.Append(v);
        }
    }
    for (size_t i = 0; i < m_touchedVertices.size(); ++i)
        computeVertexPosition(m_touchedVertices[i]);
}

void QEL_Curve3dTopology::computeVertexPosition(TopoVertex* v) const
{
    ListOfQEL_3dPoint all, fixed, joined;
    for (size_t i = 0; i < v->edges.size(); ++i) {
        TopoEdge const* e = v->edges[i];
        const QEL_3dPoint p = endPoint(e, v->ends[i]);
        all.Append(p);
        // Fixed here means not dependent, which covers masters as well as units that take no part
        // in the pass.
        if (!e->unit->isDependent)
            fixed.Append(p);
        if (e->neighbours[v->ends[i]])
            joined.Append(p);
    }
    auto mean = [](ListOfQEL_3dPoint const& points) {
        QEL_3dVector sum(0.0, 0.0, 0.0);
        for (size_t i = 0; i < points.size(); ++i)
            sum += points[i] - QEL_3dPoint(0.0, 0.0, 0.0);
        return QEL_3dPoint(0.0, 0.0, 0.0) + sum * (1.0 / static_cast<double>(points.size()));
    };
    if (all.size() == 0)
        return;
    // A single fixed end dictates the point, so a dependent end at x = 1.02 goes to a master's end
    // at x = 1.00. Two joined masters at those places meet at 1.01. Where a free end lies on a
    // split curve and all are masters, the two joined ends of the split decide and the free end
    // has no say.
    if (fixed.size() == 1)
        v->position = fixed[0];
    else if (joined.size() == 2)
        v->position = mean(joined);
    else if (fixed.size() == 0)
        v->position = mean(all);
    else
        v->position = mean(fixed);
}

void QEL_Curve3dTopology::computeEdgeTargets(TopoEdge* e) const
{
    for (int k = 0; k < 2; ++k) {
        QEL_Curve3dPoint& target = e->targetPoints[k];
        TopoVertex const* v = e->vertices[k];
        const double t = e->interval[static_cast<size_t>(k)];
        // The fixed point is tested first and wins over a junction continuity and over the vertex
        // position. It comes from the stored end point, not from the curve as it is now.
        if (e->fixConti[k] >= 0) {
            target = e->endCurvePoints[k];
            cutDepth(target, e->fixConti[k]);
        } else if (e->conti[k] >= 0) {
            // The derivatives are the curve's own at this end and only the position is replaced,
            // so the end is asked to shift without turning.
            if (e->unit->curve->evalCurvePointAt(t, target, static_cast<size_t>(std::min(e->conti[k], 4)),
                                                 QEL_LIMIT_FROM_BELOW))
                target.Position() = v->position;
            else
                target.reset();
        } else if (v->edges.size() < 2) {
            target.reset();
        } else {
            // Coincident but without a continuity: only the position is prescribed and the
            // direction stays open.
            target = QEL_Curve3dPoint(v->position);
        }
    }
}

void QEL_Curve3dTopology::computeEdges()
{
    // Edges outside this pass must not carry targets of an earlier one.
    for (size_t i = 0; i < m_edges.size(); ++i)
        for (int k = 0; k < 2; ++k)
            m_edges[i]->targetPoints[k].reset();
    for (size_t i = 0; i < m_touchedEdges.size(); ++i)
        computeEdgeTargets(m_touchedEdges[i]);
}

void QEL_Curve3dTopology::computeCurveEndPoints(int conti)
{
    std::unordered_set<TopoEdge const*> touched;
    for (size_t i = 0; i < m_touchedEdges.size(); ++i) {
        TopoEdge* e = m_touchedEdges[i];
        touched.insert(e);
        cutDepth(e->targetPoints[0], conti);
        cutDepth(e->targetPoints[1], conti);
    }
    std::unordered_set<QEL_Curve3dPoint const*> averaged;
    for (size_t i = 0; i < m_touchedEdges.size(); ++i) {
        TopoEdge* e = m_touchedEdges[i];
        // A closed curve of one edge is its own neighbour. Both ends get the same equally weighted
        // target, so the seam closes in position and derivatives.
        if (e->neighbours[1] == e) {
            const QEL_Curve3dPoint mean = getAverageCurvePoint(e->targetPoints[0], e->targetPoints[1], 0.5, 0);
            e->targetPoints[0] = e->targetPoints[1] = mean;
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            TopoEdge* n = e->neighbours[k];
            if (!n)
                continue;
            const int j = e->neighbourEnds[k];
            if (j < 0)
                continue;
            // Each junction once: the second edge of a pair finds its end already averaged.
            if (averaged.count(e->targetPoints + k))
                continue;
            // Such a neighbour belongs to a unit that is neither master nor dependent, or needs no
            // change itself, so computeEdges left its targets unset.
            if (!touched.count(n)) {
                // A neighbour outside the pass gives its own end as it stands.
                computeEdgeTargets(n);
                cutDepth(n->targetPoints[0], conti);
                cutDepth(n->targetPoints[1], conti);
            }
            const bool de = e->unit->isDependent;
            const bool dn = n->unit->isDependent;
            // Two ends of equal standing share the change half and half. If just one is dependent,
            // weight and mode mirror each other, 1.0 with 2 or 0.0 with 1, so the outcome does not
            // hinge on which edge of the pair is visited first.
            const double weight = de == dn ? 0.5 : (de ? 1.0 : 0.0);
            const int mode = de == dn ? 0 : (de ? 2 : 1);
            const QEL_Curve3dPoint mean = getAverageCurvePoint(e->targetPoints[k], n->targetPoints[j], weight, mode);
            e->targetPoints[k] = n->targetPoints[j] = mean;
            averaged.insert(e->targetPoints + k);
            averaged.insert(n->targetPoints + j);
        }
    }
}

void QEL_Curve3dTopology::computeCurves(double blend)
{
    if (m_touchedEdges.size() == 0)
        return;
    QEL_Curve3dAlignOperator op;
    op.setBlendFactor(blend);
    for (size_t i = 0; i < m_units.size(); ++i) {
        TopoUnit* u = m_units[i];
        if ((!u->isMaster && !u->isDependent) || u->edges.size() == 0)
            continue;
        TopoEdge const* first = u->edges[0];
        TopoEdge const* last = u->edges[u->edges.size() - 1];
        // A seam that already has at least the wanted continuity needs no alignment: with
        // seamConti 2 and a target of depth 1 the curve is left alone.
        if (isClosedUnit(u) && first->targetPoints[0].getDerivativeDepth() <= u->seamConti)
            continue;
        QEL_NurbsCurve3d_ptr nurbs(u->curve);
        QEL_PolylineCurve3d_ptr polyline(u->curve);
        if (nurbs.IsNull() && polyline.IsNull())
            continue;
        op.setInputCurve(u->curve);
        // Only the outer ends of the whole curve go to the operator. Targets at split points
        // inside the curve are not passed on; snapToSplitPoints brings the other curves to those
        // points instead.
        op.setInputCurvePoint(QEL_CURVE_START, first->targetPoints[0]);
        op.setInputCurvePoint(QEL_CURVE_END, last->targetPoints[1]);
        op.setContinuity(QEL_CURVE_START, first->targetPoints[0].getDerivativeDepth());
        op.setContinuity(QEL_CURVE_END, last->targetPoints[1].getDerivativeDepth());
        if (!op.run())
            continue;
        const QEL_Curve3d_ptr result = op.getResult();
        if (result.IsNull())
            continue;
        const QEL_Interval before = u->curve->getDomain();
        const QEL_Interval after = result->getDomain();
        // The edge intervals and split parameters refer to the old domain, so a result with any
        // other domain is dropped and the curve keeps its shape.
        if (!(before[0] == after[0] && before[1] == after[1]))
            continue;
        if (nurbs.IsValid()) {
            QEL_NurbsCurve3d_ptr aligned(result);
            // The result is written into the existing object. The pointer stays the same, so
            // whoever shares the curve sees the new shape and removeCurve still finds it by
            // identity.
            if (aligned.IsValid())
                *nurbs = *aligned;
        } else {
            QEL_PolylineCurve3d_ptr aligned(result);
            if (aligned.IsValid())
                *polyline = *aligned;
        }
    }
    // Has to wait until all curves are reshaped, because a split curve may have moved away from
    // the ends that lie on it.
    snapToSplitPoints();
}

void QEL_Curve3dTopology::snapToSplitPoints()
{
    for (size_t i = 0; i < m_touchedVertices.size(); ++i) {
        TopoVertex const* v = m_touchedVertices[i];
        // The entry count stands for "no split found". An entry qualifies if its neighbour is of
        // the same curve, which a split point fulfils and a closed curve's seam as well.
        size_t split = v->edges.size();
        for (size_t j = 0; j < v->edges.size() && split == v->edges.size(); ++j) {
            TopoEdge const* n = v->edges[j]->neighbours[v->ends[j]];
            if (n && n->unit == v->edges[j]->unit)
                split = j;
        }
        if (split == v->edges.size())
            continue;
        const QEL_3dPoint P = endPoint(v->edges[split], v->ends[split]);
        for (size_t j = 0; j < v->edges.size(); ++j) {
            TopoEdge const* x = v->edges[j];
            const int k = v->ends[j];
            TopoEdge const* n = x->neighbours[k];
            auto const& edges = x->unit->edges;
            // Only a curve's own end moves: an end inside the curve is no control-point end.
            const bool curveEnd = k == 0 ? edges[0] == x : edges[edges.size() - 1] == x;
            if (!curveEnd || (n && n->unit == x->unit))
                continue;
            QEL_NurbsCurve3d_ptr nurbs(x->unit->curve);
            QEL_PolylineCurve3d_ptr polyline(x->unit->curve);
            size_t count = 0;
            int degree = 1;
            if (nurbs.IsValid()) {
                // Without clamping the first or last control point is not the curve's end point,
                // so setting it would not bring the end to P.
                if (!nurbs->isClamped(k == 0 ? QEL_CURVE_START : QEL_CURVE_END))
                    continue;
                count = nurbs->getControlPointCount();
                degree = static_cast<int>(nurbs->getDegree());
            } else if (polyline.IsValid()) {
                count = polyline->getVertexCount();
            } else {
                continue;
            }
            if (count == 0)
                continue;
            auto pointAt = [&](size_t index) {
                QEL_3dPoint p = QEL_3dPoint::Unset;
                if (nurbs.IsValid())
                    nurbs->getControlPoint(index, p);
                else
                    polyline->getVertex(index, p);
                return p;
            };
            auto setPoint = [&](size_t index, QEL_3dPoint const& p) {
                if (nurbs.IsValid())
                    nurbs->setControlPoint(index, p);
                else
                    polyline->setVertex(index, p);
            };
            const size_t endIndex = k == 0 ? 0 : count - 1;
            // An end that is not joined has no derivatives to protect, so moving its last control
            // point is enough.
            if (!n) {
                setPoint(endIndex, P);
                continue;
            }
            const int d = std::min(degree, x->targetPoints[k].getDerivativeDepth());
            if (d < 0)
                continue;
            const QEL_3dVector shift = P - (k == 0 ? x->unit->curve->getPointAtStart() : x->unit->curve->getPointAtEnd());
            // The first d derivatives at a clamped end depend on d + 1 control points, so shifting
            // all of these by one vector moves the end and keeps those derivatives. With depth 1
            // two points move and the tangent stays.
            const size_t moved = std::min(count, static_cast<size_t>(d) + 1);
            for (size_t m = 0; m < moved; ++m) {
                const size_t index = k == 0 ? m : count - 1 - m;
                setPoint(index, pointAt(index) + shift);
            }
        }
    }
}
