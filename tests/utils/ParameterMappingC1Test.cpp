/*
 * Checks the construction of one-dimensional mappings through given points (x, y), in the plain
 * form and in the form with a level per point that can break the mapping into pieces. The tests
 * build a mapping, look at its degree, knots or control values through nurbsOf, and pass it to two
 * shared checks: one for interpolation and C1 joints, one for strict growth. Two flags recur: the
 * first asks for equal end slopes, the second for a cubic instead of a quadratic. The refusal
 * tests also fix what happens to the output pointer on failure.
 */
#include "qel/utils/ConstructionUtils.h"

#include "qel/geometry/Curve1d.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsCurve1d.h"

#include "support/PointLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using qel_test::doubles;
using qel_test::listOf;

QEL_ListOfSizeType levelList(std::vector<size_t> const& v)
{
    return listOf<QEL_ListOfSizeType>(v);
}

// Returns the one-sided derivative, since at a break the two sides differ. A failed evaluation is
// reported as a test failure, and the caller goes on with whatever d then holds.
double slope(QEL_Curve1d_ptr const& m, double t, QEL_LimitSide side)
{
    double v = 0, d = 0;
    EXPECT_TRUE(m->evalDeriv1At(t, v, d, side));
    return d;
}

// The mapping passes through every point, is C1 at every inner point except the breaks, and
// keeps to its domain.
void expectInterpolatingC1(QEL_Curve1d_ptr const& m, QEL_ListOfDouble const& x, QEL_ListOfDouble const& y,
                           std::vector<size_t> const& breaks = {})
{
    // A fatal assertion leaves just this helper, not the test that called it. Here it keeps the
    // lines below from using an empty pointer.
    ASSERT_TRUE(m.IsValid());
    ASSERT_TRUE(m->isValid());
    const size_t n = x.size();
    EXPECT_EQ(m->getDomain(), QEL_Interval(x[0], x[n - 1]));
    // The tolerance grows with the range of y, and the added 1 keeps it above zero when the end
    // values are equal.
    const double scale = std::fabs(y[n - 1] - y[0]) + 1.0;
    for (size_t i = 0; i < n; ++i)
        EXPECT_NEAR(m->getPointAt(x[i]), y[i], 1e-12 * scale) << "point " << i;
    // The end points are left out because the mapping exists on one side of them only. Entries of
    // breaks are point indices, not parameters; their values were checked above, but their slopes
    // may jump.
    for (size_t i = 1; i + 1 < n; ++i) {
        bool isBreak = false;
        for (size_t b : breaks)
            isBreak = isBreak || b == i;
        if (isBreak)
            continue;
        const double below = slope(m, x[i], QEL_LIMIT_FROM_BELOW);
        const double above = slope(m, x[i], QEL_LIMIT_FROM_ABOVE);
        // The bound is relative for steep slopes and absolute for slopes near zero.
        EXPECT_NEAR(below, above, 1e-9 * (std::fabs(below) + 1.0)) << "point " << i;
    }
}

// Strictly increasing at `samples` points across the domain.
void expectIncreasing(QEL_Curve1d_ptr const& m, size_t samples)
{
    const QEL_Interval d = m->getDomain();
    double previous = m->getPointAt(d[0]);
    for (size_t i = 1; i <= samples; ++i) {
        // Equal steps in the barycentric coordinate cover the domain from just after its start to
        // its end. A flat stretch between two samples fails as well as a falling one, because the
        // comparison is strict.
        const double value = m->getPointAt(d.getValueAtBarycentricCoordinate(double(i) / double(samples)));
        EXPECT_GT(value, previous) << "sample " << i;
        previous = value;
    }
}

QEL_NurbsCurve1d_ptr nurbsOf(QEL_Curve1d_ptr const& m)
{
    return QEL_NurbsCurve1d_ptr(m);
}

} // namespace

TEST(C1ParameterMapping, TwoPointsGiveTheLinearMapping)
{
    QEL_Curve1d_ptr m;
    ASSERT_TRUE(QEL_ConstructionUtils::constructC1ParameterMapping(doubles({0, 1}), doubles({0, 5}), false, false, m));
    QEL_ListOfDouble c;
    ASSERT_TRUE(nurbsOf(m)->getControlPoints(c));
    // Two points leave no inner point to smooth, so the result is a line whose control values are
    // exactly the two y values.
    EXPECT_EQ(nurbsOf(m)->getDegree(), 1u);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0], 0.0);
    EXPECT_EQ(c[1], 5.0);
}

TEST(C1ParameterMapping, EvenlyRisingPointsGiveTheQuadraticIdentity)
{
    QEL_Curve1d_ptr m;
    ASSERT_TRUE(QEL_ConstructionUtils::constructC1ParameterMapping(doubles({0, 1, 2}), doubles({0, 1, 2}), false, false, m));
    QEL_NurbsCurve1d_ptr nurbs = nurbsOf(m);
    EXPECT_EQ(nurbs->getDegree(), 2u);
    QEL_ListOfDouble c;
    ASSERT_TRUE(nurbs->getControlPoints(c));
    ASSERT_EQ(c.size(), 4u);
    // With a simple knot at 1, the quadratic there takes the mean of its two middle control
    // values: (0.5 + 1.5) / 2 = 1. Three points therefore need four control values.
    const double expected[] = {0, 0.5, 1.5, 2};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(c[i], expected[i], 1e-15);
    // The step 0.125 is exact in binary, so the loop reaches t = 2 and also meets the inner knot
    // at t = 1.
    for (double t = 0; t <= 2; t += 0.125)
        EXPECT_NEAR(m->getPointAt(t), t, 1e-15);
}

// The quadratic control values 0, 0.5, -0.48, 0.52, 3 are not monotone: the cubic is taken.
TEST(C1ParameterMapping, NonMonotoneQuadraticFallsBackToTheMonotoneCubic)
{
    const QEL_ListOfDouble x = doubles({0, 1, 2, 3}), y = doubles({0, 0.01, 0.02, 3});
    QEL_Curve1d_ptr m;
    ASSERT_TRUE(QEL_ConstructionUtils::constructC1ParameterMapping(x, y, false, false, m));
    QEL_NurbsCurve1d_ptr nurbs = nurbsOf(m);
    EXPECT_EQ(nurbs->getDegree(), 3u);
    // A C1 cubic with double inner knots has two control values per point, hence 8 for 4 points.
    EXPECT_EQ(nurbs->getControlPointCount(), 8u);
    expectInterpolatingC1(m, x, y);
    // The first two rises are 0.01 and the third is 2.98; a smooth curve through such a jump
    // easily dips before it, which the dense sampling would show.
    expectIncreasing(m, 1000);
    // No bending at the ends.
    double v = 0, d1 = 0, d2 = 0;
    ASSERT_TRUE(m->evalDeriv2At(0.0, v, d1, d2, QEL_LIMIT_FROM_ABOVE));
    EXPECT_NEAR(d2, 0.0, 1e-12);
    ASSERT_TRUE(m->evalDeriv2At(3.0, v, d1, d2, QEL_LIMIT_FROM_BELOW));
    EXPECT_NEAR(d2, 0.0, 1e-12);
}

TEST(C1ParameterMapping, CubicOnlyHasDoubleInnerKnots)
{
    QEL_Curve1d_ptr m;
    const QEL_ListOfDouble x = doubles({0, 1, 2}), y = doubles({0, 1, 2});
    ASSERT_TRUE(QEL_ConstructionUtils::constructC1ParameterMapping(x, y, false, true, m));
    QEL_NurbsCurve1d_ptr nurbs = nurbsOf(m);
    EXPECT_EQ(nurbs->getDegree(), 3u);
    EXPECT_EQ(nurbs->getControlPointCount(), 6u);
    QEL_ListOfDouble k;
    ASSERT_TRUE(nurbs->getKnotValues(k));
    // The end knots are stored three times, as often as the degree, and the inner knot twice: 6
    // control values + 3 - 1 = 8 knots.
    const double stored[] = {0, 0, 0, 1, 1, 2, 2, 2};
    ASSERT_EQ(k.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(k[i], stored[i]);
    expectInterpolatingC1(m, x, y);
}

// Random increasing data of several sizes and spreads, both builders, with and without
// periodic ends: interpolating, C1 and increasing.
TEST(C1ParameterMapping, IncreasingDataGiveIncreasingC1Mappings)
{
    // The fixed seed makes a failing case repeatable with the same standard library.
    std::mt19937 rng(7);
    // Both lower bounds are above zero, so x and y rise strictly, as the mapping and the growth
    // check need.
    std::uniform_real_distribution<double> step(0.01, 1.0), rise(1e-4, 2.0);
    for (size_t n : {3u, 4u, 5u, 8u, 13u}) {
        for (int trial = 0; trial < 6; ++trial) {
            std::vector<double> xs(1, 0.0), ys(1, -1.0);
            for (size_t i = 1; i < n; ++i) {
                xs.push_back(xs.back() + step(rng));
                // Even trials cube the rise, which spreads the steps from about 1e-12 up to 8 and
                // puts almost flat spans next to steep ones.
                ys.push_back(ys.back() + (trial % 2 ? rise(rng) : std::pow(rise(rng), 3)));
            }
            const QEL_ListOfDouble x = doubles(xs), y = doubles(ys);
            // Bit 0 is the periodic flag and bit 1 the cubic flag, so the four values cover their
            // combinations.
            for (int flags = 0; flags < 4; ++flags) {
                QEL_Curve1d_ptr m;
                ASSERT_TRUE(QEL_ConstructionUtils::constructC1ParameterMapping(x, y, flags & 1, flags & 2, m));
                SCOPED_TRACE(testing::Message() << "n " << n << " trial " << trial << " flags " << flags);
                expectInterpolatingC1(m, x, y);
                expectIncreasing(m, 200);
                if (flags & 1) {
                    EXPECT_NEAR(slope(m, x[0], QEL_LIMIT_FROM_ABOVE), slope(m, x[n - 1], QEL_LIMIT_FROM_BELOW),
                                1e-9 * (1 + slope(m, x[0], QEL_LIMIT_FROM_ABOVE)));
                }
            }
        }
    }
}

TEST(C1ParameterMapping, PeriodicQuadraticsHaveEqualEndSlopes)
{
    // Even count: the cyclic system; odd count with a clear alternating slope sum: a midpoint
    // is inserted first, which adds a knot.
    struct Case {
        std::vector<double> x, y;
        size_t controlValues;
    };
    // On a C1 quadratic the slopes at the ends of a span add up to twice its chord slope. For
    // chords 1.2, 0.8 and 1 the cycle closes with end slopes 1.2 - 0.8 + 1 = 1.4 and inner slopes
    // 1 and 0.6. An odd point count gives an even number of spans, where closing needs an
    // alternating chord sum of zero; chords 1 and 2 give -1. The inserted midpoint then raises 4
    // control values to 5, and 6 to 7.
    const std::vector<Case> cases = {{{0, 1, 2, 3}, {0, 1, 2, 3}, 5}, {{0, 1, 2, 4}, {0, 1.2, 2, 4}, 5},
                                     {{0, 1, 2}, {0, 1, 3}, 5}, {{0, 1, 3, 4, 5}, {0, 0.8, 3, 4.1, 5}, 7}};
    for (Case const& c : cases) {
        const QEL_ListOfDouble x = doubles(c.x), y = doubles(c.y);
        QEL_Curve1d_ptr m;
        ASSERT_TRUE(QEL_ConstructionUtils::constructC1ParameterMapping(x, y, true, false, m));
        QEL_NurbsCurve1d_ptr nurbs = nurbsOf(m);
        EXPECT_EQ(nurbs->getDegree(), 2u);
        EXPECT_EQ(nurbs->getControlPointCount(), c.controlValues);
        expectInterpolatingC1(m, x, y);
        EXPECT_NEAR(slope(m, c.x.front(), QEL_LIMIT_FROM_ABOVE), slope(m, c.x.back(), QEL_LIMIT_FROM_BELOW), 1e-12);
    }
}

// Parameters that do not increase would divide by zero: refused, the mapping untouched.
TEST(C1ParameterMapping, RefusesBadPointLists)
{
    struct Case {
        std::vector<double> x, y;
    };
    // In order: a single point, lists of different length, equal parameters at the ends and
    // inside, a decreasing parameter, a NaN in x, a NaN in y and an infinite y.
    const std::vector<Case> cases = {{{0}, {0}},           {{0, 1}, {0}},          {{1, 1}, {0, 1}},
                                     {{0, 1, 1, 2}, {0, 1, 2, 3}}, {{0, 2, 1, 3}, {0, 1, 2, 3}}, {{0, NAN, 1}, {0, 1, 2}},
                                     {{0, 1, 2}, {0, NAN, 2}}, {{0, 1, 2}, {0, INFINITY, 2}}};
    for (Case const& c : cases) {
        QEL_Curve1d_ptr m;
        // The output starts with a mapping in it, so that the pointer comparison below can tell an
        // untouched output from one that was cleared or replaced.
        m.Create(new QEL_NurbsCurve1d(0.0, 1.0, QEL_Interval(0, 1)));
        const QEL_Curve1d* before = m.DataPtr();
        for (int flags = 0; flags < 4; ++flags) {
            EXPECT_FALSE(QEL_ConstructionUtils::constructC1ParameterMapping(doubles(c.x), doubles(c.y), flags & 1,
                                                                            flags & 2, m));
            // Levels of 0 under a threshold of 1 mark no breaks, so the refusal must come from the
            // points themselves.
            QEL_ListOfSizeType levels(c.x.size(), 0);
            EXPECT_FALSE(QEL_ConstructionUtils::constructC1ParameterMapping(doubles(c.x), levels, 1, doubles(c.y),
                                                                            flags & 1, flags & 2, m));
        }
        EXPECT_EQ(m.DataPtr(), before);
    }
    QEL_Curve1d_ptr m;
    // The points are good here, but two levels for three points are refused.
    EXPECT_FALSE(QEL_ConstructionUtils::constructC1ParameterMapping(doubles({0, 1, 2}), levelList({0, 0}), 1,
                                                                    doubles({0, 1, 2}), false, false, m));
    EXPECT_TRUE(m.IsNull());
}

TEST(C1ParameterMappingWithBreaks, WithoutBreaksItIsTheSimpleForm)
{
    const QEL_ListOfDouble x = doubles({0, 1, 2, 3}), y = doubles({0, 0.01, 0.02, 3});
    QEL_Curve1d_ptr simple, broken;
    ASSERT_TRUE(QEL_ConstructionUtils::constructC1ParameterMapping(x, y, false, false, simple));
    // The inner levels of 1 lie below the threshold of 2 and make no break. The end levels of 5
    // have no effect, since there is nothing to separate at the ends.
    ASSERT_TRUE(QEL_ConstructionUtils::constructC1ParameterMapping(x, levelList({5, 1, 1, 5}), 2, y, false, false,
                                                                   broken));
    for (double t = 0; t <= 3; t += 0.1)
        EXPECT_EQ(simple->getPointAt(t), broken->getPointAt(t));
}

TEST(C1ParameterMappingWithBreaks, EveryPointABreakIsPiecewiseLinear)
{
    const QEL_ListOfDouble x = doubles({0, 1, 2, 4}), y = doubles({0, 3, 4, 8});
    QEL_Curve1d_ptr m;
    // A level equal to the threshold already breaks, as the 2 at the second point shows. Pieces of
    // two points are linear, so t = 3 lies halfway between (2, 4) and (4, 8) and gives 6.
    ASSERT_TRUE(QEL_ConstructionUtils::constructC1ParameterMapping(x, levelList({0, 2, 3, 0}), 2, y, false, false, m));
    EXPECT_EQ(nurbsOf(m)->getDegree(), 1u);
    EXPECT_DOUBLE_EQ(m->getPointAt(0.5), 1.5);
    EXPECT_DOUBLE_EQ(m->getPointAt(3.0), 6.0);
}

TEST(C1ParameterMappingWithBreaks, PiecesMeetWithC0AtTheBreaks)
{
    // The chord slope is 0.2 just before the break at x = 3 and 1.8 just after it, which makes a
    // visible corner there likely for both degrees.
    const QEL_ListOfDouble x = doubles({0, 1, 2, 3, 4, 5, 6}), y = doubles({0, 0.5, 2, 2.2, 4, 5.5, 6});
    const QEL_ListOfSizeType levels = levelList({0, 0, 0, 3, 0, 0, 0});
    for (bool cubic : {false, true}) {
        QEL_Curve1d_ptr m;
        ASSERT_TRUE(QEL_ConstructionUtils::constructC1ParameterMapping(x, levels, 3, y, false, cubic, m));
        expectInterpolatingC1(m, x, y, {3});
        expectIncreasing(m, 600);
        // A real corner: the slopes of the two pieces differ there.
        EXPECT_GT(std::fabs(slope(m, 3, QEL_LIMIT_FROM_BELOW) - slope(m, 3, QEL_LIMIT_FROM_ABOVE)), 0.1);
        EXPECT_EQ(m->getContinuityAt(3.0), 0);
    }
}

TEST(C1ParameterMappingWithBreaks, PeriodicMappingHasEqualEndSlopes)
{
    const QEL_ListOfDouble x = doubles({0, 1, 2, 3, 4, 5, 6}), y = doubles({0, 0.5, 2, 2.2, 4, 5.5, 6});
    // The break sets differ in how the ends are reached: one or two breaks in the middle, and a
    // break at point 1 that leaves the first piece with two points.
    for (auto const& breaks : {std::vector<size_t>{3}, std::vector<size_t>{2, 4}, std::vector<size_t>{1}}) {
        std::vector<size_t> lv(7, 0);
        for (size_t b : breaks)
            lv[b] = 4;
        for (bool cubic : {false, true}) {
            QEL_Curve1d_ptr m;
            ASSERT_TRUE(QEL_ConstructionUtils::constructC1ParameterMapping(x, levelList(lv), 2, y, true, cubic, m));
            SCOPED_TRACE(testing::Message() << "first break " << breaks[0] << " cubic " << cubic);
            expectInterpolatingC1(m, x, y, breaks);
            expectIncreasing(m, 600);
            // The two ends lie on different pieces, so equal slopes here require the first and
            // last piece to be matched across the breaks.
            EXPECT_NEAR(slope(m, 0, QEL_LIMIT_FROM_ABOVE), slope(m, 6, QEL_LIMIT_FROM_BELOW), 1e-9);
            for (size_t b : breaks)
                EXPECT_EQ(m->getContinuityAt(x[b]), 0);
        }
    }
}

// A constant piece cannot be joined (its ends meet within the join tolerance): the
// construction stops there and keeps the pieces joined before.
TEST(C1ParameterMappingWithBreaks, AFailingJoinKeepsTheEarlierPieces)
{
    const QEL_ListOfDouble x = doubles({0, 1, 2, 3, 4}), y = doubles({0, 1, 2, 2, 3});
    QEL_Curve1d_ptr m;
    // The breaks at points 2 and 3 give pieces over 0..2, 2..3 and 3..4, the middle one constant
    // at 2. The result is false, yet m holds the first piece, so a caller must go by the return
    // value and not by whether m is set.
    EXPECT_FALSE(QEL_ConstructionUtils::constructC1ParameterMapping(x, levelList({0, 0, 1, 1, 0}), 1, y, false,
                                                                    false, m));
    ASSERT_TRUE(m.IsValid());
    EXPECT_EQ(m->getDomain(), QEL_Interval(0, 2));
    EXPECT_NEAR(m->getPointAt(1.0), 1.0, 1e-15);
    // With periodic ends the mapping stays as it was.
    QEL_Curve1d_ptr untouched;
    EXPECT_FALSE(QEL_ConstructionUtils::constructC1ParameterMapping(x, levelList({0, 0, 1, 1, 0}), 1, y, true,
                                                                    false, untouched));
    EXPECT_TRUE(untouched.IsNull());
}
