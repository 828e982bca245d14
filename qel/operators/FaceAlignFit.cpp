/*
 * Turns samples of how far a surface must move into a new NURBS surface. Curve samples come first
 * in run.samples; addFillIn appends samples for grid cells they leave empty, and run.curveSamples
 * marks the border between the two groups. fit solves for a net of shifts, adds it to the working
 * surface's net and, when strips carry cross derivatives, solves again with derivative targets.
 * restoreOutside then extends a trimmed result over the surface's domain and puts original control
 * points back outside the trimmed box. m_result is assigned only after the last check has passed.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/MatrixOfNumbers.h"
#include "qel/foundation/PointNets.h"
#include "qel/operators/FaceAlignOperator.h"
#include "qel/operators/detail/FaceAlignRun.h"
#include "qel/topology/FaceUtils.h"

namespace {

using Sample = QEL_FaceAlignOperator::Run::Sample;

constexpr size_t NONE = static_cast<size_t>(-1);

bool contains(QEL_ListOfSizeType const& list, size_t value)
{
    size_t index = 0;
    return list.findFirst(value, index);
}

// The grid index along one direction whose cell holds x: cells split at the middles between
// neighbouring parameters; NONE on a middle, and with bounds also outside the open interval.
size_t cellOf(QEL_ListOfDouble const& par, double x, QEL_Interval const* bounds)
{
    // NaN has to stop here: the comparisons in the loop would be false for it and it would count
    // as cell 0.
    if (!std::isfinite(x) || (bounds && !bounds->contains(x, true)))
        return NONE;
    // Needs par in ascending order, since the loop stops at the first middle above x. With par 0,
    // 1, 3 the middles are 0.5 and 2: x = 1.2 gives cell 1, x = 2 gives NONE, and x = 9 without
    // bounds gives the last cell, 2.
    size_t below = 0;
    for (size_t i = 0; i + 1 < par.size(); ++i) {
        const double middle = (par[i] + par[i + 1]) / 2.0;
        if (x == middle)
            return NONE;
        if (middle < x)
            below = i + 1;
        else
            break;
    }
    return below;
}

} // namespace

// Needs run.curveSamples, so mergeCorners has to come first. Grid flags are stored row by row:
// cell (i, j) is at i * nv + j.
void QEL_FaceAlignOperator::addFillIn(Run& run) const
{
    QEL_ListOfDouble const& pu = run.par[0];
    QEL_ListOfDouble const& pv = run.par[1];
    const size_t nu = pu.size(), nv = pv.size();
    std::vector<char> inside(nu * nv, 0), occupied(nu * nv, 0);
    QEL_MatrixOfBool active;
    const bool marked = m_face.IsValid()
                            ? QEL_FaceUtils::isActiveParameter(m_face, pu, pv, active, true, 0.001)
                            : QEL_FaceUtils::isActiveParameter(m_faces, pu, pv, active, true, 0.001);
    // If the face test fails or its matrix has another shape, the flags stay 0 and the fill-ins
    // get the low outside weight.
    if (marked && active.rowCount() == nu && active.columnCount() == nv)
        for (size_t k = 0; k < nu * nv; ++k)
            inside[k] = active[k];

    const size_t n = run.curveSamples;
    QEL_Interval bounds[2];
    // Samples beyond the domain are ignored only when there are at least as many curve samples as
    // cells; with fewer, they count for the edge cells.
    const bool bounded = n >= nu * nv;
    for (int d = 0; d < 2; ++d) {
        // The bounds test excludes the end values, so the interval is widened slightly to keep
        // samples lying exactly on the domain's edge.
        const double widen = 1e-6 * run.domain[d].getLength();
        bounds[d] = QEL_Interval(run.domain[d][0] - widen, run.domain[d][1] + widen);
    }
    for (size_t k = 0; k < n; ++k) {
        QEL_2dPoint const& uv = run.samples[k].uv;
        const size_t i = cellOf(pu, uv.X(), bounded ? &bounds[0] : nullptr);
        const size_t j = cellOf(pv, uv.Y(), bounded ? &bounds[1] : nullptr);
        // A sample in a kink row or column does not occupy its cell, so that cell still gets a
        // fill-in.
        if (i != NONE && j != NONE && !contains(run.kinks[0], i) && !contains(run.kinks[1], j))
            occupied[i * nv + j] = 1;
    }

    // Distances between parameters normalised to the domains.
    std::vector<QEL_2dPoint> normalised(n);
    const auto normalise = [&](QEL_2dPoint const& uv) {
        QEL_2dPoint p;
        for (int d = 0; d < 2; ++d) {
            const double length = run.domain[d].getLength();
            p[d] = length > 0.0 ? (uv[d] - run.domain[d][0]) / length : 0.0;
        }
        return p;
    };
    for (size_t k = 0; k < n; ++k)
        normalised[k] = normalise(run.samples[k].uv);
    // Built over the curve samples alone, so a fill-in appended below never becomes the nearest
    // sample of a later one.
    const qel_detail::NearestSampleSearch search(normalised);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            if (occupied[i * nv + j])
                continue;
            Sample fill;
            fill.uv = QEL_2dPoint(pu[i], pv[j]);
            double distanceSqr = 1.0;
            const size_t nearest = search.nearest(normalise(fill.uv), distanceSqr);
            // The normalised distance can reach the square root of 2 across the domain; the cap
            // keeps the fading factor 1 - d from going negative.
            const double d = nearest == NONE ? 1.0 : std::min(1.0, std::sqrt(distanceSqr));
            fill.displacement = nearest == NONE ? QEL_3dVector(0, 0, 0) : run.samples[nearest].displacement * (1.0 - d);
            fill.position = run.surface->getPointAt(pu[i], pv[j]) + fill.displacement;
            // Blends from weight 1 beside a curve sample to 10 inside the face or 0.05 outside it.
            // At d = 0.5 that is 5.5 inside and 0.525 outside, and the displacement is halved.
            fill.weight = d * (inside[i * nv + j] ? 10.0 : 0.05) + (1.0 - d);
            run.samples.push_back(fill);
        }
}

// Returns false as soon as a step fails, leaving m_result as it was.
bool QEL_FaceAlignOperator::fit(Run& run)
{
    using namespace QEL_ApproxUtils;
    const Weight weightU(m_smooth[0], 0, 0), weightV(m_smooth[1], 0, 0);
    const size_t count = run.samples.size();
    ListOfQEL_2dPoint params(count);
    ListOfQEL_3dVector displacements(count);
    ListOfQEL_3dPoint positions(count);
    QEL_ListOfDouble weights(count);
    for (Sample const& s : run.samples) {
        params.Append(s.uv);
        displacements.Append(s.displacement);
        positions.Append(s.position);
        weights.Append(s.weight);
    }
    const QEL_ListOfSizeType fixed;
    const ListOfQEL_3dVector noVectors;
    const ListOfQEL_2dPoint noParams;
    MatrixOfQEL_3dVector shift;
    // Fits the displacements instead of the positions, so where nothing moves the surface keeps
    // its own shape instead of an approximation of it.
    if (!evalDeBoorNet(displacements, params, fixed, &weights, noVectors, noParams, noVectors, noParams, noVectors,
                       noParams, noVectors, noParams, noVectors, noParams, run.knots[0], run.knots[1], run.seam[0],
                       run.seam[1], run.controlWeights(), shift, weightU, weightV, false))
        return false;
    MatrixOfQEL_3dPoint net;
    if (!run.working->getControlPoints(net) || net.rowCount() != shift.rowCount() ||
        net.columnCount() != shift.columnCount())
        return false;
    // Adding nets point by point adds the surfaces, because the shift was solved on the working
    // surface's knots and control weights.
    for (size_t k = 0; k < net.size(); ++k)
        net[k] = net[k] + shift[k];

    if (run.maxDepth > 0) {
        QEL_NurbsSurface3d_ptr displaced;
        displaced.Create(new QEL_NurbsSurface3d(run.knots[0], run.knots[1], &net, run.controlWeights()));
        ListOfQEL_3dVector targets[5];
        ListOfQEL_2dPoint at[5];
        for (size_t k = 0; k < run.curveSamples; ++k) {
            Sample const& s = run.samples[k];
            // Orders above 2 are dropped, as the fit has target slots for first and second
            // derivatives only.
            const int depth = std::min(s.strip.getDerivativeDepth(), 2);
            QEL_Surface3dPoint own;
            if (depth <= 0 || !displaced->evalSurfacePointAt(s.uv.X(), s.uv.Y(), own, static_cast<size_t>(depth)))
                continue;
            // The target combines the strip's sample with the displaced surface's own derivatives,
            // which is why the first fit has to be complete before this loop.
            const QEL_Surface3dPoint target = s.strip.getSurfacePoint(own);
            if (target.getDerivativeDepth() < depth)
                continue;
            // The order of these pairs fixes what each slot of targets holds, and the call below
            // passes the slots in that order. Depth 1 fills the first two, depth 2 all five.
            const size_t orders[5][2] = {{1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};
            for (int m = 0; m < (depth > 1 ? 5 : 2); ++m) {
                const QEL_3dVector v = target.Derivative(orders[m][0], orders[m][1]);
                if (!qel_detail::isUsable(v, 3))
                    continue;
                targets[m].Append(v);
                at[m].Append(s.uv);
            }
        }
        // Fill-ins now aim at the first fit's surface, so the second solve bends towards the
        // derivatives without undoing the shape found there. Curve samples keep their strip
        // positions.
        for (size_t k = run.curveSamples; k < count; ++k)
            positions[k] = displaced->getPointAt(run.samples[k].uv.X(), run.samples[k].uv.Y());
        MatrixOfQEL_3dPoint refit;
        if (!evalDeBoorNet(positions, params, fixed, &weights, targets[0], at[0], targets[1], at[1], targets[2], at[2],
                           targets[3], at[3], targets[4], at[4], run.knots[0], run.knots[1], run.seam[0], run.seam[1],
                           run.controlWeights(), refit, weightU, weightV, false))
            return false;
        // This solve was on positions, so its net replaces the earlier one and is not added to it.
        net = refit;
    }

    QEL_NurbsSurface3d_ptr result;
    result.Create(new QEL_NurbsSurface3d(run.knots[0], run.knots[1], &net, run.controlWeights()));
    if (!result->isValid())
        return false;
    if (!restoreOutside(run, result))
        return false;
    MatrixOfQEL_3dPoint final;
    if (!result->getControlPoints(final))
        return false;
    // Checked last because extending, inserting knots and copying points can all change the net
    // after the solve.
    for (size_t k = 0; k < final.size(); ++k)
        if (!qel_detail::isUsable(final[k], 3))
            return false;
    m_result = QEL_Surface3d_ptr(result);
    return true;
}

// Changes result in place. Only a failed extension returns false; where the nets cannot be
// matched, the extended surface is kept without copying points back.
bool QEL_FaceAlignOperator::restoreOutside(Run const& run, QEL_NurbsSurface3d_ptr const& result) const
{
    size_t pre[2] = {0, 0}, post[2] = {0, 0};
    int faceSeam[2];
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        faceSeam[d] = run.surface->getSeamContinuity(dir, Run::closedTolerance);
        if (!run.trimmed[d])
            continue;
        // A result that does not cover the surface's domain again is no result.
        if (!result->extend(dir, run.surface->getDomain(dir)))
            return false;
        QEL_KnotVector own = run.surface->getKnotVector(dir);
        if (faceSeam[d] > 0)
            own.clampKnotVector(QEL_CURVE_BOTH_ENDS);
        QEL_ListOfDouble missing;
        if (!own.includes(result->getKnotVector(dir), missing, run.surface->getParameterSnapTolerance(dir)))
            continue;
        // insertKnots gets a copy, so missing stays intact for the counts below.
        QEL_ListOfDouble inserted(missing);
        if (missing.size() > 0 &&
            !result->insertKnots(dir, inserted, run.surface->getParameterSnapTolerance(dir), true))
            continue;
        // Counts the inserted knots on either side of the box. With missing 0.1, 0.2, 0.8 and box
        // 0.25 to 0.75, pre is 2 and post is 1. Stopping post at size minus pre keeps a knot from
        // being counted twice.
        while (pre[d] < missing.size() && missing[pre[d]] < run.box[d][0])
            ++pre[d];
        while (post[d] < missing.size() - pre[d] && missing[missing.size() - 1 - post[d]] > run.box[d][1])
            ++post[d];
    }
    if (pre[0] + post[0] + pre[1] + post[1] == 0)
        return true;
    for (int d = 0; d < 2; ++d) {
        const bool sameSeam = run.seam[d] == faceSeam[d];
        // The casts keep the comparison signed; a negative faceSeam would otherwise become a huge
        // unsigned number.
        const bool wide = static_cast<long long>(pre[d]) > faceSeam[d] && static_cast<long long>(post[d]) > faceSeam[d];
        if (!sameSeam && !wide)
            return true;
    }
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        // The knots were matched against a clamped copy of the surface's vector, so a direction
        // with the smoother original seam is cycled before points are copied.
        if (faceSeam[d] > 0 && faceSeam[d] > run.seam[d]) {
            QEL_KnotVector cycled = result->getKnotVector(dir);
            QEL_ListOfDouble values;
            if (cycled.cycleKnotVector(faceSeam[d]) && cycled.getKnotValues(values))
                result->setKnotValues(dir, values);
        }
    }
    // Copy only onto a net of the same shape: a direction that took no knots shifts the indices.
    const size_t nu = run.surface->getControlPointCount(QEL_PARAM_U);
    const size_t nv = run.surface->getControlPointCount(QEL_PARAM_V);
    if (result->getControlPointCount(QEL_PARAM_U) != nu || result->getControlPointCount(QEL_PARAM_V) != nv)
        return true;
    for (size_t r = 0; r < nu; ++r)
        for (size_t c = 0; c < nv; ++c) {
            // Keeps the fitted points in the middle. With 10 rows, pre 2 and post 1, rows 2 to 8
            // stay and rows 0, 1 and 9 are copied back.
            if (r >= pre[0] && r + post[0] < nu && c >= pre[1] && c + post[1] < nv)
                continue;
            QEL_3dPoint p;
            if (run.surface->getControlPoint(r, c, p))
                result->setControlPoint(r, c, p);
            // The weight goes with its point, since the same point under another weight would give
            // a different shape.
            if (run.rational)
                result->setControlWeight(r, c, run.surface->getControlWeight(r, c));
        }
    return true;
}
