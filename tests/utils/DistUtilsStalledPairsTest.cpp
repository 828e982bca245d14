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

// A pair search (global, or local from (s1, s2)) whose parameter held ends on the stretch
// [lo, hi] of its curve, inside or beside a snap zone, where the distance is below atMost: no
// pair with that parameter on that stretch is nearer, and the other parameter is stationary.
struct StalledCase {
    char const* what;
    QEL_Curve2d_ptr c1, c2;
    bool global;
    double s1, s2;
    int held;
    double lo, hi, atMost;
};

TEST(DistStalledPairs, PairsStalledAtASnapZoneHoldOneParameterAndFootTheOther)
{
    const QEL_Curve2d_ptr cubic = nurbsOf<QEL_NurbsCurve2d>(
        3, {0, 0, 0, 1, 1, 1}, std::vector<QEL_2dPoint>{{7, -3.5}, {-2, -5}, {0, -3}, {6, 5.5}});
    const QEL_Curve2d_ptr rational = nurbsOf<QEL_NurbsCurve2d>(
        3, {0, 0, 0, 0.5, 1.5, 2, 3, 3, 3},
        std::vector<QEL_2dPoint>{{0, -3.5}, {7.5, 7}, {7.5, 7}, {-2.5, -3}, {-2.5, -3}, {2, 0}, {0.5, 0}},
        {1, 0.5, 0.5, 1, 2.625, 0.5, 0.25});
    const QEL_Curve2d_ptr stillRun = nurbsOf<QEL_NurbsCurve2d>(
        3, {0, 0, 0, 1.5, 3, 4.5, 5.5, 5.5, 5.5},
        std::vector<QEL_2dPoint>{{-2.5, -7}, {-3.5, 1}, {-1, -2}, {-1, -2}, {-1, -2}, {6.5, 5}, {-4, -4.5}},
        {0.5, 2, 2, 2.625, 2, 0.5, 1});
    const QEL_Curve2d_ptr quadratic = nurbsOf<QEL_NurbsCurve2d>(
        2, {0, 0, 1.5, 2.5, 2.5}, std::vector<QEL_2dPoint>{{0, -6}, {6, 7}, {-6, -2}, {-6, -2}}, {1, 0.25, 2, 0.25});
    const QEL_Curve2d_ptr arch = nurbsOf<QEL_NurbsCurve2d>(
        2, {0, 0, 1, 1}, std::vector<QEL_2dPoint>{{2, 7.5}, {-5, -6}, {-4, 7}}, {0.5, 1, 1});
    const QEL_Curve2d_ptr hook = nurbsOf<QEL_NurbsCurve2d>(
        3, {0, 0, 0, 0.5, 2, 3, 3, 3},
        std::vector<QEL_2dPoint>{{7.5, -7.5}, {7.5, -7.5}, {-2, -3.5}, {8, -5}, {1.5, -2}, {3, 0.5}},
        {2, 2.625, 0.5, 2, 2, 0.25});
    const StalledCase cases[] = {
        // The cubic's end (6, 5.5) lies 3e-6 from the rational cubic, and the distance still
        // falls towards it where the end's snap zone begins: the nearest pair holds the cubic's
        // parameter on the last value before the zone. The steps towards the end all landed in
        // the zone, farther off, and left the other parameter short.
        {"beside the snap zone of an end", cubic, rational, false, 0.75, 0.375, 0, 0.99999, 0.999999, 2.36e-6},
        // The rational cubic passes 5e-7 from the quadratic at its knot 1.5, and the search
        // came into the knot's snap zone, where its steps no longer moved its point, and left
        // the quadratic's parameter 1e-7 short of its foot.
        {"inside the snap zone of a knot", stillRun, quadratic, false, 1.375, 1.5625, 0, 1.49999, 1.50001, 5.1e-7},
        // The global pair beside the snap zone of the hook's end: the damped steps towards the end,
        // cut short by its zone, moved the pair by rounding until they ran out.
        {"global, beside the snap zone of an end", arch, hook, true, 0, 0, 1, 2.99999, 3, 4.24838442663},
        // Inside the snap zone of the quadratic's knot 1.5: the pair with the quadratic's
        // parameter held and the other on its foot was taken, then given up for the pair with the
        // other held, which searched the quadratic's parameter again from the old pair.
        {"inside the snap zone of a knot, either held",
         nurbsOf<QEL_NurbsCurve2d>(2, {0, 0, 1.5, 3, 4.5, 4.5},
                                   std::vector<QEL_2dPoint>{{-4, 0.5}, {6.5, 0}, {-6.5, 6.5}, {-6, 4.5}, {-6, 4.5}}),
         nurbsOf<QEL_NurbsCurve2d>(3, {0, 0, 0, 1.5, 3, 3, 3},
                                   std::vector<QEL_2dPoint>{{0, 4}, {6, 1}, {6, 1}, {7.5, 0}, {7.5, 0}},
                                   {0.5, 2.625, 0.25, 1, 0.5}),
         false, 0.5625, 1.125, 0, 1.49999, 1.50001, 0.6708203893082},
    };
    for (StalledCase const& c : cases) {
        QEL_Interval R1 = c.c1->getDomain(), R2 = c.c2->getDomain();
        QEL_2dPoint p1, p2;
        double t1 = 0, t2 = 0;
        const double d = c.global ? DU::evalMinDist(c.c1, c.c2, &p1, &p2, &t1, &t2)
                                  : DU::evalMinDist(c.c1, c.c2, c.s1, c.s2, R1, R2, &p1, &p2, &t1, &t2);
        QEL_Curve2d_ptr const& heldCurve = c.held == 0 ? c.c1 : c.c2;
        QEL_Curve2d_ptr const& otherCurve = c.held == 0 ? c.c2 : c.c1;
        const double th = c.held == 0 ? t1 : t2, tf = c.held == 0 ? t2 : t1;
        EXPECT_GE(th, c.lo) << c.what;
        EXPECT_LE(th, c.hi) << c.what;
        EXPECT_LT(d, c.atMost) << c.what;
        double best = 1e300;
        for (int i = 0; i <= 1000; ++i) {
            const QEL_2dPoint q = heldCurve->getPointAt(c.lo + (c.hi - c.lo) * i / 1000);
            best = std::fmin(best, bruteMinimum([&](double t) { return q.Dist(otherCurve->getPointAt(t)); },
                                                tf - 0.005, tf + 0.005, 200));
        }
        EXPECT_LE(d, best + 1e-15) << c.what;
        expectStationaryAlong(otherCurve, tf, otherCurve->getDomain(), c.held == 0 ? p1 : p2, 20.0, c.what);
    }
}

TEST(DistStalledPairs, ListedPairFromAStillStretchEndsOnTheFoot)
{
    // Both curves stand still on a span: the polyline on [0, 1] at (4.5, -4.5), the quadratic on
    // [2.5, 3.5] at (3.5, -6.5). The listed minimum found from the still spans ends on the foot of
    // (4.5, -4.5) on the quadratic's first span, where the damped steps came within rounding of
    // the distance: a doubled step there lands on the mirror image of the foot, as near to
    // rounding, so that the steps swung across the foot and stopped beside it.
    const QEL_Curve2d_ptr still = nurbsOf<QEL_NurbsCurve2d>(
        1, {0, 1, 2}, std::vector<QEL_2dPoint>{{4.5, -4.5}, {4.5, -4.5}, {5.5, 8}}, {2.625, 1, 2.625});
    const QEL_Curve2d_ptr quadratic = nurbsOf<QEL_NurbsCurve2d>(
        2, {0, 0, 1, 2.5, 3.5, 3.5},
        std::vector<QEL_2dPoint>{{2.5, -8}, {5.5, 1.5}, {3.5, -6.5}, {3.5, -6.5}, {3.5, -6.5}}, {0.25, 2, 2.625, 1, 1});
    QEL_ListOfDouble dists, l1, l2;
    ListOfQEL_2dPoint p1, p2;
    const size_t n = DU::evalMinDists(still, quadratic, dists, &p1, &p2, &l1, &l2);
    const QEL_2dPoint corner(4.5, -4.5);
    size_t onFirstSpan = 0;
    for (size_t k = 0; k < n; ++k) {
        if (p1[k].Dist(corner) > 1e-12 || !(l2[k] < 1.0))
            continue;
        ++onFirstSpan;
        expectStationaryAlong(quadratic, l2[k], quadratic->getDomain(), corner, 20.0, "quadratic's first span");
    }
    EXPECT_EQ(onFirstSpan, 1u);
}

// A local pair search on polylines that stops on a vertex, or within its snap zone, where the
// distance still falls beyond it, goes on past it to the closed-form minimum: the foot of one
// polyline's point on a segment of the other.
TEST(DistStalledPairs, PolylinePairsGoOnPastAVertexTheDistanceFallsBeyond)
{
    struct Case {
        char const* what;
        QEL_Curve2d_ptr c1, c2;
        double s1, s2, d;
    };
    const Case cases[] = {
        // The second polyline stands still at (-3.5, 3) on [0, 0.5]; so does the first on
        // [0, 1.5], and the search past that span came onto the vertex (-6.5, -2.5) from below,
        // where (-3.5, 3) lies straight off the segment before it: the distance falls along the
        // segment after it, to the foot at 86.5 / sqrt(194).
        {"past a still span onto a vertex",
         nurbsOf<QEL_NurbsCurve2d>(1, {0, 1.5, 3, 4},
                                   std::vector<QEL_2dPoint>{{-1, -5.5}, {-1, -5.5}, {-6.5, -2.5}, {6.5, -7.5}},
                                   {0.25, 1, 2, 1}),
         nurbsOf<QEL_NurbsCurve2d>(1, {0, 0.5, 1.5}, std::vector<QEL_2dPoint>{{-3.5, 3}, {-3.5, 3}, {7.5, 4}}), 1.5,
         0.375, 86.5 / std::sqrt(194.0)},
        // The search between pieces ended a rounding short of the second polyline's vertex
        // (1, -2.5), inside its snap zone, against the first one's vertex (2, -0.5): the distance
        // falls along the segment after it, to the foot at 17 / sqrt(61).
        {"from the snap zone below a vertex",
         nurbsOf<QEL_NurbsCurve2d>(1, {0, 0.5, 1.5, 2.5},
                                   std::vector<QEL_2dPoint>{{-5, -3}, {7, 2}, {2, -0.5}, {4.5, 4.5}}, {2, 1, 2, 2}),
         nurbsOf<QEL_NurbsCurve2d>(1, {0, 1, 1.5, 2}, std::vector<QEL_2dPoint>{{0, -2}, {1, -2.5}, {-5, 2.5}, {2, 2.5}},
                                   {1, 2.625, 2, 1}),
         0.625, 1, 17 / std::sqrt(61.0)},
        // The polyline stands still at (8, 7) on [0, 1.5]: the descent from its far end overshot
        // to a rounding above its vertex at 1.5, which is evaluated on the still span below, so
        // that its parameter seemed settled; the distance falls back along the segment, to the
        // foot of the quadratic's end (2.5, 1) at 6.5 / sqrt(202).
        {"a rounding above a vertex beyond a still span",
         nurbsOf<QEL_NurbsCurve2d>(2, {0, 0, 1, 1}, std::vector<QEL_2dPoint>{{3.5, 8}, {2.5, 1}, {2.5, 1}},
                                   {2.625, 2, 1}),
         nurbsOf<QEL_NurbsCurve2d>(1, {0, 0.5, 1.5, 2.5}, std::vector<QEL_2dPoint>{{8, 7}, {8, 7}, {8, 7}, {-1, -4}},
                                   {0.25, 1, 0.25, 1}),
         0.125, 2.5, 6.5 / std::sqrt(202.0)},
        // The cubic stands still at (-1.5, -3) about its knot 1 (three control points coincide),
        // and the search came into the snap zone below the polyline's vertex (3, 4.5), where
        // the point lies straight off the segment before it: past the zones the cubic's point
        // barely moves, and the distance falls along the segment after the vertex, to the foot
        // at 83.25 / sqrt(111.25).
        {"beside a vertex against a still point",
         nurbsOf<QEL_NurbsCurve2d>(
             3, {0, 0, 0, 1, 1.5, 3, 3, 3},
             std::vector<QEL_2dPoint>{{-4, -7.5}, {-1.5, -3}, {-1.5, -3}, {-1.5, -3}, {4.5, -7.5}, {8, -0.5}}),
         nurbsOf<QEL_NurbsCurve2d>(
             1, {0, 1.5, 2.5, 3.5, 5},
             std::vector<QEL_2dPoint>{{-2, 7.5}, {3, 4.5}, {-7.5, 5.5}, {-7.5, 5.5}, {-3, -0.5}}),
         0.375, 1.25, 83.25 / std::sqrt(111.25)},
    };
    for (Case const& c : cases) {
        QEL_Interval R1 = c.c1->getDomain(), R2 = c.c2->getDomain();
        QEL_2dPoint p1, p2;
        double t1 = 0, t2 = 0;
        const double d = DU::evalMinDist(c.c1, c.c2, c.s1, c.s2, R1, R2, &p1, &p2, &t1, &t2);
        EXPECT_NEAR(d, c.d, 1e-12) << c.what;
        expectStationaryAlong(c.c1, t1, R1, p2, 20.0, c.what);
        expectStationaryAlong(c.c2, t2, R2, p1, 20.0, c.what);
    }
}

TEST(DistStalledPairs, PairLeavingAStillPointDoublesItsStepsToTheCrossing)
{
    // The cubic stands still at (4, 4.5) at its knot 3 (three control points coincide), where the
    // search starts; the quadratic runs up and down the line x = 3.5 over [1, 2.5]. The damped
    // steps away from the still point gain a rounding's worth of distance each at first, and
    // only doubled steps reach the crossing of the curves within the step limit.
    const QEL_Curve2d_ptr line = nurbsOf<QEL_NurbsCurve2d>(
        2, {0, 0, 1, 2.5, 4, 4}, std::vector<QEL_2dPoint>{{3.5, 2.5}, {3.5, 2.5}, {3.5, 5.5}, {3.5, 0}, {1, 6}});
    const QEL_Curve2d_ptr cubic = nurbsOf<QEL_NurbsCurve2d>(
        3, {0, 0, 0, 1.5, 3, 4.5, 6, 6, 6},
        std::vector<QEL_2dPoint>{{5.5, 5.5}, {-5, 7.5}, {4, 4.5}, {4, 4.5}, {4, 4.5}, {1, 2.5}, {1, 2.5}});
    QEL_Interval R1 = line->getDomain(), R2 = cubic->getDomain();
    QEL_2dPoint p1, p2;
    double t1 = 0, t2 = 0;
    const double d = DU::evalMinDist(line, cubic, 3, 3, R1, R2, &p1, &p2, &t1, &t2);
    EXPECT_LT(d, 1e-12);
    EXPECT_NEAR(p1[0], 3.5, 1e-12);
    expectStationaryAlong(line, t1, R1, p2, 20.0, "line");
    expectStationaryAlong(cubic, t2, R2, p1, 20.0, "cubic");
}

TEST(DistStalledPairs, ListedPairInTheSnapZoneOfAKnotKeepsTheOtherOnItsFoot)
{
    // A listed minimum has the first cubic's parameter in the snap zone of its knot 1.5, where the
    // steps along it no longer move its point. The other parameter had reached its foot; the
    // pair with the first held where it was and the other searched again was nearer by rounding
    // alone, and its foot less exact, and took its place.
    const QEL_Curve2d_ptr first = nurbsOf<QEL_NurbsCurve2d>(
        3, {0, 0, 0, 1.5, 3, 3, 3}, std::vector<QEL_2dPoint>{{-5, -7}, {1.5, -4.5}, {-7.5, 0}, {-7.5, 0}, {-7.5, 0}});
    const QEL_Curve2d_ptr second = nurbsOf<QEL_NurbsCurve2d>(
        3, {0, 0, 0, 1.5, 2, 3.5, 4, 4, 4},
        std::vector<QEL_2dPoint>{{-0.5, 7.5}, {-5, -4}, {-4.5, 8}, {0.5, -1.5}, {-7, 3.5}, {-2, 4.5}, {-5, -1}});
    QEL_ListOfDouble dists, l1, l2;
    ListOfQEL_2dPoint p1, p2;
    const size_t n = DU::evalMinDists(first, second, dists, &p1, &p2, &l1, &l2);
    size_t inZone = 0;
    for (size_t k = 0; k < n; ++k) {
        if (!(std::fabs(l1[k] - 1.5) <= 2 * first->getParameterSnapTolerance()))
            continue;
        ++inZone;
        expectStationaryAlong(second, l2[k], second->getDomain(), p1[k], 20.0, "second cubic");
    }
    EXPECT_EQ(inZone, 1u);
}

TEST(DistStalledPairs, ListedPairInTheSnapZoneOfAnEndPutsTheOtherOnItsFoot)
{
    // A listed minimum has the quadratic's parameter in the snap zone of its end 2, where its
    // slope cannot be followed, and the rational cubic's parameter, where the cubic moves slowly,
    // a few billionths short of its foot: the pair with the end held and the cubic's parameter
    // searched again is as near to rounding, and the cubic's slope is gone there.
    const QEL_Curve2d_ptr cubic = nurbsOf<QEL_NurbsCurve2d>(
        3, {0, 0, 0, 1, 2, 3, 4, 4, 4},
        std::vector<QEL_2dPoint>{{-1, 2}, {-1, 2}, {-1, 2}, {-1, 2}, {-4.5, -1}, {-3.5, 0.5}, {4.5, 6}},
        {0.25, 0.5, 2, 1, 1, 0.5, 1});
    const QEL_Curve2d_ptr quadratic = nurbsOf<QEL_NurbsCurve2d>(
        2, {0, 0, 1, 2, 2}, std::vector<QEL_2dPoint>{{5.5, -3.5}, {-2.5, 7}, {3, -6.5}, {-4, -0.5}});
    QEL_ListOfDouble dists, l1, l2;
    ListOfQEL_2dPoint p1, p2;
    const size_t n = DU::evalMinDists(cubic, quadratic, dists, &p1, &p2, &l1, &l2);
    size_t inZone = 0;
    for (size_t k = 0; k < n; ++k) {
        if (!(2 - l2[k] <= 2 * quadratic->getParameterSnapTolerance()))
            continue;
        ++inZone;
        expectStationaryAlong(cubic, l1[k], cubic->getDomain(), p2[k], 20.0, "rational cubic");
    }
    EXPECT_EQ(inZone, 1u);
}

} // namespace

// A local pair converging onto the kink that ends its range stops inside the kink's snap zone,
// where the evaluator puts it on the kink: it is reported on the kink, the range's end, not a
// rounding short of it where the next segment's slope would seem to lead on out of the range.
TEST(DistStalledPairs, LocalPairInTheSnapZoneOfAKinkEndingItsRangeIsOnTheKink)
{
    // The cubic passes through (-1.5, -3) at t = 1, where three control points coincide; the
    // polyline's first segment ends at (3, 4.5), its kink at 1.5.
    const QEL_Curve3d_ptr cubic = nurbsOf<QEL_NurbsCurve3d>(
        3, {0, 0, 0, 1, 1.5, 3, 3, 3},
        std::vector<QEL_3dPoint>{{-4, -7.5, 0}, {-1.5, -3, 0}, {-1.5, -3, 0}, {-1.5, -3, 0}, {4.5, -7.5, 0},
                                 {8, -0.5, 0}});
    const QEL_Curve3d_ptr polyline = nurbsOf<QEL_NurbsCurve3d>(
        1, {0, 1.5, 2.5, 3.5, 5},
        std::vector<QEL_3dPoint>{{-2, 7.5, 0}, {3, 4.5, 0}, {-7.5, 5.5, 0}, {-7.5, 5.5, 0}, {-3, -0.5, 0}});
    // Ranges that do not hold the starts: the G1 ranges around them are searched.
    QEL_Interval r1(-3.6875, -4), r2(0.75, 0);
    QEL_3dPoint p1, p2;
    double t1 = 0, t2 = 0;
    const double d = DU::evalMinDist(cubic, polyline, 0.375, 1.25, r1, r2, &p1, &p2, &t1, &t2);
    ASSERT_EQ(r2.getMax(), 1.5);
    EXPECT_EQ(t2, 1.5);
    EXPECT_NEAR(p2.Dist(QEL_3dPoint(3, 4.5, 0)), 0.0, 1e-12);
    EXPECT_NEAR(p1.Dist(QEL_3dPoint(-1.5, -3, 0)), 0.0, 1e-9);
    EXPECT_NEAR(d, std::sqrt(76.5), 1e-12);
}
