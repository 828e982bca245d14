#include "RingOfStrips.h"
#include "qel/operators/detail/MultiBlendBaseGeometry.h"

#include <benchmark/benchmark.h>

// The base face of a hole bounded by 12 lifted cubic strips of depth 1 around a circle: the plane
// path with its section grid, the degree 5 fit, the alignment and the trimmed face.

namespace {

void BM_MultiBlendBaseFace(benchmark::State& state)
{
    const ListOfQEL_Strip_ptr list = ringOfStrips(static_cast<std::size_t>(state.range(0)), 1);
    for (auto _ : state) {
        QEL_Face_ptr face;
        qel_detail::getBaseFace(list, 0.01, face);
        benchmark::DoNotOptimize(face.IsValid());
    }
}
BENCHMARK(BM_MultiBlendBaseFace)->Arg(12)->Unit(benchmark::kMillisecond);

} // namespace
