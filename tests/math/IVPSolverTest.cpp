/*
 * Runs four fixed-step solvers on small systems with known solutions and checks their results,
 * step counts and error codes. A system supplies the derivative, a solver advances the state from
 * start to end time, and the returned statistics say how the run ended. Observed convergence order
 * is compared with the expected order of each method. Further tests cover rejected input, bounds,
 * failed evaluations and a step condition, and what each leaves in the output.
 */
#include "qel/math/IVPSolvers.h"
#include "qel/math/IVPSystem.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Statistics = QEL_IVPSolverStatistics;

// y' = rate * y.
class Exponential : public QEL_IVPSystem {
public:
    explicit Exponential(double rate = 1.0) : QEL_IVPSystem(1), m_rate(rate) {}
    bool computeDerivative(double, const double* y, double* d) const override
    {
        d[0] = m_rate * y[0];
        return true;
    }

private:
    double m_rate;
};

// y0' = y1, y1' = -y0: from (1, 0) the state is (cos t, -sin t).
class Oscillator : public QEL_IVPSystem {
public:
    Oscillator() : QEL_IVPSystem(2) {}
    bool computeDerivative(double, const double* y, double* d) const override
    {
        d[0] = y[1];
        d[1] = -y[0];
        return true;
    }
};

// y' = 1, failing from the given evaluation on.
class Constant : public QEL_IVPSystem {
public:
    // Calls are numbered from 0, so 2 makes the third evaluation fail. The default -1 matches no
    // call number, and the system then does not fail.
    explicit Constant(int failAt = -1) : QEL_IVPSystem(1), m_failAt(failAt) {}
    bool computeDerivative(double, const double*, double* d) const override
    {
        if (m_calls++ == m_failAt)
            return false;
        d[0] = 1.0;
        return true;
    }
    // Mutable because computeDerivative is const but has to count its calls. The count runs on
    // across solves, so a failing system is built anew for each case.
    mutable int m_calls = 0;

private:
    int m_failAt;
};

// The numeric value appears in the failure messages of the order test.
enum Kind { EULER, COLLATZ, HEUN, RUNGE_KUTTA };

std::unique_ptr<QEL_IVPSolver> make(Kind kind, const QEL_IVPSystem& system)
{
    switch (kind) {
    case EULER: return std::make_unique<QEL_IVPEulerSolver>(system);
    case COLLATZ: return std::make_unique<QEL_IVPCollatzSolver>(system);
    case HEUN: return std::make_unique<QEL_IVPHeunSolver>(system);
    default: return std::make_unique<QEL_IVPRungeKuttaSolver>(system);
    }
}

TEST(IVPSolver, StatisticsDefaults)
{
    const Statistics s;
    EXPECT_EQ(s.getErrorCode(), Statistics::NOT_RUN);
    EXPECT_EQ(s.getStepCount(), 0);
    EXPECT_EQ(s.getFunctionCallCount(), 0);
    EXPECT_FALSE(s.withSuccess());
    EXPECT_EQ(QEL_IVPSolver::DEFAULT_TOLERANCE, 1e-6);
}

TEST(IVPSolver, EulerAndRungeKuttaOnTheExponential)
{
    const Exponential system;
    const double y0 = 1.0;
    double y = 0;
    QEL_IVPEulerSolver euler(system);
    Statistics s = euler.solve(0.0, &y0, 1.0, 0.25, &y, QEL_IVPSolver::DEFAULT_TOLERANCE);
    EXPECT_TRUE(s.withSuccess());
    // Each Euler step multiplies y by 1 + 0.25, so the exact expectation is 1.25^4, about 2.44,
    // and not e.
    EXPECT_DOUBLE_EQ(y, std::pow(1.25, 4));
    EXPECT_EQ(s.getStepCount(), 4);
    EXPECT_EQ(s.getFunctionCallCount(), 4);

    QEL_IVPRungeKuttaSolver rk(system);
    s = rk.solve(0.0, &y0, 1.0, 0.25, &y, QEL_IVPSolver::DEFAULT_TOLERANCE);
    EXPECT_TRUE(s.withSuccess());
    // The fourth-order result is off by about 7e-5 at this step size, just inside the tolerance.
    EXPECT_NEAR(y, std::exp(1.0), 1e-4);
    // Four evaluations in each of the four steps.
    EXPECT_EQ(s.getFunctionCallCount(), 16);
}

// The global error of a method of order p falls by 2^p when the step is halved.
TEST(IVPSolver, OrdersOfAccuracyOnClosedFormSolutions)
{
    struct Case {
        Kind kind;
        int order;
        int callsPerStep;
    };
    const Case cases[] = {{EULER, 1, 1}, {COLLATZ, 2, 2}, {HEUN, 2, 2}, {RUNGE_KUTTA, 4, 4}};
    const Exponential decay(-1.5);
    const Oscillator oscillator;
    for (const Case& c : cases) {
        // First index the problem, second the step size: 0.05 and then half of it.
        double errors[2][2];
        for (int halving = 0; halving < 2; ++halving) {
            const double h = 0.05 / (1 << halving);
            const double one = 1.0;
            double y = 0;
            // The solver is a temporary that lives until the end of this statement; the returned
            // statistics are held by value and outlast it.
            Statistics s = make(c.kind, decay)->solve(0.0, &one, 2.0, h, &y, 1e-9);
            ASSERT_TRUE(s.withSuccess());
            EXPECT_EQ(s.getFunctionCallCount(), c.callsPerStep * s.getStepCount());
            errors[0][halving] = std::fabs(y - std::exp(-3.0));

            const double start[2] = {1.0, 0.0};
            double state[2];
            s = make(c.kind, oscillator)->solve(0.0, start, 3.0, h, state, 1e-9);
            ASSERT_TRUE(s.withSuccess());
            // The second component of the exact solution is -sin t, hence the plus sign.
            errors[1][halving] = std::hypot(state[0] - std::cos(3.0), state[1] + std::sin(3.0));
        }
        for (int problem = 0; problem < 2; ++problem) {
            // Halving the step divides the error by 2^p, so log2 of the ratio is p: a ratio of 16
            // gives 4. Higher-order terms shift the result a little, which the 0.15 allows for.
            const double observed = std::log2(errors[problem][0] / errors[problem][1]);
            EXPECT_NEAR(observed, c.order, 0.15) << "kind " << c.kind << " problem " << problem;
        }
    }
}

TEST(IVPSolver, FinalShorterStepAndStepDirection)
{
    const Constant system;
    const double y0 = 0.0;
    QEL_IVPEulerSolver euler(system);
    // The sign of the step is ignored; the direction comes from the start and end times. Three
    // steps of 0.3 reach 0.9 and a fourth of 0.1 ends at 1.
    for (double h : {0.3, -0.3}) {
        double y = 0;
        const Statistics s = euler.solve(0.0, &y0, 1.0, h, &y, QEL_IVPSolver::DEFAULT_TOLERANCE);
        EXPECT_TRUE(s.withSuccess());
        EXPECT_EQ(s.getStepCount(), 4);
        EXPECT_DOUBLE_EQ(y, 1.0);
    }
    // Backwards in time.
    double y = 0;
    Statistics s = euler.solve(1.0, &y0, 0.0, 0.3, &y, QEL_IVPSolver::DEFAULT_TOLERANCE);
    EXPECT_EQ(s.getStepCount(), 4);
    EXPECT_DOUBLE_EQ(y, -1.0);
    // A remainder below the tolerance is not worth a step.
    s = euler.solve(0.0, &y0, 0.9 + 1e-8, 0.3, &y, QEL_IVPSolver::DEFAULT_TOLERANCE);
    EXPECT_TRUE(s.withSuccess());
    EXPECT_EQ(s.getStepCount(), 3);
    // The run stops at 0.9. The tolerance of 1e-12 is tight enough to show that the missing 1e-8
    // was not added.
    EXPECT_NEAR(y, 0.9, 1e-12);
}

TEST(IVPSolver, IntermediateStatesAreRows)
{
    const Oscillator system;
    const double start[2] = {1.0, 0.0};
    QEL_IVPRungeKuttaSolver rk(system);
    // One row for the start state and one for each of the four steps, two values per row. The
    // caller must provide all of it, and the unset fill makes a skipped row show up.
    std::vector<double> rows(5 * 2, QEL_UNSET);
    const Statistics s = rk.solveIntermediate(0.0, start, 1.0, 0.3, rows.data(), 1e-6);
    ASSERT_TRUE(s.withSuccess());
    EXPECT_EQ(s.getStepCount(), 4);
    // The last interval is the shortened step from 0.9 to 1.
    const double times[5] = {0.0, 0.3, 0.6, 0.9, 1.0};
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(rows[2 * k], std::cos(times[k]), 1e-4) << k;
        EXPECT_NEAR(rows[2 * k + 1], -std::sin(times[k]), 1e-4) << k;
    }
    // The last row equals what solve leaves.
    double last[2];
    rk.solve(0.0, start, 1.0, 0.3, last, 1e-6);
    // Both calls take the same steps, so the results must agree to the last bit.
    EXPECT_EQ(last[0], rows[8]);
    EXPECT_EQ(last[1], rows[9]);
}

TEST(IVPSolver, BadInputIsReportedAndLeavesTheOutputAlone)
{
    const Constant system;
    QEL_IVPHeunSolver heun(system);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QEL_Interval unit(0.0, 1.0);
    struct Case {
        const char* what;
        double t0, y0, t1, h;
        const QEL_Interval* bounds;
    };
    // The first two rows fall below the tolerance of 1e-6 passed to solve. The start value 2 lies
    // outside [0, 1], and the last row would need 1e16 steps, more than an int can count.
    const Case cases[] = {
        {"span below tolerance", 0.0, 0.0, 1e-8, 0.1, nullptr},
        {"step below tolerance", 0.0, 0.0, 1.0, 1e-8, nullptr},
        {"start outside", 0.0, 2.0, 1.0, 0.1, &unit},
        {"unset start", 0.0, QEL_UNSET, 1.0, 0.1, nullptr},
        {"NaN start", 0.0, nan, 1.0, 0.1, nullptr},
        {"NaN end", 0.0, 0.0, nan, 0.1, nullptr},
        {"NaN step", 0.0, 0.0, 1.0, nan, nullptr},
        {"infinite end", 0.0, 0.0, std::numeric_limits<double>::infinity(), 0.1, nullptr},
        {"step count beyond int", 0.0, 0.0, 1e10, 1e-6, nullptr},
    };
    for (const Case& c : cases) {
        // A marker value: rejected input must be noticed before anything is written to the output.
        double y = 42;
        // This overload takes bounds for the state; a null pointer means there are none.
        const Statistics s = heun.solve(c.t0, &c.y0, c.bounds, c.t1, c.h, &y, 1e-6);
        EXPECT_EQ(s.getErrorCode(), Statistics::BAD_INPUT) << c.what;
        EXPECT_EQ(s.getStepCount(), 0) << c.what;
        EXPECT_EQ(y, 42) << c.what;
    }
    double y = 0;
    const double y0 = 0;
    // A missing start state or output buffer is reported as bad input too.
    EXPECT_EQ(heun.solve(0.0, nullptr, 1.0, 0.1, &y, 1e-6).getErrorCode(), Statistics::BAD_INPUT);
    EXPECT_EQ(heun.solve(0.0, &y0, 1.0, 0.1, nullptr, 1e-6).getErrorCode(), Statistics::BAD_INPUT);
}

TEST(IVPSolver, LeavingTheBoundsStopsWithoutError)
{
    const Constant system;
    QEL_IVPEulerSolver euler(system);
    const QEL_Interval bound(0.0, 2.0);
    const double y0 = 0.0;
    double y = 0;
    // Four steps of 0.5 bring y to 2.0, which still counts as inside. The fifth would give 2.5, so
    // it is dropped and the last state within bounds is returned. Success therefore does not mean
    // that the end time was reached; here it stops at 2 of 3.
    const Statistics s = euler.solve(0.0, &y0, &bound, 3.0, 0.5, &y, 1e-6);
    EXPECT_TRUE(s.withSuccess());
    EXPECT_EQ(s.getStepCount(), 4);
    EXPECT_EQ(y, 2.0);

    // Without bounds, a state that overflows to infinity counts as leaving them.
    const Exponential growth(1e300);
    QEL_IVPEulerSolver fast(growth);
    const double one = 1.0;
    // The first step gives 1 + 0.5e300, still finite. The next derivative overflows, so that step
    // is discarded and the finite state is kept.
    const Statistics g = fast.solve(0.0, &one, 1.0, 0.5, &y, 1e-6);
    EXPECT_TRUE(g.withSuccess());
    EXPECT_EQ(g.getStepCount(), 1);
    EXPECT_TRUE(std::isfinite(y));
}

TEST(IVPSolver, FailedEvaluationAndRejectedStep)
{
    // The third evaluation fails: two Euler steps are kept.
    {
        // Euler evaluates once per step, so calls 0 and 1 complete two steps and y stands at 2 *
        // 0.25.
        const Constant system(2);
        QEL_IVPEulerSolver euler(system);
        const double y0 = 0.0;
        double y = 0;
        const Statistics s = euler.solve(0.0, &y0, 1.0, 0.25, &y, 1e-6);
        EXPECT_EQ(s.getErrorCode(), Statistics::EVALUATION_FAILED);
        EXPECT_EQ(s.getStepCount(), 2);
        EXPECT_EQ(y, 0.5);
    }
    // Failing inside a Runge-Kutta step (its second stage).
    {
        // Calls 0 to 3 make up the first step and call 4 is the first stage of the second. Call 5
        // fails, and the half-finished step leaves no trace in y.
        const Constant system(5);
        QEL_IVPRungeKuttaSolver rk(system);
        const double y0 = 0.0;
        double y = 0;
        const Statistics s = rk.solve(0.0, &y0, 1.0, 0.25, &y, 1e-6);
        EXPECT_EQ(s.getErrorCode(), Statistics::EVALUATION_FAILED);
        EXPECT_EQ(s.getStepCount(), 1);
        EXPECT_EQ(y, 0.25);
    }
    // A condition rejecting the second state: it is written and counted.
    {
        class RejectSecond : public QEL_IVPSolver::StepCondition {
        public:
            bool checkStep(const double* state) override
            {
                // The state is recorded before the decision, so the list has size 1 at the first
                // call, which passes, and 2 at the second, which is refused.
                states.push_back(state[0]);
                return states.size() < 2;
            }
            std::vector<double> states;
        } condition;
        const Constant system;
        QEL_IVPEulerSolver euler(system);
        // The solver receives a pointer to a local object and must not delete it; the condition
        // has to stay alive for as long as it is set.
        euler.setStepCondition(&condition);
        const double y0 = 0.0;
        double y = 0;
        Statistics s = euler.solve(0.0, &y0, 1.0, 0.25, &y, 1e-6);
        EXPECT_EQ(s.getErrorCode(), Statistics::STEP_REJECTED);
        EXPECT_EQ(s.getStepCount(), 2);
        // Unlike a step that leaves the bounds, the rejected state stays in the output.
        EXPECT_EQ(y, 0.5);
        // Null removes the condition. The second run then reaches the end, and the recorded list
        // stays at two entries.
        euler.setStepCondition(nullptr);
        s = euler.solve(0.0, &y0, 1.0, 0.25, &y, 1e-6);
        EXPECT_TRUE(s.withSuccess());
        EXPECT_EQ(condition.states.size(), 2u);
    }
}

}  // namespace
