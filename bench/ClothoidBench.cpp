/*
 * Measures clothoid evaluation, bounding boxes and fitting, and checks the evaluated positions
 * against an independently integrated table of the Fresnel integrals. The table is built once, on
 * first use, and shared by the evaluation benchmark and its quadrature counterpart, so both run
 * over identical parameters. Each benchmark fetches the table or builds its curve before its loop,
 * which keeps that set-up out of the timing.
 */
#include "qel/curves/Clothoid.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/math/BoundingBox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;
// Must be even: COUNT / 2 is then the exact middle of the COUNT + 1 entries, where the parameter
// is 0.
constexpr long COUNT = 1000000;

// Parameters i h for |i| <= COUNT / 2 on [-4, 4], and C, S there by composite Simpson
// quadrature accumulated outwards from 0 (two Simpson panels per grid step).
struct FresnelTable {
    // Parallel arrays: c[i] and s[i] belong to the parameter t[i].
    std::vector<double> t;
    std::vector<double> c;
    std::vector<double> s;

    FresnelTable() : t(COUNT + 1), c(COUNT + 1), s(COUNT + 1)
    {
        const long half = COUNT / 2;
        const double h = 8.0 / COUNT;
        auto f = [](double x, double& fc, double& fs) {
            fc = std::cos(PI * x * x / 2.0);
            fs = std::sin(PI * x * x / 2.0);
        };
        t[half] = 0.0;
        c[half] = 0.0;
        s[half] = 0.0;
        // Integrating outwards in both directions keeps the accumulated rounding error smallest
        // near 0. For dir = -1 the factor b - a is negative, which gives the odd symmetry of C and
        // S: the first step to the left has b = -8e-6 and an integrand close to 1, so c[half - 1]
        // is about -8e-6.
        for (int dir : {1, -1}) {
            double cs = 0.0;
            double ss = 0.0;
            for (long i = 1; i <= half; ++i) {
                // Both ends are computed from the index instead of by repeated addition, so the
                // grid itself does not drift over the 500,000 steps.
                const double a = dir * (i - 1) * h;
                const double b = dir * i * h;
                double fa, ga, fm, gm, fb, gb;
                f(a, fa, ga);
                f((a + b) / 2.0, fm, gm);
                f(b, fb, gb);
                cs += (b - a) / 6.0 * (fa + 4.0 * fm + fb);
                ss += (b - a) / 6.0 * (ga + 4.0 * gm + gb);
                t[half + dir * i] = b;
                c[half + dir * i] = cs;
                s[half + dir * i] = ss;
            }
        }
    }
};

FresnelTable const& table()
{
    static const FresnelTable instance;
    return instance;
}

} // namespace

// Position and two derivatives at 10^6 parameters with |t| <= 4 (the power series); the largest
// deviation of the position from the quadrature is reported as a counter.
static void BM_ClothoidPointAndTwoDerivatives(benchmark::State& state)
{
    FresnelTable const& truth = table();
    // Unit axes: the position is (C(t), S(t)).
    const QEL_Clothoid2d c(QEL_2dPoint::Origin, 1.0 / std::sqrt(PI), 0.0, false, QEL_Interval(-4.0, 4.0),
                           QEL_Interval(-4.0, 4.0));
    // Two coordinates each for the position and two derivatives.
    double out[6];
    double maxDeviation = 0.0;
    for (auto _ : state) {
        for (size_t i = 0; i < truth.t.size(); ++i) {
            c.evaluate2d(truth.t[i], out, 2, QEL_LIMIT_FROM_BELOW);
            benchmark::DoNotOptimize(out);
            // The comparison runs inside the timed loop, so its small cost is part of the figure.
            // Only the position is checked, not the derivatives in the other four entries.
            maxDeviation = std::max({maxDeviation, std::fabs(out[0] - truth.c[i]), std::fabs(out[1] - truth.s[i])});
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(truth.t.size()));
    state.counters["max_deviation"] = maxDeviation;
}
BENCHMARK(BM_ClothoidPointAndTwoDerivatives)->Unit(benchmark::kMillisecond);

// The same parameters integrated by the quadrature of the table, for comparison: Simpson's rule
// from 0 with 16 panels per parameter.
static void BM_FresnelQuadratureReference(benchmark::State& state)
{
    FresnelTable const& truth = table();
    for (auto _ : state) {
        for (size_t i = 0; i < truth.t.size(); ++i) {
            // The 33 nodes lie half a panel apart and carry the weights 1, 4, 2, ..., 4, 1. For t
            // = 4, h is 0.25, the nodes are 0.125 apart and the last one is 32 * 0.25 / 2 = 4. The
            // common factor h / 6 is not applied; the sums only stand for the work.
            const double h = truth.t[i] / 16.0;
            double sc = 0.0;
            double ss = 0.0;
            for (int k = 0; k <= 32; ++k) {
                const double x = k * h / 2.0;
                const double w = (k == 0 || k == 32) ? 1.0 : (k % 2 ? 4.0 : 2.0);
                sc += w * std::cos(PI * x * x / 2.0);
                ss += w * std::sin(PI * x * x / 2.0);
            }
            benchmark::DoNotOptimize(sc);
            benchmark::DoNotOptimize(ss);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(truth.t.size()));
}
BENCHMARK(BM_FresnelQuadratureReference)->Unit(benchmark::kMillisecond);

static void BM_ClothoidBoundingBox(benchmark::State& state)
{
    // Both cases wind very often. With the tangent angle pi t^2 / 2, the first interval makes
    // about 2.5e7 full turns and the second, although only one unit long, about 5e7.
    const double lo = state.range(0) == 0 ? 0.0 : 1e8;
    const double hi = state.range(0) == 0 ? 1e4 : 1e8 + 1.0;
    const QEL_Clothoid2d c(QEL_2dPoint(1.0, 2.0), 1.5, 0.3, false, QEL_Interval(lo, hi), QEL_Interval(0.0, 1.0));
    QEL_BoundingBox2d box;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.getBoundingBox(box));
        benchmark::DoNotOptimize(box);
    }
}
// 0: limits [0, 1e4]; 1: limits [1e8, 1e8 + 1].
BENCHMARK(BM_ClothoidBoundingBox)->Arg(0)->Arg(1);

static void BM_ClothoidFit(benchmark::State& state)
{
    const QEL_Clothoid2d source(QEL_2dPoint(3.0, -1.0), 2.5, 0.7, false, QEL_Interval(-3.0, 3.0),
                                QEL_Interval(-3.0, 3.0));
    QEL_Curve2dPoint first;
    QEL_Curve2dPoint second;
    // Both points are taken from one known clothoid, so the fit has data that a clothoid can meet.
    // The parameters lie on either side of 0, where the curvature changes sign.
    source.evalCurvePointAt(-0.6, first, 1);
    source.evalCurvePointAt(1.4, second, 1);
    second.revert();
    QEL_2dPoint center;
    double A;
    double angle;
    bool clockwise;
    QEL_Interval limits;
    for (auto _ : state)
        benchmark::DoNotOptimize(QEL_Clothoid2d::evalParameter(first, second, center, A, angle, clockwise, limits));
}
BENCHMARK(BM_ClothoidFit);
