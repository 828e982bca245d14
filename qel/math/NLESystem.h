#pragma once

/// A system of n nonlinear equations F(x) = 0 in n unknowns, derived by the host. A component or
/// Jacobian entry equal to the unset value means that it cannot be evaluated at that x.
class QEL_NLESystem {
public:
    /// A system of dimension n; the flags tell which forms of f and dfd the derived class offers.
    QEL_NLESystem(int dimension, bool stepDependentFunction, bool stepIndependentFunction,
                  bool stepDependentJacobian, bool stepIndependentJacobian);
    /// Copies take the dimension and the flags.
    ///@{
    QEL_NLESystem(const QEL_NLESystem& other);
    QEL_NLESystem& operator=(const QEL_NLESystem& other);
    ///@}
    /// Destroys the system.
    virtual ~QEL_NLESystem();

    /// Component i of F at x in iteration step `step`.
    virtual double f(int i, int step, const double* x) const = 0;
    /// Component i of F at x, independent of the step.
    virtual double f(int i, const double* x) const = 0;
    /// The Jacobian entry dF_i/dx_j at x in iteration step `step`.
    virtual double dfd(int i, int j, int step, const double* x) const = 0;
    /// The Jacobian entry dF_i/dx_j at x, independent of the step.
    virtual double dfd(int i, int j, const double* x) const = 0;

    /// The dimension n and the flags given at construction.
    ///@{
    int getDimension() const { return m_dimension; }
    bool hasStepDependentFunction() const { return m_hasStepDependentFunction; }
    bool hasStepIndependentFunction() const { return m_hasStepIndependentFunction; }
    bool hasStepDependentJacobian() const { return m_hasStepDependentJacobian; }
    bool hasStepIndependentJacobian() const { return m_hasStepIndependentJacobian; }
    ///@}

private:
    bool m_hasStepIndependentFunction;
    bool m_hasStepDependentFunction;
    bool m_hasStepIndependentJacobian;
    bool m_hasStepDependentJacobian;
    int m_dimension;
};
