#pragma once

// Closed-form stand-ins for the searches surfaces over surfaces make, for bases whose feet and
// line hits are known: the plane z = 0 with u = x, v = y, and the cylinder (R cos u, R sin u, v)
// about the z axis. The point of a curve nearest to a line comes from dense sampling and a
// ternary refinement.
#include <cmath>

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/surfaces/detail/SurfaceOverServices.h"

namespace surface_over_test {

using Services = qel_detail::SurfaceOverServices;

enum class Kind { Plane, Cylinder };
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

inline bool inside(QEL_2dPoint const& uv, QEL_Interval const& ur, QEL_Interval const& vr)
{
    return ur.contains(uv.x, false) && vr.contains(uv.y, false);
}

// The cylinder's angle of p, unwrapped to lie within half a turn of ref.
inline double angleNear(QEL_3dPoint const& p, double ref)
{
    double u = std::atan2(p.y, p.x);
    if (std::isfinite(ref))
        u += 2 * M_PI * std::round((ref - u) / (2 * M_PI));
    return u;
}

inline QEL_3dPoint pointOf(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, bool extension)
{
    if (kind() == Kind::Plane && extension)
        return QEL_3dPoint(uv.x, uv.y, 0);
    if (kind() == Kind::Cylinder && extension)
        return QEL_3dPoint(radius() * std::cos(uv.x), radius() * std::sin(uv.x), uv.y);
    return surface->getPointAt(uv.x, uv.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
}

inline void surfaceFoot(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                        QEL_Interval& ur, QEL_Interval& vr, bool extension, QEL_3dPoint& foot, QEL_2dPoint& uv,
                        double* distance, QEL_CurveSide* sides)
{
    QEL_2dPoint q(p.x, p.y);
    if (kind() == Kind::Cylinder)
        q = QEL_2dPoint(angleNear(p, start != QEL_2dPoint::Unset ? start.x : ur.getMid()), p.z);
    QEL_CurveSide s[2] = {QEL_CURVE_NEITHER_END, QEL_CURVE_NEITHER_END};
    if (!extension) {
        QEL_Interval const* r[2] = {&ur, &vr};
        for (int d = 0; d < 2; ++d) {
            if (q[d] <= r[d]->getMin()) {
                q[d] = r[d]->getMin();
                s[d] = QEL_CURVE_START;
            } else if (q[d] >= r[d]->getMax()) {
                q[d] = r[d]->getMax();
                s[d] = QEL_CURVE_END;
            }
        }
    }
    uv = q;
    foot = pointOf(surface, q, extension);
    if (distance)
        *distance = p.Dist(foot);
    if (sides) {
        sides[0] = s[0];
        sides[1] = s[1];
    }
}

inline bool lineHit(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                    QEL_Interval& ur, QEL_Interval& vr, bool extension, QEL_3dPoint& hit, QEL_2dPoint& uv)
{
    const QEL_3dVector d = line.getDirection();
    const QEL_3dPoint o = line.getOrigin();
    hit = QEL_3dPoint::Unset;
    uv = QEL_2dPoint::Unset;
    if (kind() == Kind::Plane) {
        if (std::fabs(d.z) < 1e-300)
            return false;
        const double s = -o.z / d.z;
        uv = QEL_2dPoint(o.x + s * d.x, o.y + s * d.y);
    } else {
        // |o + s d| = R in x and y; the root whose angle lies nearest to the start, else the
        // nearer one.
        const double a = d.x * d.x + d.y * d.y, b = 2 * (o.x * d.x + o.y * d.y),
                     c = o.x * o.x + o.y * o.y - radius() * radius();
        const double disc = b * b - 4 * a * c;
        if (a < 1e-300 || disc < 0)
            return false;
        const double roots[2] = {(-b - std::sqrt(disc)) / (2 * a), (-b + std::sqrt(disc)) / (2 * a)};
        const double ref = start != QEL_2dPoint::Unset ? start.x : ur.getMid();
        double best = HUGE_VAL;
        for (double s : roots) {
            const QEL_3dPoint p = o + s * d;
            const QEL_2dPoint q(angleNear(p, ref), p.z);
            const double score = start != QEL_2dPoint::Unset ? std::fabs(q.x - ref) : std::fabs(s);
            if (score < best) {
                best = score;
                uv = q;
            }
        }
    }
    hit = pointOf(surface, uv, extension);
    return extension || inside(uv, ur, vr);
}

inline void lineCurveClosest(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, QEL_3dPoint& foot, double& t,
                             double& distance)
{
    const QEL_Interval r = curve->getDomain();
    auto dist = [&](double s) { return line.getDistanceTo(curve->getPointAt(s, QEL_LIMIT_FROM_BELOW)); };
    const int n = 100;
    double best = HUGE_VAL, at = r.getMin();
    for (int i = 0; i <= n; ++i) {
        const double s = r.getValueAtBarycentricCoordinate(static_cast<double>(i) / n);
        if (dist(s) < best) {
            best = dist(s);
            at = s;
        }
    }
    double lo = std::fmax(r.getMin(), at - r.getLength() / n), hi = std::fmin(r.getMax(), at + r.getLength() / n);
    for (int k = 0; k < 60; ++k) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (dist(a) < dist(b))
            hi = b;
        else
            lo = a;
    }
    t = 0.5 * (lo + hi);
    foot = curve->getPointAt(t, QEL_LIMIT_FROM_BELOW);
    distance = line.getDistanceTo(foot);
}

// The stand-ins in place for the life of the object; the feet without extension stay the
// distance utilities' own unless closedFormFeet.
struct Installed {
    explicit Installed(Kind k, bool closedFormFeet = false, double r = 1.0)
    {
        kind() = k;
        radius() = r;
        if (closedFormFeet)
            Services::surfaceFoot = &surfaceFoot;
        else
            Services::surfaceFoot = &extensionFoot;
        Services::lineHit = &lineHit;
        Services::lineCurveClosest = &lineCurveClosest;
    }
    ~Installed()
    {
        Services::surfaceFoot = &Services::defaultSurfaceFoot;
        Services::lineHit = &Services::defaultLineHit;
        Services::lineCurveClosest = &Services::defaultLineCurveClosest;
        kind() = Kind::Plane;
        radius() = 1.0;
    }
    Installed(Installed const&) = delete;
    Installed& operator=(Installed const&) = delete;

    // Closed forms on the extension only.
    static void extensionFoot(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                              QEL_Interval& ur, QEL_Interval& vr, bool extension, QEL_3dPoint& foot,
                              QEL_2dPoint& uv, double* distance, QEL_CurveSide* sides)
    {
        (extension ? &surfaceFoot : &Services::defaultSurfaceFoot)(p, surface, start, ur, vr, extension, foot, uv,
                                                                   distance, sides);
    }
};

} // namespace surface_over_test
