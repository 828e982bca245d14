/*
 * Checks affine frames in two and three dimensions and the free functions on coordinate arrays.
 * Frames convert local coordinates to global ones with getPoint and getVector, and back with
 * getCoordinates, which needs a regular frame and otherwise returns the Unset value. The array
 * functions take the length first and are tried with length 0, with output over input and with
 * rounding that depends on order.
 */
#include "qel/math/CoordinateFunctions.h"
#include "qel/math/CoordinateSystem.h"

#include <gtest/gtest.h>

namespace {

TEST(CoordinateSystem, DefaultFramesAreTheIdentity)
{
    const QEL_CoordinateSystem3d f;
    // Spat is the triple product of the three axes; it is 1 for unit axes in right-handed order.
    EXPECT_EQ(f.Spat(), 1);
    EXPECT_TRUE(f.isRegular());
    EXPECT_TRUE(f.isRightHanded());
    EXPECT_EQ(f.getCoordinates(QEL_3dPoint(1, -2, 3)), QEL_3dPoint(1, -2, 3));
    EXPECT_EQ(f.getCoordinates(QEL_3dVector(4, 5, 6)), QEL_3dVector(4, 5, 6));
    EXPECT_EQ(f.Origin(), QEL_3dPoint::Origin);
    EXPECT_EQ(f.Axis(2), QEL_3dVector::ZAxis);
    const QEL_CoordinateSystem2d g;
    EXPECT_TRUE(g.isRegular());
    EXPECT_EQ(g.getCoordinates(QEL_2dPoint(7, 8)), QEL_2dPoint(7, 8));
}

TEST(CoordinateSystem, AffineFramesRoundTrip)
{
    const QEL_CoordinateSystem2d g(QEL_2dPoint(1, 1), QEL_2dVector(2, 0), QEL_2dVector(0, 4));
    // Subtracts the origin and then solves for the axis factors: (3 - 1) / 2 = 1 and (5 - 1) / 4 =
    // 1.
    EXPECT_EQ(g.getCoordinates(QEL_2dPoint(3, 5)), QEL_2dPoint(1, 1));
    EXPECT_EQ(g.getPoint(QEL_2dPoint(1, 1)), QEL_2dPoint(3, 5));
    // Vectors ignore the origin, so the result is (2, 4) and not (3, 5).
    EXPECT_EQ(g.getVector(QEL_2dVector(1, 1)), QEL_2dVector(2, 4));

    const QEL_CoordinateSystem3d f(QEL_3dPoint(1, 2, 3), QEL_3dVector(1, 1, 0), QEL_3dVector(0, 2, 1),
                                   QEL_3dVector(1, 0, 3));
    ASSERT_TRUE(f.isRegular());
    // The determinant expanded along the first axis: 6 + 1 = 7.
    EXPECT_EQ(f.Spat(), 1 * (2 * 3 - 1 * 0) - 1 * (0 * 3 - 1 * 1) + 0);
    const QEL_3dPoint locals[] = {{0, 0, 0}, {1, 2, 3}, {-0.5, 4, 1e3}};
    for (const QEL_3dPoint& c : locals) {
        const QEL_3dPoint global = f.getPoint(c);
        const QEL_3dPoint back = f.getCoordinates(global);
        // The allowance grows with the size of the point, as rounding does; the local point with
        // 1e3 may be off by about 1e-9.
        EXPECT_NEAR(Dist(back, c), 0, 1e-12 * (1 + c.Length()));
    }
    // getPoint is origin + sum of coordinates times axes.
    EXPECT_EQ(f.getPoint(QEL_3dPoint(1, 0, 0)), QEL_3dPoint(2, 3, 3));
    EXPECT_EQ(f.getVector(QEL_3dVector(0, 1, 1)), QEL_3dVector(1, 2, 4));

    QEL_CoordinateSystem3d h = f;
    EXPECT_EQ(h, f);
    // Axis returns a reference into the frame, so this edits h in place while f keeps its own
    // axes.
    h.Axis(1).y = 3;
    EXPECT_NE(h, f);
    h = f;
    h.Origin() = QEL_3dPoint(0, 0, 0);
    EXPECT_NE(h, f);
}

TEST(CoordinateSystem, DegenerateAndLeftHandedFrames)
{
    const QEL_CoordinateSystem3d left(QEL_3dPoint(), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0), QEL_3dVector(0, 0, -1));
    // Handedness follows the sign of the determinant and regularity its size, so a determinant of
    // -1 is left-handed yet regular.
    EXPECT_FALSE(left.isRightHanded());
    EXPECT_TRUE(left.isRegular());

    const QEL_CoordinateSystem3d twin(QEL_3dPoint(), QEL_3dVector(1, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 0, 1));
    EXPECT_FALSE(twin.isRegular());
    EXPECT_EQ(twin.getCoordinates(QEL_3dVector(1, 2, 3)), QEL_3dVector::Unset);
    EXPECT_EQ(twin.getCoordinates(QEL_3dPoint(1, 2, 3)), QEL_3dPoint::Unset);
    // The second axis is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0.
    const QEL_CoordinateSystem2d flat(QEL_2dPoint(), QEL_2dVector(1, 2), QEL_2dVector(2, 4));
    EXPECT_FALSE(flat.isRegular());
    EXPECT_EQ(flat.getCoordinates(QEL_2dPoint(1, 1)), QEL_2dPoint::Unset);

    // Well shaped but small: determinant 1e-9 is below the threshold.
    const QEL_CoordinateSystem3d small(QEL_3dPoint(), QEL_3dVector(1e-3, 0, 0), QEL_3dVector(0, 1e-3, 0),
                                       QEL_3dVector(0, 0, 1e-3));
    EXPECT_FALSE(small.isRegular());
}

TEST(CoordinateFunctions, ArraysOfAnyLength)
{
    const double a[3] = {0, 0, 0};
    // The squares add up to 9, so lengths and distances are whole numbers and compare exactly.
    const double b[3] = {1, 2, 2};
    EXPECT_EQ(Dist(3, a, b), 3);
    EXPECT_EQ(DistSqr(3, a, b), 9);
    EXPECT_EQ(Length(3, b), 3);
    EXPECT_EQ(LengthSqr(3, b), 9);
    EXPECT_EQ(DotProduct(3, b, b), 9);
    double out[3] = {-1, -1, -1};
    // Computes a + t * (b - a) per element. The factor is not limited to [0, 1]: t = 2
    // extrapolates to (2, 4, 4).
    AffineCombi(3, 0.5, a, b, out);
    EXPECT_EQ(QEL_3dPoint(out), QEL_3dPoint(0.5, 1, 1));
    AffineCombi(3, 0, a, b, out);
    EXPECT_EQ(QEL_3dPoint(out), QEL_3dPoint(0, 0, 0));
    AffineCombi(3, 1, a, b, out);
    EXPECT_EQ(QEL_3dPoint(out), QEL_3dPoint(1, 2, 2));
    AffineCombi(3, 2, a, b, out);
    EXPECT_EQ(QEL_3dPoint(out), QEL_3dPoint(2, 4, 4));
    Scale(3, -2, b, out);
    EXPECT_EQ(QEL_3dPoint(out), QEL_3dPoint(-2, -4, -4));
    // The output is also the first operand: (-2, -4, -4) - (1, 2, 2).
    Difference(3, out, b, out);
    EXPECT_EQ(QEL_3dPoint(out), QEL_3dPoint(-3, -6, -6)) << "in place";
    // With length 2 the third element keeps the -6 from the step before.
    Copy(2, b, out);
    EXPECT_EQ(QEL_3dPoint(out), QEL_3dPoint(1, 2, -6));

    // Sums in index order: 1e16 + 1 - 1e16 is 0, not 1.
    const double big[3] = {1e16, 1, -1e16};
    const double ones[3] = {1, 1, 1};
    EXPECT_EQ(DotProduct(3, big, ones), 0);

    // With length 0 nothing may be written, so a single double is enough as output.
    double untouched = 5;
    AffineCombi(0, 0.5, a, b, &untouched);
    Copy(0, a, &untouched);
    Scale(0, 2, a, &untouched);
    Difference(0, a, b, &untouched);
    EXPECT_EQ(untouched, 5);
    EXPECT_EQ(DotProduct(0, a, b), 0);
    EXPECT_EQ(DistSqr(0, a, b), 0);
    EXPECT_EQ(Dist(0, a, b), 0);
    EXPECT_EQ(Length(0, a), 0);

    EXPECT_EQ(Dist(2.0, -1.0), 3);
    EXPECT_EQ(DistSqr(2.0, -1.0), 9);
}

TEST(CoordinateFunctions, UniformCoordinateAccess)
{
    double x = 4;
    // A plain number has one coordinate, so the index is ignored and the result refers to x
    // itself.
    getCoordinate(x, 5) = 7;
    EXPECT_EQ(x, 7);
    const double cx = 3;
    EXPECT_EQ(getCoordinate(cx, 2), 3);
    QEL_2dPoint p(1, 2);
    getCoordinate(p, 1) = 5;
    EXPECT_EQ(p, QEL_2dPoint(1, 5));
    QEL_3dVector v(1, 2, 3);
    // An index past the end selects the last coordinate, so 9 writes z.
    getCoordinate(v, 9) = 0;
    EXPECT_EQ(v, QEL_3dVector(1, 2, 0));
    const QEL_3dPoint q(1, 2, 3);
    EXPECT_EQ(getCoordinate(q, 0), 1);
    const QEL_2dVector w(8, 9);
    EXPECT_EQ(getCoordinate(w, 1), 9);
}

} // namespace
