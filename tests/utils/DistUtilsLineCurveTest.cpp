#include "DistFixtures.h"
#include "support/TestCurves.h"

#include "qel/geometry/Curve3d.h"
#include "qel/math/Line.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/detail/DistUtilsAccess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using DU = QEL_DistUtils;

QEL_Curve3d_ptr segment(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_Interval const& d = QEL_Interval(0, 1))
{
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, d));
    return c;
}

// The quadratic Bezier curve (t, t^2, 0) on [-1, 1].
QEL_Curve3d_ptr parabola()
{
    return QEL_Curve3d_ptr(dist_test::clamped3d(2, {QEL_3dPoint(-1, 1, 0), QEL_3dPoint(0, -1, 0), QEL_3dPoint(1, 1, 0)},
                                                QEL_Interval(-1, 1)));
}

struct Outputs {
    QEL_3dPoint foot;
    double t = 0.0, dist = 0.0;
    QEL_CurveSide side = QEL_CURVE_START;
};

// The three forms on one line and curve: global, sampled on the curve's own samples, and local
// from start in range.
Outputs global(QEL_Line3d const& line, QEL_Curve3d_ptr const& c)
{
    Outputs o;
    DU::closestPoint(line, c, o.foot, &o.t, &o.dist, &o.side);
    return o;
}
Outputs sampled(QEL_Line3d const& line, QEL_Curve3d_ptr const& c)
{
    QEL_ListOfDouble parameters;
    ListOfQEL_3dPoint points;
    QEL_ConstructionUtils::getDiscretization(c, parameters, points, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    Outputs o;
    DU::closestPoint(line, c, parameters, points, o.foot, &o.t, &o.dist, &o.side);
    return o;
}
Outputs local(QEL_Line3d const& line, QEL_Curve3d_ptr const& c, double start, QEL_Interval range)
{
    Outputs o;
    DU::closestPoint(line, c, start, range, o.foot, &o.t, &o.dist, &o.side);
    return o;
}

} // namespace

TEST(DistLineCurve, ClosedFormFeetInEveryForm)
{
    // The parabola (t, t^2, 0) against a line parallel to x at y = -1, z = 5: the distance
    // sqrt((t^2 + 1)^2 + 25) is smallest at the vertex.
    const QEL_Line3d line(QEL_3dPoint(0, -1, 5), QEL_3dVector(1, 0, 0));
    const QEL_Curve3d_ptr c = parabola();
    for (Outputs const& o : {global(line, c), sampled(line, c), local(line, c, 0.7, QEL_Interval(-1, 1))}) {
        EXPECT_NEAR(o.t, 0.0, 1e-6);
        EXPECT_NEAR(o.dist, std::sqrt(26.0), 1e-9);
        EXPECT_LT(o.foot.Dist(c->getPointAt(o.t)), 1e-12);
        EXPECT_EQ(o.side, QEL_CURVE_BOTH_ENDS);
    }
    // A skew line that pierces the circle's plane at (0.6, 0.8, 0) on the unit circle crosses it
    // there, distance 0.
    const QEL_Curve3d_ptr circle(dist_test::unitCircle3d());
    const QEL_Line3d through(QEL_3dPoint(0.6, 0.8, 0), QEL_3dVector(0.3, -0.2, 0.9));
    for (Outputs const& o : {global(through, circle), sampled(through, circle)}) {
        EXPECT_LT(o.dist, 1e-7);
        EXPECT_LT(o.foot.Dist(QEL_3dPoint(0.6, 0.8, 0)), 1e-6);
        EXPECT_NEAR(through.getDistanceTo(o.foot), o.dist, 1e-12);
    }
    // The same pierce point reached from the line's own plane: no other point is nearer.
    const QEL_Line3d other(QEL_3dPoint(0.5, 0, 0), QEL_3dVector(0, 0.6, 0.8));
    // dist^2 = (cos a - 1/2)^2 + 0.64 sin^2 a is smallest at a = 0: the foot (1, 0, 0), dist 1/2.
    // There the Newton denominator 0.14 is below half of |D1|^2 = 0.64, so the search creeps
    // on by damped first-order steps and stops within its 30 steps near the foot.
    const Outputs o = global(other, circle);
    EXPECT_LT(o.foot.Dist(QEL_3dPoint(1, 0, 0)), 1e-3);
    EXPECT_NEAR(o.dist, 0.5, 1e-6);
    EXPECT_GE(o.dist, 0.5);
}

TEST(DistLineCurve, EndsStraightCurvesAndKinks)
{
    // A vertical line beyond the end of a segment: the end, side 1, in every form.
    const QEL_Curve3d_ptr s = segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0));
    const QEL_Line3d beyond(QEL_3dPoint(3, 0, -1), QEL_3dVector(0, 0, 1));
    for (Outputs const& o : {global(beyond, s), sampled(beyond, s), local(beyond, s, 0.2, QEL_Interval(0, 1))}) {
        EXPECT_EQ(o.t, 1.0);
        EXPECT_NEAR(o.dist, 2.0, 1e-12);
        EXPECT_EQ(o.side, QEL_CURVE_END);
    }
    // A curve parallel to the line has no part across it: the start is returned.
    const QEL_Curve3d_ptr parallel = segment(QEL_3dPoint(0, 1, 0), QEL_3dPoint(4, 1, 0), QEL_Interval(0, 4));
    const Outputs p = local(QEL_Line3d(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0)), parallel, 1.3, QEL_Interval(0, 4));
    EXPECT_EQ(p.t, 1.3);
    EXPECT_NEAR(p.dist, 1.0, 1e-15);
    // A kink that the line faces is accepted as a sample: a tent over x in [-1, 1] with its apex
    // (0, 1, 0) and a line above the apex along z.
    const QEL_Curve3d_ptr tent(
        dist_test::clamped3d(1, {QEL_3dPoint(-1, 0, 0), QEL_3dPoint(0, 1, 0), QEL_3dPoint(1, 0, 0)}));
    const QEL_Line3d above(QEL_3dPoint(0, 3, 0), QEL_3dVector(0, 0, 1));
    for (Outputs const& o : {global(above, tent), sampled(above, tent)}) {
        EXPECT_NEAR(o.t, 0.5, 1e-12);
        EXPECT_NEAR(o.dist, 2.0, 1e-12);
    }
}

TEST(DistLineCurve, StartOutsideTheRangeTakesTheG1Range)
{
    // The tent's kink at 0.5 bounds the G1 range of a start in its second leg.
    const QEL_Curve3d_ptr tent(
        dist_test::clamped3d(1, {QEL_3dPoint(-1, 0, 0), QEL_3dPoint(0, 1, 0), QEL_3dPoint(1, 0, 0)}));
    QEL_Interval range(0.0, 0.1);
    QEL_3dPoint foot;
    double t = 0.0;
    DU::closestPoint(QEL_Line3d(QEL_3dPoint(0.8, 0.8, 0), QEL_3dVector(0, 0, 1)), tent, 0.8, range, foot, &t, nullptr,
                     nullptr);
    EXPECT_EQ(range[0], 0.5);
    EXPECT_EQ(range[1], 1.0);
    // The foot of (0.8, 0.8) on the leg from (0, 1) to (1, 0): (0.5, 0.5), at t = 0.75.
    EXPECT_NEAR(t, 0.75, 1e-9);
}

TEST(DistLineCurve, FirstOrderStepIsTwoThirds)
{
    // (t, t^2, 0) against the vertical line through (0, 10, 0): at t = 1 the curvature term makes
    // the Newton denominator negative, so the first step is StepRatio * num / a with
    // num = d . D1 = 17 and a = |D1|^2 = 5.
    QEL_TestCurve3d* raw = new QEL_TestCurve3d();
    raw->setPolynomial({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    raw->domain = QEL_Interval(0, 10);
    const QEL_Curve3d_ptr c = qel_test::adopt<QEL_Curve3d_ptr>(raw);
    QEL_Interval range(0, 10);
    QEL_3dPoint foot;
    double t = 0.0, d = 0.0;
    raw->clearLog();
    DU::closestPoint(QEL_Line3d(QEL_3dPoint(0, 10, 0), QEL_3dVector(0, 0, 1)), c, 1.0, range, foot, &t, &d, nullptr);
    std::vector<double> steps;
    for (auto const& e : raw->evaluations)
        if (e.depth == 2)
            steps.push_back(e.t);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0], 1.0);
    EXPECT_NEAR(steps[1], 1.0 + qel_detail::DistUtilsAccess::stepRatio() * 17.0 / 5.0, 1e-14);
    // It ends where the across distance sqrt(t^2 + (10 - t^2)^2) is smallest: t^2 = 9.5.
    EXPECT_NEAR(t, std::sqrt(9.5), 1e-6);
    EXPECT_NEAR(d, std::sqrt(9.5 + 0.25), 1e-9);
}

TEST(DistLineCurve, BadInputGivesTheFailureValues)
{
    const QEL_Curve3d_ptr s = segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0));
    QEL_Line3d zero(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1));
    zero.setDirection(QEL_3dVector(0, 0, 0));
    const double nan = std::nan("");
    const QEL_Line3d lost(QEL_3dPoint(nan, 0, 0), QEL_3dVector(0, 0, 1));
    const QEL_Line3d good(QEL_3dPoint(0.5, 1, 0), QEL_3dVector(0, 0, 1));
    QEL_ListOfDouble parameters;
    ListOfQEL_3dPoint points;
    QEL_ConstructionUtils::getDiscretization(s, parameters, points, nullptr, 30, 0, 0);
    ListOfQEL_3dPoint shorter(points);
    shorter.RemoveStart();
    auto failed = [](Outputs const& o) {
        return o.foot == QEL_3dPoint::Unset && o.t == QEL_UNSET && o.dist == QEL_UNSET && o.side == QEL_CURVE_BOTH_ENDS;
    };
    // A line that is not valid or not finite, and a null curve: every form fails, the range stays.
    for (auto const& k : {std::make_pair(zero, s), std::make_pair(lost, s), std::make_pair(good, QEL_Curve3d_ptr())}) {
        Outputs m;
        DU::closestPoint(k.first, k.second, parameters, points, m.foot, &m.t, &m.dist, &m.side);
        QEL_Interval range(0.2, 0.4);
        Outputs l;
        DU::closestPoint(k.first, k.second, 0.3, range, l.foot, &l.t, &l.dist, &l.side);
        EXPECT_TRUE(failed(global(k.first, k.second)));
        EXPECT_TRUE(failed(m));
        EXPECT_TRUE(failed(l));
        EXPECT_TRUE(range == QEL_Interval(0.2, 0.4));
    }
    // Samples of unequal counts.
    Outputs m;
    DU::closestPoint(good, s, parameters, shorter, m.foot, &m.t, &m.dist, &m.side);
    EXPECT_TRUE(failed(m));
}
