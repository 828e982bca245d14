#include <benchmark/benchmark.h>

#include "qel/curves/Ellipse3d.h"
#include "qel/geometry/SurfaceTesselationParameter.h"
#include "qel/math/Line.h"
#include "qel/mesh/MeshIndexedForm.h"
#include "qel/mesh/SurfaceTesselationUtils.h"
#include "qel/surfaces/RevolutionSurface.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMajor = 3.0, kMinor = 1.0, kChord = 1e-4;

// The torus of radii 3 and 1 about the z axis as a surface of revolution of a circle.
QEL_RevolutionSurface benchTorus()
{
    QEL_Curve3d_ptr circle;
    circle.Create(new QEL_Ellipse3d(QEL_3dPoint(kMajor + kMinor, 0, 0),
                                    QEL_Line3d(QEL_3dPoint(kMajor, 0, 0), QEL_3dVector(0, 1, 0)), 0.0, 2.0 * kPi));
    return QEL_RevolutionSurface(circle, QEL_Line3d(), 0.0, 2.0 * kPi);
}

// Tessellates the torus with the settings and reports the mesh.
void runTorus(benchmark::State& state, const QEL_SurfaceTesselationParameter& p)
{
    const QEL_RevolutionSurface torus = benchTorus();
    QEL_Mesh mesh;
    for (auto _ : state)
        benchmark::DoNotOptimize(QEL_SurfaceTesselationUtils::tesselate(torus, p, mesh));
    const double faces = static_cast<double>(mesh.getFaceCount(false));
    state.counters["faces"] = faces;
    // Triangles come only from cutting faces with extra edge vertices: the share of the mesh
    // that the n-gon step made.
    state.counters["ngon_share"] = faces > 0 ? static_cast<double>(mesh.getTriangleCount()) / faces : 0.0;
}

// Adaptive: from an 8 x 8 grid down to the chord bound.
void BM_TesselateTorusAdaptive(benchmark::State& state)
{
    QEL_SurfaceTesselationParameter p;
    p.initialEdgesCountU = 8;
    p.initialEdgesCountV = 8;
    p.refinement = true;
    p.minEdgeLength = 1e-5;
    p.maxEdgeLength = 0.0;
    p.maxAngle = 0.0;
    p.maxDistance = kChord;
    runTorus(state, p);
}
BENCHMARK(BM_TesselateTorusAdaptive)->Unit(benchmark::kMillisecond);

// The yardstick: the uniform grid whose cells meet the same chord bound, half of it spent in
// each direction (sagitta of a step h on a circle of radius rho: rho h^2 / 8).
void BM_TesselateTorusUniform(benchmark::State& state)
{
    auto steps = [](double rho) { return static_cast<int>(std::ceil(2.0 * kPi / std::sqrt(8.0 * (kChord / 2.0) / rho))); };
    QEL_SurfaceTesselationParameter p;
    p.initialEdgesCountU = steps(kMajor + kMinor);
    p.initialEdgesCountV = steps(kMinor);
    runTorus(state, p);
}
BENCHMARK(BM_TesselateTorusUniform)->Unit(benchmark::kMillisecond);

void BM_MeshIndexedForm(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0)) + 1;
    MatrixOfQEL_3dPoint points(n, n);
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c)
            points(r, c) = QEL_3dPoint(double(c), double(r), std::sin(0.01 * double(r + c)));
    QEL_Mesh mesh(points);
    QEL_MeshIndexedForm form;
    for (auto _ : state) {
        mesh.getIndexedForm(form);
        benchmark::DoNotOptimize(form.edges);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * form.faceCount);
}
BENCHMARK(BM_MeshIndexedForm)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
