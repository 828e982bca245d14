#pragma once

#include "qel/geometry/Surface3d.h"
#include "qel/math/TransformationUtils.h"
#include "qel/utils/detail/MaxDistance.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

/// The minimum distances: the small linear solves and the step choice of the Newton searches,
/// and the curve pair (local, sampled, global and the lists of local minima) written once for
/// planar, space and surface-curve pairs over each kind's evaluators. The pair records, ranges
/// and writers are those of the maximum distances.
namespace qel_detail {
namespace dist {

/// x = m^-1 r for a symmetric or general N x N system; false when the inversion refuses it.
template <int N>
bool solve(const double (&m)[N][N], double const* r, double* x)
{
    double inv[N][N];
    if (!QEL_TransformationUtils::evalInverse(m, inv))
        return false;
    QEL_TransformationUtils::evalProduct(inv, r, x);
    return true;
}

/// x = m^-1 r for a 2 x 2 system, singular when |det m| <= 1.490116119385e-8 scale.
inline bool solveScaled(const double (&m)[2][2], double const* r, double* x, double scale)
{
    const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    if (!(std::fabs(det) > 1.490116119385e-8 * scale))
        return false;
    x[0] = (m[1][1] * r[0] - m[0][1] * r[1]) / det;
    x[1] = (m[0][0] * r[1] - m[1][0] * r[0]) / det;
    return std::isfinite(x[0]) && std::isfinite(x[1]);
}

/// The Newton component only where it points the way of the damped first-order one and is
/// strictly shorter.
inline double newtonOrDamped(double n, double g) { return n * g > EPS && std::fabs(g) > std::fabs(n) ? n : g; }

/// One second-order evaluation of a surface at uv, the limit sides from the ranges.
struct SurfaceState {
    QEL_2dPoint uv;
    QEL_3dPoint P;
    QEL_3dVector Su, Sv, Suu, Suv, Svv;
};

inline bool evalSurface(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, QEL_Interval const& U,
                        QEL_Interval const& V, SurfaceState& s)
{
    s.uv = uv;
    return surface->evalDeriv2At(uv[0], uv[1], s.P, s.Su, s.Sv, s.Suu, s.Suv, s.Svv,
                                 DistUtilsAccess::limitSide(uv[0], U), DistUtilsAccess::limitSide(uv[1], V)) &&
           isFinitePoint(s.P) && isFinitePoint(s.Su) && isFinitePoint(s.Sv) && isFinitePoint(s.Suu) &&
           isFinitePoint(s.Suv) && isFinitePoint(s.Svv);
}

/// The share of the square of a surface's larger speed below which the area its derivatives span
/// counts as vanished.
constexpr double RANK_ONE = 1e-6;

/// Whether the surface's point moves along one direction alone, whichever parameter moves: its
/// derivatives are parallel (a net collapsed onto a line) or one of them all but vanishes.
inline bool rankOne(SurfaceState const& s)
{
    const double top = std::fmax(s.Su.Length(), s.Sv.Length());
    return CrossProduct(s.Su, s.Sv).Length() <= RANK_ONE * top * top;
}

/// The share of the scene below which a surface point's movement along a parameter over its
/// range counts as standing still.
constexpr double STILL_SHARE = 1e-9;

/// Whether the surface point all but stands still along one of its parameters over its range (a
/// collapsed row or corner of the net, a pole), in a scene of the given size: it may sit on a
/// break beyond which the surface moves again.
inline bool standsStill(SurfaceState const& s, QEL_Interval const& U, QEL_Interval const& V, double size)
{
    return std::fmin(s.Su.Length() * U.getLength(), s.Sv.Length() * V.getLength()) <= STILL_SHARE * size;
}

/// The movement threshold of a surface point: a quarter of its snap tolerances along the
/// derivatives.
inline double surfaceThreshold(QEL_Surface3d const& surface, SurfaceState const& s)
{
    const QEL_2dVector tol = surface.getParameterSnapTolerances();
    return 0.25 * (tol[0] * s.Su.Length() + tol[1] * s.Sv.Length());
}

/// Whether t sits on an end of its range and the step to next would leave it there.
inline bool heldAtEnd(double t, double next, QEL_Interval const& range)
{
    return (t == range.getMin() && next < t) || (t == range.getMax() && next > t);
}

/// The step of one parameter alone towards the other object's point: Newton on the second-order
/// term h where it is positive, else the first-order step on the first-order term a; last when
/// neither can be taken.
inline double ownCurveStep(double r, double a, double h, bool& last)
{
    if (h > EPS)
        return r / h;
    if (a > EPS)
        return r / a;
    last = true;
    return 0.0;
}

/// The direction of the parameters along which the Hessian of half the squared distance, in
/// units of length, is most negative (a saddle of the distance), turned downhill; false where no
/// curvature is below this share of the largest.
constexpr double SADDLE_SHARE = 1e-8;

template <int N>
bool downhillCurvature(Stationarity<N> const& s, double (&dir)[N])
{
    double A[N][N], E[N][N], scale[N];
    for (int i = 0; i < N; ++i) {
        scale[i] = stepScale(s, i);
        if (!(scale[i] > 0.0) || !isFinite(scale[i]))
            return false;
    }
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            A[i][j] = s.H[i][j] / (scale[i] * scale[j]);
            E[i][j] = i == j ? 1.0 : 0.0;
        }
    // Jacobi rotations.
    for (int sweep = 0; sweep < 12; ++sweep)
        for (int i = 0; i < N; ++i)
            for (int j = i + 1; j < N; ++j) {
                if (!(std::fabs(A[i][j]) > 1e-300))
                    continue;
                const double theta = 0.5 * (A[j][j] - A[i][i]) / A[i][j];
                const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
                for (int k = 0; k < N; ++k) {
                    const double a = A[k][i], b = A[k][j];
                    A[k][i] = c * a - sn * b;
                    A[k][j] = sn * a + c * b;
                }
                for (int k = 0; k < N; ++k) {
                    const double a = A[i][k], b = A[j][k];
                    A[i][k] = c * a - sn * b;
                    A[j][k] = sn * a + c * b;
                    const double e = E[k][i], f = E[k][j];
                    E[k][i] = c * e - sn * f;
                    E[k][j] = sn * e + c * f;
                }
            }
    int low = 0;
    double top = 0.0;
    for (int i = 0; i < N; ++i) {
        top = std::fmax(top, std::fabs(A[i][i]));
        if (A[i][i] < A[low][low])
            low = i;
    }
    if (!(A[low][low] < -SADDLE_SHARE * top))
        return false;
    double slope = 0.0;
    for (int i = 0; i < N; ++i) {
        dir[i] = E[i][low] / scale[i];
        slope += s.r[i] * dir[i];
    }
    if (slope < 0.0)
        for (double& x : dir)
            x = -x;
    return true;
}

/// A parameter within its snap tolerance of an end of its range that is an end of the domain is
/// evaluated on that end, so it goes there, its point unchanged: a search that stopped inside the
/// zone had left it beside the end, where its descent outward looked like one into the range.
inline void ontoDomainEnd(double& x, double tol, QEL_Interval const& range, QEL_Interval const& domain)
{
    for (double end : {range.getMin(), range.getMax()})
        if ((end == domain.getMin() || end == domain.getMax()) && std::fabs(x - end) <= tol)
            x = end;
}

/// The share of a distance (or squared distance) within which a pair searched again from a pair
/// is no farther: a search that moves a pair along its valley changes its distance by rounding.
constexpr double ROUNDING_SHARE = 1e-12;

/// The stationarity data with the parameters marked fixed taken out: no gradient, no coupling
/// and a unit diagonal, so that the polish moves the others alone.
template <int N>
Stationarity<N> withFixed(Stationarity<N> s, bool const (&fixed)[N])
{
    for (int k = 0; k < N; ++k) {
        if (!fixed[k])
            continue;
        s.r[k] = 0.0;
        for (int j = 0; j < N; ++j)
            s.H[k][j] = s.H[j][k] = s.G[k][j] = s.G[j][k] = j == k ? 1.0 : 0.0;
    }
    return s;
}

/// Whether t lies on an end of its search range that is inside the domain: a sampled search held
/// there goes on beyond its samples.
inline bool heldInsideDomain(double t, QEL_Interval const& range, QEL_Interval const& domain)
{
    return (t == range.getMin() || t == range.getMax()) && t != domain.getMin() && t != domain.getMax();
}

/// The piece of pieceAround, x left where it is.
template <class Cell, class FallsAbove>
QEL_Interval pieceBeside(double x, double tol, QEL_Interval const& range, Cell const& cell,
                         FallsAbove const& fallsAbove)
{
    auto piece = [&](double y) {
        range.ropeValue(y);
        const QEL_Interval g = cell(y);
        QEL_Interval r = range;
        if (g.isValid())
            r = QEL_Interval(std::fmax(range.getMin(), g.getMin()), std::fmin(range.getMax(), g.getMax()));
        return r.isValid() && r.contains(x) ? r : range;
    };
    const QEL_Interval below = piece(x - 2.0 * tol), above = piece(x + 2.0 * tol);
    if (below.getMax() > x || above.getMin() < x)
        return below.getLength() < above.getLength() ? below : above;
    return fallsAbove() ? above : below;
}

/// The step s from x cut where it first meets a range end: x + a s with the largest a <= 1 that
/// keeps every parameter in its range, the parameter that meets its end put on it exactly; a
/// parameter already on an end that s pushes outward stays there. False when the step leaves no
/// range (nothing to cut).
template <int N>
bool cutAtRangeEnd(double const (&x)[N], double const (&s)[N], QEL_Interval const* ranges, double (&next)[N])
{
    double a = 1.0;
    int limit = -1;
    bool held[N];
    for (int k = 0; k < N; ++k) {
        const double end = s[k] > 0.0 ? ranges[k].getMax() : ranges[k].getMin();
        held[k] = s[k] != 0.0 && x[k] == end;
        if (held[k])
            continue;
        if (s[k] != 0.0 && (x[k] + s[k] > ranges[k].getMax() || x[k] + s[k] < ranges[k].getMin())) {
            const double share = (end - x[k]) / s[k];
            if (share < a) {
                a = share > 0.0 ? share : 0.0;
                limit = k;
            }
        }
    }
    bool any = limit >= 0;
    for (int k = 0; k < N; ++k)
        any = any || held[k];
    if (!any)
        return false;
    for (int k = 0; k < N; ++k) {
        next[k] = held[k] ? x[k] : x[k] + a * s[k];
        ranges[k].ropeValue(next[k]);
    }
    if (limit < 0)
        return true;
    next[limit] = s[limit] > 0.0 ? ranges[limit].getMax() : ranges[limit].getMin();
    return true;
}

/// The G1 piece within range of a parameter at x, cell(y) giving the G1 range around y (invalid
/// where there is none): on a break between pieces the one the distance falls into beyond x
/// (fallsAbove() for the upper one), the lower one where it falls into neither. An x within
/// 2 tol of an end of its piece (a break, where evaluations near a knot would see the derivatives
/// of the piece beyond it, or an end of the range, where a search stopped short of it) is put on
/// that end; the search from there leaves it where the distance falls inward. Put on a break
/// inside the range, x takes the piece of a break: evaluated beside it, x saw the derivatives of
/// the piece beyond, and the distance may fall there alone.
template <class Cell, class FallsAbove>
QEL_Interval pieceAround(double& x, double tol, QEL_Interval const& range, Cell const& cell,
                         FallsAbove const& fallsAbove)
{
    const QEL_Interval p = pieceBeside(x, tol, range, cell, fallsAbove);
    const double end = std::fabs(x - p.getMin()) <= 2.0 * tol   ? p.getMin()
                       : std::fabs(x - p.getMax()) <= 2.0 * tol ? p.getMax()
                                                                : x;
    if (end == x)
        return p;
    x = end;
    return end > range.getMin() && end < range.getMax() ? pieceBeside(x, tol, range, cell, fallsAbove) : p;
}

template <class P>
using CurvePair = MaxPair<P, double, double>;

/// The stationarity data of a curve pair in (t1, t2).
template <class P, class V>
Stationarity<2> curvePairStationarity(P const& P1, P const& P2, V const& D1, V const& D2, V const& E1, V const& E2)
{
    const V d = P2 - P1;
    Stationarity<2> s;
    s.r[0] = d * D1;
    s.r[1] = -(d * D2);
    s.G[0][0] = D1 * D1;
    s.G[0][1] = s.G[1][0] = -(D1 * D2);
    s.G[1][1] = D2 * D2;
    s.H[0][0] = s.G[0][0] - d * E1;
    s.H[0][1] = s.H[1][0] = s.G[0][1];
    s.H[1][1] = s.G[1][1] + d * E2;
    s.scale[0] = D1.Length();
    s.scale[1] = D2.Length();
    s.dist = d.Length();
    s.size = magnitude(P1) + magnitude(P2) + s.dist;
    return s;
}

/// The current pair of a curve pair search: both parameters with their points and first and
/// second derivatives.
template <class P>
struct CurvePairState {
    using V = decltype(P() - P());
    double t1 = 0.0, t2 = 0.0;
    P P1, P2;
    V D1, D2, E1, E2;
};

/// Evaluates both curves at (t1, t2), the limit sides from the ranges; false when either fails.
template <class C1, class C2, class P>
bool evalCurvePair(C1 const& c1, C2 const& c2, QEL_Interval const& R1, QEL_Interval const& R2, double t1, double t2,
                   CurvePairState<P>& s)
{
    CurvePairState<P> n;
    n.t1 = t1;
    n.t2 = t2;
    if (!evalCurve(c1, t1, R1, n.P1, n.D1, n.E1) || !evalCurve(c2, t2, R2, n.P2, n.D2, n.E2))
        return false;
    s = n;
    return true;
}

template <class P>
Stationarity<2> curvePairStationarity(CurvePairState<P> const& s)
{
    return curvePairStationarity(s.P1, s.P2, s.D1, s.D2, s.E1, s.E2);
}

template <class C1, class C2, class P>
void polishCurvePair(C1 const& c1, C2 const& c2, QEL_Interval const& R1, QEL_Interval const& R2, CurvePairState<P>& s)
{
    double x[2] = {s.t1, s.t2};
    const QEL_Interval ranges[2] = {R1, R2};
    CurvePairState<P> trial;
    polishStationary<2>(
        x, ranges, curvePairStationarity(s),
        [&](double const (&next)[2], Stationarity<2>& st) {
            if (!evalCurvePair(c1, c2, R1, R2, next[0], next[1], trial))
                return false;
            st = curvePairStationarity(trial);
            return true;
        },
        [&]() { s = trial; });
    s.t1 = x[0];
    s.t2 = x[1];
}

/// The share of the scene's size below which the gradient of a pair along its free parameters
/// counts as vanished.
constexpr double PAIR_SETTLED = 1e-11;

/// Whether the pair is stationary in the ranges: the gradient vanishes along every parameter not
/// held on a range end by a descent out of the range.
template <class P>
bool curvePairSettled(CurvePairState<P> const& s, QEL_Interval const& R1, QEL_Interval const& R2)
{
    const Stationarity<2> st = curvePairStationarity(s);
    const double x[2] = {s.t1, s.t2};
    const QEL_Interval ranges[2] = {R1, R2};
    bool held[2];
    const double limit = PAIR_SETTLED * st.size;
    return freeResidualSq(x, st, ranges, held) <= limit * limit;
}

/// t clamped into range, and onto an end of it within the snap tolerance tol: the curves'
/// evaluations snap a parameter that near onto a knot, so that nearer it the distance neither
/// falls nor tells which piece it belongs to.
inline double snappedInto(double t, QEL_Interval const& range, double tol)
{
    range.ropeValue(t);
    if (t - range.getMin() <= tol)
        return range.getMin();
    return range.getMax() - t <= tol ? range.getMax() : t;
}

/// uv with each parameter within the surface's snap tolerance of an end of its range put on that
/// end, where the evaluator puts it anyway; false when none is.
inline bool ontoNearEnds(QEL_Surface3d const& surface, QEL_Interval const& U, QEL_Interval const& V, QEL_2dPoint& uv)
{
    const QEL_2dVector tol = surface.getParameterSnapTolerances();
    const QEL_2dPoint before = uv;
    uv[0] = snappedInto(uv[0], U, tol[0]);
    uv[1] = snappedInto(uv[1], V, tol[1]);
    return !(uv[0] == before[0] && uv[1] == before[1]);
}

/// The Newton search for the nearest pair of two curves from the evaluated pair s inside the
/// ranges: the Newton step where it agrees with the damped first-order step, each curve's own
/// half step where the tangents are parallel, then the polish. thr and tol are the movement and
/// parameter thresholds of the two curves. Whether a step had to be halved, came out as none or
/// left a point where it was.
template <class C1, class C2, class P>
bool descendCurvePair(C1 const& c1, C2 const& c2, QEL_Interval const& R1, QEL_Interval const& R2,
                      double const (&thr)[2], double const (&tol)[2], CurvePairState<P>& s)
{
    using V = typename CurvePairState<P>::V;
    const double sr = DistUtilsAccess::stepRatio();
    double& t1 = s.t1;
    double& t2 = s.t2;
    P& P1 = s.P1;
    P& P2 = s.P2;
    V& D1 = s.D1;
    V& D2 = s.D2;
    V& E1 = s.E1;
    V& E2 = s.E2;
    bool halted = false;
    for (int count = 0; count < MAX_STEPS;) {
        const V d = P2 - P1;
        const double r[2] = {d * D1, d * D2};
        const double m11 = D1 * D1, m12 = D1 * D2, m22 = D2 * D2;
        const double M[2][2] = {{m11, m12}, {m12, m22}};
        double n1 = t1, n2 = t2, g[2] = {0.0, 0.0};
        bool last = false;
        // Singular relative to the tangents' lengths: nearly parallel tangents count as parallel.
        const double scale = m11 * m22;
        const bool firstOrder = solveScaled(M, r, g, scale);
        if (firstOrder) {
            double st[2] = {sr * g[0], sr * g[1]}, n[2];
            const double H[2][2] = {{m11 - d * E1, m12}, {m12, m22 + d * E2}};
            if (solveScaled(H, r, n, scale)) {
                st[0] = newtonOrDamped(n[0], st[0]);
                st[1] = newtonOrDamped(n[1], st[1]);
            }
            n1 = t1 + st[0];
            n2 = t2 - st[1];
            // A parameter held at a range end that the step pushes outward stays there; the
            // other then takes its own step towards the held point.
            const bool held1 = heldAtEnd(t1, n1, R1), held2 = heldAtEnd(t2, n2, R2);
            if (held1 && held2) {
                n1 = t1;
                n2 = t2;
                last = true;
            } else if (held1) {
                n1 = t1;
                n2 = t2 - ownCurveStep(r[1], m22, m22 + d * E2, last);
            } else if (held2) {
                n2 = t2;
                n1 = t1 + ownCurveStep(r[0], m11, m11 - d * E1, last);
            }
        } else if (m11 > EPS && m22 > EPS) {
            n1 = t1 + 0.5 * r[0] / m11;
            n2 = t2 - 0.5 * r[1] / m22;
        } else if (m11 > EPS) {
            n1 = t1 + r[0] / m11;
        } else if (m22 > EPS) {
            n2 = t2 - r[1] / m22;
        } else {
            last = true;
        }
        if (!isFinite(n1) || !isFinite(n2))
            break;
        R1.ropeValue(n1);
        R2.ropeValue(n2);
        P nP1, nP2;
        V nD1, nD2, nE1, nE2;
        if (!evalCurve(c1, n1, R1, nP1, nD1, nE1) || !evalCurve(c2, n2, R2, nP2, nD2, nE2))
            break;
        // A step that takes the points apart is refused: halved until it brings them nearer; when
        // no halving does, the damped first-order step (a descent direction) is tried the same way.
        const double before = distSq(P1, P2);
        halted = halted || (n1 == t1 && n2 == t2);
        bool refused = false;
        for (int attempt = 0; attempt < 2 && !refused && distSq(nP1, nP2) > before; ++attempt) {
            halted = true;
            if (attempt == 1) {
                if (!firstOrder)
                    break;
                n1 = t1 + sr * g[0];
                n2 = t2 - sr * g[1];
                R1.ropeValue(n1);
                R2.ropeValue(n2);
                refused = !evalCurve(c1, n1, R1, nP1, nD1, nE1) || !evalCurve(c2, n2, R2, nP2, nD2, nE2);
            }
            for (int h = 0; h < MAX_HALVINGS && !refused && distSq(nP1, nP2) > before; ++h) {
                n1 = t1 + 0.5 * (n1 - t1);
                n2 = t2 + 0.5 * (n2 - t2);
                refused = !evalCurve(c1, n1, R1, nP1, nD1, nE1) || !evalCurve(c2, n2, R2, nP2, nD2, nE2);
            }
        }
        if (refused || distSq(nP1, nP2) > before)
            break;
        const double m1 = std::sqrt(distSq(nP1, P1)), m2 = std::sqrt(distSq(nP2, P2));
        const double dt1 = std::fabs(n1 - t1), dt2 = std::fabs(n2 - t2);
        // A step that moves a parameter but not its point stands in a snap zone or on a stretch
        // where the curve stands still.
        halted = halted || (m1 == 0.0 && dt1 > 0.0) || (m2 == 0.0 && dt2 > 0.0);
        ++count;
        t1 = n1;
        t2 = n2;
        P1 = nP1;
        P2 = nP2;
        D1 = nD1;
        D2 = nD2;
        E1 = nE1;
        E2 = nE2;
        if (last || (m1 <= thr[0] && m2 <= thr[1]) || (dt1 <= tol[0] && dt2 <= tol[1]))
            break;
    }
    polishCurvePair(c1, c2, R1, R2, s);
    return halted;
}

/// The G1 piece of a curve that a pair search goes on in from t inside searched: the piece
/// around t, or where t lies on a break the piece beside it on the side dir (below for 0). A t
/// within the snap tolerance above a break is on it: evaluated from below, as the searches
/// evaluate inside their ranges, it gives the point of the piece below.
template <class C>
QEL_Interval pieceOf(C const& curve, double t, int dir, QEL_Interval const& searched)
{
    QEL_Interval around;
    DistUtilsAccess::g1Range(curve, t, around, &searched);
    if (!around.isValid())
        return searched;
    const double snap = curve->getParameterSnapTolerance();
    if (dir == 0 && t > around.getMin() && t - around.getMin() <= snap && around.getMin() > searched.getMin()) {
        t = around.getMin();
        dir = -1;
        DistUtilsAccess::g1Range(curve, t, around, &searched);
        if (!around.isValid())
            return searched;
    }
    // The range around a break spans both pieces beside it.
    const double tol = 2.0 * snap;
    bool onBreak = false;
    if (t > around.getMin() && t < around.getMax() && searched.contains(t - tol)) {
        QEL_Interval below;
        DistUtilsAccess::g1Range(curve, t - tol, below, &searched);
        onBreak = below.isValid() && below.getMax() == t;
    }
    if (!onBreak)
        return around;
    return dir > 0 ? QEL_Interval(t, around.getMax()) : QEL_Interval(around.getMin(), t);
}

/// The side (+1 above, -1 below, 0 none) beyond an end of piece inside searched on which the
/// distance to the point other still falls along parameter t of a curve whose point there is
/// own; none where the curve jumps there (no descent leads across a gap).
template <class C, class P>
int descentBeyond(C const& curve, double t, QEL_Interval const& piece, QEL_Interval const& searched, P const& own,
                  P const& other)
{
    using V = decltype(P() - P());
    const bool up = t >= piece.getMax() && t < searched.getMax();
    const bool down = t <= piece.getMin() && t > searched.getMin();
    if (!up && !down)
        return 0;
    P q;
    V d1, d2;
    if (!curve->evalDeriv2At(t, q, d1, d2, up ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW) || !isFinitePoint(q) ||
        !isFinitePoint(d1))
        return 0;
    const double gap = std::sqrt(distSq(own, other));
    if (distSq(q, own) > ROUNDING * ROUNDING * (magnitude(own) + gap) * (magnitude(own) + gap))
        return 0;
    const double r = (other - q) * d1;
    if (up)
        return r > 0.0 ? 1 : 0;
    return r < 0.0 ? -1 : 0;
}

/// Whether the trial pair n improves on the pair s (with its data st and free residual): it is
/// nearer, or (where the distance no longer shows the gain) as near to rounding with a smaller
/// gradient.
template <class P>
bool lowerPair(CurvePairState<P> const& n, CurvePairState<P> const& s, QEL_Interval const (&ranges)[2],
               Stationarity<2> const& st, double residual)
{
    const double before = std::sqrt(distSq(s.P1, s.P2)), after = std::sqrt(distSq(n.P1, n.P2));
    if (after < before)
        return true;
    if (!(after <= before + ROUNDING * st.size))
        return false;
    const double x[2] = {n.t1, n.t2};
    bool held[2];
    return freeResidualSq(x, curvePairStationarity(n), ranges, held) < residual;
}

/// Whether the pair n, parameter k searched again from the pair s, is nearer than s by more than
/// rounding, or as near to rounding with a smaller gradient along k.
template <class P>
bool clearlyLowerPair(CurvePairState<P> const& n, CurvePairState<P> const& s, int k)
{
    const Stationarity<2> st = curvePairStationarity(s);
    const double before = std::sqrt(distSq(s.P1, s.P2)), after = std::sqrt(distSq(n.P1, n.P2));
    if (after < before - ROUNDING * st.size)
        return true;
    return after <= before + ROUNDING * st.size && std::fabs(curvePairStationarity(n).r[k]) < std::fabs(st.r[k]);
}

/// Where the steps stuck, each parameter in turn is held, where it is or on an end of its range
/// within a few snap tolerances, and the other curve's closest point to it is searched; each such
/// pair is taken when it is clearly lower than the pair before. Whether one was. A parameter just
/// beyond the snap zone of a range end cannot step towards the end (every nearer parameter
/// evaluates to the end itself), and one inside a knot's snap zone does not move its point: the
/// coupled steps, which count on both moving, stalled there with the other short of its foot.
template <class C1, class C2, class P>
bool pairWithOneHeld(C1 const& c1, C2 const& c2, QEL_Interval const& R1, QEL_Interval const& R2,
                     double const (&tol)[2], CurvePairState<P>& s)
{
    QEL_Interval const* ranges[2] = {&R1, &R2};
    bool nearer = false;
    for (int i = 0; i < 2; ++i) {
        const double at = i == 0 ? s.t1 : s.t2;
        double held[3] = {at};
        int count = 1;
        for (double end : {ranges[i]->getMin(), ranges[i]->getMax()})
            if (at != end && std::fabs(at - end) <= 4.0 * tol[i])
                held[count++] = end;
        // Each trial starts from the pair before, so that a foot taken stays.
        for (int k = 0; k < count; ++k) {
            double t[2] = {s.t1, s.t2};
            t[i] = held[k];
            CurvePairState<P> n;
            if (!evalCurvePair(c1, c2, R1, R2, t[0], t[1], n))
                continue;
            const Foot<P> f = i == 0 ? localCurveFoot(n.P1, CurveEvaluator<C2>{c2}, t[1], R2)
                                     : localCurveFoot(n.P2, CurveEvaluator<C1>{c1}, t[0], R1);
            if (!f.found)
                continue;
            t[1 - i] = f.t;
            if (evalCurvePair(c1, c2, R1, R2, t[0], t[1], n) && clearlyLowerPair(n, s, 1 - i)) {
                s = n;
                nearer = true;
            }
        }
    }
    return nearer;
}

/// Newton steps of parameter i alone (the other kept) towards the foot of the other curve's
/// point on its curve, inside its range, each taken only where it brings the pair nearer; whether
/// n moved.
template <class C1, class C2, class P>
bool refootCurvePair(C1 const& c1, C2 const& c2, QEL_Interval const& R1, QEL_Interval const& R2,
                     double const (&tol)[2], int i, CurvePairState<P>& n)
{
    QEL_Interval const& range = i == 0 ? R1 : R2;
    bool moved = false;
    for (int k = 0; k < 6; ++k) {
        const Stationarity<2> st = curvePairStationarity(n);
        const double h = st.H[i][i] > 0.0 ? st.H[i][i] : st.G[i][i];
        if (!(h > 0.0))
            break;
        double t[2] = {n.t1, n.t2};
        const double from = t[i];
        t[i] = snappedInto(from + st.r[i] / h, range, tol[i]);
        CurvePairState<P> m;
        if (t[i] == from || !evalCurvePair(c1, c2, R1, R2, t[0], t[1], m) || !(distSq(m.P1, m.P2) < distSq(n.P1, n.P2)))
            break;
        n = m;
        moved = true;
    }
    return moved;
}

/// Damped Newton steps on the pair inside the ranges, where the search stopped short (the
/// Newton step was refused, or its distance rose over a long step in a narrow valley): the free
/// block of the Hessian, stiffened on its diagonal until it is positive definite, gives the
/// direction, halved until the distance falls; where no halving of it does, the gradient scaled
/// by the parameters' speeds does. Where neither does, the pairs with one parameter held (where
/// it is or on a range end just beside it) and the other on its foot are tried once. Ends when
/// the pair is stationary or nothing lowers the distance.
template <class C1, class C2, class P>
void dampedCurvePair(C1 const& c1, C2 const& c2, QEL_Interval const& R1, QEL_Interval const& R2,
                     double const (&tol)[2], CurvePairState<P>& s)
{
    const QEL_Interval ranges[2] = {R1, R2};
    int endsTried = 0;
    for (int k = 0; k < 100 && !curvePairSettled(s, R1, R2); ++k) {
        const Stationarity<2> st = curvePairStationarity(s);
        const double x[2] = {s.t1, s.t2};
        bool held[2];
        const double residual = freeResidualSq(x, st, ranges, held);
        bool moved = false;
        for (int kind = 0; kind < 2 && !moved; ++kind) {
            double dx[2] = {0.0, 0.0};
            if (kind == 0) {
                Stationarity<2> damped = st;
                const double stiff[2] = {std::fmax(std::fabs(st.H[0][0]), st.scale[0] * st.scale[0]),
                                         std::fmax(std::fabs(st.H[1][1]), st.scale[1] * st.scale[1])};
                bool solved = false;
                for (double lambda = 0.0; !solved && lambda <= 1e6; lambda = lambda == 0.0 ? 1e-6 : 10.0 * lambda) {
                    damped.H[0][0] = st.H[0][0] + lambda * stiff[0];
                    damped.H[1][1] = st.H[1][1] + lambda * stiff[1];
                    solved = freeNewtonStep(damped, held, dx);
                }
                if (!solved)
                    continue;
            } else {
                for (int i = 0; i < 2; ++i)
                    dx[i] = held[i] || !(st.scale[i] > 0.0) ? 0.0 : st.r[i] / (st.scale[i] * st.scale[i]);
            }
            // Halved until the distance falls; a whole step that lowers it is doubled while the
            // distance still falls and still slopes down along it, which crosses a long shallow
            // valley in a few steps (a Newton step that reached the minimum, doubled, lands on
            // its mirror image, as near to rounding).
            const CurvePairState<P> from = s;
            for (int h = 0; h < 60 && !moved; ++h) {
                const double scaleBy = std::ldexp(1.0, -h);
                const double n1 = snappedInto(from.t1 + scaleBy * dx[0], R1, tol[0]);
                const double n2 = snappedInto(from.t2 + scaleBy * dx[1], R2, tol[1]);
                if (n1 == from.t1 && n2 == from.t2)
                    break;
                CurvePairState<P> n;
                if (evalCurvePair(c1, c2, R1, R2, n1, n2, n)) {
                    bool lower = lowerPair(n, from, ranges, st, residual);
                    // A Newton step along a narrow curved valley leaves it sideways, and the
                    // distance it gains along the valley is lost across it: one parameter put
                    // back on its foot brings the step back into the valley.
                    for (int i = 0; kind == 0 && h < 8 && !lower && i < 2; ++i) {
                        CurvePairState<P> m = n;
                        lower = refootCurvePair(c1, c2, R1, R2, tol, i, m) && lowerPair(m, from, ranges, st, residual);
                        if (lower)
                            n = m;
                    }
                    if (lower) {
                        s = n;
                        moved = true;
                    }
                }
                const double slope = st.r[0] * dx[0] + st.r[1] * dx[1];
                for (int e = 1; h == 0 && moved && e < 40; ++e) {
                    const Stationarity<2> at = curvePairStationarity(s);
                    const double m1 = snappedInto(from.t1 + std::ldexp(dx[0], e), R1, tol[0]);
                    const double m2 = snappedInto(from.t2 + std::ldexp(dx[1], e), R2, tol[1]);
                    if (!(at.r[0] * dx[0] + at.r[1] * dx[1] > 1e-3 * slope) || (m1 == s.t1 && m2 == s.t2) ||
                        !evalCurvePair(c1, c2, R1, R2, m1, m2, n) || !(distSq(n.P1, n.P2) < distSq(s.P1, s.P2)))
                        break;
                    s = n;
                }
            }
        }
        if (!moved && !(endsTried < 1 && pairWithOneHeld(c1, c2, R1, R2, tol, s)))
            return;
        endsTried += !moved;
    }
    // The steps ran out while each moved by rounding alone (cut short by a snap zone beside a
    // range end, every step towards the end landing on it).
    if (endsTried < 1 && !curvePairSettled(s, R1, R2))
        pairWithOneHeld(c1, c2, R1, R2, tol, s);
}

/// The side (1 above, else 0) of t that the point p of a curve, found by a search in range R,
/// was evaluated on: above on the start of R, and where p is not the point from below (a jump
/// whose upper piece a search in a piece starting there reached).
template <class C, class P>
int evaluatedSide(C const& curve, double t, P const& p, QEL_Interval const& R)
{
    if (t == R.getMin())
        return 1;
    P below;
    if (!CurveEvaluator<C>{curve}.evalPoint(t, below, QEL_LIMIT_FROM_BELOW) || !isFinitePoint(below))
        return 0;
    const double size = magnitude(p) + magnitude(below);
    return distSq(below, p) > ROUNDING * ROUNDING * size * size ? 1 : 0;
}

/// A pair search in the ranges R1 and R2 that ended unsettled, or held on an end of a range
/// narrower than searched (S1, S2), goes on piece by piece between the curves' G1 breaks inside
/// searched: in the pieces the pair lies in, then past a break where the distance still falls
/// beyond it. Every search there starts from the pair before, so the distance only falls.
template <class C1, class C2, class P>
void settleCurvePair(C1 const& c1, C2 const& c2, QEL_Interval const& S1, QEL_Interval const& S2,
                     QEL_Interval const& R1, QEL_Interval const& R2, double const (&thr)[2], double const (&tol)[2],
                     CurvePairState<P>& s)
{
    // The pieces the pair was evaluated on; a parameter keeps its piece until it passes a break.
    QEL_Interval piece1 = pieceOf(c1, s.t1, evaluatedSide(c1, s.t1, s.P1, R1), S1);
    QEL_Interval piece2 = pieceOf(c2, s.t2, evaluatedSide(c2, s.t2, s.P2, R2), S2);
    for (int round = 0; round < 64 && piece1.isValid() && piece2.isValid(); ++round) {
        CurvePairState<P> n;
        const double t1 = snappedInto(s.t1, piece1, tol[0]), t2 = snappedInto(s.t2, piece2, tol[1]);
        if (!evalCurvePair(c1, c2, piece1, piece2, t1, t2, n))
            return;
        descendCurvePair(c1, c2, piece1, piece2, thr, tol, n);
        if (!curvePairSettled(n, piece1, piece2))
            dampedCurvePair(c1, c2, piece1, piece2, tol, n);
        // The piece search starts at the pair before; it may end farther by rounding alone.
        const double before = std::sqrt(distSq(s.P1, s.P2));
        if (std::sqrt(distSq(n.P1, n.P2)) > before + ROUNDING * (magnitude(s.P1) + magnitude(s.P2) + before))
            return;
        s = n;
        // A parameter within its snap tolerance of an end of its piece is evaluated there.
        const double e1 = snappedInto(s.t1, piece1, tol[0]), e2 = snappedInto(s.t2, piece2, tol[1]);
        const int dir1 = descentBeyond(c1, e1, piece1, S1, s.P1, s.P2);
        const int dir2 = descentBeyond(c2, e2, piece2, S2, s.P2, s.P1);
        if (dir1 != 0)
            piece1 = pieceOf(c1, e1, dir1, S1);
        if (dir2 != 0)
            piece2 = pieceOf(c2, e2, dir2, S2);
        if (dir1 == 0 && dir2 == 0)
            return;
    }
}

/// Whether t lies on a G1 break of the curve inside range (not on its ends).
template <class C>
bool onInnerBreak(C const& curve, double t, QEL_Interval const& range)
{
    if (!(t > range.getMin() && t < range.getMax()))
        return false;
    const QEL_Interval piece = pieceOf(curve, t, -1, range);
    return piece.getMax() == t;
}

/// Whether a pair lies nearer to one curve just past the snap zone above its parameter, the
/// other point kept (then past holds that pair, the nearer one where both curves are): a search
/// that converged from below onto a kink, or stopped just above a knot where the piece below
/// stands still, ends inside the knot's snap zone, evaluated on the knot from below, where the
/// side above goes unseen. Probed
/// is each parameter not on an end of its range where the other is held (on an end or within
/// its snap tolerance, or where its curve stands still: this one's search is then a point's
/// foot), where its own curve stands still, or where halted (the descent halved a step, came to
/// a step of none or moved a parameter without its point, as beside a kink).
template <class C1, class C2, class P>
bool nearerPastSnapZone(C1 const& c1, C2 const& c2, QEL_Interval const& R1, QEL_Interval const& R2,
                        double const (&tol)[2], CurvePairState<P> const& s, bool halted, double (&past)[2])
{
    const double x[2] = {s.t1, s.t2};
    const QEL_Interval ranges[2] = {R1, R2};
    bool held[2], onEnd[2], still[2];
    freeResidualSq(x, curvePairStationarity(s), ranges, held);
    for (int k = 0; k < 2; ++k) {
        onEnd[k] = x[k] <= ranges[k].getMin() || x[k] >= ranges[k].getMax();
        // Held inside its range: its curve stands still there.
        still[k] = held[k] && !onEnd[k];
        held[k] = held[k] || x[k] - ranges[k].getMin() <= tol[k] || ranges[k].getMax() - x[k] <= tol[k];
    }
    // The nearer of the two probes.
    double nearest = distSq(s.P1, s.P2);
    for (int i = 0; i < 2; ++i) {
        const double beyond = x[i] + 2.0 * tol[i];
        if (onEnd[i] || !(held[1 - i] || halted || still[i]) || !ranges[i].contains(beyond))
            continue;
        P q;
        const bool ok = i == 0 ? CurveEvaluator<C1>{c1}.evalPoint(beyond, q, QEL_LIMIT_FROM_ABOVE)
                               : CurveEvaluator<C2>{c2}.evalPoint(beyond, q, QEL_LIMIT_FROM_ABOVE);
        const double d = ok && isFinitePoint(q) ? distSq(q, i == 0 ? s.P2 : s.P1) : HUGE_VAL;
        if (d < nearest) {
            nearest = d;
            past[0] = x[0];
            past[1] = x[1];
            past[i] = beyond;
        }
    }
    return nearest < distSq(s.P1, s.P2);
}

/// The pair search from (t1, t2) in the ranges (which hold them), settled where it stopped short.
template <class C1, class C2, class P>
bool searchCurvePair(C1 const& c1, C2 const& c2, double t1, double t2, QEL_Interval const& R1,
                     QEL_Interval const& R2, CurvePairState<P>& s, double (&thr)[2], double (&tol)[2])
{
    if (!evalCurvePair(c1, c2, R1, R2, t1, t2, s))
        return false;
    tol[0] = c1->getParameterSnapTolerance();
    tol[1] = c2->getParameterSnapTolerance();
    thr[0] = s.D1.Length() * tol[0] * 0.5;
    thr[1] = s.D2.Length() * tol[1] * 0.5;
    bool halted = descendCurvePair(c1, c2, R1, R2, thr, tol, s);
    // Where the pair is nearer just past a snap zone the search goes on from there, and so on
    // from where that led (past a still span onto a kink, say).
    double past[2];
    CurvePairState<P> n;
    for (int k = 0; k < 4 && nearerPastSnapZone(c1, c2, R1, R2, tol, s, halted, past) &&
                    evalCurvePair(c1, c2, R1, R2, past[0], past[1], n);
         ++k) {
        halted = descendCurvePair(c1, c2, R1, R2, thr, tol, n);
        if (!(distSq(n.P1, n.P2) < distSq(s.P1, s.P2)))
            break;
        s = n;
    }
    // A parameter that never left its start, or whose gradient vanishes exactly (a step that
    // landed on a vertex exactly), may sit on a break, stationary from below alone.
    const Stationarity<2> st = curvePairStationarity(s);
    if (!curvePairSettled(s, R1, R2) || ((s.t1 == t1 || st.r[0] == 0.0) && onInnerBreak(c1, s.t1, R1)) ||
        ((s.t2 == t2 || st.r[1] == 0.0) && onInnerBreak(c2, s.t2, R2)))
        settleCurvePair(c1, c2, R1, R2, R1, R2, thr, tol, s);
    // A parameter left within its snap tolerance of a range end is evaluated on that end (a kink
    // that ends the range, say), so it is reported there where no farther; short of it the other
    // piece's slope seems to lead on out of the range.
    const double e1 = snappedInto(s.t1, R1, tol[0]), e2 = snappedInto(s.t2, R2, tol[1]);
    if ((e1 != s.t1 || e2 != s.t2) && evalCurvePair(c1, c2, R1, R2, e1, e2, n)) {
        const double before = std::sqrt(distSq(s.P1, s.P2));
        if (!(std::sqrt(distSq(n.P1, n.P2)) > before + ROUNDING * (magnitude(s.P1) + magnitude(s.P2) + before)))
            s = n;
    }
    return true;
}

/// The local search for the nearest pair of two curves from (t1, t2); a range that does not hold
/// its start becomes the G1 range around it.
template <class C1, class C2, class P>
double localMinCurvePair(C1 const& c1, C2 const& c2, double t1, double t2, QEL_Interval& range1,
                         QEL_Interval& range2, P* out1, P* out2, double* outT1, double* outT2)
{
    QEL_Interval R1 = range1, R2 = range2;
    if (!usableCurve(c1) || !usableCurve(c2) || !searchRange(c1, t1, R1) || !searchRange(c2, t2, R2))
        return failPair(out1, out2, outT1, outT2);
    CurvePairState<P> s;
    double thr[2], tol[2];
    if (!searchCurvePair(c1, c2, t1, t2, R1, R2, s, thr, tol))
        return failPair(out1, out2, outT1, outT2);
    const CurvePair<P> result = pairOf<CurvePair<P>>(s.P1, s.P2, s.t1, s.t2);
    if (result.d < 0.0)
        return failPair(out1, out2, outT1, outT2);
    range1 = R1;
    range2 = R2;
    return writePair(result, out1, out2, outT1, outT2);
}

/// Sample lists of one curve that the sampled forms accept.
template <class Points>
bool matchingSamples(QEL_ListOfDouble const& parameters, Points const& points)
{
    return parameters.size() > 0 && points.size() == parameters.size();
}

/// The nearest sample pair, a sample of one curve against the other's polygon: the fractional
/// indices on both and their distance; the first curve's samples first, strictly closer wins.
struct SamplePair {
    double i1 = 0.0, i2 = 0.0, d = 0.0;
};

template <class Points>
SamplePair nearestSamplePair(Points const& pts1, Points const& pts2)
{
    SamplePair best;
    best.d = std::sqrt(distSq(pts1[0], pts2[0])) + 1.0;
    for (int pass = 0; pass < 2; ++pass) {
        Points const& own = pass == 0 ? pts1 : pts2;
        Points const& other = pass == 0 ? pts2 : pts1;
        for (size_t k = 0; k < own.size(); ++k) {
            typename std::decay<decltype(own[0])>::type foot;
            double x = QEL_UNSET, d = QEL_UNSET;
            QEL_DistUtils::closestPoint(own[k], other, foot, &x, &d);
            if (isFinite(d) && d < best.d) {
                best.d = d;
                best.i1 = pass == 0 ? double(k) : x;
                best.i2 = pass == 0 ? x : double(k);
            }
        }
    }
    return best;
}

/// The local search from a sample pair in the ranges of the samples beside it; where it ends held
/// on an end of those ranges inside a curve's domain it goes on over both domains. d < 0 for none.
template <class P, class C1, class C2>
CurvePair<P> refineSamplePair(C1 const& c1, C2 const& c2, QEL_ListOfDouble const& par1, QEL_ListOfDouble const& par2,
                              SamplePair const& pair)
{
    QEL_Interval R1 = QEL_DistUtils::getRange(par1, pair.i1, 1), R2 = QEL_DistUtils::getRange(par2, pair.i2, 1);
    double t1 = QEL_DistUtils::getParameter(par1, pair.i1), t2 = QEL_DistUtils::getParameter(par2, pair.i2);
    CurvePairState<P> s;
    double thr[2], tol[2];
    if (!searchRange(c1, t1, R1) || !searchRange(c2, t2, R2) || !searchCurvePair(c1, c2, t1, t2, R1, R2, s, thr, tol))
        return CurvePair<P>();
    auto heldInside = [](double t, QEL_Interval const& range, QEL_Interval const& domain) {
        return (t == range.getMin() || t == range.getMax()) && t != domain.getMin() && t != domain.getMax();
    };
    const QEL_Interval D1 = c1->getDomain(), D2 = c2->getDomain();
    if (heldInside(s.t1, R1, D1) || heldInside(s.t2, R2, D2))
        settleCurvePair(c1, c2, D1, D2, R1, R2, thr, tol, s);
    return pairOf<CurvePair<P>>(s.P1, s.P2, s.t1, s.t2);
}

template <class C1, class C2, class P, class Points>
double sampledMinCurvePair(C1 const& c1, C2 const& c2, QEL_ListOfDouble const& par1, QEL_ListOfDouble const& par2,
                           Points const& pts1, Points const& pts2, P* out1, P* out2, double* outT1, double* outT2)
{
    if (!usableCurve(c1) || !usableCurve(c2) || !matchingSamples(par1, pts1) || !matchingSamples(par2, pts2))
        return failPair(out1, out2, outT1, outT2);
    const CurvePair<P> r = refineSamplePair<P>(c1, c2, par1, par2, nearestSamplePair(pts1, pts2));
    if (!isFinite(r.d) || r.d < 0.0)
        return failPair(out1, out2, outT1, outT2);
    return writePair(r, out1, out2, outT1, outT2);
}

template <class C1, class C2, class P>
double globalMinCurvePair(C1 const& c1, C2 const& c2, P* out1, P* out2, double* outT1, double* outT2)
{
    if (!usableCurve(c1) || !usableCurve(c2))
        return failPair(out1, out2, outT1, outT2);
    QEL_ListOfDouble par1, par2;
    typename SampledCurve<C2>::Points pts1, pts2;
    QEL_ConstructionUtils::getDiscretization(c1, par1, pts1, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    QEL_ConstructionUtils::getDiscretization(c2, par2, pts2, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    return QEL_DistUtils::evalMinDist(c1, c2, par1, par2, pts1, pts2, out1, out2, outT1, outT2);
}

// The lists of local minima.

template <class L>
void emptyIf(L* list)
{
    if (list)
        list->RemoveAll(true);
}

template <class Points>
void emptyLists(QEL_ListOfDouble& dists, Points* points1, Points* points2, QEL_ListOfDouble* t1, QEL_ListOfDouble* t2)
{
    dists.RemoveAll(true);
    emptyIf(points1);
    emptyIf(points2);
    emptyIf(t1);
    emptyIf(t2);
}

/// One candidate per local minimum of the sampled distance along the scanned curve: a strictly
/// descending run that follows an ascent (or starts the scan) ends in one candidate at its lowest
/// sample; equal distances change nothing.
///
/// A closed scanned curve (first and last sample on one point) is scanned cyclically: its last
/// sample is its first, and a minimum at the first sample holds only when the samples before the
/// seam do not descend into it.
template <class Points>
void scanMinima(Points const& own, Points const& other, bool first, std::vector<SamplePair>& candidates)
{
    const size_t n = own.size();
    const size_t begin = candidates.size();
    const bool closed = n > 2 && distSq(own[0], own[n - 1]) <= EPS;
    double prev = DBL_MAX, atStart = QEL_UNSET, beforeSeam = QEL_UNSET;
    bool open = true;
    for (size_t k = 0; k < own.size(); ++k) {
        typename std::decay<decltype(own[0])>::type foot;
        double x = QEL_UNSET, d = QEL_UNSET;
        QEL_DistUtils::closestPoint(own[k], other, foot, &x, &d);
        if (!isFinite(d))
            continue;
        if (k == 0)
            atStart = d;
        if (k + 2 == n)
            beforeSeam = d;
        SamplePair c;
        c.i1 = first ? double(k) : x;
        c.i2 = first ? x : double(k);
        c.d = d;
        if (d < prev) {
            if (open)
                candidates.push_back(c);
            else
                candidates.back() = c;
            open = false;
        } else if (d > prev) {
            open = true;
        }
        prev = d;
    }
    if (!closed)
        return;
    const double last = static_cast<double>(n - 1);
    for (size_t i = candidates.size(); i-- > begin;) {
        const double own_ = first ? candidates[i].i1 : candidates[i].i2;
        if (own_ == last || (own_ == 0.0 && isFinite(beforeSeam) && isFinite(atStart) && beforeSeam < atStart))
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

/// A minimum both scans show (indices within 2 samples on both curves) keeps the candidate of
/// the smaller sampled distance, the first curve's on ties; each of the first curve's candidates
/// absorbs at most one of the second's.
inline void mergeScans(std::vector<SamplePair>& c, size_t m)
{
    size_t i = 0;
    while (i < m) {
        bool removedI = false;
        for (size_t k = m; k < c.size(); ++k) {
            if (std::fabs(c[i].i1 - c[k].i1) < 2.0 && std::fabs(c[i].i2 - c[k].i2) < 2.0) {
                if (c[i].d > c[k].d) {
                    c.erase(c.begin() + static_cast<std::ptrdiff_t>(i));
                    --m;
                    removedI = true;
                } else {
                    c.erase(c.begin() + static_cast<std::ptrdiff_t>(k));
                }
                break;
            }
        }
        if (!removedI)
            ++i;
    }
}

/// Refined entries whose parameters agree within the snap tolerances keep the smaller distance,
/// the earlier on ties.
template <class P>
void removeDuplicates(std::vector<CurvePair<P>>& e, double tol1, double tol2)
{
    size_t i = 0;
    while (i + 1 < e.size()) {
        bool restart = false;
        for (size_t j = i + 1; j < e.size();) {
            if (std::fabs(e[i].t1 - e[j].t1) < tol1 && std::fabs(e[i].t2 - e[j].t2) < tol2) {
                if (e[i].d > e[j].d) {
                    e.erase(e.begin() + static_cast<std::ptrdiff_t>(i));
                    restart = true;
                    break;
                }
                e.erase(e.begin() + static_cast<std::ptrdiff_t>(j));
                continue;
            }
            ++j;
        }
        if (!restart)
            ++i;
    }
}

template <class C1, class C2, class Points>
size_t sampledMinCurveList(C1 const& c1, C2 const& c2, QEL_ListOfDouble const& par1, QEL_ListOfDouble const& par2,
                           Points const& pts1, Points const& pts2, QEL_ListOfDouble& dists, Points* points1,
                           Points* points2, QEL_ListOfDouble* t1, QEL_ListOfDouble* t2)
{
    using P = typename std::decay<decltype(pts1[0])>::type;
    emptyLists(dists, points1, points2, t1, t2);
    if (!usableCurve(c1) || !usableCurve(c2) || !matchingSamples(par1, pts1) || !matchingSamples(par2, pts2))
        return 0;
    std::vector<SamplePair> candidates;
    scanMinima(pts1, pts2, true, candidates);
    const size_t m = candidates.size();
    scanMinima(pts2, pts1, false, candidates);
    mergeScans(candidates, m);
    std::vector<CurvePair<P>> entries;
    for (SamplePair const& c : candidates) {
        const CurvePair<P> e = refineSamplePair<P>(c1, c2, par1, par2, c);
        // A candidate whose search cannot evaluate its curves gives no entry.
        if (isFinite(e.d) && e.d >= 0.0)
            entries.push_back(e);
    }
    removeDuplicates(entries, c1->getParameterSnapTolerance(), c2->getParameterSnapTolerance());
    for (CurvePair<P> const& e : entries) {
        dists.Append(e.d);
        if (points1)
            points1->Append(e.p1);
        if (points2)
            points2->Append(e.p2);
        if (t1)
            t1->Append(e.t1);
        if (t2)
            t2->Append(e.t2);
    }
    return dists.size();
}

template <class C1, class C2, class Points>
size_t globalMinCurveList(C1 const& c1, C2 const& c2, QEL_ListOfDouble& dists, Points* points1, Points* points2,
                          QEL_ListOfDouble* t1, QEL_ListOfDouble* t2)
{
    emptyLists(dists, points1, points2, t1, t2);
    if (!usableCurve(c1) || !usableCurve(c2))
        return 0;
    QEL_ListOfDouble par1, par2;
    Points pts1, pts2;
    QEL_ConstructionUtils::getDiscretization(c1, par1, pts1, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    QEL_ConstructionUtils::getDiscretization(c2, par2, pts2, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    return QEL_DistUtils::evalMinDists(c1, c2, par1, par2, pts1, pts2, dists, points1, points2, t1, t2);
}

} // namespace dist
} // namespace qel_detail
