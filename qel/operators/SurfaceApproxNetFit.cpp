// The net fit of the surface approximation operator: pairs of segments fitted to sample grids
// of the input, with re-parameterisation passes, compensation, cross tangents and the tangent
// continuity of a forced NURBS input restored at its seams and joints.

#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/math/Unset.h"
#include "qel/operators/SurfaceApproxOperator.h"
#include "qel/operators/detail/SurfaceApproxRun.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

using qel_detail::SURFACE_APPROX_MAX_GRID;
using qel_detail::SURFACE_APPROX_MAX_SAMPLES;
using qel_detail::SURFACE_APPROX_TANGENT_ANGLE;
using qel_detail::surfaceApproxFinite;
using qel_detail::surfaceApproxSide;

namespace {

using Method = QEL_ApproxUtils::DiscretisationMethod;

// These methods make fitNet build an iso curve for the direction. Only three of them also use it
// to place the segment intervals; chord length and angle change just hand it on to the fitting
// parameters.
bool needsIso(Method m)
{
    return m == QEL_ApproxUtils::RelativeArcLength || m == QEL_ApproxUtils::RelativeFlexure ||
           m == QEL_ApproxUtils::ChordLength || m == QEL_ApproxUtils::AngleChange ||
           m == QEL_ApproxUtils::ArcLengthFlexureMixture;
}

// Control point k of the row (index `row` across dir) of a net, counted along dir.
QEL_3dPoint& along(MatrixOfQEL_3dPoint& net, int dir, size_t row, size_t k)
{
    return dir == 0 ? net(k, row) : net(row, k);
}

// Uses the same index order as along, so tests on the input's control points and moves of the
// fitted ones address the same rows.
QEL_3dPoint alongInput(QEL_NurbsSurface3d const& s, int dir, size_t row, size_t k)
{
    QEL_3dPoint p;
    if (dir == 0)
        s.getControlPoint(k, row, p);
    else
        s.getControlPoint(row, k, p);
    return p;
}

// Below half a degree between the legs; a vanishing leg has no direction and is not G1.
bool sameDirection(QEL_3dVector const& a, QEL_3dVector const& b)
{
    const double la = a.Length(), lb = b.Length();
    if (!(la > 0.0) || !(lb > 0.0) || !std::isfinite(la) || !std::isfinite(lb))
        return false;
    // Rounding can push the cosine of parallel legs slightly past 1. Without the clamp acos would
    // return NaN, the comparison would fail and a smooth joint would be taken for a kink.
    const double c = std::max(-1.0, std::min(1.0, (a * b) / (la * lb)));
    return std::acos(c) < SURFACE_APPROX_TANGENT_ANGLE;
}

// Finite and strictly increasing.
bool increasing(QEL_ListOfDouble const& p)
{
    // An empty list passes, and the negated comparison rejects equal neighbours as well as falling
    // ones.
    for (size_t k = 0; k < p.size(); ++k) {
        if (!std::isfinite(p[k]) || isUnset(p[k]) || (k > 0 && !(p[k] > p[k - 1])))
            return false;
    }
    return true;
}

// Nothing is checked here; each caller tests isValid before it evaluates the surface. Null weights
// are passed on for an unweighted fit.
QEL_NurbsSurface3d_ptr surfaceOf(QEL_KnotVector const& u, QEL_KnotVector const& v,
                                 MatrixOfQEL_3dPoint const& net, QEL_MatrixOfDouble const* weights)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(u, v, &net, weights));
    return s;
}

// The per-row mean distance between neighbouring sample rows along dir: entry k for rows k, k+1.
void spacing(MatrixOfQEL_3dPoint const& grid, int dir, QEL_ListOfDouble& out)
{
    // The result has one entry fewer than there are rows along dir, and none for fewer than two
    // rows.
    const size_t n = dir == 0 ? grid.rowCount() : grid.columnCount();
    const size_t m = dir == 0 ? grid.columnCount() : grid.rowCount();
    out.RemoveAll(true);
    for (size_t k = 0; k + 1 < n; ++k) {
        double sum = 0.0;
        for (size_t o = 0; o < m; ++o) {
            QEL_3dPoint const& a = dir == 0 ? grid(k, o) : grid(o, k);
            QEL_3dPoint const& b = dir == 0 ? grid(k + 1, o) : grid(o, k + 1);
            sum += (b - a).Length();
        }
        out.Append(m > 0 ? sum / static_cast<double>(m) : 0.0);
    }
}

} // namespace

// The segment intervals of direction d: equal relative measure of the iso curve for methods 1,
// 2 and 7, else the segment knot domains.
bool QEL_SurfaceApproxOperator::segmentIntervals(Run& run, int d) const
{
    // The knot domains are entered first and stay in force whenever the measured intervals cannot
    // be had, so a missing iso curve or a failed measurement is no error.
    ListOfQEL_KnotVector const& segs = run.segments[d];
    run.intervals[d].RemoveAll(true);
    for (size_t s = 0; s < segs.size(); ++s)
        run.intervals[d].Append(segs[s].getDomain());
    const Method m = m_method[d];
    const bool measured = m == QEL_ApproxUtils::RelativeArcLength || m == QEL_ApproxUtils::RelativeFlexure ||
                          m == QEL_ApproxUtils::ArcLengthFlexureMixture;
    if (!measured || run.iso[d].IsNull())
        return true;
    // A single segment has no inner bounds to place, so it takes the whole input range without
    // measuring.
    if (segs.size() == 1) {
        run.intervals[d][0] = run.range[d];
        return true;
    }
    // The list holds the start of each segment and the end of the last, one value more than there
    // are segments.
    QEL_ListOfDouble bounds(segs.size() + 1), relative(segs.size() + 1), params(segs.size() + 1);
    for (size_t s = 0; s < segs.size(); ++s)
        bounds.Append(segs[s].getDomain()[0]);
    bounds.Append(segs.End().getDomain()[1]);
    QEL_ApproxUtils::getRelativePar(bounds, relative);
    if (m == QEL_ApproxUtils::RelativeArcLength)
        QEL_MeasureUtils::getParamsOfRelArcLength(run.iso[d], relative, params, &run.range[d],
                                                  QEL_MeasureUtils::default_arc_length_tol);
    else if (m == QEL_ApproxUtils::RelativeFlexure)
        QEL_MeasureUtils::getParamsOfRelFlexure(run.iso[d], relative, params, &run.range[d],
                                                QEL_MeasureUtils::default_flexure_tol);
    else
        QEL_MeasureUtils::getParamsOfRelMixture(m_methodParameter[d], run.iso[d], relative, params, &run.range[d],
                                                QEL_MeasureUtils::default_arc_length_tol,
                                                QEL_MeasureUtils::default_flexure_tol);
    // A wrong count or parameters that do not increase would give empty or reversed intervals; the
    // knot domains are kept instead.
    if (params.size() != bounds.size() || !increasing(params))
        return true;
    // Neighbouring intervals share a bound, so the segments cover the measured range without gaps.
    for (size_t s = 0; s < segs.size(); ++s)
        run.intervals[d][s] = QEL_Interval(params[s], params[s + 1]);
    return true;
}

// Sample parameters of segment s of direction d with divisions, the interpolation parameters
// placed among them, the fitting parameters on the input and the tangent parameters.
void QEL_SurfaceApproxOperator::sampleParameters(Run const& run, Pair& pair, int d, size_t s) const
{
    // The pair keeps a pointer to this segment, so run.segments must not be changed while the pair
    // is in use.
    QEL_KnotVector const& knots = run.segments[d][s];
    const QEL_Interval domain = knots.getDomain();
    pair.knots[d] = &knots;
    pair.domain[d] = domain;
    QEL_ListOfDouble& p = pair.params[d];
    p.RemoveAll(true);
    QEL_ApproxUtils::getDiscretePar(knots, p, run.fitSeam[d], 2);

    const bool cyclic = run.fitSeam[d] >= 0;
    const size_t k = m_divisions[d];
    if (k > 0 && p.size() > 0 && k < SURFACE_APPROX_MAX_SAMPLES) {
        const double length = domain.getLength();
        // The closing sample one period after the first makes the gap across the seam an interval
        // like the others, so that it is divided too.
        if (cyclic)
            p.Append(p[0] + length);
        const size_t m = k + 1, n = p.size() - 1;
        // If the divided list would exceed the sample limit, the undivided samples are kept.
        if (n * m + 1 <= SURFACE_APPROX_MAX_SAMPLES) {
            QEL_ListOfDouble refined(n * m + 1);
            // Each interval is cut into m equal parts: samples 0 and 1 with one division become 0,
            // 0.5 and 1. The last sample is added after the loop, as each interval contributes
            // only its start.
            for (size_t q = 0; q < n; ++q)
                for (size_t r = 0; r < m; ++r)
                    refined.Append(r == 0 ? p[q]
                                          : ((static_cast<double>(m - r)) * p[q] + static_cast<double>(r) * p[q + 1]) /
                                                static_cast<double>(m));
            refined.Append(p[n]);
            p = refined;
        }
        // The closing sample repeats the first and is dropped, and samples past the domain end
        // move back by one period. On the domain 0 to 4, samples from 0.5 to 3.5 in steps of 1
        // with three divisions end in 3.75, 4, 4.25; the 4.25 becomes 0.25 at the front. Taking
        // them from the end, largest first, keeps the list ascending.
        if (cyclic) {
            p.RemoveEnd();
            while (p.size() > 0 && p.End() > domain[1]) {
                const double x = p.End() - length;
                p.RemoveEnd();
                p.Prepend(x);
            }
        }
    }

    // Interpolation parameters of the segment, ascending, put among the samples.
    QEL_ListOfDouble interp(10);
    QEL_Interval const& interval = run.intervals[d][s];
    for (size_t q = 0; q < m_interpolationParameters[d].size(); ++q) {
        const double x = m_interpolationParameters[d][q];
        if (std::isfinite(x) && interval.contains(x))
            interp.Append(x);
    }
    std::sort(&interp[0], &interp[0] + interp.size());
    pair.fixed[d].RemoveAll(true);
    // The fixed list stores indices into p, and these stay right because the values come in
    // ascending order. Only the first can lie before p[0], when no index has been stored yet, and
    // each later insertion lands behind the earlier ones.
    size_t from = 1;
    for (size_t q = 0; q < interp.size() && p.size() > 0; ++q) {
        const double x = interp[q];
        if (x < p[0]) {
            p.Prepend(x);
            pair.fixed[d].Append(0);
            from = 1;
            continue;
        }
        if (x > p.End()) {
            p.Append(x);
            pair.fixed[d].Append(p.size() - 1);
            from = p.size();
            continue;
        }
        for (size_t g = from; g < p.size(); ++g) {
            if (p[g - 1] < x && x < p[g]) {
                p.InsertAt(g, x);
                pair.fixed[d].Append(g);
                from = g + 1;
                break;
            }
        }
    }

    // Tangent parameters: the border tangents of the outer segments and those inside.
    QEL_ListOfDouble& t = pair.tangents[d];
    // Border tangents belong to the outer segments only: the start to the first and the end to the
    // last. A single segment can get both.
    t.RemoveAll(true);
    if (m_borderTangent[surfaceApproxSide(d, 0)] && s == 0)
        t.Append(domain[0]);
    for (size_t q = 0; q < m_tangentParameters[d].size(); ++q) {
        const double x = m_tangentParameters[d][q];
        if (std::isfinite(x) && domain.contains(x))
            t.Append(x);
    }
    if (m_borderTangent[surfaceApproxSide(d, 1)] && s + 1 == run.segments[d].size())
        t.Append(domain[1]);

    // From here on there are two parameter lists of equal length: params on the fit and fitting on
    // the input. They are the same unless a discretisation method is set in either direction.
    pair.fitting[d] = p;
    if (m_method[0] != 0 || m_method[1] != 0)
        QEL_ApproxUtils::getFittingPar(m_method[d], m_methodParameter[d], run.iso[d], interval, p, domain,
                                       pair.fitting[d]);
}

// Splits both knot vectors into linked segments, fits every pair of a u and a v segment on its own
// and assembles the results in one net. The seams, border flag and iso curves in run are worked
// out first because the pair fits read them.
bool QEL_SurfaceApproxOperator::fitNet(Run& run, MatrixOfQEL_3dPoint& net) const
{
    for (int d = 0; d < 2; ++d) {
        if (!run.knots[d].getLinkedKnotVectors(run.segments[d]) || run.segments[d].size() == 0)
            return false;
    }
    for (int d = 0; d < 2; ++d) {
        // The effective seam needs a cyclic direction with at least four control points. The fit
        // itself sees it only when the direction is one segment, since a piece of a split
        // direction does not close on itself.
        run.effectiveSeam[d] = m_cyclic[d] && run.knots[d].getControlPointCount() >= 4 ? run.seam[d] : -1;
        run.fitSeam[d] = run.segments[d].size() == 1 ? run.effectiveSeam[d] : -1;
    }
    // The border mode needs a fit without a seam in both directions and a preserved side from each
    // of the index pairs 1, 3 and 0, 2.
    run.border = run.fitSeam[0] < 0 && run.fitSeam[1] < 0 && (m_preserveBorder[3] || m_preserveBorder[1]) &&
                 (m_preserveBorder[0] || m_preserveBorder[2]);

    // A closed NURBS input smooth at its seam keeps that seam tangent continuous.
    for (int d = 0; d < 2; ++d) {
        run.g1Seam[d] = false;
        if (run.nurbs.IsNull() || run.effectiveSeam[d] != 0)
            continue;
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        // The seam is examined only if the fit covers the input's full domain and neither side at
        // the seam is to be preserved, as restoreG1 moves control points there.
        if (run.nurbs->getDomain(dir) != run.range[d] || m_preserveBorder[surfaceApproxSide(d, 0)] ||
            m_preserveBorder[surfaceApproxSide(d, 1)])
            continue;
        const size_t n = run.nurbs->getControlPointCount(dir);
        const size_t rows = run.nurbs->getControlPointCount(static_cast<QEL_ParamDirection>(1 - d));
        bool g1 = n >= 3;
        for (size_t r = 0; g1 && r < rows; ++r) {
            // On a closed input the last control point repeats the first, so the leg arriving at
            // the seam starts at index n - 2. Every row has to pass; one kink is enough to drop
            // the condition.
            const QEL_3dPoint p0 = alongInput(*run.nurbs, d, r, 0), p1 = alongInput(*run.nurbs, d, r, 1);
            const QEL_3dPoint pl = alongInput(*run.nurbs, d, r, n - 2);
            g1 = sameDirection(p0 - pl, p1 - p0);
        }
        run.g1Seam[d] = g1;
    }

    for (int d = 0; d < 2; ++d) {
        // Clearing the curve first keeps one from an earlier fit out of this one. If none can be
        // built it stays null, and segmentIntervals falls back to the knot domains.
        run.iso[d] = QEL_Curve3d_ptr();
        if (!needsIso(m_method[d]))
            continue;
        const int o = 1 - d;
        // The curve that measures direction d lies at the middle of the other direction's range,
        // so that one curve stands for all rows.
        const double mid = run.range[o].getMid();
        if (run.nurbs.IsValid()) {
            QEL_NurbsCurve3d_ptr iso;
            if (run.nurbs->createNurbsIsoCurve(static_cast<QEL_ParamDirection>(o), mid, iso) && iso.IsValid())
                run.iso[d] = QEL_Curve3d_ptr(iso);
        } else {
            QEL_CurveOnSurface3d_ptr iso;
            iso.Create(new QEL_CurveOnSurface3d(static_cast<QEL_ParamDirection>(o), mid, m_input));
            if (iso->isValid())
                run.iso[d] = QEL_Curve3d_ptr(iso);
        }
        segmentIntervals(run, d);
    }
    // Directions without an iso curve still need their intervals, which sampleParameters reads for
    // both.
    for (int d = 0; d < 2; ++d)
        if (!needsIso(m_method[d]))
            segmentIntervals(run, d);

    const size_t nu = run.knots[0].getControlPointCount(), nv = run.knots[1].getControlPointCount();
    const bool single = run.segments[0].size() == 1 && run.segments[1].size() == 1;
    // Linked segments share a control point, so the offsets advance by one less than the segment's
    // count. Two segments of 4 points fill a net of 7 from offsets 0 and 3; row 3 is written by
    // both, and the later pair's values stay.
    net.resize(nu, nv);
    size_t offsetU = 0;
    for (size_t i = 0; i < run.segments[0].size(); ++i) {
        size_t offsetV = 0;
        const size_t cu = run.segments[0][i].getControlPointCount();
        for (size_t j = 0; j < run.segments[1].size(); ++j) {
            const size_t cv = run.segments[1][j].getControlPointCount();
            Pair pair;
            sampleParameters(run, pair, 0, i);
            sampleParameters(run, pair, 1, j);
            if (run.weighted) {
                pair.weighted = true;
                if (single) {
                    pair.weights = m_weights;
                } else {
                    // The weights are cut out at the offsets used for the net, so pairs that share
                    // a row or column see the same weights there.
                    pair.weights.resize(cu, cv);
                    for (size_t a = 0; a < cu; ++a)
                        for (size_t b = 0; b < cv; ++b)
                            pair.weights(a, b) = m_weights(offsetU + a, offsetV + b);
                }
            }
            // One failed pair fails the whole fit, as the net would have a hole.
            if (!fitPair(run, pair))
                return false;
            for (size_t a = 0; a < cu; ++a)
                for (size_t b = 0; b < cv; ++b)
                    net(offsetU + a, offsetV + b) = pair.net(a, b);
            offsetV += cv - 1;
        }
        offsetU += cu - 1;
    }
    // This has to wait until all pairs are in the net, because the control points on both sides of
    // a joint come from different pairs.
    restoreG1(run, net);
    return surfaceApproxFinite(net);
}

namespace {

// The gridded fit of a pair with the given cross-derivative conditions.
struct PairSolve {
    // The smoothing weights are held by reference to the operator's own members, so a solver is
    // only good within the call that makes it.
    QEL_ApproxUtils::Weight const& wu;
    QEL_ApproxUtils::Weight const& wv;
    int seamU, seamV;
    bool border;

    template <class Pair>
    bool operator()(Pair const& p, QEL_ListOfDouble const& paramsU, QEL_ListOfDouble const& paramsV,
                    MatrixOfQEL_3dVector const& du, QEL_ListOfDouble const& tu, MatrixOfQEL_3dVector const& dv,
                    QEL_ListOfDouble const& tv, MatrixOfQEL_3dVector const& duv, MatrixOfQEL_3dPoint& out) const
    {
        // The empty lists fill the places of conditions that this fit does not impose. A solve
        // that succeeds but yields a net that is not finite also counts as failed. The output may
        // have been written by then, which is why the later steps solve into a separate net.
        const MatrixOfQEL_3dVector none;
        const QEL_ListOfDouble noParams;
        return QEL_ApproxUtils::evalDeBoorNet(p.grid, paramsU, paramsV, p.fixed[0], p.fixed[1], du, tu, dv, tv, none,
                                              noParams, none, noParams, duv, none, none, none, *p.knots[0],
                                              *p.knots[1], seamU, seamV, p.weighted ? &p.weights : nullptr, out, wu,
                                              wv, border) &&
               surfaceApproxFinite(out);
    }
};

} // namespace

// Samples the input, makes a plain fit and then improves it. The order matters:
// re-parameterisation and compensation start from an existing net, and the cross tangents take
// their lengths from the fit that these two leave behind.
bool QEL_SurfaceApproxOperator::fitPair(Run const& run, Pair& pair) const
{
    // Dividing the limit instead of multiplying the sizes keeps the test free of overflow, and the
    // zero checks before it keep the divisor valid.
    if (pair.params[0].size() == 0 || pair.params[1].size() == 0 ||
        pair.params[0].size() > SURFACE_APPROX_MAX_GRID / pair.params[1].size())
        return false;
    QEL_ConstructionUtils::evalNet(m_input, pair.fitting[0], pair.fitting[1], pair.grid);
    // The grid must have one point for each pair of parameters, since every later step uses the
    // same indices for both.
    if (pair.grid.rowCount() != pair.params[0].size() || pair.grid.columnCount() != pair.params[1].size() ||
        !surfaceApproxFinite(pair.grid))
        return false;
    const PairSolve solve{m_smoothing[0], m_smoothing[1], run.fitSeam[0], run.fitSeam[1], run.border};
    const MatrixOfQEL_3dVector none;
    const QEL_ListOfDouble noParams;
    if (!solve(pair, pair.params[0], pair.params[1], none, noParams, none, noParams, none, pair.net))
        return false;
    // Neither this step nor the compensation can fail the pair; when they give up, the net they
    // had last stays. The cross tangents at the end can fail it.
    if (m_iterations > 0)
        iterate(run, pair);
    if (m_compensation && pair.net.rowCount() > 2 && pair.net.columnCount() > 2)
        compensate(run, pair);
    return crossTangents(run, pair);
}

// Re-parameterisation: the samples projected onto the fit spread the parameters where the fit
// runs slower than the samples. A pass whose parameters are not finite and increasing, or whose
// re-fit fails, ends the passes with the last good net.
void QEL_SurfaceApproxOperator::iterate(Run const& run, Pair& pair) const
{
    const PairSolve solve{m_smoothing[0], m_smoothing[1], run.fitSeam[0], run.fitSeam[1], run.border};
    const MatrixOfQEL_3dVector none;
    const QEL_ListOfDouble noParams;
    const size_t nr = pair.grid.rowCount(), nc = pair.grid.columnCount();
    if (nr < 2 || nc < 2)
        return;
    // The sample grid does not change during the passes, so its spacing is measured once; only the
    // feet on the fit are measured again.
    QEL_ListOfDouble sampleSpacing[2];
    spacing(pair.grid, 0, sampleSpacing[0]);
    spacing(pair.grid, 1, sampleSpacing[1]);
    // The end parameters are remembered because every pass lets the list drift and then scales it
    // back onto this range.
    const double first[2] = {pair.params[0][0], pair.params[1][0]};
    const double last[2] = {pair.params[0].End(), pair.params[1].End()};
    MatrixOfQEL_3dPoint feet(nr, nc);
    MatrixOfQEL_2dPoint uv(nr, nc);
    for (size_t pass = 0; pass < m_iterations; ++pass) {
        const QEL_NurbsSurface3d_ptr fit =
            surfaceOf(*pair.knots[0], *pair.knots[1], pair.net, pair.weighted ? &pair.weights : nullptr);
        if (!fit->isValid())
            return;
        const QEL_Surface3d_ptr fitSurface(fit);
        for (size_t r = 0; r < nr; ++r)
            for (size_t c = 0; c < nc; ++c) {
                QEL_Interval ru = pair.domain[0], rv = pair.domain[1];
                // The current parameters of a sample are a near starting guess for its projection.
                const QEL_2dPoint start(pair.params[0][r], pair.params[1][c]);
                QEL_2dPoint at = QEL_2dPoint::Unset;
                QEL_DistUtils::closestPoint(pair.grid(r, c), fitSurface, start, ru, rv, feet(r, c), &at, nullptr,
                                            nullptr);
                // A projection that fails ends the passes.
                if (!std::isfinite(at[0]) || !std::isfinite(at[1]) || isUnset(at[0]) || isUnset(at[1]))
                    return;
                uv(r, c) = at;
            }
        if (!surfaceApproxFinite(feet))
            return;
        QEL_ListOfDouble next[2];
        bool stop = false;
        for (int d = 0; d < 2 && !stop; ++d) {
            QEL_ListOfDouble footSpacing;
            spacing(feet, d, footSpacing);
            const size_t n = d == 0 ? nr : nc, m = d == 0 ? nc : nr;
            // The first parameter stays, and the following ones are built up step by step from the
            // one before.
            next[d] = pair.params[d];
            for (size_t k = 0; k + 1 < n; ++k) {
                // The spacing of the feet is a divisor below, so rows whose feet coincide end the
                // passes.
                if (!(footSpacing[k] > 1e-12)) {
                    stop = true;
                    break;
                }
                double delta = 0.0;
                for (size_t o = 0; o < m; ++o) {
                    QEL_2dPoint const& a = d == 0 ? uv(k, o) : uv(o, k);
                    QEL_2dPoint const& b = d == 0 ? uv(k + 1, o) : uv(o, k + 1);
                    delta += b[d] - a[d];
                }
                delta /= static_cast<double>(m);
                // The step is the mean parameter distance of the feet times the squared ratio of
                // the spacings. With sample spacing 2, foot spacing 1 and distance 0.1 it is 0.4;
                // with equal spacings it would stay 0.1.
                const double ratio = sampleSpacing[d][k] / footSpacing[k];
                next[d][k + 1] = next[d][k] + ratio * ratio * delta;
            }
            if (stop)
                break;
            // The ends are copied before the loop overwrites them. Steps of 0.4 and 0.1 give 0,
            // 0.4, 0.5, which on the range 0 to 1 become 0, 0.8, 1.
            const double a = next[d][0], b = next[d].End();
            if (!(b > a) || !std::isfinite(b - a)) {
                stop = true;
                break;
            }
            for (size_t k = 0; k < n; ++k)
                next[d][k] = first[d] + (next[d][k] - a) * (last[d] - first[d]) / (b - a);
            // The last value is set exactly so that rounding cannot move it off the end of the
            // range.
            next[d].End() = last[d];
            // Feet that run backwards give a negative step and a list that no longer increases,
            // which ends the passes.
            stop = !increasing(next[d]);
        }
        if (stop)
            return;
        MatrixOfQEL_3dPoint refit;
        // The parameters and the net are replaced together and only after a good solve, so they
        // always match. The sample count is unchanged, so the indices of the fixed samples remain
        // valid.
        if (!solve(pair, next[0], next[1], none, noParams, none, noParams, none, refit))
            return;
        pair.params[0] = next[0];
        pair.params[1] = next[1];
        pair.net = refit;
    }
}

// Evens out the local maximum deviations by a fitted correction of the net (at most nine passes).
void QEL_SurfaceApproxOperator::compensate(Run const& run, Pair& pair) const
{
    const size_t du = pair.knots[0]->getDegree(), dv = pair.knots[1]->getDegree();
    for (int pass = 0; pass < 9; ++pass) {
        const QEL_NurbsSurface3d_ptr fit =
            surfaceOf(*pair.knots[0], *pair.knots[1], pair.net, pair.weighted ? &pair.weights : nullptr);
        if (!fit->isValid())
            return;
        const QEL_Surface3d_ptr fitSurface(fit);
        MatrixOfQEL_3dPoint onFit;
        // The fit is evaluated at its own parameters, so this grid matches the input's grid point
        // by point.
        QEL_ConstructionUtils::evalNet(fitSurface, pair.params[0], pair.params[1], onFit);
        QEL_ListOfDouble dists;
        ListOfQEL_3dPoint onInput, onResult;
        ListOfQEL_2dPoint uvInput, uvResult;
        const size_t count = QEL_DistUtils::evalMaxDistsFast(m_input, fitSurface, pair.fitting[0], pair.fitting[1],
                                                             pair.params[0], pair.params[1], pair.grid, onFit, dists,
                                                             &onInput, &onResult, &uvInput, &uvResult);
        // The lists are read side by side below, so their lengths must agree; no deviation at all
        // means there is nothing to even out.
        if (count == 0 || dists.size() != count || onInput.size() != count || onResult.size() != count ||
            uvResult.size() != count)
            return;
        double mean = 0.0, largest = 0.0;
        bool above = false;
        for (size_t k = 0; k < count; ++k) {
            if (!std::isfinite(dists[k]))
                return;
            mean += dists[k];
            largest = std::max(largest, dists[k]);
            above = above || dists[k] > 1e-6;
        }
        mean /= static_cast<double>(count);
        bool even = true;
        // The deviations count as even when each lies within 0.05 percent of the mean. The passes
        // also end when none is above 1e-6.
        for (size_t k = 0; k < count; ++k)
            even = even && dists[k] * 0.9995 <= mean && mean <= dists[k] * 1.0005;
        if (!above || even)
            return;
        ListOfQEL_3dVector moves(count + 4);
        ListOfQEL_2dPoint at(count + 4);
        for (size_t k = 0; k < count; ++k) {
            const double d = dists[k];
            // The move brings a distance d to the mean. With mean 2, a distance of 3 gets the
            // factor -1/3 and the fit moves 1 towards the input; a distance of 1 gets the factor 1
            // and moves 1 away. Large deviations shrink at the cost of small ones. A vanishing
            // distance gives no direction and is kept out of the division.
            moves.Append(d >= 2.220446049250313e-16 ? ((mean - d) / d) * (onResult[k] - onInput[k]) : QEL_3dVector());
            at.Append(uvResult[k]);
        }
        QEL_ListOfSizeType fixed(4);
        const QEL_Interval &u = pair.domain[0], &v = pair.domain[1];
        const QEL_2dPoint corners[4] = {{u[0], v[0]}, {u[1], v[0]}, {u[1], v[1]}, {u[0], v[1]}};
        // The corners follow the deviations as fixed samples, which is why the lists were given
        // room for four more entries.
        for (QEL_2dPoint const& c : corners) {
            fixed.Append(moves.size());
            moves.Append(QEL_3dVector());
            at.Append(c);
        }
        const ListOfQEL_3dVector noVectors;
        const ListOfQEL_2dPoint noParams;
        MatrixOfQEL_3dVector correction;
        // The correction is solved on the same knot vectors, seams and border setting as the fit,
        // so its net has the same layout and can be added control point by control point.
        if (!QEL_ApproxUtils::evalDeBoorNet(moves, at, fixed, nullptr, noVectors, noParams, noVectors, noParams,
                                            noVectors, noParams, noVectors, noParams, noVectors, noParams,
                                            *pair.knots[0], *pair.knots[1], run.fitSeam[0], run.fitSeam[1], nullptr,
                                            correction, m_smoothing[0], m_smoothing[1], run.border) ||
            correction.rowCount() != pair.net.rowCount() || correction.columnCount() != pair.net.columnCount())
            return;
        // Every correction must be shorter than the largest deviation times the root of the
        // product of the degrees: with degrees 3 and 3 and a largest deviation of 0.01, shorter
        // than 0.03. All are tested before the first is added, so a rejected pass leaves the net
        // whole.
        const double limit = static_cast<double>(du) * static_cast<double>(dv) * largest * largest;
        for (size_t i = 0; i < correction.rowCount(); ++i)
            for (size_t j = 0; j < correction.columnCount(); ++j) {
                const double sq = correction(i, j) * correction(i, j);
                if (!(sq < limit))
                    return;
            }
        for (size_t i = 0; i < correction.rowCount(); ++i)
            for (size_t j = 0; j < correction.columnCount(); ++j)
                pair.net(i, j) = pair.net(i, j) + correction(i, j);
    }
}

// The input's cross tangents (and twists where both meet) imposed at the tangent parameters,
// scaled to the fit's own speeds.
bool QEL_SurfaceApproxOperator::crossTangents(Run const& run, Pair& pair) const
{
    // Tangent conditions are dropped in a direction whose seam lies past index 0, or which has
    // fewer than four control points or a degree below 2. If none remain in either direction, the
    // net stays as it is.
    QEL_ListOfDouble used[2];
    for (int d = 0; d < 2; ++d) {
        if (run.effectiveSeam[d] < 1 && run.knots[d].getControlPointCount() >= 4 && run.knots[d].getDegree() >= 2)
            used[d] = pair.tangents[d];
    }
    if (used[0].size() == 0 && used[1].size() == 0)
        return true;
    const QEL_NurbsSurface3d_ptr fit =
        surfaceOf(*pair.knots[0], *pair.knots[1], pair.net, pair.weighted ? &pair.weights : nullptr);
    if (!fit->isValid())
        return false;
    // Derivatives are taken from within the segment: from above everywhere except at the end of
    // the domain, where they come from below. At a joint with a kink each segment thus sees its
    // own side.
    auto side = [&](int d, double t) { return t < pair.domain[d][1] ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW; };
    struct Jet {
        QEL_3dPoint p;
        QEL_3dVector su, sv, suu, suv, svv;
        bool ok = false;
    };
    auto jet = [&](QEL_Surface3d const& s, double u, double v) {
        Jet j;
        j.ok = s.evalDeriv2At(u, v, j.p, j.su, j.sv, j.suu, j.suv, j.svv, side(0, u), side(1, v));
        return j;
    };
    // The input's derivative rescaled to the fit's length there (as it is where it vanishes).
    auto scaled = [](QEL_3dVector const& input, QEL_3dVector const& own) {
        // The input gives the direction and the fit the length, since the two surfaces may run at
        // different speeds: an input derivative (2, 0, 0) where the fit's has length 3 becomes (3,
        // 0, 0).
        const double l = input.Length();
        if (!(l > 0.0) || !std::isfinite(l))
            return input;
        return (own.Length() / l) * input;
    };
    QEL_Surface3d const& input = *m_input;
    // The u derivatives have a row for each tangent parameter and a column for each v sample; the
    // v derivatives further down have a row for each u sample and a column for each tangent
    // parameter.
    MatrixOfQEL_3dVector du(used[0].size(), pair.params[1].size());
    for (size_t a = 0; a < used[0].size(); ++a)
        for (size_t c = 0; c < pair.params[1].size(); ++c) {
            const Jet in = jet(input, used[0][a], pair.params[1][c]), f = jet(*fit, used[0][a], pair.params[1][c]);
            if (!in.ok || !f.ok)
                return false;
            du(a, c) = scaled(in.su, f.su);
        }
    MatrixOfQEL_3dVector dv(pair.params[0].size(), used[1].size());
    for (size_t r = 0; r < pair.params[0].size(); ++r)
        for (size_t b = 0; b < used[1].size(); ++b) {
            const Jet in = jet(input, pair.params[0][r], used[1][b]), f = jet(*fit, pair.params[0][r], used[1][b]);
            if (!in.ok || !f.ok)
                return false;
            dv(r, b) = scaled(in.sv, f.sv);
        }
    MatrixOfQEL_3dVector duv;
    // Twists are needed only where a u and a v tangent condition cross, so with one of the lists
    // empty the matrix stays empty.
    if (used[0].size() > 0 && used[1].size() > 0) {
        duv.resize(used[0].size(), used[1].size());
        for (size_t a = 0; a < used[0].size(); ++a)
            for (size_t b = 0; b < used[1].size(); ++b) {
                const Jet in = jet(input, used[0][a], used[1][b]), f = jet(*fit, used[0][a], used[1][b]);
                if (!in.ok || !f.ok)
                    return false;
                // The twist in the frame (Su, Sv, N) of the input, its u and v coordinates scaled
                // by the fit's speeds; where the frame is singular the fit keeps its own twist.
                const QEL_3dVector n = CrossProduct(in.su, in.sv);
                const double det = n * n;
                const double lu = in.su.Length(), lv = in.sv.Length();
                if (!(det > 0.0) || !std::isfinite(det) || !(lu > 0.0) || !(lv > 0.0)) {
                    duv(a, b) = f.suv;
                    continue;
                }
                // Each coordinate comes from a vector perpendicular to the other two axes, so the
                // frame need not be orthogonal. With su (2, 0, 0) and sv (0, 1, 0), n is (0, 0, 2)
                // and det 4; a twist (1, 0, 4) gives cu 0.5, cv 0 and cn 2.
                const double cu = (in.suv * CrossProduct(in.sv, n)) / det;
                const double cv = (in.suv * CrossProduct(n, in.su)) / det;
                const double cn = (in.suv * n) / det;
                // Only the tangential parts follow the fit's speeds, while the normal part is
                // taken over unscaled. In the numbers above, a fit whose u derivative has length 4
                // turns the twist into (2, 0, 4).
                duv(a, b) = (cu * f.su.Length() / lu) * in.su + (cv * f.sv.Length() / lv) * in.sv + cn * n;
            }
    }
    const PairSolve solve{m_smoothing[0], m_smoothing[1], run.fitSeam[0], run.fitSeam[1], run.border};
    MatrixOfQEL_3dPoint refit;
    // A failed solve fails the pair; pair.net is not touched until the new net is known to be
    // good.
    if (!solve(pair, pair.params[0], pair.params[1], du, used[0], dv, used[1], duv, refit))
        return false;
    pair.net = refit;
    return true;
}

// A forced NURBS input on its own knot vectors keeps the tangent continuity of its seam and of
// its C0 joints where it had it; rows whose legs vanish are left as fitted.
void QEL_SurfaceApproxOperator::restoreG1(Run const& run, MatrixOfQEL_3dPoint& net) const
{
    // Works in place on the assembled net, first at the seam and then at the inner joints,
    // direction by direction.
    if (run.nurbs.IsNull() || !m_force)
        return;
    QEL_NurbsSurface3d const& input = *run.nurbs;
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        QEL_KnotVector const& knots = run.knots[d];
        const size_t degree = knots.getDegree();
        // Only on equal knot vectors does a control point index mean the same place in the net and
        // in the input. Below degree 2 there is no tangent to keep.
        if (degree < 2 || !knots.isEqual(input.getKnotVector(dir), run.tol[d]))
            continue;
        const size_t n = knots.getControlPointCount();
        const size_t rows = d == 0 ? net.columnCount() : net.rowCount();
        if ((d == 0 ? net.rowCount() : net.columnCount()) != n)
            continue;
        if (run.g1Seam[d] && n > 3) {
            for (size_t r = 0; r < rows; ++r) {
                QEL_3dPoint &p0 = along(net, d, r, 0), &p1 = along(net, d, r, 1);
                QEL_3dPoint &pl = along(net, d, r, n - 2), &pe = along(net, d, r, n - 1);
                // The lengths of the two legs at the seam set the proportions below, so the joint
                // keeps the ratio the fit gave it.
                const double a = (pe - pl).Length(), b = (p0 - p1).Length();
                if (!(a + b > 0.0) || !std::isfinite(a + b))
                    continue;
                // At degree 2 the neighbour of one joint can also be the neighbour of the next, so
                // the joint itself is moved onto the line between its neighbours. With a = 1 and b
                // = 3 it lands a quarter of the way from pl to p1. Both end points get the same
                // value, so the surface stays closed.
                if (degree == 2) {
                    const QEL_3dPoint joint = (b * pl + a * p1) / (a + b);
                    p0 = joint;
                    pe = joint;
                } else {
                    // At higher degrees the joint stays and its neighbours move onto a line
                    // through it, parallel to w. The vector is taken first because the next line
                    // overwrites pl. Joint (0, 0) with neighbours (-1, 0) and (0, 1) gives w = (1,
                    // 1) and new neighbours (-0.5, -0.5) and (0.5, 0.5).
                    const QEL_3dVector w = p1 - pl;
                    pl = pe - (a / (a + b)) * w;
                    p1 = p0 + (b / (a + b)) * w;
                }
            }
        }
        QEL_ListOfDouble values;
        QEL_ListOfSizeType mult;
        // Fewer than three distinct knots means there is no inner one and so no joint.
        if (!knots.getCompressedKnotVector(values, mult) || values.size() < 3)
            continue;
        for (size_t k = 1; k + 1 < values.size(); ++k) {
            // At an inner knot whose multiplicity equals the degree the surface passes through a
            // row of control points, and only their two neighbours decide the tangents.
            if (mult[k] != degree)
                continue;
            const size_t next = knots.getNextKnotIndex(values[k], false);
            if (next == QEL_KnotVector::NO_INDEX || next < degree + 1)
                continue;
            // The tests around this line keep i at 1 or more and i + 1 below n, so both neighbours
            // exist: degree 3 and next = 6 give the joint 3 with neighbours 2 and 4.
            const size_t i = next - degree;
            if (i + 1 >= n || input.getControlPointCount(dir) != n)
                continue;
            const size_t inputRows = input.getControlPointCount(static_cast<QEL_ParamDirection>(1 - d));
            // The joint is judged on the input, not on the fit, and must be smooth in every row; a
            // crease in one of them leaves the whole joint as fitted.
            bool g1 = true;
            for (size_t r = 0; g1 && r < inputRows; ++r) {
                const QEL_3dPoint a = alongInput(input, d, r, i - 1), b = alongInput(input, d, r, i);
                const QEL_3dPoint c = alongInput(input, d, r, i + 1);
                g1 = sameDirection(b - a, c - b);
            }
            if (!g1)
                continue;
            for (size_t r = 0; r < rows; ++r) {
                // These are references into the net, so the assignments below change it directly.
                QEL_3dPoint &pm = along(net, d, r, i - 1), &pi = along(net, d, r, i), &pp = along(net, d, r, i + 1);
                const double a = (pi - pm).Length(), b = (pi - pp).Length();
                if (!(a + b > 0.0) || !std::isfinite(a + b))
                    continue;
                // The same rule as at the seam, with one shared control point in place of two
                // coinciding ends: degree 2 moves the joint, higher degrees move its neighbours.
                if (degree == 2) {
                    pi = (b * pm + a * pp) / (a + b);
                } else {
                    const QEL_3dVector w = pp - pm;
                    pm = pi - (a / (a + b)) * w;
                    pp = pi + (b / (a + b)) * w;
                }
            }
        }
    }
}
