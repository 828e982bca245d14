/*
 * Two builders make wavy curves and sheets once, and all cases share them through one static set.
 * A timed case repeats the global search, then hands its last distance, a sampled reference and a
 * local search to one helper that fills the counters, so neither the sampling nor the local search
 * enters its time. The reference cases time the brute-force work itself, sampling included. Each
 * reference must use the same pair of objects as its case, or the difference means nothing.
 */
#include "qel/utils/DistUtils.h"

#include "AllocationCounter.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

// The global minimum distance of two cubic curves of 20 control points, of such a cubic and a
// bicubic 10 x 10 surface, and of two bicubic 10 x 10 surfaces, against a brute-force reference in
// the same run: the nearest pair of dense samples of both objects (2000 per curve, 120 x 120 per
// surface; 60 x 60 for two surfaces). The counter "distance" is the result of the case,
// "difference" the reference less it (the reference lies above by the sampling error),
// "local_allocations" the heap allocations of one local search.

namespace {

// The control points step by 1 in x from 0 to 19, and their z stays within 0.3 of lift.
QEL_Curve3d_ptr wave(double phase, double lift)
{
    const size_t n = 20;
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        c->setControlPoint(i, QEL_3dPoint(x, std::sin(0.7 * x + phase), lift + 0.3 * std::cos(0.4 * x + phase)));
    }
    return QEL_Curve3d_ptr(c);
}

QEL_Surface3d_ptr sheet(double lift, double phase)
{
    const size_t n = 10;
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(3, n, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const double x = static_cast<double>(i), y = static_cast<double>(j);
            s->setControlPoint(i, j, QEL_3dPoint(2 * x, 2 * y, lift + std::sin(0.6 * x + phase) * std::cos(0.5 * y)));
        }
    return QEL_Surface3d_ptr(s);
}

// The lifts keep each measured pair apart. The control points of c1 have z in -0.3..0.3 and those
// of c2 in 0.5..1.1; c3 lies in 2.2..2.8 above s1 in -1..1, and s2 in -3.5..-1.5 below it. An
// unweighted B-spline stays in the hull of its control points, so no measured distance can be
// zero.
struct Objects {
    QEL_Curve3d_ptr c1 = wave(0.0, 0.0), c2 = wave(2.0, 0.8), c3 = wave(1.0, 2.5);
    QEL_Surface3d_ptr s1 = sheet(0.0, 0.0), s2 = sheet(-2.5, 1.3);
};

Objects const& objects()
{
    // Built on the first call and kept until exit. The timed cases take this reference before
    // their loop starts.
    static const Objects o;
    return o;
}

void curveSamples(QEL_Curve3d_ptr const& c, size_t n, ListOfQEL_3dPoint& points)
{
    QEL_ListOfDouble t;
    QEL_ConstructionUtils::getDiscretization(c, t, points, nullptr, n, 0, 0);
}

ListOfQEL_3dPoint surfaceSamples(QEL_Surface3d_ptr const& s, size_t n)
{
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::getDiscretization(s, u, v, net, nullptr, nullptr, n, n, 0, 0, 0, 0);
    ListOfQEL_3dPoint points;
    // Flattened row by row, so that nearestPair can treat curve and surface samples alike; a 120 x
    // 120 net gives 14,400 points.
    for (size_t i = 0; i < net.rowCount(); ++i)
        for (size_t j = 0; j < net.columnCount(); ++j)
            points.Append(net(i, j));
    return points;
}

double nearestPair(ListOfQEL_3dPoint const& a, ListOfQEL_3dPoint const& b)
{
    // Squared distances are compared and the root is taken once at the end. If either list is
    // empty the start value survives and the result is 1e150.
    double best = 1e300;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            best = std::min(best, a[i].DistSqr(b[j]));
    return std::sqrt(best);
}

double curvesReference()
{
    ListOfQEL_3dPoint a, b;
    curveSamples(objects().c1, 2000, a);
    curveSamples(objects().c2, 2000, b);
    return nearestPair(a, b);
}

double curveSurfaceReference()
{
    ListOfQEL_3dPoint a;
    curveSamples(objects().c3, 2000, a);
    return nearestPair(a, surfaceSamples(objects().s1, 120));
}

// 60 samples a side give 3,600 points per surface and about 13 million pairs; 120 a side would
// give about 207 million.
double surfacesReference() { return nearestPair(surfaceSamples(objects().s1, 60), surfaceSamples(objects().s2, 60)); }

template <class F>
void counters(benchmark::State& state, double d, double reference, F const& local)
{
    state.counters["distance"] = d;
    // A negative value means that some sampled pair is closer than the distance the search
    // returned.
    state.counters["difference"] = reference - d;
    // Read after the two counters above are stored, since inserting them may allocate and would be
    // charged to the local search.
    const std::uint64_t before = bench_support::allocationCount();
    local();
    state.counters["local_allocations"] = static_cast<double>(bench_support::allocationCount() - before);
}

void BM_MinDistCurves(benchmark::State& state)
{
    Objects const& o = objects();
    double d = 0.0;
    for (auto _ : state) {
        d = QEL_DistUtils::evalMinDist(o.c1, o.c2, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(d);
    }
    counters(state, d, curvesReference(), [&] {
        QEL_Interval r1(0.3, 0.5), r2(0.3, 0.5);
        QEL_DistUtils::evalMinDist(o.c1, o.c2, 0.4, 0.4, r1, r2, nullptr, nullptr, nullptr, nullptr);
    });
}

void BM_MinDistCurvesReference(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(curvesReference());
}

void BM_MinDistCurveSurface(benchmark::State& state)
{
    Objects const& o = objects();
    double d = 0.0;
    for (auto _ : state) {
        d = QEL_DistUtils::evalMinDist(o.c3, o.s1, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(d);
    }
    counters(state, d, curveSurfaceReference(), [&] {
        QEL_Interval t(0.3, 0.5), u(0.3, 0.5), v(0.3, 0.5);
        QEL_DistUtils::evalMinDist(o.c3, o.s1, 0.4, QEL_2dPoint(0.4, 0.4), t, u, v, nullptr, nullptr, nullptr,
                                   nullptr);
    });
}

void BM_MinDistCurveSurfaceReference(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(curveSurfaceReference());
}

void BM_MinDistSurfaces(benchmark::State& state)
{
    Objects const& o = objects();
    double d = 0.0;
    for (auto _ : state) {
        d = QEL_DistUtils::evalMinDist(o.s1, o.s2, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(d);
    }
    counters(state, d, surfacesReference(), [&] {
        // The ranges here cover the whole parameter square, while the other two cases limit each
        // parameter to 0.3..0.5 around the start 0.4.
        QEL_Interval u1(0, 1), v1(0, 1), u2(0, 1), v2(0, 1);
        QEL_DistUtils::evalMinDist(o.s1, o.s2, QEL_2dPoint(0.4, 0.4), QEL_2dPoint(0.4, 0.4), u1, v1, u2, v2, nullptr,
                                   nullptr, nullptr, nullptr);
    });
}

void BM_MinDistSurfacesReference(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(surfacesReference());
}

} // namespace

BENCHMARK(BM_MinDistCurves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinDistCurvesReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinDistCurveSurface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinDistCurveSurfaceReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinDistSurfaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinDistSurfacesReference)->Unit(benchmark::kMillisecond);
