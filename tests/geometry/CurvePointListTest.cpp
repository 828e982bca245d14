#include <gtest/gtest.h>

#include "qel/geometry/Curve1dPoint.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"

// The curve point records as list elements: new elements are default records, placed copies
// lose the limit side (copy construction), assigned ones keep it, and equality ignores positions.

namespace {

template <class Record>
Record makeRecord(double firstDerivative, QEL_LimitSide side, double position = 0.0)
{
    constexpr size_t dim = sizeof(typename Record::Point) / sizeof(double);
    double data[2 * dim];
    for (size_t i = 0; i < dim; ++i) {
        data[i] = position;
        data[dim + i] = firstDerivative;
    }
    return Record(1, data, side);
}

// A record built in place keeps its side; one returned by value may have passed a copy.
template <class Record>
void setRecord(Record& r, double firstDerivative, QEL_LimitSide side, double position = 0.0)
{
    r = makeRecord<Record>(firstDerivative, side, position);
    r.setLimitSide(side);
}

template <class Record>
struct ListOf;
template <>
struct ListOf<QEL_Curve1dPoint> {
    using type = ListOfQEL_Curve1dPoint;
};

template <>
struct ListOf<QEL_Curve2dPoint> {
    using type = ListOfQEL_Curve2dPoint;
};
template <>
struct ListOf<QEL_Curve3dPoint> {
    using type = ListOfQEL_Curve3dPoint;
};

template <class Record>
class CurvePointList : public ::testing::Test {};

using Records = ::testing::Types<QEL_Curve1dPoint, QEL_Curve2dPoint, QEL_Curve3dPoint>;
TYPED_TEST_SUITE(CurvePointList, Records);

} // namespace

TYPED_TEST(CurvePointList, ResizeMakesDefaultRecords)
{
    typename ListOf<TypeParam>::type list;
    list.resize(3);
    EXPECT_EQ(list[2].getDerivativeDepth(), -1);
    EXPECT_TRUE(list[2] == TypeParam());
}

TYPED_TEST(CurvePointList, PlacedCopiesDropTheSideAssignedOnesKeepIt)
{
    typename ListOf<TypeParam>::type list(1);
    TypeParam r;
    setRecord(r, 2.0, QEL_LIMIT_FROM_ABOVE);
    list.Append(r);
    EXPECT_EQ(list[0].getLimitSide(), QEL_LIMIT_FROM_BELOW);
    list[0] = r;
    EXPECT_EQ(list[0].getLimitSide(), QEL_LIMIT_FROM_ABOVE);
    list.Append(r); // grows: every element is copied into new storage
    EXPECT_EQ(list[0].getLimitSide(), QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(list[0].getDerivativeDepth(), 1);

    for (size_t i = 0; i < 2; ++i)
        setRecord(list[i], static_cast<double>(i + 1), QEL_LIMIT_FROM_ABOVE);
    list.swap(0, 1);
    // The element that went through the exchange temporary lost its side.
    EXPECT_EQ(list[1].getLimitSide(), QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(list[0].getLimitSide(), QEL_LIMIT_FROM_ABOVE);
}

TYPED_TEST(CurvePointList, EqualityAndSearchIgnorePositions)
{
    typename ListOf<TypeParam>::type a, b;
    a.resize(1);
    b.resize(1);
    setRecord(a[0], 1.0, QEL_LIMIT_FROM_ABOVE, 5.0);
    setRecord(b[0], 1.0, QEL_LIMIT_FROM_ABOVE, 6.0);
    EXPECT_TRUE(a == b);
    size_t index = 7;
    EXPECT_TRUE(a.findFirst(b[0], index));
    EXPECT_EQ(index, 0u);
    b[0].setLimitSide(QEL_LIMIT_FROM_BELOW);
    EXPECT_FALSE(a == b);
}
