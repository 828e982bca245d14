// Surface intersection curves and offset surface curves: tracing an inclined plane against the
// unit cylinder and two bicubic patches (time per node in the counters), 10^5 evaluations between
// nodes at depths 0 and 2 against 10^5 at the nodes, and the section measure of an offset along a
// ruling of a cylinder of radius 1,000 at offsets 2, 50 and 1,000 against a brute-force walk along
// the section in small chords. Until the intersection utilities land, Newton searches stand in for
// them.
#include "qel/foundation/PointNets.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/OffsetSurfaceCurve.h"
#include "qel/surfacecurves/SurfaceIntersectionCurve.h"

#include "surfacecurves/IntersectionStandIns.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>

namespace {

// The Newton stand-ins while the searches have not landed.
struct StandIns {
    bool installed = false;
    StandIns()
    {
        installed = !intersection_test::searchesInPlace();
        if (installed)
            intersection_test::install();
    }
    ~StandIns()
    {
        if (installed)
            intersection_test::uninstall();
    }
};

QEL_Surface3d_ptr cylinder(double radius)
{
    QEL_ListOfSizeType m;
    QEL_ListOfDouble knots;
    for (double k : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        knots.Append(k);
        m.Append(2);
    }
    const QEL_KnotVector ku(2, knots, m), kv(1, QEL_Interval(-2, 2));
    const double x[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1}, y[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
    MatrixOfQEL_3dPoint net(9, 2);
    QEL_MatrixOfDouble weights(9, 2);
    for (std::size_t i = 0; i < 9; ++i)
        for (std::size_t j = 0; j < 2; ++j) {
            net(i, j) = QEL_3dPoint(radius * x[i], radius * y[i], j == 0 ? -2.0 : 2.0);
            weights(i, j) = i % 2 ? std::sqrt(0.5) : 1.0;
        }
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(ku, kv, &net, &weights));
    return s;
}

// The plane z = 0.5 x + 0.2 over [-2, 2]^2.
QEL_Surface3d_ptr inclinedPlane()
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-2, -2, -0.8), QEL_3dPoint(2, -2, 1.2), QEL_3dPoint(2, 2, 1.2),
                                    QEL_3dPoint(-2, 2, -0.8), QEL_Interval(-2, 2), QEL_Interval(-2, 2)));
    return s;
}

// A bicubic 10 x 10 patch over [0, 1]^2, waving in z by amplitude a about height h, tilted in x.
QEL_Surface3d_ptr bicubic(double a, double h, double tilt)
{
    const QEL_KnotVector knots(3, 10, QEL_Interval(0, 1), true);
    MatrixOfQEL_3dPoint net(10, 10);
    for (std::size_t i = 0; i < 10; ++i)
        for (std::size_t j = 0; j < 10; ++j) {
            const double x = i / 9.0, y = j / 9.0;
            net(i, j) = QEL_3dPoint(x, y, h + tilt * (x - 0.5) + a * std::sin(3 * x) * std::cos(2 * y));
        }
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(knots, knots, &net, nullptr));
    return s;
}

void traceBench(benchmark::State& state, QEL_Surface3d_ptr const& a, QEL_Surface3d_ptr const& b, QEL_2dPoint start)
{
    const StandIns standIns;
    const QEL_2dPoint points[2] = {start, QEL_2dPoint::Unset};
    std::size_t nodes = 0;
    for (auto _ : state) {
        QEL_SurfaceIntersectionCurve c(a, b, points, nullptr, 0);
        nodes += c.getNodeParameters().size();
        benchmark::DoNotOptimize(c.getDomain());
    }
    state.counters["nodes"] = benchmark::Counter(static_cast<double>(nodes) / state.iterations());
    state.counters["per_node"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TracePlaneCylinder(benchmark::State& state)
{
    traceBench(state, inclinedPlane(), cylinder(1.0), QEL_2dPoint(0.0, -1.0));
}
BENCHMARK(BM_TracePlaneCylinder)->Unit(benchmark::kMicrosecond);

void BM_TraceBicubicPatches(benchmark::State& state)
{
    // A wave and a tilted, gentler wave: one curve across the patches.
    const QEL_Surface3d_ptr a = bicubic(0.2, 0.5, 0.0), b = bicubic(0.05, 0.6, 0.8);
    traceBench(state, a, b, QEL_2dPoint(0.5, 0.5));
}
BENCHMARK(BM_TraceBicubicPatches)->Unit(benchmark::kMicrosecond);

// 10^5 evaluations of the ellipse at the given depth, between nodes or at them.
void evaluationBench(benchmark::State& state, bool atNodes)
{
    const StandIns standIns;
    const std::size_t depth = static_cast<std::size_t>(state.range(0));
    const QEL_2dPoint points[2] = {QEL_2dPoint(0.0, -1.0), QEL_2dPoint::Unset};
    const QEL_SurfaceIntersectionCurve c(inclinedPlane(), cylinder(1.0), points, nullptr, 0);
    QEL_ListOfDouble const& t = c.getNodeParameters();
    if (t.size() < 2) {
        state.SkipWithError("no curve");
        return;
    }
    double out[9];
    for (auto _ : state) {
        for (int k = 0; k < 100000; ++k) {
            const std::size_t i = static_cast<std::size_t>(k) % (t.size() - 1);
            const double x = atNodes ? t[i] : 0.5 * (t[i] + t[i + 1]);
            benchmark::DoNotOptimize(c.evaluate3d(x, out, depth, QEL_LIMIT_FROM_BELOW));
        }
    }
}

void BM_EvaluateBetweenNodes(benchmark::State& state) { evaluationBench(state, false); }
BENCHMARK(BM_EvaluateBetweenNodes)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_EvaluateAtNodes(benchmark::State& state) { evaluationBench(state, true); }
BENCHMARK(BM_EvaluateAtNodes)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// The offset along the ruling u = 0.5 (the angle pi) of the cylinder of radius 1,000.
struct Ruling {
    QEL_Surface3d_ptr surface = cylinder(1000.0);
    QEL_SurfaceCurve_ptr base;
    Ruling()
    {
        QEL_Curve2d_ptr line;
        line.Create(new QEL_NurbsCurve2d(QEL_2dPoint(0.5, -1), QEL_2dPoint(0.5, 1), QEL_Interval(0, 1)));
        QEL_SurfaceCurve_ptr c;
        c.Create(new QEL_CurveOnSurface3d(line, surface, QEL_2dVector::Unset, false));
        base = c;
    }
};

void BM_SectionMeasure(benchmark::State& state)
{
    const StandIns standIns;
    const Ruling ruling;
    const QEL_OffsetSurfaceCurve c(ruling.base, static_cast<double>(state.range(0)), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.getSurfaceParameterAt(0.5));
}
BENCHMARK(BM_SectionMeasure)->Arg(2)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same distance walked along the section (the circle z = 0) in 10^4 chords.
void BM_SectionWalk(benchmark::State& state)
{
    const Ruling ruling;
    const double r = static_cast<double>(state.range(0));
    // About the parameter of r / 10^4 along the circle of radius 1,000.
    const double du = r / 1000.0 / (2 * 3.141592653589793) / 1e4;
    for (auto _ : state) {
        double u = 0.5, length = 0.0;
        QEL_3dPoint p = ruling.surface->getPointAt(u, 0.0);
        while (length < r && u < 1.0) {
            u += du;
            const QEL_3dPoint q = ruling.surface->getPointAt(u, 0.0);
            length += p.Dist(q);
            p = q;
        }
        benchmark::DoNotOptimize(u);
    }
}
BENCHMARK(BM_SectionWalk)->Arg(2)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
