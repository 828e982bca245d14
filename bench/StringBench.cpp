#include "qel/foundation/String.h"

#include <benchmark/benchmark.h>

// Text reports are built by appending short pieces one after another.
static void BM_StringAppendPieces(benchmark::State& state)
{
    for (auto _ : state) {
        QEL_String report;
        for (int i = 0; i < 100; ++i) {
            report += "( ";
            report += "0.500000";
            report += " )";
        }
        benchmark::DoNotOptimize(report.Array());
    }
}
BENCHMARK(BM_StringAppendPieces);

// Each coordinate of a point's text goes through the number constructor.
static void BM_StringFromDouble(benchmark::State& state)
{
    double value = 0.125;
    for (auto _ : state) {
        QEL_String text(value, nullptr);
        benchmark::DoNotOptimize(text.Array());
        value += 1.0;
    }
}
BENCHMARK(BM_StringFromDouble);

static void BM_StringCompare(benchmark::State& state)
{
    const QEL_String a("QEL_NurbsCurve3d_control_points");
    const QEL_String b("QEL_NurbsCurve3d_control_pointz");
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(BM_StringCompare);
