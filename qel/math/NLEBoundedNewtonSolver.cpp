/*
 * Runs Newton steps t - f / d on an equation supplied by the caller until |f| drops below the
 * tolerance or the step limit is reached. The mode picks one of two loops: one clamps iterates
 * onto the bounds, the other wraps them by whole periods. Both pass the step count k as evaluation
 * id, raising it between the derivative at the old iterate and the value at the new one. Solving
 * changes no member, so only the settings carry over from one search to the next.
 */
#include "qel/math/NLEBoundedNewtonSolver.h"

#include "qel/math/SimpleFunctions.h"
#include "qel/math/Unset.h"

#include <cmath>

namespace {
const double kSmallDerivative = 1.490116119385e-8;
const double kEpsilon = 2.220446049250313e-16;

bool failed(double x) { return x == QEL_NLEBoundedDifferentiableEquation::FAILURE_VALUE; }
}

QEL_NLEBoundedNewtonSolver::QEL_NLEBoundedNewtonSolver(const QEL_NLEBoundedDifferentiableEquation& equation)
    : m_equation(equation), m_tolerance(1e-6), m_maxIterations(10), m_cyclic(false)
{
}

void QEL_NLEBoundedNewtonSolver::setTolerance(double tolerance)
{
    m_tolerance = QEL_SimpleFunctions::validateTolerance(tolerance, false, 1e-4, 1e-8, 0.1);
}

void QEL_NLEBoundedNewtonSolver::setMaxIerations(int maxIterations)
{
    m_maxIterations = maxIterations < 0 ? 0 : (maxIterations > 10000 ? 10000 : maxIterations);
}

bool QEL_NLEBoundedNewtonSolver::solve(double start, double* parameter, double* value) const
{
    if (!parameter)
        return false;
    return m_cyclic ? solveCyclic(start, parameter, value) : solveBounded(start, parameter, value);
}

// Success is judged by the last value: a convergence reached in the last allowed step counts.
bool QEL_NLEBoundedNewtonSolver::solveBounded(double start, double* parameter, double* value) const
{
    const double lower = m_equation.getLowerBound();
    const double upper = m_equation.getUpperBound();
    double t = start;
    bool clampedNow = false;
    bool clampedTwice = false;
    double f = QEL_UNSET;
    if (start < lower || start > upper) {
        // Not evaluated: the first step divides the unset value by the derivative, which throws
        // the iterate onto a bound, and the second clamp ends the search.
        clampedNow = true;
    } else {
        f = m_equation.getValue(start, 0);
        if (failed(f))
            return false;
    }
    int k = 0;
    // The negated test makes a NaN value count as not converged. With a limit of 0 steps, only a
    // start that already meets the tolerance succeeds.
    while (!(std::fabs(f) < m_tolerance) && k < m_maxIterations) {
        const double d = m_equation.getDerivative(t, k);
        if (failed(d) || std::fabs(d) < kSmallDerivative)
            return false;
        t -= f / d;
        if (t < lower) {
            // The flag of the previous step is read before it is overwritten, so only clamps in
            // consecutive steps count; a step that lands inside clears it.
            clampedTwice = clampedNow;
            t = lower;
            clampedNow = true;
        } else if (t > upper) {
            clampedTwice = clampedNow;
            t = upper;
            clampedNow = true;
        } else {
            clampedNow = false;
        }
        ++k;
        f = m_equation.getValue(t, k);
        if (failed(f))
            return false;
        if (clampedTwice)
            break;
    }
    if (value)
        *value = f;
    // A second clamp in a row means failure even if |f| at that bound is below the tolerance.
    if (!clampedTwice && std::fabs(f) < m_tolerance) {
        *parameter = t;
        return true;
    }
    *parameter = QEL_UNSET;
    return false;
}

bool QEL_NLEBoundedNewtonSolver::solveCyclic(double start, double* parameter, double* value) const
{
    const double lower = m_equation.getLowerBound();
    const double upper = m_equation.getUpperBound();
    const double period = upper - lower;
    double t = start;
    double f = m_equation.getValue(start, 0);
    if (failed(f))
        return false;
    int k = 0;
    while (!(std::fabs(f) < m_tolerance) && k < m_maxIterations) {
        const double d = m_equation.getDerivative(t, k);
        if (failed(d) || std::fabs(d) < kSmallDerivative)
            return false;
        t -= f / d;
        // On [0, 1], t = -0.3 moves up ceil(0.3) = 1 period to 0.7, and t = 2.5 moves down
        // ceil(1.5) = 2 periods to 0.5. kEpsilon sends t = 2 to 0 rather than 1, because the
        // quotient just above 1 rounds up to 2.
        if (t < lower)
            t += std::ceil((lower - t) / period) * period;
        else if (t > upper)
            t -= std::ceil((t - upper + kEpsilon) / period) * period;
        ++k;
        f = m_equation.getValue(t, k);
        if (failed(f))
            return false;
    }
    if (value)
        *value = f;
    if (std::fabs(f) < m_tolerance) {
        *parameter = t;
        return true;
    }
    *parameter = QEL_UNSET;
    return false;
}
