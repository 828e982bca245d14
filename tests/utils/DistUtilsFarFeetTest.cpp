#include "qel/utils/DistUtils.h"

#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "tests/utils/DistFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

// Feet of points far from a small curve, against closed forms: the distance is many times the
// curve's size, so that a step that is short against the distance still moves the foot along the
// curve by far more than rounding.

namespace {

using DU = QEL_DistUtils;

// A rational cubic on [2, 6] in the plane z = 0.71875 whose span [3, 6] runs along the line
// x = 0.71875 from y = 0.71875 down to y = -2.5 (its weights make the speed vary along it), and
// whose span [2, 3] bends off towards x = -0.71875.
QEL_Curve3d_ptr planarRationalCubic()
{
    const QEL_3dPoint bend(-0.71875, -0.53125, 0.71875), top(0.71875, 0.71875, 0.71875),
        bottom(0.71875, -2.5, 0.71875);
    return QEL_Curve3d_ptr(dist_test::nurbsOf<QEL_NurbsCurve3d, QEL_3dPoint>(
        3, {2, 2, 2, 3, 6, 6, 6}, {bend, top, top, top, bottom}, {0.796875, 2.609375, 2.609375, 2.609375, 2.609375}));
}

TEST(DistFarFeet, PointFarAbovePlanarCurveHasTheFootBelowIt)
{
    const QEL_Curve3d_ptr curve = planarRationalCubic();
    ASSERT_TRUE(curve->isValid());
    QEL_ListOfDouble params;
    ListOfQEL_3dPoint samples;
    QEL_ConstructionUtils::getDiscretization(curve, params, samples, nullptr, 12, 0, 0);
    // Points straight above the segment: the foot is the point below, at the height's distance.
    for (double y : {-0.875, 0.25, -2.0})
        for (double height : {1e3, 3e4, 131063.12505590025}) {
            const QEL_3dPoint p(0.71875, y, height), truth(0.71875, y, 0.71875);
            // Rounding of the scene: a thousand units of the last place of the height.
            const double tol = 1e3 * DBL_EPSILON * height;
            auto expectFoot = [&](char const* form, QEL_3dPoint const& foot, double t, double d) {
                EXPECT_LT(foot.Dist(truth), tol) << form << " y " << y << " height " << height;
                EXPECT_NEAR(d, height - 0.71875, tol) << form << " y " << y << " height " << height;
                QEL_3dPoint at;
                ASSERT_TRUE(curve->evalPointAt(t, at));
                EXPECT_LT(at.Dist(truth), tol) << form << " y " << y << " height " << height;
            };
            QEL_3dPoint foot;
            double t = 0, d = 0;
            DU::closestPoint(p, curve, foot, &t, &d, nullptr);
            expectFoot("global", foot, t, d);
            DU::closestPoint(p, curve, params, samples, foot, &t, &d, nullptr);
            expectFoot("sampled", foot, t, d);
            for (double start : {3.2, 4.5, 5.6165594855305461}) {
                QEL_Interval range(3, 6);
                DU::closestPoint(p, curve, start, range, foot, &t, &d, nullptr);
                expectFoot("local", foot, t, d);
            }
        }
}

// A planar curve (z = 0.5) of the given degree, knots and control points.
QEL_Curve3d_ptr planarCurve(size_t degree, std::vector<double> const& knots, std::vector<QEL_2dPoint> const& points)
{
    std::vector<QEL_3dPoint> lifted;
    for (QEL_2dPoint const& p : points)
        lifted.push_back(QEL_3dPoint(p[0], p[1], 0.5));
    return QEL_Curve3d_ptr(dist_test::nurbsOf<QEL_NurbsCurve3d>(degree, knots, lifted));
}

// The foot of q on a smooth curve where it is interior: the densest sample nearest to q, then
// bisection on the sign of the distance's derivative in the sample interval beside it where the
// derivative turns from falling to rising.
QEL_3dPoint interiorFoot(QEL_Curve3d_ptr const& curve, QEL_3dPoint const& q)
{
    const QEL_Interval domain = curve->getDomain();
    const int n = 20000;
    auto at = [&](int i) { return domain.getValueAtBarycentricCoordinate(static_cast<double>(i) / n); };
    auto slope = [&](double t) {
        QEL_3dPoint c;
        QEL_3dVector d;
        curve->evalDeriv1At(t, c, d);
        return (c - q) * d;
    };
    int best = 0;
    double nearest = HUGE_VAL;
    for (int i = 0; i <= n; ++i) {
        QEL_3dPoint c;
        curve->evalPointAt(at(i), c);
        if (c.Dist(q) < nearest) {
            nearest = c.Dist(q);
            best = i;
        }
    }
    double lo = at(best > 0 ? best - 1 : 0), hi = at(best < n ? best + 1 : n);
    if (slope(at(best)) > 0.0)
        hi = at(best);
    else
        lo = at(best);
    for (int k = 0; k < 200 && lo < hi; ++k) {
        const double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi)
            break;
        (slope(mid) > 0.0 ? hi : lo) = mid;
    }
    QEL_3dPoint foot;
    curve->evalPointAt(0.5 * (lo + hi), foot);
    return foot;
}

// Far above a planar curve the foot is that of the point's shadow on the plane: near to the curve,
// where the distance tells feet apart. The curves wind (the global search halves their spans) and
// the minimum lies beside the end of a half, where far away the distance no longer tells it from
// the end's.
TEST(DistFarFeet, GlobalFootFarAbovePlanarCurveIsTheFootOfItsShadow)
{
    struct Case {
        QEL_Curve3d_ptr curve;
        QEL_2dPoint shadow;
    };
    const Case cases[] = {
        {planarCurve(3, {1.5, 1.5, 1.5, 2, 2, 2, 3.25, 4.75, 4.75, 4.75},
                     {QEL_2dPoint(2.5, 0), QEL_2dPoint(2.5, 0), QEL_2dPoint(-2.5, 3.25), QEL_2dPoint(-3.625, -3.75),
                      QEL_2dPoint(-2.5, 0.375), QEL_2dPoint(-2.5, 0.375), QEL_2dPoint(-2.5, 0.375),
                      QEL_2dPoint(2.125, -0.125)}),
         QEL_2dPoint(-0.25, 1.125)},
        {planarCurve(4, {-3, -3, -3, -3, -2.5, -2.5, -2.5, -1.5, -1.5, -1.5, -1.5},
                     {QEL_2dPoint(-0.875, 1.125), QEL_2dPoint(-3.5, 1.625), QEL_2dPoint(-2.625, 2.25),
                      QEL_2dPoint(3.75, 3), QEL_2dPoint(1.375, -3.125), QEL_2dPoint(1.375, -3.125),
                      QEL_2dPoint(-0.875, 0), QEL_2dPoint(2.5, -0.625)}),
         QEL_2dPoint(1.25, -1.75)},
        {planarCurve(4, {0.5, 0.5, 0.5, 0.5, 2, 2, 2, 3.25, 4.25, 4.25, 4.25, 4.25},
                     {QEL_2dPoint(-1.75, -2.875), QEL_2dPoint(-1.75, -2.875), QEL_2dPoint(-1.75, -2.875),
                      QEL_2dPoint(0.25, -2), QEL_2dPoint(-1.5, -2.625), QEL_2dPoint(-1, -1), QEL_2dPoint(-1.875, 3.125),
                      QEL_2dPoint(-1.875, 3.125), QEL_2dPoint(-1.875, 3.125)}),
         QEL_2dPoint(-1.25, -1.375)},
    };
    for (Case const& c : cases) {
        ASSERT_TRUE(c.curve->isValid());
        const QEL_3dPoint truth = interiorFoot(c.curve, QEL_3dPoint(c.shadow[0], c.shadow[1], 0.5));
        for (double height : {2.5e5, -266817.67757670698, 3e5}) {
            const QEL_3dPoint p(c.shadow[0], c.shadow[1], 0.5 + height);
            QEL_3dPoint foot;
            double t = 0, d = 0;
            DU::closestPoint(p, c.curve, foot, &t, &d, nullptr);
            EXPECT_LT(foot.Dist(truth), 1e3 * DBL_EPSILON * std::fabs(height)) << c.shadow[0] << " " << height;
            EXPECT_NEAR(d, p.Dist(truth), 1e3 * DBL_EPSILON * std::fabs(height)) << c.shadow[0] << " " << height;
        }
    }
}

// Feet far from curves that jump at a knot of full multiplicity where the distance falls towards
// the jump along the branch above it: the foot is the point where that branch starts, at the
// jump. Far away the distance changes below its rounding over the last steps, and the searches
// used to end beside the jump (where the branch stands still, two control points coinciding, or at
// the edge of the knot's snap zone, inside which the curve is evaluated on the branch below), or go
// on along the branch below.
TEST(DistFarFeet, FootFarFromAJumpAboveWhichTheDistanceFallsIsOnTheJump)
{
    struct Case {
        size_t degree;
        std::vector<double> knots;
        std::vector<QEL_3dPoint> points;
        std::vector<double> weights;
        double jump;
        // The control point the branch above the jump starts at.
        size_t first;
        QEL_3dPoint p;
        // The local search's start and range, or (samples > 0) the sampled form over that many
        // samples of the curve.
        double start;
        QEL_Interval range;
        int samples;
    };
    const Case cases[] = {
        {2,
         {2.5, 2.5, 3, 3, 3, 3.5, 4.5, 4.5},
         {QEL_3dPoint(2.125, -2.125, 3.25), QEL_3dPoint(-3.625, -2.125, -1.5), QEL_3dPoint(-1.625, -1.25, 2.125),
          QEL_3dPoint(2, -2, 0.5), QEL_3dPoint(2, -2, 0.5), QEL_3dPoint(-0.25, -0.5, 0.875),
          QEL_3dPoint(-2.375, -0.5, 3.5)},
         {},
         3.0,
         3,
         QEL_3dPoint(3.625, -4, -247052.94220065462),
         4.5,
         QEL_Interval(2.5, 4.5),
         0},
        {2,
         {-2.5, -2.5, -1.75, -1.75, -1.75, 0.25, 2, 2},
         {QEL_3dPoint(-1.875, -2.375, 0.5), QEL_3dPoint(-1.875, -2.375, 0.5), QEL_3dPoint(-1.375, 2.75, 0.5),
          QEL_3dPoint(0.75, -0.875, 0.5), QEL_3dPoint(0.75, -0.875, 0.5), QEL_3dPoint(-3.375, -2.875, 0.5),
          QEL_3dPoint(1.375, -2.875, 0.5)},
         {0.875, 0.125, 1.5, 3.125, 3, 1.875, 1.625},
         -1.75,
         3,
         QEL_3dPoint(3.25, -2.375, -15811.388300841896),
         0.3125,
         QEL_Interval(-2.5, 2),
         0},
        // The branch above moves off at once; the searches ended at the edge of the snap zone.
        {3,
         {3, 3, 3, 3.5, 3.5, 3.5, 3.5, 4.75, 4.75, 4.75},
         {QEL_3dPoint(-3.375, 3.25, 0.5), QEL_3dPoint(-3.375, 3.25, 0.5), QEL_3dPoint(-2.375, -3.25, 0.5),
          QEL_3dPoint(0.625, 1.25, 0.5), QEL_3dPoint(4, 2.875, 0.5), QEL_3dPoint(1.875, -0.75, 0.5),
          QEL_3dPoint(1.875, -0.75, 0.5), QEL_3dPoint(1.875, -0.75, 0.5)},
         {},
         3.5,
         4,
         QEL_3dPoint(88939.059192235669, 1.5, 177878.11838447134),
         3.4375,
         QEL_Interval(3, 4.75),
         0},
        {1,
         {-0.5, 0.5, 1.5, 1.5, 2.25},
         {QEL_3dPoint(-3.625, 4, 0.875), QEL_3dPoint(-3.625, 4, 0.875), QEL_3dPoint(0.5, 3.625, -1.125),
          QEL_3dPoint(-3.25, -1.5, 2.625), QEL_3dPoint(-2.125, 2.75, -3.5)},
         {2.625, 3.5, 1.5, 2.75, 4},
         1.5,
         3,
         QEL_3dPoint(0.375, 3.625, 656.25),
         0.2734375,
         QEL_Interval(0.1875, 1.5625),
         0},
        // The branch below is one point; the sampled search started from the samples above.
        {3,
         {1, 1, 1, 2.25, 2.25, 2.25, 2.25, 3.5, 3.5, 3.5},
         {QEL_3dPoint(2.25, 1.875, 0.5), QEL_3dPoint(2.25, 1.875, 0.5), QEL_3dPoint(2.25, 1.875, 0.5),
          QEL_3dPoint(2.25, 1.875, 0.5), QEL_3dPoint(-1, 1.5, 0.5), QEL_3dPoint(-1, 1.5, 0.5),
          QEL_3dPoint(3.625, -2.5, 0.5), QEL_3dPoint(2.625, 1.25, 0.5)},
         {0.375, 2.75, 2.125, 0.375, 3.75, 2.375, 2.125, 2.875},
         2.25,
         4,
         QEL_3dPoint(-2, 2.75, 217406.58913657605),
         0,
         QEL_Interval(),
         10},
    };
    for (Case const& c : cases) {
        const QEL_Curve3d_ptr curve(dist_test::nurbsOf<QEL_NurbsCurve3d>(c.degree, c.knots, c.points, c.weights));
        ASSERT_TRUE(curve->isValid());
        const QEL_3dPoint branch = c.points[c.first];
        QEL_3dPoint foot;
        double t = 0, d = 0;
        if (c.samples > 0) {
            QEL_ListOfDouble params;
            ListOfQEL_3dPoint samples;
            QEL_ConstructionUtils::getDiscretization(curve, params, samples, nullptr, c.samples, 0, 0);
            DU::closestPoint(c.p, curve, params, samples, foot, &t, &d, nullptr);
        } else {
            QEL_Interval range = c.range;
            DU::closestPoint(c.p, curve, c.start, range, foot, &t, &d, nullptr);
        }
        EXPECT_NEAR(t, c.jump, curve->getParameterSnapTolerance()) << c.jump;
        EXPECT_LT(foot.Dist(branch), 1e3 * DBL_EPSILON * c.p.Dist(branch)) << c.jump;
        EXPECT_NEAR(d, c.p.Dist(branch), 1e3 * DBL_EPSILON * c.p.Dist(branch)) << c.jump;
    }
}

// Far above a small planar curve the global foot is nearest to the point's shadow, also where
// other feet lie farther by little against the distance: the distance exceeds the height by the
// square of the shadow's distance over twice the height, so that feet 0.8 apart along the curve
// differ by 4e-7 in distance at 7e5 above it, thousands of units of its last place. The truth is
// the nearest point to the shadow over dense samples, refined by golden sections.
TEST(DistFarFeet, GlobalFootFarAboveSmallCurveIsNearestToTheShadow)
{
    struct Case {
        QEL_Curve3d_ptr curve;
        QEL_2dPoint shadow;
    };
    const Case cases[] = {
        // Its nearest point is the end of the arch beyond the kink at 1.5.
        {planarCurve(2, {0, 0, 1.5, 1.5, 2.5, 2.5},
                     {QEL_2dPoint(-2, -1), QEL_2dPoint(0.75, -1.875), QEL_2dPoint(1, 0.125),
                      QEL_2dPoint(-1.625, -0.5), QEL_2dPoint(0.5, -2)}),
         QEL_2dPoint(0.5, -1.875)},
        // Its nearest point is its end (0.625, 0.375).
        {planarCurve(4, {0, 0, 0, 0, 1.5, 3, 4.5, 6, 6, 6, 6},
                     {QEL_2dPoint(-1.625, -1), QEL_2dPoint(1.5, -1.5), QEL_2dPoint(0.875, -1.75),
                      QEL_2dPoint(-1.875, 2), QEL_2dPoint(-1, -0.25), QEL_2dPoint(2, -2), QEL_2dPoint(-1.125, 1.125),
                      QEL_2dPoint(0.625, 0.375)}),
         QEL_2dPoint(1.25, -0.125)},
    };
    for (Case const& c : cases) {
        ASSERT_TRUE(c.curve->isValid());
        const QEL_Interval domain = c.curve->getDomain();
        auto shadowDistance = [&](double t) {
            const QEL_3dPoint q = c.curve->getPointAt(t);
            return std::hypot(q[0] - c.shadow[0], q[1] - c.shadow[1]);
        };
        const double r = dist_test::bruteMinimum(shadowDistance, domain.getMin(), domain.getMax(), 20000);
        for (double height : {7e5, -4e5}) {
            const QEL_3dPoint p(c.shadow[0], c.shadow[1], 0.5 + height);
            const double truth = std::hypot(height, r);
            QEL_3dPoint foot;
            double t = 0, d = 0;
            DU::closestPoint(p, c.curve, foot, &t, &d, nullptr);
            // A few units of the last place of the distance.
            const double tol = 8 * DBL_EPSILON * std::fabs(height);
            EXPECT_LE(d, truth + tol) << c.shadow[0] << " " << height;
            EXPECT_NEAR(p.Dist(foot), d, tol) << c.shadow[0] << " " << height;
            EXPECT_LT(c.curve->getPointAt(t).Dist(foot), 1e-12) << c.shadow[0] << " " << height;
        }
    }
}

} // namespace
