// Order statistics against a brute-force sort of a copy of the values, and the worked cases.
#include "qel/qel.h"

#include "qel/foundation/detail/AllocationFailure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// One below the largest size_t, so it can't be a position in an array that fits in memory; the
// tests expect it for a rank at or past the count and for invalid statistics.
constexpr size_t kNoIndex = static_cast<size_t>(-2);
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Reads the private capacity by its effect: preparing fewer values must not reallocate, which
// shows as the allocation switch never being asked.
bool preparesWithoutAllocating(QEL_ValueStatistics& s, const std::vector<double>& values)
{
    // The scope lasts until the return, so it covers just this prepare. A false result means that
    // storage had to grow, as the last step of IndexStorageOnlyGrows shows.
    qel_detail::AllocationFailureScope noMemory(0);
    return s.prepare(values.size(), values.data());
}

// Ascending by value, NaN last: the order the statistics must reproduce.
std::vector<double> bruteSorted(std::vector<double> v)
{
    // NaN compares false with everything, so an exchange sort would leave it wherever it stood and
    // split the numbers around it. Taking the NaNs out first keeps the comparison a proper order.
    std::vector<double> numbers, nans;
    for (double x : v)
        (std::isnan(x) ? nans : numbers).push_back(x);
    for (size_t i = 0; i < numbers.size(); ++i)
        for (size_t j = i + 1; j < numbers.size(); ++j)
            if (numbers[j] < numbers[i])
                std::swap(numbers[i], numbers[j]);
    numbers.insert(numbers.end(), nans.begin(), nans.end());
    return numbers;
}

// Plain == would reject NaN against NaN. It does accept 0.0 against -0.0, which is needed because
// the two tie and may come out in either order.
bool sameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST(ValueStatistics, WorkedCases)
{
    const double three[] = {3, 1, 2};
    QEL_ValueStatistics s(3, three);
    ASSERT_TRUE(s.isValid());
    // In {3, 1, 2} the smallest value stands at position 1, the next at 2 and the largest at 0;
    // descending reads the same positions backwards.
    const size_t ascending[] = {1, 2, 0}, descending[] = {0, 2, 1};
    for (size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(s.getNthSortedIndex(n, false), ascending[n]);
        EXPECT_EQ(s.getNthSortedIndex(n, true), descending[n]);
        EXPECT_EQ(s.getNthSortedValue(n, false), static_cast<double>(n + 1));
        EXPECT_EQ(s.getNthSortedValue(n, true), static_cast<double>(3 - n));
    }
    EXPECT_EQ(s.getMedianValue(), 2.0);
    EXPECT_EQ(s.getMeanValue(), 2.0);
    EXPECT_EQ(s.getValue(0), 3.0);
    EXPECT_EQ(s.getValue(3), QEL_UNSET);
    EXPECT_EQ(s.getNthSortedIndex(3, false), kNoIndex);
    EXPECT_EQ(s.getNthSortedValue(3, true), QEL_UNSET);

    const double four[] = {4, 1, 3, 2};
    ASSERT_TRUE(s.prepare(4, four));
    // With an even count the median is the mean of the two middle values: sorted 1, 2, 3, 4 gives
    // (2 + 3) / 2 = 2.5.
    EXPECT_EQ(s.getMedianValue(), 2.5);
    EXPECT_EQ(s.getMeanValue(), 2.5);

    const double one[] = {7};
    ASSERT_TRUE(s.prepare(1, one));
    EXPECT_EQ(s.getMedianValue(), 7.0);
    EXPECT_EQ(s.getMeanValue(), 7.0);
    EXPECT_EQ(s.getNthSortedIndex(0, false), 0u);
    EXPECT_EQ(s.getNthSortedIndex(0, true), 0u);
    EXPECT_EQ(s.getNthSortedIndex(1, false), kNoIndex);
}

TEST(ValueStatistics, InvalidStatisticsAnswerUnset)
{
    QEL_ValueStatistics s;
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(s.getValue(0), QEL_UNSET);
    EXPECT_EQ(s.getNthSortedIndex(0, false), kNoIndex);
    EXPECT_EQ(s.getNthSortedValue(0, false), QEL_UNSET);
    EXPECT_EQ(s.getMedianValue(), QEL_UNSET);
    EXPECT_EQ(s.getMeanValue(), QEL_UNSET);

    const double values[] = {1, 2, 3};
    ASSERT_TRUE(s.prepare(3, values));
    EXPECT_EQ(s.getMeanValue(), 2.0);
    // A refused prepare must also drop the earlier result: the mean of 2 read just before may not
    // survive it.
    EXPECT_FALSE(s.prepare(0, values));
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(s.getMeanValue(), QEL_UNSET);
    EXPECT_EQ(s.getValue(0), QEL_UNSET);
    EXPECT_EQ(s.getNthSortedValue(0, false), QEL_UNSET);
    EXPECT_FALSE(s.prepare(3, nullptr));
    EXPECT_FALSE(s.isValid());
    EXPECT_FALSE(QEL_ValueStatistics(0, values).isValid());
}

TEST(ValueStatistics, PrepareForgetsTheMean)
{
    const double a[] = {1, 2, 3}, b[] = {10, 20};
    QEL_ValueStatistics s(3, a);
    // Reading the mean here gives the object a result it could hold on to. If prepare kept it, the
    // later answer would be 2 instead of (10 + 20) / 2 = 15.
    EXPECT_EQ(s.getMeanValue(), 2.0);
    ASSERT_TRUE(s.prepare(2, b));
    EXPECT_EQ(s.getMeanValue(), 15.0);
}

TEST(ValueStatistics, AgainstABruteForceSortWithTiesAndNaN)
{
    // The fixed seed makes a failing round repeat with the same values.
    std::mt19937 rng(1234);
    // QEL_UNSET is sorted here as an ordinary number, by its value; NaN alone gets special
    // treatment.
    const double specials[] = {kNaN, kInf, -kInf, 0.0, -0.0, 5.0, QEL_UNSET};
    QEL_ValueStatistics s;
    for (int round = 0; round < 200; ++round) {
        // Between 1 and 60 values; 0 is left out because prepare refuses it.
        const size_t n = 1 + rng() % 60;
        std::vector<double> v(n);
        // About a quarter of the values are specials and the rest whole numbers from -4 to 4, so
        // all but the shortest arrays are bound to hold ties.
        for (double& x : v)
            x = rng() % 4 == 0 ? specials[rng() % 7] : static_cast<double>(static_cast<int>(rng() % 9) - 4);
        ASSERT_TRUE(s.prepare(n, v.data()));
        const std::vector<double> expected = bruteSorted(v);
        // Together with the range check, this proves a permutation: n ranks, each below n and none
        // repeated, must use each position once. The range check has to abort, since seen[i] would
        // otherwise be read out of bounds.
        std::vector<bool> seen(n, false);
        for (size_t k = 0; k < n; ++k) {
            const size_t i = s.getNthSortedIndex(k, false);
            ASSERT_LT(i, n);
            EXPECT_FALSE(seen[i]) << "position given twice";
            seen[i] = true;
            EXPECT_TRUE(sameValue(s.getNthSortedValue(k, false), expected[k])) << round << " " << k;
            // Descending must mirror ascending position by position, even among ties, and so puts
            // NaN first.
            EXPECT_EQ(s.getNthSortedIndex(k, true), s.getNthSortedIndex(n - 1 - k, false));
        }
        const double median = n % 2 ? expected[n / 2] : 0.5 * (expected[n / 2 - 1] + expected[n / 2]);
        EXPECT_TRUE(sameValue(s.getMedianValue(), median)) << round;
        // Summed in the order of the input, not the sorted order, because a floating-point sum can
        // depend on the order and the comparison below allows no tolerance.
        double sum = 0.0;
        for (double x : v)
            sum += x;
        EXPECT_TRUE(sameValue(s.getMeanValue(), sum / static_cast<double>(n))) << round;
    }
}

TEST(ValueStatistics, IndexStorageOnlyGrows)
{
    std::vector<double> many(1000), few(10);
    // 37 and 1000 share no factor, so each whole number from 0 to 999 occurs once and the highest
    // rank must hold 999.
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<double>((i * 37) % 1000);
    for (size_t i = 0; i < few.size(); ++i)
        few[i] = static_cast<double>(10 - i);
    QEL_ValueStatistics s(many.size(), many.data());
    ASSERT_TRUE(s.isValid());
    EXPECT_TRUE(preparesWithoutAllocating(s, few));
    EXPECT_EQ(s.getNthSortedValue(0, false), 1.0);
    // The ten values in between must not have shrunk the storage: there is still room for 1000.
    EXPECT_TRUE(preparesWithoutAllocating(s, many));
    EXPECT_EQ(s.getNthSortedValue(999, false), 999.0);
    // One value beyond the largest count so far forces a new allocation, which the scope refuses.
    many.push_back(-1.0);
    EXPECT_FALSE(preparesWithoutAllocating(s, many));
}

TEST(ValueStatistics, FailedAllocationLeavesNoStorage)
{
    const double values[] = {2, 1};
    QEL_ValueStatistics s(2, values);
    // Built before the scope opens, so that the allocation refused there is the one prepare makes.
    // Five values don't fit the storage made for two.
    std::vector<double> more(5, 1.0);
    {
        qel_detail::AllocationFailureScope noMemory(0);
        EXPECT_FALSE(s.prepare(more.size(), more.data()));
    }
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(s.getNthSortedIndex(0, false), kNoIndex);
    // Without storage even a small array needs a new allocation.
    {
        qel_detail::AllocationFailureScope noMemory(0);
        EXPECT_FALSE(s.prepare(2, values));
    }
    EXPECT_TRUE(s.prepare(2, values));
    EXPECT_EQ(s.getNthSortedIndex(0, false), 1u);
    // A byte size that overflows is refused before any allocation is tried.
    EXPECT_FALSE(s.prepare(SIZE_MAX / 2, values));
    EXPECT_FALSE(s.isValid());
}

TEST(ValueStatistics, CopiesOwnTheirIndex)
{
    const double values[] = {5, 5, 1, 3};
    auto* source = new QEL_ValueStatistics(4, values);
    // The mean, (5 + 5 + 1 + 3) / 4 = 3.5, is asked for before copying, so the copies are taken
    // from an object that has already worked it out.
    const double mean = source->getMeanValue();
    QEL_ValueStatistics copy(*source);
    QEL_ValueStatistics assigned;
    assigned = *source;
    // The source is given up before the copies are read, so their answers can't lean on its index.
    source->Release();
    for (const QEL_ValueStatistics* s : {&copy, &assigned}) {
        ASSERT_TRUE(s->isValid());
        EXPECT_EQ(s->getNthSortedValue(0, false), 1.0);
        EXPECT_EQ(s->getNthSortedValue(1, false), 3.0);
        EXPECT_EQ(s->getNthSortedValue(3, false), 5.0);
        EXPECT_EQ(s->getNthSortedIndex(0, false), 2u);
        EXPECT_EQ(s->getMeanValue(), mean);
        EXPECT_EQ(s->getMedianValue(), 4.0);
        // The reference count belongs to the object and is not copied: each target counts one
        // holder of its own.
        EXPECT_EQ(s->RefCount(), 1);
    }
    {
        // Without memory for the index a copy is invalid and has no mean either.
        qel_detail::AllocationFailureScope noMemory(0);
        QEL_ValueStatistics failed(copy);
        EXPECT_FALSE(failed.isValid());
        EXPECT_EQ(failed.getMeanValue(), QEL_UNSET);
        EXPECT_EQ(failed.getNthSortedIndex(0, false), kNoIndex);
    }
    // Assigning an object to itself must not drop the index before it is read. Sorted, the values
    // are 1, 3, 5, 5, so rank 1 is still position 3.
    const QEL_ValueStatistics& alias = assigned;
    assigned = alias;
    EXPECT_EQ(assigned.getNthSortedIndex(1, false), 3u);
    // Assigning invalid statistics makes the target invalid.
    assigned = QEL_ValueStatistics();
    EXPECT_FALSE(assigned.isValid());
}

TEST(ValueStatistics, SmartPointerAndKind)
{
    QEL_ValueStatistics_ptr p;
    p.Create(new QEL_ValueStatistics);
    EXPECT_STREQ(p.IsA(), "QEL_ValueStatistics");
    EXPECT_TRUE(p.IsAKindOf("QEL_BaseUnknown"));
    QEL_BaseUnknown_ptr base(p);
    // Converting to a kind the object doesn't have gives a null pointer, while converting back to
    // its real kind gives the same object, not a copy.
    QEL_Histogram_ptr wrong(base);
    EXPECT_TRUE(wrong.IsNull());
    QEL_ValueStatistics_ptr back(base);
    EXPECT_EQ(back.DataPtr(), p.DataPtr());
}

} // namespace
