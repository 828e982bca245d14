#include <benchmark/benchmark.h>

#include <cmath>

#include "topology/LoopFixtures.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

QEL_2dPoint onCircle(double a) { return QEL_2dPoint(0.5 + 0.4 * std::cos(a), 0.5 + 0.4 * std::sin(a)); }

// A counter-clockwise circle cut into n arcs, each a polyline of 9 vertices or a cubic NURBS
// curve through the arc's ends.
ListOfQEL_Curve2d_ptr circleArcs(std::size_t n, bool cubic)
{
    ListOfQEL_Curve2d_ptr curves;
    const double step = 2.0 * kPi / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = step * static_cast<double>(i);
        const double b = i + 1 == n ? 0.0 : a + step;
        if (cubic) {
            curves.Append(qel_test::nurbs(3, {onCircle(a), onCircle(a + step / 3.0), onCircle(a + 2.0 * step / 3.0),
                                              onCircle(b)}));
            continue;
        }
        ListOfQEL_2dPoint points;
        for (int k = 0; k < 8; ++k)
            points.Append(onCircle(a + step * k / 8.0));
        points.Append(onCircle(b));
        QEL_Curve2d_ptr c;
        c.Create(new QEL_PolylineCurve2d(points));
        curves.Append(c);
    }
    return curves;
}

// Every state bit of the loop and of its 200 trims evaluated again.
void BM_FaceLoopFullCheck(benchmark::State& state)
{
    const bool cubic = state.range(0) == 1;
    qel_test::TestLoop* loop =
        new qel_test::TestLoop(QEL_FaceLoop::OUTER, 1e-6, qel_test::plane(), circleArcs(200, cubic));
    QEL_FaceLoop_ptr keep;
    keep.Create(loop);
    if (loop->getState() != 0)
        state.SkipWithError("the loop is not valid");
    for (auto _ : state) {
        loop->checkState(0x7f, 0x1f);
        benchmark::DoNotOptimize(loop->getState());
    }
    state.SetLabel(cubic ? "cubic arcs" : "polyline arcs");
}
BENCHMARK(BM_FaceLoopFullCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A 400-vertex meander without crossings: the half-turn pieces with box tests against every
// segment pair. The piece intersections are the brute-force stand-in until the planar
// intersections exist.
ListOfQEL_2dPoint meander()
{
    ListOfQEL_2dPoint points;
    for (int row = 0; row < 20; ++row) {
        for (int k = 0; k < 20; ++k) {
            const double x = (row % 2 == 0 ? k : 19 - k) / 19.0;
            points.Append(QEL_2dPoint(x, row / 19.0 + 0.01 * std::sin(3.0 * k)));
        }
    }
    return points;
}

void BM_MeanderHalfTurnPieces(benchmark::State& state)
{
    QEL_Curve2d_ptr curve;
    curve.Create(new QEL_PolylineCurve2d(meander()));
    const qel_test::BruteForceServices brute;
    for (auto _ : state)
        benchmark::DoNotOptimize(qel_detail::intersectsItself(curve, brute));
}
BENCHMARK(BM_MeanderHalfTurnPieces)->Unit(benchmark::kMicrosecond);

void BM_MeanderAllSegmentPairs(benchmark::State& state)
{
    const ListOfQEL_2dPoint p = meander();
    for (auto _ : state) {
        bool found = false;
        for (std::size_t i = 0; i + 1 < p.size() && !found; ++i) {
            for (std::size_t j = i + 2; j + 1 < p.size() && !found; ++j) {
                QEL_2dPoint hit;
                double s, t;
                found = qel_test::crossSegments(p[i], p[i + 1], p[j], p[j + 1], hit, s, t);
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_MeanderAllSegmentPairs)->Unit(benchmark::kMicrosecond);

} // namespace
