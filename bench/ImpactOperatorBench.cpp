/*
 * Times an impact operator as it binds 200 patches to reference geometry and as it projects a mesh
 * already bound, next to plain loops that do the bare closest-point and evaluation work. The same
 * builders supply both sides of a comparison, and their setup stays outside the timed loops. The
 * two mesh benchmarks share one scene, bound on first use; the plain evaluation loop reads the
 * parameters that this binding left in the operator.
 */
#include "IndexedArrayMesh.h"
#include "operators/ImpactOperatorAccess.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/ImpactOperator.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Projecting a mesh of 100,000 vertices bound to a bicubic: against a loop that only evaluates
// the surface with its first derivatives at each bound parameter, it shows what the frames, the
// coordinates and the writing add; nothing is allocated per point.
//
// Binding 200 surfaces of 20 x 20 samples to a bicubic and a cubic: the figure to watch is its
// factor over the plain loop below, which takes every sample's global closest point on both
// references with no shared sampling and no box test. Rebinding one object after setMinDegree
// should cost about 1/200 of the whole binding.

namespace {

constexpr size_t kSurfaces = 200;
constexpr size_t kControls = 20;

// A square height-field patch with its first corner at (x0, y0). The height is a function of the
// absolute x and y, so shifted patches follow one common wave. The spacing divides by n - 1, so at
// least two control points per direction are needed: with size 10 and n = 8, i = 7 lands on x0 +
// 10.
QEL_NurbsSurface3d_ptr surface(size_t degree, size_t count, double x0, double y0, double size, double z0, double amp)
{
    const QEL_KnotVector knots(degree, count, QEL_Interval::Unit, true);
    const size_t n = knots.getControlPointCount();
    MatrixOfQEL_3dPoint net(n, n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const double x = x0 + size * static_cast<double>(i) / static_cast<double>(n - 1);
            const double y = y0 + size * static_cast<double>(j) / static_cast<double>(n - 1);
            net(i, j) = QEL_3dPoint(x, y, z0 + amp * std::sin(x / 3.0) * std::cos(y / 4.0));
        }
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(knots, knots, &net, nullptr));
    return s;
}

// The order is relied on elsewhere: element 0 must be the surface and element 1 the curve, because
// callers convert them by index.
ListOfQEL_Geometry3d_ptr references()
{
    ListOfQEL_Geometry3d_ptr refs;
    refs.Append(QEL_Geometry3d_ptr(surface(3, 8, 0.0, 0.0, 10.0, 0.0, 0.5)));
    ListOfQEL_3dPoint points;
    for (int k = 0; k < 8; ++k)
        points.Append(QEL_3dPoint(10.0 * k / 7.0, 5.0 + 0.5 * std::sin(k), 2.0));
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    c->createClampedUniformCurve(3, points, QEL_Interval::Unit);
    refs.Append(QEL_Geometry3d_ptr(c));
    return refs;
}

// 200 patches over the references; the first one quadratic, so that a minimum degree of 2
// concerns it alone.
ListOfQEL_Geometry3d_ptr targets()
{
    ListOfQEL_Geometry3d_ptr list;
    for (size_t k = 0; k < kSurfaces; ++k) {
        // Lays the patches out in 10 rows of 20 at a pitch of 0.5; a size of 0.45 leaves a gap of
        // 0.05 between neighbours. For k = 37 the column is 17 and the row 1, so the patch starts
        // at (8.5, 0.5) with base height 0.4 + 0.1 * 2 = 0.6.
        const double x0 = 0.5 * static_cast<double>(k % 20);
        const double y0 = 0.5 * static_cast<double>(k / 20);
        list.Append(QEL_Geometry3d_ptr(surface(k == 0 ? 2 : 3, kControls + (k == 0 ? 1 : 0), x0, y0, 0.45,
                                               0.4 + 0.1 * static_cast<double>(k % 7), 0.3)));
    }
    return list;
}

void BM_ImpactBindSurfaces(benchmark::State& state)
{
    const ListOfQEL_Geometry3d_ptr refs = references();
    const ListOfQEL_Geometry3d_ptr objects = targets();
    QEL_ImpactOperator op;
    // Set before the loop, while there are no references yet, so the timed call is the one that
    // has both sides to bind.
    op.setGeometryObjects(objects);
    for (auto _ : state) {
        op.setReferenceObjects(refs);
        benchmark::ClobberMemory();
    }
    state.counters["points"] = static_cast<double>(kSurfaces * kControls * kControls);
}

void BM_PlainClosestPointsOnBoth(benchmark::State& state)
{
    const ListOfQEL_Geometry3d_ptr refs = references();
    const ListOfQEL_Geometry3d_ptr objects = targets();
    const QEL_Surface3d_ptr plane(refs[0]);
    const QEL_Curve3d_ptr curve(refs[1]);
    std::vector<MatrixOfQEL_3dPoint> nets(kSurfaces);
    // The nets are sampled before timing starts, so the loop below measures closest-point queries
    // and not surface evaluation.
    for (size_t k = 0; k < kSurfaces; ++k) {
        QEL_ListOfDouble u;
        QEL_ListOfDouble v;
        QEL_ConstructionUtils::getDiscretePar(QEL_Interval::Unit, u, kControls, 0, 0);
        QEL_ConstructionUtils::getDiscretePar(QEL_Interval::Unit, v, kControls, 0, 0);
        QEL_ConstructionUtils::evalNet(QEL_Surface3d_ptr(objects[k]), u, v, nets[k]);
    }
    for (auto _ : state) {
        double sum = 0;
        for (const MatrixOfQEL_3dPoint& net : nets)
            for (size_t j = 0; j < net.size(); ++j) {
                QEL_3dPoint foot;
                QEL_2dPoint uv;
                double d0 = 0;
                double d1 = 0;
                double t = 0;
                QEL_CurveSide sides[2];
                QEL_DistUtils::closestPoint(net[j], plane, foot, &uv, &d0, sides);
                QEL_DistUtils::closestPoint(net[j], curve, foot, &t, &d1, sides);
                // Both queries overwrite foot; the smaller distance is what counts, and summing it
                // keeps the results in use so the work can't be optimized away.
                sum += d0 < d1 ? d0 : d1;
            }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_ImpactRebindOneByMinDegree(benchmark::State& state)
{
    const ListOfQEL_Geometry3d_ptr refs = references();
    QEL_ImpactOperator op;
    op.setGeometryObjects(targets());
    op.setReferenceObjects(refs);
    for (auto _ : state) {
        // The second call restores the starting state, so that the next iteration changes the
        // degree again. The reported time covers both changes.
        op.setMinDegree(2);
        op.setMinDegree(0);
        benchmark::ClobberMemory();
    }
}


// 250 x 400 vertices over the bicubic of the references, bound once.
struct BoundMesh {
    QEL_Surface3d_ptr reference = QEL_Surface3d_ptr(references()[0]);
    // 250 x 400 = 100,000 vertices. The steps 10/249 and 10/399 put the last row and column on the
    // edge of the 10 x 10 reference, and heights of 0.8 to 1.2 keep the mesh above it.
    QEL_MeshAdapter_ptr mesh = indexedGrid(249, 399, 10.0 / 249, 10.0 / 399,
                                           [](double x, double y) { return 1.0 + 0.2 * std::sin(x + y); });
    QEL_ImpactOperator op;

    BoundMesh()
    {
        ListOfQEL_Geometry3d_ptr refs;
        refs.Append(QEL_Geometry3d_ptr(reference));
        ListOfQEL_Geometry3d_ptr objects;
        objects.Append(QEL_Geometry3d_ptr(mesh));
        op.setReferenceObjects(refs);
        op.setGeometryObjects(objects);
    }
};

BoundMesh& boundMesh()
{
    // Built once by whichever mesh benchmark runs first, and before its timed loop, so neither the
    // grid nor the binding enters a measurement.
    static BoundMesh scene;
    return scene;
}

void BM_ImpactProjectMesh(benchmark::State& state)
{
    BoundMesh& scene = boundMesh();
    for (auto _ : state) {
        scene.op.project();
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = static_cast<double>(scene.mesh->getVertexCount());
}

void BM_EvaluateAtBoundParameters(benchmark::State& state)
{
    BoundMesh& scene = boundMesh();
    // References into the operator's own lists for object 0, the mesh; the scene must not be bound
    // again while they are in use. Both lists are read with one index. The values are fractions of
    // the domain and are mapped to surface parameters before evaluation.
    const QEL_ListOfDouble& a = qel_detail::ImpactOperatorAccess::paramU(scene.op, 0);
    const QEL_ListOfDouble& b = qel_detail::ImpactOperatorAccess::paramV(scene.op, 0);
    const QEL_Interval du = scene.reference->getDomain(QEL_PARAM_U);
    const QEL_Interval dv = scene.reference->getDomain(QEL_PARAM_V);
    for (auto _ : state) {
        double sum = 0;
        for (size_t k = 0; k < a.size(); ++k) {
            const QEL_Surface3dPoint p =
                scene.reference->getSurfacePointAt(du.getValueAtBarycentricCoordinate(a[k]),
                                                   dv.getValueAtBarycentricCoordinate(b[k]), 1, QEL_LIMIT_FROM_BELOW,
                                                   QEL_LIMIT_FROM_BELOW);
            sum += p.Position().z + p.Derivative(1, 0).x + p.Derivative(0, 1).y;
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(BM_ImpactBindSurfaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainClosestPointsOnBoth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImpactRebindOneByMinDegree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImpactProjectMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateAtBoundParameters)->Unit(benchmark::kMillisecond);
