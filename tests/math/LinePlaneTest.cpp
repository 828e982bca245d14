/*
 * Checks lines in two and three dimensions and planes given by an origin and an orthonormal frame.
 * Constructors and setters normalize directions, so line parameters and plane coordinates are true
 * distances, which the expected numbers rely on. Queries report success through their return value
 * and write the answer to reference arguments. Degenerate input, such as coincident points or a
 * zero normal, gives an invalid object whose distances are QEL_UNSET, while a failed redefinition
 * leaves a plane as it was.
 */
#include "qel/math/Line.h"
#include "qel/math/Plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Line, ConstructionNormalizesAndValidity)
{
    const QEL_Line2d l(QEL_2dPoint(0, 0), QEL_2dPoint(2, 0));
    EXPECT_EQ(l.getDirection(), QEL_2dVector(1, 0));
    EXPECT_TRUE(l.isValid());
    const QEL_Line3d m(QEL_3dPoint(1, 1, 1), QEL_3dVector(0, 3, 4));
    // (0, 3, 4) has length 5, so the stored direction is (0, 0.6, 0.8).
    EXPECT_EQ(m.getDirection(), QEL_3dVector(0, 0.6, 0.8));
    EXPECT_EQ(QEL_Line2d().getDirection(), QEL_2dVector(1, 0));
    EXPECT_EQ(QEL_Line3d().getDirection(), QEL_3dVector(0, 0, 1));
    EXPECT_EQ(QEL_Line3d().getOrigin(), QEL_3dPoint::Origin);

    // Coincident points give no direction to normalize, so it stays zero and marks the line as
    // invalid.
    const QEL_Line3d degenerate(QEL_3dPoint(1, 2, 3), QEL_3dPoint(1, 2, 3));
    EXPECT_EQ(degenerate.getDirection(), QEL_3dVector::Zero);
    EXPECT_FALSE(degenerate.isValid());
    EXPECT_EQ(degenerate.getDistanceTo(QEL_3dPoint(0, 0, 0)), QEL_UNSET);
    // The 7 is a sentinel: a failed query must not touch its output.
    double t = 7;
    EXPECT_FALSE(degenerate.getClosestPoint(QEL_3dPoint(0, 0, 0), t));
    EXPECT_EQ(t, 7);
    QEL_Line3d copy = degenerate;
    EXPECT_FALSE(copy.invertDirection());
    EXPECT_EQ(copy, degenerate);
    const QEL_Line2d flat(QEL_2dPoint(1, 1), QEL_2dPoint(1, 1));
    EXPECT_EQ(flat.getDistanceTo(QEL_2dPoint(0, 0)), QEL_UNSET);
    EXPECT_EQ(flat.getSignedDistanceTo(QEL_2dPoint(0, 0)), QEL_UNSET);

    QEL_Line2d s;
    s.setDirection(QEL_2dVector(0, -5));
    s.setOrigin(QEL_2dPoint(1, 0));
    EXPECT_EQ(s.getDirection(), QEL_2dVector(0, -1));
    EXPECT_TRUE(s.invertDirection());
    EXPECT_EQ(s.getDirection(), QEL_2dVector(0, 1));
    EXPECT_NE(s, QEL_Line2d());
}

TEST(Line, DistancesAndClosestPoints)
{
    const QEL_Line2d l(QEL_2dPoint(0, 0), QEL_2dPoint(2, 0));
    // The normal is the direction turned left by 90 degrees, so signed distances are positive on
    // the left of the line. The -0.0 compares equal to 0.
    EXPECT_EQ(l.getNormal(), QEL_2dVector(-0.0, 1));
    EXPECT_EQ(l.getSignedDistanceTo(QEL_2dPoint(1, 3)), 3);
    EXPECT_EQ(l.getSignedDistanceTo(QEL_2dPoint(1, -3)), -3);
    EXPECT_EQ(l.getDistanceTo(QEL_2dPoint(1, -3)), 3);
    QEL_2dPoint q;
    EXPECT_TRUE(l.getClosestPoint(QEL_2dPoint(5, 4), q));
    EXPECT_EQ(q, QEL_2dPoint(5, 0));

    // Distance of (1, 1, 1) to the z axis through (0, 0, 5) is sqrt 2.
    const QEL_Line3d z(QEL_3dPoint(0, 0, 5), QEL_3dVector(0, 0, 2));
    EXPECT_DOUBLE_EQ(z.getDistanceTo(QEL_3dPoint(1, 1, 1)), std::sqrt(2.0));
    double t = 0;
    EXPECT_TRUE(z.getClosestPoint(QEL_3dPoint(1, 1, 1), t));
    // Parameters count unit lengths from the origin of the line: z = 1 seen from z = 5 is -4.
    // Without normalizing (0, 0, 2) it would be -2.
    EXPECT_EQ(t, -4);
    EXPECT_EQ(z.getPointAt(t), QEL_3dPoint(0, 0, 1));
}

TEST(Line, ClosestPointsOfTwoLines)
{
    double s, t;
    const QEL_Line3d a(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0));
    EXPECT_TRUE(getClosestPoints(a, QEL_Line3d(QEL_3dPoint(0, 1, 0), QEL_3dVector(1, 0, 0)), s, t));
    EXPECT_EQ(s, 0);
    EXPECT_EQ(t, 0);
    // The origin of the second line projects to 4 on a, whose own origin lies at 0, so s is 2. On
    // the second line the same place is 2 - 4 = -2.
    EXPECT_TRUE(getClosestPoints(a, QEL_Line3d(QEL_3dPoint(4, 1, 0), QEL_3dVector(1, 0, 0)), s, t));
    EXPECT_EQ(s, 2) << "parallel lines meet halfway between the projections of their origins";
    EXPECT_EQ(t, -2);

    // Skew lines: x axis and the line through (0, 1, 3) along (0, 0, 1) rotated... along (1, 1, 0).
    const QEL_Line3d b(QEL_3dPoint(5, 6, 3), QEL_3dVector(1, 1, 0));
    // Seen from above, b runs through (5 + k, 6 + k) and crosses y = 0 at k = -6, where x is -1.
    // Hence p is (-1, 0, 0), and q lies 3 above it.
    QEL_3dPoint p, q;
    EXPECT_TRUE(getClosestPoints(a, b, p, q));
    EXPECT_NEAR(p.x, -1, 1e-12);
    EXPECT_NEAR(p.y, 0, 1e-12);
    EXPECT_NEAR(q.x, -1, 1e-12);
    EXPECT_NEAR(q.y, 0, 1e-12);
    EXPECT_NEAR(q.z, 3, 1e-12);
    // The connection is perpendicular to both lines.
    EXPECT_NEAR((q - p) * a.getDirection(), 0, 1e-12);
    EXPECT_NEAR((q - p) * b.getDirection(), 0, 1e-12);

    // A common origin.
    EXPECT_TRUE(getClosestPoints(a, QEL_Line3d(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 1, 0)), s, t));
    EXPECT_EQ(s, 0);
    EXPECT_EQ(t, 0);
    // Planar lines meet in their intersection.
    QEL_2dPoint u, v;
    EXPECT_TRUE(getClosestPoints(QEL_Line2d(QEL_2dPoint(0, 1), QEL_2dVector(1, 1)), QEL_Line2d(QEL_2dPoint(4, 0), QEL_2dVector(0, 1)), u, v));
    // The second line is x = 4, and the first, y = x + 1, gives 5 there.
    EXPECT_NEAR(u.x, 4, 1e-12);
    EXPECT_NEAR(u.y, 5, 1e-12);
    EXPECT_NEAR(Dist(u, v), 0, 1e-12);
    // A zero direction defines no line, so the query fails.
    EXPECT_FALSE(getClosestPoints(a, QEL_Line3d(QEL_3dPoint(), QEL_3dVector()), s, t));
}

TEST(Line, IntersectionPoints)
{
    QEL_2dPoint q;
    const QEL_Line2d xAxis(QEL_2dPoint(-1, 0), QEL_2dVector(2, 0));
    EXPECT_TRUE(xAxis.getIntersectionPoint(QEL_Line2d(QEL_2dPoint(3, 7), QEL_2dVector(0, 1)), q));
    EXPECT_EQ(q, QEL_2dPoint(3, 0));
    // Opposite directions count as parallel too.
    EXPECT_FALSE(xAxis.getIntersectionPoint(QEL_Line2d(QEL_2dPoint(0, 1), QEL_2dVector(-1, 0)), q));
    EXPECT_FALSE(xAxis.getIntersectionPoint(QEL_Line2d(QEL_2dPoint(0, 1), QEL_2dVector(1, 1e-4)), q)) << "within 0.1 degree";
    EXPECT_TRUE(xAxis.getIntersectionPoint(QEL_Line2d(QEL_2dPoint(0, 1), QEL_2dVector(1, 1e-2)), q));
    // The line y = 1 + 0.01 x reaches 0 at x = -100. Its angle of about 0.57 degrees is above the
    // limit, but such a flat crossing magnifies rounding, hence the wider tolerance.
    EXPECT_NEAR(q.x, -100, 1e-9);

    QEL_3dPoint r;
    // The default plane is z = 0 with its normal along the z axis.
    const QEL_Plane ground;
    EXPECT_FALSE(QEL_Line3d(QEL_3dPoint(0, 0, 1), QEL_3dVector(1, 0, 0)).getIntersectionPoint(ground, r));
    EXPECT_TRUE(QEL_Line3d(QEL_3dPoint(1, 2, 3), QEL_3dVector(1, 0, -1)).getIntersectionPoint(ground, r));
    // From (1, 2, 3) the line drops 3 along (1, 0, -1) and meets the plane at (4, 2, 0).
    EXPECT_NEAR(r.x, 4, 1e-12);
    EXPECT_EQ(r.y, 2);
    EXPECT_NEAR(r.z, 0, 1e-12);
}

TEST(Plane, DefineByFrameNormalAndPoints)
{
    // The first vector fixes the x axis; the second just has its part along x removed, so (1, 1,
    // 0) leaves (0, 1, 0).
    const QEL_Plane p(QEL_3dPoint(0, 0, 0), QEL_3dVector(2, 0, 0), QEL_3dVector(1, 1, 0));
    EXPECT_EQ(p.getXAxis(), QEL_3dVector(1, 0, 0));
    EXPECT_EQ(p.getYAxis(), QEL_3dVector(0, 1, 0));
    EXPECT_EQ(p.getNormal(), QEL_3dVector(0, 0, 1));
    EXPECT_TRUE(p.isValid());
    EXPECT_EQ(p, QEL_Plane());

    const QEL_Plane n(QEL_3dPoint(1, 1, 1), QEL_3dVector(0, 0, 3));
    // A normal alone leaves the axes free to turn around it. This pins the particular choice, on
    // which the plane coordinates of points depend.
    EXPECT_EQ(n.getXAxis(), QEL_3dVector(0, 1, 0));
    EXPECT_EQ(n.getYAxis(), QEL_3dVector(-1, 0, 0));
    EXPECT_EQ(n.getOrigin(), QEL_3dPoint(1, 1, 1));
    EXPECT_TRUE(n.isValid());

    // A slanted normal gives an orthonormal right-handed frame around it.
    const QEL_Plane s(QEL_3dPoint(), QEL_3dVector(1, 2, 3));
    EXPECT_TRUE(s.isValid());
    // A unit vector times (1, 2, 3) reaches the full length sqrt 14 just when both point the same
    // way.
    EXPECT_NEAR(s.getNormal() * QEL_3dVector(1, 2, 3), std::sqrt(14.0), 1e-12);
    // For unit axes the triple product is 1 when they are perpendicular and right-handed; a
    // left-handed frame would give -1.
    EXPECT_NEAR(TripleProduct(s.getXAxis(), s.getYAxis(), s.getNormal()), 1, 1e-15);

    const QEL_Plane byPoints(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 2, 0), QEL_3dPoint(1, 0, 5));
    // The normal follows the order of the points: (0, 2, 0) x (0, 0, 5) = (10, 0, 0). Swapping the
    // last two would flip it.
    EXPECT_EQ(byPoints.getNormal(), QEL_3dVector(1, 0, 0));
    EXPECT_DOUBLE_EQ(byPoints.getSignedDistanceTo(QEL_3dPoint(4, 9, 9)), 3);
}

TEST(Plane, FailedDefinitionsLeaveThePlaneAsItWas)
{
    // One plane goes through all the failing calls, so a partial write by one of them would show
    // in a later comparison.
    QEL_Plane p;
    EXPECT_FALSE(p.defineByFrame(QEL_3dPoint(5, 5, 5), QEL_3dVector(1, 0, 0), QEL_3dVector(2, 0, 0)));
    EXPECT_EQ(p.getNormal(), QEL_3dVector(0, 0, 1));
    EXPECT_EQ(p, QEL_Plane());
    EXPECT_FALSE(p.defineByFrame(QEL_3dPoint(5, 5, 5), QEL_3dVector(0, 0, 0), QEL_3dVector(0, 1, 0)));
    EXPECT_FALSE(p.defineByNormal(QEL_3dPoint(5, 5, 5), QEL_3dVector(0, 0, 0)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(p.defineByNormal(QEL_3dPoint(), QEL_3dVector(nan, 0, 1)));
    // The three points lie on one line, so their cross product vanishes.
    EXPECT_FALSE(p.defineByPoints(QEL_3dPoint(), QEL_3dPoint(1, 1, 1), QEL_3dPoint(2, 2, 2)));
    EXPECT_EQ(p, QEL_Plane());

    // The defining constructors start from zero fields.
    const QEL_Plane bad(QEL_3dPoint(1, 2, 3), QEL_3dVector(0, 0, 0));
    EXPECT_FALSE(bad.isValid());
    EXPECT_EQ(bad.getNormal(), QEL_3dVector::Zero);
    EXPECT_EQ(bad.getDistanceTo(QEL_3dPoint(1, 1, 1)), QEL_UNSET);
    EXPECT_EQ(bad.getSignedDistanceTo(QEL_3dPoint(1, 1, 1)), QEL_UNSET);
    double u = 1, v = 1;
    EXPECT_TRUE(bad.getClosestPoint(QEL_3dPoint(1, 1, 1), u, v)) << "answers also when not valid";
    // The axes are zero, so both dot products are 0.
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 0);
}

TEST(Plane, ValidityPointsAndInversion)
{
    QEL_Plane p;
    EXPECT_TRUE(p.invertNormal());
    // Inversion swaps the x and y axes along with negating the normal. Negating the normal alone
    // would leave a left-handed frame.
    EXPECT_EQ(p.getXAxis(), QEL_3dVector(0, 1, 0));
    EXPECT_EQ(p.getYAxis(), QEL_3dVector(1, 0, 0));
    EXPECT_EQ(p.getNormal(), QEL_3dVector(0, 0, -1));
    EXPECT_TRUE(p.isValid());
    EXPECT_FALSE(QEL_Plane(QEL_3dPoint(), QEL_3dVector()).isValid());

    const QEL_Plane q(QEL_3dPoint(1, 2, 3), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 0, 1));
    EXPECT_EQ(q.getNormal(), QEL_3dVector(0, -1, 0));
    EXPECT_EQ(q.getPointAt(2, 3), QEL_3dPoint(3, 2, 6));
    // The third parameter moves along the normal (0, -1, 0), so a height of 4 takes y from 2 to
    // -2.
    EXPECT_EQ(q.getPointAt(2, 3, 4), QEL_3dPoint(3, -2, 6));
    QEL_3dPoint foot;
    EXPECT_TRUE(q.getClosestPoint(QEL_3dPoint(3, -2, 6), foot));
    EXPECT_EQ(foot, QEL_3dPoint(3, 2, 6));
    EXPECT_EQ(q.getDistanceTo(QEL_3dPoint(3, -2, 6)), 4);
    // The signed distance is positive on the side the normal points to, even though y is smaller
    // there.
    EXPECT_EQ(q.getSignedDistanceTo(QEL_3dPoint(3, -2, 6)), 4);
}

} // namespace
