#include "support/PointLists.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/operators/CurveSketchOperator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

// Splicing a stroke of 10^4 vertices into a curve polyline of 10^4 vertices, seen along a view
// direction (every stroke vertex dropped to the depth of its nearest curve vertex, n * m vertex
// tests) and as given (three nearest-vertex searches and the splice), against a bare loop in
// the benchmark that does the same n * m nearest-vertex scan on plain arrays.

namespace {

constexpr std::size_t VERTICES = 10000;

class Sketch : public QEL_CurveSketchOperator {
public:
    using QEL_CurveSketchOperator::combinePolylines;
};

// A wave along x; the stroke runs above its middle half, a little beside it.
std::vector<QEL_3dPoint> wave(double from, double to, double y, double z)
{
    std::vector<QEL_3dPoint> points;
    for (std::size_t k = 0; k < VERTICES; ++k) {
        const double x = from + (to - from) * static_cast<double>(k) / (VERTICES - 1);
        points.push_back(QEL_3dPoint(x, y + 0.1 * std::sin(x), z));
    }
    return points;
}

QEL_PolylineCurve3d polylineOf(std::vector<QEL_3dPoint> const& points)
{
    QEL_PolylineCurve3d polyline;
    polyline.setVertices(qel_test::points3(points), false);
    return polyline;
}

const QEL_3dVector VIEW(0, 0, -1);

void BM_CombinePolylinesAlongView(benchmark::State& state)
{
    const QEL_PolylineCurve3d curve = polylineOf(wave(0, 100, 0, 0));
    const QEL_PolylineCurve3d stroke = polylineOf(wave(25, 75, 0.01, 3));
    for (auto _ : state) {
        QEL_PolylineCurve3d result;
        const bool combined = Sketch::combinePolylines(curve, stroke, VIEW, 0.5, result);
        benchmark::DoNotOptimize(combined);
        benchmark::DoNotOptimize(result.getVertexCount());
    }
}
BENCHMARK(BM_CombinePolylinesAlongView)->Unit(benchmark::kMillisecond);

void BM_CombinePolylinesAsGiven(benchmark::State& state)
{
    const QEL_PolylineCurve3d curve = polylineOf(wave(0, 100, 0, 0));
    const QEL_PolylineCurve3d stroke = polylineOf(wave(25, 75, 0.01, 0));
    for (auto _ : state) {
        QEL_PolylineCurve3d result;
        const bool combined = Sketch::combinePolylines(curve, stroke, 0.5, result);
        benchmark::DoNotOptimize(combined);
        benchmark::DoNotOptimize(result.getVertexCount());
    }
}
BENCHMARK(BM_CombinePolylinesAsGiven)->Unit(benchmark::kMillisecond);

// For each stroke vertex the curve vertex nearest to the view line through it, and its foot.
void BM_BareNearestVertexScan(benchmark::State& state)
{
    const std::vector<QEL_3dPoint> curve = wave(0, 100, 0, 0);
    const std::vector<QEL_3dPoint> stroke = wave(25, 75, 0.01, 3);
    const QEL_3dVector d(0, 0, -1);
    std::vector<QEL_3dPoint> moved(stroke.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < stroke.size(); ++i) {
            double best = 0.0;
            QEL_3dPoint foot;
            for (std::size_t k = 0; k < curve.size(); ++k) {
                const QEL_3dVector w = curve[k] - stroke[i];
                const double t = w * d;
                const QEL_3dPoint p = stroke[i] + t * d;
                const double sqr = curve[k].DistSqr(p);
                if (k == 0 || sqr < best) {
                    best = sqr;
                    foot = p;
                }
            }
            moved[i] = foot;
        }
        benchmark::DoNotOptimize(moved.data());
    }
}
BENCHMARK(BM_BareNearestVertexScan)->Unit(benchmark::kMillisecond);

} // namespace
