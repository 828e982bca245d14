/*
 * Fills the Jacobian and the defect at x, has the Cholesky solver find the correction and
 * subtracts it, reusing in every step three work matrices sized at construction.
 */
#include "qel/math/NLENewtonSolver.h"

#include <climits>

#include "qel/math/CholeskySolver.h"
#include "qel/math/Unset.h"

namespace {

// A missing system or a dimension below 1 gives empty matrices; a negative dimension cast to
// size_t would ask for a huge one.
size_t order(const QEL_NLESystem* system)
{
    return system && system->getDimension() > 0 ? static_cast<size_t>(system->getDimension()) : 0;
}

}  // namespace

QEL_NLENewtonSolver::QEL_NLENewtonSolver(const QEL_NLESystem* system)
    : QEL_NLESolver(system), m_jacobian(order(system), order(system), QEL_UNSET),
      m_rightHandSide(order(system), 1, QEL_UNSET), m_correction(order(system), 1, QEL_UNSET)
{
}

QEL_NLENewtonSolver::~QEL_NLENewtonSolver() = default;

int QEL_NLENewtonSolver::iterate(int step, const double* x, double* xNext) const
{
    const int n = getDimension();
    // The matrices keep their construction size, so a system whose dimension has changed since
    // then is refused before the loops index past them.
    if (n < 1 || !x || !xNext || m_jacobian.rowCount() != static_cast<size_t>(n))
        return -1;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m_jacobian(i, j) = m_system->dfd(i, j, step, x);
    for (int i = 0; i < n; ++i) {
        const double value = m_system->f(i, step, x);
        if (value == QEL_UNSET)
            return -1;
        m_rightHandSide(i, 0) = value;
    }
    const size_t full = static_cast<size_t>(-1);
    if (!QEL_CholeskySolver::solve(m_jacobian, m_rightHandSide, m_correction, full, full))
        return -1;
    for (int i = 0; i < n; ++i)
        xNext[i] = x[i] - m_correction(i, 0);
    // n cubed, saturated: it overflows an int from n = 1291 on.
    const long long square = static_cast<long long>(n) * n;
    return saturatedSum(square > INT_MAX ? INT_MAX : square * n, 0);
}
