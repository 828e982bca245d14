/*
 * Moves the control points near the ends of clamped curves with alignCurveG0 to alignCurveG4, then
 * evaluates the moved curve to see whether it meets its targets. The orders are separate calls on
 * one point list and run upwards, because a higher order builds on the position, tangent and
 * curvature set before it. Arrays of targets, planes and scales hold the start at index 0 and the
 * end at index 1. An end follows a target record or, where a mirror is given, that plane or line.
 * Further tests cover blending into the inner points and input that must move nothing.
 */
#include "AlignTruth.h"

#include "qel/fitting/AlignUtils.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace QEL_AlignUtils;
using align_test::RationalCurve;

namespace {

// A scale of 0 prescribes no length: the alignment then derives the free tangential part from the
// current curve.
const double noScale[2] = {0.0, 0.0};
// Null entries mean that the end has no mirror and follows its target. The arrays are shared by
// the tests, so their entries have to stay null.
QEL_Plane const* noPlanes3d[2] = {nullptr, nullptr};
QEL_Line2d const* noPlanes2d[2] = {nullptr, nullptr};

// Builds a curve of degree p without symmetry or straight parts, so that a wrong move shows. Six
// knot spans give p + 6 control points, 10 for a quartic, which is just enough for five separate
// points at each end. Weights lie between 0.7 and 1.3, or are all 1 when the curve is not
// rational.
RationalCurve wavyCurve(size_t p, bool rational)
{
    RationalCurve c{align_test::clampedKnots(p, {0.0, 0.4, 1.0, 1.3, 2.1, 2.5, 3.2}), {}, {}};
    const size_t n = c.knots.getControlPointCount();
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        c.points.push_back(QEL_3dPoint(x, 0.8 * std::sin(x), 0.5 * std::cos(1.3 * x)));
        c.weights.push_back(rational ? 1.0 + 0.3 * std::cos(2.1 * x) : 1.0);
    }
    return c;
}

ListOfQEL_3dPoint toList(std::vector<QEL_3dPoint> const& v)
{
    // The count passed here only reserves room; the entries come from Append, so the list ends up
    // as long as v.
    ListOfQEL_3dPoint l(v.size());
    for (const QEL_3dPoint& p : v)
        l.Append(p);
    return l;
}
QEL_ListOfDouble toList(std::vector<double> const& v)
{
    QEL_ListOfDouble l(v.size());
    for (double d : v)
        l.Append(d);
    return l;
}

// A helix of radius R and pitch c, with its closed-form derivatives at t, moved by o.
QEL_Curve3dPoint helix(double R, double c, double t, QEL_3dVector const& o)
{
    // A depth of 4 makes room for the position and four derivatives, as much as G4 needs. The
    // offset o moves the position and leaves the derivatives alone.
    QEL_Curve3dPoint h(4);
    h.Position() = QEL_3dPoint(R * std::cos(t), R * std::sin(t), c * t) + o;
    h.Derivative(1) = QEL_3dVector(-R * std::sin(t), R * std::cos(t), c);
    h.Derivative(2) = QEL_3dVector(-R * std::cos(t), -R * std::sin(t), 0.0);
    h.Derivative(3) = QEL_3dVector(R * std::sin(t), -R * std::cos(t), 0.0);
    h.Derivative(4) = QEL_3dVector(R * std::cos(t), R * std::sin(t), 0.0);
    return h;
}

// Applies the orders from G0 up to the given one to the same points, without blending. Each call
// stands before "&& ok" so that it runs even after an earlier failure; the other way round, the
// short circuit would skip it. The result is true if none of them failed.
bool alignUpTo(int order, ListOfQEL_3dPoint& pts, QEL_ListOfDouble const& w, QEL_KnotVector const& kv,
               QEL_Curve3dPoint const* targets, QEL_Plane const** planes, double const* scales)
{
    bool ok = alignCurveG0(pts, w, kv, targets, planes, 0.0);
    if (order >= 1)
        ok = alignCurveG1(pts, w, kv, targets, planes, 0.0, scales) && ok;
    if (order >= 2)
        ok = alignCurveG2(pts, w, kv, targets, planes, 0.0, scales) && ok;
    if (order >= 3)
        ok = alignCurveG3(pts, w, kv, targets, planes, 0.0, scales) && ok;
    if (order >= 4)
        ok = alignCurveG4(pts, w, kv, targets, planes, 0.0, scales) && ok;
    return ok;
}

// The largest distance between points of equal index. It walks the length of a, so b must be at
// least as long. A result of exactly 0.0 is used below as proof that nothing was touched.
double maxMove(ListOfQEL_3dPoint const& a, ListOfQEL_3dPoint const& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, a[i].Dist(b[i]));
    return d;
}

TEST(AlignCurve, TargetsFromTheCurvesOwnEndsMoveNothing)
{
    for (size_t p = 4; p <= 6; ++p)
        for (bool rational : {false, true}) {
            const RationalCurve c = wavyCurve(p, rational);
            const QEL_Interval dom = c.knots.getDomain();
            // The targets are the curve's own derivatives, so the alignment has nothing to correct
            // and only rounding may remain. Sample runs over degrees and weights also catch a
            // coefficient that is right for one degree alone.
            const QEL_Curve3dPoint targets[2] = {c.record(dom[0], 4), c.record(dom[1], 4)};
            ListOfQEL_3dPoint pts = toList(c.points);
            const double scales[2] = {0.0, 0.0};
            EXPECT_TRUE(alignUpTo(4, pts, toList(c.weights), c.knots, targets, noPlanes3d, scales));
            EXPECT_LT(maxMove(pts, toList(c.points)), 1e-9) << "p " << p << " rational " << rational;
        }
}

// G0 to G4 to a helix at both ends: the helix's curvature and torsion, both stationary.
TEST(AlignCurve, AnotherCurvesEndIsMatchedOrderByOrder)
{
    const double R = 2.0, pitch = 0.7;
    // With R = 2 and pitch = 0.7 the denominator is 4.49, so the curvature is about 0.445 and the
    // torsion about 0.156. Both are constant along a helix, which is why their derivatives are
    // expected to be zero.
    const double kappa = R / (R * R + pitch * pitch), tau = pitch / (R * R + pitch * pitch);
    for (size_t p = 4; p <= 6; ++p)
        for (bool rational : {false, true}) {
            RationalCurve c = wavyCurve(p, rational);
            const size_t n = c.points.size();
            // The offsets bring the helix near the curve's ends, which lie at x = 0 and x = n - 1.
            const QEL_Curve3dPoint targets[2] = {helix(R, pitch, 0.4, QEL_3dVector(-2.0, 0.5, 0.0)),
                                                 helix(R, pitch, 2.0, QEL_3dVector(double(n), 0.0, 1.0))};
            ListOfQEL_3dPoint pts = toList(c.points);
            ASSERT_TRUE(alignUpTo(4, pts, toList(c.weights), c.knots, targets, noPlanes3d, noScale));
            for (size_t i = 0; i < n; ++i) {
                // G4 reaches the end point and four neighbours on each side. Points beyond these
                // five must be bitwise unmoved, because blending is off. A quartic has 10 points
                // and thus no inner ones to test.
                if (i >= 5 && i + 5 < n) {
                    EXPECT_EQ(pts[i].Dist(c.points[i]), 0.0) << "inner point " << i << " moved";
                }
                c.points[i] = pts[i];
            }
            const QEL_Interval dom = c.knots.getDomain();
            for (int e = 0; e < 2; ++e) {
                const QEL_Curve3dPoint a = c.record(e == 0 ? dom[0] : dom[1], 4);
                // Curvature and torsion derivatives are taken by the curve parameter. Dividing by
                // the speed once per order turns them into rates along the arc, so the bounds do
                // not depend on the parametrization.
                const double speed = a.Derivative(1).Length();
                EXPECT_LT(a.Position().Dist(targets[e].Position()), 1e-9);
                EXPECT_NEAR(a.getCurvature(), kappa, 1e-8) << "p " << p << " end " << e;
                EXPECT_LT((a.getCurvatureVector() - targets[e].getCurvatureVector()).Length(), 1e-8);
                EXPECT_NEAR(a.getTorsion(), tau, 1e-7);
                EXPECT_NEAR(a.getCurvatureDerivative(1) / speed, 0.0, 1e-7);
                // The second derivative along the arc would also hold a term with the first
                // curvature derivative, but that is zero on a helix. Tolerances widen with the
                // order because rounding grows with each derivative.
                EXPECT_NEAR(a.getCurvatureDerivative(2) / (speed * speed), 0.0, 1e-6);
                EXPECT_NEAR(a.getTorsionDerivative(1) / speed, 0.0, 1e-6);
                // Unit tangents agree up to orientation.
                EXPECT_NEAR(std::fabs(a.Derivative(1) * targets[e].Derivative(1)) /
                                (speed * targets[e].Derivative(1).Length()),
                            1.0, 1e-12);
            }
        }
}

TEST(AlignCurve, PlanarCurveTakesTheCircleCurvature)
{
    const double R = 1.5;
    RationalCurve c = wavyCurve(5, true);
    // Flattening the points lets the planar result be put back into the same 3D curve type for
    // evaluation.
    for (QEL_3dPoint& q : c.points)
        q[2] = 0.0;
    const size_t n = c.points.size();
    ListOfQEL_2dPoint pts(n);
    for (const QEL_3dPoint& q : c.points)
        pts.Append(QEL_2dPoint(q[0], q[1]));
    QEL_Curve2dPoint targets[2] = {QEL_Curve2dPoint(2), QEL_Curve2dPoint(2)};
    // Angles on the circle of radius 1.5. The start uses a circle around the origin, the end one
    // around (n, 0), so each target lies near its own end.
    const double at[2] = {2.0, 5.0};
    for (int e = 0; e < 2; ++e) {
        targets[e].Position() = QEL_2dPoint(R * std::cos(at[e]) + (e == 0 ? 0.0 : double(n)), R * std::sin(at[e]));
        targets[e].Derivative(1) = QEL_2dVector(-R * std::sin(at[e]), R * std::cos(at[e]));
        targets[e].Derivative(2) = QEL_2dVector(-R * std::cos(at[e]), -R * std::sin(at[e]));
    }
    const QEL_ListOfDouble w = toList(c.weights);
    EXPECT_TRUE(alignCurveG0(pts, w, c.knots, targets, noPlanes2d, 0.0));
    EXPECT_TRUE(alignCurveG1(pts, w, c.knots, targets, noPlanes2d, 0.0, noScale));
    EXPECT_TRUE(alignCurveG2(pts, w, c.knots, targets, noPlanes2d, 0.0, noScale));
    for (size_t i = 0; i < n; ++i)
        c.points[i] = QEL_3dPoint(pts[i][0], pts[i][1], 0.0);
    const QEL_Interval dom = c.knots.getDomain();
    for (int e = 0; e < 2; ++e) {
        const QEL_Curve2dPoint a = c.record2d(e == 0 ? dom[0] : dom[1], 2);
        // The curvature vector of a circle points to its centre with length 1 / R, about 0.667
        // here. It does not depend on the speed, which scale 0 leaves free.
        const QEL_2dVector toCentre = (1.0 / R) * QEL_2dVector(-std::cos(at[e]), -std::sin(at[e]));
        EXPECT_LT(a.Position().Dist(targets[e].Position()), 1e-12);
        EXPECT_LT((a.getCurvatureVector() - toCentre).Length(), 1e-9) << "end " << e;
    }
}

// A quintic end at the plane z = 0: on it, leaving it along its normal, curvature stationary.
TEST(AlignCurve, MirrorPlaneEndJoinsItsMirrorImage)
{
    RationalCurve c = wavyCurve(5, true);
    const QEL_Plane plane(QEL_3dPoint(0.0, 0.0, 0.0), QEL_3dVector(0.0, 0.0, 1.0));
    // Only the start has a mirror. The end has neither a plane nor a set target and therefore
    // stays where it is.
    QEL_Plane const* planes[2] = {&plane, nullptr};
    const QEL_Curve3dPoint targets[2] = {QEL_Curve3dPoint(), QEL_Curve3dPoint()};
    ListOfQEL_3dPoint pts = toList(c.points);
    const QEL_ListOfDouble w = toList(c.weights);
    ASSERT_TRUE(alignCurveG0(pts, w, c.knots, targets, planes, 0.0));
    ASSERT_TRUE(alignCurveG1(pts, w, c.knots, targets, planes, 0.0, noScale));
    // The polygon is kept here because G2 is expected to change nothing at all, not merely little.
    const ListOfQEL_3dPoint afterG1 = pts;
    // A mirrored curve keeps G2 and G4 across the plane by itself.
    ASSERT_TRUE(alignCurveG2(pts, w, c.knots, targets, planes, 0.0, noScale));
    EXPECT_EQ(maxMove(pts, afterG1), 0.0);
    ASSERT_TRUE(alignCurveG3(pts, w, c.knots, targets, planes, 0.0, noScale));
    ListOfQEL_3dPoint afterG3 = pts;
    ASSERT_TRUE(alignCurveG4(pts, w, c.knots, targets, planes, 0.0, noScale));
    EXPECT_EQ(maxMove(pts, afterG3), 0.0);
    for (size_t i = 0; i < pts.size(); ++i) {
        // G3 reaches index 3 at most, and the end is free, so the points from index 4 on must be
        // unchanged.
        if (i > 3) {
            EXPECT_EQ(pts[i].Dist(c.points[i]), 0.0);
        }
        c.points[i] = pts[i];
    }
    const QEL_Curve3dPoint a = c.record(c.knots.getDomain()[0], 3);
    EXPECT_NEAR(a.Position()[2], 0.0, 1e-14);
    // The normal is (0, 0, 1), so a tangent along it has no x or y part. Only then does the curve
    // pass into its mirror image without a kink.
    EXPECT_NEAR(a.Derivative(1)[0], 0.0, 1e-12);
    EXPECT_NEAR(a.Derivative(1)[1], 0.0, 1e-12);
    // With no curvature at the end the next check would say nothing, so the curvature must be
    // clearly above zero first.
    EXPECT_GT(a.getCurvature(), 1e-3);
    // Curvature is an even function across the mirror, and an even function that is smooth there
    // has slope zero.
    EXPECT_NEAR(a.getCurvatureDerivative(1), 0.0, 1e-9);
}

// Cases where an order leaves the polygon alone.
TEST(AlignCurve, OrdersThatDoNotApplyMoveNothing)
{
    const QEL_Curve3dPoint unsetTargets[2] = {QEL_Curve3dPoint(), QEL_Curve3dPoint()};
    const QEL_Curve3dPoint far[2] = {helix(1.0, 0.5, 0.0, QEL_3dVector(5, 5, 5)), helix(1.0, 0.5, 1.0, QEL_3dVector(9, 9, 9))};
    // These records stop at the first derivative, so G2 finds no second derivative to match.
    QEL_Curve3dPoint shallow[2] = {QEL_Curve3dPoint(1), QEL_Curve3dPoint(1)};
    shallow[0].Derivative(1) = QEL_3dVector(0, 1, 0);
    shallow[1].Derivative(1) = QEL_3dVector(0, 0, 1);
    // A tilted plane that passes through none of the points used below; a projection onto it would
    // show as a move.
    const QEL_Plane plane(QEL_3dPoint(0, 0, 3), QEL_3dVector(0.3, 0.0, 1.0));
    QEL_Plane const* bothPlanes[2] = {&plane, &plane};
    struct Case {
        const char* name;
        size_t p;
        std::vector<double> domainKnots;
        QEL_Curve3dPoint const* targets;
        QEL_Plane const** planes;
        int order;
    };
    // The control point count is the degree plus the number of spans: 7 for a quartic on {0, 1, 2,
    // 3}, 4 for a cubic on {0, 1}, 2 for degree 1. G2 needs three points per end and G1 two, so
    // the last two rows are too short to treat both ends.
    const std::vector<Case> cases = {
        {"unset targets G0", 4, {0, 1, 2, 3}, unsetTargets, noPlanes3d, 0},
        {"unset targets G1", 4, {0, 1, 2, 3}, unsetTargets, noPlanes3d, 1},
        {"unset targets G3", 4, {0, 1, 2, 3}, unsetTargets, noPlanes3d, 3},
        {"depth 1 targets G2", 4, {0, 1, 2, 3}, shallow, noPlanes3d, 2},
        {"planes G2", 4, {0, 1, 2, 3}, far, bothPlanes, 2},
        {"planes G4", 5, {0, 1, 2, 3}, far, bothPlanes, 4},
        {"cubic G4", 3, {0, 1, 2, 3, 4, 5, 6}, far, noPlanes3d, 4},
        {"four points G2", 3, {0, 1}, far, noPlanes3d, 2},
        {"two points G1", 1, {0, 1}, far, noPlanes3d, 1},
    };
    for (const Case& c : cases) {
        const QEL_KnotVector kv = align_test::clampedKnots(c.p, c.domainKnots);
        const size_t n = kv.getControlPointCount();
        ListOfQEL_3dPoint pts(n);
        QEL_ListOfDouble w(n);
        for (size_t i = 0; i < n; ++i) {
            // The points lie on the parabola y = 0.1 * x * x, away from the targets, so an order
            // that did act would move them.
            pts.Append(QEL_3dPoint(double(i), double(i * i) * 0.1, 0.0));
            w.Append(1.0);
        }
        const ListOfQEL_3dPoint before = pts;
        bool ok = false;
        switch (c.order) {
        case 0: ok = alignCurveG0(pts, w, kv, c.targets, c.planes, 0.0); break;
        case 1: ok = alignCurveG1(pts, w, kv, c.targets, c.planes, 0.0, noScale); break;
        case 2: ok = alignCurveG2(pts, w, kv, c.targets, c.planes, 0.0, noScale); break;
        case 3: ok = alignCurveG3(pts, w, kv, c.targets, c.planes, 0.0, noScale); break;
        default: ok = alignCurveG4(pts, w, kv, c.targets, c.planes, 0.0, noScale); break;
        }
        // An order that does not apply is no failure: the call returns true and the points stay
        // exactly equal.
        EXPECT_TRUE(ok) << c.name;
        EXPECT_EQ(maxMove(pts, before), 0.0) << c.name;
    }
}

TEST(AlignCurve, TwoPointPolygonG0MovesBothEnds)
{
    // Degree 1 with one span has just two points. G0 needs a single point per end, so both ends
    // can still be served, unlike G1 on the same polygon.
    const QEL_KnotVector kv = align_test::clampedKnots(1, {0, 1});
    ListOfQEL_3dPoint pts = toList({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)});
    QEL_Curve3dPoint targets[2] = {QEL_Curve3dPoint(0), QEL_Curve3dPoint(0)};
    targets[0].Position() = QEL_3dPoint(0, 2, 0);
    targets[1].Position() = QEL_3dPoint(3, 2, 1);
    EXPECT_TRUE(alignCurveG0(pts, toList(std::vector<double>{1, 1}), kv, targets, noPlanes3d, 0.0));
    EXPECT_EQ(pts[0].Dist(targets[0].Position()), 0.0);
    EXPECT_EQ(pts[1].Dist(targets[1].Position()), 0.0);
}

// G1 leg rules on a quartic: the second point from the start after aligning to tangent (0, 1, 0).
TEST(AlignCurve, TangentLegFollowsTheScaleAndAngleRules)
{
    const QEL_KnotVector kv = align_test::clampedKnots(4, {0, 1, 2});
    const double deg = std::acos(-1.0) / 180.0;
    struct Case {
        const char* name;
        // Legs of 90 and 94 degrees keep their length, while 80 and 96 degrees are projected, so
        // the special range around the right angle ends between these pairs.
        double legAngle;  // from the tangent, in degrees
        double scale;
        QEL_3dVector tangent;
        QEL_3dVector expectedLeg;
    };
    const double l = 2.0;
    // Examples with l = 2: at 80 degrees the projection is 2 * cos(80) = 0.347, at 130 degrees it
    // is -1.286, so that leg points against the tangent and the curve keeps its own direction. At
    // 90 degrees a projection would have length zero and collapse the leg, hence the kept length.
    // Scale 2 gives 4, whatever the length of the target tangent. A zero tangent has no direction
    // to turn to.
    const std::vector<Case> cases = {
        {"perpendicular keeps the length", 90.0, 0.0, QEL_3dVector(0, 3, 0), QEL_3dVector(0, l, 0)},
        {"94 degrees keeps the length", 94.0, 0.0, QEL_3dVector(0, 3, 0), QEL_3dVector(0, l, 0)},
        {"80 degrees projects", 80.0, 0.0, QEL_3dVector(0, 3, 0), QEL_3dVector(0, l * std::cos(80 * deg), 0)},
        {"96 degrees projects", 96.0, 0.0, QEL_3dVector(0, 3, 0), QEL_3dVector(0, l * std::cos(96 * deg), 0)},
        {"130 degrees projects backwards", 130.0, 0.0, QEL_3dVector(0, 3, 0), QEL_3dVector(0, l * std::cos(130 * deg), 0)},
        {"scale 2 doubles the leg", 40.0, 2.0, QEL_3dVector(0, 0.5, 0), QEL_3dVector(0, 2 * l, 0)},
        {"zero tangent keeps the leg", 40.0, 0.0, QEL_3dVector(0, 0, 0),
         QEL_3dVector(l * std::sin(40 * deg), l * std::cos(40 * deg), 0)},
    };
    for (const Case& c : cases) {
        const size_t n = kv.getControlPointCount();
        ListOfQEL_3dPoint pts(n);
        for (size_t i = 0; i < n; ++i)
            pts.Append(QEL_3dPoint(double(i), 5.0, 0.0));
        // The start already lies at the target position, so the outcome depends on the leg alone.
        pts[0] = QEL_3dPoint(0, 0, 0);
        // The angle is measured from the y axis, the direction of the tangent, which puts the sine
        // in x and the cosine in y.
        pts[1] = QEL_3dPoint(l * std::sin(c.legAngle * deg), l * std::cos(c.legAngle * deg), 0.0);
        const ListOfQEL_3dPoint before = pts;
        QEL_Curve3dPoint targets[2] = {QEL_Curve3dPoint(1), QEL_Curve3dPoint()};
        targets[0].Position() = QEL_3dPoint(0, 0, 0);
        targets[0].Derivative(1) = c.tangent;
        const double scales[2] = {c.scale, 0.0};
        // An empty weight list is accepted and stands for a curve without weights; a list of the
        // wrong length is refused, as tested further down.
        EXPECT_TRUE(alignCurveG1(pts, QEL_ListOfDouble(), kv, targets, noPlanes3d, 0.0, scales));
        EXPECT_LT((pts[1] - pts[0] - c.expectedLeg).Length(), 1e-12) << c.name;
        for (size_t i = 2; i < n; ++i)
            EXPECT_EQ(pts[i].Dist(before[i]), 0.0) << c.name;
    }
}

// With a blend factor the inner points follow the completed displacement of the ends, scaled by
// the factor, and the ends land exactly. For G0 the displacement curve is the straight segment
// between the two end displacements, whose control points lie at the Greville abscissae.
TEST(AlignCurve, BlendedAlignmentSpreadsTheEndDisplacement)
{
    const RationalCurve c = wavyCurve(4, true);
    const QEL_Interval dom = c.knots.getDomain();
    const QEL_Curve3dPoint far[2] = {helix(1.0, 0.5, 0.0, QEL_3dVector(5, 5, 5)), helix(1.0, 0.5, 1.0, QEL_3dVector(9, 9, 9))};
    const QEL_ListOfDouble w = toList(c.weights);
    const ListOfQEL_3dPoint original = toList(c.points);
    const size_t n = original.size();
    // A Greville abscissa is the mean of p consecutive knots. Control points placed at these
    // parameters along a segment reproduce it at uniform speed, so the fraction s below says how
    // far a point has gone from one end displacement to the other.
    QEL_ListOfDouble greville;
    ASSERT_TRUE(c.knots.getGrevilleAbscissae(greville));
    // The factors cover the full displacement, half of it, and a negative one that moves the inner
    // points the opposite way. The ends must reach their targets in all three cases.
    for (double blend : {1.0, 0.5, -0.25}) {
        ListOfQEL_3dPoint pts = original;
        ASSERT_TRUE(alignCurveG0(pts, w, c.knots, far, noPlanes3d, blend));
        EXPECT_EQ(pts[0], far[0].Position());
        EXPECT_EQ(pts[n - 1], far[1].Position());
        const QEL_3dVector d0 = far[0].Position() - original[0], d1 = far[1].Position() - original[n - 1];
        for (size_t i = 1; i + 1 < n; ++i) {
            const double s = (greville[i] - dom[0]) / (dom[1] - dom[0]);
            // With s = 0.25 and blend 0.5 an inner point moves by 0.375 * d0 + 0.125 * d1.
            const QEL_3dPoint expected = original[i] + blend * ((1 - s) * d0 + s * d1);
            EXPECT_LT(pts[i].Dist(expected), 1e-12) << blend << " " << i;
        }
    }
    // The planar form alike.
    ListOfQEL_2dPoint flat(n);
    for (size_t i = 0; i < n; ++i)
        flat.Append(QEL_2dPoint(original[i][0], original[i][1]));
    const ListOfQEL_2dPoint flatBefore = flat;
    QEL_Curve2dPoint targets2[2] = {QEL_Curve2dPoint(0), QEL_Curve2dPoint(0)};
    targets2[0].Position() = QEL_2dPoint(-3, 1);
    targets2[1].Position() = QEL_2dPoint(20, 4);
    ASSERT_TRUE(alignCurveG0(flat, w, c.knots, targets2, noPlanes2d, 0.5));
    for (size_t i = 1; i + 1 < n; ++i) {
        const double s = (greville[i] - dom[0]) / (dom[1] - dom[0]);
        const QEL_2dVector d = (1 - s) * (targets2[0].Position() - flatBefore[0]) + s * (targets2[1].Position() - flatBefore[n - 1]);
        EXPECT_LT(flat[i].Dist(flatBefore[i] + 0.5 * d), 1e-12) << i;
    }

    // G0 to G2 in turn with blend 1: every order's displacement is spread, and the ends still meet
    // the targets' positions and tangent directions.
    ListOfQEL_3dPoint pts = original;
    ASSERT_TRUE(alignCurveG0(pts, w, c.knots, far, noPlanes3d, 1.0));
    // The later orders spread displacements of their own, which must be zero at the end points, or
    // the positions set by G0 would be lost.
    ASSERT_TRUE(alignCurveG1(pts, w, c.knots, far, noPlanes3d, 1.0, noScale));
    ASSERT_TRUE(alignCurveG2(pts, w, c.knots, far, noPlanes3d, 1.0, noScale));
    RationalCurve moved{c.knots, {}, c.weights};
    for (size_t i = 0; i < n; ++i)
        moved.points.push_back(pts[i]);
    for (int e = 0; e < 2; ++e) {
        const std::vector<QEL_3dVector> d = moved.derivatives(dom[e], 2);
        // Entry 0 of the derivatives is the position as a vector, so it is added to the origin
        // before the comparison.
        EXPECT_LT((QEL_3dPoint::Origin + d[0]).Dist(far[e].Position()), 1e-9);
        const QEL_3dVector T = far[e].Derivative(1);
        // The cross product vanishes for parallel vectors of either orientation. Dividing out both
        // lengths makes the bound one on the sine of the angle between them.
        EXPECT_LT(CrossProduct(d[1], T).Length(), 1e-9 * d[1].Length() * T.Length());
    }
}

TEST(AlignCurve, BadInputLeavesThePolygonAlone)
{
    const RationalCurve c = wavyCurve(4, true);
    const QEL_Interval dom = c.knots.getDomain();
    const QEL_Curve3dPoint own[2] = {c.record(dom[0], 4), c.record(dom[1], 4)};
    const QEL_Curve3dPoint far[2] = {helix(1.0, 0.5, 0.0, QEL_3dVector(5, 5, 5)), helix(1.0, 0.5, 1.0, QEL_3dVector(9, 9, 9))};
    const QEL_ListOfDouble w = toList(c.weights);
    const ListOfQEL_3dPoint original = toList(c.points);

    ListOfQEL_3dPoint pts = original;
    // Weights or knot vector of another size.
    QEL_ListOfDouble shortWeights = w;
    shortWeights.RemoveEnd();
    EXPECT_FALSE(alignCurveG2(pts, shortWeights, c.knots, far, noPlanes3d, 0.0, noScale));
    // A quartic on a single span has 5 control points, but the polygon has 10, so the knot vector
    // does not fit.
    const QEL_KnotVector other = align_test::clampedKnots(4, {0, 1});
    EXPECT_FALSE(alignCurveG1(pts, w, other, far, noPlanes3d, 0.0, noScale));
    EXPECT_EQ(maxMove(pts, original), 0.0);

    // A blend factor that is not finite, or whose moves overflow, moves nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The factor 1e308 is finite, but the ends move by at least 5 in y, and 5e308 is beyond the
    // range of a double. The call has to notice this before it writes, since even the end points
    // must remain in place.
    for (double blend : {nan, std::numeric_limits<double>::infinity(), 1e308}) {
        EXPECT_FALSE(alignCurveG0(pts, w, c.knots, far, noPlanes3d, blend)) << blend;
        EXPECT_EQ(maxMove(pts, original), 0.0);
    }

    // A NaN target leaves its end; the other end is still aligned.
    QEL_Curve3dPoint nanTargets[2] = {far[0], own[1]};
    nanTargets[0].Position() = QEL_3dPoint(nan, 0, 0);
    nanTargets[0].Derivative(1) = QEL_3dVector(nan, 0, 0);
    nanTargets[0].Derivative(2) = QEL_3dVector(0, nan, 0);
    // A NaN target skips its end but does not make the calls fail.
    EXPECT_TRUE(alignUpTo(4, pts, w, c.knots, nanTargets, noPlanes3d, noScale));
    for (size_t i = 0; i < pts.size(); ++i)
        EXPECT_LT(pts[i].Dist(original[i]), 1e-9) << i;

    // A start leg of zero length has no curvature vector: G3 at a plane leaves the polygon.
    const QEL_Plane plane(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1));
    QEL_Plane const* planes[2] = {&plane, nullptr};
    ListOfQEL_3dPoint degenerate = original;
    // With the first two points equal, the first derivative at the start is zero and no curvature
    // can be formed from it. G3 must then leave the points instead of dividing by that zero, and
    // still return true.
    degenerate[1] = degenerate[0];
    const ListOfQEL_3dPoint before = degenerate;
    const QEL_Curve3dPoint none[2] = {QEL_Curve3dPoint(), QEL_Curve3dPoint()};
    EXPECT_TRUE(alignCurveG3(degenerate, w, c.knots, none, planes, 0.0, noScale));
    EXPECT_EQ(maxMove(degenerate, before), 0.0);
}

} // namespace

namespace {

// A start target with the curve's own curvature but its second derivative shifted along the
// tangent: scale 0 keeps the current second derivative, scale 2 doubles the tangential residual.
TEST(AlignCurve, ScaleFactorStretchesTheFreeTangentialPart)
{
    const RationalCurve c = wavyCurve(5, true);
    const double t0 = c.knots.getDomain()[0];
    const QEL_Curve3dPoint own = c.record(t0, 2);
    QEL_Curve3dPoint targets[2] = {own, QEL_Curve3dPoint()};
    // Adding a multiple of the first derivative changes how fast the curve is traversed but not
    // its shape, so the curvature vector of the target equals that of the curve.
    targets[0].Derivative(2) = own.Derivative(2) + 0.7 * own.Derivative(1);
    const QEL_ListOfDouble w = toList(c.weights);
    for (double s : {0.0, 2.0}) {
        ListOfQEL_3dPoint pts = toList(c.points);
        const double scales[2] = {s, 0.0};
        ASSERT_TRUE(alignCurveG2(pts, w, c.knots, targets, noPlanes3d, 0.0, scales));
        RationalCurve moved = c;
        for (size_t i = 0; i < pts.size(); ++i)
            moved.points[i] = pts[i];
        const QEL_Curve3dPoint a = moved.record(t0, 2);
        // The current second derivative differs from the target's by -0.7 * D1, where D1 is the
        // first derivative. Scale 2 doubles this to -1.4 * D1, and added to the target's +0.7 * D1
        // it leaves own - 0.7 * D1. A scale of 0 is not a factor here; it keeps the current value.
        const QEL_3dVector expected = s == 0.0 ? own.Derivative(2) : own.Derivative(2) - 0.7 * own.Derivative(1);
        EXPECT_LT((a.Derivative(2) - expected).Length(), 1e-9 * expected.Length()) << "scale " << s;
        // Whatever the scale, the tangential part must not disturb the curvature.
        EXPECT_LT((a.getCurvatureVector() - own.getCurvatureVector()).Length(), 1e-9);
    }
}

} // namespace

namespace {

// A mirror that is not valid (a zero normal or direction) has no point to put the end on: the
// end stays, in 3D as in 2D, while the other end is still aligned.
TEST(AlignCurve, MirrorThatIsNotValidLeavesItsEnd)
{
    const QEL_KnotVector kv = align_test::clampedKnots(3, {0, 1, 2});
    const size_t n = kv.getControlPointCount();
    const QEL_Plane flat(QEL_3dPoint(4, 5, 6), QEL_3dVector(0, 0, 0));
    const QEL_Line2d line(QEL_2dPoint(4, 5), QEL_2dVector(0, 0));
    // The test depends on both mirrors being invalid, so this is asserted before they are used.
    ASSERT_FALSE(flat.isValid());
    ASSERT_FALSE(line.isValid());
    QEL_Plane const* planes3d[2] = {&flat, nullptr};
    QEL_Line2d const* planes2d[2] = {&line, nullptr};
    ListOfQEL_3dPoint pts(n);
    ListOfQEL_2dPoint pts2d(n);
    QEL_ListOfDouble w(n);
    for (size_t i = 0; i < n; ++i) {
        // The start lies at (1, 1, 2), away from the mirror's base point (4, 5, 6), so a move to
        // that point would be noticed.
        pts.Append(QEL_3dPoint(double(i) + 1.0, 1.0, 2.0));
        pts2d.Append(QEL_2dPoint(double(i) + 1.0, 1.0));
        w.Append(1.0);
    }
    const ListOfQEL_3dPoint before = pts;
    const ListOfQEL_2dPoint before2d = pts2d;
    // The start target is unset, leaving the invalid mirror as the sole instruction for that end.
    // The other end has a record of depth 0, which holds a position and is enough for G0.
    QEL_Curve3dPoint targets[2] = {QEL_Curve3dPoint(), QEL_Curve3dPoint(0)};
    targets[1].Position() = QEL_3dPoint(9, 9, 9);
    QEL_Curve2dPoint targets2d[2] = {QEL_Curve2dPoint(), QEL_Curve2dPoint(0)};
    targets2d[1].Position() = QEL_2dPoint(9, 9);

    EXPECT_TRUE(alignCurveG0(pts, w, kv, targets, planes3d, 0.0));
    EXPECT_TRUE(alignCurveG0(pts2d, w, kv, targets2d, planes2d, 0.0));
    // The start is compared exactly: neither a projection nor a NaN from normalising the zero
    // vector may reach it.
    EXPECT_EQ(pts[0].Dist(before[0]), 0.0);
    EXPECT_EQ(pts2d[0].Dist(before2d[0]), 0.0);
    EXPECT_EQ(pts[n - 1].Dist(targets[1].Position()), 0.0);
    EXPECT_EQ(pts2d[n - 1].Dist(targets2d[1].Position()), 0.0);
}

} // namespace
