/*
 * Times one pass of the G0 to G4 curve alignment calls on a small rational quintic polygon. Knots,
 * points, weights and one target per end are built once, outside the timed loop. Each iteration
 * then starts from the unaligned points and runs the five calls in rising order on the same list.
 */
#include "qel/fitting/AlignUtils.h"
#include "qel/math/Plane.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// G0 to G4 at both ends of a rational quintic polygon, as the alignment operators run them.
void BM_AlignCurveG0ToG4(benchmark::State& state)
{
    // The spacing is uneven on purpose of the formula: knots 0, 0.35, 0.7, 0.9, 1.25 give spans
    // 0.35, 0.35, 0.2, then the pattern repeats.
    QEL_ListOfDouble domainKnots(8);
    for (int i = 0; i < 8; ++i)
        domainKnots.Append(0.3 * i + 0.05 * (i % 3));
    const QEL_KnotVector knots(5, domainKnots, false);
    const size_t n = knots.getControlPointCount();
    ListOfQEL_3dPoint original(n);
    QEL_ListOfDouble weights(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        original.Append(QEL_3dPoint(x, std::sin(x), 0.3 * std::cos(x)));
        weights.Append(1.0 + 0.2 * std::sin(x));
    }
    QEL_Curve3dPoint targets[2] = {QEL_Curve3dPoint(4), QEL_Curve3dPoint(4)};
    for (int e = 0; e < 2; ++e) {
        // Both targets lie on the helix (cos t, sin t, t / 2), at t = 0.5 and t = 1.5, the second
        // moved by n in x. Entries 1 to 4 are its exact derivatives, so they must change together
        // with the position.
        const double t = 0.5 + e;
        targets[e].Position() = QEL_3dPoint(std::cos(t) + e * n, std::sin(t), 0.5 * t);
        targets[e].Derivative(1) = QEL_3dVector(-std::sin(t), std::cos(t), 0.5);
        targets[e].Derivative(2) = QEL_3dVector(-std::cos(t), -std::sin(t), 0.0);
        targets[e].Derivative(3) = QEL_3dVector(std::sin(t), -std::cos(t), 0.0);
        targets[e].Derivative(4) = QEL_3dVector(std::cos(t), std::sin(t), 0.0);
    }
    QEL_Plane const* planes[2] = {nullptr, nullptr};
    const double scales[2] = {0.0, 1.5};
    for (auto _ : state) {
        ListOfQEL_3dPoint points = original;
        bool ok = QEL_AlignUtils::alignCurveG0(points, weights, knots, targets, planes, 0.0);
        // &= does not short-circuit, so the later stages are run and timed even after a false
        // result.
        ok &= QEL_AlignUtils::alignCurveG1(points, weights, knots, targets, planes, 0.0, scales);
        ok &= QEL_AlignUtils::alignCurveG2(points, weights, knots, targets, planes, 0.0, scales);
        ok &= QEL_AlignUtils::alignCurveG3(points, weights, knots, targets, planes, 0.0, scales);
        ok &= QEL_AlignUtils::alignCurveG4(points, weights, knots, targets, planes, 0.0, scales);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(points[4]);
    }
}
BENCHMARK(BM_AlignCurveG0ToG4);

} // namespace
