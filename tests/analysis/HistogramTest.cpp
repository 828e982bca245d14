// Histograms of values worked by hand, their refusals, and bins that hold every value once.
#include "qel/qel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr size_t kNoIndex = static_cast<size_t>(-2);

struct ExpectedBin {
    double lower, upper;
    size_t first, count;
};

// The values 0, 1, ..., 9 in a scrambled order, so the bins must come from the sorted index.
const double kTen[] = {3, 9, 0, 7, 1, 8, 2, 6, 4, 5};

void expectBins(const QEL_Histogram_ptr& h, const std::vector<ExpectedBin>& bins)
{
    ASSERT_TRUE(h.IsValid());
    ASSERT_EQ(h->getBinCount(), bins.size());
    for (size_t i = 0; i < bins.size(); ++i) {
        const QEL_HistogramBin_ptr bin = h->getBin(i);
        ASSERT_TRUE(bin.IsValid());
        EXPECT_NEAR(bin->getBinInterval()[0], bins[i].lower, 1e-12) << i;
        EXPECT_NEAR(bin->getBinInterval()[1], bins[i].upper, 1e-12) << i;
        EXPECT_EQ(bin->getIndexOfFirstElement(), bins[i].first) << i;
        EXPECT_EQ(bin->getElementCount(), bins[i].count) << i;
    }
    EXPECT_TRUE(h->getBin(bins.size()).IsNull());
}

TEST(Histogram, NoOutliersFiveBins)
{
    QEL_ValueStatistics s(10, kTen);
    const double fractions[] = {0.0, 0.0};
    QEL_Histogram_ptr h;
    ASSERT_TRUE(s.createHistogram(0, fractions, 5, h));
    EXPECT_EQ(h->getOwner(), &s);
    expectBins(h, {{0, 1.8, 0, 2}, {1.8, 3.6, 2, 2}, {3.6, 5.4, 4, 2}, {5.4, 7.2, 6, 2}, {7.2, 9, 8, 2}});
    const QEL_Interval range = h->getValueRangeOfBin(2);
    EXPECT_EQ(range[0], 4.0);
    EXPECT_EQ(range[1], 5.0);
    EXPECT_FALSE(h->getValueRangeOfBin(5).isValid());

    // Mode 7 is mode 0, and the fractions are checked but unused.
    QEL_Histogram_ptr h7;
    const double used[] = {0.2, 0.1};
    ASSERT_TRUE(s.createHistogram(7, used, 5, h7));
    expectBins(h7, {{0, 1.8, 0, 2}, {1.8, 3.6, 2, 2}, {3.6, 5.4, 4, 2}, {5.4, 7.2, 6, 2}, {7.2, 9, 8, 2}});
}

TEST(Histogram, ValueBasedOutliers)
{
    QEL_ValueStatistics s(10, kTen);
    const double fractions[] = {0.1, 0.1};
    QEL_Histogram_ptr h;
    ASSERT_TRUE(s.createHistogram(1, fractions, 4, h));
    expectBins(h, {{0, 0.9, 0, 1},
                   {0.9, 2.7, 1, 2},
                   {2.7, 4.5, 3, 2},
                   {4.5, 6.3, 5, 2},
                   {6.3, 8.1, 7, 2},
                   {8.1, 9, 9, 1}});
    const QEL_Interval range = h->getValueRangeOfBin(5);
    EXPECT_EQ(range[0], 9.0);
    EXPECT_EQ(range[1], 9.0);
}

TEST(Histogram, QuantityBasedOutliers)
{
    QEL_ValueStatistics s(10, kTen);
    const double fractions[] = {0.2, 0.2};
    QEL_Histogram_ptr h;
    ASSERT_TRUE(s.createHistogram(2, fractions, 2, h));
    expectBins(h, {{0, 2, 0, 2}, {2, 4.5, 2, 3}, {4.5, 7, 5, 3}, {7, 9, 8, 2}});
}

TEST(Histogram, OneSidedOutliers)
{
    QEL_ValueStatistics s(10, kTen);
    QEL_Histogram_ptr h;
    // Only the upper cut: no lower outlier bin.
    const double upperOnly[] = {0.0, 0.1};
    ASSERT_TRUE(s.createHistogram(1, upperOnly, 2, h));
    expectBins(h, {{0, 4.05, 0, 5}, {4.05, 8.1, 5, 4}, {8.1, 9, 9, 1}});
    // Only the lower number: no upper outlier bin, the last regular bin reaches the maximum.
    const double lowerOnly[] = {0.2, 0.0};
    ASSERT_TRUE(s.createHistogram(2, lowerOnly, 2, h));
    expectBins(h, {{0, 2, 0, 2}, {2, 5.5, 2, 4}, {5.5, 9, 6, 4}});
}

TEST(Histogram, RoundingLeavesNoValueOutside)
{
    // 3 * (0.9 / 3) falls just short of 0.9: the last bin still takes it.
    const double values[] = {0.9, 0.0, 0.45};
    ASSERT_LT(3.0 * (0.9 / 3.0), 0.9);
    QEL_ValueStatistics s(3, values);
    const double none[] = {0.0, 0.0};
    for (int mode : {0, 1, 2}) {
        QEL_Histogram_ptr h;
        ASSERT_TRUE(s.createHistogram(mode, none, 3, h)) << mode;
        ASSERT_EQ(h->getBinCount(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(h->getBin(i)->getIndexOfFirstElement(), i) << mode;
            EXPECT_EQ(h->getBin(i)->getElementCount(), 1u) << mode;
        }
    }
}

TEST(Histogram, EmptyBinsAndEqualValues)
{
    const double threes[] = {3, 3, 3, 3};
    QEL_ValueStatistics s(4, threes);
    const double none[] = {0.0, 0.0}, some[] = {0.1, 0.1};
    QEL_Histogram_ptr h;
    ASSERT_TRUE(s.createHistogram(0, none, 3, h));
    expectBins(h, {{3, 3, 0, 4}, {3, 3, kNoIndex, 0}, {3, 3, kNoIndex, 0}});
    EXPECT_FALSE(h->getValueRangeOfBin(1).isValid());
    EXPECT_EQ(h->getValueRangeOfBin(0)[1], 3.0);

    // No width between the cuts: false, with the histogram made so far.
    QEL_Histogram_ptr v;
    EXPECT_FALSE(s.createHistogram(1, some, 3, v));
    expectBins(v, {{3, 3, 0, 4}});
    QEL_Histogram_ptr q;
    EXPECT_FALSE(s.createHistogram(2, none, 3, q));
    ASSERT_TRUE(q.IsValid());
    EXPECT_EQ(q->getBinCount(), 0u);

    // Gaps give empty regular bins.
    const double gap[] = {0, 0, 10};
    QEL_ValueStatistics g(3, gap);
    ASSERT_TRUE(g.createHistogram(0, none, 4, h));
    expectBins(h, {{0, 2.5, 0, 2}, {2.5, 5, kNoIndex, 0}, {5, 7.5, kNoIndex, 0}, {7.5, 10, 2, 1}});
}

TEST(Histogram, RefusalsLeaveTheResultAsItWas)
{
    QEL_ValueStatistics s(10, kTen);
    QEL_Histogram_ptr held;
    held.Create(new QEL_Histogram);
    const QEL_Histogram* original = held.DataPtr();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double bad[][2] = {{0.25, 0.0}, {0.0, 0.25}, {-0.01, 0.0}, {0.0, -0.0001}, {nan, 0.0}, {0.0, nan}};
    for (int mode : {0, 1, 2}) {
        for (const auto& f : bad)
            EXPECT_FALSE(s.createHistogram(mode, f, 4, held));
        const double good[] = {0.1, 0.1};
        EXPECT_FALSE(s.createHistogram(mode, good, 0, held));
        EXPECT_FALSE(s.createHistogram(mode, nullptr, 4, held));
        EXPECT_FALSE(QEL_ValueStatistics().createHistogram(mode, good, 4, held));
    }
    EXPECT_EQ(held.DataPtr(), original);
    EXPECT_EQ(held->RefCount(), 1);
}

TEST(Histogram, ValueRangeThatIsNotFiniteIsRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> cases = {
        {1, 2, nan}, {nan}, {-inf, 0, 1}, {0, inf}, {-1.7e308, 1.7e308}};
    const double none[] = {0.0, 0.0};
    for (const auto& values : cases) {
        QEL_ValueStatistics s(values.size(), values.data());
        ASSERT_TRUE(s.isValid());
        QEL_Histogram_ptr h;
        for (int mode : {0, 1, 2})
            EXPECT_FALSE(s.createHistogram(mode, none, 2, h));
        EXPECT_TRUE(h.IsNull());
    }
}

TEST(Histogram, RandomValuesFallIntoTheirBinsOnce)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> uniform(-50.0, 50.0);
    for (int round = 0; round < 100; ++round) {
        std::vector<double> v(1 + rng() % 200);
        for (double& x : v)
            x = rng() % 3 == 0 ? std::round(uniform(rng)) : uniform(rng);
        QEL_ValueStatistics s(v.size(), v.data());
        const double fractions[] = {(rng() % 25) / 100.0, (rng() % 25) / 100.0};
        const int mode = static_cast<int>(rng() % 3);
        const size_t bins = 1 + rng() % 12;
        QEL_Histogram_ptr h;
        if (!s.createHistogram(mode, fractions, bins, h))
            continue;
        size_t next = 0;
        for (size_t i = 0; i < h->getBinCount(); ++i) {
            const QEL_HistogramBin_ptr bin = h->getBin(i);
            const size_t count = bin->getElementCount();
            if (count == 0) {
                EXPECT_EQ(bin->getIndexOfFirstElement(), kNoIndex);
                continue;
            }
            ASSERT_EQ(bin->getIndexOfFirstElement(), next) << round;
            // Every value lies in its bin's interval, up to the rounding of the last bound.
            const QEL_Interval interval = bin->getBinInterval();
            const QEL_Interval range = h->getValueRangeOfBin(i);
            EXPECT_GE(range[0], interval[0] - 1e-9) << round << " " << i;
            EXPECT_LE(range[1], interval[1] + 1e-9) << round << " " << i;
            next += count;
        }
        EXPECT_EQ(next, v.size()) << round;
    }
}

TEST(Histogram, BinsOutliveTheirHistogram)
{
    QEL_ValueStatistics s(10, kTen);
    const double none[] = {0.0, 0.0};
    QEL_HistogramBin_ptr bin;
    {
        QEL_Histogram_ptr h;
        ASSERT_TRUE(s.createHistogram(0, none, 2, h));
        bin = h->getBin(1);
        EXPECT_EQ(bin->RefCount(), 2);
    }
    EXPECT_EQ(bin->RefCount(), 1);
    EXPECT_EQ(bin->getElementCount(), 5u);
    EXPECT_STREQ(bin.IsA(), "QEL_HistogramBin");

    QEL_HistogramBin plain;
    EXPECT_FALSE(plain.getBinInterval().isValid());
    EXPECT_EQ(plain.getIndexOfFirstElement(), kNoIndex);
    EXPECT_EQ(plain.getElementCount(), kNoIndex);
    QEL_HistogramBin copy(*bin);
    EXPECT_EQ(copy.getIndexOfFirstElement(), 5u);
    EXPECT_EQ(copy.getBinInterval()[1], 9.0);

    QEL_Histogram empty;
    EXPECT_EQ(empty.getOwner(), nullptr);
    EXPECT_EQ(empty.getBinCount(), 0u);
    EXPECT_FALSE(empty.getValueRangeOfBin(0).isValid());
}

} // namespace
