/*
 * Finds the stations of a rolling-ball fillet, each holding the ball's centre, spine direction and
 * a contact on both sets. evaluateFilletInfo solves a seed from the reference contacts, marches
 * from it both ways in steps of half a radius, and then has the stations refined, thinned and
 * given their final parameters. march stops at a border that no other surface continues, where the
 * ball cannot go on, or when the spine closes on itself. The state shared by these steps is the
 * ordered station list and the closed flag.
 */
#include <algorithm>
#include <cmath>

#include "qel/operators/FilletSurfaceCreator.h"
#include "qel/operators/detail/FilletContacts.h"

namespace {

// REACH and COINCIDENCE are compared with squared distances, so they stand for 1.2 and 0.2 steps.
// After a step of length 1 a centre 1.1 from the start counts as near, as 1.21 is below 1.44.
constexpr double REACH = 1.44;
constexpr double COINCIDENCE = 0.2 * 0.2;
constexpr double TURN_LIMIT = 1.5707963267948966;
constexpr double CLOSING_ANGLE = 0.3490658503988659;
constexpr double STRAIGHT = 0.017453292519943295;
// Squared distance within which a border contact lies on a neighbouring surface too.
constexpr double SHARED_EDGE = 1e-06;

} // namespace

void QEL_FilletSurfaceCreator::evaluateFilletInfo() const
{
    for (int s = 0; s < 2; ++s)
        if (setSize[s] == QEL_UNSET)
            evaluateInputSetInfo(s);
    // Cleared before the checks, so a run that fails them leaves no stations rather than old ones.
    clearStations();
    refreshBoxes();
    const double r = ballRadius;
    if (!(r > 0.0) || !std::isfinite(r) || r == QEL_UNSET || referenceIndex[0] == (size_t)-2 ||
        referenceIndex[1] == (size_t)-2)
        return;
    Station seed;
    for (int s = 0; s < 2; ++s) {
        seed.surface[s] = referenceIndex[s];
        seed.uv[s] = referenceParameter[s];
        seed.point[s] = referencePoint[s];
        seed.normal[s] = referenceNormal[s];
        // Inverting a set turns its automatic side round; the two flags cancel when both are set.
        seed.flipped[s] = autoFlip[s] != invert[s];
    }
    if (!solve(seed, false, false))
        return;
    seed.parameter = 0.0;
    seed.onBorder[0] = seed.onBorder[1] = false;
    insertStation(0, seed);
    march(1);
    // A spine closed by the forward march is complete, and marching back would cover it again.
    if (!spineClosed)
        march(-1);
    if (spineClosed) {
        // A closed spine holds its start twice, as first and last station, with the last parameter
        // one chord further on. The steps after this rely on that.
        Station copy = station(0);
        copy.parameter = stationParameters.End() + stationCentres.End().Dist(stationCentres[0]);
        insertStation(stationCount(), copy);
    }
    // The order matters: the crossings create the border stations that the next steps cut at,
    // rotate to and keep fixed, and the provisional parameters are used until the last step
    // replaces them.
    refineCrossings(0);
    refineCrossings(1);
    cutAtBorderStations();
    rotateClosedSpine();
    redistribute();
    thin();
    refineSharpTurns();
    assignFinalParameters();
}

void QEL_FilletSurfaceCreator::march(int sense) const
{
    const double r = ballRadius;
    const double h = 0.5 * r;
    const double minStep = 0.005 * r * 0.005 * r;
    const bool forward = sense > 0;
    // A spine that comes round without passing the closing tests would never end.
    double limit = 1e4;
    const double sizes = setSize[0] + setSize[1];
    // With a radius of 1 and set sizes adding up to 500, 20 * 500 / 0.5 raises the limit to 20000
    // steps.
    if (std::isfinite(sizes) && sizes < QEL_UNSET && 20.0 * sizes / h > limit)
        limit = 20.0 * sizes / h;
    Station run = station(forward ? stationCount() - 1 : 0);
    // The squared length of the last step. It is read only from three stations on, by when a step
    // has set it.
    double prev = QEL_UNSET;
    if (!forward && stationCount() >= 2)
        prev = stationCentres[0].DistSqr(stationCentres[1]);
    bool closing = false;
    for (double added = 0.0; added < limit; added += 1.0) {
        const size_t n = stationCount();
        const Station end = station(forward ? n - 1 : 0);
        run.direction.normalize();
        run.centre = run.centre + run.direction * (forward ? h : -h);
        const bool ok = solve(run, false, false);
        // Taken along the spine's sense in both marches, so the angle tests below need no second
        // form.
        const QEL_3dVector d = forward ? run.centre - end.centre : end.centre - run.centre;
        const double dd = d.LengthSqr();
        // Ends the march when the ball stands still, turns by a right angle or more, or moves
        // backwards. The negated comparison also catches a not-a-number distance.
        if (!ok || !(dd >= minStep) || end.direction.Angle(run.direction) >= TURN_LIMIT ||
            end.direction.Angle(d) >= TURN_LIMIT)
            return;
        const size_t other = forward ? 0 : n - 1;
        // With a single station n - 2 wraps round, but the index is used only after the test for
        // three stations.
        const size_t near = forward ? 1 : n - 2;
        bool test = !closing;
        if (closing) {
            if (n < 3 || run.centre.DistSqr(stationCentres[near]) >= REACH * prev) {
                test = true;
            } else {
                // The ball has passed the start.
                const size_t a = forward ? n - 3 : 1, b = forward ? n - 2 : 2;
                // The end station is dropped when it lies within a fifth of a spacing of the
                // start, since it would double it.
                if (stationCentres[n - 1].DistSqr(stationCentres[0]) <
                    COINCIDENCE * stationCentres[a].DistSqr(stationCentres[b]))
                    removeStation(forward ? n - 1 : 0);
                spineClosed = true;
                return;
            }
        }
        if (test) {
            const double toStart = run.centre.DistSqr(stationCentres[other]);
            if (n < 3 || toStart >= REACH * prev) {
                closing = false;
                spineClosed = false;
            } else {
                // Near the start but heading another way: the march goes on, and the next round
                // checks whether the ball has passed the start.
                closing = true;
                if (run.direction.Angle(stationDirections[other]) >= CLOSING_ANGLE) {
                    spineClosed = false;
                } else {
                    spineClosed = true;
                    // The new centre falls on the start itself and is not inserted; a closing
                    // centre further off is inserted before the march ends.
                    if (toStart <= COINCIDENCE * prev)
                        return;
                }
            }
        }
        if (forward) {
            run.parameter = stationParameters[n - 1] + std::sqrt(dd);
            insertStation(n, run);
        } else {
            run.parameter = stationParameters[0] - std::sqrt(dd);
            insertStation(0, run);
        }
        prev = dd;
        if (spineClosed || (run.onBorder[0] && !continuesOnAnother(0, run)) ||
            (run.onBorder[1] && !continuesOnAnother(1, run)))
            return;
    }
}

// The box test spares the contact search for surfaces out of reach. Its distance 1e-3 is the root
// of SHARED_EDGE, so both tests have the same reach.
bool QEL_FilletSurfaceCreator::continuesOnAnother(int set, Station const& s) const
{
    for (size_t j = 0; j < setSurfaces[set].size(); ++j) {
        if (j == s.surface[set] ||
            (j < surfaceBoxes[set].size() &&
             qel_detail::filletBoxesApart(surfaceBoxes[set][j], s.point[set], 1e-3)))
            continue;
        qel_detail::FilletContact c;
        const qel_detail::FilletElement other{setSurfaces[set][j], boundaryCurves[set][j], boundaryPolylines[set][j],
                                              boundaryCurvesOnSurface[set][j]};
        if (qel_detail::filletContact(other, s.point[set], QEL_2dPoint::Unset, c) &&
            c.point.DistSqr(s.point[set]) <= SHARED_EDGE)
            return true;
    }
    return false;
}

void QEL_FilletSurfaceCreator::assignFinalParameters() const
{
    const size_t n = stationCount();
    if (n == 0)
        return;
    stationParameters[0] = 0.0;
    for (size_t i = 1; i < n; ++i) {
        double length = stationCentres[i].Dist(stationCentres[i - 1]);
        for (int s = 0; s < 2; ++s)
            length = std::max(length, stationContactPoints[s][i].Dist(stationContactPoints[s][i - 1]));
        // Using the longest of the three chords keeps the parameter from lagging behind the faster
        // contact line. At a turn of 90 degrees the factor is 0.785 / 0.707 = 1.11; below one
        // degree it is practically 1, and skipping it avoids 0 / 0.
        const double a = stationDirections[i - 1].Angle(stationDirections[i]);
        // The arc of a circle through both ends turning by a, not the chord.
        if (!(a < STRAIGHT))
            length *= (0.5 * a) / std::sin(0.5 * a);
        stationParameters[i] = stationParameters[i - 1] + length;
    }
}
