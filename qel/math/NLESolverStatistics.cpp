/*
 * Holds the figures of one run, which start as not run and are then filled in by the solver as a
 * friend.
 */
#include "qel/math/NLESolverStatistics.h"

#include "qel/math/Unset.h"

QEL_NLESolverStatistics::QEL_NLESolverStatistics() { reset(); }
QEL_NLESolverStatistics::QEL_NLESolverStatistics(const QEL_NLESolverStatistics& other) = default;
QEL_NLESolverStatistics& QEL_NLESolverStatistics::operator=(const QEL_NLESolverStatistics& other) = default;
QEL_NLESolverStatistics::~QEL_NLESolverStatistics() = default;

void QEL_NLESolverStatistics::reset()
{
    // Keeps withSuccess false until a run has set 0.
    m_errorCode = -1;
    m_stepCount = 0;
    m_functionCallCount = 0;
    m_dimension = 0;
    m_usedTolerance = QEL_UNSET;
    m_deltaNormSquare = QEL_UNSET;
    m_defectSquare = QEL_UNSET;
}
