#pragma once

#include "qel/math/IVPSolver.h"

#include <cstddef>
#include <vector>

// The four one-step methods. Each keeps work arrays of n doubles for its stages.

/// Explicit Euler, order 1, one evaluation per step.
class QEL_IVPEulerSolver : public QEL_IVPSolver {
public:
    /// A solver of the system (not owned; it must outlive the solver).
    explicit QEL_IVPEulerSolver(const QEL_IVPSystem& system) : QEL_IVPSolver(system) {}
    ~QEL_IVPEulerSolver() override = default;

protected:
    int computeNextApproximation(double t, const double* y, double h, double* increment) const override;
};

/// Midpoint rule (Collatz), order 2, two evaluations per step.
class QEL_IVPCollatzSolver : public QEL_IVPSolver {
public:
    /// A solver of the system (not owned; it must outlive the solver).
    explicit QEL_IVPCollatzSolver(const QEL_IVPSystem& system);
    ~QEL_IVPCollatzSolver() override = default;

protected:
    int computeNextApproximation(double t, const double* y, double h, double* increment) const override;

private:
    mutable std::vector<double> m_w;
};

/// Heun's trapezoidal predictor-corrector, order 2, two evaluations per step.
class QEL_IVPHeunSolver : public QEL_IVPSolver {
public:
    /// A solver of the system (not owned; it must outlive the solver).
    explicit QEL_IVPHeunSolver(const QEL_IVPSystem& system);
    ~QEL_IVPHeunSolver() override = default;

protected:
    int computeNextApproximation(double t, const double* y, double h, double* increment) const override;

private:
    mutable std::vector<double> m_w1, m_w2;
};

/// Classical Runge-Kutta, order 4, four evaluations per step.
class QEL_IVPRungeKuttaSolver : public QEL_IVPSolver {
public:
    /// A solver of the system (not owned; it must outlive the solver).
    explicit QEL_IVPRungeKuttaSolver(const QEL_IVPSystem& system);
    ~QEL_IVPRungeKuttaSolver() override = default;

protected:
    int computeNextApproximation(double t, const double* y, double h, double* increment) const override;

private:
    mutable std::vector<double> m_w1, m_w2;
};
