#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dConnectOperator.h"
#include "qel/operators/MultiBlendCreator.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/utils/CreationUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The multi-blend run over 20 holes of 12 strips each (chaining, per-hole tests and adaptation,
// star fills, star points and grids), beside the star builder alone on the chains the run fills.

namespace {

const std::size_t kHoles = 20;
const std::size_t kSides = 12;

// Hole h: a slightly domed 12-gon of cubic sides around (3h, 0, 0), standing on a cone of cross
// vectors; the strips are shuffled so that chaining has work to do.
ListOfQEL_Strip_ptr holes()
{
    std::vector<QEL_Strip_ptr> all;
    for (std::size_t h = 0; h < kHoles; ++h) {
        const QEL_3dVector shift(3.0 * double(h), 0, 0);
        for (std::size_t i = 0; i < kSides; ++i) {
            const double a = 6.283185307179586 * double(i) / double(kSides);
            const double b = 6.283185307179586 * double(i + 1) / double(kSides);
            const QEL_3dPoint A = QEL_3dPoint(std::cos(a), std::sin(a), 0.0) + shift;
            const QEL_3dPoint B = QEL_3dPoint(std::cos(b), std::sin(b), 0.0) + shift;
            const QEL_3dVector lift(0, 0, 0.05);
            ListOfQEL_3dPoint points;
            points.Append(A);
            points.Append(A + (B - A) / 3.0 + lift);
            points.Append(B + (A - B) / 3.0 + lift);
            points.Append(B);
            QEL_NurbsCurve3d_ptr curve;
            curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, QEL_Interval::Unit), &points, nullptr));
            const QEL_3dPoint M = A + 0.5 * (B - A);
            QEL_Strip_ptr strip;
            strip.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(curve),
                                               -0.3 * (M - (QEL_3dPoint::Origin + shift)) + QEL_3dVector(0, 0, 0.1)));
            strip->setCrossDerivativeDepth(1);
            all.push_back(strip);
        }
    }
    ListOfQEL_Strip_ptr list;
    for (std::size_t k = 0; k < all.size(); ++k)
        list.Append(all[(k * 7) % all.size()]);
    return list;
}

void BM_MultiBlendRun(benchmark::State& state)
{
    QEL_MultiBlendCreator creator;
    creator.setInputStrips(holes());
    creator.setSingle(false);
    for (auto _ : state) {
        if (!creator.run() || creator.getResult().size() != kHoles * kSides) {
            state.SkipWithError("multi-blend run failed");
            return;
        }
    }
}
BENCHMARK(BM_MultiBlendRun)->Unit(benchmark::kMillisecond);

void BM_StarBlendOnTheRunsChains(benchmark::State& state)
{
    QEL_Curve3dConnectOperator connect;
    connect.setInputList(holes());
    connect.setMaxDist(0.01);
    connect.setMaxAngle(0.017453292519943295);
    connect.setConnectResult(true);
    connect.setConcatenateChains(true);
    if (!connect.run() || connect.getResultCatenaCount() != kHoles) {
        state.SkipWithError("chaining failed");
        return;
    }
    std::vector<ListOfQEL_Strip_ptr> chains(kHoles);
    for (std::size_t c = 0; c < kHoles; ++c)
        connect.getResultCatenaList(chains[c], c);
    const ListOfQEL_Geometry3d_ptr base;
    for (auto _ : state) {
        for (auto const& chain : chains) {
            ListOfQEL_Surface3d_ptr result;
            if (!QEL_CreationUtils::createStarBlend(chain, QEL_3dPoint::Unset, QEL_3dVector::Unset, base, result, 0, 0,
                                                    false, false, 1, 1, false, false, 1.0, 1.0)) {
                state.SkipWithError("star blend failed");
                return;
            }
            benchmark::DoNotOptimize(result.size());
        }
    }
}
BENCHMARK(BM_StarBlendOnTheRunsChains)->Unit(benchmark::kMillisecond);

} // namespace
