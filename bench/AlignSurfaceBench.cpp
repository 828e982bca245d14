/*
 * Times the surface alignment calls on side 0 of a rational net, once against a mirror plane and
 * once against a strip. Both cases build the same kind of Net for a given number of spans and copy
 * its points at the start of each iteration, because the G0 call and those after it work in turn
 * on one matrix. The cases differ in which of the arrays planes and strips has its entry 0 set,
 * and in whether sample parameters are supplied. Entries 1 to 3 of both arrays stay empty.
 */
#include "support/TestStrips.h"

#include "qel/fitting/AlignUtils.h"
#include "qel/math/Plane.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Input shared by the iterations of a case: degree 3 in the first direction, degree 4 in the
// second, with the same breakpoints in both. It is held const by the benchmarks, so the starting
// net cannot drift from one iteration to the next.
struct Net {
    QEL_KnotVector kv[2];
    MatrixOfQEL_3dPoint points;
    QEL_MatrixOfDouble weights;

    explicit Net(size_t spans)
    {
        // spans must be at least 1, since it is the divisor. With 4 spans the knots are 0, 0.25,
        // 0.5, 0.75 and 1.
        QEL_ListOfDouble knots(spans + 1);
        for (size_t i = 0; i <= spans; ++i)
            knots.Append(static_cast<double>(i) / static_cast<double>(spans));
        kv[0] = QEL_KnotVector(3, knots, false);
        kv[1] = QEL_KnotVector(4, knots, false);
        const size_t nu = kv[0].getControlPointCount();
        const size_t nv = kv[1].getControlPointCount();
        points = MatrixOfQEL_3dPoint(nu, nv);
        weights = QEL_MatrixOfDouble(nu, nv, 1.0);
        for (size_t i = 0; i < nu; ++i)
            for (size_t j = 0; j < nv; ++j) {
                const double x = static_cast<double>(i);
                const double y = static_cast<double>(j);
                // The factor 4 is the one that maps u to strip parameters in the strip case, so
                // net and strip cover matching ranges. The row j = 0 has y = 0.2, off the mirror
                // plane y = 0, which leaves the G0 step real work to do.
                points(i, j) = QEL_3dPoint(4.0 * kv[0].getGrevilleAbscissa(i), 0.2 + 0.5 * y,
                                           0.3 + 0.1 * std::sin(x) + 0.05 * y * y);
                // The weights vary but stay between 0.8 and 1.2, so the net is truly rational and
                // no weight comes near zero.
                weights(i, j) = 1.0 + 0.2 * std::cos(x + y);
            }
    }
};

// G0 to G3 of side 0 at a mirror plane, as the surface alignment operator runs them.
void BM_AlignSurfaceMirrorG0ToG3(benchmark::State& state)
{
    const Net net(static_cast<size_t>(state.range(0)));
    const QEL_Plane plane(QEL_3dPoint(0.0, 0.0, 0.0), QEL_3dVector(0.0, 1.0, 0.0));
    QEL_Plane const* planes[4] = {&plane, nullptr, nullptr, nullptr};
    QEL_Strip_ptr strips[4];
    const int seam[2] = {-1, -1};
    // The mirror case passes these parameter lists empty; the strip case fills entry 0 of each.
    QEL_ListOfDouble fit[2];
    QEL_ListOfDouble stripPar[4];
    const int exact[4] = {-1, -1, -1, -1};
    const int ends[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    const int formula[4] = {0, 0, 0, 0};
    const double scales[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    const double smooth[4] = {0, 0, 0, 0};
    const bool invert[4] = {false, false, false, false};
    const QEL_3dVector none = QEL_3dVector::Zero;
    for (auto _ : state) {
        MatrixOfQEL_3dPoint points = net.points;
        bool ok = QEL_AlignUtils::alignSurfaceG0(points, net.weights, net.kv, seam, strips, planes, fit, stripPar, 0.0,
                                                 exact);
        ok &= QEL_AlignUtils::alignSurfaceG1(points, net.weights, net.kv, seam, strips, planes, fit, stripPar, 0.0,
                                             exact, ends, formula, none, scales, smooth, invert);
        ok &= QEL_AlignUtils::alignSurfaceG2(points, net.weights, net.kv, seam, strips, planes, fit, stripPar, 0.0,
                                             exact, ends, formula, none, scales, smooth);
        ok &= QEL_AlignUtils::alignSurfaceG3(points, net.weights, net.kv, seam, strips, planes, fit, stripPar, 0.0,
                                             exact, ends, formula, none, scales, smooth);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(points(0, 0));
    }
}
BENCHMARK(BM_AlignSurfaceMirrorG0ToG3)->Arg(4)->Arg(32);

// G0, G1 and G2 of side 0 to a strip along its laws, sampled and fitted; range 1 the order.
void BM_AlignSurfaceStripLaws(benchmark::State& state)
{
    const Net net(static_cast<size_t>(state.range(0)));
    auto* strip = new QEL_TestStrip;
    strip->domain = QEL_Interval(0.0, 4.0);
    strip->c[2][0] = 0.1;
    strip->c[1][1] = 0.15;
    strip->c[0][1] = 0.3;
    QEL_Strip_ptr strips[4];
    // strips[0] refers to the object from here on, while the raw pointer is still used below to
    // set the derivative depth. strips[0] therefore has to stay in place until the loop ends.
    strips[0].Create(strip);
    QEL_Plane const* planes[4] = {nullptr, nullptr, nullptr, nullptr};
    const int seam[2] = {-1, -1};
    QEL_ListOfDouble fit[2];
    QEL_ListOfDouble stripPar[4];
    // Four samples per control point along u. The two lists are filled in step, so entry k of one
    // belongs to entry k of the other: u = 0.5 pairs with strip parameter 2, and the last sample
    // is u = 1 with 4, the end of the strip's domain.
    const size_t samples = 4 * net.kv[0].getControlPointCount();
    for (size_t k = 0; k < samples; ++k) {
        const double u = static_cast<double>(k) / static_cast<double>(samples - 1);
        fit[0].Append(u);
        stripPar[0].Append(4.0 * u);
    }
    const int exact[4] = {-1, -1, -1, -1};
    const int ends[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    const int formula[4] = {2, 2, 2, 2};
    const double scales[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    const double smooth[4] = {0, 0, 0, 0};
    const bool invert[4] = {false, false, false, false};
    const int order = static_cast<int>(state.range(1));
    // The depth follows the order under test and is set before the first alignment call.
    strip->setCrossDerivativeDepth(order);
    for (auto _ : state) {
        MatrixOfQEL_3dPoint points = net.points;
        bool ok = QEL_AlignUtils::alignSurfaceG0(points, net.weights, net.kv, seam, strips, planes, fit, stripPar, 0.0,
                                                 exact);
        ok &= QEL_AlignUtils::alignSurfaceG1(points, net.weights, net.kv, seam, strips, planes, fit, stripPar, 0.0,
                                             exact, ends, formula, QEL_3dVector::Zero, scales, smooth, invert);
        // Order 1 stops after G1, so comparing the two orders at equal spans shows the added cost
        // of G2 together with the greater depth.
        if (order >= 2)
            ok &= QEL_AlignUtils::alignSurfaceG2(points, net.weights, net.kv, seam, strips, planes, fit, stripPar, 0.0,
                                                 exact, ends, formula, QEL_3dVector::Zero, scales, smooth);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(points(0, 0));
    }
}
// Each pair is spans, then order.
BENCHMARK(BM_AlignSurfaceStripLaws)->Args({4, 1})->Args({32, 1})->Args({4, 2})->Args({32, 2});

} // namespace
