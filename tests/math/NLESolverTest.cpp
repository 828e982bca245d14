/*
 * Runs the Newton, Jacobi and Gauss-Seidel solvers on small systems with known solutions and
 * checks both the result array and the returned statistics. The systems are built from lambdas and
 * passed to the solvers by pointer, so each must outlive its solver. A run ends in one of several
 * ways that the tests keep apart: converged, rejected before the first step, failed within a step,
 * or out of steps. They differ in the success flag, the step count and what is left in the result
 * array. Single steps are also called directly to check their work count.
 */
#include "qel/qel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// A system given by two functions of (i, x) and (i, j, x), the same for every step.
class FunctionSystem : public QEL_NLESystem {
public:
    using Component = std::function<double(int, const double*)>;
    using Entry = std::function<double(int, int, const double*)>;

    // The derivative function may be left out for systems that are run with Jacobi or Gauss-Seidel
    // only, as those runs here succeed without one.
    FunctionSystem(int dimension, Component component, Entry entry = nullptr)
        : QEL_NLESystem(dimension, false, true, true, false), m_component(component), m_entry(entry)
    {
    }
    double f(int i, int, const double* x) const override { return m_component(i, x); }
    double f(int i, const double* x) const override { return m_component(i, x); }
    // Calling an empty std::function would throw, so a missing derivative is reported as QEL_UNSET
    // instead.
    double dfd(int i, int j, int, const double* x) const override { return m_entry ? m_entry(i, j, x) : QEL_UNSET; }
    double dfd(int i, int j, const double* x) const override { return dfd(i, j, 0, x); }

private:
    Component m_component;
    Entry m_entry;
};

// F(x, y) = (x^2 - 2, y - 1).
FunctionSystem squareRootOfTwo()
{
    // The Jacobian is diagonal, so the two components do not influence each other: y reaches 1 in
    // the first Newton step while x converges quadratically.
    return FunctionSystem(
        2, [](int i, const double* x) { return i == 0 ? x[0] * x[0] - 2.0 : x[1] - 1.0; },
        [](int i, int j, const double* x) { return i != j ? 0.0 : (i == 0 ? 2.0 * x[0] : 1.0); });
}

// F(x) = (A x - b) / diag(A) for a diagonally dominant A: the fixed-point steps are the
// classical Jacobi and Gauss-Seidel iterations. Solution (1, -2, 3).
const double A[3][3] = {{4, 1, -1}, {2, 5, 1}, {-1, 1, 6}};
const double solution[3] = {1, -2, 3};

FunctionSystem scaledLinear()
{
    // Writing the row as A (x - solution) avoids a separate b. Dividing by the diagonal makes x -
    // F(x) the Jacobi update: from zero, row 0 sums to -4 + 2 + 3 = 1, so x[0] becomes 0 - 1/4 =
    // -0.25.
    return FunctionSystem(3, [](int i, const double* x) {
        double sum = 0.0;
        for (int j = 0; j < 3; ++j)
            sum += A[i][j] * (x[j] - solution[j]);
        return sum / A[i][i];
    });
}

// Republishes iterate as a public member and inherits the constructors, so a test can run one step
// and see its return value without going through solve.
template <class Solver>
class Exposed : public Solver {
public:
    using Solver::Solver;
    using Solver::iterate;
};

}  // namespace

TEST(NLESolver, StatisticsStartAsNotRun)
{
    const QEL_NLESolverStatistics stats;
    EXPECT_FALSE(stats.withSuccess());
    EXPECT_EQ(stats.getStepCount(), 0);
    EXPECT_EQ(stats.getFunctionCallCount(), 0);
    EXPECT_EQ(stats.getDimension(), 0);
    // Quantities that were never measured are unset rather than 0, since a defect of 0 would read
    // as perfect convergence.
    EXPECT_EQ(stats.getUsedTolerance(), QEL_UNSET);
    EXPECT_EQ(stats.getDeltaNormSquare(), QEL_UNSET);
    EXPECT_EQ(stats.getDefectSquare(), QEL_UNSET);
    EXPECT_EQ(QEL_NLESolver::DEFAULT_TOLERANCE, 1e-6);
    EXPECT_EQ(QEL_NLESolver::DEFAULT_MAX_ITERATIONSTEPS, 200);
}

TEST(NLESolver, NewtonFindsTheSquareRootOfTwo)
{
    const FunctionSystem system = squareRootOfTwo();
    const QEL_NLENewtonSolver newton(&system);
    const double start[2] = {1, 0};
    double result[2];
    const QEL_NLESolverStatistics stats = newton.solve(start, result, 1e-9, 20);
    ASSERT_TRUE(stats.withSuccess());
    EXPECT_NEAR(result[0], std::sqrt(2.0), 1e-11);
    EXPECT_NEAR(result[1], 1.0, 1e-15);
    // A range, because the exact count depends on the stopping rule. From 1 the error falls
    // roughly as 0.09, 0.002, 2e-6, 2e-12.
    EXPECT_GE(stats.getStepCount(), 3);
    EXPECT_LE(stats.getStepCount(), 7);
    // Each step: n^3 = 8 for the linear solve, n = 2 for the defect.
    EXPECT_EQ(stats.getFunctionCallCount(), 10 * stats.getStepCount());
    EXPECT_EQ(stats.getDimension(), 2);
    EXPECT_EQ(stats.getUsedTolerance(), 1e-9);
    // The statistics hold the square of the defect, so the bound is the squared tolerance: 1e-9
    // becomes 1e-18.
    EXPECT_LE(stats.getDefectSquare(), 1e-18);
}

TEST(NLESolver, NewtonInOneDimensionWithEitherSign)
{
    // The step 10 - slope * 9.25 / slope gives 0.75 whatever the sign, so a linear solve that
    // copes with positive pivots only would show up here.
    for (double slope : {2.0, -3.0}) {
        const FunctionSystem line(
            1, [slope](int, const double* x) { return slope * (x[0] - 0.75); },
            [slope](int, int, const double*) { return slope; });
        const double start = 10.0;
        double result = 0.0;
        EXPECT_TRUE(QEL_NLENewtonSolver(&line).solve(&start, &result, 1e-8, 10).withSuccess());
        EXPECT_NEAR(result, 0.75, 1e-14) << slope;
    }
    // A vanishing derivative makes the linear solve, and so the step, fail.
    const FunctionSystem flat(1, [](int, const double*) { return 1.0; }, [](int, int, const double*) { return 0.0; });
    const double start = 0.0;
    double result = 5.0;
    const QEL_NLESolverStatistics stats = QEL_NLENewtonSolver(&flat).solve(&start, &result, 1e-8, 10);
    EXPECT_FALSE(stats.withSuccess());
    // The failed step is counted, and the previous content of the result is replaced by QEL_UNSET.
    EXPECT_EQ(stats.getStepCount(), 1);
    EXPECT_EQ(result, QEL_UNSET);
}

TEST(NLESolver, BadInputIsReportedBeforeAnyStep)
{
    const FunctionSystem system = squareRootOfTwo();
    const FunctionSystem empty(0, [](int, const double*) { return 0.0; });
    const QEL_NLENewtonSolver newton(&system);
    const double start[2] = {1, 0};
    double result[2] = {7, 7};
    // One bad argument per entry: no steps allowed, no start, no result array, dimension zero, no
    // system, and a NaN tolerance.
    const QEL_NLESolverStatistics cases[] = {
        newton.solve(start, result, 1e-6, 0),
        newton.solve(nullptr, result, 1e-6, 10),
        newton.solve(start, nullptr, 1e-6, 10),
        QEL_NLENewtonSolver(&empty).solve(start, result, 1e-6, 10),
        QEL_NLENewtonSolver(nullptr).solve(start, result, 1e-6, 10),
        newton.solve(start, result, NaN, 10),
    };
    for (const QEL_NLESolverStatistics& stats : cases) {
        EXPECT_FALSE(stats.withSuccess());
        EXPECT_EQ(stats.getStepCount(), 0);
    }
    // Rejected input leaves the result array alone, unlike a step that fails, which unsets it.
    EXPECT_EQ(result[0], 7.0);
}

TEST(NLESolver, ToleranceIsNormalised)
{
    const FunctionSystem system = squareRootOfTwo();
    const QEL_NLENewtonSolver newton(&system);
    const double start[2] = {1, 0};
    double result[2];
    // Zero and negative values select the default 1e-6; others are clamped to the range 1e-10 to
    // 0.01. QEL_UNSET ends at the upper limit, so it is handled as a large positive number,
    // whereas NaN is refused in the test above.
    const struct { double given, used; } cases[] = {
        {0.0, 1e-6}, {-1.0, 1e-6}, {1.0, 0.01}, {1e-12, 1e-10}, {1e-4, 1e-4}, {QEL_UNSET, 0.01}};
    for (const auto& c : cases)
        EXPECT_EQ(newton.solve(start, result, c.given, 50).getUsedTolerance(), c.used) << c.given;
}

TEST(NLESolver, AComponentThatCannotBeEvaluatedFailsTheStep)
{
    // The derivative is the identity, so the linear solve itself has no reason to fail; only
    // component 0 does.
    const FunctionSystem system(
        2, [](int i, const double* x) { return i == 0 ? QEL_UNSET : x[1]; },
        [](int i, int j, const double*) { return i == j ? 1.0 : 0.0; });
    const double start[2] = {1, 2};
    double result[2] = {0, 0};
    const QEL_NLESolverStatistics stats = QEL_NLENewtonSolver(&system).solve(start, result, 1e-6, 10);
    EXPECT_FALSE(stats.withSuccess());
    EXPECT_EQ(stats.getStepCount(), 1);
    EXPECT_EQ(result[0], QEL_UNSET);
    // Component 1 could be evaluated, yet it is unset too: a failed step leaves no partly valid
    // result.
    EXPECT_EQ(result[1], QEL_UNSET);

    const QEL_NLEJacobiSolver jacobi(&system, nullptr);
    double defect[2] = {5, 5};
    EXPECT_FALSE(jacobi.computeDefectVector(0, start, defect));
    // The vector is filled in order and stops at the first component that fails, so later entries
    // keep their old content and must not be read after a false return.
    EXPECT_EQ(defect[0], QEL_UNSET);
    EXPECT_EQ(defect[1], 5.0);  // not reached
    EXPECT_EQ(jacobi.computeDefectSquare(start), QEL_UNSET);
}

TEST(NLESolver, NanIsAFailureNotConvergence)
{
    // Every step lands on NaN: both measures are NaN, which must not pass as converged.
    const FunctionSystem system(1, [](int, const double*) { return NaN; });
    const double start = 1.0;
    double result = 0.0;
    // The step computes 1 - NaN. A convergence test phrased as "not greater than the tolerance"
    // would accept it, as every ordering comparison with NaN is false.
    const QEL_NLESolverStatistics stats = QEL_NLEJacobiSolver(&system, nullptr).solve(&start, &result, 1e-6, 10);
    EXPECT_FALSE(stats.withSuccess());
    EXPECT_EQ(stats.getStepCount(), 1);
    EXPECT_EQ(result, QEL_UNSET);
}

TEST(NLESolver, RunningOutOfStepsKeepsTheLastIterate)
{
    // x <- x - 0.1 (x - 3) converges slowly; after one step x = 1.2.
    const FunctionSystem slow(1, [](int, const double* x) { return 0.1 * (x[0] - 3.0); });
    const QEL_NLEJacobiSolver jacobi(&slow, nullptr);
    const double start = 1.0;
    double result = 0.0;
    QEL_NLESolverStatistics stats = jacobi.solve(&start, &result, 1e-6, 1);
    EXPECT_FALSE(stats.withSuccess());
    EXPECT_EQ(stats.getStepCount(), 1);
    // The last iterate survives when the steps run out, so a caller can continue from it; the
    // success flag is what tells it from a solution.
    EXPECT_DOUBLE_EQ(result, 1.2);

    // Each step shrinks the error by the factor 0.9, so about 160 steps are needed. The defect is
    // a tenth of the error, which is why a tolerance of 1e-8 only promises an error near 1e-7.
    stats = jacobi.solve(&start, &result, 1e-8, 500);
    EXPECT_TRUE(stats.withSuccess());
    EXPECT_NEAR(result, 3.0, 1e-6);
}

TEST(NLESolver, JacobiAndGaussSeidelSolveALinearSystem)
{
    const FunctionSystem system = scaledLinear();
    const double start[3] = {0, 0, 0};
    double jacobiResult[3], seidelResult[3];
    const QEL_NLESolverStatistics jacobi = QEL_NLEJacobiSolver(&system, nullptr).solve(start, jacobiResult, 1e-10, 200);
    const QEL_NLESolverStatistics seidel =
        QEL_NLEGaussSeidelSolver(&system, nullptr).solve(start, seidelResult, 1e-10, 200);
    ASSERT_TRUE(jacobi.withSuccess());
    ASSERT_TRUE(seidel.withSuccess());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(jacobiResult[i], solution[i], 1e-9);
        EXPECT_NEAR(seidelResult[i], solution[i], 1e-9);
    }
    // Gauss-Seidel uses each update at once and needs fewer steps.
    EXPECT_LT(seidel.getStepCount(), jacobi.getStepCount());
    // Three evaluations for the update and three for the defect in each step.
    EXPECT_EQ(seidel.getFunctionCallCount(), 6 * seidel.getStepCount());
}

TEST(NLESolver, ConditionMatrices)
{
    const FunctionSystem system = scaledLinear();
    const double start[3] = {0, 0, 0};

    // C = (D^-1 A)^-1 turns the Jacobi step into an exact solve.
    QEL_MatrixOfDouble scaled(3, 3);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            scaled(i, j) = A[i][j] / A[i][i];
    QEL_MatrixOfDouble inverse(3, 3), identity(QEL_ListOfDouble(3, 1.0));
    // Solves scaled * X = identity, which makes X the inverse. The step x - C F(x) then becomes x
    // - (x - solution), the solution itself.
    ASSERT_TRUE(QEL_CholeskySolver::solve(scaled, identity, inverse, size_t(-1), size_t(-1)));
    double result[3];
    const QEL_NLESolverStatistics exact = QEL_NLEJacobiSolver(&system, &inverse).solve(start, result, 1e-10, 10);
    ASSERT_TRUE(exact.withSuccess());
    // The first step already lands on the solution up to rounding, but it is a long one; a second
    // may be needed before the step length is small too.
    EXPECT_LE(exact.getStepCount(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(result[i], solution[i], 1e-12);

    // A matrix of the wrong size is ignored: the run is that of no matrix at all.
    double plain[3], ignored[3];
    // The entries of 100 would change the run drastically if the matrix were applied, so equal
    // counts and bitwise equal results show that it was not.
    const QEL_MatrixOfDouble wrong(2, 2, 100.0);
    const QEL_NLESolverStatistics a = QEL_NLEJacobiSolver(&system, nullptr).solve(start, plain, 1e-10, 200);
    const QEL_NLESolverStatistics b = QEL_NLEJacobiSolver(&system, &wrong).solve(start, ignored, 1e-10, 200);
    EXPECT_EQ(a.getStepCount(), b.getStepCount());
    EXPECT_EQ(a.getFunctionCallCount(), b.getFunctionCallCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plain[i], ignored[i]);

    // Gauss-Seidel with the identity as condition matrix takes the same steps at n^2 cost each.
    double seidel[3];
    // With a condition matrix each of the three updates combines all three components of F, giving
    // 9 evaluations per step in place of 3.
    const QEL_NLESolverStatistics c = QEL_NLEGaussSeidelSolver(&system, &identity).solve(start, seidel, 1e-10, 200);
    const QEL_NLESolverStatistics d = QEL_NLEGaussSeidelSolver(&system, nullptr).solve(start, plain, 1e-10, 200);
    ASSERT_TRUE(c.withSuccess());
    EXPECT_EQ(c.getStepCount(), d.getStepCount());
    // The 9 are for the updates, the added 3 for the defect.
    EXPECT_EQ(c.getFunctionCallCount(), (9 + 3) * c.getStepCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(seidel[i], solution[i], 1e-9);
}

TEST(NLESolver, IterationStepsRejectMissingOrSharedArrays)
{
    const FunctionSystem system = scaledLinear();
    const Exposed<QEL_NLEGaussSeidelSolver> seidel(&system, nullptr);
    const Exposed<QEL_NLEJacobiSolver> jacobi(&system, nullptr);
    double x[3] = {0, 0, 0}, next[3];
    // Input and output must be different arrays. The rejection returns -1, which cannot be
    // confused with a work count; an accepted step returns the number of evaluations, here 3.
    EXPECT_EQ(seidel.iterate(0, x, x), -1);
    EXPECT_EQ(seidel.iterate(0, nullptr, next), -1);
    EXPECT_EQ(jacobi.iterate(0, x, nullptr), -1);
    EXPECT_EQ(seidel.iterate(0, x, next), 3);
    EXPECT_EQ(jacobi.iterate(0, x, next), 3);
}

TEST(NLESolver, NewtonWorkCountSaturates)
{
    // n^3 overflows an int from n = 1291 on.
    const int n = 1291;
    // 1290 cubed is 2146689000 and still fits a 32-bit int, 1291 cubed is 2151685171 and does not.
    // This is the smallest dimension that reaches the limit.
    const FunctionSystem system(
        n, [](int i, const double* x) { return x[i]; }, [](int i, int j, const double*) { return i == j ? 1.0 : 0.0; });
    const Exposed<QEL_NLENewtonSolver> newton(&system);
    std::vector<double> x(n, 1.0), next(n);
    EXPECT_EQ(newton.iterate(0, x.data(), next.data()), INT_MAX);
    // With F(x) = x and the identity as derivative, one step goes from 1 to exactly 0. Checking
    // the last entry shows that the step was really carried out and that the capped count does not
    // signal a failure.
    EXPECT_EQ(next[n - 1], 0.0);
}
