/*
 * Finds where a ball of given radius touches one surface from each of two sets, and answers
 * queries between stored stations of such a ball. The solver alternates two steps: it projects a
 * trial centre onto both sets, then offsets the two contacts by the radius along their normals.
 * Where both offset points meet, that point is the ball centre; until then their gap yields the
 * next trial centre. Station queries interpolate between neighbours and feed the result to the
 * same solver as its start.
 */
#include <cmath>
#include <limits>

#include "qel/math/BoundingBox.h"
#include "qel/operators/FilletSurfaceCreator.h"
#include "qel/operators/detail/FilletContacts.h"

using qel_detail::FilletContact;
using qel_detail::FilletElement;

namespace {

constexpr double LARGEST = std::numeric_limits<double>::max();
// Serves both as a bound on squared vector length and as a plain length when a contact distance is
// compared with the radius.
constexpr double ZERO_SQUARED = 1.490116119385e-08;
constexpr double BORDER_ANGLE = 0.001745329252;
// Compared with squared distances, so points count as meeting when they are within 0.001 of each
// other.
constexpr double CONVERGED = 1e-06;

bool finite(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool finite(QEL_3dVector const& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

QEL_3dPoint offsetPoint(QEL_3dPoint const& p, QEL_3dVector const& n, bool flipped, double r)
{
    return p + n * (flipped ? -r : r);
}

// The cross product of the normals turned towards the ball.
QEL_3dVector spine(QEL_3dVector const* n, bool const* flipped)
{
    // Turning both normals leaves the cross product unchanged, as the two signs cancel; turning
    // just one negates it, which is the same as swapping the operands.
    return flipped[0] == flipped[1] ? CrossProduct(n[0], n[1]) : CrossProduct(n[1], n[0]);
}

// Half the distance between the offset points, along the tangent plane towards the other one.
QEL_3dPoint halfMove(QEL_3dPoint const& q, QEL_3dPoint const& other, QEL_3dVector x, double e)
{
    // The sign of x is arbitrary, so it is reversed when it points away from the other offset
    // point. A zero x gives no direction, and q is returned unmoved.
    if (x * (other - q) < 0.0)
        x = -x;
    const double length = x.Length();
    return length > 0.0 ? q + x * (e / length) : q;
}

// Along the own tangent plane onto the other set's offset plane; half the distance where the
// two planes are (nearly) parallel along x.
QEL_3dPoint planeMove(QEL_3dPoint const& q, QEL_3dPoint const& other, QEL_3dVector const& x,
                      QEL_3dVector const& otherNormal, double e)
{
    const double den = x * otherNormal;
    // Written as a negated comparison so that a NaN or a zero-length x also takes the half move
    // instead of dividing.
    if (!(std::fabs(den) > 1e-12 * x.Length()))
        return halfMove(q, other, x, e);
    // Solves (q + x*t - other) * otherNormal = 0 for t. With q at the origin, other (3,4,0), x
    // (1,0,0) and otherNormal (0.8,0.6,0), t is 4.8 / 0.8 = 6.
    return q + x * (((other - q) * otherNormal) / den);
}

// An interior contact passes as it is. At a border the nearest point may be an edge the ball
// merely leans on, so the line to the centre must also run along the surface normal.
bool isProper(bool onBorder, QEL_3dPoint const& centre, QEL_3dPoint const& point, QEL_3dVector const& normal)
{
    return !onBorder || (centre - point).isParallel(normal, BORDER_ANGLE);
}

} // namespace

// The contacts, surface indices and flips are both start values and results, and they are
// overwritten during iteration, so after a false return they may hold a partial state. Contact
// points and normals must be set and finite on entry; centre and direction may be Unset. A
// fixedSet other than 0 or 1 fixes neither set.
bool QEL_FilletSurfaceCreator::evaluateNext(double radius, bool const keepSurface[2], size_t surfaceIndex[2],
                                            QEL_2dPoint contactParameter[2], QEL_3dPoint contactPoint[2],
                                            QEL_3dVector contactNormal[2], bool flipped[2], bool onBorder[2],
                                            QEL_3dPoint& centre, QEL_3dVector& direction, int fixedSet,
                                            QEL_SurfaceSide fixedSide, qel_detail::FilletContactMemo* memos) const
{
    const double r = radius;
    onBorder[0] = onBorder[1] = false;
    if (!(r > 0.0) || !std::isfinite(r))
        return false;
    FilletElement element[2];
    for (int s = 0; s < 2; ++s) {
        if (surfaceIndex[s] >= setSurfaces[s].size() || !finite(contactPoint[s]) || !finite(contactNormal[s]) ||
            contactPoint[s] == QEL_3dPoint::Unset || contactNormal[s] == QEL_3dVector::Unset)
            return false;
        element[s] = {setSurfaces[s][surfaceIndex[s]], boundaryCurves[s][surfaceIndex[s]],
                      boundaryPolylines[s][surfaceIndex[s]], boundaryCurvesOnSurface[s][surfaceIndex[s]]};
    }
    // With a given centre and direction, the first pass projects that centre directly; otherwise a
    // centre is first built from the contacts.
    const bool started = centre != QEL_3dPoint::Unset && direction != QEL_3dVector::Unset;
    QEL_3dPoint q[2];
    for (int s = 0; s < 2; ++s)
        q[s] = offsetPoint(contactPoint[s], contactNormal[s], flipped[s], r);
    if (!started) {
        centre = q[0] + (q[1] - q[0]) * 0.5;
        direction = spine(contactNormal, flipped);
        // Parallel normals, as on two facing walls, have no usable cross product. The line between
        // the offset points then supplies the second vector, and if that fails too, any
        // perpendicular of the normal is taken.
        if (direction.LengthSqr() < ZERO_SQUARED)
            direction = CrossProduct(contactNormal[0], flipped[0] ? q[1] - q[0] : q[0] - q[1]);
        if (direction.LengthSqr() < ZERO_SQUARED)
            direction = contactNormal[0].perpendicular();
    }
    bool proper[2] = {true, true};
    double best = LARGEST;
    int stall = 0;
    double dd = q[0].DistSqr(q[1]);
    for (bool first = true;; first = false) {
        if (!first || !started) {
            // x0 and x1 lie in their own tangent planes and across the direction, so a correction
            // does not slide the ball along the fillet.
            const QEL_3dVector x0 = CrossProduct(contactNormal[0], direction);
            const QEL_3dVector x1 = CrossProduct(contactNormal[1], direction);
            const double e = std::sqrt(dd) * 0.5;
            QEL_3dPoint m0, m1;
            // The intersection with the other plane is used only while the offset points are
            // within one radius. Further apart it could land far away, so each point moves just
            // half the gap.
            if (dd <= r * r) {
                m0 = planeMove(q[0], q[1], x0, contactNormal[1], e);
                m1 = planeMove(q[1], q[0], x1, contactNormal[0], e);
            } else {
                m0 = halfMove(q[0], q[1], x0, e);
                m1 = halfMove(q[1], q[0], x1, e);
            }
            // Leans towards the set whose contact is not yet proper: if only set 0 is proper, the
            // centre goes nine tenths of the way to m1.
            const double w = proper[0] == proper[1] ? 0.5 : (proper[0] ? 0.9 : 0.1);
            centre = m0 + (m1 - m0) * w;
        }
        if (!finite(centre))
            return false;
        for (int s = 0; s < 2; ++s) {
            qel_detail::FilletContactMemo* const memo = memos ? &memos[s] : nullptr;
            FilletContact c;
            c.uv = contactParameter[s];
            bool ok;
            const bool fixed = s == fixedSet;
            // A fixed set follows either a given side of its surface or its loop. For the loop, a
            // contact on the bare surface comes first and provides the starting values.
            if (fixed && fixedSide != QEL_SIDE_NONE) {
                ok = qel_detail::filletSideContact(element[s].surface, fixedSide, centre, c);
            } else if (fixed && element[s].hasLoop()) {
                ok = qel_detail::filletContact(FilletElement{element[s].surface, {}, {}, {}}, centre,
                                               contactParameter[s], c) &&
                     qel_detail::filletLoopContact(element[s], centre, c);
                // Lying on the loop is intended here, so the contact must not be held to the
                // border condition in isProper.
                c.onBorder = false;
            } else {
                ok = qel_detail::filletContact(element[s], centre, contactParameter[s], c, memo);
            }
            if (!ok)
                return false;
            if (!fixed && c.onBorder && !keepSurface[s] &&
                (c.sides[0] != QEL_CURVE_NEITHER_END || c.sides[1] != QEL_CURVE_NEITHER_END)) {
                // A border that the surface meets again on its other side is a seam: go across.
                QEL_Surface3d_ptr const& surface = element[s].surface;
                const QEL_Interval du = surface->getDomain(QEL_PARAM_U), dv = surface->getDomain(QEL_PARAM_V);
                // Takes the opposite end in each parameter that sits on a side. For a u domain of
                // 0 to 2, a contact at the u start is retried from u = 2 with v unchanged.
                const QEL_2dPoint across(c.sides[0] == QEL_CURVE_START ? du.getMax()
                                         : c.sides[0] == QEL_CURVE_END ? du.getMin()
                                                                       : c.uv.x,
                                         c.sides[1] == QEL_CURVE_START ? dv.getMax()
                                         : c.sides[1] == QEL_CURVE_END ? dv.getMin()
                                                                       : c.uv.y);
                FilletContact retry;
                // The retry applies only if both parameter positions give the same point in space;
                // otherwise the border is real and the first contact stays.
                if (c.point.DistSqr(surface->getPointAt(across.x, across.y)) <= CONVERGED &&
                    qel_detail::filletContact(element[s], centre, across, retry, memo))
                    c = retry;
            }
            const QEL_3dVector normal = element[s].surface->getNormalAt(c.uv.x, c.uv.y);
            if (!finite(normal) || normal == QEL_3dVector::Unset)
                return false;
            proper[s] = isProper(c.onBorder, centre, c.point, normal);
            contactParameter[s] = c.uv;
            contactPoint[s] = c.point;
            contactNormal[s] = normal;
            onBorder[s] = c.onBorder;
            if (!fixed && c.onBorder && !keepSurface[s] && std::fabs(c.distance - r) > ZERO_SQUARED) {
                // Another surface must bring the contact distance within half a radius of r, and
                // each one accepted tightens the limit. With r = 2 the limit starts at 1; a
                // contact at distance 2.3 lowers it to 0.3.
                double bestSwitch = 0.5 * r;
                for (size_t j = 0; j < setSurfaces[s].size(); ++j) {
                    if (j == surfaceIndex[s])
                        continue;
                    const FilletElement other{setSurfaces[s][j], boundaryCurves[s][j], boundaryPolylines[s][j],
                                              boundaryCurvesOnSurface[s][j]};
                    // A surface whose box lies beyond r + bestSwitch cannot come closer to r.
                    if (j < surfaceBoxes[s].size() &&
                        qel_detail::filletBoxesApart(surfaceBoxes[s][j], centre, r + bestSwitch))
                        continue;
                    FilletContact o;
                    if (!qel_detail::filletContact(other, centre, QEL_2dPoint::Unset, o, memo) ||
                        !(std::fabs(o.distance - r) < bestSwitch))
                        continue;
                    const QEL_3dVector n = other.surface->getNormalAt(o.uv.x, o.uv.y);
                    if (!finite(n) || n == QEL_3dVector::Unset)
                        continue;
                    bestSwitch = std::fabs(o.distance - r);
                    proper[s] = isProper(o.onBorder, centre, o.point, n);
                    // Opposed normals mean the new surface is oriented the other way, so the flip
                    // is toggled to keep the ball on the same side. This must precede the
                    // overwriting of contactNormal.
                    if (n * contactNormal[s] < 0.0)
                        flipped[s] = !flipped[s];
                    surfaceIndex[s] = j;
                    element[s] = other;
                    contactParameter[s] = o.uv;
                    contactPoint[s] = o.point;
                    contactNormal[s] = n;
                    onBorder[s] = o.onBorder;
                }
            }
        }
        for (int s = 0; s < 2; ++s)
            q[s] = offsetPoint(contactPoint[s], contactNormal[s], flipped[s], r);
        centre = q[0] + (q[1] - q[0]) * 0.5;
        direction = spine(contactNormal, flipped);
        dd = q[0].DistSqr(q[1]);
        if (!std::isfinite(dd))
            return false;
        // Meeting offset points are not enough: a border contact that is not proper keeps the
        // iteration going.
        if (proper[0] && proper[1] && dd <= CONVERGED)
            return true;
        // Progress means the squared gap falls by more than one percent. From 1.0, a drop to 0.98
        // resets the count, while 0.995 becomes the new best but still counts as a stall; the
        // sixth in a row gives up.
        if (dd < 0.99 * best) {
            best = dd;
            stall = 0;
        } else {
            if (dd < best)
                best = dd;
            if (++stall >= 6)
                return false;
        }
    }
}

// Works on the station in place, so a failed solve can leave it altered; callers needing the start
// values must pass a copy.
bool QEL_FilletSurfaceCreator::solve(Station& s, bool keep0, bool keep1, int fixedSet,
                                     QEL_SurfaceSide fixedSide) const
{
    const bool keep[2] = {keep0, keep1};
    return evaluateNext(ballRadius, keep, s.surface, s.uv, s.point, s.normal, s.flipped, s.onBorder, s.centre,
                        s.direction, fixedSet, fixedSide);
}

// Parameters outside the station range give the first or last station. With no stations the
// outputs stay untouched, whereas a failed solve returns false with the interpolated values filled
// in.
bool QEL_FilletSurfaceCreator::getFilletInfo(double t, QEL_3dPoint& centre, QEL_3dVector& direction,
                                             QEL_2dPoint contactParameter[2], QEL_3dPoint contactPoint[2],
                                             QEL_3dVector contactNormal[2], QEL_Surface3d_ptr surface[2]) const
{
    const size_t n = stationCount();
    if (n == 0)
        return false;
    auto output = [&](Station const& s) {
        centre = s.centre;
        direction = s.direction;
        for (int k = 0; k < 2; ++k) {
            contactParameter[k] = s.uv[k];
            contactPoint[k] = s.point[k];
            contactNormal[k] = s.normal[k];
            surface[k] = s.surface[k] < setSurfaces[k].size() ? setSurfaces[k][s.surface[k]] : QEL_Surface3d_ptr();
        }
    };
    if (stationParameters[0] >= t) {
        output(station(0));
        return true;
    }
    if (t >= stationParameters[n - 1]) {
        output(station(n - 1));
        return true;
    }
    for (size_t i = 1; i < n; ++i) {
        if (stationParameters[i] == t) {
            output(station(i));
            return true;
        }
        if (stationParameters[i] < t)
            continue;
        const Station a = station(i - 1), b = station(i);
        // The neighbours enclose t strictly, so the divisor is not zero. For stations at 1 and 3,
        // t = 2 gives w = 0.5.
        const double w = (t - a.parameter) / (b.parameter - a.parameter);
        Station s;
        s.centre = a.centre + (b.centre - a.centre) * w;
        s.direction = a.direction * (1.0 - w) + b.direction * w;
        bool keep[2];
        for (int k = 0; k < 2; ++k) {
            // If both neighbours use the same surface, its contact is interpolated and the solver
            // may not leave it. Otherwise parameters of different surfaces cannot be blended, so
            // the nearer station is copied, the later one at w = 0.5, and switching stays allowed.
            keep[k] = a.surface[k] == b.surface[k];
            if (keep[k]) {
                s.surface[k] = a.surface[k];
                s.flipped[k] = b.flipped[k];
                s.uv[k] = a.uv[k] + (b.uv[k] - a.uv[k]) * w;
                s.point[k] = a.point[k] + (b.point[k] - a.point[k]) * w;
                s.normal[k] = a.normal[k] * (1.0 - w) + b.normal[k] * w;
            } else {
                Station const& from = w < 0.5 ? a : b;
                s.surface[k] = from.surface[k];
                s.flipped[k] = from.flipped[k];
                s.uv[k] = from.uv[k];
                s.point[k] = from.point[k];
                s.normal[k] = from.normal[k];
            }
        }
        // A failed solve may leave the ball touching neither set: its interpolated start stands.
        Station solved = s;
        const bool ok = solve(solved, keep[0], keep[1]);
        output(ok ? solved : s);
        return ok;
    }
    return false;
}
