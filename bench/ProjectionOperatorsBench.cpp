/*
 * Times the two projection operators on ready-made bases. Both point benchmarks go through one
 * helper that sets the operator up once and then changes only the input position, so base and
 * direction stay fixed while the loop runs. Their argument selects the kind of projection: 0 sets
 * no direction, 1 projects along negative z. The surface benchmark prepares everything before its
 * loop and repeats the run on an unchanged operator.
 */
#include "qel/operators/SurfaceProjectionOperator.h"
#include "qel/operators/Vertex3dProjectionOperator.h"

#include "IndexedArrayMesh.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

// Point projections, one run each, onto a plane and onto a flat mesh of 224 x 224 cells (100,352
// triangles), closest point and along a direction; and a bicubic of 8 x 8 spans projected onto a
// plane with the direct refit on its own knot vectors.

namespace {

constexpr std::size_t CELLS = 224;

QEL_MeshAdapter_ptr const& bigMesh()
{
    // Built on the first call and shared by later ones; that call is made while the helper's
    // arguments are evaluated, outside the timed loop.
    static const QEL_MeshAdapter_ptr mesh = indexedGrid(CELLS, CELLS, 1.0, 1.0, [](double, double) { return 0.0; });
    return mesh;
}

QEL_Surface3d_ptr plane(double z, double a, double b)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(a, a, z), QEL_3dPoint(b, a, z), QEL_3dPoint(b, b, z),
                                    QEL_3dPoint(a, b, z), QEL_Interval::Unit, QEL_Interval::Unit));
    return s;
}

ListOfQEL_Geometry3d_ptr single(QEL_Geometry3d_ptr const& object)
{
    ListOfQEL_Geometry3d_ptr list;
    list.Append(object);
    return list;
}

void runPointProjections(benchmark::State& state, QEL_Geometry3d_ptr const& base, double scale, bool directional)
{
    QEL_Vertex3dProjectionOperator op;
    op.setProjectionBase(single(base));
    if (directional)
        op.setProjectionDirection(QEL_3dVector(0, 0, -1));
    std::size_t k = 0;
    for (auto _ : state) {
        // Fractional parts of k times a fixed step scatter the points without a random generator,
        // between 0.05 and 0.95 of the scale and so off the border. For k = 1 and scale 1 the
        // point is about (0.606, 0.423).
        const double x = scale * (0.05 + 0.9 * std::fmod(0.618034 * double(k), 1.0));
        const double y = scale * (0.05 + 0.9 * std::fmod(0.414214 * double(k), 1.0));
        op.setInputPosition(QEL_3dPoint(x, y, 1.0));
        benchmark::DoNotOptimize(op.run());
        ++k;
    }
}

void BM_VertexProjectionOntoPlane(benchmark::State& state)
{
    runPointProjections(state, plane(0.0, 0.0, 1.0), 1.0, state.range(0) != 0);
}
BENCHMARK(BM_VertexProjectionOntoPlane)->Arg(0)->Arg(1);

void BM_VertexProjectionOntoMesh(benchmark::State& state)
{
    runPointProjections(state, bigMesh(), double(CELLS), state.range(0) != 0);
}
BENCHMARK(BM_VertexProjectionOntoMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SurfaceProjectionDirectRefit(benchmark::State& state)
{
    const std::size_t n = 3 + 8;
    QEL_KnotVector k(3, n, QEL_Interval::Unit, true);
    MatrixOfQEL_3dPoint net(n, n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            net(i, j) = QEL_3dPoint(double(i) / double(n - 1), double(j) / double(n - 1),
                                    0.1 * std::sin(double(i)) * std::cos(double(j)));
    QEL_Surface3d_ptr input;
    input.Create(new QEL_NurbsSurface3d(k, k, &net, nullptr));
    QEL_SurfaceProjectionOperator op;
    op.setInputSurface(input);
    // The plane reaches 0.5 beyond the unit square of the net on every side and lies below it, so
    // the downward projection lands inside it.
    op.setProjectionBase(single(plane(-1.0, -0.5, 1.5)));
    op.setProjectionDirection(QEL_3dVector(0, 0, -1));
    op.setExtensionPermission(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(op.run());
}
BENCHMARK(BM_SurfaceProjectionDirectRefit)->Unit(benchmark::kMicrosecond);

} // namespace
