/*
 * Compares two ways of checking a face with many holes for crossing loops. Both benchmarks build
 * the same face, take its loops and call evalState; the second passes a smaller first mask, then
 * samples the loops and intersects the pairs itself. The shared brute-force services keep the
 * price per tested pair equal, so the difference shows what skipping pairs and samples saves.
 */
#include <benchmark/benchmark.h>

#include "topology/FaceFixtures.h"
#include "qel/utils/ConstructionUtils.h"

#include <vector>

namespace {

// The unit plane with 100 small square holes on a 10 x 10 grid.
QEL_Face_ptr holedFace()
{
    QEL_Face_ptr face = qel_test::face();
    ListOfListOfQEL_Curve2d_ptr holes;
    // Neighbours stay apart: the first hole covers 0.02 to 0.08 and the next starts at 0.12, a gap
    // of 0.04.
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            holes.Append(qel_test::hole(0.1 * i + 0.02, 0.1 * j + 0.02, 0.1 * i + 0.08, 0.1 * j + 0.08));
    face->addLoops(holes);
    return face;
}

ListOfQEL_FaceLoop_ptr loopsOf(QEL_Face const& face)
{
    ListOfQEL_FaceLoop_ptr loops;
    for (std::size_t i = 0; i < face.getLoopCount(); ++i)
        loops.Append(face.getLoop(i));
    return loops;
}

// Every face, loop and trim bit again; the loop pairs are intersected by brute force, so both
// cases pay the same for each pair they test.
void BM_FaceFullCheck(benchmark::State& state)
{
    const QEL_Face_ptr face = holedFace();
    // 101 loops are the outer one and the 100 holes. After SkipWithError the timed loop below runs
    // no iterations.
    if (face->getState() != 0 || face->getLoopCount() != 101)
        state.SkipWithError("the face is not valid");
    const ListOfQEL_FaceLoop_ptr loops = loopsOf(*face);
    const qel_test::BruteForceServices services;
    for (auto _ : state) {
        // Starts again from the face's own state, so no iteration builds on the result of the one
        // before.
        int s = face->getState();
        QEL_Face::evalState(s, loops, face->getSurface(), 15, 127, 31, services);
        benchmark::DoNotOptimize(s);
    }
    state.SetLabel("boxes first, lazy sampling");
}
BENCHMARK(BM_FaceFullCheck)->Unit(benchmark::kMicrosecond);

// The same loops, every loop sampled and every pair intersected.
void BM_FaceFullCheckEveryPair(benchmark::State& state)
{
    const QEL_Face_ptr face = holedFace();
    const ListOfQEL_FaceLoop_ptr loops = loopsOf(*face);
    const qel_test::BruteForceServices services;
    for (auto _ : state) {
        int s = face->getState();
        QEL_Face::evalState(s, loops, face->getSurface(), 3, 127, 31, services);
        const std::size_t n = loops.size();
        std::vector<QEL_Curve2d_ptr> curves(n);
        std::vector<QEL_ListOfDouble> parameters(n);
        std::vector<ListOfQEL_2dPoint> points(n);
        // Each loop is sampled once per iteration, and its points are then reused for all its
        // pairs.
        for (std::size_t i = 0; i < n; ++i) {
            loops[i]->createCurve(curves[i]);
            QEL_ConstructionUtils::getDiscretization(curves[i], parameters[i], points[i], nullptr, 30, 0, 0);
        }
        bool crossing = false;
        // Stops at the first crossing; without one, 101 loops make 101 * 100 / 2 = 5050 pair
        // tests.
        for (std::size_t i = 0; i < n && !crossing; ++i) {
            for (std::size_t j = i + 1; j < n && !crossing; ++j) {
                ListOfQEL_2dPoint hits;
                QEL_ListOfDouble ta, tb;
                crossing = services.intersectSampled(curves[i], curves[j], parameters[i], parameters[j], points[i],
                                                     points[j], hits, &ta, &tb);
            }
        }
        benchmark::DoNotOptimize(crossing);
    }
    state.SetLabel("every loop sampled, every pair tested");
}
BENCHMARK(BM_FaceFullCheckEveryPair)->Unit(benchmark::kMicrosecond);

} // namespace
