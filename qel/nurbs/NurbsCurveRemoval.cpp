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

size_t QEL_NurbsCurveBase::removeControlPoint(size_t index)
{
    if (!isValid())
        return 0;
    const size_t n = getControlPointCount();
    const size_t p = getDegree();
    if (index >= n)
        return 0;
    const int c = getSeamContinuity(SEAM_TOLERANCE);
    const size_t m = c >= 0 ? n - static_cast<size_t>(c) - 1 : n;
    if (c >= 0 && m < 4)
        return 0;

    // Points that stay, in order.
    std::vector<size_t> keep;
    keep.reserve(n);
    if (c > 0) {
        for (size_t j = 0; j < n; ++j)
            if (j % m != index % m)
                keep.push_back(j);
    } else if (c == 0 && (index == 0 || index == n - 1)) {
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
            if (index == 0 && clampedStart)
                first = p == 1 ? 0 : p;
            else if (index == n - 1 && clampedEnd)
                first = p == 1 ? knotCount - 1 : n - 2;
            else {
                first = knotNearest(m_knots, getGrevilleAbscissa(index));
                if (first + 1 <= p && clampedStart)
                    first = p;
                if (first >= n - 1 && clampedEnd)
                    first = n - 2;
            }
        } else if (c == 0) {
            if (index == 0 || index == n - 1)
                first = K[p] - K[p - 1] < K[n - 1] - K[n - 2] ? p : n - 2;
            else
                first = std::min(std::max(knotNearest(m_knots, getGrevilleAbscissa(index)), p), n - 2);
        } else if (R < n - p - 1) {
            double g = getGrevilleAbscissa(index);
            while (g < domain.getMin() && L > 0.0)
                g += L;
            while (g > domain.getMax() && L > 0.0)
                g -= L;
            const size_t j = m_knots.getPrevKnotIndex(g, false);
            const size_t k = m_knots.getNextKnotIndex(g, false);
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
    if (!list.empty()) {
        if (list.size() != nNew + pNew - 1)
            return 0;
        QEL_ListOfDouble values;
        for (double v : list)
            values.Append(v);
        fresh = m_knots;
        if (!fresh.changeCharacteristics(pNew, nNew) || !fresh.setKnotValues(values))
            return 0;
        if (cycle > 0 && !fresh.cycleKnotVector(cycle))
            return 0;
    }
    if (fresh.getControlPointCount() != nNew || fresh.getDegree() != pNew)
        return 0;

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
    for (size_t i = 0; i < indices.size(); ++i)
        order.push_back(m > 0 ? indices[i] % m : indices[i]);
    std::sort(order.begin(), order.end(), [](size_t a, size_t b) { return a > b; });
    order.erase(std::unique(order.begin(), order.end()), order.end());
    size_t removed = 0;
    for (size_t i : order)
        removed += removeControlPoint(i);
    return removed;
}
