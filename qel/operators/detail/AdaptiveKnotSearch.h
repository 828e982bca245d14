#pragma once

// The knot-vector search of the curve approximation operators, once for every kind: relaxing
// the smoothing, raising the degree and refining the knots until the deviation meets the
// tolerance or stops paying off.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <vector>

#include "qel/fitting/ApproxUtils.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/detail/KnotRefinementSteps.h"

namespace qel_detail {

/// The refinement at the parameter of the worst deviation; false when it is refused or fails. At
/// the span limit only a multiplicity raise is made.
inline bool refineAt(QEL_KnotVector& W, QEL_Interval const& range, double t0, double shift, size_t mu,
                     size_t maxSpans)
{
    const size_t spans = W.getSpanCount();
    if (spans > maxSpans || isUnset(t0) || !std::isfinite(t0))
        return false;
    const Candidate c = candidate(W, range, t0, shift, mu);
    if (c.isNew && spans == maxSpans)
        return false;
    return applyCandidate(W, c);
}

/// The span-wise refinement: the span of the starting knot vector whose first sub-span is the
/// longest gets one sub-span more.
inline bool refineSpan(QEL_KnotVector& W, QEL_ListOfDouble const& spanVector, size_t maxSpans)
{
    if (W.getSpanCount() >= maxSpans)
        return false;
    size_t count = 0, first = 0, last = 0;
    if (QEL_ApproxUtils::getLessDenseSpan(spanVector, W, count, first, last) == QEL_KnotVector::NO_INDEX)
        return false;
    QEL_KnotVector refined(W);
    QEL_ApproxUtils::refillSpan(refined, count + 1, first, last);
    if (refined.getSpanCount() <= W.getSpanCount() || !refined.isValid(false))
        return false;
    W = refined;
    return true;
}

/// The inner breaks of an input within the range where it is at most C1: their parameters and
/// continuity orders (-1 for a gap), increasing.
struct InputBreak {
    double parameter;
    int continuity;
};

template <class InputPtr>
std::vector<InputBreak> inputBreaks(InputPtr const& curve, QEL_Interval const& range)
{
    std::vector<InputBreak> breaks;
    if (curve.IsNull() || !curve->isValid())
        return breaks;
    const double tol = std::max(curve->getParameterSnapTolerance(), 1e-12 * range.getLength());
    // The breaks below C2, C1 and C0: a break keeps the lowest order whose list holds it.
    for (int order = 2; order >= 0; --order) {
        QEL_ListOfDouble list;
        if (!curve->getInnerDiscontinuities(list, order, false, false))
            return std::vector<InputBreak>();
        for (size_t i = 0; i < list.size(); ++i) {
            const double t = list[i];
            if (!std::isfinite(t) || !(t > range[0] + tol && t < range[1] - tol))
                continue;
            auto same = std::find_if(breaks.begin(), breaks.end(),
                                     [&](InputBreak const& b) { return std::fabs(b.parameter - t) <= tol; });
            if (same == breaks.end())
                breaks.push_back(InputBreak{t, order - 1});
            else
                same->continuity = order - 1;
        }
    }
    std::sort(breaks.begin(), breaks.end(),
              [](InputBreak const& x, InputBreak const& y) { return x.parameter < y.parameter; });
    return breaks;
}

/// Knots at the input's breaks, with the multiplicity that lets the fit follow the input's
/// continuity there (at most the limit mu); false when nothing changed or the span limit would be
/// passed.
inline bool placeBreaks(QEL_KnotVector& W, std::vector<InputBreak> const& breaks, size_t mu, size_t maxSpans)
{
    const size_t p = W.getDegree();
    QEL_KnotVector copy(W);
    bool changed = false;
    for (InputBreak const& b : breaks) {
        const int wanted = static_cast<int>(p) - b.continuity;
        const size_t m = static_cast<size_t>(std::max(1, std::min(wanted, static_cast<int>(mu))));
        const size_t has = copy.getKnotValueMultiplicity(b.parameter);
        if (has != QEL_KnotVector::NO_INDEX && has >= m)
            continue;
        const bool known = has != QEL_KnotVector::NO_INDEX && has > 0;
        if (!known && copy.getSpanCount() >= maxSpans)
            return false;
        if (!(known ? copy.setKnotValueMultiplicity(b.parameter, m) : copy.insertKnot(b.parameter, m)))
            return false;
        changed = true;
    }
    if (!changed || !copy.isValid(false))
        return false;
    W = copy;
    return true;
}

/// The distinct knot values of W inside its domain, with the domain's ends: the span bounds.
inline std::vector<double> spanBounds(QEL_KnotVector const& W)
{
    std::vector<double> bounds;
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    const QEL_Interval domain = W.getDomain();
    bounds.push_back(domain[0]);
    if (W.getCompressedKnotVector(values, multiplicities))
        for (size_t k = 0; k < values.size(); ++k)
            if (values[k] > domain[0] && values[k] < domain[1])
                bounds.push_back(values[k]);
    bounds.push_back(domain[1]);
    return bounds;
}

/// The largest deviation (and where) among the peaks in each interval of the bounds.
struct SpanMiss {
    double deviation = 0.0;
    double parameter = QEL_UNSET;
};

inline std::vector<SpanMiss> missesPerSpan(std::vector<double> const& bounds, QEL_ListOfDouble const& params,
                                           QEL_ListOfDouble const& dists)
{
    std::vector<SpanMiss> miss(bounds.size() > 1 ? bounds.size() - 1 : 0);
    for (size_t k = 0; k < params.size() && k < dists.size() && !miss.empty(); ++k) {
        const double t = params[k];
        if (!std::isfinite(t) || !std::isfinite(dists[k]))
            continue;
        const size_t j = static_cast<size_t>(std::upper_bound(bounds.begin() + 1, bounds.end() - 1, t) -
                                             (bounds.begin() + 1));
        // A peak on a knot counts for the longer span beside it.
        const bool onKnot = j > 0 && t == bounds[j];
        const size_t i = onKnot && bounds[j] - bounds[j - 1] >= bounds[j + 1] - bounds[j] ? j - 1 : j;
        if (dists[k] > miss[i].deviation) {
            miss[i].deviation = dists[k];
            miss[i].parameter = t;
        }
    }
    return miss;
}

/// How many equal parts a stretch of count parts that misses by the ratio needs when the
/// deviation falls with the part length to the power order: at least count, at most limit.
inline size_t predictedParts(double ratio, size_t order, size_t count, size_t limit)
{
    if (!(ratio > 1.0))
        return count;
    const double parts =
        std::ceil(static_cast<double>(count) * std::pow(ratio, 1.0 / static_cast<double>(order)) - 1e-9);
    return static_cast<size_t>(std::min(static_cast<double>(limit), std::max(static_cast<double>(count), parts)));
}

/// The span-wise refinement in one batch: every starting span that misses the tolerance is
/// refilled with the count of equal sub-spans its deviation predicts (at least one more, at most
/// twice as many), the worst first while the span limit allows. False when nothing changed.
inline bool refineSpansBatch(QEL_KnotVector& W, QEL_ListOfDouble const& spanVector, QEL_ListOfDouble const& params,
                             QEL_ListOfDouble const& dists, double tolerance, size_t maxSpans)
{
    std::vector<double> bounds(spanVector.Vector().begin(), spanVector.Vector().end());
    if (bounds.size() < 2)
        return false;
    const std::vector<SpanMiss> miss = missesPerSpan(bounds, params, dists);
    const size_t order = W.getDegree() + 1;
    struct Plan {
        size_t span, first, last, count, wanted;
        double deviation;
    };
    std::vector<Plan> plans;
    size_t total = W.getSpanCount();
    for (size_t j = 0; j < miss.size(); ++j) {
        if (!(miss[j].deviation > tolerance))
            continue;
        const size_t next = W.getNextKnotIndex(bounds[j], false);
        const size_t prev = W.getPrevKnotIndex(bounds[j + 1], false);
        if (next == QEL_KnotVector::NO_INDEX || prev == QEL_KnotVector::NO_INDEX || next < 1 || prev + 1 <= next - 1)
            continue;
        size_t count = 1;
        for (size_t k = next; k <= prev; ++k)
            if (W.getKnotValue(k) > W.getKnotValue(k - 1))
                ++count;
        const size_t wanted = predictedParts(miss[j].deviation / tolerance, order, count, 2 * count);
        plans.push_back(Plan{j, next - 1, prev + 1, count, std::max(count + 1, wanted), miss[j].deviation});
    }
    std::sort(plans.begin(), plans.end(), [](Plan const& x, Plan const& y) { return x.deviation > y.deviation; });
    std::vector<Plan> taken;
    for (Plan plan : plans) {
        if (total >= maxSpans)
            break;
        plan.wanted = std::min(plan.wanted, plan.count + (maxSpans - total));
        total += plan.wanted - plan.count;
        taken.push_back(plan);
    }
    if (taken.empty())
        return false;
    // From the right, so that the knot indices of the spans to the left stay.
    std::sort(taken.begin(), taken.end(), [](Plan const& x, Plan const& y) { return x.span > y.span; });
    QEL_KnotVector refined(W);
    for (Plan const& plan : taken)
        QEL_ApproxUtils::refillSpan(refined, plan.wanted, plan.first, plan.last);
    if (refined.getSpanCount() <= W.getSpanCount() || !refined.isValid(false))
        return false;
    W = refined;
    return true;
}

/// The refinement where the fit misses, in one batch: the spans that miss by at least three
/// quarters of the worst miss (the others wait for a later pass, so that knots go where they are
/// needed most) are refilled run by run, a run being neighbouring such spans between knots of
/// multiplicity 1, with as many equal spans as the worst miss of the run predicts (at least one
/// more, at most twice as many, or four for a single span). Knots move inside a run, so that a
/// run that misses a little gets a few knots rather than one in every span. False when nothing
/// changed or the span limit would be passed.
inline bool refineAtMisses(QEL_KnotVector& W, QEL_ListOfDouble const& params, QEL_ListOfDouble const& dists,
                           double tolerance, size_t maxSpans)
{
    const std::vector<double> bounds = spanBounds(W);
    const std::vector<SpanMiss> miss = missesPerSpan(bounds, params, dists);
    const size_t order = W.getDegree() + 1;
    double worst = 0.0;
    for (SpanMiss const& m : miss)
        worst = std::max(worst, m.deviation);
    const size_t n = miss.size();
    std::vector<bool> marked(n, false);
    for (size_t j = 0; j < n; ++j)
        marked[j] = miss[j].deviation > tolerance && miss[j].deviation >= 0.75 * worst;
    struct Run {
        size_t first, last, count, wanted;
    };
    std::vector<Run> runs;
    for (size_t j = 0; j < n;) {
        if (!marked[j]) {
            ++j;
            continue;
        }
        size_t k = j;
        double worstOfRun = miss[j].deviation;
        while (k + 1 < n && marked[k + 1] && W.getKnotValueMultiplicity(bounds[k + 1]) == 1) {
            ++k;
            worstOfRun = std::max(worstOfRun, miss[k].deviation);
        }
        const size_t count = k - j + 1;
        const size_t wanted = predictedParts(worstOfRun / tolerance, order, count, count == 1 ? 4 : 2 * count);
        runs.push_back(Run{j, k, count, std::max(count + 1, wanted)});
        j = k + 1;
    }
    size_t added = 0;
    for (Run const& r : runs)
        added += r.wanted - r.count;
    if (added == 0 || W.getSpanCount() + added > maxSpans)
        return false;
    QEL_KnotVector refined(W);
    bool changed = false;
    for (Run const& r : runs) {
        const double a = bounds[r.first], b = bounds[r.last + 1];
        for (size_t k = r.first + 1; k <= r.last; ++k)
            if (!refined.removeKnot(bounds[k]))
                return false;
        for (size_t k = 1; k < r.wanted; ++k)
            if (!refined.insertKnot(a + (b - a) * static_cast<double>(k) / static_cast<double>(r.wanted), 1))
                return false;
        changed = true;
    }
    if (!changed || !refined.isValid(false))
        return false;
    W = refined;
    return true;
}

/// The span holding the parameter split in two; false at the span limit or when it fails.
inline bool splitSpanAt(QEL_KnotVector& W, double t, size_t maxSpans)
{
    if (!std::isfinite(t) || isUnset(t) || W.getSpanCount() >= maxSpans)
        return false;
    const std::vector<double> bounds = spanBounds(W);
    const auto it = std::upper_bound(bounds.begin() + 1, bounds.end() - 1, t);
    const double b = *it, a = *(it - 1);
    QEL_KnotVector copy(W);
    if (!(b > a) || !copy.insertKnot(0.5 * (a + b), 1) || !copy.isValid(false))
        return false;
    W = copy;
    return true;
}

/// The best fit found and where it deviates most; written only when a run improves on it.
template <class ResultPtr>
struct SearchRecord {
    QEL_KnotVector& knotVector;
    ResultPtr& result;
    double& deviation;
    QEL_3dPoint& pointOnInput;
    QEL_3dPoint& pointOnResult;
    double& parameterOnInput;
    double& parameterOnResult;
};

/// The settings of a search, in the order of the public entries.
struct SearchSettings {
    size_t maxDegree;
    size_t maxSpanCount;
    int historyLength;
    bool spanWise;
    bool cyclic;
    bool tangentContinuous;
    QEL_ApproxUtils::DiscretisationMethod method;
    double methodParameter;
    size_t divisions;
    size_t iterations;
    bool compensation;
    double tolerance;
    double shift;
};

/// One operator of kind Op serves every pass.
template <class Op, class InputPtr, class ResultPtr>
void adaptiveKnotSearch(InputPtr const& curve, SearchRecord<ResultPtr> best, SearchSettings const& s,
                        QEL_ApproxUtils::Weight& weights)
{
    best.deviation = DBL_MAX;
    const QEL_KnotVector start(best.knotVector);
    const size_t p0 = start.getDegree();
    if (start.getSpanCount() == 0 || p0 == 0)
        return;
    const size_t bound = s.maxSpanCount == 0 ? std::min<size_t>(s.maxDegree, 32) : std::min(s.maxDegree, p0 + 2);
    size_t mu = s.tangentContinuous ? p0 - 1 : p0;
    std::deque<double> history(s.historyLength > 0 ? static_cast<size_t>(s.historyLength) : 0, DBL_MAX);
    // A tolerance that is not a number asks for one run, as one of 0 does.
    const double tolerance = std::isnan(s.tolerance) ? 0.0 : s.tolerance;
    const double delta = tolerance * 0.01;
    const QEL_Interval range = start.getDomain();

    Op op;
    op.setCyclic(s.cyclic);
    op.setDeviationEvaluation(true);
    op.setInputCurve(curve);
    op.setInputRange(range);
    op.setDiscMethod(s.method, s.methodParameter);
    op.setDivisions(s.divisions);
    op.setIterations(s.iterations);
    op.setCompensation(s.compensation);
    op.setForceApproximation(s.method != QEL_ApproxUtils::KeepParameters);

    QEL_ListOfDouble spanVector;
    const bool spanWise = s.spanWise && start.getSpanVector(spanVector);
    // The input's breaks bound starting spans too, so that refilling keeps their knots.
    const std::vector<InputBreak> breaks = s.maxSpanCount > 0 ? inputBreaks(curve, range) : std::vector<InputBreak>();
    if (spanWise) {
        for (InputBreak const& b : breaks)
            spanVector.Append(b.parameter);
        std::vector<double>& v = spanVector.Vector();
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    QEL_KnotVector W(start);
    if (s.cyclic && W.getControlPointCount() < 3 && p0 < bound && W.raiseDegree(p0 + 1))
        ++mu;

    bool refined = false;
    bool breaksPlaced = breaks.empty();
    double previous = DBL_MAX;
    const double shift = std::isfinite(s.shift) ? s.shift : 0.0;
    QEL_ListOfDouble peakParameters, peakDistances;
    // Every pass relaxes a weight or refines; the count bounds a search that would not end.
    for (int pass = 0; pass < 100000; ++pass) {
        op.setKnotVector(W);
        op.setSmoothingWeights(weights);
        const ResultPtr earlier = op.getResult();
        // A run that keeps the earlier result made nothing on W: it ends the search like a failure.
        if (!op.run() || (pass > 0 && op.getResult().DataPtr() == earlier.DataPtr()))
            return;
        if (refined && !history.empty()) {
            history.pop_front();
            history.push_back(previous - delta);
        }
        QEL_3dPoint onResult, onInput;
        double tResult = QEL_UNSET, tInput = QEL_UNSET;
        const double d = op.getResultDeviation(&onResult, &onInput, &tResult, &tInput);
        previous = d;
        bool done = tolerance <= 0.0 || d <= tolerance;
        if (!done)
            done = std::all_of(history.begin(), history.end(), [d](double h) { return h < d; });
        if (d < best.deviation) {
            best.knotVector = W;
            best.result = op.getResult();
            best.deviation = d;
            best.pointOnInput = onInput;
            best.pointOnResult = onResult;
            best.parameterOnInput = tInput;
            best.parameterOnResult = tResult;
        }
        if (done || !std::isfinite(d))
            return;
        refined = false;
        const size_t p = W.getDegree();
        bool cyclicFlags[1] = {s.cyclic};
        if (relaxSmoothing(&weights, &W, cyclicFlags, 1))
            continue;
        if (p < bound) {
            if (!W.raiseDegree(p + 1))
                return;
            ++mu;
            refined = true;
            continue;
        }
        // The first refinement puts knots at the input's breaks.
        if (!breaksPlaced) {
            breaksPlaced = true;
            if (placeBreaks(W, breaks, mu, s.maxSpanCount)) {
                refined = true;
                continue;
            }
        }
        // Knots go where the latest pass misses, in one batch; a batch that changes nothing
        // falls back to one knot at the latest worst parameter, then to halving its span.
        op.getResultDeviationPeaks(peakParameters, peakDistances);
        peakParameters.Append(tResult);
        peakDistances.Append(d);
        bool changed = spanWise ? refineSpansBatch(W, spanVector, peakParameters, peakDistances, tolerance,
                                                   s.maxSpanCount) ||
                                      refineSpan(W, spanVector, s.maxSpanCount)
                                : refineAtMisses(W, peakParameters, peakDistances, tolerance, s.maxSpanCount);
        if (!changed)
            changed = refineAt(W, range, tResult, shift, mu, s.maxSpanCount) ||
                      splitSpanAt(W, tResult, s.maxSpanCount);
        if (!changed)
            return;
        refined = true;
    }
}

} // namespace qel_detail
