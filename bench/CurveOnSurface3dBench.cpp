/*
 * Times evaluation of a curve given by its trace in a surface's parameter plane, once through the
 * curve-on-surface object and once by evaluating both parts and composing them here. Setup builds
 * the same geometry for both benchmarks. Each passes its evaluation as a step to
 * loopWithoutAllocation, which warms up, times the step over moving parameters and fails the run
 * on a heap allocation. Partials supplies the multilinear forms from which the hand-written chain
 * rule is summed.
 */
#include "AllocationCounter.h"

#include "qel/foundation/PointNets.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// A cubic parameter curve across a bicubic 10 x 10 patch over [0, 1]^2.
struct Setup {
    QEL_Curve2d_ptr curve;
    QEL_Surface3d_ptr surface;
    QEL_CurveOnSurface3d_ptr onSurface;

    Setup()
    {
        const QEL_KnotVector knots(3, 10, QEL_Interval(0, 1), true);
        MatrixOfQEL_3dPoint net(10, 10);
        for (std::size_t i = 0; i < 10; ++i)
            for (std::size_t j = 0; j < 10; ++j) {
                const double x = static_cast<double>(i) / 9.0;
                const double y = static_cast<double>(j) / 9.0;
                net(i, j) = QEL_3dPoint(x, y, 0.2 * std::sin(3 * x) * std::cos(2 * y));
            }
        surface.Create(new QEL_NurbsSurface3d(knots, knots, &net, nullptr));
        ListOfQEL_2dPoint points(4);
        points.Append(QEL_2dPoint(0.05, 0.1));
        points.Append(QEL_2dPoint(0.4, 0.9));
        points.Append(QEL_2dPoint(0.7, 0.05));
        points.Append(QEL_2dPoint(0.95, 0.8));
        curve.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, QEL_Interval(0, 1)), &points, nullptr));
        // Comes last because it takes the two pointers created above.
        onSurface.Create(new QEL_CurveOnSurface3d(curve, surface, QEL_2dVector::Unset, false));
    }
};

template <class Step>
void loopWithoutAllocation(benchmark::State& state, Step const& step)
{
    // A first sweep fills the evaluation caches of the NURBS curve and surface.
    for (int i = 0; i <= 1000; ++i)
        step(i / 1000.0);
    double t = 0.0;
    // Read after the sweep, so allocations made while the caches fill do not count against the
    // timed loop.
    const std::uint64_t before = bench_support::allocationCount();
    for (auto _ : state) {
        step(t);
        // Moves on by 0.001 and starts again at 0 from 0.999 upwards, so the parameter stays in
        // the range swept above.
        t = t < 0.999 ? t + 0.001 : 0.0;
        benchmark::ClobberMemory();
    }
    const std::uint64_t allocations = bench_support::allocationCount() - before;
    state.counters["allocs"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("heap allocation inside the evaluation loop");
}

// evaluate3d at depths 0, 1, 2 and 4.
void BM_CurveOnSurface3dEvaluate(benchmark::State& state)
{
    const Setup s;
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    double out[15];
    loopWithoutAllocation(state, [&](double t) {
        benchmark::DoNotOptimize(s.onSurface->evaluate3d(t, out, n, QEL_LIMIT_FROM_BELOW));
        benchmark::DoNotOptimize(out);
    });
}
BENCHMARK(BM_CurveOnSurface3dEvaluate)->Arg(0)->Arg(1)->Arg(2)->Arg(4);

// The symmetric form D^k S [a_1, ..., a_k] of the surface partials at one point.
struct Partials {
    double const* s;
    // Partials are ordered by total order, then by the number of v derivatives, three numbers
    // each. For i = j = 1 the index is 2 * 3 / 2 + 1 = 4, so that vector starts at s[12].
    double const* at(std::size_t i, std::size_t j) const { return s + 3 * ((i + j) * (i + j + 1) / 2 + j); }
    void form(double const* const* a, std::size_t k, double* r) const
    {
        r[0] = r[1] = r[2] = 0.0;
        // Expands the form over the 2^k choices of u or v per direction: bit m set takes the v
        // component of a[m]. For k = 2 the masks 0 to 3 pick the partials uu, uv, uv and vv, so
        // the mixed partial enters twice.
        for (std::size_t mask = 0; mask < (std::size_t(1) << k); ++mask) {
            double c = 1.0;
            std::size_t j = 0;
            for (std::size_t m = 0; m < k; ++m) {
                const bool v = (mask >> m) & 1;
                c *= a[m][v ? 1 : 0];
                j += v ? 1 : 0;
            }
            double const* p = at(k - j, j);
            r[0] += c * p[0];
            r[1] += c * p[1];
            r[2] += c * p[2];
        }
    }
};

// The same by hand: the parameter curve and the surface evaluated and composed with the
// chain rule written out to the fourth order.
void BM_CurveOnSurface3dEvaluateByHand(benchmark::State& state)
{
    const Setup s;
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    // Room for depth 4: five 2d vectors of the curve, 15 partials of the surface and five 3d
    // vectors of the result.
    double c[10], p[45], out[15];
    loopWithoutAllocation(state, [&](double t) {
        // The curve goes first because the surface is evaluated at its point c[0], c[1]. Even
        // depth 0 asks for the first derivative here.
        s.curve->evaluate2d(t, c, n > 1 ? n : 1, QEL_LIMIT_FROM_BELOW);
        s.surface->evaluate3d(c[0], c[1], p, n, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        const Partials d{p};
        double const* c1 = c + 2;
        double const* c2 = c + 4;
        double const* c3 = c + 6;
        double const* c4 = c + 8;
        double r[3];
        for (int j = 0; j < 3; ++j)
            out[j] = p[j];
        if (n >= 1) {
            double const* a[] = {c1};
            d.form(a, 1, out + 3);
        }
        if (n >= 2) {
            double const* a[] = {c1, c1};
            double const* b[] = {c2};
            d.form(a, 2, out + 6);
            d.form(b, 1, r);
            for (int j = 0; j < 3; ++j)
                out[6 + j] += r[j];
        }
        if (n >= 3) {
            double const* a[] = {c1, c1, c1};
            double const* b[] = {c1, c2};
            double const* e[] = {c3};
            d.form(a, 3, out + 9);
            d.form(b, 2, r);
            // Differentiating D^2 S [c1, c1] gives this term twice and differentiating DS [c2]
            // gives it once, hence 3.
            for (int j = 0; j < 3; ++j)
                out[9 + j] += 3 * r[j];
            d.form(e, 1, r);
            for (int j = 0; j < 3; ++j)
                out[9 + j] += r[j];
        }
        if (n >= 4) {
            double const* a[] = {c1, c1, c1, c1};
            double const* b[] = {c1, c1, c2};
            double const* e[] = {c1, c3};
            double const* f[] = {c2, c2};
            double const* g[] = {c4};
            // The factors 1, 6, 4, 3 and 1 count the ways to split four differentiations into
            // groups: all single, one pair, one triple, two pairs, all together. They add up to
            // 15.
            d.form(a, 4, out + 12);
            d.form(b, 3, r);
            for (int j = 0; j < 3; ++j)
                out[12 + j] += 6 * r[j];
            d.form(e, 2, r);
            for (int j = 0; j < 3; ++j)
                out[12 + j] += 4 * r[j];
            d.form(f, 2, r);
            for (int j = 0; j < 3; ++j)
                out[12 + j] += 3 * r[j];
            d.form(g, 1, r);
            for (int j = 0; j < 3; ++j)
                out[12 + j] += r[j];
        }
        benchmark::DoNotOptimize(out);
    });
}
BENCHMARK(BM_CurveOnSurface3dEvaluateByHand)->Arg(0)->Arg(1)->Arg(2)->Arg(4);

} // namespace
