#pragma once

#include "qel/math/Interval.h"

#include <cfloat>
#include <cmath>

/// The last stage of every closest-point and minimum-distance search: full Newton steps on the
/// stationarity conditions of half the squared distance, for as long as they shrink its gradient.
/// The searches before it stop once a step is below the snap tolerance, which leaves the foot
/// where the distance is flat along the geometry; these steps put it on the stationary point to
/// rounding. A parameter on an end of its range whose gradient points out of the range is held
/// there (the foot is stationary along the border), the others move.
namespace qel_detail {
namespace dist {

/// The stationarity data at one set of N parameters: r is minus the gradient of half the squared
/// distance (so that H^-1 r is the Newton step), H its Hessian, G its Gauss-Newton part (the
/// products of the first derivatives alone, positive semi-definite everywhere), scale the length
/// of the derivative of the point(s) along each parameter, size a length of the scene (for the
/// rounding level of the positions) and dist the distance itself.
template <int N>
struct Stationarity {
    double r[N];
    double H[N][N];
    double G[N][N];
    double scale[N];
    double size;
    double dist;
};

/// A Newton step that moves the foot by less than this share of the scene's size is not taken:
/// the foot is as near to the stationary point as its step predicts.
constexpr double ROUNDING = 1e-13;

/// The length per unit of parameter i by which steps and residuals are measured: the speed of
/// the point(s), or where the distance's curvature far outweighs it (at a turning point the point
/// barely moves while the gradient still falls) the root of the Hessian's diagonal.
template <int N>
double stepScale(Stationarity<N> const& s, int i)
{
    // Compared squared: the root is taken only where it is the answer.
    const double h = std::fabs(s.H[i][i]);
    return h > 4.0 * s.scale[i] * s.scale[i] ? std::sqrt(h) : s.scale[i];
}

/// The square of stepScale, without its root.
template <int N>
double stepScaleSq(Stationarity<N> const& s, int i)
{
    const double h = std::fabs(s.H[i][i]), k = s.scale[i] * s.scale[i];
    return h > 4.0 * k ? h : k;
}

/// Whether parameter x on its range is held by the sign of its descent r.
inline bool heldByRange(double x, double r, QEL_Interval const& range)
{
    return (x <= range.getMin() && r < 0.0) || (x >= range.getMax() && r > 0.0);
}

/// The squared length of the gradient along the parameters that are not held, in units of
/// length.
template <int N>
double freeResidualSq(double const (&x)[N], Stationarity<N> const& s, QEL_Interval const* ranges, bool (&held)[N])
{
    double sum = 0.0, top = 0.0;
    for (int i = 0; i < N; ++i)
        top = s.scale[i] > top ? s.scale[i] : top;
    for (int i = 0; i < N; ++i) {
        // A parameter whose derivative vanishes (a pole) does not move the point, nor does one
        // whose range is a rounding step (held there, evaluated from the side below).
        held[i] = heldByRange(x[i], s.r[i], ranges[i]) || !(s.scale[i] > 1e-12 * top) ||
                  !(ranges[i].getMax() - ranges[i].getMin() > 2.0 * DBL_EPSILON * std::fabs(x[i]));
        if (!held[i] && s.scale[i] > 0.0)
            sum += s.r[i] * s.r[i] / stepScaleSq(s, i);
    }
    return sum;
}

/// Solves the free block of (M + damping diag(M)) dx = r by Cholesky (damping 0 and M = H: the
/// Newton step); false when that block is not positive definite. Held parameters get dx = 0.
template <int N>
bool freeSolve(double const (&M)[N][N], Stationarity<N> const& s, bool const (&held)[N], double (&dx)[N],
               double damping)
{
    int idx[N];
    int m = 0;
    double diag[N];
    for (int i = 0; i < N; ++i) {
        dx[i] = 0.0;
        // Where the point barely moves along a parameter while the distance curves along it (a
        // turning point, a fold), the damping follows the curvature: scaled by the speed alone it
        // vanishes there, and that parameter's step swamps the others'.
        const double h = std::fabs(s.H[i][i]);
        diag[i] = damping > 0.0 ? M[i][i] + damping * (h > 4.0 * M[i][i] ? h : M[i][i]) : M[i][i];
        if (!held[i])
            idx[m++] = i;
    }
    if (m == 0)
        return false;
    if (m == 1) {
        const double h = diag[idx[0]];
        dx[idx[0]] = s.r[idx[0]] / h;
        return h > 0.0 && std::isfinite(dx[idx[0]]);
    }
    // Two free parameters exist only for N >= 2 (the compiler cannot see that m <= N).
    if constexpr (N >= 2) {
        if (m == 2) {
            const int i = idx[0], j = idx[1];
            const double a = diag[i], b = M[i][j], c = diag[j], det = a * c - b * b;
            if (!(a > 0.0 && det > 0.0))
                return false;
            dx[i] = (c * s.r[i] - b * s.r[j]) / det;
            dx[j] = (a * s.r[j] - b * s.r[i]) / det;
            return std::isfinite(dx[i]) && std::isfinite(dx[j]);
        }
    }
    double L[N][N] = {};
    for (int a = 0; a < m; ++a) {
        for (int b = 0; b <= a; ++b) {
            double sum = a == b ? diag[idx[a]] : M[idx[a]][idx[b]];
            for (int k = 0; k < b; ++k)
                sum -= L[a][k] * L[b][k];
            if (a == b) {
                if (!(sum > 0.0) || !std::isfinite(sum))
                    return false;
                L[a][a] = std::sqrt(sum);
            } else {
                L[a][b] = sum / L[b][b];
            }
        }
    }
    double y[N];
    for (int a = 0; a < m; ++a) {
        double sum = s.r[idx[a]];
        for (int k = 0; k < a; ++k)
            sum -= L[a][k] * y[k];
        y[a] = sum / L[a][a];
    }
    for (int a = m - 1; a >= 0; --a) {
        double sum = y[a];
        for (int k = a + 1; k < m; ++k)
            sum -= L[k][a] * dx[idx[k]];
        dx[idx[a]] = sum / L[a][a];
    }
    for (int i = 0; i < N; ++i)
        if (!std::isfinite(dx[i]))
            return false;
    return true;
}

/// The Newton step on the free parameters; false where the free block of H is not positive
/// definite (no minimum to step to).
template <int N>
bool freeNewtonStep(Stationarity<N> const& s, bool const (&held)[N], double (&dx)[N])
{
    return freeSolve(s.H, s, held, dx, 0.0);
}

/// Where no Newton step can be had (the distance is not convex there), a parameter whose descent
/// leads to an end of its range that lies within a millionth of the scene moves onto that end.
template <int N>
bool stepToNearEnd(double const (&x)[N], QEL_Interval const* ranges, Stationarity<N> const& s, bool const (&held)[N],
                   double (&dx)[N])
{
    bool any = false;
    for (int i = 0; i < N; ++i) {
        dx[i] = 0.0;
        if (held[i] || s.r[i] == 0.0)
            continue;
        const double end = s.r[i] > 0.0 ? ranges[i].getMax() : ranges[i].getMin();
        if (std::fabs(end - x[i]) * s.scale[i] <= 1e-6 * s.size) {
            dx[i] = end - x[i];
            any = true;
        }
    }
    return any;
}

/// Where no Newton step can be had because the Hessian is singular (the geometry's derivatives
/// are parallel, as on a collapsed net, so that the gradient lies along the one direction the
/// point moves in), the step to the minimum of the quadratic model along the gradient scaled by
/// the Gauss-Newton diagonal; false where the model does not curve up along it.
template <int N>
bool stepAlongGradient(Stationarity<N> const& s, bool const (&held)[N], double (&dx)[N])
{
    double p[N];
    for (int i = 0; i < N; ++i)
        p[i] = !held[i] && s.G[i][i] > 0.0 ? s.r[i] / s.G[i][i] : 0.0;
    double rp = 0.0, pHp = 0.0;
    for (int i = 0; i < N; ++i) {
        rp += s.r[i] * p[i];
        for (int j = 0; j < N; ++j)
            pHp += p[i] * s.H[i][j] * p[j];
    }
    if (!(rp > 0.0 && pHp > 0.0))
        return false;
    for (int i = 0; i < N; ++i) {
        dx[i] = p[i] * (rp / pHp);
        if (!std::isfinite(dx[i]))
            return false;
    }
    return true;
}

/// Where the derivative along the fastest free parameter is all but parallel to that along
/// another (the geometry runs along one line there, as where a net's points lie on one), the
/// Newton step of that parameter alone; false elsewhere.
template <int N>
bool stepOfFastest(Stationarity<N> const& s, bool const (&held)[N], double (&dx)[N])
{
    int fast = -1;
    for (int i = 0; i < N; ++i) {
        dx[i] = 0.0;
        if (!held[i] && (fast < 0 || s.G[i][i] > s.G[fast][fast]))
            fast = i;
    }
    bool parallel = false;
    for (int j = 0; j < N && fast >= 0; ++j)
        parallel = parallel || (j != fast && !held[j] && s.G[j][j] > 0.0 &&
                                s.G[fast][j] * s.G[fast][j] >= (1.0 - 1e-4) * s.G[fast][fast] * s.G[j][j]);
    if (!parallel || !(s.H[fast][fast] > 0.0))
        return false;
    dx[fast] = s.r[fast] / s.H[fast][fast];
    return std::isfinite(dx[fast]);
}

/// A last step that needs the point alone is not offered.
struct NoPointStep {
    template <int N>
    bool operator()(double const (&)[N]) const
    {
        return false;
    }
};

/// A step dx that moves nothing once clamped into next: a parameter a rounding step inside an
/// end of its range, whose step leads out of it, holds the others back through the coupling.
/// Those parameters go onto their ends and the others take the Newton step without them (dx and
/// next are replaced); the length the foot then moves by, or 0 where there is no such step.
template <int N>
double stepOntoClampedEnds(double const (&x)[N], QEL_Interval const* ranges, Stationarity<N> const& s,
                           bool const (&held)[N], double (&dx)[N], double (&next)[N])
{
    bool clamped[N], any = false;
    for (int i = 0; i < N; ++i) {
        clamped[i] = held[i] || next[i] != x[i] + dx[i];
        any = any || (clamped[i] && !held[i]);
    }
    double e[N];
    if (!any || !freeSolve(s.H, s, clamped, e, 0.0))
        return 0.0;
    for (int i = 0; i < N; ++i)
        dx[i] = clamped[i] && !held[i] ? next[i] - x[i] : e[i];
    return clampedStep(x, ranges, s, dx, next);
}

/// Below this share of the scene a full Newton step leaves nothing for the step after it (whose
/// length is about the square of this one), so the step is taken with its point alone.
constexpr double LAST_STEP = 1e-7;

/// Newton steps converge quadratically only where the minimum is not degenerate: a step at least
/// this share of the step before it (at a foot where the speed vanishes, or the distance is flat
/// to higher order) shows linear convergence, after which neither the point-alone last step nor
/// the usual count of steps is enough.
constexpr double LINEAR_RATIO = 0.1;

/// The most steps of the polish while it converges linearly.
constexpr int MAX_LINEAR_STEPS = 40;

/// Whether a step of length moved after one of length previous may be the last (0: none known):
/// besides being short, the step after it, which the convergence so far predicts (each step a
/// constant times the square of the one before), is below rounding. The scene's size alone does
/// not tell that constant: far from the target a small curve bends on a scale far below the
/// distance, and a step that is short against the scene can leave a gradient the test can see.
inline bool quadraticLastStep(double moved, double previous, double size)
{
    const double ratio = moved / previous;
    return moved < LAST_STEP * size && moved < LINEAR_RATIO * previous && ratio * ratio * moved < ROUNDING * size;
}

/// The parameters x + dx clamped into the ranges, and the length the foot moves by.
template <int N>
double clampedStep(double const (&x)[N], QEL_Interval const* ranges, Stationarity<N> const& s, double const (&dx)[N],
                   double (&next)[N])
{
    double moved = 0.0;
    for (int i = 0; i < N; ++i) {
        next[i] = x[i] + dx[i];
        ranges[i].ropeValue(next[i]);
        moved += std::fabs(next[i] - x[i]) * stepScale(s, i);
    }
    return moved;
}

/// Whether a step from x to next puts a parameter onto an end of its range: a rounding step that
/// does is the last, taken with its point alone (the foot lies on the border, not a rounding
/// step inside it).
template <int N>
bool movesOntoEnd(double const (&x)[N], QEL_Interval const* ranges, double const (&next)[N])
{
    for (int i = 0; i < N; ++i)
        if (next[i] != x[i] && (next[i] == ranges[i].getMin() || next[i] == ranges[i].getMax()))
            return true;
    return false;
}

/// Below this share of the scene the gradient (along the parameters that are not held, in units
/// of length) is rounding, and a refused Newton step ends the polish; above it damped steps go on.
constexpr double GRADIENT_FLOOR = 1e-11;

/// Whether the foot at x (with its data s) is final without evaluating any more derivatives:
/// its Newton step is below ROUNDING of the scene, or the step may be the last after the search's
/// previous step of length previous (0: none) and pointStep(next) took it (then x is moved).
/// False where a step needs its derivatives, no Newton step can be had, a parameter has no speed,
/// or an end clamps the step of one whose descent points away from that end; x is then as it was.
/// A search loop asks this before each of its own steps, so that its last evaluation is of a point
/// and not of derivatives.
template <int N, class PointStep>
bool finishedWithoutDerivatives(double (&x)[N], QEL_Interval const* ranges, Stationarity<N> const& s,
                                PointStep const& pointStep, double previous)
{
    bool held[N];
    const double residual = freeResidualSq(x, s, ranges, held);
    if (!(residual > 0.0))
        return false;
    // A parameter without speed (a pole or a cusp) is the search's own to leave.
    for (int i = 0; i < N; ++i)
        if (held[i] && !heldByRange(x[i], s.r[i], ranges[i]))
            return false;
    double dx[N], next[N];
    if (!freeNewtonStep(s, held, dx))
        return false;
    const double moved = clampedStep(x, ranges, s, dx, next);
    // A coupled step that an end clamps need not descend (a parameter a rounding inside its end
    // is free, and the others step as if it moved on): the search goes on instead.
    double descent = 0.0;
    for (int i = 0; i < N; ++i)
        descent += (next[i] - x[i]) * s.r[i];
    if (descent < 0.0)
        return false;
    if (!(moved > ROUNDING * s.size)) {
        // Nor is a foot whose step an end clamped on a parameter whose descent points away from
        // that end: the coupling alone held it back, and the search goes on.
        for (int i = 0; i < N; ++i)
            if (next[i] != x[i] + dx[i] && dx[i] * s.r[i] < 0.0 &&
                std::fabs(s.r[i]) > GRADIENT_FLOOR * s.size * stepScale(s, i))
                return false;
        if (movesOntoEnd(x, ranges, next) && pointStep(next))
            for (int i = 0; i < N; ++i)
                x[i] = next[i];
        return moved == moved;
    }
    if (!quadraticLastStep(moved, previous, s.size))
        return false;
    // Nor is a clamped coupled step the last: the others moved as if the clamped one went on.
    for (int i = 0; i < N; ++i)
        if (next[i] != x[i] + dx[i])
            return false;
    if (!pointStep(next))
        return false;
    for (int i = 0; i < N; ++i)
        x[i] = next[i];
    return true;
}

/// The most damped steps of the polish, and the most times one step's damping grows.
constexpr int MAX_DAMPED_STEPS = 60;
constexpr int MAX_DAMPINGS = 40;
/// The most steps of a polish whose gradient stays above rounding.
constexpr int MAX_POLISH_STEPS = 100;

/// The most times a damped step that led nearer is doubled.
constexpr int MAX_GROWTHS = 30;

/// A damped step along a narrow valley of the distance (where the point barely moves along one
/// combination of the parameters) is short against the valley's length: the step dx, which led
/// to (next, t), is doubled while that leads nearer still. The trial slot ends holding next.
template <int N, class Eval>
void growDampedStep(double const (&x)[N], QEL_Interval const* ranges, Stationarity<N> const& s, double (&dx)[N],
                    Eval const& eval, double (&next)[N], Stationarity<N>& t)
{
    double best = t.dist;
    bool stale = false;
    for (int g = 0; g < MAX_GROWTHS && !stale; ++g) {
        for (int i = 0; i < N; ++i)
            dx[i] *= 2.0;
        double wider[N];
        clampedStep(x, ranges, s, dx, wider);
        bool same = true;
        for (int i = 0; i < N; ++i)
            same = same && wider[i] == next[i];
        if (same)
            break;
        Stationarity<N> w;
        stale = !eval(wider, w) || !(w.dist < best);
        if (stale)
            break;
        best = w.dist;
        t = w;
        for (int i = 0; i < N; ++i)
            next[i] = wider[i];
    }
    // The slot holds the wider step, which led farther.
    if (stale)
        eval(next, t);
}

/// Where the Newton step is refused (the distance is not convex there, or the step leads farther
/// or does not shrink the gradient) while the gradient is above rounding, the foot is not
/// stationary: a Levenberg-Marquardt step of (G + damping diag(G)) dx = r, with the damping
/// raised until the step leads nearer (for a large damping it is a short steepest descent step,
/// which does). damping keeps the last one that worked, for the next step (0: the Gauss-Newton
/// step). True when the trial slot holds a nearer foot (next, t); false when no damping gives one.
template <int N, class Eval>
bool dampedStep(double const (&x)[N], QEL_Interval const* ranges, Stationarity<N> const& s, bool const (&held)[N],
                Eval const& eval, double& damping, double (&next)[N], Stationarity<N>& t)
{
    // A damping kept from steps where the foot barely moved (a point where the geometry comes to
    // a stop) can be far too large here: a step it shrinks to nothing starts once more from the
    // least damping.
    bool kept = damping > 0.0;
    for (int j = 0; j < MAX_DAMPINGS; ++j, damping = damping > 0.0 ? 4.0 * damping : 1e-3) {
        double dx[N];
        if (!freeSolve(s.G, s, held, dx, damping))
            continue;
        const double moved = clampedStep(x, ranges, s, dx, next);
        if (!(moved > ROUNDING * s.size) && kept) {
            kept = false;
            damping = 0.0;
            continue;
        }
        if (!(moved > ROUNDING * s.size))
            return false;
        if (eval(next, t) && t.dist < s.dist) {
            growDampedStep(x, ranges, s, dx, eval, next, t);
            return true;
        }
    }
    return false;
}

/// A Newton step along the floor of a curved valley of the distance (the point barely moves
/// along one combination of the parameters, and the floor bends away from the step's line) ends
/// off the floor, farther, however far the floor descends: the Newton step from its end (next,
/// t) comes back onto the floor. True when that leads nearer than the foot (with its data s) by
/// more than rounding: next, t, heldNext and r (the gradient there) then hold the step's end; the
/// trial slot is overwritten either way.
template <int N, class Eval>
bool stepBackOntoFloor(Stationarity<N> const& s, QEL_Interval const* ranges, Eval const& eval, double (&next)[N],
                       Stationarity<N>& t, bool (&heldNext)[N], double& r)
{
    bool held[N];
    double dx[N], end[N];
    freeResidualSq(next, t, ranges, held);
    if (!freeNewtonStep(t, held, dx) || !(clampedStep(next, ranges, t, dx, end) > ROUNDING * s.size) ||
        !eval(end, t) || !(t.dist < s.dist - ROUNDING * s.size))
        return false;
    for (int i = 0; i < N; ++i)
        next[i] = end[i];
    r = freeResidualSq(next, t, ranges, heldNext);
    return true;
}

/// Runs the Newton steps from the parameters x with their data s (already evaluated there).
/// eval(next, trial) evaluates at the parameters next into the caller's trial slot and fills
/// trial data, false when it cannot; accept() makes the trial slot the current one. A step
/// whose foot movement is below ROUNDING of the scene is not taken, nor one to a point farther
/// away. A step that may be the last
/// (after the search's previous step of length previous, 0: none known) is taken by
/// pointStep(next), which evaluates and keeps the point alone (false when the caller offers no
/// such step). Steps converging linearly go on past maxSteps. Where the Newton step is refused
/// while the gradient is above rounding, damped steps that lead nearer go on (dampedStep), and
/// where none does, the Newton step with the one back from its end (stepBackOntoFloor); after a
/// damped step that pair is tried first, as damped steps along a curved floor creep.
template <int N, class Eval, class Accept, class PointStep = NoPointStep>
void polishStationary(double (&x)[N], QEL_Interval const* ranges, Stationarity<N> s, Eval const& eval,
                      Accept const& accept, PointStep const& pointStep = PointStep(), double previous = 0.0,
                      int maxSteps = 8)
{
    bool held[N];
    double residual = freeResidualSq(x, s, ranges, held);
    bool linear = false;
    int damped = 0;
    double damping = 0.0;
    // The parameters before the last step, and whether that step was damped.
    double back[N];
    bool zigzag = false;
    const double floor = GRADIENT_FLOOR * s.size;
    // Steps go on past maxSteps while they converge linearly, or while the gradient is above
    // rounding (steps far from the minimum, damped ones).
    auto goesOn = [&](int k) {
        return k < maxSteps || (linear && k < MAX_LINEAR_STEPS) || (k < MAX_POLISH_STEPS && residual > floor * floor);
    };
    for (int k = 0; goesOn(k) && residual > 0.0; ++k) {
        double dx[N], next[N];
        Stationarity<N> t;
        // The Newton step; where there is none, a step onto a near end, else one along the
        // gradient, the first that moves the foot. Where none moves it the foot is final, unless
        // its gradient is above rounding (then damped steps go on).
        double moved = 0.0;
        bool newton = false, evaluated = false;
        double newtonEnd[N] = {};
        for (int option = 0; option < 3 && !newton; ++option) {
            if (!(option == 0   ? freeNewtonStep(s, held, dx)
                  : option == 1 ? stepToNearEnd(x, ranges, s, held, dx)
                                : stepAlongGradient(s, held, dx)))
                continue;
            moved = clampedStep(x, ranges, s, dx, next);
            if (option == 0 && !(moved > ROUNDING * s.size)) {
                if (movesOntoEnd(x, ranges, next) && pointStep(next)) {
                    for (int i = 0; i < N; ++i)
                        x[i] = next[i];
                    return;
                }
                moved = stepOntoClampedEnds(x, ranges, s, held, dx, next);
            }
            newton = moved > ROUNDING * s.size;
            if (option == 0)
                break;
        }
        if (!newton && !(residual > floor * floor))
            return;
        if (newton) {
            if (quadraticLastStep(moved, previous, s.size) && pointStep(next)) {
                for (int i = 0; i < N; ++i)
                    x[i] = next[i];
                return;
            }
            linear = previous > 0.0 && moved >= LINEAR_RATIO * previous;
            previous = moved;
            // A step onto a point farther away leaves the minimum, however the gradient compares.
            evaluated = eval(next, t);
            newton = evaluated && !(t.dist > s.dist + ROUNDING * s.size);
            for (int i = 0; i < N; ++i)
                newtonEnd[i] = next[i];
        }
        bool heldNext[N];
        double r = newton ? freeResidualSq(next, t, ranges, heldNext) : residual;
        // Along a valley whose floor the distance does not see (the derivatives are parallel)
        // the Newton step runs along the floor: the step across it alone, where it leads no
        // farther and shrinks the gradient.
        if (!(r < residual) && residual > floor * floor && stepOfFastest(s, held, dx) &&
            clampedStep(x, ranges, s, dx, next) > ROUNDING * s.size && eval(next, t) &&
            !(t.dist > s.dist + ROUNDING * s.size)) {
            r = freeResidualSq(next, t, ranges, heldNext);
            newton = r < residual;
            // The step taken is not the Newton step, whose length tells nothing of the next one's.
            previous = 0.0;
        }
        if (!(r < residual)) {
            if (!(residual > floor * floor))
                return;
            // The Newton step along the floor of a curved valley (where it was evaluated) and the
            // one back onto the floor from its end.
            auto ontoFloor = [&] {
                for (int i = 0; i < N; ++i)
                    next[i] = newtonEnd[i];
                return evaluated && eval(next, t) && stepBackOntoFloor(s, ranges, eval, next, t, heldNext, r);
            };
            // Damped steps that led nearer before creep along such a floor, a share of its length
            // per step: the two Newton steps go first after them.
            const bool crept = damped > 0 && evaluated;
            if (crept && ontoFloor()) {
                newton = true;
            } else if (damped < MAX_DAMPED_STEPS && dampedStep(x, ranges, s, held, eval, damping, next, t)) {
                ++damped;
                damping = damping > 4e-3 ? 0.25 * damping : 0.0;
                previous = 0.0;
                // Damped steps that zigzag across a curved valley drift along it: the drift over
                // the last two is taken further while that leads nearer.
                if (zigzag) {
                    double drift[N];
                    for (int i = 0; i < N; ++i)
                        drift[i] = next[i] - back[i];
                    growDampedStep(back, ranges, s, drift, eval, next, t);
                }
                r = freeResidualSq(next, t, ranges, heldNext);
            } else {
                // Nor do damped steps lead nearer along a floor so flat that their gain rounds
                // away, while the Newton step along it and the one back onto it do.
                if (crept || !ontoFloor())
                    return;
                newton = true;
            }
        }
        zigzag = !newton;
        accept();
        for (int i = 0; i < N; ++i) {
            back[i] = x[i];
            x[i] = next[i];
            held[i] = heldNext[i];
        }
        s = t;
        residual = r;
    }
}

} // namespace dist
} // namespace qel_detail
