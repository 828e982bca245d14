/*
 * Stores the dimension and the four flags as given and supplies fallback bodies for the evaluation
 * functions, which are pure virtual and so still have to be overridden.
 */
#include "qel/math/NLESystem.h"

#include "qel/math/Unset.h"

// Within each pair the step-dependent flag comes first, the functions before the Jacobian; four
// adjacent bools swapped by mistake would still compile.
QEL_NLESystem::QEL_NLESystem(int dimension, bool stepDependentFunction, bool stepIndependentFunction,
                             bool stepDependentJacobian, bool stepIndependentJacobian)
    : m_hasStepIndependentFunction(stepIndependentFunction),
      m_hasStepDependentFunction(stepDependentFunction),
      m_hasStepIndependentJacobian(stepIndependentJacobian),
      m_hasStepDependentJacobian(stepDependentJacobian), m_dimension(dimension)
{
}

QEL_NLESystem::QEL_NLESystem(const QEL_NLESystem& other) = default;
QEL_NLESystem& QEL_NLESystem::operator=(const QEL_NLESystem& other) = default;
QEL_NLESystem::~QEL_NLESystem() = default;

// Derived systems may call these: nothing can be evaluated.
double QEL_NLESystem::f(int, int, const double*) const { return QEL_UNSET; }
double QEL_NLESystem::f(int, const double*) const { return QEL_UNSET; }
double QEL_NLESystem::dfd(int, int, int, const double*) const { return QEL_UNSET; }
double QEL_NLESystem::dfd(int, int, const double*) const { return QEL_UNSET; }
