#include "qel/operators/FilletSurfaceCreator.h"
#include "qel/utils/DistUtils.h"
#include "support/FarLoopFaces.h"
#include "support/StretchedRibbonFaces.h"

#include <benchmark/benchmark.h>

// Faces far apart, from a fuzz input: the seed search of the fillet creator, whose trial radii
// all fail until the faces lie out of their reach, and the local closest point on the loop of the
// far face from one of its ball centres, which walks piece by piece across a corner there. Sets
// stretched side by side, from another fuzz input: the seed search whose some 650 trials all fail
// within reach, with many contact searches repeated from trial to trial.

namespace {

void BM_FilletSeedSearchFarFaces(benchmark::State& state)
{
    ListOfQEL_Geometry3d_ptr sets[2];
    sets[0].Append(qel_test::faceOf(qel_test::stretchedPentagonFace()));
    sets[1].Append(qel_test::faceOf(qel_test::smallTriangleFace()));
    QEL_FilletSurfaceCreator creator;
    creator.setInputSet(0, sets[0]);
    creator.setInputSet(1, sets[1]);
    for (auto _ : state) {
        creator.setInvert(0, true);
        QEL_3dPoint points[2] = {QEL_3dPoint(-4, -4, -4), QEL_3dPoint(-4, -4, -4)};
        QEL_3dVector arrows[2];
        creator.getInputSetInfo(points, arrows);
        benchmark::DoNotOptimize(arrows[0]);
    }
}
BENCHMARK(BM_FilletSeedSearchFarFaces)->Unit(benchmark::kMillisecond);

void BM_FilletSeedSearchStretchedSets(benchmark::State& state)
{
    qel_test::CountingNurbsSurface* ribbon = nullptr;
    ListOfQEL_Geometry3d_ptr sets[2];
    sets[0].Append(qel_test::ribbonPatch(ribbon));
    sets[1].Append(qel_test::faceOf(qel_test::ribbonTriangleFace()));
    QEL_FilletSurfaceCreator creator;
    creator.setInputSet(0, sets[0]);
    creator.setInputSet(1, sets[1]);
    for (auto _ : state) {
        QEL_3dPoint points[2] = {QEL_3dPoint(-4, -4, -4), QEL_3dPoint(-4, -4, -4)};
        QEL_3dVector arrows[2];
        creator.getInputSetInfo(points, arrows);
        benchmark::DoNotOptimize(arrows[0]);
    }
}
BENCHMARK(BM_FilletSeedSearchStretchedSets)->Unit(benchmark::kMillisecond);

void BM_LoopFootAcrossACornerFromAFarPoint(benchmark::State& state)
{
    const QEL_Curve3d_ptr curve = qel_test::loopOnSurfaceOf(qel_test::stretchedPentagonFace());
    for (auto _ : state) {
        QEL_Interval range = curve->getDomain();
        QEL_3dPoint foot;
        double t = 0.0;
        QEL_DistUtils::closestPoint(qel_test::FAR_CENTRES[1], curve, qel_test::CORNER_STARTS[1], range, foot, &t,
                                    nullptr, nullptr);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_LoopFootAcrossACornerFromAFarPoint)->Unit(benchmark::kMicrosecond);

} // namespace
