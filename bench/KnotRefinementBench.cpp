#include "qel/math/3dPoint.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

// Knot refinement at the sizes modelling code meets most: a hundred new distinct knots in random
// order into a 20-point space cubic (one list and one at a time), the same hundred into one
// direction of a 10x10 bicubic, and the Bezier patches of that bicubic. Items are knots, so the
// reported rate is per knot.

namespace {

QEL_NurbsCurve3d cubic20(bool rational)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> x(-1.0, 1.0);
    std::uniform_real_distribution<double> w(0.5, 2.0);
    QEL_NurbsCurve3d curve(QEL_KnotVector(3, 20, QEL_Interval(0.0, 1.0), true), rational);
    for (size_t i = 0; i < 20; ++i) {
        curve.setControlPoint(i, QEL_3dPoint(x(rng), x(rng), x(rng)));
        if (rational)
            curve.setControlWeight(i, w(rng));
    }
    return curve;
}

QEL_NurbsSurface3d bicubic10(bool rational)
{
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> x(-1.0, 1.0);
    std::uniform_real_distribution<double> w(0.5, 2.0);
    const QEL_KnotVector kv(3, 10, QEL_Interval(0.0, 1.0), true);
    QEL_NurbsSurface3d s(kv, kv, rational);
    for (size_t i = 0; i < 10; ++i)
        for (size_t j = 0; j < 10; ++j) {
            s.setControlPoint(i, j, QEL_3dPoint(static_cast<double>(i), static_cast<double>(j), x(rng)));
            if (rational)
                s.setControlWeight(i, j, w(rng));
        }
    return s;
}

// A hundred distinct values in random order, none on a knot of the uniform knot vectors above.
std::vector<double> newKnots()
{
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> u(0.0005, 0.9995);
    std::vector<double> v;
    while (v.size() < 100) {
        const double t = u(rng);
        if (std::find(v.begin(), v.end(), t) == v.end())
            v.push_back(t);
    }
    return v;
}

void BM_KnotRefinementCurveList(benchmark::State& state)
{
    const QEL_NurbsCurve3d base = cubic20(state.range(0) != 0);
    const std::vector<double> values = newKnots();
    for (auto _ : state) {
        QEL_NurbsCurve3d curve(base);
        QEL_ListOfDouble list;
        list.Vector() = values;
        benchmark::DoNotOptimize(curve.insertKnots(list, 0.0, false));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_KnotRefinementCurveList)->Arg(0)->Arg(1);

void BM_KnotRefinementCurveOneByOne(benchmark::State& state)
{
    const QEL_NurbsCurve3d base = cubic20(state.range(0) != 0);
    const std::vector<double> values = newKnots();
    for (auto _ : state) {
        QEL_NurbsCurve3d curve(base);
        for (double v : values) {
            double t = v;
            benchmark::DoNotOptimize(curve.insertKnot(t, 1, 0.0, false));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_KnotRefinementCurveOneByOne)->Arg(0)->Arg(1);

// The copy of the curve alone, to be taken off the two cases above when reading them per knot.
void BM_KnotRefinementCurveCopy(benchmark::State& state)
{
    const QEL_NurbsCurve3d base = cubic20(false);
    for (auto _ : state) {
        QEL_NurbsCurve3d curve(base);
        benchmark::DoNotOptimize(curve.getControlPointCount());
    }
}
BENCHMARK(BM_KnotRefinementCurveCopy);

void BM_KnotRefinementSurfaceList(benchmark::State& state)
{
    const QEL_NurbsSurface3d base = bicubic10(state.range(0) != 0);
    const std::vector<double> values = newKnots();
    for (auto _ : state) {
        QEL_NurbsSurface3d surface(base);
        QEL_ListOfDouble list;
        list.Vector() = values;
        benchmark::DoNotOptimize(surface.insertKnots(QEL_PARAM_U, list, 0.0, false));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_KnotRefinementSurfaceList)->Arg(0)->Arg(1);

void BM_KnotRefinementSurfaceCopy(benchmark::State& state)
{
    const QEL_NurbsSurface3d base = bicubic10(false);
    for (auto _ : state) {
        QEL_NurbsSurface3d surface(base);
        benchmark::DoNotOptimize(surface.getControlPointCount(QEL_PARAM_U));
    }
}
BENCHMARK(BM_KnotRefinementSurfaceCopy);

void BM_KnotRefinementBezierPatches(benchmark::State& state)
{
    const QEL_NurbsSurface3d s = bicubic10(state.range(0) != 0);
    for (auto _ : state) {
        MatrixOfQEL_NurbsSurface3d_ptr patches;
        benchmark::DoNotOptimize(s.getBezierPatches(patches));
    }
}
BENCHMARK(BM_KnotRefinementBezierPatches)->Arg(0)->Arg(1);

void BM_KnotRefinementPiecewiseBezierCurve(benchmark::State& state)
{
    const QEL_NurbsCurve3d base = cubic20(false);
    for (auto _ : state) {
        QEL_NurbsCurve3d curve(base);
        benchmark::DoNotOptimize(curve.convertToPiecewiseBezierCurve());
    }
}
BENCHMARK(BM_KnotRefinementPiecewiseBezierCurve);

} // namespace
