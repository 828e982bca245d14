#include "EvaluationLoop.h"
#include "qel/qel.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// The moving frame of a profile surface with its u-derivatives to order 2, as every evaluation
// of the surface needs it, against the rail's curve point record with the same data alone.

namespace {
constexpr std::size_t SAMPLES = 64;
constexpr std::size_t DEPTH = 2;

QEL_Curve3d_ptr rail()
{
    const QEL_KnotVector knots(3, 6, QEL_Interval(0.0, 1.0), true);
    ListOfQEL_3dPoint points;
    const double xyz[6][3] = {{0, 0, 0}, {1, 0.2, 0.1}, {1.6, 1.1, -0.3}, {2.4, 1.5, 0.8}, {3, 0.5, 1}, {4, 0, 0.2}};
    for (auto const& p : xyz)
        points.Append(QEL_3dPoint(p[0], p[1], p[2]));
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(knots, &points, nullptr));
    return c;
}

// Rail data to depth DEPTH + add at SAMPLES parameters, evaluated once.
std::vector<double> railData(QEL_Curve3d_ptr const& c, std::size_t railDepth)
{
    std::vector<double> data(SAMPLES * 3 * (railDepth + 1));
    for (std::size_t i = 0; i < SAMPLES; ++i)
        c->evaluate3d((i + 0.5) / SAMPLES, data.data() + i * 3 * (railDepth + 1), railDepth, QEL_LIMIT_FROM_BELOW);
    return data;
}

// The sample indices, handed to the loop as its parameters.
std::vector<double> sampleIndices()
{
    std::vector<double> indices(SAMPLES);
    for (std::size_t i = 0; i < SAMPLES; ++i)
        indices[i] = double(i);
    return indices;
}

template <class Step>
void loopWithoutAllocation(benchmark::State& state, Step const& step)
{
    bench_support::runWithoutAllocation(state, sampleIndices(), [&](double index) {
        step(static_cast<std::size_t>(index));
        benchmark::ClobberMemory();
    });
}

void runFrame(benchmark::State& state, bool native)
{
    QEL_ProfileSurface s;
    s.setRailCurve(rail());
    if (native)
        s.setNativeMode(QEL_3dVector::Zero);
    else
        s.setVectorMode(QEL_3dVector::ZAxis);
    const std::size_t railDepth = DEPTH + s.getAddDerivDepth();
    const std::vector<double> data = railData(s.getRailCurve(), railDepth);
    QEL_CoordinateSystem3d frame;
    double blocks[9 * (DEPTH + 1)];
    loopWithoutAllocation(state, [&](std::size_t i) {
        s.evalFrame((i + 0.5) / SAMPLES, data.data() + i * 3 * (railDepth + 1), DEPTH, frame, blocks);
        benchmark::DoNotOptimize(frame);
        benchmark::DoNotOptimize(blocks);
    });
}
} // namespace

static void BM_ProfileSurfaceFrameVector(benchmark::State& state) { runFrame(state, false); }
BENCHMARK(BM_ProfileSurfaceFrameVector);

static void BM_ProfileSurfaceFrameNative(benchmark::State& state) { runFrame(state, true); }
BENCHMARK(BM_ProfileSurfaceFrameNative);

// The record alone, with the curvature vector and its derivative the frame rests on.
static void BM_ProfileSurfaceRailPointRecord(benchmark::State& state)
{
    const std::size_t railDepth = DEPTH + 2;
    const std::vector<double> data = railData(rail(), railDepth);
    loopWithoutAllocation(state, [&](std::size_t i) {
        const QEL_Curve3dPoint p(railDepth, data.data() + i * 3 * (railDepth + 1), QEL_LIMIT_FROM_BELOW);
        benchmark::DoNotOptimize(p.getDirection());
        benchmark::DoNotOptimize(p.getCurvatureVectorDerivative(1));
    });
}
BENCHMARK(BM_ProfileSurfaceRailPointRecord);
