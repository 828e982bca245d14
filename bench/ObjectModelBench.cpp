/*
 * Times three basic operations of the object model: copying a smart pointer, converting one to
 * another pointer type, and asking an object about its class by name.
 */
#include "qel/qel.h"
#include "support/TestClasses.h"

#include <benchmark/benchmark.h>

static void BM_SmartPointerCopy(benchmark::State& state)
{
    QEL_TestCurve_ptr p;
    p.Create(new QEL_TestCurve);
    for (auto _ : state) {
        QEL_TestCurve_ptr copy(p);
        benchmark::DoNotOptimize(copy.DataPtr());
    }
}
BENCHMARK(BM_SmartPointerCopy);

static void BM_IsAKindOfDepth6(benchmark::State& state)
{
    QEL_TestLevel6_ptr p;
    p.Create(new QEL_TestLevel6);
    const QEL_BaseUnknown* object = p.DataPtr();
    for (auto _ : state)
        benchmark::DoNotOptimize(object->IsAKindOf("QEL_BaseUnknown"));
}
BENCHMARK(BM_IsAKindOfDepth6);

static void BM_SmartPointerConversion(benchmark::State& state)
{
    // Held through the base pointer type, so each iteration converts from QEL_BaseUnknown_ptr to
    // QEL_TestCurve_ptr.
    QEL_BaseUnknown_ptr p;
    p.Create(new QEL_TestLine);
    for (auto _ : state) {
        QEL_TestCurve_ptr curve(p);
        benchmark::DoNotOptimize(curve.DataPtr());
    }
}
BENCHMARK(BM_SmartPointerConversion);
