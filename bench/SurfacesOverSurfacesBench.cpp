#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/SurfaceOverMesh.h"
#include "qel/surfaces/SurfaceOverSurface3d.h"
#include "surfaces/SurfaceOverMeshStandIns.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>

// Surfaces over surfaces: preparing a 30 x 30 grid by normal projection of a waved bicubic sheet
// onto a plane, and evaluation at depths 0 and 2 beside the original and the base evaluated alone
// (the floor: one evaluation of each). Surfaces over meshes: evaluation beyond the border of a
// grid mesh of 100,352 triangles, with the mesh searches' closed-form stand-ins.
namespace {

QEL_Surface3d_ptr sheet()
{
    const std::size_t n = 7;
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(3, n, QEL_Interval(0, 1), true), false));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const double a = double(i) / (n - 1), b = double(j) / (n - 1);
            s->setControlPoint(i, j, QEL_3dPoint(0.1 + 0.8 * a, 0.1 + 0.8 * b, 0.3 + 0.1 * std::sin(3 * a) * std::cos(2 * b)));
        }
    return QEL_Surface3d_ptr(s);
}

QEL_Surface3d_ptr plane()
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                    QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return s;
}

struct Setup {
    QEL_Surface3d_ptr original = sheet(), base = plane();
    QEL_SurfaceOverSurface3d_ptr over;
    Setup() { over.Create(new QEL_SurfaceOverSurface3d(original, base, false, QEL_3dVector::Unset, 1.0, false)); }
};

Setup const& setup()
{
    static const Setup s;
    return s;
}

void BM_SurfaceOverSurfacePrepare30x30(benchmark::State& state)
{
    Setup const& s = setup();
    for (auto _ : state) {
        QEL_SurfaceOverSurface3d over(s.original, s.base, false, QEL_3dVector::Unset, 1.0, false);
        benchmark::DoNotOptimize(over.isValid());
    }
}
BENCHMARK(BM_SurfaceOverSurfacePrepare30x30)->Unit(benchmark::kMillisecond);

template <class Evaluate>
void evaluationLoop(benchmark::State& state, Evaluate const& evaluate)
{
    double out[3 * 10];
    std::size_t k = 0;
    for (auto _ : state) {
        const double u = 0.05 + 0.9 * double(k % 97) / 96, v = 0.05 + 0.9 * double(k % 89) / 88;
        benchmark::DoNotOptimize(evaluate(u, v, out));
        ++k;
    }
}

void BM_SurfaceOverSurfaceEvaluate(benchmark::State& state)
{
    Setup const& s = setup();
    const std::size_t depth = static_cast<std::size_t>(state.range(0));
    evaluationLoop(state, [&](double u, double v, double* out) {
        return s.over->evaluate3d(u, v, out, depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    });
}
BENCHMARK(BM_SurfaceOverSurfaceEvaluate)->Arg(0)->Arg(2);

// The original at the depth and the base one deeper, as normal projection needs them.
void BM_SurfaceOverSurfaceEvaluateFloor(benchmark::State& state)
{
    Setup const& s = setup();
    const std::size_t depth = static_cast<std::size_t>(state.range(0));
    double base[3 * 10];
    evaluationLoop(state, [&](double u, double v, double* out) {
        return s.original->evaluate3d(u, v, out, depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW) &&
               s.base->evaluate3d(out[0], out[1], base, depth + 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    });
}
BENCHMARK(BM_SurfaceOverSurfaceEvaluateFloor)->Arg(0)->Arg(2);

// A sheet reaching 0.05 beyond the x = 1 border of a 224 x 224 cell mesh of the unit square,
// evaluated along that border off the mesh.
void BM_SurfaceOverMeshEvaluateBeyondBorder(benchmark::State& state)
{
    const surface_over_test::MeshInstalled standIns;
    QEL_MeshAdapter_ptr mesh;
    mesh.Create(new surface_over_test::GridMesh(224, 224, 1.0 / 224));
    QEL_Surface3d_ptr original;
    original.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0.5, 0.2, 0.3), QEL_3dPoint(1.05, 0.2, 0.3),
                                           QEL_3dPoint(1.05, 0.8, 0.4), QEL_3dPoint(0.5, 0.8, 0.4),
                                           QEL_Interval(0, 1), QEL_Interval(0, 1)));
    QEL_SurfaceOverMesh over(original, mesh, true, QEL_3dVector::Unset, 1.0, false, false);
    if (!over.isValid()) {
        state.SkipWithError("the surface over the mesh did not prepare");
        return;
    }
    double out[3 * 6];
    std::size_t k = 0;
    for (auto _ : state) {
        const double u = 0.96 + 0.04 * double(k % 13) / 12, v = double(k % 101) / 100;
        benchmark::DoNotOptimize(over.evaluate3d(u, v, out, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
        ++k;
    }
}
BENCHMARK(BM_SurfaceOverMeshEvaluateBeyondBorder);

} // namespace
