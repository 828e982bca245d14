#include "qel/fitting/ApproxUtils.h"

#include <algorithm>
#include <limits>

namespace {

// Sets the multiplicity of the value t; a value that is no knot yet is inserted.
void setMultiplicity(QEL_KnotVector& kv, double t, size_t multiplicity)
{
    if (kv.getKnotValueMultiplicity(t) == 0)
        kv.insertKnot(t, multiplicity);
    else
        kv.setKnotValueMultiplicity(t, multiplicity);
}

// One copy of the knot value t fewer; nothing when t is no knot.
void lowerMultiplicity(QEL_KnotVector& kv, double t)
{
    const size_t current = kv.getKnotValueMultiplicity(t);
    if (current != 0 && current != QEL_KnotVector::NO_INDEX)
        kv.setKnotValueMultiplicity(t, current - 1);
}

// Whether the values run from a to b without going back.
bool isOrderedWithin(const QEL_ListOfDouble& values, double a, double b)
{
    for (size_t i = 0; i < values.size(); ++i)
        if (!(values[i] >= a && values[i] <= b) || (i > 0 && !(values[i] >= values[i - 1])))
            return false;
    return true;
}

}  // namespace

namespace QEL_ApproxUtils {

size_t getDiscretePar(const QEL_KnotVector& kv, QEL_ListOfDouble& params, int seamContinuity, size_t extraSamples)
{
    const QEL_Interval domain = kv.getDomain();
    const double a = domain[0], b = domain[1];
    const size_t n = kv.getControlPointCount();
    const size_t p = kv.getDegree();
    const bool clampedStart = kv.isClampedKnotVector(QEL_CURVE_START);
    const bool clampedEnd = kv.isClampedKnotVector(QEL_CURVE_END);

    if (seamContinuity >= 0 && seamContinuity <= kv.getSupportedSeamContinuity()) {
        if (!kv.getGrevilleAbscissae(params) || params.size() == 0)
            return 0;
        if (clampedStart)
            params.Start() = a;
        if (clampedEnd)
            params.End() = b;
        while (params.size() > 0 && params.End() > b)
            params.RemoveEnd();
        size_t dropped = 0;
        while (params.size() > 0 && a > params.Start()) {
            params.RemoveStart();
            ++dropped;
        }
        const size_t freeCount = n - (static_cast<size_t>(seamContinuity) + 1);
        if (params.size() > freeCount)
            params.resize(freeCount);
        else if (params.size() < freeCount)
            params.Append(b);
        return dropped;
    }

    if (kv.getSpanCount() == 1 && clampedStart && clampedEnd) {
        // A count that wraps around would leave too few parameters for both ends.
        if (n > 2 && extraSamples > std::numeric_limits<size_t>::max() - n)
            return 0;
        const size_t count = n > 2 ? n + extraSamples : n;
        params.resize(count);
        for (size_t i = 1; i + 1 < count; ++i)
            params[i] = domain.getValueAtBarycentricCoordinate(static_cast<double>(i) / static_cast<double>(count - 1));
        params.Start() = a;
        params.End() = b;
        return 0;
    }

    if (!kv.getGrevilleAbscissae(params) || params.size() < 2)
        return 0;
    QEL_ListOfDouble& g = params;
    if (!clampedStart && p >= 2) {
        const size_t q = p - 1;
        if (g[q] != g[0]) {
            const double f = (g[q] - a) / (g[q] - g[0]);
            for (size_t i = 1; i < q; ++i)
                g[i] = g[q] - (g[q] - g[i]) * f;
        }
    }
    if (!clampedEnd && p >= 2) {
        const size_t r = n - p;
        if (g[r] != g[n - 1]) {
            const double f = (g[r] - b) / (g[r] - g[n - 1]);
            for (size_t i = n - 2; i > r; --i)
                g[i] = g[r] - (g[r] - g[i]) * f;
        }
    }
    g.Start() = a;
    g.End() = b;
    // With both ends open and fewer than 2p - 1 control points the two end maps overlap and can
    // throw parameters out of the domain or out of order; then the abscissae are mapped onto the
    // domain as a whole.
    if (!isOrderedWithin(g, a, b) && kv.getGrevilleAbscissae(g)) {
        const QEL_Interval spread(g.Start(), g.End());
        for (size_t i = 1; i + 1 < n; ++i)
            g[i] = domain.getValueAtBarycentricCoordinate(spread.getBarycentricCoordinateOf(g[i]));
        g.Start() = a;
        g.End() = b;
    }
    return 0;
}

QEL_KnotVector getGlobalKnotVector(const QEL_Interval& range, const QEL_ListOfDouble& params)
{
    const size_t m = params.size();
    if (m < 2)
        return QEL_KnotVector();
    QEL_ListOfDouble breakpoints;
    breakpoints.Append(range.getMin());
    breakpoints.Append(range.getMax());
    return QEL_KnotVector(std::min<size_t>(m - 1, QEL_KnotVector::MAX_DEGREE), breakpoints, false);
}

QEL_KnotVector getLinearKnotVector(const QEL_Interval& range, const QEL_ListOfDouble& params)
{
    if (params.size() < 2)
        return QEL_KnotVector();
    QEL_ListOfDouble breakpoints(params);
    if (params.Start() != range[0])
        breakpoints.Prepend(range[0]);
    else if (params.End() != range[1])
        breakpoints.Append(range[1]);
    return QEL_KnotVector(1, breakpoints, false);
}

QEL_KnotVector getLocalKnotVector(const QEL_Interval& range, const QEL_ListOfDouble& params, int& closure)
{
    const size_t m = params.size();
    if (m < 2)
        return QEL_KnotVector();
    QEL_ListOfDouble breakpoints;
    if (m == 2) {
        closure = -1;
        breakpoints = params;
        return QEL_KnotVector(1, breakpoints, false);
    }
    if (closure < 1) {
        breakpoints.Append(params[0]);
        for (size_t i = 1; i + 2 < m; ++i)
            breakpoints.Append((params[i] + params[i + 1]) / 2.0);
        breakpoints.Append(params[m - 1]);
        return QEL_KnotVector(2, breakpoints, false);
    }
    closure = 1;
    // The gap across the seam, split into its two sides, places the knots between the data;
    // data that reach both ends leave no gap and the knots go to the midpoints.
    const double d0 = params[0] - range[0];
    const double d1 = range[1] - params[m - 1];
    const double gap = d0 + d1;
    breakpoints.Append(range[0]);
    // The weighted point (d1 t[i] + d0 t[i-1]) / gap, measured from the left datum: products of
    // huge or tiny parameters and gaps would overflow or underflow.
    const double share = gap != 0.0 ? d1 / gap : 0.5;
    for (size_t i = 1; i < m; ++i)
        breakpoints.Append(params[i - 1] + (params[i] - params[i - 1]) * share);
    breakpoints.Append(range[1]);
    return QEL_KnotVector(2, breakpoints, true);
}

QEL_KnotVector getSingleSpanKnotVector(const QEL_Interval& range, const QEL_ListOfDouble& params)
{
    size_t degree = 1;
    if (params.size() > 0) {
        if (params.Start() == range[0])
            ++degree;
        if (params.End() == range[1])
            ++degree;
    }
    return QEL_KnotVector(degree, range);
}

QEL_KnotVector getSpanKnotVector(const QEL_Interval& range, const QEL_ListOfDouble& params,
                                 const QEL_ListOfDouble& tangentParams, int& closure)
{
    const size_t m = params.size();
    const size_t k = tangentParams.size();
    if (m < 2)
        return QEL_KnotVector();
    if (m == 2) {
        closure = -1;
        QEL_ListOfDouble breakpoints(params);
        return QEL_KnotVector(k + 1, breakpoints, false);
    }
    if (k == 0)
        return getLocalKnotVector(range, params, closure);

    // Tangents at the range ends get no extra knot.
    bool tangentAtStart = tangentParams[0] == range[0];
    bool tangentAtEnd = tangentParams[k - 1] == range[1];

    if (closure >= 1) {
        const size_t j0 = tangentAtStart ? 1 : 0;
        const size_t j1 = tangentAtEnd ? k - 1 : k;
        QEL_ListOfDouble breakpoints(params);
        const bool addStart = params[0] > range[0];
        const bool addEnd = range[1] > params[m - 1];
        if (addStart)
            breakpoints.Prepend(range[0]);
        if (addEnd)
            breakpoints.Append(range[1]);
        QEL_KnotVector kv(3, breakpoints, false);
        for (size_t i = j0; i < j1; ++i)
            setMultiplicity(kv, tangentParams[i], 2);
        if (addStart && addEnd) {
            closure = 2;
            lowerMultiplicity(kv, params[0]);
        } else {
            closure = (tangentAtStart || tangentAtEnd) ? 1 : 2;
        }
        kv.cycleKnotVector(closure);
        return kv;
    }

    // Open, the data ends are the ends of the knot vector: a tangent there is an end tangent too,
    // a double knot would take a copy of the clamped end knot away.
    tangentAtStart = tangentAtStart || tangentParams[0] == params[0];
    tangentAtEnd = tangentAtEnd || tangentParams[k - 1] == params[m - 1];
    const size_t j0 = tangentAtStart ? 1 : 0;
    const size_t j1 = tangentAtEnd ? k - 1 : k;
    QEL_KnotVector kv(3, params, false);
    for (size_t i = j0; i < j1; ++i)
        setMultiplicity(kv, tangentParams[i], 2);
    // Not-a-knot conditions at the ends without a tangent.
    if (!tangentAtStart)
        lowerMultiplicity(kv, params[1]);
    if (!tangentAtEnd)
        lowerMultiplicity(kv, params[m - 2]);
    return kv;
}

size_t getLessDenseSpan(const QEL_ListOfDouble& params, const QEL_KnotVector& kv, size_t& spanCount,
                        size_t& firstIndex, size_t& lastIndex)
{
    const size_t none = QEL_KnotVector::NO_INDEX;
    double bestGap = -1.0;
    size_t best = none, bestFirst = none, bestLast = none;
    for (size_t i = 0; i + 1 < params.size(); ++i) {
        const size_t next = kv.getNextKnotIndex(params[i], false);
        const size_t prev = kv.getPrevKnotIndex(params[i + 1], false);
        // A step is usable when both ends find their knots and the stretch has a knot step.
        if (next == none || prev == none || prev + 1 <= next - 1)
            continue;
        const double gap = kv.getKnotValue(next) - params[i];
        if (gap > bestGap) {
            bestGap = gap;
            best = i;
            bestFirst = next - 1;
            bestLast = prev + 1;
        }
    }
    if (best == none)
        return none;
    spanCount = bestLast - bestFirst;
    firstIndex = bestFirst;
    lastIndex = bestLast;
    return best;
}

void refillSpan(QEL_KnotVector& kv, size_t spans, size_t firstIndex, size_t lastIndex)
{
    if (firstIndex >= lastIndex || lastIndex >= kv.getKnotCount())
        return;
    const double a = kv.getKnotValue(firstIndex);
    const double b = kv.getKnotValue(lastIndex);
    for (size_t i = lastIndex - 1; i > firstIndex; --i)
        kv.removeKnot(i);
    if (spans < 2)
        return;
    const double h = (b - a) / static_cast<double>(spans);
    double t = a;
    for (size_t j = 1; j < spans; ++j) {
        t += h;
        kv.insertKnot(t, 1);
    }
}

}  // namespace QEL_ApproxUtils
