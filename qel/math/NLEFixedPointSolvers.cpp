/*
 * Computes one step of two fixed-point iterations that subtract the defect, optionally multiplied
 * by a condition matrix, from the current point. The Jacobi step takes every component from the
 * old point, while the Gauss-Seidel step works in xNext so that later components see earlier
 * updates. Both return a count that grows with the component evaluations, or -1 on failure.
 */
#include "qel/math/NLEFixedPointSolvers.h"

#include "qel/math/Unset.h"

namespace {

// The solver's own copy of a condition matrix that fits the system, else none.
std::unique_ptr<QEL_MatrixOfDouble> conditionCopy(const QEL_NLESystem* system,
                                                  const QEL_MatrixOfDouble* matrix)
{
    // A matrix of the wrong size is dropped without notice, and the solver then runs its
    // unconditioned branch.
    if (!system || !matrix || system->getDimension() < 1)
        return nullptr;
    const size_t n = static_cast<size_t>(system->getDimension());
    if (matrix->rowCount() != n || matrix->columnCount() != n)
        return nullptr;
    return std::make_unique<QEL_MatrixOfDouble>(*matrix);
}

// Component i of C times the defect.
double conditioned(const QEL_MatrixOfDouble& C, size_t i, const std::vector<double>& defect)
{
    double sum = 0.0;
    for (size_t j = 0; j < defect.size(); ++j)
        sum += C(i, j) * defect[j];
    return sum;
}

}  // namespace

QEL_NLEJacobiSolver::QEL_NLEJacobiSolver(const QEL_NLESystem* system,
                                         const QEL_MatrixOfDouble* conditionMatrix)
    : QEL_NLESolver(system), m_condition(conditionCopy(system, conditionMatrix))
{
    if (m_condition)
        m_work.resize(m_condition->rowCount());
}

QEL_NLEJacobiSolver::~QEL_NLEJacobiSolver() = default;

int QEL_NLEJacobiSolver::iterate(int step, const double* x, double* xNext) const
{
    const int n = getDimension();
    if (!x || !xNext || n < 1)
        return -1;
    if (!m_condition) {
        if (!computeDefectVector(step, x, xNext))
            return -1;
        // xNext holds the defect at this point, and each entry is replaced using only itself, so
        // no work array is needed.
        for (int i = 0; i < n; ++i)
            xNext[i] = x[i] - xNext[i];
        return n;
    }
    if (m_work.size() != static_cast<size_t>(n) || !computeDefectVector(step, x, m_work.data()))
        return -1;
    // Each row of C needs the whole defect, which is why it sits in m_work and not in xNext.
    for (int i = 0; i < n; ++i)
        xNext[i] = x[i] - conditioned(*m_condition, i, m_work);
    return n;
}

QEL_NLEGaussSeidelSolver::QEL_NLEGaussSeidelSolver(const QEL_NLESystem* system,
                                                   const QEL_MatrixOfDouble* conditionMatrix)
    : QEL_NLESolver(system), m_condition(conditionCopy(system, conditionMatrix))
{
    if (m_condition)
        m_work.resize(m_condition->rowCount());
}

QEL_NLEGaussSeidelSolver::~QEL_NLEGaussSeidelSolver() = default;

int QEL_NLEGaussSeidelSolver::iterate(int, const double* x, double* xNext) const
{
    const int n = getDimension();
    if (!x || !xNext || x == xNext || n < 1)
        return -1;
    for (int i = 0; i < n; ++i)
        xNext[i] = x[i];
    if (!m_condition) {
        for (int i = 0; i < n; ++i) {
            // With f0 = x0 - 1 and f1 = x1 - x0 from (0, 0), x0 becomes 1 first and f1 = -1 then
            // gives x1 = 1; a Jacobi step would leave x1 at 0. A failure here leaves xNext partly
            // updated.
            const double value = m_system->f(i, xNext);
            if (value == QEL_UNSET)
                return -1;
            xNext[i] -= value;
        }
        return n;
    }
    if (m_work.size() != static_cast<size_t>(n))
        return -1;
    for (int i = 0; i < n; ++i) {
        // The full defect is computed again for each component, since the previous update may have
        // changed all its entries.
        if (!computeDefectVector(xNext, m_work.data()))
            return -1;
        xNext[i] -= conditioned(*m_condition, i, m_work);
    }
    // That makes n vectors of n components, 9 for n = 3; widening before the product keeps it from
    // overflowing int.
    return saturatedSum(static_cast<long long>(n) * n, 0);
}
