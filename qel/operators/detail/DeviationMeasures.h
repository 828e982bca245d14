#pragma once

// The distance measures between an approximated curve and its approximation, in one place for
// both dimensions: the largest deviation from sample lists and the local maxima along them.
//
// Not built yet: QEL_DistUtils::evalMaxDist (sampled form), evalMaxDistFast (common-parameter
// and separate forms) and evalMaxDistsFast. Until they exist the deviation is measured at the
// samples only: every sample point of either curve is projected onto the other (searched near its
// own parameter when both curves share the parameters, else from the other's samples) and the
// largest distance wins, without a refinement between the samples; the local maxima are those of
// the distances of the first curve's samples to the second curve.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

template <class CurvePtr, class Point, class PointList, size_t D>
class DeviationMeasures {
public:
    // The largest distance of a sample of a to b or of b to a; with shared parameters each
    // sample's foot is searched near its own parameter. Unset value and unset outputs when either
    // curve is missing or not valid.
    static double maxDist(CurvePtr const& a, CurvePtr const& b, bool shared, QEL_ListOfDouble const& paramsA,
                          QEL_ListOfDouble const& paramsB, PointList const& pointsA, PointList const& pointsB,
                          Point* onA, Point* onB, double* parA, double* parB)
    {
        if (a.IsNull() || b.IsNull() || !a->isValid() || !b->isValid()) {
            if (onA)
                unset(*onA);
            if (onB)
                unset(*onB);
            if (parA)
                unset(*parA);
            if (parB)
                unset(*parB);
            return QEL_UNSET;
        }
        Worst worst;
        project(pointsA, paramsA, b, paramsB, pointsB, shared, false, worst);
        project(pointsB, paramsB, a, paramsA, pointsA, shared, true, worst);
        if (!worst.found)
            return 0.0;
        if (onA)
            *onA = worst.onA;
        if (onB)
            *onB = worst.onB;
        if (parA)
            *parA = worst.parA;
        if (parB)
            *parB = worst.parB;
        return worst.dist;
    }

    // The discrete local maxima of the distances of a's samples to b; their count.
    static size_t localMaxima(CurvePtr const& a, CurvePtr const& b, QEL_ListOfDouble const& paramsA,
                              QEL_ListOfDouble const& paramsB, PointList const& pointsA, PointList const& pointsB,
                              QEL_ListOfDouble& dists, PointList* onA, PointList* onB, QEL_ListOfDouble* parA,
                              QEL_ListOfDouble* parB)
    {
        dists.RemoveAll(true);
        clear(onA, onB, parA, parB);
        const size_t n = pointsA.size();
        if (a.IsNull() || b.IsNull() || !a->isValid() || !b->isValid() || paramsA.size() != n)
            return 0;
        QEL_ListOfDouble d(n);
        PointList feet(n);
        QEL_ListOfDouble t(n);
        for (size_t k = 0; k < n; ++k) {
            Point foot;
            double param = QEL_UNSET;
            const double dist = distanceTo(pointsA[k], paramsA[k], b, paramsB, pointsB, false, foot, param);
            d.Append(dist);
            feet.Append(foot);
            t.Append(param);
        }
        for (size_t k = 0; k < n; ++k) {
            if (!(d[k] > 0.0) || isUnset(d[k]))
                continue;
            const bool left = k == 0 || d[k] > d[k - 1] || (d[k] == d[k - 1] && k + 1 < n && d[k] > d[k + 1]);
            const bool right = k + 1 == n || d[k] >= d[k + 1];
            if (!left || !right)
                continue;
            dists.Append(d[k]);
            if (onA)
                onA->Append(pointsA[k]);
            if (onB)
                onB->Append(feet[k]);
            if (parA)
                parA->Append(paramsA[k]);
            if (parB)
                parB->Append(t[k]);
        }
        return dists.size();
    }

private:
    struct Worst {
        bool found = false;
        double dist = 0.0;
        Point onA;
        Point onB;
        double parA = QEL_UNSET;
        double parB = QEL_UNSET;
    };

    static void clear(PointList* onA, PointList* onB, QEL_ListOfDouble* parA, QEL_ListOfDouble* parB)
    {
        if (onA)
            onA->RemoveAll(true);
        if (onB)
            onB->RemoveAll(true);
        if (parA)
            parA->RemoveAll(true);
        if (parB)
            parB->RemoveAll(true);
    }

    // The distance of p (at parameter t of its own curve) to the curve: through the curve's
    // samples when they match their parameters and t is not shared, else searched within a
    // twentieth of its domain around t. The unset value when no finite foot was found.
    static double distanceTo(Point const& p, double t, CurvePtr const& curve, QEL_ListOfDouble const& params,
                             PointList const& points, bool shared, Point& foot, double& param)
    {
        double dist = QEL_UNSET;
        for (size_t i = 0; i < D; ++i) {
            if (!std::isfinite(p[i]) || isUnset(p[i]))
                return QEL_UNSET;
        }
        if (!shared && params.size() >= 2 && params.size() == points.size()) {
            QEL_DistUtils::closestPoint(p, curve, params, points, foot, &param, &dist, nullptr);
        } else {
            const QEL_Interval domain = curve->getDomain();
            const double length = domain.getLength();
            const double start = std::min(std::max(t, domain.getMin()), domain.getMax());
            if (!std::isfinite(start) || !std::isfinite(length))
                return QEL_UNSET;
            QEL_Interval window(std::max(domain.getMin(), start - 0.05 * length),
                                std::min(domain.getMax(), start + 0.05 * length));
            QEL_DistUtils::closestPoint(p, curve, start, window, foot, &param, &dist, nullptr);
        }
        if (!std::isfinite(dist) || isUnset(dist) || isUnset(param))
            return QEL_UNSET;
        return dist;
    }

    static void project(PointList const& points, QEL_ListOfDouble const& params, CurvePtr const& other,
                        QEL_ListOfDouble const& otherParams, PointList const& otherPoints, bool shared, bool fromB,
                        Worst& worst)
    {
        if (points.size() != params.size())
            return;
        for (size_t k = 0; k < points.size(); ++k) {
            Point foot;
            double param = QEL_UNSET;
            const double dist =
                distanceTo(points[k], params[k], other, otherParams, otherPoints, shared, foot, param);
            if (isUnset(dist) || !(dist > worst.dist || !worst.found))
                continue;
            worst.found = true;
            worst.dist = dist;
            worst.onA = fromB ? foot : points[k];
            worst.onB = fromB ? points[k] : foot;
            worst.parA = fromB ? param : params[k];
            worst.parB = fromB ? params[k] : param;
        }
    }
};

} // namespace qel_detail
