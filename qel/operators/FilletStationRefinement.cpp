/*
 * Reworks the marched stations until they describe the fillet well with few of them.
 * refineCrossings puts a station wherever a contact passes to another surface or over a closed
 * surface's seam; cutAtBorderStations and rotateClosedSpine then use these border stations to open
 * the spine or choose its start. redistribute evens out the spacing between borders, thin drops
 * stations their neighbours predict, and refineSharpTurns adds some where the direction turns
 * quickly. They all edit the same station list in place, and on a closed spine the first and last
 * station must stay the same ball position.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "qel/geometry/Surface3dPoint.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/FilletSurfaceCreator.h"
#include "qel/operators/detail/FilletContacts.h"
#include "qel/utils/DistUtils.h"

using qel_detail::FilletContact;
using qel_detail::FilletElement;

namespace {

constexpr double LARGEST = std::numeric_limits<double>::max();
// Compared with squared distances, so it means a fifth of the distance between the stations.
constexpr double COINCIDENCE = 0.2 * 0.2;
constexpr double SHARP_TURN = 0.3490658503988659;
constexpr double RATE_FLOOR = 0.0017453292519943296;
// Insertions at one sharp turn; each halves the turn, so more only chase noise.
constexpr int TURN_INSERTIONS = 32;

double turningRate(QEL_3dVector const& a, QEL_3dVector const& b, double pa, double pb)
{
    // An empty or reversed parameter span counts as no turning, which avoids a division by zero.
    return pb > pa ? a.Angle(b) / (pb - pa) : 0.0;
}

bool rateChanges(double q1, double q2)
{
    // Rates differ when one exceeds the other by more than 7.5 percent: 0.10 against 0.11 does,
    // 0.10 against 0.105 does not. Two rates under the floor count as straight and never differ,
    // however large their ratio.
    return (q1 > RATE_FLOOR || q2 > RATE_FLOOR) && (1.075 * q2 < q1 || 1.075 * q1 < q2);
}

QEL_3dPoint bezierPoint(QEL_3dPoint const b[4], double x)
{
    const double y = 1.0 - x;
    // Summed as offsets from b[0], whose own weight drops out because the four weights add up to
    // 1. At x = 0.5 the offsets weigh 0.375, 0.375 and 0.125.
    const QEL_3dVector v = (b[1] - b[0]) * (3.0 * y * y * x) + (b[2] - b[0]) * (3.0 * y * x * x) +
                           (b[3] - b[0]) * (x * x * x);
    return b[0] + v;
}

// The local closest point within the domain, or false.
bool localFoot(QEL_Surface3d_ptr const& surface, QEL_3dPoint const& point, QEL_2dPoint const& start,
               QEL_3dPoint& foot, QEL_2dPoint& uv, double& dist)
{
    FilletContact c;
    // The empty handles leave out the face's boundary, so the foot may lie outside the trimmed
    // face.
    if (!qel_detail::filletContact(FilletElement{surface, {}, {}, {}}, point, start, c))
        return false;
    foot = c.point;
    uv = c.uv;
    dist = c.distance;
    return true;
}

} // namespace

// Walks over neighbouring stations a and b. Where set s passes a border between them, it looks for
// the border point on each side, closes a small gap between the two, and solves a ball there. The
// outcome replaces a or b, merges with one of them, or is inserted between. If a gap remains, a
// station on a third surface is tried instead. A pair for which a step fails is left as it is.
void QEL_FilletSurfaceCreator::refineCrossings(int s) const
{
    const int o = 1 - s;
    const double r = ballRadius;
    const double merge = 0.005 * r * 0.005 * r;
    size_t i = 0;
    // Counts the gap stations inserted in a row at the same a; moving on resets it.
    size_t again = 0;
    auto next = [&](size_t step) {
        i += step;
        again = 0;
    };
    while (i + 1 < stationCount()) {
        const Station a = station(i), b = station(i + 1);
        if (a.surface[s] >= setSurfaces[s].size() || b.surface[s] >= setSurfaces[s].size()) {
            next(1);
            continue;
        }
        const QEL_Surface3d_ptr surfaces[2] = {setSurfaces[s][a.surface[s]], setSurfaces[s][b.surface[s]]};
        const bool change = a.surface[s] != b.surface[s];
        int sideEnd[2] = {-1, -1};
        if (!change) {
            const QEL_Interval domain[2] = {surfaces[0]->getDomain(QEL_PARAM_U), surfaces[0]->getDomain(QEL_PARAM_V)};
            const QEL_Surface3dPoint record = surfaces[0]->getSurfacePointAt(a.uv[s].x, a.uv[s].y, 1);
            // The spine direction in the surface's parameters tells a step over the seam from a
            // long step across the surface. On a domain of 0 to 1, going from 0.05 to 0.95 while
            // heading downwards means a left through the minimum side; heading upwards, the same
            // values are an ordinary step.
            const QEL_2dVector g = record.getImage(a.direction);
            for (int d = 0; d < 2; ++d) {
                const double low = domain[d].getValueAtBarycentricCoordinate(0.3333333333333333);
                const double high = domain[d].getValueAtBarycentricCoordinate(0.6666666666666666);
                const double ua = a.uv[s][d], ub = b.uv[s][d];
                if (g[d] < 0.0 && ua < low && ub > high)
                    sideEnd[d] = 0;
                else if (g[d] > 0.0 && ub < low && ua > high)
                    sideEnd[d] = 1;
            }
            if (sideEnd[0] == -1 && sideEnd[1] == -1) {
                next(1);
                continue;
            }
        }
        // The guide: a cubic through both contacts along the station directions.
        const double chord = a.point[s].Dist(b.point[s]);
        ListOfQEL_3dPoint controls;
        controls.Append(a.point[s]);
        // Handles of a third of the chord make the cubic leave and arrive along the spine, so it
        // stays close to the contact line.
        controls.Append(a.point[s] + a.direction * (chord / 3.0));
        controls.Append(b.point[s] - b.direction * (chord / 3.0));
        controls.Append(b.point[s]);
        QEL_Curve3d_ptr guide;
        guide.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, QEL_Interval::Unit), &controls, nullptr));
        QEL_3dPoint x[2];
        QEL_2dPoint w[2];
        QEL_SurfaceSide fixedSide = QEL_SIDE_NONE;
        bool found[2] = {false, false};
        for (int k = 0; k < 2; ++k) {
            const size_t index = k == 0 ? a.surface[s] : b.surface[s];
            QEL_Curve2d_ptr const& loop = boundaryCurves[s][index];
            QEL_CurveOnSurface3d_ptr const& onSurface = boundaryCurvesOnSurface[s][index];
            // On a face with a boundary the border point is the boundary's closest point to the
            // guide. The curve on the surface and the loop share their parameter, so t also gives
            // the (u, v).
            if (!loop.IsNull() && !onSurface.IsNull()) {
                QEL_3dPoint p;
                double t = QEL_UNSET;
                const double dist =
                    QEL_DistUtils::evalMinDist(QEL_Curve3d_ptr(onSurface), guide, &p, nullptr, &t, nullptr);
                if (dist != QEL_UNSET && std::isfinite(dist) && t != QEL_UNSET) {
                    x[k] = p;
                    w[k] = loop->getPointAt(t);
                    found[k] = true;
                }
                continue;
            }
            double best = LARGEST;
            QEL_BoundingBox3d guideBox;
            guide->getBoundingBox(guideBox);
            for (int d = 1; d >= 0; --d) {
                if (!change && sideEnd[d] == -1)
                    continue;
                const QEL_ParamDirection dir = d == 0 ? QEL_PARAM_U : QEL_PARAM_V;
                const QEL_Interval domain = surfaces[k]->getDomain(dir);
                for (int e = 0; e < 2; ++e) {
                    // Over a seam, a leaves through one side and b comes in through the opposite
                    // one, so k = 0 looks only at the side found above and k = 1 only at the
                    // other.
                    if (!change && (e + k) % 2 != sideEnd[d])
                        continue;
                    const double value = e == 0 ? domain.getMin() : domain.getMax();
                    QEL_Curve3d_ptr iso;
                    QEL_BoundingBox3d isoBox;
                    // A side curve whose box is further from the guide than the best distance so
                    // far cannot win and is skipped without the costly distance search.
                    if (!surfaces[k]->createIsoCurve(dir, value, iso) || iso.IsNull() ||
                        (best < LARGEST && iso->getBoundingBox(isoBox) &&
                         qel_detail::filletBoxesApart(isoBox, guideBox, best)))
                        continue;
                    QEL_3dPoint p;
                    double t = QEL_UNSET;
                    const double dist = QEL_DistUtils::evalMinDist(iso, guide, &p, nullptr, &t, nullptr);
                    if (!(dist < best) || dist == QEL_UNSET || t == QEL_UNSET)
                        continue;
                    best = dist;
                    x[k] = p;
                    w[k] = d == 0 ? QEL_2dPoint(value, t) : QEL_2dPoint(t, value);
                    found[k] = true;
                    // Only the side on a's surface is kept, because the solved station stays on
                    // that surface. For a face with a boundary it remains QEL_SIDE_NONE.
                    if (k == 0)
                        fixedSide = d == 0 ? (e == 0 ? QEL_SIDE_U_MIN : QEL_SIDE_U_MAX)
                                           : (e == 0 ? QEL_SIDE_V_MIN : QEL_SIDE_V_MAX);
                }
            }
        }
        if (!found[0] || !found[1]) {
            next(1);
            continue;
        }
        double gapLength = x[0].Dist(x[1]);
        // Up to 0.02 of the radius counts as touching; for a radius of 10 that is 0.2.
        bool gap = gapLength > 0.02 * r;
        if (gap && change) {
            // Close the gap by projecting each candidate onto the other surface (and its face).
            QEL_3dPoint proj[2];
            QEL_2dPoint projUv[2];
            // A projection that fails keeps this value and so can never be shorter than the gap.
            double dist[2] = {LARGEST, LARGEST};
            for (int k = 0; k < 2; ++k) {
                const size_t index = k == 0 ? a.surface[s] : b.surface[s];
                const FilletElement element{surfaces[k], boundaryCurves[s][index], boundaryPolylines[s][index],
                                            boundaryCurvesOnSurface[s][index]};
                FilletContact c;
                if (!qel_detail::filletContact(FilletElement{surfaces[k], {}, {}, {}}, x[1 - k], w[k], c))
                    continue;
                // A projection outside the face's loop is replaced by the contact on the loop
                // itself, if there is one.
                if (!element.polyline.IsNull() && element.hasLoop() &&
                    !qel_detail::filletInsideLoop(element.polyline, c.uv))
                    qel_detail::filletLoopContact(element, x[1 - k], c);
                proj[k] = c.point;
                projUv[k] = c.uv;
                dist[k] = c.point.Dist(x[1 - k]);
            }
            // Only the candidate with the shorter projection moves. With a radius of 10 and
            // candidates 0.5 apart, a projection landing 0.05 from the other candidate replaces
            // its own, and since 0.05 is below 0.2 the gap is closed.
            if (dist[0] <= dist[1] && dist[0] < gapLength) {
                x[0] = proj[0];
                w[0] = projUv[0];
                gap = dist[0] > 0.02 * r;
            } else if (dist[1] <= dist[0] && dist[1] < gapLength) {
                x[1] = proj[1];
                w[1] = projUv[1];
                gap = dist[1] > 0.02 * r;
            }
        }
        // The start: the ball on both candidates' offset points.
        QEL_3dVector n[2];
        QEL_3dPoint q[2];
        for (int k = 0; k < 2; ++k) {
            n[k] = surfaces[k]->getNormalAt(w[k].x, w[k].y);
            const bool flip = k == 0 ? a.flipped[s] : b.flipped[s];
            // Each candidate is lifted by the radius to the side on which the ball lies. The two
            // points would coincide for a perfect crossing; their middle is the first guess of the
            // centre.
            q[k] = x[k] + n[k] * (flip ? -r : r);
        }
        Station start;
        start.centre = q[0] + (q[1] - q[0]) * 0.5;
        start.direction = b.centre - a.centre;
        const double l2 = start.direction.LengthSqr();
        start.surface[s] = a.surface[s];
        start.uv[s] = w[0];
        start.point[s] = x[0];
        start.normal[s] = n[0];
        start.surface[o] = a.surface[o];
        double ignored = 0.0;
        // The other set has no crossing here, so its contact is searched on a's surface, starting
        // from a's contact.
        if (a.surface[o] >= setSurfaces[o].size() ||
            !localFoot(setSurfaces[o][a.surface[o]], start.centre, a.uv[o], start.point[o], start.uv[o], ignored)) {
            next(1);
            continue;
        }
        start.normal[o] = setSurfaces[o][a.surface[o]]->getNormalAt(start.uv[o].x, start.uv[o].y);
        start.flipped[0] = a.flipped[0];
        start.flipped[1] = a.flipped[1];
        if (!gap) {
            Station solved = start;
            if (!solve(solved, s == 0, s == 1, s, fixedSide)) {
                next(1);
                continue;
            }
            const double di = solved.centre.Dist(a.centre), dj = solved.centre.Dist(b.centre);
            // Splits the parameter by the distances to both stations: with di = 1, dj = 3 and
            // parameters 10 and 14 it becomes (30 + 14) / 4 = 11.
            const double t = di + dj > 0.0 ? (dj * a.parameter + di * b.parameter) / (di + dj) : a.parameter;
            solved.onBorder[s] = true;
            solved.onBorder[o] = false;
            const size_t last = stationCount() - 1;
            // Joins two crossings that practically coincide, one on each set. The target keeps its
            // contact on the other set's border, takes the new contact on set s, and centre,
            // direction and parameter are averaged.
            auto mergeInto = [&](Station const& target) {
                Station m = target;
                m.parameter = 0.5 * (t + target.parameter);
                m.centre = target.centre + (solved.centre - target.centre) * 0.5;
                m.direction = (solved.direction + target.direction) * 0.5;
                m.surface[s] = solved.surface[s];
                m.uv[s] = solved.uv[s];
                m.point[s] = solved.point[s];
                m.normal[s] = solved.normal[s];
                m.flipped[s] = solved.flipped[s];
                m.onBorder[s] = true;
                return m;
            };
            // The other end of a closed spine is the same station.
            auto mirror = [&](size_t index, Station const& value, double oldParameter) {
                if (!spineClosed || (index != 0 && index != last))
                    return;
                const size_t twin = index == 0 ? last : 0;
                Station copy = value;
                copy.parameter = stationParameters[twin] + (value.parameter - oldParameter);
                writeStation(twin, copy);
            };
            // A crossing close to a takes a's place, unless a marks a border of the other set that
            // would be lost.
            if (di * di < COINCIDENCE * l2 && !a.onBorder[o]) {
                solved.parameter = t;
                writeStation(i, solved);
                mirror(i, solved, a.parameter);
                next(1);
            } else if (dj * dj < COINCIDENCE * l2 && !b.onBorder[o] &&
                       (i + 1 == last || stationSurfaceIndices[s][i + 2] == b.surface[s])) {
                solved.parameter = t;
                writeStation(i + 1, solved);
                mirror(i + 1, solved, b.parameter);
                // The crossing carries a's surface, so its pair with the following station would
                // show the same change again. Going on by two steps over that pair, as after an
                // insertion.
                next(2);
            } else if (di * di < merge && a.onBorder[o]) {
                // Here the station already lies on the other set's border and must not be
                // replaced, so the two are merged, but only when they are within 0.005 of the
                // radius.
                const Station m = mergeInto(a);
                writeStation(i, m);
                mirror(i, m, a.parameter);
                next(1);
            } else if (dj * dj < merge && b.onBorder[o]) {
                const Station m = mergeInto(b);
                writeStation(i + 1, m);
                mirror(i + 1, m, b.parameter);
                next(2);
            } else {
                solved.parameter = t;
                insertStation(i + 1, solved);
                next(2);
            }
            continue;
        }
        // A third surface of the set between the two: start on the nearest one to the gap's middle.
        const QEL_3dPoint middle = x[0] + (x[1] - x[0]) * 0.5;
        double best = LARGEST;
        QEL_3dVector held = n[0];
        Station third = start;
        for (size_t j = 0; j < setSurfaces[s].size(); ++j) {
            if (j == a.surface[s] || j == b.surface[s])
                continue;
            FilletContact c;
            if (!qel_detail::filletContact(FilletElement{setSurfaces[s][j], {}, {}, {}}, middle, QEL_2dPoint::Unset,
                                           c) ||
                !(c.distance < best))
                continue;
            const QEL_3dVector normal = setSurfaces[s][j]->getNormalAt(c.uv.x, c.uv.y);
            best = c.distance;
            third.surface[s] = j;
            third.uv[s] = c.uv;
            third.point[s] = c.point;
            third.normal[s] = normal;
            // The normal is compared with that of the last accepted candidate, not with the first
            // one. Each opposite pair toggles the flag, so the ball stays on the side it had on
            // a's surface.
            if (normal * held < 0.0)
                third.flipped[s] = !third.flipped[s];
            held = normal;
        }
        // Each gap station may lead to another; a set has only so many surfaces to pass.
        if (best < 0.5 * r && again < setSurfaces[s].size() && solve(third, s == 0, s == 1)) {
            third.parameter = a.parameter + a.centre.Dist(third.centre);
            third.onBorder[0] = third.onBorder[1] = false;
            insertStation(i + 1, third);
            ++again;
            continue;
        }
        next(1);
    }
}

// Moves the start of a closed spine. Station 0 already stands at the end, so copying starts at 1,
// with parameters running on. For stations A B C D A and j = 2, the list grows to A B C D A B C;
// dropping 2 leaves the closed C D A B C, dropping 3 leaves the open D A B C.
void QEL_FilletSurfaceCreator::rotateBy(size_t j, size_t count) const
{
    for (size_t m = 1; m <= j; ++m) {
        Station copy = station(m);
        copy.parameter = stationParameters.End() + (stationParameters[m] - stationParameters[m - 1]);
        insertStation(stationCount(), copy);
    }
    for (size_t k = 0; k < count; ++k)
        removeStation(0);
}

void QEL_FilletSurfaceCreator::cutAtBorderStations() const
{
    const double r = ballRadius;
    for (size_t j = 1; j + 2 <= stationCount(); ++j) {
        bool cut = false;
        for (int k = 0; k < 2 && !cut; ++k) {
            if (!stationOnBorder[k][j] || stationSurfaceIndices[k][j + 1] >= setSurfaces[k].size())
                continue;
            QEL_3dPoint foot;
            QEL_2dPoint uv;
            double dist = 0.0;
            // The crossing lies on the surface being left. If the next surface comes no nearer
            // than 0.02 of the radius to that contact, the ball would have to jump, and the fillet
            // is cut here.
            if (localFoot(setSurfaces[k][stationSurfaceIndices[k][j + 1]], stationContactPoints[k][j],
                          stationContactParameters[k][j + 1], foot, uv, dist) &&
                foot.Dist(stationContactPoints[k][j]) > 0.02 * r)
                cut = true;
        }
        if (!cut)
            continue;
        if (!spineClosed) {
            // An open spine ends at the cut; the stations beyond it are dropped.
            while (stationCount() > j + 1)
                removeStation(stationCount() - 1);
            return;
        }
        // A closed spine can lose the link between j and its successor without losing stations: it
        // now starts at the successor and ends at j.
        spineClosed = false;
        rotateBy(j, j + 1);
        Station first = station(0);
        // The new first station has the successor's surfaces but the centre at the cut, so solving
        // it brings the start back as far towards the cut as those surfaces allow.
        first.centre = stationCentres.End();
        if (solve(first, true, true)) {
            const double d2 = first.centre.DistSqr(stationCentres[0]);
            const double bigD2 = stationCentres.End().DistSqr(stationCentres[0]);
            first.parameter = stationParameters[0] - std::sqrt(d2);
            // A start solved within a fifth of a spacing of the present first station replaces it,
            // so that no tiny first step arises.
            if (d2 >= COINCIDENCE * bigD2)
                insertStation(0, first);
            else
                writeStation(0, first);
        }
    }
}

// Makes a closed spine begin at a border station if it has one. Otherwise the arbitrary start
// would split a contact run in two when the runs are collected between borders.
void QEL_FilletSurfaceCreator::rotateClosedSpine() const
{
    if (!spineClosed || stationCount() == 0 || onAnyBorder(0))
        return;
    for (size_t j = 1; j + 2 <= stationCount(); ++j) {
        if (onAnyBorder(j)) {
            rotateBy(j, j);
            return;
        }
    }
}

void QEL_FilletSurfaceCreator::redistribute() const
{
    const size_t n = stationCount();
    size_t a = 0;
    while (a < n) {
        size_t b = a + 1;
        // A stretch reaches to the next border station. One that runs to the end of the list
        // without meeting a border is left as it is.
        while (b < n && !onAnyBorder(b))
            ++b;
        if (b < n && b - a > 1) {
            const size_t m = b - a;
            std::vector<Station> moved(m);
            std::vector<bool> ok(m, false);
            for (size_t k = 1; k < m; ++k) {
                // Even steps between the two ends: parameters 0 and 8 with m = 4 give 2, 4 and 6.
                const double t = (double(m - k) * stationParameters[a] + double(k) * stationParameters[b]) / double(m);
                Station& s = moved[k];
                QEL_Surface3d_ptr surfaces[2];
                s.parameter = t;
                ok[k] = getFilletInfo(t, s.centre, s.direction, s.uv, s.point, s.normal, surfaces);
                // A lookup that ended on another surface would leave contacts of one surface
                // under the index of another.
                for (int c = 0; c < 2; ++c) {
                    const size_t index = stationSurfaceIndices[c][a + k];
                    if (index >= setSurfaces[c].size() || surfaces[c].DataPtr() != setSurfaces[c][index].DataPtr())
                        ok[k] = false;
                }
            }
            // Written only after all lookups of the stretch are done, so none of them meets
            // half-moved stations. Where a lookup failed, the station keeps its old place and
            // parameter; the others keep their surface indices and flags.
            for (size_t k = 1; k < m; ++k) {
                if (!ok[k])
                    continue;
                Station s = station(a + k);
                s.parameter = moved[k].parameter;
                s.centre = moved[k].centre;
                s.direction = moved[k].direction;
                for (int c = 0; c < 2; ++c) {
                    s.uv[c] = moved[k].uv[c];
                    s.point[c] = moved[k].point[c];
                    s.normal[c] = moved[k].normal[c];
                }
                writeStation(a + k, s);
            }
        }
        a = b;
    }
}

void QEL_FilletSurfaceCreator::thin() const
{
    const double r = ballRadius;
    // The square of a hundredth of the radius: a station may go when its centre is predicted to
    // within 0.1 for a radius of 10.
    const double tol2 = 0.0001 * r * r;
    size_t i = 1;
    while (i + 1 < stationCount()) {
        const size_t n = stationCount();
        QEL_ListOfDouble const& p = stationParameters;
        const double span = p[i + 1] - p[i - 1];
        // Border stations separate the contact runs and must survive, however well their
        // neighbours predict them.
        if (onAnyBorder(i) || !(span > 0.0)) {
            ++i;
            continue;
        }
        const QEL_3dPoint& c = stationCentres[i];
        const double x = (p[i] - p[i - 1]) / span;
        const QEL_3dPoint linear = stationCentres[i - 1] + (stationCentres[i + 1] - stationCentres[i - 1]) * x;
        bool candidate = c.DistSqr(linear) < tol2;
        // The cubic prediction also follows bends, but is trusted only over spans shorter than
        // 1.25 radii.
        if (!candidate && span < 1.25 * r) {
            const QEL_3dPoint b[4] = {stationCentres[i - 1], stationCentres[i - 1] + stationDirections[i - 1] * (span / 3.0),
                                      stationCentres[i + 1] - stationDirections[i + 1] * (span / 3.0),
                                      stationCentres[i + 1]};
            candidate = c.DistSqr(bezierPoint(b, x)) < tol2;
        }
        auto rate = [&](size_t u, size_t v) { return turningRate(stationDirections[u], stationDirections[v], p[u], p[v]); };
        // A well-predicted station still stays if the turning rate changes on either side of it,
        // so the places where a straight part meets a bend keep their stations.
        const bool stays = !candidate || (i > 1 && rateChanges(rate(i - 2, i - 1), rate(i - 1, i))) ||
                           (i + 2 < n && rateChanges(rate(i, i + 1), rate(i + 1, i + 2)));
        if (stays)
            ++i;
        else
            removeStation(i);
    }
    // The loop above never tests the doubled start of a closed spine. Its prediction comes from
    // the stations on both sides of the seam, which are n - 2 and 1.
    const size_t n = stationCount();
    if (!spineClosed || n <= 4)
        return;
    QEL_ListOfDouble const& p = stationParameters;
    const double e1 = p[1] - p[0], e2 = p[n - 1] - p[n - 2];
    if (!(e1 + e2 > 0.0) || onAnyBorder(n - 1))
        return;
    const QEL_3dPoint pred = stationCentres[n - 2] + (stationCentres[1] - stationCentres[n - 2]) * (e2 / (e1 + e2));
    if (stationCentres[n - 1].DistSqr(pred) < tol2) {
        // Both copies of the start go at once: the station before the end becomes the new start as
        // well, with its parameter moved before the old one. A B C D A turns into D B C D, which
        // is closed again.
        Station first = station(n - 2);
        first.parameter = p[0] - e2;
        writeStation(0, first);
        removeStation(n - 1);
    }
}

void QEL_FilletSurfaceCreator::refineSharpTurns() const
{
    const double r = ballRadius;
    // The square of a hundredth of the radius; stations closer than that are not divided further.
    const double near = 4.0 * 0.005 * r * 0.005 * r;
    int inserted = 0;
    size_t i = 1;
    while (i < stationCount()) {
        const Station a = station(i - 1), b = station(i);
        const double turn = a.direction.Angle(b.direction);
        if (!(turn > SHARP_TURN) || !(a.centre.DistSqr(b.centre) > near) || inserted >= TURN_INSERTIONS) {
            ++i;
            inserted = 0;
            continue;
        }
        const QEL_3dVector d = b.centre - a.centre;
        const double ai = d.Angle(b.direction), aj = d.Angle(a.direction);
        // Puts the new station nearer to the end whose direction departs more from the chord. With
        // 10 degrees at a and 30 at b, w is 0.75; the limits 0.2 and 0.8 keep it clear of both
        // ends.
        double w = ai + aj > 0.0 ? ai / (aj + ai) : 0.5;
        w = std::min(0.8, std::max(0.2, w));
        Station s = b;
        s.parameter = (1.0 - w) * a.parameter + w * b.parameter;
        s.centre = a.centre + (b.centre - a.centre) * w;
        s.direction = a.direction * (1.0 - w) + b.direction * w;
        // The solved ball is taken only if it stands clear of both neighbours and leaves each side
        // less than 0.9 of the turn. This makes every insertion a real gain, so the loop cannot
        // stall.
        if (solve(s, true, true) && s.centre.DistSqr(a.centre) > near && s.centre.DistSqr(b.centre) > near &&
            s.direction.Angle(a.direction) < 0.9 * turn && s.direction.Angle(b.direction) < 0.9 * turn) {
            // Since i stays, the part between a and the new station is examined next, and the part
            // up to b once that one is smooth enough.
            insertStation(i, s);
            ++inserted;
            // At a border the division stops on a's side, and the walk goes on with the part up to
            // b.
            if (s.onBorder[0] || s.onBorder[1]) {
                ++i;
                inserted = 0;
            }
            continue;
        }
        ++i;
        inserted = 0;
    }
}
