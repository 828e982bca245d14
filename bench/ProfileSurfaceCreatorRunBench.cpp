/*
 * Times a complete sweep of one profile along a helix, then a single approximation of the same
 * piece on the knot vectors that sweep ended with. Both cases go through configure, so they work
 * on the same piece. The second first runs the creator untimed, since the piece and the final
 * knots come from that run.
 */
#include "qel/curves/Helix3d.h"
#include "qel/math/Line.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/ProfileSurfaceCreator.h"
#include "qel/operators/SurfaceApproxOperator.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The creator's run on a one-profile sweep along a one-turn helix at 1e-5, refined to about 50 u
// spans, against a single approximation of the same piece on the run's final knot vectors. The
// ratio of the two bounds the number of approximator runs; it should stay near the counter
// "added_knots" plus a few relaxation passes.

namespace {

constexpr double kPi = 3.14159265358979323846;

void configure(QEL_ProfileSurfaceCreator& creator)
{
    QEL_Helix3d_ptr helix;
    helix.Create(new QEL_Helix3d(QEL_3dPoint(3, 0, 0), QEL_Line3d(QEL_3dPoint::Origin, QEL_3dVector::ZAxis), 0.5,
                                 0.0, 2.0 * kPi));
    ListOfQEL_Curve3d_ptr rail;
    rail.Append(QEL_Curve3d_ptr(helix));
    creator.setRailCurve(rail);
    ListOfQEL_3dPoint points;
    // The points lie in the plane y = 0 and begin at (3, 0, 0), the start of the helix, which is
    // also the point passed with the profile below.
    for (QEL_3dPoint const& p : {QEL_3dPoint(3, 0, 0), QEL_3dPoint(2.4, 0, 0.9), QEL_3dPoint(1.8, 0, 0.9),
                                 QEL_3dPoint(1.5, 0, 0)})
        points.Append(p);
    QEL_NurbsCurve3d_ptr profile;
    profile.Create(new QEL_NurbsCurve3d());
    // Four control points make a cubic of one span.
    profile->createClampedUniformCurve(3, points, QEL_Interval(0.0, 1.0));
    ListOfQEL_Curve3d_ptr profiles;
    profiles.Append(QEL_Curve3d_ptr(profile));
    creator.setProfileCurve(profiles, false, QEL_3dPoint(3, 0, 0));
    creator.setProfileTravel(QEL_ProfileSurfaceCreator::Native);
    creator.setDeviationTolerance(1e-5);
}

void BM_ProfileCreatorRun(benchmark::State& state)
{
    QEL_ProfileSurfaceCreator creator;
    configure(creator);
    bool ok = true;
    // run() stands before ok on purpose: the other way round, one failure would short-circuit the
    // rest and the loop would time nothing. Once false, ok stays false.
    for (auto _ : state)
        ok = creator.run() && ok;
    // Everything below reads element 0, so exactly one result is required first.
    if (!ok || creator.getResult().size() != 1) {
        state.SkipWithError("no result");
        return;
    }
    const QEL_NurbsSurface3d_ptr result(creator.getResult()[0]);
    const std::size_t spans = result->getKnotVector(QEL_PARAM_U).getSpanCount();
    // The piece's own fit knots are the starting point to count from: 20 spans there and 50 in the
    // result would report 30 added knots.
    const std::size_t fit = creator.getPieces()[0]->getFitKnotVector(QEL_PARAM_U).getSpanCount();
    state.counters["spans_u"] = static_cast<double>(spans);
    state.counters["added_knots"] = static_cast<double>(spans - fit);
    state.counters["deviation"] = creator.getResultDeviation(nullptr, nullptr);
}
BENCHMARK(BM_ProfileCreatorRun)->Unit(benchmark::kMillisecond);

void BM_ProfileCreatorFinalApproximation(benchmark::State& state)
{
    QEL_ProfileSurfaceCreator creator;
    configure(creator);
    if (!creator.run() || creator.getResult().size() != 1) {
        state.SkipWithError("no result");
        return;
    }
    const QEL_NurbsSurface3d_ptr result(creator.getResult()[0]);
    // Handles to the piece and the result are taken once, before timing.
    const QEL_Surface3d_ptr piece(creator.getPieces()[0]);
    for (auto _ : state) {
        // A new operator per iteration repeats the whole approximation instead of building on an
        // earlier one.
        QEL_SurfaceApproxOperator op;
        // With this on, the measured time includes the evaluation of the deviation.
        op.setDeviationEvaluation(true);
        op.setInputSurface(piece);
        // Using the final knots gives this single run the size of the sweep's last approximation,
        // which makes the ratio of the two times meaningful.
        op.setKnotVector(QEL_PARAM_U, result->getKnotVector(QEL_PARAM_U));
        op.setKnotVector(QEL_PARAM_V, result->getKnotVector(QEL_PARAM_V));
        benchmark::DoNotOptimize(op.run());
    }
}
BENCHMARK(BM_ProfileCreatorFinalApproximation)->Unit(benchmark::kMillisecond);

} // namespace
