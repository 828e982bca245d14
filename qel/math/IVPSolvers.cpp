/*
 * Supplies the increment functions of four explicit one-step methods, using one, two, two and four
 * derivative evaluations. Each returns its evaluation count, or -1 as soon as an evaluation fails,
 * and leaves the scaling by h and the addition to y to the base class. Work arrays are sized once
 * in the constructors, so the system's dimension must not change afterwards.
 */
#include "qel/math/IVPSolvers.h"

#include "qel/math/IVPSystem.h"

#include <cstddef>

namespace {
size_t workSize(const QEL_IVPSystem& system)
{
    // A dimension of zero or less gives empty arrays instead of a huge size from the conversion.
    return system.getDimension() > 0 ? static_cast<size_t>(system.getDimension()) : 0;
}

// out = y + f * k, component by component.
void combine(size_t n, const double* y, double f, const double* k, double* out)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = y[i] + f * k[i];
}
}  // namespace

int QEL_IVPEulerSolver::computeNextApproximation(double t, const double* y, double, double* increment) const
{
    // The slope at the start is the whole increment, so the step size is not needed.
    return m_system->computeDerivative(t, y, increment) ? 1 : -1;
}

QEL_IVPCollatzSolver::QEL_IVPCollatzSolver(const QEL_IVPSystem& system)
    : QEL_IVPSolver(system), m_w(workSize(system))
{
}

int QEL_IVPCollatzSolver::computeNextApproximation(double t, const double* y, double h, double* increment) const
{
    const size_t n = m_w.size();
    double* w = m_w.data();
    if (!m_system->computeDerivative(t, y, w))
        return -1;
    // Output and slope share the array w, which works because combine reads each element before
    // overwriting it.
    combine(n, y, h * 0.5, w, w);
    if (!m_system->computeDerivative(t + h * 0.5, w, increment))
        return -1;
    return 2;
}

QEL_IVPHeunSolver::QEL_IVPHeunSolver(const QEL_IVPSystem& system)
    : QEL_IVPSolver(system), m_w1(workSize(system)), m_w2(workSize(system))
{
}

int QEL_IVPHeunSolver::computeNextApproximation(double t, const double* y, double h, double* increment) const
{
    const size_t n = m_w1.size();
    double* k1 = m_w1.data();
    double* w2 = m_w2.data();
    if (!m_system->computeDerivative(t, y, k1))
        return -1;
    combine(n, y, h, k1, w2);
    if (!m_system->computeDerivative(t + h, w2, increment))
        return -1;
    // increment holds the slope at the predicted end point until it is averaged here. For y' = y,
    // y = 1, h = 1 the slopes 1 and 2 give 1.5.
    for (size_t i = 0; i < n; ++i)
        increment[i] = (k1[i] + increment[i]) * 0.5;
    return 2;
}

QEL_IVPRungeKuttaSolver::QEL_IVPRungeKuttaSolver(const QEL_IVPSystem& system)
    : QEL_IVPSolver(system), m_w1(workSize(system)), m_w2(workSize(system))
{
}

// The stages are summed into the increment as they come: k1 + 2 k2 + 2 k3 + k4, then / 6.
int QEL_IVPRungeKuttaSolver::computeNextApproximation(double t, const double* y, double h, double* increment) const
{
    const size_t n = m_w1.size();
    double* w = m_w1.data();
    double* k = m_w2.data();
    double* phi = increment;
    if (!m_system->computeDerivative(t, y, phi))
        return -1;
    combine(n, y, h / 2, phi, w);
    if (!m_system->computeDerivative(t + h / 2, w, k))
        return -1;
    // k is reused for the next stage, so its contribution must be added before the next evaluation
    // overwrites it.
    for (size_t i = 0; i < n; ++i)
        phi[i] = (k[i] + k[i]) + phi[i];
    combine(n, y, h / 2, k, w);
    if (!m_system->computeDerivative(t + h / 2, w, k))
        return -1;
    for (size_t i = 0; i < n; ++i)
        phi[i] = (k[i] + k[i]) + phi[i];
    combine(n, y, h, k, w);
    if (!m_system->computeDerivative(t + h, w, k))
        return -1;
    // For y' = y, y = 1, h = 1 the stages are 1, 1.5, 1.75 and 2.75; their weighted sum 10.25
    // gives an increment of about 1.7083.
    for (size_t i = 0; i < n; ++i)
        phi[i] = (k[i] + phi[i]) / 6.0;
    return 4;
}
