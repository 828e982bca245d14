#include "qel/math/Plane.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/ProfileSurfaceCreator.h"
#include "qel/utils/DistUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>

// A host's preview at one rail point: the creator's getFrame and getProfile with a fitted frame,
// against the first piece's own getFrame and getProfile at the same rail parameter. The figure
// to watch is the creator's overhead: the rail projection, the list and the frame fit.

namespace {

constexpr double kPi = 3.14159265358979323846;

QEL_Curve3d_ptr arcCurve(QEL_Plane const& plane, double r, double a0, double a1)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    c->createArc(plane, r, a0, a1, false, 1e-12);
    return QEL_Curve3d_ptr(c);
}

// A quarter-circle rail of radius 20 in two pieces, blending between two circle profiles.
void configure(QEL_ProfileSurfaceCreator& creator)
{
    const QEL_Plane xy(QEL_3dPoint::Origin, QEL_3dVector::XAxis, QEL_3dVector::YAxis);
    ListOfQEL_Curve3d_ptr rail;
    rail.Append(arcCurve(xy, 20.0, 0.0, kPi / 4));
    rail.Append(arcCurve(xy, 20.0, kPi / 4, kPi / 2));
    creator.setRailCurve(rail);
    ListOfQEL_Curve3d_ptr first;
    first.Append(arcCurve(QEL_Plane(QEL_3dPoint(20, 0, 0), QEL_3dVector::XAxis, QEL_3dVector::ZAxis), 2.0, 0.0,
                          2.0 * kPi));
    creator.setProfileCurve(first, false, QEL_3dPoint(20, 0, 0));
    ListOfQEL_Curve3d_ptr second;
    second.Append(arcCurve(QEL_Plane(QEL_3dPoint(0, 20, 0), QEL_3dVector::YAxis, QEL_3dVector::ZAxis), 3.0, 0.0,
                           2.0 * kPi));
    creator.setProfileCurve(second, false, QEL_3dPoint(0, 20, 0));
    creator.setProfileTravel(QEL_ProfileSurfaceCreator::Native);
}

const QEL_3dPoint kPick(14.0, 14.5, 0.3);

void BM_ProfileCreatorPreview(benchmark::State& state)
{
    QEL_ProfileSurfaceCreator creator;
    configure(creator);
    if (!creator.init()) {
        state.SkipWithError("no pieces");
        return;
    }
    QEL_CoordinateSystem3d frame;
    ListOfQEL_Curve3d_ptr profiles;
    for (auto _ : state) {
        benchmark::DoNotOptimize(creator.getFrame(kPick, frame));
        benchmark::DoNotOptimize(creator.getProfile(kPick, profiles, frame, true));
    }
}
BENCHMARK(BM_ProfileCreatorPreview)->Unit(benchmark::kMicrosecond);

void BM_ProfileCreatorPreviewPieceOnly(benchmark::State& state)
{
    QEL_ProfileSurfaceCreator creator;
    configure(creator);
    if (!creator.init()) {
        state.SkipWithError("no pieces");
        return;
    }
    QEL_ProfileSurface const& piece = *creator.getPieces()[0];
    QEL_3dPoint foot;
    double t = QEL_UNSET;
    QEL_DistUtils::closestPoint(kPick, creator.getRailCurve(), foot, &t, nullptr, nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(piece.getFrame(t, QEL_LIMIT_FROM_BELOW));
        benchmark::DoNotOptimize(piece.getProfile(t, QEL_LIMIT_FROM_BELOW));
    }
}
BENCHMARK(BM_ProfileCreatorPreviewPieceOnly)->Unit(benchmark::kMicrosecond);

} // namespace
