/*
 * Times a plane section twice: through the operator, and through the same walk with its neighbour
 * search overridden by a linear scan. Before its timed loop the operator's benchmark runs both on
 * one surface and compares the polylines, so the two timings stand for the same result.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SectionOperator.h"
#include "qel/operators/detail/SectionWalk.h"

namespace {

// 50 x 50 bicubic spans over the unit square (a 250 x 250 section grid), an egg crate of bumps;
// the plane z = 0.3 cuts one loop around every upper bump, about 40 curves.
QEL_Surface3d_ptr eggCrate()
{
    // 50 spans plus the degree 3.
    const std::size_t n = 53;
    const QEL_KnotVector k(3, n, QEL_Interval(0.0, 1.0), true);
    MatrixOfQEL_3dPoint net(n, n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const double x = double(i) / (n - 1), y = double(j) / (n - 1);
            // 4.5 periods make nine half waves each way, hence 81 cells of alternating sign, 41 of
            // them pointing up.
            net(i, j) = QEL_3dPoint(x, y, std::sin(2 * M_PI * 4.5 * x) * std::sin(2 * M_PI * 4.5 * y));
        }
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(k, k, &net, nullptr));
    return s;
}

const QEL_Plane kPlane(QEL_3dPoint(0.0, 0.0, 0.3), QEL_3dVector::ZAxis);

// The neighbour search as a scan of every remaining bar, first match in creation order.
class PlainScanWalk : public qel_detail::SectionWalk {
public:
    using SectionWalk::SectionWalk;
    // Returns the index of the next bar or -1. Bars of the other family that share an end point
    // come first; only if there is none does a second pass look at neighbouring lines of the same
    // family. Swapping the passes or the scan order could choose another bar and change the
    // polylines.
    long findBarNeighbour(std::size_t current) const override
    {
        Bar const& b = bars()[current];
        auto close = [](double u0, double v0, double u1, double v1) {
            return std::sqrt((u0 - u1) * (u0 - u1) + (v0 - v1) * (v0 - v1)) < PARAM_TOL;
        };
        for (std::size_t k = 0; k < bars().size(); ++k) {
            Bar const& o = bars()[k];
            if (isRemoved(k) || o.family == b.family)
                continue;
            // Either end of one bar may meet either end of the other, so all four pairings are
            // tested.
            if (close(o.startU, o.startV, b.startU, b.startV) || close(o.startU, o.startV, b.endU, b.endV) ||
                close(o.endU, o.endV, b.startU, b.startV) || close(o.endU, o.endV, b.endU, b.endV))
                return static_cast<long>(k);
        }
        for (std::size_t k = 0; k < bars().size(); ++k) {
            Bar const& o = bars()[k];
            // A line distance of exactly 1 also rules out the current bar itself, whose distance
            // is 0.
            if (isRemoved(k) || o.family != b.family || std::abs(o.lineIndex - b.lineIndex) != 1)
                continue;
            if (std::fabs(o.startU - b.startU) < PARAM_TOL || std::fabs(o.startV - b.startV) < PARAM_TOL)
                return static_cast<long>(k);
        }
        return -1;
    }
};

// Compares without tolerance: the curves must come in the same order, with the same vertices in
// the same sequence.
bool samePolylines(ListOfQEL_PolylineCurve3d_ptr const& a, ListOfQEL_PolylineCurve3d_ptr const& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        QEL_Polyline3d_ptr const& p = a[k]->getPolyline();
        QEL_Polyline3d_ptr const& q = b[k]->getPolyline();
        if (p->size() != q->size())
            return false;
        for (std::size_t i = 0; i < p->size(); ++i)
            if (p->getVertex(i) != q->getVertex(i))
                return false;
    }
    return true;
}

ListOfQEL_PolylineCurve3d_ptr scanned(QEL_Surface3d_ptr const& s)
{
    ListOfQEL_CurveOnSurface3d_ptr curves;
    ListOfQEL_PolylineCurve3d_ptr polylines;
    // The operator it is compared with keeps its defaults, so this 0.5 has to lead to the same
    // walk.
    PlainScanWalk walk(s, kPlane, 0.5);
    walk.walk(curves, polylines);
    return polylines;
}

// The operator, its neighbour search through the grid index.
void BM_SectionIndexed(benchmark::State& state)
{
    const QEL_Surface3d_ptr s = eggCrate();
    QEL_SectionOperator op;
    op.setInputSurface(s);
    op.setPlane(kPlane);
    // After SkipWithError the loop below makes no pass, so a mismatch yields an error instead of a
    // time.
    if (!op.run() || !samePolylines(op.getResultPolylines(), scanned(s)))
        state.SkipWithError("the indexed walk differs from the plain scan");
    state.counters["curves"] = static_cast<double>(op.getResultPolylines().size());
    for (auto _ : state) {
        op.run();
        benchmark::DoNotOptimize(op.getResultPolylines().size());
    }
}
BENCHMARK(BM_SectionIndexed)->Unit(benchmark::kMillisecond);

// The same section with the neighbour search scanning every remaining bar.
void BM_SectionPlainScan(benchmark::State& state)
{
    const QEL_Surface3d_ptr s = eggCrate();
    // Each pass also builds a new walk, which is part of the measured time.
    for (auto _ : state)
        benchmark::DoNotOptimize(scanned(s).size());
}
BENCHMARK(BM_SectionPlainScan)->Unit(benchmark::kMillisecond);

} // namespace
