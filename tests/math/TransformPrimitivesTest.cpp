/*
 * Checks that geometric primitives follow an affine map. The usual pattern is to take a point from
 * a copy made before the call, push it through the same map with applyTrafo, and compare it with
 * the transformed object. The copy has to come first, since transform changes the object in place
 * and reports success as a bool. ASSERT_TRUE guards calls whose result the later checks depend on,
 * while expected failures are checked with EXPECT_FALSE.
 */
#include "qel/math/Circle.h"
#include "qel/math/Cone.h"
#include "qel/math/CoordinateSystem.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/math/Sphere.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kPi = 3.141592653589793;

void expectNear(const QEL_3dPoint& a, const QEL_3dPoint& b, double tol)
{
    EXPECT_NEAR(a[0], b[0], tol);
    EXPECT_NEAR(a[1], b[1], tol);
    EXPECT_NEAR(a[2], b[2], tol);
}

// Only this overload has a default tolerance; a comparison of points in this file must name its
// own.
void expectNear(const QEL_3dVector& a, const QEL_3dVector& b, double tol = 1e-12)
{
    EXPECT_NEAR(a[0], b[0], tol);
    EXPECT_NEAR(a[1], b[1], tol);
    EXPECT_NEAR(a[2], b[2], tol);
}

TEST(TransformPrimitives, LinesMapOriginAndDirection)
{
    QEL_Line2d line(QEL_2dPoint(1, 0), QEL_2dVector(1, 0));
    // A quarter turn counterclockwise combined with a scaling by 3 about the origin: (1, 0) turns
    // to (0, 1) and is stretched to (0, 3). The direction gets the same stretch, so its unit
    // length afterwards shows that the line rescales it.
    const QEL_Transformation2d turn(QEL_2dPoint(0, 0), true, kPi / 2, 3.0);
    EXPECT_TRUE(line.transform(turn));
    EXPECT_NEAR(line.getOrigin()[0], 0.0, 1e-12);
    EXPECT_NEAR(line.getOrigin()[1], 3.0, 1e-12);
    EXPECT_NEAR(line.getDirection()[0], 0.0, 1e-12);
    EXPECT_NEAR(line.getDirection()[1], 1.0, 1e-12);  // normalized again

    // A line that is not valid fails, but its origin has moved.
    QEL_Line3d degenerate(QEL_3dPoint(1, 1, 1), QEL_3dPoint(1, 1, 1));
    EXPECT_FALSE(degenerate.transform(QEL_Transformation3d(QEL_3dVector(1, 2, 3))));
    // Exact comparison works here because (1, 1, 1) + (1, 2, 3) involves only small integers. A
    // caller that gets false must not assume that the line is unchanged.
    EXPECT_EQ(degenerate.getOrigin(), QEL_3dPoint(2, 3, 4));

    // A projection that flattens the direction fails.
    QEL_Line3d vertical(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1));
    // Factor 0 along the normal projects onto z = 0, so the direction (0, 0, 1) becomes the zero
    // vector and leaves nothing to normalize.
    const QEL_Plane ground(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1));
    EXPECT_FALSE(vertical.transform(QEL_Transformation3d(ground, 0.0)));
}

TEST(TransformPrimitives, PlaneUnderAMirrorStaysRightHanded)
{
    QEL_Plane plane(QEL_3dPoint(0, 0, 2), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0));
    const QEL_Plane mirror(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0));
    // The mirror in x = 0 flips the x axis and keeps the y axis. The normal must then be the cross
    // product (-1, 0, 0) x (0, 1, 0) = (0, 0, -1). Mapping the old normal (0, 0, 1) directly would
    // leave it unchanged and make the frame left-handed.
    ASSERT_TRUE(plane.transform(QEL_Transformation3d(mirror, -1.0)));
    expectNear(plane.getXAxis(), QEL_3dVector(-1, 0, 0));
    expectNear(plane.getYAxis(), QEL_3dVector(0, 1, 0));
    expectNear(plane.getNormal(), QEL_3dVector(0, 0, -1));  // recomputed, not mapped
    EXPECT_TRUE(plane.isValid());
    EXPECT_EQ(plane.getOrigin(), QEL_3dPoint(0, 0, 2));

    // A screw moves and turns it; points on the plane stay on the mapped plane.
    QEL_Plane tilted(QEL_3dPoint(1, 2, 3), QEL_3dVector(1, 1, 0), QEL_3dVector(0, 1, 1));
    const QEL_Transformation3d screw(QEL_3dPoint(0, 1, 0), QEL_3dVector(1, 2, 2), 0.8, 1.0, 0.5);
    // Sampled before the transform, because afterwards the plane yields points of its new
    // position.
    const QEL_3dPoint onPlane = tilted.getPointAt(0.7, -1.3);
    ASSERT_TRUE(tilted.transform(screw));
    QEL_3dPoint moved = onPlane;
    screw.applyTrafo(moved);
    EXPECT_NEAR(tilted.getSignedDistanceTo(moved), 0.0, 1e-12);
}

TEST(TransformPrimitives, CirclesAndSpheresFollowSimilarities)
{
    // A turn by 0.7 about (1, 2), scaled by 3, then a mirror in the y axis.
    QEL_Transformation2d similarity(QEL_2dPoint(1, 2), true, 0.7, 3.0);
    const double mirror[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Appending puts the mirror after the turn and scaling. The combined map still multiplies
    // lengths by 3, hence the radius 2 * 3 = 6, but it reverses the sense of rotation.
    similarity.appendTrafo(QEL_Transformation2d(mirror));
    QEL_Circle2d circle(QEL_2dPoint(4, -1), 2.0);
    const QEL_Circle2d before = circle;
    ASSERT_TRUE(circle.transform(similarity));
    EXPECT_NEAR(circle.getRadius(), 6.0, 1e-12);
    EXPECT_TRUE(circle.isReverted());  // the mirror reverts it
    // Comparing at equal parameters is stricter than comparing centre and radius: a circle with
    // the right shape but the wrong start direction or sense of travel would fail here.
    for (double t : {0.0, 1.0, 2.5, -2.0}) {
        QEL_2dPoint expected = before.getPointAt(t);
        similarity.applyTrafo(expected);
        const QEL_2dPoint got = circle.getPointAt(t);
        EXPECT_NEAR(got[0], expected[0], 1e-12);
        EXPECT_NEAR(got[1], expected[1], 1e-12);
    }

    // The factor 1.0 across the axis matters. Another value would stretch only across the axis and
    // turn the circle into an ellipse and the sphere into an ellipsoid. The uniform scaling by 2.5
    // appended next gives the radii 1.5 * 2.5 = 3.75 and 0.5 * 2.5 = 1.25.
    QEL_Transformation3d turnAndScale(QEL_3dPoint(1, 0, 2), QEL_3dVector(1, 1, 0), 0.9, 1.0, 0.5);
    turnAndScale.appendTrafo(QEL_Transformation3d(QEL_3dPoint(0, 1, 0), 2.5));
    const QEL_Plane frame(QEL_3dPoint(1, 2, 3), QEL_3dVector(0, 0, 1));
    QEL_Circle3d circle3(frame, 1.5);
    QEL_Sphere sphere(frame, 0.5);
    const QEL_Circle3d circleBefore = circle3;
    const QEL_Sphere sphereBefore = sphere;
    ASSERT_TRUE(circle3.transform(turnAndScale));
    ASSERT_TRUE(sphere.transform(turnAndScale));
    EXPECT_NEAR(circle3.getRadius(), 3.75, 1e-12);
    EXPECT_NEAR(sphere.getRadius(), 1.25, 1e-12);
    for (double t : {0.0, 1.0, 2.5}) {
        QEL_3dPoint expected = circleBefore.getPointAt(t);
        turnAndScale.applyTrafo(expected);
        expectNear(circle3.getPointAt(t), expected, 1e-12);
        QEL_3dPoint onSphere = sphereBefore.getPointAt(t, 0.3);
        turnAndScale.applyTrafo(onSphere);
        expectNear(sphere.getPointAt(t, 0.3), onSphere, 1e-12);
    }
}

TEST(TransformPrimitives, ConesKeepTheirAngleAndFramesMapAsGiven)
{
    QEL_Cone cone(QEL_Plane(QEL_3dPoint(0, 0, 1), QEL_3dVector(0, 0, 1)), 0.4);
    const QEL_Cone coneBefore = cone;
    const QEL_Transformation3d screw(QEL_3dPoint(1, 1, 0), QEL_3dVector(0, 1, 1), 1.1, 1.0, 2.0);
    ASSERT_TRUE(cone.transform(screw));
    // Exact equality: a rigid motion must leave the stored angle as it is, not recompute it with
    // rounding.
    EXPECT_EQ(cone.getAngle(), 0.4);
    QEL_3dPoint onCone = coneBefore.getPointAt(0.3, -0.8);
    screw.applyTrafo(onCone);
    QEL_3dPoint closest;
    // The mapped point is its own closest point if it lies on the mapped cone. This tests the
    // surface only, not whether equal parameters still give equal points.
    ASSERT_TRUE(cone.getClosestPoint(onCone, closest));
    EXPECT_NEAR(closest.Dist(onCone), 0.0, 1e-12);

    // The axes are neither unit vectors nor mutually perpendicular, so a transform that normalized
    // or orthogonalized them would change the point belonging to the local coordinates checked
    // below.
    QEL_CoordinateSystem3d frame(QEL_3dPoint(1, 2, 3), QEL_3dVector(2, 0, 0), QEL_3dVector(0, 1, 1),
                                 QEL_3dVector(0, 0, 3));
    QEL_CoordinateSystem3d moved = frame;
    EXPECT_TRUE(moved.transform(QEL_Transformation3d(QEL_3dVector(1, 1, 1))));
    EXPECT_EQ(moved.Origin(), QEL_3dPoint(2, 3, 4));
    EXPECT_EQ(moved.Axis(1), frame.Axis(1));
    QEL_CoordinateSystem3d screwed = frame;
    EXPECT_TRUE(screwed.transform(screw));
    const QEL_3dPoint local(0.5, -1, 2);
    QEL_3dPoint expected = frame.getPoint(local);
    screw.applyTrafo(expected);
    expectNear(screwed.getPoint(local), expected, 1e-12);

    QEL_CoordinateSystem2d plane(QEL_2dPoint(1, 1), QEL_2dVector(2, 0), QEL_2dVector(1, 3));
    const QEL_CoordinateSystem2d planeBefore = plane;
    // Scales by 0.5 along (1, 2) and keeps the perpendicular direction, so lengths and angles both
    // change. The axis (2, 0) becomes (1.8, -0.4) and (1, 3) becomes (0.3, 1.6); local coordinates
    // survive only if the frame stores these mapped axes as they are.
    const QEL_Transformation2d shear(QEL_2dPoint(0, 0), QEL_2dVector(1, 2), 0.5);
    EXPECT_TRUE(plane.transform(shear));
    QEL_2dPoint p = planeBefore.getPoint(QEL_2dPoint(0.25, 4));
    shear.applyTrafo(p);
    const QEL_2dPoint q = plane.getPoint(QEL_2dPoint(0.25, 4));
    EXPECT_NEAR(p[0], q[0], 1e-12);
    EXPECT_NEAR(p[1], q[1], 1e-12);
}

}  // namespace
