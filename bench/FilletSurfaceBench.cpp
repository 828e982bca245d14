#include "qel/operators/FilletSurfaceCreator.h"

#include "qel/fitting/ApproxUtils.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>

// The fillet around the foot of a cylinder of radius 2 standing on a plane, with a ball of
// radius 0.5: a first run (stations and surface) against a second one after a change of the
// cross-section type (the cached stations refitted only); and a run matched to both sets at a
// deviation of 1e-5 with up to 100 spine spans, per refinement pass, against one column fit of a
// net of the same size.

namespace {

QEL_Surface3d_ptr floorPlane()
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-5, -5, 0), QEL_3dPoint(5, -5, 0), QEL_3dPoint(5, 5, 0),
                                    QEL_3dPoint(-5, 5, 0), QEL_Interval::Unit, QEL_Interval::Unit));
    return s;
}

// The rational quadratic cylinder x^2 + y^2 = 4, 0 <= z <= 3, in four quarters.
QEL_Surface3d_ptr cylinder()
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mults;
    for (double k : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        values.Append(k);
        mults.Append(2);
    }
    auto* nurbs = new QEL_NurbsSurface3d(QEL_KnotVector(2, values, mults), QEL_KnotVector(1, QEL_Interval::Unit), true);
    const double c[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    for (std::size_t i = 0; i < 9; ++i)
        for (std::size_t j = 0; j < 2; ++j) {
            nurbs->setControlPoint(i, j, QEL_3dPoint(2.0 * c[i][0], 2.0 * c[i][1], 3.0 * double(j)));
            nurbs->setControlWeight(i, j, i % 2 == 1 ? std::sqrt(0.5) : 1.0);
        }
    QEL_Surface3d_ptr s;
    s.Create(nurbs);
    return s;
}

void prepare(QEL_FilletSurfaceCreator& creator)
{
    ListOfQEL_Geometry3d_ptr floor, side;
    floor.Append(floorPlane());
    side.Append(cylinder());
    creator.setInputSet(0, floor);
    creator.setInputSet(1, side);
    creator.setBallRadius(0.5);
}

void BM_FilletFirstRun(benchmark::State& state)
{
    QEL_FilletSurfaceCreator creator;
    prepare(creator);
    bool odd = false;
    for (auto _ : state) {
        creator.setBallRadius(odd ? 0.5 : 0.5 + 1e-12);
        odd = !odd;
        benchmark::DoNotOptimize(creator.run());
    }
}
BENCHMARK(BM_FilletFirstRun)->Unit(benchmark::kMillisecond);

void BM_FilletRunAfterTypeChange(benchmark::State& state)
{
    QEL_FilletSurfaceCreator creator;
    prepare(creator);
    creator.run();
    bool odd = false;
    for (auto _ : state) {
        creator.setFilletType(odd ? QEL_FilletSurfaceCreator::Sampled : QEL_FilletSurfaceCreator::TangentCubic);
        odd = !odd;
        benchmark::DoNotOptimize(creator.run());
    }
}
BENCHMARK(BM_FilletRunAfterTypeChange)->Unit(benchmark::kMillisecond);

// The spine spans of a fillet.
std::size_t spansOf(QEL_FilletSurfaceCreator& creator)
{
    const ListOfQEL_Surface3d_ptr result = creator.getResult();
    return result.size() == 1 ? QEL_NurbsSurface3d_ptr(result[0])->getKnotVector(QEL_PARAM_U).getSpanCount() : 0;
}

void BM_FilletMatchedRun(benchmark::State& state)
{
    QEL_FilletSurfaceCreator creator;
    prepare(creator);
    creator.run();
    const std::size_t first = spansOf(creator);
    creator.setMatching(0, true);
    creator.setMatching(1, true);
    creator.setDeviationTolerance(1e-5);
    creator.setMaxNSegments(100);
    for (auto _ : state)
        benchmark::DoNotOptimize(creator.run());
    // Each pass inserts at most one knot per set.
    state.counters["knots"] = double(spansOf(creator) - first);
    state.counters["spans"] = double(spansOf(creator));
}
BENCHMARK(BM_FilletMatchedRun)->Unit(benchmark::kMillisecond);

// One column fit along the spine of a net the size of the matched run's final one.
void BM_FilletNetFit(benchmark::State& state)
{
    QEL_FilletSurfaceCreator creator;
    prepare(creator);
    creator.setMatching(0, true);
    creator.setMatching(1, true);
    creator.setDeviationTolerance(1e-5);
    creator.run();
    const QEL_NurbsSurface3d_ptr s(creator.getResult()[0]);
    const QEL_KnotVector knots = s->getKnotVector(QEL_PARAM_U);
    QEL_ListOfDouble params;
    QEL_ApproxUtils::getDiscretePar(knots, params, 1, 0);
    const std::size_t columns = s->getControlPointCount(QEL_PARAM_V);
    MatrixOfQEL_3dPoint net(params.size(), columns), control;
    for (std::size_t i = 0; i < params.size(); ++i)
        for (std::size_t j = 0; j < columns; ++j)
            net(i, j) = s->getPointAt(params[i], double(j) / double(columns - 1));
    const QEL_ApproxUtils::Weight weight(0.1);
    for (auto _ : state)
        benchmark::DoNotOptimize(QEL_ApproxUtils::evalDeBoorNet(
            QEL_PARAM_U, net, params, QEL_ListOfSizeType(), MatrixOfQEL_3dVector(), QEL_ListOfDouble(),
            MatrixOfQEL_3dVector(), QEL_ListOfDouble(), knots, 1, nullptr, control, weight));
    state.counters["rows"] = double(params.size());
}
BENCHMARK(BM_FilletNetFit)->Unit(benchmark::kMillisecond);

} // namespace
