#include "qel/foundation/MemoryCheck.h"
#include "qel/math/Color4f.h"
#include "support/TestClasses.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A host that registers every object it creates: the registry searches from the end, so the
// cost grows with the number of live objects (at most 5000).
void BM_MemoryCheckRegisterUnregister(benchmark::State& state)
{
    std::vector<QEL_TestShape> shapes(static_cast<size_t>(state.range(0)));
    QEL_MemoryCheck& check = QEL_MemoryCheck::getInstance();
    for (auto _ : state) {
        for (auto& shape : shapes)
            check.RegisterObj(&shape);
        for (auto it = shapes.rbegin(); it != shapes.rend(); ++it)
            check.UnRegisterObj(&*it);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MemoryCheckRegisterUnregister)->Arg(100)->Arg(2000);

void BM_ColorPackedRoundTrip(benchmark::State& state)
{
    unsigned int packed = 0x80402010u;
    for (auto _ : state) {
        packed = static_cast<unsigned int>(QEL_Color4f(packed)) + 1u;
        benchmark::DoNotOptimize(packed);
    }
}
BENCHMARK(BM_ColorPackedRoundTrip);

void BM_ColorHsvRoundTrip(benchmark::State& state)
{
    QEL_Color4f colour(0.8f, 0.3f, 0.1f, 1.0f);
    float h, s, v;
    for (auto _ : state) {
        colour.getHSV(h, s, v);
        colour.setHSV(h * 0.0174533f, s, v);
        benchmark::DoNotOptimize(colour);
    }
}
BENCHMARK(BM_ColorHsvRoundTrip);

} // namespace
