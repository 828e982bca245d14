/*
 * Checks a one-dimensional curve record: a position, up to four derivatives, a depth that tells
 * how many of them count, and the side from which limits are taken. The first tests pin storage,
 * copying and equality, on which the later ones lean when they compose records, recover a
 * parameter change as an image, normalize and average. Many expected values come from e^(s^2),
 * whose derivatives are known in closed form. Derivatives above the depth stay stored and
 * readable, so several tests look at them as well.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "qel/geometry/Curve1dPoint.h"

namespace {

// f(t) = e^t at t = phi(s) = s^2: the derivatives of e^(s^2) in closed form.
QEL_Curve1dPoint expOfSquare(double s)
{
    // Each factor p gives the next one as p' + 2 s p: from 2 + 4 s^2 come 8 s + 4 s + 8 s^3 = 12 s
    // + 8 s^3.
    const double e = std::exp(s * s);
    return QEL_Curve1dPoint(e, 2 * s * e, (2 + 4 * s * s) * e, (12 * s + 8 * s * s * s) * e,
                            (12 + 48 * s * s + 16 * s * s * s * s) * e);
}

void expectDerivativesNear(const QEL_Curve1dPoint& actual, const QEL_Curve1dPoint& expected, double tol)
{
    // Orders are compared only once the depths agree; the position is left out. The tolerance is
    // absolute for small values and relative for large ones: an expected 9 with tol 1e-13 may be
    // off by 1e-12.
    ASSERT_EQ(actual.getDerivativeDepth(), expected.getDerivativeDepth());
    for (size_t k = 1; k <= static_cast<size_t>(expected.getDerivativeDepth()); ++k)
        EXPECT_NEAR(actual.Derivative(k), expected.Derivative(k), tol * (1 + std::fabs(expected.Derivative(k))))
            << "order " << k;
}

} // namespace

TEST(Curve1dPoint, ConstructionAndDepth)
{
    const QEL_Curve1dPoint empty;
    EXPECT_EQ(empty.getDerivativeDepth(), -1);
    EXPECT_EQ(empty.Position(), QEL_UNSET);
    EXPECT_EQ(empty.Derivative(1), 1.0);
    EXPECT_EQ(empty.Derivative(2), 0.0);

    // The cast picks the constructor that takes a depth, here cut from 9 to 4, while the plain
    // double 2.5 below is a position and gives depth 0.
    EXPECT_EQ(QEL_Curve1dPoint(std::size_t(9)).getDerivativeDepth(), 4);
    EXPECT_EQ(QEL_Curve1dPoint(std::size_t(0)).getDerivativeDepth(), 0);
    EXPECT_EQ(QEL_Curve1dPoint(2.5).getDerivativeDepth(), 0);
    const QEL_Curve1dPoint full(1.0, 2.0, 3.0, 4.0, 5.0);
    EXPECT_EQ(full.getDerivativeDepth(), 4);
    EXPECT_EQ(full.Derivative(4), 5.0);
    EXPECT_EQ(full.Derivative(0), QEL_UNSET);
    EXPECT_EQ(full.Derivative(5), QEL_UNSET);

    QEL_Curve1dPoint writable(full);
    // Orders 0 and 9 lie outside 1 to 4; writing through them must change nothing in the record.
    writable.Derivative(0) = 42.0;
    writable.Derivative(9) = 42.0;
    EXPECT_EQ(writable.Position(), 1.0);
    for (size_t k = 1; k <= 4; ++k)
        EXPECT_EQ(writable.Derivative(k), full.Derivative(k));

    QEL_Curve1dPoint r = full;
    r.reset();
    EXPECT_EQ(r.getDerivativeDepth(), -1);
    EXPECT_EQ(r.Derivative(1), 1.0);
    EXPECT_EQ(r.Derivative(4), 0.0);
    r.setDerivativeDepth(7);
    EXPECT_EQ(r.getDerivativeDepth(), 4);
}

TEST(Curve1dPoint, SetDataKeepsHigherDerivatives)
{
    QEL_Curve1dPoint r(0.0, 1.0, 2.0, 3.0, 4.0);
    const double data[] = {7.0, 8.0, 9.0};
    // Depth 2 reads three values, the position and two derivatives. The third derivative keeps its
    // old 3.0 although it now lies above the depth.
    r.setData(2, data, QEL_LIMIT_FROM_ABOVE);
    EXPECT_EQ(r.getDerivativeDepth(), 2);
    EXPECT_EQ(r.Position(), 7.0);
    EXPECT_EQ(r.Derivative(1), 8.0);
    EXPECT_EQ(r.Derivative(2), 9.0);
    EXPECT_EQ(r.Derivative(3), 3.0);
    EXPECT_EQ(r.getLimitSide(), QEL_LIMIT_FROM_ABOVE);

    r.setData(3, nullptr, QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(r.getDerivativeDepth(), -1);
    EXPECT_EQ(r.Derivative(1), 8.0);

    const double five[] = {1.0, 2.0, 3.0, 4.0, 5.0};
    const QEL_Curve1dPoint built(9, five, QEL_LIMIT_FROM_ABOVE);
    EXPECT_EQ(built.getLimitSide(), QEL_LIMIT_FROM_ABOVE);
    EXPECT_EQ(built.getDerivativeDepth(), 4) << "the depth is clamped";
    EXPECT_EQ(built.Derivative(4), 5.0);
}

TEST(Curve1dPoint, CopyDropsTheSideAssignmentKeepsIt)
{
    const double data[] = {1.0, 2.0};
    const QEL_Curve1dPoint source(1, data, QEL_LIMIT_FROM_ABOVE);
    // Copy construction falls back to the side from below, and equality compares sides, so a copy
    // of a from-above record differs from its source.
    const QEL_Curve1dPoint copy(source);
    EXPECT_EQ(copy.getLimitSide(), QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(copy.Derivative(1), 2.0);
    EXPECT_NE(copy, source) << "the sides differ";

    QEL_Curve1dPoint assigned;
    assigned = source;
    EXPECT_EQ(assigned.getLimitSide(), QEL_LIMIT_FROM_ABOVE);
    EXPECT_EQ(assigned, source);
    assigned = assigned;
    EXPECT_EQ(assigned.getLimitSide(), QEL_LIMIT_FROM_ABOVE);
}

TEST(Curve1dPoint, EqualityIgnoresPositionAndCarriedDerivatives)
{
    QEL_Curve1dPoint a(1.0, 2.0, 3.0);
    QEL_Curve1dPoint b(5.0, 2.0, 3.0);
    EXPECT_EQ(a, b);
    b.Derivative(3) = 9.0;
    EXPECT_EQ(a, b) << "d3 is above the depth";
    b.Derivative(2) = 3.5;
    EXPECT_NE(a, b);
    EXPECT_NE(a, QEL_Curve1dPoint(1.0, 2.0));

    QEL_Curve1dPoint n(0.0, std::nan(""));
    // NaN is unequal to itself, so this holds only because both operands are the same object; the
    // copy in the next line is compared by value and differs.
    EXPECT_EQ(n, n) << "the same record";
    EXPECT_NE(n, QEL_Curve1dPoint(n));
}

TEST(Curve1dPoint, DirectionSignAtRegularAndSingularPoints)
{
    struct Case {
        double d1, d2, d3, d4;
        QEL_LimitSide side;
        double expected;
    };
    const Case cases[] = {
        {-2, 0, 0, 0, QEL_LIMIT_FROM_ABOVE, -1.0}, {3, 0, 0, 0, QEL_LIMIT_FROM_BELOW, 1.0},
        {0, 3, 0, 0, QEL_LIMIT_FROM_ABOVE, 1.0},   {0, 3, 0, 0, QEL_LIMIT_FROM_BELOW, -1.0},
        {0, 0, -5, 0, QEL_LIMIT_FROM_ABOVE, -1.0}, {0, 0, -5, 0, QEL_LIMIT_FROM_BELOW, -1.0},
        {0, 0, 0, -5, QEL_LIMIT_FROM_ABOVE, -1.0}, {0, 0, 0, -5, QEL_LIMIT_FROM_BELOW, 1.0},
        {0, 0, 0, 0, QEL_LIMIT_FROM_ABOVE, QEL_UNSET},
    };
    // The lowest nonzero derivative decides. Near the point the slope behaves like dk * t^(k-1),
    // so from below, where t < 0, the sign turns for k = 2 and 4 but not for 3: d2 = 3 gives -1,
    // while d3 = -5 stays at -1.
    for (const Case& c : cases) {
        const double data[] = {0.0, c.d1, c.d2, c.d3, c.d4};
        const QEL_Curve1dPoint r(4, data, c.side);
        EXPECT_EQ(r.getDirection(), c.expected) << c.d1 << " " << c.d2 << " " << c.d3 << " " << c.d4;
    }
}

TEST(Curve1dPoint, ReparametrisationMatchesTheChainRule)
{
    // e^t at t = s^2, through applyTrafo with phi = s^2 and through getCurvePoint.
    for (double s : {0.3, -0.7, 1.1}) {
        const double t = s * s;
        const double e = std::exp(t);
        QEL_Curve1dPoint f(e, e, e, e, e);
        const QEL_Curve1dPoint phi(t, 2 * s, 2.0, 0.0, 0.0);
        const QEL_Curve1dPoint expected = expOfSquare(s);

        expectDerivativesNear(f.getCurvePoint(phi), expected, 1e-13);
        EXPECT_EQ(f.getCurvePoint(phi).Position(), e);

        f.applyTrafo(phi);
        expectDerivativesNear(f, expected, 1e-13);
        QEL_Curve1dPoint g(e, e, e, e, e);
        g.applyTrafo(2 * s, 2.0);
        expectDerivativesNear(g, expected, 1e-13);
    }

    // applyTrafo rewrites carried derivatives too, and a depth-0 change does nothing.
    QEL_Curve1dPoint r(0.0, 1.0);
    r.Derivative(2) = 1.0;
    r.Derivative(3) = 1.0;
    r.Derivative(4) = 1.0;
    // The depth is 1, yet orders 2 to 4 change too: order k is multiplied by 2^k, which turns the
    // ones into 4, 8 and 16.
    r.applyTrafo(2.0);
    EXPECT_EQ(r.Derivative(2), 4.0);
    EXPECT_EQ(r.Derivative(3), 8.0);
    EXPECT_EQ(r.Derivative(4), 16.0);
    r.applyTrafo(QEL_Curve1dPoint(5.0));
    EXPECT_EQ(r.Derivative(1), 2.0);

    // Reversing the parameter multiplies order k by (-1)^k, so only the first and third
    // derivatives change sign.
    r.revert();
    EXPECT_EQ(r.Derivative(1), -2.0);
    EXPECT_EQ(r.Derivative(2), 4.0);
    EXPECT_EQ(r.Derivative(3), -8.0);
    EXPECT_EQ(r.Derivative(4), 16.0);
}

TEST(Curve1dPoint, ImageRoundTripRecoversTheOtherRecord)
{
    // In one dimension the image matches all of other, so composing with it gives other back.
    const QEL_Curve1dPoint self(0.5, -1.5, 0.75, 2.0, -3.0);
    const QEL_Curve1dPoint other = expOfSquare(0.6);
    const QEL_Curve1dPoint phi = self.getImage(other);
    EXPECT_EQ(phi.getDerivativeDepth(), 4);
    EXPECT_EQ(phi.Position(), 0.0);
    expectDerivativesNear(self.getCurvePoint(phi), other, 1e-12);

    const QEL_Curve1dPoint two(0.0, 2.0);
    // The slope of the image is the quotient of the two slopes, 6 / 2 = 3. A target of depth 0
    // leaves depth 0, and a record without a first derivative has nothing to divide by.
    EXPECT_EQ(two.getImage(QEL_Curve1dPoint(0.0, 6.0)).Derivative(1), 3.0);
    EXPECT_EQ(two.getImage(QEL_Curve1dPoint(0.0)).getDerivativeDepth(), 0);
    EXPECT_EQ(QEL_Curve1dPoint(1.0).getImage(3.0), QEL_UNSET);

    // Composition with an empty change leaves only the value.
    const QEL_Curve1dPoint valueOnly = self.getCurvePoint(QEL_Curve1dPoint());
    EXPECT_EQ(valueOnly.getDerivativeDepth(), 0);
    EXPECT_EQ(valueOnly.Position(), 0.5);
    // The second-order chain rule is f' phi'' + f'' phi'^2. A change of depth 1 has phi'' = 0, so
    // the linear part vanishes, and a slope of 3 leaves 9 * 0.75 for the other part.
    EXPECT_EQ(self.getLinearPart(2, QEL_Curve1dPoint(0.0, 1.0)), 0.0);
    EXPECT_EQ(self.getNonLinearPart(2, QEL_Curve1dPoint(0.0, 3.0)), 9.0 * 0.75);
}

TEST(Curve1dPoint, ImageAtSingularPoints)
{
    struct Case {
        double d2, d3, d4;
        QEL_LimitSide side;
        double v, expected;
    };
    // x = 2 v d2 / d2^2 -> sqrt; 6 v d3 / d3^2 -> cube root; 24 v d4 / d4^2 -> fourth root.
    const Case cases[] = {
        {2, 0, 0, QEL_LIMIT_FROM_ABOVE, 1.0, 1.0},  {2, 0, 0, QEL_LIMIT_FROM_BELOW, 1.0, -1.0},
        {2, 0, 0, QEL_LIMIT_FROM_ABOVE, -1.0, 0.0}, {6, 0, 0, QEL_LIMIT_FROM_ABOVE, 27.0, 3.0},
        {0, 6, 0, QEL_LIMIT_FROM_BELOW, -1.0, -1.0}, {0, 6, 0, QEL_LIMIT_FROM_ABOVE, 8.0, 2.0},
        {0, 0, 24, QEL_LIMIT_FROM_ABOVE, 16.0, 2.0}, {0, 0, 24, QEL_LIMIT_FROM_BELOW, 1.0, -1.0},
        {0, 0, 0, QEL_LIMIT_FROM_ABOVE, 1.0, 0.0},
    };
    // With d2 = 6 and v = 27, x = 2 * 27 * 6 / 36 = 9 and the result is 3. Even roots take their
    // sign from the side and give 0 for a negative x; the cube root keeps the sign of x. With all
    // derivatives zero the image is 0.
    for (const Case& c : cases) {
        const double data[] = {0.0, 0.0, c.d2, c.d3, c.d4};
        const QEL_Curve1dPoint r(4, data, c.side);
        EXPECT_NEAR(r.getImage(c.v), c.expected, 1e-15) << c.d2 << " " << c.d3 << " " << c.d4 << " v " << c.v;
    }
}

TEST(Curve1dPoint, NormalizeAndAverage)
{
    QEL_Curve1dPoint r(3.0, -2.0, 4.0);
    // Even a slope of -2 becomes +1: in one dimension the normal form uses the value itself as
    // parameter, up to a shift, so the orders above one vanish.
    r.normalize();
    EXPECT_EQ(r.getDerivativeDepth(), 2);
    EXPECT_EQ(r.Position(), 3.0);
    EXPECT_NEAR(r.Derivative(1), 1.0, 1e-15);
    EXPECT_NEAR(r.Derivative(2), 0.0, 1e-15);

    QEL_Curve1dPoint full = expOfSquare(0.8);
    full.normalize();
    EXPECT_NEAR(full.Derivative(1), 1.0, 1e-14);
    for (size_t k = 2; k <= 4; ++k)
        EXPECT_NEAR(full.Derivative(k), 0.0, 1e-12) << k;

    QEL_Curve1dPoint flat(0.0, 0.0, 1.0);
    flat.normalize();
    EXPECT_EQ(flat.Derivative(1), 0.0) << "not regular: unchanged";

    const QEL_Curve1dPoint a(1.0, 2.0, 1.0, 0.5);
    const QEL_Curve1dPoint b(3.0, -4.0, 3.0, 0.0, 7.0);
    // The depth is the smaller of 3 and 4, and the position is 1 + 0.25 * (3 - 1) = 1.5. Mode 0
    // works on normal forms, whose derivatives are 1, 0, 0 for both records, so the opposite
    // slopes 2 and -4 do not cancel.
    const QEL_Curve1dPoint mean = getAverageCurvePoint(a, b, 0.25, 0);
    EXPECT_EQ(mean.getDerivativeDepth(), 3);
    EXPECT_EQ(mean.Position(), 1.5);
    EXPECT_NEAR(mean.Derivative(1), 1.0, 1e-15);
    EXPECT_NEAR(mean.Derivative(2), 0.0, 1e-15);
    EXPECT_NEAR(mean.Derivative(3), 0.0, 1e-14);

    // Mode 1 takes a's parameter, mode 2 b's: in one dimension that is the other's derivatives.
    expectDerivativesNear(getAverageCurvePoint(a, b, 0.25, 1), a, 1e-14);
    const QEL_Curve1dPoint inB = getAverageCurvePoint(a, b, 0.25, 2);
    EXPECT_EQ(inB.getDerivativeDepth(), 3);
    for (size_t k = 1; k <= 3; ++k)
        EXPECT_NEAR(inB.Derivative(k), b.Derivative(k), 1e-13) << k;

    EXPECT_EQ(getAverageCurvePoint(a, QEL_Curve1dPoint(), 0.5, 0).getDerivativeDepth(), -1);
    const QEL_Curve1dPoint singular(5.0, 0.0, 1.0);
    // The second record has no slope to normalize by, so only the position is averaged: 1 + 0.5 *
    // (5 - 1) = 3.
    const QEL_Curve1dPoint positionOnly = getAverageCurvePoint(a, singular, 0.5, 0);
    EXPECT_EQ(positionOnly.getDerivativeDepth(), 0);
    EXPECT_EQ(positionOnly.Position(), 3.0);
}
