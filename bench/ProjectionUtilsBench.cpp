/*
 * Times the search for a linear range on a single curve built before the loop.
 */
#include <benchmark/benchmark.h>

#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/CurveShapeUtils.h"

namespace {
// A straight cubic of 20 spans with uneven control points: the whole domain is searched.
QEL_NurbsCurve3d straightCubic()
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    for (int i = 0; i <= 20; ++i) {
        values.Append(i / 20.0);
        // End knots of multiplicity 3, the degree, clamp the curve; with simple inner knots this
        // gives 20 + 3 = 23 control points.
        mult.Append(i == 0 || i == 20 ? 3 : 1);
    }
    const QEL_KnotVector knots(3, values, mult);
    ListOfQEL_3dPoint q(knots.getControlPointCount());
    for (size_t i = 0; i < knots.getControlPointCount(); ++i) {
        // s runs 0, 1.3, 2.6, 3, 4.3: uneven but increasing, so the points stay on one line and
        // never double back.
        const double s = static_cast<double>(i) + 0.3 * static_cast<double>(i % 3);
        q.Append(QEL_3dPoint(s, 2 * s, -s));
    }
    return QEL_NurbsCurve3d(knots, &q, nullptr);
}
} // namespace

static void BM_LinearRange(benchmark::State& state)
{
    const QEL_NurbsCurve3d c = straightCubic();
    QEL_Interval range;
    for (auto _ : state)
        benchmark::DoNotOptimize(QEL_CurveShapeUtils::computeLinearRange(c, range, false, 0.013, 1e-5, 1e-4));
}
BENCHMARK(BM_LinearRange);
