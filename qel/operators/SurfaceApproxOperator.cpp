/*
 * Approximates a surface by a NURBS surface on requested knot vectors and can measure how far the
 * two lie apart. run() has prepare() turn the settings into working data, then decides per
 * direction whether the input can be carried exactly onto the wanted knot vector. If both
 * directions can, the input is converted exactly; if one can, the other is fitted curve by curve;
 * if neither can, a whole control net is fitted. Settings must be in place before run(), and a
 * fitted surface has to pass keep() before it is measured, because the measurement reads m_result.
 * Samples of the input are cached in the operator between runs, so changing the surface or its
 * range clears them.
 */
#include "qel/operators/SurfaceApproxOperator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/detail/SurfaceApproxRun.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

using qel_detail::SURFACE_APPROX_CLOSE_TOL;
using qel_detail::surfaceApproxSide;
using qel_detail::isDirection;
using qel_detail::setPerDirection;
using qel_detail::setPerSide;

namespace {

// Finiteness is tested apart from the order of the ends, since an interval can increase and still
// be unbounded. prepare() uses this both to accept a caller's range and to reject an input whose
// own domain is unusable.
bool finiteInterval(QEL_Interval const& range)
{
    return range.isIncreasing() && std::isfinite(range[0]) && std::isfinite(range[1]);
}

// The largest distance of a sampled result from the input surface, by closest points: each result
// sample is projected onto the input from the same parameters (the two share their
// parameterisation) and from one sample step beside them in each direction, so that a crease of
// the input does not hold the search; the distance is never more than that to the input point at
// the same parameters. The largest is then followed uphill by a pattern search between samples.
struct ClosestPointDeviation {
    // The two surfaces are held by reference and the ranges by pointer, so an instance must not
    // outlive them. ranges points to two intervals, u first and then v.
    QEL_Surface3d_ptr const& input;
    QEL_Surface3d_ptr const& result;
    QEL_Interval const* ranges;

    struct Sample {
        // QEL_UNSET marks a sample that could not be measured; callers have to test for it before
        // comparing distances.
        double dist = QEL_UNSET;
        QEL_3dPoint onInput, onResult;
        QEL_2dPoint parInput, parResult;
    };

    // With full off only the start at the same parameters is tried.
    Sample at(QEL_2dPoint const& uv, double hu, double hv, bool full = true) const
    {
        // The distance at equal parameters is taken first and is the upper bound for everything
        // that follows: project() only replaces it by a smaller one.
        Sample s;
        s.parResult = uv;
        s.onResult = result->getPointAt(uv.x, uv.y);
        s.onInput = input->getPointAt(uv.x, uv.y);
        s.parInput = uv;
        s.dist = s.onResult.Dist(s.onInput);
        // A point that evaluates to infinity or NaN would spoil the sorting and comparisons in
        // over(), so the sample is returned as unset.
        if (!std::isfinite(s.dist)) {
            s.dist = QEL_UNSET;
            return s;
        }
        // Gauss-Newton finds only a local foot point. Starting one sample step away on each side
        // gives the search a chance to reach a nearer foot across a crease or fold.
        const QEL_2dPoint starts[5] = {uv, {uv.x + hu, uv.y}, {uv.x - hu, uv.y}, {uv.x, uv.y + hv}, {uv.x, uv.y - hv}};
        // The neighbouring starts can fall outside the range at a border, so they are clamped:
        // with range 0 to 1, u = 0.95 and hu = 0.1, the start at 1.05 becomes 1.
        for (std::size_t k = 0; k < (full ? 5u : 1u); ++k)
            project(s, QEL_2dPoint(clamp(starts[k].x, ranges[0]), clamp(starts[k].y, ranges[1])));
        return s;
    }

    static double clamp(double x, QEL_Interval const& r) { return std::min(std::max(x, r[0]), r[1]); }

    // Gauss-Newton steps from start towards the foot of s.onResult on the input, kept in the
    // ranges and halved until the distance falls; s takes the foot when it is nearer.
    void project(Sample& s, QEL_2dPoint uv) const
    {
        QEL_3dPoint p;
        QEL_3dVector su, sv;
        // Without derivatives at the start there is no search from here, and s keeps what it
        // already has.
        if (!input->evalDeriv1At(uv.x, uv.y, p, su, sv))
            return;
        double dist = s.onResult.Dist(p);
        for (int iteration = 0; iteration < 30 && std::isfinite(dist); ++iteration) {
            const QEL_3dVector r = s.onResult - p;
            // These are the entries of the 2x2 normal equations: a, b and c are the products of
            // the tangents with each other, e and f those of the tangents with the residual r.
            const double a = su * su, b = su * sv, c = sv * sv, e = su * r, f = sv * r;
            const double det = a * c - b * b;
            // The determinant vanishes where the tangents are parallel or one of them is zero, as
            // at a pole. The negated comparison also stops on NaN, which a plain "det <= 1e-300"
            // would let through.
            if (!(det > 1e-300) || !std::isfinite(det))
                break;
            // Cramer's rule for the normal equations. With perpendicular unit tangents a = c = 1
            // and b = 0, so the step is simply (e, f).
            QEL_2dPoint step((c * e - b * f) / det, (a * f - b * e) / det);
            // The search ends once both components are negligible against the length of their
            // range; a NaN step fails both comparisons and ends it too.
            if (!(std::fabs(step.x) > 1e-13 * ranges[0].getLength() || std::fabs(step.y) > 1e-13 * ranges[1].getLength()))
                break;
            bool better = false;
            // A full step may overshoot on a curved surface, so up to six lengths are tried, from
            // 1 down to 1/32 of the step, and the first that shortens the distance is taken. If
            // none does, the current point counts as the foot.
            for (int halving = 0; halving < 6 && !better; ++halving, step = 0.5 * step) {
                const QEL_2dPoint next(clamp(uv.x + step.x, ranges[0]), clamp(uv.y + step.y, ranges[1]));
                QEL_3dPoint q;
                QEL_3dVector qu, qv;
                if (!input->evalDeriv1At(next.x, next.y, q, qu, qv))
                    break;
                const double d = s.onResult.Dist(q);
                if (d < dist) {
                    better = true;
                    // The gain has to be judged before dist is overwritten below. A gain at
                    // rounding level means that further steps would only move within noise.
                    const bool settled = dist - d <= 1e-15 * (1 + dist);
                    uv = next;
                    p = q;
                    su = qu;
                    sv = qv;
                    dist = d;
                    // Setting the counter to its limit ends the outer loop after the accepted
                    // point has been stored, whereas a break here would leave only the halving
                    // loop.
                    if (settled)
                        iteration = 30;
                }
            }
            if (!better)
                break;
        }
        // Replacing only on a smaller distance lets the starts run in any order and keeps the
        // bound set by at().
        if (std::isfinite(dist) && dist < s.dist) {
            s.dist = dist;
            s.onInput = p;
            s.parInput = uv;
        }
    }

    // The largest distance over the sample grids of all pairs of result segments (the lists of
    // parameters per segment and direction), refined at the largest between its neighbours.
    Sample over(ListOfQEL_ListOfDouble const& uLists, ListOfQEL_ListOfDouble const& vLists) const
    {
        // Every sample from its own parameters first; the largest are then searched from all
        // starts, largest first, until one stays above every sample not yet searched so (more
        // starts only shorten a distance).
        struct Candidate {
            // Each candidate carries the spans and steps of its own pair of segments, because
            // after sorting its place in the list no longer tells which pair it came from.
            Sample sample;
            QEL_Interval uSpan, vSpan;
            double hu, hv;
        };
        std::vector<Candidate> candidates;
        for (QEL_ListOfDouble const& u : uLists.Vector())
            for (QEL_ListOfDouble const& v : vLists.Vector()) {
                // A single parameter has no span, and the divisions below by size - 1 would divide
                // by zero.
                if (u.size() < 2 || v.size() < 2)
                    continue;
                const QEL_Interval su(u[0], u[u.size() - 1]), sv(v[0], v[v.size() - 1]);
                // The mean sample spacing: five parameters over 0 to 2 give 2 / 4 = 0.5. It serves
                // as the offset of the neighbouring starts and as the first step of the uphill
                // search.
                const double gu = su.getLength() / static_cast<double>(u.size() - 1);
                const double gv = sv.getLength() / static_cast<double>(v.size() - 1);
                for (double a : u.Vector())
                    for (double b : v.Vector()) {
                        // This cheap pass projects from one start only. Its distance cannot be
                        // smaller than that of the full search at the same parameters, which is
                        // what makes the early stop further down valid.
                        const Sample s = at(QEL_2dPoint(a, b), gu, gv, false);
                        if (!isUnset(s.dist))
                            candidates.push_back({s, su, sv, gu, gv});
                    }
            }
        Sample worst;
        if (candidates.empty())
            return worst;
        std::sort(candidates.begin(), candidates.end(),
                  [](Candidate const& x, Candidate const& y) { return x.sample.dist > y.sample.dist; });
        std::size_t chosen = 0;
        // Suppose the first pass gave 5, 4 and 3. If the full search cuts 5 to 3.5, the 4 has to
        // be searched as well; if that one stays at 4, the loop stops, as the 3 can only shrink
        // further. Without the descending sort this stop would be wrong.
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            if (!isUnset(worst.dist) && worst.dist >= candidates[k].sample.dist)
                break;
            const Sample s = at(candidates[k].sample.parResult, candidates[k].hu, candidates[k].hv);
            if (!isUnset(s.dist) && (isUnset(worst.dist) || s.dist > worst.dist)) {
                worst = s;
                chosen = k;
            }
        }
        if (isUnset(worst.dist))
            return worst;
        const QEL_Interval uSpan = candidates[chosen].uSpan, vSpan = candidates[chosen].vSpan;
        double hu = candidates[chosen].hu, hv = candidates[chosen].hv;
        // The original spacing is kept because hu and hv shrink below, while the closest-point
        // starts must stay a full sample step away to see past a crease.
        const double startU = hu, startV = hv;
        // The steps halve only after a round without a gain, so the search can walk some way
        // before it narrows. From a step of a tenth of the span, 17 halvings bring it below a
        // millionth; the limit of 40 rounds bounds the evaluations when many rounds move.
        for (int round = 0; round < 40 && (hu > uSpan.getLength() * 1e-6 || hv > vSpan.getLength() * 1e-6); ++round) {
            bool moved = false;
            const QEL_2dPoint steps[4] = {{hu, 0}, {-hu, 0}, {0, hv}, {0, -hv}};
            for (QEL_2dPoint const& step : steps) {
                // Clamping to the spans of the chosen candidate keeps the search on the pair of
                // segments where the largest sample was found, so it does not cross into a
                // neighbouring segment.
                const QEL_2dPoint next(clamp(worst.parResult.x + step.x, uSpan), clamp(worst.parResult.y + step.y, vSpan));
                const Sample s = at(next, startU, startV);
                if (!isUnset(s.dist) && s.dist > worst.dist) {
                    // The new point is used at once, so the remaining steps of this round already
                    // start from it.
                    worst = s;
                    moved = true;
                }
            }
            if (!moved) {
                hu *= 0.5;
                hv *= 0.5;
            }
        }
        return worst;
    }
};

// At least this many closest-point samples per segment and direction: three per span alone leave
// a segment of one span with four, too few to find the largest of several bulges.
constexpr size_t kClosestPointSamples = 9;

// The closest-point sample parameters of the segments (knot vectors) of a result direction.
ListOfQEL_ListOfDouble closestPointSamples(std::vector<QEL_KnotVector> const& segments)
{
    // One list per segment, in segment order; over() later pairs every u list with every v list.
    ListOfQEL_ListOfDouble lists(segments.size());
    lists.resize(segments.size());
    for (size_t s = 0; s < segments.size(); ++s)
        QEL_ConstructionUtils::getDiscretePar(segments[s], lists[s], nullptr, kClosestPointSamples,
                                              QEL_ConstructionUtils::MinDivide, QEL_ConstructionUtils::MaxSize);
    return lists;
}

std::vector<QEL_KnotVector> segmentsOf(ListOfQEL_KnotVector const& list)
{
    return std::vector<QEL_KnotVector>(list.Vector().begin(), list.Vector().end());
}

} // namespace

// Until a setter changes them, no smoothing is requested and the method parameters are unset. Both
// directions start with a knot vector on the unit interval, which prepare() moves to the range of
// the input.
QEL_SurfaceApproxOperator::QEL_SurfaceApproxOperator()
    : m_methodParameter{QEL_UNSET, QEL_UNSET},
      m_smoothing{QEL_ApproxUtils::Weight(0.0, 0.0, 0.0), QEL_ApproxUtils::Weight(0.0, 0.0, 0.0)},
      m_inputSampleParameters{ListOfQEL_ListOfDouble(10), ListOfQEL_ListOfDouble(10)},
      m_resultSampleParameters{ListOfQEL_ListOfDouble(10), ListOfQEL_ListOfDouble(10)},
      m_cachedIntervals{ListOfQEL_Interval(10), ListOfQEL_Interval(10)}
{
    for (int d = 0; d < 2; ++d)
        m_knots[d] = QEL_KnotVector(1, 2, QEL_Interval::Unit, true);
}

QEL_SurfaceApproxOperator::~QEL_SurfaceApproxOperator() = default;

void QEL_SurfaceApproxOperator::setInputSurface(QEL_Surface3d_ptr const& surface)
{
    // The cached samples and intervals describe the previous surface. The new one may have the
    // same segment intervals, so fittedDeviation() could not notice the change by itself and the
    // cache has to be emptied here.
    m_input = surface;
    m_inputSamples.RemoveAll(true);
    m_cachedIntervals[0].RemoveAll(true);
    m_cachedIntervals[1].RemoveAll(true);
}

void QEL_SurfaceApproxOperator::setInputRange(QEL_ParamDirection dir, QEL_Interval const& range)
{
    if (!isDirection(dir))
        return;
    // Any range is stored as given; prepare() falls back to the domain of the input when it is not
    // finite and increasing. The samples depend on both directions, so a change in one clears both
    // interval lists.
    m_range[dir] = range;
    m_inputSamples.RemoveAll(true);
    m_cachedIntervals[0].RemoveAll(true);
    m_cachedIntervals[1].RemoveAll(true);
}

void QEL_SurfaceApproxOperator::setInterpolationParameters(QEL_ParamDirection dir, QEL_ListOfDouble const& parameters)
{
    // A value that is not one of the two directions is ignored without notice, which keeps the
    // array index in bounds.
    if (isDirection(dir))
        m_interpolationParameters[dir] = parameters;
}

void QEL_SurfaceApproxOperator::setKnotVector(QEL_ParamDirection dir, QEL_KnotVector const& knots)
{
    if (isDirection(dir))
        m_knots[dir] = knots;
}

void QEL_SurfaceApproxOperator::setCyclic(QEL_ParamDirection dir, bool cyclic)
{
    if (isDirection(dir))
        m_cyclic[dir] = cyclic;
}

void QEL_SurfaceApproxOperator::setDiscMethod(QEL_ParamDirection dir, QEL_ApproxUtils::DiscretisationMethod method,
                                              double parameter)
{
    setPerDirection(m_method, dir, method);
    setPerDirection(m_methodParameter, dir, parameter);
}

void QEL_SurfaceApproxOperator::setDivisions(QEL_ParamDirection dir, size_t divisions)
{
    setPerDirection(m_divisions, dir, divisions);
}

void QEL_SurfaceApproxOperator::setSmoothingWeights(QEL_ParamDirection dir, QEL_ApproxUtils::Weight const& weights)
{
    setPerDirection(m_smoothing, dir, weights);
}

void QEL_SurfaceApproxOperator::setPreserveBorder(QEL_SurfaceSide side, bool preserve)
{
    setPerSide(m_preserveBorder, side, preserve);
}

void QEL_SurfaceApproxOperator::setPreserveBorderTangent(QEL_SurfaceSide side, bool preserve)
{
    setPerSide(m_borderTangent, side, preserve);
}

void QEL_SurfaceApproxOperator::setPreserveTangentParameters(QEL_ParamDirection dir,
                                                             QEL_ListOfDouble const& parameters)
{
    if (isDirection(dir))
        m_tangentParameters[dir] = parameters;
}

// Hands out what the last measurement stored and computes nothing. Each pointer may be null if
// that value is not wanted. A run with deviation evaluation switched off leaves these values as
// they were.
double QEL_SurfaceApproxOperator::getResultDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onInput,
                                                     QEL_2dPoint* parResult, QEL_2dPoint* parInput) const
{
    if (onResult)
        *onResult = m_pointOnResult;
    if (onInput)
        *onInput = m_pointOnInput;
    if (parResult)
        *parResult = m_parOnResult;
    if (parInput)
        *parInput = m_parOnInput;
    return m_deviation;
}

// Ranges, tolerances, working knot vectors and seams; for a NURBS input which directions its own
// knot vectors fit. False when the input cannot be approximated at all.
bool QEL_SurfaceApproxOperator::prepare(Run& run) const
{
    // The caller must have checked that m_input is not null.
    if (!m_input->isValid())
        return false;
    const QEL_2dVector tol = m_input->getParameterSnapTolerances();
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        // A range that was never set or is not usable means the whole domain of the input in this
        // direction.
        run.range[d] = finiteInterval(m_range[d]) ? m_range[d] : m_input->getDomain(dir);
        if (!finiteInterval(run.range[d]))
            return false;
        // A tolerance that is negative or not finite is replaced by zero, so the knot comparisons
        // in run() and shortCut() get a usable number.
        run.tol[d] = std::isfinite(tol[d]) && tol[d] >= 0.0 ? tol[d] : 0.0;
        // The work is done on a copy: setDomain() moves the knots to the range, and m_knots must
        // keep the caller's values for a later run with another range.
        run.knots[d] = m_knots[d];
        if (!run.knots[d].isValid(false) || !run.knots[d].setDomain(run.range[d]))
            return false;
        run.seam[d] = run.knots[d].getSupportedSeamContinuity();
    }
    // Weights count only when their matrix matches the control net in both directions. For a net
    // of 4 by 3 control points a 3 by 4 matrix is passed over and the fit runs unweighted.
    run.weighted = m_weights.rowCount() == run.knots[0].getControlPointCount() &&
                   m_weights.columnCount() == run.knots[1].getControlPointCount();
    // This handle is null for an input that is not a NURBS surface, and run() then goes straight
    // to the net fit.
    run.nurbs = QEL_NurbsSurface3d_ptr(m_input);
    return true;
}

// Brings direction d of a copy of the NURBS input onto the working knot vector exactly.
bool QEL_SurfaceApproxOperator::adaptDirection(Run const& run, QEL_NurbsSurface3d& surface, int d) const
{
    // The steps follow the order in which run() treated the knot vector: trim, raise the degree,
    // adjust the seam, then add knots. A failure can leave the surface half changed, so callers
    // pass a copy and drop it on false.
    const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
    QEL_KnotVector const& target = run.knots[d];
    if (surface.getDomain(dir) != run.range[d] && !surface.trim(dir, run.range[d]))
        return false;
    // The degree is only ever raised, since lowering it would change the shape. An input of degree
    // 2 can go onto a target of degree 3, but not the other way round.
    if (surface.getDegree(dir) < target.getDegree() && !surface.raiseDegree(dir, target.getDegree()))
        return false;
    for (int side = 0; side < 2; ++side) {
        const QEL_CurveSide end = static_cast<QEL_CurveSide>(side);
        // Only ends that the target wants clamped are converted; an end that is unclamped in the
        // target is left as it is.
        if (target.isClampedKnotVector(end) && !surface.isClamped(dir, end) && !surface.convertToClamped(dir, end))
            return false;
    }
    // A seam smoother than the working knot vector supports has to be reduced; a less smooth one
    // already fits.
    if (surface.getSeamContinuity(dir, SURFACE_APPROX_CLOSE_TOL) > run.seam[d] &&
        !surface.reduceSeamContinuity(dir, run.seam[d]))
        return false;
    // run.missing was computed against the trimmed and raised knot vector, so these knots are
    // right only after the steps above.
    if (run.missing[d].size() > 0) {
        QEL_ListOfDouble knots(run.missing[d]);
        if (!surface.insertKnots(dir, knots, run.tol[d], true))
            return false;
    }
    return true;
}

void QEL_SurfaceApproxOperator::shortCut(Run const& run)
{
    QEL_NurbsSurface3d const& input = *run.nurbs;
    if (input.getKnotVector(QEL_PARAM_U).isEqual(run.knots[0], run.tol[0]) &&
        input.getKnotVector(QEL_PARAM_V).isEqual(run.knots[1], run.tol[1])) {
        // Nothing needs converting, so the result is the input object itself and not a copy: a
        // change made through one handle shows in the other.
        m_result = m_input;
    } else {
        QEL_NurbsSurface3d_ptr copy;
        copy.Create(new QEL_NurbsSurface3d(input));
        // If either direction fails, m_result is left untouched and the half-adapted copy is
        // discarded.
        if (!adaptDirection(run, *copy, 0) || !adaptDirection(run, *copy, 1))
            return;
        m_result = QEL_Surface3d_ptr(copy);
    }
    // The conversion keeps the shape, so the deviation is zero by construction and nothing is
    // searched. The middle of the domain merely supplies a valid pair of points and parameters to
    // report.
    if (m_deviationEvaluation) {
        const QEL_2dPoint mid(m_result->getDomain(QEL_PARAM_U).getMid(), m_result->getDomain(QEL_PARAM_V).getMid());
        m_parOnResult = mid;
        m_parOnInput = mid;
        m_pointOnResult = m_result->getPointAt(mid[0], mid[1], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        m_pointOnInput = m_pointOnResult;
        m_deviation = 0.0;
    }
}

// Direction `fitted` is taken over, the other one is fitted row by row on its working knot
// vector; a refused row gives no new result.
void QEL_SurfaceApproxOperator::rowWise(Run const& run, int fitted)
{
    // Note the naming: fitted is the direction whose knot vector is taken over, and a is the one
    // that is approximated. With fitted = 0 the u knots are kept and each row of control points
    // running along v is fitted as a curve.
    const int a = 1 - fitted;
    const QEL_ParamDirection fixedDir = static_cast<QEL_ParamDirection>(fitted);
    QEL_NurbsSurface3d_ptr clone;
    clone.Create(new QEL_NurbsSurface3d(*run.nurbs));
    if (!run.nurbs->getKnotVector(fixedDir).isEqual(run.knots[fitted], run.tol[fitted]) &&
        !adaptDirection(run, *clone, fitted))
        return;
    const size_t rows = run.knots[fitted].getControlPointCount();
    // The index r below addresses rows of the clone, rows of the weight matrix and Greville
    // abscissae of the working knot vector alike, so the counts have to agree.
    if (clone->getControlPointCount(fixedDir) != rows)
        return;

    // One curve operator serves all rows with the same settings, so the fitted rows can share one
    // knot vector. Only the input curve and the weights change from row to row.
    QEL_Curve3dApproxOperator op;
    op.setInputRange(m_range[a]);
    op.setKnotVector(m_knots[a]);
    op.setCyclic(m_cyclic[a]);
    op.setDiscMethod(m_method[a], m_methodParameter[a]);
    op.setSmoothingWeights(m_smoothing[a]);
    op.setInterpolationParameters(m_interpolationParameters[a]);
    op.setDeviationEvaluation(m_deviationEvaluation);
    op.setForceApproximation(m_force);
    for (int end = 0; end < 2; ++end) {
        const QEL_CurveSide side = static_cast<QEL_CurveSide>(end);
        // The two ends of a row lie on the two surface sides that bound direction a, so the border
        // settings of those sides become the end settings of the curve.
        op.setPreserveBorder(side, m_preserveBorder[surfaceApproxSide(a, end)]);
        op.setPreserveBorderTangent(side, m_borderTangent[surfaceApproxSide(a, end)]);
    }
    op.setPreserveTangentParameters(m_tangentParameters[a]);

    // Rows are read and written counting from this same side, so row r of the result replaces row
    // r of the clone.
    const QEL_SurfaceSide side = surfaceApproxSide(fitted, 0);
    QEL_NurbsSurface3d_ptr result;
    // Starting below zero lets even a row with deviation 0 supply a start point for the search.
    double largest = -1.0;
    QEL_2dPoint startInput, startResult;
    for (size_t r = 0; r < rows; ++r) {
        QEL_NurbsCurve3d_ptr row;
        if (!clone->getRowCurve(side, r, row) || row.IsNull())
            return;
        op.setInputCurve(QEL_Curve3d_ptr(row));
        if (run.weighted) {
            const size_t n = run.knots[a].getControlPointCount();
            QEL_ListOfDouble w(n);
            // The weights of row r run along direction a: they are row r of the matrix when a is
            // v, and column r when a is u.
            for (size_t k = 0; k < n; ++k)
                w.Append(a == 1 ? m_weights(r, k) : m_weights(k, r));
            op.setControlPointWeights(w);
        }
        if (!op.run())
            return;
        const QEL_NurbsCurve3d_ptr curve(op.getResult());
        if (curve.IsNull())
            return;
        // The result takes direction a on the knot vector of the fitted rows.
        if (result.IsNull()) {
            // The result can be created only after the first fit, since its knot vector in
            // direction a comes from the fitted curve.
            QEL_KnotVector const& fixedKnots = clone->getKnotVector(fixedDir);
            QEL_KnotVector const& rowKnots = curve->getKnotVector();
            // The constructor takes the u knots first, so the two vectors change places with the
            // direction taken over.
            result.Create(fitted == 0 ? new QEL_NurbsSurface3d(fixedKnots, rowKnots, run.weighted)
                                      : new QEL_NurbsSurface3d(rowKnots, fixedKnots, run.weighted));
            if (result->getControlPointCount(fixedDir) != rows)
                return;
        }
        if (!result->setRowCurve(side, r, curve))
            return;
        if (m_deviationEvaluation) {
            double onInput = 0.0, onResult = 0.0;
            const double dev = op.getResultDeviation(nullptr, nullptr, &onResult, &onInput);
            // A row is a curve of control points and in general does not lie on the surface, so
            // its deviation is only a hint. The worst row gives the start of the surface search:
            // the Greville abscissa of r in the direction taken over, and the parameters of the
            // curve in the other.
            if (dev > largest) {
                largest = dev;
                const double g = run.knots[fitted].getGrevilleAbscissa(r);
                startInput[fitted] = g;
                startResult[fitted] = g;
                startInput[a] = onInput;
                startResult[a] = onResult;
            }
        }
    }
    if (result.IsNull() || !result->isValid())
        return;
    if (run.weighted && !result->setControlWeights(m_weights))
        return;
    // keep() has to come first, as the measurements below read the new surface from m_result.
    if (!keep(QEL_Surface3d_ptr(result)) || !m_deviationEvaluation)
        return;
    // A surface linear in a direction is measured by closest points: its sample nets are too
    // coarse there for a measure between the nets or a local search of the largest distance.
    const bool linear = result->getDegree(QEL_PARAM_U) == 1 || result->getDegree(QEL_PARAM_V) == 1 ||
                        (run.nurbs.IsValid() && (run.nurbs->getDegree(QEL_PARAM_U) == 1 ||
                                                 run.nurbs->getDegree(QEL_PARAM_V) == 1));
    if (linear && m_method[a] == 0) {
        // The whole knot vector of each direction is passed as a single segment, so over() sees
        // exactly one pair.
        const ClosestPointDeviation::Sample worst = ClosestPointDeviation{m_input, m_result, run.range}.over(
            closestPointSamples({result->getKnotVector(QEL_PARAM_U)}),
            closestPointSamples({result->getKnotVector(QEL_PARAM_V)}));
        if (!isUnset(worst.dist))
            takeDeviation(worst.dist, worst.onInput, worst.onResult, worst.parInput, worst.parResult);
        return;
    }
    QEL_Interval rangesInput[2] = {run.range[0], run.range[1]};
    QEL_Interval rangesResult[2] = {result->getDomain(QEL_PARAM_U), result->getDomain(QEL_PARAM_V)};
    for (int d = 0; d < 2; ++d) {
        // A coordinate without a usable start, for example because no row reported a deviation,
        // falls back to the middle of its range.
        if (!std::isfinite(startInput[d]) || isUnset(startInput[d]))
            startInput[d] = rangesInput[d].getMid();
        if (!std::isfinite(startResult[d]) || isUnset(startResult[d]))
            startResult[d] = rangesResult[d].getMid();
    }
    QEL_3dPoint onInput, onResult;
    QEL_2dPoint parInput, parResult;
    const double dev =
        QEL_DistUtils::evalMaxDist(m_input, m_result, startInput, startResult, rangesInput[0], rangesInput[1],
                                   rangesResult[0], rangesResult[1], &onInput, &onResult, &parInput, &parResult);
    if (dev >= 0.0 && std::isfinite(dev) && !isUnset(dev))
        takeDeviation(dev, onInput, onResult, parInput, parResult);
}

// The five values belong to one place and are replaced together, so getResultDeviation() does not
// mix two measurements. The input comes before the result in the arguments, the reverse of the
// order in getResultDeviation().
void QEL_SurfaceApproxOperator::takeDeviation(double deviation, QEL_3dPoint const& onInput,
                                              QEL_3dPoint const& onResult, QEL_2dPoint const& parInput,
                                              QEL_2dPoint const& parResult)
{
    m_deviation = deviation;
    m_pointOnInput = onInput;
    m_pointOnResult = onResult;
    m_parOnInput = parInput;
    m_parOnResult = parResult;
}

// A result with two control points that closes in that direction is dropped.
bool QEL_SurfaceApproxOperator::keep(QEL_Surface3d_ptr const& result)
{
    const QEL_NurbsSurface3d_ptr nurbs(result);
    if (nurbs.IsNull())
        return false;
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        // If the first and last of only two control rows coincide, the surface has no extent in
        // that direction. On refusal m_result keeps its earlier value.
        if (nurbs->getControlPointCount(dir) == 2 && nurbs->isClosed(dir, SURFACE_APPROX_CLOSE_TOL))
            return false;
    }
    m_result = result;
    return true;
}

// The return value tells whether a result is held at all. A run that stops early, or whose fit is
// refused, does not replace an earlier result, so true alone does not prove that this run produced
// a new one.
bool QEL_SurfaceApproxOperator::run()
{
    if (m_input.IsNull())
        return m_result.IsValid();
    Run run;
    if (!prepare(run))
        return m_result.IsValid();

    bool takeOver[2] = {false, false};
    if (run.nurbs.IsValid()) {
        for (int d = 0; d < 2; ++d) {
            // The test runs on a copy of the knot vector alone, which is much cheaper than
            // changing the surface. It applies the same trimming, degree raising and seam change
            // that adaptDirection() later makes on the control points.
            QEL_KnotVector own(run.nurbs->getKnotVector(static_cast<QEL_ParamDirection>(d)));
            if (own.getDomain() != run.range[d])
                own.trimDomain(run.range[d], run.tol[d]);
            if (own.getDegree() < run.knots[d].getDegree())
                own.raiseDegree(run.knots[d].getDegree());
            if (own.getSupportedSeamContinuity() > run.seam[d])
                own.cycleKnotVector(run.seam[d]);
            run.missing[d].RemoveAll(true);
            bool fits = run.knots[d].isEqual(own, run.tol[d]);
            // includes() also collects the knots that the input lacks, and adaptDirection()
            // inserts them later. For equal vectors the list has to be empty, and after a failed
            // test its content is of no use.
            if (!fits)
                fits = run.knots[d].includes(own, run.missing[d], run.tol[d]);
            else
                run.missing[d].RemoveAll(true);
            if (!fits)
                run.missing[d].RemoveAll(true);
            // Forcing an approximation still takes over a direction without smoothing and with
            // method 0. With force on, both directions fitting and smoothing set in u only, v is
            // taken over and u is fitted row by row.
            takeOver[d] = fits && (!m_force || (!m_smoothing[d].anySmoothing() && m_method[d] == 0));
        }
    }

    if (takeOver[0] && takeOver[1]) {
        shortCut(run);
    } else if (takeOver[0] || takeOver[1]) {
        // The argument names the direction that is taken over, not the one to approximate.
        rowWise(run, takeOver[0] ? 0 : 1);
    } else if (run.knots[0].getSpanCount() > 0 && run.knots[1].getSpanCount() > 0) {
        MatrixOfQEL_3dPoint net;
        if (fitNet(run, net)) {
            QEL_NurbsSurface3d_ptr result;
            result.Create(new QEL_NurbsSurface3d(run.knots[0], run.knots[1], &net, run.weighted ? &m_weights : nullptr));
            // fittedDeviation() reads m_result and the segments in run, so it runs only once
            // fitNet() has succeeded and keep() has stored the surface.
            if (result->isValid() && keep(QEL_Surface3d_ptr(result)) && m_deviationEvaluation)
                fittedDeviation(run);
        }
    }
    return m_result.IsValid();
}

// The largest distance between input and result after a net fit, pair of segments by pair,
// with the input samples cached in the operator while the segment intervals stay.
void QEL_SurfaceApproxOperator::fittedDeviation(Run const& run)
{
    const size_t counts[2] = {run.segments[0].size(), run.segments[1].size()};
    // The cache can be reused only if the grid of segments has kept its shape; whether single
    // entries still hold is decided further down from the intervals.
    bool valid = m_cachedIntervals[0].size() == counts[0] && m_cachedIntervals[1].size() == counts[1] &&
                 m_inputSamples.rowCount() == counts[0] && m_inputSamples.columnCount() == counts[1];
    if (!valid) {
        m_cachedIntervals[0].RemoveAll(true);
        m_cachedIntervals[1].RemoveAll(true);
        m_cachedIntervals[0].resize(counts[0]);
        m_cachedIntervals[1].resize(counts[1]);
        m_inputSamples.RemoveAll(true);
        m_inputSamples.resize(counts[0], counts[1]);
    }
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        // The parameter lists are rebuilt on every call, while the much dearer points of the input
        // are the part that is cached.
        m_inputSampleParameters[d].resize(counts[d]);
        m_resultSampleParameters[d].resize(counts[d]);
        for (size_t s = 0; s < counts[d]; ++s) {
            m_inputSampleParameters[d][s].RemoveAll(true);
            m_resultSampleParameters[d][s].RemoveAll(true);
            QEL_ConstructionUtils::getDiscretePar(dir, m_input, m_inputSampleParameters[d][s], &run.intervals[d][s],
                                                  QEL_ConstructionUtils::MinSize, 0, 0);
            // A surface that offers no sampling of its own is sampled in equal steps.
            if (m_inputSampleParameters[d][s].size() == 0)
                QEL_ConstructionUtils::getDiscretePar(run.intervals[d][s], m_inputSampleParameters[d][s],
                                                      QEL_ConstructionUtils::MinSize, 0, 0);
            QEL_ConstructionUtils::getDiscretePar(run.segments[d][s], m_resultSampleParameters[d][s], nullptr, 0,
                                                  QEL_ConstructionUtils::MinDivide, QEL_ConstructionUtils::MaxSize);
        }
    }
    const QEL_NurbsSurface3d_ptr result(m_result);
    const bool linearInput = run.nurbs.IsValid() && (run.nurbs->getDegree(QEL_PARAM_U) == 1 ||
                                                     run.nurbs->getDegree(QEL_PARAM_V) == 1);
    const bool linearResult = result->getDegree(QEL_PARAM_U) == 1 || result->getDegree(QEL_PARAM_V) == 1;
    const bool methods = m_method[0] != 0 || m_method[1] != 0;
    // With separate nets, input and result are each sampled at their own parameters. Otherwise
    // both are evaluated on one common grid, so points of equal index belong to equal parameters.
    const bool separate = methods || linearInput || linearResult;
    if (!methods && (linearInput || linearResult)) {
        const ClosestPointDeviation::Sample worst = ClosestPointDeviation{m_input, m_result, run.range}.over(
            closestPointSamples(segmentsOf(run.segments[0])), closestPointSamples(segmentsOf(run.segments[1])));
        // If no sample could be measured, the deviation is reported as 0 and the unset default
        // points go with it.
        takeDeviation(isUnset(worst.dist) ? 0.0 : worst.dist, worst.onInput, worst.onResult, worst.parInput,
                      worst.parResult);
        // The input samples were not made: no cache entry stays valid.
        for (int d = 0; d < 2; ++d)
            for (size_t s = 0; s < counts[d]; ++s)
                m_cachedIntervals[d][s] = QEL_Interval();
        return;
    }

    // Which stored intervals still describe their cache entries, read before any is replaced: a
    // pair is sampled again when either of its intervals changed.
    std::vector<bool> fresh[2];
    std::vector<bool> longerResult[2];
    for (int d = 0; d < 2; ++d) {
        fresh[d].resize(counts[d]);
        longerResult[d].resize(counts[d]);
        for (size_t s = 0; s < counts[d]; ++s) {
            // The validity test keeps a blank interval, which marks an entry as not reusable, from
            // matching. If only the first u segment changed, the pairs (0, j) are sampled again
            // and the others are reused.
            fresh[d][s] = valid && m_cachedIntervals[d][s] == run.intervals[d][s] && m_cachedIntervals[d][s].isValid();
            // The common grid takes the longer list of each direction: with 5 input and 9 result
            // parameters, both surfaces are evaluated at the 9.
            longerResult[d][s] = !separate && m_resultSampleParameters[d][s].size() > m_inputSampleParameters[d][s].size();
        }
    }
    m_deviation = 0.0;
    for (size_t i = 0; i < counts[0]; ++i) {
        for (size_t j = 0; j < counts[1]; ++j) {
            // A reference, so evalNet() below writes straight into the operator's cache for the
            // next run.
            MatrixOfQEL_3dPoint& cache = m_inputSamples(i, j);
            QEL_ListOfDouble const& inU = m_inputSampleParameters[0][i];
            QEL_ListOfDouble const& inV = m_inputSampleParameters[1][j];
            QEL_ListOfDouble const& resU = m_resultSampleParameters[0][i];
            QEL_ListOfDouble const& resV = m_resultSampleParameters[1][j];
            QEL_3dPoint onInput, onResult;
            QEL_2dPoint parInput, parResult;
            double dev = 0.0;
            if (separate) {
                if (!fresh[0][i] || !fresh[1][j] || cache.rowCount() != inU.size() || cache.columnCount() != inV.size())
                    QEL_ConstructionUtils::evalNet(m_input, inU, inV, cache);
                QEL_ConstructionUtils::evalNet(m_result, resU, resV, m_resultSamples);
                if (!methods)
                    dev = QEL_DistUtils::evalMaxDistFast(m_input, m_result, inU, inV, resU, resV, cache,
                                                         m_resultSamples, &onInput, &onResult, &parInput, &parResult);
                else
                    dev = QEL_DistUtils::evalMaxDist(m_input, m_result, inU, inV, resU, resV, cache, m_resultSamples,
                                                     &onInput, &onResult, &parInput, &parResult);
            } else {
                QEL_ListOfDouble const& u = longerResult[0][i] ? resU : inU;
                QEL_ListOfDouble const& v = longerResult[1][j] ? resV : inV;
                // A grid taken from the result changes with the result's knots even when the
                // interval stays, so such a pair is sampled again without looking at the cache.
                // The size test catches input lists that have changed in length.
                if (!fresh[0][i] || !fresh[1][j] || longerResult[0][i] || longerResult[1][j] ||
                    cache.rowCount() != u.size() || cache.columnCount() != v.size())
                    QEL_ConstructionUtils::evalNet(m_input, u, v, cache);
                if (m_input->IsAKindOf("QEL_ProfileSurface"))
                    m_resultSamples.RemoveAll(true);
                else
                    QEL_ConstructionUtils::evalNet(m_result, u, v, m_resultSamples);
                dev = QEL_DistUtils::evalMaxDistFast(m_input, m_result, u, v, cache, m_resultSamples, &onInput,
                                                     &onResult, &parInput, &parResult);
            }
            // Only a strictly larger distance replaces the stored one, so among equal maxima the
            // first pair in u, then v, is reported.
            if (std::isfinite(dev) && !isUnset(dev) && dev > m_deviation)
                takeDeviation(dev, onInput, onResult, parInput, parResult);
        }
    }
    for (int d = 0; d < 2; ++d)
        for (size_t s = 0; s < counts[d]; ++s)
            m_cachedIntervals[d][s] = longerResult[d][s] ? QEL_Interval() : run.intervals[d][s];
}
