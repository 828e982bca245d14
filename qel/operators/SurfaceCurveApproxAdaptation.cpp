// The knot-vector search of the surface-curve approximation: relaxing the smoothing, raising the
// degree and refining the knots until the deviation meets the tolerance or stops paying off.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>

#include "qel/operators/SurfaceCurveApproxOperator.h"
#include "qel/operators/detail/KnotRefinementSteps.h"

namespace {

// The refinement at the parameter of the worst deviation; false when it is refused or fails. At
// the span limit only a multiplicity raise is made.
bool refineAt(QEL_KnotVector& W, QEL_Interval const& range, double t0, double shift, size_t mu, size_t maxSpans)
{
    const size_t spans = W.getSpanCount();
    if (spans > maxSpans || isUnset(t0) || !std::isfinite(t0))
        return false;
    const qel_detail::Candidate c = qel_detail::candidate(W, range, t0, shift, mu);
    if (c.isNew && spans == maxSpans)
        return false;
    return qel_detail::applyCandidate(W, c);
}

// The span-wise refinement: the span of the starting knot vector whose first sub-span is the
// longest gets one sub-span more.
bool refineSpan(QEL_KnotVector& W, QEL_ListOfDouble const& spanVector, size_t maxSpans)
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

} // namespace

void QEL_SurfaceCurveApproxOperator::adaptKnotVector(
    QEL_SurfaceCurve_ptr const& curve, QEL_KnotVector& knotVector, QEL_CurveOnSurface3d_ptr& result,
    double& deviation, QEL_3dPoint& pointOnInput, QEL_3dPoint& pointOnResult, double& parameterOnInput,
    double& parameterOnResult, size_t maxDegree, size_t maxSpanCount, int historyLength, bool spanWise, bool cyclic,
    bool preserveTangentContinuity, QEL_ApproxUtils::DiscretisationMethod method, double methodParameter,
    size_t divisions, size_t iterations, bool compensation, double tolerance, double /*unused*/,
    double& shiftFactor, QEL_ApproxUtils::Weight& weights)
{
    deviation = DBL_MAX;
    const size_t p0 = knotVector.getDegree();
    if (knotVector.getSpanCount() == 0 || p0 == 0)
        return;
    const size_t bound = maxSpanCount == 0 ? std::min<size_t>(maxDegree, 32) : std::min(maxDegree, p0 + 2);
    size_t mu = preserveTangentContinuity ? p0 - 1 : p0;
    std::deque<double> history(historyLength > 0 ? static_cast<size_t>(historyLength) : 0, DBL_MAX);
    const double delta = tolerance * 0.01;
    const QEL_Interval range = knotVector.getDomain();

    QEL_SurfaceCurveApproxOperator op;
    op.setCyclic(cyclic);
    op.setDeviationEvaluation(true);
    op.setInputCurve(curve);
    op.setInputRange(range);
    op.setDiscMethod(method, methodParameter);
    op.setDivisions(divisions);
    op.setIterations(iterations);
    op.setCompensation(compensation);
    op.setForceApproximation(method != QEL_ApproxUtils::KeepParameters);

    QEL_ListOfDouble spanVector;
    if (spanWise && !knotVector.getSpanVector(spanVector))
        spanWise = false;
    QEL_KnotVector W(knotVector);
    if (cyclic && W.getControlPointCount() < 3 && p0 < bound && W.raiseDegree(p0 + 1))
        ++mu;

    bool refined = false;
    double previous = DBL_MAX;
    const double shift = std::isfinite(shiftFactor) ? shiftFactor : 0.0;
    // Every pass relaxes a weight or refines; the count bounds a search that would not end.
    for (int pass = 0; pass < 100000; ++pass) {
        op.setKnotVector(W);
        op.setSmoothingWeights(weights);
        const QEL_CurveOnSurface3d_ptr earlier = op.getResult();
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
        if (d < deviation) {
            knotVector = W;
            result = op.getResult();
            deviation = d;
            pointOnInput = onInput;
            pointOnResult = onResult;
            parameterOnInput = tInput;
            parameterOnResult = tResult;
        }
        if (done || !std::isfinite(d))
            return;
        refined = false;
        const size_t p = W.getDegree();
        bool cyclicFlags[1] = {cyclic};
        if (qel_detail::relaxSmoothing(&weights, &W, cyclicFlags, 1))
            continue;
        if (p < bound) {
            if (!W.raiseDegree(p + 1))
                return;
            ++mu;
            refined = true;
            continue;
        }
        if (spanWise ? !refineSpan(W, spanVector, maxSpanCount)
                     : !refineAt(W, range, parameterOnResult, shift, mu, maxSpanCount))
            return;
        refined = true;
    }
}
