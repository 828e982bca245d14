#pragma once

#include "qel/math/IVPSolverStatistics.h"

class QEL_Interval;
class QEL_IVPSystem;

/// Fixed-step one-step integration of an initial-value problem from t0 to t1. The kinds differ
/// only in the increment of one step; the driver here keeps every component inside its bounds
/// (leaving them ends the integration at the last state inside, which is not an error), lets an
/// optional step condition veto each new state, and ends with a shorter step onto t1 when the
/// remainder exceeds the tolerance. There is no error estimate and no step-size control.
///
/// One solver object integrates on one thread at a time (it writes its work arrays).
class QEL_IVPSolver {
public:
    /// Decides whether integration may go on from a state just computed.
    class StepCondition {
    public:
        virtual ~StepCondition() = default;
        /// false rejects the state: it stays written and counted, and integration stops.
        virtual bool checkStep(const double* state) = 0;
    };

    /// The tolerance a caller may pass to solve.
    static constexpr double DEFAULT_TOLERANCE = 1e-6;

    virtual ~QEL_IVPSolver() = default;

    /// Not owned; null removes the condition.
    void setStepCondition(StepCondition* condition) { m_stepCondition = condition; }

    /// Integrates from (t0, y0) to t1 with step h (its sign is turned to run towards t1) and leaves
    /// the last state in y (n doubles). tolerance (default 1e-6, clamped into [1e-12, 1e-4]) is the
    /// shortest usable span and step, and the shortest remainder worth a final step. bounds holds
    /// one interval per component; without it, or when it is null, only the unset value, NaN and
    /// infinities count as outside. The statistics of the run: withSuccess, or BAD_INPUT (no
    /// system dimension, a null array, a span or step shorter than the tolerance, a start outside
    /// the bounds), EVALUATION_FAILED or STEP_REJECTED with y holding the last state reached.
    ///@{
    QEL_IVPSolverStatistics solve(double t0, const double* y0, double t1, double h, double* y,
                                  double tolerance) const;
    QEL_IVPSolverStatistics solve(double t0, const double* y0, const QEL_Interval* bounds, double t1, double h,
                                  double* y, double tolerance) const;
    ///@}
    /// As solve, but every state goes into a row of n doubles of y: row 0 the start, row k the
    /// state after step k. y must hold (floor(|t1 - t0| / |h|) + 2) * n doubles.
    ///@{
    QEL_IVPSolverStatistics solveIntermediate(double t0, const double* y0, double t1, double h, double* y,
                                              double tolerance) const;
    QEL_IVPSolverStatistics solveIntermediate(double t0, const double* y0, const QEL_Interval* bounds, double t1,
                                              double h, double* y, double tolerance) const;
    ///@}

protected:
    /// A solver of the system (not owned); copies share it.
    ///@{
    explicit QEL_IVPSolver(const QEL_IVPSystem& system);
    QEL_IVPSolver(const QEL_IVPSolver&) = default;
    QEL_IVPSolver& operator=(const QEL_IVPSolver&) = default;
    ///@}

    /// Writes the increment function of the method (the new state is y + h * increment); returns
    /// the number of system evaluations used, or -1 when one failed.
    virtual int computeNextApproximation(double t, const double* y, double h, double* increment) const = 0;

    /// The system integrated (not owned).
    const QEL_IVPSystem* m_system;

private:
    QEL_IVPSolverStatistics integrate(double t0, const double* y0, const QEL_Interval* bounds, double t1,
                                      double h, double* y, double tolerance, bool intermediate) const;

    StepCondition* m_stepCondition;
};
