/*
 * Replaces the search entries of Services with small Newton solvers and counts how often they run.
 * An entry widens its ranges through useRanges, clamps the start into them and iterates: jetAt
 * supplies points and first derivatives, solve3 the step, converged the stop. The curve, circle
 * and line entries wrap their shape as a callable and share curveHit, while surfacesHit has a loop
 * of its own and surfacesMinDist only samples. The entry pointers and the counters are shared by
 * the whole program, so a test that calls install() must call uninstall() before code that expects
 * the defaults.
 */
#pragma once

// Newton stand-ins for the intersections and the surface minimum distance that surface
// intersection curves and offset surface curves call, until the intersection utilities land.
// They work on any smooth surfaces: the two-surface correction takes the least-norm Newton step
// of S0(u0, v0) - S1(u1, v1) = 0, the curve, circle and line forms solve their 3 x 3 systems, and
// each keeps its iterate inside the ranges. install() puts them in place, uninstall() puts the
// defaults back; calls() counts the entries' calls.
#include <cmath>
#include <cstddef>

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/Circle.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/detail/IntersectionCurveServices.h"

namespace intersection_test {

using Services = qel_detail::IntersectionCurveServices;

// The zero initialisers matter: install() resets the counters by assigning a fresh Calls(). circle
// counts the form that is given ranges, globalCircle the grid search without them.
struct Calls {
    std::size_t surfaces = 0, curve = 0, circle = 0, globalCircle = 0, line = 0, minDist = 0;
};
inline Calls& calls()
{
    // A static local of an inline function is one object across translation units, so fixtures and
    // tests see the same counts.
    static Calls c;
    return c;
}

struct Jet {
    QEL_3dPoint p;
    QEL_3dVector su, sv;
};

inline bool jetAt(QEL_Surface3d_ptr const& s, double u, double v, Jet& j)
{
    return s->evalDeriv1At(u, v, j.p, j.su, j.sv, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW) &&
           std::isfinite(j.p.x) && std::isfinite(j.su.x) && std::isfinite(j.sv.x);
}

// Solves the 3 x 3 system with columns a, b, c for rhs by Cramer's rule.
inline bool solve3(QEL_3dVector const& a, QEL_3dVector const& b, QEL_3dVector const& c, QEL_3dVector const& rhs,
                   double x[3])
{
    const double det = TripleProduct(a, b, c);
    // Written as a negated comparison so that a NaN determinant is rejected along with a vanishing
    // one.
    if (!(std::fabs(det) > 1e-300))
        return false;
    // Each unknown replaces its own column by rhs, so the order of the arguments must match the
    // order a, b, c of the determinant.
    x[0] = TripleProduct(rhs, b, c) / det;
    x[1] = TripleProduct(a, rhs, c) / det;
    x[2] = TripleProduct(a, b, rhs) / det;
    return std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]);
}

// Writes through to the caller's intervals. One start coordinate outside its range is enough to
// replace both: with u = [0, 1], v = [0, 1] and start (2, 0.5), v becomes the full domain too.
inline void useRanges(QEL_Surface3d_ptr const& s, QEL_2dPoint const& start, QEL_Interval& u, QEL_Interval& v)
{
    if (!u.contains(start.x) || !v.contains(start.y)) {
        u = s->getDomain(QEL_PARAM_U);
        v = s->getDomain(QEL_PARAM_V);
    }
}

// A NaN fails both comparisons and comes back unchanged.
inline double clampTo(double x, QEL_Interval const& r) { return x < r.getMin() ? r.getMin() : (x > r.getMax() ? r.getMax() : x); }

inline bool converged(QEL_3dVector const& f, QEL_3dPoint const& p)
{
    // The tolerance grows with the distance from the origin, because rounding in the points does:
    // 1e-11 at the origin, about 1e-8 at (1000, 0, 0).
    return f.Length() <= 1e-11 * (1.0 + std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z));
}

// Ranges may already be widened when this returns false. The point and the parameters stay
// untouched on the early failures, but are written once the loop is over, even if the final gap is
// too large.
inline bool surfacesHit(QEL_Surface3d_ptr const& a, QEL_Surface3d_ptr const& b, QEL_2dPoint const& startA,
                        QEL_2dPoint const& startB, QEL_Interval& uA, QEL_Interval& vA, QEL_Interval& uB,
                        QEL_Interval& vB, QEL_3dPoint& point, QEL_2dPoint* uvA, QEL_2dPoint* uvB)
{
    ++calls().surfaces;
    if (a.IsNull() || b.IsNull() || !a->isValid() || !b->isValid())
        return false;
    useRanges(a, startA, uA, vA);
    useRanges(b, startB, uB, vB);
    // The unknowns are ordered u0, v0, u1, v1; the updates below rely on it.
    double x[4] = {clampTo(startA.x, uA), clampTo(startA.y, vA), clampTo(startB.x, uB), clampTo(startB.y, vB)};
    bool ok = false;
    Jet ja, jb;
    for (int it = 0; it < 60; ++it) {
        if (!jetAt(a, x[0], x[1], ja) || !jetAt(b, x[2], x[3], jb))
            return false;
        const QEL_3dVector f = ja.p - jb.p;
        if (converged(f, ja.p)) {
            ok = true;
            break;
        }
        // The least-norm step: dx = -J^T (J J^T)^-1 f with J = [Su0, Sv0, -Su1, -Sv1].
        QEL_3dVector rows[3];
        // J J^T is symmetric, so its rows can be handed to solve3, which expects columns.
        for (int r = 0; r < 3; ++r)
            rows[r] = ja.su[r] * ja.su + ja.sv[r] * ja.sv + jb.su[r] * jb.su + jb.sv[r] * jb.sv;
        double y[3];
        // Where the tangent planes are parallel, the four columns of J span only a plane and the
        // determinant vanishes up to rounding, so there may be no step to take.
        if (!solve3(rows[0], rows[1], rows[2], f, y))
            return false;
        const QEL_3dVector yv(y[0], y[1], y[2]);
        // J holds -Su1 and -Sv1, hence the minus signs for the first surface and the plus signs
        // for the second.
        x[0] = clampTo(x[0] - ja.su * yv, uA);
        x[1] = clampTo(x[1] - ja.sv * yv, vA);
        x[2] = clampTo(x[2] + jb.su * yv, uB);
        x[3] = clampTo(x[3] + jb.sv * yv, vB);
    }
    // After 60 steps the last update has not been evaluated yet, so the jets are taken again at
    // the final parameters.
    if (!jetAt(a, x[0], x[1], ja) || !jetAt(b, x[2], x[3], jb))
        return false;
    point = QEL_3dPoint(0.5 * (ja.p.x + jb.p.x), 0.5 * (ja.p.y + jb.p.y), 0.5 * (ja.p.z + jb.p.z));
    if (uvA)
        *uvA = QEL_2dPoint(x[0], x[1]);
    if (uvB)
        *uvB = QEL_2dPoint(x[2], x[3]);
    // An iteration that ran out of steps still counts as a hit if the surfaces are within 1e-9
    // there.
    return ok || ja.p.Dist(jb.p) <= 1e-9;
}

// Newton on C(s) = S(u, v) for a curve given by its point and derivative at s.
template <class Curve>
bool curveHit(Curve const& curve, QEL_Surface3d_ptr const& surface, double& s, QEL_Interval const& sRange,
              QEL_2dPoint& uv, QEL_Interval const& uRange, QEL_Interval const& vRange, QEL_3dPoint& point)
{
    // s and uv carry the start in and the last iterate out, on failure too. The callable fills the
    // point and derivative at s and returns false where it has none.
    Jet j;
    QEL_3dPoint c;
    QEL_3dVector d;
    for (int it = 0; it < 60; ++it) {
        if (!jetAt(surface, uv.x, uv.y, j) || !curve(s, c, d))
            return false;
        const QEL_3dVector f = c - j.p;
        if (converged(f, j.p)) {
            point = j.p;
            return true;
        }
        double x[3];
        // Linearising C + d x0 = S + su x1 + sv x2 gives d x0 - su x1 - sv x2 = -f, hence the
        // negated columns. A curve tangent to the surface makes the system singular.
        if (!solve3(d, -j.su, -j.sv, -f, x))
            return false;
        // An invalid sRange leaves s unbounded, which is how the circle and line entries call
        // this.
        s = sRange.isValid() ? clampTo(s + x[0], sRange) : s + x[0];
        uv = QEL_2dPoint(clampTo(uv.x + x[1], uRange), clampTo(uv.y + x[2], vRange));
    }
    if (!jetAt(surface, uv.x, uv.y, j) || !curve(s, c, d))
        return false;
    point = j.p;
    return c.Dist(j.p) <= 1e-9;
}

inline bool curveSurfaceHit(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, double startT,
                            QEL_2dPoint const& startUv, QEL_Interval& tRange, QEL_Interval& uRange,
                            QEL_Interval& vRange, QEL_3dPoint& point, double* t, QEL_2dPoint* uv)
{
    ++calls().curve;
    if (curve.IsNull() || surface.IsNull() || !curve->isValid() || !surface->isValid())
        return false;
    if (!tRange.contains(startT))
        tRange = curve->getDomain();
    useRanges(surface, startUv, uRange, vRange);
    double s = clampTo(startT, tRange);
    QEL_2dPoint q(clampTo(startUv.x, uRange), clampTo(startUv.y, vRange));
    auto eval = [&curve](double x, QEL_3dPoint& c, QEL_3dVector& d) {
        return curve->evalDeriv1At(x, c, d, QEL_LIMIT_FROM_BELOW) && std::isfinite(c.x) && std::isfinite(d.x);
    };
    const bool ok = curveHit(eval, surface, s, tRange, q, uRange, vRange, point);
    // The parameters are handed out whatever the result, so a caller must look at the return value
    // first.
    if (t)
        *t = s;
    if (uv)
        *uv = q;
    return ok;
}

inline auto circleOf(QEL_Circle3d const& circle)
{
    // The circle is captured by value, so the callable does not depend on the lifetime of the
    // argument. Its parameter is the angle in radians, matching angleOn.
    return [circle](double x, QEL_3dPoint& c, QEL_3dVector& d) {
        const QEL_Plane& p = circle.getPlane();
        c = circle.getPointAt(x);
        d = circle.getRadius() * (-std::sin(x) * p.getXAxis() + std::cos(x) * p.getYAxis());
        return true;
    };
}

inline double angleOn(QEL_Circle3d const& circle, QEL_3dPoint const& q)
{
    const QEL_Plane& p = circle.getPlane();
    const QEL_3dVector w = q - circle.getCenter();
    // The part of w along the plane normal drops out of both products, so q need not lie on the
    // circle. A point at centre + 2 Y gives pi / 2.
    return std::atan2(w * p.getYAxis(), w * p.getXAxis());
}

// Both ranges must be given for the local form; if either is null the grid search runs. A null or
// invalid surface returns before a counter is touched.
inline bool circleSurfaceHit(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                             QEL_Interval* uRange, QEL_Interval* vRange, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    if (surface.IsNull() || !surface->isValid())
        return false;
    const auto eval = circleOf(circle);
    if (uRange && vRange) {
        ++calls().circle;
        useRanges(surface, start, *uRange, *vRange);
        QEL_2dPoint q(clampTo(start.x, *uRange), clampTo(start.y, *vRange));
        // Newton starts at the circle's angle towards the surface point of the start, so both
        // sides begin near each other.
        double s = angleOn(circle, surface->getPointAt(q.x, q.y));
        const bool ok = curveHit(eval, surface, s, QEL_Interval(), q, *uRange, *vRange, point);
        if (uv)
            *uv = q;
        return ok;
    }
    // Global: starts over a grid of the domain; the first hit wins.
    ++calls().globalCircle;
    const QEL_Interval du = surface->getDomain(QEL_PARAM_U), dv = surface->getDomain(QEL_PARAM_V);
    // Nine fractions 0, 1/8, ..., 1 in each direction make up to 81 starts, u in the outer loop.
    // That order decides which of several intersections is returned.
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            QEL_2dPoint q(du.getValueAtBarycentricCoordinate(i / 8.0), dv.getValueAtBarycentricCoordinate(j / 8.0));
            double s = angleOn(circle, surface->getPointAt(q.x, q.y));
            if (curveHit(eval, surface, s, QEL_Interval(), q, du, dv, point)) {
                if (uv)
                    *uv = q;
                return true;
            }
        }
    return false;
}

inline bool lineSurfaceHit(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                           QEL_Interval& uRange, QEL_Interval& vRange, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    ++calls().line;
    if (surface.IsNull() || !surface->isValid() || !line.isValid())
        return false;
    useRanges(surface, start, uRange, vRange);
    QEL_2dPoint q(clampTo(start.x, uRange), clampTo(start.y, vRange));
    // The projection of the starting surface point onto the line, which is the line parameter of
    // its foot for a unit direction.
    double s = (surface->getPointAt(q.x, q.y) - line.getOrigin()) * line.getDirection();
    auto eval = [&line](double x, QEL_3dPoint& c, QEL_3dVector& d) {
        c = line.getPointAt(x);
        d = line.getDirection();
        return true;
    };
    const bool ok = curveHit(eval, surface, s, QEL_Interval(), q, uRange, vRange, point);
    if (uv)
        *uv = q;
    return ok;
}

// The nearest pair of two 13 x 13 samplings.
inline double surfacesMinDist(QEL_Surface3d_ptr const& a, QEL_Surface3d_ptr const& b, QEL_3dPoint* pointA,
                              QEL_3dPoint* pointB, QEL_2dPoint* uvA, QEL_2dPoint* uvB)
{
    ++calls().minDist;
    if (a.IsNull() || b.IsNull() || !a->isValid() || !b->isValid())
        return QEL_UNSET;
    constexpr int n = 12;
    auto sample = [](QEL_Surface3d_ptr const& s, int k, QEL_2dPoint& uv) {
        const QEL_Interval du = s->getDomain(QEL_PARAM_U), dv = s->getDomain(QEL_PARAM_V);
        // k runs row by row through the 13 x 13 grid: k = 27 gives 27 / 13 = 2 and 27 % 13 = 1, so
        // u at 2/12 and v at 1/12 of the domain.
        uv = QEL_2dPoint(du.getValueAtBarycentricCoordinate((k / (n + 1)) / double(n)),
                         dv.getValueAtBarycentricCoordinate((k % (n + 1)) / double(n)));
        return s->getPointAt(uv.x, uv.y);
    };
    double best = QEL_UNSET;
    for (int i = 0; i < (n + 1) * (n + 1); ++i) {
        QEL_2dPoint ua;
        const QEL_3dPoint pa = sample(a, i, ua);
        for (int j = 0; j < (n + 1) * (n + 1); ++j) {
            QEL_2dPoint ub;
            const QEL_3dPoint pb = sample(b, j, ub);
            const double d = pa.Dist(pb);
            // QEL_UNSET marks that no pair has been taken yet. The strict comparison keeps the
            // first of equally near pairs, and the sampled result can only be at or above the true
            // minimum.
            if (best == QEL_UNSET || d < best) {
                best = d;
                if (pointA)
                    *pointA = pa;
                if (pointB)
                    *pointB = pb;
                if (uvA)
                    *uvA = ua;
                if (uvB)
                    *uvB = ub;
            }
        }
    }
    return best;
}

// Whether the entries in place already correct two crossing planes (the searches have landed):
// then fuzzing and benchmarks use them instead of the stand-ins. Asked once.
inline bool searchesInPlace()
{
    static const bool inPlace = [] {
        QEL_Surface3d_ptr a, b;
        a.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-1, -1, 0), QEL_3dPoint(1, -1, 0), QEL_3dPoint(1, 1, 0),
                                        QEL_3dPoint(-1, 1, 0), QEL_Interval(-1, 1), QEL_Interval(-1, 1)));
        b.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, -1, -1), QEL_3dPoint(0, 1, -1), QEL_3dPoint(0, 1, 1),
                                        QEL_3dPoint(0, -1, 1), QEL_Interval(-1, 1), QEL_Interval(-1, 1)));
        QEL_Interval r[4] = {QEL_Interval(-1, 1), QEL_Interval(-1, 1), QEL_Interval(-1, 1), QEL_Interval(-1, 1)};
        QEL_3dPoint p;
        // The planes z = 0 and x = 0 cross along the y axis. The starts are (0.1, 0.2, 0) and (0,
        // 0.2, 0.1), close to the crossing but not on it, so a correction is really needed.
        return Services::surfacesHit(a, b, QEL_2dPoint(0.1, 0.2), QEL_2dPoint(0.2, 0.1), r[0], r[1], r[2], r[3], p,
                                     nullptr, nullptr);
    }();
    return inPlace;
}

inline void install()
{
    calls() = Calls();
    Services::surfacesHit = &surfacesHit;
    Services::curveSurfaceHit = &curveSurfaceHit;
    Services::circleSurfaceHit = &circleSurfaceHit;
    Services::lineSurfaceHit = &lineSurfaceHit;
    Services::surfacesMinDist = &surfacesMinDist;
}

inline void uninstall()
{
    // The counters are left as they are and can still be read after this.
    Services::surfacesHit = &Services::defaultSurfacesHit;
    Services::curveSurfaceHit = &Services::defaultCurveSurfaceHit;
    Services::circleSurfaceHit = &Services::defaultCircleSurfaceHit;
    Services::lineSurfaceHit = &Services::defaultLineSurfaceHit;
    Services::surfacesMinDist = &Services::defaultSurfacesMinDist;
}

} // namespace intersection_test
