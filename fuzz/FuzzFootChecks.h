#pragma once

// Stationarity of closest-point and minimum-distance results: at a returned foot (or pair) half
// the squared distance does not descend into the range searched along any of its parameters. The
// test is one-sided, so that a foot on a range end, on a crease or a kink passes when the
// distance grows away from it: along a parameter x in [lo, hi], the derivative from below must
// not be positive (where x > lo) and the derivative from above not negative (where x < hi), each
// within 1e-10 of the scene's size (the foot's coordinates, its distance and the length its
// parameters resolve to rounding) times the gap's derivative along the parameter (at least the
// geometry's size over its domain length).
//
// A parameter along which the geometry's derivative is below 1e-6 of its size over its domain
// length (a turning point, a pole) or at the rounding level of the scene over the range is loose
// and not checked.
//
// A NURBS parameter within twice its snap tolerance of a knot is evaluated on the knot inside that
// tolerance, so no parameter reaches a foot that lies there: the derivative is then allowed the
// snap tolerance times the second derivative of half the squared distance besides (bounded by the
// square of the speed plus the gap's length times the curvature term, which dominates where the
// geometry bends sharply beside the knot).
//
// The test is meaningful on moderate geometry only, the rule being: control coordinates and
// query points below 1e6 in size, weights within [1e-3, 1e3], knots below 1e6 in size with
// every non-empty span at least 1e-6 of the knot range, and a scene of at least 1e-60 in size
// (below that the searches' products of four lengths underflow); other geometry (polylines,
// surface curves, analytic kinds) is not checked.

#include "FuzzInput.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve1d.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace fuzz_feet {

constexpr double BOUND = 1e6;
constexpr double TINY = 1e-60;
constexpr double RELATIVE = 1e-10;
constexpr double LOOSE = 1e-6;

// A gap vector of up to three coordinates.
struct Gap {
    double c[3] = {0.0, 0.0, 0.0};
    double dot(Gap const& o) const { return c[0] * o.c[0] + c[1] * o.c[1] + c[2] * o.c[2]; }
    double length() const { return std::sqrt(dot(*this)); }
    double size() const { return std::fmax(std::fabs(c[0]), std::fmax(std::fabs(c[1]), std::fabs(c[2]))); }
};

inline Gap gapOf(double x)
{
    Gap g;
    g.c[0] = x;
    return g;
}
template <class P>
Gap gapOf(P const& p)
{
    Gap g;
    for (size_t k = 0; k < sizeof(P) / sizeof(double) && k < 3; ++k)
        g.c[k] = p[k];
    return g;
}
inline Gap minus(Gap const& a, Gap const& b)
{
    Gap g;
    for (int k = 0; k < 3; ++k)
        g.c[k] = a.c[k] - b.c[k];
    return g;
}
inline Gap scaled(Gap const& a, double s)
{
    Gap g;
    for (int k = 0; k < 3; ++k)
        g.c[k] = a.c[k] * s;
    return g;
}

inline bool moderateValue(double x) { return std::fabs(x) < BOUND; }
template <class P>
bool moderatePoint(P const& p)
{
    const Gap g = gapOf(p);
    return moderateValue(g.c[0]) && moderateValue(g.c[1]) && moderateValue(g.c[2]);
}

inline bool moderateKnots(QEL_KnotVector const& knots)
{
    QEL_ListOfDouble v;
    if (!knots.getKnotValues(v) || v.size() < 2)
        return false;
    const double lo = v[0], hi = v[v.size() - 1], len = hi - lo;
    if (!(len > 0.0) || !moderateValue(lo) || !moderateValue(hi))
        return false;
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        const double span = v[i + 1] - v[i];
        if (span != 0.0 && !(span >= 1e-6 * len))
            return false;
    }
    return true;
}

inline bool moderateWeight(double w) { return w >= 1e-3 && w <= 1e3; }

template <class P, class Nurbs>
bool moderateNurbsCurve(Nurbs const& c)
{
    if (!moderateKnots(c.getKnotVector()))
        return false;
    for (size_t i = 0; i < c.getControlPointCount(); ++i) {
        P p;
        if (!c.getControlPoint(i, p) || !moderatePoint(p) || (c.isRational() && !moderateWeight(c.getControlWeight(i))))
            return false;
    }
    return true;
}

// Whether a curve is NURBS geometry within the rule above.
inline bool moderateGeometry(QEL_Curve3d_ptr const& c)
{
    auto const* n = c.IsValid() ? dynamic_cast<QEL_NurbsCurve3d const*>(c.operator->()) : nullptr;
    return n && c->isValid() && moderateNurbsCurve<QEL_3dPoint>(*n);
}
inline bool moderateGeometry(QEL_Curve2d_ptr const& c)
{
    auto const* n = c.IsValid() ? dynamic_cast<QEL_NurbsCurve2d const*>(c.operator->()) : nullptr;
    return n && c->isValid() && moderateNurbsCurve<QEL_2dPoint>(*n);
}
inline bool moderateGeometry(QEL_Curve1d_ptr const& c)
{
    auto const* n = c.IsValid() ? dynamic_cast<QEL_NurbsCurve1d const*>(c.operator->()) : nullptr;
    return n && c->isValid() && moderateNurbsCurve<double>(*n);
}
inline bool moderateGeometry(QEL_Surface3d_ptr const& s)
{
    auto const* n = s.IsValid() ? dynamic_cast<QEL_NurbsSurface3d const*>(s.operator->()) : nullptr;
    if (!n || !s->isValid() || !moderateKnots(n->getKnotVector(QEL_PARAM_U)) ||
        !moderateKnots(n->getKnotVector(QEL_PARAM_V)))
        return false;
    for (size_t i = 0; i < n->getControlPointCount(QEL_PARAM_U); ++i)
        for (size_t j = 0; j < n->getControlPointCount(QEL_PARAM_V); ++j) {
            QEL_3dPoint p;
            if (!n->getControlPoint(i, j, p) || !moderatePoint(p) ||
                (n->isRational() && !moderateWeight(n->getControlWeight(i, j))))
                return false;
        }
    return true;
}
template <class Ptr>
bool moderateGeometry(Ptr const&)
{
    return false;
}

// One parameter of a result: its value, the range it was searched in, and the gap's point and
// derivative along it from one side.
struct Parameter {
    double x;
    QEL_Interval range;
    // The geometry's size over its domain length along the parameter: where the derivative
    // vanishes (a pole, a turning point) the parameter is loose and the gradient is measured
    // against this speed.
    double speed;
    // Within this distance of a knot the geometry is evaluated on the knot (its snap tolerance
    // there, else 0): a foot inside that zone is exact to the zone's width, so the derivative of
    // half the squared distance is known to its own derivative times the width.
    double snap = 0.0;
};

// The snap zone at t of a NURBS parameter with these knots: its snap tolerance where t lies within
// twice that of a knot, else 0.
inline double knotSnap(QEL_KnotVector const& knots, double tol, double t)
{
    QEL_ListOfDouble v;
    if (!(tol > 0.0) || !knots.getKnotValues(v))
        return 0.0;
    for (size_t i = 0; i < v.size(); ++i)
        if (std::fabs(t - v[i]) <= 2.0 * tol)
            return tol;
    return 0.0;
}
template <class Nurbs, class CurvePtr>
double snapZoneOf(CurvePtr const& c, double t)
{
    auto const* n = c.IsValid() ? dynamic_cast<Nurbs const*>(c.operator->()) : nullptr;
    return n ? knotSnap(n->getKnotVector(), n->getParameterSnapTolerance(), t) : 0.0;
}
inline double snapZone(QEL_Curve3d_ptr const& c, double t) { return snapZoneOf<QEL_NurbsCurve3d>(c, t); }
inline double snapZone(QEL_Curve2d_ptr const& c, double t) { return snapZoneOf<QEL_NurbsCurve2d>(c, t); }
inline double snapZone(QEL_Curve1d_ptr const& c, double t) { return snapZoneOf<QEL_NurbsCurve1d>(c, t); }
inline double snapZone(QEL_Surface3d_ptr const& s, QEL_ParamDirection dir, double x)
{
    auto const* n = s.IsValid() ? dynamic_cast<QEL_NurbsSurface3d const*>(s.operator->()) : nullptr;
    return n ? knotSnap(n->getKnotVector(dir), n->getParameterSnapTolerance(dir), x) : 0.0;
}
template <class Ptr>
double snapZone(Ptr const&, double)
{
    return 0.0;
}

inline double extentOf(QEL_Curve1d_ptr const& c)
{
    QEL_Interval box;
    return c->getBoundingBox(box) && box.isValid() ? box.getLength() : 0.0;
}
template <class Ptr>
double extentOf(Ptr const& g)
{
    typename std::conditional<std::is_same<Ptr, QEL_Curve2d_ptr>::value, QEL_BoundingBox2d, QEL_BoundingBox3d>::type box;
    return g->getBoundingBox(box) ? box.getDiagonalLength() : 0.0;
}
template <class CurvePtr>
double speedOf(CurvePtr const& c)
{
    const double len = c->getDomain().getLength();
    return len > 0.0 ? extentOf(c) / len : 0.0;
}
inline double speedOf(QEL_Surface3d_ptr const& s, QEL_ParamDirection dir)
{
    const double len = s->getDomain(dir).getLength();
    return len > 0.0 ? extentOf(s) / len : 0.0;
}

// The gap (the vector between the two points whose distance is measured) and its derivative
// along parameter i, evaluated from the given side of that parameter.
struct GapSlope {
    // The gap, its derivative and its second derivative along the parameter.
    Gap gap, d, dd;
    bool ok = false;
    // The largest coordinate of the points the gap is taken between.
    double scale = 0.0;
};

// The knots, control points and weights of moderate geometry, for the report of a failed check.
inline void describeKnots(QEL_KnotVector const& k)
{
    QEL_ListOfDouble v;
    k.getKnotValues(v);
    std::fprintf(stderr, "  degree %zu knots", k.getDegree());
    for (size_t i = 0; i < v.size(); ++i)
        std::fprintf(stderr, " %.17g", v[i]);
    std::fprintf(stderr, "\n");
}
template <class P, class Nurbs>
void describeCurve(Nurbs const& c)
{
    describeKnots(c.getKnotVector());
    for (size_t i = 0; i < c.getControlPointCount(); ++i) {
        P p;
        c.getControlPoint(i, p);
        const Gap g = gapOf(p);
        std::fprintf(stderr, "  (%.17g, %.17g, %.17g) w %.17g\n", g.c[0], g.c[1], g.c[2],
                     c.isRational() ? c.getControlWeight(i) : 1.0);
    }
}
inline void describe(QEL_Curve3d_ptr const& c)
{
    describeCurve<QEL_3dPoint>(dynamic_cast<QEL_NurbsCurve3d const&>(*c));
}
inline void describe(QEL_Curve2d_ptr const& c)
{
    describeCurve<QEL_2dPoint>(dynamic_cast<QEL_NurbsCurve2d const&>(*c));
}
inline void describe(QEL_Curve1d_ptr const& c) { describeCurve<double>(dynamic_cast<QEL_NurbsCurve1d const&>(*c)); }
inline void describe(QEL_Surface3d_ptr const& s)
{
    auto const& n = dynamic_cast<QEL_NurbsSurface3d const&>(*s);
    describeKnots(n.getKnotVector(QEL_PARAM_U));
    describeKnots(n.getKnotVector(QEL_PARAM_V));
    for (size_t i = 0; i < n.getControlPointCount(QEL_PARAM_U); ++i)
        for (size_t j = 0; j < n.getControlPointCount(QEL_PARAM_V); ++j) {
            QEL_3dPoint p;
            n.getControlPoint(i, j, p);
            std::fprintf(stderr, "  [%zu][%zu] (%.17g, %.17g, %.17g) w %.17g\n", i, j, p[0], p[1], p[2],
                         n.isRational() ? n.getControlWeight(i, j) : 1.0);
        }
}
template <class P>
void describePoint(P const& p)
{
    const Gap g = gapOf(p);
    std::fprintf(stderr, "  point (%.17g, %.17g, %.17g)\n", g.c[0], g.c[1], g.c[2]);
}

// The gap from b to a.
inline void setGap(GapSlope& g, Gap const& a, Gap const& b)
{
    g.gap = minus(a, b);
    g.scale = std::fmax(a.size(), b.size());
}

// Checks the one-sided stationarity of a result with n parameters. slope(i, side) gives the gap
// and its derivative along parameter i; what names the result in a report.
// Whether the checks run: as QEL_FUZZ_STATIONARITY says (1 or 0) where it is in the environment,
// else by the target's default. A target whose searches still end on pairs that are not
// stationary now and then (see the report the checks print) defines
// QEL_FUZZ_STATIONARITY_ON_REQUEST before it includes this header, so that they run there on
// request alone and its fuzz runs in CI stay about its other faults.
inline bool enabled()
{
    static const bool on = [] {
        char const* v = std::getenv("QEL_FUZZ_STATIONARITY");
#ifdef QEL_FUZZ_STATIONARITY_ON_REQUEST
        return v && v[0] == '1';
#else
        return !(v && v[0] == '0');
#endif
    }();
    return on;
}

template <class Slope, class Describe>
void checkStationary(char const* what, Parameter const* params, int n, Slope const& slope, Describe const& describeAll)
{
    if (!enabled())
        return;
    GapSlope s[4][2];
    double size = 0.0;
    for (int i = 0; i < n; ++i)
        for (int side = 0; side < 2; ++side) {
            s[i][side] = slope(i, side == 0 ? QEL_LIMIT_FROM_BELOW : QEL_LIMIT_FROM_ABOVE);
            if (!s[i][side].ok)
                continue;
            // Where the gap or its derivative is not a moderate number the test means nothing.
            if (!(s[i][side].scale < BOUND) || !(s[i][side].d.size() < 1e12))
                return;
            size = std::fmax(size, s[i][side].scale + s[i][side].gap.length() +
                                       std::fabs(params[i].x) * s[i][side].d.length());
        }
    if (!(size >= TINY))
        return;
    for (int i = 0; i < n; ++i) {
        Parameter const& p = params[i];
        // Where the geometry jumps along the parameter (a break of full multiplicity) the two
        // sides are different points, and the foot is one of them.
        if (s[i][0].ok && s[i][1].ok && minus(s[i][0].gap, s[i][1].gap).length() > RELATIVE * (size + 1e-300))
            continue;
        for (int side = 0; side < 2; ++side) {
            GapSlope const& g = s[i][side];
            // A parameter within rounding of its range's end is on it.
            const double resolution = 4.0 * DBL_EPSILON * (std::fabs(p.x) + p.range.getLength());
            const bool inward = side == 0 ? p.x > p.range.getMin() + resolution : p.x < p.range.getMax() - resolution;
            // Where the geometry all but stops along the parameter (a turning point, a pole) the
            // parameter is loose: the foot is exact when its point is, which this test cannot see.
            if (!g.ok || !inward || g.d.length() < LOOSE * p.speed ||
                g.d.length() * p.range.getLength() <= 1e-12 * size)
                continue;
            // The derivative of half the squared distance along the parameter.
            const double f = g.gap.dot(g.d);
            const double tol = RELATIVE * std::fmax(g.d.length(), p.speed) * (size + 1e-300) +
                               (g.d.dot(g.d) + g.gap.length() * g.dd.length()) * p.snap;
            const bool descends = side == 0 ? f > tol : f < -tol;
            if (descends) {
                std::fprintf(stderr, "%s: parameter %d of %d at %.17g in [%.17g, %.17g] descends from %s: %.3g (tol %.3g)\n",
                             what, i, n, p.x, p.range.getMin(), p.range.getMax(), side == 0 ? "below" : "above", f,
                             tol);
                std::fprintf(stderr, "  gap (%.17g, %.17g, %.17g) derivative (%.17g, %.17g, %.17g)\n", g.gap.c[0],
                             g.gap.c[1], g.gap.c[2], g.d.c[0], g.d.c[1], g.d.c[2]);
                for (int k = 0; k < n; ++k)
                    std::fprintf(stderr, "  parameter %d at %.17g in [%.17g, %.17g]\n", k, params[k].x,
                                 params[k].range.getMin(), params[k].range.getMax());
                describeAll();
            }
            FUZZ_CHECK(!descends);
        }
    }
}

template <class P>
struct VectorOf {
    using type = P;
};
template <>
struct VectorOf<QEL_3dPoint> {
    using type = QEL_3dVector;
};
template <>
struct VectorOf<QEL_2dPoint> {
    using type = QEL_2dVector;
};

// The point of a curve at t and its first and second derivatives there from one side.
template <class CurvePtr, class P>
GapSlope curveSlope(CurvePtr const& curve, double t, QEL_LimitSide side, P& point)
{
    GapSlope g;
    typename VectorOf<P>::type d1, d2;
    g.ok = curve->evalDeriv2At(t, point, d1, d2, side);
    g.d = gapOf(d1);
    g.dd = gapOf(d2);
    return g;
}

// A foot at t on a curve closest to the point p, searched in range.
template <class CurvePtr, class P>
void checkPointCurveFoot(char const* what, P const& p, CurvePtr const& curve, double t, QEL_Interval const& range)
{
    if (!moderateGeometry(curve) || !moderatePoint(p) || !std::isfinite(t))
        return;
    const Parameter params[1] = {{t, range, speedOf(curve), snapZone(curve, t)}};
    checkStationary(what, params, 1, [&](int, QEL_LimitSide side) {
        P q;
        GapSlope g = curveSlope(curve, t, side, q);
        setGap(g, gapOf(q), gapOf(p));
        return g;
    },
    [&] {
        describePoint(p);
        describe(curve);
    });
}

// The part of a vector across the line's direction.
inline Gap across(Gap const& v, Gap const& dir)
{
    const double dd = dir.dot(dir);
    return dd > 0.0 ? minus(v, scaled(dir, v.dot(dir) / dd)) : v;
}

// A foot at t on a curve closest to a line.
inline void checkLineCurveFoot(char const* what, QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, double t,
                               QEL_Interval const& range)
{
    if (!moderateGeometry(curve) || !line.isValid() || !moderatePoint(line.getOrigin()) ||
        !moderatePoint(line.getDirection()) || !std::isfinite(t))
        return;
    const Gap dir = gapOf(line.getDirection());
    if (!(dir.length() > 1e-6))
        return;
    const Parameter params[1] = {{t, range, speedOf(curve), snapZone(curve, t)}};
    checkStationary(what, params, 1, [&](int, QEL_LimitSide side) {
        QEL_3dPoint q;
        GapSlope g = curveSlope(curve, t, side, q);
        setGap(g, gapOf(q), gapOf(line.getOrigin()));
        g.gap = across(g.gap, dir);
        g.d = across(g.d, dir);
        g.dd = across(g.dd, dir);
        return g;
    },
    [&] {
        describePoint(line.getOrigin());
        describePoint(line.getDirection());
        describe(curve);
    });
}

// The side of the parameter other than k (the one along k taken from side) at which the surface's
// point is nearer the point the search reported: where the surface jumps along that parameter its
// sides are different sheets, and the foot lies on one of them.
inline QEL_LimitSide reportedSheet(QEL_Surface3d_ptr const& s, double u, double v, int k, QEL_LimitSide side,
                                   QEL_3dPoint const& reported)
{
    QEL_LimitSide best = QEL_LIMIT_FROM_BELOW;
    double nearest = HUGE_VAL;
    for (QEL_LimitSide other : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
        QEL_3dPoint q;
        if ((k == 0 ? s->evalPointAt(u, v, q, side, other) : s->evalPointAt(u, v, q, other, side)) &&
            q.DistSqr(reported) < nearest) {
            nearest = q.DistSqr(reported);
            best = other;
        }
    }
    return best;
}

// The point and the first and second derivatives of a surface along direction k (0 for u, 1 for
// v) from the given side, on the sheet of the reported point.
inline GapSlope surfaceSlope(QEL_Surface3d_ptr const& s, double u, double v, int k, QEL_LimitSide side,
                             QEL_3dPoint const& reported)
{
    const QEL_LimitSide other = reportedSheet(s, u, v, k, side, reported);
    const QEL_LimitSide su = k == 0 ? side : other, sv = k == 1 ? side : other;
    QEL_3dPoint q;
    QEL_3dVector a, b, aa, ab, bb;
    GapSlope g;
    g.ok = s->evalDeriv2At(u, v, q, a, b, aa, ab, bb, su, sv);
    g.gap = gapOf(q);
    g.d = gapOf(k == 0 ? a : b);
    g.dd = gapOf(k == 0 ? aa : bb);
    return g;
}

// The point of a surface at uv on the sheet of the reported point, from either side along both
// parameters: where the surface jumps the sides are different points, and the search's is one.
inline GapSlope reportedPoint(QEL_Surface3d_ptr const& s, QEL_2dPoint const& uv, QEL_3dPoint const& reported)
{
    const GapSlope below = surfaceSlope(s, uv[0], uv[1], 0, QEL_LIMIT_FROM_BELOW, reported);
    const GapSlope above = surfaceSlope(s, uv[0], uv[1], 0, QEL_LIMIT_FROM_ABOVE, reported);
    const Gap q = gapOf(reported);
    if (!below.ok)
        return above;
    return above.ok && minus(above.gap, q).length() < minus(below.gap, q).length() ? above : below;
}

inline bool searchable(QEL_Interval const& r, double x)
{
    return r.isValid() && r.contains(x) && std::isfinite(x);
}

// A foot at uv on a surface closest to the point p, searched in the ranges U and V, with the foot
// point the search reported.
inline void checkPointSurfaceFoot(char const* what, QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface,
                                  QEL_2dPoint const& uv, QEL_Interval const& U, QEL_Interval const& V,
                                  QEL_3dPoint const& foot)
{
    if (!moderateGeometry(surface) || !moderatePoint(p) || !searchable(U, uv[0]) || !searchable(V, uv[1]))
        return;
    const Parameter params[2] = {{uv[0], U, speedOf(surface, QEL_PARAM_U), snapZone(surface, QEL_PARAM_U, uv[0])},
                                  {uv[1], V, speedOf(surface, QEL_PARAM_V), snapZone(surface, QEL_PARAM_V, uv[1])}};
    checkStationary(what, params, 2, [&](int i, QEL_LimitSide side) {
        GapSlope g = surfaceSlope(surface, uv[0], uv[1], i, side, foot);
        setGap(g, g.gap, gapOf(p));
        return g;
    },
    [&] {
        describePoint(p);
        describe(surface);
    });
}

// The point of a curve at t; where the curve jumps at t (its sides are different points), the
// side nearer the point the search reported, which is the foot.
template <class CurvePtr, class P>
auto reportedSide(CurvePtr const& curve, double t, P const& reported)
{
    const auto below = curve->getPointAt(t, QEL_LIMIT_FROM_BELOW);
    if constexpr (std::is_same<std::decay_t<decltype(below)>, P>::value) {
        const P above = curve->getPointAt(t, QEL_LIMIT_FROM_ABOVE);
        return above.DistSqr(reported) < below.DistSqr(reported) ? above : below;
    } else {
        return below;
    }
}

// A pair at t1 and t2 of two curves, searched in the ranges R1 and R2, with the points q1 and q2
// that the search reported.
template <class C1, class C2, class P>
void checkCurvePair(char const* what, C1 const& c1, C2 const& c2, double t1, double t2, QEL_Interval const& R1,
                    QEL_Interval const& R2, P const& q1, P const& q2)
{
    if (!moderateGeometry(c1) || !moderateGeometry(c2) || !searchable(R1, t1) || !searchable(R2, t2))
        return;
    const Parameter params[2] = {{t1, R1, speedOf(c1), snapZone(c1, t1)}, {t2, R2, speedOf(c2), snapZone(c2, t2)}};
    checkStationary(what, params, 2, [&](int i, QEL_LimitSide side) {
        auto p1 = reportedSide(c1, t1, q1);
        auto p2 = reportedSide(c2, t2, q2);
        GapSlope g = i == 0 ? curveSlope(c1, t1, side, p1) : curveSlope(c2, t2, side, p2);
        setGap(g, gapOf(p1), gapOf(p2));
        if (i == 1)
            g.d = scaled(g.d, -1.0);
        return g;
    },
    [&] {
        describe(c1);
        describe(c2);
    });
}

// A pair at t on a curve and uv on a surface, searched in the ranges T, U and V, with the points
// qc and qs that the search reported.
inline void checkCurveSurfacePair(char const* what, QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                  double t, QEL_2dPoint const& uv, QEL_Interval const& T, QEL_Interval const& U,
                                  QEL_Interval const& V, QEL_3dPoint const& qc, QEL_3dPoint const& qs)
{
    if (!moderateGeometry(curve) || !moderateGeometry(surface) || !searchable(T, t) || !searchable(U, uv[0]) ||
        !searchable(V, uv[1]))
        return;
    const Parameter params[3] = {{t, T, speedOf(curve), snapZone(curve, t)},
                                  {uv[0], U, speedOf(surface, QEL_PARAM_U), snapZone(surface, QEL_PARAM_U, uv[0])},
                                  {uv[1], V, speedOf(surface, QEL_PARAM_V), snapZone(surface, QEL_PARAM_V, uv[1])}};
    checkStationary(what, params, 3, [&](int i, QEL_LimitSide side) {
        QEL_3dPoint pc = reportedSide(curve, t, qc);
        GapSlope g;
        if (i == 0) {
            g = curveSlope(curve, t, side, pc);
            setGap(g, gapOf(pc), reportedPoint(surface, uv, qs).gap);
        } else {
            g = surfaceSlope(surface, uv[0], uv[1], i - 1, side, qs);
            setGap(g, gapOf(pc), g.gap);
            g.d = scaled(g.d, -1.0);
        }
        return g;
    },
    [&] {
        describe(curve);
        describe(surface);
    });
}

// A pair at uv1 and uv2 of two surfaces, searched in their ranges, with the points q1 and q2 that
// the search reported.
inline void checkSurfacePair(char const* what, QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2,
                             QEL_2dPoint const& uv1, QEL_2dPoint const& uv2, QEL_Interval const& U1,
                             QEL_Interval const& V1, QEL_Interval const& U2, QEL_Interval const& V2,
                             QEL_3dPoint const& q1, QEL_3dPoint const& q2)
{
    if (!moderateGeometry(s1) || !moderateGeometry(s2) || !searchable(U1, uv1[0]) || !searchable(V1, uv1[1]) ||
        !searchable(U2, uv2[0]) || !searchable(V2, uv2[1]))
        return;
    const Parameter params[4] = {{uv1[0], U1, speedOf(s1, QEL_PARAM_U), snapZone(s1, QEL_PARAM_U, uv1[0])},
                                  {uv1[1], V1, speedOf(s1, QEL_PARAM_V), snapZone(s1, QEL_PARAM_V, uv1[1])},
                                  {uv2[0], U2, speedOf(s2, QEL_PARAM_U), snapZone(s2, QEL_PARAM_U, uv2[0])},
                                  {uv2[1], V2, speedOf(s2, QEL_PARAM_V), snapZone(s2, QEL_PARAM_V, uv2[1])}};
    checkStationary(what, params, 4, [&](int i, QEL_LimitSide side) {
        const bool first = i < 2;
        const GapSlope other = first ? reportedPoint(s2, uv2, q2) : reportedPoint(s1, uv1, q1);
        GapSlope g = first ? surfaceSlope(s1, uv1[0], uv1[1], i, side, q1)
                           : surfaceSlope(s2, uv2[0], uv2[1], i - 2, side, q2);
        g.ok = g.ok && other.ok;
        if (first)
            setGap(g, g.gap, other.gap);
        else
            setGap(g, other.gap, g.gap);
        if (!first)
            g.d = scaled(g.d, -1.0);
        return g;
    },
    [&] {
        describe(s1);
        describe(s2);
    });
}

} // namespace fuzz_feet
