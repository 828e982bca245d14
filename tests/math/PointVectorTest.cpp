/*
 * Pins down how the two- and three-dimensional point and vector classes behave in double and in
 * float: layout, unset constants, access, arithmetic, lengths, angles, directions, products,
 * rotation and text. Most results are compared exactly, because the rounding and the treatment of
 * zero, NaN and unset values are themselves under test. The static assertions stop the build
 * rather than the run. The direction tables pass through one template that runs each case in
 * double and again in float, so both precisions answer to the same expectations.
 */
#include "qel/foundation/String.h"
#include "qel/math/2dPoint.h"
#include "qel/math/2fPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/3fPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
// A tenth of a degree in radians, pi / 1800, used as the tolerance of the direction tests.
constexpr double kTenthDegree = 0.001745329252;

// Copying the bytes is the well-defined way to see the bits; reading the double through an integer
// pointer would break the aliasing rules.
std::uint64_t bitsOf(double d)
{
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}
// Float needs its own overload, since passing one to the double version would widen it and show
// different bits.
std::uint32_t bitsOf(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The classes hand themselves out as a pointer to their coordinates, so they may hold the
// coordinates and nothing else: no padding, no extra member, no virtual functions.
static_assert(sizeof(QEL_2dPoint) == 2 * sizeof(double) && sizeof(QEL_2dVector) == 2 * sizeof(double));
static_assert(sizeof(QEL_2fPoint) == 2 * sizeof(float) && sizeof(QEL_2fVector) == 2 * sizeof(float));
static_assert(sizeof(QEL_3dPoint) == 3 * sizeof(double) && sizeof(QEL_3dVector) == 3 * sizeof(double));
static_assert(sizeof(QEL_3fPoint) == 3 * sizeof(float) && sizeof(QEL_3fVector) == 3 * sizeof(float));
// Trivially copyable objects may be copied as raw bytes, and standard layout puts the first
// coordinate at the address of the object itself.
static_assert(std::is_trivially_copyable_v<QEL_3dPoint> && std::is_trivially_copyable_v<QEL_2fVector>);
static_assert(std::is_standard_layout_v<QEL_3dVector> && std::is_standard_layout_v<QEL_2dPoint>);

TEST(UnsetConstants, PointsAndVectorsHoldTheUnsetValueInEveryCoordinate)
{
    EXPECT_EQ(bitsOf(QEL_3dPoint::Unset.x), 0x7FE5F8BD9E331DD2u);
    EXPECT_EQ(QEL_3dVector::Unset, QEL_3dVector(QEL_UNSET, QEL_UNSET, QEL_UNSET));
    EXPECT_EQ(QEL_2dPoint::Unset, QEL_2dPoint(QEL_UNSET, QEL_UNSET));
    EXPECT_NE(QEL_2dPoint::Unset, QEL_2dPoint(QEL_UNSET, 0.0)) << "a partly unset point is not Unset";
    // Even the neighbouring double no longer counts as unset, so the comparison has no tolerance.
    EXPECT_NE(QEL_2dPoint::Unset, QEL_2dPoint(std::nextafter(QEL_UNSET, 0.0), QEL_UNSET));

    // Float has an unset value of its own, because the double one, about 1.23e308, is far above
    // the largest float of about 3.4e38.
    EXPECT_EQ(bitsOf(QEL_3fVector::Unset.z), 0x7EB9B851u);
    EXPECT_EQ(bitsOf(QEL_2fPoint::Unset.x), 0x7EB9B851u);
    EXPECT_NE(static_cast<double>(QEL_3fVector::Unset.x), QEL_UNSET) << "widening does not give the double unset value";

    QEL_3dPoint p(1, 2, 3);
    unset(p);
    EXPECT_EQ(p, QEL_3dPoint::Unset);
    QEL_2dPoint q(1, 2);
    unset(q);
    EXPECT_EQ(q, QEL_2dPoint::Unset);
}

TEST(UnsetConstants, OriginsZerosAndAxes)
{
    EXPECT_EQ(QEL_2dPoint::Origin, QEL_2dPoint(0, 0));
    // Default construction gives zero coordinates, so it has to equal the named zero and origin
    // constants.
    EXPECT_EQ(QEL_2dVector::Zero, QEL_2dVector());
    EXPECT_EQ(QEL_2dVector::XAxis, QEL_2dVector(1, 0));
    EXPECT_EQ(QEL_2dVector::YAxis, QEL_2dVector(0, 1));
    EXPECT_EQ(QEL_2fPoint::Origin, QEL_2fPoint(0, 0));
    EXPECT_EQ(QEL_2fVector::XAxis, QEL_2fVector(1, 0));
    EXPECT_EQ(QEL_2fVector::YAxis, QEL_2fVector(0, 1));
    EXPECT_EQ(QEL_3dPoint::Origin, QEL_3dPoint());
    EXPECT_EQ(QEL_3dVector::XAxis, QEL_3dVector(1, 0, 0));
    EXPECT_EQ(QEL_3dVector::YAxis, QEL_3dVector(0, 1, 0));
    EXPECT_EQ(QEL_3dVector::ZAxis, QEL_3dVector(0, 0, 1));
    EXPECT_EQ(QEL_3fPoint::Origin, QEL_3fPoint());
    EXPECT_EQ(QEL_3fVector::ZAxis, QEL_3fVector(0, 0, 1));
    EXPECT_EQ(QEL_3fVector::Zero, QEL_3fVector(0, 0, 0));
}

TEST(PointVectorAccess, IndexAboveTheLastSelectsTheLastCoordinate)
{
    QEL_3dPoint p(1, 2, 3);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 2);
    // Subscripts of type int, size_t and unsigned are all tried because the conversion to a
    // coordinate pointer brings in the built-in subscript as a rival, which could make a call
    // ambiguous.
    EXPECT_EQ(p[size_t(2)], 3);
    EXPECT_EQ(p[5], 3);
    // Writing follows the same rule as reading: index 7 lands on z.
    p[7] = 9;
    EXPECT_EQ(p.Z(), 9);
    const QEL_2dVector v(4, 5);
    EXPECT_EQ(v[7], 5);
    EXPECT_EQ(v[0u], 4);
    QEL_2fPoint f(1, 2);
    f.X() = 3;
    EXPECT_EQ(f[0], 3.0f);
    // The array view is the coordinates themselves.
    double* a = p;
    a[1] = -2;
    EXPECT_EQ(p.Y(), -2);
    EXPECT_EQ(static_cast<const double*>(p), &p.x);
}

TEST(PointVectorConstruction, ArraysAndTheOtherKind)
{
    const double d[3] = {1.5, 2.5, 0.1};
    const float f[3] = {1.5f, 2.5f, 0.1f};
    EXPECT_EQ(QEL_3dPoint(d), QEL_3dPoint(1.5, 2.5, 0.1));
    // Widening a float keeps its value exactly, so the third coordinate is 0.1f as a double, which
    // is not the double 0.1.
    EXPECT_EQ(QEL_3dVector(f), QEL_3dVector(1.5, 2.5, static_cast<double>(0.1f)));
    EXPECT_EQ(QEL_3fPoint(d), QEL_3fPoint(1.5f, 2.5f, 0.1f)) << "doubles round to the nearest float";
    // A two-dimensional vector takes the first two entries of a longer array.
    EXPECT_EQ(QEL_2fVector(d), QEL_2fVector(1.5f, 2.5f));
    // A null array gives zeros, in construction here and in assignment below. The cast chooses
    // between the double and the float overload, which a bare nullptr would leave open.
    EXPECT_EQ(QEL_3dPoint(static_cast<const double*>(nullptr)), QEL_3dPoint::Origin);
    EXPECT_EQ(QEL_2fPoint(static_cast<const float*>(nullptr)), QEL_2fPoint::Origin);
    QEL_2dPoint q(7, 8);
    q = static_cast<const double*>(nullptr);
    EXPECT_EQ(q, QEL_2dPoint(0, 0));
    q = f;
    EXPECT_EQ(q, QEL_2dPoint(1.5, 2.5));

    // Between the precisions through the array view.
    const QEL_3dPoint wide(1, 2, 3);
    EXPECT_EQ(QEL_3fPoint(static_cast<const double*>(wide)), QEL_3fPoint(1, 2, 3));

    // Points and vectors turn into each other coordinate by coordinate, by construction and by
    // assignment.
    const QEL_3dVector v(QEL_3dPoint(1, 2, 3));
    EXPECT_EQ(v, QEL_3dVector(1, 2, 3));
    QEL_3dPoint p;
    p = v;
    EXPECT_EQ(p, QEL_3dPoint(1, 2, 3));
    QEL_2fVector w;
    w = QEL_2fPoint(3, 4);
    EXPECT_EQ(w, QEL_2fVector(3, 4));
}

TEST(PointVectorComparison, ExactAndNaNIsNeverEqual)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero and minus zero have different bits but compare equal, while a single rounding step at 3
    // is enough to make two points differ.
    EXPECT_TRUE(QEL_3dPoint(0.0, 1, 2) == QEL_3dPoint(-0.0, 1, 2));
    EXPECT_FALSE(QEL_3dPoint(1, 2, 3) == QEL_3dPoint(1, 2, std::nextafter(3.0, 4.0)));
    const QEL_3dVector n(nan, 0, 0);
    // Both operators are checked, as != has to stay the opposite of == when a NaN is present. The
    // second vector has its NaN in the last coordinate, so a comparison that looked only at the
    // first would fail.
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
    const QEL_2dVector m(0, nan);
    EXPECT_FALSE(m == m);
    EXPECT_TRUE(m != m);
}

TEST(PointVectorArithmetic, KindsOfResults)
{
    const QEL_3dPoint p(1, 2, 3);
    const QEL_3dPoint q(4, 6, 8);
    const QEL_3dVector v(1, 0, -1);
    // The result type carries the meaning: a difference of points is a vector, a point moved by a
    // vector is a point, and * between two of them is a scalar. The sum of two points is allowed
    // and is a point.
    static_assert(std::is_same_v<decltype(p - q), QEL_3dVector>);
    static_assert(std::is_same_v<decltype(p + v), QEL_3dPoint>);
    static_assert(std::is_same_v<decltype(v + p), QEL_3dPoint>);
    static_assert(std::is_same_v<decltype(p + q), QEL_3dPoint>);
    static_assert(std::is_same_v<decltype(2.0 * v), QEL_3dVector>);
    static_assert(std::is_same_v<decltype(p * q), double>);
    static_assert(std::is_same_v<decltype(QEL_3fPoint() * QEL_3fVector()), float>);
    static_assert(std::is_same_v<decltype(QEL_2fVector() - QEL_2fVector()), QEL_2fVector>);

    EXPECT_EQ(q - p, QEL_3dVector(3, 4, 5));
    EXPECT_EQ(p + q, QEL_3dPoint(5, 8, 11));
    EXPECT_EQ(p + v, QEL_3dPoint(2, 2, 2));
    EXPECT_EQ(v + p, QEL_3dPoint(2, 2, 2));
    EXPECT_EQ(p - v, QEL_3dPoint(0, 2, 4));
    EXPECT_EQ(v - v, QEL_3dVector::Zero);
    EXPECT_EQ(-v, QEL_3dVector(-1, 0, 1));
    EXPECT_EQ(p * 2.0, QEL_3dPoint(2, 4, 6));
    EXPECT_EQ(2.0 * p, QEL_3dPoint(2, 4, 6));
    EXPECT_EQ(p * q, 4 + 12 + 24);
    EXPECT_EQ(v * p, 1 - 3);
    // The difference is (3, 4, 5), so the squared distance is 9 + 16 + 25 = 50.
    EXPECT_EQ(p.DistSqr(q), 50);
    EXPECT_DOUBLE_EQ(Dist(p, q), std::sqrt(50.0));
    EXPECT_EQ(DistSqr(QEL_2dPoint(0, 0), QEL_2dPoint(3, 4)), 25);
    EXPECT_EQ(Dist(QEL_2dPoint(0, 0), QEL_2dPoint(3, 4)), 5);
    EXPECT_EQ(QEL_2fPoint(0, 0).Dist(QEL_2fPoint(3, 4)), 5.0f);

    QEL_3dPoint r = p;
    // Traced: (1, 2, 3) becomes (2, 2, 2), then (1, 1, 1), then (3, 3, 3).
    r += v;
    r -= QEL_3dPoint(1, 1, 1);
    r *= 3;
    EXPECT_EQ(r, QEL_3dPoint(3, 3, 3));
    QEL_3dVector w(1, 2, 3);
    // In place, * with a vector multiplies coordinate by coordinate, unlike the binary *, which
    // gives the dot product.
    w *= QEL_3dVector(4, 5, 6);
    EXPECT_EQ(w, QEL_3dVector(4, 10, 18)) << "coordinate-wise product";
    w *= 0.5;
    EXPECT_EQ(w, QEL_3dVector(2, 5, 9));
    // (2, 5, 9) plus (1, 0, -1) is (3, 5, 8), which the next line takes away again.
    w += v;
    w -= QEL_3dVector(3, 5, 8);
    EXPECT_EQ(w, QEL_3dVector::Zero);

    QEL_2dVector a(1, 2);
    a += QEL_2dVector(1, 1);
    // a is (2, 3) by now, so the dot product is 2 - 3 = -1.
    EXPECT_EQ(a * QEL_2dVector(1, -1), 2 - 3);
    EXPECT_EQ(2.0 * a, QEL_2dVector(4, 6));
}

TEST(PointVectorArithmetic, DivisionIsByTheReciprocal)
{
    // Three divided by 10 and three times the reciprocal 0.1 differ in the last bit.
    ASSERT_NE(3.0 / 10.0, 3.0 * (1.0 / 10.0));
    // The exact comparison fixes the method: dividing each coordinate directly would be off in the
    // last bit and fail here.
    const QEL_3dPoint p = QEL_3dPoint(3, 3, 3) / 10.0;
    EXPECT_EQ(p.x, 3.0 * (1.0 / 10.0));
    const QEL_3dVector v = QEL_3dVector(3, 3, 3) / 10.0;
    EXPECT_EQ(v.z, 3.0 * (1.0 / 10.0));
    QEL_2dPoint q(3, 3);
    q /= 10.0;
    EXPECT_EQ(q.y, 3.0 * (1.0 / 10.0));

    // Point division does not treat zero specially: the reciprocal is infinite, so 1 becomes
    // infinity and 0 times infinity becomes NaN.
    const QEL_3dPoint inf = QEL_3dPoint(1, 0, 0) / 0.0;
    EXPECT_EQ(inf.x, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(inf.y) && std::isnan(inf.z));

    // Vectors differ from points here: dividing by zero yields the unset vector, and an unset
    // vector stays unset when divided.
    EXPECT_EQ(QEL_3dVector(1, 0, 0) / 0.0, QEL_3dVector::Unset);
    EXPECT_EQ(QEL_3dVector::Unset / 2.0, QEL_3dVector::Unset);
    EXPECT_EQ(QEL_2fVector(1, 0) / 0.0f, QEL_2fVector::Unset);
    EXPECT_EQ(QEL_3fVector(1, 2, 3) / 0.0f, QEL_3fVector::Unset);
    // The in-place form has a rule of its own: it keeps the old value on division by zero, where
    // the binary operator returns the unset vector.
    QEL_3dVector w(1, 2, 3);
    w /= 0.0;
    EXPECT_EQ(w, QEL_3dVector(1, 2, 3)) << "division by zero in place changes nothing";
    QEL_2dVector u = QEL_2dVector::Unset;
    u /= 4.0;
    EXPECT_EQ(u, QEL_2dVector::Unset);
    u = QEL_2dVector(2, 4);
    u /= 4.0;
    EXPECT_EQ(u, QEL_2dVector(0.5, 1));
}

TEST(PointVectorArithmetic, NegationOfUnset)
{
    // negate and negated treat the unset vector as a marker and leave it alone. Unary minus is
    // plain arithmetic and flips it, so its result is no longer recognised as unset.
    QEL_3dVector u = QEL_3dVector::Unset;
    u.negate();
    EXPECT_EQ(u, QEL_3dVector::Unset);
    EXPECT_EQ(QEL_3dVector::Unset.negated(), QEL_3dVector::Unset);
    EXPECT_EQ(-QEL_3dVector::Unset, QEL_3dVector(-QEL_UNSET, -QEL_UNSET, -QEL_UNSET));
    EXPECT_EQ(QEL_2fVector::Unset.negated(), QEL_2fVector::Unset);
    EXPECT_EQ(QEL_2dVector(1, -2).negated(), QEL_2dVector(-1, 2));
    QEL_3fVector f(1, 2, 3);
    EXPECT_EQ(f.negate(), QEL_3fVector(-1, -2, -3));
}

TEST(PointVectorLength, LengthsAndNormalize)
{
    // 4 + 9 + 36 = 49 has an exact root, so the length can be compared without a tolerance.
    EXPECT_EQ(QEL_3dVector(2, 3, 6).Length(), 7);
    EXPECT_EQ(QEL_3dVector(2, 3, 6).LengthSqr(), 49);
    EXPECT_EQ(QEL_3dPoint(2, 3, 6).Length(), 7);
    EXPECT_EQ(QEL_3fVector(2, 3, 6).Length(), 7.0f);
    EXPECT_EQ(QEL_2dVector(3, 4).Length(), 5);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(QEL_3dVector(nan, 0, 0).Length(), 0) << "not greater than zero gives zero";

    // Starts at -1, which no length can be, so the check shows that normalize wrote it.
    double length = -1;
    QEL_3dVector v(0, 3, 4);
    v.normalize(length);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(v, QEL_3dVector(0, 0.6, 0.8));
    // A zero vector has no direction, so it stays zero and reports length 0 instead of dividing by
    // zero.
    QEL_3dVector zero;
    zero.normalize(length);
    EXPECT_EQ(zero, QEL_3dVector::Zero);
    EXPECT_EQ(length, 0);
    // Squaring the unset value would overflow to infinity, so it needs separate treatment: the
    // vector stays unset and the reported length is the unset value too.
    QEL_3dVector u = QEL_3dVector::Unset;
    u.normalize(length);
    EXPECT_EQ(u, QEL_3dVector::Unset);
    EXPECT_EQ(length, QEL_UNSET);

    float flength = 0;
    QEL_3fVector fu = QEL_3fVector::Unset;
    fu.normalize(flength);
    // The float classes report the float unset value, not a narrowed double one.
    EXPECT_EQ(bitsOf(flength), 0x7EB9B851u);
    QEL_2fVector f2 = QEL_2fVector::Unset;
    f2.normalize(flength);
    EXPECT_EQ(flength, QEL_UNSET_FLOAT);
    EXPECT_EQ(f2, QEL_2fVector::Unset);

    QEL_2dVector w = QEL_2dVector::Unset;
    w.normalize(length);
    EXPECT_EQ(length, QEL_UNSET);
    QEL_2dVector z2;
    z2.normalize(length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(z2, QEL_2dVector::Zero);
    EXPECT_EQ(QEL_2dVector(3, 4).normalized(), QEL_2dVector(0.6, 0.8));
    // 1 / sqrt 3 has no exact float, so the length is only near 1.
    EXPECT_NEAR(QEL_3fVector(1, 1, 1).normalized().Length(), 1.0f, 1e-6f);
}

// Angles between vectors against closed forms, at the bounds of the rounding margins.
TEST(VectorAngles, ThreeDimensional)
{
    EXPECT_EQ(QEL_3dVector(1, 0, 0).Angle(QEL_3dVector(0, 5, 0)), kHalfPi);
    EXPECT_EQ(QEL_3dVector(1, 2, 3).Angle(QEL_3dVector(1, 2, 3)), 0);
    EXPECT_EQ(QEL_3dVector(1, 2, 3).Angle(QEL_3dVector(-2, -4, -6)), kPi);
    // With a zero vector the cosine would be 0 / 0; the angle is defined as 0 instead.
    EXPECT_EQ(QEL_3dVector(1, 2, 3).Angle(QEL_3dVector::Zero), 0);
    EXPECT_DOUBLE_EQ(QEL_3dVector(1, 0, 0).Angle(QEL_3dVector(1, 1, 0)), kPi / 4);
    // A cosine within one rounding unit of zero counts as a right angle.
    EXPECT_EQ(QEL_3dVector(1, 0, 0).Angle(QEL_3dVector(1e-16, 1, 0)), kHalfPi);
    // A cosine of about 1e-15 is several times the double rounding unit of 2.2e-16, so it is
    // outside the margin and the true angle is returned.
    EXPECT_NE(QEL_3dVector(1, 0, 0).Angle(QEL_3dVector(1e-15, 1, 0)), kHalfPi);
    // Very small angles fall into the margin at 1 and give exactly 0.
    EXPECT_EQ(QEL_3dVector(1, 0, 0).Angle(QEL_3dVector(1, 1e-9, 0)), 0);
    EXPECT_EQ(QEL_3fVector(1, 0, 0).Angle(QEL_3fVector(0, 1, 0)), static_cast<float>(kHalfPi));
    EXPECT_EQ(QEL_3fVector(1, 0, 0).Angle(QEL_3fVector(-1, 0, 0)), static_cast<float>(kPi));
    EXPECT_NEAR(QEL_3fVector(1, 0, 0).Angle(QEL_3fVector(1, 1, 0)), static_cast<float>(kPi / 4), 1e-6f);
}

TEST(VectorAngles, TwoDimensional)
{
    EXPECT_EQ(QEL_2dVector(1, 0).Angle(QEL_2dVector(-1, 0)), kPi);
    // The angle between two vectors has no sign, so a target just below the negative x axis still
    // gives +pi. SignedAngle gives -pi for the same pair further down.
    EXPECT_EQ(QEL_2dVector(1, 0).Angle(QEL_2dVector(-1, -1e-300)), kPi);
    EXPECT_EQ(QEL_2dVector(1, 0).Angle(QEL_2dVector(0, 1)), std::acos(0.0));
    EXPECT_EQ(QEL_2dVector(1, 1).Angle(QEL_2dVector(0, 0)), 0);
    // Without an argument the angle is measured from the x axis and does carry a sign: straight
    // down is -pi/2, and the negative x axis is +pi.
    EXPECT_EQ(QEL_2dVector(0, -1).Angle(), -kHalfPi);
    EXPECT_EQ(QEL_2dVector(-1, 0).Angle(), kPi);
    EXPECT_EQ(QEL_2fVector(-1, 0).Angle(), static_cast<float>(kPi));

    const QEL_2dVector e(1, 0);
    EXPECT_EQ(e.SignedAngle(QEL_2dVector(0, 1)), kHalfPi);
    EXPECT_EQ(e.SignedAngle(QEL_2dVector(0, -1)), -kHalfPi);
    EXPECT_EQ(e.SignedAngle(QEL_2dVector(-1, 0)), kPi);
    // The sign tells the direction of turn, so at a half turn the smallest negative y moves the
    // result from pi to -pi.
    EXPECT_EQ(e.SignedAngle(QEL_2dVector(-1, -1e-300)), -kPi);
    EXPECT_EQ(e.SignedAngle(QEL_2dVector::Zero), 0);
    EXPECT_DOUBLE_EQ(e.SignedAngle(QEL_2dVector(-1, 1)), 3 * kPi / 4);
    EXPECT_DOUBLE_EQ(e.SignedAngle(QEL_2dVector(-1, -1)), -3 * kPi / 4);
    // Going from straight up to (1, 1) is a clockwise turn of 45 degrees, hence the minus.
    EXPECT_DOUBLE_EQ(QEL_2dVector(0, 1).SignedAngle(QEL_2dVector(1, 1)), -kPi / 4);
    QEL_2fVector f(1, 0);
    EXPECT_EQ(f.SignedAngle(QEL_2fVector(0, -1)), -static_cast<float>(kHalfPi));
    EXPECT_NEAR(f.SignedAngle(QEL_2fVector(-1, 1)), static_cast<float>(3 * kPi / 4), 1e-6f);
}

// One pair of vectors, an angular tolerance in radians and the three expected answers. It is a
// template so that two- and three-dimensional tables share the checker.
template <class V>
struct DirectionCase {
    V a, b;
    double tol;
    bool orthogonal, parallel, sameOrientation;
};

// Checks the double class V and, on the same cases, its float twin F, which decides alike away
// from its rounding margins.
template <class F, class V, size_t N>
void checkDirections(const DirectionCase<V> (&cases)[N])
{
    for (const DirectionCase<V>& c : cases) {
        // The float vectors are built from the same double coordinates, so each case is stated
        // once and rounded here.
        const F fa(static_cast<const double*>(c.a));
        const F fb(static_cast<const double*>(c.b));
        const float ftol = static_cast<float>(c.tol);
        // The first row holds the double answers and the second the float ones, in the order
        // orthogonal, parallel, same orientation. A failure message starts with the row number.
        const bool results[2][3] = {
            {c.a.isOrthogonal(c.b, c.tol), c.a.isParallel(c.b, c.tol), c.a.isParallelWithSameOrientation(c.b, c.tol)},
            {fa.isOrthogonal(fb, ftol), fa.isParallel(fb, ftol), fa.isParallelWithSameOrientation(fb, ftol)},
        };
        for (int precision = 0; precision < 2; ++precision) {
            EXPECT_EQ(results[precision][0], c.orthogonal) << precision << ": " << c.b.x << " " << c.b.y;
            EXPECT_EQ(results[precision][1], c.parallel) << precision << ": " << c.b.x << " " << c.b.y;
            EXPECT_EQ(results[precision][2], c.sameOrientation) << precision << ": " << c.b.x << " " << c.b.y;
        }
    }
}

TEST(VectorDirections, ThreeDimensionalDecisionsAtTheirThresholds)
{
    // One percent inside and one percent outside the tolerance: 0.001728 and 0.001763 radians
    // around 0.001745. The pairs show on which side of the threshold each answer flips.
    const double just = kTenthDegree * 0.99;
    const double beyond = kTenthDegree * 1.01;
    // Opposite vectors are parallel but not of the same orientation. A zero vector and the unset
    // vector answer no to all three questions, even with a tolerance of 1 radian.
    const DirectionCase<QEL_3dVector> cases[] = {
        {{1, 0, 0}, {-1, 0, 0}, 0.0, false, true, false},
        {{1, 0, 0}, {1, 0, 0}, 0.0, false, true, true},
        {{1, 0, 0}, {0, 2, 0}, 0.0, true, false, false},
        {{1, 0, 0}, {0, 0, 0}, 1.0, false, false, false},
        {{1, 0, 0}, {std::cos(just), std::sin(just), 0}, kTenthDegree, false, true, true},
        {{1, 0, 0}, {std::cos(beyond), std::sin(beyond), 0}, kTenthDegree, false, false, false},
        {{1, 0, 0}, {-std::cos(just), std::sin(just), 0}, kTenthDegree, false, true, false},
        {{1, 0, 0}, {std::sin(just), std::cos(just), 0}, kTenthDegree, true, false, false},
        {{1, 0, 0}, {std::sin(beyond), std::cos(beyond), 0}, kTenthDegree, false, false, false},
        {{1, 0, 0}, {-std::sin(just), std::cos(just), 0}, kTenthDegree, true, false, false},
        {{QEL_UNSET, QEL_UNSET, QEL_UNSET}, {QEL_UNSET, QEL_UNSET, QEL_UNSET}, 1.0, false, false, false},
    };
    // Only the float class is named; the double class and the table size are deduced from the
    // array.
    checkDirections<QEL_3fVector>(cases);
}

TEST(VectorDirections, TwoDimensionalDecisions)
{
    const double just = kTenthDegree * 0.99;
    const double beyond = kTenthDegree * 1.01;
    // The first case has tolerance 0 and a deviation of 1e-20, which vanishes when the cosine is
    // rounded, so the vectors still count as parallel.
    const DirectionCase<QEL_2dVector> cases[] = {
        {{1, 0}, {-1, 1e-20}, 0.0, false, true, false},
        {{1, 0}, {3, 0}, 0.0, false, true, true},
        {{1, 0}, {0, -1}, 0.0, true, false, false},
        {{0, 0}, {0, 1}, 1.0, false, false, false},
        {{1, 0}, {std::cos(just), std::sin(just)}, kTenthDegree, false, true, true},
        {{1, 0}, {std::cos(beyond), -std::sin(beyond)}, kTenthDegree, false, false, false},
        {{1, 0}, {-std::cos(just), -std::sin(just)}, kTenthDegree, false, true, false},
        {{1, 0}, {std::sin(just), std::cos(just)}, kTenthDegree, true, false, false},
        {{1, 0}, {std::sin(beyond), std::cos(beyond)}, kTenthDegree, false, false, false},
    };
    checkDirections<QEL_2fVector>(cases);
}

TEST(VectorDirections, FloatPlaneVectorUsesDoubleBoundsForParallelAndFloatForOrientation)
{
    // A cosine of 1 - 2^-24 in float: beyond the float margin of the orientation test, inside it
    // by value, but not within the double margin of the parallel test.
    const float angle = 0.00035f; // cos(angle) rounds to 0.99999994f in float
    const QEL_2fVector a(1, 0);
    const QEL_2fVector b(std::cos(angle), std::sin(angle));
    // The two expectations below mean something only for this exact cosine, so the test stops here
    // if the cosine function rounds differently.
    ASSERT_EQ(b.x, 0.99999994f);
    // The cosine 1 - 6.0e-8 is above the float bound 1 - 1.2e-7 but below the double bound 1 -
    // 2.2e-16, so the two methods disagree about the same pair.
    EXPECT_TRUE(a.isParallelWithSameOrientation(b, 0.0f)) << "float bound 1 - 2^-23 is met";
    EXPECT_FALSE(a.isParallel(b, 0.0f)) << "the double bound 1 - 2^-52 is not met and the angle exceeds tol 0";
}

TEST(VectorPerpendicular, DropsTheSmallestCoordinate)
{
    // The smallest coordinate becomes 0 and the other two change places, one with its sign
    // flipped: (2, 1, 3) drops y and gives (3, 0, -2), with dot product 6 - 6 = 0. Dropping the
    // smallest keeps the result nonzero for a nonzero vector. On a tie, the cases here drop the
    // earlier coordinate.
    const struct {
        QEL_3dVector in, out;
    } cases[] = {
        {{1, 1, 1}, {0, 1, -1}},
        {{2, 1, 3}, {3, 0, -2}},
        {{2, 3, 1}, {3, -2, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 0, 5}, {0, 5, 0}},
        {{5, 0, 0}, {0, 0, -5}},
        {{0, 4, 0}, {0, 0, -4}},
    };
    for (const auto& c : cases) {
        const QEL_3dVector p = c.in.perpendicular();
        EXPECT_EQ(p, c.out) << c.in.x << " " << c.in.y << " " << c.in.z;
        // Small integers multiply exactly, so the dot product must be exactly 0.
        EXPECT_EQ(p * c.in, 0);
        const QEL_3fVector f = QEL_3fVector(static_cast<const double*>(c.in)).perpendicular();
        EXPECT_EQ(QEL_3dVector(static_cast<const float*>(f)), c.out);
    }
    // In the plane the result is the vector turned a quarter counterclockwise: (x, y) becomes (-y,
    // x).
    EXPECT_EQ(QEL_2dVector(3, 4).perpendicular(), QEL_2dVector(-4, 3));
    EXPECT_EQ(QEL_2fVector(3, 4).perpendicular(), QEL_2fVector(-4, 3));
}

TEST(VectorProducts, CrossAndTriple)
{
    EXPECT_EQ(CrossProduct(QEL_3dVector::XAxis, QEL_3dVector::YAxis), QEL_3dVector::ZAxis);
    EXPECT_EQ(CrossProduct(QEL_3dVector(1, 2, 3), QEL_3dVector(4, 5, 6)), QEL_3dVector(-3, 6, -3));
    EXPECT_EQ(TripleProduct(QEL_3dVector::XAxis, QEL_3dVector::YAxis, QEL_3dVector::ZAxis), 1);
    // The cross product of the last two is (2, 2, -3), and its dot product with (1, 2, 3) is 2 + 4
    // - 9 = -3.
    EXPECT_EQ(TripleProduct(QEL_3dVector(1, 2, 3), QEL_3dVector(4, 5, 6), QEL_3dVector(7, 8, 10)), -3);
    EXPECT_EQ(CrossProduct(QEL_3fVector(1, 2, 3), QEL_3fVector(4, 5, 6)), QEL_3fVector(-3, 6, -3));
    // Exchanging two axes reverses the handedness and with it the sign.
    EXPECT_EQ(TripleProduct(QEL_3fVector::YAxis, QEL_3fVector::XAxis, QEL_3fVector::ZAxis), -1.0f);
    // In the plane the cross product is a scalar, x1 * y2 - y1 * x2, here 1 * 2 - 0 * 0 = 2.
    EXPECT_EQ(CrossProduct(QEL_2dVector(1, 0), QEL_2dVector(0, 2)), 2);
    EXPECT_EQ(CrossProduct(QEL_2fVector(0, 2), QEL_2fVector(1, 0)), -2.0f);
}

TEST(PlaneRotation, CounterclockwiseAboutTheOrigin)
{
    const QEL_2dVector r = QEL_2dVector(1, 0).rotated(kHalfPi);
    // kHalfPi is itself rounded, so its cosine is 6.1e-17 rather than 0, and rotated keeps that
    // remainder instead of snapping it to zero.
    EXPECT_EQ(r, QEL_2dVector(6.123233995736766e-17, 1));
    QEL_2dPoint p(1, 2);
    p.rotate(kPi);
    EXPECT_DOUBLE_EQ(p.x, -1);
    EXPECT_DOUBLE_EQ(p.y, -2);
    // Rotation keeps lengths and turns by the angle.
    const QEL_2dVector v(3, -1);
    const QEL_2dVector w = v.rotated(0.7);
    EXPECT_DOUBLE_EQ(w.Length(), v.Length());
    EXPECT_DOUBLE_EQ(v.SignedAngle(w), 0.7);

    // The float point computes in double and rounds once; the float vector computes in float.
    const double a = 0.3;
    const QEL_2fPoint fp = QEL_2fPoint(1, 2).rotated(a);
    // The cast surrounds the whole expression, because rounding each product to float first could
    // change the last bit.
    EXPECT_EQ(fp.x, static_cast<float>(1.0 * std::cos(a) - 2.0 * std::sin(a)));
    EXPECT_EQ(fp.y, static_cast<float>(2.0 * std::cos(a) + 1.0 * std::sin(a)));
    const float fa = 0.3f;
    const QEL_2fVector fv = QEL_2fVector(1, 2).rotated(fa);
    EXPECT_EQ(fv.x, 1.0f * std::cos(fa) - 2.0f * std::sin(fa));
    EXPECT_EQ(fv.y, 2.0f * std::cos(fa) + 1.0f * std::sin(fa));
}

} // namespace

namespace {

TEST(PointVectorText, FixedFormAndAppend)
{
    // Starts with other text, so that the first call with false shows it replaces the content. The
    // later call with true has to keep the P.
    QEL_String text("old");
    QEL_3dPoint(1, 2.5, 0).toString(text, false);
    EXPECT_STREQ(text.Array(), "( 1.000000, 2.500000, 0.000000 )");
    QEL_3dVector(-1e-11, 0, 0).toString(text, false);
    EXPECT_STREQ(text.Array(), "( 0.000000, 0.000000, 0.000000 )") << "tiny magnitudes print as zero, unsigned";
    QEL_2dVector(0.5, -2).toString(text, false);
    EXPECT_STREQ(text.Array(), "( 0.500000, -2.000000 )");
    text = "P";
    QEL_2dPoint(0.5, -2).toString(text, true);
    EXPECT_STREQ(text.Array(), "P( 0.500000, -2.000000 )");
    QEL_3fVector(0.5f, 1, 2).toString(text, false);
    EXPECT_STREQ(text.Array(), "( 0.500000, 1.000000, 2.000000 )");
    QEL_2fPoint(0.1f, 3).toString(text, false);
    EXPECT_STREQ(text.Array(), "( 0.100000, 3.000000 )") << "float widened, then six decimals";
    QEL_3fPoint(1, 2, 3).toString(text, false);
    EXPECT_STREQ(text.Array(), "( 1.000000, 2.000000, 3.000000 )");

    QEL_2fVector(1, 2).toString(text, false);
    // Taken before text is overwritten and compared at the end, which shows that writing to one
    // string leaves its copy unchanged.
    const QEL_String copy(text);
    QEL_2dPoint::Unset.toString(text, false);
    const QEL_String unsetText(QEL_UNSET);
    // Built from the string class's own form of the unset value, so a coordinate has to be printed
    // the same way as a single double.
    const QEL_String expected = QEL_String("( ") + unsetText.Array() + ", " + unsetText.Array() + " )";
    EXPECT_STREQ(text.Array(), expected.Array());
    EXPECT_STREQ(unsetText.Array(), "1.23432e+308") << "magnitudes above 1e12 print with %g";
    EXPECT_STREQ(copy.Array(), "( 1.000000, 2.000000 )");
}

} // namespace
