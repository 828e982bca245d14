/*
 * Times the bounded Newton solver on one smooth equation, started from 0.1 each time, with the
 * cyclic setting off and on.
 */
#include "qel/math/NLEBoundedNewtonSolver.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {
// Falls strictly from 1 at t = 0 to about -0.46 at t = 1, so there is exactly one root, near
// 0.739, and the derivative is never zero.
class CosMinusT : public QEL_NLEBoundedDifferentiableEquation {
public:
    CosMinusT() : QEL_NLEBoundedDifferentiableEquation(0.0, 1.0) {}
    double getValue(double t, int) const override { return std::cos(t) - t; }
    double getDerivative(double t, int) const override { return -std::sin(t) - 1.0; }
};
}

// The closest-point searches on curves run this many times per query.
static void BM_BoundedNewtonSolve(benchmark::State& state)
{
    const CosMinusT equation;
    QEL_NLEBoundedNewtonSolver solver(equation);
    solver.setCyclic(state.range(0) != 0);
    double t = 0, value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(solver.solve(0.1, &t, &value));
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_BoundedNewtonSolve)->Arg(0)->Arg(1);
