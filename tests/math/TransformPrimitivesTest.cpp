#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kPi = 3.141592653589793;

void expectNear(const QEL_3dVector& a, const QEL_3dVector& b, double tol = 1e-12)
{
    EXPECT_NEAR(a[0], b[0], tol);
    EXPECT_NEAR(a[1], b[1], tol);
    EXPECT_NEAR(a[2], b[2], tol);
}

TEST(TransformPrimitives, LinesMapOriginAndDirection)
{
    QEL_Line2d line(QEL_2dPoint(1, 0), QEL_2dVector(1, 0));
    const QEL_Transformation2d turn(QEL_2dPoint(0, 0), true, kPi / 2, 3.0);
    EXPECT_TRUE(line.transform(turn));
    EXPECT_NEAR(line.getOrigin()[0], 0.0, 1e-12);
    EXPECT_NEAR(line.getOrigin()[1], 3.0, 1e-12);
    EXPECT_NEAR(line.getDirection()[0], 0.0, 1e-12);
    EXPECT_NEAR(line.getDirection()[1], 1.0, 1e-12);  // normalized again

    // A line that is not valid fails, but its origin has moved.
    QEL_Line3d degenerate(QEL_3dPoint(1, 1, 1), QEL_3dPoint(1, 1, 1));
    EXPECT_FALSE(degenerate.transform(QEL_Transformation3d(QEL_3dVector(1, 2, 3))));
    EXPECT_EQ(degenerate.getOrigin(), QEL_3dPoint(2, 3, 4));

    // A projection that flattens the direction fails.
    QEL_Line3d vertical(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1));
    const QEL_Plane ground(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1));
    EXPECT_FALSE(vertical.transform(QEL_Transformation3d(ground, 0.0)));
}

TEST(TransformPrimitives, PlaneUnderAMirrorStaysRightHanded)
{
    QEL_Plane plane(QEL_3dPoint(0, 0, 2), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0));
    const QEL_Plane mirror(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0));
    ASSERT_TRUE(plane.transform(QEL_Transformation3d(mirror, -1.0)));
    expectNear(plane.getXAxis(), QEL_3dVector(-1, 0, 0));
    expectNear(plane.getYAxis(), QEL_3dVector(0, 1, 0));
    expectNear(plane.getNormal(), QEL_3dVector(0, 0, -1));  // recomputed, not mapped
    EXPECT_TRUE(plane.isValid());
    EXPECT_EQ(plane.getOrigin(), QEL_3dPoint(0, 0, 2));

    // A screw moves and turns it; points on the plane stay on the mapped plane.
    QEL_Plane tilted(QEL_3dPoint(1, 2, 3), QEL_3dVector(1, 1, 0), QEL_3dVector(0, 1, 1));
    const QEL_Transformation3d screw(QEL_3dPoint(0, 1, 0), QEL_3dVector(1, 2, 2), 0.8, 1.0, 0.5);
    const QEL_3dPoint onPlane = tilted.getPointAt(0.7, -1.3);
    ASSERT_TRUE(tilted.transform(screw));
    QEL_3dPoint moved = onPlane;
    screw.applyTrafo(moved);
    EXPECT_NEAR(tilted.getSignedDistanceTo(moved), 0.0, 1e-12);
}

}  // namespace
