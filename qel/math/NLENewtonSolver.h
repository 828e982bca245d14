#pragma once

#include "qel/foundation/MatrixOfDouble.h"
#include "qel/math/NLESolver.h"

/// Newton's iteration: each step solves J(x) c = F(x) with the Cholesky solver (directly for a
/// symmetric positive definite Jacobian, else through the normal equations) and takes x - c.
/// The work matrices are overwritten by every step, so one solver runs one solve at a time.
class QEL_NLENewtonSolver : public QEL_NLESolver {
public:
    /// A solver of the system (not owned).
    explicit QEL_NLENewtonSolver(const QEL_NLESystem* system);
    ~QEL_NLENewtonSolver() override;

protected:
    /// Always the step-dependent functions and Jacobian. The work count is n cubed.
    int iterate(int step, const double* x, double* xNext) const override;

private:
    mutable QEL_MatrixOfDouble m_jacobian;
    mutable QEL_MatrixOfDouble m_rightHandSide;
    mutable QEL_MatrixOfDouble m_correction;
};
