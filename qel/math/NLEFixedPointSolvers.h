#pragma once

#include <memory>
#include <vector>

#include "qel/foundation/MatrixOfDouble.h"
#include "qel/math/NLESolver.h"

// Fixed-point iterations x <- x - C F(x), with C an optional n x n condition matrix (the identity
// when none is given). A condition matrix of another size is ignored. The solver keeps its own
// copy of it and a work array that every step overwrites, so one solver runs one solve at a time.

/// Jacobi type: the whole defect at x, always with the step-dependent functions.
class QEL_NLEJacobiSolver : public QEL_NLESolver {
public:
    /// A solver of the system (not owned) with its own copy of the condition matrix (null or of
    /// another size than n x n: the identity).
    QEL_NLEJacobiSolver(const QEL_NLESystem* system, const QEL_MatrixOfDouble* conditionMatrix);
    ~QEL_NLEJacobiSolver() override;

protected:
    int iterate(int step, const double* x, double* xNext) const override;

private:
    QEL_NLEJacobiSolver(const QEL_NLEJacobiSolver&) = delete;
    QEL_NLEJacobiSolver& operator=(const QEL_NLEJacobiSolver&) = delete;

    std::unique_ptr<QEL_MatrixOfDouble> m_condition;
    mutable std::vector<double> m_work;
};

/// Gauss-Seidel type: the components are updated in place one after the other, each evaluation
/// seeing those already updated; always the step-independent functions.
class QEL_NLEGaussSeidelSolver : public QEL_NLESolver {
public:
    /// A solver of the system (not owned) with its own copy of the condition matrix (null or of
    /// another size than n x n: the identity).
    QEL_NLEGaussSeidelSolver(const QEL_NLESystem* system, const QEL_MatrixOfDouble* conditionMatrix);
    ~QEL_NLEGaussSeidelSolver() override;

protected:
    /// x and xNext must be different arrays.
    int iterate(int step, const double* x, double* xNext) const override;

private:
    QEL_NLEGaussSeidelSolver(const QEL_NLEGaussSeidelSolver&) = delete;
    QEL_NLEGaussSeidelSolver& operator=(const QEL_NLEGaussSeidelSolver&) = delete;

    std::unique_ptr<QEL_MatrixOfDouble> m_condition;
    mutable std::vector<double> m_work;
};
