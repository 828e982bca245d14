/*
 * Both cases start from the same shuffled list of 240 strips. The first times the whole run,
 * chaining included; the second chains once before its loop and times only the star builder on the
 * 20 chains. One iteration covers all 20 holes in either case, so the two times can be compared
 * directly.
 */
#include "qel/operators/Curve3dConnectOperator.h"
#include "qel/operators/MultiBlendCreator.h"
#include "qel/utils/CreationUtils.h"
#include "RingOfStrips.h"
#include "qel/math/Transformation3d.h"

#include <benchmark/benchmark.h>

#include <vector>

// The multi-blend run over 20 holes of 12 strips each (chaining, per-hole tests and adaptation,
// star fills, star points and grids), beside the star builder alone on the chains the run fills.

namespace {

const std::size_t kHoles = 20;
const std::size_t kSides = 12;

// Twenty lifted 12-gons in a row, their strips shuffled so that chaining has work to do.
ListOfQEL_Strip_ptr holes()
{
    std::vector<QEL_Strip_ptr> all;
    for (std::size_t h = 0; h < kHoles; ++h) {
        const ListOfQEL_Strip_ptr hole = ringOfStrips(kSides, 1);
        const QEL_Transformation3d shift(QEL_3dVector(3.0 * double(h), 0, 0));
        for (std::size_t i = 0; i < hole.size(); ++i) {
            hole[i]->transform(shift);
            all.push_back(hole[i]);
        }
    }
    ListOfQEL_Strip_ptr list;
    // Steps of 7 modulo 240 visit each strip exactly once because 7 and 240 share no factor: 0, 7,
    // 14 and so on, with k = 35 wrapping to 5. If kHoles * kSides became a multiple of 7, some
    // strips would repeat and others would be missing.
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
        // One surface per strip is expected, 240 in all, so a run that leaves out a hole is
        // reported as an error and not as a fast time.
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
    // The count was checked above, so every index below kHoles names an existing chain.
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
