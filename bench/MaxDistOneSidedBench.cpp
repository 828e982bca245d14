#include "qel/utils/DistUtils.h"

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>

// The sampled one-sided maximum distance from a bicubic dome to a wider, gently waved bicubic
// sheet under it, on 30 x 30 nets, against a brute-force reference in the same run: every sample
// of the dome projected exactly (global closest point) onto the sheet, the largest distance of the
// feet off the sheet's border kept. The counter "distance" is the result of the sampled form,
// "reference" that of the brute force (the sampled form refines between samples, so it may lie
// slightly above).

namespace {

QEL_Surface3d_ptr bicubic(size_t n, double x0, double x1, double (*height)(double, double))
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(3, n, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const double x = x0 + (x1 - x0) * i / (n - 1.0), y = x0 + (x1 - x0) * j / (n - 1.0);
            s->setControlPoint(i, j, QEL_3dPoint(x, y, height(x, y)));
        }
    return QEL_Surface3d_ptr(s);
}

double dome(double x, double y) { return 1.0 - 0.3 * ((x - 2) * (x - 2) + (y - 2) * (y - 2)); }
double waves(double x, double y) { return 0.1 * std::sin(1.1 * x) * std::cos(0.9 * y); }

struct Pair {
    QEL_Geometry3d_ptr a, b;
    QEL_Surface3d_ptr sb;
    QEL_ListOfDouble ua, va, ub, vb;
    MatrixOfQEL_3dPoint na, nb;
};

Pair const& objects()
{
    static Pair pair = [] {
        Pair p;
        const QEL_Surface3d_ptr a = bicubic(8, 0.5, 3.5, dome);
        p.sb = bicubic(10, -1.0, 5.0, waves);
        p.a = QEL_Geometry3d_ptr(a);
        p.b = QEL_Geometry3d_ptr(p.sb);
        QEL_ConstructionUtils::getDiscretization(a, p.ua, p.va, p.na, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
        QEL_ConstructionUtils::getDiscretization(p.sb, p.ub, p.vb, p.nb, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
        return p;
    }();
    return pair;
}

double reference(Pair const& p)
{
    double best = 0.0;
    for (size_t i = 0; i < p.na.rowCount(); ++i)
        for (size_t j = 0; j < p.na.columnCount(); ++j) {
            QEL_3dPoint foot;
            double d = 0.0;
            QEL_CurveSide sides[2] = {QEL_CURVE_BOTH_ENDS, QEL_CURVE_BOTH_ENDS};
            QEL_DistUtils::closestPoint(p.na(i, j), p.sb, foot, nullptr, &d, sides);
            if (sides[0] == QEL_CURVE_BOTH_ENDS && sides[1] == QEL_CURVE_BOTH_ENDS && d > best)
                best = d;
        }
    return best;
}

void BM_MaxDistAsymSurfacesSampled(benchmark::State& state)
{
    Pair const& p = objects();
    double d = 0.0;
    for (auto _ : state) {
        d = QEL_DistUtils::evalMaxDistAsym(p.a, p.b, p.ua, p.va, p.ub, p.vb, p.na, p.nb, nullptr, nullptr, nullptr,
                                           nullptr);
        benchmark::DoNotOptimize(d);
    }
    state.counters["distance"] = d;
    state.counters["reference"] = reference(p);
}

void BM_MaxDistAsymSurfacesReference(benchmark::State& state)
{
    Pair const& p = objects();
    double d = 0.0;
    for (auto _ : state) {
        d = reference(p);
        benchmark::DoNotOptimize(d);
    }
    state.counters["reference"] = d;
}

} // namespace

BENCHMARK(BM_MaxDistAsymSurfacesSampled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxDistAsymSurfacesReference)->Unit(benchmark::kMillisecond);
