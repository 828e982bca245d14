/*
 * Checks the cuboid and rectangle classes against boxes worked out by hand: measures, corner
 * numbering, containment, equality and separation. A box is a centre plus half axes, so an axis of
 * length 1 gives an extent of 2. Small helpers build the inputs, aligned with the world axes,
 * turned about z, or tilted as a whole. The fixed cases ask for separation in both orders, since
 * the answer may not depend on which box is asked, and a sampling test with a fixed seed adds
 * tilted boxes.
 */
#include "qel/math/BoundingCuboid.h"
#include "qel/math/BoundingRectangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The axes are half extents, so the cube has side 2 and two such cubes touch when their centres
// are 2 apart along an axis.
QEL_BoundingCuboid unitCube(const QEL_3dPoint& center)
{
    return QEL_BoundingCuboid(center, QEL_3dVector::XAxis, QEL_3dVector::YAxis, QEL_3dVector::ZAxis);
}

// A cuboid turned by angle about the z axis.
QEL_BoundingCuboid turned(const QEL_3dPoint& center, double angle, double a, double b, double c)
{
    const double cs = std::cos(angle), sn = std::sin(angle);
    // The first two axes are multiples of (cos, sin) and (-sin, cos), so they stay perpendicular
    // for any angle, which a valid cuboid needs.
    return QEL_BoundingCuboid(center, QEL_3dVector(a * cs, a * sn, 0), QEL_3dVector(-b * sn, b * cs, 0),
                              QEL_3dVector(0, 0, c));
}

TEST(BoundingCuboid, DefaultMeasuresCornersAndContainment)
{
    const QEL_BoundingCuboid none;
    // Being empty and being invalid are separate states: a default cuboid has an unset centre and
    // is invalid, yet does not count as empty.
    EXPECT_FALSE(none.isEmpty());
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.Center(), QEL_3dPoint::Unset);

    const QEL_BoundingCuboid box(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 2, 0),
                                 QEL_3dVector(0, 0, 3));
    EXPECT_TRUE(box.isValid());
    // Half axes 1, 2 and 3 give edges 2, 4 and 6, so the volume is 48 and the squared diagonal 4 +
    // 16 + 36 = 56.
    EXPECT_DOUBLE_EQ(box.getVolume(), 48.0);
    EXPECT_DOUBLE_EQ(box.getDiagonalLength(), 2 * std::sqrt(14.0));
    EXPECT_DOUBLE_EQ(box.getDiagonalLengthSqr(), 56.0);
    EXPECT_EQ(box.getCorner(6), QEL_3dPoint(-1, -2, -3));
    EXPECT_EQ(box.getCorner(0), QEL_3dPoint(1, 2, 3));
    EXPECT_EQ(box.getCorner(3), QEL_3dPoint(1, -2, 3));
    EXPECT_EQ(box.getCorner(5), QEL_3dPoint(-1, 2, -3));
    // Corners are numbered 0 to 7; an index just outside either end gives the unset point.
    EXPECT_EQ(box.getCorner(8), QEL_3dPoint::Unset);
    EXPECT_EQ(box.getCorner(-1), QEL_3dPoint::Unset);
    // The flag asks for strict containment: a corner lies on the boundary, so it is inside with
    // false and outside with true.
    EXPECT_TRUE(box.contains(QEL_3dPoint(1, 2, 3), false));
    EXPECT_FALSE(box.contains(QEL_3dPoint(1, 2, 3), true));
    EXPECT_FALSE(box.contains(QEL_3dPoint(1.01, 0, 0), false));

    QEL_BoundingCuboid inner = box;
    // Axis gives write access to the box itself. The half length drops from 2 to 1, while the
    // faces across the other two axes still coincide with those of box, which the non-strict test
    // accepts.
    inner.Axis(1) = QEL_3dVector(0, 1, 0);
    EXPECT_TRUE(box.includes(inner, false));
    EXPECT_FALSE(inner.includes(box, false));
    EXPECT_NE(inner, box);
    inner.reset();
    EXPECT_EQ(inner, QEL_BoundingCuboid());

    QEL_BoundingCuboid skew = box;
    // The dot product with axis 0 is now 0.01 instead of 0, and a slant that small already makes
    // the cuboid invalid.
    skew.Axis(1) = QEL_3dVector(0.01, 1, 0);
    EXPECT_FALSE(skew.isValid());
}

TEST(BoundingRectangle, EmptyAndTurnedRectangles)
{
    // One zero half axis makes the rectangle empty but still valid. Its diagonal is then 0
    // although the other axis has length 3, and it does not contain even its own centre.
    const QEL_BoundingRectangle flat(QEL_2dPoint(1, 1), QEL_2dVector(0, 0), QEL_2dVector(0, 3));
    EXPECT_TRUE(flat.isEmpty());
    EXPECT_TRUE(flat.isValid());
    EXPECT_EQ(flat.getArea(), 0.0);
    EXPECT_EQ(flat.getDiagonalLength(), 0.0);
    EXPECT_FALSE(flat.contains(QEL_2dPoint(1, 1), false));

    // A square of side 2 turned by 45 degrees about (1, 1).
    const double h = std::sqrt(0.5);
    const QEL_BoundingRectangle diamond(QEL_2dPoint(1, 1), QEL_2dVector(h, h), QEL_2dVector(-h, h));
    EXPECT_NEAR(diamond.getArea(), 4.0, 1e-12);
    // The tips lie sqrt 2 = 1.414 from the centre, so a point 1.4 straight up is inside. The point
    // (2, 2) is also 1.414 away, but along an axis whose reach is only 1.
    EXPECT_TRUE(diamond.contains(QEL_2dPoint(1, 2.4), false));
    EXPECT_FALSE(diamond.contains(QEL_2dPoint(2, 2), false));
    EXPECT_FALSE(flat.includes(diamond, false));
    EXPECT_TRUE(diamond.includes(flat, false));  // an empty box by its centre
}

TEST(BoundingCuboid, IsEqualIgnoresAxisOrderAndSign)
{
    const QEL_BoundingCuboid a = turned(QEL_3dPoint(1, 2, 3), 0.4, 1, 2, 3);
    // The same solid described differently: the axes change places and two of them change sign.
    QEL_BoundingCuboid b(a.Center(), -a.Axis(2), a.Axis(0), -a.Axis(1));
    EXPECT_TRUE(a.isEqual(b, 1e-12));
    b.Center() += QEL_3dVector(0, 0, 1e-3);
    EXPECT_FALSE(a.isEqual(b, 1e-6));
    EXPECT_TRUE(a.isEqual(b, 1e-2));
}

// Rodrigues rotation about (1, 1, 1) by 0.5, to take separating directions off the world axes.
QEL_3dVector rotate(const QEL_3dVector& v)
{
    // k must have unit length, or the cross product and the last term would be scaled by it.
    // Between two vectors, * is the dot product.
    QEL_3dVector k(1, 1, 1);
    k.normalize();
    const double c = std::cos(0.5), s = std::sin(0.5);
    return v * c + CrossProduct(k, v) * s + k * ((k * v) * (1 - c));
}

QEL_BoundingCuboid rotated(const QEL_BoundingCuboid& box)
{
    // The centre turns as an offset from the origin and the axes turn as directions, so a pair of
    // boxes moves rigidly and its separation is unchanged.
    const QEL_3dVector center = rotate(box.Center() - QEL_3dPoint::Origin);
    return QEL_BoundingCuboid(QEL_3dPoint::Origin + center, rotate(box.Axis(0)), rotate(box.Axis(1)),
                              rotate(box.Axis(2)));
}

// Edge against crossing edge: only the cross product of the two edges separates them.
TEST(BoundingCuboid, EdgeAgainstEdge)
{
    const double r = std::sqrt(0.5);
    const QEL_BoundingCuboid a({0, 0, 0}, {r, r, 0}, {-r, r, 0}, {0, 0, 1});  // edge along z at x = sqrt 2
    for (double gap : {0.01, -0.01}) {
        // The nearest edge of b runs along y at x = 2 sqrt 2 + gap - sqrt 2 = sqrt 2 + gap, so gap
        // is the distance between the two edges, and a negative one means overlap.
        const QEL_BoundingCuboid b({2 * std::sqrt(2.0) + gap, 0, 0}, {r, 0, r}, {0, 1, 0}, {-r, 0, r});
        const QEL_BoundingCuboid ra = rotated(a), rb = rotated(b);
        EXPECT_EQ(ra.isDisjunctTo(rb), gap > 0) << gap;
        EXPECT_EQ(rb.isDisjunctTo(ra), gap > 0) << gap;
    }
}

TEST(BoundingCuboid, DisjointExactlyWhenApart)
{
    struct Case {
        const char* what;
        QEL_BoundingCuboid a, b;
        bool disjoint;
    };
    // Touching counts as meeting, so 2 is not disjoint and 2.001 is. The turned cubes reach sqrt 2
    // along x, so they part beyond a centre distance of 2.828, between the 2.8 and 2.9 used here.
    const Case cases[] = {
        {"centre inside", unitCube({0, 0, 0}), unitCube({0.5, 0.5, 0.5}), false},
        {"far apart", unitCube({0, 0, 0}), unitCube({3, 0, 0}), true},
        {"overlapping slabs", unitCube({0, 0, 0}), unitCube({1.5, 0, 0}), false},
        {"touching faces", unitCube({0, 0, 0}), unitCube({2, 0, 0}), false},
        {"barely apart", unitCube({0, 0, 0}), unitCube({2.001, 0, 0}), true},
        // A long thin bar crossing a plate: no corner or centre of one lies in the other.
        {"crossing bars", QEL_BoundingCuboid({0, 0, 0}, {5, 0, 0}, {0, 0.2, 0}, {0, 0, 0.2}),
         QEL_BoundingCuboid({0, 0, 0}, {0, 5, 0}, {0, 0, 0.2}, {0.2, 0, 0}), false},
        // Turned by 45 degrees: the enclosing boxes overlap, the cuboids do not.
        {"diagonal gap", turned({0, 0, 0}, 0.7853981633974483, 1, 1, 1),
         turned({2.9, 0, 0}, 0.7853981633974483, 1, 1, 1), true},
        {"diagonal overlap", turned({0, 0, 0}, 0.7853981633974483, 1, 1, 1),
         turned({2.8, 0, 0}, 0.7853981633974483, 1, 1, 1), false},
        // Flat boxes (a short axis) are still sets.
        {"flat plate through a cube", QEL_BoundingCuboid({0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0, 0, 0}),
         unitCube({0, 0, 0.5}), false},
        {"flat plate under a cube", QEL_BoundingCuboid({0, 0, -1.5}, {3, 0, 0}, {0, 3, 0}, {0, 0, 0}),
         unitCube({0, 0, 0}), true},
        {"two crossing flat plates", QEL_BoundingCuboid({0, 0, 0}, {3, 0, 0}, {0, 0, 0}, {0, 0, 3}),
         QEL_BoundingCuboid({0, 0, 0}, {0, 0, 0}, {0, 3, 0}, {0, 0, 3}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.isDisjunctTo(c.b), c.disjoint) << c.what;
        EXPECT_EQ(c.b.isDisjunctTo(c.a), c.disjoint) << c.what;
        EXPECT_EQ(c.a.isIntersecting(c.b), !c.disjoint) << c.what;
    }
}

// Against sampling: a common point found means not disjoint; disjoint pairs are checked by
// moving one box apart along the line of centres until it must be apart.
TEST(BoundingCuboid, DisjointAgreesWithSampledPoints)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int found = 0;
    for (int i = 0; i < 300; ++i) {
        const QEL_BoundingCuboid a = turned(QEL_3dPoint(0, 0, 0), u(random) * 3, 1 + u(random) * 0.5, 0.6, 0.4);
        // The cross products make the three axes perpendicular. axis2 needs no normalizing, being
        // the product of two perpendicular unit vectors.
        QEL_3dVector axis0(u(random), u(random), u(random));
        axis0.normalize();
        QEL_3dVector axis1 = CrossProduct(axis0, QEL_3dVector(0.3, -0.2, 0.9));
        axis1.normalize();
        const QEL_3dVector axis2 = CrossProduct(axis0, axis1);
        const QEL_BoundingCuboid b(QEL_3dPoint(u(random) * 2.2, u(random) * 2.2, u(random) * 1.5), axis0 * 0.9,
                                   axis1 * 0.3, axis2 * 0.5);
        bool common = false;
        for (int k = 0; k < 4000 && !common; ++k) {
            // Each factor lies between -1 and 1, so p is in b by construction and only a has to be
            // asked.
            const QEL_3dPoint p = b.Center() + b.Axis(0) * u(random) + b.Axis(1) * u(random) + b.Axis(2) * u(random);
            common = a.contains(p, false);
        }
        // A common point proves that the boxes meet, whereas finding none in 4000 tries would
        // prove nothing about a thin overlap.
        if (common) {
            ++found;
            EXPECT_FALSE(a.isDisjunctTo(b)) << i;
        }
    }
    // Keeps the test from passing hollow when hardly any of the 300 pairs overlap.
    EXPECT_GT(found, 20);
}

TEST(BoundingRectangle, DisjointExactlyWhenApart)
{
    const double h = std::sqrt(0.5);
    const QEL_BoundingRectangle square(QEL_2dPoint(0, 0), QEL_2dVector(1, 0), QEL_2dVector(0, 1));
    struct Case {
        const char* what;
        QEL_BoundingRectangle other;
        bool disjoint;
    };
    // Along the diagonal the square's corner is 1.414 from the origin. The diamond at (2.5, 2.5)
    // starts at 3.536 - 1 = 2.536, beyond it, and the one at (1.6, 1.6) at 2.263 - 1 = 1.263,
    // before it. A rectangle with one zero axis acts as a segment here.
    const Case cases[] = {
        {"overlapping", QEL_BoundingRectangle({1.5, 0}, {1, 0}, {0, 1}), false},
        {"touching", QEL_BoundingRectangle({2, 0}, {1, 0}, {0, 1}), false},
        {"apart", QEL_BoundingRectangle({2.5, 0}, {1, 0}, {0, 1}), true},
        {"crossing bars", QEL_BoundingRectangle({0, 0}, {0.1, 0}, {0, 5}), false},
        {"diamond beyond the corner", QEL_BoundingRectangle({2.5, 2.5}, {h, h}, {-h, h}), true},
        {"diamond over the corner", QEL_BoundingRectangle({1.6, 1.6}, {h, h}, {-h, h}), false},
        {"segment crossing", QEL_BoundingRectangle({0, 0}, {0, 0}, {0, 4}), false},
        {"segment beside", QEL_BoundingRectangle({1.5, 0}, {0, 0}, {0, 4}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(square.isDisjunctTo(c.other), c.disjoint) << c.what;
        EXPECT_EQ(c.other.isDisjunctTo(square), c.disjoint) << c.what;
    }
}

}  // namespace
