/*
 * Makes the surface frames around a vertex agree and carries them to the ends of the half-edges.
 * Matching climbs from position through tangent plane and edge directions to higher derivatives,
 * since each step builds on the ones before. The matched frames stay on the vertex, where
 * computeEdgeFrames picks them up, turns them along its edge and expresses them in the parameters
 * of the edge's strip. Matching therefore has to come first: corner frames that computeEdgeFrames
 * prepares by itself are not matched.
 */
#include "qel/topology/SurfaceTopology.h"

#include <cmath>
#include <vector>

#include "qel/math/Transformation3d.h"

namespace {
constexpr double PARALLEL_ANGLE = 0.001745329252;
constexpr double NORMAL_ANGLE = 1e-12;
constexpr double PI = 3.141592653589793;
constexpr double HALF_PI = 1.5707963267948966;

// Turns a frame about an axis through a point by an angle, taken the short way round.
void rotateFrame(QEL_Surface3dPoint& frame, QEL_3dPoint const& at, QEL_3dVector const& axis, double angle)
{
    // A turn of 170 degrees becomes -10 degrees, which brings the normal onto the same line but
    // facing the other way. Corners with opposed normals are thus tilted slightly instead of being
    // flipped over.
    if (angle > HALF_PI)
        angle -= PI;
    frame.transform(QEL_Transformation3d(at, axis, angle, 1.0, 0.0));
}

// Turns a frame's normal onto the given one.
void alignNormal(QEL_Surface3dPoint& frame, QEL_3dPoint const& at, QEL_3dVector const& normal)
{
    const QEL_3dVector n = frame.getNormal();
    // Parallel normals need no turn, and their cross product would give no axis to turn about.
    if (n == QEL_3dVector::Unset || normal == QEL_3dVector::Unset || n.isParallel(normal, NORMAL_ANGLE))
        return;
    rotateFrame(frame, at, CrossProduct(n, normal), n.Angle(normal));
}

// Copies all partials of one total order: order 2 means (0,2), (1,1) and (2,0).
void copyPartials(QEL_Surface3dPoint& to, QEL_Surface3dPoint const& from, size_t order)
{
    for (size_t i = 0; i <= order; ++i)
        to.Derivative(i, order - i) = from.Derivative(i, order - i);
}

// Lengths are used as divisors below, so zero, infinite and NaN values are turned away.
bool usable(double length)
{
    return std::isfinite(length) && length > 0.0;
}
} // namespace

// Corner k lies between fan entries 2k and 2k + 1. The frames are rebuilt from the surfaces first,
// so matching again does not pile up on earlier results. A single corner has no partner and is
// left as prepared.
void QEL_SurfaceTopology::matchVertexCorners(TopoVertex* v) const
{
    prepareVertexCorners(v);
    auto const& fan = v->halfEdges;
    const size_t f = fan.size(), c = f / 2;
    auto& frames = v->surfacePoints;
    auto const& curves = v->curvePoints;
    if (c <= 1 || frames.size() != c || curves.size() != f)
        return;
    const int depth = frames[0].getDerivativeDepth();
    if (depth < 0)
        return;
    // Corner k is joined to the next one when its second edge is glued to the next corner's first
    // edge at this level or better. The index wraps: with 8 fan entries, corner 3 is followed by
    // entry 0.
    auto joined = [&](size_t k, int level) {
        TopoHalfEdge const* h = fan[2 * k + 1];
        return h->twin == fan[(2 * k + 2) % f] && h->conti >= level;
    };
    auto flat = [&](size_t k) {
        return curves[2 * k].Derivative(1).isParallel(curves[2 * k + 1].Derivative(1), PARALLEL_ANGLE);
    };
    auto dependent = [&](size_t k) {
        TopoHalfEdge const* h = fan[2 * k];
        return h->loop && h->loop->unit && h->loop->unit->isDependent;
    };
    // Collects runs of joined corners, leaving out single ones. Starting just after a break keeps
    // a run that crosses index 0 in one piece: with 4 corners and a break only after corner 1, the
    // group is 2, 3, 0, 1. A closed ring has no break and forms one group from corner 0.
    auto groupsAt = [&](int level) {
        std::vector<std::vector<size_t>> groups;
        size_t start = 0;
        bool ring = true;
        for (size_t k = 0; k < c && ring; ++k)
            if (!joined(k, level)) {
                start = (k + 1) % c;
                ring = false;
            }
        std::vector<size_t> group;
        for (size_t n = 0; n < c; ++n) {
            const size_t k = (start + n) % c;
            group.push_back(k);
            if (!joined(k, level) || n + 1 == c) {
                if (group.size() > 1)
                    groups.push_back(group);
                group.clear();
            }
        }
        return groups;
    };
    // The frame the group's corners follow: a fixed border's, a single distinguished corner's,
    // or a blend.
    auto reference = [&](std::vector<size_t> const& group, int level) {
        const size_t first = group.front(), last = group.back();
        if (fan[2 * first]->fixConti >= level)
            return frames[first];
        if (fan[2 * last + 1]->fixConti >= level)
            return frames[last];
        std::vector<size_t> a, b, s;
        for (size_t k : group) {
            if (!dependent(k))
                a.push_back(k);
            if (flat(k))
                b.push_back(k);
            if (fan[2 * k]->surfaceSide == -1 || fan[2 * k + 1]->surfaceSide == -1)
                s.push_back(k);
        }
        // The order of these tests is a ranking: a lone corner that is not dependent wins over a
        // lone flat corner, and that over a lone corner with an edge on no surface side.
        if (a.size() == 1)
            return frames[a[0]];
        if (b.size() == 1)
            return frames[b[0]];
        if (s.size() == 1)
            return frames[s[0]];
        // With two or more corners that are not dependent, dependents have no say in the blend. If
        // all are dependent, the whole group is used.
        std::vector<size_t> const& over = a.size() >= 2 ? a : group;
        QEL_Surface3dPoint blend = frames[over[0]];
        if (level == 0) {
            QEL_3dVector sum = QEL_3dVector::Zero;
            for (size_t k : over)
                sum = sum + (frames[k].Position() - QEL_3dPoint::Origin);
            blend.Position() = QEL_3dPoint::Origin + sum * (1.0 / static_cast<double>(over.size()));
            return blend;
        }
        // The factors 1/2, 2/3, 3/4 are the share that the frames already blended have in an equal
        // mean, so no corner counts more for coming earlier.
        for (size_t j = 1; j < over.size(); ++j)
            blend = getAverageSurfacePoint(blend, frames[over[j]], static_cast<double>(j) / (j + 1.0), 1,
                                           QEL_PARAM_BOTH);
        return blend;
    };

    for (auto const& group : groupsAt(0)) {
        const QEL_3dPoint at = reference(group, 0).Position();
        for (size_t k : group)
            frames[k].Position() = at;
    }
    if (depth >= 1) {
        for (auto const& group : groupsAt(1)) {
            QEL_Surface3dPoint ref = reference(group, 1);
            const QEL_3dPoint at = ref.Position();
            const QEL_3dVector n = ref.getNormal();
            const size_t first = group.front(), last = group.back();
            // Fixed borders bounding the group keep their tangents in the common tangent plane.
            const bool has1 = fan[2 * first]->fixConti >= 0, has2 = fan[2 * last + 1]->fixConti >= 0;
            // The first corner's U runs along the group's opening edge and the last corner's V
            // along its closing edge.
            const QEL_3dVector e1 = frames[first].Derivative(1, 0), e2 = frames[last].Derivative(0, 1);
            QEL_3dVector target = QEL_3dVector::Unset;
            // Two fixed tangents define the plane by themselves. With one, the double cross
            // product is the part of n perpendicular to that tangent, so the plane contains the
            // border and turns as little as possible.
            if (has1 && has2 && !e1.isParallel(e2, PARALLEL_ANGLE))
                target = CrossProduct(e1, e2);
            else if (has1 && !e1.isParallel(n, PARALLEL_ANGLE))
                target = CrossProduct(e1, CrossProduct(n, e1));
            else if (has2 && !e2.isParallel(n, PARALLEL_ANGLE))
                target = CrossProduct(CrossProduct(e2, n), e2);
            if (target != QEL_3dVector::Unset && n != QEL_3dVector::Unset && !target.isParallel(n, NORMAL_ANGLE))
                rotateFrame(ref, at, CrossProduct(n, target), n.Angle(target));
            const QEL_3dVector normal = ref.getNormal();
            for (size_t k : group)
                alignNormal(frames[k], at, normal);
            for (size_t i = 0; i + 1 < group.size(); ++i) {
                const size_t k = group[i], l = group[i + 1];
                // In a flat corner V is the perpendicular, and the second edge runs along negative
                // U. Reverting U and swapping puts that edge on V as the steps below expect; both
                // are undone in opposite order afterwards.
                const bool turned = flat(k);
                if (turned) {
                    frames[k].revert(QEL_PARAM_U);
                    frames[k].swapUV();
                }
                const QEL_3dVector a = frames[k].Derivative(0, 1), b = frames[l].Derivative(1, 0);
                const double la = a.Length(), lb = b.Length();
                auto takeA = [&]() {
                    // The new U derivative takes its direction from a but keeps this corner's own
                    // length: the image of a is scaled by lb / la.
                    frames[l].applyTrafo(frames[l].getImage(a) * (lb / la), QEL_2dVector::YAxis);
                };
                auto takeB = [&]() {
                    frames[k].applyTrafo(QEL_2dVector::XAxis, frames[k].getImage(b) * (la / lb));
                };
                // Degenerate edge directions give no common direction: the pair is left alone.
                if (usable(la) && usable(lb)) {
                    // A corner that is not dependent sets the direction for a dependent one.
                    // Between equals, an edge on no surface side leads one that lies on a side,
                    // and otherwise the two meet in the middle.
                    const bool dk = dependent(k), dl = dependent(l);
                    const bool sideK = fan[2 * k + 1]->surfaceSide != -1, sideL = fan[2 * l]->surfaceSide != -1;
                    if (!dk && dl) {
                        takeA();
                    } else if (dk && !dl) {
                        takeB();
                    } else if (!sideK && sideL) {
                        takeA();
                    } else if (sideK && !sideL) {
                        takeB();
                    } else {
                        // Scaling each vector by the other's length weighs them equally: lengths 2
                        // and 6 both become 12. Opposite directions of this kind cancel to zero,
                        // and the length test then leaves the pair unchanged.
                        const QEL_3dVector m = a * lb + b * la;
                        const double lm = m.Length();
                        if (usable(lm)) {
                            frames[k].applyTrafo(QEL_2dVector::XAxis, frames[k].getImage(m) * (la / lm));
                            frames[l].applyTrafo(frames[l].getImage(m) * (lb / lm), QEL_2dVector::YAxis);
                        }
                    }
                }
                if (turned) {
                    frames[k].swapUV();
                    frames[k].revert(QEL_PARAM_U);
                }
            }
            // Second order comes after the edge directions are settled, because the reference is
            // expressed through each frame's first derivatives.
            if (depth >= 2)
                for (size_t k : group)
                    copyPartials(frames[k], frames[k].getSurfacePoint(ref), 2);
        }
    }
    if (depth >= 2) {
        for (auto const& group : groupsAt(2)) {
            const QEL_Surface3dPoint ref = reference(group, 2);
            for (size_t k : group) {
                // Expressed once before copying, so that all orders come from the same state of
                // the frame.
                const QEL_Surface3dPoint expressed = frames[k].getSurfacePoint(ref);
                for (int order = 2; order <= depth && order <= 4; ++order)
                    copyPartials(frames[k], expressed, static_cast<size_t>(order));
            }
        }
    }
}

void QEL_SurfaceTopology::computeEdgeFrames(TopoHalfEdge* h) const
{
    // Fixed borders and half-edges without a continuity need only a strip. Their end frames are
    // cleared so that none from an earlier run remain.
    if (h->fixConti >= 0 || h->conti < 0) {
        if (h->fixConti >= 0)
            buildReferenceStrip(h);
        else
            buildEdgeStrip(h);
        h->endSurfacePoints[0].reset();
        h->endSurfacePoints[1].reset();
        return;
    }
    buildEdgeStrip(h);
    const bool increasing = !h->interval.isDecreasing();
    // Entry 0 is the vertex at the lowest trim parameter, which for a decreasing half-edge is its
    // end and not its start.
    TopoVertex* ends[2] = {increasing ? h->vertex : h->endVertex(), increasing ? h->endVertex() : h->vertex};
    const double at[2] = {h->interval.getMin(), h->interval.getMax()};
    for (size_t e = 0; e < 2; ++e) {
        h->endSurfacePoints[e].reset();
        TopoVertex* v = ends[e];
        if (!v || h->strip.IsNull())
            continue;
        // Covers vertices that have no corner frames yet, or a number of them that does not fit
        // the fan.
        if (v->surfacePoints.size() != v->halfEdges.size() / 2 || v->surfacePoints.size() == 0)
            prepareVertexCorners(v);
        size_t i;
        if (!v->halfEdges.findFirst(h, i) || i / 2 >= v->surfacePoints.size())
            continue;
        QEL_Surface3dPoint frame = v->surfacePoints[i / 2];
        const bool flatCorner = 2 * (i / 2) + 1 < v->curvePoints.size() &&
                                v->curvePoints[2 * (i / 2)].Derivative(1).isParallel(
                                    v->curvePoints[2 * (i / 2) + 1].Derivative(1), PARALLEL_ANGLE);
        // Brings the edge onto V: an even entry is the corner's first edge, which lies on U, and
        // an odd one lies on V already, except in a flat corner where it runs along negative U.
        if (i % 2 == 0) {
            frame.swapUV();
        } else if (flatCorner) {
            frame.revert(QEL_PARAM_U);
            frame.swapUV();
        }
        // Each frame's second direction runs along the edge towards increasing trim parameter.
        if (e == 1)
            frame.revert(QEL_PARAM_V);
        const int depth = frame.getDerivativeDepth();
        QEL_Surface3dPoint point;
        // When the strip cannot be evaluated, this end keeps the cleared frame from above.
        if (depth < 0 || !h->strip->evalSurfacePointAt(at[e], point, static_cast<size_t>(depth), QEL_LIMIT_FROM_BELOW))
            continue;
        QEL_Surface3dPoint expressed = point.getSurfacePoint(frame);
        // The corner frame now uses the strip's parameters, whose axes need not follow the edge.
        // Turning by the signed angle from the edge's image to the V axis lines the two up.
        const QEL_2dVector image = point.getImage(frame.Derivative(0, 1));
        expressed.applyTrafo(image.SignedAngle(QEL_2dVector::YAxis));
        h->endSurfacePoints[e] = expressed;
    }
}
