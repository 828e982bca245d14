/*
 * Checks QEL_ListOfBool, whose storage grows by a fixed number of flags rather than by a factor.
 * Since the tests do not read the room directly, growthPoints infers it from the sizes at which
 * the address of the first flag changes. The flags helper copies a list into a std::vector<bool>
 * so that whole contents can be compared at once.
 */
#include "qel/qel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<bool> flags(const QEL_ListOfBool& list)
{
    std::vector<bool> result;
    for (size_t i = 0; i < list.size(); ++i)
        result.push_back(list[i]);
    return result;
}

// After one more flag, the sizes at which appending a flag moves the array (a new array is taken
// while the old one is still held, so its address differs).
std::vector<size_t> growthPoints(QEL_ListOfBool& list, size_t upTo)
{
    std::vector<size_t> points;
    // The first flag goes in before the address is taken, so that there is an element to point at.
    list.Append(true);
    const bool* data = &list[0];
    while (list.size() < upTo) {
        list.Append(list.size() % 2 == 0);
        if (&list[0] != data) {
            points.push_back(list.size());
            data = &list[0];
        }
    }
    return points;
}

TEST(ListOfBool, GrowthByRoomPlusGrowBy)
{
    QEL_ListOfBool none(0);
    // Growth of 0 falls back to 10: the room goes 10, 20, 30, 40, and the flag that no longer fits
    // moves the array at 11, 21, 31 and 41.
    EXPECT_EQ(growthPoints(none, 41), (std::vector<size_t>{11, 21, 31, 41}));

    QEL_ListOfBool byDefault;
    EXPECT_EQ(growthPoints(byDefault, 31), (std::vector<size_t>{11, 21, 31}));

    QEL_ListOfBool wide(25);
    EXPECT_EQ(growthPoints(wide, 76), (std::vector<size_t>{26, 51, 76}));

    // resize(0) keeps the array; growing back within the room takes no new one.
    const bool* data = &wide[0];
    wide.resize(0);
    // The room is 100 after the 76th flag (25, 50, 75, 100), so 60 flags fit without a move.
    wide.resize(60, true);
    EXPECT_EQ(&wide[0], data);
    EXPECT_EQ(wide.size(), 60u);
    EXPECT_TRUE(wide.End());

    // RemoveAll(false) frees the array; the next flag takes max(0 + growBy, 1).
    wide.RemoveAll(false);
    EXPECT_EQ(wide.size(), 0u);
    EXPECT_EQ(growthPoints(wide, 26), (std::vector<size_t>{26}));
}

TEST(ListOfBool, CopyTakesGrowByAssignmentKeepsItsOwn)
{
    QEL_ListOfBool source(25);
    source.Append(true);
    source.Append(false);
    source.Append(true);

    QEL_ListOfBool copy(source); // room of the source (25) and its growBy
    EXPECT_EQ(flags(copy), flags(source));
    // Room 25 holds the three copied flags and 22 more; the 26th moves the array to room 50 and
    // the 51st to 75.
    EXPECT_EQ(growthPoints(copy, 51), (std::vector<size_t>{26, 51}));

    QEL_ListOfBool assigned(0); // growBy 10
    assigned = source;
    EXPECT_TRUE(assigned == source);
    // Assignment took over room 25, hence the first move at 26, but the list still grows by its
    // own 10: 35, then 45.
    EXPECT_EQ(growthPoints(assigned, 46), (std::vector<size_t>{26, 36, 46}));

    QEL_ListOfBool roomy(40, false);
    const bool* data = &roomy[0];
    roomy = source; // fits: the array stays
    EXPECT_EQ(&roomy[0], data);
    EXPECT_EQ(flags(roomy), flags(source));

    QEL_ListOfBool emptyCopy{QEL_ListOfBool(0)};
    emptyCopy.Append(true);
    EXPECT_EQ(emptyCopy.size(), 1u);

    QEL_ListOfBool& alias = roomy;
    roomy = alias;
    EXPECT_EQ(flags(roomy), flags(source));
}

TEST(ListOfBool, EditsAndSearches)
{
    QEL_ListOfBool list(0);
    list.Append(true);
    list.Append(false);
    list.Prepend(false);
    list.InsertAt(3, true);
    list.InsertAt(1, true);
    EXPECT_EQ(flags(list), (std::vector<bool>{false, true, true, false, true}));
    list.InsertAt(7, false); // beyond the size: nothing
    EXPECT_EQ(list.size(), 5u);

    size_t pos = 9;
    EXPECT_TRUE(list.findFirst(true, pos));
    EXPECT_EQ(pos, 1u);
    EXPECT_TRUE(list.findLast(false, pos));
    EXPECT_EQ(pos, 3u);
    EXPECT_TRUE(list.contains(false, true));

    // Only the first false goes, leaving true, true, false, true; RemoveEnd then drops the last
    // true.
    list.RemoveValue(false);
    list.RemoveEnd();
    EXPECT_EQ(flags(list), (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(list[3]); // the vacated slot is cleared
    list.RemoveStart();
    list.RemovePosition(1);
    EXPECT_EQ(flags(list), (std::vector<bool>{true}));
    EXPECT_FALSE(list.findFirst(false, pos));
    EXPECT_FALSE(list.contains(false, false));
    // The failed search leaves pos at 3, the result of the findLast above.
    EXPECT_EQ(pos, 3u);

    QEL_ListOfBool three(3, true);
    three.InsertAt(5, true);
    EXPECT_EQ(flags(three), (std::vector<bool>{true, true, true}));
    three.Start() = false;
    three.reverse();
    EXPECT_EQ(flags(three), (std::vector<bool>{true, true, false}));
    three.swap(0, 2);
    // The swap turns true, true, false into false, true, true before each flag is inverted.
    three.negate();
    EXPECT_EQ(flags(three), (std::vector<bool>{true, false, false}));
    three.SetAll(true);
    EXPECT_EQ(flags(three), (std::vector<bool>{true, true, true}));
    three.resize(5);
    // Without a value, resize fills the new places with false.
    EXPECT_FALSE(three.End());
    three.resize(2, false);
    EXPECT_EQ(flags(three), (std::vector<bool>{true, true}));
    three.RemoveAll(true);
    EXPECT_EQ(three.size(), 0u);
    EXPECT_FALSE(three.contains(true, true));
}

TEST(ListOfBool, Equality)
{
    QEL_ListOfBool a(3, true), b(30), c(3, true);
    for (int i = 0; i < 3; ++i)
        b.Append(true);
    c[2] = false;
    // The rooms differ (3 and 30); only size and flags count.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a != c);
    EXPECT_FALSE(a == QEL_ListOfBool(2, true));
    EXPECT_TRUE(QEL_ListOfBool(0) == QEL_ListOfBool());
}

} // namespace
