/*
 * Times the offset surface operator on generated NURBS surfaces and, for the trivial method, the
 * fitting method and the seam repair, also times a bare loop over the same data as a lower mark to
 * compare with. The two halves of such a pair build the same input through the same helper, so
 * their times can be divided. Inputs are built before the timed loop, while the operator is
 * constructed inside it, so each iteration pays for a full run from a fresh object. The cropped
 * face case stands alone. Counters carry the deviation and the spans added, so a change in speed
 * can be read beside a change in the result.
 */
#include "qel/curves/PolylineCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/OffsetSurfaceCreator.h"
#include "qel/operators/detail/OffsetSurfaceSeams.h"
#include "qel/surfaces/OffsetSurface.h"
#include "qel/topology/Face.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A gently curved bicubic with n x n control points over the unit square.
QEL_NurbsSurface3d_ptr gentle(size_t n)
{
    // A cubic with n control points has n - 3 spans, so gentle(30) gives 27 spans per direction
    // and gentle(4) a single one. The fitting benchmarks rely on that 27, and n must be at least 4
    // for a cubic.
    const QEL_KnotVector knots(3, n, QEL_Interval::Unit, true);
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(knots, knots, false));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            // Dividing by n - 1 puts the first control point on 0 and the last on 1; the casts
            // keep the division from truncating to 0.
            const double x = static_cast<double>(i) / static_cast<double>(n - 1);
            const double y = static_cast<double>(j) / static_cast<double>(n - 1);
            // The heights stay within 0.05 of the plane and change slowly, so the surface bends
            // far less than the offset distance of 0.1 would need to fold it.
            s->setControlPoint(i, j, QEL_3dPoint(x, y, 0.05 * std::sin(2.0 * x) * std::cos(1.5 * y)));
        }
    return s;
}

// The trivial method on 100 x 100 control points.
void BM_OffsetSurfaceTrivialMethod(benchmark::State& state)
{
    const QEL_NurbsSurface3d_ptr s = gentle(100);
    double deviation = 0.0;
    for (auto _ : state) {
        // A creator kept across iterations could carry state from one run to the next;
        // constructing it here makes each iteration the same work.
        QEL_OffsetSurfaceCreator creator;
        creator.setGeometry(QEL_Geometry3d_ptr(s));
        creator.setOffset(0.1);
        creator.setTrivialMethod(true);
        if (!creator.run())
            state.SkipWithError("no offset");
        // Queried inside the loop, so its cost is part of the time. The counter set after the loop
        // shows the value of the last iteration.
        deviation = creator.getResultSurfaceDeviation(nullptr, nullptr);
        benchmark::DoNotOptimize(creator.getResult());
    }
    state.counters["deviation"] = deviation;
}
BENCHMARK(BM_OffsetSurfaceTrivialMethod)->Unit(benchmark::kMillisecond);

// Its floor: one offset evaluation and one closest point on the exact offset per control point.
void BM_OffsetSurfaceBareEvaluations(benchmark::State& state)
{
    const QEL_NurbsSurface3d_ptr s = gentle(100);
    QEL_OffsetSurface_ptr exact;
    exact.Create(new QEL_OffsetSurface(QEL_Surface3d_ptr(s), 0.1));
    // The handle to the base type is made once out here, which keeps the conversion out of the
    // per-point cost.
    const QEL_Surface3d_ptr offset(exact);
    QEL_ListOfDouble greville[2];
    // There is one Greville abscissa per control point and direction, so the double loop below
    // visits 100 x 100 = 10000 parameter pairs per iteration.
    s->getGrevilleAbscissae(QEL_PARAM_U, greville[0]);
    s->getGrevilleAbscissae(QEL_PARAM_V, greville[1]);
    for (auto _ : state) {
        for (double u : greville[0].Vector())
            for (double v : greville[1].Vector()) {
                QEL_3dPoint p, q, z;
                // Only q goes on to the closest point search, together with the (u, v) it was
                // evaluated at; p is not used further.
                exact->evalPointPairAt(u, v, p, q);
                QEL_Interval ranges[2] = {QEL_Interval::Unit, QEL_Interval::Unit};
                QEL_DistUtils::closestPoint(q, offset, QEL_2dPoint(u, v), ranges[0], ranges[1], z, nullptr, nullptr,
                                            nullptr);
                benchmark::DoNotOptimize(z);
            }
    }
}
BENCHMARK(BM_OffsetSurfaceBareEvaluations)->Unit(benchmark::kMillisecond);

// The fitting method on 30 x 30 control points at 1e-4; the spans it ends with tell the passes
// (one knot per direction and pass at most).
void BM_OffsetSurfaceFittingMethod(benchmark::State& state)
{
    const QEL_NurbsSurface3d_ptr s = gentle(30);
    // Lives outside the loop so that the spans of the last result can be read once timing has
    // ended.
    QEL_NurbsSurface3d_ptr result;
    for (auto _ : state) {
        QEL_OffsetSurfaceCreator creator;
        creator.setGeometry(QEL_Geometry3d_ptr(s));
        creator.setOffset(0.1);
        creator.setDeviationTolerance(1e-4);
        if (!creator.run())
            state.SkipWithError("no offset");
        result = QEL_NurbsSurface3d_ptr(creator.getResult());
    }
    // The handle is still empty if no run has delivered a surface, and the counters are then left
    // out.
    if (result.IsValid()) {
        // 27 is the span count of the input, 30 - 3. A result with 40 spans in u reports 13, which
        // at one knot per pass means at least 13 passes.
        state.counters["addedSpansU"] = static_cast<double>(result->getSpanCount(QEL_PARAM_U)) - 27.0;
        state.counters["addedSpansV"] = static_cast<double>(result->getSpanCount(QEL_PARAM_V)) - 27.0;
    }
}
BENCHMARK(BM_OffsetSurfaceFittingMethod)->Unit(benchmark::kMillisecond);

// One pass's floor: the offset at the pass's samples (27 spans of three samples per direction).
void BM_OffsetSurfaceFittingSampleNet(benchmark::State& state)
{
    QEL_OffsetSurface_ptr exact;
    exact.Create(new QEL_OffsetSurface(QEL_Surface3d_ptr(gentle(30)), 0.1));
    QEL_ListOfDouble t;
    // 81 is 27 spans times three steps. The end is included, so there are 82 parameters and a net
    // of 82 x 82 points; k = 3 gives 1/27, where the first of 27 equal spans ends.
    for (int k = 0; k <= 81; ++k)
        t.Append(k / 81.0);
    MatrixOfQEL_3dPoint net;
    for (auto _ : state) {
        QEL_ConstructionUtils::evalNet(QEL_Surface3d_ptr(exact), t, t, net);
        benchmark::DoNotOptimize(net);
    }
}
BENCHMARK(BM_OffsetSurfaceFittingSampleNet)->Unit(benchmark::kMillisecond);

// The accurate mapping of a cropped face with a 20-sided outer loop.
void BM_OffsetSurfaceAccurateTrimMapping(benchmark::State& state)
{
    const QEL_NurbsSurface3d_ptr s = gentle(8);
    QEL_Face_ptr face;
    face.Create(new QEL_Face(QEL_Surface3d_ptr(s)));
    ListOfQEL_Curve2d_ptr loop;
    for (int k = 0; k < 20; ++k) {
        // Side k runs from angle a to angle b, and b is computed as the next side's a, so the
        // sides join. At k = 19, b is a full turn and closes the loop up to rounding. With radius
        // 0.4 about (0.5, 0.5) the loop stays between 0.1 and 0.9, inside the unit square.
        const double a = 2.0 * M_PI * k / 20.0, b = 2.0 * M_PI * (k + 1) / 20.0;
        QEL_Curve2d_ptr c;
        c.Create(new QEL_PolylineCurve2d(QEL_2dPoint(0.5 + 0.4 * std::cos(a), 0.5 + 0.4 * std::sin(a)),
                                         QEL_2dPoint(0.5 + 0.4 * std::cos(b), 0.5 + 0.4 * std::sin(b)),
                                         QEL_Interval::Unit));
        loop.Append(c);
    }
    if (!face->setOuterLoop(loop, false))
        state.SkipWithError("no face");
    for (auto _ : state) {
        QEL_OffsetSurfaceCreator creator;
        // Passing the face instead of its surface brings the trim loop into the run.
        creator.setGeometry(QEL_Geometry3d_ptr(face));
        creator.setOffset(0.1);
        creator.setDeviationTolerance(1e-4);
        if (!creator.run())
            state.SkipWithError("no offset");
        benchmark::DoNotOptimize(creator.getResult());
    }
}
BENCHMARK(BM_OffsetSurfaceAccurateTrimMapping)->Unit(benchmark::kMillisecond);

// A bicubic with 20 knot-inserted seams in each direction.
QEL_NurbsSurface3d_ptr seamed()
{
    QEL_NurbsSurface3d_ptr s = gentle(4);
    // Direction 0 is u and 1 is v. The parameters 1/21 to 20/21 all lie inside the single span of
    // gentle(4). A threefold knot in a cubic guarantees no more than a continuous position, yet
    // inserting it leaves the shape as it was.
    for (int d = 0; d < 2; ++d)
        for (int k = 1; k <= 20; ++k) {
            double t = k / 21.0;
            s->insertKnot(d == 0 ? QEL_PARAM_U : QEL_PARAM_V, t, 3, 0.0, true);
        }
    return s;
}

// Its C0 record.
struct Seams {
    // Initialised before the constructor body runs, which needs the finished surface to fill the
    // other members.
    QEL_NurbsSurface3d_ptr s = seamed();
    // Index 0 holds the u direction and 1 the v direction, here and in the members below.
    QEL_ListOfDouble t[2], a[2], b[2];
    // Control point index of each seam; the rows at index - 1, index and index + 1 are the ones
    // the plain loop touches.
    QEL_ListOfSizeType idx[2];
    ListOfQEL_ListOfSizeType c1[2], g1[2];
    Seams() { qel_detail::determineC0data(t, a, b, idx, c1, g1, s); }
};

void BM_OffsetSurfaceRestoreSeams(benchmark::State& state)
{
    Seams r;
    // Without the 20 seams per direction that seamed() inserts, the loop would time a smaller job
    // and still report a plausible number.
    if (r.t[0].size() != 20 || r.t[1].size() != 20)
        state.SkipWithError("seams not recorded");
    for (auto _ : state) {
        // Nothing is reset between iterations: each call gets the surface as the previous one left
        // it.
        qel_detail::restoreC0conti(r.t, r.a, r.b, r.idx, r.c1, r.g1, r.s);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OffsetSurfaceRestoreSeams)->Unit(benchmark::kMicrosecond);

// Its floor: reading the three points of every seam row and writing back two of them.
void BM_OffsetSurfaceSeamRowsPlainLoop(benchmark::State& state)
{
    Seams r;
    // These aliases are taken up here because the row counter in the loop below is also named r
    // and hides the record.
    QEL_NurbsSurface3d_ptr const& s = r.s;
    QEL_ListOfSizeType const* idx = r.idx;
    // A seam in one direction runs across all control points of the other, hence n[1 - d] as the
    // row count below.
    const size_t n[2] = {s->getControlPointCount(QEL_PARAM_U), s->getControlPointCount(QEL_PARAM_V)};
    for (auto _ : state) {
        for (int d = 0; d < 2; ++d)
            for (size_t seam : idx[d].Vector())
                for (size_t r = 0; r < n[1 - d]; ++r) {
                    QEL_3dPoint p[3];
                    for (size_t k = 0; k < 3; ++k)
                        d == 0 ? s->getControlPoint(seam - 1 + k, r, p[k]) : s->getControlPoint(r, seam - 1 + k, p[k]);
                    // The step of 2 writes back the outer points 0 and 2 and skips the middle one
                    // on the seam. The values are those just read, so the surface is the same
                    // after each iteration.
                    for (size_t k = 0; k < 3; k += 2)
                        d == 0 ? s->setControlPoint(seam - 1 + k, r, p[k]) : s->setControlPoint(r, seam - 1 + k, p[k]);
                }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OffsetSurfaceSeamRowsPlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace
