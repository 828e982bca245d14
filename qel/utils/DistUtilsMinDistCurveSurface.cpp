#include "qel/utils/DistUtils.h"

#include "qel/geometry/Curve3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/utils/detail/FaceReaders.h"
#include "qel/utils/detail/MinDistance.h"

#include <cfloat>
#include <cmath>
#include <vector>

using namespace qel_detail::dist;
using qel_detail::FaceFoot;
using qel_detail::FaceReader;

namespace {

// The tolerance of the loop tests in the parameter plane.
constexpr double LOOP_TOLERANCE = 1e-5;

using PairResult = MaxPair<QEL_3dPoint, double, QEL_2dPoint>;

// A pair whose stationarity residual is above this share of the scene after the joint polish is
// polished side by side.
constexpr double SIDES_RESIDUAL = 1e-12;

// The most searches of a pair that is not stationary after its first.
constexpr int SETTLE_ROUNDS = 8;

// A curve and a surface (face) point with their parameters, the distance, and the face and loop
// of the surface point.
struct CurveFacePair {
    QEL_3dPoint pc = QEL_3dPoint::Unset, ps = QEL_3dPoint::Unset;
    double t = QEL_UNSET;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    double d = QEL_UNSET;
    size_t face = FaceFoot::NO_INDEX, loop = FaceFoot::NO_INDEX;
};

double write(CurveFacePair const& r, QEL_3dPoint* pc, QEL_3dPoint* ps, double* t, QEL_2dPoint* uv, size_t* face,
             size_t* loop)
{
    writeIf(pc, r.pc);
    writeIf(ps, r.ps);
    writeIf(t, r.t);
    writeIf(uv, r.uv);
    writeIf(face, r.face);
    writeIf(loop, r.loop);
    return r.d;
}

bool usableSurfaceOf(FaceReader const* faces)
{
    return faces != nullptr && faces->isValid() && usableSurface(faces->getSurface());
}

// The surface result moved onto the loop that cuts it off: the first face whose loop test holds
// the surface point (inside, on a loop, or undecided) keeps it; otherwise the nearest pair of the
// curve and the excluding loops of all faces, the earlier face on ties.
CurveFacePair ontoExcludingLoop(QEL_Curve3d_ptr const& curve, FaceReader const& faces, CurveFacePair r)
{
    const size_t count = faces.getFaceCount();
    std::vector<size_t> excluding(count, FaceFoot::NO_INDEX);
    for (size_t f = 0; f < count; ++f) {
        bool onLoop = false;
        const size_t k = faces.getExcludingLoopIndex(f, r.uv, onLoop, LOOP_TOLERANCE);
        const size_t n = faces.getLoopCount(f);
        if (k >= n || onLoop) {
            r.face = f;
            r.loop = k < n ? k : FaceFoot::INSIDE;
            return r;
        }
        excluding[f] = k;
    }
    CurveFacePair best;
    double bestDist = DBL_MAX;
    for (size_t f = 0; f < count; ++f) {
        const QEL_SurfaceCurve_ptr loop = faces.getLoopCurve(f, excluding[f]);
        if (loop.IsNull())
            continue;
        CurveFacePair c;
        double tl = QEL_UNSET;
        c.d = QEL_DistUtils::evalMinDist(curve, QEL_Curve3d_ptr(loop), &c.pc, &c.ps, &c.t, &tl);
        if (!isFinite(c.d) || !isFinite(tl) || !(c.d < bestDist))
            continue;
        c.uv = loop->getSurfaceParameterAt(tl, QEL_LIMIT_FROM_BELOW);
        c.face = f;
        c.loop = excluding[f];
        best = c;
        bestDist = c.d;
    }
    return best;
}

CurveFacePair curveFaceSampled(QEL_Curve3d_ptr const& curve, FaceReader const* faces,
                               QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& u,
                               QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& points,
                               MatrixOfQEL_3dPoint const& net)
{
    CurveFacePair r;
    if (!usableCurve(curve) || !usableSurfaceOf(faces))
        return r;
    r.d = QEL_DistUtils::evalMinDist(curve, faces->getSurface(), parameters, u, v, points, net, &r.pc, &r.ps, &r.t,
                                     &r.uv);
    if (!isFinite(r.d))
        return CurveFacePair();
    if (!faces->isTrivial())
        return ontoExcludingLoop(curve, *faces, r);
    // A trivial face holds its point on the outer loop where the search ends on a sample border.
    const bool border = r.uv[0] == u[0] || r.uv[0] == u[u.size() - 1] || r.uv[1] == v[0] || r.uv[1] == v[v.size() - 1];
    r.face = 0;
    r.loop = border ? 0 : FaceFoot::INSIDE;
    return r;
}

// A trimmed face samples its surface over the box of its loops only.
CurveFacePair curveFaceGlobal(QEL_Curve3d_ptr const& curve, FaceReader const* faces)
{
    if (!usableCurve(curve) || !usableSurfaceOf(faces))
        return CurveFacePair();
    QEL_ListOfDouble parameters, u, v;
    ListOfQEL_3dPoint points;
    MatrixOfQEL_3dPoint net;
    const size_t n = QEL_ConstructionUtils::MinSize;
    QEL_ConstructionUtils::getDiscretization(curve, parameters, points, nullptr, n, 0, 0);
    QEL_BoundingBox2d box;
    const bool boxed = !faces->isTrivial() && faces->getBoundingBox(box) && !box.isEmpty();
    const QEL_Interval U = boxed ? box.getDomain(0) : QEL_Interval(), V = boxed ? box.getDomain(1) : QEL_Interval();
    QEL_ConstructionUtils::getDiscretization(faces->getSurface(), u, v, net, boxed ? &U : nullptr,
                                             boxed ? &V : nullptr, n, n, 0, 0, 0, 0);
    return curveFaceSampled(curve, faces, parameters, u, v, points, net);
}

// The step of the parameters that are not held: Newton on the second-order system without the
// held ones where it is positive definite, else the first-order step; the held ones stay. False
// when every parameter is held or neither system can be solved.
bool reducedStep(const double (&H)[3][3], const double (&M)[3][3], double const* r, bool const* held, double* step)
{
    int free[3], n = 0;
    for (int k = 0; k < 3; ++k) {
        step[k] = 0.0;
        if (!held[k])
            free[n++] = k;
    }
    for (const double(*A)[3] : {H, M}) {
        if (n == 1) {
            const double a = A[free[0]][free[0]];
            if (a > EPS) {
                step[free[0]] = r[free[0]] / a;
                return true;
            }
        } else if (n == 2) {
            const int i = free[0], j = free[1];
            const double a = A[i][i], b = A[i][j], c = A[j][j], det = a * c - b * b;
            if (a > EPS && det > EPS) {
                step[i] = (c * r[i] - b * r[j]) / det;
                step[j] = (a * r[j] - b * r[i]) / det;
                return true;
            }
        }
    }
    return false;
}

bool onRangeEnd(double t, QEL_2dPoint const& w, QEL_Interval const& T, QEL_Interval const& U, QEL_Interval const& V)
{
    auto atEnd = [](double x, QEL_Interval const& R) { return x == R.getMin() || x == R.getMax(); };
    return atEnd(w[0], U) || atEnd(w[1], V) || atEnd(t, T);
}

// The step from parameters of which some lie on range ends: those whose descent (the sign of r)
// leads out of the range are held first, so that a step that turns outward only through the
// curvature of the distance (an indefinite Hessian) holds nothing on its own; then the ones the
// remaining step still pushes outward, until the step keeps every parameter in range. False
// when every parameter is held or no reduced system can be solved.
bool stepAlongEnds(const double (&H)[3][3], const double (&M)[3][3], double const* r, double t, QEL_2dPoint const& w,
                   QEL_Interval const& T, QEL_Interval const& U, QEL_Interval const& V, double* step)
{
    auto outward = [&](int k, double s) {
        return k == 2 ? heldAtEnd(t, t - s, T) : heldAtEnd(w[k], w[k] + s, k == 0 ? U : V);
    };
    bool held[3] = {outward(0, r[0]), outward(1, r[1]), outward(2, r[2])};
    if ((held[0] || held[1] || held[2]) && !reducedStep(H, M, r, held, step))
        return false;
    for (int pass = 0; pass < 2; ++pass) {
        bool more = false;
        for (int k = 0; k < 3; ++k)
            if (!held[k] && outward(k, step[k]))
                held[k] = more = true;
        if (!more)
            return true;
        if (!reducedStep(H, M, r, held, step))
            return false;
    }
    return true;
}

// The stationarity data of the pair in the parameters (u, v, t).
Stationarity<3> curveSurfaceStationarity(QEL_3dPoint const& Pc, QEL_3dVector const& Dc, QEL_3dVector const& Ec,
                                         SurfaceState const& S)
{
    const QEL_3dVector d = Pc - S.P;
    Stationarity<3> s;
    s.r[0] = d * S.Su;
    s.r[1] = d * S.Sv;
    s.r[2] = -(d * Dc);
    s.G[0][0] = S.Su * S.Su;
    s.G[0][1] = s.G[1][0] = S.Su * S.Sv;
    s.G[1][1] = S.Sv * S.Sv;
    s.G[0][2] = s.G[2][0] = -(S.Su * Dc);
    s.G[1][2] = s.G[2][1] = -(S.Sv * Dc);
    s.G[2][2] = Dc * Dc;
    s.H[0][0] = s.G[0][0] - d * S.Suu;
    s.H[0][1] = s.H[1][0] = s.G[0][1] - d * S.Suv;
    s.H[1][1] = s.G[1][1] - d * S.Svv;
    s.H[0][2] = s.H[2][0] = s.G[0][2];
    s.H[1][2] = s.H[2][1] = s.G[1][2];
    s.H[2][2] = s.G[2][2] + d * Ec;
    s.scale[0] = S.Su.Length();
    s.scale[1] = S.Sv.Length();
    s.scale[2] = Dc.Length();
    s.dist = d.Length();
    s.size = magnitude(Pc) + magnitude(S.P) + s.dist;
    return s;
}

// Which parameters the polish may move: all, the surface's alone, the curve's alone, or the
// curve's with the surface's u or v alone.
enum class Moving { BOTH, SURFACE, CURVE, CURVE_AND_U, CURVE_AND_V };

// One iterate of the search: the parameters with the curve's and the surface's evaluations.
struct PairState {
    double t = 0.0;
    QEL_2dPoint w;
    QEL_3dPoint Pc;
    QEL_3dVector Dc, Ec;
    SurfaceState S;
};

// The polish of the parameters (u, v, t) that are not fixed.
void polishCurveSurface(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_Interval const& T,
                        QEL_Interval const& U, QEL_Interval const& V, PairState& p, bool const (&fixed)[3])
{
    double& tc = p.t;
    QEL_2dPoint& w = p.w;
    QEL_3dPoint& Pc = p.Pc;
    QEL_3dVector &Dc = p.Dc, &Ec = p.Ec;
    SurfaceState& S = p.S;
    double x[3] = {w[0], w[1], tc};
    // A parameter that may not move gets the range of its value alone and no part in the steps.
    const QEL_Interval ranges[3] = {fixed[0] ? QEL_Interval(w[0], w[0]) : U, fixed[1] ? QEL_Interval(w[1], w[1]) : V,
                                    fixed[2] ? QEL_Interval(tc, tc) : T};
    QEL_3dPoint nPc;
    QEL_3dVector nDc, nEc;
    SurfaceState nS;
    polishStationary<3>(
        x, ranges, withFixed(curveSurfaceStationarity(Pc, Dc, Ec, S), fixed),
        [&](double const (&next)[3], Stationarity<3>& s) {
            if (!evalCurve(curve, next[2], T, nPc, nDc, nEc) ||
                !evalSurface(surface, QEL_2dPoint(next[0], next[1]), U, V, nS))
                return false;
            s = withFixed(curveSurfaceStationarity(nPc, nDc, nEc, nS), fixed);
            return true;
        },
        [&]() {
            Pc = nPc;
            Dc = nDc;
            Ec = nEc;
            S = nS;
        });
    w = QEL_2dPoint(x[0], x[1]);
    tc = x[2];
}

void polishCurveSurface(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_Interval const& T,
                        QEL_Interval const& U, QEL_Interval const& V, PairState& p, Moving moving = Moving::BOTH)
{
    const bool fixed[3] = {moving == Moving::CURVE || moving == Moving::CURVE_AND_V,
                           moving == Moving::CURVE || moving == Moving::CURVE_AND_U, moving == Moving::SURFACE};
    polishCurveSurface(curve, surface, T, U, V, p, fixed);
}

constexpr bool NONE_FIXED[3] = {false, false, false};

// The residual of the pair's stationarity in its ranges along the parameters (u, v, t) that are
// not fixed, as a length, and the scene's size.
double pairResidual(PairState const& p, QEL_Interval const& T, QEL_Interval const& U, QEL_Interval const& V,
                    double& size, bool const (&fixed)[3] = NONE_FIXED)
{
    const Stationarity<3> s = curveSurfaceStationarity(p.Pc, p.Dc, p.Ec, p.S);
    const double x[3] = {p.w[0], p.w[1], p.t};
    QEL_Interval ranges[3] = {U, V, T};
    for (int k = 0; k < 3; ++k)
        if (fixed[k])
            ranges[k] = QEL_Interval(x[k], x[k]);
    bool held[3];
    size = s.size;
    return std::sqrt(freeResidualSq(x, s, ranges, held));
}

double distSqOf(PairState const& p) { return p.Pc.DistSqr(p.S.P); }

// Whether two evaluations of one parameter's point are apart beyond rounding.
bool apart(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    return a.Dist(b) > 1e-12 * (magnitude(a) + magnitude(b));
}

// Whether the curve's point jumps at t (a knot of full multiplicity).
bool curveJumps(QEL_Curve3d_ptr const& curve, double t)
{
    QEL_3dPoint a, b;
    QEL_3dVector da, db;
    return curve->evalDeriv1At(t, a, da, QEL_LIMIT_FROM_BELOW) && curve->evalDeriv1At(t, b, db, QEL_LIMIT_FROM_ABOVE) &&
           apart(a, b);
}

// Whether the surface's point jumps at uv along parameter dir, the other evaluated from side.
bool surfaceJumps(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, int dir, QEL_LimitSide side)
{
    QEL_3dPoint a, b;
    QEL_3dVector d[4];
    return surface->evalDeriv1At(uv[0], uv[1], a, d[0], d[1], dir == 0 ? QEL_LIMIT_FROM_BELOW : side,
                                 dir == 1 ? QEL_LIMIT_FROM_BELOW : side) &&
           surface->evalDeriv1At(uv[0], uv[1], b, d[2], d[3], dir == 0 ? QEL_LIMIT_FROM_ABOVE : side,
                                 dir == 1 ? QEL_LIMIT_FROM_ABOVE : side) &&
           apart(a, b);
}

// The domain D over which the sampled search held at x on an end of its range R goes on: the
// range evaluates x on its lower end from above and the domain from below, so where the point
// jumps there the domain is cut at x, and the search goes on from the point it was held at.
// jumps() tells whether the point jumps at x.
template <class Jumps>
QEL_Interval onSideOfJump(double x, QEL_Interval const& R, QEL_Interval const& D, Jumps const& jumps)
{
    if (x != R.getMin() || x == D.getMin() || !D.contains(x) || !jumps())
        return D;
    return QEL_Interval(x, D.getMax());
}

// pieceAround, x kept on the side it is evaluated on where the point jumps at the break it goes
// onto: below the break, or within its snap zone above it (evaluated on the break from below), on
// the lower piece; farther above, on the upper one, whichever way the distance falls (the other
// piece, evaluated on the break, is across the jump). jumps(y) tells whether the point jumps at y.
template <class Cell, class FallsAbove, class Jumps>
QEL_Interval pieceOnItsSide(double& x, double tol, QEL_Interval const& range, Cell const& cell,
                            FallsAbove const& fallsAbove, Jumps const& jumps)
{
    const double from = x;
    const QEL_Interval p = pieceAround(x, tol, range, cell, fallsAbove);
    if (from == x || !(x > range.getMin() && x < range.getMax()))
        return p;
    const bool lower = from - x <= tol;
    if (lower == (x == p.getMax()) || !jumps(x))
        return p;
    return pieceAround(x, tol, range, cell, [lower] { return !lower; });
}

// Whether polishing n in place of p, with p's residual, shrinks the residual or brings the pair
// nearer without taking it farther than rounding; n's residual is written.
bool polishedBetter(PairState const& n, PairState const& p, double residual, QEL_Interval const& T,
                    QEL_Interval const& U, QEL_Interval const& V, double& next)
{
    double size = 0.0;
    next = pairResidual(n, T, U, V, size);
    const bool nearer = distSqOf(n) < distSqOf(p) * (1.0 - ROUNDING_SHARE);
    return (next < residual || nearer) && distSqOf(n) <= distSqOf(p) * (1.0 + ROUNDING_SHARE);
}

// The most trials of a pair along a valley of a collapsed net.
constexpr int VALLEY_TRIALS = 80;

// Where the surface's derivatives are parallel (a net collapsed onto a line) the pairs with one
// surface point form a valley across the held parameter k: as k moves, the other surface
// parameter follows so that the point stays, and the distance changes only by what the collapse
// leaves, too slowly for any joint step to see. The pair goes along that valley in the direction
// the distance falls along k, each trial polished with k held (the distance's slope along k then
// being the valley's): by steps that grow fourfold while the slope keeps its sign and the pair
// comes nearer, then by halving the bracket where the slope turns. The pair with the least
// residual that is no farther than rounding is kept when that is below residual; its residual is
// returned.
double followValley(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_Interval const& T,
                    QEL_Interval const& U, QEL_Interval const& V, PairState& p, int k, double residual,
                    double settled)
{
    const int j = 1 - k;
    const Moving moving = k == 1 ? Moving::CURVE_AND_U : Moving::CURVE_AND_V;
    const QEL_Interval& R = k == 0 ? U : V;
    auto slope = [k](PairState const& s) { return (s.Pc - s.S.P) * (k == 0 ? s.S.Su : s.S.Sv); };
    const double dir = slope(p) > 0.0 ? 1.0 : -1.0;
    const double end = dir > 0.0 ? R.getMax() : R.getMin();
    const double limit = distSqOf(p) * (1.0 + ROUNDING_SHARE);
    // A trial at x for k from the pair s, the other surface parameter moved along the valley.
    auto trial = [&](PairState const& s, double x, PairState& n) {
        n = s;
        const QEL_3dVector Sk = k == 0 ? s.S.Su : s.S.Sv, Sj = k == 0 ? s.S.Sv : s.S.Su;
        const double jj = Sj * Sj;
        n.w[k] = x;
        if (jj > 0.0)
            n.w[j] -= (Sk * Sj) / jj * (x - s.w[k]);
        (j == 0 ? U : V).ropeValue(n.w[j]);
        if (!isFinitePoint(n.w) || !evalSurface(surface, n.w, U, V, n.S))
            return false;
        polishCurveSurface(curve, surface, T, U, V, n, moving);
        return isFinite(distSqOf(n));
    };
    PairState low = p, high, kept = p;
    double keptResidual = residual;
    auto consider = [&](PairState const& n) {
        double size = 0.0;
        const double r = pairResidual(n, T, U, V, size);
        if (r < keptResidual && distSqOf(n) <= limit) {
            kept = n;
            keptResidual = r;
        }
    };
    bool bracketed = false;
    double h = 1e-6 * R.getLength();
    for (int i = 0; i < VALLEY_TRIALS && keptResidual > settled; ++i) {
        const double x = bracketed ? 0.5 * (low.w[k] + high.w[k])
                                   : (dir > 0.0 ? std::fmin(low.w[k] + h, end) : std::fmax(low.w[k] - h, end));
        if (x == low.w[k] || (bracketed && x == high.w[k]))
            break;
        PairState n;
        if (!trial(low, x, n))
            break;
        consider(n);
        // Still before the valley's minimum: the slope keeps its sign and the pair goes no
        // farther than rounding.
        if (slope(n) * dir > 0.0 && distSqOf(n) <= distSqOf(low) * (1.0 + ROUNDING_SHARE)) {
            low = n;
        } else {
            high = n;
            bracketed = true;
        }
        if (!bracketed && x == end)
            break;
        h *= 4.0;
    }
    p = kept;
    return keptResidual;
}

// Where the pair's Hessian is singular (a curve parallel to the surface: a valley of pairs at one
// distance) or the joint polish cannot descend (the curve turns back, so its speed vanishes and
// the damped steps along it are all curve), each side moves alone, the surface point to the foot
// of the curve point and the curve point to the foot of the surface point, for as long as that
// shrinks the residual or brings the pair nearer. Where the surface's derivatives are parallel at
// the pair (a net collapsed onto a line) or one of them all but vanishes, its point moves along
// one direction whichever parameter moves it: the curve then moves with the faster of them alone,
// a pair of parameters whose Hessian is regular, so Newton steps finish what the damped steps
// left, and the slope that the collapse leaves along the held one is followed along the valley.
// True when the pair is still not stationary after all that.
bool polishBySides(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_Interval const& T,
                   QEL_Interval const& U, QEL_Interval const& V, PairState& p)
{
    double size = 0.0;
    double residual = pairResidual(p, T, U, V, size);
    const double settled = SIDES_RESIDUAL * size;
    for (int round = 0; round < 4 && residual > settled; ++round) {
        PairState n = p;
        polishCurveSurface(curve, surface, T, U, V, n, Moving::SURFACE);
        polishCurveSurface(curve, surface, T, U, V, n, Moving::CURVE);
        double next = 0.0;
        if (!polishedBetter(n, p, residual, T, U, V, next))
            break;
        residual = next;
        p = n;
    }
    if (!(residual > settled) || !rankOne(p.S))
        return residual > settled;
    PairState n = p;
    // The slower parameter is held.
    const int held = p.S.Su.Length() >= p.S.Sv.Length() ? 1 : 0;
    polishCurveSurface(curve, surface, T, U, V, n, held == 1 ? Moving::CURVE_AND_U : Moving::CURVE_AND_V);
    double next = 0.0;
    if (polishedBetter(n, p, residual, T, U, V, next)) {
        p = n;
        residual = next;
    }
    if (residual > settled)
        residual = followValley(curve, surface, T, U, V, p, held, residual, settled);
    return residual > settled;
}

// The knot of a NURBS knot vector inside range within 2 tol of x nearest to it, or NaN.
double knotBeside(QEL_KnotVector const& knots, double x, QEL_Interval const& range, double tol)
{
    QEL_ListOfDouble k;
    knots.getKnotValues(k);
    double best = std::nan("");
    for (size_t i = 0; i < k.size(); ++i)
        if (k[i] > range.getMin() && k[i] < range.getMax() && std::fabs(k[i] - x) <= 2.0 * tol &&
            !(std::fabs(best - x) <= std::fabs(k[i] - x)))
            best = k[i];
    return best;
}

// The knot beside x of the pair's parameter k (u, v, t), where the geometry is NURBS.
double knotBeside(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, int k, double x,
                  QEL_Interval const& range, double tol)
{
    if (k == 2) {
        auto const* c = dynamic_cast<QEL_NurbsCurve3d const*>(&*curve);
        return c != nullptr ? knotBeside(c->getKnotVector(), x, range, tol) : std::nan("");
    }
    auto const* n = dynamic_cast<QEL_NurbsSurface3d const*>(&*surface);
    return n != nullptr ? knotBeside(n->getKnotVector(k == 0 ? QEL_PARAM_U : QEL_PARAM_V), x, range, tol)
                        : std::nan("");
}

// A pair left unsettled with a parameter within its snap tolerance of a range end, its minimum
// along that parameter alone inside the zone too (or its descent outward): the evaluator gives
// the end's point and derivatives there, so its gradient never shrinks and its share of the
// coupled steps spoils the others'. Such parameters go onto their ends, those just beyond the
// zone with their minimum inside it stay where they are, and the others are polished alone; kept
// when that shrinks their residual without taking the pair farther than rounding. A parameter in
// the zone of an end where the point jumps (a knot that the zone evaluates from the side beyond
// the range) stays where it is, held: its sheet lies in the range at that point alone.
void polishInSnapZones(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_Interval const& T,
                       QEL_Interval const& U, QEL_Interval const& V, PairState& p)
{
    const QEL_2dVector tolS = surface->getParameterSnapTolerances();
    const double tol[3] = {tolS[0], tolS[1], curve->getParameterSnapTolerance()};
    const Stationarity<3> s = curveSurfaceStationarity(p.Pc, p.Dc, p.Ec, p.S);
    double x[3] = {p.w[0], p.w[1], p.t};
    const QEL_Interval ranges[3] = {U, V, T};
    // Whether the point at the pair with parameter k on end is apart from the pair's.
    auto jumpsAt = [&](int k, double end) {
        if (k == 2) {
            QEL_3dPoint q;
            QEL_3dVector d1, d2;
            return evalCurve(curve, end, T, q, d1, d2) && apart(q, p.Pc);
        }
        QEL_2dPoint at = p.w;
        at[k] = end;
        SurfaceState e;
        return evalSurface(surface, at, U, V, e) && apart(e.P, p.S.P);
    };
    bool fixed[3], any = false;
    for (int k = 0; k < 3; ++k) {
        const double low = ranges[k].getMin(), high = ranges[k].getMax();
        const double end = x[k] - low <= high - x[k] ? low : high;
        // The data are the end's (the evaluator puts the parameter there), so the minimum along
        // the parameter alone lies its Newton step from the end.
        const bool outward = end == low ? s.r[k] < 0.0 : s.r[k] > 0.0;
        const double gap = std::fabs(x[k] - end);
        const bool inZone = gap <= tol[k];
        // Just beyond the zone (the evaluator does not move it) a parameter whose minimum alone
        // lies inside the zone, where the point jumps back onto the end's, is held where it is.
        const bool beside = !inZone && gap <= 2.0 * tol[k] && outward &&
                            !(s.H[k][k] > 0.0 && std::fabs(s.r[k]) < (gap - tol[k]) * s.H[k][k]);
        const bool across = inZone && x[k] != end && jumpsAt(k, end);
        fixed[k] = across || beside ||
                   (inZone && (outward || (s.H[k][k] > 0.0 && std::fabs(s.r[k]) <= tol[k] * s.H[k][k])));
        if (fixed[k] && inZone && !across)
            x[k] = end;
        // So with an inner knot, the evaluator's point being the knot's within its zone: inside
        // the zone, with the minimum alone there too, the parameter goes onto the knot; just
        // beyond it, with the descent leading into the zone and its minimum not short of it, it
        // stays where it is.
        const double knot = fixed[k] ? std::nan("") : knotBeside(curve, surface, k, x[k], ranges[k], tol[k]);
        if (std::isfinite(knot)) {
            const double off = std::fabs(x[k] - knot);
            const bool toward = (knot - x[k]) * s.r[k] > 0.0, convex = s.H[k][k] > 0.0;
            fixed[k] = off <= tol[k] ? convex && std::fabs(s.r[k]) <= tol[k] * s.H[k][k]
                                     : toward && !(convex && std::fabs(s.r[k]) < (off - tol[k]) * s.H[k][k]);
            if (fixed[k] && off <= tol[k])
                x[k] = knot;
        }
        any = any || fixed[k];
    }
    if (!any || (fixed[0] && fixed[1] && fixed[2]))
        return;
    PairState n = p;
    n.w = QEL_2dPoint(x[0], x[1]);
    n.t = x[2];
    if (!evalCurve(curve, n.t, T, n.Pc, n.Dc, n.Ec) || !evalSurface(surface, n.w, U, V, n.S))
        return;
    polishCurveSurface(curve, surface, T, U, V, n, fixed);
    double size = 0.0;
    if (pairResidual(n, T, U, V, size, fixed) < pairResidual(p, T, U, V, size, fixed) &&
        distSqOf(n) <= distSqOf(p) * (1.0 + ROUNDING_SHARE))
        p = n;
}

// A surface point on a pole (a vanishing derivative) that the curve point is not on: the closest
// point of the curve point leaves the pole along the best meridian, and the pair search goes on
// from there; kept when nearer.
void leavePole(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_Interval const& T,
               QEL_Interval const& U, QEL_Interval const& V, PairState& p)
{
    const double lu = p.S.Su.Length(), lv = p.S.Sv.Length();
    if (!(lu <= 1e-12 * lv || lv <= 1e-12 * lu) || !(distSqOf(p) > EPS))
        return;
    QEL_Interval nU = U, nV = V;
    QEL_3dPoint foot;
    PairState n = p;
    QEL_DistUtils::closestPoint(p.Pc, surface, p.w, nU, nV, foot, &n.w, nullptr, nullptr);
    if (!isFinitePoint(n.w) || !evalSurface(surface, n.w, U, V, n.S))
        return;
    polishCurveSurface(curve, surface, T, U, V, n);
    if (distSqOf(n) < distSqOf(p))
        p = n;
}

} // namespace

double QEL_DistUtils::evalMinDist(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                  QEL_3dPoint* curvePoint, QEL_3dPoint* surfacePoint, double* t, QEL_2dPoint* uv)
{
    if (!usableCurve(curve) || !usableSurface(surface))
        return failPair(curvePoint, surfacePoint, t, uv);
    QEL_ListOfDouble parameters, u, v;
    ListOfQEL_3dPoint points;
    MatrixOfQEL_3dPoint net;
    const size_t n = QEL_ConstructionUtils::MinSize;
    QEL_ConstructionUtils::getDiscretization(curve, parameters, points, nullptr, n, 0, 0);
    QEL_ConstructionUtils::getDiscretization(surface, u, v, net, nullptr, nullptr, n, n, 0, 0, 0, 0);
    return evalMinDist(curve, surface, parameters, u, v, points, net, curvePoint, surfacePoint, t, uv);
}

double QEL_DistUtils::evalMinDist(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                  QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& u,
                                  QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& points,
                                  MatrixOfQEL_3dPoint const& net, QEL_3dPoint* curvePoint, QEL_3dPoint* surfacePoint,
                                  double* t, QEL_2dPoint* uv)
{
    if (!usableCurve(curve) || !usableSurface(surface) || !matchingSamples(parameters, points) ||
        !matchingNet(u, v, net))
        return failPair(curvePoint, surfacePoint, t, uv);
    // Curve samples against the net first, then net points against the curve polygon.
    double best = points[0].Dist(net(0, 0)) + 1.0, ic = 0.0;
    QEL_2dPoint inet(0.0, 0.0);
    for (size_t k = 0; k < points.size(); ++k) {
        QEL_3dPoint foot;
        QEL_2dPoint x = QEL_2dPoint::Unset;
        double d = QEL_UNSET;
        closestPoint(points[k], net, foot, &x, &d);
        if (isFinite(d) && isFinitePoint(x) && d < best) {
            best = d;
            ic = double(k);
            inet = x;
        }
    }
    for (size_t i = 0; i < net.rowCount(); ++i)
        for (size_t j = 0; j < net.columnCount(); ++j) {
            QEL_3dPoint foot;
            double x = QEL_UNSET, d = QEL_UNSET;
            closestPoint(net(i, j), points, foot, &x, &d);
            if (isFinite(d) && d < best) {
                best = d;
                ic = x;
                inet = QEL_2dPoint(double(i), double(j));
            }
        }
    QEL_Interval T = getRange(parameters, ic, 1), U = getRange(u, inet[0], 1), V = getRange(v, inet[1], 1);
    PairResult r;
    r.d = evalMinDist(curve, surface, getParameter(parameters, ic), getParameter(u, v, inet), T, U, V, &r.p1, &r.p2,
                      &r.t1, &r.t2);
    // Held at an end of the sample ranges inside the domains: the search goes on over the
    // domains from there.
    const QEL_Interval D[3] = {curve->getDomain(), surface->getDomain(QEL_PARAM_U), surface->getDomain(QEL_PARAM_V)};
    if (isFinite(r.d) && (heldInsideDomain(r.t1, T, D[0]) || heldInsideDomain(r.t2[0], U, D[1]) ||
                          heldInsideDomain(r.t2[1], V, D[2]))) {
        using qel_detail::DistUtilsAccess;
        QEL_Interval R[3] = {
            onSideOfJump(r.t1, T, D[0], [&] { return curveJumps(curve, r.t1); }),
            onSideOfJump(r.t2[0], U, D[1],
                         [&] { return surfaceJumps(surface, r.t2, 0, DistUtilsAccess::limitSide(r.t2[1], V)); }),
            onSideOfJump(r.t2[1], V, D[2],
                         [&] { return surfaceJumps(surface, r.t2, 1, DistUtilsAccess::limitSide(r.t2[0], U)); })};
        PairResult g;
        g.d = evalMinDist(curve, surface, r.t1, r.t2, R[0], R[1], R[2], &g.p1, &g.p2, &g.t1, &g.t2);
        if (isFinite(g.d) && g.d < r.d)
            r = g;
    }
    if (!isFinite(r.d))
        return failPair(curvePoint, surfacePoint, t, uv);
    return writePair(r, curvePoint, surfacePoint, t, uv);
}

namespace {

// The pair's parameters within their snap tolerance of an end of their range that is an end of
// the domain, or a knot (its point there the same), put on it: evaluated there already, so the
// polish holds them where the distance falls outward.
void ontoRangeEnds(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_Interval const& T,
                   QEL_Interval const& U, QEL_Interval const& V, PairState& p)
{
    const double tolC = curve->getParameterSnapTolerance();
    const QEL_2dVector tolS = surface->getParameterSnapTolerances();
    ontoDomainEnd(p.t, tolC, T, curve->getDomain());
    ontoDomainEnd(p.w[0], tolS[0], U, surface->getDomain(QEL_PARAM_U));
    ontoDomainEnd(p.w[1], tolS[1], V, surface->getDomain(QEL_PARAM_V));
    const double t = snappedInto(p.t, T, tolC);
    const QEL_2dPoint w(snappedInto(p.w[0], U, tolS[0]), snappedInto(p.w[1], V, tolS[1]));
    if (t == p.t && w == p.w)
        return;
    PairState n = p;
    n.t = t;
    n.w = w;
    const double size = magnitude(p.Pc) + magnitude(p.S.P);
    if (evalCurve(curve, t, T, n.Pc, n.Dc, n.Ec) && evalSurface(surface, w, U, V, n.S) &&
        n.Pc.Dist(p.Pc) <= ROUNDING * size && n.S.P.Dist(p.S.P) <= ROUNDING * size)
        p = n;
}

// The three-parameter search from p (evaluated there) within the ranges, which hold it: (u, v)
// move by s0, s1 and t by -s2 of the step that solves the first- or second-order system; where
// that is singular, each side by its own step (halved when both move). A step that takes the
// points apart is halved, then replaced by the first-order one. False when the search cannot
// evaluate its start.
bool localCurveSurface(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, PairState& p,
                       QEL_Interval& T, QEL_Interval& U, QEL_Interval& V)
{
    double& tc = p.t;
    QEL_2dPoint& w = p.w;
    QEL_3dPoint& Pc = p.Pc;
    QEL_3dVector &Dc = p.Dc, &Ec = p.Ec;
    SurfaceState& S = p.S;
    if (!evalCurve(curve, tc, T, Pc, Dc, Ec) || !evalSurface(surface, w, U, V, S))
        return false;
    const double tolC = curve->getParameterSnapTolerance();
    const QEL_2dVector tolS = surface->getParameterSnapTolerances();
    const double thrC = Dc.Length() * tolC * 0.5, thrS = surfaceThreshold(*surface, S);
    const double sr = qel_detail::DistUtilsAccess::stepRatio();
    for (int count = 0; count < MAX_STEPS;) {
        const QEL_3dVector d = Pc - S.P;
        const double r[3] = {d * S.Su, d * S.Sv, d * Dc};
        const double uu = S.Su * S.Su, uv_ = S.Su * S.Sv, vv = S.Sv * S.Sv, uc = S.Su * Dc, vc = S.Sv * Dc,
                     cc = Dc * Dc;
        const double M[3][3] = {{uu, uv_, uc}, {uv_, vv, vc}, {uc, vc, cc}};
        const double G = uu * vv - uv_ * uv_;
        double step[3] = {0.0, 0.0, 0.0}, g[3];
        bool last = false;
        const bool firstOrder = solve<3>(M, r, g);
        if (firstOrder) {
            for (double& x : g)
                x *= sr;
            const double H[3][3] = {{uu - d * S.Suu, uv_ - d * S.Suv, uc},
                                    {uv_ - d * S.Suv, vv - d * S.Svv, vc},
                                    {uc, vc, cc + d * Ec}};
            double n[3];
            const bool newton = solve<3>(H, r, n);
            for (int k = 0; k < 3; ++k)
                step[k] = newton ? newtonOrDamped(n[k], g[k]) : g[k];
            if (onRangeEnd(tc, w, T, U, V))
                last = !stepAlongEnds(H, M, r, tc, w, T, U, V, step);
        } else {
            const bool surf = G > EPS, curv = cc > EPS;
            const double share = surf && curv ? 0.5 : 1.0;
            if (surf) {
                step[0] = share * (vv * r[0] - uv_ * r[1]) / G;
                step[1] = share * (uu * r[1] - uv_ * r[0]) / G;
            }
            if (curv)
                step[2] = share * r[2] / cc;
            last = !surf && !curv;
        }
        QEL_2dPoint nw;
        double nt = tc;
        QEL_3dPoint nPc;
        QEL_3dVector nDc, nEc;
        SurfaceState nS;
        auto trial = [&](double su, double sv, double st) {
            nw = QEL_2dPoint(w[0] + su, w[1] + sv);
            nt = tc - st;
            if (!isFinite(nw[0]) || !isFinite(nw[1]) || !isFinite(nt))
                return false;
            U.ropeValue(nw[0]);
            V.ropeValue(nw[1]);
            T.ropeValue(nt);
            return evalCurve(curve, nt, T, nPc, nDc, nEc) && evalSurface(surface, nw, U, V, nS);
        };
        if (!trial(step[0], step[1], step[2]))
            break;
        // A step that takes the points apart is cut where it first meets a range end (the other
        // parameters move on along it), then halved until it brings them nearer; when no halving
        // does, the first-order step and then the gradient scaled by the speeds (descent
        // directions, which clamping each parameter alone would turn) are tried the same way.
        const double before = Pc.DistSqr(S.P);
        bool refused = false;
        const double x[3] = {w[0], w[1], tc};
        const QEL_Interval ranges[3] = {U, V, T};
        auto along = [&](double const (&dir)[3], bool clamped) {
            double cut[3];
            if (clamped && (nPc.DistSqr(nS.P) <= before || !cutAtRangeEnd(x, dir, ranges, cut)))
                return;
            if (!clamped && !cutAtRangeEnd(x, dir, ranges, cut))
                for (int k = 0; k < 3; ++k)
                    cut[k] = x[k] + dir[k];
            refused = !trial(cut[0] - w[0], cut[1] - w[1], tc - cut[2]);
            for (int h = 0; h < MAX_HALVINGS && !refused && nPc.DistSqr(nS.P) > before; ++h)
                refused = !trial(0.5 * (nw[0] - w[0]), 0.5 * (nw[1] - w[1]), 0.5 * (tc - nt));
        };
        along({step[0], step[1], -step[2]}, true);
        if (!refused && nPc.DistSqr(nS.P) > before && firstOrder)
            along({g[0], g[1], -g[2]}, false);
        if (!refused && nPc.DistSqr(nS.P) > before && uu > 0.0 && vv > 0.0 && cc > 0.0)
            along({r[0] / uu, r[1] / vv, -r[2] / cc}, false);
        if (refused || nPc.DistSqr(nS.P) > before)
            break;
        const double mC = nPc.Dist(Pc), mS = nS.P.Dist(S.P);
        const double dt = std::fabs(nt - tc), du = std::fabs(nw[0] - w[0]), dv = std::fabs(nw[1] - w[1]);
        ++count;
        tc = nt;
        w = nw;
        Pc = nPc;
        Dc = nDc;
        Ec = nEc;
        S = nS;
        if (last || (mC <= thrC && mS <= thrS) || (dt <= tolC && du <= tolS[0] && dv <= tolS[1]))
            break;
    }
    ontoRangeEnds(curve, surface, T, U, V, p);
    polishCurveSurface(curve, surface, T, U, V, p);
    if (polishBySides(curve, surface, T, U, V, p))
        polishInSnapZones(curve, surface, T, U, V, p);
    leavePole(curve, surface, T, U, V, p);
    return true;
}

// Whether the distance falls beyond t on the curve's side above it.
bool curveFallsAbove(QEL_Curve3d_ptr const& curve, double t, QEL_3dVector const& fromSurface)
{
    QEL_3dPoint q;
    QEL_3dVector d1;
    return curve->evalDeriv1At(t, q, d1, QEL_LIMIT_FROM_ABOVE) && fromSurface * d1 < 0.0;
}

// Whether the distance falls beyond the surface parameter dir on its side above.
bool surfaceFallsAbove(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, int dir, QEL_3dVector const& toCurve)
{
    QEL_3dPoint q;
    QEL_3dVector su, sv;
    return surface->evalDeriv1At(uv[0], uv[1], q, su, sv, dir == 0 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW,
                                 dir == 1 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW) &&
           toCurve * (dir == 0 ? su : sv) > 0.0;
}

// A pair that is not stationary after the search (steps that swung across a kink of the curve or
// the surface, or that stalled) is searched again from where it is, piece by piece between their
// G1 breaks, the breaks being range ends there, from piece to piece while the distance falls.
void settleInPieces(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_Interval const& T,
                    QEL_Interval const& U, QEL_Interval const& V, PairState& p)
{
    QEL_Interval last[3];
    bool fell = false;
    for (int round = 0; round < SETTLE_ROUNDS; ++round) {
        const QEL_3dVector d = p.Pc - p.S.P;
        // The start of the next search: the pair's parameters, put on piece ends beside them.
        PairState n = p;
        QEL_Interval P[3] = {
            pieceOnItsSide(
                n.t, curve->getParameterSnapTolerance(), T,
                [&](double x) {
                    QEL_Interval r;
                    qel_detail::DistUtilsAccess::g1Range(curve, x, r);
                    return r;
                },
                [&] { return curveFallsAbove(curve, p.t, d); }, [&](double x) { return curveJumps(curve, x); }),
            QEL_Interval(), QEL_Interval()};
        for (int dir = 0; dir < 2; ++dir)
            P[1 + dir] = pieceOnItsSide(
                n.w[dir], surface->getParameterSnapTolerances()[dir], dir == 0 ? U : V,
                [&](double x) {
                    QEL_2dPoint at = p.w;
                    at[dir] = x;
                    QEL_Interval G[2];
                    qel_detail::DistUtilsAccess::g1Range(surface, at, G[0], G[1]);
                    return G[dir];
                },
                [&] { return surfaceFallsAbove(surface, p.w, dir, d); },
                [&](double x) {
                    QEL_2dPoint at = p.w;
                    at[dir] = x;
                    return surfaceJumps(surface, at, dir,
                                        qel_detail::DistUtilsAccess::limitSide(p.w[1 - dir], dir == 0 ? V : U));
                });
        bool same = true, whole = P[0] == T && P[1] == U && P[2] == V;
        for (int k = 0; k < 3; ++k) {
            same = same && round > 0 && P[k] == last[k];
            last[k] = P[k];
        }
        // The same pieces again end the rounds unless the last one still brought the pair nearer
        // (a long narrow valley that one search follows only part of the way).
        if ((same || (whole && round > 0)) && !fell)
            return;
        if (!localCurveSurface(curve, surface, n, P[0], P[1], P[2]) ||
            !(distSqOf(n) <= distSqOf(p) * (1.0 + ROUNDING_SHARE)))
            return;
        fell = distSqOf(n) < distSqOf(p) * (1.0 - ROUNDING_SHARE);
        p = n;
    }
}

// A pair the search left on a saddle of the distance (stationary, or all but, while the distance
// falls along a direction of negative curvature, too slowly at first for any step to see) moves
// along that direction, by the least length that brings it clearly nearer, and is searched again
// from there; kept when nearer.
bool leaveSaddle(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_Interval const& T,
                 QEL_Interval const& U, QEL_Interval const& V, PairState& p)
{
    const Stationarity<3> s = curveSurfaceStationarity(p.Pc, p.Dc, p.Ec, p.S);
    double dir[3];
    if (!downhillCurvature(s, dir))
        return false;
    const double before = distSqOf(p);
    PairState n = p;
    bool nearer = false;
    for (double h = 1e-6 * s.size; h < s.size && !nearer; h *= 2.0) {
        n.w = QEL_2dPoint(p.w[0] + h * dir[0], p.w[1] + h * dir[1]);
        n.t = p.t + h * dir[2];
        U.ropeValue(n.w[0]);
        V.ropeValue(n.w[1]);
        T.ropeValue(n.t);
        if (!evalCurve(curve, n.t, T, n.Pc, n.Dc, n.Ec) || !evalSurface(surface, n.w, U, V, n.S))
            return false;
        nearer = distSqOf(n) < before * (1.0 - 1e3 * ROUNDING_SHARE);
    }
    QEL_Interval R[3] = {T, U, V};
    if (!nearer || !localCurveSurface(curve, surface, n, R[0], R[1], R[2]) || !(distSqOf(n) < before))
        return false;
    p = n;
    return true;
}

// A pair left unsettled with a surface parameter inside the snap zone above a break of its range
// (its G1 range starting within the snap tolerance below it): the evaluator puts the parameter on
// the break and, from below, gives the surface below it, a different sheet where the surface
// jumps, so the steps there mixed the two sheets. The pair is searched again from the break on
// each side alone (the break an end of that side's range, evaluated on it), and the nearest of
// those and the pair is kept.
void ontoSheetsOfBreak(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_Interval const& T,
                       QEL_Interval const& U, QEL_Interval const& V, PairState& p)
{
    const QEL_2dVector tol = surface->getParameterSnapTolerances();
    for (int dir = 0; dir < 2; ++dir) {
        QEL_Interval const& R = dir == 0 ? U : V;
        const double x = p.w[dir];
        if (!(x > R.getMin() && x < R.getMax()))
            continue;
        QEL_2dPoint at = p.w;
        at[dir] = std::fmin(x + 2.0 * tol[dir], R.getMax());
        QEL_Interval G[2];
        qel_detail::DistUtilsAccess::g1Range(surface, at, G[0], G[1]);
        const double b = G[dir].getMin();
        if (!G[dir].isValid() || !(b < x && x - b <= tol[dir] && b > R.getMin()))
            continue;
        PairState best = p;
        for (int side = 0; side < 2; ++side) {
            QEL_Interval S[3] = {T, U, V};
            S[1 + dir] = side == 0 ? QEL_Interval(R.getMin(), b) : QEL_Interval(b, R.getMax());
            PairState n = p;
            n.w[dir] = b;
            if (localCurveSurface(curve, surface, n, S[0], S[1], S[2]) &&
                distSqOf(n) <= distSqOf(best) * (1.0 + (side == 0 ? ROUNDING_SHARE : -ROUNDING_SHARE)))
                best = n;
        }
        p = best;
        return;
    }
}

} // namespace

// The local search, then piece by piece where its pair is not stationary.
double QEL_DistUtils::evalMinDist(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, double start,
                                  QEL_2dPoint const& startUV, QEL_Interval& range, QEL_Interval& uRange,
                                  QEL_Interval& vRange, QEL_3dPoint* curvePoint, QEL_3dPoint* surfacePoint, double* t,
                                  QEL_2dPoint* uv)
{
    QEL_Interval T = range, U = uRange, V = vRange;
    PairState p;
    p.t = start;
    p.w = startUV;
    if (!usableCurve(curve) || !usableSurface(surface) || !searchRange(curve, p.t, T) ||
        !searchRanges(surface, p.w, U, V))
        return failPair(curvePoint, surfacePoint, t, uv);
    const QEL_Interval searched[3] = {T, U, V};
    if (!localCurveSurface(curve, surface, p, T, U, V))
        return failPair(curvePoint, surfacePoint, t, uv);
    double size = 0.0;
    // A point that all but stands still along a parameter (a collapsed row, a pole, coinciding
    // control points of the curve) may sit on a break beyond which it moves again: the pieces
    // there are searched as well.
    const double scene = magnitude(p.S.P) + p.Pc.Dist(p.S.P);
    const bool still = standsStill(p.S, U, V, scene) || p.Dc.Length() * T.getLength() <= STILL_SHARE * scene;
    for (int round = 0; round < SETTLE_ROUNDS &&
                        (pairResidual(p, T, U, V, size) > SIDES_RESIDUAL * size || (round == 0 && still));
         ++round) {
        settleInPieces(curve, surface, searched[0], searched[1], searched[2], p);
        if (!(pairResidual(p, T, U, V, size) > SIDES_RESIDUAL * size) ||
            !leaveSaddle(curve, surface, searched[0], searched[1], searched[2], p))
            break;
    }
    if (pairResidual(p, T, U, V, size) > SIDES_RESIDUAL * size)
        ontoSheetsOfBreak(curve, surface, searched[0], searched[1], searched[2], p);
    const double dist = p.Pc.Dist(p.S.P);
    if (!isFinite(dist))
        return failPair(curvePoint, surfacePoint, t, uv);
    ontoRangeEnds(curve, surface, T, U, V, p);
    range = T;
    uRange = U;
    vRange = V;
    writeIf(curvePoint, p.Pc);
    writeIf(surfacePoint, p.S.P);
    writeIf(t, p.t);
    writeIf(uv, p.w);
    return dist;
}

double QEL_DistUtils::evalMinDist(QEL_Curve3d_ptr const& curve, QEL_Face_ptr const& face, QEL_3dPoint* curvePoint,
                                  QEL_3dPoint* facePoint, double* t, QEL_2dPoint* uv, size_t* loop)
{
    return write(curveFaceGlobal(curve, qel_detail::readFace(face).get()), curvePoint, facePoint, t, uv, nullptr,
                 loop);
}

double QEL_DistUtils::evalMinDist(QEL_Curve3d_ptr const& curve, QEL_Face_ptr const& face,
                                  QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& u,
                                  QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& points,
                                  MatrixOfQEL_3dPoint const& net, QEL_3dPoint* curvePoint, QEL_3dPoint* facePoint,
                                  double* t, QEL_2dPoint* uv, size_t* loop)
{
    return write(curveFaceSampled(curve, qel_detail::readFace(face).get(), parameters, u, v, points, net), curvePoint,
                 facePoint, t, uv, nullptr, loop);
}

double QEL_DistUtils::evalMinDist(QEL_Curve3d_ptr const& curve, QEL_MultiFace_ptr const& faces,
                                  QEL_3dPoint* curvePoint, QEL_3dPoint* facePoint, double* t, QEL_2dPoint* uv,
                                  size_t* face, size_t* loop)
{
    return write(curveFaceGlobal(curve, qel_detail::readFaceSet(faces).get()), curvePoint, facePoint, t, uv, face,
                 loop);
}

double QEL_DistUtils::evalMinDist(QEL_Curve3d_ptr const& curve, QEL_MultiFace_ptr const& faces,
                                  QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& u,
                                  QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& points,
                                  MatrixOfQEL_3dPoint const& net, QEL_3dPoint* curvePoint, QEL_3dPoint* facePoint,
                                  double* t, QEL_2dPoint* uv, size_t* face, size_t* loop)
{
    return write(curveFaceSampled(curve, qel_detail::readFaceSet(faces).get(), parameters, u, v, points, net),
                 curvePoint, facePoint, t, uv, face, loop);
}
