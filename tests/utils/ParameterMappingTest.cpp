/*
 * Checks how QEL_ConstructionUtils builds curves that remap an interval's parameters: piecewise
 * linear through pairs of values, or rational from one or two inner values or from a pair of
 * numbers that fixes the end slopes. The linear mapping is also applied directly to numbers, lists
 * and uv points. Accepted input is judged by evaluating the curve where the result can be worked
 * out by hand. Refused input must return false and leave the caller's output alone, so those tests
 * fill the output first and compare it afterwards. The last tests cover the snapping of parameters
 * to nearby knots.
 */
#include "qel/utils/ConstructionUtils.h"

#include "qel/geometry/Curve1d.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"

#include "support/PointLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using qel_test::doubles;

// The default tolerance of 0 demands equal numbers, so callers pass one only where rounding is
// expected. A wrong size ends this helper before an entry is indexed, but the calling test runs
// on.
void expectList(QEL_ListOfDouble const& actual, std::vector<double> const& expected, double tol = 0.0)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tol) << "entry " << i;
}

// A placeholder mapping, to see that refusals leave the caller's pointer alone.
QEL_Curve1d_ptr placeholder()
{
    QEL_Curve1d_ptr p;
    p.Create(new QEL_NurbsCurve1d(0.0, 1.0, QEL_Interval(0, 1)));
    return p;
}

// A fatal assertion may only stand in a function returning void, hence EXPECT here. The side stays
// "from above" even at the end of the domain, where callers still expect the slope of the curve.
double slopeAt(QEL_Curve1d_ptr const& m, double t)
{
    double v = 0, d = 0;
    EXPECT_TRUE(m->evalDeriv1At(t, v, d, QEL_LIMIT_FROM_ABOVE));
    return d;
}

} // namespace

TEST(C0ParameterMapping, IsTheLinearInterpolantOverTheParameters)
{
    const QEL_ListOfDouble x = doubles({0, 1, 3, 4}), y = doubles({2, 3, 7, 7.5});
    QEL_Curve1d_ptr m;
    ASSERT_TRUE(QEL_ConstructionUtils::constructC0ParameterMapping(x, y, m));
    // The mapping is handed out as a general curve. Its validity after this conversion is asserted
    // first because the next lines dereference it.
    QEL_NurbsCurve1d_ptr nurbs(m);
    ASSERT_TRUE(nurbs.IsValid());
    EXPECT_EQ(nurbs->getDegree(), 1u);
    EXPECT_FALSE(nurbs->isRational());
    EXPECT_EQ(m->getDomain(), QEL_Interval(0, 4));
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_DOUBLE_EQ(m->getPointAt(x[i]), y[i]);
    // Halfway between (1, 3) and (3, 7) gives 3 + 0.5 * 4 = 5, and halfway between (3, 7) and (4,
    // 7.5) gives 7.25.
    EXPECT_DOUBLE_EQ(m->getPointAt(2.0), 5.0);
    EXPECT_DOUBLE_EQ(m->getPointAt(3.5), 7.25);
}

TEST(C0ParameterMapping, RefusesTooFewPointsDifferentSizesAndCollapsedRanges)
{
    struct Case {
        std::vector<double> x, y;
    };
    // In order: a single point, lists of different length, a range of length zero, a reversed
    // range and a NaN start. Ordered comparisons with NaN are false, so a check written as "first
    // >= last" would let the final case through.
    const std::vector<Case> cases = {{{0}, {0}}, {{0, 1}, {0}}, {{1, 1}, {0, 1}}, {{2, 1}, {0, 1}}, {{NAN, 1}, {0, 1}}};
    for (Case const& c : cases) {
        QEL_Curve1d_ptr m = placeholder();
        // Comparing addresses reveals a replaced curve even if the new one had the same values.
        const QEL_Curve1d* before = m.DataPtr();
        EXPECT_FALSE(QEL_ConstructionUtils::constructC0ParameterMapping(doubles(c.x), doubles(c.y), m));
        EXPECT_EQ(m.DataPtr(), before);
    }
}

TEST(C0ParameterMapping, AppliedToListsHitsTheEndsExactly)
{
    QEL_ListOfDouble out;
    // 0.25 lies a quarter of the way from 10 to 20, hence 12.5. No tolerance is given below, so
    // the ends must come out as exactly 10 and 20.
    ASSERT_TRUE(QEL_ConstructionUtils::applyC0ParameterMapping(doubles({0, 1}), doubles({10, 20}), doubles({0, .25, 1}), out));
    expectList(out, {10, 12.5, 20});
    // Unsorted input is still mapped correctly, through evaluation.
    ASSERT_TRUE(QEL_ConstructionUtils::applyC0ParameterMapping(doubles({0, 1, 2}), doubles({0, 10, 11}),
                                                               doubles({2, 0.5, 1, 1.5, 0}), out));
    expectList(out, {11, 5, 10, 10.5, 0}, 1e-14);
    // Input and output the same list.
    QEL_ListOfDouble inPlace = doubles({0, 0.5, 1});
    // Writing a result must not destroy input that is still to be read. Here 0.5 becomes 1 + 0.5 *
    // 2 = 2.
    ASSERT_TRUE(QEL_ConstructionUtils::applyC0ParameterMapping(doubles({0, 1}), doubles({1, 3}), inPlace, inPlace));
    expectList(inPlace, {1, 2, 3});
}

TEST(C0ParameterMapping, IdentityAndEmptyInputNeedNoMapping)
{
    // Equal lists copy the input, also values outside the parameters.
    QEL_ListOfDouble out = doubles({9});
    ASSERT_TRUE(QEL_ConstructionUtils::applyC0ParameterMapping(doubles({0, 1, 2}), doubles({0, 1, 2}), doubles({-3, 0.5, 7}), out));
    expectList(out, {-3, 0.5, 7});
    out = doubles({9});
    // Nothing to map counts as success, and the output keeps its 9 instead of being emptied.
    ASSERT_TRUE(QEL_ConstructionUtils::applyC0ParameterMapping(doubles({0, 1}), doubles({5, 6}), QEL_ListOfDouble(), out));
    expectList(out, {9});
    double value = 4;
    ASSERT_TRUE(QEL_ConstructionUtils::applyC0ParameterMapping(doubles({0, 1}), doubles({0, 1}), 0.25, value));
    EXPECT_EQ(value, 0.25);
    // Unlike the equal lists above, this call has to interpolate: 0.5 is a quarter of [0, 2] and
    // lands on a quarter of [0, 1].
    ASSERT_TRUE(QEL_ConstructionUtils::applyC0ParameterMapping(doubles({0, 2}), doubles({0, 1}), 0.5, value));
    EXPECT_DOUBLE_EQ(value, 0.25);
}

// A mapping over parameters that do not increase cannot be evaluated: every form refuses it
// and leaves its output as it was.
TEST(C0ParameterMapping, ApplyingAnInvalidMappingFailsAndChangesNothing)
{
    // The first and last parameters are in order, so only the inner step from 2 back to 1 makes x
    // invalid. A check of the ends alone would accept it.
    const QEL_ListOfDouble x = doubles({0, 2, 1, 3}), y = doubles({0, 1, 2, 3});
    QEL_ListOfDouble out = doubles({7, 8});
    EXPECT_FALSE(QEL_ConstructionUtils::applyC0ParameterMapping(x, y, doubles({0.5, 1.5}), out));
    expectList(out, {7, 8});
    EXPECT_FALSE(QEL_ConstructionUtils::applyC0ParameterMapping(doubles({0, 1}), doubles({0}), doubles({0.5}), out));
    expectList(out, {7, 8});
    double value = 7;
    EXPECT_FALSE(QEL_ConstructionUtils::applyC0ParameterMapping(x, y, 0.5, value));
    EXPECT_FALSE(QEL_ConstructionUtils::applyC0ParameterMapping(doubles({1}), doubles({2}), 0.5, value));
    // Neither scalar call may write, be it for the decreasing parameters or for the single pair,
    // so one comparison covers both.
    EXPECT_EQ(value, 7);

    // The lists for u are valid, only those for v are not. Input and output are the same list, so
    // a u coordinate written before v is refused would show as a changed 7.
    const QEL_ListOfDouble params[2] = {doubles({0, 1}), x};
    const QEL_ListOfDouble values[2] = {doubles({0, 2}), y};
    ListOfQEL_2dPoint points;
    points.Append(QEL_2dPoint(7, 8));
    EXPECT_FALSE(QEL_ConstructionUtils::applyC0ParameterMapping(params, values, points, points));
    EXPECT_EQ(points[0], QEL_2dPoint(7, 8));
    EXPECT_FALSE(QEL_ConstructionUtils::applyC0ParameterMapping(nullptr, values, points, points));
}

TEST(C0ParameterMapping, UvPointsMapEachCoordinateByItsOwnLists)
{
    const QEL_ListOfDouble params[2] = {doubles({0, 1}), doubles({0, 1})};
    // The first coordinate is doubled, while the second has equal lists and passes through. That
    // is why 0.3 and 0.9 are compared exactly below.
    const QEL_ListOfDouble values[2] = {doubles({0, 2}), doubles({0, 1})};
    ListOfQEL_2dPoint in, out;
    in.Append(QEL_2dPoint(0.25, 0.3));
    in.Append(QEL_2dPoint(1, 0.9));
    ASSERT_TRUE(QEL_ConstructionUtils::applyC0ParameterMapping(params, values, in, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_DOUBLE_EQ(out[0][0], 0.5);
    EXPECT_EQ(out[0][1], 0.3);
    EXPECT_DOUBLE_EQ(out[1][0], 2.0);
    EXPECT_EQ(out[1][1], 0.9);
}

TEST(RationalParameterMapping, OneValueSendsTheMidpointThere)
{
    QEL_Curve1d_ptr m;
    // For example, t / (3 - 2t) keeps 0 and 1 and sends 0.5 to 0.5 / 2 = 0.25. It is the rational
    // curve of degree 1 with weights 0.75 and 0.25.
    ASSERT_TRUE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(0, 1), 0.25, m));
    EXPECT_NEAR(m->getPointAt(0.5), 0.25, 1e-15);
    EXPECT_DOUBLE_EQ(m->getPointAt(0.0), 0.0);
    EXPECT_DOUBLE_EQ(m->getPointAt(1.0), 1.0);
    for (int i = 1; i <= 100; ++i)
        EXPECT_GT(m->getPointAt(i / 100.0), m->getPointAt((i - 1) / 100.0));
    // The midpoint itself gives the identity; a general interval keeps its ends.
    ASSERT_TRUE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(0, 1), 0.5, m));
    for (double t : {0.1, 0.37, 0.9})
        EXPECT_NEAR(m->getPointAt(t), t, 1e-15);
    // Any two equal weights would give the identity, so evaluation cannot tell their scale. This
    // pins both to exactly 0.5.
    QEL_ListOfDouble weights;
    QEL_NurbsCurve1d_ptr(m)->getControlWeights(weights);
    expectList(weights, {0.5, 0.5});
    // The value is given in the interval's own units, not as a fraction: the midpoint 4 of [2, 6]
    // goes to 5.
    ASSERT_TRUE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(2, 6), 5, m));
    EXPECT_NEAR(m->getPointAt(4), 5, 1e-14);
    EXPECT_NEAR(m->getPointAt(6), 6, 1e-14);
}

TEST(RationalParameterMapping, TwoValuesSendTheThirdsThere)
{
    QEL_Curve1d_ptr m;
    ASSERT_TRUE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(0, 1), 1.0 / 3, 2.0 / 3, m));
    for (double t : {0.0, 0.2, 0.5, 0.8, 1.0})
        EXPECT_NEAR(m->getPointAt(t), t, 1e-15);
    ASSERT_TRUE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(0, 1), 0.2, 0.5, m));
    EXPECT_NEAR(m->getPointAt(1.0 / 3), 0.2, 1e-14);
    EXPECT_NEAR(m->getPointAt(2.0 / 3), 0.5, 1e-14);
    EXPECT_DOUBLE_EQ(m->getPointAt(1.0), 1.0);
    // On a huge interval the same map, scaled (the squared length would overflow in the weights).
    ASSERT_TRUE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(0, 3e200), 0.6e200, 1.5e200, m));
    // An error of 1e186 near 1e200 is a relative error of 1e-14, as strict as on [0, 1]. The two
    // values are again 0.2 and 0.5 of the length.
    EXPECT_NEAR(m->getPointAt(1e200), 0.6e200, 1e186);
    EXPECT_NEAR(m->getPointAt(2e200), 1.5e200, 1e186);
    EXPECT_NEAR(m->getPointAt(3e200), 3e200, 1e186);
    // The thirds of [-3, 3] are -1 and 1, which shows that the start of the interval is taken into
    // account as well as its length.
    ASSERT_TRUE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(-3, 3), -1.5, 0.5, m));
    EXPECT_NEAR(m->getPointAt(-1), -1.5, 1e-14);
    EXPECT_NEAR(m->getPointAt(1), 0.5, 1e-14);
}

// 0.1 and 0.9 need a negative middle weight: refused rather than stored wrongly.
TEST(RationalParameterMapping, RefusesValuesThatNeedANonPositiveWeight)
{
    struct Case {
        QEL_Interval range;
        double t1, t2;
    };
    // After the negative weight come falling values, a value on the end of the range, a reversed
    // interval, a NaN and two equal values, which no strictly increasing map can reach from
    // different parameters.
    const std::vector<Case> cases = {{{0, 1}, 0.1, 0.9}, {{0, 1}, 0.5, 0.4}, {{0, 1}, 0.0, 0.5},
                                     {{1, 0}, 0.2, 0.5}, {{0, 1}, 0.5, NAN}, {{0, 1}, 0.3, 0.3}};
    for (Case const& c : cases) {
        QEL_Curve1d_ptr m = placeholder();
        const QEL_Curve1d* before = m.DataPtr();
        EXPECT_FALSE(QEL_ConstructionUtils::constructParameterMapping(c.range, c.t1, c.t2, m));
        EXPECT_EQ(m.DataPtr(), before);
    }
    QEL_Curve1d_ptr m = placeholder();
    const QEL_Curve1d* before = m.DataPtr();
    EXPECT_FALSE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(0, 1), 1.0, m));
    EXPECT_FALSE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(0, 1), NAN, m));
    EXPECT_FALSE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(), 0.5, m));
    // A weight of 1e-319 against 1: the map could not be evaluated at the end.
    EXPECT_FALSE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(0, 7.875), 1.9e-319, m));
    // One comparison serves the four refusals above, since none of them may have replaced the
    // pointer.
    EXPECT_EQ(m.DataPtr(), before);
}

TEST(RationalParameterMapping, SlopePairSetsTheEndSlopes)
{
    const double q[2] = {1, 4};
    QEL_Curve1d_ptr m;
    // The map 2t / (1 + t) has the end slopes expected here, 2 and 0.5, which are the square roots
    // of 4/1 and 1/4.
    ASSERT_TRUE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(0, 1), q, m));
    EXPECT_NEAR(slopeAt(m, 0.0), 2.0, 1e-14);
    EXPECT_NEAR(slopeAt(m, 1.0), 0.5, 1e-14);
    EXPECT_DOUBLE_EQ(m->getPointAt(1.0), 1.0);
    // The slopes do not depend on the interval.
    ASSERT_TRUE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(10, 30), q, m));
    // Parameter and value are both stretched by 20, so the factor cancels in the derivative.
    EXPECT_NEAR(slopeAt(m, 10.0), 2.0, 1e-13);
    EXPECT_NEAR(slopeAt(m, 30.0), 0.5, 1e-13);

    QEL_Curve1d_ptr kept = placeholder();
    const QEL_Curve1d* before = kept.DataPtr();
    const double bad[][2] = {{0, 1}, {1, -1}, {NAN, 1}};
    for (auto const& b : bad)
        EXPECT_FALSE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(0, 1), b, kept));
    EXPECT_FALSE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(0, 1), nullptr, kept));
    EXPECT_EQ(kept.DataPtr(), before);
}

TEST(CorrectParameters, EachKnotTakesOnlyTheFirstParameterNearIt)
{
    const QEL_KnotVector knots(1, doubles({0, 0.5, 1}));
    // Both middle entries are 1e-13 away from the knot 0.5. The one earlier in the list gets it
    // and the other keeps its value, so the two do not collapse into one parameter.
    QEL_ListOfDouble t = doubles({0, 0.5 + 1e-13, 0.5 - 1e-13, 1 - 1e-13});
    QEL_ConstructionUtils::correctParameters(knots, t);
    EXPECT_EQ(t[0], 0.0);
    EXPECT_EQ(t[1], 0.5);
    EXPECT_EQ(t[2], 0.5 - 1e-13);
    EXPECT_EQ(t[3], 1.0);
}

TEST(CorrectParameters, SnapsOnlyDomainKnotsAndOnlyCloseOnes)
{
    // Degree 2: the stored knots -1 and 3 lie outside the domain [0, 2].
    const QEL_KnotVector knots(2, doubles({-1, 0, 1, 1, 2, 3}));
    QEL_ListOfDouble t = doubles({-1 + 1e-13, 1e-13, 0.3, 1 - 1e-11, 1 + 1e-13, 2 - 5e-13, 3});
    QEL_ConstructionUtils::correctParameters(knots, t);
    // Compared exactly: 5e-13 from a knot is close enough to snap, 1e-11 is not. The entry 1 -
    // 1e-11 also does not use up the knot 1, which the next entry still takes.
    expectList(t, {-1 + 1e-13, 0, 0.3, 1 - 1e-11, 1, 2, 3});
    // A knot that is not a number is passed like any other.
    QEL_ListOfDouble v = doubles({0.5, 2 - 1e-13});
    // The search has to get past the NaN, which no ordered comparison can place, and still reach
    // the knot 2.
    QEL_ConstructionUtils::correctParameters(QEL_KnotVector(1, doubles({0, NAN, 2})), v);
    expectList(v, {0.5, 2});
    // An empty knot vector leaves everything alone.
    QEL_ListOfDouble u = doubles({1e-13});
    QEL_ConstructionUtils::correctParameters(QEL_KnotVector(), u);
    EXPECT_EQ(u[0], 1e-13);
}
