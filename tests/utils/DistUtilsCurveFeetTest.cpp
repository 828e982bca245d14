#include "qel/utils/DistUtils.h"

#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "tests/utils/DistFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Local, sampled and global curve feet against closed forms: the feet on polylines (segment
// projections and vertices), on circles and at a cusp, where the searches used to stop short of
// a break, to cross breaks when the start lay beyond the domain, or to end on flat stretches,
// and feet inside the snap zone of a knot at a range end.

namespace {

using DU = QEL_DistUtils;

using dist_test::nurbsOf;

QEL_NurbsCurve3d_ptr nurbsCurve(size_t degree, std::vector<double> const& knots, std::vector<QEL_3dPoint> const& points,
                                std::vector<double> const& weights = {})
{
    return nurbsOf<QEL_NurbsCurve3d>(degree, knots, points, weights);
}

// A degree-1 NURBS curve through the points with the given knot values (an inner one listed
// once for a kink, twice for a jump).
QEL_Curve3d_ptr polylineNurbs(std::vector<double> const& knots, std::vector<QEL_3dPoint> const& points)
{
    return QEL_Curve3d_ptr(nurbsCurve(1, knots, points));
}

// The nearest point to p on the segment [a, b] and its fraction along it.
QEL_3dPoint segmentFoot(QEL_3dPoint const& p, QEL_3dPoint const& a, QEL_3dPoint const& b, double& s)
{
    const QEL_3dVector e = b - a;
    s = std::min(1.0, std::max(0.0, ((p - a) * e) / (e * e)));
    return a + e * s;
}

// Three separate segments on [0, 1], [1, 2] and [2, 3]: the curve jumps at 1 and at 2.
const std::vector<QEL_3dPoint> JUMPING = {
    QEL_3dPoint(3, -1.75, -2.8125),           QEL_3dPoint(-2.8125, -2, 1.78125),
    QEL_3dPoint(-3.125, -0.375, -0.28125),    QEL_3dPoint(-1.21875, -3.78125, -2.71875),
    QEL_3dPoint(-2.0625, 0.0625, 0.25),       QEL_3dPoint(3.03125, 3.53125, 3.40625)};

TEST(DistCurveFeet, LocalFootFromOutsideItsRangeStaysInThePieceAroundTheStart)
{
    const QEL_Curve3d_ptr curve = polylineNurbs({0, 1, 1, 2, 2, 3}, JUMPING);
    const QEL_3dPoint points[] = {QEL_3dPoint(-3.375, 1.59375, -2.21875), QEL_3dPoint(1.59375, -1.84375, -2.21875),
                                  QEL_3dPoint(0, 0, 0), QEL_3dPoint(-1, 2, 3)};
    struct Case {
        double start;
        QEL_Interval range;
        size_t piece;
    };
    // Starts beyond either domain end (the piece at that end), and inside the domain but outside
    // the range passed (the piece around the start).
    const Case cases[] = {{3.03125, QEL_Interval(0.0625, 0.25), 2},
                          {3.53125, QEL_Interval(0.25, 3.03125), 2},
                          {-0.75, QEL_Interval(), 0},
                          {1.4, QEL_Interval(0.0625, 0.25), 1},
                          {2.6, QEL_Interval(0.5, 1.5), 2}};
    for (QEL_3dPoint const& p : points)
        for (Case const& c : cases) {
            QEL_Interval range = c.range;
            QEL_3dPoint foot;
            double t = 0, d = 0;
            DU::closestPoint(p, curve, c.start, range, foot, &t, &d, nullptr);
            const double lo = static_cast<double>(c.piece);
            EXPECT_EQ(range.getMin(), lo) << c.start;
            EXPECT_EQ(range.getMax(), lo + 1.0) << c.start;
            double s = 0;
            const QEL_3dPoint truth = segmentFoot(p, JUMPING[2 * c.piece], JUMPING[2 * c.piece + 1], s);
            EXPECT_NEAR(t, lo + s, 1e-12) << c.start;
            EXPECT_NEAR(d, p.Dist(truth), 1e-12) << c.start;
            EXPECT_LT(foot.Dist(truth), 1e-12) << c.start;
        }
}

} // namespace

namespace {

// A quadratic NURBS curve on [0, 1] of the given control points and one weight for all (so that
// it is polynomial), and its own Bernstein form for the references.
struct Quadratic {
    QEL_3dPoint P[3];
    QEL_3dPoint at(double t) const
    {
        const double s = 1.0 - t;
        return QEL_3dPoint(P[0][0] * s * s + 2.0 * P[1][0] * s * t + P[2][0] * t * t,
                           P[0][1] * s * s + 2.0 * P[1][1] * s * t + P[2][1] * t * t,
                           P[0][2] * s * s + 2.0 * P[1][2] * s * t + P[2][2] * t * t);
    }
    QEL_3dVector tangent(double t) const { return ((P[1] - P[0]) * (1.0 - t) + (P[2] - P[1]) * t) * 2.0; }
    QEL_Curve3d_ptr curve(double weight) const
    {
        return QEL_Curve3d_ptr(nurbsCurve(2, {0, 0, 1, 1}, {P[0], P[1], P[2]}, {weight, weight, weight}));
    }
};

// The part of v across the unit direction u.
QEL_3dVector acrossLine(QEL_3dVector const& v, QEL_3dVector const& u) { return v - u * (v * u); }

TEST(DistCurveFeet, LocalLineFootCrossesAFlatStretchToTheMinimum)
{
    // From the start of the curve the distance to the line falls slowly over a long stretch (it
    // is flat near 0.2) before it reaches its only minimum near 0.9: the damped steps used to
    // run out on the way.
    const Quadratic q{{QEL_3dPoint(3.96875, 3.96875, -3.9375), QEL_3dPoint(3.9375, 3.125, 3.96875),
                       QEL_3dPoint(-4, -3.90625, 1e-300)}};
    QEL_3dVector u(0.88600884916945966, -0.14897493924088259, 0.43908403144681191);
    const QEL_Line3d line(QEL_3dPoint(3.96875, -3.71875, -3.71875), u);
    u = line.getDirection();
    // The minimum where the slope of the distance along the curve turns, by bisection.
    const auto slope = [&](double t) { return acrossLine(q.at(t) - line.getOrigin(), u) * q.tangent(t); };
    double lo = 0.5, hi = 1.0;
    ASSERT_LT(slope(lo), 0.0);
    ASSERT_GT(slope(hi), 0.0);
    for (int k = 0; k < 200; ++k)
        (slope(0.5 * (lo + hi)) < 0.0 ? lo : hi) = 0.5 * (lo + hi);
    const double truth = 0.5 * (lo + hi);
    // Starts before the domain (the range around its start) and at points along the flat part.
    for (double start : {-3.71875, 0.0, 0.1, 0.25}) {
        QEL_Interval range(0.0, 1.0);
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(line, q.curve(4.234375), start, range, foot, &t, &d, nullptr);
        EXPECT_NEAR(t, truth, 1e-10) << start;
        EXPECT_NEAR(d, acrossLine(q.at(truth) - line.getOrigin(), u).Length(), 1e-12) << start;
    }
}

TEST(DistCurveFeet, LocalFootWithinSnapToleranceOfItsRangeEndLiesOnIt)
{
    // Degree 2 with a triple knot at 1.5 and three equal control points around it: the piece
    // before it arrives at the knot with no speed, the one after it leaves along (0, 19.4, 6.9),
    // and the distance to the line falls into the second piece. Searched in the range of the
    // first, the foot is the knot itself, on the range's end.
    const QEL_3dPoint corner(-3.53125, -3.53125, -3.53125);
    const QEL_NurbsCurve3d_ptr c =
        nurbsCurve(2, {0.0, 0.5, 1.5, 1.5, 1.5, 2.5, 3.5},
                   {QEL_3dPoint(-14.125, -3.53125, -3.53125), corner, corner, corner,
                    QEL_3dPoint(-3.53125, 15.875, 3.34375), QEL_3dPoint(-2.90625, 3.34375, 3.34375)});
    const QEL_Line3d line(QEL_3dPoint(3.34375, 3.34375, 3.34375),
                          QEL_3dVector(-0.055591598831870294, 0.70601330516475269, 0.70601330516475269));
    for (double start : {0.84375, 1.2, 1.4999}) {
        QEL_Interval range(1.8125, 3.96875);
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(line, QEL_Curve3d_ptr(c), start, range, foot, &t, &d, nullptr);
        EXPECT_EQ(range.getMin(), 0.5) << start;
        EXPECT_EQ(range.getMax(), 1.5) << start;
        EXPECT_EQ(t, 1.5) << start;
        EXPECT_LT(foot.Dist(corner), 1e-12) << start;
        EXPECT_NEAR(d, line.getDistanceTo(corner), 1e-12) << start;
    }
}

} // namespace

namespace {

TEST(DistCurveFeet, SampledFootHeldAtTheEndOfTheSamplesGoesOnIntoTheDomain)
{
    // x(t) = 3.96875 - 7.96875 (t / 3)^3 along x on [0, 3]: flat at its start, where three
    // control points coincide. The samples (not the curve's own) put the local start before the
    // domain, onto the flat start, and their span [1.09375, 1.59375] holds no foot: the global
    // stage over it used to end on its end 1.59375, where the distance still falls.
    const QEL_3dPoint flat(3.96875, 0, 0);
    const QEL_NurbsCurve3d_ptr c = nurbsCurve(3, {0, 0, 0, 3, 3, 3}, {flat, flat, flat, QEL_3dPoint(-4, 0, 0)});
    QEL_ListOfDouble parameters;
    ListOfQEL_3dPoint samples;
    for (double t : {1.59375, -3.375, -0.875, 1.09375})
        parameters.Append(t);
    for (double x : {-0.75, -1.1875, -2.03125, -3.0})
        samples.Append(QEL_3dPoint(x, 0, 0));
    for (double x : {-1.5625, 0.5, 3.0}) {
        const QEL_3dPoint p(x, 0.25, 0);
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(p, QEL_Curve3d_ptr(c), parameters, samples, foot, &t, &d, nullptr);
        EXPECT_NEAR(t, 3.0 * std::cbrt((3.96875 - x) / 7.96875), 1e-9) << x;
        EXPECT_NEAR(d, 0.25, 1e-12) << x;
    }
}

} // namespace

namespace {

TEST(DistCurveFeet, LocalFootEndsOnTheFlatStretchItApproaches)
{
    // Rational cubic along x: every control point but the sixth at 0.5625, so that the curve
    // stands still at 0.5625 over [0, 1.2] and leaves it with third-order contact. The steps
    // towards the flat stretch (or the end, where the curve is back at 0.5625) converge
    // linearly; on the knot they are put on, the speed and the distance's curvature vanish to
    // rounding, and a last step must not leave for a farther point.
    const QEL_3dPoint low(0.5625, 0, 0);
    // Knots in steps of 0.6 (the third one rounded down a unit), as a fuzz input had them.
    const QEL_NurbsCurve3d_ptr c =
        nurbsCurve(3, {0.0, 0.0, 0.0, 0.6, 1.2, 1.7999999999999998, 2.4, 3.0, 3.0, 3.0},
                   {low, low, low, low, low, QEL_3dPoint(0.6875, 0, 0), low, low},
                   {2.53125, 1.75, 2.53125, 2.515625, 2.53125, 2.53125, 2.53125, 2.53125});
    const QEL_3dPoint p(-2.8125, 0, 0);
    for (double start : {1.25, 1.5, 2.0, 2.9}) {
        QEL_Interval range(0.3125, 0.5625);
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(p, QEL_Curve3d_ptr(c), start, range, foot, &t, &d, nullptr);
        EXPECT_EQ(d, 3.375) << start;
        // The stretch, or the curve's end, where it comes back to 0.5625.
        EXPECT_TRUE(t <= 1.2 + c->getParameterSnapTolerance() || t == 3.0) << start << " " << t;
    }
}

} // namespace

namespace {

// The start parameters at the given fractions of a curve's domain.
std::vector<double> startsAlong(QEL_Curve3d_ptr const& c, std::vector<double> const& fractions)
{
    const QEL_Interval d = c->getDomain();
    std::vector<double> out;
    for (double f : fractions)
        out.push_back(d.getMin() + f * d.getLength());
    return out;
}

// The angle of a point of the xy plane, and the difference of two angles in (-pi, pi].
double angleOf(QEL_3dPoint const& q) { return std::atan2(q[1], q[0]); }
double turn(double from, double to)
{
    double a = std::remainder(to - from, 2.0 * dist_test::PI);
    return a <= -dist_test::PI ? a + 2.0 * dist_test::PI : a;
}

TEST(DistCurveFeet, EverySearchOnTheUnitCircleEndsOnTheRadialFoot)
{
    // On a circle the nearest point to p is p / |p|, and along the shorter arc from any point
    // towards it the distance falls: a local search descends that way to the foot, or to the
    // seam where that arc crosses it (the search never wraps across the seam, where the
    // distance falls into the domain's end).
    const QEL_Curve3d_ptr circle(dist_test::unitCircle3d());
    const std::vector<double> starts = startsAlong(circle, {0.0, 0.1, 0.3, 0.45, 0.6, 0.8, 0.97, 1.0});
    QEL_3dPoint seam;
    ASSERT_TRUE(circle->evalPointAt(circle->getDomain().getMin(), seam));
    // Whether the angle grows with the parameter (1) or falls (-1).
    QEL_3dPoint next;
    ASSERT_TRUE(circle->evalPointAt(circle->getDomain().getMin() + 0.01 * circle->getDomain().getLength(), next));
    const double orientation = turn(angleOf(seam), angleOf(next)) > 0.0 ? 1.0 : -1.0;
    for (double radius : {0.25, 0.9, 1.6, 7.0})
        for (double angle = 0.05; angle < 2.0 * dist_test::PI; angle += 0.7) {
            const QEL_3dPoint p(radius * std::cos(angle), radius * std::sin(angle), 0.0);
            const QEL_3dPoint radial(std::cos(angle), std::sin(angle), 0.0);
            QEL_3dPoint foot;
            double t = 0, d = 0;
            DU::closestPoint(p, circle, foot, &t, &d, nullptr);
            EXPECT_LT(foot.Dist(radial), 1e-12) << radius << " " << angle;
            EXPECT_NEAR(d, std::fabs(radius - 1.0), 1e-12) << radius << " " << angle;
            for (double start : starts) {
                QEL_3dPoint atStart;
                ASSERT_TRUE(circle->evalPointAt(start, atStart));
                const double toFoot = turn(angleOf(atStart), angle);
                const double toSeam = turn(angleOf(atStart), angleOf(seam));
                // Starts near the opposite point could go either way.
                if (std::fabs(toFoot) > dist_test::PI - 0.05)
                    continue;
                // From a start on the seam the search moves into the domain only: the way the
                // parameter runs from that end.
                const QEL_Interval domain = circle->getDomain();
                const bool onSeam = start == domain.getMin() || start == domain.getMax();
                const double inward = (start == domain.getMin() ? 1.0 : -1.0) * orientation;
                const bool acrossSeam = onSeam ? inward * toFoot < 0.0
                                               : toSeam * toFoot > 0.0 && std::fabs(toSeam) < std::fabs(toFoot);
                const QEL_3dPoint truth = acrossSeam ? seam : radial;
                // The whole domain, and no range (then the G1 range around the start, the whole
                // closed circle, is searched).
                for (bool whole : {true, false}) {
                    QEL_Interval range = whole ? circle->getDomain() : QEL_Interval();
                    DU::closestPoint(p, circle, start, range, foot, &t, &d, nullptr);
                    EXPECT_LT(foot.Dist(truth), 1e-12) << radius << " " << angle << " from " << start;
                    EXPECT_NEAR(d, p.Dist(truth), 1e-12) << radius << " " << angle << " from " << start;
                }
            }
        }
}

TEST(DistCurveFeet, FeetAtPolylineVerticesAndOnItsSegments)
{
    // A degree-1 curve with kinks at its knots: a point in a vertex's normal cone has that vertex
    // as its foot, reached from either segment; a point facing a segment has its projection.
    const std::vector<QEL_3dPoint> v = {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                        QEL_3dPoint(2, 1, 0.5)};
    const QEL_Curve3d_ptr curve = polylineNurbs({0, 1, 2, 3}, v);
    struct Case {
        QEL_3dPoint p;
        std::vector<double> starts;
        double t;
    };
    double s1 = 0, s2 = 0;
    const QEL_3dPoint onFirst(0.3, -0.4, 0.2), onThird(1.5, 1.4, 0.0);
    segmentFoot(onFirst, v[0], v[1], s1);
    segmentFoot(onThird, v[2], v[3], s2);
    const Case cases[] = {
        {QEL_3dPoint(2, -1, 0), {0.2, 0.9, 1.5, 1.99}, 1.0},     // the corner at (1, 0)
        {QEL_3dPoint(1.5, -0.5, -0.3), {0.5, 1.2}, 1.0},         // the same corner, off the plane
        {QEL_3dPoint(0.2, 1.8, 0.0), {1.1, 1.6, 2.3, 2.9}, 2.0}, // the corner at (1, 1)
        {onFirst, {0.05, 0.5, 0.95}, s1},
        {onThird, {2.05, 2.5, 2.95}, 2.0 + s2},
    };
    for (Case const& c : cases)
        for (double start : c.starts) {
            QEL_Interval range = curve->getDomain();
            QEL_3dPoint foot, truth;
            double t = 0, d = 0;
            ASSERT_TRUE(curve->evalPointAt(c.t, truth));
            DU::closestPoint(c.p, curve, start, range, foot, &t, &d, nullptr);
            EXPECT_NEAR(t, c.t, 1e-12) << c.p[0] << " " << c.p[1] << " from " << start;
            EXPECT_LT(foot.Dist(truth), 1e-12) << c.p[0] << " " << c.p[1] << " from " << start;
            EXPECT_NEAR(d, c.p.Dist(truth), 1e-12) << c.p[0] << " " << c.p[1] << " from " << start;
        }
    // The global form finds the same feet.
    for (Case const& c : cases) {
        QEL_3dPoint foot, truth;
        double t = 0, d = 0;
        ASSERT_TRUE(curve->evalPointAt(c.t, truth));
        DU::closestPoint(c.p, curve, foot, &t, &d, nullptr);
        EXPECT_NEAR(t, c.t, 1e-12) << c.p[0] << " " << c.p[1];
        EXPECT_LT(foot.Dist(truth), 1e-12) << c.p[0] << " " << c.p[1];
    }
}

TEST(DistCurveFeet, FeetAtTheTipOfACusp)
{
    // The cubic over (0, 0), (1, 1), (0, 1), (1, 0) stops at t = 1/2 and turns back: its tip
    // (1/2, 3/4) is its highest point (y = 3 t (1 - t)), and near it x = 1/2 + 4 s^3 and
    // y = 3/4 - 3 s^2 (s = t - 1/2), so points above the tip have the tip as their foot, where
    // the speed vanishes.
    const QEL_Curve3d_ptr curve(nurbsCurve(
        3, {0, 0, 0, 1, 1, 1},
        {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(0, 1, 0), QEL_3dPoint(1, 0, 0)}));
    const QEL_3dPoint tip(0.5, 0.75, 0.0);
    for (QEL_3dPoint const& p : {QEL_3dPoint(0.5, 2, 0), QEL_3dPoint(0.55, 1.5, 0), QEL_3dPoint(0.45, 3, 0.2)}) {
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(p, curve, foot, &t, &d, nullptr);
        EXPECT_LT(foot.Dist(tip), 1e-12) << p[0] << " " << p[1];
        EXPECT_NEAR(d, p.Dist(tip), 1e-12) << p[0] << " " << p[1];
        for (double start : {0.3, 0.42, 0.58, 0.7}) {
            QEL_Interval range(0.0, 1.0);
            DU::closestPoint(p, curve, start, range, foot, &t, &d, nullptr);
            EXPECT_LT(foot.Dist(tip), 1e-12) << p[0] << " " << p[1] << " from " << start;
            EXPECT_NEAR(d, p.Dist(tip), 1e-12) << p[0] << " " << p[1] << " from " << start;
        }
    }
}

} // namespace

namespace {

TEST(DistCurveFeet, SampledFeetGoOnFromASampleRangeThatLeavesTheDomain)
{
    // Samples at 0 and before the domain of the segment from (0, 0, 0) to (1, 0, 0) on [0, 1],
    // or two samples a rounding apart at 0: the local search in the sample range is held at 0,
    // the domain's start, where the distance still falls into the domain. The foot is the
    // projection (0.6, 0, 0).
    const QEL_Curve3d_ptr segment = polylineNurbs({0, 1}, {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)});
    const QEL_3dPoint p(0.6, 0.3, 0.0);
    const QEL_Line3d line(p, QEL_3dVector(0, 0, 1));
    const double lists[][2] = {{0.0, -0.9375}, {6.2090833251483294e-66, -0.0}};
    for (auto const& list : lists) {
        QEL_ListOfDouble parameters;
        ListOfQEL_3dPoint samples;
        for (double t : list) {
            parameters.Append(t);
            samples.Append(QEL_3dPoint(t, 0, 0));
        }
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(p, segment, parameters, samples, foot, &t, &d, nullptr);
        EXPECT_NEAR(t, 0.6, 1e-12) << list[0];
        EXPECT_NEAR(d, 0.3, 1e-12) << list[0];
        // The distance to the line through p along z is the same.
        DU::closestPoint(line, segment, parameters, samples, foot, &t, &d, nullptr);
        EXPECT_NEAR(t, 0.6, 1e-12) << list[0];
        EXPECT_NEAR(d, 0.3, 1e-12) << list[0];
    }
}

} // namespace

namespace {

TEST(DistCurveFeet, LocalFootLeavesAStartWhereTheCurveStandsStill)
{
    // x(t) = 3.96875 - 7.96875 (t / 3)^3 along x: at t = 0 three control points coincide, so
    // that the first and second derivatives vanish there while the distance to points ahead
    // falls along the curve. A search from there (or from beside it) ends on the foot where
    // x(t) is the point's x.
    const QEL_3dPoint flat(3.96875, 0, 0);
    const QEL_Curve3d_ptr curve(nurbsCurve(3, {0, 0, 0, 3, 3, 3}, {flat, flat, flat, QEL_3dPoint(-4, 0, 0)}));
    for (double x : {-1.5625, 2.0, 3.9})
        for (double start : {0.0, 1e-7, 0.01}) {
            const QEL_3dPoint p(x, 0.25, 0);
            QEL_Interval range(0.0, 3.0);
            QEL_3dPoint foot;
            double t = 0, d = 0;
            DU::closestPoint(p, curve, start, range, foot, &t, &d, nullptr);
            EXPECT_NEAR(t, 3.0 * std::cbrt((3.96875 - x) / 7.96875), 1e-9) << x << " from " << start;
            EXPECT_NEAR(d, 0.25, 1e-12) << x << " from " << start;
        }
}

} // namespace

namespace {

TEST(DistCurveFeet, LocalFootFromAFlatStretchDoesNotJumpToAPointThatIsNoFoot)
{
    // Rational quadratics along x whose last control points coincide, so that each stands still
    // at its last x over the spans they alone govern. From there the speed is rounding, and a
    // Newton step that looks short in length swings to the domain's start: a nearer point, but
    // one from which the distance still falls into the curve. The search must end on the flat
    // stretch (a weak minimum) or on a point of the curve at the target's x (distance zero).
    struct Case {
        std::vector<double> knots, x, w;
        double p, start;
        QEL_Interval range;
    };
    const Case cases[] = {
        {{0, 0, 0.25, 0.5, 0.75, 1, 1},
         {0.8125, -3.1875000000000004, -3.1875, -3.1875, -3.1875, -3.1875},
         {3.765625, 3.828125, 3.15625, 2.75, 0.25, 0.6875},
         -0.4375,
         2.75,
         QEL_Interval(-0.78125, 1.84375)},
        {{0, 0, 0.66666666666666663, 1.3333333333333333, 2, 2},
         {-1.84375, -1.03125, -2.40625, -2.40625, -2.40625},
         {3.90625, 2.328125, 1, 1.546875, 2.390625},
         -1.71875,
         3.875,
         QEL_Interval(-1.2343210123432101e+308, -1.9375)},
    };
    for (Case const& c : cases) {
        std::vector<QEL_3dPoint> points;
        for (double x : c.x)
            points.push_back(QEL_3dPoint(x, 0, 0));
        const QEL_Curve3d_ptr curve(nurbsCurve(2, c.knots, points, c.w));
        const double flat = c.x.back();
        const QEL_Interval domain = curve->getDomain();
        for (double start : {c.start, domain.getMax(), domain.getMax() - 1e-3}) {
            QEL_Interval range = start == c.start ? c.range : domain;
            QEL_3dPoint foot;
            double t = 0, d = 0;
            DU::closestPoint(QEL_3dPoint(c.p, 0, 0), curve, start, range, foot, &t, &d, nullptr);
            ASSERT_NE(t, QEL_UNSET) << start;
            const bool onStretch = std::fabs(foot[0] - flat) < 1e-12;
            EXPECT_TRUE(onStretch || d < 1e-12) << start << ": t " << t << " x " << foot[0];
            EXPECT_NEAR(d, onStretch ? std::fabs(c.p - flat) : 0.0, 1e-12) << start;
        }
    }
}

} // namespace

namespace {

TEST(DistCurveFeet, LineFootAtAJumpLiesOnTheNearerSideOfIt)
{
    // Degree-1 curve that jumps at 1.5 (the knot listed twice) from far above the line onto a
    // short segment beside it, whose distance to the line grows from its start. Within the snap
    // tolerance above 1.5 the curve is evaluated on the far side, so the steps closed in on the
    // end of that tolerance and stopped there, off the foot; the foot is the segment's start.
    const QEL_3dPoint a(-1.6875, -1.6875, -1.6875), b(-1.6875, -1.6875, -1.78125);
    const QEL_Curve3d_ptr curve = polylineNurbs(
        {0, 0.5, 1.5, 1.5, 2.5},
        {QEL_3dPoint(-1, 3.96875, 9.5), QEL_3dPoint(9.5, 9.5, 9.5), QEL_3dPoint(9.5, 9.5, 0.625), a, b});
    QEL_3dVector u(-0.18223281903128208, -0.12756297332189745, 0.97494558181735913);
    double length = 0;
    u.normalize(length);
    const QEL_Line3d line(QEL_3dPoint(-1.625, -1.375, -0.9375), u);
    // Across the line, the segment [a, b] is x(s) = w + s e: its squared distance is least at
    // s = -(w e) / (e e), which must lie before the segment's start.
    const auto acrossLine = [&](QEL_3dVector const& x) { return x - u * (x * u); };
    const QEL_3dVector w = acrossLine(a - line.getOrigin()), e = acrossLine(b - a);
    ASSERT_LT(-(w * e) / (e * e), 0.0);
    const double expected = std::sqrt(w * w);
    ASSERT_LT(expected, 1.0);

    const auto expectFoot = [&](char const* form, QEL_3dPoint const& foot, double t, double d) {
        EXPECT_EQ(t, 1.5) << form;
        EXPECT_NEAR(d, expected, 1e-12) << form;
        EXPECT_LT(foot.Dist(a), 1e-12) << form;
    };
    for (QEL_Interval const& range : {QEL_Interval(0.5, 2.5), QEL_Interval(0.0, 2.5)})
        for (double start : {1.5, 1.5 + 0.5 * curve->getParameterSnapTolerance()}) {
            QEL_Interval r = range;
            QEL_3dPoint foot;
            double t = 0, d = 0;
            DU::closestPoint(line, curve, start, r, foot, &t, &d, nullptr);
            expectFoot("local", foot, t, d);
        }
    for (size_t n : {2, 6}) {
        QEL_ListOfDouble parameters;
        ListOfQEL_3dPoint points;
        QEL_ConstructionUtils::getDiscretization(curve, parameters, points, nullptr, n, 0, 0);
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(line, curve, parameters, points, foot, &t, &d, nullptr);
        expectFoot("sampled", foot, t, d);
    }
    QEL_3dPoint foot;
    double t = 0, d = 0;
    DU::closestPoint(line, curve, foot, &t, &d, nullptr);
    expectFoot("global", foot, t, d);
}

} // namespace

namespace {

TEST(DistCurveFeet, GlobalLineFootOnAFlatStretchBeforeAJump)
{
    // Rational degree-1 curve that stands still at c over [1, 1.5] (two control points coincide),
    // jumps at 1.5 and then runs far from the line. The chord of samples across the jump passes
    // nearer to the line than the curve beside it, and the search from there ended on a kink
    // far away; the foot is anywhere on the stretch, at the distance of c across the line.
    const QEL_3dPoint c(3.96875, 3.96875, 3.96875);
    const QEL_NurbsCurve3d_ptr nurbs =
        nurbsCurve(1, {1, 1.5, 1.5, 3, 3.5},
                   {c, c, QEL_3dPoint(-3.53125, -3.53125, -3.53125),
                    QEL_3dPoint(-3.5312499999999996, -0.99999999999999989, -1.7499999999999998),
                    QEL_3dPoint(-2.5, 3.34375, 3.34375)},
                   {4.234375, 3.921875, 0.484375, 13.375, 3.921875});
    const QEL_Curve3d_ptr curve(nurbs);
    QEL_3dVector u(0.6431561475956229, -0.060108051177161018, 0.7633722499499449);
    double length = 0;
    u.normalize(length);
    const QEL_Line3d line(QEL_3dPoint(3.34375, 3.34375, 3.34375), u);
    const QEL_3dVector w = c - line.getOrigin();
    const double expected = std::sqrt(w * w - (w * u) * (w * u));

    QEL_3dPoint foot;
    double t = 0, d = 0;
    DU::closestPoint(line, curve, foot, &t, &d, nullptr);
    EXPECT_NEAR(d, expected, 1e-12);
    EXPECT_LT(foot.Dist(c), 1e-12);
    EXPECT_LE(t, 1.5);
    for (size_t n : {2, 8, 20}) {
        QEL_ListOfDouble parameters;
        ListOfQEL_3dPoint points;
        QEL_ConstructionUtils::getDiscretization(curve, parameters, points, nullptr, n, 0, 0);
        DU::closestPoint(line, curve, parameters, points, foot, &t, &d, nullptr);
        EXPECT_NEAR(d, expected, 1e-12) << n;
        EXPECT_LT(foot.Dist(c), 1e-12) << n;
    }
}

} // namespace

namespace {

TEST(DistCurveFeet, LocalFootInsideTheSnapZoneOfAKnotAtItsRangeEndLiesOnTheEnd)
{
    // Degree 1 on [0, 1] with knots every quarter; the first segment runs from far out along x to
    // the knot at 0.25. Its point nearest to p lies a few 1e-11 before the knot, inside the knot's
    // snap zone, where the curve is evaluated on the knot: the foot's point is the knot's, and on
    // a parameter short of the range's end the side beyond it (the next segment, along which the
    // distance falls) was taken for the foot's. Rational with equal weights, and polynomial.
    const std::vector<QEL_3dPoint> points = {QEL_3dPoint(131063.12505590002, -0.625, 0),
                                             QEL_3dPoint(-0.71875, -1.84375, 0), QEL_3dPoint(-1.03125, -0.34375, 0),
                                             QEL_3dPoint(-0.71875, -0.71875, 0), QEL_3dPoint(-0.71875, -0.71875, 0)};
    const std::vector<double> knots = {0, 0.25, 0.5, 0.75, 1};
    const QEL_3dPoint p(-0.71875, -0.71875, 0);
    double s = 0;
    segmentFoot(p, points[0], points[1], s);
    for (std::vector<double> const& weights : {std::vector<double>(5, 1.890625), std::vector<double>()}) {
        const QEL_Curve3d_ptr curve(nurbsCurve(1, knots, points, weights));
        const double tol = curve->getParameterSnapTolerance();
        // The exact minimum of the segment: inside the snap zone below 0.25.
        ASSERT_LT(s, 1.0);
        ASSERT_LT(0.25 * (1.0 - s), tol);
        // Starts outside the range passed (the piece around the start: [0, 0.25]) and inside it.
        for (double start : {-4.0, 0.0, 0.125, 0.2499999}) {
            QEL_Interval range = start < 0.0 ? QEL_Interval(-0.71875, 1.3125) : QEL_Interval(0.0, 0.25);
            QEL_3dPoint foot;
            double t = 0, d = 0;
            DU::closestPoint(p, curve, start, range, foot, &t, &d, nullptr);
            EXPECT_EQ(range.getMin(), 0.0) << start;
            EXPECT_EQ(range.getMax(), 0.25) << start;
            EXPECT_EQ(t, 0.25) << start;
            EXPECT_LT(foot.Dist(points[1]), 1e-9) << start;
            EXPECT_NEAR(d, p.Dist(points[1]), 1e-9) << start;
        }
    }
}

} // namespace

namespace {

// The segment [a, b] across the line: its point nearest to the line.
QEL_3dPoint segmentFootToLine(QEL_Line3d const& line, QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    const QEL_3dVector w = acrossLine(a - line.getOrigin(), line.getDirection());
    const QEL_3dVector e = acrossLine(b - a, line.getDirection());
    const double s = e * e > 0.0 ? std::min(1.0, std::max(0.0, -(w * e) / (e * e))) : 0.0;
    return a + (b - a) * s;
}

TEST(DistCurveFeet, GlobalLineFootOnAPolylineThatJumpsIsTheNearestPointOfAnySegment)
{
    // Degree-1 curves with a double knot, where they jump: the samples' chord across the jump
    // passes nearer to the line than the curve, and the search from it ended on the far end of
    // the piece before the jump, a kink past which the distance still fell. The foot is the
    // nearest point of the segments (the rational curve's segments are straight too).
    struct Case {
        std::vector<double> knots;
        std::vector<QEL_3dPoint> points;
        std::vector<double> weights;
        QEL_3dPoint origin;
        QEL_3dVector direction;
        // The segments, as pairs of control point indices.
        std::vector<std::pair<size_t, size_t>> segments;
    };
    const Case cases[] = {
        {{0, 1, 5, 5, 6},
         {QEL_3dPoint(0.65625, -0, -1.59375), QEL_3dPoint(-1.59375, -1.59375, -0.34375),
          QEL_3dPoint(1e-300, -2.46875, 3.59375), QEL_3dPoint(-4, 3.96875, -2.6875),
          QEL_3dPoint(3.96875, 3.90625, 3.96875)},
         {},
         QEL_3dPoint(-1.15625, 3.96875, 3.59375),
         QEL_3dVector(-0.063077988320111134, -0.58662529137703356, -0.80739825049742242),
         {{0, 1}, {1, 2}, {3, 4}}},
        {{0, 0.5, 1.5, 1.5, 2.5},
         {QEL_3dPoint(-1, -3.5625, 3.96875), QEL_3dPoint(3.96875, 3.96875, 2.375), QEL_3dPoint(9.5, 9.5, 9.5),
          QEL_3dPoint(15.875, 0.15625, -1.6875), QEL_3dPoint(-1.6875, -1.6875, -1.6875)},
         {},
         QEL_3dPoint(-1.6875, -6.75, -1.46875),
         QEL_3dVector(-0.77563153499252879, -0.5170876899950192, -0.36196138299651343),
         {{0, 1}, {1, 2}, {3, 4}}},
        {{1, 1.5, 1.5, 3, 3.5},
         {QEL_3dPoint(3.96875, 3.96875, 3.96875), QEL_3dPoint(3.96875, 3.96875, 3.96875),
          QEL_3dPoint(-3.53125, -3.53125, -3.875), QEL_3dPoint(-3.53125, -3.53125, -1),
          QEL_3dPoint(13.375, -2.5, 3.34375)},
         {4.234375, 3.921875, 0.484375, 1.375, 4.234375},
         QEL_3dPoint(3.34375, 3.34375, -2.46875),
         QEL_3dVector(0.68990632155278886, 0.68990632155278886, -0.21922256946537216),
         {{0, 1}, {2, 3}, {3, 4}}},
    };
    for (Case const& c : cases) {
        const QEL_Curve3d_ptr curve(nurbsCurve(1, c.knots, c.points, c.weights));
        QEL_3dVector u = c.direction;
        double length = 0;
        u.normalize(length);
        const QEL_Line3d line(c.origin, u);
        QEL_3dPoint truth;
        double expected = HUGE_VAL;
        for (auto const& s : c.segments) {
            const QEL_3dPoint q = segmentFootToLine(line, c.points[s.first], c.points[s.second]);
            if (line.getDistanceTo(q) < expected) {
                expected = line.getDistanceTo(q);
                truth = q;
            }
        }
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(line, curve, foot, &t, &d, nullptr);
        EXPECT_NEAR(d, expected, 1e-12) << c.knots[1];
        EXPECT_LT(foot.Dist(truth), 1e-9) << c.knots[1];
        EXPECT_LT(curve->getPointAt(t).Dist(truth), 1e-9) << c.knots[1];
    }
}

TEST(DistCurveFeet, SampledFootFromSamplesOffTheDomainGoesOnAcrossKinks)
{
    // Degree 1 with a kink at 1.5; samples whose points are not finite and whose parameters lie
    // before the domain. The search went on from the range of the samples into the piece before
    // the kink only, and ended on the kink, past which the distance still falls to the foot on
    // the second segment.
    const std::vector<QEL_3dPoint> points = {QEL_3dPoint(0.5625, 0.5625, -3.84375), QEL_3dPoint(-0.34375, -4, -2.71875),
                                             QEL_3dPoint(-1.75, -0.40625, -0.34375)};
    const QEL_Curve3d_ptr curve(nurbsCurve(1, {0, 1.5, 3}, points));
    const QEL_3dPoint p(0, -3.9375, 0);
    double s = 0;
    const QEL_3dPoint truth = segmentFoot(p, points[1], points[2], s);
    ASSERT_GT(s, 0.0);
    ASSERT_LT(s, 1.0);
    QEL_ListOfDouble parameters;
    ListOfQEL_3dPoint samples;
    for (double x : {0.5625, -3.90625, -3.96875, double(NAN)}) {
        parameters.Append(x);
        samples.Append(QEL_3dPoint(NAN, NAN, NAN));
    }
    QEL_3dPoint foot;
    double t = 0, d = 0;
    DU::closestPoint(p, curve, parameters, samples, foot, &t, &d, nullptr);
    EXPECT_NEAR(t, 1.5 + 1.5 * s, 1e-12);
    EXPECT_NEAR(d, p.Dist(truth), 1e-12);
    EXPECT_LT(foot.Dist(truth), 1e-12);
}

} // namespace

namespace {

TEST(DistCurveFeet, LocalFootLeavesAStretchWhereTheCurveStandsStillOnTheSideWhereTheDistanceFalls)
{
    // Rational cubic in the plane whose control points 2 to 5 coincide: it runs straight along
    // y = -2.65625 over [0.5, 1], slowing down to a stop at 1, and stands still over [1, 1.5].
    // A step from 0.25 lands on the stretch, whose points differ by rounding alone: the probes
    // for a nearer point took such a rounding for one and stopped beside it, and the polish
    // wandered off to a point short of the foot. The foot is p's projection onto the straight
    // part.
    const QEL_2dPoint corner(-2.65625, -2.65625);
    const QEL_Curve2d_ptr curve(nurbsOf<QEL_NurbsCurve2d>(
        3, {0.0, 0.0, 0.0, 0.5, 1.0, 1.5, 2.0, 2.0, 2.0},
        std::vector<QEL_2dPoint>{QEL_2dPoint(-2.96875, -3), QEL_2dPoint(1.53125, -2.65625), corner, corner, corner,
                                 corner, QEL_2dPoint(-2.65625, -4)},
        {1, 0.921875, 1.34375, 2.15625, 3.0625, 1.328125, 4.046875}));
    const QEL_2dPoint p(-2.1875, -0.46875), truth(-2.1875, -2.65625);
    for (double start : {0.25, 0.5, 1.0, 1.25}) {
        QEL_Interval range(-4, -2.65625);
        QEL_2dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(p, curve, start, range, foot, &t, &d, nullptr);
        EXPECT_NEAR(d, p.Dist(truth), 1e-12) << start;
        EXPECT_LT(foot.Dist(truth), 1e-9) << start;
        EXPECT_LT(curve->getPointAt(t).Dist(truth), 1e-9) << start;
    }
}

} // namespace

namespace {

TEST(DistCurveFeet, LocalFootsFromAStopOfTheCurveEndWhereTheDistanceIsLeast)
{
    // Curves whose last control points coincide, so that they come to a stop and stand still
    // over the last spans; the distance falls from that stretch to a minimum before it. The
    // search's Newton steps, or the polish's, closed in on the stop linearly, where a step
    // predicted from derivatives that all but vanish looked final, or where a damping grown there
    // left the polish no step once it had moved on; both ended far from any minimum. The foot is
    // the nearest of dense samples of the curve, and the distance is stationary along it there.
    struct Case {
        size_t degree;
        std::vector<double> knots;
        std::vector<QEL_2dPoint> points;
        std::vector<double> weights;
        QEL_2dPoint p;
        double start;
    };
    const QEL_2dPoint a(-2.28125, -2.28125), b(0.8125, 0.8125);
    const Case cases[] = {
        // On the line y = -2.28125 throughout: the foot is where x turns back.
        {2,
         {0, 0, 0.25, 0.5, 0.75, 1, 1},
         {QEL_2dPoint(-16, -2.28125), QEL_2dPoint(-2.09375, -2.28125), a, a, a, a},
         {1, 0.265625, 1, 1, 1.578125, 0.25},
         QEL_2dPoint(-1.15625, -1.96875),
         -0.84375},
        {3,
         {0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1},
         {QEL_2dPoint(-0.71875, 3.96875), QEL_2dPoint(-0.4375, 0.375), b, b, b, b, QEL_2dPoint(0.8125, 1.53125)},
         {3.015625, 2.671875, 2.65625, 0.25, 1, 1, 1},
         QEL_2dPoint(-1.5, -3.71875),
         15.875},
    };
    for (Case const& c : cases) {
        const QEL_Curve2d_ptr curve(nurbsOf<QEL_NurbsCurve2d>(c.degree, c.knots, c.points, c.weights));
        double nearest = HUGE_VAL;
        for (int i = 0; i <= 100000; ++i)
            nearest = std::min(nearest, c.p.Dist(curve->getPointAt(i / 100000.0)));
        // Outside the range passed, and an unset range: the G1 range around the start.
        for (QEL_Interval const& passed : {QEL_Interval(-HUGE_VAL, -4), QEL_Interval()}) {
            QEL_Interval range = passed;
            QEL_2dPoint foot;
            double t = 0, d = 0;
            DU::closestPoint(c.p, curve, c.start, range, foot, &t, &d, nullptr);
            EXPECT_LE(d, nearest + 1e-12) << c.degree;
            EXPECT_GT(d, nearest - 1e-8) << c.degree;
            QEL_2dPoint q;
            QEL_2dVector d1;
            ASSERT_TRUE(curve->evalDeriv1At(t, q, d1, QEL_LIMIT_FROM_BELOW));
            EXPECT_LT(std::fabs((q - c.p) * d1), 1e-9 * (1.0 + d1.Length())) << c.degree;
        }
    }
}

TEST(DistCurveFeet, ScalarLocalFootBesideAJumpLiesOnTheJump)
{
    // Degree 1 on [0, 7] jumping at 2 from -1.78125 up to -0.53125, then falling slowly to
    // -0.84375 at 7; p lies above it all. In the range [1.96875, 3.96875] the nearest point is the
    // start of the piece after the jump, but within the snap zone above 2 the curve is evaluated
    // on the jump's lower side: halved steps ended at the edge of that zone. The foot is the jump
    // itself, on its upper side.
    const QEL_Curve1d_ptr curve(nurbsOf<QEL_NurbsCurve1d>(
        1, {0, 1, 2, 2, 7}, std::vector<double>{-5.875, -1.625, -1.78125, -0.53125, -0.84375}));
    const double p = 3.96875;
    for (double start : {3.96875, 3.0, 2.5}) {
        QEL_Interval range(1.96875, 3.96875);
        double foot = 0, t = 0, d = 0;
        DU::closestPoint(p, curve, start, range, foot, &t, &d, nullptr);
        EXPECT_EQ(t, 2.0) << start;
        EXPECT_EQ(foot, -0.53125) << start;
        EXPECT_EQ(d, p + 0.53125) << start;
    }
}

} // namespace

namespace {

TEST(DistCurveFeet, LocalFeetInADecreasingRangeAreTheFeetOfTheSameRangeIncreasing)
{
    // Degree 1 with a kink at 1; the range passed runs from 1 down to 0.78125. Its first end was
    // taken for its start, so the search at 1 was evaluated on the segment beyond the range and
    // stood still there. In the range the distance falls towards 0.78125, where the foot lies for
    // the point and for a vertical line through it.
    const std::vector<QEL_3dPoint> points = {
        QEL_3dPoint(-0.375, 3.96875, 3.96875), QEL_3dPoint(3.96875, 3.96875, 3.96875),
        QEL_3dPoint(3.96875, 1.25, -1.90625), QEL_3dPoint(-0.4375, -4, -0.84375)};
    const QEL_Curve3d_ptr curve(nurbsCurve(1, {0, 1, 2, 3}, points));
    const QEL_3dPoint p(0, 0.5625, -2.5625);
    const QEL_Line3d line(p, QEL_3dVector(0, 0, 1));
    double s = 0;
    segmentFoot(p, points[0], points[1], s);
    ASSERT_LT(s, 0.78125);
    const QEL_3dPoint truth = points[0] + (points[1] - points[0]) * 0.78125;
    for (double start : {1.0, 0.9, 0.78125}) {
        QEL_Interval range(1, 0.78125);
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(p, curve, start, range, foot, &t, &d, nullptr);
        EXPECT_EQ(t, 0.78125) << start;
        EXPECT_NEAR(d, p.Dist(truth), 1e-12) << start;
        EXPECT_LT(foot.Dist(truth), 1e-12) << start;
        EXPECT_EQ(range.getMin(), 0.78125) << start;
        EXPECT_EQ(range.getMax(), 1.0) << start;
        range = QEL_Interval(1, 0.78125);
        DU::closestPoint(line, curve, start, range, foot, &t, &d, nullptr);
        EXPECT_EQ(t, 0.78125) << start;
        EXPECT_NEAR(d, line.getDistanceTo(truth), 1e-12) << start;
        EXPECT_LT(foot.Dist(truth), 1e-12) << start;
    }
}

} // namespace
