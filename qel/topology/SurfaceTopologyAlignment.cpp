/*
 * Reshapes the surfaces of a topology's units so that their borders meet the strips gathered in
 * the touched loops. One surface operator and one face operator are set up once and handed from
 * unit to unit. Within a unit the usable groups are sorted by surface side, each side is reduced
 * to one strip, and the side aligner runs first. Deficits that no side strip can carry go to the
 * face aligner afterwards. Results are written into the existing surface object, so the loops'
 * strips, curves, flags and sides must be filled before this runs.
 */
#include "qel/topology/SurfaceTopology.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/foundation/detail/CloneOf.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/FaceAlignOperator.h"
#include "qel/operators/SurfaceAlignOperator.h"
#include "qel/surfacecurves/CompositeStrip.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"

namespace {
// Tolerance for treating two distinct surface objects as the same surface.
constexpr double SAME_SURFACE = 1e-12;
constexpr double JOIN_GAP = 0.001;
// How far a side strip may be extended, as a share of its length at either end.
constexpr double EXTENSION_SHARE = 0.2;

// One stretch of border to meet, gathered from the parallel arrays of a loop so that it can be
// sorted and passed on as a unit.
struct Group {
    QEL_Strip_ptr strip;
    QEL_Curve2d_ptr curve;
    bool adopt = false;
    bool keep = false;
    // Only a deficit sets an operator to work; groups without one merely join in as constraints.
    bool deficit = false;
    // 0 to 3 for a natural side of the surface; with any other value the group can be served by
    // the face aligner only.
    int side = -1;
    bool own = false;
    bool reference = false;
};

// The groups of one surface side folded together: adopt and keep hold only if all groups agree,
// deficit as soon as one group has it.
struct SideWork {
    std::vector<size_t> groups;
    bool adopt = true;
    bool keep = true;
    bool deficit = false;
    // Starting at 4 also caps the depth of a joined strip, while maxDepth starts at -1 so that the
    // first group replaces it.
    int minDepth = 4;
    int maxDepth = -1;
    // Counts of groups on the unit's own and on its reference surface; a side is held only when
    // one of them equals the number of its groups.
    size_t own = 0;
    size_t reference = 0;
    bool held = false;
    QEL_Strip_ptr strip;
};

// Strips of another kind than QEL_SurfaceCurveStrip count as not lying on the surface. The pointer
// comparison comes first and spares the geometric one.
bool liesOn(QEL_Strip_ptr const& strip, QEL_Surface3d_ptr const& surface)
{
    if (surface.IsNull() || !strip->IsAKindOf("QEL_SurfaceCurveStrip"))
        return false;
    QEL_Surface3d_ptr s = static_cast<QEL_SurfaceCurveStrip const*>(strip.DataPtr())->getSurface();
    return !s.IsNull() && (s.DataPtr() == surface.DataPtr() || s->isEqual(*surface, SAME_SURFACE));
}

// Even sides run along U and odd ones along V; the same parity serves as the coordinate index into
// trim curve points.
QEL_ParamDirection alongSide(int side)
{
    return (side & 1) == 0 ? QEL_PARAM_U : QEL_PARAM_V;
}

// Taken from the end points alone, so the interval is decreasing when the curve runs against the
// parameter.
QEL_Interval rangeAlong(QEL_Curve2d_ptr const& curve, int c)
{
    if (curve.IsNull())
        return QEL_Interval();
    return QEL_Interval(curve->getPointAtStart()[c], curve->getPointAtEnd()[c]);
}

using qel_detail::cloneOf;

double smoothFor(size_t degree)
{
    return degree <= 5 ? 0.0 : 0.01;
}

// The barycentric coordinate snapped onto an end it is within 1e-12 of.
double valueAt(QEL_Interval const& d, double x)
{
    // The snap makes an end that matches up to rounding exactly equal, so that fillFromOwnBorder
    // sees no tiny gap there: x = 1e-13 yields d[0] itself.
    if (std::fabs(x) <= 1e-12)
        return d[0];
    if (std::fabs(x - 1.0) <= 1e-12)
        return d[1];
    return d.getValueAtBarycentricCoordinate(x);
}
} // namespace

// Does nothing unless loops were touched. The operators are reused for all units, so what
// alignUnit sets per side must be set again for each unit.
void QEL_SurfaceTopology::computeFaceEntities(double blend)
{
    // A blend that is no number would spoil every reshaped surface.
    if (m_touchedLoops.size() == 0 || !std::isfinite(blend))
        return;
    QEL_SurfaceAlignOperator surfaceAlign;
    QEL_FaceAlignOperator faceAlign;
    surfaceAlign.setBlendFactor(blend);
    surfaceAlign.setAdaptDegree(QEL_PARAM_U, false);
    surfaceAlign.setAdaptDegree(QEL_PARAM_V, false);
    for (int s = 0; s < 4; ++s)
        surfaceAlign.setFormulaDepth(QEL_SurfaceSide(s), -1);
    for (size_t u = 0; u < m_units.size(); ++u)
        if (m_units[u]->isMaster || m_units[u]->isDependent)
            alignUnit(m_units[u], surfaceAlign, faceAlign);
}

namespace {
// Fills the side strip's short ends with pieces of the unit's own border, bent onto the strip.
QEL_Strip_ptr fillFromOwnBorder(QEL_Strip_ptr const& strip, QEL_SurfaceSide side,
                                       QEL_Surface3d_ptr const& surface, QEL_Interval const& full,
                                       QEL_Interval const& covered, bool decreasing, double const e[2], int depth)
{
    // The chain starts with the given strip alone; if no filler gets added, that strip is handed
    // back without the wrapper.
    QEL_CompositeStrip_ptr chain;
    chain.Create(new QEL_CompositeStrip(strip));
    // Read once from the input strip, so the gap at the second end does not depend on what was
    // appended at the first.
    const QEL_Interval d = strip->getDomain();
    const size_t dd = static_cast<size_t>(depth);
    for (int end = 0; end < 2; ++end) {
        const bool atStart = end == 0;
        if (atStart ? !(d[0] > e[0]) : !(e[1] > d[1]))
            continue;
        // With d = [0, 1] and e = [-0.5, 1.25] the gaps are [-0.5, 0] and [1, 1.25].
        const QEL_Interval gap = atStart ? QEL_Interval(e[0], d[0]) : QEL_Interval(d[1], e[1]);
        // The surface range between the side's end and the covered part, in the strip's direction.
        QEL_Interval range;
        // For full = [0, 10] and covered = [2, 10] an increasing strip needs [0, 2] at its start.
        // A decreasing strip with covered = [0, 8] starts at 8 and needs [10, 8].
        if (atStart)
            range = decreasing ? QEL_Interval(full[1], covered[1]) : QEL_Interval(full[0], covered[0]);
        else
            range = decreasing ? QEL_Interval(covered[0], full[0]) : QEL_Interval(covered[1], full[1]);
        QEL_CurveSetStrip_ptr filler;
        filler.Create(new QEL_CurveSetStrip(side, surface, range));
        if (!filler->isValid())
            continue;
        filler->setCrossDerivativeDepth(depth);
        filler->setDomain(gap);
        // The filler's domain was set to the gap, so strip and filler share this parameter and can
        // be compared at it.
        const double at = atStart ? d[0] : d[1];
        QEL_Surface3dPoint joint;
        if (!chain->evalSurfacePointAt(at, joint, dd, QEL_LIMIT_FROM_BELOW))
            continue;
        // At depth 0 only positions have to agree and no cross derivatives need mapping.
        if (depth > 0) {
            QEL_Surface3dPoint own;
            if (filler->evalSurfacePointAt(at, own, dd, QEL_LIMIT_FROM_BELOW)) {
                // The map from the filler's behaviour across the border to that of the strip; a
                // map that is not regular is left out.
                const QEL_Curve1dPoint g =
                    own.getCurvePoint(QEL_PARAM_U).getImage(joint.getCurvePoint(QEL_PARAM_U));
                if (g.isRegular())
                    filler->applyTrafoAcross(g);
            }
        }
        // A filler at the start touches the strip with its end, hence index 1 for the joint; the
        // outer end is passed reset.
        QEL_Surface3dPoint ends[2];
        ends[atStart ? 1 : 0] = joint;
        ends[atStart ? 0 : 1].reset();
        filler->align(ends);
        chain->append(QEL_Strip_ptr(filler), true, atStart, JOIN_GAP);
    }
    return chain->getSegmentCount() == 1 ? chain->getSegment(0) : QEL_Strip_ptr(chain);
}

// The strip of a face's side from its groups, stretched over the whole side; inner is raised for
// what the side strip cannot carry.
void buildSideStrip(std::vector<Group> const& groups, std::vector<size_t> order, QEL_SurfaceSide side,
                    QEL_Surface3d_ptr const& surface, int minDepth, bool allAdopt, bool anyDeficit,
                    QEL_Strip_ptr& strip, bool& inner)
{
    // Index of the surface parameter that runs along the side.
    const int c = side & 1;
    QEL_Interval covered;
    size_t count = order.size();
    // A single group's strip is still the loop's own object here, so it has to be cloned before it
    // is changed.
    if (count == 1) {
        strip = groups[order[0]].strip;
        covered = rangeAlong(groups[order[0]].curve, c);
    } else {
        // Groups are sorted by where the middle of their curve lies along the side.
        QEL_ListOfDouble keys;
        size_t backward = 0;
        for (size_t k : order) {
            QEL_Curve2d_ptr const& curve = groups[k].curve;
            const double middle = curve.IsNull() ? 0.0 : curve->getDomain().getValueAtBarycentricCoordinate(0.5);
            keys.Append(curve.IsNull() ? 0.0 : curve->getPointAt(middle)[c]);
            backward += rangeAlong(curve, c).isDecreasing();
        }
        // The majority sets the direction: 2 of 3 backward gives 4 > 3 and a descending side,
        // while 1 of 2 gives 2 > 2 and stays ascending.
        const bool down = 2 * backward > count;
        QEL_ListOfSizeType perm;
        const bool sorted = down ? sortDescending(keys, perm) : sortAscending(keys, perm);
        // If sorting fails the groups keep the order in which they were collected.
        if (sorted && perm.size() == count) {
            std::vector<size_t> reordered(count);
            for (size_t k = 0; k < count; ++k)
                reordered[k] = order[perm[k]];
            order = reordered;
        }
        ListOfQEL_Strip_ptr list;
        QEL_Interval first, last;
        const size_t dd = static_cast<size_t>(minDepth);
        for (size_t k = 0; k < count; ++k) {
            Group const& g = groups[order[k]];
            // The joined strip carries only the smallest depth, so a deeper group with a deficit
            // needs the face aligner as well.
            if (g.strip->getCrossDerivativeDepth() > minDepth)
                inner = inner || g.deficit;
            // Reverting must not turn the strip stored in the loop.
            QEL_Strip_ptr clone = cloneOf(g.strip);
            QEL_Interval range = rangeAlong(g.curve, c);
            if (range.isDecreasing() != down) {
                clone->revert();
                range = QEL_Interval(range[1], range[0]);
            }
            // Neighbouring groups are bridged by a piece of the surface's own side, tied to the
            // end of one and the start of the next: [0, 3] and [5, 9] get a filler over [3, 5].
            if (k > 0) {
                QEL_Strip_ptr const& prev = list[list.size() - 1];
                QEL_Surface3dPoint ends[2];
                prev->evalSurfacePointAt(prev->getDomain()[1], ends[0], dd, QEL_LIMIT_FROM_BELOW);
                clone->evalSurfacePointAt(clone->getDomain()[0], ends[1], dd, QEL_LIMIT_FROM_BELOW);
                QEL_Strip_ptr filler;
                filler.Create(new QEL_CurveSetStrip(side, surface, QEL_Interval(last[1], range[0]), ends));
                filler->setCrossDerivativeDepth(minDepth);
                list.Append(filler);
            } else {
                first = range;
            }
            list.Append(clone);
            last = range;
        }
        QEL_CompositeStrip_ptr chain;
        chain.Create(new QEL_CompositeStrip(list, true, JOIN_GAP));
        strip = chain;
        // Decreasing when the side was built in descending order.
        covered = QEL_Interval(first[0], last[1]);
    }
    if (strip.IsNull() || !covered.isValid())
        return;

    // Stretching over the whole side.
    const QEL_Interval full = surface->getDomain(alongSide(side));
    // Kept before the limits are put in ascending order, because the strip's own direction still
    // decides which end is which.
    const bool decreasing = covered.isDecreasing();
    covered = QEL_Interval(covered.getMin(), covered.getMax());
    if (full.isEqual(covered, 1e-12))
        return;
    const QEL_Interval d = strip->getDomain();
    // With full = [0, 10], covered = [2, 7] and d = [0, 1] these are -0.4 and 1.6. An increasing
    // strip must then span e = [-0.4, 1.6], a decreasing one, which starts at 7, e = [-0.6, 1.4].
    const double b0 = covered.getBarycentricCoordinateOf(full[0]), b1 = covered.getBarycentricCoordinateOf(full[1]);
    double e[2];
    if (!decreasing) {
        e[0] = valueAt(d, b0);
        e[1] = valueAt(d, b1);
    } else {
        e[1] = valueAt(d, 1.0 - b0);
        e[0] = valueAt(d, 1.0 - b1);
    }
    // Covering [1, 10] of [0, 10] asks for about 0.11 at one end and is extended; covering [2, 7]
    // asks for 0.4 and is not.
    const double x0 = d.getBarycentricCoordinateOf(e[0]), x1 = d.getBarycentricCoordinateOf(e[1]);
    if (x0 >= -EXTENSION_SHARE && x1 <= 1.0 + EXTENSION_SHARE) {
        if (count == 1)
            strip = cloneOf(strip);
        if (!strip->extend(QEL_Interval(e[0], e[1]))) {
            // A side without a strip stays free in the surface aligner, so its deficit is passed
            // on to the face aligner.
            strip = QEL_Strip_ptr();
            inner = inner || anyDeficit;
        }
    } else if (!allAdopt) {
        // Too much to extend, and the groups do not all adopt, so no strip is made for this side.
        strip = QEL_Strip_ptr();
        inner = inner || anyDeficit;
    } else if (!anyDeficit) {
        // Nothing is lacking here, so the surface's own complete border stands in as the side's
        // strip.
        strip.Create(new QEL_CurveSetStrip(side, surface));
        strip->setCrossDerivativeDepth(minDepth);
    } else {
        strip = fillFromOwnBorder(strip, side, surface, full, covered, decreasing, e, minDepth);
    }
}


// Writes the result into the existing object rather than swapping the pointer, so other holders of
// the surface get the new shape. Does nothing unless both surfaces are NURBS surfaces.
void takeAlignedSurface(QEL_Surface3d_ptr const& surface, QEL_Surface3d_ptr const& result)
{
    if (result.IsNull() || !surface->IsAKindOf("QEL_NurbsSurface3d") || !result->IsAKindOf("QEL_NurbsSurface3d"))
        return;
    auto* target = static_cast<QEL_NurbsSurface3d*>(surface.DataPtr());
    QEL_NurbsSurface3d shaped(*static_cast<QEL_NurbsSurface3d const*>(result.DataPtr()));
    // The assignment below replaces the whole object, so the target's own settings are first
    // carried over to the copy.
    shaped.setParameterSnapTolerances(target->getParameterSnapTolerances());
    shaped.enableOutsideEvaluation(QEL_PARAM_U, target->isOutsideEvaluable(QEL_PARAM_U));
    shaped.enableOutsideEvaluation(QEL_PARAM_V, target->isOutsideEvaluable(QEL_PARAM_V));
    // Another domain would leave the trims off their curves.
    if (!(target->getDomain() == shaped.getDomain()))
        return;
    *target = shaped;
}
} // namespace

// Gathers the groups, reduces them to sides, then runs up to two operators. The surface stays as
// it is when there is no group, when all strips lie on it already, or when no deficit is found.
void QEL_SurfaceTopology::alignUnit(TopoUnit* unit, QEL_SurfaceAlignOperator& surfaceAlign,
                                    QEL_FaceAlignOperator& faceAlign)
{
    QEL_Surface3d_ptr surface = getUnitSurface(unit);
    if (surface.IsNull())
        return;
    std::vector<Group> groups;
    bool allOwn = true;
    for (size_t l = 0; l < unit->loops.size(); ++l) {
        TopoLoop* loop = unit->loops[l];
        if (!m_touchedLoops.contains(loop, false))
            continue;
        // The arrays are read in parallel, so the shortest one bounds the loop.
        const size_t n = std::min({loop->alignStrips.size(), loop->alignCurves.size(), loop->adaptFlags.size(),
                                   loop->measuredFlags.size(), loop->deficitFlags.size(), loop->sides.size()});
        for (size_t k = 0; k < n; ++k) {
            // A group whose joining failed has nothing to meet.
            if (loop->alignStrips[k].IsNull() || !loop->alignStrips[k]->isValid() || loop->alignCurves[k].IsNull())
                continue;
            Group g;
            g.strip = loop->alignStrips[k];
            g.curve = loop->alignCurves[k];
            g.adopt = loop->adaptFlags[k];
            g.keep = loop->measuredFlags[k];
            g.deficit = loop->deficitFlags[k];
            g.side = loop->sides[k];
            g.own = liesOn(g.strip, surface);
            // Own goes before reference, so a strip that lies on both surfaces is counted once.
            g.reference = !g.own && liesOn(g.strip, unit->referenceSurface);
            allOwn = allOwn && g.own;
            groups.push_back(g);
        }
    }
    if (groups.empty() || allOwn)
        return;

    SideWork sides[4];
    // Collects deficits the side strips cannot carry; it alone calls for the face aligner.
    bool inner = false;
    for (size_t k = 0; k < groups.size(); ++k) {
        Group const& g = groups[k];
        if (g.side < 0 || g.side > 3) {
            inner = inner || g.deficit;
            continue;
        }
        SideWork& w = sides[g.side];
        w.groups.push_back(k);
        w.adopt = w.adopt && g.adopt;
        w.keep = w.keep && g.keep;
        w.deficit = w.deficit || g.deficit;
        w.minDepth = std::min(w.minDepth, g.strip->getCrossDerivativeDepth());
        w.maxDepth = std::max(w.maxDepth, g.strip->getCrossDerivativeDepth());
        w.own += g.own;
        w.reference += g.reference;
    }

    // A unit that is a bare surface takes the first group's strip of a side unstretched and never
    // reaches the face aligner.
    const bool plain = !unit->surface.IsNull();
    for (int s = 0; s < 4; ++s) {
        SideWork& w = sides[s];
        if (w.groups.empty())
            continue;
        const QEL_SurfaceSide side = QEL_SurfaceSide(s);
        if (w.own == w.groups.size()) {
            // Held without a strip: the side already lies on this surface and should stay where it
            // is.
            w.held = true;
        } else if (w.reference == w.groups.size()) {
            w.held = true;
            // The complete border of the reference surface is used instead of the separate groups.
            QEL_SurfaceCurve_ptr border;
            border.Create(new QEL_CurveOnSurface3d(side, unit->referenceSurface));
            w.strip.Create(new QEL_SurfaceCurveStrip(border));
            w.strip->setCrossDerivativeDepth(w.maxDepth);
        } else if (plain) {
            w.strip = groups[w.groups[0]].strip;
        } else {
            buildSideStrip(groups, w.groups, side, surface, w.minDepth, w.adopt, w.deficit, w.strip, inner);
        }
    }

    bool used = false;
    for (int s = 0; s < 4; ++s)
        used = used || ((sides[s].held || !sides[s].strip.IsNull()) && sides[s].deficit);
    // These stay 0 for a surface that is not NURBS, which leads to smooth factors of 0.
    size_t du = 0, dv = 0;
    if (surface->IsAKindOf("QEL_NurbsSurface3d")) {
        auto const* nurbs = static_cast<QEL_NurbsSurface3d const*>(surface.DataPtr());
        du = nurbs->getDegree(QEL_PARAM_U);
        dv = nurbs->getDegree(QEL_PARAM_V);
    }

    if (used) {
        surfaceAlign.setInputSurface(surface);
        for (int s = 0; s < 4; ++s) {
            SideWork const& w = sides[s];
            const QEL_SurfaceSide side = QEL_SurfaceSide(s);
            // Set for all four sides, even when empty, so that no strip of the preceding unit
            // remains in the shared operator.
            surfaceAlign.setInputStrip(side, w.strip);
            if (!w.held && w.strip.IsNull()) {
                surfaceAlign.setContinuity(side, -1);
                continue;
            }
            // A held side asks for the highest depth among its groups, any other side for what its
            // strip offers.
            surfaceAlign.setContinuity(side, w.held ? w.maxDepth : w.strip->getCrossDerivativeDepth());
            surfaceAlign.setParameterAdoption(side, w.held || w.adopt);
            surfaceAlign.setPositionAlignment(side, !w.keep);
            surfaceAlign.setCorrelationType(side, QEL_ApproxUtils::DiscretisationMethod(0), QEL_UNSET);
            const size_t along = (s & 1) == 0 ? du : dv;
            surfaceAlign.setSmoothFactor(side, w.held ? 0.0 : sideSmoothFactor(w.strip, along));
        }
        // The probe sees the operator fully set up but not yet run.
        if (m_alignProbe)
            m_alignProbe(unit, &surfaceAlign, nullptr);
        if (surfaceAlign.run())
            takeAlignedSurface(surface, surfaceAlign.getResult());
    }

    // Comes after the side aligner, so the surface may already carry that result.
    if (inner && !plain && (!unit->face.IsNull() || !unit->multiFace.IsNull())) {
        if (!unit->face.IsNull())
            faceAlign.setInputFace(unit->face);
        else
            faceAlign.setInputMultiFace(unit->multiFace);
        ListOfQEL_Curve2d_ptr curves;
        ListOfQEL_Strip_ptr strips;
        QEL_ListOfBool adopt;
        QEL_ListOfInt modes;
        // All groups go in, including those without a deficit, so borders that already fit are
        // part of the input too.
        for (auto const& g : groups) {
            curves.Append(g.curve);
            strips.Append(g.strip);
            adopt.Append(g.adopt);
            modes.Append(0);
        }
        faceAlign.setInputStrips(curves, strips, adopt, modes);
        faceAlign.setSmoothFactor(QEL_PARAM_U, smoothFor(du));
        faceAlign.setSmoothFactor(QEL_PARAM_V, smoothFor(dv));
        if (m_alignProbe)
            m_alignProbe(unit, nullptr, &faceAlign);
        if (faceAlign.run())
            takeAlignedSurface(surface, faceAlign.getResult());
    }
}

// Degrees 6 and 7 are decided by the strip: at degree 7 a single span of degree 5 needs no
// smoothing, while three spans give 0.01.
double QEL_SurfaceTopology::sideSmoothFactor(QEL_Strip_ptr const& strip, size_t degree)
{
    if (degree <= 5)
        return 0.0;
    if (degree >= 8)
        return 0.01;
    if (strip->isNurbsLike()) {
        const QEL_KnotVector knots = strip->getFitKnotVector();
        if (knots.getSpanCount() == 1 && knots.getDegree() <= degree)
            return 0.0;
    }
    return 0.01;
}
