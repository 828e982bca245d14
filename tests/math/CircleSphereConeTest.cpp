/*
 * Checks circles in two and three dimensions, spheres and cones against values worked out by hand.
 * The tests ask a shape for the closest point both as parameters and as a point, then compare the
 * two forms with each other or with a closed form. Output variables such as t, q, u and v are
 * reused, so an assertion reads what the latest call left there. Validity checks cover degenerate
 * radii, axes, normals and angles.
 */
#include "qel/math/Circle.h"
#include "qel/math/Cone.h"
#include "qel/math/Sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

TEST(Circle2d, PointsAndClosestPointsAgainstClosedForms)
{
    const QEL_Circle2d unit;
    EXPECT_TRUE(unit.isValid());
    EXPECT_FALSE(unit.isReverted());
    // kHalfPi is the double just below pi/2, so its cosine is about 6.1e-17 and not 0.
    EXPECT_EQ(unit.getPointAt(kHalfPi), QEL_2dPoint(6.123233995736766e-17, 1));
    // Starts at 5 so that a call which left t untouched would fail the check for 0.
    double t = 5;
    EXPECT_TRUE(unit.getClosestPoint(QEL_2dPoint(0, 0), t));
    EXPECT_EQ(t, 0) << "a point at the centre takes angle 0";
    QEL_2dPoint q;
    EXPECT_TRUE(unit.getClosestPoint(QEL_2dPoint(0, 0), q));
    EXPECT_EQ(q, QEL_2dPoint(1, 0));
    EXPECT_EQ(unit.getDistanceTo(QEL_2dPoint(3, 0)), 2);

    // Circle of radius 2 about (1, 1): the nearest point lies on the ray from the centre.
    const QEL_Circle2d c(QEL_2dPoint(1, 1), 2);
    // The angles lie in (-pi, pi], so they compare without wrapping. At kPi the sine is about
    // 1.2e-16, which keeps y just above 1 and gives +pi rather than -pi.
    for (double angle : {-3.0, -1.0, 0.25, 2.0, kPi}) {
        const QEL_2dPoint p(1 + 5 * std::cos(angle), 1 + 5 * std::sin(angle));
        EXPECT_TRUE(c.getClosestPoint(p, t));
        EXPECT_NEAR(t, angle, 1e-14);
        EXPECT_TRUE(c.getClosestPoint(p, q));
        EXPECT_NEAR(q.x, 1 + 2 * std::cos(angle), 1e-14);
        EXPECT_NEAR(q.y, 1 + 2 * std::sin(angle), 1e-14);
        EXPECT_NEAR(c.getDistanceTo(p), 3, 1e-14);
    }
    EXPECT_FALSE(QEL_Circle2d(QEL_2dPoint(0, 0), 0).isValid());
}

// Only a mirror makes a reverted circle; here a test double sets the axes directly.
class MirroredCircle : public QEL_Circle2d {
public:
    // Writes the inherited axes without normalising or checking them, which lets the tests reach
    // reverted and invalid circles.
    MirroredCircle(const QEL_2dVector& first, const QEL_2dVector& second)
    {
        m_axis = first;
        m_secondAxis = second;
    }
};

TEST(Circle2d, SetAxisKeepsTheOrientation)
{
    QEL_Circle2d c;
    // The axis is scaled to unit length and the second axis is rebuilt as its left quarter turn:
    // (0, -3) gives (0, -1) and (1, 0).
    c.setAxis(QEL_2dVector(0, -3));
    EXPECT_FALSE(c.isReverted());
    EXPECT_EQ(c.getAxis(), QEL_2dVector(0, -1));
    EXPECT_EQ(c.getSecondAxis(), QEL_2dVector(1, 0));
    EXPECT_NEAR(c.getPointAt(kHalfPi).x, 1, 1e-15);

    MirroredCircle r(QEL_2dVector(1, 0), QEL_2dVector(0, -1));
    EXPECT_TRUE(r.isReverted());
    EXPECT_TRUE(r.isValid());
    // On a reverted circle the second axis is the right quarter turn instead, so (0, 1) is paired
    // with (1, 0).
    r.setAxis(QEL_2dVector(0, 2));
    EXPECT_TRUE(r.isReverted());
    EXPECT_EQ(r.getAxis(), QEL_2dVector(0, 1));
    EXPECT_EQ(r.getSecondAxis(), QEL_2dVector(1, 0));
    // Clockwise: a quarter of the parameter range turns from (0, 1) to (1, 0).
    double t;
    EXPECT_TRUE(r.getClosestPoint(QEL_2dPoint(3, 0), t));
    EXPECT_DOUBLE_EQ(t, kHalfPi);

    // Both vectors have unit length here, so the dot product of about 0.01 is what makes the
    // circle invalid.
    EXPECT_FALSE(MirroredCircle(QEL_2dVector(1, 0), QEL_2dVector(0.01, 1).normalized()).isValid()) << "not orthogonal";
    EXPECT_FALSE(MirroredCircle(QEL_2dVector(1, 0), QEL_2dVector(0, 2)).isValid()) << "not of unit length";
}

TEST(Circle3d, ClosestPointInItsPlane)
{
    // The normal is the cross product of the two axes, (0, 1, 0) x (0, 0, 1) = (1, 0, 0), and
    // angle 0 points along the first axis.
    const QEL_Plane plane(QEL_3dPoint(1, 2, 3), QEL_3dVector(0, 1, 0), QEL_3dVector(0, 0, 1));
    const QEL_Circle3d c(plane, 2);
    EXPECT_TRUE(c.isValid());
    EXPECT_EQ(c.getCenter(), QEL_3dPoint(1, 2, 3));
    EXPECT_EQ(c.getAxis(), QEL_3dVector(1, 0, 0));
    EXPECT_EQ(c.getPointAt(0), QEL_3dPoint(1, 4, 3));
    // A point above the circle's plane: its distance is sqrt(height^2 + (r - rho)^2).
    const QEL_3dPoint p(5, 2, 3 + 3);
    double t;
    EXPECT_TRUE(c.getClosestPoint(p, t));
    EXPECT_DOUBLE_EQ(t, kHalfPi);
    QEL_3dPoint q;
    EXPECT_TRUE(c.getClosestPoint(p, q));
    EXPECT_NEAR(q.x, 1, 1e-15);
    EXPECT_NEAR(q.z, 5, 1e-15);
    EXPECT_DOUBLE_EQ(c.getDistanceTo(p), std::sqrt(16.0 + 1.0));
    // On the axis: angle 0.
    EXPECT_TRUE(c.getClosestPoint(QEL_3dPoint(7, 2, 3), t));
    EXPECT_EQ(t, 0);
    EXPECT_FALSE(QEL_Circle3d(QEL_Plane(QEL_3dPoint(), QEL_3dVector()), 1).isValid());
    EXPECT_FALSE(QEL_Circle3d(plane, -1).isValid());
}

TEST(Sphere, FrameParametersAndClosestPoints)
{
    const QEL_Sphere s(QEL_3dPoint(0, 0, 0), 2);
    // With these axes longitude 0 points along +y, and the poles lie on the z axis.
    EXPECT_EQ(s.getPlane().getXAxis(), QEL_3dVector(0, 1, 0));
    EXPECT_EQ(s.getPlane().getYAxis(), QEL_3dVector(-1, 0, 0));
    EXPECT_EQ(s.getPointAt(0, 0), QEL_3dPoint(0, 2, 0));
    EXPECT_TRUE(s.isValid());
    double u = 1, v = 1;
    // Every longitude meets at a pole, so u is set to 0 there; its start value 1 shows that it is
    // really written.
    EXPECT_TRUE(s.getClosestPoint(QEL_3dPoint(0, 0, 5), u, v));
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, kHalfPi);
    EXPECT_TRUE(s.getClosestPoint(QEL_3dPoint(0, 0, -5), u, v));
    EXPECT_EQ(v, -kHalfPi);
    QEL_3dPoint q;
    EXPECT_TRUE(s.getClosestPoint(QEL_3dPoint(0, 0, 5), q));
    EXPECT_EQ(q, QEL_3dPoint(0, 0, 2));
    // Unlike the circle, which falls back to angle 0, the sphere reports failure at its centre and
    // picks no direction.
    EXPECT_FALSE(s.getClosestPoint(QEL_3dPoint(0, 0, 0), u, v));
    EXPECT_FALSE(s.getClosestPoint(QEL_3dPoint(0, 0, 0), q));

    // Parameters of a general point map back onto the ray through it.
    const QEL_Sphere t(QEL_3dPoint(1, -1, 2), 3);
    const QEL_3dPoint p(4, 3, 7);
    EXPECT_TRUE(t.getClosestPoint(p, u, v));
    const QEL_3dPoint onSphere = t.getPointAt(u, v);
    EXPECT_TRUE(t.getClosestPoint(p, q));
    EXPECT_NEAR(Dist(onSphere, q), 0, 1e-14);
    EXPECT_NEAR(Dist(q, t.getCenter()), 3, 1e-14);
    // A dot product of 1 between two unit vectors means the same direction, so this also proves
    // that the normal points outwards.
    EXPECT_NEAR(t.getNormalAt(u, v) * ((p - t.getCenter()).normalized()), 1, 1e-15);
    EXPECT_NEAR(t.getNormalAt(0.3, -1.1).Length(), 1, 1e-15);
}

TEST(Cone, PointsValidityAndClosestPoints)
{
    const QEL_Cone cone;
    EXPECT_TRUE(cone.isValid());
    // The point is as far from the axis as it is along it, so the default half-angle is 45
    // degrees; the last digit is rounding.
    EXPECT_EQ(cone.getPointAt(1, 0), QEL_3dPoint(1, 0, 1.0000000000000002));
    QEL_3dPoint q;
    EXPECT_TRUE(cone.getClosestPoint(QEL_3dPoint(1, 0, 0), q));
    EXPECT_NEAR(q.x, 0.5, 1e-15);
    EXPECT_NEAR(q.y, 0, 1e-15);
    EXPECT_NEAR(q.z, 0.5, 1e-15);
    // Behind the apex the foot on any surface line would fall at a negative length, so the apex
    // itself is nearest.
    EXPECT_TRUE(cone.getClosestPoint(QEL_3dPoint(0, 0, -3), q));
    EXPECT_EQ(q, cone.getApex());

    // The foot on the surface line is where (p - q) is orthogonal to the line.
    const QEL_Cone narrow(QEL_Plane(QEL_3dPoint(1, 1, 1), QEL_3dVector(0, 0, 1)), 0.3);
    const QEL_3dPoint p(3, 2, 4);
    EXPECT_TRUE(narrow.getClosestPoint(p, q));
    const QEL_3dVector line = q - narrow.getApex();
    EXPECT_NEAR((p - q) * line, 0, 1e-12);
    // Orthogonality alone would hold for points off the cone as well; the angle to the axis ties q
    // to the surface.
    EXPECT_NEAR(line.Angle(narrow.getAxis()), 0.3, 1e-12);
    double u, v;
    EXPECT_TRUE(narrow.getClosestPoint(p, u, v));
    EXPECT_NEAR(Dist(narrow.getPointAt(u, v), q), 0, 1e-12);

    // A half-angle of pi/2 flattens the cone to a plane, and 0 or pi shrinks it to a line. An
    // angle between pi/2 and pi, such as 2.0, stays valid.
    EXPECT_FALSE(QEL_Cone(QEL_Plane(), kHalfPi).isValid());
    EXPECT_FALSE(QEL_Cone(QEL_Plane(), 0).isValid());
    EXPECT_FALSE(QEL_Cone(QEL_Plane(), kPi).isValid());
    EXPECT_TRUE(QEL_Cone(QEL_Plane(), 2.0).isValid());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(cone.getClosestPoint(QEL_3dPoint(nan, 0, 0), q));
}

} // namespace
