#pragma once

// The knot-vector search of the curve approximation operators, once for every kind: relaxing
// the smoothing, raising the degree and refining the knots until the deviation meets the
// tolerance or stops paying off.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>

#include "qel/fitting/ApproxUtils.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/detail/KnotRefinementSteps.h"

namespace qel_detail {

// The refinement at the parameter of the worst deviation; false when it is refused or fails. At
// the span limit only a multiplicity raise is made.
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

// The span-wise refinement: the span of the starting knot vector whose first sub-span is the
// longest gets one sub-span more.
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

// The best fit found and where it deviates most; written only when a run improves on it.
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

// The settings of a search, in the order of the public entries.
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

// One operator of kind Op serves every pass.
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
    QEL_KnotVector W(start);
    if (s.cyclic && W.getControlPointCount() < 3 && p0 < bound && W.raiseDegree(p0 + 1))
        ++mu;

    bool refined = false;
    double previous = DBL_MAX;
    const double shift = std::isfinite(s.shift) ? s.shift : 0.0;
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
        if (spanWise ? !refineSpan(W, spanVector, s.maxSpanCount)
                     : !refineAt(W, range, best.parameterOnResult, shift, mu, s.maxSpanCount))
            return;
        refined = true;
    }
}

} // namespace qel_detail
