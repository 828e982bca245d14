#pragma once

#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/detail/DistUtilsAccess.h"
#include "qel/utils/detail/StationaryFoot.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

/// The kernels of the closest-point searches on curves, written once for scalar, planar and space
/// points: squared distances, the segment and polygon scans and the local Newton search along a
/// curve given by an evaluator.
namespace qel_detail {
namespace dist {

constexpr double EPS = DBL_EPSILON;
constexpr int MAX_STEPS = 30;
/// How often a step that takes the points apart is halved before the search ends.
constexpr int MAX_HALVINGS = 20;
/// The share of the fall of the distance that the slope promises over a step which the step
/// must make.
constexpr double SUFFICIENT_FALL = 1e-4;

inline double distSq(double a, double b) { return (a - b) * (a - b); }
template <class P>
double distSq(P const& a, P const& b)
{
    return a.DistSqr(b);
}

template <class P>
P unsetOf();
template <>
inline double unsetOf<double>()
{
    return QEL_UNSET;
}
template <>
inline QEL_2dPoint unsetOf<QEL_2dPoint>()
{
    return QEL_2dPoint::Unset;
}
template <>
inline QEL_3dPoint unsetOf<QEL_3dPoint>()
{
    return QEL_3dPoint::Unset;
}

/// A point's coordinates as an array.
///@{
inline double const* coordinates(double const& p) { return &p; }
template <class P>
double const* coordinates(P const& p)
{
    return static_cast<double const*>(p);
}
///@}

inline bool isFinite(double x) { return std::isfinite(x) && x != QEL_UNSET; }
template <class P>
bool isFinitePoint(P const& p)
{
    for (size_t c = 0; c < sizeof(P) / sizeof(double); ++c)
        if (!isFinite(p[c]))
            return false;
    return true;
}
inline bool isFinitePoint(double p) { return isFinite(p); }

/// The sum of the absolute coordinates: the rounding scale of a position.
///@{
inline double magnitude(double p) { return std::fabs(p); }
template <class P>
double magnitude(P const& p)
{
    double sum = 0.0;
    for (size_t c = 0; c < sizeof(P) / sizeof(double); ++c)
        sum += std::fabs(p[c]);
    return sum;
}
///@}

/// Point on the segment [a, b] with its fraction; the scalar form keeps the point itself inside.
///@{
inline void segmentFoot(double p, double a, double b, double& foot, double& t)
{
    const double d = b - a;
    foot = a;
    t = 0.0;
    if (std::fabs(d) > 0.0) {
        const double s = (p - a) / d;
        if (s > 1.0) {
            foot = b;
            t = 1.0;
        } else if (s >= 0.0) {
            foot = p;
            t = s;
        }
    }
}
template <class P>
void segmentFoot(P const& p, P const& a, P const& b, P& foot, double& t)
{
    auto e = b - a;
    double length = 0.0;
    e.normalize(length);
    const double q = (p - a) * e;
    if (!(length > 0.0) || q < 0.0) {
        foot = a;
        t = 0.0;
    } else if (q > length) {
        foot = b;
        t = 1.0;
    } else {
        t = q / length;
        foot = a * (1.0 - t) + b * t;
    }
}
///@}

/// The polygon scan of n points given by at(i): foot, fractional index and distance, the earlier
/// segment on ties; false for no points. A segment is examined only when its squared length plus
/// the best squared distance exceeds the squared distance of either end (otherwise no point of it
/// can be nearer).
template <class P, class At>
bool polygonFoot(P const& p, size_t n, At const& at, P& foot, double& t, double& dist)
{
    if (n == 0)
        return false;
    foot = at(0);
    t = 0.0;
    double bestSq = distSq(p, foot);
    dist = std::sqrt(bestSq);
    if (n == 1)
        return true;
    if (n == 2) {
        segmentFoot(p, at(0), at(1), foot, t);
        dist = std::sqrt(distSq(p, foot));
        return true;
    }
    double slot[2] = {bestSq, bestSq};
    for (size_t i = 1; i < n; ++i) {
        P const& a = at(i - 1);
        P const& b = at(i);
        slot[i % 2] = distSq(p, b);
        const double lengthSq = distSq(a, b);
        if (!(lengthSq + bestSq > slot[0] || lengthSq + bestSq > slot[1]))
            continue;
        P q;
        double s = 0.0;
        segmentFoot(p, a, b, q, s);
        const double d = std::sqrt(distSq(p, q));
        if (d < dist) {
            dist = d;
            bestSq = d * d;
            foot = q;
            t = static_cast<double>(i - 1) + s;
        }
    }
    return true;
}

/// The result of a search: the foot, its parameter and distance.
template <class P>
struct Foot {
    P point = unsetOf<P>();
    double t = QEL_UNSET;
    double dist = QEL_UNSET;
    bool found = false;
    /// The search met its convergence test (it did not run out of steps or evaluations).
    bool settled = false;
    /// The search ended by the bracketing descent, which may stop within the snap tolerance of
    /// a break it closed in on.
    bool bracketed = false;
    /// The distance still falls from the foot into the range by more than rounding (the steps
    /// stopped short of a break, or the polish found no nearer point).
    bool descends = false;
};

/// The curve's own evaluators in the form the local search asks for.
template <class CurvePtr>
struct CurveEvaluator {
    CurvePtr const& curve;
    template <class P, class V>
    bool eval2(double t, P& q, V& d1, V& d2, QEL_LimitSide side) const
    {
        return curve->evalDeriv2At(t, q, d1, d2, side);
    }
    template <class P>
    bool evalPoint(double t, P& q, QEL_LimitSide side) const
    {
        return curve->evalPointAt(t, q, side);
    }
    double snapTolerance() const { return curve->getParameterSnapTolerance(); }
};

/// What a local curve search minimises the distance to: a point, or (LineTarget) a line. offset(q)
/// is the vector from the curve point q to its nearest target point, across(x) the part of a
/// curve vector that changes that distance to first order, and firstOrderRatio the share of the
/// first-order step taken when the Newton step is refused.
template <class P>
struct PointTarget {
    P const& p;
    auto offset(P const& q) const { return p - q; }
    template <class V>
    V const& across(V const& x) const
    {
        return x;
    }
    double distSq(P const& q) const { return dist::distSq(p, q); }
    static constexpr double firstOrderRatio = 1.0;
};

/// The stationarity data of the distance to a target at the curve point q with derivatives d1, d2.
template <class P, class V, class Target>
Stationarity<1> curveStationarity(Target const& target, P const& q, V const& d1, V const& d2)
{
    const V d = target.across(target.offset(q));
    const V c1 = target.across(d1), c2 = target.across(d2);
    Stationarity<1> s;
    s.r[0] = d * c1;
    s.G[0][0] = c1 * c1;
    s.H[0][0] = s.G[0][0] - d * c2;
    s.scale[0] = std::sqrt(c1 * c1);
    s.dist = std::sqrt(d * d);
    s.size = magnitude(q) + s.dist;
    return s;
}

/// The last Newton step of a foot search, which evaluates and keeps the point q alone. A step
/// onto a point farther from the target, or one that moves the point by more than a last step
/// can, is refused: where the speed and the distance's curvature all but vanish (on a flat
/// stretch, or a parameter snapped onto a knot there) a long step in the parameter looks short,
/// and may land beyond the stretch on a point that is nearer but no foot.
template <class Target, class E, class P>
auto curvePointStep(Target const& target, E const& e, QEL_Interval const& range, P& q)
{
    return [&target, &e, &range, &q](double const (&next)[1]) {
        P t;
        if (!e.evalPoint(next[0], t, DistUtilsAccess::limitSide(next[0], range)) || !isFinitePoint(t))
            return false;
        const double before = std::sqrt(target.distSq(q));
        const double size = magnitude(q) + before;
        if (std::sqrt(target.distSq(t)) > before + ROUNDING * size || std::sqrt(distSq(t, q)) > 2.0 * LAST_STEP * size)
            return false;
        q = t;
        return true;
    };
}

/// Full Newton steps on the stationarity of the distance along the curve while they shrink it.
/// The result is the parameter step over which the foot's derivative was carried (0: none).
template <class P, class E, class Target, class V>
double polishCurveFoot(Target const& target, E const& e, QEL_Interval const& range, double& t, P& q, V& d1, V& d2,
                       double previous = 0.0)
{
    double x[1] = {t};
    // The parameters of the derivatives in d1, d2 and of the last evaluation.
    double at = t, tt = t;
    P tq;
    V t1, t2;
    polishStationary<1>(
        x, &range, curveStationarity(target, q, d1, d2),
        [&](double const (&next)[1], Stationarity<1>& s) {
            tt = next[0];
            if (!e.eval2(next[0], tq, t1, t2, DistUtilsAccess::limitSide(next[0], range)) || !isFinitePoint(tq))
                return false;
            s = curveStationarity(target, tq, t1, t2);
            return true;
        },
        [&]() {
            q = tq;
            d1 = t1;
            d2 = t2;
            at = tt;
        },
        curvePointStep(target, e, range, q), previous);
    // A last step that kept the point alone leaves the derivative of the point before it: carried
    // to the foot to first order, it is the foot's own to the order of the step's square (the
    // slope taken from it at the end must not see the step's own first-order change).
    const double carried = x[0] - at;
    if (carried != 0.0)
        d1 = d1 + d2 * carried;
    t = x[0];
    return carried;
}

/// The most Newton steps of turnOntoNormal.
constexpr int MAX_TURNS = 16;

/// Far from a curve that is small or bends sharply against the distance, the distance is flat
/// along it on a scale far beyond the rounding of the parameter: the steps before stop where the
/// foot moves by less than rounding of the scene, while the offset still leans along the curve by
/// more than rounding. Where it leans by more than GRADIENT_FLOOR, Newton steps on the parameter
/// alone go on while they shrink the slope and lead no farther than rounding. The derivative
/// carried over a last step of the parameter by carried (0: none) is taken afresh where that step
/// was long against the curve's own bending (such a step is short against a distant target only).
template <class P, class E, class Target, class V>
void turnOntoNormal(Target const& target, E const& e, QEL_Interval const& range, double& t, P& q, V& d1, V& d2,
                    double carried)
{
    if (carried != 0.0 && std::sqrt(d2 * d2) * std::fabs(carried) > 1e-4 * std::sqrt(d1 * d1)) {
        P qt;
        V t1, t2;
        if (!e.eval2(t, qt, t1, t2, DistUtilsAccess::limitSide(t, range)) || !isFinitePoint(qt))
            return;
        q = qt;
        d1 = t1;
        d2 = t2;
    }
    double r = target.across(target.offset(q)) * target.across(d1);
    const double dist = std::sqrt(target.distSq(q)), size = magnitude(q) + dist;
    const auto leans = [&](V const& dx) {
        return std::fabs(r) > GRADIENT_FLOOR * size * std::sqrt(target.across(dx) * target.across(dx)) &&
               !heldByRange(t, r, range);
    };
    if (!leans(d1))
        return;
    for (int k = 0; k < MAX_TURNS; ++k) {
        const Stationarity<1> s = curveStationarity(target, q, d1, d2);
        if (!(s.H[0][0] > 0.0))
            return;
        double next = t + r / s.H[0][0];
        range.ropeValue(next);
        P qn;
        V n1, n2;
        if (next == t || !e.eval2(next, qn, n1, n2, DistUtilsAccess::limitSide(next, range)) || !isFinitePoint(qn))
            return;
        const double rn = target.across(target.offset(qn)) * target.across(n1);
        if (!(std::fabs(rn) < std::fabs(r)) || std::sqrt(target.distSq(qn)) > dist + ROUNDING * size)
            return;
        t = next;
        q = qn;
        d1 = n1;
        d2 = n2;
        r = rn;
        if (!leans(d1))
            return;
    }
}

/// The most evaluations of the bracketing descent below, each phase.
constexpr int MAX_BRACKET_STEPS = 80;

/// A descent that cannot fail to reach a local minimum, for searches whose steps ran out on a
/// stretch where the distance is far from quadratic: from the foot at t, steps that double while
/// the distance falls run downhill until a local minimum lies between the foot and the last
/// trial (the slope turns there, or the distance is higher there), which safeguarded Newton
/// steps (bisection where Newton leaves the bracket) then close in on. The
/// foot (t, q, d1, d2) becomes the lowest point found on the downhill side. True when it ends at
/// a minimum in the range or on a range end that the descent leads out of.
template <class P, class E, class Target, class V>
bool bracketDescent(Target const& target, E const& e, QEL_Interval const& range, double& t, P& q, V& d1, V& d2)
{
    const auto slopeAt = [&target](P const& x, V const& dx) {
        return target.across(target.offset(x)) * target.across(dx);
    };
    double num = slopeAt(q, d1);
    if (!(num != 0.0))
        return num == 0.0;
    const double dir = num > 0.0 ? 1.0 : -1.0;
    double f = target.distSq(q);
    P qx;
    V x1, x2;
    const auto evalAt = [&](double x) {
        return e.eval2(x, qx, x1, x2, DistUtilsAccess::limitSide(x, range)) && isFinitePoint(qx);
    };
    const auto moveTo = [&](double x) {
        t = x;
        q = qx;
        d1 = x1;
        d2 = x2;
        f = target.distSq(qx);
        num = slopeAt(qx, x1);
    };
    // Downhill until a minimum lies between t and hi: the slope turns by hi, or hi is higher.
    const double speed = std::sqrt(target.across(d1) * target.across(d1));
    double h = speed > 0.0 ? std::fabs(num) / (speed * speed) : range.getLength();
    if (!(h > 0.0) || !std::isfinite(h))
        h = range.getLength();
    double hi = t;
    bool bracketed = false;
    for (int k = 0; k < MAX_BRACKET_STEPS && !bracketed; ++k) {
        double x = t + dir * h;
        range.ropeValue(x);
        if (x == t)
            return true;
        if (!evalAt(x)) {
            h *= 0.5;
            continue;
        }
        if (!(dir * slopeAt(qx, x1) > 0.0) || !(target.distSq(qx) < f)) {
            hi = x;
            bracketed = true;
        } else {
            moveTo(x);
            h *= 2.0;
        }
    }
    if (!bracketed)
        return false;
    // Safeguarded Newton in the bracket between t (downhill) and hi.
    const double size = magnitude(q) + std::sqrt(f);
    for (int k = 0; k < MAX_BRACKET_STEPS; ++k) {
        const double gap = std::fabs(hi - t);
        if (!(gap * std::sqrt(target.across(d1) * target.across(d1)) > ROUNDING * size) ||
            !(gap > 4.0 * EPS * (std::fabs(t) + std::fabs(hi))))
            return true;
        const V d = target.across(target.offset(q));
        const V c1 = target.across(d1), c2 = target.across(d2);
        const double den = c1 * c1 - d * c2;
        double x = den > 0.0 ? t + num / den : hi;
        if (!((x - t) * dir > 0.0 && (hi - x) * dir > 0.0))
            x = 0.5 * (t + hi);
        if (!evalAt(x))
            return false;
        const double fx = target.distSq(qx);
        if (dir * slopeAt(qx, x1) > 0.0 && fx <= f)
            moveTo(x);
        else
            hi = x;
    }
    return true;
}

/// The most steps of the search for a nearer point where the curve stands still.
constexpr int MAX_PROBES = 40;

/// Where the curve stands still to second order at t (its point q), steps growing from the snap
/// tolerance tol (at most MAX_PROBES of them, each twice the one before) up to the range's
/// length look for a nearer point on either side, nearer by more than rounding (on a stretch where
/// the curve stands still, its points differ by rounding alone): the parameter of the first one
/// found, else t.
template <class P, class E, class Target>
double nearerAround(Target const& target, E const& e, QEL_Interval const& range, double t, P const& q, double tol)
{
    const double length = range.getLength();
    const double here = std::sqrt(target.distSq(q));
    const double below = here - ROUNDING * (magnitude(q) + here);
    double best = below > 0.0 ? below * below : 0.0, at = t;
    double h = tol > 0.0 ? 16.0 * tol : 1e-9 * length;
    if (h < 1e-12 * length)
        h = 1e-12 * length;
    for (int k = 0; k < MAX_PROBES && h > 0.0 && h <= length && at == t; ++k, h *= 2.0)
        for (double x : {t - h, t + h}) {
            range.ropeValue(x);
            P qx;
            if (x != t && e.evalPoint(x, qx, DistUtilsAccess::limitSide(x, range)) && isFinitePoint(qx) &&
                target.distSq(qx) < best) {
                best = target.distSq(qx);
                at = x;
            }
        }
    return at;
}

/// The local Newton search on the squared distance to a target along a curve, from t0 inside
/// range (which must contain t0 and be valid), every step clamped into the range, at most 30
/// steps (then the bracketing descent takes over). E offers eval2(t, point, d1, d2, side) and
/// evalPoint(t, point, side), both returning whether they could evaluate, and snapTolerance(). A
/// curve that cannot be evaluated at t0 gives no foot.
template <class P, class E, class Target>
Foot<P> localCurveFootTo(Target const& target, E const& e, double t0, QEL_Interval const& range,
                         double firstOrderRatio = Target::firstOrderRatio)
{
    using V = decltype(target.offset(P()));
    Foot<P> out;
    P q;
    V d1, d2;
    double t = t0;
    if (!e.eval2(t, q, d1, d2, DistUtilsAccess::limitSide(t, range)) || !isFinitePoint(q))
        return out;
    const double tol = e.snapTolerance();
    const double stepTol = std::sqrt(d1 * d1) * tol;
    const auto pointStep = curvePointStep(target, e, range, q);
    bool finished = false, halved = false;
    double lastStep = 0.0, carried = 0.0;
    int k = 0;
    for (; k < MAX_STEPS; ++k) {
        double x[1] = {t};
        const Stationarity<1> st = curveStationarity(target, q, d1, d2);
        // Before the first step only a start on the foot itself would be final: the search's
        // own step finds that too. Where the curve stands still the Newton step is no guide (the
        // foot barely moves along it, however far it goes), and the search's own steps leave.
        if (k > 0 && st.G[0][0] > EPS && finishedWithoutDerivatives<1>(x, &range, st, pointStep, lastStep)) {
            // The last step kept the point alone: its derivative is carried to the foot.
            carried = x[0] - t;
            d1 = d1 + d2 * carried;
            t = x[0];
            finished = true;
            break;
        }
        const V d = target.across(target.offset(q));
        const V c2 = target.across(d2);
        const double a = st.G[0][0];
        const double den = st.H[0][0];
        const double dd2 = d * c2;
        const double num = st.r[0];
        double next = t;
        if (a > EPS && den > EPS && den > 0.5 * a) {
            next = t + num / den;
        } else if (a > EPS) {
            next = t + firstOrderRatio * num / a;
        } else if (!(d * d < EPS)) {
            if (dd2 > EPS) {
                // A cusp: jump by the distance the curvature term allows and keep the nearer
                // side, when it is nearer than the cusp.
                const double h = std::sqrt(2.0 * dd2 / (c2 * c2));
                double t1 = t - h, t2 = t + h;
                range.ropeValue(t1);
                range.ropeValue(t2);
                P q1, q2;
                double best = target.distSq(q);
                if (e.evalPoint(t1, q1, QEL_LIMIT_FROM_ABOVE) && target.distSq(q1) < best) {
                    best = target.distSq(q1);
                    next = t1;
                }
                if (e.evalPoint(t2, q2, QEL_LIMIT_FROM_BELOW) && target.distSq(q2) < best)
                    next = t2;
            }
            // The curve stands still here to second order (control points coincide), or the
            // jump overshoots.
            if (next == t)
                next = nearerAround<P>(target, e, range, t, q, tol);
        }
        if (next != next)
            break;
        range.ropeValue(next);
        // Within the snap tolerance above the range's start the curve is evaluated on the knot
        // there from below, where it may jump onto another branch: the step goes onto the start,
        // which is evaluated from above.
        if (next > range[0] && next - range[0] <= tol)
            next = range[0];
        P qn;
        V n1, n2;
        if (!e.eval2(next, qn, n1, n2, DistUtilsAccess::limitSide(next, range)) || !isFinitePoint(qn))
            break;
        // A step that leads farther, or falls by less than a share of what the slope promises
        // (where the distance is concave, a first-order step can swing from one end of the
        // range to the other, onto the same point of a closed curve), is halved; one that still
        // does when it is below the snap tolerance stands beside a kink, and the search ends
        // unsettled there.
        const double before = st.dist;
        const double margin = before + ROUNDING * (magnitude(q) + before);
        const double promise = before > 0.0 ? SUFFICIENT_FALL * std::fabs(num) / before : 0.0;
        const auto fartherAt = [&](double x, P const& qx) {
            return std::sqrt(target.distSq(qx)) > margin - promise * std::fabs(x - t);
        };
        bool farther = fartherAt(next, qn);
        halved = halved || farther;
        for (int h = 0; h < MAX_HALVINGS && farther && std::fabs(next - t) > tol; ++h) {
            next = t + 0.5 * (next - t);
            if (!e.eval2(next, qn, n1, n2, DistUtilsAccess::limitSide(next, range)) || !isFinitePoint(qn))
                break;
            farther = fartherAt(next, qn);
        }
        if (farther)
            break;
        const double step = std::sqrt(distSq(qn, q));
        lastStep = step;
        const double dt = std::fabs(next - t);
        t = next;
        q = qn;
        d1 = n1;
        d2 = n2;
        if (!(step > stepTol && dt > tol)) {
            // Steps that had to be halved close in on a kink, which they cannot reach.
            out.settled = !halved;
            break;
        }
    }
    // Out of steps: the distance is far from quadratic over the way still to go.
    if (k == MAX_STEPS) {
        out.bracketed = true;
        if (bracketDescent(target, e, range, t, q, d1, d2)) {
            out.settled = true;
            lastStep = 0.0;
        }
    }
    if (!finished)
        carried = polishCurveFoot<P>(target, e, range, t, q, d1, d2, lastStep);
    turnOntoNormal<P>(target, e, range, t, q, d1, d2, carried);
    // Within the snap tolerance of a range end the curve is evaluated at that end, whose
    // derivatives then decide: a foot there is put on the end when the distance does not fall
    // back into the range from it, or when the end's point is no farther (an end on a knot,
    // whose snap zone holds the foot: the foot's point is the end's, and only on the end does
    // the side beyond the range no longer count).
    for (int end = 0; end < 2; ++end) {
        const double x = range[end];
        if (t == x || !(std::fabs(t - x) <= tol))
            continue;
        P qe;
        V e1, e2;
        if (e.eval2(x, qe, e1, e2, DistUtilsAccess::limitSide(x, range)) && isFinitePoint(qe)) {
            const double slope = target.across(target.offset(qe)) * target.across(e1);
            if ((end == 0 ? slope <= 0.0 : slope >= 0.0) || target.distSq(qe) <= target.distSq(q)) {
                t = x;
                q = qe;
            }
        }
    }
    out.point = q;
    out.t = t;
    out.dist = std::sqrt(target.distSq(q));
    out.found = true;
    out.settled = out.settled || finished;
    // Far from the curve a foot can be settled where the distance no longer tells its points
    // apart while its slope still does.
    const double r = target.across(target.offset(q)) * target.across(d1);
    const double speed = std::sqrt(target.across(d1) * target.across(d1));
    out.descends = std::fabs(r) > GRADIENT_FLOOR * (magnitude(q) + out.dist) * speed && !heldByRange(t, r, range);
    return out;
}

template <class P, class E>
Foot<P> localCurveFoot(P const& p, E const& e, double t0, QEL_Interval const& range)
{
    return localCurveFootTo<P>(PointTarget<P>{p}, e, t0, range);
}

/// A parameter near a break between G1 pieces (within 64 snap tolerances tol) is put on the
/// break, where steps halved beside a kink end up short of it; cell(x) gives the piece around x.
/// On return x lies on the break and piece is the piece below it, or both are as they were. The
/// searches from there go on into the piece the distance falls into, so a foot beside the break
/// is found as well.
template <class Cell>
void snapOntoBreak(double& x, double tol, Cell const& cell, QEL_Interval& piece)
{
    const double window = 64.0 * tol;
    if (!(tol > 0.0))
        return;
    // A break at x itself (the piece around it spans both sides), else the nearer end of the
    // piece around x.
    const QEL_Interval here = cell(x), left = cell(x - 2.0 * tol);
    if (!here.isValid() || !left.isValid())
        return;
    double k = left.getMax();
    if (!(std::fabs(x - k) <= 2.0 * tol))
        k = std::fabs(x - here.getMin()) < std::fabs(here.getMax() - x) ? here.getMin() : here.getMax();
    if (!(std::fabs(x - k) <= window))
        return;
    const QEL_Interval below = cell(k - 2.0 * tol), above = cell(k + 2.0 * tol);
    if (!below.isValid() || !above.isValid())
        return;
    if (below.getMax() == k && above.getMin() == k && below.getLength() > 0.0) {
        x = k;
        piece = below;
    }
}

/// The most pieces that settleBetweenBreaks searches.
constexpr int MAX_PIECES = 64;

/// A search that did not settle swung across breaks of the range, where Newton steps overshoot a
/// kink: the search goes on piece by piece between the curve's G1 breaks, in the piece the foot
/// ended in, then past a break it is held on while the distance still falls beyond it, or where
/// the curve jumps there onto a nearer point.
template <class P, class CurvePtr, class Target>
Foot<P> settleBetweenBreaks(Target const& target, CurvePtr const& curve, QEL_Interval const& searched, Foot<P> f,
                            double ratio)
{
    const CurveEvaluator<CurvePtr> e{curve};
    QEL_Interval piece;
    DistUtilsAccess::g1Range(curve, f.t, piece, &searched);
    double from = f.t;
    snapOntoBreak(
        from, e.snapTolerance(),
        [&](double x) {
            QEL_Interval r;
            if (searched.contains(x))
                DistUtilsAccess::g1Range(curve, x, r, &searched);
            return r;
        },
        piece);
    // A foot put onto a break from above goes on in its own piece, above the break: the one
    // below can lead away to a minimum of its own (where the curve jumps, of another branch).
    QEL_Interval both;
    if (from < f.t) {
        DistUtilsAccess::g1Range(curve, from + 2.0 * e.snapTolerance(), both, &searched);
        if (both.isValid() && both.getMin() == from)
            piece = both;
    }
    // Where the slopes beside a break are rounding alone (a target far off), the walk can turn
    // back and forth across it. Each step depends on its piece and start alone, so once these
    // repeat the walk runs round the same searches to the end: their feet are taken from the
    // first round instead of being searched again.
    struct Visit {
        double lo, hi, from;
        Foot<P> g;
    };
    Visit visits[MAX_PIECES];
    int visited = 0;
    for (int k = 0; k < MAX_PIECES && piece.isValid() && piece.getLength() > 0.0; ++k) {
        piece.ropeValue(from);
        int j = 0;
        while (j < visited && !(visits[j].lo == piece[0] && visits[j].hi == piece[1] && visits[j].from == from))
            ++j;
        if (j < visited) {
            for (int m = 0; k + m < MAX_PIECES; ++m) {
                Foot<P> const& g = visits[j + m % (visited - j)].g;
                if (g.dist <= f.dist)
                    f = g;
            }
            break;
        }
        const Foot<P> g = localCurveFootTo<P>(target, e, from, piece, ratio);
        if (!g.found)
            break;
        visits[visited++] = Visit{piece[0], piece[1], from, g};
        if (g.dist <= f.dist)
            f = g;
        const bool up = g.t >= piece.getMax() && g.t < searched.getMax();
        const bool down = g.t <= piece.getMin() && g.t > searched.getMin();
        if (!g.settled || (!up && !down))
            break;
        // The descent just beyond the break, or a jump there onto a nearer point.
        decltype(g.point) q;
        decltype(target.offset(g.point)) d1, d2;
        if (!e.eval2(g.t, q, d1, d2, up ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW) || !isFinitePoint(q))
            break;
        const double r = target.across(target.offset(q)) * target.across(d1);
        if (!(up ? r > 0.0 : r < 0.0) && !(target.distSq(q) < g.dist * g.dist))
            break;
        // The range around a break spans both pieces beside it.
        DistUtilsAccess::g1Range(curve, g.t, both, &searched);
        if (!both.isValid())
            break;
        piece = up ? QEL_Interval(g.t, both.getMax()) : QEL_Interval(both.getMin(), g.t);
        from = g.t;
    }
    return f;
}

/// A foot within the snap zone of a G1 break of the curve (twice its snap tolerance: within one
/// the curve is evaluated on the break), goes onto the break when its point there, on the foot's
/// side of it, is no farther. Where the curve jumps at the break, that side is the foot's point.
template <class P, class CurvePtr, class Target>
void putOnNearBreak(Target const& target, CurvePtr const& curve, QEL_Interval const& searched, Foot<P>& f)
{
    QEL_Interval piece;
    DistUtilsAccess::g1Range(curve, f.t, piece, &searched);
    const double tol = curve->getParameterSnapTolerance();
    if (!piece.isValid())
        return;
    for (int end = 0; end < 2; ++end) {
        const double x = piece[end];
        P q;
        if (x == f.t || !(std::fabs(x - f.t) <= 2.0 * tol) || !searched.contains(x) ||
            !curve->evalPointAt(x, q, f.t > x ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW) || !isFinitePoint(q) ||
            !(target.distSq(q) <= f.dist * f.dist))
            continue;
        f.t = x;
        f.point = q;
        f.dist = std::sqrt(target.distSq(q));
        return;
    }
}

/// The NURBS core of the curve when it is of kind Nurbs, else null. The type test is made on the
/// object itself: a smart pointer of that kind would cost two references per query.
template <class Nurbs, class CurvePtr>
QEL_NurbsCurveBase const* nurbsCoreAs(CurvePtr const& curve)
{
    auto const* object = curve.DataPtr();
    return object && object->IsAKindOf(Nurbs::ClassName()) ? &static_cast<Nurbs const*>(object)->base() : nullptr;
}

/// Whether the curve is a NURBS curve none of whose knots lies in [a, b], which lies within its
/// knots, so that it is analytic there; false for other kinds, which may break anywhere.
template <class Nurbs, class CurvePtr>
bool nurbsKnotFree(CurvePtr const& curve, double a, double b)
{
    QEL_NurbsCurveBase const* core = nurbsCoreAs<Nurbs>(curve);
    return core && core->isKnotFree(a, b);
}
template <class CurvePtr>
bool knotFree(CurvePtr const&, double, double)
{
    return false;
}
inline bool knotFree(QEL_Curve1d_ptr const& curve, double a, double b)
{
    return nurbsKnotFree<QEL_NurbsCurve1d>(curve, a, b);
}
inline bool knotFree(QEL_Curve2d_ptr const& curve, double a, double b)
{
    return nurbsKnotFree<QEL_NurbsCurve2d>(curve, a, b);
}
inline bool knotFree(QEL_Curve3d_ptr const& curve, double a, double b)
{
    return nurbsKnotFree<QEL_NurbsCurve3d>(curve, a, b);
}

/// The local search from start on a curve (the target's distance, first-order steps shortened by
/// ratio); a range that does not hold start becomes the G1 range around it (a start outside that
/// too is clamped into it). The range searched is written, increasing, only when a foot is found.
template <class P, class CurvePtr, class Target>
Foot<P> localFootOnCurve(Target const& target, CurvePtr const& curve, double start, QEL_Interval& range,
                         double ratio = Target::firstOrderRatio)
{
    // The searches read a range's ends in order: a decreasing one is searched increasing.
    QEL_Interval searched = range;
    if (searched.isDecreasing())
        searched.swapLimits();
    if (!searched.contains(start)) {
        // Beyond the domain the break lookups answer with the whole domain, breaks and all: the
        // range is the one around the domain's end nearest to the start.
        double from = start;
        const QEL_Interval domain = curve->getDomain();
        if (domain.isValid() && isFinite(from))
            domain.ropeValue(from);
        DistUtilsAccess::g1Range(curve, from, searched);
        if (!searched.isValid())
            searched = curve->getDomain();
        if (!searched.isValid() || !isFinite(start))
            return Foot<P>();
        searched.ropeValue(start);
    }
    Foot<P> f = localCurveFootTo<P>(target, CurveEvaluator<CurvePtr>{curve}, start, searched, ratio);
    // A foot that converged onto a kink, seen from below (as every parameter but the range's start
    // is evaluated): the distance may still fall past it. A NURBS curve kinks on knots alone:
    // between them a settled foot's distance changes by rounding over the snap zone.
    if (f.found && f.settled && f.t > searched.getMin()) {
        const CurveEvaluator<CurvePtr> e{curve};
        const double tol = e.snapTolerance();
        const double x = f.t + 2.0 * tol;
        P q;
        if (searched.contains(x) && !knotFree(curve, f.t - 4.0 * tol, f.t + 4.0 * tol) &&
            e.evalPoint(x, q, QEL_LIMIT_FROM_ABOVE) && target.distSq(q) < target.distSq(f.point))
            f.settled = false;
    }
    // The search goes on with whole first-order steps: halving keeps them from leading farther.
    const bool unsettled = f.found && (!f.settled || f.descends);
    if (unsettled)
        f = settleBetweenBreaks<P>(target, curve, searched, f, 1.0);
    // Steps halved beside a jump end at the edge of its snap zone, where the curve is evaluated on
    // the break's far side.
    if (f.found && (f.bracketed || unsettled))
        putOnNearBreak(target, curve, searched, f);
    if (f.found)
        range = searched;
    return f;
}

/// A foot on an end of range (or within the snap tolerance of it, where the curve is evaluated
/// as on the end) beyond which the curve's domain goes on (the range of samples or of a span
/// searched) is searched on from there in the G1 range around it; a nearer foot replaces f.
template <class P, class CurvePtr, class Target>
void searchPastRangeEnd(Target const& target, CurvePtr const& curve, QEL_Interval const& range, Foot<P>& f,
                        double ratio = Target::firstOrderRatio)
{
    if (!f.found)
        return;
    const QEL_Interval domain = curve->getDomain();
    const double tol = curve->getParameterSnapTolerance();
    const bool nearTop = range.getMax() - f.t <= tol && f.t < domain.getMax();
    const bool nearBottom = f.t - range.getMin() <= tol && f.t > domain.getMin();
    if (!nearTop && !nearBottom)
        return;
    QEL_Interval wider;
    Foot<P> g = localFootOnCurve<P>(target, curve, f.t, wider, ratio);
    // Held again on an end of that range where the domain goes on (a kink, or the piece before
    // a jump): on across the breaks while the distance falls beyond them.
    const bool held = g.found && ((std::fabs(g.t - wider.getMin()) <= tol && g.t > domain.getMin()) ||
                                  (std::fabs(g.t - wider.getMax()) <= tol && g.t < domain.getMax()));
    if (held)
        g = settleBetweenBreaks<P>(target, curve, domain, g, ratio);
    // The search went on downhill from f: at a distance equal to rounding (far from the curve,
    // where the distance no longer tells the feet apart) its foot is the one stationary.
    if (g.found && g.dist <= f.dist)
        f = g;
}

} // namespace dist
} // namespace qel_detail
