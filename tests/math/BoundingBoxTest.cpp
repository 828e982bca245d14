/*
 * Tests the axis-aligned boxes in two and three dimensions: how they grow, intersect, answer
 * containment questions and meet a plane. An empty box is marked by unset corners, and much of the
 * checking is about how each operation treats it. Several calls return whether the box changed or
 * whether the result is usable, so the tests look at the return value and the corners together.
 */
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double U = QEL_UNSET;

TEST(BoundingBox, EmptyBoxSentinels)
{
    const QEL_BoundingBox2d b;
    EXPECT_EQ(b.getMinCorner(), QEL_2dPoint(U, U));
    EXPECT_EQ(b.getMaxCorner(), QEL_2dPoint(-U, -U));
    EXPECT_TRUE(std::isfinite(b.getMaxCorner().x));
    EXPECT_TRUE(b.isEmpty());
    EXPECT_FALSE(b.isValid());
    EXPECT_FALSE(b.isCollapsed());
    EXPECT_EQ(b.getCenter(), QEL_2dPoint::Unset);
    EXPECT_EQ(b.getDiagonalLength(), 0);
    EXPECT_EQ(b.getArea(), 0);
    EXPECT_FALSE(b.contains(QEL_2dPoint(0, 0), false));
    // Emptiness is decided before the tolerance counts, so even 1e300 lets no point in.
    EXPECT_FALSE(b.contains(QEL_2dPoint(0, 0), 1e300));

    QEL_BoundingBox3d c(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 1));
    c.reset();
    EXPECT_EQ(c, QEL_BoundingBox3d());
    EXPECT_EQ(c.getMaxCorner(), QEL_3dPoint(-U, -U, -U));
    EXPECT_EQ(c.getVolume(), 0);
    // A valid box with crossed corners is empty too.
    const QEL_BoundingBox2d crossed(QEL_2dPoint(1, 0), QEL_2dPoint(0, 1));
    // Valid means that the corners are set, empty that a minimum exceeds its maximum, here 1 > 0
    // in x. The two are separate questions, and a caller that needs a real extent has to ask
    // isEmpty.
    EXPECT_TRUE(crossed.isValid());
    EXPECT_TRUE(crossed.isEmpty());
    EXPECT_EQ(crossed.getCenter(), QEL_2dPoint::Unset);
}

TEST(BoundingBox, ExpandByPoints)
{
    QEL_BoundingBox2d b;
    EXPECT_TRUE(b.expandBy(QEL_2dPoint(1, 2)));
    EXPECT_EQ(b, QEL_BoundingBox2d(QEL_2dPoint(1, 2), QEL_2dPoint(1, 2)));
    EXPECT_TRUE(b.isCollapsed());
    EXPECT_FALSE(b.isEmpty());

    QEL_BoundingBox2d u(QEL_2dPoint(0, 0), QEL_2dPoint(1, 1));
    // The result tells whether the box changed, so a point already inside gives false.
    EXPECT_FALSE(u.expandBy(QEL_2dPoint(0.5, 0.5)));
    EXPECT_TRUE(u.expandBy(QEL_2dPoint(2, -1)));
    EXPECT_EQ(u, QEL_BoundingBox2d(QEL_2dPoint(0, -1), QEL_2dPoint(2, 1)));

    QEL_BoundingBox2d partial;
    // Each coordinate is handled by itself: y takes the 3 while x keeps its unset markers, which
    // leaves the box changed but not valid.
    EXPECT_TRUE(partial.expandBy(QEL_2dPoint(U, 3)));
    EXPECT_EQ(partial.getMinCorner(), QEL_2dPoint(U, 3));
    EXPECT_EQ(partial.getMaxCorner(), QEL_2dPoint(-U, 3));
    EXPECT_FALSE(partial.isValid());

    QEL_BoundingBox2d poisoned;
    EXPECT_FALSE(poisoned.expandBy(QEL_2dPoint(std::nan(""), std::nan(""))));
    EXPECT_EQ(poisoned, QEL_BoundingBox2d()) << "NaN coordinates are skipped like unset ones";
    EXPECT_TRUE(poisoned.expandBy(QEL_2dPoint(std::nan(""), 1)));
    EXPECT_TRUE(poisoned.expandBy(QEL_2dPoint(2, 3)));
    // From (NaN, 1) only y = 1 was taken, then (2, 3) set x to [2, 2] and y to [1, 3].
    EXPECT_EQ(poisoned, QEL_BoundingBox2d(QEL_2dPoint(2, 1), QEL_2dPoint(2, 3)));

    QEL_BoundingBox3d box;
    const double xyz[3] = {1, 2, 3};
    // The cast selects the overload that takes a pointer to coordinates.
    EXPECT_FALSE(box.expandBy(static_cast<const double*>(nullptr))) << "not the origin";
    EXPECT_TRUE(box.isEmpty());
    EXPECT_TRUE(box.expandBy(xyz));
    EXPECT_TRUE(box.expandBy(QEL_3dPoint(-1, 5, 0)));
    EXPECT_EQ(box, QEL_BoundingBox3d(QEL_3dPoint(-1, 2, 0), QEL_3dPoint(1, 5, 3)));
    // The points (1, 2, 3) and (-1, 5, 0) span sides of 2, 3 and 3, so the volume is 18 and the
    // squared diagonal 4 + 9 + 9 = 22.
    EXPECT_EQ(box.getVolume(), 2 * 3 * 3);
    EXPECT_EQ(box.getCenter(), QEL_3dPoint(0, 3.5, 1.5));
    EXPECT_EQ(box.getDiagonal(), QEL_3dVector(2, 3, 3));
    EXPECT_DOUBLE_EQ(box.getDiagonalLength(), std::sqrt(22.0));
}

TEST(BoundingBox, ExpandByBoxes)
{
    QEL_BoundingBox3d a(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 1));
    // An empty box adds nothing, and neither does one that lies inside; both return false.
    EXPECT_FALSE(a.expandBy(QEL_BoundingBox3d()));
    EXPECT_FALSE(a.expandBy(QEL_BoundingBox3d(QEL_3dPoint(0.2, 0.2, 0.2), QEL_3dPoint(0.8, 0.8, 0.8))));
    EXPECT_TRUE(a.expandBy(QEL_BoundingBox3d(QEL_3dPoint(-1, 0.5, 0.5), QEL_3dPoint(0.5, 0.5, 3))));
    EXPECT_EQ(a, QEL_BoundingBox3d(QEL_3dPoint(-1, 0, 0), QEL_3dPoint(1, 1, 3)));
    QEL_BoundingBox3d e;
    EXPECT_TRUE(e.expandBy(a));
    EXPECT_EQ(e, a);
}

TEST(BoundingBox, ContainsAndIncludes)
{
    const QEL_BoundingBox2d b(QEL_2dPoint(0, 0), QEL_2dPoint(2, 1));
    // The type of the second argument selects the question: a bool asks for strict containment or
    // not, a double is a tolerance. Passing 0 or 1 where a bool is meant would not say which is
    // wanted.
    EXPECT_TRUE(b.contains(QEL_2dPoint(2, 1), false));
    EXPECT_FALSE(b.contains(QEL_2dPoint(2, 1), true));
    EXPECT_TRUE(b.contains(QEL_2dPoint(2.05, -0.05), 0.1));
    // A negative tolerance shrinks the box. With -0.6 the y range [0, 1] becomes [0.6, 0.4], so
    // not even the centre is inside.
    EXPECT_FALSE(b.contains(QEL_2dPoint(1, 0.5), -0.6));
    EXPECT_TRUE(b.includes(QEL_BoundingBox2d(QEL_2dPoint(0, 0), QEL_2dPoint(1, 1)), false));
    EXPECT_FALSE(b.includes(QEL_BoundingBox2d(QEL_2dPoint(0, 0), QEL_2dPoint(1, 1)), true));
    EXPECT_TRUE(b.includes(QEL_BoundingBox2d(QEL_2dPoint(0.5, 0.1), QEL_2dPoint(1, 0.9)), true));
    EXPECT_FALSE(b.includes(QEL_BoundingBox2d(), false));
    EXPECT_FALSE(QEL_BoundingBox2d().includes(b, false));
}

TEST(BoundingBox, IntersectTouchingAndEmpty)
{
    const QEL_BoundingBox2d a(QEL_2dPoint(0, 0), QEL_2dPoint(1, 1));
    const QEL_BoundingBox2d b(QEL_2dPoint(1, 0), QEL_2dPoint(2, 1));
    QEL_BoundingBox2d c = a;
    // The boxes share only the edge x = 1. intersect accepts that and leaves a box of zero width,
    // while isIntersecting says false and isDisjunctTo true for the same pair, so the calls are
    // not interchangeable.
    EXPECT_TRUE(c.intersect(b));
    EXPECT_EQ(c, QEL_BoundingBox2d(QEL_2dPoint(1, 0), QEL_2dPoint(1, 1)));
    EXPECT_FALSE(a.isIntersecting(b));
    EXPECT_TRUE(a.isDisjunctTo(b));

    QEL_BoundingBox2d d = a;
    EXPECT_TRUE(d.intersect(QEL_BoundingBox2d(QEL_2dPoint(0.5, -1), QEL_2dPoint(3, 0.5))));
    EXPECT_EQ(d, QEL_BoundingBox2d(QEL_2dPoint(0.5, 0), QEL_2dPoint(1, 0.5)));
    QEL_BoundingBox2d f = a;
    EXPECT_FALSE(f.intersect(QEL_BoundingBox2d(QEL_2dPoint(3, 3), QEL_2dPoint(4, 4))));

    // An empty other box leaves this one and counts as intersecting.
    QEL_BoundingBox2d g = a;
    EXPECT_TRUE(g.intersect(QEL_BoundingBox2d()));
    EXPECT_EQ(g, a);
    EXPECT_TRUE(a.isIntersecting(QEL_BoundingBox2d()));
    QEL_BoundingBox2d h;
    // The rule is not symmetric: an empty other box is ignored, but an empty box of its own makes
    // intersect fail and stays empty.
    EXPECT_FALSE(h.intersect(a));
    EXPECT_EQ(h, QEL_BoundingBox2d());
}

TEST(BoundingBox, CornersDomainsAndCollapse)
{
    const QEL_BoundingBox2d b(QEL_2dPoint(0, 2), QEL_2dPoint(1, 5));
    // Corner 0 is the maximum corner and the count runs anticlockwise, which puts the minimum
    // corner at 2.
    const QEL_2dPoint corners2[4] = {{1, 5}, {0, 5}, {0, 2}, {1, 2}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b.getCorner(i), corners2[i]) << i;
    EXPECT_EQ(b.getCorner(4), QEL_2dPoint::Unset);
    EXPECT_EQ(b.getCorner(-1), QEL_2dPoint::Unset);
    EXPECT_EQ(b.getDomain(1), QEL_Interval(2, 5));
    EXPECT_EQ(b.getDomain(0), QEL_Interval(0, 1));
    // An index beyond the two axes gives a default interval, as a bad corner index gives Unset.
    EXPECT_EQ(b.getDomain(2), QEL_Interval());
    EXPECT_EQ(QEL_BoundingBox2d(QEL_Interval(0, 1), QEL_Interval(2, 5)), b);

    const QEL_BoundingBox3d c(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 2, 3));
    // Corners 0 to 3 follow the planar order at the top, z = 3, and 4 to 7 repeat it at z = 0.
    const QEL_3dPoint corners3[8] = {{1, 2, 3}, {0, 2, 3}, {0, 0, 3}, {1, 0, 3},
                                     {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {1, 0, 0}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c.getCorner(i), corners3[i]) << i;
    EXPECT_EQ(c.getCorner(8), QEL_3dPoint::Unset);
    EXPECT_EQ(c.getVolume(), 6);

    EXPECT_EQ(QEL_BoundingBox2d(QEL_2dPoint(0, 0), QEL_2dPoint(0, 5)).getArea(), 0);
    EXPECT_EQ(QEL_BoundingBox2d(QEL_2dPoint(0, 0), QEL_2dPoint(2, 5)).getArea(), 10);
    bool x = false, y = false, z = false;
    // One flat axis is enough for true, and the flags tell which: only y has zero extent.
    EXPECT_TRUE(QEL_BoundingBox3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 1)).isCollapsed(x, y, z));
    EXPECT_FALSE(x);
    EXPECT_TRUE(y);
    EXPECT_FALSE(z);
    // The flags start as true to show that a valid box clears them.
    x = y = true;
    EXPECT_FALSE(QEL_BoundingBox2d(QEL_2dPoint(0, 0), QEL_2dPoint(1, 1)).isCollapsed(x, y));
    EXPECT_FALSE(x || y);
    x = y = true;
    EXPECT_FALSE(QEL_BoundingBox2d().isCollapsed(x, y));
    EXPECT_TRUE(x && y) << "flags untouched for a box that is not valid";
}

TEST(BoundingBox, RopeScaleAndEquality)
{
    const QEL_BoundingBox3d c(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 2, 3));
    QEL_3dPoint p(-1, 1, 7);
    c.ropePoint(p);
    // Each coordinate is moved to the nearest value in range: -1 to 0, 1 stays, 7 to 3.
    EXPECT_EQ(p, QEL_3dPoint(0, 1, 3));
    QEL_3dPoint q(-1, 1, 7);
    QEL_BoundingBox3d().ropePoint(q);
    EXPECT_EQ(q, QEL_3dPoint(-1, 1, 7));

    QEL_BoundingBox2d b(QEL_2dPoint(0, 0), QEL_2dPoint(2, 2));
    EXPECT_TRUE(b.scaleDiagonal(2));
    // Scaling keeps the centre (1, 1) and doubles the half diagonal from (1, 1) to (2, 2).
    EXPECT_EQ(b, QEL_BoundingBox2d(QEL_2dPoint(-1, -1), QEL_2dPoint(3, 3)));
    EXPECT_TRUE(b.scaleDiagonal(1));
    // Factor 0 is allowed and collapses the box to its centre; negative and NaN factors are
    // refused and change nothing.
    EXPECT_TRUE(b.scaleDiagonal(0));
    EXPECT_EQ(b, QEL_BoundingBox2d(QEL_2dPoint(1, 1), QEL_2dPoint(1, 1)));
    EXPECT_FALSE(b.scaleDiagonal(-1));
    EXPECT_FALSE(b.scaleDiagonal(std::nan("")));
    EXPECT_EQ(b, QEL_BoundingBox2d(QEL_2dPoint(1, 1), QEL_2dPoint(1, 1)));
    QEL_BoundingBox2d e;
    EXPECT_FALSE(e.scaleDiagonal(2));

    // The corners are compared by distance: (0.06, 0, 0.08) is 0.1 away and passes, while (0.07,
    // 0, 0.08) is about 0.106 away and fails although each coordinate is below 0.1.
    EXPECT_TRUE(c.isEqual(QEL_BoundingBox3d(QEL_3dPoint(0.06, 0, 0.08), QEL_3dPoint(1, 2, 3)), 0.1));
    EXPECT_FALSE(c.isEqual(QEL_BoundingBox3d(QEL_3dPoint(0.07, 0, 0.08), QEL_3dPoint(1, 2, 3)), 0.1));
}

TEST(BoundingBox, AgainstAPlane)
{
    const QEL_BoundingBox3d unit(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 1));
    EXPECT_TRUE(unit.isIntersecting(QEL_Plane(QEL_3dPoint(0.5, 0.5, 0.5), QEL_3dVector(1, 1, 1))));
    // The plane x + y + z = 3 touches the corner (1, 1, 1); a little further it misses.
    EXPECT_TRUE(unit.isIntersecting(QEL_Plane(QEL_3dPoint(1, 1, 1), QEL_3dVector(1, 1, 1))));
    // This plane is x + y + z = 3.01, and the largest sum in the box is 3.
    EXPECT_FALSE(unit.isIntersecting(QEL_Plane(QEL_3dPoint(1.01, 1, 1), QEL_3dVector(1, 1, 1))));
    EXPECT_FALSE(unit.isIntersecting(QEL_Plane(QEL_3dPoint(0, 0, 2), QEL_3dVector(0, 0, -1))));
    EXPECT_FALSE(QEL_BoundingBox3d().isIntersecting(QEL_Plane()));
    EXPECT_FALSE(unit.isIntersecting(QEL_Plane(QEL_3dPoint(), QEL_3dVector())));
}

} // namespace
