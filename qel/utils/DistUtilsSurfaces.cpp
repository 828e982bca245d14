#include "qel/utils/DistUtils.h"

#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/FootSearch.h"
#include "qel/utils/detail/GlobalFoot.h"
#include "qel/utils/detail/NetFoot.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

using qel_detail::DistUtilsAccess;
using namespace qel_detail::dist;

struct SurfaceFoot {
    QEL_3dPoint point = QEL_3dPoint::Unset;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    double dist = QEL_UNSET;
    QEL_CurveSide side[2] = {QEL_CURVE_BOTH_ENDS, QEL_CURVE_BOTH_ENDS};
    bool found = false;
    // Off the point on a pole of the surface: a wider range may hold a nearer meridian.
    bool pole = false;
    // The search met its convergence test without halving a step.
    bool settled = false;
};

void write(SurfaceFoot const& f, QEL_3dPoint& foot, QEL_2dPoint* uv, double* dist, QEL_CurveSide* const sides)
{
    foot = f.point;
    if (uv)
        *uv = f.uv;
    if (dist)
        *dist = f.dist;
    if (sides) {
        sides[0] = f.side[0];
        sides[1] = f.side[1];
    }
}

// A NURBS surface that has its Bezier form (made only for a valid surface and dropped by every
// edit) needs no new scan of its net.
bool usable(QEL_Surface3d_ptr const& surface)
{
    if (surface.IsNull())
        return false;
    const QEL_NurbsSurface3d_ptr nurbs(surface);
    return (nurbs.IsValid() && nurbs->base().getBezierPatches()) || surface->isValid();
}

Stationarity<2> surfaceStationarity(QEL_3dPoint const& P, QEL_3dPoint const& S, QEL_3dVector const& Su,
                                    QEL_3dVector const& Sv, QEL_3dVector const& Suu, QEL_3dVector const& Suv,
                                    QEL_3dVector const& Svv)
{
    const QEL_3dVector d = P - S;
    Stationarity<2> s;
    s.r[0] = d * Su;
    s.r[1] = d * Sv;
    s.G[0][0] = Su * Su;
    s.G[0][1] = s.G[1][0] = Su * Sv;
    s.G[1][1] = Sv * Sv;
    s.H[0][0] = s.G[0][0] - d * Suu;
    s.H[0][1] = s.H[1][0] = s.G[0][1] - d * Suv;
    s.H[1][1] = s.G[1][1] - d * Svv;
    s.scale[0] = Su.Length();
    s.scale[1] = Sv.Length();
    s.dist = d.Length();
    s.size = magnitude(S) + s.dist;
    return s;
}

// The open parameter interval of a knot span of a NURBS surface's direction, shrunk by the
// evaluator's snap tolerance (within it of a knot, a parameter is moved onto the knot).
struct SnapFreeSpan {
    double lo = 0.0, hi = 0.0;
    bool holds(double t) const { return lo < t && t < hi; }
};

// The snap-free span of direction dir that holds t, shrunk by widths snap tolerances; empty where
// there is none.
SnapFreeSpan snapFreeSpan(QEL_NurbsSurfaceBase const& base, int dir, double t, double widths = 1.0)
{
    const QEL_ParamDirection d = dir == 0 ? QEL_PARAM_U : QEL_PARAM_V;
    QEL_KnotVector const& knots = base.getKnotVector(d);
    double const* K = knots.getKnot(0);
    const size_t p = knots.getDegree(), n = knots.getControlPointCount();
    const double tol = widths * base.getParameterSnapTolerance(d);
    SnapFreeSpan span;
    if (!K || p < 1 || n <= p || knots.getKnotCount() < n || !(tol >= 0.0))
        return span;
    // The knots of the domain; a count without branches for the common short vectors.
    double const* first = K + (p - 1);
    double const* last = K + n;
    double const* above = nullptr;
    if (last - first <= 32) {
        size_t below = 0;
        for (double const* k = first; k < last; ++k)
            below += *k <= t ? 1 : 0;
        above = first + below;
    } else {
        above = std::upper_bound(first, last, t);
    }
    if (above != first && above != last) {
        span.lo = above[-1] + tol;
        span.hi = *above - tol;
    }
    return span;
}

// DistUtilsAccess::snapToEnds, which is not needed where t lies clearly away from both ends
// (more than a few rounding steps of the ends' magnitudes and of the domain's length).
void snapNearEnds(double& t, QEL_Interval const& domain)
{
    const double a = domain[0], b = domain[1];
    const double reach = 8.0 * DBL_EPSILON * (std::fabs(a) + std::fabs(b) + std::fabs(b - a)) + 8.0 * DBL_TRUE_MIN;
    if (std::fabs(t - a) > reach && std::fabs(t - b) > reach && std::fabs(a) < DBL_MAX && std::fabs(b) < DBL_MAX)
        return;
    DistUtilsAccess::snapToEnds(t, domain);
}

// The NURBS form of a surface, or null.
QEL_NurbsSurfaceBase const* nurbsBase(QEL_Surface3d const& surface)
{
    return surface.IsAKindOf(QEL_NurbsSurface3d::ClassName()) ? &static_cast<QEL_NurbsSurface3d const&>(surface).base()
                                                               : nullptr;
}

// Whether t and next lie in one knot span of a NURBS surface's direction dir with no knot within
// the evaluator's snap tolerance of either: the surface is one polynomial piece between them.
bool inOneSpan(QEL_NurbsSurfaceBase const* base, int dir, double t, double next)
{
    if (!base)
        return false;
    const SnapFreeSpan span = snapFreeSpan(*base, dir, next);
    return span.holds(next) && span.holds(t);
}

// The surface's second derivatives at one point, for its expansion around it.
struct SecondDerivatives {
    QEL_3dVector const& uu;
    QEL_3dVector const& uv;
    QEL_3dVector const& vv;
};

// The point at parameters moved by (du, dv) from the expansion of second order around S.
QEL_3dPoint expandedPoint(QEL_3dPoint const& S, QEL_3dVector const& Su, QEL_3dVector const& Sv,
                          SecondDerivatives const& d2, double du, double dv)
{
    return S + Su * du + Sv * dv + (d2.uu * (du * du) + d2.uv * (2.0 * du * dv) + d2.vv * (dv * dv)) * 0.5;
}

// The last Newton step of a foot search, from the parameters at (with the point S and its
// derivatives there), which keeps the point alone. The step is below a ten-millionth of the
// scene, so inside one polynomial piece of a NURBS surface the expansion of second order gives its
// point to rounding; elsewhere it is evaluated, and a point farther from P, or one farther from
// S than a last step moves, is refused: across a knot where the surface all but stops on one side
// a long step looks short, and may land on another piece far from any foot. Parameters found
// clear of the knots' snap zones so are kept in clear.
auto surfacePointStep(QEL_3dPoint const& P, QEL_Surface3d const& surface, QEL_NurbsSurfaceBase const* nurbs,
                      QEL_Interval const& U, QEL_Interval const& V, double const (&at)[2], QEL_3dPoint& S,
                      QEL_3dVector const& Su, QEL_3dVector const& Sv, SecondDerivatives const& d2, double (&clear)[2])
{
    return [&P, &surface, nurbs, &U, &V, &at, &S, &Su, &Sv, d2, &clear](double const (&next)[2]) {
        if (inOneSpan(nurbs, 0, at[0], next[0]) && inOneSpan(nurbs, 1, at[1], next[1])) {
            const QEL_3dPoint q = expandedPoint(S, Su, Sv, d2, next[0] - at[0], next[1] - at[1]);
            if (!isFinitePoint(q))
                return false;
            S = q;
            clear[0] = next[0];
            clear[1] = next[1];
            return true;
        }
        QEL_3dPoint q;
        if (!surface.evalPointAt(next[0], next[1], q, DistUtilsAccess::limitSide(next[0], U),
                                 DistUtilsAccess::limitSide(next[1], V)) ||
            !isFinitePoint(q))
            return false;
        const double before = P.Dist(S), size = magnitude(S) + before;
        if (P.Dist(q) > before + ROUNDING * size || q.Dist(S) > 2.0 * LAST_STEP * size)
            return false;
        S = q;
        return true;
    };
}

// What a chord step near the foot gave: nothing, the foot, or parameters to go on from.
enum class Chord { NONE, FOOT, STEP };

// Near the foot, where the Newton step from x (with the data s there) is short, the step is
// taken with the first derivatives alone, and the Newton step from there with the Hessian of x (a
// chord step) is the last, its point from the expansion around the step's (with the second
// derivatives d2 of x). The chord step's error is about its length times the Hessian's relative
// change over the first step, which its own length against the first step's square measures:
// about twice its square over the first step's length. Only inside one knot span of a NURBS
// surface away from its knots: there the surface is one polynomial piece, and the evaluator moves
// no parameter onto a knot. FOOT: x, S, Su and Sv are those of the foot. STEP: the chord step is
// too long to be the last, and the search goes on from its end, next. NONE leaves all as it was.
Chord chordFinish(QEL_3dPoint const& P, QEL_Surface3d const& surface, QEL_NurbsSurfaceBase const& base,
                  QEL_Interval const& U, QEL_Interval const& V, Stationarity<2> const& s, SecondDerivatives const& d2,
                  double (&x)[2], QEL_3dPoint& S, QEL_3dVector& Su, QEL_3dVector& Sv, double (&next)[2])
{
    // A first step of up to this share of the scene leaves a chord step of about its square.
    constexpr double CHORD_STEP = 1e-5;
    // The chord step is the last only when it is at most this share of the step before, and its
    // error at most this share of the scene: a tenth of the Newton step that the polish no longer
    // takes.
    constexpr double CHORD_RATIO = 1e-3;
    constexpr double CHORD_ERROR = 0.1 * ROUNDING;
    const double A = s.H[0][0], B = s.H[0][1], C = s.H[1][1], H = A * C - B * B;
    // A Hessian near singular changes much against its smallest eigenvalue.
    if (!(A > 0.0 && H > EPS && H > 1e-6 * (A + C) * (A + C)))
        return Chord::NONE;
    const double inverse = 1.0 / H;
    const double dx[2] = {(C * s.r[0] - B * s.r[1]) * inverse, (A * s.r[1] - B * s.r[0]) * inverse};
    const double scale[2] = {stepScale(s, 0), stepScale(s, 1)};
    const double moved = std::fabs(dx[0]) * scale[0] + std::fabs(dx[1]) * scale[1];
    if (!(moved < CHORD_STEP * s.size))
        return Chord::NONE;
    const double mid[2] = {x[0] + dx[0], x[1] + dx[1]};
    if (!U.contains(mid[0]) || !V.contains(mid[1]))
        return Chord::NONE;
    const SnapFreeSpan span[2] = {snapFreeSpan(base, 0, mid[0]), snapFreeSpan(base, 1, mid[1])};
    for (int i = 0; i < 2; ++i)
        if (!span[i].holds(mid[i]) || !span[i].holds(x[i]))
            return Chord::NONE;
    QEL_3dPoint q;
    QEL_3dVector qu, qv;
    const double margin = s.dist + ROUNDING * s.size;
    if (!surface.evalDeriv1At(mid[0], mid[1], q, qu, qv, DistUtilsAccess::limitSide(mid[0], U),
                              DistUtilsAccess::limitSide(mid[1], V)) ||
        !isFinitePoint(q) || P.DistSqr(q) > margin * margin)
        return Chord::NONE;
    const QEL_3dVector d = P - q;
    const double r0 = d * qu, r1 = d * qv;
    const double step[2] = {(C * r0 - B * r1) * inverse, (A * r1 - B * r0) * inverse};
    const double last[2] = {mid[0] + step[0], mid[1] + step[1]};
    const double chord = std::fabs(step[0]) * scale[0] + std::fabs(step[1]) * scale[1];
    // Longer than the step before, it is no better than the search's own step.
    if (!(chord < moved) || !U.contains(last[0]) || !V.contains(last[1]))
        return Chord::NONE;
    if (!(chord <= CHORD_RATIO * moved && 2.0 * chord * chord <= CHORD_ERROR * moved * s.size) ||
        !span[0].holds(last[0]) || !span[1].holds(last[1])) {
        next[0] = last[0];
        next[1] = last[1];
        return Chord::STEP;
    }
    // A step below rounding is not taken, as in the polish.
    const bool take = chord > ROUNDING * s.size;
    for (int i = 0; i < 2; ++i)
        x[i] = take ? last[i] : mid[i];
    S = take ? expandedPoint(q, qu, qv, d2, step[0], step[1]) : q;
    Su = qu;
    Sv = qv;
    return Chord::FOOT;
}

// Full Newton steps on the stationarity of the distance, along a border where a parameter is
// held on an end of its range, while they shrink it.
template <class Eval>
void polishSurfaceFoot(QEL_Surface3d const& surface, QEL_NurbsSurfaceBase const* nurbs, QEL_3dPoint const& P,
                       QEL_Interval const& U, QEL_Interval const& V, double& u, double& v,
                       QEL_3dPoint& S, QEL_3dVector& Su, QEL_3dVector& Sv, QEL_3dVector& Suu, QEL_3dVector& Suv,
                       QEL_3dVector& Svv, Eval const& eval, double previous = 0.0)
{
    double x[2] = {u, v}, clear[2];
    const QEL_Interval ranges[2] = {U, V};
    QEL_3dPoint tS;
    QEL_3dVector tSu, tSv, tSuu, tSuv, tSvv;
    polishStationary<2>(
        x, ranges, surfaceStationarity(P, S, Su, Sv, Suu, Suv, Svv),
        [&](double const (&next)[2], Stationarity<2>& s) {
            if (!eval(next[0], next[1], tS, tSu, tSv, tSuu, tSuv, tSvv))
                return false;
            s = surfaceStationarity(P, tS, tSu, tSv, tSuu, tSuv, tSvv);
            return true;
        },
        [&]() {
            S = tS;
            Su = tSu;
            Sv = tSv;
            Suu = tSuu;
            Suv = tSuv;
            Svv = tSvv;
        },
        surfacePointStep(P, surface, nurbs, U, V, x, S, Su, Sv, {Suu, Suv, Svv}, clear), previous);
    u = x[0];
    v = x[1];
}

// The direction whose derivative vanishes (0 for u, 1 for v), 2 where both do to rounding (each
// moves the point by at most rounding over the length of its range), or -1.
int poleDirection(QEL_3dVector const& Su, QEL_3dVector const& Sv, QEL_Interval const& U, QEL_Interval const& V,
                  double rounding)
{
    const double lu = Su.Length(), lv = Sv.Length();
    if (lu * U.getLength() <= rounding && lv * V.getLength() <= rounding)
        return 2;
    return lu <= 1e-12 * lv ? 0 : (lv <= 1e-12 * lu ? 1 : -1);
}

// At a pole (the derivative along one direction vanishes) the derivative along the other turns
// with the first parameter, and no step of either parameter alone leaves the pole towards a
// foot off the meridian it is on. The meridian of steepest descent is picked from samples of the
// degenerate direction's range, among those through the foot's own point (where the derivative
// vanishes at a point alone, another meridian is a jump away); false when none descends. pole is
// the direction whose derivative vanishes (poleDirection of Su and Sv); where both do (a corner of
// a pole row and a line through the pole's point, where the search may end with the derivatives of
// that corner), the meridians of either direction are sampled.
template <class Eval>
bool poleMeridian(QEL_3dPoint const& P, QEL_Interval const& U, QEL_Interval const& V, double u, double v,
                  QEL_3dPoint const& S, QEL_3dVector const& Su, QEL_3dVector const& Sv, int pole, Eval const& eval,
                  QEL_2dPoint& meridian)
{
    const QEL_3dVector d0 = P - S;
    if (pole < 0 || !(d0 * d0 > EPS))
        return false;
    const double lu = Su.Length(), lv = Sv.Length();
    // The descent rate of half the squared distance when the other parameter leaves the pole.
    constexpr int SAMPLES = 16;
    const double size = magnitude(S) + d0.Length();
    double bestRate = -1e-12 * d0.Length() * (lu + lv);
    bool found = false;
    for (int k = pole == 2 ? 0 : pole; k <= (pole == 2 ? 1 : pole); ++k) {
        QEL_Interval const& Rk = k == 0 ? U : V;
        QEL_Interval const& Ro = k == 0 ? V : U;
        const double o = k == 0 ? v : u;
        if (!Rk.isValid() || !(Rk.getLength() > 0.0))
            continue;
        for (int i = 0; i <= SAMPLES; ++i) {
            const double x = Rk.getValueAtBarycentricCoordinate(static_cast<double>(i) / SAMPLES);
            QEL_3dPoint q;
            QEL_3dVector a, b, aa, ab, bb;
            if (!(k == 0 ? eval(x, v, q, a, b, aa, ab, bb) : eval(u, x, q, a, b, aa, ab, bb)) ||
                q.Dist(S) > ROUNDING * size)
                continue;
            const double slope = (P - q) * (k == 0 ? b : a);
            const double rate = o < Ro.getMax() ? -slope : HUGE_VAL;
            const double down = o > Ro.getMin() ? slope : HUGE_VAL;
            const double r = rate < down ? rate : down;
            if (r < bestRate) {
                bestRate = r;
                meridian = k == 0 ? QEL_2dPoint(x, v) : QEL_2dPoint(u, x);
                found = true;
            }
        }
    }
    return found;
}

// Whether the distance falls from (u, v) into the ranges along a parameter evaluated from below,
// with the derivative from above: the search stood still on a kink where the side below is flat.
// Only the parameters asked for (by default both) are tried.
bool descendsPastKink(QEL_3dPoint const& P, QEL_Surface3d const& surface, QEL_Interval const& U,
                      QEL_Interval const& V, double u, double v, QEL_3dPoint const& S, bool tryU = true,
                      bool tryV = true)
{
    const double size = magnitude(S) + P.Dist(S);
    for (int dir = 0; dir < 2; ++dir) {
        QEL_Interval const& R = dir == 0 ? U : V;
        const double x = dir == 0 ? u : v;
        if (!(dir == 0 ? tryU : tryV) || !(x > R.getMin() && x < R.getMax()))
            continue;
        QEL_3dPoint q;
        QEL_3dVector su, sv;
        const QEL_LimitSide other = DistUtilsAccess::limitSide(dir == 0 ? v : u, dir == 0 ? V : U);
        if (surface.evalDeriv1At(u, v, q, su, sv, dir == 0 ? QEL_LIMIT_FROM_ABOVE : other,
                                 dir == 0 ? other : QEL_LIMIT_FROM_ABOVE) &&
            (P - q) * (dir == 0 ? su : sv) > ROUNDING * size * (dir == 0 ? su : sv).Length())
            return true;
    }
    return false;
}

// Whether the distance falls from the foot f, on an end of its range along dir, into that range
// (the derivative along dir taken from inside it).
bool fallsIntoRange(QEL_3dPoint const& P, QEL_Surface3d const& surface, QEL_Interval const& U, QEL_Interval const& V,
                    SurfaceFoot const& f, int dir)
{
    QEL_Interval const& R = dir == 0 ? U : V;
    const double x = f.uv[dir];
    if (!(x == R.getMin() || x == R.getMax()) || !(R.getLength() > 0.0))
        return false;
    QEL_3dPoint q;
    QEL_3dVector su, sv;
    if (!surface.evalDeriv1At(f.uv[0], f.uv[1], q, su, sv, DistUtilsAccess::limitSide(f.uv[0], U),
                              DistUtilsAccess::limitSide(f.uv[1], V)))
        return false;
    QEL_3dVector const& D = dir == 0 ? su : sv;
    const double r = (P - q) * D, size = magnitude(q) + P.Dist(q);
    return !heldByRange(x, r, R) && std::fabs(r) > ROUNDING * size * D.Length();
}

// Where the Hessian of half the squared distance has a negative eigenvalue along the parameters
// that are not held on an end (a saddle, or where the derivatives are parallel a stationary line
// that curves away from the point), a point nearer than S along its eigenvector, the longest step
// inside the ranges halved until one is; false when the distance curves up or no step leads nearer.
bool saddleExit(QEL_3dPoint const& P, QEL_Surface3d const& surface, QEL_Interval const& U, QEL_Interval const& V,
                double u, double v, QEL_3dPoint const& S, QEL_3dVector const& Su, QEL_3dVector const& Sv,
                QEL_3dVector const& Suu, QEL_3dVector const& Suv, QEL_3dVector const& Svv, QEL_2dPoint& exit)
{
    const QEL_3dVector d = P - S;
    const double A = Su * Su - d * Suu, B = Su * Sv - d * Suv, C = Sv * Sv - d * Svv;
    const bool heldU = heldByRange(u, d * Su, U), heldV = heldByRange(v, d * Sv, V);
    double e[2] = {0.0, 0.0};
    if (!heldU && !heldV) {
        const double lambda = 0.5 * (A + C) - std::sqrt(0.25 * (A - C) * (A - C) + B * B);
        if (!(lambda < 0.0))
            return false;
        // The eigenvector from the row of the larger diagonal gap, for accuracy.
        if (std::fabs(A - lambda) >= std::fabs(C - lambda)) {
            e[0] = -B;
            e[1] = A - lambda;
        } else {
            e[0] = C - lambda;
            e[1] = -B;
        }
    } else if (heldU != heldV) {
        if (!((heldU ? C : A) < 0.0))
            return false;
        e[heldU ? 1 : 0] = 1.0;
    }
    const double n = std::hypot(e[0], e[1]);
    if (!(n > 0.0))
        return false;
    e[0] /= n;
    e[1] /= n;
    const double dist = P.Dist(S), margin = ROUNDING * (magnitude(S) + dist);
    double best = dist - margin;
    bool found = false;
    QEL_Interval const* R[2] = {&U, &V};
    const double at[2] = {u, v};
    for (double sign : {1.0, -1.0}) {
        // The longest step along sign e that stays in the ranges.
        double t = HUGE_VAL;
        for (int k = 0; k < 2; ++k) {
            const double ek = sign * e[k];
            if (ek != 0.0)
                t = std::fmin(t, ((ek > 0.0 ? R[k]->getMax() : R[k]->getMin()) - at[k]) / ek);
        }
        for (int h = 0; h < MAX_HALVINGS && t > 0.0 && std::isfinite(t); ++h, t *= 0.5) {
            double x[2] = {u + t * sign * e[0], v + t * sign * e[1]};
            U.ropeValue(x[0]);
            V.ropeValue(x[1]);
            QEL_3dPoint q;
            if (!surface.evalPointAt(x[0], x[1], q, DistUtilsAccess::limitSide(x[0], U),
                                     DistUtilsAccess::limitSide(x[1], V)))
                continue;
            if (P.Dist(q) < best) {
                best = P.Dist(q);
                exit = QEL_2dPoint(x[0], x[1]);
                found = true;
                break;
            }
        }
    }
    return found;
}

// The range that holds a parameter at x, evaluated there from the side a search in R takes.
QEL_Interval heldAt(double x, QEL_Interval const& R)
{
    return x == R.getMin() ? QEL_Interval(x, x) : QEL_Interval(std::nextafter(x, -HUGE_VAL), x);
}

// Within its snap tolerance of an end of its range that is a knot or the domain's end a parameter
// is evaluated as on the end, so no step reaches a foot inside that zone, and the derivative
// beyond the end is not the range's: a foot there whose point is that of the end (to rounding)
// goes onto the end. Steps into that zone (or beside it, where the zone's point is farther) moved
// the parameter without moving the point as they promised, and the coupled steps of the other
// assumed they did: the other is polished alone, with this one held, and kept where it is no
// farther to rounding (near a foot the distance is flat to rounding, the gradient not). So is the
// other where this one ended on the end with its descent (along Du or Dv, the derivatives there)
// pointing into the range: the steps did not move it off, as where the minimum along it lies
// inside the zone.
template <class Eval>
void settleOnNearEnds(QEL_3dPoint const& P, QEL_Surface3d const& surface, QEL_Interval const& U,
                      QEL_Interval const& V, QEL_2dVector const& tols, double& u, double& v, QEL_3dPoint& S,
                      QEL_3dVector const& Du, QEL_3dVector const& Dv, Eval const& eval)
{
    double* x[2] = {&u, &v};
    QEL_Interval const* R[2] = {&U, &V};
    QEL_Interval held[2] = {U, V};
    bool pinned = false;
    for (int dir = 0; dir < 2; ++dir)
        for (int end = 0; end < 2; ++end) {
            const double e = (*R[dir])[end];
            if (*x[dir] == e && R[dir]->getLength() > 2.0 * tols[dir]) {
                const double r = (P - S) * (dir == 0 ? Du : Dv);
                if (!(end == 0 ? r > 0.0 : r < 0.0))
                    continue;
                held[dir] = heldAt(e, *R[dir]);
                pinned = true;
                break;
            }
            if (*x[dir] == e || !(std::fabs(*x[dir] - e) <= 2.0 * tols[dir]))
                continue;
            const double nu = dir == 0 ? e : u, nv = dir == 0 ? v : e, dist = P.Dist(S);
            const double margin = ROUNDING * (magnitude(S) + dist);
            QEL_3dPoint q;
            if (std::fabs(*x[dir] - e) <= tols[dir] &&
                surface.evalPointAt(nu, nv, q, DistUtilsAccess::limitSide(nu, U), DistUtilsAccess::limitSide(nv, V)) &&
                isFinitePoint(q) && q.Dist(S) <= margin && P.Dist(q) <= dist + margin) {
                *x[dir] = e;
                S = q;
            }
            held[dir] = heldAt(*x[dir], *R[dir]);
            pinned = true;
            break;
        }
    QEL_3dPoint T;
    QEL_3dVector Su, Sv, Suu, Suv, Svv;
    if (!pinned || !eval(u, v, T, Su, Sv, Suu, Suv, Svv))
        return;
    double pu = u, pv = v;
    polishSurfaceFoot(surface, nurbsBase(surface), P, held[0], held[1], pu, pv, T, Su, Sv, Suu, Suv, Svv, eval);
    const double dist = P.Dist(S);
    if (P.Dist(T) <= dist + ROUNDING * (magnitude(S) + dist)) {
        u = pu;
        v = pv;
        S = T;
    }
}

// The knot of a NURBS surface along dir within its snap tolerance of x (the evaluator puts x onto
// it), or within widths of those tolerances; else NaN.
double snappingKnot(QEL_NurbsSurfaceBase const& core, int dir, double x, double widths = 1.0)
{
    const QEL_ParamDirection d = dir == 0 ? QEL_PARAM_U : QEL_PARAM_V;
    QEL_KnotVector const& knots = core.getKnotVector(d);
    double const* k = knots.getKnot(0);
    const size_t n = knots.getKnotCount();
    const double tol = widths * core.getParameterSnapTolerance(d);
    if (!k || n == 0)
        return NAN;
    double const* at = std::lower_bound(k, k + n, x - tol);
    return at != k + n && *at <= x + tol ? *at : NAN;
}

// Within its snap tolerance of a knot (a domain end too) a parameter is evaluated as on the knot,
// so the steps that ended there moved it without moving the point, and a coupled step of the
// other parameter assumed it moved; beyond a knot that ends its range the derivative is not the
// range's. The parameter of the foot f in the ranges U and V goes onto the knot where its point
// there is no farther (the same point, but across a jump), and the other is polished alone with
// it held there (also where the search's end put it onto a knot inside the domain already).
void settleOnSnappingKnots(QEL_3dPoint const& P, QEL_Surface3d const& surface, QEL_NurbsSurfaceBase const& core,
                           QEL_Interval const& U, QEL_Interval const& V, SurfaceFoot& f)
{
    double x[2] = {f.uv[0], f.uv[1]};
    QEL_Interval R[2] = {U, V};
    bool moved = false, held[2] = {false, false};
    // Held on the knot, evaluated from the side the search took there.
    double knot[2] = {HUGE_VAL, HUGE_VAL};
    auto hold = [&](int dir, double k) {
        R[dir] = heldAt(k, R[dir]);
        held[dir] = true;
        moved = true;
    };
    for (int dir = 0; dir < 2; ++dir) {
        const double k = snappingKnot(core, dir, x[dir]);
        if (!R[dir].contains(k)) {
            // Beside the zone, where steps into it left the point as it was: held where it is.
            if (R[dir].contains(snappingKnot(core, dir, x[dir], 2.0)))
                hold(dir, x[dir]);
            continue;
        }
        if (k == x[dir]) {
            const QEL_Interval domain = core.getDomain(dir == 0 ? QEL_PARAM_U : QEL_PARAM_V);
            if (k != domain[0] && k != domain[1]) {
                hold(dir, k);
                knot[dir] = k;
            }
            continue;
        }
        const double nu = dir == 0 ? k : x[0], nv = dir == 0 ? x[1] : k;
        QEL_3dPoint q;
        if (!surface.evalPointAt(nu, nv, q, DistUtilsAccess::limitSide(nu, U), DistUtilsAccess::limitSide(nv, V)) ||
            !isFinitePoint(q) || !(P.Dist(q) <= f.dist + ROUNDING * (magnitude(f.point) + f.dist)))
            continue;
        hold(dir, k);
        knot[dir] = k;
        x[dir] = k;
        f.uv[dir] = k;
        f.point = q;
        f.dist = P.Dist(q);
        f.side[dir] = DistUtilsAccess::curveSide(k, surface.getDomain(dir == 0 ? QEL_PARAM_U : QEL_PARAM_V));
    }
    auto eval = [&](double uu, double vv, QEL_3dPoint& s, QEL_3dVector& su, QEL_3dVector& sv, QEL_3dVector& suu,
                    QEL_3dVector& suv, QEL_3dVector& svv) {
        return surface.evalDeriv2At(uu, vv, s, su, sv, suu, suv, svv, DistUtilsAccess::limitSide(uu, U),
                                    DistUtilsAccess::limitSide(vv, V)) &&
               isFinitePoint(s);
    };
    QEL_3dPoint S;
    QEL_3dVector Su, Sv, Suu, Suv, Svv;
    // Not across a jump onto the other sheet.
    if (!moved || !eval(x[0], x[1], S, Su, Sv, Suu, Suv, Svv) ||
        S.Dist(f.point) > ROUNDING * (magnitude(S) + f.dist))
        return;
    polishSurfaceFoot(surface, &core, P, R[0], R[1], x[0], x[1], S, Su, Sv, Suu, Suv, Svv, eval);
    // A held parameter free to its range's rounding step below moved there with a coupled step
    // that the clamp spoilt for the other: held on that end now, the other goes on alone.
    if ((held[0] && x[0] != R[0][1]) || (held[1] && x[1] != R[1][1]))
        polishSurfaceFoot(surface, &core, P, R[0], R[1], x[0], x[1], S, Su, Sv, Suu, Suv, Svv, eval);
    if (!(P.Dist(S) <= f.dist + ROUNDING * (magnitude(S) + f.dist)))
        return;
    // A held range runs from a rounding step below the knot, where the point is the knot's: the
    // parameter is the knot.
    for (int dir = 0; dir < 2; ++dir)
        if (knot[dir] != HUGE_VAL)
            x[dir] = knot[dir];
    f.uv = QEL_2dPoint(x[0], x[1]);
    f.point = S;
    f.dist = P.Dist(S);
    f.side[0] = DistUtilsAccess::curveSide(x[0], surface.getDomain(QEL_PARAM_U));
    f.side[1] = DistUtilsAccess::curveSide(x[1], surface.getDomain(QEL_PARAM_V));
}

// The two-parameter Newton search on the squared distance inside the ranges (which hold the
// start), every step clamped, at most 30 iterations.
SurfaceFoot localSurfaceFoot(QEL_3dPoint const& P, QEL_Surface3d const& surface, QEL_2dPoint start,
                             QEL_Interval const& U, QEL_Interval const& V, bool again = false)
{
    // The share of a range within which an end counts as near for a search that did not settle:
    // one that crept along a valley whose floor still falls towards a border (the surface comes
    // to a stop along both parameters there) can stop short of it by some thousandths.
    constexpr double NEAR_END = 1e-2;
    SurfaceFoot out;
    double u = start[0], v = start[1];
    QEL_3dPoint S;
    QEL_3dVector Su, Sv, Suu, Suv, Svv;
    auto eval = [&](double uu, double vv, QEL_3dPoint& s, QEL_3dVector& su, QEL_3dVector& sv, QEL_3dVector& suu,
                    QEL_3dVector& suv, QEL_3dVector& svv) {
        return surface.evalDeriv2At(uu, vv, s, su, sv, suu, suv, svv, DistUtilsAccess::limitSide(uu, U),
                                    DistUtilsAccess::limitSide(vv, V)) &&
               isFinitePoint(s);
    };
    if (!eval(u, v, S, Su, Sv, Suu, Suv, Svv))
        return out;
    const QEL_2dVector tols = surface.getParameterSnapTolerances();
    const double tu = tols[0], tv = tols[1];
    const double distTol = 0.5 * (tu * Su.Length() + tv * Sv.Length());
    const QEL_Interval ranges[2] = {U, V};
    QEL_NurbsSurfaceBase const* const nurbs = nurbsBase(surface);
    double x[2] = {u, v};
    // The last parameters found clear of the knots' snap zones (by the chord finish or a point step).
    double clear[2] = {NAN, NAN};
    const auto pointStep = surfacePointStep(P, surface, nurbs, U, V, x, S, Su, Sv, {Suu, Suv, Svv}, clear);
    bool finished = false, converged = false, halved = false;
    double lastMoved = 0.0;
    for (int k = 0; k < MAX_STEPS; ++k) {
        x[0] = u;
        x[1] = v;
        const Stationarity<2> st = surfaceStationarity(P, S, Su, Sv, Suu, Suv, Svv);
        // Before the first step only a start on the foot itself would be final: the search's
        // own step finds that too.
        if (k > 0 && finishedWithoutDerivatives<2>(x, ranges, st, pointStep, lastMoved)) {
            u = x[0];
            v = x[1];
            finished = true;
            break;
        }
        // Near the foot the full Newton step, and a chord step after it.
        double chordEnd[2];
        const Chord chord = k > 0 && nurbs ? chordFinish(P, surface, *nurbs, U, V, st, {Suu, Suv, Svv}, x, S, Su,
                                                         Sv, chordEnd)
                                           : Chord::NONE;
        if (chord == Chord::FOOT) {
            u = x[0];
            v = x[1];
            clear[0] = u;
            clear[1] = v;
            finished = true;
            break;
        }
        const QEL_3dVector d = P - S;
        const double a = st.G[0][0], b = st.G[0][1], c = st.G[1][1], G = c * a - b * b;
        const double A = st.H[0][0], B = st.H[0][1], C = st.H[1][1], H = C * A - B * B;
        const double g1 = st.r[0], g2 = st.r[1];
        double nu = u, nv = v;
        // Derivatives parallel to rounding (a collapsed row or column) are degenerate too.
        const bool regular = G > EPS && G > EPS * a * c;
        if (chord == Chord::STEP) {
            nu = chordEnd[0];
            nv = chordEnd[1];
        } else if (regular) {
            const double f1 = g1 * c - g2 * b, f2 = g2 * a - g1 * b;
            nu = u + f1 / G;
            nv = v + f2 / G;
            if (H > EPS) {
                // Per direction the Newton component when it agrees in sign with the first-order
                // one and is less than twice as long.
                const double n1 = C * g1 - g2 * B, n2 = A * g2 - g1 * B;
                if (f1 * n1 > 0.0 && std::fabs(f1) * H > std::fabs(n1) * 0.5 * G)
                    nu = u + n1 / H;
                if (f2 * n2 > 0.0 && std::fabs(f2) * H > std::fabs(n2) * 0.5 * G)
                    nv = v + n2 / H;
            }
        } else if (!(d * d < EPS)) {
            // A degenerate parameterisation (a pole): each direction on its own.
            for (int dir = 0; dir < 2; ++dir) {
                const double ak = dir == 0 ? a : c, Ak = dir == 0 ? A : C, gk = dir == 0 ? g1 : g2;
                QEL_3dVector const& Skk = dir == 0 ? Suu : Svv;
                const double par = dir == 0 ? u : v;
                double next = par;
                if (Ak > EPS && ak > EPS && Ak > 0.5 * ak) {
                    next = par + gk / Ak;
                } else if (ak > EPS) {
                    next = par + gk / ak;
                } else if (d * Skk > EPS) {
                    const double r = std::sqrt(2.0 * (d * Skk) / (Skk * Skk));
                    QEL_Interval const& R = dir == 0 ? U : V;
                    double lo = par - r, hi = par + r;
                    R.ropeValue(lo);
                    R.ropeValue(hi);
                    QEL_3dPoint ql, qh;
                    const QEL_LimitSide other = dir == 0 ? DistUtilsAccess::limitSide(v, V)
                                                         : DistUtilsAccess::limitSide(u, U);
                    const bool okl = dir == 0 ? surface.evalPointAt(lo, v, ql, QEL_LIMIT_FROM_ABOVE, other)
                                              : surface.evalPointAt(u, lo, ql, other, QEL_LIMIT_FROM_ABOVE);
                    const bool okh = dir == 0 ? surface.evalPointAt(hi, v, qh, QEL_LIMIT_FROM_BELOW, other)
                                              : surface.evalPointAt(u, hi, qh, other, QEL_LIMIT_FROM_BELOW);
                    if (okh && (!okl || P.DistSqr(qh) < P.DistSqr(ql)))
                        next = hi;
                    else if (okl)
                        next = lo;
                }
                (dir == 0 ? nu : nv) = next;
            }
        }
        if (nu != nu || nv != nv)
            break;
        // The gradient scaled per parameter, without the parameters it holds on an end: a descent
        // where the distance is not convex or a step was clamped.
        auto scaledDescent = [&](double (&dx)[2]) {
            const double gs[2] = {g1, g2}, sq[2] = {a, c}, at[2] = {u, v};
            QEL_Interval const* rs[2] = {&U, &V};
            for (int i = 0; i < 2; ++i)
                dx[i] = sq[i] > EPS && !heldByRange(at[i], gs[i], *rs[i]) ? gs[i] / sq[i] : 0.0;
            return dx[0] != 0.0 || dx[1] != 0.0;
        };
        const double rawU = nu, rawV = nv;
        U.ropeValue(nu);
        V.ropeValue(nv);
        // One parameter held on an end of its range: the coupled step of the other assumed it
        // moves, so the other steps on its own (a degenerate step moved each on its own already).
        if (regular && (nu != rawU) != (nv != rawV)) {
            const bool uHeld = nu != rawU;
            const double ak = uHeld ? c : a, Ak = uHeld ? C : A, gk = uHeld ? g2 : g1;
            const double step = Ak > EPS && Ak > 0.5 * ak ? gk / Ak : (ak > EPS ? gk / ak : 0.0);
            if (uHeld) {
                nv = v + step;
                V.ropeValue(nv);
            } else {
                nu = u + step;
                U.ropeValue(nu);
            }
        }
        // A step clamped onto the ends may not descend, or not move, while the distance still falls
        // into the ranges; so may one where the derivatives are all but parallel (the step then
        // solves a system singular to rounding).
        if ((nu != rawU || nv != rawV || (nu == u && nv == v)) && !((nu - u) * g1 + (nv - v) * g2 > 0.0)) {
            double dx[2];
            if (scaledDescent(dx)) {
                nu = u + dx[0];
                nv = v + dx[1];
                U.ropeValue(nu);
                V.ropeValue(nv);
            }
        }
        QEL_3dPoint Sn;
        QEL_3dVector nSu, nSv, nSuu, nSuv, nSvv;
        if (!eval(nu, nv, Sn, nSu, nSv, nSuu, nSuv, nSvv))
            break;
        // A step that leads farther is halved; one that still does below the snap tolerances
        // stands beside a crease, and the search ends unsettled there.
        const double margin = st.dist + ROUNDING * st.size, marginSq = margin * margin;
        bool farther = P.DistSqr(Sn) > marginSq;
        halved = halved || farther;
        for (int h = 0; h < MAX_HALVINGS && farther && (std::fabs(nu - u) > tu || std::fabs(nv - v) > tv); ++h) {
            nu = u + 0.5 * (nu - u);
            nv = v + 0.5 * (nv - v);
            if (!eval(nu, nv, Sn, nSu, nSv, nSuu, nSuv, nSvv))
                break;
            farther = P.DistSqr(Sn) > marginSq;
        }
        // Where the distance is not convex the mixed step need not descend at all; the scaled
        // gradient does.
        double dx[2] = {0.0, 0.0};
        if (farther && scaledDescent(dx)) {
            for (int h = 0; h < MAX_HALVINGS && farther; ++h) {
                nu = u + dx[0];
                nv = v + dx[1];
                U.ropeValue(nu);
                V.ropeValue(nv);
                if (!(std::fabs(nu - u) > tu || std::fabs(nv - v) > tv) ||
                    !eval(nu, nv, Sn, nSu, nSv, nSuu, nSuv, nSvv))
                    break;
                farther = !(P.Dist(Sn) < st.dist);
                dx[0] *= 0.5;
                dx[1] *= 0.5;
            }
        }
        if (farther)
            break;
        const double moved = Sn.Dist(S), before = lastMoved;
        lastMoved = moved;
        const double du = std::fabs(nu - u), dv = std::fabs(nv - v);
        u = nu;
        v = nv;
        S = Sn;
        Su = nSu;
        Sv = nSv;
        Suu = nSuu;
        Suv = nSuv;
        Svv = nSvv;
        // Where the surface is one point over a region the parameters move while the point
        // stays: that is no convergence.
        // Nor is a short step that is a large share of the one before (linear convergence
        // towards a foot where the speed vanishes): its foot is still far off.
        const bool rounding = !(moved > ROUNDING * (magnitude(S) + st.dist));
        if ((du <= tu && dv <= tv) ||
            (moved <= distTol && !(rounding && st.dist * st.dist > EPS) &&
             (rounding || !(moved >= LINEAR_RATIO * before)))) {
            // A search again from a slide or an exit stands still on a kink along one parameter too.
            const bool stillU = du == 0.0 && (dv == 0.0 || again), stillV = dv == 0.0 && (du == 0.0 || again);
            converged = !halved && !((stillU || stillV) && descendsPastKink(P, surface, U, V, u, v, S, stillU, stillV));
            break;
        }
    }
    // A search that finished after halving steps may stand on a kink, flat on the side below,
    // where the distance falls on the side above: it is not settled there.
    const bool kink = finished && halved && descendsPastKink(P, surface, U, V, u, v, S);
    const double searchedU = u, searchedV = v, searchedSq = P.DistSqr(S);
    if (!finished)
        polishSurfaceFoot(surface, nurbs, P, U, V, u, v, S, Su, Sv, Suu, Suv, Svv, eval, lastMoved);
    // A polish that moved a parameter beyond its snap tolerance started where the search only
    // seemed to converge (the surface all but one point there): the search goes on from its end,
    // unless the polish slid across that region onto a farther point (its last step, measured by
    // the speed where the steps began, looked short), which is undone.
    // Nor is the foot settled then, wherever it ends: a search again whose polish moved so may
    // have stopped anywhere, and where the polish is undone or its search again led farther the
    // foot stands where the search only seemed to converge.
    const bool polishedAway = std::fabs(u - searchedU) > tu || std::fabs(v - searchedV) > tv;
    if (!again && polishedAway) {
        // Farther by rounding alone is not farther: along a narrow valley the polish moves the
        // foot far onto its floor, where the distance rounds either way.
        const double searched = std::sqrt(searchedSq);
        if (P.Dist(S) > searched + ROUNDING * (magnitude(S) + searched)) {
            u = searchedU;
            v = searchedV;
            if (!eval(u, v, S, Su, Sv, Suu, Suv, Svv))
                return out;
        } else {
            const SurfaceFoot g = localSurfaceFoot(P, surface, QEL_2dPoint(u, v), U, V, true);
            if (g.found && !(P.DistSqr(g.point) > P.DistSqr(S)))
                return g;
        }
    }
    // The search goes on from the pole along the meridian of steepest descent; its foot is kept
    // when nearer.
    // A search that did not settle may end on a saddle of the distance; it goes on from a nearer
    // point along the direction of negative curvature.
    QEL_2dPoint from;
    const int pole = poleDirection(Su, Sv, U, V, ROUNDING * (magnitude(S) + P.Dist(S)));
    if (!again && (poleMeridian(P, U, V, u, v, S, Su, Sv, pole, eval, from) ||
                   (!finished && !converged && saddleExit(P, surface, U, V, u, v, S, Su, Sv, Suu, Suv, Svv, from)))) {
        const SurfaceFoot g = localSurfaceFoot(P, surface, from, U, V, true);
        if (g.found && P.DistSqr(g.point) < P.DistSqr(S))
            return g;
    }
    // A search that did not settle while it crept towards a near end of a range (its steps halved
    // across a ridge along the other parameter) goes on along the border at that end; its foot is
    // kept when nearer.
    if (!finished && !converged) {
        QEL_Interval const* R[2] = {&U, &V};
        const double at[2] = {u, v}, r[2] = {(P - S) * Su, (P - S) * Sv};
        for (int dir = 0; dir < 2; ++dir) {
            const double e = (*R[dir])[r[dir] > 0.0 ? 1 : 0];
            if (r[dir] == 0.0 || at[dir] == e || !(std::fabs(at[dir] - e) <= NEAR_END * R[dir]->getLength()))
                continue;
            QEL_Interval held[2] = {U, V};
            held[dir] = heldAt(e, *R[dir]);
            SurfaceFoot g = localSurfaceFoot(P, surface, dir == 0 ? QEL_2dPoint(e, v) : QEL_2dPoint(u, e), held[0],
                                             held[1], true);
            if (!g.found || !(P.DistSqr(g.point) < P.DistSqr(S)))
                continue;
            // That search held this parameter on the end: where the distance falls from there into
            // the range along it, the foot is not settled.
            g.settled = g.settled && !fallsIntoRange(P, surface, U, V, g, dir);
            return g;
        }
    }
    settleOnNearEnds(P, surface, U, V, tols, u, v, S, Su, Sv, eval);
    // A foot held on a border can end a rounding step inside it; it is on the border, and its
    // sides say so.
    // Only onto an end that the search ranges hold.
    const double heldU = u, heldV = v;
    const QEL_Interval domainU = surface.getDomain(QEL_PARAM_U), domainV = surface.getDomain(QEL_PARAM_V);
    snapNearEnds(u, domainU);
    snapNearEnds(v, domainV);
    if (!U.contains(u))
        u = heldU;
    if (!V.contains(v))
        v = heldV;
    out.point = S;
    out.uv = QEL_2dPoint(u, v);
    out.dist = P.Dist(S);
    out.side[0] = DistUtilsAccess::curveSide(u, domainU);
    out.side[1] = DistUtilsAccess::curveSide(v, domainV);
    out.found = true;
    out.pole = pole >= 0 && P.DistSqr(S) > EPS;
    out.settled = (finished || converged) && !kink && !polishedAway;
    // Beside or on an inner knot the steps moved a parameter the evaluator kept on the knot; on a
    // kink there the distance may still fall on the side above, and the foot is not settled.
    if (nurbs && !(u == clear[0] && v == clear[1]))
        for (int dir = 0; dir < 2; ++dir)
            if (!snapFreeSpan(*nurbs, dir, out.uv[dir], 2.0).holds(out.uv[dir])) {
                settleOnSnappingKnots(P, surface, *nurbs, U, V, out);
                out.settled = out.settled && !descendsPastKink(P, surface, U, V, out.uv[0], out.uv[1], out.point);
                break;
            }
    return out;
}

// The cell of the G1 ranges around uv inside the ranges U and V.
void g1Cell(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, QEL_Interval const& U, QEL_Interval const& V,
            QEL_Interval (&cell)[2])
{
    DistUtilsAccess::g1Range(surface, uv, cell[0], cell[1]);
    QEL_Interval const* limits[2] = {&U, &V};
    for (int k = 0; k < 2; ++k) {
        if (!cell[k].isValid())
            cell[k] = *limits[k];
        limits[k]->ropeValue(cell[k][0]);
        limits[k]->ropeValue(cell[k][1]);
    }
}

// A foot above a break that was put onto it (at) for the search cell by cell, which starts in the
// cell below: where the surface jumps there that cell is another sheet, so the cell above is
// searched from the break too (evaluated from above on its start); a nearer foot replaces f.
void searchAboveSnappedBreaks(QEL_3dPoint const& P, QEL_Surface3d_ptr const& surface, QEL_Interval const& U,
                              QEL_Interval const& V, QEL_2dPoint const& foot, QEL_2dPoint const& at, SurfaceFoot& f)
{
    for (int dir = 0; dir < 2; ++dir) {
        if (!(foot[dir] > at[dir]))
            continue;
        QEL_Interval cell[2];
        g1Cell(surface, at, U, V, cell);
        cell[dir] = QEL_Interval(at[dir], cell[dir].getMax());
        if (!(cell[dir].getLength() > 0.0) || !cell[1 - dir].contains(at[1 - dir]))
            continue;
        const SurfaceFoot g = localSurfaceFoot(P, *surface, at, cell[0], cell[1]);
        if (g.found && g.dist <= f.dist)
            f = g;
    }
}

// A search that did not settle swung across creases of the ranges, which Newton steps overshoot:
// the search goes on cell by cell between the surface's G1 breaks, in the cell the foot ended in,
// then past a crease it is held on while the distance still falls beyond it.
SurfaceFoot settleBetweenCreases(QEL_3dPoint const& P, QEL_Surface3d_ptr const& surface, QEL_Interval const& U,
                                 QEL_Interval const& V, SurfaceFoot f)
{
    QEL_Interval cell[2];
    g1Cell(surface, f.uv, U, V, cell);
    QEL_Interval const* ranges[2] = {&U, &V};
    QEL_2dPoint from = f.uv;
    const QEL_2dVector tols = surface->getParameterSnapTolerances();
    for (int dir = 0; dir < 2; ++dir)
        snapOntoBreak(
            from[dir], tols[dir],
            [&](double x) {
                QEL_Interval around[2];
                if (!ranges[dir]->contains(x))
                    return QEL_Interval();
                g1Cell(surface, dir == 0 ? QEL_2dPoint(x, from[1]) : QEL_2dPoint(from[0], x), U, V, around);
                return around[dir];
            },
            cell[dir]);
    const QEL_2dPoint foot = f.uv, snapped = from;
    for (int k = 0; k < 16 && cell[0].isValid() && cell[1].isValid(); ++k) {
        cell[0].ropeValue(from[0]);
        cell[1].ropeValue(from[1]);
        const SurfaceFoot g = localSurfaceFoot(P, *surface, from, cell[0], cell[1]);
        if (!g.found)
            break;
        if (g.dist <= f.dist)
            f = g;
        // A cell search held on its border need not settle there (its steps are halved against
        // the crease): the distance beyond decides.
        bool crossed = false;
        QEL_Interval next[2] = {cell[0], cell[1]};
        for (int dir = 0; dir < 2; ++dir) {
            const double x = g.uv[dir];
            const bool up = x >= cell[dir].getMax() && x < ranges[dir]->getMax();
            const bool down = x <= cell[dir].getMin() && x > ranges[dir]->getMin();
            if (!up && !down)
                continue;
            // The descent just beyond the crease.
            const QEL_LimitSide side = up ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
            const QEL_LimitSide other = DistUtilsAccess::limitSide(g.uv[1 - dir], cell[1 - dir]);
            QEL_3dPoint q;
            QEL_3dVector su, sv;
            if (!surface->evalDeriv1At(g.uv[0], g.uv[1], q, su, sv, dir == 0 ? side : other, dir == 0 ? other : side))
                continue;
            const double r = (P - q) * (dir == 0 ? su : sv);
            if (!(up ? r > 0.0 : r < 0.0))
                continue;
            // The cell around a crease spans both sides of it.
            QEL_Interval both[2];
            g1Cell(surface, g.uv, U, V, both);
            next[dir] = up ? QEL_Interval(x, both[dir].getMax()) : QEL_Interval(both[dir].getMin(), x);
            crossed = next[dir].getLength() > 0.0;
        }
        if (!crossed)
            break;
        cell[0] = next[0];
        cell[1] = next[1];
        from = g.uv;
    }
    searchAboveSnappedBreaks(P, surface, U, V, foot, snapped, f);
    return f;
}

// Along a long, narrow valley of the distance (the surface all but collapsed onto a curve, or
// passing by the point along one) the coupled and damped steps creep along the floor, which bends
// away from each of them. A foot f left there with its gradient above rounding follows the floor:
// the parameter across the valley goes onto the floor by its own Newton steps after each step of
// the other, which is the Newton step of the distance along the floor (its curvature the Schur
// complement of the Hessian), halved until it leads nearer. Where the distance changes by less
// than rounding a step that shrinks the gradient counts as nearer. f is replaced when so better.
void followValley(QEL_3dPoint const& P, QEL_Surface3d const& surface, QEL_Interval const& U, QEL_Interval const& V,
                  SurfaceFoot& f)
{
    constexpr int MAX_FLOOR_STEPS = 100, MAX_ACROSS_STEPS = 20;
    // The floor steps, their halvings and the steps across after each nest to some 40000
    // evaluations where the floor creeps; a valley followed to its end takes below 100.
    constexpr int MAX_EVALUATIONS = 500;
    int evaluations = 0;
    QEL_Interval const R[2] = {U, V};
    auto at = [&](double const (&x)[2], Stationarity<2>& s, QEL_3dPoint& q) {
        QEL_3dVector su, sv, suu, suv, svv;
        if (++evaluations > MAX_EVALUATIONS ||
            !surface.evalDeriv2At(x[0], x[1], q, su, sv, suu, suv, svv, DistUtilsAccess::limitSide(x[0], U),
                                  DistUtilsAccess::limitSide(x[1], V)) ||
            !isFinitePoint(q))
            return false;
        s = surfaceStationarity(P, q, su, sv, suu, suv, svv);
        return true;
    };
    auto residual = [&](double const (&x)[2], Stationarity<2> const& s) {
        bool held[2];
        return freeResidualSq(x, s, R, held);
    };
    // Whether (y, t) is better than (x, s): nearer, or as near to rounding with a smaller gradient.
    auto better = [&](double const (&y)[2], Stationarity<2> const& t, double const (&x)[2], Stationarity<2> const& s) {
        const double margin = ROUNDING * s.size;
        return t.dist < s.dist - margin || (t.dist <= s.dist + margin && residual(y, t) < residual(x, s));
    };
    double x[2] = {f.uv[0], f.uv[1]};
    Stationarity<2> s;
    QEL_3dPoint S;
    const double floor = GRADIENT_FLOOR * GRADIENT_FLOOR;
    if (!at(x, s, S) || S.Dist(f.point) > ROUNDING * s.size || !(residual(x, s) > floor * s.size * s.size))
        return;
    const Stationarity<2> first = s;
    const double x0[2] = {x[0], x[1]};
    // Across the valley: the parameter with the smaller share of the flattest direction of the
    // Hessian in units of length.
    const double k0 = stepScale(s, 0), k1 = stepScale(s, 1);
    if (!(k0 > 0.0 && k1 > 0.0))
        return;
    const double a = s.H[0][0] / (k0 * k0), b = s.H[0][1] / (k0 * k1), c = s.H[1][1] / (k1 * k1);
    const double lambda = 0.5 * (a + c) - std::sqrt(0.25 * (a - c) * (a - c) + b * b);
    const int across = std::fabs(a - lambda) >= std::fabs(c - lambda) ? 0 : 1, along = 1 - across;
    // A step of parameter i from (y, t) by step, halved until it is better; false when none is.
    auto stepBetter = [&](int i, double (&y)[2], Stationarity<2>& t, QEL_3dPoint& q, double step, bool floor) {
        double z[2] = {y[0], y[1]};
        Stationarity<2> w;
        QEL_3dPoint qw;
        for (int halving = 0; halving < MAX_HALVINGS; ++halving, step *= 0.5) {
            z[1 - i] = y[1 - i];
            z[i] = y[i] + step;
            R[i].ropeValue(z[i]);
            if (z[i] == y[i] || !at(z, w, qw))
                return false;
            if (floor) {
                // Onto the floor by Newton steps across, each while it is better.
                for (int k = 0; k < MAX_ACROSS_STEPS; ++k) {
                    const double h = w.H[across][across] > 0.0 ? w.H[across][across] : w.G[across][across];
                    double n[2] = {z[0], z[1]};
                    n[across] += w.r[across] / h;
                    R[across].ropeValue(n[across]);
                    Stationarity<2> e;
                    QEL_3dPoint qe;
                    if (!(h > 0.0) || n[across] == z[across] || !at(n, e, qe) || !better(n, e, z, w))
                        break;
                    z[across] = n[across];
                    w = e;
                    qw = qe;
                }
            }
            if (better(z, w, y, t)) {
                y[0] = z[0];
                y[1] = z[1];
                t = w;
                q = qw;
                return true;
            }
        }
        return false;
    };
    const double h0 = s.H[across][across] > 0.0 ? s.H[across][across] : s.G[across][across];
    for (int k = 0; k < MAX_ACROSS_STEPS && h0 > 0.0 && stepBetter(across, x, s, S, s.r[across] / h0, false); ++k) {
    }
    for (int k = 0; k < MAX_FLOOR_STEPS && residual(x, s) > floor * s.size * s.size; ++k) {
        const double A = s.H[across][across], H = s.H[0][0] * s.H[1][1] - s.H[0][1] * s.H[0][1];
        // Along the floor the gradient without the part the step across takes back, over the floor's
        // curvature; where the distance does not curve up along it, over the speed's square.
        const bool convex = A > 0.0 && H > 0.0;
        const double r = convex ? s.r[along] - s.H[0][1] / A * s.r[across] : s.r[along];
        const double curve = convex ? H / A : s.G[along][along];
        if (heldByRange(x[along], r, R[along]) || !(curve > 0.0) || !stepBetter(along, x, s, S, r / curve, true))
            break;
    }
    if (!better(x, s, x0, first) || !(s.dist <= f.dist + ROUNDING * s.size))
        return;
    f.uv = QEL_2dPoint(x[0], x[1]);
    f.point = S;
    f.dist = s.dist;
    f.side[0] = DistUtilsAccess::curveSide(x[0], surface.getDomain(QEL_PARAM_U));
    f.side[1] = DistUtilsAccess::curveSide(x[1], surface.getDomain(QEL_PARAM_V));
}

// The local form on ranges in and out: both become the G1 ranges at the start when either does not
// hold it (a start outside those is clamped into them).
SurfaceFoot localForm(QEL_3dPoint const& P, QEL_Surface3d_ptr const& surface, QEL_2dPoint start, QEL_Interval& uRange,
                      QEL_Interval& vRange)
{
    QEL_Interval U = uRange, V = vRange;
    // The searches read a range end by end: a decreasing one is the same range increasing.
    for (QEL_Interval* R : {&U, &V})
        if (R->isDecreasing())
            R->swapLimits();
    if (!U.contains(start[0]) || !V.contains(start[1])) {
        DistUtilsAccess::g1Range(surface, start, U, V);
        if (!U.isValid())
            U = surface->getDomain(QEL_PARAM_U);
        if (!V.isValid())
            V = surface->getDomain(QEL_PARAM_V);
        if (!U.isValid() || !V.isValid() || !isFinite(start[0]) || !isFinite(start[1]))
            return SurfaceFoot();
        U.ropeValue(start[0]);
        V.ropeValue(start[1]);
    }
    SurfaceFoot f = localSurfaceFoot(P, *surface, start, U, V);
    if (f.found && !f.settled) {
        f = settleBetweenCreases(P, surface, U, V, f);
        if (!f.settled) {
            const QEL_2dPoint before = f.uv;
            followValley(P, *surface, U, V, f);
            // The valley may lead out onto a border or a smooth stretch where it ends, whose own
            // minimum the search from there finds.
            if (f.uv[0] != before[0] || f.uv[1] != before[1]) {
                const SurfaceFoot g = localSurfaceFoot(P, *surface, f.uv, U, V);
                if (g.found && g.dist <= f.dist)
                    f = g;
            }
        }
    }
    if (f.found) {
        uRange = U;
        vRange = V;
    }
    return f;
}

// A border of the surface as a curve: the free parameter runs, the other stays at its end.
struct BorderEvaluator {
    QEL_Surface3d const& surface;
    int freeDir;
    double fixed;
    QEL_LimitSide fixedSide;
    bool eval2(double t, QEL_3dPoint& q, QEL_3dVector& d1, QEL_3dVector& d2, QEL_LimitSide side) const
    {
        QEL_3dVector su, sv, suu, suv, svv;
        const bool ok = freeDir == 1 ? surface.evalDeriv2At(fixed, t, q, su, sv, suu, suv, svv, fixedSide, side)
                                     : surface.evalDeriv2At(t, fixed, q, su, sv, suu, suv, svv, side, fixedSide);
        d1 = freeDir == 1 ? sv : su;
        d2 = freeDir == 1 ? svv : suu;
        return ok;
    }
    bool evalPoint(double t, QEL_3dPoint& q, QEL_LimitSide side) const
    {
        return freeDir == 1 ? surface.evalPointAt(fixed, t, q, fixedSide, side)
                            : surface.evalPointAt(t, fixed, q, side, fixedSide);
    }
    double snapTolerance() const
    {
        return surface.getParameterSnapTolerance(freeDir == 1 ? QEL_PARAM_V : QEL_PARAM_U);
    }
};

// A foot on exactly one domain border slides along that border over the whole free domain.
void slideAlongBorder(QEL_3dPoint const& P, QEL_Surface3d const& surface, SurfaceFoot& f)
{
    const bool onU = f.side[0] != QEL_CURVE_BOTH_ENDS, onV = f.side[1] != QEL_CURVE_BOTH_ENDS;
    if (onU == onV)
        return;
    const int freeDir = onU ? 1 : 0;
    const QEL_ParamDirection fixedDir = onU ? QEL_PARAM_U : QEL_PARAM_V;
    const double fixed = f.uv[fixedDir];
    const QEL_Interval border = surface.getDomain(freeDir == 1 ? QEL_PARAM_V : QEL_PARAM_U);
    if (!border.isValid())
        return;
    const BorderEvaluator e{surface, freeDir, fixed,
                            DistUtilsAccess::limitSide(fixed, surface.getDomain(fixedDir))};
    const Foot<QEL_3dPoint> g = localCurveFoot(P, e, f.uv[freeDir], border);
    if (!g.found || !(g.dist < f.dist))
        return;
    f.point = g.point;
    f.dist = g.dist;
    f.uv[freeDir] = g.t;
    // The slide may end on a corner.
    f.side[freeDir] = DistUtilsAccess::curveSide(g.t, border);
}

// The Bezier search over the ranges for NURBS surfaces: a nearer foot replaces f. False when the
// surface has no Bezier form (f is then untouched).
bool bezierStage(QEL_3dPoint const& P, QEL_Surface3d_ptr const& surface, QEL_Interval const& U, QEL_Interval const& V,
                 SurfaceFoot& f)
{
    const QEL_NurbsSurface3d_ptr nurbs(surface);
    QEL_BezierPatches const* patches = nurbs.IsValid() ? nurbs->base().getBezierPatches() : nullptr;
    if (!patches || !isFinitePoint(P))
        return false;
    double best = f.found ? f.dist : HUGE_VAL;
    // A knot below full multiplicity leaves the surface continuous of order 1 across it.
    QEL_NurbsSurfaceBase const& base = nurbs->base();
    auto smooth = [&](int dir, double x) {
        QEL_KnotVector const& knots = base.getKnotVector(dir == 0 ? QEL_PARAM_U : QEL_PARAM_V);
        double const* k = knots.getKnot(0);
        const size_t n = knots.getKnotCount();
        size_t m = 0;
        for (size_t i = 0; k && i < n; ++i)
            m += k[i] == x ? 1 : 0;
        return m < knots.getDegree();
    };
    const bool searched = bezierSurfaceSearch(*patches, coordinates(P), U, V, best,
                                              [&](QEL_Interval const& lu, QEL_Interval const& lv, double su, double sv,
                                                  QEL_2dPoint& uv) {
                                                  const SurfaceFoot g =
                                                      localSurfaceFoot(P, *surface, QEL_2dPoint(su, sv), lu, lv);
                                                  if (g.found && (!f.found || g.dist < f.dist))
                                                      f = g;
                                                  uv = g.uv;
                                                  return g.found ? g.dist : HUGE_VAL;
                                              },
                                              smooth);
    if (!searched || !f.found)
        return false;
    // Held at an end of a piece's range inside the domain: the search goes on over the whole
    // patch from there, or, on a patch border, in the G1 ranges (a foot that is stationary
    // already ends after its first step).
    if (f.side[0] == QEL_CURVE_BOTH_ENDS || f.side[1] == QEL_CURVE_BOTH_ENDS) {
        QEL_Interval ranges[2];
        bool inner = false;
        for (size_t dir = 0; dir < 2; ++dir) {
            std::vector<double> const& ends = dir == 0 ? patches->uRanges : patches->vRanges;
            for (size_t k = 0; k + 1 < ends.size(); k += 2)
                if (f.uv[dir] >= ends[k] && f.uv[dir] <= ends[k + 1]) {
                    ranges[dir] = QEL_Interval(ends[k], ends[k + 1]);
                    inner = inner || (f.side[dir] == QEL_CURVE_BOTH_ENDS &&
                                      (f.uv[dir] == ends[k] || f.uv[dir] == ends[k + 1]));
                    break;
                }
        }
        QEL_Interval G = ranges[0], H = ranges[1];
        if (inner)
            G = H = QEL_Interval();
        const SurfaceFoot g = G.isValid() && H.isValid() ? localSurfaceFoot(P, *surface, f.uv, G, H)
                                                         : localForm(P, surface, f.uv, G, H);
        if (g.found && g.dist < f.dist)
            f = g;
    }
    // A foot on a border is stationary along it; the slide, which may cross a kink of the
    // border, is kept only when it does not lead farther.
    SurfaceFoot slid = f;
    slideAlongBorder(P, *surface, slid);
    if (slid.found && !(slid.dist > f.dist))
        f = slid;
    settleOnSnappingKnots(P, *surface, base, U, V, f);
    return true;
}

// The Bezier search of the sampled form covers the samples' span alone, and a foot it leaves on
// an end of that span or on a knot inside the domain need not be a minimum over the domain: the
// local search goes on from there over the domain, from a knot on either side of it apart (where
// the surface jumps, each side is a sheet of its own), again from a nearer foot so held.
void goOnOverDomain(QEL_3dPoint const& P, QEL_Surface3d_ptr const& surface, QEL_Interval const (&spans)[2],
                    SurfaceFoot& f)
{
    constexpr int MAX_ROUNDS = 8;
    QEL_NurbsSurfaceBase const* const nurbs = nurbsBase(*surface);
    const QEL_Interval domain[2] = {surface->getDomain(QEL_PARAM_U), surface->getDomain(QEL_PARAM_V)};
    for (int round = 0; round < MAX_ROUNDS && f.found; ++round) {
        bool held = false, onKnot[2] = {false, false};
        for (int dir = 0; dir < 2; ++dir) {
            const double x = f.uv[dir];
            // On a domain end the Bezier search saw the domain beside it, unless the end lies
            // beyond the span or the span holds no more of the domain than that end (to within
            // the snap tolerance, which the search cannot resolve).
            if (f.side[dir] != QEL_CURVE_BOTH_ENDS) {
                const double lo = std::fmax(spans[dir].getMin(), domain[dir].getMin());
                const double hi = std::fmin(spans[dir].getMax(), domain[dir].getMax());
                held = held || !(lo <= x && x <= hi) ||
                       !(hi - lo > surface->getParameterSnapTolerance(dir == 0 ? QEL_PARAM_U : QEL_PARAM_V));
                continue;
            }
            onKnot[dir] = nurbs && !snapFreeSpan(*nurbs, dir, x).holds(x);
            held = held || onKnot[dir] || x <= spans[dir].getMin() || x >= spans[dir].getMax();
        }
        if (!held)
            return;
        // Each combination of sides of the knots the foot lies on.
        const SurfaceFoot from = f;
        for (int lower = 0; lower < 4; ++lower) {
            QEL_Interval limits[2] = {domain[0], domain[1]};
            bool skip = false;
            for (int dir = 0; dir < 2; ++dir) {
                const bool below = ((lower >> dir) & 1) != 0;
                skip = skip || (below && !onKnot[dir]);
                if (onKnot[dir])
                    limits[dir] = below ? QEL_Interval(domain[dir].getMin(), from.uv[dir])
                                        : QEL_Interval(from.uv[dir], domain[dir].getMax());
            }
            if (skip)
                continue;
            const SurfaceFoot g = localForm(P, surface, from.uv, limits[0], limits[1]);
            if (g.found && g.dist < f.dist)
                f = g;
        }
        if (!(f.dist < from.dist))
            return;
    }
}

SurfaceFoot sampledForm(QEL_3dPoint const& P, QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& u,
                        QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net)
{
    if (!usable(surface) || u.size() == 0 || v.size() == 0 || net.rowCount() != u.size() ||
        net.columnCount() != v.size())
        return SurfaceFoot();
    QEL_3dPoint q;
    QEL_2dPoint index;
    double d = 0.0;
    netFoot(P, net, q, index, d);
    const QEL_2dPoint start = QEL_DistUtils::getParameter(u, v, index);
    QEL_Interval U = QEL_DistUtils::getRange(u, index[0], 1), V = QEL_DistUtils::getRange(v, index[1], 1);
    SurfaceFoot f = localForm(P, surface, start, U, V);
    if (!f.found)
        return f;
    // Held at an end of the sample ranges inside the domain (as near a pole, where the samples of
    // a row coincide): the search goes on in the G1 ranges from there.
    if (f.pole || (f.side[0] == QEL_CURVE_BOTH_ENDS && (f.uv[0] == U[0] || f.uv[0] == U[1])) ||
        (f.side[1] == QEL_CURVE_BOTH_ENDS && (f.uv[1] == V[0] || f.uv[1] == V[1]))) {
        for (QEL_2dPoint const& from : {f.uv, start}) {
            QEL_Interval G, H;
            const SurfaceFoot g = localForm(P, surface, from, G, H);
            if (g.found && g.dist < f.dist)
                f = g;
        }
    }
    slideAlongBorder(P, *surface, f);
    const QEL_Interval spans[2] = {QEL_Interval(u[0], u[u.size() - 1]), QEL_Interval(v[0], v[v.size() - 1])};
    bezierStage(P, surface, spans[0], spans[1], f);
    goOnOverDomain(P, surface, spans, f);
    return f;
}

SurfaceFoot globalForm(QEL_3dPoint const& P, QEL_Surface3d_ptr const& surface)
{
    // NURBS surfaces are searched over their Bezier form alone, which only a valid surface has.
    SurfaceFoot f;
    if (surface.IsValid() &&
        bezierStage(P, surface, surface->getDomain(QEL_PARAM_U), surface->getDomain(QEL_PARAM_V), f))
        return f;
    if (!usable(surface))
        return SurfaceFoot();
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    const size_t n = QEL_ConstructionUtils::MinSize;
    QEL_ConstructionUtils::getDiscretization(surface, u, v, net, nullptr, nullptr, n, n, 0, 0, 0, 0);
    return sampledForm(P, surface, u, v, net);
}

} // namespace

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot,
                                 QEL_2dPoint* netIndex, double* dist)
{
    closestNetPoint(point, net, foot, netIndex, dist);
}

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface, QEL_3dPoint& foot,
                                 QEL_2dPoint* uv, double* dist, QEL_CurveSide* const sides)
{
    write(globalForm(point, surface), foot, uv, dist, sides);
}

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface,
                                 QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                                 MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot, QEL_2dPoint* uv, double* dist,
                                 QEL_CurveSide* const sides)
{
    write(sampledForm(point, surface, u, v, net), foot, uv, dist, sides);
}

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface,
                                 QEL_2dPoint const& start, QEL_Interval& uRange, QEL_Interval& vRange,
                                 QEL_3dPoint& foot, QEL_2dPoint* uv, double* dist, QEL_CurveSide* const sides)
{
    write(usable(surface) ? localForm(point, surface, start, uRange, vRange) : SurfaceFoot(), foot, uv, dist, sides);
}

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, ListOfQEL_Surface3d_ptr const& surfaces, size_t& index,
                                 QEL_3dPoint& foot, QEL_2dPoint* uv, double* dist, QEL_CurveSide* const sides)
{
    const ListOfQEL_ListOfDouble none;
    const ListOfMatrixOfQEL_3dPoint noNets;
    closestPoint(point, surfaces, none, none, noNets, index, foot, uv, dist, sides);
}

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, ListOfQEL_Surface3d_ptr const& surfaces,
                                 ListOfQEL_ListOfDouble const& uLists, ListOfQEL_ListOfDouble const& vLists,
                                 ListOfMatrixOfQEL_3dPoint const& nets, size_t& index, QEL_3dPoint& foot,
                                 QEL_2dPoint* uv, double* dist, QEL_CurveSide* const sides)
{
    SurfaceFoot best;
    write(best, foot, uv, dist, sides);
    const size_t n = surfaces.size();
    if (n == 0)
        return;
    const bool hinted = index < n;
    const size_t first = hinted ? index : 0;
    double bestDist = DBL_MAX;
    bool any = false;
    for (size_t step = 0; step < n; ++step) {
        const size_t k = (first + step) % n;
        const bool own = k < uLists.size() && k < vLists.size() && k < nets.size() && uLists[k].size() > 1 &&
                         vLists[k].size() > 1 && uLists[k].size() == nets[k].rowCount() &&
                         vLists[k].size() == nets[k].columnCount();
        const SurfaceFoot f = own ? sampledForm(point, surfaces[k], uLists[k], vLists[k], nets[k])
                                  : globalForm(point, surfaces[k]);
        // A failed surface (unset distance) only wins when no surface has a finite one.
        const bool better = f.found ? (!best.found || f.dist < bestDist) : !any;
        if (better) {
            best = f;
            bestDist = f.dist;
            index = k;
            any = true;
        }
        // Early acceptance: the hinted surface holds the foot inside its domain.
        if (step == 0 && hinted && f.found && isFinite(f.dist) && f.side[0] == QEL_CURVE_BOTH_ENDS &&
            f.side[1] == QEL_CURVE_BOTH_ENDS)
            break;
    }
    write(best, foot, uv, dist, sides);
}
