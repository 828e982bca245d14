/*
 * Checks the switch between polynomial and rational form, the removal of weights that have no
 * effect, and the setting of the two end weights. The tests keep a copy from before an edit and
 * compare it either by evaluation or through isEqual with tolerance 0 where nothing may have
 * changed. Setting end weights moves points along the parameter, so that test compares at mapped
 * parameters and does not use expectSameCurve.
 */
#include "NurbsCurveTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using curve_test::makeCurve;

namespace {

// Compares points and first derivatives at equal parameters, so a curve of the same shape but
// another parameterisation fails.
void expectSameCurve(QEL_NurbsCurveBase const& a, QEL_NurbsCurveBase const& b, double tol)
{
    const QEL_Interval domain = a.getDomain();
    const size_t d = a.getDimension();
    for (int i = 0; i <= 20; ++i) {
        const double t = domain.getValueAtBarycentricCoordinate(i / 20.0);
        std::vector<double> x(2 * d), y(2 * d);
        ASSERT_TRUE(a.evaluate(t, x.data(), 1, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(b.evaluate(t, y.data(), 1, QEL_LIMIT_FROM_BELOW));
        for (size_t k = 0; k < 2 * d; ++k)
            EXPECT_NEAR(x[k], y[k], tol) << t;
    }
}

} // namespace

TEST(NurbsCurveWeights, RationalRoundTripRestoresThePoints)
{
    QEL_NurbsCurveBase curve = makeCurve(3, 2, {0, 0, 0.5, 1, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const QEL_NurbsCurveBase original(curve);
    ASSERT_TRUE(curve.setRational(true));
    EXPECT_TRUE(curve.isRational());
    EXPECT_EQ(curve.getStride(), 4u);
    EXPECT_EQ(curve.getCP(3)[2], 12.0);
    EXPECT_EQ(curve.getCP(3)[3], 1.0);
    EXPECT_TRUE(curve.isValid());
    expectSameCurve(curve, original, 1e-14);
    // Asking for the form the curve already has succeeds. The weights are all 1, so going back
    // loses no digits and the comparison can use tolerance 0.
    ASSERT_TRUE(curve.setRational(true));
    ASSERT_TRUE(curve.setRational(false));
    EXPECT_TRUE(curve.isEqual(original, 0.0));

    QEL_NurbsCurveBase empty(2);
    EXPECT_TRUE(empty.setRational(true));
    EXPECT_TRUE(empty.isRational());
}

TEST(NurbsCurveWeights, ArtificialWeightsAreRemoved)
{
    struct Case {
        std::vector<double> weights;
        bool removed;
    };
    // A weight off by 1e-7 counts as equal to the others, and dropping it moves the curve by less
    // than the 1e-6 allowed below; a weight of 2 among ones shapes the curve.
    const Case cases[] = {
        {{2, 2, 2, 2}, true},
        {{1, 1.0000001, 1, 1}, true},
        {{1, 2, 1, 1}, false},
    };
    for (const Case& c : cases) {
        QEL_NurbsCurveBase curve = makeCurve(2, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 2, 3, 2, 4, 0}, c.weights);
        const QEL_NurbsCurveBase original(curve);
        // True is returned even when the weights stay, so isRational is what tells the cases
        // apart.
        ASSERT_TRUE(curve.removeArtificialWeights());
        EXPECT_EQ(curve.isRational(), !c.removed) << c.weights[1];
        expectSameCurve(curve, original, 1e-6);
    }
    QEL_NurbsCurveBase invalid(2);
    EXPECT_FALSE(invalid.removeArtificialWeights());
}

TEST(NurbsCurveWeights, LimitWeightsKeepTheShape)
{
    const double r = std::sqrt(0.5);
    QEL_NurbsCurveBase circle = makeCurve(2, 2, {0, 0, 1, 1}, {1, 0, 1, 1, 0, 1}, {1, r, 1});
    const QEL_NurbsCurveBase original(circle);
    double factor = 0;
    ASSERT_TRUE(circle.setLimitWeights(1, 1, &factor));
    EXPECT_EQ(factor, 1.0);
    EXPECT_TRUE(circle.isEqual(original, 0.0));

    // End weights 1 and 4, degree 2: c = (1/4)^(1/2).
    QEL_NurbsCurveBase curve =
        makeCurve(2, 2, {0, 0, 0.4, 1, 1}, {0, 0, 1, 2, 3, 2, 4, 0}, {1, 2, 3, 4});
    const QEL_NurbsCurveBase before(curve);
    ASSERT_TRUE(curve.setLimitWeights(1, 1, &factor));
    EXPECT_DOUBLE_EQ(factor, 0.5);
    EXPECT_DOUBLE_EQ(curve.getControlWeight(0), 1.0);
    EXPECT_EQ(curve.getControlWeight(3), 1.0);
    EXPECT_EQ(curve.getDomain(), before.getDomain());
    // The same points at parameters mapped by u -> u / (c (1 - u) + u) on [0, 1].
    const double c = factor;
    for (int i = 0; i <= 20; ++i) {
        const double u = i / 20.0;
        // This is the formula above with both parts divided by c. For c = 0.5, u = 0.5 it gives 1
        // / (1 + 0.5) = 2/3, while 0 and 1 map to themselves.
        const double mapped = (u / c) / (u / c + (1 - u));
        double x[2];
        double y[2];
        ASSERT_TRUE(before.evaluate(u, x, 0, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(curve.evaluate(mapped, y, 0, QEL_LIMIT_FROM_BELOW));
        EXPECT_NEAR(x[0], y[0], 1e-12) << u;
        EXPECT_NEAR(x[1], y[1], 1e-12) << u;
    }

    QEL_NurbsCurveBase polynomial = makeCurve(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 2, 0});
    factor = 0;
    // The factor is set to 0 beforehand to show that a refusal writes 1 to it.
    EXPECT_FALSE(polynomial.setLimitWeights(1, 2, &factor));
    EXPECT_EQ(factor, 1.0);
    for (double bad : {0.0, -1.0, std::nan("")}) {
        factor = 0;
        EXPECT_FALSE(curve.setLimitWeights(1, bad, &factor));
        EXPECT_EQ(factor, 1.0);
        EXPECT_FALSE(curve.setLimitWeights(bad, 1, nullptr));
    }
    // An unclamped curve is refused and left alone.
    QEL_NurbsCurveBase periodic = makeCurve(1, 2, {-1, 0, 1, 2, 3}, {0, 1, 2, 3}, {1, 2, 1, 3});
    const QEL_NurbsCurveBase kept(periodic);
    // The first two knots, -1 and 0, differ, so the curve does not start at its first control
    // point and has no end weight to set there.
    EXPECT_FALSE(periodic.setLimitWeights(1, 1, &factor));
    EXPECT_TRUE(periodic.isEqual(kept, 0.0));
}
