/*
 * Locates stationary values of one coordinate along a curve in one, two or three dimensions and
 * uses them to build axis-aligned bounding boxes. A box starts from a discretization of the curve:
 * the samples with the smallest and largest value of each coordinate are boxed first, then refined
 * by Newton steps inside a parameter interval chosen for each sample. The helpers are templates
 * over the curve type, with overloads for plain numbers so that one-dimensional curves run through
 * the same code. The public methods at the end forward to these templates.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Curve1d.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/FootSearch.h"

#include <cmath>

using namespace qel_detail::dist;

namespace {

using Access = qel_detail::DistUtilsAccess;

// The point, vector and list types of the curves of each dimension.
template <class Curve>
struct CurveTypes;
// Only the specializations below are defined, so using the templates with another curve type fails
// to compile.
template <>
struct CurveTypes<QEL_Curve1d_ptr> {
    using Point = double;
    using Vector = double;
    using Points = QEL_ListOfDouble;
    static constexpr int DIM = 1;
};
template <>
struct CurveTypes<QEL_Curve2d_ptr> {
    using Point = QEL_2dPoint;
    using Vector = QEL_2dVector;
    using Points = ListOfQEL_2dPoint;
    static constexpr int DIM = 2;
};
template <>
struct CurveTypes<QEL_Curve3d_ptr> {
    using Point = QEL_3dPoint;
    using Vector = QEL_3dVector;
    using Points = ListOfQEL_3dPoint;
    static constexpr int DIM = 3;
};

// A plain number acts as a point with one coordinate, so the index is ignored. Overload resolution
// prefers this version to the template for double.
inline double coordinate(double p, int) { return p; }
template <class P>
double coordinate(P const& p, int c)
{
    return p[static_cast<size_t>(c)];
}
inline void setCoordinate(double& p, int, double value) { p = value; }
template <class P>
void setCoordinate(P& p, int c, double value)
{
    p[static_cast<size_t>(c)] = value;
}
inline double distance(double a, double b) { return std::fabs(a - b); }
template <class P>
double distance(P const& a, P const& b)
{
    return a.Dist(b);
}

// Runs Newton's method on the first derivative of coordinate c, so it heads for a stationary
// point, which need not be the kind of extreme the caller wants. For the coordinate t * t - 2 * t
// started at 0, g = -2 and h = 2 give next = 1, where the slope is 0. Returns QEL_UNSET, with tOut
// unset as well, when the input is unusable or the first evaluation fails.
template <class Curve>
double curveExtremum(Curve const& curve, double t0, QEL_Interval& range, double tolerance, int c, double* tOut)
{
    using Types = CurveTypes<Curve>;
    if (tOut)
        *tOut = QEL_UNSET;
    if (curve.IsNull() || !curve->isValid() || c < 0 || c >= Types::DIM || !isFinite(t0))
        return QEL_UNSET;
    const QEL_Interval domain = curve->getDomain();
    if (!domain.isValid() || !isFinite(domain[0]) || !isFinite(domain[1]))
        return QEL_UNSET;
    domain.ropeValue(t0);
    // A range that misses the start is handed to g1Range; as it is a reference, the caller sees
    // what becomes of it.
    if (!range.contains(t0))
        Access::g1Range(curve, t0, range);
    if (!range.contains(t0) || !isFinite(range[0]) || !isFinite(range[1]))
        return QEL_UNSET;
    const double snap = curve->getParameterSnapTolerance();
    typename Types::Point p{}, q{};
    typename Types::Vector d1{}, d2{};
    double t = t0;
    if (!curve->evalDeriv2At(t, p, d1, d2, Access::limitSide(t, range)))
        return QEL_UNSET;
    int count = 0;
    double moved = 0.0, delta = 0.0;
    do {
        double next = t;
        const double g = coordinate(d1, c), h = coordinate(d2, c);
        // A vanishing or non-finite slope leaves next at t, and raising count to its limit makes
        // this pass the last.
        if (std::fabs(g) <= EPS || !std::isfinite(g)) {
            count = MAX_STEPS;
        } else {
            // Without curvature the quotient is unusable, so the distance covered since t0 is
            // added once more. On the first pass that distance is zero and t stays in place.
            next = std::fabs(h) <= EPS ? t + (t - t0) : t - g / h;
            if (!std::isfinite(next))
                break;
            range.ropeValue(next);
        }
        // Breaking out before t and p are updated keeps the last point that could be evaluated as
        // the result.
        if (!curve->evalDeriv2At(next, q, d1, d2, Access::limitSide(next, range)))
            break;
        moved = distance(q, p);
        delta = std::fabs(next - t);
        ++count;
        t = next;
        p = q;
    } while (count < MAX_STEPS && moved > tolerance && delta > snap);
    if (tOut)
        *tOut = t;
    return coordinate(p, c);
}

// Per coordinate the first samples with the smallest and largest finite value (indices n when
// a coordinate has none).
template <class Points, int DIM>
void sampleExtremes(Points const& points, size_t index[2][3])
{
    const size_t n = points.size();
    for (int c = 0; c < DIM; ++c) {
        index[0][c] = index[1][c] = n;
        for (size_t i = 0; i < n; ++i) {
            const double x = coordinate(points[i], c);
            if (!isFinite(x))
                continue;
            // The first finite value serves as both minimum and maximum, which gives later
            // comparisons a valid index. Strict tests keep the earliest of equal values: 3, 1, 5,
            // 1 yields index 1 for the minimum and 2 for the maximum.
            if (index[0][c] == n) {
                index[0][c] = index[1][c] = i;
            } else if (x < coordinate(points[index[0][c]], c)) {
                index[0][c] = i;
            } else if (x > coordinate(points[index[1][c]], c)) {
                index[1][c] = i;
            }
        }
    }
}

inline void expand(QEL_Interval& box, double p)
{
    // NaN is dropped here, while an infinite value passes and widens the box.
    if (!isFinite(p) && !std::isinf(p))
        return;
    if (!box.isValid())
        box = QEL_Interval(p, p);
    else if (p < box[0])
        box[0] = p;
    else if (p > box[1])
        box[1] = p;
}
template <class Box, class P>
void expand(Box& box, P const& p)
{
    box.expandBy(p);
}

inline double boxTolerance(QEL_Interval const& box, int) { return Access::tolerance(box); }
template <class Box>
double boxTolerance(Box const& box, int c)
{
    return Access::tolerance(box)[static_cast<size_t>(c)];
}

// Whether the coordinate runs away from the extreme m (0 minimum, 1 maximum) at the end sample
// k of n, so that the sample is the extreme itself.
template <class Curve>
bool runsAway(Curve const& curve, double t, size_t k, size_t n, int c, int m)
{
    if (k != 0 && k + 1 != n)
        return false;
    const bool first = k == 0;
    const double g = coordinate(curve->getTangentAt(t, first ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW), c);
    // Flips the sign at the last sample so that the slope is seen going into the curve from either
    // end. There g = 2 gives inward = -2: the coordinate falls on the way in, so the end is a
    // maximum.
    const double inward = first ? g : -g;
    return m == 0 ? inward > 0.0 : inward < 0.0;
}

template <class Curve, class Box>
void curveBox(Curve const& curve, Box& box)
{
    using Types = CurveTypes<Curve>;
    box = Box();
    if (curve.IsNull() || !curve->isValid())
        return;
    QEL_ListOfDouble parameters(10);
    typename Types::Points points(10);
    QEL_ConstructionUtils::getDiscretization(curve, parameters, points, nullptr, QEL_ConstructionUtils::MinSize, 3, 0);
    const size_t n = points.size();
    if (n == 0 || parameters.size() != n)
        return;
    // Row 0 is for minima and row 1 for maxima; just the first DIM columns are filled.
    size_t index[2][3];
    sampleExtremes<typename Types::Points, Types::DIM>(points, index);
    typename Types::Point lo = points[0], hi = points[0];
    for (int c = 0; c < Types::DIM; ++c) {
        setCoordinate(lo, c, index[0][c] < n ? coordinate(points[index[0][c]], c) : QEL_UNSET);
        setCoordinate(hi, c, index[1][c] < n ? coordinate(points[index[1][c]], c) : QEL_UNSET);
    }
    // The samples must be in the box before the search, because boxTolerance measures this box and
    // because a search may settle on a value less extreme than its sample. The expansion after the
    // loop can then only enlarge the box.
    expand(box, lo);
    expand(box, hi);
    for (int c = 0; c < Types::DIM; ++c) {
        const double tolerance = boxTolerance(box, c);
        for (int m = 0; m < 2; ++m) {
            const size_t k = index[m][c];
            if (k >= n || runsAway(curve, parameters[k], k, n, c, m))
                continue;
            // The search takes its range by reference and may change it, so each search gets a new
            // one.
            QEL_Interval range = QEL_DistUtils::getRange(parameters, k, 1);
            const double x = QEL_DistUtils::findExtremum(curve, parameters[k], range, tolerance, c, nullptr);
            if (isFinite(x))
                setCoordinate(m == 0 ? lo : hi, c, x);
        }
    }
    expand(box, lo);
    expand(box, hi);
}

} // namespace

double QEL_DistUtils::findExtremum(QEL_Curve1d_ptr const& curve, double start, QEL_Interval& range, double tolerance,
                                   int c, double* t)
{
    return curveExtremum(curve, start, range, tolerance, c, t);
}

double QEL_DistUtils::findExtremum(QEL_Curve2d_ptr const& curve, double start, QEL_Interval& range, double tolerance,
                                   int c, double* t)
{
    return curveExtremum(curve, start, range, tolerance, c, t);
}

double QEL_DistUtils::findExtremum(QEL_Curve3d_ptr const& curve, double start, QEL_Interval& range, double tolerance,
                                   int c, double* t)
{
    return curveExtremum(curve, start, range, tolerance, c, t);
}

// A null or invalid curve, or a discretization without points, leaves the box default-constructed.
void QEL_DistUtils::evalBoundingBox(QEL_Curve1d_ptr const& curve, QEL_Interval& box) { curveBox(curve, box); }

void QEL_DistUtils::evalBoundingBox(QEL_Curve2d_ptr const& curve, QEL_BoundingBox2d& box) { curveBox(curve, box); }

void QEL_DistUtils::evalBoundingBox(QEL_Curve3d_ptr const& curve, QEL_BoundingBox3d& box) { curveBox(curve, box); }
