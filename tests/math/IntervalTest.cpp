/*
 * Checks the contract of an interval held as two ordered ends, whose order gives it a direction:
 * increasing, decreasing or collapsed. The tests share only constants and build their own
 * intervals, so they can run in any order. Containment, clamping and reduction by a period work
 * between the smaller and the larger end, while barycentric coordinates and the diagonal follow
 * the stored order. QEL_UNSET in either end makes the interval invalid, and the tests fix what
 * each query answers in that state. Many comparisons are exact, so a change that merely rounds
 * differently can fail them.
 */
#include "qel/math/Interval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Interval, DefaultIsUnset)
{
    const QEL_Interval i;
    EXPECT_FALSE(i.isValid());
    // An unset interval has no direction at all, so "not increasing and not collapsed" does not
    // imply decreasing.
    EXPECT_FALSE(i.isIncreasing() || i.isDecreasing() || i.isCollapsed());
    EXPECT_EQ(i.getLength(), QEL_UNSET);
    EXPECT_EQ(i.getMid(), QEL_UNSET);
    // The diagonal answers 0 here and not QEL_UNSET, the same as for a collapsed interval, so it
    // cannot be used to detect an unset one.
    EXPECT_EQ(i.getDiagonal(), 0);
    EXPECT_FALSE(i.contains(0.0, false));
    // The type of the second argument picks its meaning: a bool asks for open ends, a double is a
    // tolerance.
    EXPECT_FALSE(i.contains(QEL_UNSET, 1.0));
    EXPECT_EQ(i.getBarycentricCoordinateOf(0.5), QEL_UNSET);
    EXPECT_EQ(i.getValueAtBarycentricCoordinate(0.5), QEL_UNSET);
    // Half unset is not valid either.
    EXPECT_FALSE(QEL_Interval(0, QEL_UNSET).isValid());
    EXPECT_FALSE(QEL_Interval(QEL_UNSET, 0).contains(0.0, false));
    QEL_Interval j(1, 2);
    j.reset();
    EXPECT_EQ(j, QEL_Interval());
}

TEST(Interval, UnitConstant)
{
    EXPECT_EQ(QEL_Interval::Unit[0], 0);
    EXPECT_EQ(QEL_Interval::Unit[1], 1);
    EXPECT_TRUE(QEL_Interval::Unit.isIncreasing());
}

TEST(Interval, OrientationRules)
{
    struct Case {
        double a, b;
        bool increasing, decreasing, collapsed;
        double min, max, length, mid, diagonal;
    };
    // In the row {3, 1}, min, max, length and mid ignore the direction, while the diagonal is
    // second minus first: 1 - 3 = -2.
    const Case cases[] = {
        {1, 3, true, false, false, 1, 3, 2, 2, 2},
        {3, 1, false, true, false, 1, 3, 2, 2, -2},
        {2, 2, false, false, true, 2, 2, 0, 2, 0},
        {-1, 0.5, true, false, false, -1, 0.5, 1.5, -0.25, 1.5},
    };
    for (const Case& c : cases) {
        const QEL_Interval i(c.a, c.b);
        EXPECT_EQ(i.isIncreasing(), c.increasing) << c.a << " " << c.b;
        EXPECT_EQ(i.isDecreasing(), c.decreasing) << c.a << " " << c.b;
        EXPECT_EQ(i.isCollapsed(), c.collapsed) << c.a << " " << c.b;
        EXPECT_EQ(i.getMin(), c.min);
        EXPECT_EQ(i.getMax(), c.max);
        EXPECT_EQ(i.getLength(), c.length);
        EXPECT_EQ(i.getMid(), c.mid);
        EXPECT_EQ(i.getDiagonal(), c.diagonal);
    }
    EXPECT_NE(QEL_Interval(1, 3), QEL_Interval(3, 1)) << "a reversed copy is not equal";
    // The tolerance applies end by end: 1 and 1.05 differ by 0.05, as do 3 and 2.95. The reversed
    // interval below differs by 2 at both ends.
    EXPECT_TRUE(QEL_Interval(1, 3).isEqual(QEL_Interval(1.05, 2.95), 0.1));
    EXPECT_FALSE(QEL_Interval(1, 3).isEqual(QEL_Interval(3, 1), 0.1));
}

TEST(Interval, AccessSwapRevert)
{
    QEL_Interval i(1, 3);
    EXPECT_EQ(i[2], 3) << "non-const: every index above 0 is the second end";
    i[5] = 4;
    EXPECT_EQ(i, QEL_Interval(1, 4));
    // Reading through a const reference selects the const operator, since i itself is not const.
    const QEL_Interval& c = i;
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[1], 4);
    // The const operator answers QEL_UNSET where the non-const one above hands out the second end
    // for the same index.
    EXPECT_EQ(c[2], QEL_UNSET);
    i.swapLimits();
    EXPECT_EQ(i, QEL_Interval(4, 1));
    QEL_Interval r(1, 3);
    // Reverting negates both ends and swaps them, which keeps the direction: (1, 3) becomes (-3,
    // -1).
    r.revert();
    EXPECT_EQ(r, QEL_Interval(-3, -1));
    // Symmetric limits are a fixed point: (5, -5) negates to (-5, 5) and swaps back to (5, -5).
    r.setLimits(5, -5);
    r.revert();
    EXPECT_EQ(r, QEL_Interval(5, -5));
    EXPECT_TRUE(r.isDecreasing());
}

TEST(Interval, Contains)
{
    const QEL_Interval dec(3, 1);
    EXPECT_TRUE(dec.contains(2.0, false));
    EXPECT_TRUE(dec.contains(1.0, false));
    EXPECT_FALSE(dec.contains(1.0, true));
    // The tolerance widens the range to [0.9, 3.1], which takes in 0.95.
    EXPECT_TRUE(dec.contains(0.95, 0.1));
    // With -0.6 the range [1, 3] shrinks to [1.6, 2.4], so 1.5 falls out; with -0.5 below it is
    // [1.5, 2.5] and 2.0 stays in.
    EXPECT_FALSE(dec.contains(1.5, -0.6)) << "a negative tolerance narrows";
    EXPECT_TRUE(dec.contains(2.0, -0.5));
    EXPECT_FALSE(dec.contains(QEL_UNSET, 1e308));
    EXPECT_FALSE(dec.contains(kNaN, false));

    // A collapsed interval holds its one value when closed, but has no interior for the open test.
    const QEL_Interval one(2, 2);
    EXPECT_TRUE(one.contains(2.0, false));
    EXPECT_FALSE(one.contains(2.0, true));

    // The direction of the inner interval does not matter, as (8, 2) counts as 2 to 8. In the open
    // test below, the shared end 0 is enough to fail.
    EXPECT_TRUE(QEL_Interval(0, 10).contains(QEL_Interval(8, 2), false));
    EXPECT_FALSE(QEL_Interval(0, 10).contains(QEL_Interval(0, 2), true));
    EXPECT_FALSE(QEL_Interval(0, 10).contains(QEL_Interval(), false));
}

TEST(Interval, ContainsModulo)
{
    EXPECT_TRUE(QEL_Interval(0, 2 * kPi).containsModulo(-kPi / 2, 2 * kPi, false));
    // The value is shifted by whole periods until it fits: -pi + 2 pi = pi lies in [pi/2, 3 pi/2].
    // For 0.1 below, no shift lands there.
    EXPECT_TRUE(QEL_Interval(kPi / 2, 3 * kPi / 2).containsModulo(-kPi, 2 * kPi, false));
    EXPECT_FALSE(QEL_Interval(kPi / 2, 3 * kPi / 2).containsModulo(0.1, 2 * kPi, false));
    EXPECT_TRUE(QEL_Interval(10, 11).containsModulo(-0.5, 1, false)) << "any value in a range of one period";
    EXPECT_TRUE(QEL_Interval(12, 10).containsModulo(1e6 + 0.25, 1, true));
    // The open test at an end: 1 is 0 modulo 1, on the ends of [0, 1] only.
    EXPECT_FALSE(QEL_Interval(0, 1).containsModulo(1.0, 1.0, true));
    EXPECT_TRUE(QEL_Interval(0, 1).containsModulo(1.0, 1.0, false));
    // Here 0 is also an interior point, so the open test succeeds although -1 and 1 are congruent
    // to it as well.
    EXPECT_TRUE(QEL_Interval(-1, 1).containsModulo(0.0, 1.0, true));
    EXPECT_TRUE(QEL_Interval(0, 1).containsModulo(2.5, -2.0, false)) << "a negative period";
    EXPECT_FALSE(QEL_Interval(0, 1).containsModulo(0.5, 0.0, false));
    EXPECT_FALSE(QEL_Interval(0, 1).containsModulo(0.5, QEL_UNSET, false));
    EXPECT_FALSE(QEL_Interval(0, 1).containsModulo(QEL_UNSET, 1.0, false));
    EXPECT_FALSE(QEL_Interval().containsModulo(0.5, 1.0, false));
    EXPECT_FALSE(QEL_Interval(0, 1).containsModulo(kInf, 1.0, false));
    EXPECT_FALSE(QEL_Interval(0, 1).containsModulo(0.5, kNaN, false));
    // An infinite period is accepted, unlike an infinite value: nothing is shifted and 0.5 is
    // tested as it is.
    EXPECT_TRUE(QEL_Interval(0, 1).containsModulo(0.5, kInf, false));
}

TEST(Interval, ExpandBy)
{
    QEL_Interval i;
    // The result tells whether the interval changed. An unset interval collapses onto its first
    // value, and 4.0 inside [3, 5] below returns false.
    EXPECT_TRUE(i.expandBy(5.0));
    EXPECT_EQ(i, QEL_Interval(5, 5));
    EXPECT_TRUE(i.expandBy(3.0));
    EXPECT_EQ(i, QEL_Interval(3, 5)) << "a collapsed interval keeps the smaller value first";
    EXPECT_FALSE(i.expandBy(4.0));
    EXPECT_FALSE(i.expandBy(QEL_UNSET));
    const double v = 9;
    EXPECT_TRUE(i.expandBy(&v));
    EXPECT_EQ(i, QEL_Interval(3, 9));
    EXPECT_FALSE(i.expandBy(static_cast<const double*>(nullptr)));
    QEL_Interval fresh;
    // NaN must not become the first value, or the fresh interval would hold NaN at both ends.
    EXPECT_FALSE(fresh.expandBy(kNaN));
    EXPECT_FALSE(fresh.isValid());
    EXPECT_FALSE(i.expandBy(kNaN));
    EXPECT_EQ(i, QEL_Interval(3, 9));

    // A decreasing interval keeps its direction: 7 exceeds the maximum and replaces the first end,
    // 1 is below the minimum and replaces the second.
    QEL_Interval d(5, 3);
    EXPECT_TRUE(d.expandBy(7.0));
    EXPECT_EQ(d, QEL_Interval(7, 3));
    EXPECT_TRUE(d.expandBy(1.0));
    EXPECT_EQ(d, QEL_Interval(7, 1));
    EXPECT_FALSE(d.expandBy(2.0));
}

TEST(Interval, Intersect)
{
    struct Case {
        QEL_Interval a, b;
        bool result;
        QEL_Interval after;
    };
    // The ends move even when the result is false: (0, 1) with (2, 3) takes max(0, 2) = 2 and
    // min(1, 3) = 1, leaving (2, 1). The result follows the direction of a, as (10, 0) with (5,
    // 20) gives (10, 5). A collapsed or unset b leaves the increasing a unchanged and returns
    // true.
    const Case cases[] = {
        {{0, 10}, {5, 20}, true, {5, 10}},
        {{0, 10}, {20, 5}, true, {5, 10}},
        {{10, 0}, {5, 20}, true, {10, 5}},
        {{0, 1}, {1, 2}, false, {1, 1}},
        {{0, 1}, {3, 3}, true, {0, 1}},
        {{0, 1}, {2, 3}, false, {2, 1}},
        {{2, 2}, {0, 5}, false, {2, 2}},
        {{}, {0, 5}, false, {}},
        {{0, 1}, {}, true, {0, 1}},
    };
    for (const Case& c : cases) {
        // The intersection changes its object, so it works on a copy and c.a stays intact for
        // isIntersecting below, which must agree on the result.
        QEL_Interval a = c.a;
        EXPECT_EQ(a.intersect(c.b), c.result) << c.a[0] << " " << c.a[1] << " / " << c.b[0] << " " << c.b[1];
        EXPECT_EQ(a, c.after) << c.a[0] << " " << c.a[1] << " / " << c.b[0] << " " << c.b[1];
        EXPECT_EQ(c.a.isIntersecting(c.b), c.result);
    }
}

TEST(Interval, RopeValue)
{
    const QEL_Interval d(3, 1);
    double t = 0;
    // The value is clamped in place to the nearer end: 0 rises to 1, 5 drops to 3, and 2.5 is
    // already inside.
    d.ropeValue(t);
    EXPECT_EQ(t, 1);
    t = 5;
    d.ropeValue(t);
    EXPECT_EQ(t, 3);
    t = 2.5;
    d.ropeValue(t);
    EXPECT_EQ(t, 2.5);
}

TEST(Interval, BarycentricCoordinates)
{
    const QEL_Interval d(3, 1);
    EXPECT_EQ(d.getBarycentricCoordinateOf(3), 0);
    EXPECT_EQ(d.getBarycentricCoordinateOf(1), 1);
    // Coordinates run from the first end to the second, whatever the direction: (2 - 3) / (1 - 3)
    // = 0.5.
    EXPECT_EQ(d.getBarycentricCoordinateOf(2), 0.5);
    EXPECT_EQ(d.getValueAtBarycentricCoordinate(0.25), 2.5);
    EXPECT_EQ(d.getValueAtBarycentricCoordinate(2.0), -1) << "no clamping";
    EXPECT_EQ(d.getBarycentricCoordinateOf(QEL_UNSET), QEL_UNSET);
    EXPECT_EQ(d.getValueAtBarycentricCoordinate(QEL_UNSET), QEL_UNSET);
    EXPECT_EQ(QEL_Interval(2, 2).getBarycentricCoordinateOf(7), 2) << "the end itself for a collapsed interval";

    // The ends map exactly even where the formula would round.
    const QEL_Interval i(0.1, 0.7);
    EXPECT_EQ(i.getBarycentricCoordinateOf(0.7), 1);
    for (double u : {0.0, 0.125, 0.5, 0.75, 1.0})
        EXPECT_NEAR(i.getBarycentricCoordinateOf(i.getValueAtBarycentricCoordinate(u)), u, 1e-15);

    // Each end is mapped on its own, so the direction survives: 3 / 4 = 0.75 and 1 / 4 = 0.25.
    const QEL_Interval u = QEL_Interval(0, 4).getBarycentricCoordinatesOf(QEL_Interval(3, 1));
    EXPECT_EQ(u, QEL_Interval(0.75, 0.25));
    EXPECT_EQ(QEL_Interval(0, 4).getValuesAtBarycentricCoordinates(QEL_Interval(0.5, 1)), QEL_Interval(2, 4));
    EXPECT_EQ(QEL_Interval(0, 4).getValuesAtBarycentricCoordinates(QEL_Interval()), QEL_Interval());
}

TEST(Interval, PrincipalValue)
{
    const QEL_Interval& unit = QEL_Interval::Unit;
    // The reduced range is half open: the upper end 1 is congruent to 0 and gives 0.
    EXPECT_EQ(unit.getPrincipalValueOf(1), 0);
    EXPECT_EQ(unit.getPrincipalValueOf(2.5), 0.5);
    EXPECT_EQ(unit.getPrincipalValueOf(-0.25), 0.75);
    EXPECT_EQ(unit.getPrincipalValueOf(0.5), 0.5);
    EXPECT_EQ(unit.getPrincipalValueOf(-1), 0);
    EXPECT_EQ(QEL_Interval(2 * kPi, 0).getPrincipalValueOf(-kPi / 2), -kPi / 2 + 2 * kPi);
    // The period is the length, 2, so 15 drops by two periods to 11.
    EXPECT_EQ(QEL_Interval(10, 12).getPrincipalValueOf(15), 11);

    // Distant parameters are reduced at once (a count of periods past any 32-bit integer).
    const QEL_Interval i(0, 0.5);
    const double far = 1e12 + 0.25;
    const double reduced = i.getPrincipalValueOf(far);
    EXPECT_GE(reduced, 0);
    EXPECT_LT(reduced, 0.5);
    // Doubles near 1e12 are about 1.2e-4 apart, so the tolerance is far wider than in the other
    // tests.
    EXPECT_NEAR(reduced, 0.25, 1e-3);
    // At 1e300 neighbouring doubles lie much further apart than one period, so just the finiteness
    // of the result is checked.
    const double huge = unit.getPrincipalValueOf(1e300);
    EXPECT_TRUE(std::isfinite(huge));

    // Without a positive finite length, or for a parameter that is not finite: unchanged.
    EXPECT_EQ(QEL_Interval(2, 2).getPrincipalValueOf(7), 7);
    EXPECT_EQ(QEL_Interval().getPrincipalValueOf(7), 7);
    EXPECT_EQ(QEL_Interval(0, kInf).getPrincipalValueOf(7), 7);
    EXPECT_EQ(unit.getPrincipalValueOf(kInf), kInf);
    EXPECT_TRUE(std::isnan(unit.getPrincipalValueOf(kNaN)));
}

} // namespace
