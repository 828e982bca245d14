/*
 * Measures how far a NURBS curve runs straight from a parameter, with one template serving the 2D
 * and 3D overloads. linearRange splits a copy of the curve into Bezier spans and makes t a span
 * boundary. It then walks away from t, asking straightSpan about each span and smoothJoint about
 * each joint crossed, until one fails. The index s is the pivot: forward starts with span s,
 * backwards with span s - 1.
 */
#include "qel/utils/CurveShapeUtils.h"

#include <type_traits>

#include "qel/curves/Polyline2d.h"
#include "qel/curves/Polyline3d.h"
#include "qel/math/Interval.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"

namespace {
constexpr double EPS = 2.220446049250313e-16;
constexpr double INSERTION_TOL = 1.1920928955078125e-7;

// The curve's own point types, and the polyline of its control points.
template <class Curve>
struct ShapeTraits {
    using Point = typename Curve::Point;
    using Vector = decltype(Point() - Point());
    using Points = typename Curve::PointList;
    using Polyline = typename std::conditional<std::is_same<Point, QEL_3dPoint>::value, QEL_Polyline3d,
                                               QEL_Polyline2d>::type;
};

// The tangents from below and from above at u point along one line; false also when either
// cannot be evaluated.
template <class Curve>
bool smoothJoint(Curve const& c, double u, double angleTol)
{
    typename ShapeTraits<Curve>::Point p;
    typename ShapeTraits<Curve>::Vector below, above;
    return c.evalDeriv1At(u, p, below, QEL_LIMIT_FROM_BELOW) && c.evalDeriv1At(u, p, above, QEL_LIMIT_FROM_ABOVE) &&
           below.isParallel(above, angleTol);
}

// The control polygon of Bezier span j (points j p .. j p + p) is linear.
template <class Curve>
bool straightSpan(Curve const& c, size_t j, typename ShapeTraits<Curve>::Points& points, double distanceTol,
                  double angleTol)
{
    const size_t p = c.getDegree();
    points.RemoveAll(false);
    // Neighbouring spans share an end point: with p = 3, span 2 reads points 6 to 9 and span 3
    // points 9 to 12.
    for (size_t i = 0; i <= p; ++i) {
        typename ShapeTraits<Curve>::Point q;
        if (!c.getControlPoint(j * p + i, q))
            return false;
        points.Append(q);
    }
    return typename ShapeTraits<Curve>::Polyline(points).isLinear(distanceTol, angleTol);
}

template <class Curve>
double linearRange(Curve const& curve, QEL_Interval& range, bool backwards, double t, double distanceTol,
                   double angleTol)
{
    range.reset();
    if (!curve.isValid())
        return 0.0;
    distanceTol = QEL_SimpleFunctions::validateTolerance(distanceTol, true, 1e-5, EPS, 0.001);
    angleTol = QEL_SimpleFunctions::validateTolerance(angleTol, true, 1e-4, EPS, 0.1);
    const QEL_Interval domain = curve.getDomain();
    if (!domain.contains(t, false))
        t = backwards ? domain.getMax() : domain.getMin();
    // At a domain end the curve lies on one side only, so the flag gives way: on [0, 1] with t =
    // 0, a backwards request searches forward.
    if (t == domain.getMin())
        backwards = false;
    else if (t == domain.getMax())
        backwards = true;

    Curve copy(curve);
    if (!copy.isPiecewiseBezierCurve() && !copy.convertToPiecewiseBezierCurve())
        return 0.0;
    const size_t p = copy.getDegree();
    size_t s = copy.getSpanIndex(t);
    if (s == QEL_KnotVector::NO_INDEX)
        return 0.0;
    if (copy.getSpan(s).getMin() != t) {
        // The last span ends at t here, so s moves one past it and the backwards loop begins with
        // that span.
        if (backwards && t == domain.getMax()) {
            ++s;
        } else {
            double at = t;
            // Splitting at t must keep the Bezier layout that straightSpan indexes by; if at comes
            // back changed, the boundary is not at t and the search gives up.
            if (!copy.insertKnot(at, p, INSERTION_TOL, false) || at != t)
                return 0.0;
            // Insertion renumbers the spans: with [0, 1], [1, 2] and t = 1.5, s goes from 1 to 2,
            // the index of [1.5, 2].
            s = copy.getSpanIndex(t);
            if (s == QEL_KnotVector::NO_INDEX)
                return 0.0;
        }
    }
    // From here on a first span that fails leaves [t, t], whereas the returns above leave range
    // reset.
    range = QEL_Interval(t, t);
    typename ShapeTraits<Curve>::Points points(p + 1);
    if (!backwards) {
        for (size_t j = s; j < copy.getSpanCount(); ++j) {
            const QEL_Interval span = copy.getSpan(j);
            if ((j != s && !smoothJoint(copy, span.getMin(), angleTol)) ||
                !straightSpan(copy, j, points, distanceTol, angleTol))
                break;
            range = QEL_Interval(t, span.getMax());
        }
    } else {
        // Testing before the decrement keeps the unsigned index from wrapping: s = 3 visits 2, 1,
        // 0, and s = 0 visits nothing.
        for (size_t j = s; j-- > 0;) {
            const QEL_Interval span = copy.getSpan(j);
            if ((j + 1 != s && !smoothJoint(copy, span.getMax(), angleTol)) ||
                !straightSpan(copy, j, points, distanceTol, angleTol))
                break;
            range = QEL_Interval(span.getMin(), t);
        }
    }
    return range.isValid() ? range.getLength() : 0.0;
}
} // namespace

double QEL_CurveShapeUtils::computeLinearRange(QEL_NurbsCurve2d const& curve, QEL_Interval& range, bool backwards,
                                               double t, double distanceTol, double angleTol)
{
    return linearRange(curve, range, backwards, t, distanceTol, angleTol);
}

double QEL_CurveShapeUtils::computeLinearRange(QEL_NurbsCurve3d const& curve, QEL_Interval& range, bool backwards,
                                               double t, double distanceTol, double angleTol)
{
    return linearRange(curve, range, backwards, t, distanceTol, angleTol);
}
