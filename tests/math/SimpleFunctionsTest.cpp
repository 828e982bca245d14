/*
 * Checks the numeric helpers of QEL_SimpleFunctions: tolerance clamping, binomial coefficients,
 * sums of products, extremes, integer logarithm, angle reduction, rounding, sign and dot products.
 * Most run through edge cases such as NaN, signed zero, unset values and extreme integers.
 * Binomials and sums of products are also compared with values computed here in another way, so
 * that both sides are unlikely to share an error. The binomial function relies on a table that
 * grows on demand, so failed growth and growth from several threads at once are covered as well.
 */
#include "qel/math/SimpleFunctions.h"
#include "qel/math/Unset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <thread>
#include <vector>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double kPi = 3.141592653589793;
const double kTwoPi = 6.283185307179586;

TEST(ValidateTolerance, TableOfCases)
{
    struct Case {
        double value;
        bool zeroAllowed;
        double defaultValue, minimum, maximum;
        double expected;
    };
    // The cases follow an order of decisions: a negative value or a forbidden zero gives the
    // default, an allowed zero stays, then the minimum is applied and after it the maximum. The
    // order shows when the bounds are crossed: with minimum 2 and maximum 1, 0.5 gives 2 and 3
    // gives 1.
    const Case cases[] = {
        {-1.0, true, 0.5, 1e-6, 1.0, 0.5},        // negative: default
        {-0.0, false, 0.5, 1e-6, 1.0, 0.5},       // signed zero not allowed: default
        {0.0, false, 0.5, 1e-6, 1.0, 0.5},        // zero not allowed: default
        {0.0, true, 0.5, 1e-6, 1.0, 0.0},         // allowed zero stays, even below the minimum
        {1e-9, true, 0.5, 1e-6, 1.0, 1e-6},       // below the minimum
        {2.0, true, 0.5, 1e-6, 1.0, 1.0},         // above the maximum
        {0.25, false, 0.5, 1e-6, 1.0, 0.25},      // inside
        {1e-6, false, 0.5, 1e-6, 1.0, 1e-6},      // on the bounds
        {1.0, false, 0.5, 1e-6, 1.0, 1.0},
        {QEL_UNSET, false, 0.5, 1e-6, 1.0, 1.0},  // the unset value is huge: maximum
        {0.5, false, 0.1, 2.0, 1.0, 2.0},         // crossed bounds: below minimum gives minimum
        {3.0, false, 0.1, 2.0, 1.0, 1.0},         // crossed bounds: otherwise maximum
        {0.5, false, 0.1, NaN, NaN, 0.5},         // NaN bounds never apply
        {-1.0, false, NaN, 0.0, 1.0, NaN},        // the default is returned as given
    };
    for (const Case& c : cases) {
        const double got =
            QEL_SimpleFunctions::validateTolerance(c.value, c.zeroAllowed, c.defaultValue, c.minimum, c.maximum);
        // NaN is not equal even to itself, so an expected NaN needs its own check.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << c.value;
        else
            EXPECT_EQ(got, c.expected) << c.value << " zeroAllowed " << c.zeroAllowed;
    }
    // A NaN value is not replaced by the default; it comes back as NaN.
    EXPECT_TRUE(std::isnan(QEL_SimpleFunctions::validateTolerance(NaN, false, 0.5, 1e-6, 1.0)));
    EXPECT_FALSE(std::signbit(QEL_SimpleFunctions::validateTolerance(0.0, true, 0.5, 1e-6, 1.0)));
}

TEST(SimpleFunctions, FcmpComparesMagnitudes)
{
    // Signs are ignored, so 2 and -2 agree even with tolerance 0. A difference of exactly the
    // tolerance still counts as equal, and a NaN in any position gives false.
    EXPECT_TRUE(QEL_SimpleFunctions::fcmp(2.0, -2.0, 0.0));
    EXPECT_TRUE(QEL_SimpleFunctions::fcmp(1.0, 1.25, 0.25));
    EXPECT_FALSE(QEL_SimpleFunctions::fcmp(1.0, 1.5, 0.25));
    EXPECT_FALSE(QEL_SimpleFunctions::fcmp(NaN, 1.0, 1.0));
    EXPECT_FALSE(QEL_SimpleFunctions::fcmp(1.0, NaN, 1.0));
    EXPECT_FALSE(QEL_SimpleFunctions::fcmp(1.0, 1.0, NaN));
}

// C(n, k) by the multiplicative formula in 128 bits; exact for n <= 67.
std::uint64_t referenceBinomial(unsigned n, unsigned k)
{
    // After step i, c is C(n - k + i, i), a whole number, so the division leaves no remainder. For
    // C(4, 2): 1 * 3 / 1 = 3, then 3 * 4 / 2 = 6. The product before the division can exceed 64
    // bits, hence the wider type.
    unsigned __int128 c = 1;
    for (unsigned i = 1; i <= k; ++i)
        c = c * (n - k + i) / i;
    return static_cast<std::uint64_t>(c);
}

TEST(BinomialCoefficient, SmallCasesAndOutOfRange)
{
    EXPECT_EQ(QEL_SimpleFunctions::getBinomialCoefficient(5, 7), 0u);
    EXPECT_EQ(QEL_SimpleFunctions::getBinomialCoefficient(0, 0), 1u);
    EXPECT_EQ(QEL_SimpleFunctions::getBinomialCoefficient(7, 0), 1u);
    EXPECT_EQ(QEL_SimpleFunctions::getBinomialCoefficient(7, 7), 1u);
    EXPECT_EQ(QEL_SimpleFunctions::getBinomialCoefficient(4, 2), 6u);
    EXPECT_EQ(QEL_SimpleFunctions::getBinomialCoefficient(12, 5), 792u);
    // Trivial cases never touch the table, however large n is.
    EXPECT_EQ(QEL_SimpleFunctions::getBinomialCoefficient(UINT64_MAX, 0), 1u);
    EXPECT_EQ(QEL_SimpleFunctions::getBinomialCoefficient(UINT64_MAX, UINT64_MAX), 1u);
    EXPECT_EQ(QEL_SimpleFunctions::getBinomialCoefficient(3, UINT64_MAX), 0u);
}

TEST(BinomialCoefficient, ExactUpToRow67)
{
    // Row 67 is the last whose entries all fit: C(68, 34) is twice C(67, 33), about 2.8e19, and
    // 2^64 is about 1.8e19.
    for (unsigned n = 0; n <= 67; ++n)
        for (unsigned k = 0; k <= n; ++k)
            ASSERT_EQ(QEL_SimpleFunctions::getBinomialCoefficient(n, k), referenceBinomial(n, k)) << n << " " << k;
    EXPECT_EQ(QEL_SimpleFunctions::getBinomialCoefficient(67, 33), 14226520737620288370ull);
}

TEST(BinomialCoefficient, WrapsModulo2To64BeyondRow67)
{
    // Row sums are 2^n, which is 0 modulo 2^64 from n = 64; rows stay symmetric.
    for (std::uint64_t n = 60; n <= 90; ++n) {
        // Unsigned addition wraps modulo 2^64 just as the coefficients do, so the row sum stays a
        // valid check after they overflow.
        std::uint64_t sum = 0;
        for (std::uint64_t k = 0; k <= n; ++k) {
            sum += QEL_SimpleFunctions::getBinomialCoefficient(n, k);
            ASSERT_EQ(QEL_SimpleFunctions::getBinomialCoefficient(n, k),
                      QEL_SimpleFunctions::getBinomialCoefficient(n, n - k));
        }
        // Shifting a 64-bit value by 64 or more is undefined, so the expected 0 is written out for
        // those rows.
        EXPECT_EQ(sum, n < 64 ? (std::uint64_t(1) << n) : 0u) << n;
    }
}

TEST(BinomialCoefficient, ImpossibleTableIsAnAllocationFailure)
{
    // With 0 < k < n the table is needed. A triangle of 2^40 rows has about 2^79 entries, more
    // than can be addressed. In the next call even the row count n + 1 would wrap to 0 in 64 bits.
    EXPECT_THROW(QEL_SimpleFunctions::getBinomialCoefficient(std::uint64_t(1) << 40, 3), std::bad_alloc);
    EXPECT_THROW(QEL_SimpleFunctions::getBinomialCoefficient(UINT64_MAX, 1), std::bad_alloc);
    // The table is intact afterwards.
    EXPECT_EQ(QEL_SimpleFunctions::getBinomialCoefficient(20, 10), 184756u);
}

TEST(BinomialCoefficient, ThreadsGrowingTheTableAtOnce)
{
    // Independent truth: rows built here by addition, modulo 2^64 like the library's.
    const std::uint64_t depth = 400;
    std::vector<std::vector<std::uint64_t>> rows(depth + 1);
    for (std::uint64_t n = 0; n <= depth; ++n) {
        // Filling with ones sets both ends of the row; the inner entries are then the sum of the
        // two above them. The rows are complete before any thread starts, so the threads can read
        // them without a lock.
        rows[n].assign(n + 1, 1);
        for (std::uint64_t k = 1; k < n; ++k)
            rows[n][k] = rows[n - 1][k - 1] + rows[n - 1][k];
    }
    const unsigned threadCount = 8;
    std::atomic<unsigned> ready{0};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the threads run; the rest
    // is shared by reference.
    for (unsigned t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            // A starting gate: each thread reports in and spins until all eight have, so that they
            // reach the table together.
            ++ready;
            while (ready.load() < threadCount) {
            }
            // Each thread climbs in its own stride, so growth and reads interleave.
            for (std::uint64_t n = 100 + t; n <= depth; n += 1 + t % 3)
                for (std::uint64_t k = 0; k <= n; k += 7)
                    if (QEL_SimpleFunctions::getBinomialCoefficient(n, k) != rows[n][k])
                        ++mismatches;
        });
    // The threads refer to local variables, so they must end before these go away. Destroying a
    // thread that has not been joined would also terminate the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(SigmaFunction, SpecialCases)
{
    const double v[] = {1.0, 2.0, 3.0};
    // The sum over all products of k distinct entries: for k = 2 it is 1 * 2 + 1 * 3 + 2 * 3 = 11.
    // For k = 0 it is the empty product 1, even without an array.
    EXPECT_EQ(QEL_SimpleFunctions::getSigmaFunction(v, 3, 2), 11.0);
    EXPECT_EQ(QEL_SimpleFunctions::getSigmaFunction(v, 3, 1), 6.0);
    EXPECT_EQ(QEL_SimpleFunctions::getSigmaFunction(v, 3, 3), 6.0);
    EXPECT_EQ(QEL_SimpleFunctions::getSigmaFunction(v, 3, 0), 1.0);
    EXPECT_EQ(QEL_SimpleFunctions::getSigmaFunction(nullptr, 0, 0), 1.0);
    // Asking for more factors than there are values, or passing null with a nonzero count, gives
    // the unset value.
    EXPECT_EQ(QEL_SimpleFunctions::getSigmaFunction(v, 3, 4), QEL_UNSET);
    EXPECT_EQ(QEL_SimpleFunctions::getSigmaFunction(v, 0, 1), QEL_UNSET);
    EXPECT_EQ(QEL_SimpleFunctions::getSigmaFunction(nullptr, 3, 2), QEL_UNSET);
}

// Coefficients of prod (x + i), i = 1..n, in integers: the coefficient of x^(n-k) is e_k(1..n).
std::vector<double> elementaryOfFirstIntegers(unsigned n)
{
    std::vector<long double> poly{1.0L};
    for (unsigned i = 1; i <= n; ++i) {
        // Multiplying by (x + i) keeps each coefficient in place and adds i times it one place
        // further on, so index j ends up as the k of e_k. For n = 3 the list grows from 1 to 1 1,
        // then 1 3 2, then 1 6 11 6.
        std::vector<long double> next(poly.size() + 1, 0.0L);
        for (std::size_t j = 0; j < poly.size(); ++j) {
            next[j] += poly[j];
            next[j + 1] += poly[j] * i;
        }
        poly = next;
    }
    return std::vector<double>(poly.begin(), poly.end());
}

TEST(SigmaFunction, MatchesPolynomialCoefficientsOnBothSidesOfTheSubsetLimit)
{
    for (unsigned n : {5u, 12u, 16u, 17u, 20u, 40u}) {
        std::vector<double> values;
        for (unsigned i = 1; i <= n; ++i)
            values.push_back(i);
        const std::vector<double> e = elementaryOfFirstIntegers(n);
        for (unsigned k = 0; k <= n; ++k) {
            const double got = QEL_SimpleFunctions::getSigmaFunction(values.data(), n, k);
            // The tolerance is relative, as the values span a huge range: from 1 at k = 0 up to
            // 40!, about 8e47.
            EXPECT_NEAR(got, e[k], 1e-13 * e[k]) << "n " << n << " k " << k;
        }
    }
    // A large count that subsets could never enumerate.
    std::vector<double> ones(200, 1.0);
    // With all values 1, each product is 1 and the sum counts the subsets: 200 * 199 * 198 / 6 =
    // 1313400.
    EXPECT_EQ(QEL_SimpleFunctions::getSigmaFunction(ones.data(), 200, 3), 1313400.0);
}

TEST(SimpleFunctions, MinimumAndMaximum)
{
    const double v[] = {1.0, 3.0, 3.0, 2.0};
    // 42 is a marker that shows whether a call has written the index.
    std::size_t index = 42;
    EXPECT_EQ(QEL_SimpleFunctions::getMaximum(4, v, &index), 3.0);
    // The value 3 stands at positions 1 and 2; the first one wins.
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(QEL_SimpleFunctions::getMinimum(4, v, &index), 1.0);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(QEL_SimpleFunctions::getMaximum(4, v, nullptr), 3.0);

    const double nans[] = {NaN, NaN};
    // NaN is passed over, so an array of nothing else behaves like an empty one: the result is the
    // unset value of the matching sign and the index is SIZE_MAX - 1.
    EXPECT_EQ(QEL_SimpleFunctions::getMaximum(2, nans, &index), QEL_UNSET_NEGATIVE);
    EXPECT_EQ(index, SIZE_MAX - 1);
    index = 42;
    EXPECT_EQ(QEL_SimpleFunctions::getMinimum(0, v, &index), QEL_UNSET);
    EXPECT_EQ(index, SIZE_MAX - 1);

    const double withNaN[] = {NaN, -5.0, NaN, 7.0};
    EXPECT_EQ(QEL_SimpleFunctions::getMaximum(4, withNaN, &index), 7.0);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(QEL_SimpleFunctions::getMinimum(4, withNaN, &index), -5.0);
    EXPECT_EQ(index, 1u);

    index = 42;
    // Unlike an empty array, a null array leaves the index untouched.
    EXPECT_EQ(QEL_SimpleFunctions::getMaximum(3, nullptr, &index), QEL_UNSET_NEGATIVE);
    EXPECT_EQ(QEL_SimpleFunctions::getMinimum(3, nullptr, &index), QEL_UNSET);
    EXPECT_EQ(index, 42u);
}

TEST(SimpleFunctions, Ilog2)
{
    struct Case {
        int n, log, rest;
    };
    // Each case satisfies n = 2^log + rest with rest below 2^log, for example 10 = 8 + 2. INT_MAX
    // is 2^30 + (2^30 - 1), the largest rest possible.
    const Case cases[] = {{1, 0, 0},
                          {2, 1, 0},
                          {3, 1, 1},
                          {10, 3, 2},
                          {1024, 10, 0},
                          {1 << 30, 30, 0},
                          {(1 << 30) + 1, 30, 1},
                          {INT_MAX - 1, 30, (1 << 30) - 2},
                          {INT_MAX, 30, (1 << 30) - 1}};
    for (const Case& c : cases) {
        int rest = -7;
        EXPECT_EQ(QEL_SimpleFunctions::ilog2(c.n, &rest), c.log) << c.n;
        EXPECT_EQ(rest, c.rest) << c.n;
        EXPECT_EQ(QEL_SimpleFunctions::ilog2(c.n, nullptr), c.log);
    }
    // Zero and negative numbers have no logarithm: the result is -1 and rest keeps its old value.
    for (int n : {0, -1, INT_MIN}) {
        int rest = -7;
        EXPECT_EQ(QEL_SimpleFunctions::ilog2(n, &rest), -1);
        EXPECT_EQ(rest, -7);
    }
}

TEST(SimpleFunctions, Mod2Pi)
{
    EXPECT_EQ(QEL_SimpleFunctions::mod2Pi(7.0, false), 7.0 - kTwoPi);
    EXPECT_EQ(QEL_SimpleFunctions::mod2Pi(-1.0, false), -1.0);
    // Without the symmetric flag the sign of the angle is kept: -2 pi stays as it is, while +2 pi
    // becomes 0.
    EXPECT_EQ(QEL_SimpleFunctions::mod2Pi(-kTwoPi, false), -kTwoPi);
    EXPECT_EQ(QEL_SimpleFunctions::mod2Pi(1.0, false), 1.0);
    EXPECT_EQ(QEL_SimpleFunctions::mod2Pi(kTwoPi, false), 0.0);
    EXPECT_TRUE(std::isnan(QEL_SimpleFunctions::mod2Pi(NaN, true)));
    // Symmetric reduction stays congruent: 4 becomes 4 - 2 pi.
    EXPECT_EQ(QEL_SimpleFunctions::mod2Pi(4.0, true), 4.0 - kTwoPi);
    // The symmetric range includes -pi and excludes pi, so pi itself moves to the lower end.
    EXPECT_EQ(QEL_SimpleFunctions::mod2Pi(kPi, true), -kPi);
    EXPECT_EQ(QEL_SimpleFunctions::mod2Pi(1.0, true), 1.0);

    for (double angle = -40.0; angle <= 40.0; angle += 0.37) {
        for (bool symmetric : {false, true}) {
            const double r = QEL_SimpleFunctions::mod2Pi(angle, symmetric);
            // Reduction may only remove full turns, so this quotient has to be a whole number up
            // to rounding.
            const double turns = (angle - r) / kTwoPi;
            EXPECT_NEAR(turns, std::round(turns), 1e-12) << angle;
            if (angle >= 0.0) {
                EXPECT_GE(r, symmetric ? -kPi : 0.0) << angle;
                EXPECT_LT(r, symmetric ? kPi : kTwoPi) << angle;
            } else {
                // A negative angle ends up from -2 pi up to but not including 0, with or without
                // the symmetric flag.
                EXPECT_GE(r, -kTwoPi) << angle;
                EXPECT_LT(r, 0.0) << angle;
            }
        }
    }
}

TEST(SimpleFunctions, RoundSymmetric)
{
    // Halves go up towards positive infinity on both sides of zero: 1.25 becomes 1.3 but -1.25
    // becomes -1.2, and likewise 2.5 gives 3 and -2.5 gives -2.
    EXPECT_DOUBLE_EQ(QEL_SimpleFunctions::roundSymmetric(1.25, 1), 1.3);
    EXPECT_DOUBLE_EQ(QEL_SimpleFunctions::roundSymmetric(-1.25, 1), -1.2);
    EXPECT_EQ(QEL_SimpleFunctions::roundSymmetric(2.5, 0), 3.0);
    EXPECT_EQ(QEL_SimpleFunctions::roundSymmetric(-2.5, 0), -2.0);
    EXPECT_DOUBLE_EQ(QEL_SimpleFunctions::roundSymmetric(3.14159, 3), 3.142);
    // More than 12 decimals count as 12.
    const double x = 0.1234567890123456;
    EXPECT_EQ(QEL_SimpleFunctions::roundSymmetric(x, 13), QEL_SimpleFunctions::roundSymmetric(x, 12));
    EXPECT_EQ(QEL_SimpleFunctions::roundSymmetric(x, UINT_MAX), QEL_SimpleFunctions::roundSymmetric(x, 12));
    // Values too large to carry decimals come back as they are.
    EXPECT_EQ(QEL_SimpleFunctions::roundSymmetric(QEL_UNSET, 2), QEL_UNSET);
    EXPECT_EQ(QEL_SimpleFunctions::roundSymmetric(QEL_UNSET_NEGATIVE, 12), QEL_UNSET_NEGATIVE);
    EXPECT_TRUE(std::isnan(QEL_SimpleFunctions::roundSymmetric(NaN, 2)));
}

TEST(SimpleFunctions, Sign)
{
    EXPECT_EQ(QEL_SimpleFunctions::sign(0), 1);
    EXPECT_EQ(QEL_SimpleFunctions::sign(-3), -1);
    // INT_MIN has no positive counterpart in int, so a sign found by negating the number would
    // overflow here.
    EXPECT_EQ(QEL_SimpleFunctions::sign(INT_MIN), -1);
    // Both floating zeros count as positive, like the integer 0. The result 0 is left for NaN,
    // which is neither above nor below zero.
    EXPECT_EQ(QEL_SimpleFunctions::sign(0.0f), 1);
    EXPECT_EQ(QEL_SimpleFunctions::sign(-0.0f), 1);
    EXPECT_EQ(QEL_SimpleFunctions::sign(-2.0f), -1);
    EXPECT_EQ(QEL_SimpleFunctions::sign(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(QEL_SimpleFunctions::sign(0.0), 1);
    EXPECT_EQ(QEL_SimpleFunctions::sign(-0.0), 1);
    EXPECT_EQ(QEL_SimpleFunctions::sign(5.0), 1);
    EXPECT_EQ(QEL_SimpleFunctions::sign(-1e-300), -1);
    EXPECT_EQ(QEL_SimpleFunctions::sign(NaN), 0);
}

TEST(SimpleFunctions, DotProducts)
{
    const double a[] = {1.0, 2.0, 3.0};
    const double b[] = {4.0, -5.0, 6.0};
    // The plane version stops after two terms, 4 - 10 = -6; the third term adds 18 and gives 12.
    EXPECT_EQ(QEL_SimpleFunctions::getDotProduct2d(a, b), -6.0);
    EXPECT_EQ(QEL_SimpleFunctions::getDotProduct3d(a, b), 12.0);
}

} // namespace
