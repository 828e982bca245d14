#include <gtest/gtest.h>

#include <cmath>

#include "qel/nurbs/KnotVector.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/detail/OffsetCurveChains.h"

// The measure of a result stretch against the exact offset of its piece, on a fixture with a
// closed form: the exact offset is the quarter circle of radius 2.5 about the origin, the result
// the same quarter circle about (0.1, 0, 0). A result point at angle a lies sqrt(0.01 + 6.25 +
// 0.5 cos a) - 2.5 from the exact circle, with its foot on the ray from the origin through it:
// largest at the start (0.1, at the exact offset's start point), falling monotonically towards
// the end. A floor the caller already has spares the samples that cannot exceed it.

namespace {

using qel_detail::offsetchain::kStretchSamples;
using qel_detail::offsetchain::StretchDeviation;
using qel_detail::offsetchain::stretchDeviation;

// The rational quadratic quarter circle of radius 2.5 about centre, from angle 0 to pi / 2.
QEL_Curve3d_ptr quarterCircle(QEL_3dPoint const& centre)
{
    ListOfQEL_3dPoint poles;
    poles.Append(centre + QEL_3dVector(2.5, 0, 0));
    poles.Append(centre + QEL_3dVector(2.5, 2.5, 0));
    poles.Append(centre + QEL_3dVector(0, 2.5, 0));
    QEL_ListOfDouble weights;
    weights.Append(1.0);
    weights.Append(std::sqrt(0.5));
    weights.Append(1.0);
    QEL_NurbsCurve3d_ptr arc;
    arc.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, QEL_Interval(0.0, 1.0)), &poles, &weights));
    return QEL_Curve3d_ptr(arc);
}

double toExact(QEL_3dPoint const& p) { return std::fabs(std::sqrt(p.x * p.x + p.y * p.y) - 2.5); }

TEST(OffsetStretchDeviation, FloorSparesOnlySamplesThatCannotRaiseTheFigure)
{
    const QEL_Curve3d_ptr exact = quarterCircle(QEL_3dPoint(0, 0, 0));
    const QEL_Curve3d_ptr result = quarterCircle(QEL_3dPoint(0.1, 0, 0));
    const QEL_Interval E = exact->getDomain(), R = result->getDomain();

    // Without a floor, and with floors that are no figure (unset, NaN, infinite) or lie below
    // the largest distance: the start's 0.1, at the start points of both.
    const double floors[] = {QEL_UNSET, std::nan(""), HUGE_VAL, 0.0, 0.05, 0.0999};
    for (double floor : floors) {
        const StretchDeviation d = stretchDeviation(exact, E, result, R, kStretchSamples, floor);
        ASSERT_NE(d.distance, QEL_UNSET) << floor;
        EXPECT_NEAR(d.distance, 0.1, 1e-12) << floor;
        EXPECT_NEAR(d.onResult.Dist(QEL_3dPoint(2.6, 0, 0)), 0.0, 1e-12) << floor;
        EXPECT_NEAR(d.onExact.Dist(QEL_3dPoint(2.5, 0, 0)), 0.0, 1e-12) << floor;
        EXPECT_NEAR(toExact(d.onResult), d.distance, 1e-12) << floor;
    }
    // A floor at or above the largest distance: nothing exceeds it.
    for (double floor : {0.1 + 1e-9, 0.5})
        EXPECT_EQ(stretchDeviation(exact, E, result, R, kStretchSamples, floor).distance, QEL_UNSET) << floor;

    // The end half of the result alone, measured against the whole exact offset: its largest
    // distance lies at the stretch's own start, angle pi/4.
    const QEL_Interval half(R.getValueAtBarycentricCoordinate(0.5), R.getMax());
    const QEL_3dPoint start = result->getPointAt(half.getMin());
    const double expected = toExact(start);
    for (double floor : {QEL_UNSET, 0.5 * expected}) {
        // The mapped points of the exact offset are no feet here: the projection must find them.
        const StretchDeviation d = stretchDeviation(exact, E, result, half, kStretchSamples, floor);
        ASSERT_NE(d.distance, QEL_UNSET) << floor;
        EXPECT_NEAR(d.distance, expected, 1e-9) << floor;
        EXPECT_NEAR(d.onResult.Dist(start), 0.0, 1e-9) << floor;
    }
    EXPECT_EQ(stretchDeviation(exact, E, result, half, kStretchSamples, expected + 1e-9).distance, QEL_UNSET);
}

} // namespace
