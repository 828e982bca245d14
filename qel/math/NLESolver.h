#pragma once

#include "qel/math/NLESolverStatistics.h"
#include "qel/math/NLESystem.h"

/// The common driver of the iterative solvers for F(x) = 0: solve repeats the derived class's
/// iteration step until the step or the defect falls below the tolerance. The system is not owned
/// and must outlive the solver.
class QEL_NLESolver {
public:
    /// The tolerance and the step limit a caller may pass to solve.
    ///@{
    static constexpr double DEFAULT_TOLERANCE = 1e-6;
    static constexpr int DEFAULT_MAX_ITERATIONSTEPS = 200;
    ///@}

    /// A solver of the system (not owned).
    explicit QEL_NLESolver(const QEL_NLESystem* system);
    /// Destroys the solver, not the system.
    virtual ~QEL_NLESolver();

    /// start and result hold n doubles each. The tolerance is normalised into [1e-10, 0.01]
    /// (1e-6 for a value that is not positive). Without success after a failed step every result
    /// is the unset value; when the steps run out it holds the last iterate.
    QEL_NLESolverStatistics solve(const double* start, double* result, double tolerance,
                                  int maxSteps) const;

    /// out[i] = F_i(x) in order; false at the first component that cannot be evaluated (it is
    /// already written).
    ///@{
    bool computeDefectVector(int step, const double* x, double* out) const;
    bool computeDefectVector(const double* x, double* out) const;
    ///@}
    /// The squared norm of the defect, or the unset value when it cannot be evaluated.
    ///@{
    double computeDefectSquare(int step, const double* x) const;
    double computeDefectSquare(const double* x) const;
    ///@}

    /// The system's dimension; 0 without a system.
    int getDimension() const;

protected:
    /// One step from x into xNext: the work done (added to the function-call count), or -1.
    virtual int iterate(int step, const double* x, double* xNext) const = 0;

    /// Adds work counts without leaving the range of int.
    static int saturatedSum(long long a, long long b);

    /// The system solved (not owned).
    const QEL_NLESystem* m_system;

private:
    QEL_NLESolver();
};
