// The knot-vector services of the surface approximation operator: the adaptation loop that
// refines knot vectors, degrees and smoothing until the deviation is reached, and the spreading
// of extra spans over a surface.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "qel/math/Unset.h"
#include "qel/operators/detail/KnotRefinementSteps.h"
#include "qel/operators/SurfaceApproxOperator.h"

namespace {

using qel_detail::applyCandidate;
using qel_detail::Candidate;
using qel_detail::candidate;
using qel_detail::relaxSmoothing;


} // namespace

// Each pass runs a private operator on working copies of the knot vectors and then makes one
// change before the next fit: smoothing first, then degree, then knots. The caller's knot vectors
// stay as they came; the best fit so far goes out through the reference parameters.
void QEL_SurfaceApproxOperator::adaptKnotVector(
    QEL_Surface3d_ptr const& input, QEL_KnotVector* const knotVectors, QEL_Surface3d_ptr& result, double& deviation,
    QEL_3dPoint& pointOnInput, QEL_3dPoint& pointOnResult, QEL_2dPoint& parOnInput, QEL_2dPoint& parOnResult,
    size_t const* const maxDegree, size_t const* const maxSpans, int historyLength, bool useSpanVector,
    bool const* const cyclic, bool const* const limitMultiplicity,
    QEL_ApproxUtils::DiscretisationMethod const* const method, double const* const methodParameter,
    size_t const* const divisions, size_t iterations, bool compensation, double tolerance, double const* const,
    double* const shiftFactor, QEL_ApproxUtils::Weight* const smoothing)
{
    // Set before any check, so a deviation still at DBL_MAX after the return means that no fit was
    // accepted.
    deviation = DBL_MAX;
    if (input.IsNull() || !knotVectors || !maxDegree || !maxSpans || !cyclic || !limitMultiplicity || !method ||
        !methodParameter || !divisions || !shiftFactor || !smoothing)
        return;
    size_t degreeLimit[2], multiplicityLimit[2];
    QEL_KnotVector knots[2];
    for (int d = 0; d < 2; ++d) {
        if (!knotVectors[d].isValid(false))
            return;
        const size_t degree = knotVectors[d].getDegree();
        // With a span limit the degree may rise by at most two: degree 3, maxDegree 7 and maxSpans
        // 20 give min(7, 5) = 5. With maxSpans 0 only maxDegree and the cap of 32 count.
        degreeLimit[d] = maxSpans[d] == 0 ? std::min<size_t>(maxDegree[d], 32)
                                          : std::min<size_t>(maxDegree[d], std::min<size_t>(degree + 2, 32));
        multiplicityLimit[d] = limitMultiplicity[d] ? degree - 1 : degree;
        knots[d] = knotVectors[d];
    }
    // A zero or negative length leaves the history empty, which makes the first fit the last one.
    const size_t historyCount = historyLength > 0 ? static_cast<size_t>(historyLength) : 0;
    QEL_ListOfDouble history(historyCount, DBL_MAX);

    QEL_SurfaceApproxOperator op;
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        op.setCyclic(dir, cyclic[d]);
        op.setInputRange(dir, knotVectors[d].getDomain());
        op.setDiscMethod(dir, method[d], methodParameter[d]);
        op.setDivisions(dir, divisions[d]);
    }
    op.setDeviationEvaluation(true);
    op.setInputSurface(input);
    op.setIterations(iterations);
    op.setCompensation(compensation);
    op.setForceApproximation(method[0] != 0);

    QEL_ListOfDouble initialSpans[2];
    if (useSpanVector)
        for (int d = 0; d < 2; ++d)
            knotVectors[d].getSpanVector(initialSpans[d]);
    // A cyclic direction with fewer than three control points gets one more degree before the
    // first fit. The multiplicity limit moves along with each raise, here and in the loop, so its
    // distance from the degree stays the same.
    for (int d = 0; d < 2; ++d) {
        if (cyclic[d] && knots[d].getControlPointCount() < 3 && knots[d].getDegree() < degreeLimit[d] &&
            knots[d].raiseDegree(knots[d].getDegree() + 1))
            ++multiplicityLimit[d];
    }

    bool refined = false;
    double previous = DBL_MAX;
    for (;;) {
        op.setKnotVector(QEL_PARAM_U, knots[0]);
        op.setKnotVector(QEL_PARAM_V, knots[1]);
        op.setSmoothingWeights(QEL_PARAM_U, smoothing[0]);
        op.setSmoothingWeights(QEL_PARAM_V, smoothing[1]);
        if (!op.run())
            return;
        // Only passes that follow a degree or knot change enter this sliding window; a pass after
        // relaxed smoothing does not, as refined is false then.
        if (refined && historyCount > 0) {
            history.RemoveStart();
            history.Append(previous - 0.01 * tolerance);
        }
        QEL_3dPoint onInput, onResult;
        QEL_2dPoint parInput, parResult;
        const double dev = op.getResultDeviation(&onResult, &onInput, &parResult, &parInput);
        // The loop gives up when the new deviation exceeds every history entry. The DBL_MAX
        // fillers prevent that until the window is full. With length 2, tolerance 0.1 and
        // deviations 5 and 4, the window becomes 4.999 and 3.999: a third deviation of 4.5 goes
        // on, one of 5 stops.
        bool finished = !(tolerance > 0.0) || dev <= tolerance || historyCount == 0;
        if (!finished) {
            finished = true;
            for (size_t k = 0; k < history.size(); ++k)
                finished = finished && dev > history[k];
        }
        // A refinement can make the fit worse, so the surface, its deviation and the matching
        // points are replaced together and only on improvement.
        if (dev < deviation) {
            result = op.getResult();
            deviation = dev;
            pointOnInput = onInput;
            pointOnResult = onResult;
            parOnInput = parInput;
            parOnResult = parResult;
        }
        previous = dev;
        if (finished)
            return;

        refined = false;
        if (relaxSmoothing(smoothing, knots, cyclic))
            continue;
        // At most one direction is raised per pass, u first; v gets its turn once u has reached
        // its limit or refuses.
        for (int d = 0; d < 2 && !refined; ++d) {
            if (knots[d].getDegree() < degreeLimit[d] && knots[d].raiseDegree(knots[d].getDegree() + 1)) {
                ++multiplicityLimit[d];
                refined = true;
            }
        }
        if (refined)
            continue;

        // In this branch both directions may grow in the same pass, whereas the candidate branch
        // below changes v only if nothing was applied to u.
        if (useSpanVector) {
            for (int d = 0; d < 2; ++d) {
                if (knots[d].getSpanCount() >= maxSpans[d])
                    continue;
                size_t pieces = 0, first = 0, last = 0;
                if (QEL_ApproxUtils::getLessDenseSpan(initialSpans[d], knots[d], pieces, first, last) ==
                    QEL_KnotVector::NO_INDEX)
                    continue;
                const size_t before = knots[d].getSpanCount();
                QEL_ApproxUtils::refillSpan(knots[d], pieces + 1, first, last);
                // Success is read from the span count, so a refill that adds no span does not
                // cause another identical fit.
                refined = refined || knots[d].getSpanCount() > before;
            }
        } else {
            Candidate c[2];
            bool allowed[2];
            for (int d = 0; d < 2; ++d) {
                c[d] = candidate(knots[d], knotVectors[d].getDomain(), parOnResult[d], shiftFactor[d],
                                 multiplicityLimit[d]);
                const size_t spans = knots[d].getSpanCount();
                // At exactly the span limit a candidate is still allowed if it is not a new one;
                // above the limit none is.
                allowed[d] = spans < maxSpans[d] || (spans == maxSpans[d] && !c[d].isNew);
            }
            if (!allowed[0] && !allowed[1])
                return;
            refined = allowed[0] && applyCandidate(knots[0], c[0]);
            if (!refined && allowed[1])
                refined = applyCandidate(knots[1], c[1]);
        }
        // With unchanged knots the next pass would repeat the same fit, so the loop ends with the
        // best result.
        if (!refined)
            return;
    }
}

// Knots are inserted into a copy that is assigned back only at the end, so a false return leaves
// the surface untouched.
bool QEL_SurfaceApproxOperator::addSegments(size_t count, QEL_ParamDirection dir, QEL_NurbsSurface3d_ptr surface)
{
    if ((dir != QEL_PARAM_U && dir != QEL_PARAM_V) || surface.IsNull() || !surface->isValid())
        return false;
    if (count == 0)
        return true;
    QEL_NurbsSurface3d copy(*surface);
    QEL_ListOfDouble breaks;
    if (!copy.getSpanVector(dir, breaks) || breaks.size() < 2)
        return false;
    const size_t spans = breaks.size() - 1;
    double longest = 0.0;
    for (size_t i = 0; i < spans; ++i)
        longest = std::max(longest, breaks[i + 1] - breaks[i]);
    if (!(longest > 0.0) || !std::isfinite(longest))
        return false;
    const double n = static_cast<double>(count);
    // The unit length whose whole multiples fill at most count new knots into the spans.
    double unit = longest / (n + 1.0);
    // Each pass counts the knots the current unit would add and, if there are too many, enlarges
    // it just enough for one span to reach its next whole number of units. Spans 4 and 3 with
    // count 3 start at unit 1 and want 3 + 2 = 5 knots; unit 4/3 gives 2 + 1 = 3, which fits.
    for (int pass = 0; pass < 10000; ++pass) {
        double total = 0.0, factor = DBL_MAX;
        for (size_t i = 0; i < spans; ++i) {
            const double r = (breaks[i + 1] - breaks[i]) / unit;
            if (!(r >= 2.0))
                continue;
            total += std::trunc(r - 1.0);
            factor = std::min(factor, r == std::floor(r) ? r / (r - 1.0) : r / std::floor(r));
        }
        if (total <= n || factor == DBL_MAX)
            break;
        unit *= factor;
    }
    bool ok = true;
    for (size_t i = spans; i-- > 0 && ok;) {
        const double a = breaks[i], b = breaks[i + 1];
        const double r = (b - a) / unit;
        if (!(r >= 2.0))
            continue;
        const size_t pieces = static_cast<size_t>(std::min(std::trunc(r), n + 1.0));
        for (size_t q = 1; q < pieces && ok; ++q) {
            double t = a + (b - a) * static_cast<double>(q) / static_cast<double>(pieces);
            ok = copy.insertKnot(dir, t, 1, 1.1920928955078125e-7, false);
        }
    }
    // Equal spans can leave the unit search short of the count. Spans 1 and 1 with count 1 go from
    // two knots at unit 0.5 to none at unit 1, so the rest comes from halving the longest span,
    // the first one among equals.
    while (ok && copy.getSpanCount(dir) < spans + count) {
        QEL_ListOfDouble now;
        if (!copy.getSpanVector(dir, now) || now.size() < 2)
            return false;
        size_t at = 0;
        for (size_t i = 1; i + 1 < now.size(); ++i)
            if (now[i + 1] - now[i] > now[at + 1] - now[at])
                at = i;
        double t = 0.5 * (now[at] + now[at + 1]);
        ok = copy.insertKnot(dir, t, 1, 1.1920928955078125e-7, false);
    }
    if (!ok)
        return false;
    *surface = copy;
    return true;
}
