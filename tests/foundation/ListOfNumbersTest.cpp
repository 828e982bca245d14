/*
 * Tests the arithmetic, statistics, order checks and sorts on lists of double, int and size_t,
 * with most attention to NaN, signed zero and empty lists. The doubles helper builds a list from
 * literals and expectSame compares it strictly, which operator== could not do for NaN or the sign
 * of zero. Two kinds of sort are covered: the plain one moves NaNs to the end, while the one that
 * also fills a permutation leaves them in place. The latter is compared on random lists with
 * exchangeSort, a plain reference implementation.
 */
#include "qel/qel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

QEL_ListOfDouble doubles(std::initializer_list<double> values)
{
    QEL_ListOfDouble list(0);
    for (double v : values)
        list.Append(v);
    return list;
}

// Element-wise, NaN matching NaN and the sign of zero counting.
void expectSame(const QEL_ListOfDouble& actual, const std::vector<double>& expected, const char* what = "")
{
    // The ASSERT ends the helper on a length mismatch, before the loop could index past the
    // shorter list.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        // NaN is unequal even to itself, and 0.0 == -0.0 holds, so NaN and the sign bit each need
        // a test of their own.
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << what << " at " << i;
        else
            EXPECT_TRUE(actual[i] == expected[i] && std::signbit(actual[i]) == std::signbit(expected[i]))
                << what << " at " << i << ": " << actual[i] << " vs " << expected[i];
    }
}

TEST(ListOfNumbers, ValueConstructorsReserveExactly)
{
    const QEL_ListOfDouble d(4, 2.5);
    expectSame(d, {2.5, 2.5, 2.5, 2.5});
    EXPECT_EQ(d.Vector().capacity(), 4u);
    const QEL_ListOfInt i(3, -1);
    EXPECT_EQ(i.Vector(), (std::vector<int>{-1, -1, -1}));
    const QEL_ListOfSizeType s(0, 7);
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.Vector().capacity(), 0u);
    EXPECT_EQ(QEL_ListOfBool().size(), 0u);
    // The default constructor reserves room for 10 elements without adding any.
    EXPECT_EQ(QEL_ListOfInt().Vector().capacity(), 10u);
}

TEST(ListOfNumbers, ElementWiseArithmetic)
{
    const QEL_ListOfDouble a = doubles({1.0, -2.0, 0.0});
    const QEL_ListOfDouble b = doubles({0.5, 4.0, 0.0, 99.0}); // the extra element is ignored
    expectSame(a + b, {1.5, 2.0, 0.0}, "+");
    expectSame(a - b, {0.5, -6.0, 0.0}, "-");
    // Negating 0.0 gives -0.0, which expectSame tells apart from 0.0.
    expectSame(-a, {-1.0, 2.0, -0.0}, "unary -");
    expectSame(a * 3.0, {3.0, -6.0, 0.0}, "* s");
    expectSame(-2.0 * a, {-2.0, 4.0, -0.0}, "s *");
    expectSame(a / 4.0, {0.25, -0.5, 0.0}, "/ s");
    EXPECT_EQ((a + b).Vector().capacity(), 3u);

    QEL_ListOfDouble c = a;
    c += b;
    c -= a;
    // Adding b gives 1.5, 2, 0; taking a away again leaves the first three values of b.
    expectSame(c, {0.5, 4.0, 0.0}, "+= -=");
    c *= 2.0;
    c /= 4.0;
    expectSame(c, {0.25, 2.0, 0.0}, "*= /=");
    c.negate();
    expectSame(c, {-0.25, -2.0, -0.0}, "negate");

    // Division by zero is not caught but follows IEEE rules: 1/0 is infinite and 0/0 is NaN.
    QEL_ListOfDouble byZero = a / 0.0;
    EXPECT_TRUE(std::isinf(byZero[0]));
    EXPECT_TRUE(std::isnan(byZero[2]));
}

TEST(ListOfNumbers, DotProduct)
{
    const QEL_ListOfDouble a = doubles({1.0, 2.0, 3.0}), b = doubles({4.0, -5.0, 6.0});
    // 4 - 10 + 18 = 12.
    EXPECT_EQ(a * b, 12.0);
    // Lists of different length have no product: the operator returns QEL_UNSET, whereas
    // evalInnerProduct returns false and leaves its output alone. Two empty lists do have one,
    // namely 0.
    EXPECT_EQ(doubles({1.0, 2.0}) * a, QEL_UNSET);
    EXPECT_EQ(QEL_ListOfDouble() * QEL_ListOfDouble(0), 0.0);

    double out = 7.0;
    EXPECT_FALSE(evalInnerProduct(a, doubles({1.0}), out));
    EXPECT_EQ(out, 7.0);
    EXPECT_TRUE(evalInnerProduct(a, a, out));
    EXPECT_EQ(out, 14.0);
    EXPECT_TRUE(evalInnerProduct(QEL_ListOfDouble(), QEL_ListOfDouble(), out));
    EXPECT_EQ(out, 0.0);
}

TEST(ListOfNumbers, AverageMinimumMaximum)
{
    struct Case {
        std::vector<double> values;
        double average, minimum, maximum;
    };
    // An empty list gives QEL_UNSET three times. In the last case -0.0 is not less than 0.0, so
    // the minimum stays the first element, 0.0.
    const Case cases[] = {
        {{}, QEL_UNSET, QEL_UNSET, QEL_UNSET},
        {{-4.0}, -4.0, -4.0, -4.0},
        {{3.0, 1.0, 2.0}, 2.0, 1.0, 3.0},
        {{nan, 1.0, 2.0}, nan, nan, nan},   // a leading NaN stays
        {{1.0, nan, 0.0}, nan, 0.0, 1.0},   // a later NaN never replaces
        {{0.0, -0.0}, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        QEL_ListOfDouble list(0);
        for (double v : c.values)
            list.Append(v);
        // The three results are packed into a list so that expectSame can match a NaN result with
        // an expected NaN.
        expectSame(doubles({list.Average(), list.Minimum(), list.Maximum()}), {c.average, c.minimum, c.maximum},
                   "average, minimum, maximum");
    }
}

TEST(ListOfNumbers, OrderTests)
{
    struct Case {
        std::vector<double> values;
        double tol;
        bool ascending, descending;
    };
    // Neighbours must differ by at least the tolerance: 1, 1, 2 passes with 0 but not with 0.5,
    // and 3, 2, 1 passes with exactly 1. A negative tolerance does not let steps in the wrong
    // direction through. A single NaN has no neighbour and so counts as ordered both ways; a NaN
    // between numbers fails both.
    const Case cases[] = {
        {{}, 0.0, true, true},
        {{nan}, 1.0, true, true},
        {{1.0, 1.0, 2.0}, 0.0, true, false},
        {{1.0, 1.0, 2.0}, 0.5, false, false},
        {{1.0, 1.5, 2.0}, -0.5, true, false},
        {{3.0, 2.0, 2.0}, 0.0, false, true},
        {{3.0, 2.0, 1.0}, 1.0, false, true},
        {{3.0, 2.0, 1.0}, 1.5, false, false},
        {{1.0, nan, 2.0}, 0.0, false, false},
    };
    for (const Case& c : cases) {
        QEL_ListOfDouble list(0);
        for (double v : c.values)
            list.Append(v);
        EXPECT_EQ(list.isAscending(c.tol), c.ascending) << c.values.size() << " values, tol " << c.tol;
        EXPECT_EQ(list.isDescending(c.tol), c.descending) << c.values.size() << " values, tol " << c.tol;
    }
}

TEST(ListOfNumbers, TolerantEquality)
{
    const QEL_ListOfDouble a = doubles({1.0, 2.0}), same = doubles({1.0, 2.0}), near = doubles({1.0, 2.05});
    // A list equals itself even at tolerance 0. Between two objects the difference must be
    // strictly below the tolerance, so equal values fail at 0 on the next line.
    EXPECT_TRUE(a.isEqual(a, 0.0));
    EXPECT_FALSE(a.isEqual(same, 0.0));
    EXPECT_TRUE(a.isEqual(same, 1e-12));
    // The size of the tolerance counts, not its sign: the difference of 0.05 lies within 0.1.
    EXPECT_TRUE(a.isEqual(near, -0.1));
    EXPECT_FALSE(a.isEqual(near, 0.05 / 2));
    EXPECT_FALSE(a.isEqual(doubles({1.0}), 1.0));
    EXPECT_TRUE(QEL_ListOfDouble().isEqual(QEL_ListOfDouble(0), 0.0));
    EXPECT_FALSE(doubles({nan}).isEqual(doubles({nan}), 1.0));
}

// Sorting with NaNs once read outside the list; now the numbers are ordered and NaNs follow.
TEST(ListOfNumbers, InPlaceSortsPlaceNaNsLast)
{
    QEL_ListOfDouble list = doubles({3.0, nan, 1.0, nan, -0.5, 2.0});
    sortAscending(list);
    expectSame(list, {-0.5, 1.0, 2.0, 3.0, nan, nan}, "ascending");
    sortDescending(list);
    expectSame(list, {3.0, 2.0, 1.0, -0.5, nan, nan}, "descending");

    // The fixed seed makes each run sort the same numbers.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    QEL_ListOfDouble big(0);
    std::vector<double> numbers;
    for (int i = 0; i < 5000; ++i) {
        if (i % 3 == 0) {
            big.Append(nan);
        } else {
            big.Append(value(random));
            // The reference holds the numbers without the NaNs, because std::sort needs a strict
            // weak ordering and NaN breaks it.
            numbers.push_back(big.End());
        }
    }
    sortAscending(big);
    std::sort(numbers.begin(), numbers.end());
    ASSERT_EQ(big.size(), 5000u);
    EXPECT_TRUE(std::equal(numbers.begin(), numbers.end(), big.Vector().begin()));
    // What follows the sorted numbers must be NaN to the end: 1667 of the 5000 values, those at
    // indices divisible by 3.
    EXPECT_TRUE(std::all_of(big.Vector().begin() + static_cast<std::ptrdiff_t>(numbers.size()), big.Vector().end(),
                            [](double v) { return std::isnan(v); }));

    QEL_ListOfInt ints(0);
    for (int v : {5, -1, 3, 3, 0})
        ints.Append(v);
    sortAscending(ints);
    EXPECT_EQ(ints.Vector(), (std::vector<int>{-1, 0, 3, 3, 5}));
    QEL_ListOfSizeType sizes(0);
    for (size_t v : {size_t(2), size_t(9), size_t(4)})
        sizes.Append(v);
    sortDescending(sizes);
    EXPECT_EQ(sizes.Vector(), (std::vector<size_t>{9, 4, 2}));
}

TEST(ListOfNumbers, SortWithPermutationExamples)
{
    QEL_ListOfDouble list = doubles({3.0, 1.0, 2.0, 1.0});
    QEL_ListOfSizeType perm(0);
    perm.Append(77); // old contents are discarded
    EXPECT_TRUE(sortAscending(list, perm));
    expectSame(list, {1.0, 1.0, 2.0, 3.0});
    // perm[i] is the old index of the value now at i. The two 1.0 values came from 1 and 3 and
    // keep that order, so the sort is stable.
    EXPECT_EQ(perm.Vector(), (std::vector<size_t>{1, 3, 2, 0}));

    list = doubles({1.0, 2.0, 3.0});
    // The result tells whether anything moved. A list already in order gives false, but perm is
    // still filled with 0, 1, 2.
    EXPECT_FALSE(sortAscending(list, perm));
    EXPECT_EQ(perm.Vector(), (std::vector<size_t>{0, 1, 2}));
    EXPECT_TRUE(sortDescending(list, perm));
    EXPECT_EQ(perm.Vector(), (std::vector<size_t>{2, 1, 0}));

    QEL_ListOfInt one(0);
    one.Append(4);
    EXPECT_FALSE(sortDescending(one, perm));
    EXPECT_EQ(perm.Vector(), (std::vector<size_t>{0}));
    QEL_ListOfSizeType empty(0);
    EXPECT_FALSE(sortAscending(empty, perm));
    EXPECT_EQ(perm.size(), 0u);

    // NaNs do not move and nothing crosses them.
    list = doubles({2.0, 1.0, nan, 0.0, -1.0});
    EXPECT_TRUE(sortAscending(list, perm));
    expectSame(list, {1.0, 2.0, nan, -1.0, 0.0});
    EXPECT_EQ(perm.Vector(), (std::vector<size_t>{1, 0, 2, 4, 3}));
    list = doubles({nan, 0.0, -0.0});
    EXPECT_FALSE(sortAscending(list, perm)); // equal zeros keep their order
    expectSame(list, {nan, 0.0, -0.0});
}

// The neighbour-exchange sort itself, as the independent reference for the fast one.
template <class V>
bool exchangeSort(std::vector<V>& values, std::vector<size_t>& perm, bool descending)
{
    const size_t n = values.size();
    perm.resize(n);
    for (size_t i = 0; i < n; ++i)
        perm[i] = i;
    bool moved = false;
    // Written as pass + 1 < n because n - 1 would wrap around for an empty list.
    for (size_t pass = 0; pass + 1 < n; ++pass) {
        bool exchanged = false;
        // Each pass carries its largest (or smallest) value to the end, so the last pass elements
        // are settled already.
        for (size_t i = 1; i < n - pass; ++i) {
            // The strict comparisons never exchange equal values, which keeps the sort stable.
            // They are false for NaN too, so a NaN stays put and acts as a wall.
            if (descending ? values[i - 1] < values[i] : values[i - 1] > values[i]) {
                std::swap(values[i - 1], values[i]);
                std::swap(perm[i - 1], perm[i]);
                exchanged = moved = true;
            }
        }
        if (!exchanged)
            break;
    }
    return moved;
}

TEST(ListOfNumbers, SortWithPermutationMatchesTheExchangeSort)
{
    std::mt19937 random(11);
    // Seven possible values in up to 39 places give many duplicates, which is where stability
    // shows in the permutation.
    std::uniform_int_distribution<int> small(0, 6);
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 39, so empty and single-element lists are included.
        const size_t n = static_cast<size_t>(round % 40);
        const bool descending = round % 2 == 1;
        QEL_ListOfDouble d(0);
        QEL_ListOfInt k(0);
        for (size_t i = 0; i < n; ++i) {
            const int v = small(random);
            // A 6 becomes NaN in one round out of three, and a 0 at an odd index becomes -0.0, so
            // equal zeros can be told apart by sign after sorting.
            d.Append(v == 6 && round % 3 == 0 ? nan : v == 0 && i % 2 ? -0.0 : v * 0.5);
            k.Append(v - 3);
        }
        if (n > 0 && round % 5 == 0)
            d[n - 1] = -0.0;

        // The copies must be taken before sorting, since both sorts work in place.
        std::vector<double> expectedD = d.Vector();
        std::vector<int> expectedK = k.Vector();
        std::vector<size_t> permD, permK;
        const bool movedD = exchangeSort(expectedD, permD, descending);
        const bool movedK = exchangeSort(expectedK, permK, descending);

        QEL_ListOfSizeType perm(0);
        EXPECT_EQ(descending ? sortDescending(d, perm) : sortAscending(d, perm), movedD) << "round " << round;
        expectSame(d, expectedD, "doubles");
        EXPECT_EQ(perm.Vector(), permD) << "round " << round;
        EXPECT_EQ(descending ? sortDescending(k, perm) : sortAscending(k, perm), movedK) << "round " << round;
        EXPECT_EQ(k.Vector(), expectedK) << "round " << round;
        EXPECT_EQ(perm.Vector(), permK) << "round " << round;
    }
}

TEST(ListOfNumbers, RemoveAdjacentDuplicates)
{
    QEL_ListOfInt ints(0);
    for (int v : {1, 1, 2, 1, 1})
        ints.Append(v);
    const size_t room = ints.Vector().capacity();
    removeAdjacentDuplicates(ints);
    // Only neighbours are compared, so the 1 behind the 2 survives.
    EXPECT_EQ(ints.Vector(), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(ints.Vector().capacity(), room);

    QEL_ListOfDouble list = doubles({nan, nan, 0.0, -0.0, 0.0, 3.0, 3.0});
    removeAdjacentDuplicates(list);
    // The NaNs are unequal to each other and both stay. The zeros are equal whatever their sign,
    // and the first, 0.0, is the one kept.
    expectSame(list, {nan, nan, 0.0, 3.0});

    QEL_ListOfSizeType sizes(0);
    removeAdjacentDuplicates(sizes);
    EXPECT_EQ(sizes.size(), 0u);
    for (size_t v : {size_t(4), size_t(4), size_t(4)})
        sizes.Append(v);
    removeAdjacentDuplicates(sizes);
    EXPECT_EQ(sizes.Vector(), (std::vector<size_t>{4}));
}

TEST(ListOfNumbers, ListsOfNumberLists)
{
    ListOfQEL_ListOfDouble lists(0);
    lists.resize(2);
    EXPECT_EQ(lists[1].Vector().capacity(), 10u);
    lists[0] = QEL_ListOfDouble(2, 1.0);
    lists.Append(lists[0]);
    const ListOfQEL_ListOfDouble copy(lists);
    EXPECT_TRUE(copy == lists);
    // Changing the appended element must not reach the copy, which holds inner lists of its own.
    lists[2][1] = 3.0;
    EXPECT_FALSE(copy == lists);
    size_t index = 9;
    EXPECT_TRUE(lists.findFirst(QEL_ListOfDouble(0), index));
    // The inner list at 1 is still empty from the resize, so it is the first to equal an empty
    // list.
    EXPECT_EQ(index, 1u);
}

} // namespace
