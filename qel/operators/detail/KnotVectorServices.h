#pragma once

// The knot-vector services of the approximation operators, once for both dimensions: segment
// counts on compressed knot lists, segments added to a NURBS curve, short segments dropped, and
// knot vectors adapted to the link parameters of chained input.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/utils/MeasureUtils.h"

namespace qel_detail {

/// The cumulative measure of the discretisation method at the parameters: arc length, flexure,
/// their mixture (weighted by methodParameter) or the surface parameter growth in u or v; any
/// other method the growth in both directions.
void evalMethodMeasure(QEL_Curve3d_ptr const& curve, QEL_ApproxUtils::DiscretisationMethod method,
                       double methodParameter, QEL_ListOfDouble const& params, QEL_ListOfDouble& values);

/// Tolerance of the knot insertions of addSegments.
constexpr double KNOT_SERVICE_INSERT_TOL = 1.1920928955078125e-7;

/// How many parts each segment of the widths is cut into so that at most `add` new values arise
/// (the proportional subdivision): parts[k] >= 1, the sum of parts[k] - 1 at most add.
void subdivideProportionally(QEL_ListOfDouble const& widths, size_t add, QEL_ListOfSizeType& parts);

/// Exactly `count` segments between values[first] and values[last]; last moves with the values
/// removed or inserted. Outside the contract (first >= last, last past the lists, lists of
/// different lengths, values not finite and ascending in the range) nothing changes.
void setSegments(size_t count, size_t first, size_t& last, QEL_ListOfDouble& values,
                 QEL_ListOfSizeType& multiplicities, ListOfQEL_ListOfDouble& companions);

void adaptKnotVector(QEL_KnotVector& knots, size_t degree, size_t segmentCount, size_t maxSegmentCount,
                     QEL_ListOfDouble& linkParameters, bool exactLinks, bool g1Linkage, bool splitAtLinks,
                     bool forceSplitting, bool avoidMultipleKnots, QEL_ListOfDouble& linkKnots);

/// Inserts `count` single knots into the curve, spread over its spans by the proportional
/// subdivision, then by halving the widest span; stops at the first refused insertion.
template <class NurbsPtr>
bool addSegmentsTo(size_t count, NurbsPtr const& curve)
{
    if (curve.IsNull() || !curve->isValid())
        return false;
    if (count == 0)
        return true;
    QEL_ListOfDouble spans;
    if (!curve->getSpanVector(spans) || spans.size() < 2)
        return false;
    const size_t m = spans.size() - 1;
    QEL_ListOfDouble widths(m);
    for (size_t k = 0; k < m; ++k)
        widths.Append(spans[k + 1] - spans[k]);
    QEL_ListOfSizeType parts;
    subdivideProportionally(widths, count, parts);
    bool ok = true;
    for (size_t k = m; ok && k-- > 0;) {
        const double a = spans[k];
        const double b = spans[k + 1];
        const size_t p = parts[k];
        for (size_t t = p - 1; ok && t >= 1; --t) {
            double value = a + static_cast<double>(t) * (b - a) / static_cast<double>(p);
            ok = curve->insertKnot(value, 1, KNOT_SERVICE_INSERT_TOL, false);
            // A value snapped onto a knot adds no span and is not recorded.
            if (ok && value > spans[k] && value < spans[k + 1])
                spans.InsertAt(k + 1, value);
        }
    }
    while (ok && spans.size() - 1 < m + count) {
        size_t widest = 0;
        for (size_t k = 1; k + 1 < spans.size(); ++k) {
            if (spans[k + 1] - spans[k] > spans[widest + 1] - spans[widest])
                widest = k;
        }
        double value = 0.5 * (spans[widest] + spans[widest + 1]);
        ok = curve->insertKnot(value, 1, KNOT_SERVICE_INSERT_TOL, false);
        if (ok) {
            // A value snapped onto an existing knot adds no span; halving again would not end.
            if (!(value > spans[widest] && value < spans[widest + 1]))
                return false;
            spans.InsertAt(widest + 1, value);
        }
    }
    return ok;
}

/// The knots of short segments whose removal costs little shape, as removed from knotVector.
template <class CurvePtr, class Vector>
size_t skipSegmentsOf(CurvePtr const& curve, double tolerance, double minLength, bool keepFullKnots,
                      QEL_KnotVector& knotVector)
{
    const double never = std::numeric_limits<double>::max();
    if (curve.IsNull() || !curve->isValid() || !knotVector.isValid(true))
        return 0;
    QEL_ListOfDouble all;
    QEL_ListOfSizeType allMult;
    if (!knotVector.getCompressedKnotVector(all, allMult))
        return 0;
    const QEL_Interval domain = knotVector.getDomain();
    QEL_ListOfDouble values(all.size());
    QEL_ListOfSizeType mult(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] >= domain[0] && all[i] <= domain[1]) {
            values.Append(all[i]);
            mult.Append(allMult[i]);
        }
    }
    const size_t n = values.size();
    if (n < 3)
        return 0;
    QEL_ListOfDouble s;
    QEL_MeasureUtils::evalArcLength(curve, values, s);
    if (s.size() != n)
        return 0;
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(s[i]) || isUnset(s[i]))
            return 0;
    }
    const int p = static_cast<int>(knotVector.getDegree());
    std::vector<double> jump(n, 0.0);
    std::vector<double> angle(n, 0.0);
    for (size_t i = 1; i + 1 < n; ++i) {
        const int c = p - static_cast<int>(mult[i]);
        if (c <= 1) {
            const Vector below = curve->getCurvatureVectorAt(values[i], QEL_LIMIT_FROM_BELOW);
            const Vector above = curve->getCurvatureVectorAt(values[i], QEL_LIMIT_FROM_ABOVE);
            const double j = (above - below).Length();
            jump[i] = std::isfinite(j) ? j : never;
        }
        if (c <= 0) {
            const Vector below = curve->getVelocityAt(values[i], QEL_LIMIT_FROM_BELOW);
            const Vector above = curve->getVelocityAt(values[i], QEL_LIMIT_FROM_ABOVE);
            const double a = below.Angle(above);
            angle[i] = std::isfinite(a) ? a : never;
        }
    }
    // Alive values are linked; candidates are ordered by cost, then by the width of their two
    // segments, then by index, so that each removal touches only its two neighbours.
    std::vector<size_t> prev(n);
    std::vector<size_t> next(n);
    for (size_t i = 0; i < n; ++i) {
        prev[i] = i == 0 ? 0 : i - 1;
        next[i] = i + 1;
    }
    auto costOf = [&](size_t i) {
        if (i == 0 || i + 1 >= n)
            return never;
        const double left = s[i] - s[prev[i]];
        const double right = s[next[i]] - s[i];
        const double shortSide = std::min(left, right);
        const double longSide = std::max(left, right);
        if (!(shortSide < minLength) || (keepFullKnots && static_cast<int>(mult[i]) >= p))
            return never;
        if (jump[i] >= never || angle[i] >= never)
            return never;
        const double c = longSide * longSide * 0.5 * jump[i] + longSide * angle[i];
        return std::isfinite(c) ? c : never;
    };
    using Key = std::tuple<double, double, size_t>;
    std::set<Key> queue;
    std::vector<Key> keys(n);
    std::vector<bool> refused(n, false);
    std::vector<bool> gone(n, false);
    const bool clamped = knotVector.isClampedKnotVector(QEL_CURVE_BOTH_ENDS) && values.size() == all.size();
    auto enqueue = [&](size_t i) {
        const double c = costOf(i);
        keys[i] = Key(c, s[next[i]] - s[prev[i]], i);
        if (c < never)
            queue.insert(keys[i]);
    };
    for (size_t i = 1; i + 1 < n; ++i)
        enqueue(i);
    const double threshold = tolerance > 0.0 ? tolerance : s[n - 1];
    size_t alive = n;
    size_t removed = 0;
    while (alive > 2 && !queue.empty()) {
        const Key top = *queue.begin();
        if (!(std::get<0>(top) <= threshold))
            break;
        const size_t i = std::get<2>(top);
        queue.erase(queue.begin());
        // Only a real removal counts; a refused value stays and is not tried again. Inner values
        // of a knot vector clamped at both ends always go: they are dropped together at the end.
        if (!clamped && !knotVector.removeKnot(values[i])) {
            refused[i] = true;
            continue;
        }
        gone[i] = true;
        ++removed;
        --alive;
        const size_t a = prev[i];
        const size_t b = next[i];
        next[a] = b;
        prev[b] = a;
        for (size_t k : {a, b}) {
            if (k == 0 || k + 1 >= n)
                continue;
            if (refused[k])
                continue;
            queue.erase(keys[k]);
            enqueue(k);
        }
    }
    if (clamped && removed > 0) {
        QEL_ListOfDouble keptValues(n - removed);
        QEL_ListOfSizeType keptMult(n - removed);
        for (size_t i = 0; i < n; ++i) {
            if (!gone[i]) {
                keptValues.Append(values[i]);
                keptMult.Append(mult[i]);
            }
        }
        QEL_KnotVector rebuilt(knotVector.getDegree(), keptValues, keptMult);
        if (rebuilt.isValid(true)) {
            knotVector = rebuilt;
        } else {
            removed = 0;
            for (size_t i = 0; i < n; ++i)
                removed += gone[i] && knotVector.removeKnot(values[i]) ? 1 : 0;
        }
    }
    return removed;
}

} // namespace qel_detail
