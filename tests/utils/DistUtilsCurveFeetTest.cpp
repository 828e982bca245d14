#include "qel/utils/DistUtils.h"

#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Local, sampled and global curve feet against closed forms: the feet on polylines (segment
// projections and vertices), on circles and at a cusp, where the searches used to stop short of
// a break, to cross breaks when the start lay beyond the domain, or to end on flat stretches.

namespace {

using DU = QEL_DistUtils;

// A degree-1 NURBS curve through the points with the given inner knot values (each listed once
// for a kink, twice for a jump), on [0, number of segments].
QEL_Curve3d_ptr polylineNurbs(std::vector<double> const& knots, std::vector<QEL_3dPoint> const& points)
{
    QEL_ListOfDouble k;
    for (double x : knots)
        k.Append(x);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, k), false));
    for (size_t i = 0; i < points.size(); ++i)
        c->setControlPoint(i, points[i]);
    return QEL_Curve3d_ptr(c);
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
    QEL_3dPoint(3, -1.75, -2.8125),       QEL_3dPoint(-2.8125, -2, 1.78125),    QEL_3dPoint(-3.125, -0.375, -0.28125),
    QEL_3dPoint(-1.21875, -3.78125, -2.71875), QEL_3dPoint(-2.0625, 0.0625, 0.25), QEL_3dPoint(3.03125, 3.53125, 3.40625)};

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
        QEL_ListOfDouble k;
        for (double x : {0.0, 0.0, 1.0, 1.0})
            k.Append(x);
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, k), true));
        for (size_t i = 0; i < 3; ++i) {
            c->setControlPoint(i, P[i]);
            c->setControlWeight(i, weight);
        }
        return QEL_Curve3d_ptr(c);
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
    QEL_ListOfDouble k;
    for (double x : {0.0, 0.5, 1.5, 1.5, 1.5, 2.5, 3.5})
        k.Append(x);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, k), false));
    const QEL_3dPoint corner(-3.53125, -3.53125, -3.53125);
    const QEL_3dPoint points[] = {QEL_3dPoint(-14.125, -3.53125, -3.53125), corner, corner, corner,
                                  QEL_3dPoint(-3.53125, 15.875, 3.34375), QEL_3dPoint(-2.90625, 3.34375, 3.34375)};
    for (size_t i = 0; i < 6; ++i)
        c->setControlPoint(i, points[i]);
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
    QEL_ListOfDouble k;
    for (double x : {0.0, 0.0, 0.0, 3.0, 3.0, 3.0})
        k.Append(x);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, k), false));
    for (size_t i = 0; i < 3; ++i)
        c->setControlPoint(i, QEL_3dPoint(3.96875, 0, 0));
    c->setControlPoint(3, QEL_3dPoint(-4, 0, 0));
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
    // towards the flat stretch (or the end, where the curve is back at 0.5625) converge linearly; on the knot they are put on, the speed and the
    // distance's curvature vanish to rounding, and a last step must not leave for a farther point.
    QEL_ListOfDouble k;
    // Steps of 0.6 (the third one rounded down a unit), as a fuzz input had them.
    for (double x : {0.0, 0.0, 0.0, 0.6, 1.2, 1.7999999999999998, 2.4, 3.0, 3.0, 3.0})
        k.Append(x);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, k), true));
    const double weights[] = {2.53125, 1.75, 2.53125, 2.515625, 2.53125, 2.53125, 2.53125, 2.53125};
    for (size_t i = 0; i < 8; ++i) {
        c->setControlPoint(i, QEL_3dPoint(i == 5 ? 0.6875 : 0.5625, 0, 0));
        c->setControlWeight(i, weights[i]);
    }
    const QEL_3dPoint p(-2.8125, 0, 0);
    for (double start : {1.25, 1.5, 2.0, 2.9}) {
        QEL_Interval range(0.3125, 0.5625);
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(p, QEL_Curve3d_ptr(c), start, range, foot, &t, &d, nullptr);
        EXPECT_EQ(d, 3.375) << start;
        // The stretch, or the curve's end, where it comes back to 0.5625.
        EXPECT_TRUE(t <= k[4] + c->getParameterSnapTolerance() || t == 3.0) << start << " " << t;
    }
}

} // namespace
