#include "qel/utils/DistUtils.h"

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>

// The fast maximum distance of a fitted object from its reference: two cubic curves of 16
// control points about 1e-3 apart on 200 samples each (two-list form, and its list of local
// maxima), and two bicubic 8 x 8 surfaces on nets of 30 x 30 and 60 x 60 (two-net form), each
// against a brute-force reference in the same run that projects every sample onto the whole
// other polygon (net) by a full scan before its exact foot, skipping feet on the other's ends
// (border) as the fast forms do. The counter "estimate" is the case's result, "reference" the
// brute force's largest foot distance (the fast form also refines between samples, so it may lie
// slightly above), "maxima" the length of the list.

namespace {

using DU = QEL_DistUtils;

QEL_NurbsCurve3d_ptr spiral(double offset)
{
    const size_t n = 16;
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < n; ++i) {
        const double a = 0.45 * static_cast<double>(i);
        c->setControlPoint(i, QEL_3dPoint((3 + offset * std::sin(2.1 * a)) * std::cos(a),
                                          (3 + offset * std::cos(1.7 * a)) * std::sin(a), 0.4 * a));
    }
    return c;
}

struct Curves {
    QEL_Curve3d_ptr a, b;
    QEL_ListOfDouble pa, pb;
    ListOfQEL_3dPoint sa, sb;
};

Curves const& curves()
{
    static Curves c = [] {
        Curves r;
        r.a = QEL_Curve3d_ptr(spiral(0.0));
        r.b = QEL_Curve3d_ptr(spiral(1e-3));
        QEL_ConstructionUtils::getDiscretization(r.a, r.pa, r.sa, nullptr, 200, 0, 0);
        QEL_ConstructionUtils::getDiscretization(r.b, r.pb, r.sb, nullptr, 200, 0, 0);
        return r;
    }();
    return c;
}

QEL_NurbsSurface3d_ptr dome(double offset)
{
    const size_t n = 8;
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(3, n, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const double x = static_cast<double>(i) - 3.5, y = static_cast<double>(j) - 3.5;
            s->setControlPoint(i, j, QEL_3dPoint(x, y, 2 - 0.08 * (x * x + y * y) +
                                                           offset * std::cos(0.9 * x) * std::sin(0.8 * y)));
        }
    return s;
}

struct Surfaces {
    QEL_Surface3d_ptr a, b;
    QEL_ListOfDouble ua, va, ub, vb;
    MatrixOfQEL_3dPoint na, nb;
};

Surfaces surfaces(size_t n)
{
    Surfaces r;
    r.a = QEL_Surface3d_ptr(dome(0.0));
    r.b = QEL_Surface3d_ptr(dome(1e-3));
    QEL_ConstructionUtils::getDiscretization(r.a, r.ua, r.va, r.na, nullptr, nullptr, n, n, 0, 0, 0, 0);
    QEL_ConstructionUtils::getDiscretization(r.b, r.ub, r.vb, r.nb, nullptr, nullptr, n, n, 0, 0, 0, 0);
    return r;
}

// Every sample of one curve onto the other: a scan of the whole polygon, then the exact foot.
double bruteCurves(Curves const& c)
{
    double best = -1.0;
    for (int k = 0; k < 2; ++k) {
        ListOfQEL_3dPoint const& own = k == 0 ? c.sa : c.sb;
        ListOfQEL_3dPoint const& other = k == 0 ? c.sb : c.sa;
        QEL_ListOfDouble const& otherPar = k == 0 ? c.pb : c.pa;
        for (size_t i = 0; i < own.size(); ++i) {
            QEL_3dPoint foot;
            double index = 0, d = 0, t = 0;
            DU::closestPoint(own[i], other, foot, &index, &d);
            if (index == 0.0 || index == static_cast<double>(other.size() - 1))
                continue;
            QEL_Interval range = DU::getRange(otherPar, index, 1);
            DU::closestPoint(own[i], k == 0 ? c.b : c.a, DU::getParameter(otherPar, index), range, foot, &t, &d,
                             nullptr);
            best = std::fmax(best, d);
        }
    }
    return best;
}

double bruteSurfaces(Surfaces const& s)
{
    double best = -1.0;
    for (int k = 0; k < 2; ++k) {
        MatrixOfQEL_3dPoint const& own = k == 0 ? s.na : s.nb;
        MatrixOfQEL_3dPoint const& other = k == 0 ? s.nb : s.na;
        QEL_ListOfDouble const& u = k == 0 ? s.ub : s.ua;
        QEL_ListOfDouble const& v = k == 0 ? s.vb : s.va;
        for (size_t i = 0; i < own.rowCount(); ++i)
            for (size_t j = 0; j < own.columnCount(); ++j) {
                QEL_3dPoint foot;
                QEL_2dPoint index, uv;
                double d = 0;
                DU::closestPoint(own(i, j), other, foot, &index, &d);
                if (DU::atBorder(u, v, index))
                    continue;
                QEL_Interval U = DU::getRange(u, index[0], 1), V = DU::getRange(v, index[1], 1);
                DU::closestPoint(own(i, j), k == 0 ? s.b : s.a, DU::getParameter(u, v, index), U, V, foot, &uv, &d,
                                 nullptr);
                best = std::fmax(best, d);
            }
    }
    return best;
}

void BM_MaxDistFastTwoCubics(benchmark::State& state)
{
    Curves const& c = curves();
    double d = 0;
    for (auto _ : state) {
        d = DU::evalMaxDistFast(c.a, c.b, false, c.pa, c.pb, c.sa, c.sb, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(d);
    }
    state.counters["estimate"] = d;
    state.counters["reference"] = bruteCurves(c);
}
BENCHMARK(BM_MaxDistFastTwoCubics)->Unit(benchmark::kMicrosecond);

void BM_MaxDistsFastTwoCubics(benchmark::State& state)
{
    Curves const& c = curves();
    QEL_ListOfDouble dists;
    size_t n = 0;
    for (auto _ : state) {
        n = DU::evalMaxDistsFast(c.a, c.b, false, c.pa, c.pb, c.sa, c.sb, dists, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(n);
    }
    double largest = 0;
    for (size_t k = 0; k < dists.size(); ++k)
        largest = std::fmax(largest, dists[k]);
    state.counters["estimate"] = largest;
    state.counters["maxima"] = static_cast<double>(n);
}
BENCHMARK(BM_MaxDistsFastTwoCubics)->Unit(benchmark::kMicrosecond);

void BM_MaxDistFastTwoCubicsBruteForce(benchmark::State& state)
{
    Curves const& c = curves();
    double d = 0;
    for (auto _ : state) {
        d = bruteCurves(c);
        benchmark::DoNotOptimize(d);
    }
    state.counters["reference"] = d;
}
BENCHMARK(BM_MaxDistFastTwoCubicsBruteForce)->Unit(benchmark::kMicrosecond);

void BM_MaxDistFastTwoBicubics(benchmark::State& state)
{
    const Surfaces s = surfaces(static_cast<size_t>(state.range(0)));
    double d = 0;
    for (auto _ : state) {
        d = DU::evalMaxDistFast(s.a, s.b, s.ua, s.va, s.ub, s.vb, s.na, s.nb, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(d);
    }
    state.counters["estimate"] = d;
    state.counters["reference"] = bruteSurfaces(s);
}
BENCHMARK(BM_MaxDistFastTwoBicubics)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_MaxDistFastTwoBicubicsBruteForce(benchmark::State& state)
{
    const Surfaces s = surfaces(static_cast<size_t>(state.range(0)));
    double d = 0;
    for (auto _ : state) {
        d = bruteSurfaces(s);
        benchmark::DoNotOptimize(d);
    }
    state.counters["reference"] = d;
}
BENCHMARK(BM_MaxDistFastTwoBicubicsBruteForce)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond);

} // namespace
