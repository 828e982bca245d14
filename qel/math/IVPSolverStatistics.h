#pragma once

/// What one run of an initial-value solver did.
class QEL_IVPSolverStatistics {
public:
    /// The outcome of a run.
    enum ErrorCode {
        NOT_RUN = -1,
        SUCCESS = 0,
        BAD_INPUT = 1,          ///< span or step shorter than the tolerance, start outside the bounds
        EVALUATION_FAILED = 2,  ///< the system could not be evaluated during a step
        STEP_REJECTED = 3       ///< the step condition rejected a state
    };

    /// NOT_RUN, no steps, no evaluations.
    QEL_IVPSolverStatistics() { reset(); }
    /// Copies take every figure.
    ///@{
    QEL_IVPSolverStatistics(const QEL_IVPSolverStatistics&) = default;
    QEL_IVPSolverStatistics& operator=(const QEL_IVPSolverStatistics&) = default;
    ///@}
    /// Destroys the statistics.
    virtual ~QEL_IVPSolverStatistics() = default;

    /// The outcome (NOT_RUN before a run), the steps taken, the system evaluations, and whether the
    /// run succeeded.
    ///@{
    ErrorCode getErrorCode() const { return static_cast<ErrorCode>(m_errorCode); }
    int getStepCount() const { return m_stepCount; }
    int getFunctionCallCount() const { return m_functionCallCount; }
    bool withSuccess() const { return m_errorCode == SUCCESS; }
    ///@}

private:
    friend class QEL_IVPSolver;

    void reset()
    {
        m_errorCode = NOT_RUN;
        m_stepCount = 0;
        m_functionCallCount = 0;
    }

    int m_errorCode;
    int m_stepCount;
    int m_functionCallCount;
};
