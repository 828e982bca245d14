/*
 * Builds a fillet surface between two sets of surfaces by laying cross rows of points at
 * parameters along a spine and fitting a NURBS surface through them. The sample list, the rows of
 * the point net and the rows of weights run in parallel, and the steps after sampling rely on that
 * order. The main loop fits, aligns the sides if they are to match, measures how far the side
 * curves stray from the inputs, and inserts a knot with its own row near the worst spot. The
 * surface is stored only after that loop, so a run that fails leaves the result list empty.
 */
#include "qel/operators/FilletSurfaceCreator.h"

#include <cmath>

#include "qel/fitting/ApproxUtils.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/DistUtils.h"

namespace {

bool finitePoint(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool rational(int type) { return type == QEL_FilletSurfaceCreator::Arc || type == QEL_FilletSurfaceCreator::Conic; }

// Inserts the extra samples of an enlarged end. The end's cases are the start's on the negated,
// reversed parameters.
void enlargeEnd(QEL_ListOfDouble& samples, double r, int continuity, bool atEnd)
{
    // Needs at least two samples. Reading through this lambda lets one set of rules serve both
    // ends: the samples 0, 4, 9 are seen from the end as -9, -4, 0, again ascending, with a first
    // gap of 5.
    const size_t n = samples.size();
    auto at = [&](size_t i) { return atEnd ? -samples[n - 1 - i] : samples[i]; };
    const double p0 = at(0), p1 = at(1), g = p1 - p0;
    size_t count = 0, from = 0;
    // New samples stand r apart, and the last one keeps at least r from the next old sample. With
    // r = 1, continuity 2 and samples starting 0, 5, the gap of 5 gives 1, 2 and 3, which leaves 2
    // before the 5.
    if (g >= 4.0 * r && continuity >= 2)
        count = 3;
    else if (g >= 3.0 * r)
        count = 2;
    else if (g >= 2.0 * r)
        count = 1;
    else if (n >= 3) {
        // A first gap under 2r has no room for another sample, so the second gap is tried instead,
        // counting from the second sample.
        const double g2 = at(2) - p1;
        from = 1;
        if (g2 >= 3.0 * r && continuity >= 2)
            count = 2;
        else if (g2 >= 2.0 * r)
            count = 1;
    }
    // Read before the loop, because the first insertion moves the samples while the lambda still
    // works with the old n.
    const double base = at(from);
    for (size_t i = 0; i < count; ++i) {
        // At the end, the insertion index stays fixed: each value lies further inward than the one
        // before and pushes it up, which keeps the list ascending. At the start the index has to
        // advance with i instead.
        const double value = base + double(i + 1) * r;
        if (atEnd)
            samples.InsertAt(n - 1 - from, -value);
        else
            samples.InsertAt(from + 1 + i, value);
    }
}

} // namespace

void QEL_FilletSurfaceCreator::addEndSamples(QEL_ListOfDouble& samples) const
{
    for (int end = 0; end < 2; ++end) {
        const size_t i = end == 0 ? 0 : stationCount() - 1;
        // An end gets samples if either side is enlarged there, but not when both contacts of its
        // station already lie on a border.
        if ((enlarging[0][end] || enlarging[1][end]) && !(stationOnBorder[0][i] && stationOnBorder[1][i]))
            enlargeEnd(samples, ballRadius, continuity, end == 1);
    }
}

// Produces the cross points and weights of one row at t. With a cursor k, a t equal to the
// parameter of the station at the cursor reuses that station and moves the cursor on; otherwise,
// and for a null k, the row is evaluated afresh. Callers that pass a cursor must go through t in
// ascending order. False means that the row has the wrong length or holds a value that is not
// finite.
bool QEL_FilletSurfaceCreator::crossRow(double t, size_t* k, QEL_ListOfDouble const& crossParams,
                                        ListOfQEL_3dPoint& points, QEL_ListOfDouble& weights,
                                        QEL_3dPoint& centre) const
{
    QEL_3dVector direction, normal[2];
    QEL_2dPoint uv[2];
    QEL_3dPoint contact[2];
    QEL_Surface3d_ptr surface[2];
    // Exact equality is enough because run copies its samples from stationParameters. Samples
    // added in between fail the test and leave the cursor waiting for the next station.
    if (k != nullptr && *k < stationCount() && stationParameters[*k] == t) {
        const Station s = station(*k);
        ++*k;
        centre = s.centre;
        direction = s.direction;
        for (int i = 0; i < 2; ++i) {
            uv[i] = s.uv[i];
            contact[i] = s.point[i];
            surface[i] = setSurfaces[i][s.surface[i]];
        }
    } else {
        getFilletInfo(t, centre, direction, uv, contact, normal, surface);
    }
    getCrossPoints(centre, direction, uv, contact, surface, crossParams, points, weights);
    if (points.size() != crossParams.size() || !finitePoint(centre))
        return false;
    for (size_t j = 0; j < points.size(); ++j)
        if (!finitePoint(points[j]) || (rational(filletType) && !std::isfinite(weights[j])))
            return false;
    return true;
}

// The output surface is assigned only after both the fit and the finite check succeed, so on
// failure the caller keeps what it had.
bool QEL_FilletSurfaceCreator::fitSurface(MatrixOfQEL_3dPoint const& net, QEL_MatrixOfDouble const& netWeights,
                                          QEL_ListOfDouble const& samples, QEL_ListOfDouble const& crossParams,
                                          QEL_KnotVector const& spineKnots, QEL_KnotVector const& crossKnots,
                                          int seam, QEL_Surface3d_ptr& surface) const
{
    const QEL_ApproxUtils::Weight spineWeight(smoothingFactor > 0.0 ? smoothingFactor : 0.001);
    const QEL_ApproxUtils::Weight crossWeight;
    const QEL_ListOfSizeType none;
    const QEL_ListOfDouble noParams;
    const MatrixOfQEL_3dVector noDerivs;
    const QEL_MatrixOfDouble noWeights;
    MatrixOfQEL_3dPoint control(spineKnots.getControlPointCount(), crossKnots.getControlPointCount());
    QEL_MatrixOfDouble controlWeights(control.rowCount(), control.columnCount(), 1.0);
    bool ok = false;
    // A Sampled net is fitted in both directions at once. The other types are fitted along the
    // spine only, so the net columns turn into columns of control points, with weights fitted
    // alongside for Arc and Conic.
    if (filletType == Sampled)
        ok = QEL_ApproxUtils::evalDeBoorNet(net, samples, crossParams, none, none, noDerivs, noParams, noDerivs,
                                            noParams, noDerivs, noParams, noDerivs, noParams, noDerivs, noDerivs,
                                            noDerivs, noDerivs, spineKnots, crossKnots, seam, -1, nullptr, control,
                                            spineWeight, crossWeight, false);
    else if (rational(filletType))
        ok = QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, net, netWeights, samples, none, noDerivs, noWeights,
                                            noParams, noDerivs, noWeights, noParams, spineKnots, seam, control,
                                            controlWeights, spineWeight);
    else
        ok = QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, net, samples, none, noDerivs, noParams, noDerivs, noParams,
                                            spineKnots, seam, nullptr, control, spineWeight);
    if (!ok)
        return false;
    QEL_Surface3d_ptr fitted;
    fitted.Create(new QEL_NurbsSurface3d(spineKnots, crossKnots, &control,
                                         rational(filletType) ? &controlWeights : nullptr));
    if (!finiteSurface(fitted))
        return false;
    surface = fitted;
    return true;
}

bool QEL_FilletSurfaceCreator::finiteSurface(QEL_Surface3d_ptr const& surface)
{
    if (surface.IsNull() || !surface->IsAKindOf(QEL_NurbsSurface3d::ClassName()))
        return false;
    const QEL_NurbsSurface3d_ptr nurbs(surface);
    for (size_t i = 0; i < nurbs->getControlPointCount(QEL_PARAM_U); ++i)
        for (size_t j = 0; j < nurbs->getControlPointCount(QEL_PARAM_V); ++j) {
            QEL_3dPoint p;
            if (!nurbs->getControlPoint(i, j, p) || !finitePoint(p) || !std::isfinite(nurbs->getControlWeight(i, j)))
                return false;
        }
    return true;
}

// Walks each side curve interval by interval and keeps the largest distance to its input set. A
// side whose curve cannot be extracted keeps a deviation of 0 and so never asks for refinement.
void QEL_FilletSurfaceCreator::measureDeviations(QEL_Surface3d_ptr const& surface, QEL_KnotVector const& spineKnots,
                                                 int seam)
{
    const size_t n = stationCount();
    for (int s = 0; s < 2; ++s) {
        maxDeviation[s] = 0.0;
        QEL_Curve3d_ptr side;
        // The cross knots span the unit interval, so the two sides are the curves at v = 0 and v =
        // 1.
        if (!surface->createIsoCurve(QEL_PARAM_V, double(s), side))
            continue;
        QEL_ListOfDouble bounds;
        // A matched side is checked on intervals taken from the current knots, which therefore
        // follow each refinement. An unmatched side is checked between neighbouring stations.
        if (matching[s])
            QEL_ApproxUtils::getDiscretePar(spineKnots, bounds, seam, 0);
        else
            bounds = stationParameters;
        size_t k = 1;
        for (size_t i = 1; i < bounds.size(); ++i) {
            QEL_Interval range(bounds[i - 1], bounds[i]);
            const double t = 0.5 * (bounds[i - 1] + bounds[i]);
            if (matching[s]) {
                // The station whose parameter first reaches the middle, searched forward only.
                while (k < n - 1 && stationParameters[k] < t)
                    ++k;
            } else {
                k = i;
            }
            QEL_Surface3d_ptr const& input = setSurfaces[s][stationSurfaceIndices[s][k]];
            QEL_Interval uRange = input->getDomain(QEL_PARAM_U), vRange = input->getDomain(QEL_PARAM_V);
            QEL_3dPoint foot, onCurve, onSurface;
            QEL_2dPoint uv = stationContactParameters[s][k];
            double dist = 0.0, parameter = t;
            // The foot point of the interval's middle, searched from the station's contact
            // parameters, gives evalMaxDist its starting uv.
            QEL_DistUtils::closestPoint(side->getPointAt(t), input, stationContactParameters[s][k], uRange, vRange,
                                        foot, &uv, &dist, nullptr);
            const double d = QEL_DistUtils::evalMaxDist(side, input, t, uv, range, uRange, vRange, &onCurve,
                                                        &onSurface, &parameter, nullptr);
            // The parameter and the two points are updated only with a larger distance, so they
            // belong to this measurement only if maxDeviation ends above 0.
            if (d > maxDeviation[s]) {
                maxDeviation[s] = d;
                deviationParameter[s] = parameter;
                deviationPointOnResult[s] = onCurve;
                deviationPointOnInput[s] = onSurface;
            }
        }
    }
}

// Adds one knot near the worst deviation together with its sample, net row and weight row. The row
// is evaluated before the knot is inserted, so a row that fails leaves knots, samples and net as
// they were.
bool QEL_FilletSurfaceCreator::refineAtDeviation(int s, QEL_KnotVector& spineKnots, QEL_ListOfDouble& samples,
                                                 QEL_ListOfDouble const& crossParams, MatrixOfQEL_3dPoint& net,
                                                 QEL_MatrixOfDouble& netWeights) const
{
    const double gap = 0.005 * ballRadius;
    const double t = deviationParameter[s];
    double ratio = 0.0;
    // The knot derived from the Greville abscissa is preferred; t itself is used when that knot is
    // unset, outside the domain or has a ratio too close to 0 or 1.
    double x = spineKnots.getKnotOfGrevilleAbscissa(t, &ratio);
    if (x == QEL_UNSET || !spineKnots.getDomain().contains(x) || ratio < 0.02 || ratio > 0.98)
        x = t;
    // The knots on either side of x must be neighbours in the knot vector; otherwise nothing is
    // inserted.
    const size_t ia = spineKnots.getPrevKnotIndex(x, false), ib = spineKnots.getNextKnotIndex(x, false);
    if (ia == QEL_KnotVector::NO_INDEX || ib == QEL_KnotVector::NO_INDEX || ib != ia + 1)
        return false;
    const double a = spineKnots.getKnotValue(ia), b = spineKnots.getKnotValue(ib);
    // The span needs room for the gap on both sides of the new knot. With ballRadius 2 the gap is
    // 0.01: in a span from 0 to 0.5, x = 0.004 moves to 0.01, while a span shorter than 0.02 is
    // refused. The negated test refuses NaN as well.
    if (!(b - a >= 2.0 * gap))
        return false;
    if (x - a < gap)
        x = a + gap;
    else if (b - x < gap)
        x = b - gap;
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble weights;
    QEL_3dPoint centre;
    if (!crossRow(x, nullptr, crossParams, points, weights, centre) || !spineKnots.insertKnot(x, 1))
        return false;
    // Samples and net rows share this index, which keeps them parallel. On a closed spine x may
    // lie past the last sample, and the new row then goes to the end.
    size_t at = 0;
    while (at < samples.size() && !(samples[at] > x))
        ++at;
    samples.InsertAt(at, x);
    net.InsertRowAt(at, points);
    if (rational(filletType))
        netWeights.InsertRowAt(at, weights);
    return true;
}

bool QEL_FilletSurfaceCreator::run()
{
    resultSets[0].RemoveAll(true);
    resultSets[1].RemoveAll(true);
    result.RemoveAll(true);
    maxDeviation[0] = maxDeviation[1] = QEL_UNSET;
    spineCurve.Clear();
    if (setSurfaces[0].size() == 0 || setSurfaces[1].size() == 0)
        return false;
    if (!(ballRadius > 0.0) || ballRadius == QEL_UNSET || !std::isfinite(ballRadius))
        return false;
    const size_t crossDeg = crossDegree(filletType);
    if (continuity < 0 || continuity > 30 || crossDeg == 0)
        return false;
    // Stations that already exist are used again; two are the least that can bound a span.
    if (stationCentres.size() < 2)
        evaluateFilletInfo();
    if (stationCentres.size() < 2)
        return false;
    const bool closed = spineClosed;
    const int seam = closed ? continuity : -1;
    const bool matchingAny = matching[0] || matching[1];
    const QEL_KnotVector crossKnots(crossDeg, QEL_Interval::Unit);

    QEL_ListOfDouble samples = stationParameters;
    // The extra end samples go in before the knot vector is built from the list, so they shape the
    // knots too.
    if (matchingAny && !closed)
        addEndSamples(samples);
    QEL_KnotVector spineKnots(static_cast<size_t>(continuity) + 1, samples, closed);
    if (!spineKnots.isValid(true))
        return false;
    // A clamped cubic on n distinct knots has n + 2 control points, so two samples are added once
    // the knots are built. From 0, 3, 6 the first insertion gives 0, 1, 3, 6 and the second 0, 1,
    // 3, 5, 6: five samples for five control points.
    if (continuity == 2 && !closed) {
        samples.InsertAt(1, (2.0 * samples[0] + samples[1]) / 3.0);
        const size_t e = samples.size() - 1;
        samples.InsertAt(e, (2.0 * samples[e] + samples[e - 1]) / 3.0);
    }
    QEL_ListOfDouble crossParams;
    QEL_ApproxUtils::getDiscretePar(crossKnots, crossParams, -1, filletType == Sampled ? 2 : 0);
    // On a closed spine the last sample is the seam again, and keeping it would lay the same row
    // twice.
    if (closed)
        samples.RemoveEnd();

    MatrixOfQEL_3dPoint net(samples.size(), crossParams.size());
    QEL_MatrixOfDouble netWeights(samples.size(), crossParams.size(), 1.0);
    ListOfQEL_3dPoint centres;
    size_t k = 0;
    for (size_t j = 0; j < samples.size(); ++j) {
        ListOfQEL_3dPoint points;
        QEL_ListOfDouble weights;
        QEL_3dPoint centre;
        if (!crossRow(samples[j], &k, crossParams, points, weights, centre))
            return false;
        centres.Append(centre);
        net.SetRow(j, points);
        if (rational(filletType))
            netWeights.SetRow(j, weights);
    }

    const QEL_ApproxUtils::Weight spineWeight(smoothingFactor > 0.0 ? smoothingFactor : 0.001);
    // The spine curve is fitted once, from the centres of the initial samples, and is not touched
    // by refinement. If the fit fails, the curve stays empty and the run goes on.
    ListOfQEL_3dPoint spinePoints;
    if (QEL_ApproxUtils::evalDeBoorPolygon(centres, samples, QEL_ListOfSizeType(), ListOfQEL_3dVector(),
                                           QEL_ListOfDouble(), ListOfQEL_3dVector(), QEL_ListOfDouble(), spineKnots,
                                           seam, nullptr, spinePoints, spineWeight))
        spineCurve.Create(new QEL_NurbsCurve3d(spineKnots, &spinePoints, nullptr));

    for (int s = 0; s < 2; ++s) {
        contactRuns[s].clear();
        if (matching[s] || trim[s])
            collectContactRuns(s);
    }
    size_t spans = spineKnots.getSpanCount();
    QEL_Surface3d_ptr surface;
    // Aligning comes before measuring, so the deviations describe the surface that is returned.
    // Each further pass needs at least one new span and maxNSegments limits these, so the loop
    // ends. Both sides may insert in one pass, the second working on knots the first has changed.
    for (;;) {
        if (!fitSurface(net, netWeights, samples, crossParams, spineKnots, crossKnots, seam, surface))
            return false;
        if (matchingAny)
            alignSidesToSets(surface, spineKnots.getDegree());
        measureDeviations(surface, spineKnots, seam);
        if (!matchingAny || !(deviationTolerance > 0.0))
            break;
        bool inserted = false;
        for (int s = 0; s < 2 && spans < maxNSegments; ++s) {
            if (!matching[s] || !(maxDeviation[s] > deviationTolerance))
                continue;
            if (refineAtDeviation(s, spineKnots, samples, crossParams, net, netWeights)) {
                ++spans;
                inserted = true;
            }
        }
        if (!inserted)
            break;
    }
    result.Append(surface);
    if (trim[0] || trim[1])
        trimInputSets(surface);
    return true;
}
