/*
 * Pins the reserved unset numbers to exact values and bit patterns and checks that isUnset accepts
 * the positive double alone. The bitsOf overloads copy a value's bytes into an integer of equal
 * width, so a change in the last bit shows up.
 */
#include "qel/math/Unset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(Unset, StoresTheReservedDouble)
{
    double value = 0.5;
    unset(value);
    EXPECT_EQ(value, 1.23432101234321e308);
    EXPECT_EQ(bitsOf(value), 0x7FE5F8BD9E331DD2u);
    EXPECT_TRUE(isUnset(value));
    EXPECT_TRUE(std::isfinite(value));
}

TEST(Unset, TestIsExactWithoutTolerance)
{
    // The neighbouring doubles on either side differ by one unit in the last place and already
    // count as set.
    EXPECT_FALSE(isUnset(std::nextafter(QEL_UNSET, 0.0)));
    EXPECT_FALSE(isUnset(std::nextafter(QEL_UNSET, std::numeric_limits<double>::infinity())));
    EXPECT_FALSE(isUnset(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(isUnset(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(isUnset(QEL_UNSET_NEGATIVE));
}

TEST(Unset, NegatedValueIsFinite)
{
    EXPECT_EQ(bitsOf(QEL_UNSET_NEGATIVE), 0xFFE5F8BD9E331DD2u);
    EXPECT_EQ(QEL_UNSET_NEGATIVE, -QEL_UNSET);
    EXPECT_TRUE(std::isfinite(QEL_UNSET_NEGATIVE));
    EXPECT_NE(QEL_UNSET_NEGATIVE, -std::numeric_limits<double>::infinity());
    // Neighbouring doubles of this size lie about 2e292 apart, so adding 1.0 rounds back to the
    // same value.
    EXPECT_EQ(QEL_UNSET_NEGATIVE + 1.0, QEL_UNSET_NEGATIVE);
    EXPECT_LT(QEL_UNSET_NEGATIVE, -1e300);
}

TEST(Unset, FloatValue)
{
    EXPECT_EQ(bitsOf(QEL_UNSET_FLOAT), 0x7EB9B851u);
    EXPECT_EQ(static_cast<double>(QEL_UNSET_FLOAT), 1.2343210235867887e38);
    // The float form widened is not the double unset value.
    EXPECT_FALSE(isUnset(QEL_UNSET_FLOAT));
}

} // namespace
