#include "DistFixtures.h"

#include "qel/utils/DistUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Curve pairs whose searches stalled short of a minimum: beside the snap zone of a range end,
// where every step towards the end lands on the end itself. Each result is checked against
// brute-force minima of the distance and for one-sided stationarity of its free parameters.

namespace {

using DU = QEL_DistUtils;
using dist_test::bruteMinimum;
using dist_test::nurbsOf;

// The one-sided derivatives of half the squared distance along parameter t of curve c against
// the point q do not descend into the range, within 1e-10 of the scene's size.
void expectStationaryAlong(QEL_Curve2d_ptr const& c, double t, QEL_Interval const& range, QEL_2dPoint const& q,
                           double size, char const* what)
{
    const QEL_2dPoint p = c->getPointAt(t);
    for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
        QEL_2dPoint at;
        QEL_2dVector d;
        ASSERT_TRUE(c->evalDeriv1At(t, at, d, side));
        const double f = (p - q) * d, tol = 1e-10 * d.Length() * size;
        if (side == QEL_LIMIT_FROM_BELOW && t > range.getMin()) {
            EXPECT_LE(f, tol) << what << ": descends from below at " << t;
        }
        if (side == QEL_LIMIT_FROM_ABOVE && t < range.getMax()) {
            EXPECT_GE(f, -tol) << what << ": descends from above at " << t;
        }
    }
}

TEST(DistStalledPairs, PairBesideTheSnapZoneOfAnEndHoldsThereAndFootsTheOther)
{
    // The cubic's end (6, 5.5) lies 3e-6 from the rational cubic, and the distance still falls
    // towards the end where the end's snap zone begins: the nearest pair has the cubic's
    // parameter on the last value before the zone and the other on its foot. The steps towards
    // the end all landed in the zone, farther off, and left the other parameter short.
    const QEL_Curve2d_ptr c1 = nurbsOf<QEL_NurbsCurve2d>(
        3, {0, 0, 0, 1, 1, 1}, std::vector<QEL_2dPoint>{{7, -3.5}, {-2, -5}, {0, -3}, {6, 5.5}});
    const QEL_Curve2d_ptr c2 = nurbsOf<QEL_NurbsCurve2d>(
        3, {0, 0, 0, 0.5, 1.5, 2, 3, 3, 3},
        std::vector<QEL_2dPoint>{{0, -3.5}, {7.5, 7}, {7.5, 7}, {-2.5, -3}, {-2.5, -3}, {2, 0}, {0.5, 0}},
        {1, 0.5, 0.5, 1, 2.625, 0.5, 0.25});
    QEL_Interval R1 = c1->getDomain(), R2 = c2->getDomain();
    QEL_2dPoint p1, p2;
    double t1 = 0, t2 = 0;
    const double d = DU::evalMinDist(c1, c2, 0.75, 0.375, R1, R2, &p1, &p2, &t1, &t2);
    // Over the last stretch of the cubic (its end included) no pair is nearer.
    double best = 1e300;
    for (int i = 0; i <= 1000; ++i) {
        const QEL_2dPoint q = c1->getPointAt(0.99999 + 1e-8 * i);
        best = std::fmin(best, bruteMinimum([&](double t) { return q.Dist(c2->getPointAt(t)); }, 0.49, 0.5, 200));
    }
    EXPECT_LE(d, best + 1e-15);
    EXPECT_LT(d, 2.36e-6);
    expectStationaryAlong(c2, t2, R2, p1, 20.0, "rational cubic");
}

} // namespace
