#include "qel/qel.h"
#include "support/ListElements.h"

#include <gtest/gtest.h>

#include <limits>

// The whole interface must compile for element types with their own copy semantics.
template class QEL_List<QEL_TestPointRecord>;
template class QEL_List<QEL_TestOwningRecord>;
template class QEL_List<QEL_TestHandle>;

namespace {

// Fills r in place: returning a record by value could copy it and reset its limit side.
const QEL_TestPointRecord& set(QEL_TestPointRecord& r, double firstDerivative, int limitSide, double position = 0.0)
{
    r.depth = 1;
    r.position = position;
    r.derivative[0] = firstDerivative;
    r.limitSide = limitSide;
    r.scratch = 42.0;
    return r;
}

TEST(ListElements, NewRecordsAreDefaultConstructed)
{
    QEL_List<QEL_TestPointRecord> points(0);
    points.resize(2);
    EXPECT_EQ(points[1].depth, 0);
    EXPECT_EQ(points[1].position, QEL_UNSET);
    EXPECT_EQ(points[1].derivative[0], 1.0);

    QEL_List<QEL_TestOwningRecord> owning(0);
    owning.resize(3);
    EXPECT_EQ(owning[2].count(), 0u);
    EXPECT_EQ(owning[2].values(), nullptr);
}

TEST(ListElements, PlacedCopiesAreWhatTheCopyConstructorMakes)
{
    QEL_TestPointRecord r;
    QEL_List<QEL_TestPointRecord> points(1);
    points.Append(set(r, 2.0, 1));
    EXPECT_EQ(points[0].limitSide, 0); // copy-constructed
    EXPECT_EQ(points[0].scratch, 0.0);
    points[0] = set(r, 2.0, 1);
    EXPECT_EQ(points[0].limitSide, 1); // assigned
    EXPECT_EQ(points[0].scratch, 0.0);

    // Growth copies every element into new storage.
    points.Append(set(r, 3.0, 1));
    EXPECT_EQ(points[0].limitSide, 0);
    EXPECT_EQ(points[0].derivative[0], 2.0);
}

// The element that passes through the exchange temporary loses its limit side; the other keeps it.
TEST(ListElements, ExchangeThroughTheTemporary)
{
    QEL_TestPointRecord r;
    QEL_List<QEL_TestPointRecord> points(3);
    points.resize(3);
    for (size_t i = 0; i < 3; ++i)
        points[i] = set(r, static_cast<double>(i), 1);

    points.swap(0, 2);
    EXPECT_EQ(points[2].derivative[0], 0.0);
    EXPECT_EQ(points[2].limitSide, 0); // went from 0 to 2 through the temporary
    EXPECT_EQ(points[0].derivative[0], 2.0);
    EXPECT_EQ(points[0].limitSide, 1);

    for (size_t i = 0; i < 3; ++i)
        points[i] = set(r, static_cast<double>(i), 1);
    points.reverse();
    EXPECT_EQ(points[2].derivative[0], 0.0);
    EXPECT_EQ(points[2].limitSide, 0); // lower to upper
    EXPECT_EQ(points[0].limitSide, 1);
    EXPECT_EQ(points[1].limitSide, 1); // the middle is not touched

    points.swap(1, 1);
    EXPECT_EQ(points[1].limitSide, 0); // same steps with i = j
}

TEST(ListElements, RecordsCompareByTheirOwnEquality)
{
    QEL_TestPointRecord r;
    QEL_List<QEL_TestPointRecord> a, b;
    a.Append(set(r, 1.0, 0, 5.0));
    b.Append(set(r, 1.0, 0, 6.0));
    EXPECT_TRUE(a == b); // the position is not compared
    b[0].limitSide = 1;
    EXPECT_FALSE(a == b);
    size_t index = 3;
    EXPECT_FALSE(a.findFirst(b[0], index));
    EXPECT_EQ(index, 3u);

    QEL_List<QEL_TestOwningRecord> c, d;
    c.Append(QEL_TestOwningRecord(3, 1.0));
    d.Append(QEL_TestOwningRecord(3, 1.0));
    EXPECT_TRUE(c == d);
    d.Append(QEL_TestOwningRecord(0));
    EXPECT_FALSE(c == d);
    EXPECT_TRUE(d.findLast(QEL_TestOwningRecord(), index));
    EXPECT_EQ(index, 1u);
    QEL_TestOwningRecord withNan(1, std::numeric_limits<double>::quiet_NaN());
    d.Append(withNan);
    EXPECT_FALSE(d.contains(withNan, true));
}

// Owning elements go through every path that copies, assigns and destroys; ASan checks the rest.
TEST(ListElements, OwningRecordsSurviveShiftsGrowthAndExchanges)
{
    QEL_List<QEL_TestOwningRecord> list(2);
    for (size_t i = 0; i < 5; ++i)
        list.Prepend(QEL_TestOwningRecord(i + 1, 10.0 * static_cast<double>(i)));
    list.InsertAt(2, list[4]);
    list.Append(list.Start());
    list.RemovePosition(1);
    list.reverse();
    list.swap(0, 3);
    list.RemoveValue(QEL_TestOwningRecord(1, 0.0));
    QEL_List<QEL_TestOwningRecord> copy(list);
    copy.SetAll(copy.Start());
    list = copy;

    ASSERT_EQ(list.size(), 5u);
    for (size_t i = 0; i < list.size(); ++i) {
        ASSERT_EQ(list[i].count(), 3u);
        EXPECT_EQ(list[i].values()[0], 20.0);
        EXPECT_EQ(list[i].values()[2], 22.0);
    }
}

TEST(ListElements, HandlesCompareByIdentity)
{
    QEL_List<QEL_TestHandle> handles;
    handles.Append(QEL_TestHandle(1));
    handles.Append(QEL_TestHandle(2));
    const QEL_List<QEL_TestHandle>& same = handles;
    EXPECT_TRUE(handles == same);
    const QEL_List<QEL_TestHandle> copy(handles);
    EXPECT_FALSE(handles == copy);

    size_t index = 5;
    EXPECT_TRUE(handles.findFirst(handles[1], index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(handles.contains(copy[1], false));
    EXPECT_FALSE(handles.findLast(QEL_TestHandle(1), index));
    handles.RemoveValue(copy[0]);
    EXPECT_EQ(handles.size(), 2u);
    handles.RemoveValue(handles[0]);
    ASSERT_EQ(handles.size(), 1u);
    EXPECT_EQ(handles[0].item(), 2);
}

} // namespace
