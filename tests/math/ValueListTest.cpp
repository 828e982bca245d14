/*
 * Checks that the value lists fill new places with default elements and compare through the
 * elements' own equality, not byte by byte.
 */
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ValueLists, GrowWithDefaultsAndCompareByTheElementsEquality)
{
    ListOfQEL_2dPoint points;
    points.resize(2);
    EXPECT_EQ(points[1], QEL_2dPoint(0, 0));
    ListOfQEL_Interval ranges;
    ranges.resize(1);
    EXPECT_FALSE(ranges[0].isValid());

    ListOfQEL_3dPoint a;
    a.Append(QEL_3dPoint(1, 2, 3));
    a.Append(QEL_3dPoint(0.0, 0, 0));
    ListOfQEL_3dPoint b(a);
    // -0.0 equals 0.0 although the bits differ, so the lists still match.
    b[1] = QEL_3dPoint(-0.0, 0, 0);
    EXPECT_EQ(a, b);
    b[1].z = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(a, b);
    // Comparing a list with itself must still visit the elements.
    EXPECT_NE(b, b) << "a NaN coordinate equals nothing";

    ListOfListOfQEL_3dPoint nested;
    nested.Append(a);
    EXPECT_TRUE(nested.contains(a, false));
    EXPECT_FALSE(nested.contains(b, false));
}

} // namespace
