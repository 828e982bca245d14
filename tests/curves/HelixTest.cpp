/*
 * Checks a helix given by a point, an axis, a slope and two angle limits: the point turns about
 * the axis and rises by slope times angle. Expected values come from that description, from dense
 * samples or from difference quotients. A slope of zero gives a circular arc, which can close,
 * become periodic and convert to NURBS; another slope rules these out. Tests that edit a helix
 * compare it with a copy taken beforehand, so the place where that copy is made matters.
 */
#include "qel/curves/Helix3d.h"

#include "qel/curves/Ellipse3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "support/SweepTruth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

const double PI = 3.141592653589793;
const double TWO_PI = 6.283185307179586;
const double SNAP = 1.1920928955078125e-7;

// Shared by the tests as a constant; those that need a broken axis change a copy.
const QEL_Line3d Z_AXIS(QEL_3dPoint::Origin, QEL_3dVector::ZAxis);

void expectNear(QEL_3dPoint const& a, QEL_3dPoint const& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Reads three doubles from v, so one evaluation buffer can be checked piece by piece: out holds
// the point, out + 3 the first derivative and out + 6 the second.
void expectNear(double const* v, QEL_3dVector const& b, double tol)
{
    EXPECT_NEAR(v[0], b.x, tol);
    EXPECT_NEAR(v[1], b.y, tol);
    EXPECT_NEAR(v[2], b.z, tol);
}

// The slope-1 helix about the z axis through (1, 0, 0), one turn.
QEL_Helix3d unitHelix() { return QEL_Helix3d(QEL_3dPoint(1.0, 0.0, 0.0), Z_AXIS, 1.0, 0.0, TWO_PI); }

// Dense samples over the domain.
std::vector<QEL_3dPoint> samplesOf(QEL_Helix3d const& h, int n)
{
    std::vector<QEL_3dPoint> samples;
    const QEL_Interval d = h.getDomain();
    // Takes n + 1 samples so that both ends are included; the box of a sloped helix often touches
    // its ends.
    for (int i = 0; i <= n; ++i)
        samples.push_back(h.getPointAt(d.getValueAtBarycentricCoordinate(static_cast<double>(i) / n)));
    return samples;
}

} // namespace

TEST(Helix, DefaultIsTheUnitCircleAboutZ)
{
    const QEL_Helix3d h;
    EXPECT_TRUE(h.isValid());
    EXPECT_TRUE(h.isClosed(1e-9));
    // The sine of the double TWO_PI is about -2.4e-16, not 0, so the computed ends differ slightly
    // and a tolerance of zero finds the circle open.
    EXPECT_FALSE(h.isClosed(0.0));
    EXPECT_TRUE(h.isNurbsConvertible());
    EXPECT_EQ(h.getSeamContinuity(1e-9), 2147483647);
    double out[6];
    ASSERT_TRUE(h.evaluate3d(PI / 2, out, 1, QEL_LIMIT_FROM_BELOW));
    expectNear(out, QEL_3dVector(0.0, 1.0, 0.0), 1e-15);
    expectNear(out + 3, QEL_3dVector(-1.0, 0.0, 0.0), 1e-15);
    EXPECT_TRUE(h.IsAKindOf("QEL_Helix3d"));
    EXPECT_TRUE(h.IsAKindOf("QEL_Curve3d"));
}

TEST(Helix, PointsAndDerivativesOfTheSlopedTurn)
{
    const QEL_Helix3d h = unitHelix();
    expectNear(h.getPointAt(PI), QEL_3dPoint(-1.0, 0.0, PI), 1e-15);
    double out[9];
    ASSERT_TRUE(h.evaluate3d(0.0, out, 2, QEL_LIMIT_FROM_BELOW));
    expectNear(out + 3, QEL_3dVector(0.0, 1.0, 1.0), 1e-15);
    expectNear(out + 6, QEL_3dVector(-1.0, 0.0, 0.0), 1e-15);
    // The ends lie 2 pi apart along the axis. A tolerance of 100 exceeds that gap, yet the answer
    // stays false: a sloped helix does not count as closed however generous the tolerance.
    for (double tol : {0.0, 1e-9, 1.0, 100.0})
        EXPECT_FALSE(h.isClosed(tol));
    EXPECT_EQ(h.getSeamContinuity(1.0), -1);
    QEL_BoundingBox3d box;
    ASSERT_TRUE(h.getBoundingBox(box));
    expectNear(box.getMinCorner(), QEL_3dPoint(-1.0, -1.0, 0.0), 1e-15);
    expectNear(box.getMaxCorner(), QEL_3dPoint(1.0, 1.0, TWO_PI), 1e-15);
    // Angle 0 belongs to the point whatever the limits.
    const QEL_Helix3d late(QEL_3dPoint(1.0, 0.0, 0.0), Z_AXIS, 1.0, PI / 2, 3 * PI / 2);
    expectNear(late.getPointAtStart(), QEL_3dPoint(0.0, 1.0, PI / 2), 1e-15);
}

TEST(Helix, BackwardLimitsAndSnapping)
{
    // Limits 3 to 1 give the domain -3 to -1 with angle -t. At t = -3 the height is 0.5 * 3 = 1.5,
    // and the reversed direction turns the rise per parameter into -0.5.
    const QEL_Helix3d h(QEL_3dPoint(1.0, 0.0, 0.0), Z_AXIS, 0.5, 3.0, 1.0);
    EXPECT_EQ(h.getDomain(), QEL_Interval(-3.0, -1.0));
    double out[6];
    ASSERT_TRUE(h.evaluate3d(-3.0, out, 1, QEL_LIMIT_FROM_BELOW));
    expectNear(out, QEL_3dVector(std::cos(3.0), std::sin(3.0), 1.5), 1e-15);
    expectNear(out + 3, QEL_3dVector(std::sin(3.0), -std::cos(3.0), -0.5), 1e-15);
    const QEL_Helix3d u = unitHelix();
    ASSERT_TRUE(u.evaluate3d(TWO_PI + 0.5 * SNAP, out, 0, QEL_LIMIT_FROM_BELOW));
    expectNear(out, QEL_3dVector(1.0, 0.0, TWO_PI), 1e-15);
    EXPECT_FALSE(u.evaluate3d(TWO_PI + 2.0 * SNAP, out, 0, QEL_LIMIT_FROM_BELOW));
    EXPECT_FALSE(u.evaluate3d(1.0, nullptr, 0, QEL_LIMIT_FROM_BELOW));
    for (double bad : {QEL_UNSET, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(u.evaluate3d(bad, out, 1, QEL_LIMIT_FROM_BELOW));
}

TEST(Helix, DerivativesMatchDifferences)
{
    const QEL_Line3d skew(QEL_3dPoint(0.5, -1.0, 2.0), QEL_3dVector(1.0, 2.0, -0.5));
    struct Case {
        double slope, a0, a1;
        QEL_Interval domain;
    };
    // A default interval is invalid and serves as a mark that the helix keeps the domain made by
    // its constructor.
    const Case cases[] = {{0.0, 0.0, TWO_PI, QEL_Interval()},
                          {0.7, -1.0, 9.0, QEL_Interval(0.0, 2.0)},
                          {-1.3, 5.0, -2.0, QEL_Interval(-1.0, 0.0)},
                          {2.0, 4.0, 1.0, QEL_Interval()}};
    for (Case const& c : cases) {
        QEL_Helix3d h(QEL_3dPoint(2.0, 1.0, 0.0), skew, c.slope, c.a0, c.a1);
        if (c.domain.isValid()) {
            ASSERT_TRUE(h.setDomain(c.domain));
        }
        const QEL_Interval d = h.getDomain();
        // The outermost fraction, 0.05, is still 500 difference steps from the end, so no
        // difference leaves the domain.
        for (double b : {0.05, 0.5, 0.93})
            EXPECT_LT(qel_test::curveDifferenceError(qel_test::evaluatorOf(h), 3,
                                                     d.getValueAtBarycentricCoordinate(b), 4, 1e-4 * d.getLength()),
                      1e-6);
    }
}

// Here x(t) = 0.8 * (cos t - sin t + t), whose derivative vanishes at 0 with a negative second
// derivative. The largest x is thus 0.8 at angle 0, while the ends reach only about 0.31 and 0.56.
// A box that misses this angle is too small.
TEST(Helix, BoxHoldsTheCurveWhereTheQuadraticLosesItsRoot)
{
    // S_x + w_x = 0 for this helix: the critical angle 0 is no root of the quadratic in cot.
    const QEL_Line3d axis(QEL_3dPoint::Origin, QEL_3dVector(0.6, 0.0, 0.8));
    const QEL_3dPoint p(0.8, 1.0, -0.6);
    const QEL_Helix3d h(p, axis, 4.0 / 3.0, -1.0, 1.0);
    QEL_BoundingBox3d box;
    ASSERT_TRUE(h.getBoundingBox(box));
    EXPECT_GE(box.getMaxCorner().x, 0.8);
    // Angle 0 lies inside the limits, so p itself is on the curve and has to be in the box.
    EXPECT_TRUE(box.contains(p, 1e-15));
    bool contains;
    double slack;
    qel_test::compareBoxWithSamples(box, samplesOf(h, 20000), 3, 1e-12, contains, slack);
    EXPECT_TRUE(contains);
    EXPECT_LT(slack, 1e-6);
}

TEST(Helix, BoxesOfRandomHelicesAreExact)
{
    std::mt19937 rng(4545);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    for (int trial = 0; trial < 60; ++trial) {
        const QEL_Line3d axis(QEL_3dPoint(u(rng), u(rng), u(rng)), QEL_3dVector(u(rng), u(rng), u(rng)));
        // Every fourth helix is flat, every fifth has its point on the axis.
        const double slope = trial % 4 == 0 ? 0.0 : u(rng);
        QEL_3dPoint p(u(rng), u(rng), u(rng));
        // The inner copy separates the input point from the output, since both come from p. Where
        // this meets a zero slope, as in trial 20, the helix shrinks to a single point up to
        // rounding and must still have a box.
        if (trial % 5 == 0)
            axis.getClosestPoint(QEL_3dPoint(p), p);
        const QEL_Helix3d h(p, axis, slope, 4.0 * u(rng), 8.0 * u(rng));
        QEL_BoundingBox3d box;
        ASSERT_TRUE(h.getBoundingBox(box));
        bool contains;
        double slack;
        qel_test::compareBoxWithSamples(box, samplesOf(h, 20000), 3, 1e-12, contains, slack);
        // The trial number is printed on failure, which identifies the helix in the seeded
        // sequence.
        EXPECT_TRUE(contains) << trial;
        EXPECT_LT(slack, 1e-6) << trial;
    }
    // Many turns cost no more: the box of a hundred thousand turns is the one of its ends' turns.
    const QEL_Helix3d many(QEL_3dPoint(1.0, 0.0, 0.0), Z_AXIS, 0.1, 0.0, 1e5 * TWO_PI);
    QEL_BoundingBox3d box;
    ASSERT_TRUE(many.getBoundingBox(box));
    expectNear(box.getMinCorner(), QEL_3dPoint(-1.0, -1.0, 0.0), 1e-9);
    expectNear(box.getMaxCorner(), QEL_3dPoint(1.0, 1.0, 1e4 * TWO_PI), 1e-6);
}

TEST(Helix, NurbsFormOnlyWithoutSlope)
{
    QEL_NurbsCurve3d_ptr n;
    QEL_Helix3d sloped(QEL_3dPoint(1.0, 0.0, 0.0), Z_AXIS, 0.1, 0.0, TWO_PI);
    EXPECT_FALSE(sloped.isNurbsConvertible());
    EXPECT_FALSE(sloped.createNurbsCurve(n));
    // This check has to come before the first successful conversion, because n is reused below and
    // then holds a curve.
    EXPECT_TRUE(n.IsNull());
    const QEL_Line3d axis(QEL_3dPoint(1.0, 1.0, 0.0), QEL_3dVector(0.0, 1.0, 1.0));
    QEL_Helix3d flat(QEL_3dPoint(2.0, 0.0, 3.0), axis, 0.0, 0.0, TWO_PI);
    ASSERT_TRUE(flat.setDomain(QEL_Interval(0.0, 1.0)));
    ASSERT_TRUE(flat.createNurbsCurve(n));
    EXPECT_EQ(n->getControlPointCount(), 7u);
    EXPECT_EQ(n->getDomain(), QEL_Interval(0.0, 1.0));
    // The NURBS circle: at the radius from the axis, in the plane through p across it.
    const double radius = axis.getDistanceTo(flat.getPoint());
    for (int i = 0; i <= 60; ++i) {
        const QEL_3dPoint q = n->getPointAt(i / 60.0);
        EXPECT_NEAR(axis.getDistanceTo(q), radius, 1e-13);
        // A zero product with the axis direction keeps q in the plane through the point
        // perpendicular to the axis; together with the distance this fixes the circle.
        EXPECT_NEAR((q - flat.getPoint()) * axis.getDirection(), 0.0, 1e-13);
    }
    expectNear(n->getPointAtStart(), flat.getPoint(), 1e-14);
    // p on the axis: valid and convertible, but the circle has no radius.
    QEL_Helix3d onAxis(QEL_3dPoint(0.0, 0.0, 1.0), Z_AXIS, 0.0, 0.0, TWO_PI);
    // isNurbsConvertible looks only at the kind of helix, so its answer does not promise success;
    // callers must test the result of createNurbsCurve as well.
    EXPECT_TRUE(onAxis.isNurbsConvertible());
    EXPECT_FALSE(onAxis.createNurbsCurve(n));
}

// With radius zero the rotation has no effect and only the rise remains: height 1 + t, from 1 to
// 3. The box has no width in x and y and is compared exactly.
TEST(Helix, OnTheAxisTheHelixIsASegment)
{
    const QEL_Helix3d h(QEL_3dPoint(0.0, 0.0, 1.0), Z_AXIS, 1.0, 0.0, 2.0);
    ASSERT_TRUE(h.isValid());
    for (double t : {0.0, 0.5, 2.0})
        expectNear(h.getPointAt(t), QEL_3dPoint(0.0, 0.0, 1.0 + t), 1e-15);
    QEL_BoundingBox3d box;
    ASSERT_TRUE(h.getBoundingBox(box));
    expectNear(box.getMinCorner(), QEL_3dPoint(0.0, 0.0, 1.0), 0.0);
    expectNear(box.getMaxCorner(), QEL_3dPoint(0.0, 0.0, 3.0), 0.0);
}

// Both full turns get eight spans. The sloped one is open and clamped, while the circle closes and
// gets a periodic knot vector.
TEST(Helix, FitKnotVectorsAndDomains)
{
    const QEL_KnotVector sloped = unitHelix().getFitKnotVector();
    EXPECT_EQ(sloped.getSpanCount(), 8u);
    EXPECT_TRUE(sloped.isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
    const QEL_KnotVector flat = QEL_Helix3d().getFitKnotVector();
    EXPECT_EQ(flat.getSpanCount(), 8u);
    EXPECT_FALSE(flat.isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
    QEL_Helix3d h;
    ASSERT_TRUE(h.setDomain(QEL_Interval(0.0, 1.0)));
    EXPECT_NEAR(h.getParameterSnapTolerance(), SNAP / TWO_PI, 1e-22);
    // setDomain changes only the parameters. The angles stay, so the middle of the new domain,
    // 0.5, is the angle pi.
    EXPECT_EQ(h.getAngleLimits(), QEL_Interval(0.0, TWO_PI));
    expectNear(h.getPointAt(0.5), QEL_3dPoint(-1.0, 0.0, 0.0), 1e-15);
}

// One helix passes through the steps in order. Each edit starts from the result of the one before,
// and angle equals parameter until the reversal.
TEST(Helix, TrimExtendRevert)
{
    QEL_Helix3d h = unitHelix();
    ASSERT_TRUE(h.trim(QEL_Interval(0.5 * SNAP, TWO_PI)));
    EXPECT_EQ(h.getAngleLimits(), QEL_Interval(0.0, TWO_PI));
    EXPECT_TRUE(h.extend(h.getDomain()));
    ASSERT_TRUE(h.trim(QEL_Interval(1.0, 2.0)));
    EXPECT_EQ(h.getAngleLimits(), QEL_Interval(1.0, 2.0));
    // Trimming keeps the rate between angle and parameter, so the snap tolerance stays too, unlike
    // after setDomain.
    EXPECT_EQ(h.getParameterSnapTolerance(), SNAP);
    ASSERT_TRUE(h.extend(QEL_Interval(-10.0, 20.0)));
    expectNear(h.getPointAt(20.0), QEL_3dPoint(std::cos(20.0), std::sin(20.0), 20.0), 1e-14);
    // Taken after the extension, so this copy has the domain -10 to 20. Both the double reversal
    // and the refused edits below must return to exactly this state.
    const QEL_Helix3d before(h);
    ASSERT_TRUE(h.revert());
    expectNear(h.getPointAt(-3.0), before.getPointAt(3.0), 1e-14);
    ASSERT_TRUE(h.revert());
    EXPECT_EQ(h.getAngleLimits(), before.getAngleLimits());
    EXPECT_EQ(h.getDomain(), before.getDomain());
    // Decreasing, collapsed and non-finite ranges are refused and change nothing.
    const QEL_Interval bad[] = {QEL_Interval(2.0, 1.0), QEL_Interval(1.0, 1.0), QEL_Interval(),
                                QEL_Interval(0.0, std::numeric_limits<double>::infinity())};
    for (QEL_Interval const& r : bad) {
        EXPECT_FALSE(h.setDomain(r));
        EXPECT_FALSE(h.trim(r));
        EXPECT_FALSE(h.extend(r));
        EXPECT_EQ(h.getDomain(), before.getDomain());
        EXPECT_EQ(h.getAngleLimits(), before.getAngleLimits());
    }
}

TEST(Helix, ValidityAndSetters)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QEL_3dPoint p(1.0, 0.0, 0.0);
    EXPECT_FALSE(QEL_Helix3d(p, Z_AXIS, inf, 0.0, 1.0).isValid());
    EXPECT_FALSE(QEL_Helix3d(p, Z_AXIS, nan, 0.0, 1.0).isValid());
    EXPECT_FALSE(QEL_Helix3d(p, Z_AXIS, QEL_UNSET, 0.0, 1.0).isValid());
    EXPECT_FALSE(QEL_Helix3d(p, Z_AXIS, 1.0, 0.0, inf).isValid());
    EXPECT_FALSE(QEL_Helix3d(p, Z_AXIS, 1.0, 1.0, 1.0).isValid());
    EXPECT_FALSE(QEL_Helix3d(QEL_3dPoint::Unset, Z_AXIS, 1.0, 0.0, 1.0).isValid());
    EXPECT_FALSE(QEL_Helix3d(p, QEL_Line3d(QEL_3dPoint(nan, 0.0, 0.0), QEL_3dVector::ZAxis), 1.0, 0.0, 1.0).isValid());
    QEL_Helix3d h;
    QEL_Line3d broken(Z_AXIS);
    broken.setDirection(QEL_3dVector::Zero);
    // A degenerate axis handed to the setter must not make the helix lose its valid one, in
    // contrast to the constructor cases above, where bad data gives an invalid object.
    h.setRotationAxis(broken);
    EXPECT_TRUE(h.getRotationAxis().isValid());
    h.setSlope(2.0);
    EXPECT_EQ(h.getSlope(), 2.0);
    h.setPoint(QEL_3dPoint(3.0, 0.0, 0.0));
    EXPECT_EQ(h.getPoint(), QEL_3dPoint(3.0, 0.0, 0.0));
    // An invalid helix answers with failures.
    QEL_Helix3d invalid(p, Z_AXIS, inf, 0.0, 1.0);
    double out[3];
    EXPECT_FALSE(invalid.evaluate3d(0.5, out, 0, QEL_LIMIT_FROM_BELOW));
    QEL_BoundingBox3d box;
    EXPECT_FALSE(invalid.getBoundingBox(box));
    EXPECT_FALSE(invalid.transform(QEL_Transformation3d()));
    // A knot vector without control points stands for failure, since this function has no other
    // way to report it.
    EXPECT_EQ(invalid.getFitKnotVector().getControlPointCount(), 0u);
}

// Points must keep their parameters under each map. Scaling changes the rise per radian, and a
// mirror reverses the sense of turning about the mapped axis, so moving only the point and the
// axis would not be enough.
TEST(Helix, TransformsAndMirrorsHoldTheImagePoints)
{
    const QEL_Line3d axis(QEL_3dPoint(0.5, 0.0, -1.0), QEL_3dVector(0.3, 1.0, 0.2));
    const QEL_Helix3d original(QEL_3dPoint(2.0, 1.0, 0.0), axis, 0.4, -1.0, 7.0);
    for (QEL_Transformation3d const& t : qel_test::similarities()) {
        QEL_Helix3d h(original);
        ASSERT_TRUE(h.transform(t));
        for (double s : {-1.0, 0.0, 2.5, 7.0}) {
            QEL_3dPoint image = original.getPointAt(s);
            t.applyTrafo(image);
            expectNear(h.getPointAt(s), image, 1e-12);
        }
    }
}

TEST(Helix, EqualityAndClone)
{
    const QEL_Helix3d h = unitHelix();
    // The base point of the axis is moved by 5 along the axis itself. That is the same line, so
    // the helices must compare equal although the stored axes differ.
    QEL_Helix3d moved(QEL_3dPoint(1.0, 0.0, 0.0),
                      QEL_Line3d(QEL_3dPoint(0.0, 0.0, 5.0), QEL_3dVector::ZAxis), 1.0, 0.0, TWO_PI);
    EXPECT_TRUE(h.isEqual(moved, 1e-12));
    moved.setSlope(1.0 + 1e-6);
    EXPECT_FALSE(h.isEqual(moved, 1e-9));
    EXPECT_TRUE(h.isEqual(moved, 1e-5));
    const QEL_Ellipse3d circle;
    // Both defaults describe the unit circle about z, but a helix equals only another helix, even
    // with a tolerance of 1.0.
    EXPECT_FALSE(QEL_Helix3d().isEqual(circle, 1.0));
    const QEL_Helix3d_ptr copy(h.clone());
    ASSERT_TRUE(copy.IsValid());
    EXPECT_TRUE(copy->isEqual(h, 0.0));
}
