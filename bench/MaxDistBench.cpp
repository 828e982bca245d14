#include "qel/utils/DistUtils.h"

#include "AllocationCounter.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

// The sampled maximum distance of two cubic curves of 20 control points a fit tolerance (1e-3)
// apart, on 200 samples each, and of two bicubic 10 x 10 surfaces up to 1e-3 apart inside (the
// sampled form leaves out samples that project onto the other net's border), on 30 x 30 nets,
// against a brute-force reference in the same run: every sample projected exactly (sampled
// closest point on the other object's own samples) and the largest distance kept. The counter
// "distance" is the result of the case, "reference" that of the brute force over the same
// samples (the sampled form also refines between samples, so it may lie slightly above),
// "local_allocations" the heap allocations of one local search. The dense case measures the
// sampled form alone on 100 x 100 nets.

namespace {

constexpr double TOLERANCE = 1e-3;

struct CurvePair {
    QEL_Curve3d_ptr a, b;
    QEL_ListOfDouble pa, pb;
    ListOfQEL_3dPoint sa, sb;
};

QEL_NurbsCurve3d_ptr wave(double offset)
{
    const size_t n = 20;
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        c->setControlPoint(i, QEL_3dPoint(x, std::sin(0.7 * x) + offset * std::cos(1.3 * x),
                                          0.3 * std::cos(0.4 * x) + offset * std::sin(0.9 * x)));
    }
    return c;
}

CurvePair const& curves()
{
    static CurvePair pair = [] {
        CurvePair p;
        p.a = QEL_Curve3d_ptr(wave(0.0));
        p.b = QEL_Curve3d_ptr(wave(TOLERANCE));
        QEL_ConstructionUtils::getDiscretization(p.a, p.pa, p.sa, nullptr, 200, 0, 0);
        QEL_ConstructionUtils::getDiscretization(p.b, p.pb, p.sb, nullptr, 200, 0, 0);
        return p;
    }();
    return pair;
}

struct SurfacePair {
    QEL_Surface3d_ptr a, b;
    QEL_ListOfDouble ua, va, ub, vb;
    MatrixOfQEL_3dPoint na, nb;
};

QEL_NurbsSurface3d_ptr sheet(double offset)
{
    const size_t n = 10;
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(3, n, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const double x = static_cast<double>(i), y = static_cast<double>(j);
            s->setControlPoint(i, j, QEL_3dPoint(x, y, 0.5 * std::sin(0.6 * x) * std::cos(0.5 * y) +
                                                           offset * std::sin(0.35 * x) * std::sin(0.35 * y)));
        }
    return s;
}

SurfacePair makeSurfaces(size_t samples)
{
    SurfacePair p;
    p.a = QEL_Surface3d_ptr(sheet(0.0));
    p.b = QEL_Surface3d_ptr(sheet(TOLERANCE));
    QEL_ConstructionUtils::getDiscretization(p.a, p.ua, p.va, p.na, nullptr, nullptr, samples, samples, 0, 0, 0, 0);
    QEL_ConstructionUtils::getDiscretization(p.b, p.ub, p.vb, p.nb, nullptr, nullptr, samples, samples, 0, 0, 0, 0);
    return p;
}

SurfacePair const& surfaces()
{
    static const SurfacePair pair = makeSurfaces(30);
    return pair;
}

// Nets as dense as an offset-surface check takes them.
SurfacePair const& denseSurfaces()
{
    static const SurfacePair pair = makeSurfaces(100);
    return pair;
}

double curveReference(CurvePair const& p)
{
    double best = 0.0;
    QEL_3dPoint foot;
    for (int side = 0; side < 2; ++side) {
        ListOfQEL_3dPoint const& from = side == 0 ? p.sa : p.sb;
        for (size_t i = 0; i < from.size(); ++i) {
            double d = 0.0;
            if (side == 0)
                QEL_DistUtils::closestPoint(from[i], p.b, p.pb, p.sb, foot, nullptr, &d, nullptr);
            else
                QEL_DistUtils::closestPoint(from[i], p.a, p.pa, p.sa, foot, nullptr, &d, nullptr);
            best = d > best ? d : best;
        }
    }
    return best;
}

double surfaceReference(SurfacePair const& p)
{
    double best = 0.0;
    QEL_3dPoint foot;
    for (int side = 0; side < 2; ++side) {
        MatrixOfQEL_3dPoint const& from = side == 0 ? p.na : p.nb;
        for (size_t i = 0; i < from.rowCount(); ++i)
            for (size_t j = 0; j < from.columnCount(); ++j) {
                double d = 0.0;
                if (side == 0)
                    QEL_DistUtils::closestPoint(from(i, j), p.b, p.ub, p.vb, p.nb, foot, nullptr, &d, nullptr);
                else
                    QEL_DistUtils::closestPoint(from(i, j), p.a, p.ua, p.va, p.na, foot, nullptr, &d, nullptr);
                best = d > best ? d : best;
            }
    }
    return best;
}

void BM_MaxDistCurvesSampled(benchmark::State& state)
{
    CurvePair const& p = curves();
    double d = 0.0;
    for (auto _ : state) {
        d = QEL_DistUtils::evalMaxDist(p.a, p.b, p.pa, p.pb, p.sa, p.sb, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(d);
    }
    state.counters["distance"] = d;
    state.counters["reference"] = curveReference(p);
    QEL_Interval r1(0.4, 0.45), r2(0.4, 0.45);
    const std::uint64_t before = bench_support::allocationCount();
    QEL_DistUtils::evalMaxDist(p.a, p.b, 0.42, 0.42, r1, r2, nullptr, nullptr, nullptr, nullptr);
    state.counters["local_allocations"] = static_cast<double>(bench_support::allocationCount() - before);
}

void BM_MaxDistCurvesReference(benchmark::State& state)
{
    CurvePair const& p = curves();
    double d = 0.0;
    for (auto _ : state) {
        d = curveReference(p);
        benchmark::DoNotOptimize(d);
    }
    state.counters["reference"] = d;
}

// The sampled maximum distance of a pair, timed; its result as a counter.
void timeSampled(benchmark::State& state, SurfacePair const& p)
{
    double d = 0.0;
    for (auto _ : state) {
        d = QEL_DistUtils::evalMaxDist(p.a, p.b, p.ua, p.va, p.ub, p.vb, p.na, p.nb, nullptr, nullptr, nullptr,
                                       nullptr);
        benchmark::DoNotOptimize(d);
    }
    state.counters["distance"] = d;
}

void BM_MaxDistSurfacesSampled(benchmark::State& state)
{
    SurfacePair const& p = surfaces();
    timeSampled(state, p);
    state.counters["reference"] = surfaceReference(p);
    QEL_Interval u1(0.4, 0.5), v1(0.4, 0.5), u2(0.4, 0.5), v2(0.4, 0.5);
    const std::uint64_t before = bench_support::allocationCount();
    QEL_DistUtils::evalMaxDist(p.a, p.b, QEL_2dPoint(0.45, 0.45), QEL_2dPoint(0.45, 0.45), u1, v1, u2, v2, nullptr,
                               nullptr, nullptr, nullptr);
    state.counters["local_allocations"] = static_cast<double>(bench_support::allocationCount() - before);
}

void BM_MaxDistSurfacesSampledDense(benchmark::State& state)
{
    SurfacePair const& p = denseSurfaces();
    timeSampled(state, p);
    state.counters["samples"] = static_cast<double>(p.na.rowCount() * p.na.columnCount());
}

void BM_MaxDistSurfacesReference(benchmark::State& state)
{
    SurfacePair const& p = surfaces();
    double d = 0.0;
    for (auto _ : state) {
        d = surfaceReference(p);
        benchmark::DoNotOptimize(d);
    }
    state.counters["reference"] = d;
}

} // namespace

BENCHMARK(BM_MaxDistCurvesSampled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxDistCurvesReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxDistSurfacesSampled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxDistSurfacesSampledDense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxDistSurfacesReference)->Unit(benchmark::kMillisecond);
