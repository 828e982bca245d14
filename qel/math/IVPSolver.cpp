/*
 * Runs a fixed-step integration whose increment comes from a derived class. The public entry
 * points all lead to integrate and differ only in whether bounds are passed and whether each state
 * gets a row of its own. integrate checks the input, settles direction and step count, then for
 * each step obtains an increment, applies it, tests the bounds and finally asks the step
 * condition. The first step that fails ends the run, and the statistics carry the outcome.
 */
#include "qel/math/IVPSolver.h"

#include "qel/math/IVPSystem.h"
#include "qel/math/Interval.h"
#include "qel/math/SimpleFunctions.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

QEL_IVPSolver::QEL_IVPSolver(const QEL_IVPSystem& system) : m_system(&system), m_stepCondition(nullptr) {}

QEL_IVPSolverStatistics QEL_IVPSolver::solve(double t0, const double* y0, double t1, double h, double* y,
                                             double tolerance) const
{
    return integrate(t0, y0, nullptr, t1, h, y, tolerance, false);
}

QEL_IVPSolverStatistics QEL_IVPSolver::solve(double t0, const double* y0, const QEL_Interval* bounds, double t1,
                                             double h, double* y, double tolerance) const
{
    return integrate(t0, y0, bounds, t1, h, y, tolerance, false);
}

QEL_IVPSolverStatistics QEL_IVPSolver::solveIntermediate(double t0, const double* y0, double t1, double h,
                                                         double* y, double tolerance) const
{
    return integrate(t0, y0, nullptr, t1, h, y, tolerance, true);
}

QEL_IVPSolverStatistics QEL_IVPSolver::solveIntermediate(double t0, const double* y0, const QEL_Interval* bounds,
                                                         double t1, double h, double* y, double tolerance) const
{
    return integrate(t0, y0, bounds, t1, h, y, tolerance, true);
}

QEL_IVPSolverStatistics QEL_IVPSolver::integrate(double t0, const double* y0, const QEL_Interval* bounds,
                                                 double t1, double h, double* y, double tolerance,
                                                 bool intermediate) const
{
    QEL_IVPSolverStatistics stats;
    const int n = m_system->getDimension();
    const double tol = QEL_SimpleFunctions::validateTolerance(tolerance, false, DEFAULT_TOLERANCE, 1e-12, 1e-4);
    const double span = t1 - t0;
    if (n < 1 || !y0 || !y) {
        stats.m_errorCode = QEL_IVPSolverStatistics::BAD_INPUT;
        return stats;
    }
    const size_t dim = static_cast<size_t>(n);

    // Without bounds every finite value other than the unset one is inside.
    std::vector<QEL_Interval> unbounded;
    if (!bounds) {
        unbounded.assign(dim, QEL_Interval(-DBL_MAX, DBL_MAX));
        bounds = unbounded.data();
    }
    bool inside = true;
    for (size_t i = 0; i < dim && inside; ++i)
        inside = bounds[i].contains(y0[i], false);

    // The negated comparisons also reject a NaN span or step, which a plain less-than test would
    // let through.
    if (!(std::fabs(span) >= tol) || !(std::fabs(h) >= tol) || !inside) {
        stats.m_errorCode = QEL_IVPSolverStatistics::BAD_INPUT;
        return stats;
    }
    if (!(span * h > 0.0))
        h = -h;
    // A step count beyond int (or a tolerance-sized step over a huge span) cannot be run.
    const double stepRatio = span / h;
    // Span and step have the same sign by now, so the ratio is positive. The test must precede the
    // cast, because converting a double outside the range of int is undefined; a NaN ratio fails
    // it too.
    if (!(stepRatio < static_cast<double>(INT_MAX) - 1.0)) {
        stats.m_errorCode = QEL_IVPSolverStatistics::BAD_INPUT;
        return stats;
    }
    // Truncation counts whole steps only: a span of 1 with h = 0.3 gives 3, and the remaining 0.1
    // is left to the final step below.
    const int steps = static_cast<int>(stepRatio);
    stats.m_errorCode = QEL_IVPSolverStatistics::SUCCESS;

    std::vector<double> work(dim);
    // Row 0 of y is the source of the first step, so the start must be in place before the loop.
    std::memcpy(y, y0, dim * sizeof(double));

    // One step of size step from row src into row dst; false ends the integration. The final
    // step must have used the system at least once.
    auto advance = [&](double t, size_t src, size_t dst, double step, bool finalStep) {
        const double* from = y + src * dim;
        const int calls = computeNextApproximation(t, from, step, work.data());
        if (calls < 0 || (finalStep && calls == 0)) {
            stats.m_errorCode = QEL_IVPSolverStatistics::EVALUATION_FAILED;
            return false;
        }
        // Saturates instead of overflowing on absurdly long runs.
        stats.m_functionCallCount =
            stats.m_functionCallCount > INT_MAX - calls ? INT_MAX : stats.m_functionCallCount + calls;
        for (size_t i = 0; i < dim; ++i) {
            // The new state is built in work, not in y: without intermediate rows source and
            // destination coincide, and y must still hold the last state inside if a bound is
            // violated.
            work[i] = step * work[i] + from[i];
            if (!bounds[i].contains(work[i], false)) {
                // The error code stays SUCCESS here; a caller sees the early end only through the
                // step count and the state.
                inside = false;
                return false;
            }
        }
        stats.m_stepCount += 1;
        double* to = y + dst * dim;
        std::memcpy(to, work.data(), dim * sizeof(double));
        if (m_stepCondition && !m_stepCondition->checkStep(to)) {
            stats.m_errorCode = QEL_IVPSolverStatistics::STEP_REJECTED;
            return false;
        }
        return true;
    };

    int k = 0;
    for (; k < steps; ++k) {
        // Plain solving overwrites row 0 at every step, while the intermediate form reads row k
        // and writes row k + 1.
        const size_t src = intermediate ? static_cast<size_t>(k) : 0;
        const size_t dst = intermediate ? src + 1 : 0;
        // The time is computed afresh from k, so rounding errors of repeated addition do not build
        // up.
        if (!advance(t0 + k * h, src, dst, h, false))
            return stats;
    }
    const double tEnd = steps * h + t0;
    const double rest = t1 - tEnd;
    // The product is positive only if t1 still lies ahead in the direction of h, so no step goes
    // backwards when rounding carried tEnd past t1. For span 1 and h = 0.3, tEnd is 0.9 and a
    // fourth step of about 0.1 follows.
    if (rest * h > 0.0 && std::fabs(rest) > tol) {
        const size_t src = intermediate ? static_cast<size_t>(steps) : 0;
        const size_t dst = intermediate ? src + 1 : 0;
        // The result can be ignored: advance has already recorded any failure in stats, which is
        // returned either way.
        advance(tEnd, src, dst, rest, true);
    }
    return stats;
}
