#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/MeasureUtils.h"
#include "qel/utils/detail/Sampling.h"

/// The pieces every curve measure and every lookup of a parameter at a measure share, so that
/// both agree on one definition of each quantity: the three-point Gauss-Legendre rule, the
/// integrands, the polygon test and polygon points of a curve, and the turning polygon that
/// shares the turning at each vertex of a polygon between its two edges.
///
/// Failure travels as NaN: an integrand is NaN where the curve gives no speed (it cannot be
/// evaluated there), a polygon edge is NaN when one of its points is unset or not finite, and
/// every sum over them stays NaN, which the public functions turn into the unset value.
namespace qel_detail {
namespace measures {

/// Unset (and NaN) coordinates make a point unusable.
inline bool usableValue(double v) { return std::isfinite(v) && v != QEL_UNSET && v != QEL_UNSET_NEGATIVE; }

template <class P>
bool usablePoint(P const& p)
{
    const double* c = p;
    for (std::size_t i = 0; i < coordinateCount<P>(); ++i)
        if (!usableValue(c[i]))
            return false;
    return true;
}

/// Null, or valid with finite limits.
inline bool usableRange(QEL_Interval const* range)
{
    return !range || (range->isValid() && std::isfinite((*range)[0]) && std::isfinite((*range)[1]));
}

/// The value as it stands when finite, else the unset value.
inline double finiteOrUnset(double v) { return std::isfinite(v) ? v : QEL_UNSET; }

/// Three-point Gauss-Legendre quadrature of f over [a, b], signed (negative for b < a), without
/// subdivision: the nodes m - hX, m, m + hX with m the midpoint, h the signed half width and
/// X = sqrt(3/5), weighted 5/9, 8/9, 5/9, summed in this order. Exact for polynomials up to
/// degree 5. An empty interval adds exactly 0 without evaluating f.
struct GaussLegendre3 {
    static constexpr double NODE = 0.7745966692414833;
    static constexpr double OUTER_WEIGHT = 0.5555555555555556;
    static constexpr double INNER_WEIGHT = 0.8888888888888888;
    static constexpr double NODES[3] = {-NODE, 0.0, NODE};
    static constexpr double WEIGHTS[3] = {OUTER_WEIGHT, INNER_WEIGHT, OUTER_WEIGHT};

    template <class F>
    static double integrate(double a, double b, F const& f)
    {
        if (a == b)
            return 0.0;
        const double m = (a + b) * 0.5;
        const double h = (b - a) * 0.5;
        double sum = 0.0;
        for (std::size_t i = 0; i < 3; ++i)
            sum += f(m + h * NODES[i]) * (h * WEIGHTS[i]);
        return sum;
    }
};

/// The speed |C'(t)| from below; NaN where the curve cannot be evaluated.
template <class Curve>
double speedAt(Curve const& curve, double t)
{
    const double s = curve.getSpeedAt(t, QEL_LIMIT_FROM_BELOW);
    return usableValue(s) ? s : std::nan("");
}

/// sqrt(max(curvature, MinCurvature)) from below. The curve interface gives the unset curvature
/// where the squared speed falls below 1e-12 (or the second derivative fails): such points count
/// with the floor, so that the integrand stays of the order of the speed there.
template <class Curve>
double curvatureFactorAt(Curve const& curve, double t)
{
    const double floor = QEL_MeasureUtils::MinCurvature;
    const double k = std::fabs(curve.getCurvatureAt(t, QEL_LIMIT_FROM_BELOW));
    return std::sqrt(usableValue(k) && k > floor ? k : floor);
}

/// |a x b| of two vectors of one dimension.
///@{
inline double crossLength(QEL_2dVector const& a, QEL_2dVector const& b) { return std::fabs(CrossProduct(a, b)); }
inline double crossLength(QEL_3dVector const& a, QEL_3dVector const& b) { return CrossProduct(a, b).Length(); }
///@}

/// The unsigned angle in [0, pi] between two vectors, 0 when one of them is zero. By atan2 of the
/// cross and dot products, so that nearly parallel edges give angles of rounding size where acos
/// of their cosine gives its square root; a cross product within a few rounding units of the
/// lengths' product counts as parallel, so that straight polygons turn by exactly 0.
template <class V>
double turningAngle(V const& a, V const& b)
{
    const double lengths = a.Length() * b.Length();
    if (!(lengths > 0))
        return 0.0;
    const double cross = crossLength(a, b);
    const double dot = a * b;
    if (cross <= 4.0 * std::numeric_limits<double>::epsilon() * lengths)
        return std::atan2(0.0, dot);
    return std::atan2(cross, dot);
}

/// The quantities of the integral measures. Each gives the factor by which its integrand
/// exceeds the speed (what a Newton step on the measure divides by, with the speed) and the
/// increment of a polygon edge of length L whose turning angle is a.
struct ArcLengthMeasure {
    static constexpr bool turning = false;
    template <class Curve>
    double factor(Curve const&, double) const
    {
        return 1.0;
    }
    double polygonIncrement(double length, double) const { return length; }
};

struct FlexureMeasure {
    static constexpr bool turning = true;
    template <class Curve>
    double factor(Curve const& curve, double t) const
    {
        return curvatureFactorAt(curve, t);
    }
    double polygonIncrement(double length, double angle) const { return std::sqrt(angle * length); }
};

/// The weight is used as it stands: 0 is the arc length, 1 the flexure (off polygons).
struct MixtureMeasure {
    static constexpr bool turning = true;
    double weight;
    template <class Curve>
    double factor(Curve const& curve, double t) const
    {
        return weight * curvatureFactorAt(curve, t) + (1.0 - weight);
    }
    double polygonIncrement(double length, double angle) const
    {
        return length * (weight * std::sqrt(angle) + (1.0 - weight));
    }
};

/// The integrand of measure m at t: its factor times the speed; NaN where the curve cannot be
/// evaluated.
template <class Curve, class M>
double integrand(Curve const& curve, double t, M const& m)
{
    return m.factor(curve, t) * speedAt(curve, t);
}

/// The increment of measure m over [a, b] of the curve; NaN when a limit is unset or not finite
/// or the curve cannot be evaluated at a node.
template <class Curve, class M>
double increment(Curve const& curve, double a, double b, M const& m)
{
    if (!usableValue(a) || !usableValue(b))
        return std::nan("");
    return GaussLegendre3::integrate(a, b, [&](double t) { return integrand(curve, t, m); });
}

/// What the measures need to know of the curve kinds of one dimension, beyond the point types and
/// NURBS kind of the sampling.
template <class CurvePtr>
struct MeasuredCurve;

template <>
struct MeasuredCurve<QEL_Curve2d_ptr> : SampledCurve<QEL_Curve2d_ptr> {
    using Polyline = QEL_PolylineCurve2d;
    using PolylinePtr = QEL_PolylineCurve2d_ptr;
    static bool isPolygonStrip(QEL_Curve2d_ptr const&) { return false; }
    /// The NURBS curve whose control points are the polygon.
    static NurbsPtr nurbsOf(QEL_Curve2d_ptr const& curve) { return NurbsPtr(curve); }
};

template <>
struct MeasuredCurve<QEL_Curve3d_ptr> : SampledCurve<QEL_Curve3d_ptr> {
    using Polyline = QEL_PolylineCurve3d;
    using PolylinePtr = QEL_PolylineCurve3d_ptr;
    /// One copy of the fit knot vector.
    static bool isPolygonStrip(QEL_Curve3d_ptr const& curve)
    {
        const QEL_Strip_ptr strip(curve);
        return strip.IsValid() && strip->isNurbsLike() && strip->getFitKnotVector().getDegree() == 1;
    }
    /// A strip's polygon is that of its NURBS form.
    static NurbsPtr nurbsOf(QEL_Curve3d_ptr const& curve)
    {
        const NurbsPtr nurbs(curve);
        if (nurbs.IsValid())
            return nurbs;
        const QEL_Strip_ptr strip(curve);
        return strip.IsValid() ? strip->getNurbsCurve(false) : NurbsPtr();
    }
};

/// Polyline curves, degree-1 NURBS curves and (in space) NURBS-like strips of fit degree 1.
template <class CurvePtr>
bool isPolygonCurve(CurvePtr const& curve)
{
    using K = MeasuredCurve<CurvePtr>;
    if (curve.IsNull())
        return false;
    if (curve->IsAKindOf(K::Polyline::ClassName()))
        return true;
    const typename K::NurbsPtr nurbs(curve);
    if (nurbs.IsValid())
        return nurbs->getDegree() == 1;
    return K::isPolygonStrip(curve);
}

/// The polygon of a polyline (its vertices) or of a NURBS curve (its control points) into
/// points, and with parameters given their parameters too: the polyline's parameter list (empty
/// below two vertices) or the knot values of a degree-1 NURBS curve, one per control point.
/// False, both outputs in an unspecified state, for any other kind, for a NURBS curve of another
/// degree when parameters are asked for, and when the lists cannot be read or do not pair.
template <class CurvePtr>
bool polygonOf(CurvePtr const& curve, typename MeasuredCurve<CurvePtr>::Points& points, QEL_ListOfDouble* parameters)
{
    using K = MeasuredCurve<CurvePtr>;
    const typename K::PolylinePtr polyline(curve);
    if (polyline.IsValid()) {
        if (!polyline->getVertices(points))
            return false;
        if (!parameters)
            return true;
        polyline->getParameterList(*parameters);
        return parameters->size() == 0 || parameters->size() == points.size();
    }
    const typename K::NurbsPtr nurbs = K::nurbsOf(curve);
    if (nurbs.IsNull() || !nurbs->getControlPoints(points))
        return false;
    if (!parameters)
        return true;
    return nurbs->getDegree() == 1 && nurbs->getKnotValues(*parameters) && parameters->size() == points.size();
}

/// Walks the polygon of the n points point(0), ..., point(n - 1), asking for each once and in
/// order, and calls edge(k, L, a) for k = 1 .. n - 1 with the length L of the edge from point
/// k - 1 to point k and its turning angle a in [0, pi] (0 when the measure M needs none).
///
/// The turning polygon Q_0 .. Q_n runs from Q_0 = P_0 through Q_k = (k P_{k-1} + (n - k) P_k) / n
/// on edge k to Q_n = P_{n-1}; a is the angle between its edges Q_{k-1} Q_k and Q_k Q_{k+1}.
/// For three points the two angles are the triangle's interior angles at P_0 and P_2, whose sum
/// is the exterior angle at P_1. Only two of its points and two of its edge vectors live at a
/// time. An edge with an unusable end gets L = NaN, and one whose next point is unusable a = NaN.
template <class Point, class M, class PointAt, class Edge>
void walkPolygon(std::size_t n, PointAt const& pointAt, Edge const& edge)
{
    if (n < 2)
        return;
    const double count = static_cast<double>(n);
    auto turningPoint = [count](std::size_t k, Point const& before, Point const& after) {
        // Q_k for 1 <= k <= n - 1 from P_{k-1} and P_k, overflowing only where the edge does.
        return after + (before - after) * (static_cast<double>(k) / count);
    };
    Point before = pointAt(0);
    Point after = pointAt(1);
    bool usableBefore = usablePoint(before);
    bool usableAfter = usablePoint(after);
    Point q = turningPoint(1, before, after);
    auto v = q - before;
    for (std::size_t k = 1; k < n; ++k) {
        // Edge k runs from before (P_{k-1}) to after (P_k).
        const bool last = k + 1 == n;
        Point next = last ? after : pointAt(k + 1);
        const bool usableNext = last || usablePoint(next);
        double angle = 0.0;
        Point qNext = q;
        if constexpr (M::turning) {
            qNext = last ? after : turningPoint(k + 1, after, next);
            const auto vNext = qNext - q;
            // The turning polygon reaches a point beyond the edge: an unusable one leaves the
            // angle unknown.
            angle = usableNext ? turningAngle(v, vNext) : std::nan("");
            v = vNext;
        }
        const double length = usableBefore && usableAfter ? before.Dist(after) : std::nan("");
        edge(k, length, angle);
        q = qNext;
        before = after;
        usableBefore = usableAfter;
        after = next;
        usableAfter = usableNext;
    }
}

/// The cumulative values of measure m at the parameters into out (replaced; untouched for a
/// null curve). Written once for both dimensions and every integral quantity; out may be the
/// parameter list itself.
template <class CurvePtr, class M>
void cumulate(CurvePtr const& curve, QEL_ListOfDouble const& params, QEL_ListOfDouble& out, M const& m)
{
    using Point = typename MeasuredCurve<CurvePtr>::Point;
    if (curve.IsNull())
        return;
    const std::size_t n = params.size();
    std::vector<double> values(n, 0.0);
    if (n > 1) {
        auto record = [&values](std::size_t k, double step) { values[k] = values[k - 1] + step; };
        if (isPolygonCurve(curve)) {
            auto pointAt = [&curve, &params](std::size_t i) {
                Point p;
                if (!usableValue(params[i]) || !curve->evalPointAt(params[i], p, QEL_LIMIT_FROM_BELOW))
                    p = Point::Unset;
                return p;
            };
            walkPolygon<Point, M>(n, pointAt, [&](std::size_t k, double length, double angle) {
                record(k, m.polygonIncrement(length, angle));
            });
        } else {
            for (std::size_t i = 1; i < n; ++i)
                record(i, increment(*curve, params[i - 1], params[i], m));
        }
        // Once lost, the sum cannot be picked up again.
        bool lost = false;
        for (double& v : values) {
            lost = lost || !std::isfinite(v);
            if (lost)
                v = QEL_UNSET;
        }
    }
    out.Vector().swap(values);
}

/// The total of measure m over the range: over the polygon of a polygon curve (cut to the
/// range), otherwise over the samples of the sampling service (at least MinSize parameters).
/// The unset value for a null curve, an unusable range, a curve the sampling refuses and a sum
/// that is not finite; 0 over a collapsed range and for a polygon of fewer than two points.
template <class CurvePtr, class M>
double total(CurvePtr const& curve, QEL_Interval const* range, M const& m)
{
    using K = MeasuredCurve<CurvePtr>;
    if (curve.IsNull() || !usableRange(range))
        return QEL_UNSET;
    if (range && range->isCollapsed())
        return 0.0;
    double sum = 0.0;
    if (isPolygonCurve(curve)) {
        typename K::Points points;
        QEL_MeasureUtils::getPolygon(curve, points, range);
        auto pointAt = [&points](std::size_t i) { return points[i]; };
        walkPolygon<typename K::Point, M>(points.size(), pointAt, [&](std::size_t, double length, double angle) {
            sum += m.polygonIncrement(length, angle);
        });
        return finiteOrUnset(sum);
    }
    QEL_ListOfDouble t;
    QEL_ConstructionUtils::getDiscretePar(curve, t, range, QEL_ConstructionUtils::MinSize, 0, 0);
    if (t.size() == 0)
        return QEL_UNSET;
    for (std::size_t i = 1; i < t.size() && std::isfinite(sum); ++i)
        sum += increment(*curve, t[i - 1], t[i], m);
    return finiteOrUnset(sum);
}

} // namespace measures
} // namespace qel_detail
