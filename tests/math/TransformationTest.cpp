/*
 * Checks the matrix helpers and the affine maps in one, two and three dimensions built on points,
 * intervals, boxes, planes and frames. Most tests construct a map, send a few points through it
 * and compare with values worked out by hand or with an independent route such as frame
 * coordinates. Composition order, the difference between points and vectors, and the fallback to
 * the identity for unusable input recur across the dimensions. Random inputs use fixed seeds, so a
 * failure can be repeated.
 */
#include "qel/math/BoundingBox.h"
#include "qel/math/CoordinateSystem.h"
#include "qel/math/Interval.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation1d.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/TransformationUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

const double kPi = 3.141592653589793;

void expectNear(const QEL_2dPoint& a, const QEL_2dPoint& b, double tol = 1e-12)
{
    EXPECT_NEAR(a[0], b[0], tol);
    EXPECT_NEAR(a[1], b[1], tol);
}
void expectNear(const QEL_3dPoint& a, const QEL_3dPoint& b, double tol = 1e-12)
{
    EXPECT_NEAR(a[0], b[0], tol);
    EXPECT_NEAR(a[1], b[1], tol);
    EXPECT_NEAR(a[2], b[2], tol);
}
void expectNear(const QEL_3dVector& a, const QEL_3dVector& b, double tol = 1e-12)
{
    EXPECT_NEAR(a[0], b[0], tol);
    EXPECT_NEAR(a[1], b[1], tol);
    EXPECT_NEAR(a[2], b[2], tol);
}

// Uses the form of applyTrafo with separate input and output, so the argument stays intact and
// calls can be nested, as in mapped(inverse, mapped(t, p)).
QEL_2dPoint mapped(const QEL_Transformation2d& t, const QEL_2dPoint& p)
{
    QEL_2dPoint q;
    t.applyTrafo(p, q);
    return q;
}
QEL_3dPoint mapped(const QEL_Transformation3d& t, const QEL_3dPoint& p)
{
    QEL_3dPoint q;
    t.applyTrafo(p, q);
    return q;
}

TEST(TransformationUtils, InverseAndProductOfRandomMatrices)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    double m4[4][4], inv4[4][4];
    double m3[3][3], inv3[3][3];
    double m2[2][2], inv2[2][2];
    for (int round = 0; round < 50; ++round) {
        for (auto& row : m4)
            for (double& x : row)
                x = u(random);
        // The smaller matrices are the upper left blocks of m4, so one set of draws serves the
        // three sizes.
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 3; ++j)
                m3[i][j] = m4[i][j];
        for (size_t i = 0; i < 2; ++i)
            for (size_t j = 0; j < 2; ++j)
                m2[i][j] = m4[i][j];
        // ASSERT rather than EXPECT, since the products below would read an unset inverse after a
        // failure. With the fixed seed the drawn matrices do not vary between runs of the same
        // build.
        ASSERT_TRUE(QEL_TransformationUtils::evalInverse(m4, inv4));
        ASSERT_TRUE(QEL_TransformationUtils::evalInverse(m3, inv3));
        ASSERT_TRUE(QEL_TransformationUtils::evalInverse(m2, inv2));
        // m * (m^-1 * e_j) = e_j, column by column.
        for (size_t j = 0; j < 4; ++j) {
            double column[4] = {inv4[0][j], inv4[1][j], inv4[2][j], inv4[3][j]};
            // Input and output are the same array on purpose: the product must read the whole
            // column before it overwrites an entry.
            QEL_TransformationUtils::evalProduct(m4, column, column);
            for (size_t i = 0; i < 4; ++i)
                EXPECT_NEAR(column[i], i == j ? 1.0 : 0.0, 1e-9);
        }
        for (size_t j = 0; j < 3; ++j) {
            double column[3] = {inv3[0][j], inv3[1][j], inv3[2][j]};
            QEL_TransformationUtils::evalProduct(m3, column, column);
            for (size_t i = 0; i < 3; ++i)
                EXPECT_NEAR(column[i], i == j ? 1.0 : 0.0, 1e-9);
        }
        for (size_t j = 0; j < 2; ++j) {
            double column[2] = {inv2[0][j], inv2[1][j]};
            QEL_TransformationUtils::evalProduct(m2, column, column);
            for (size_t i = 0; i < 2; ++i)
                EXPECT_NEAR(column[i], i == j ? 1.0 : 0.0, 1e-9);
        }
        // det(m) det(m^-1) = 1.
        EXPECT_NEAR(QEL_TransformationUtils::evalDeterminant(m4) * QEL_TransformationUtils::evalDeterminant(inv4),
                    1.0, 1e-9);
    }
    // A known determinant: a permutation with a factor.
    const double p[4][4] = {{0, 2, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 3}, {0, 0, 1, 0}};
    // Two row swaps bring the entries onto the diagonal, so the sign is positive and the
    // determinant is 2 * 1 * 3 * 1 = 6.
    EXPECT_DOUBLE_EQ(QEL_TransformationUtils::evalDeterminant(p), 6.0);
    // Singular: false, inverse untouched.
    const double singular[3][3] = {{1, 2, 3}, {2, 4, 6}, {0, 0, 1}};
    // The second row of the singular matrix is twice the first. The sevens are a marker that any
    // write to the output would disturb.
    double untouched[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    EXPECT_FALSE(QEL_TransformationUtils::evalInverse(singular, untouched));
    EXPECT_EQ(untouched[1][1], 7.0);
}

TEST(Transformation1d, IntervalMapsScalingsAndInverse)
{
    double x = 1.0;
    // 1 lies halfway through [0, 2], so it goes to the middle of [10, 20]: 10 + 5 * 1 = 15.
    QEL_Transformation1d(QEL_Interval(0, 2), QEL_Interval(10, 20)).applyTrafo(x);
    EXPECT_DOUBLE_EQ(x, 15.0);
    // A reversed target maps end to end.
    const QEL_Transformation1d reversed(QEL_Interval(0, 2), QEL_Interval(20, 10));
    double a = 0, b = 0;
    reversed.applyTrafo(0.0, a);
    reversed.applyTrafo(2.0, b);
    EXPECT_DOUBLE_EQ(a, 20.0);
    EXPECT_DOUBLE_EQ(b, 10.0);
    EXPECT_TRUE(reversed.isInflection());
    // Degenerate or unset intervals: the identity.
    EXPECT_TRUE(QEL_Transformation1d(QEL_Interval(3, 3), QEL_Interval(10, 20)).isIdentity());
    // A decreasing interval is accepted as the target but not as the source.
    EXPECT_TRUE(QEL_Transformation1d(QEL_Interval(2, 0), QEL_Interval(10, 20)).isIdentity());
    EXPECT_TRUE(QEL_Transformation1d(QEL_Interval(), QEL_Interval(10, 20)).isIdentity());
    EXPECT_TRUE(QEL_Transformation1d(QEL_Interval(0, 1), QEL_Interval()).isIdentity());

    const QEL_Transformation1d scaling(2.0, 3.0);  // about 2 by 3
    scaling.applyTrafo(3.0, x);
    EXPECT_DOUBLE_EQ(x, 5.0);
    EXPECT_DOUBLE_EQ(scaling.getScalingFactor(), 3.0);
    const QEL_Transformation1d shift(4.0);
    // The first argument is applied first: 3 goes to 2 + 3 * (3 - 2) = 5, then to 9. The other
    // order would give 7 and then 17.
    const QEL_Transformation1d both(scaling, shift);  // scaling first
    both.applyTrafo(3.0, x);
    EXPECT_DOUBLE_EQ(x, 9.0);

    QEL_Transformation1d inverse;
    ASSERT_TRUE(both.getReverseTrafo(inverse));
    EXPECT_TRUE(QEL_Transformation1d(both, inverse).isIdentity());
    // Factor 0 sends every number to one point and cannot be undone. The failed call resets its
    // output to the identity, overwriting the inverse found above, whereas evalInverse leaves its
    // output alone.
    EXPECT_FALSE(QEL_Transformation1d(0.0, 0.0).getReverseTrafo(inverse));
    EXPECT_TRUE(inverse.isIdentity());

    double homogeneous[2] = {3.0, 0.0};
    // With count 2 the last entry is a homogeneous weight that multiplies the translation, so
    // weight 0 cancels the shift by 4. With count 1 the number is an ordinary coordinate, and the
    // 3 left by this call becomes 7.
    shift.applyTrafo(2, homogeneous, homogeneous);  // a direction: no translation
    EXPECT_EQ(homogeneous[0], 3.0);
    shift.applyTrafo(1, homogeneous, homogeneous);
    EXPECT_EQ(homogeneous[0], 7.0);
}

TEST(Transformation2d, RotationsAboutACenter)
{
    const QEL_2dPoint center(1, 0);
    // The flag selects the sense: true is counterclockwise, false clockwise. The offset (1, 0)
    // from the centre turns to (0, 1) or (0, -1), and the centre is added back.
    expectNear(mapped(QEL_Transformation2d(center, true, kPi / 2, 1.0), QEL_2dPoint(2, 0)), QEL_2dPoint(1, 1));
    expectNear(mapped(QEL_Transformation2d(center, false, kPi / 2, 1.0), QEL_2dPoint(2, 0)), QEL_2dPoint(1, -1));
    // With a scaling: the distance from the centre grows.
    const QEL_Transformation2d turnAndScale(center, true, kPi / 2, 3.0);
    expectNear(mapped(turnAndScale, QEL_2dPoint(2, 0)), QEL_2dPoint(1, 3));
    EXPECT_NEAR(turnAndScale.getScalingFactor(), 3.0, 1e-12);
}

TEST(Transformation2d, VectorsIgnoreTheTranslationAndCompositionOrder)
{
    const QEL_Transformation2d translation(QEL_2dVector(1, 0));
    QEL_2dVector v(2, 3);
    translation.applyTrafo(v);
    EXPECT_EQ(v, QEL_2dVector(2, 3));
    const double in[2] = {2, 3};
    double out[2];
    // Two raw doubles without a count are treated as a vector, so the translation is dropped here
    // as well. Code that holds point coordinates in an array must not use this form for them.
    translation.applyTrafo(in, out);
    EXPECT_EQ(out[0], 2.0);

    const QEL_Transformation2d scaling(QEL_2dPoint(0, 0), 2.0);
    QEL_Transformation2d a = translation;
    // appendTrafo adds a map that acts last: the origin moves to (1, 0) and is then doubled to (2,
    // 0). prependTrafo below makes the scaling act first, which leaves the origin fixed, and only
    // the shift to (1, 0) remains.
    a.appendTrafo(scaling);
    expectNear(mapped(a, QEL_2dPoint(0, 0)), QEL_2dPoint(2, 0));
    EXPECT_EQ(a, QEL_Transformation2d(translation, scaling));
    QEL_Transformation2d b = translation;
    b.prependTrafo(scaling);
    expectNear(mapped(b, QEL_2dPoint(0, 0)), QEL_2dPoint(1, 0));
    EXPECT_NE(a, b);
}

TEST(Transformation2d, ScalingAlongADirection)
{
    // Factor 3 along (1, 1), fixing the line x + y = 2 through (1, 1).
    const QEL_Transformation2d t(QEL_2dPoint(1, 1), QEL_2dVector(1, 1), 3.0);
    expectNear(mapped(t, QEL_2dPoint(2, 0)), QEL_2dPoint(2, 0));  // on the fixed line
    // The offset from (1, 1) is (-1, -1), which lies along the direction and is tripled to (-3,
    // -3), giving (-2, -2).
    expectNear(mapped(t, QEL_2dPoint(0, 0)), QEL_2dPoint(-2, -2));
    // The factor is the square root of the area ratio: 3 along one direction times 1 across it
    // gives sqrt(3), not 3.
    EXPECT_NEAR(t.getScalingFactor(), std::sqrt(3.0), 1e-12);
    // A direction of length 1e-5 counts as zero. No axis can be derived from it, so the result is
    // the identity.
    EXPECT_TRUE(QEL_Transformation2d(QEL_2dPoint(1, 1), QEL_2dVector(1e-5, 0), 3.0).isIdentity());
}

TEST(Transformation2d, InverseOfRandomMapsAndSingularMaps)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    for (int i = 0; i < 20; ++i) {
        // Adding 0.5 keeps the factor away from zero, and the fixed component 1 in the next line
        // keeps that direction from being too short, so each map is invertible. The checks hold
        // whichever draw ends up in which argument, so the evaluation order of the arguments does
        // not matter.
        QEL_Transformation2d t(QEL_2dPoint(u(random), u(random)), u(random) > 0, u(random), 0.5 + std::fabs(u(random)));
        t.appendTrafo(QEL_Transformation2d(QEL_2dPoint(u(random), u(random)), QEL_2dVector(u(random), 1), 2.0));
        QEL_Transformation2d inverse;
        ASSERT_TRUE(t.getReverseTrafo(inverse));
        const QEL_2dPoint p(u(random), u(random));
        expectNear(mapped(inverse, mapped(t, p)), p, 1e-9);
        // Here the inverse acts first and t second, so this covers the opposite order to the
        // nested call above.
        expectNear(mapped(QEL_Transformation2d(inverse, t), p), p, 1e-9);
    }
    // Starts as a real translation so that the identity check below proves that the failed call
    // has reset it.
    QEL_Transformation2d inverse(QEL_2dVector(5, 5));
    EXPECT_FALSE(QEL_Transformation2d(QEL_2dPoint(1, 1), 0.0).getReverseTrafo(inverse));
    EXPECT_TRUE(inverse.isIdentity());
}

TEST(Transformation2d, DeterminantPredicatesAndScalingFactors)
{
    const double shear[3][3] = {{1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    // The predicate goes by the determinant, which is 1 for this shear, although a shear does not
    // preserve lengths. Do not read true as proof of a rigid motion. The mirror below has
    // determinant -1 and is rejected.
    EXPECT_TRUE(QEL_Transformation2d(shear).isEuclidian());
    const double mirror[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const QEL_Transformation2d m(mirror);
    EXPECT_FALSE(m.isEuclidian());
    EXPECT_TRUE(m.isInflection());
    EXPECT_TRUE(m.isReversable());
    EXPECT_DOUBLE_EQ(m.getScalingFactor(), 1.0);
    // In the plane, factor -2 has determinant 4, and its root gives 2: the scaling factor carries
    // no sign.
    EXPECT_DOUBLE_EQ(QEL_Transformation2d(QEL_2dPoint(3, 4), -2.0).getScalingFactor(), 2.0);
    // A rigid turn scales by 1.
    EXPECT_NEAR(QEL_Transformation2d(QEL_2dPoint(0, 0), true, kPi / 2, 1.0).getScalingFactor(), 1.0, 1e-12);
    EXPECT_NEAR(QEL_Transformation2d(QEL_2dPoint(0, 0), true, 0.3, 1.0).getScalingFactor(), 1.0, 1e-12);
    EXPECT_FALSE(QEL_Transformation2d(QEL_2dPoint(0, 0), 0.0).isReversable());
    EXPECT_TRUE(QEL_Transformation2d().isIdentity());
    double full[3][3];
    QEL_Transformation2d(shear).fetchMatrixForm(full);
    // Row 0, column 1 holds the share of y in the new x, which fixes the layout as rows times
    // column vectors.
    EXPECT_EQ(full[0][1], 1.0);
}

TEST(Transformation2d, IntervalMapInOneDirection)
{
    // The first argument is the coordinate index. Only y is mapped, 1 to 15, and x keeps its 7;
    // index 2 does not exist in the plane and gives the identity below.
    const QEL_Transformation2d alongY(1, QEL_Interval(0, 2), QEL_Interval(10, 20));
    expectNear(mapped(alongY, QEL_2dPoint(7, 1)), QEL_2dPoint(7, 15));
    EXPECT_TRUE(QEL_Transformation2d(2, QEL_Interval(0, 2), QEL_Interval(10, 20)).isIdentity());
}

TEST(Transformation2d, BoxToBox)
{
    const QEL_BoundingBox2d from(QEL_2dPoint(0, 0), QEL_2dPoint(2, 1));
    const QEL_BoundingBox2d to(QEL_2dPoint(-1, 5), QEL_2dPoint(3, 8));
    // Each coordinate has its own factor: x goes from [0, 2] to [-1, 3] with factor 2, y from [0,
    // 1] to [5, 8] with factor 3.
    const QEL_Transformation2d boxes(from, to);
    expectNear(mapped(boxes, from.getMinCorner()), to.getMinCorner());
    expectNear(mapped(boxes, from.getMaxCorner()), to.getMaxCorner());
    // A collapsed coordinate is left alone; an empty box gives the identity.
    const QEL_Transformation2d flat(QEL_BoundingBox2d(QEL_2dPoint(0, 1), QEL_2dPoint(2, 1)), to);
    // x maps as before, 2 to 3, while the source box has no height to scale from, so y stays 4 and
    // is not even shifted.
    expectNear(mapped(flat, QEL_2dPoint(2, 4)), QEL_2dPoint(3, 4));
    EXPECT_TRUE(QEL_Transformation2d(QEL_BoundingBox2d(), to).isIdentity());
    EXPECT_TRUE(QEL_Transformation2d(from, QEL_BoundingBox2d()).isIdentity());
}

TEST(Transformation2d, FrameToFrame)
{
    const QEL_CoordinateSystem2d a(QEL_2dPoint(1, 1), QEL_2dVector(2, 0), QEL_2dVector(0, 4));
    const QEL_CoordinateSystem2d b(QEL_2dPoint(-1, 2), QEL_2dVector(1, 1), QEL_2dVector(-1, 2));
    const QEL_Transformation2d frames(a, b);
    const QEL_2dPoint local(0.3, -1.2);
    // The map turns coordinates relative to a into coordinates relative to b; it does not move a
    // onto b. Here (0.3, -1.2) in a is the point (1.6, -3.8), which has the coordinates (-0.2,
    // -2.8) in b.
    expectNear(mapped(frames, local), b.getCoordinates(a.getPoint(local)), 1e-12);
    // The axes are parallel, so points off their common line have no coordinates in this frame.
    const QEL_CoordinateSystem2d degenerate(QEL_2dPoint(0, 0), QEL_2dVector(1, 1), QEL_2dVector(2, 2));
    EXPECT_TRUE(QEL_Transformation2d(a, degenerate).isIdentity());
}

TEST(Transformation3d, HomogeneousAndPointForms)
{
    const QEL_Transformation3d t(QEL_3dVector(1, 2, 3));
    double p[3] = {0, 0, 0};
    // Count 3 means a point, so the translation applies. Count 4 reads the fourth entry as a
    // weight, and weight 0 leaves the zero vector as it was. Count 2 is not supported in space and
    // leaves the array unchanged.
    t.applyTrafo(3, p, p);
    EXPECT_EQ(p[0], 1.0);
    EXPECT_EQ(p[2], 3.0);
    double h[4] = {0, 0, 0, 0};
    t.applyTrafo(4, h, h);
    EXPECT_EQ(h[0], 0.0);
    EXPECT_EQ(h[3], 0.0);
    double unchanged[2] = {5, 5};
    t.applyTrafo(2, unchanged, unchanged);
    EXPECT_EQ(unchanged[0], 5.0);
    QEL_3dVector v(1, 1, 1);
    t.applyTrafo(v);
    EXPECT_EQ(v, QEL_3dVector(1, 1, 1));
    QEL_3dPoint q(1, 1, 1);
    t.applyTrafo(q);
    EXPECT_EQ(q, QEL_3dPoint(2, 3, 4));
}

TEST(Transformation3d, PlaneScalingsMirrorAndProject)
{
    // The normal is given with length 2 to show that only its direction counts. The point at z = 5
    // is 4 above the plane z = 1, so the mirror image lies at 1 - 4 = -3 and the projection at 1.
    const QEL_Plane plane(QEL_3dPoint(0, 0, 1), QEL_3dVector(0, 0, 2));
    const QEL_Transformation3d mirror(plane, -1.0);
    expectNear(mapped(mirror, QEL_3dPoint(3, 4, 5)), QEL_3dPoint(3, 4, -3));
    EXPECT_TRUE(mirror.isInflection());
    EXPECT_NEAR(mirror.getScalingFactor(), 1.0, 1e-12);
    const QEL_Transformation3d project(plane, 0.0);
    expectNear(mapped(project, QEL_3dPoint(3, 4, 5)), QEL_3dPoint(3, 4, 1));
    EXPECT_FALSE(project.isReversable());
    // An oblique plane: the mirror image of a point lies at the same distance on the other side.
    const QEL_Plane oblique(QEL_3dPoint(1, 2, 3), QEL_3dVector(1, -2, 2));
    const QEL_3dPoint x(4, 0, -1);
    const QEL_3dPoint y = mapped(QEL_Transformation3d(oblique, -1.0), x);
    EXPECT_NEAR(oblique.getSignedDistanceTo(y), -oblique.getSignedDistanceTo(x), 1e-12);
    // A mirror is its own inverse, so applying it twice must return the starting point.
    expectNear(mapped(QEL_Transformation3d(oblique, -1.0), y), x, 1e-12);
}

TEST(Transformation3d, ScrewMap)
{
    const QEL_3dPoint onAxis(1, 1, 0);
    const QEL_3dVector axis(0, 0, 5);
    // The last three arguments are the angle, the factor across the axis and the shift along it.
    // The shift is a true distance: it stays 3 although the axis vector has length 5.
    const QEL_Transformation3d screw(onAxis, axis, kPi / 2, 2.0, 3.0);
    expectNear(mapped(screw, QEL_3dPoint(1, 1, 7)), QEL_3dPoint(1, 1, 10));  // on the axis: shift only
    // The offset (1, 0) from the axis turns to (0, 1) and doubles to (0, 2), giving x = 1 and y =
    // 3; the shift adds z = 3.
    expectNear(mapped(screw, QEL_3dPoint(2, 1, 0)), QEL_3dPoint(1, 3, 3));   // turned right-handed, doubled
    const QEL_Transformation3d turn(onAxis, QEL_3dVector(1, 2, 2), 0.7, 1.0, 0.0);
    EXPECT_TRUE(turn.isEuclidian());
    EXPECT_NEAR(turn.getScalingFactor(), 1.0, 1e-12);
    QEL_Transformation3d scaledTurn = turn;
    scaledTurn.appendTrafo(QEL_Transformation3d(QEL_3dPoint(0, 0, 0), 2.0));
    EXPECT_NEAR(scaledTurn.getScalingFactor(), 2.0, 1e-12);
    // The axis is too short to give a direction, and the whole map falls back to the identity,
    // including the scaling and the shift.
    EXPECT_TRUE(QEL_Transformation3d(onAxis, QEL_3dVector(0, 0, 1e-5), 1.0, 1.0, 1.0).isIdentity());

    QEL_Transformation3d inverse;
    ASSERT_TRUE(screw.getReverseTrafo(inverse));
    const QEL_3dPoint p(-2, 0.5, 4);
    expectNear(mapped(inverse, mapped(screw, p)), p, 1e-12);
}

TEST(Transformation3d, FourPointMaps)
{
    const QEL_3dPoint p0(1, 0, 0), p1(2, 3, -1);
    // The arguments are two pairs: the first point goes to the second, the third to the fourth.
    // With equal pairs there is no direction to turn or stretch, so only the translation by (1, 3,
    // -1) remains.
    EXPECT_EQ(QEL_Transformation3d(p0, p1, p0, p1, true), QEL_Transformation3d(p1 - p0));
    struct Case {
        QEL_3dPoint p2, p3;
    };
    // Seen from p0 and p1, the first case takes (1, 1, 0) to (0, 0, 3). In the other two the cross
    // product of the directions is zero and gives no turning axis: (1, 0, 0) goes to (3, 0, 0)
    // without a turn, and to (-2, 0, 0) with a half turn about some perpendicular axis.
    const Case cases[] = {
        {QEL_3dPoint(2, 1, 0), QEL_3dPoint(2, 3, 2)},   // turned and lengthened
        {QEL_3dPoint(2, 0, 0), QEL_3dPoint(5, 3, -1)},  // parallel, lengthened
        {QEL_3dPoint(2, 0, 0), QEL_3dPoint(0, 3, -1)},  // antiparallel
    };
    for (const Case& c : cases) {
        for (bool uniform : {false, true}) {
            const QEL_Transformation3d t(p0, p1, c.p2, c.p3, uniform);
            expectNear(mapped(t, p0), p1);
            expectNear(mapped(t, c.p2), c.p3);
        }
    }
    // Non-uniform: only distances across the turning axis are scaled.
    const QEL_Transformation3d t(p0, p1, cases[0].p2, cases[0].p3, false);
    // The turning axis is (1, 1, 0) x (0, 0, 3) = (3, -3, 0). A vector along it must come out
    // unchanged, whereas a uniform map would stretch it by 3 / sqrt(2).
    const QEL_3dVector along = CrossProduct(cases[0].p2 - p0, cases[0].p3 - p1);
    QEL_3dVector w = along;
    t.applyTrafo(w);
    expectNear(w, along);
}

TEST(Transformation3d, FrameToFrame)
{
    const QEL_CoordinateSystem3d a(QEL_3dPoint(1, 1, 1), QEL_3dVector(2, 0, 0), QEL_3dVector(0, 1, 1),
                                   QEL_3dVector(0, -1, 1));
    const QEL_CoordinateSystem3d b(QEL_3dPoint(-1, 0, 2), QEL_3dVector(1, 1, 0), QEL_3dVector(0, 1, 0),
                                   QEL_3dVector(0, 0, 3));
    const QEL_Transformation3d t(a, b);
    const QEL_3dPoint local(0.5, -2, 1.5);
    // In numbers, the local point (0.5, -2, 1.5) of a is (2, -2.5, 0.5) in the world and has the
    // coordinates (3, -5.5, -0.5) in b.
    expectNear(mapped(t, local), b.getCoordinates(a.getPoint(local)), 1e-12);
    // From the world frame into a frame: world coordinates into local ones.
    const QEL_Transformation3d toLocal(QEL_CoordinateSystem3d(), b);
    const QEL_3dPoint world(3, -1, 4);
    expectNear(mapped(toLocal, world), b.getCoordinates(world), 1e-12);
    // The third axis is the sum of the first two, so the frame spans only a plane and cannot
    // supply coordinates.
    const QEL_CoordinateSystem3d flat(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0),
                                      QEL_3dVector(1, 1, 0));
    EXPECT_TRUE(QEL_Transformation3d(a, flat).isIdentity());
}

}  // namespace
