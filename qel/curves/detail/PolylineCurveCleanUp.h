#pragma once

// Duplicates, clean-up, artificial discontinuities, trimming and extension of
// PolylineCurveBody, compiled once per dimension by the polyline curve sources.

#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/curves/detail/PolylineCurveModel.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

namespace polyline {
/// Squared length below which a segment has no direction for the spike and artificial-vertex
/// tests.
constexpr double SHORT_SEGMENT_SQR = 1.490116119385e-8;
/// A vertex whose two segments enclose less than this angle (degrees) is a spike.
constexpr double SPIKE_DEGREES = 0.1;
/// 180 / pi.
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
/// Segments parallel within this angle (0.1 degree) may meet at an artificial vertex.
constexpr double PARALLEL_ANGLE = 0.001745329252;

/// The vertices and parameters that survive a scan, built up in order.
template <class Point>
struct Kept {
    std::vector<Point> points;
    std::vector<double> parameters;
    explicit Kept(std::size_t n)
    {
        points.reserve(n);
        parameters.reserve(n);
    }
    void take(Point const& p, double t)
    {
        points.push_back(p);
        parameters.push_back(t);
    }
};
} // namespace polyline

template <class T>
std::size_t PolylineCurveBody<T>::removeDuplicates(double tol)
{
    const std::size_t n = m_parameters.size();
    if (n < 2 || !consistent())
        return 0;
    const double limit = polyline::distanceTolerance(tol);
    std::vector<Point>& v = m_polyline->vertices().Vector();
    std::vector<double>& p = m_parameters.Vector();
    // Each vertex against its neighbour as the list stood: slots are only written below the
    // one read or with their own content, so v[i - 1] is still the original.
    std::size_t kept = 1;
    for (std::size_t i = 1; i < n; ++i) {
        if (v[i - 1].Dist(v[i]) <= limit)
            continue;
        v[kept] = v[i];
        p[kept] = p[i];
        ++kept;
    }
    const std::size_t removed = n - kept;
    if (removed > 0) {
        v.resize(kept);
        p.resize(kept);
        m_polyline->touch();
        parametersChanged();
    }
    return removed;
}

template <class T>
std::size_t PolylineCurveBody<T>::cleanUp(double tol)
{
    std::size_t removed = removeDuplicates(tol);
    std::size_t n = getVertexCount();
    if (n < 3 || !consistent())
        return removed;

    // Folded-back ends: the distance to the rest of the curve, exact on its segments.
    if (n == 3) {
        if (m_polyline->getVertex(0).Dist(m_polyline->getVertex(2)) < tol) {
            removeVertexAt(2);
            ++removed;
        }
    } else {
        const std::vector<Point>& v = m_polyline->vertices().Vector();
        auto distanceToInner = [&v, n](Point const& q) {
            double best = QEL_UNSET;
            for (std::size_t i = 1; i + 2 < n; ++i) {
                double foot[T::dimension];
                double distance = QEL_UNSET;
                QEL_DistUtils::closestPoint(T::dimension, q, v[i], v[i + 1], foot, nullptr, &distance);
                best = std::min(best, distance);
            }
            return best;
        };
        const bool last = distanceToInner(v[n - 1]) < tol;
        const bool first = distanceToInner(v[0]) < tol;
        if (last) {
            removeVertexAt(n - 1);
            ++removed;
        }
        if (first) {
            removeVertexAt(0);
            ++removed;
        }
    }

    // Spikes: a vertex from which both neighbours lie in the same direction. After a removal the
    // scan moves on past the following vertex, which is not examined as a middle.
    n = getVertexCount();
    if (n < 3)
        return removed;
    const std::vector<Point>& v = m_polyline->vertices().Vector();
    const std::vector<double>& p = m_parameters.Vector();
    polyline::Kept<Point> out(n);
    out.take(v[0], p[0]);
    std::size_t j = 1;
    std::size_t spikes = 0;
    while (j + 1 < n) {
        const Vector toA = out.points.back() - v[j];
        const Vector toC = v[j + 1] - v[j];
        bool spike = false;
        if (toA.LengthSqr() > polyline::SHORT_SEGMENT_SQR && toC.LengthSqr() > polyline::SHORT_SEGMENT_SQR) {
            // Rounding can push the cosine of a perfect spike just above 1.
            const double c = std::max(-1.0, std::min(1.0, toA.normalized() * toC.normalized()));
            spike = std::acos(c) * polyline::DEGREES_PER_RADIAN < polyline::SPIKE_DEGREES;
        }
        if (spike) {
            ++spikes;
            ++j;
        }
        out.take(v[j], p[j]);
        ++j;
    }
    for (; j < n; ++j)
        out.take(v[j], p[j]);
    if (spikes > 0) {
        m_polyline->vertices().Vector() = out.points;
        m_polyline->touch();
        m_parameters.Vector() = out.parameters;
        parametersChanged();
    }
    return removed + spikes;
}

template <class T>
bool PolylineCurveBody<T>::removeArtificialDiscontinuities()
{
    if (!isValid())
        return false;
    const std::size_t n = getVertexCount();
    if (n < 3)
        return true;
    const std::vector<Point>& v = m_polyline->vertices().Vector();
    const std::vector<double>& p = m_parameters.Vector();
    polyline::Kept<Point> out(n);
    out.take(v[0], p[0]);
    // A removed vertex leaves its left neighbour in place, so the next one is tested against it.
    for (std::size_t j = 1; j + 1 < n; ++j) {
        Point const& A = out.points.back();
        const double pa = out.parameters.back();
        const Vector a = v[j] - A;
        const Vector b = v[j + 1] - v[j];
        bool artificial = a.LengthSqr() > polyline::SHORT_SEGMENT_SQR && b.LengthSqr() > polyline::SHORT_SEGMENT_SQR &&
                          a * b > 0.0 && a.isParallel(b, polyline::PARALLEL_ANGLE);
        if (artificial) {
            const Vector c = v[j + 1] - A;
            const double r = (p[j] - pa) / (p[j + 1] - pa);
            artificial = std::fabs(r - (a * c) / (c * c)) <= T::ARTIFICIAL_RATIO_TOLERANCE;
        }
        if (!artificial)
            out.take(v[j], p[j]);
    }
    out.take(v[n - 1], p[n - 1]);
    if (out.points.size() < n) {
        m_polyline->vertices().Vector() = out.points;
        m_polyline->touch();
        m_parameters.Vector() = out.parameters;
        parametersChanged();
    }
    return true;
}

/// Refused besides for a decreasing range, for a range that snaps both ends onto one vertex and
/// where the moved end parameters would not increase; the curve is then unchanged.
template <class T>
bool PolylineCurveBody<T>::trim(QEL_Interval const& range)
{
    const std::size_t n = m_parameters.size();
    if (n < 2 || !consistent() || !parametersIncreasing())
        return false;
    const double a = range[0];
    const double b = range[1];
    if (!range.isValid() || !polyline::usable(a) || !polyline::usable(b) || !(b > a))
        return false;
    const std::vector<double>& p = m_parameters.Vector();
    if (!(p[0] <= a && b <= p[n - 1]))
        return false;
    if (a == p[0] && b == p[n - 1])
        return true;
    const double tol = m_snapTolerance;
    // Both points are evaluated on the curve as it is.
    std::size_t s = 0;
    while (s < n && !(std::fabs(a - p[s]) < tol) && !(p[s] > a))
        ++s;
    std::size_t e = n - 1;
    while (e > 0 && !(std::fabs(b - p[e]) < tol) && !(p[e] < b))
        --e;
    if (s == n)
        return false;
    const bool startInside = !(std::fabs(a - p[s]) < tol);
    const bool endInside = !(std::fabs(b - p[e]) < tol);
    double startPoint[T::dimension];
    double endPoint[T::dimension];
    if (startInside) {
        if (s == 0 || !interpolate(a, QEL_LIMIT_FROM_BELOW, false, startPoint))
            return false;
        --s;
    }
    if (endInside) {
        if (e + 1 >= n || !interpolate(b, QEL_LIMIT_FROM_BELOW, false, endPoint))
            return false;
        ++e;
    }
    if (s >= e)
        return false;
    const std::vector<Point>& v = m_polyline->vertices().Vector();
    PointList points(e - s + 1);
    QEL_ListOfDouble parameters(e - s + 1);
    points.Vector().assign(v.begin() + static_cast<std::ptrdiff_t>(s), v.begin() + static_cast<std::ptrdiff_t>(e + 1));
    parameters.Vector().assign(p.begin() + static_cast<std::ptrdiff_t>(s), p.begin() + static_cast<std::ptrdiff_t>(e + 1));
    if (startInside)
        points.Start() = Point(startPoint);
    if (endInside)
        points.End() = Point(endPoint);
    parameters.Start() = a;
    parameters.End() = b;
    for (std::size_t i = 1; i < parameters.size(); ++i)
        if (!(parameters[i] > parameters[i - 1]))
            return false;
    commit(points, parameters);
    return true;
}

/// Refused besides for a range or moved end vertex that is not finite.
template <class T>
bool PolylineCurveBody<T>::extend(QEL_Interval const& range)
{
    if (!isValid() || !range.isValid() || range.isCollapsed() || !polyline::usable(range[0]) ||
        !polyline::usable(range[1]))
        return false;
    const std::size_t n = m_parameters.size();
    const std::vector<double>& p = m_parameters.Vector();
    if (!range.contains(QEL_Interval(p[0], p[n - 1])))
        return false;
    const std::vector<Point>& v = m_polyline->vertices().Vector();
    Point first = v[0];
    Point last = v[n - 1];
    // Along the end segment's own line at its own speed: every old point keeps its parameter.
    auto along = [](Point const& a, Point const& b, double w) { return a * (1.0 - w) + b * w; };
    const bool before = range[0] < p[0];
    const bool after = range[1] > p[n - 1];
    if (before)
        first = along(v[0], v[1], QEL_Interval(p[0], p[1]).getBarycentricCoordinateOf(range[0]));
    if (after)
        last = along(v[n - 2], v[n - 1], QEL_Interval(p[n - 2], p[n - 1]).getBarycentricCoordinateOf(range[1]));
    if (!polyline::finitePoint<Point, T::dimension>(first) || !polyline::finitePoint<Point, T::dimension>(last))
        return false;
    if (before) {
        m_polyline->setVertex(0, first);
        m_parameters[0] = range[0];
    }
    if (after) {
        m_polyline->setVertex(n - 1, last);
        m_parameters[n - 1] = range[1];
    }
    parametersChanged();
    return true;
}

} // namespace qel_detail
