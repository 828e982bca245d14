/*
 * Runs the bounded Newton solver on scalar equations with known roots and checks its return value,
 * the outputs it writes and the evaluations it asks for. Each test builds an equation from two
 * functions, hands it to a solver, adjusts the settings and calls solve. The solver has to
 * evaluate the very object it was given, because some tests read the call log from that object
 * afterwards. The two modes are covered apart: the bounded one clamps to the interval, the cyclic
 * one wraps by the period.
 */
#include "qel/math/NLEBoundedNewtonSolver.h"
#include "qel/math/Unset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace {

const double kPi = 3.141592653589793;

// An equation from two functions; records every call as (kind, t, id) to check the id protocol.
class Equation : public QEL_NLEBoundedDifferentiableEquation {
public:
    Equation(double lower, double upper, std::function<double(double)> g, std::function<double(double)> dg)
        : QEL_NLEBoundedDifferentiableEquation(lower, upper), m_g(std::move(g)), m_dg(std::move(dg))
    {
    }
    double getValue(double t, int id) const override
    {
        calls.push_back({'v', t, id});
        return m_g(t);
    }
    double getDerivative(double t, int id) const override
    {
        calls.push_back({'d', t, id});
        return m_dg(t);
    }
    struct Call {
        char kind;
        double t;
        int id;
    };
    // Mutable because both evaluation methods are const. The log is never cleared, so a test that
    // counts calls needs a fresh equation for each solve.
    mutable std::vector<Call> calls;

private:
    std::function<double(double)> m_g, m_dg;
};

Equation linear(double lower, double upper, double root)
{
    // With slope 1 a Newton step is t - (t - root), which lands on the root from any start. The
    // root is captured by value since the parameter is gone when the returned equation is
    // evaluated.
    return Equation(lower, upper, [root](double t) { return t - root; }, [](double) { return 1.0; });
}

TEST(NLEBoundedNewtonSolver, DefaultsAndSetters)
{
    const Equation eq = linear(0, 1, 0.5);
    QEL_NLEBoundedNewtonSolver solver(eq);
    EXPECT_EQ(solver.getTolerance(), 1e-6);
    EXPECT_EQ(solver.getMaxIterations(), 10);
    EXPECT_FALSE(solver.isCyclic());

    // Pairs of given and stored tolerance. Zero and negative input become 1e-4, not the initial
    // 1e-6; other values are clamped to the range 1e-8 to 0.1.
    const std::pair<double, double> tolerances[] = {{0, 1e-4}, {-1, 1e-4}, {1, 0.1}, {1e-12, 1e-8}, {1e-3, 1e-3}};
    for (const auto& c : tolerances) {
        solver.setTolerance(c.first);
        EXPECT_EQ(solver.getTolerance(), c.second) << c.first;
    }
    const std::pair<int, int> counts[] = {{-5, 0}, {20000, 10000}, {10000, 10000}, {7, 7}};
    for (const auto& c : counts) {
        solver.setMaxIerations(c.first);
        EXPECT_EQ(solver.getMaxIterations(), c.second) << c.first;
    }
    solver.setCyclic(true);
    EXPECT_TRUE(solver.isCyclic());
    EXPECT_EQ(QEL_NLEBoundedDifferentiableEquation::FAILURE_VALUE, QEL_UNSET * 0.5);
}

TEST(NLEBoundedNewtonSolver, BoundedLinearRootInOneStep)
{
    const Equation eq = linear(0, 1, 0.5);
    const QEL_NLEBoundedNewtonSolver solver(eq);
    double t = 0, value = 7;
    EXPECT_TRUE(solver.solve(0.9, &t, &value));
    EXPECT_DOUBLE_EQ(t, 0.5);
    // The third argument receives the residual at the returned point: 0.9 - 0.4 = 0.5 leaves about
    // 0, replacing the preset 7.
    EXPECT_NEAR(value, 0.0, 1e-15);
    // Value at the start with id 0, derivative there with id 0, value of step 1 with id 1.
    ASSERT_EQ(eq.calls.size(), 3u);
    EXPECT_EQ(eq.calls[0].kind, 'v');
    EXPECT_EQ(eq.calls[0].id, 0);
    EXPECT_EQ(eq.calls[1].kind, 'd');
    EXPECT_EQ(eq.calls[1].id, 0);
    EXPECT_EQ(eq.calls[1].t, 0.9);
    EXPECT_EQ(eq.calls[2].kind, 'v');
    EXPECT_EQ(eq.calls[2].id, 1);
}

TEST(NLEBoundedNewtonSolver, QuadraticConvergesToSqrt2WithMatchingIds)
{
    const Equation eq(0, 2, [](double t) { return t * t - 2; }, [](double t) { return 2 * t; });
    const QEL_NLEBoundedNewtonSolver solver(eq);
    double t = 0;
    ASSERT_TRUE(solver.solve(1.0, &t, nullptr));
    EXPECT_NEAR(t, std::sqrt(2.0), 1e-6);
    // The derivative of step k is asked at the point whose value was asked with id k.
    for (size_t i = 1; i < eq.calls.size(); ++i) {
        // The loop starts at 1, so there is always a previous call to compare with. The equality
        // on t is exact: value and derivative must be asked at the identical double.
        if (eq.calls[i].kind == 'd') {
            EXPECT_EQ(eq.calls[i - 1].kind, 'v');
            EXPECT_EQ(eq.calls[i - 1].id, eq.calls[i].id);
            EXPECT_EQ(eq.calls[i - 1].t, eq.calls[i].t);
        }
    }
}

TEST(NLEBoundedNewtonSolver, ConvergenceInTheLastAllowedStepSucceeds)
{
    const Equation eq = linear(0, 1, 0.5);
    QEL_NLEBoundedNewtonSolver solver(eq);
    // The single permitted step goes from 0.9 to 0.5. The residual must still be tested after that
    // step, or a converged run would be reported as out of iterations.
    solver.setMaxIerations(1);
    double t = 0;
    EXPECT_TRUE(solver.solve(0.9, &t, nullptr));
    EXPECT_DOUBLE_EQ(t, 0.5);

    // t^2 - 2 from 1 needs four steps to get below 1e-6.
    const Equation quad(0, 2, [](double x) { return x * x - 2; }, [](double x) { return 2 * x; });
    QEL_NLEBoundedNewtonSolver q(quad);
    // The iterates are 1, 1.5, 1.416667, 1.4142157, 1.41421356. After three steps the residual is
    // about 6e-6, above the default tolerance; the fourth brings it to about 5e-12.
    q.setMaxIerations(3);
    double value = 0;
    EXPECT_FALSE(q.solve(1.0, &t, &value));
    // Running out of steps unsets the root but still delivers the last residual, so a caller can
    // see how close the run came.
    EXPECT_EQ(t, QEL_UNSET);
    EXPECT_GT(std::fabs(value), 1e-6);
    q.setMaxIerations(4);
    EXPECT_TRUE(q.solve(1.0, &t, &value));
    EXPECT_NEAR(t, std::sqrt(2.0), 1e-9);
}

TEST(NLEBoundedNewtonSolver, BoundedFailures)
{
    // Root outside the interval: clamped to 0 twice.
    {
        const Equation eq = linear(0, 1, -1);
        const QEL_NLEBoundedNewtonSolver solver(eq);
        double t = 0, value = 0;
        EXPECT_FALSE(solver.solve(0.5, &t, &value));
        EXPECT_EQ(t, QEL_UNSET);
        // The residual at the clamped point 0 is 0 - (-1) = 1.
        EXPECT_EQ(value, 1.0);
    }
    // Start outside the interval, even with the root inside.
    {
        const Equation eq = linear(0, 1, 0.5);
        const QEL_NLEBoundedNewtonSolver solver(eq);
        double t = 0;
        // A step from 1.5 would land exactly on 0.5, so only the check of the start can cause this
        // failure.
        EXPECT_FALSE(solver.solve(1.5, &t, nullptr));
        EXPECT_FALSE(solver.solve(-0.5, &t, nullptr));
        EXPECT_EQ(t, QEL_UNSET);
    }
    // A vanishing derivative or a failed evaluation writes nothing.
    struct Case {
        std::function<double(double)> g, dg;
    };
    const double fail = QEL_NLEBoundedDifferentiableEquation::FAILURE_VALUE;
    // In order: a derivative too small to divide by, a value that fails at the start, a derivative
    // that fails, and a value that fails only after the first step. In the last case 0.9 yields
    // 0.4, the step leads to 0.5, and the evaluation there fails.
    const Case cases[] = {
        {[](double t) { return t - 0.5; }, [](double) { return 1e-9; }},
        {[fail](double) { return fail; }, [](double) { return 1.0; }},
        {[](double t) { return t - 0.5; }, [fail](double) { return fail; }},
        {[fail](double t) { return t == 0.9 ? 0.4 : fail; }, [](double) { return 1.0; }},
    };
    for (const Case& c : cases) {
        for (bool cyclic : {false, true}) {
            const Equation eq(0, 1, c.g, c.dg);
            QEL_NLEBoundedNewtonSolver solver(eq);
            solver.setCyclic(cyclic);
            // Arbitrary marks, different from QEL_UNSET, so that an untouched output can be told
            // from one that was reset. This separates these failures from the ones above, which do
            // unset t.
            double t = 42, value = 43;
            EXPECT_FALSE(solver.solve(0.9, &t, &value));
            EXPECT_EQ(t, 42);
            EXPECT_EQ(value, 43);
        }
    }
}

TEST(NLEBoundedNewtonSolver, BadInputFailsWithoutCrashing)
{
    const Equation eq = linear(0, 1, 0.5);
    QEL_NLEBoundedNewtonSolver solver(eq);
    double value = 0;
    EXPECT_FALSE(solver.solve(0.9, nullptr, &value));
    double t = 0;
    // Comparisons with NaN are false, so a plain test for below lower or above upper would let
    // this start through.
    EXPECT_FALSE(solver.solve(std::numeric_limits<double>::quiet_NaN(), &t, &value));
    EXPECT_EQ(t, QEL_UNSET);
    solver.setCyclic(true);
    EXPECT_FALSE(solver.solve(std::numeric_limits<double>::quiet_NaN(), &t, &value));
    solver.setCyclic(false);
    // The start is valid again here, so the failure comes from the limit of zero steps alone.
    solver.setMaxIerations(0);
    EXPECT_FALSE(solver.solve(0.9, &t, &value));
    EXPECT_EQ(t, QEL_UNSET);
}

TEST(NLEBoundedNewtonSolver, CyclicWrapsIntoThePeriod)
{
    const Equation eq(0, 2 * kPi, [](double t) { return std::sin(t); }, [](double t) { return std::cos(t); });
    QEL_NLEBoundedNewtonSolver solver(eq);
    solver.setCyclic(true);
    double t = 0;
    // The first step goes to 3 - tan(3), about 3.1425, and the next one is already within the
    // tolerance of pi.
    ASSERT_TRUE(solver.solve(3.0, &t, nullptr));
    EXPECT_NEAR(t, kPi, 1e-6);

    // Saw-tooth equations of period 1 with slope 1: from 0.9 the first step goes to 1.25 and is
    // wrapped down to the root 0.25; from 0.1 it goes to -0.25 and is wrapped up to 0.75.
    const struct {
        double root, start;
    } saws[] = {{0.25, 0.9}, {0.75, 0.1}};
    for (const auto& c : saws) {
        const double root = c.root;
        // Subtracting the rounded distance gives the offset to the nearest copy of the root. For
        // root 0.25 at 0.9 it is 0.65 - 1 = -0.35, hence the step up to 1.25.
        const Equation saw(0, 1, [root](double x) { return x - root - std::round(x - root); },
                           [](double) { return 1.0; });
        QEL_NLEBoundedNewtonSolver wrap(saw);
        wrap.setCyclic(true);
        ASSERT_TRUE(wrap.solve(c.start, &t, nullptr));
        EXPECT_NEAR(t, root, 1e-12);
        // Value at the start, one derivative, one value after the step: wrapping costs no further
        // evaluation.
        EXPECT_EQ(saw.calls.size(), 3u);
    }

    // A start that already satisfies the tolerance is the answer, even outside the interval.
    const Equation lin = linear(0, 1, 3);
    QEL_NLEBoundedNewtonSolver outside(lin);
    outside.setCyclic(true);
    ASSERT_TRUE(outside.solve(3.0, &t, nullptr));
    // The start comes back as it is, not wrapped into the interval from 0 to 1.
    EXPECT_EQ(t, 3.0);
}

}  // namespace
