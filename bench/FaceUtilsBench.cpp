/*
 * Compares classifying a whole parameter grid in one call with asking for each grid point
 * separately. Both benchmarks use the same ten-hole face, the same grid and the same tolerance.
 * The loops are made of counting curves that share one counter, which is reported next to the time
 * as tessellations per iteration.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "qel/topology/FaceUtils.h"
#include "topology/FaceFixtures.h"

namespace {

// Corners run counter-clockwise when x0 < x1 and y0 < y1; the clockwise order keeps the same start
// corner.
ListOfQEL_Curve2d_ptr rectangle(double x0, double y0, double x1, double y1, bool clockwise, long* count)
{
    std::vector<QEL_2dPoint> c = {QEL_2dPoint(x0, y0), QEL_2dPoint(x1, y0), QEL_2dPoint(x1, y1), QEL_2dPoint(x0, y1)};
    // The braced list copies the corners before the assignment overwrites c.
    if (clockwise)
        c = {c[0], c[3], c[2], c[1]};
    return qel_test::countingLoop(c, count);
}

// The unit square with ten holes in two rows of five.
QEL_Face_ptr tenHoles(long* count)
{
    QEL_Face_ptr f = qel_test::face();
    f->setOuterLoop(rectangle(0, 0, 1, 1, false, count), false);
    // Columns are 0.1 wide at a pitch of 0.19, the last from 0.81 to 0.91; the rows cover 0.2 to
    // 0.4 and 0.6 to 0.8.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 2; ++j)
            f->addLoop(rectangle(0.05 + 0.19 * i, 0.2 + 0.4 * j, 0.15 + 0.19 * i, 0.4 + 0.4 * j, true, count));
    return f;
}

// 200 values per direction from -0.05 to 1.05, so the grid also has points outside the unit
// square.
void grid(QEL_ListOfDouble& us, QEL_ListOfDouble& vs)
{
    for (int i = 0; i < 200; ++i) {
        us.Append(-0.05 + 1.1 * i / 199.0);
        vs.Append(-0.05 + 1.1 * i / 199.0);
    }
}

// The grid form: each loop tessellated once for the whole grid.
void BM_FaceIsActiveParameterGrid(benchmark::State& state)
{
    long count = 0;
    const QEL_Face_ptr f = tenHoles(&count);
    if (!f->isValid())
        state.SkipWithError("the face is not valid");
    QEL_ListOfDouble us, vs;
    grid(us, vs);
    QEL_MatrixOfBool active;
    // Drops whatever the construction and the validity check counted.
    count = 0;
    for (auto _ : state) {
        QEL_FaceUtils::isActiveParameter(f, us, vs, active, false, 1e-5);
        benchmark::DoNotOptimize(active[0]);
    }
    state.counters["tessellations"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FaceIsActiveParameterGrid)->Unit(benchmark::kMillisecond);

// The reference: one query per point, each tessellating the loops it needs afresh.
void BM_FaceIsActiveParameterPerPoint(benchmark::State& state)
{
    long count = 0;
    const QEL_Face_ptr f = tenHoles(&count);
    QEL_ListOfDouble us, vs;
    grid(us, vs);
    // Sized beforehand, because the loop writes single entries.
    QEL_MatrixOfBool active(us.size(), vs.size(), false);
    count = 0;
    for (auto _ : state) {
        // 200 x 200 gives 40000 queries per iteration.
        for (std::size_t i = 0; i < us.size(); ++i)
            for (std::size_t j = 0; j < vs.size(); ++j)
                active(i, j) = QEL_FaceUtils::isActiveParameter(f, QEL_2dPoint(us[i], vs[j]), false, 1e-5);
        benchmark::DoNotOptimize(active[0]);
    }
    state.counters["tessellations"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FaceIsActiveParameterPerPoint)->Unit(benchmark::kMillisecond);

} // namespace
