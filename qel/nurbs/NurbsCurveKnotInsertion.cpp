/*
 * A request by value or by knot index ends in increaseKnotMultiplicity, which settles the value
 * and the number of copies and reserves room. computeInsertedPoints then builds the new points in
 * a scratch buffer while the curve is still untouched, and replaceControlPoints puts knots and
 * points in together. Clamping, splitting and the periodic copies follow as corrections on the
 * grown curve. The knot vector carries the control point count, so a change of the knots has to be
 * matched by a shift of the points. With n points of degree p there are n + p - 1 knots, and the
 * domain runs from K[p - 1] to K[n - 1].
 */
#include "qel/nurbs/NurbsCurveBase.h"

#include "qel/math/SimpleFunctions.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/detail/KnotInsertionSteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Boehm knot insertion on homogeneous points, with snapping to span ends, clamping at a domain
// end and the periodic copies kept in step.

namespace {

constexpr double KNOT_SNAP_TOLERANCE = 1.1920928955078125e-7;
// Largest distance between matching seam points, weight included, at which the periodic copies are
// still kept in step.
constexpr double SEAM_TOLERANCE = 1.490116119385e-8;

} // namespace

// The stride has to be exactly the dimension plus one for a weight, because the insertion blends
// whole stored points and treats the weight as one more coordinate.
bool QEL_NurbsCurveBase::isInsertable()
{
    return m_dimension >= 1 && hasPointStorage() && m_stride == m_dimension + (m_rational ? 1 : 0) &&
           m_knots.isValidKept();
}

bool QEL_NurbsCurveBase::reserveControlPoints(size_t doubles)
{
    if (m_cp && m_cpCapacity >= doubles)
        return true;
    // Half again as much as now: a run of single insertions then seldom moves the block.
    const size_t spare = m_cp ? m_cpCapacity + m_cpCapacity / 2 : 0;
    // With a capacity of 40 a request for 44 tries 60 first and falls back to exactly 44; a
    // request for 80 goes straight to the exact size.
    return (spare > doubles && ensureControlPointCapacity(spare)) || ensureControlPointCapacity(doubles);
}

// Swaps rather than copies, so nothing can fail here and work is left holding the old contents.
// The dimension is not swapped: both curves must already agree on it. The span hint and the
// derivative caches belong to the old knots and points and have to be dropped.
void QEL_NurbsCurveBase::takeContents(QEL_NurbsCurveBase& work)
{
    std::swap(m_cp, work.m_cp);
    std::swap(m_cpCapacity, work.m_cpCapacity);
    std::swap(m_stride, work.m_stride);
    std::swap(m_rational, work.m_rational);
    m_knots.swap(work.m_knots);
    m_spanHint = 0;
    resetDerivativeCache();
    work.resetDerivativeCache();
}

bool QEL_NurbsCurveBase::copyInto(QEL_NurbsCurveBase& work) const
{
    if (&work == this || work.m_dimension != m_dimension)
        return false;
    work = *this;
    // The assignment reports nothing itself, so the result is checked: the same number of knots,
    // and room for all the points unless there are none.
    const size_t size = getControlPointCount() * m_stride;
    return work.getKnotCount() == getKnotCount() && (size == 0 || (work.m_cp && work.m_cpCapacity >= size));
}

bool QEL_NurbsCurveBase::spliceKnots(size_t index, size_t copies, double t, bool knotsValid)
{
    // On knots that pass isValid(true) the checks of setKnotValues can only fail next to the new
    // copies and at the ends, which is what the in-place splice looks at.
    if (knotsValid)
        return m_knots.spliceKnots(index, copies, t);
    // With knots not known to be valid the whole list is rebuilt and checked by setKnotValues.
    // That happens on a copy which is swapped in only on success, so a refusal leaves m_knots
    // unchanged.
    const size_t count = getKnotCount();
    if (index > count)
        return false;
    double const* K = m_knots.getKnot(0);
    QEL_ListOfDouble list;
    std::vector<double>& v = list.Vector();
    v.reserve(count + copies);
    v.insert(v.end(), K, K + index);
    v.insert(v.end(), copies, t);
    v.insert(v.end(), K + index, K + count);
    QEL_KnotVector work(m_knots);
    if (work.getKnotCount() != count || !work.changeCharacteristics(getDegree(), getControlPointCount() + copies) ||
        !work.setKnotValues(list))
        return false;
    m_knots.swap(work);
    return true;
}

// Returns the number of copies to insert, at most r, and writes p - 1 plus that number of points
// to buffer, meant to replace the points knotIndex - p + 1 to knotIndex - 1. Returns 0 when there
// is nothing to insert, -1 for an unusable curve or value and -2 without a buffer. The buffer also
// needs room for p + 1 work points behind the output. The curve itself is not changed.
int QEL_NurbsCurveBase::computeInsertedPoints(double t, int r, size_t& knotIndex, double* buffer) const
{
    if (!buffer)
        return -2;
    const size_t p = getDegree();
    const size_t n = getControlPointCount();
    if (p == 0 || n <= p || !hasPointStorage() || std::isnan(t) || t == QEL_UNSET)
        return -1;
    if (r < 1)
        return 0;
    size_t rr = std::min<size_t>(static_cast<size_t>(r), p);
    double const* K = m_knots.getKnot(0);
    size_t k;
    if (t >= K[p - 1] && t <= K[n - 1]) {
        size_t s = 0;
        // At the domain end the new copies go in at K[n - 1] itself; the search for a larger knot
        // would run past the last span.
        if (t == K[n - 1]) {
            k = n - 1;
            s = m_knots.getKnotMultiplicity(n - 1);
        } else {
            k = m_knots.getNextKnotIndex(t, false);
            if (k == QEL_KnotVector::NO_INDEX)
                return -1;
            if (K[k - 1] == t)
                s = m_knots.getKnotMultiplicity(k - 1);
        }
        if (s > p)
            return 0;
        // Old and new copies together stay within the degree: p = 3 with s = 2 and r = 5 leaves a
        // single insertion.
        rr = std::min(rr, p - s);
    } else {
        // Outside the domain the end span is extrapolated.
        k = t < K[n - 1] ? p : n - 1;
    }
    knotIndex = k;
    if (rr == 0)
        return 0;
    const size_t S = m_stride;
    // The output is laid out as rr points from the left edge of the passes, p - rr from the middle
    // and rr - 1 from the right edge. For p = 3 and rr = 2 these are the slots 0 and 1, then 2,
    // then 3.
    const size_t total = p - 1 + rr;
    // Work points of the passes behind the output.
    double* work = buffer + total * S;
    std::memcpy(work, m_cp + (k - p) * S, (p + 1) * S * sizeof(double));
    for (size_t j = 1; j <= rr; ++j) {
        // work[q] holds the point of index k-p+q; the pass replaces q = j .. p, top down.
        for (size_t q = p; q >= j; --q) {
            const size_t i = k - p + q;
            const double a = K[i - 1];
            // For p = 2, knots 0, 0, 1, 1 and t = 0.5, k is 2 and the single pass finds alpha =
            // 0.5 for both q = 2 and q = 1: the two new points are the midpoints of the polygon's
            // legs.
            const double denominator = K[i + p - j] - a;
            const double alpha = denominator != 0.0 ? (t - a) / denominator : 0.0;
            double* to = work + q * S;
            // Still the value of the previous pass, since q runs downwards; running upwards would
            // blend points already replaced.
            double const* below = work + (q - 1) * S;
            for (size_t c = 0; c < S; ++c)
                to[c] = (1.0 - alpha) * below[c] + alpha * to[c];
        }
        // After pass j the slots j and p are final, the first for the left edge and the second for
        // the right; the next pass would overwrite the right one.
        std::memcpy(buffer + (j - 1) * S, work + j * S, S * sizeof(double));
        if (j < rr)
            std::memcpy(buffer + (total - j) * S, work + p * S, S * sizeof(double));
    }
    // The middle of the last pass.
    std::memcpy(buffer + rr * S, work + (rr + 1) * S, (p - rr) * S * sizeof(double));
    return static_cast<int>(rr);
}

bool QEL_NurbsCurveBase::replaceControlPoints(size_t first, size_t last, size_t count, const double* points,
                                              size_t knotIndex, double t)
{
    return replaceControlPoints(first, last, count, points, knotIndex, t, false);
}

// Replaces the points first to last by count others. A last below first replaces nothing and is a
// pure insertion. If count exceeds the old number, the surplus d is also the number of copies of t
// that go in before knotIndex; otherwise the knots stay and just the first count points are
// overwritten.
bool QEL_NurbsCurveBase::replaceControlPoints(size_t first, size_t last, size_t count, const double* points,
                                              size_t knotIndex, double t, bool knotsValid)
{
    const size_t n = getControlPointCount();
    const size_t p = getDegree();
    if (first >= n || last >= n || (!points && count > 0) || !hasPointStorage())
        return false;
    const size_t S = m_stride;
    const size_t old = last >= first ? last - first + 1 : 0;
    if (count <= old) {
        if (first + count > n)
            return false;
        std::memmove(m_cp + first * S, points, count * S * sizeof(double));
        resetDerivativeCache();
        return true;
    }
    const size_t d = count - old;
    const size_t knotCount = getKnotCount();
    knotIndex = std::min(knotIndex, knotCount);
    double const* K = m_knots.getKnot(0);
    // The copies must keep the knots in order: the knot at knotIndex has to be larger than t, or
    // equal to it with no more than p copies in the end. The same holds below for the knot before.
    if (knotIndex < knotCount && K[knotIndex] <= t &&
        (K[knotIndex] != t || m_knots.getKnotMultiplicity(knotIndex) + d > p))
        return false;
    if (knotIndex > 0 && K[knotIndex - 1] >= t &&
        (K[knotIndex - 1] != t || m_knots.getKnotMultiplicity(knotIndex - 1) + d > p))
        return false;
    // Room first, then the knots: either failing leaves the curve as it was.
    if (!reserveControlPoints((n + d) * S) || !spliceKnots(knotIndex, d, t, knotsValid || m_knots.isValidKept()))
        return false;
    const size_t tail = n - std::min(n, last + 1);
    std::memmove(m_cp + (last + 1 + d) * S, m_cp + (last + 1) * S, tail * S * sizeof(double));
    std::memmove(m_cp + first * S, points, count * S * sizeof(double));
    resetDerivativeCache();
    return true;
}

// With NO_INDEX the value comes from t and may snap to an existing knot; otherwise it is the knot
// at knotIndex. On success t receives the value actually used.
bool QEL_NurbsCurveBase::increaseKnotMultiplicity(size_t knotIndex, double* t, size_t m, double tol, bool additive)
{
    if (!t || !isInsertable())
        return false;
    tol = qel_detail::knotSnapTolerance(tol);
    const size_t p = getDegree();
    size_t n = getControlPointCount();
    const qel_detail::KnotLookup lookup(m_knots);
    double const* K = lookup.K;
    const QEL_Interval domain = getDomain();
    size_t e = 0;
    double value;
    if (knotIndex == QEL_KnotVector::NO_INDEX) {
        value = *t;
        size_t above = 0;
        if (!lookup.locate(value, tol, e, above))
            return false;
    } else {
        if (knotIndex >= getKnotCount())
            return false;
        value = K[knotIndex];
        e = lookup.multiplicity(knotIndex);
        // Knots outside the domain carry no piece of the curve to refine.
        if (value == QEL_UNSET || !domain.contains(value, false))
            return false;
    }
    const qel_detail::InsertionRequest request(lookup, value, e, m, additive);
    const bool atStart = request.atStart;
    const bool atEnd = request.atEnd;
    m = request.multiplicity;
    const size_t r1 = request.boehmCopies;
    // No Boehm step is needed, which is a success or a refusal depending on the request; the curve
    // stays as it is either way.
    if (r1 < 1) {
        if (request.acceptable)
            *t = value;
        return request.acceptable;
    }
    if (!request.acceptable)
        return false;

    const double L = domain.getLength();
    const double lastKnot = K[getKnotCount() - 1];
    // True if the copy of the value one period away lies within the stored knots. With p = 3,
    // knots -2 to 6 in steps of 1 and the domain 0 to 4, the value 2.5 has a copy at -1.5 to wrap
    // at the start, while 1.5 has one at 5.5 for the end. Both tests read K before the knots are
    // reserved and changed.
    const bool wrapStart = value - L > K[0];
    const bool wrapEnd = value + L < lastKnot;
    const int c = wrapStart || wrapEnd ? getSeamContinuity(SEAM_TOLERANCE) : -1;

    // Every growth before the first change: the insertions and the duplicate of the p+1 case.
    if (!ensureScratch(2, getInsertionBufferSize(r1)) || !reserveControlPoints((n + r1 + 1) * m_stride) ||
        !m_knots.reserveKnots(getKnotCount() + r1 + 1))
        return false;
    double* buffer = getScratch(2);
    size_t k = 0;
    const int inserted = computeInsertedPoints(value, static_cast<int>(r1), k, buffer);
    if (inserted < 0)
        return false;
    const size_t r2 = static_cast<size_t>(inserted);
    // For p = 1 the range is empty, as last is k - 1 and first is k, and the call simply inserts
    // the new points before point k.
    if (r2 > 0 && !replaceControlPoints(k - p + 1, k - 1, p - 1 + r2, buffer, k, value, true))
        return false;
    *t = value;
    n = getControlPointCount();
    const size_t S = m_stride;

    // Clamping keeps the point count: the r1 new knots are paid for by dropping r1 knots outside
    // the domain and the r1 leading points. At the end the trailing points just fall out of the
    // count.
    if (atStart) {
        if (m_knots.removeKnots(r1, QEL_CURVE_START))
            std::memmove(m_cp, m_cp + r1 * S, (n - r1) * S * sizeof(double));
        fillFreeSlots(getControlPointCount() * S);
        resetDerivativeCache();
        return true;
    }
    if (atEnd) {
        m_knots.removeKnots(r1, QEL_CURVE_END);
        fillFreeSlots(getControlPointCount() * S);
        resetDerivativeCache();
        return true;
    }
    if (m > p && qel_detail::KnotLookup(m_knots).valueMultiplicity(value) == p) {
        // The last copy splits the curve: the point at the knot is doubled.
        const size_t j = m_knots.getPrevKnotIndex(value, false);
        if (j != QEL_KnotVector::NO_INDEX && j + 1 < n && spliceKnots(j + 1, 1, value, true)) {
            // Moving everything from point j + 1 up by one leaves that point in place as well,
            // which makes the double. With p = 2 and knots 0, 0, 0.5, 0.5, 1, 1, j is 1 and point
            // 2 is doubled.
            std::memmove(m_cp + (j + 2) * S, m_cp + (j + 1) * S, (n - j - 1) * S * sizeof(double));
            n = getControlPointCount();
        }
    }
    // Only a curve periodic to p - 1 derivatives is the restriction of a periodic spline, whose
    // copies beyond the domain follow the inserted knot; with fewer matching points the stored
    // knots pair differently and the wrap would move the curve.
    if (c > 0 && c >= static_cast<int>(p) - 1) {
        const size_t cc = static_cast<size_t>(c);
        // Distance in index between a point or knot and its periodic copy, counted after the
        // insertion.
        const size_t q = n - cc - 1;
        double* Kw = m_knots.editKnots();
        if (wrapStart) {
            std::memmove(m_cp, m_cp + q * S, (cc + 1) * S * sizeof(double));
            // Runs downwards so that, when q is small, a source among these outer knots has been
            // renewed before it is read; the loop at the end runs upwards for the same reason. For
            // 2.5 in the example above q is 5, and the first two knots become -1 and then -1.5.
            for (size_t i = p - 1; i-- > 0;)
                Kw[i] = Kw[q + i] - L;
        }
        if (wrapEnd) {
            std::memmove(m_cp + q * S, m_cp, (cc + 1) * S * sizeof(double));
            for (size_t i = n; i <= n + p - 2; ++i)
                Kw[i] = Kw[i - q] + L;
        }
    }
    resetDerivativeCache();
    return true;
}

bool QEL_NurbsCurveBase::insertKnot(double& t, size_t multiplicity, double tolerance, bool additive)
{
    return increaseKnotMultiplicity(QEL_KnotVector::NO_INDEX, &t, multiplicity, tolerance, additive);
}

bool QEL_NurbsCurveBase::raiseKnotMultiplicity(size_t knotIndex, size_t count, bool allowDegenerateEnds)
{
    if (!m_knots.isValid(allowDegenerateEnds))
        return false;
    // Just a place for the result: the value comes from the knot index, and the one handed back is
    // dropped.
    double t = QEL_UNSET;
    return increaseKnotMultiplicity(knotIndex, &t, count, KNOT_SNAP_TOLERANCE, true);
}
