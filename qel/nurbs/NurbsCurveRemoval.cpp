/*
 * Removes control points, and knots that the shape does not need. Both routes collect the new
 * knots and points in local copies and install the knots before the points, since the knot vector
 * determines the point count. In a periodic curve a point and its copy across the seam are treated
 * as one, so a single removal can take two stored points. removeArtificialDiscontinuities works
 * through rising derivative orders, then raises the continuity of the seam; each round starts from
 * what the previous one installed.
 */
#include "qel/nurbs/NurbsCurveBase.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double SEAM_TOLERANCE = 1.490116119385e-8;
constexpr size_t NONE = QEL_KnotVector::NO_INDEX;

// Index of the knot that goes with the control point whose Greville abscissa is g: the knot
// itself when g is a simple knot, else the nearer neighbour (the upper one on a tie).
size_t knotNearest(QEL_KnotVector const& kv, double g)
{
    // j is the last knot below g and k the first above. A gap of two means a single knot equal to
    // g between them: for knots 0, 1, 2 and g = 1 the result is index 1.
    const size_t j = kv.getPrevKnotIndex(g, false);
    const size_t k = kv.getNextKnotIndex(g, false);
    if (j == NONE && k == NONE)
        return g < kv.getDomain().getMin() ? kv.getDegree() - 1 : kv.getControlPointCount() - 1;
    if (j == NONE)
        return k;
    if (k == NONE)
        return j;
    if (k - j == 2)
        return j + 1;
    return g - kv.getKnotValue(j) < kv.getKnotValue(k) - g ? j : k;
}

} // namespace

// Returns how many stored points went, periodic copies included, or 0 for a refusal. The shape
// near the removed point changes: the remaining points are kept as they are and only the knots are
// chosen to fit.
size_t QEL_NurbsCurveBase::removeControlPoint(size_t index)
{
    if (!isValid())
        return 0;
    const size_t n = getControlPointCount();
    const size_t p = getDegree();
    if (index >= n)
        return 0;
    const int c = getSeamContinuity(SEAM_TOLERANCE);
    // Number of distinct points of a closed curve; the last c + 1 repeat the first ones. With n =
    // 7 and c = 2 it is 4, the smallest number from which a point may still be taken.
    const size_t m = c >= 0 ? n - static_cast<size_t>(c) - 1 : n;
    if (c >= 0 && m < 4)
        return 0;

    // Points that stay, in order.
    std::vector<size_t> keep;
    keep.reserve(n);
    if (c > 0) {
        // All points with the same remainder are one point of the cycle. With n = 7 and m = 4,
        // index 1 takes 1 and 5, while index 3 has no copy and goes alone.
        for (size_t j = 0; j < n; ++j)
            if (j % m != index % m)
                keep.push_back(j);
    } else if (c == 0 && (index == 0 || index == n - 1)) {
        // The common end point goes, so its neighbour n - 2 is put in front and also stays last:
        // the curve is closed again at that point.
        keep.push_back(n - 2);
        for (size_t j = 1; j + 1 < n; ++j)
            keep.push_back(j);
    } else {
        for (size_t j = 0; j < n; ++j)
            if (j != index)
                keep.push_back(j);
    }
    const size_t R = n - keep.size();
    const size_t nNew = n - R;
    // Seam continuity the remaining points still support. With c = 2, losing one point keeps 2;
    // losing a point and its copy leaves two matching pairs, hence 1.
    const int cycle = c + 1 - static_cast<int>(R);

    QEL_ListOfDouble knotList;
    if (!getKnotValues(knotList))
        return 0;
    const size_t knotCount = knotList.size();
    std::vector<double> K(knotCount);
    for (size_t j = 0; j < knotCount; ++j)
        K[j] = knotList[j];
    const bool clampedStart = isClamped(QEL_CURVE_START);
    const bool clampedEnd = isClamped(QEL_CURVE_END);
    const QEL_Interval domain = getDomain();
    const double L = domain.getLength();

    QEL_KnotVector fresh;
    size_t pNew = p;
    std::vector<double> list;
    if (n == p + 1) {
        // One span: the degree drops instead.
        if (p <= R)
            return 0;
        // A single span has p + 1 points, so each point taken costs one degree. Clamped at both
        // ends it gets a fresh vector over the same domain; otherwise R knots are trimmed from
        // each end, which leaves the 2 * pNew knots one span needs.
        pNew = p - R;
        if (clampedStart && clampedEnd) {
            fresh = QEL_KnotVector(pNew, domain);
            if (cycle > 0 && !fresh.cycleKnotVector(cycle))
                return 0;
        } else {
            if (knotCount < 2 * R)
                return 0;
            list.assign(K.begin() + static_cast<long>(R), K.end() - static_cast<long>(R));
        }
    } else {
        size_t first = 0; // first removed knot
        size_t count = R; // removed knots
        if (c < 0) {
            // The first inner knot goes instead of an end knot, so the clamping and the domain
            // survive. With p = 3 and knots 0, 0, 0, 1, 2, 2, 2 index 3 is taken. For degree 1
            // each knot belongs to one point, and the end knot goes with it.
            if (index == 0 && clampedStart)
                first = p == 1 ? 0 : p;
            else if (index == n - 1 && clampedEnd)
                first = p == 1 ? knotCount - 1 : n - 2;
            else {
                first = knotNearest(m_knots, getGrevilleAbscissa(index));
                // The same care for points near an end: a knot on the clamped boundary is replaced
                // by the nearest inner one.
                if (first + 1 <= p && clampedStart)
                    first = p;
                if (first >= n - 1 && clampedEnd)
                    first = n - 2;
            }
        } else if (c == 0) {
            // Takes the inner knot that closes the shorter of the two spans beside the seam.
            if (index == 0 || index == n - 1)
                first = K[p] - K[p - 1] < K[n - 1] - K[n - 2] ? p : n - 2;
            else
                first = std::min(std::max(knotNearest(m_knots, getGrevilleAbscissa(index)), p), n - 2);
        } else if (R < n - p - 1) {
            // The abscissa of a periodic copy can lie outside the domain and is moved back by
            // whole periods. The test on L keeps the loops from running forever on a domain
            // without length.
            double g = getGrevilleAbscissa(index);
            while (g < domain.getMin() && L > 0.0)
                g += L;
            while (g > domain.getMax() && L > 0.0)
                g -= L;
            const size_t j = m_knots.getPrevKnotIndex(g, false);
            const size_t k = m_knots.getNextKnotIndex(g, false);
            // R neighbouring knots around g are removed. The choice is held within the inner knots
            // p to n - 2: near the start it begins at p, near the end at n - 1 - R.
            const size_t half = R / 2;
            const size_t base = j == NONE ? p - 1 : j;
            if (base >= half && base - half > p) {
                const size_t q = base - half;
                first = (k != NONE && half + k < n - 2) ? q : n - 1 - R;
            } else {
                first = p;
            }
        } else {
            // Every inner knot goes and the degree takes the rest.
            first = p;
            // With p = 4, n = 6 and R = 2 there is one inner knot; it goes and the degree falls to
            // 3.
            count = n - p - 1;
            if (p <= R - count)
                return 0;
            pNew = p - (R - count);
        }
        if (first + count > knotCount)
            return 0;
        list.assign(K.begin(), K.end());
        list.erase(list.begin() + static_cast<long>(first), list.begin() + static_cast<long>(first + count));
        // A lower degree takes fewer stored knots: drop the outermost ones evenly.
        const size_t surplus = list.size() - (nNew + pNew - 1);
        if (surplus > 0) {
            list.erase(list.end() - static_cast<long>(surplus - surplus / 2), list.end());
            list.erase(list.begin(), list.begin() + static_cast<long>(surplus / 2));
        }
    }
    // An empty list means that fresh was already built for the clamped single span.
    if (!list.empty()) {
        if (list.size() != nNew + pNew - 1)
            return 0;
        QEL_ListOfDouble values;
        for (double v : list)
            values.Append(v);
        fresh = m_knots;
        if (!fresh.changeCharacteristics(pNew, nNew) || !fresh.setKnotValues(values))
            return 0;
        // Makes the outer knots periodic again to the order the remaining points support.
        if (cycle > 0 && !fresh.cycleKnotVector(cycle))
            return 0;
    }
    if (fresh.getControlPointCount() != nNew || fresh.getDegree() != pNew)
        return 0;

    // Nothing in the curve has been written up to here. The points are gathered before
    // setKnotVector, because keep refers to the old numbering.
    std::vector<double> points(nNew * m_stride);
    for (size_t j = 0; j < nNew; ++j)
        std::copy(getCP(keep[j]), getCP(keep[j]) + m_stride, points.begin() + static_cast<long>(j * m_stride));
    if (!setKnotVector(fresh))
        return 0;
    std::copy(points.begin(), points.end(), m_cp);
    fillFreeSlots(nNew * m_stride);
    resetDerivativeCache();
    return R;
}

// Returns the total number of stored points removed; an index that is refused adds 0 and does not
// stop the others.
size_t QEL_NurbsCurveBase::removeControlPoints(QEL_ListOfSizeType const& indices)
{
    if (indices.size() == 0)
        return 0;
    if (indices.size() == 1)
        return removeControlPoint(indices[0]);
    const int c = isValid() ? getSeamContinuity(SEAM_TOLERANCE) : -1;
    const size_t n = getControlPointCount();
    const size_t m = c >= 0 && n > static_cast<size_t>(c) + 1 ? n - static_cast<size_t>(c) - 1 : 0;
    std::vector<size_t> order;
    // Reducing by the cycle maps a point and its copy to one index, so naming both removes it
    // once. With m = 4 the list 1, 5, 2 becomes 2, 1.
    for (size_t i = 0; i < indices.size(); ++i)
        order.push_back(m > 0 ? indices[i] % m : indices[i]);
    // Descending, so that a removal does not shift the indices still to come.
    std::sort(order.begin(), order.end(), [](size_t a, size_t b) { return a > b; });
    order.erase(std::unique(order.begin(), order.end()), order.end());
    size_t removed = 0;
    for (size_t i : order)
        removed += removeControlPoint(i);
    return removed;
}

namespace {

// a = (f + 1) a - f b over one stored point.
void extrapolate(double* out, double const* a, double const* b, double f, size_t stride)
{
    for (size_t d = 0; d < stride; ++d)
        out[d] = (f + 1.0) * a[d] - f * b[d];
}

bool valuesAgree(std::vector<double> const& a, std::vector<double> const& b, double tol)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= tol))
            return false;
    return true;
}

} // namespace

// A knot is surplus at order k if the one-sided values and derivatives up to k agree there
// although its multiplicity would allow a jump. Returns false for an invalid curve or if the new
// knots are refused; lower orders may have been installed by then.
bool QEL_NurbsCurveBase::removeArtificialDiscontinuities()
{
    if (!isValid())
        return false;
    int c = getSeamContinuity(SEAM_TOLERANCE);
    const double L = getDomain().getLength();
    const size_t p = getDegree();
    const size_t stride = m_stride;
    const size_t maxOrder = std::min<size_t>(p, 3);
    std::vector<double> below, above;

    // Derivatives per the curve's own parameter shrink and grow with the domain's length (and
    // underflow far from unit lengths): the smoothness tests run on a copy over [0, 1], so that
    // the fixed tolerance does not take knots that shape the curve for surplus ones.
    QEL_NurbsCurveBase unit(m_dimension);
    for (size_t k = 0; k <= maxOrder; ++k) {
        QEL_ListOfDouble all, mapped;
        if (!m_knots.getInnerDiscontinuities(all, static_cast<int>(k)))
            continue;
        QEL_NurbsCurveBase const* probe = this;
        QEL_ListOfDouble const* probed = &all;
        // The copy is used only if it reports as many discontinuities, because the two lists are
        // paired by index.
        if (getDomain() != QEL_Interval::Unit && copyInto(unit) && unit.setDomain(QEL_Interval::Unit) &&
            unit.m_knots.getInnerDiscontinuities(mapped, static_cast<int>(k)) && mapped.size() == all.size()) {
            probe = &unit;
            probed = &mapped;
        }
        // Sized by the stride, not the dimension: the weight is compared too, as the points are
        // blended with it.
        below.assign((k + 1) * stride, 0.0);
        above.assign((k + 1) * stride, 0.0);
        std::vector<double> candidates;
        for (size_t i = 0; i < all.size(); ++i) {
            if (!probe->evaluateIntegral((*probed)[i], below.data(), k, QEL_LimitSide(0)) ||
                !probe->evaluateIntegral((*probed)[i], above.data(), k, QEL_LimitSide(1)))
                continue;
            if (valuesAgree(below, above, SEAM_TOLERANCE))
                candidates.push_back(all[i]);
        }
        if (candidates.empty())
            continue;

        size_t n = getControlPointCount();
        std::vector<double> K(getKnotCount());
        for (size_t i = 0; i < K.size(); ++i)
            K[i] = getKnotValue(i);
        std::vector<double> P(m_cp, m_cp + n * stride);
        std::vector<double> first(stride), second(stride);
        bool removed = false;
        // From the back, and with the position looked up anew for each value, as every removal
        // shortens K and P.
        for (size_t ci = candidates.size(); ci-- > 0;) {
            const double t = candidates[ci];
            const size_t above0 = static_cast<size_t>(std::lower_bound(K.begin(), K.end(), t) - K.begin());
            if (above0 == 0 || above0 >= K.size())
                continue;
            // Last knot below t; j + 1 is the first copy of t, and the one that is removed.
            const size_t j = above0 - 1;
            // A single span has no inner knot left to give up.
            if (n <= p + 1)
                continue;
            double* pt = P.data();
            std::vector<size_t> changed;
            // Orders 0 and 1 need no new points: point j + 1 is a double or already follows from
            // its neighbours and is just dropped. From order 2 on, the neighbours must first move
            // to where they lie without the knot.
            if (k == 2) {
                if (j < 1 || j + p + 1 >= K.size() || j + 2 >= n)
                    continue;
                // For p = 3 and knots 0, 1, 2, 2, 3, 4 with j = 1, alpha and beta are both 0.5.
                // The point without the knot is found once from the left and once from the right,
                // and the mean spreads the remaining error.
                const double alpha = (K[j + p] - K[j + p - 1]) / (K[j + 1] - K[j - 1]);
                const double beta = (K[j + 1] - K[j]) / (K[j + p + 1] - K[j + p - 1]);
                extrapolate(first.data(), pt + j * stride, pt + (j - 1) * stride, alpha, stride);
                extrapolate(second.data(), pt + (j + 1) * stride, pt + (j + 2) * stride, beta, stride);
                for (size_t d = 0; d < stride; ++d)
                    first[d] = 0.5 * (first[d] + second[d]);
                // A new weight near zero would put the point at infinity; the knot then stays.
                if (m_rational && std::fabs(first[stride - 1]) < 1e-12)
                    continue;
                std::copy(first.begin(), first.end(), pt + j * stride);
                changed.push_back(j);
            } else if (k == 3) {
                if (j < 2 || j + p + 1 >= K.size() || j + 2 >= n)
                    continue;
                // Here two points replace three, one continued from each side, so there is nothing
                // to average.
                const double alpha = (K[j + p - 1] - K[j + p - 2]) / (K[j + 1] - K[j - 2]);
                const double beta = (K[j + 1] - K[j]) / (K[j + p + 1] - K[j + p - 2]);
                extrapolate(first.data(), pt + (j - 1) * stride, pt + (j - 2) * stride, alpha, stride);
                extrapolate(second.data(), pt + (j + 1) * stride, pt + (j + 2) * stride, beta, stride);
                if (m_rational && (std::fabs(first[stride - 1]) < 1e-12 || std::fabs(second[stride - 1]) < 1e-12))
                    continue;
                std::copy(first.begin(), first.end(), pt + (j - 1) * stride);
                std::copy(second.begin(), second.end(), pt + j * stride);
                changed.push_back(j - 1);
                changed.push_back(j);
            }
            P.erase(P.begin() + static_cast<long>((j + 1) * stride), P.begin() + static_cast<long>((j + 2) * stride));
            K.erase(K.begin() + static_cast<long>(j + 1));
            --n;
            removed = true;
            if (c > 0 && n > static_cast<size_t>(c) + 1) {
                // Cycle length after the removal. A moved point is written to its copy m places on
                // or back as well, otherwise the seam would open.
                const size_t m = n - static_cast<size_t>(c) - 1;
                for (size_t q : changed) {
                    if (q + m < n)
                        std::copy(P.begin() + static_cast<long>(q * stride),
                                  P.begin() + static_cast<long>((q + 1) * stride),
                                  P.begin() + static_cast<long>((q + m) * stride));
                    if (q >= m)
                        std::copy(P.begin() + static_cast<long>(q * stride),
                                  P.begin() + static_cast<long>((q + 1) * stride),
                                  P.begin() + static_cast<long>((q - m) * stride));
                }
                const size_t cc = static_cast<size_t>(c);
                // The outer knots repeat the inner ones one period away and have to follow the
                // removed knot.
                for (size_t i = 0; i < cc && m + i < K.size(); ++i)
                    K[i] = K[m + i] - L;
                for (size_t i = K.size() - cc; i < K.size(); ++i)
                    if (i >= m)
                        K[i] = K[i - m] + L;
            }
        }
        if (!removed)
            continue;
        QEL_ListOfDouble values;
        for (double v : K)
            values.Append(v);
        QEL_KnotVector fresh(m_knots);
        if (!fresh.changeCharacteristics(p, n) || !fresh.setKnotValues(values) || !setKnotVector(fresh))
            return false;
        std::copy(P.begin(), P.end(), m_cp);
        fillFreeSlots(n * stride);
        resetDerivativeCache();
    }

    // A seam smoother than its representation.
    if (c < 0)
        return true;
    // Simple knots at the seam give at most p - 1 continuous derivatives, so no higher order can
    // be represented.
    const size_t seamTop = p >= 1 ? std::min<size_t>(p - 1, 3) : 0;
    // k is always c + 1, as c grows by one in each turn. The first order that does not agree ends
    // the loop, because higher ones include it.
    for (size_t k = static_cast<size_t>(c) + 1; k <= seamTop; ++k) {
        const QEL_Interval dom = getDomain();
        const bool onUnit = dom != QEL_Interval::Unit && copyInto(unit) && unit.setDomain(QEL_Interval::Unit);
        QEL_NurbsCurveBase const* probe = onUnit ? &unit : this;
        const QEL_Interval probed = onUnit ? QEL_Interval::Unit : dom;
        below.assign((k + 1) * stride, 0.0);
        above.assign((k + 1) * stride, 0.0);
        if (!probe->evaluateIntegral(probed.getMax(), below.data(), k, QEL_LimitSide(0)) ||
            !probe->evaluateIntegral(probed.getMin(), above.data(), k, QEL_LimitSide(1)) ||
            !valuesAgree(below, above, SEAM_TOLERANCE))
            break;
        const size_t n = getControlPointCount();
        const size_t cc = static_cast<size_t>(c);
        if (n < cc + 5)
            break;
        std::vector<double> K(getKnotCount());
        for (size_t i = 0; i < K.size(); ++i)
            K[i] = getKnotValue(i);
        std::vector<double> P(m_cp, m_cp + n * stride);
        double* pt = P.data();
        std::vector<double> first(stride), second(stride);
        if (k == 2) {
            // Same construction as for an inner knot, but across the seam: the spans after the
            // domain end are read at its start. Knots with an even spacing of 1 give alpha = 1 /
            // 2.
            const double alpha = (K[p] - K[p - 1]) / (K[n - 1] - K[n - 3]);
            const double beta = (K[n - 1] - K[n - 2]) / (K[p + 1] - K[p - 1]);
            extrapolate(first.data(), pt + (n - 2) * stride, pt + (n - 3) * stride, alpha, stride);
            extrapolate(second.data(), pt + cc * stride, pt + (cc + 1) * stride, beta, stride);
            for (size_t d = 0; d < stride; ++d)
                pt[(n - 2) * stride + d] = 0.5 * (first[d] + second[d]);
        } else if (k == 3) {
            // The point n - 3 is continued from the left of the seam and n - 2 from its right
            // side.
            const double alpha = (K[p] - K[p - 1]) / (K[n - 1] - K[n - 4]);
            const double beta = (K[n - 1] - K[n - 2]) / (K[p + 2] - K[p - 1]);
            extrapolate(first.data(), pt + (n - 3) * stride, pt + (n - 4) * stride, alpha, stride);
            extrapolate(second.data(), pt + cc * stride, pt + (cc + 1) * stride, beta, stride);
            std::copy(first.begin(), first.end(), pt + (n - 3) * stride);
            std::copy(second.begin(), second.end(), pt + (n - 2) * stride);
        }
        // The point count stays the same: the old end point is no longer needed and its slot takes
        // the copy of point c + 1, which adds one matching pair.
        std::copy(pt + (cc + 1) * stride, pt + (cc + 2) * stride, pt + (n - 1) * stride);
        ++c;
        const size_t cn = static_cast<size_t>(c);
        const size_t m = n - cn - 1;
        // The leading points are then taken from the tail, where the new ones were computed.
        for (size_t i = 0; i < cn; ++i)
            std::copy(pt + (m + i) * stride, pt + (m + i + 1) * stride, pt + i * stride);
        // At most p - 1 knots change at each end, so the domain bounds K[p - 1] and K[n - 1] keep
        // their values.
        for (size_t i = 0; i < cn; ++i)
            K[i] = K[m + i] - L;
        for (size_t i = K.size() - cn; i < K.size(); ++i)
            K[i] = K[i - m] + L;
        QEL_ListOfDouble values;
        for (double v : K)
            values.Append(v);
        if (!setKnotValues(values))
            return false;
        std::copy(P.begin(), P.end(), m_cp);
        resetDerivativeCache();
    }
    return true;
}
