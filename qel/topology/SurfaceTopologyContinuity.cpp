/*
 * Sets the continuity wanted on glued and free half-edges and measures what is really met. Master
 * flags choose the units that take part, and so have to be set before any measuring. The
 * measurement samples a glued pair, or a free border against its reference surface, and lowers a
 * starting level wherever a sample fails. Depending on the mode the result becomes the setting
 * itself or is stored beside it as keptConti. Neighbourhood rows can also cut and glue half-edges,
 * and pairs left at a negative level can be disconnected again.
 */
#include "qel/topology/SurfaceTopology.h"

#include <algorithm>
#include <functional>

#include "qel/geometry/Deviation.h"
#include "qel/topology/detail/ContinuityLadder.h"
#include "qel/topology/detail/TopologyObject.h"
#include "qel/utils/DistUtils.h"

bool QEL_SurfaceTopology::setTolerances(double g0, double g1, double g2, double g3, double g4)
{
    double* const fields[5] = {&m_gapTolerance, &m_g1Tolerance, &m_g2Tolerance, &m_g3Tolerance, &m_g4Tolerance};
    return qel_detail::storeTolerances(fields, {g0, g1, g2, g3, g4});
}

// Counts upward and stops at the first tolerance that is not positive, so a higher level cannot be
// reached past a disabled one. With G1 and G2 positive, G3 zero and G4 positive the limit is 2.
int QEL_SurfaceTopology::getLevelLimit() const
{
    const double tolerances[4] = {m_g1Tolerance, m_g2Tolerance, m_g3Tolerance, m_g4Tolerance};
    int limit = 0;
    while (limit < 4 && tolerances[limit] > 0.0)
        ++limit;
    return limit;
}

// Only glued half-edges are changed. Their isoConti goes back to -1 so that a value from an
// earlier measurement or row does not outlive the new setting.
void QEL_SurfaceTopology::setConti(int conti)
{
    for (size_t i = 0; i < m_halfEdges.size(); ++i) {
        TopoHalfEdge* h = m_halfEdges[i];
        if (h->twin) {
            h->conti = conti;
            h->isoConti = -1;
        }
    }
}

// The counterpart of setConti for free borders: half-edges with a twin are left alone, and master
// flags play no part.
void QEL_SurfaceTopology::setFixConti(int conti)
{
    for (size_t i = 0; i < m_halfEdges.size(); ++i)
        if (!m_halfEdges[i]->twin)
            m_halfEdges[i]->fixConti = conti;
}

// Like setFixConti, but borders of units that are not masters keep the value they had.
void QEL_SurfaceTopology::updateFixConti(int conti)
{
    for (size_t i = 0; i < m_halfEdges.size(); ++i) {
        TopoHalfEdge* h = m_halfEdges[i];
        if (!h->twin && h->loop && h->loop->unit && h->loop->unit->isMaster)
            h->fixConti = conti;
    }
}

namespace {
// Whether a walk over free half-edges from h meets one on another side before coming back.
template <class HalfEdge>
bool reachesOtherSide(HalfEdge const* h, HalfEdge* HalfEdge::*step)
{
    // The walk gives up at an open end, at a glued half-edge or on returning to h. The step is a
    // pointer to member, so the same loop runs backwards or forwards.
    for (HalfEdge const* e = h->*step; e && e != h && !e->twin; e = e->*step)
        if (e->surfaceSide != h->surfaceSide)
            return true;
    return false;
}
} // namespace

void QEL_SurfaceTopology::stableFixConti(int conti)
{
    for (size_t i = 0; i < m_halfEdges.size(); ++i) {
        TopoHalfEdge* h = m_halfEdges[i];
        if (h->twin || !h->prev || !h->next || h->prev->twin || h->next->twin)
            continue;
        const int side = h->surfaceSide;
        // A border is fixed when it lies on no surface side, when it makes up its side alone, or
        // when free half-edges lead to another side both ways. Take side 0 split into two pieces
        // between sides 3 and 1: with all of them free both pieces are fixed, but with side 1
        // glued the first piece fails the forward walk and the second was skipped above.
        if (side == -1 || (h->prev->surfaceSide != side && h->next->surfaceSide != side) ||
            (reachesOtherSide(h, &TopoHalfEdge::prev) && reachesOtherSide(h, &TopoHalfEdge::next)))
            h->fixConti = conti;
    }
}

// Pairs asking for position only drop to -1 but stay glued. A later disbandStaleNeighborhoods
// would disconnect them.
void QEL_SurfaceTopology::skipPositionConti()
{
    for (size_t i = 0; i < m_halfEdges.size(); ++i) {
        TopoHalfEdge* h = m_halfEdges[i];
        if (h->twin && h->conti == 0) {
            h->conti = -1;
            h->isoConti = -1;
        }
    }
}

// An empty list makes every unit a master. Otherwise flags are only added, so earlier masters
// remain until resetMasters. Entities are matched by object identity, not by equal geometry, and
// null entries are passed over.
void QEL_SurfaceTopology::setMasters(ListOfQEL_Geometry3d_ptr const& entities)
{
    if (entities.size() == 0) {
        setMasters();
        return;
    }
    for (size_t e = 0; e < entities.size(); ++e) {
        QEL_Geometry3d_ptr const& entity = entities[e];
        if (entity.IsNull())
            continue;
        QEL_BaseUnknown const* object = entity.DataPtr();
        const bool isSurface = entity->IsAKindOf("QEL_Surface3d");
        const bool isFace = !isSurface && entity->IsAKindOf("QEL_Face");
        const bool isMulti = !isSurface && !isFace && entity->IsAKindOf("QEL_MultiFace");
        for (size_t u = 0; u < m_units.size(); ++u) {
            TopoUnit* unit = m_units[u];
            if ((isSurface && unit->surface.DataPtr() == object) || (isFace && unit->face.DataPtr() == object) ||
                (isMulti && unit->multiFace.DataPtr() == object)) {
                unit->isMaster = true;
                break;
            }
        }
    }
}

void QEL_SurfaceTopology::setMasters()
{
    for (size_t u = 0; u < m_units.size(); ++u)
        m_units[u]->isMaster = true;
}

// The dependent flags go too, since collectTouchedLoops derives them from the masters and would
// otherwise still pick up units from an earlier choice.
void QEL_SurfaceTopology::resetMasters()
{
    for (size_t u = 0; u < m_units.size(); ++u) {
        m_units[u]->isMaster = false;
        m_units[u]->isDependent = false;
    }
}
void QEL_SurfaceTopology::updateAutoConti()
{
    computeConti(false);
}

void QEL_SurfaceTopology::evaluateAutoConti()
{
    // Done first so that pairs computeConti passes over, such as those without a loop or unit, end
    // at -1 instead of keeping an old level.
    setConti(-1);
    setMasters();
    updateAutoConti();
}

namespace {
constexpr size_t SAMPLES = 200;

// The parameter lines crossing a surface side.
QEL_ParamDirection crossDirection(int side)
{
    // A side of -1 also yields U, but then iso starts at -1 and the direction is not used.
    return side == 0 || side == 2 ? QEL_PARAM_V : QEL_PARAM_U;
}

// Each pair is measured once, from its half that comes first in address order.
template <class T>
bool precedes(T const* a, T const* b)
{
    // std::less orders unrelated pointers consistently, which the built-in comparison does not
    // guarantee.
    return std::less<T const*>()(a, b);
}
} // namespace

// Tolerances are laid out by level, with position at index 0. Callers pass fromG1 as true when
// they have already checked the position gap themselves.
int QEL_SurfaceTopology::ladder(QEL_Surface3dPoint const& p, QEL_Surface3dPoint const& q, QEL_3dVector const& tangent,
                                int level, bool fromG1) const
{
    const double tolerances[5] = {m_gapTolerance, m_g1Tolerance, m_g2Tolerance, m_g3Tolerance, m_g4Tolerance};
    return qel_detail::continuityLadder(p, q, level, tolerances, fromG1, tangent);
}

int QEL_SurfaceTopology::ladder(QEL_Curve3dPoint const& p, QEL_Curve3dPoint const& q, int level) const
{
    const double tolerances[5] = {m_gapTolerance, m_g1Tolerance, m_g2Tolerance, m_g3Tolerance, m_g4Tolerance};
    return qel_detail::continuityLadder(p, q, level, tolerances, false);
}

// With keep set, tests how much of the requested continuity already holds and writes keptConti;
// without it, finds the best level within the limit and writes conti and isoConti. Only pairs with
// a master on at least one side are measured.
void QEL_SurfaceTopology::computeConti(bool keep)
{
    const int limit = getLevelLimit();
    for (size_t i = 0; i < m_halfEdges.size(); ++i) {
        TopoHalfEdge* h = m_halfEdges[i];
        TopoHalfEdge* w = h->twin;
        if (!w || !precedes(h, w) || !h->loop || !w->loop || !h->loop->unit || !w->loop->unit ||
            !(h->loop->unit->isMaster || w->loop->unit->isMaster))
            continue;
        // The level starts at its ceiling, and the result of each sample is the ceiling for the
        // next. If a sample brings it from 3 to 1, the samples after it are evaluated to order 1
        // only.
        int level = keep ? h->conti : limit;
        int iso = h->surfaceSide != -1 && w->surfaceSide != -1 ? limit : -1;
        QEL_Surface3d_ptr hs = getUnitSurface(h->loop->unit);
        QEL_Surface3d_ptr ws = getUnitSurface(w->loop->unit);
        QEL_Curve2d_ptr hc = h->trim.IsNull() ? QEL_Curve2d_ptr() : h->trim->getTrimCurve(true);
        QEL_Curve2d_ptr wc = w->trim.IsNull() ? QEL_Curve2d_ptr() : w->trim->getTrimCurve(true);
        if (level >= 0) {
            // Both strips are rebuilt before the checks because the twin's strip serves below as
            // the 3D curve for the closest point search.
            buildEdgeStrip(h);
            buildEdgeStrip(w);
            if (hs.IsNull() || ws.IsNull() || hc.IsNull() || wc.IsNull() || w->strip.IsNull()) {
                level = -1;
                iso = -1;
            }
        }
        // Twins that start at different vertices run against each other. A closed half-edge has
        // one vertex for both ends, so that comparison tells nothing and isTwinReversed decides.
        const bool reversed = isClosedHalfEdge(h) ? isTwinReversed(h, w) : h->vertex != w->vertex;
        const QEL_ParamDirection d1 = crossDirection(h->surfaceSide), d2 = crossDirection(w->surfaceSide);
        QEL_Curve3d_ptr twinCurve(w->strip);
        for (size_t k = 0; k < SAMPLES && level >= 0; ++k) {
            // Dividing by SAMPLES - 1 includes both ends: k = 0 gives 0 and k = 199 gives 1.
            const double s = static_cast<double>(k) / static_cast<double>(SAMPLES - 1);
            const double t = h->interval.getValueAtBarycentricCoordinate(s);
            const QEL_2dPoint uv = hc->getPointAt(t);
            QEL_Surface3dPoint p, q;
            hs->evalSurfacePointAt(uv[0], uv[1], p, static_cast<size_t>(level));
            // The twin's interval may run downward, so the search range is rebuilt from its
            // minimum and maximum. The start value still follows the interval's own direction: for
            // reversed twins, s = 0.25 starts the search at 0.75.
            QEL_Interval range(w->interval.getMin(), w->interval.getMax());
            double foot = QEL_UNSET;
            QEL_3dPoint footPoint;
            QEL_DistUtils::closestPoint(p.Position(), twinCurve,
                                        w->interval.getValueAtBarycentricCoordinate(reversed ? 1.0 - s : s), range,
                                        footPoint, &foot, nullptr, nullptr);
            // A foot still at the sentinel means no closest point was delivered, and one such
            // sample is enough to give the whole pair -1.
            if (foot == QEL_UNSET) {
                level = -1;
                iso = -1;
                break;
            }
            const QEL_2dPoint uv2 = wc->getPointAt(foot);
            ws->evalSurfacePointAt(uv2[0], uv2[1], q, static_cast<size_t>(level));
            // Position is checked here, even at the end samples, so the ladder below can start
            // from G1.
            if (!qel_detail::withinTolerance(QEL_Deviation::G0(p, q), m_gapTolerance)) {
                level = -1;
                iso = -1;
                break;
            }
            // A corner point may be singular; the end samples then say nothing above position.
            if ((k == 0 || k == SAMPLES - 1) && level > 0 && !(p.isRegular() && q.isRegular()))
                continue;
            // The surface level caps iso, and only then are the curves crossing the edge compared.
            // With level 2 and iso 3, iso becomes 2 and the curve test can lower it further.
            level = ladder(p, q, p.getTangent(hc->getVelocityAt(t)), level, true);
            iso = std::min(iso, level);
            if (iso > 0)
                iso = ladder(p.getCurvePoint(d1), q.getCurvePoint(d2), iso);
        }
        // Both halves get the same values. In keep mode conti and isoConti stay untouched, so
        // measuring does not overwrite what was asked for.
        if (keep) {
            h->keptConti = level;
            w->keptConti = level;
        } else {
            h->conti = w->conti = level;
            h->isoConti = w->isoConti = iso;
        }
    }
    if (!keep)
        return;
    for (size_t i = 0; i < m_halfEdges.size(); ++i) {
        TopoHalfEdge* h = m_halfEdges[i];
        if (h->twin || !h->loop || !h->loop->unit || !h->loop->unit->isMaster)
            continue;
        // A free border has no twin, so it is compared with the unit's reference surface at the
        // same surface parameters, and no closest point is needed. A negative fixConti skips the
        // sampling and is stored as it is.
        int level = h->fixConti;
        QEL_Surface3d_ptr surface = getUnitSurface(h->loop->unit);
        QEL_Surface3d_ptr const& reference = h->loop->unit->referenceSurface;
        QEL_Curve2d_ptr curve = h->trim.IsNull() ? QEL_Curve2d_ptr() : h->trim->getTrimCurve(true);
        if (level >= 0 && (surface.IsNull() || reference.IsNull() || curve.IsNull()))
            level = -1;
        // A surface equal to its reference within 1e-12 keeps the full fixConti without sampling.
        if (level >= 0 && !surface->isEqual(*reference, 1e-12)) {
            for (size_t k = 0; k < SAMPLES && level >= 0; ++k) {
                const double t =
                    h->interval.getValueAtBarycentricCoordinate(static_cast<double>(k) / (SAMPLES - 1.0));
                const QEL_2dPoint uv = curve->getPointAt(t);
                QEL_Surface3dPoint p, q;
                surface->evalSurfacePointAt(uv[0], uv[1], p, static_cast<size_t>(level));
                reference->evalSurfacePointAt(uv[0], uv[1], q, static_cast<size_t>(level));
                level = ladder(p, q, p.getTangent(curve->getVelocityAt(t)), level, false);
            }
        }
        h->keptConti = level;
    }
}

namespace {
// The half-edge of one side of a neighbourhood row and the part of it the row names.
struct RowSide {
    QEL_SurfaceTopology::TopoHalfEdge* halfEdge = nullptr;
    QEL_Interval range;
};

// The trim must be the same object, since equal parameters on another trim mean another place.
template <class HalfEdge>
bool holdsRange(HalfEdge const* h, QEL_FaceTrim const* trim, QEL_Interval const& range)
{
    return h->trim.DataPtr() == trim && h->interval.contains(range[0]) && h->interval.contains(range[1]);
}

// Cuts the chosen half-edge at the row's limits, keeping the part between them.
template <class Split, class HalfEdge>
HalfEdge* cutToRange(HalfEdge* h, QEL_Interval const& range, Split&& split)
{
    // Takes a half-edge over 0 to 1 and a range of 0.2 to 0.6: the first cut moves h on to the
    // piece from 0.2 to 1, and the second leaves it at 0.2 to 0.6, because the piece after it does
    // not contain 0.2.
    for (size_t end = 0; end < 2; ++end) {
        if (!h->interval.contains(range[end], true) || !split(h, range[end]))
            continue;
        if (h->next->interval.contains(range[1 - end]))
            h = h->next;
    }
    return h;
}
} // namespace

// Each row names two sides to be joined. Both are looked up before anything is changed, and a row
// with a side that cannot be found is skipped while later rows still run.
void QEL_SurfaceTopology::setNeighborhoodInfo(QEL_SurfaceTopologyNeighborhoodInfo const& info)
{
    const size_t rows = info.size();
    for (size_t r = 0; r < rows; ++r) {
        if (r >= info.isoConti.size())
            break;
        RowSide found[2];
        for (size_t k = 0; k < 2; ++k) {
            // Leaving the loop here keeps this side's half-edge null, which makes the check after
            // the lookup drop the row.
            if (r >= info.unit[k].size() || r >= info.face[k].size() || r >= info.loop[k].size() ||
                r >= info.edge[k].size() || r >= info.interval[k].size() || info.unit[k][r] >= m_units.size())
                break;
            TopoUnit* unit = m_units[info.unit[k][r]];
            const size_t faceIndex = info.face[k][r], loopIndex = info.loop[k][r], edge = info.edge[k][r];
            QEL_Interval const& interval = info.interval[k][r];
            const bool useInterval = interval.isValid();
            if (!unit->surface.IsNull()) {
                // For a plain surface the edge index is the surface side, 0 to 3, and only the
                // first loop is searched.
                if (edge > 3 || unit->loops.size() == 0)
                    continue;
                QEL_Interval b(0.0, 1.0);
                if (useInterval) {
                    // The lowest bit picks the parameter direction: sides 0 and 2 use the first,
                    // sides 1 and 3 the second.
                    b = unit->surface->getDomain(static_cast<QEL_ParamDirection>(edge & 1))
                            .getBarycentricCoordinatesOf(interval);
                    // Sides 2 and 3 run against the surface parameter, so the fractions are
                    // mirrored: 0.2 to 0.5 becomes 0.8 to 0.5.
                    if (edge >= 2)
                        b = QEL_Interval(1.0 - b[0], 1.0 - b[1]);
                }
                auto const& edges = unit->loops[0]->halfEdges;
                for (size_t i = 0; i < edges.size() && !found[k].halfEdge; ++i) {
                    if (edges[i]->surfaceSide != static_cast<int>(edge) || edges[i]->trim.IsNull())
                        continue;
                    const QEL_Interval range = edges[i]->trim->getDomain().getValuesAtBarycentricCoordinates(b);
                    // Earlier rows may have cut this side into several half-edges that share one
                    // trim, so the pieces from here on are tried until one holds the whole range.
                    for (size_t j = i; j < edges.size() && !found[k].halfEdge; ++j)
                        if (holdsRange(edges[j], edges[i]->trim.DataPtr(), range))
                            found[k] = RowSide{edges[j], range};
                }
                continue;
            }
            QEL_FaceLoop_ptr faceLoop;
            if (!unit->face.IsNull())
                faceLoop = unit->face->getLoop(loopIndex);
            else if (!unit->multiFace.IsNull())
                faceLoop = unit->multiFace->getLoop(faceIndex, loopIndex);
            if (faceLoop.IsNull() || edge >= faceLoop->getTrimCount())
                continue;
            QEL_FaceTrim_ptr trim = faceLoop->getFaceTrim(edge);
            const QEL_Interval range = useInterval ? interval : trim->getTrimDomain();
            // Loops are found by their face loop: invalid face loops made none.
            for (size_t l = 0; l < unit->loops.size() && !found[k].halfEdge; ++l) {
                if (unit->loops[l]->faceLoop.DataPtr() != faceLoop.DataPtr())
                    continue;
                auto const& edges = unit->loops[l]->halfEdges;
                for (size_t j = 0; j < edges.size() && !found[k].halfEdge; ++j)
                    if (holdsRange(edges[j], trim.DataPtr(), range))
                        found[k] = RowSide{edges[j], range};
            }
        }
        if (!found[0].halfEdge || !found[1].halfEdge)
            continue;
        TopoHalfEdge* a = found[0].halfEdge;
        TopoHalfEdge* b = found[1].halfEdge;
        // A pair already glued to each other takes the row's values; one glued elsewhere is
        // refused before anything is cut.
        if (a->twin != b) {
            if (a->twin || b->twin || a == b)
                continue;
            auto split = [this](TopoHalfEdge* h, double t) { return splitHalfEdge(h, t); };
            a = cutToRange(a, found[0].range, split);
            b = cutToRange(b, found[1].range, split);
            if (!glueHalfEdges(a, b))
                continue;
        }
        // A glued pair is governed by conti. computeEdgeFrames looks at fixConti first, so a value
        // left from the time as a free border would send the pair down the wrong branch.
        a->fixConti = b->fixConti = -1;
        a->conti = b->conti = info.conti[r];
        a->isoConti = b->isoConti = info.isoConti[r];
    }
}

void QEL_SurfaceTopology::disbandStaleNeighborhoods()
{
    // Collected first: disconnecting joins and destroys free pieces, which shifts the list. A
    // glued half-edge is never such a piece, so the collected ones live until their turn.
    ListOfTopoHalfEdgePtr stale;
    for (size_t i = 0; i < m_halfEdges.size(); ++i) {
        TopoHalfEdge* h = m_halfEdges[i];
        // The address order picks one half of each pair, so a pair is not listed twice.
        if (h->twin && h->conti < 0 && precedes(h, h->twin))
            stale.Append(h);
    }
    for (size_t i = 0; i < stale.size(); ++i)
        disconnectHalfEdge(stale[i]);
}
