/*
 * Provides replacements for the searches that are reached through static pointers in Services.
 * install() points five of them at the functions here, and uninstall() puts the defaults back and
 * resets the shared settings. Those settings live in kind() and radius(); surfaceFoot reads kind()
 * on each call, so a test must choose the surface before it searches. Both searches on curves pass
 * a distance function to nearestOnCurve, which does the actual work.
 */
#pragma once

// Closed-form stand-ins for the searches a curve over a surface makes, for surfaces whose feet
// are known: the plane z = 0 with u = x, v = y, and the cylinder (R cos u, R sin u, v). Line
// against curve and point against curve are found by dense sampling and ternary refinement.
#include <cmath>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/surfacecurves/detail/CurveOverSurfaceServices.h"

namespace over_surface_test {

using Services = qel_detail::CurveOverSurfaceServices;

// Selects the closed form in surfaceFoot. lineHit does not look at it and intersects with z = 0
// regardless.
enum class Kind { Plane, Cylinder };
// Returns a reference so that callers can assign through it. The static sits in an inline
// function, so every source file that includes this header shares one value.
inline Kind& kind()
{
    static Kind k = Kind::Plane;
    return k;
}
inline double& radius()
{
    static double r = 1.0;
    return r;
}

// A null range stands for the surface's whole domain in that direction.
inline QEL_Interval rangeOf(QEL_Surface3d_ptr const& surface, QEL_Interval const* range, QEL_ParamDirection dir)
{
    return range ? *range : surface->getDomain(dir);
}

// x clamped into the range; side 0 or 1 when clamped onto a border.
inline double clampInto(double x, QEL_Interval const& range, QEL_CurveSide& side)
{
    side = QEL_CURVE_NEITHER_END;
    // The comparison includes the border, so a value exactly on the minimum is also reported as
    // START although it does not move. A caller cannot take a side other than NEITHER_END as proof
    // that the value lay outside.
    if (x <= range.getMin()) {
        side = QEL_CURVE_START;
        return range.getMin();
    }
    if (x >= range.getMax()) {
        side = QEL_CURVE_END;
        return range.getMax();
    }
    return x;
}

// Computes the parameters in closed form, clamps them unless the extension is allowed, and
// evaluates the foot from the result. distance and sides may be null. With extension set both
// sides stay NEITHER_END, since nothing is clamped.
inline void surfaceFoot(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                        QEL_Interval* uRange, QEL_Interval* vRange, bool extension, QEL_3dPoint& foot,
                        QEL_2dPoint& uv, double* distance, QEL_CurveSide* sides)
{
    const QEL_Interval ur = rangeOf(surface, uRange, QEL_PARAM_U), vr = rangeOf(surface, vRange, QEL_PARAM_V);
    double u = p.x, v = p.y;
    if (kind() == Kind::Cylinder) {
        u = std::atan2(p.y, p.x);
        const double ref = start != QEL_2dPoint::Unset ? start.x : ur.getMid();
        // atan2 gives an angle in [-pi, pi], while the surface may use another turn. Adding whole
        // turns brings u within half a turn of the reference: for u = -1.57 and ref = 4.7 the
        // quotient is about 1.0, so u becomes about 4.71. Without this step the clamp below could
        // choose a border although the foot lies inside.
        u += 2 * M_PI * std::round((ref - u) / (2 * M_PI));
        v = p.z;
    }
    QEL_CurveSide s[2] = {QEL_CURVE_NEITHER_END, QEL_CURVE_NEITHER_END};
    if (!extension) {
        u = clampInto(u, ur, s[0]);
        v = clampInto(v, vr, s[1]);
    }
    uv = QEL_2dPoint(u, v);
    // On the extension the plane's own point (the patch need not evaluate beyond its domain).
    foot = extension && kind() == Kind::Plane ? QEL_3dPoint(u, v, 0)
                                              : surface->getPointAt(u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    if (distance)
        *distance = p.Dist(foot);
    if (sides) {
        sides[0] = s[0];
        sides[1] = s[1];
    }
}

// Planes only.
inline bool lineHit(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, QEL_2dPoint const&,
                    QEL_Interval* uRange, QEL_Interval* vRange, bool extension, QEL_3dPoint& foot, QEL_2dPoint& uv)
{
    const QEL_3dVector d = line.getDirection();
    const QEL_3dPoint o = line.getOrigin();
    // Both results are unset before the first return, so a miss never leaves values from an
    // earlier call in them.
    foot = QEL_3dPoint::Unset;
    uv = QEL_2dPoint::Unset;
    // A line parallel to the plane has no single hit. The bound is tiny because it only has to
    // keep the division below away from zero.
    if (std::fabs(d.z) < 1e-300)
        return false;
    // Solves o.z + s * d.z = 0: a height of 2 and a direction z of -4 give s = 0.5. The line is
    // infinite both ways, so a negative s counts as well.
    const double s = -o.z / d.z;
    const QEL_2dPoint q(o.x + s * d.x, o.y + s * d.y);
    const QEL_Interval ur = rangeOf(surface, uRange, QEL_PARAM_U), vr = rangeOf(surface, vRange, QEL_PARAM_V);
    if (!extension && (!ur.contains(q.x) || !vr.contains(q.y)))
        return false;
    uv = q;
    foot = surface->getPointAt(q.x, q.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    return true;
}

// Takes the best of 401 evenly spaced samples, then narrows the interval around it by ternary
// search. The second stage relies on the distance falling and then rising within that interval.
// dist maps a point to its distance and is called several hundred times.
template <class Distance>
void nearestOnCurve(QEL_Curve3d_ptr const& curve, QEL_Interval const& range, Distance dist, QEL_3dPoint& foot,
                    double& t, double& distance)
{
    // An invalid range selects the curve's whole domain.
    const QEL_Interval r = range.isValid() ? range : curve->getDomain();
    const int n = 400;
    double best = HUGE_VAL, at = r.getMin();
    for (int i = 0; i <= n; ++i) {
        const double s = r.getValueAtBarycentricCoordinate(static_cast<double>(i) / n);
        const double d = dist(curve->getPointAt(s, QEL_LIMIT_FROM_BELOW));
        // The strict comparison keeps the first of equally near samples, so a tie goes to the
        // smallest parameter.
        if (d < best) {
            best = d;
            at = s;
        }
    }
    // The minimum lies within one sample step of the best sample. The bounds are cut to r so that
    // t cannot leave the requested range when the best sample is an end.
    double lo = std::fmax(r.getMin(), at - r.getLength() / n), hi = std::fmin(r.getMax(), at + r.getLength() / n);
    // Each pass keeps two thirds of the interval; after 100 passes the factor is about 2.5e-18,
    // below double precision.
    for (int k = 0; k < 100; ++k) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (dist(curve->getPointAt(a, QEL_LIMIT_FROM_BELOW)) < dist(curve->getPointAt(b, QEL_LIMIT_FROM_BELOW)))
            hi = b;
        else
            lo = a;
    }
    t = 0.5 * (lo + hi);
    foot = curve->getPointAt(t, QEL_LIMIT_FROM_BELOW);
    distance = dist(foot);
}

// The start parameter is unnamed and ignored: the search covers the whole range whatever start is
// passed.
inline void lineCurveClosest(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, double, QEL_Interval const& range,
                             QEL_3dPoint& foot, double& t, double& distance)
{
    nearestOnCurve(
        curve, range, [&](QEL_3dPoint const& p) { return line.getDistanceTo(p); }, foot, t, distance);
}

inline void pointCurveClosest(QEL_3dPoint const& p, QEL_Curve3d_ptr const& curve, double, QEL_Interval const& range,
                              QEL_3dPoint& foot, double& t, double& distance)
{
    nearestOnCurve(
        curve, range, [&](QEL_3dPoint const& q) { return p.Dist(q); }, foot, t, distance);
}

// Turns x into an index plus a fraction within its span. The values must ascend, as the bisection
// depends on it; an x beyond either end yields the first or last index.
inline double polyParameter(QEL_ListOfDouble const& t, double x)
{
    const std::size_t n = t.size();
    // x == x is false only for NaN, which would otherwise pass both end tests and reach the
    // bisection.
    if (n < 2 || !(x == x))
        return QEL_UNSET;
    if (x <= t[0])
        return 0;
    if (x >= t[n - 1])
        return static_cast<double>(n - 1);
    std::size_t lo = 0, hi = n - 1;
    // Throughout the loop t[lo] < x <= t[hi] holds, so hi ends at the first entry not below x.
    // With {0, 1, 1, 2} and x = 1 that is index 1, the first of the duplicates.
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        (t[mid] < x ? lo : hi) = mid;
    }
    // An exact hit returns a whole index free of rounding. The divisor cannot be zero because
    // t[lo] < x <= t[hi].
    return t[hi] == x ? static_cast<double>(hi) : static_cast<double>(lo) + (x - t[lo]) / (t[hi] - t[lo]);
}

// windingNumber keeps whatever it points to; uninstall() resets it all the same.
inline void install()
{
    Services::surfaceFoot = &surfaceFoot;
    Services::lineHit = &lineHit;
    Services::lineCurveClosest = &lineCurveClosest;
    Services::pointCurveClosest = &pointCurveClosest;
    Services::polyParameter = &polyParameter;
}

inline void uninstall()
{
    Services::surfaceFoot = &Services::defaultSurfaceFoot;
    Services::lineHit = &Services::defaultLineHit;
    Services::lineCurveClosest = &Services::defaultLineCurveClosest;
    Services::pointCurveClosest = &Services::defaultPointCurveClosest;
    Services::polyParameter = &Services::defaultPolyParameter;
    Services::windingNumber = &Services::defaultWindingNumber;
    kind() = Kind::Plane;
    radius() = 1.0;
}

} // namespace over_surface_test
