/*
 * Drives the iterative solution of F(x) = 0 for derived classes, which supply the single step. The
 * loop hands iterate the current x, measures the step and the defect at the new x, swaps the two
 * halves of one buffer and tests whether to go on. The figures of the run go into the returned
 * statistics, not into the solver.
 */
#include "qel/math/NLESolver.h"

#include <climits>
#include <cmath>
#include <vector>

#include "qel/math/SimpleFunctions.h"
#include "qel/math/Unset.h"

QEL_NLESolver::QEL_NLESolver() : m_system(nullptr) {}
QEL_NLESolver::QEL_NLESolver(const QEL_NLESystem* system) : m_system(system) {}
QEL_NLESolver::~QEL_NLESolver() = default;

int QEL_NLESolver::getDimension() const { return m_system ? m_system->getDimension() : 0; }

// The sum is formed in long long and then clamped, so 2147483000 + 1000 gives INT_MAX instead of
// overflowing.
int QEL_NLESolver::saturatedSum(long long a, long long b)
{
    const long long sum = a + b;
    return sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : static_cast<int>(sum));
}

bool QEL_NLESolver::computeDefectVector(int step, const double* x, double* out) const
{
    const int n = getDimension();
    for (int i = 0; i < n; ++i) {
        out[i] = m_system->f(i, step, x);
        if (out[i] == QEL_UNSET)
            return false;
    }
    return true;
}

bool QEL_NLESolver::computeDefectVector(const double* x, double* out) const
{
    const int n = getDimension();
    for (int i = 0; i < n; ++i) {
        out[i] = m_system->f(i, x);
        if (out[i] == QEL_UNSET)
            return false;
    }
    return true;
}

namespace {

double sumOfSquares(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v * v;
    return sum;
}

}  // namespace

double QEL_NLESolver::computeDefectSquare(int step, const double* x) const
{
    // Without a system, or with dimension 0, the vector is empty and the square comes out as 0,
    // not as the unset value.
    std::vector<double> defect(static_cast<size_t>(getDimension() > 0 ? getDimension() : 0), 0.0);
    return computeDefectVector(step, x, defect.data()) ? sumOfSquares(defect) : QEL_UNSET;
}

double QEL_NLESolver::computeDefectSquare(const double* x) const
{
    std::vector<double> defect(static_cast<size_t>(getDimension() > 0 ? getDimension() : 0), 0.0);
    return computeDefectVector(x, defect.data()) ? sumOfSquares(defect) : QEL_UNSET;
}

QEL_NLESolverStatistics QEL_NLESolver::solve(const double* start, double* result, double tolerance,
                                             int maxSteps) const
{
    QEL_NLESolverStatistics stats;
    const int n = getDimension();
    stats.m_dimension = n;
    // A tolerance of 0.5 becomes 0.01 and 0 becomes 1e-6; NaN fails every comparison in there and
    // comes back as NaN.
    stats.m_usedTolerance = QEL_SimpleFunctions::validateTolerance(tolerance, false, 1e-6, 1e-10, 0.01);
    // A NaN tolerance would make every step look converged.
    if (n < 1 || !start || !result || maxSteps < 1 || std::isnan(stats.m_usedTolerance)) {
        stats.m_errorCode = 1;
        return stats;
    }

    stats.m_errorCode = 0;
    std::vector<double> buffer(2 * static_cast<size_t>(n), QEL_UNSET);
    double* current = buffer.data();
    double* next = current + n;
    // Each start value is read before the same index of result is overwritten, so both may be the
    // same array.
    for (int i = 0; i < n; ++i) {
        current[i] = start[i];
        result[i] = QEL_UNSET;
    }
    const double tol2 = stats.m_usedTolerance * stats.m_usedTolerance;

    for (;;) {
        const int work = iterate(stats.m_stepCount, current, next);
        if (work >= 0) {
            stats.m_functionCallCount = saturatedSum(stats.m_functionCallCount, work);
            double delta = 0.0;
            for (int i = 0; i < n; ++i)
                delta += (next[i] - current[i]) * (next[i] - current[i]);
            stats.m_deltaNormSquare = delta;
            // The step count has not been raised yet, so a step-dependent defect uses the same
            // step number as the iterate call just made.
            stats.m_defectSquare = m_system->hasStepDependentFunction()
                                       ? computeDefectSquare(stats.m_stepCount, next)
                                       : computeDefectSquare(next);
            stats.m_functionCallCount = saturatedSum(stats.m_functionCallCount, n);
            double* previous = current;
            current = next;
            next = previous;
        } else {
            stats.m_errorCode = 2;
        }
        stats.m_stepCount += 1;

        if (stats.m_errorCode != 0)
            break;
        // A NaN measure says the iteration broke down, not that it converged.
        if (std::isnan(stats.m_deltaNormSquare) || std::isnan(stats.m_defectSquare)) {
            stats.m_errorCode = 2;
            break;
        }
        // One small measure is enough: tolerance 1e-6 makes tol2 1e-12, and a step of length 3e-7
        // (square 9e-14) ends the loop even with a large defect.
        if (!(stats.m_deltaNormSquare > tol2) || !(stats.m_defectSquare > tol2) ||
            stats.m_stepCount >= maxSteps)
            break;
    }

    if (stats.m_errorCode == 0) {
        for (int i = 0; i < n; ++i)
            result[i] = current[i];
        // Convergence in the very last allowed step stays a success; the code becomes 3 only when
        // both measures are still too large, with result already filled.
        if (stats.m_deltaNormSquare > tol2 && stats.m_defectSquare > tol2 && stats.m_stepCount >= maxSteps)
            stats.m_errorCode = 3;
    }
    return stats;
}
