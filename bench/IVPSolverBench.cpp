#include "qel/math/IVPSolvers.h"
#include "qel/math/IVPSystem.h"

#include <benchmark/benchmark.h>

namespace {
// A harmonic oscillator: cheap right-hand side, so the driver's own cost shows.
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
}  // namespace

// The projection of curves onto surfaces integrates parameter curves this way.
static void BM_RungeKuttaIntegration(benchmark::State& state)
{
    const Oscillator system;
    const QEL_IVPRungeKuttaSolver solver(system);
    const double start[2] = {1.0, 0.0};
    double y[2];
    const double h = 1.0 / static_cast<double>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(solver.solve(0.0, start, 1.0, h, y, 1e-6).getStepCount());
        benchmark::DoNotOptimize(y[0]);
    }
}
BENCHMARK(BM_RungeKuttaIntegration)->Arg(10)->Arg(100)->Arg(1000);
