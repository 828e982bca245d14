#include "qel/topology/Curve3dTopology.h"

#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <benchmark/benchmark.h>

namespace {

// n / 2 lines along x and n / 2 along y over one square, cubic each: the ends of every line
// lie on the two outermost lines across it, so the network has 2 n T-junctions and corners.
ListOfQEL_Curve3d_ptr gridLines(size_t n)
{
    const size_t half = n / 2;
    const double side = static_cast<double>(half - 1);
    QEL_ListOfDouble knots;
    for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0})
        knots.Append(k);
    const QEL_KnotVector kv(3, knots);
    ListOfQEL_Curve3d_ptr lines(n);
    for (size_t dir = 0; dir < 2; ++dir) {
        for (size_t i = 0; i < half; ++i) {
            const double at = static_cast<double>(i);
            ListOfQEL_3dPoint pts;
            for (int k = 0; k < 4; ++k) {
                const double s = side * k / 3.0;
                pts.Append(dir == 0 ? QEL_3dPoint(s, at, 0.0) : QEL_3dPoint(at, s, 0.0));
            }
            QEL_Curve3d_ptr c;
            c.Create(new QEL_NurbsCurve3d(kv, &pts, nullptr));
            lines.Append(c);
        }
    }
    return lines;
}

// Building the connectivity and the continuities of a fresh network.
void BM_Curve3dTopologyEvaluate(benchmark::State& state)
{
    const ListOfQEL_Curve3d_ptr lines = gridLines(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        QEL_Curve3dTopology t;
        t.setTolerances(1e-3, 0.01, 0.01, 0.0, 0.0);
        t.setCurves(lines);
        t.evaluateTopology();
        t.evaluateAutoConti();
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_Curve3dTopologyEvaluate)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace
