#pragma once

/// What one run of a nonlinear-equation solver did. Error codes: -1 not run, 0 success, 1 bad
/// input, 2 an iteration step failed, 3 not converged within the allowed steps.
class QEL_NLESolverStatistics {
public:
    /// Not run: no steps, no evaluations, dimension 0, the unset value for the figures in double.
    QEL_NLESolverStatistics();
    /// Copies take every figure.
    ///@{
    QEL_NLESolverStatistics(const QEL_NLESolverStatistics& other);
    QEL_NLESolverStatistics& operator=(const QEL_NLESolverStatistics& other);
    ///@}
    /// Destroys the statistics.
    virtual ~QEL_NLESolverStatistics();

    /// Whether the run succeeded; the steps taken, the system evaluations, the dimension, the
    /// tolerance used and, of the last iterate, the squared step norm and the squared defect.
    ///@{
    bool withSuccess() const { return m_errorCode == 0; }
    int getStepCount() const { return m_stepCount; }
    int getFunctionCallCount() const { return m_functionCallCount; }
    int getDimension() const { return m_dimension; }
    double getUsedTolerance() const { return m_usedTolerance; }
    double getDeltaNormSquare() const { return m_deltaNormSquare; }
    double getDefectSquare() const { return m_defectSquare; }
    ///@}

private:
    friend class QEL_NLESolver;

    void reset();

    int m_errorCode;
    int m_stepCount;
    int m_functionCallCount;
    int m_dimension;
    double m_usedTolerance;
    double m_deltaNormSquare;
    double m_defectSquare;
};
