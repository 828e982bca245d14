/*
 * Pins down QEL_List and its named variants: capacity after each kind of growth, equality and
 * search by element type, and insertion, removal and exchange of elements. The tests look through
 * Vector() at the std::vector behind a list, so capacity and storage address can be checked along
 * with the contents. For smart pointer elements, reference counts show that an element holds one
 * reference and gives it back. The List fixture compares the number of live test objects before
 * and after a test, which also catches a count that went wrong unnoticed.
 */
#include "qel/qel.h"
#include "support/TestClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

void fill(QEL_List<int>& list, std::initializer_list<int> values)
{
    // Goes through Append and so grows a list that lacks room; tests that look at capacity or
    // address reserve enough beforehand.
    for (int v : values)
        list.Append(v);
}

std::vector<int> contents(const QEL_List<int>& list) { return list.Vector(); }

size_t capacity(const QEL_List<int>& list) { return list.Vector().capacity(); }

// Counts live test objects so that every test sees references it leaked or released twice.
class List : public ::testing::Test {
protected:
    // The check is against this starting value rather than zero, so objects that outlive a single
    // test do not disturb it.
    void SetUp() override { liveAtStart = QEL_TestLiveCount::live; }
    // Runs after the test body's locals are gone. More objects than at the start means a leak,
    // fewer means one was released too often.
    void TearDown() override { EXPECT_EQ(QEL_TestLiveCount::live, liveAtStart) << "objects leaked or over-released"; }

    static QEL_TestCurve_ptr newCurve(int value = 0)
    {
        QEL_TestCurve_ptr p;
        p.Create(new QEL_TestCurve);
        p->value = value;
        // The caller becomes the sole holder, so reference counts in the tests start from 1.
        return p;
    }

    int liveAtStart = 0;
};

// ---- storage and capacity ----

TEST_F(List, ConstructionReservesTheGivenRoom)
{
    QEL_List<int> byDefault;
    EXPECT_EQ(byDefault.size(), 0u);
    EXPECT_EQ(capacity(byDefault), 10u);

    QEL_List<int> none(0);
    EXPECT_EQ(capacity(none), 0u);
    // With no room asked for, no storage is allocated at all.
    EXPECT_EQ(none.Vector().data(), nullptr);

    ListOfQEL_BaseUnknown_ptr named;
    EXPECT_EQ(named.Vector().capacity(), 10u);
}

TEST_F(List, CopyReservesExactlyTheSourceSize)
{
    QEL_List<int> source(50);
    fill(source, {1, 2, 3});
    const QEL_List<int> copy(source);
    EXPECT_EQ(contents(copy), (std::vector<int>{1, 2, 3}));
    // The copy has room for the 3 elements, not for the 50 that the source reserved.
    EXPECT_EQ(capacity(copy), 3u);

    const QEL_List<int> emptySource(50);
    const QEL_List<int> emptyCopy(emptySource);
    EXPECT_EQ(capacity(emptyCopy), 0u);
    EXPECT_EQ(emptyCopy.Vector().data(), nullptr);
}

TEST_F(List, AssignmentKeepsOrGrowsTheCapacity)
{
    struct Case {
        size_t targetCapacity, targetSize, sourceSize, capacityAfter;
    };
    // Storage that is large enough is kept, even for an empty source. Otherwise the room becomes
    // the larger of the new size and one and a half times the old: 4 grows to 6 for 5 elements,
    // but to 20 for 20.
    const Case cases[] = {
        {10, 0, 5, 10}, {10, 8, 5, 10}, {10, 2, 5, 10}, {4, 0, 5, 6}, {4, 3, 20, 20}, {0, 0, 1, 1}, {6, 6, 0, 6},
    };
    for (const Case& c : cases) {
        QEL_List<int> target(c.targetCapacity);
        for (size_t i = 0; i < c.targetSize; ++i)
            target.Append(-1);
        QEL_List<int> source(c.sourceSize);
        for (size_t i = 0; i < c.sourceSize; ++i)
            source.Append(static_cast<int>(i));
        target = source;
        EXPECT_EQ(target.Vector(), source.Vector()) << c.targetCapacity << " " << c.sourceSize;
        EXPECT_EQ(capacity(target), c.capacityAfter) << c.targetCapacity << " " << c.sourceSize;
    }
}

TEST_F(List, SelfAssignmentChangesNothing)
{
    QEL_List<int> list(7);
    fill(list, {4, 5});
    const int* storage = list.Vector().data();
    QEL_List<int>& alias = list;
    list = alias;
    EXPECT_EQ(contents(list), (std::vector<int>{4, 5}));
    EXPECT_EQ(capacity(list), 7u);
    // The same address shows that the elements were neither copied to new storage nor cleared and
    // refilled elsewhere.
    EXPECT_EQ(list.Vector().data(), storage);
}

// Every path that grows: the larger of the needed size and capacity + capacity / 2.
TEST_F(List, GrowthPathsFollowTheOneAndAHalfRule)
{
    using Grow = std::function<void(QEL_List<int>&)>;
    struct Case {
        const char* name;
        size_t startCapacity;
        Grow grow;
        std::vector<size_t> capacities; // after each of the repeated calls
    };
    // Append from 0 traced: at small sizes the needed size wins (1, 2, 3, 4), then the factor
    // takes over, with the half rounded down: 4 + 2 = 6, 6 + 3 = 9, 9 + 4 = 13. Resizing by 7 from
    // 10 needs 14 but takes 15, then 22, then 33. Resizing by 20 outruns the factor, so the room
    // equals the size: 20, 40, 60.
    const Case cases[] = {
        {"Append from 0", 0, [](QEL_List<int>& l) { l.Append(1); }, {1, 2, 3, 4, 6, 6, 9, 9, 9, 13}},
        {"Append from 4", 4, [](QEL_List<int>& l) { l.Append(1); }, {4, 4, 4, 4, 6, 6, 9}},
        {"Prepend from 10", 10, [](QEL_List<int>& l) { l.Prepend(1); }, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 15}},
        {"InsertAt middle from 2", 2, [](QEL_List<int>& l) { l.InsertAt(l.size() / 2, 1); }, {2, 2, 3, 4, 6}},
        {"resize by 7 from 10", 10, [](QEL_List<int>& l) { l.resize(l.size() + 7); }, {10, 15, 22, 33}},
        {"resize with value by 20 from 10", 10, [](QEL_List<int>& l) { l.resize(l.size() + 20, 3); }, {20, 40, 60}},
    };
    for (const Case& c : cases) {
        QEL_List<int> list(c.startCapacity);
        for (size_t step = 0; step < c.capacities.size(); ++step) {
            c.grow(list);
            EXPECT_EQ(capacity(list), c.capacities[step]) << c.name << ", call " << step + 1;
        }
    }
}

TEST_F(List, BeyondTheLargestCountIsALengthError)
{
    QEL_List<double> list;
    list.Append(1.5);
    // One more than the vector can ever hold, so the request is refused on its count and does not
    // depend on how much memory is free.
    const size_t tooMany = list.Vector().max_size() + 1;
    try {
        list.resize(tooMany);
        FAIL() << "no length error";
    } catch (const std::length_error& e) {
        // The message text is part of what is checked, not just the exception type.
        EXPECT_STREQ(e.what(), "vector too long");
    }
    EXPECT_THROW(list.resize(tooMany, 2.0), std::length_error);
    // The failed calls left the list as it was: same element, same room.
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], 1.5);
    EXPECT_EQ(list.Vector().capacity(), 10u);
    EXPECT_THROW(QEL_List<double>{tooMany}, std::length_error);
    EXPECT_THROW(ListOfQEL_BaseUnknown_ptr{std::numeric_limits<size_t>::max()}, std::length_error);
}

TEST_F(List, NamedListMoveCopiesAndLeavesTheSource)
{
    ListOfint source;
    source.Append(1);
    source.Append(2);
    ListOfint moved(std::move(source));
    EXPECT_EQ(moved.Vector(), (std::vector<int>{1, 2}));
    // std::move makes no difference here: the source keeps its elements after construction and
    // after assignment, so callers may go on using it.
    EXPECT_EQ(source.Vector(), (std::vector<int>{1, 2}));

    ListOfint target;
    target = std::move(source);
    EXPECT_EQ(target.Vector(), (std::vector<int>{1, 2}));
    EXPECT_EQ(source.size(), 2u);
}

TEST_F(List, SmartPointerElementsHoldOneReferenceEach)
{
    QEL_TestCurve_ptr a = newCurve();
    {
        ListOfQEL_BaseUnknown_ptr list;
        for (int i = 0; i < 3; ++i)
            list.Append(a);
        // One reference is held by a itself and three by the elements. The copy below adds three
        // more, and its end takes them away again.
        EXPECT_EQ(a->RefCount(), 4);
        {
            ListOfQEL_BaseUnknown_ptr copy(list);
            EXPECT_EQ(a->RefCount(), 7);
        }
        EXPECT_EQ(a->RefCount(), 4);
        // Growing beyond the capacity carries the elements over without leaking references.
        for (int i = 0; i < 20; ++i)
            list.Append(a);
        // 1 + 3 + 20. On the way the storage grew past 10, 15 and 22, and each move had to release
        // the old elements' references.
        EXPECT_EQ(a->RefCount(), 24);
        list.RemoveEnd();
        EXPECT_EQ(a->RefCount(), 23);
    }
    EXPECT_EQ(a->RefCount(), 1);

    // Raw pointers own nothing.
    {
        ListOfQEL_BaseUnknownPtr raw;
        raw.Append(a.DataPtr());
        raw.Append(a.DataPtr());
        // Removing raw pointers leaves the object alone; a delete here would destroy it while a
        // still refers to it.
        raw.RemoveAll(true);
    }
    EXPECT_EQ(a->RefCount(), 1);
}

// ---- equality by kind ----

TEST_F(List, DoublesCompareAsFloatingPointNumbers)
{
    struct Case {
        std::vector<double> a, b;
        bool equal;
    };
    // Comparison has no tolerance: std::nextafter gives the very next double above 2.0, and that
    // already makes the lists differ. A NaN makes a list unequal to another with the same
    // contents.
    const Case cases[] = {
        {{}, {}, true},
        {{nan}, {nan}, false},
        {{0.0}, {-0.0}, true},
        {{1.0, 2.0}, {1.0, 2.0}, true},
        {{1.0, 2.0}, {1.0}, false},
        {{1.0, nan, 3.0}, {1.0, nan, 3.0}, false},
        {{1.0, 2.0}, {1.0, std::nextafter(2.0, 3.0)}, false},
    };
    for (const Case& c : cases) {
        QEL_List<double> a, b;
        for (double v : c.a)
            a.Append(v);
        for (double v : c.b)
            b.Append(v);
        EXPECT_EQ(a == b, c.equal) << c.a.size() << " vs " << c.b.size();
        EXPECT_EQ(a != b, !c.equal);
    }
    QEL_List<double> withNan;
    withNan.Append(nan);
    const QEL_List<double>& same = withNan;
    // Comparing a list with itself takes no shortcut by address, so a NaN makes it unequal even to
    // itself.
    EXPECT_TRUE(withNan != same);
}

TEST_F(List, PointersCompareByAddressAndSmartPointersByPointee)
{
    QEL_TestCurve_ptr a = newCurve(5), b = newCurve(5); // equal-looking, distinct
    ListOfQEL_BaseUnknownPtr rawA, rawB;
    rawA.Append(a.DataPtr());
    rawB.Append(b.DataPtr());
    EXPECT_FALSE(rawA == rawB);
    rawB[0] = a.DataPtr();
    EXPECT_TRUE(rawA == rawB);

    ListOfQEL_BaseUnknown_ptr list;
    list.Append(a);
    list.Append(QEL_BaseUnknown_ptr());
    const ListOfQEL_BaseUnknown_ptr copy(list);
    EXPECT_TRUE(list == copy);
    ListOfQEL_BaseUnknown_ptr other;
    other.Append(b);
    other.Append(QEL_BaseUnknown_ptr());
    EXPECT_FALSE(list == other);

    ListOfQEL_BaseUnknown_ptr empties(3), moreEmpties;
    empties.resize(3);
    moreEmpties.resize(3);
    EXPECT_TRUE(empties == moreEmpties);
    // An empty pointer against a set one is compared in both orders, so that neither side's null
    // case goes untested.
    empties[1] = a;
    EXPECT_FALSE(empties == moreEmpties);
    EXPECT_FALSE(moreEmpties == empties);
}

TEST_F(List, SmartPointersReachTheElementsOwnEquality)
{
    QEL_TestElement_ptr a, b, c;
    a.Create(new QEL_TestElement(7));
    b.Create(new QEL_TestElement(7));
    c.Create(new QEL_TestElement(8));
    QEL_List<QEL_TestElement_ptr> first, second;
    first.Append(a);
    second.Append(b);
    // Two separate objects with the same id: the smart pointers pass the comparison on to the
    // elements, which is why findLast below finds b in a list that holds a. Curves, by contrast,
    // compare by identity.
    EXPECT_TRUE(first == second); // same id
    second[0] = c;
    EXPECT_FALSE(first == second);
    size_t index = 9;
    EXPECT_FALSE(first.findFirst(c, index));
    EXPECT_TRUE(first.findLast(b, index));
    EXPECT_EQ(index, 0u);
}

TEST_F(List, NestedListsCompareRecursively)
{
    auto nested = [](std::vector<std::vector<int>> values) {
        ListOfListOfint list;
        for (const auto& inner : values) {
            ListOfint l;
            for (int v : inner)
                l.Append(v);
            list.Append(l);
        }
        return list;
    };
    EXPECT_TRUE(nested({{1, 2}, {3}}) == nested({{1, 2}, {3}}));
    EXPECT_FALSE(nested({{1, 2}, {3}}) == nested({{1, 2, 3}}));
    EXPECT_FALSE(nested({{1, 2}, {3}}) == nested({{1, 2}, {4}}));
    EXPECT_TRUE(nested({{}, {}}) == nested({{}, {}}));
    EXPECT_FALSE(nested({{}}) == nested({{}, {}}));

    ListOfListOfdouble withNan;
    ListOfdouble inner;
    inner.Append(nan);
    withNan.Append(inner);
    const ListOfListOfdouble copy(withNan);
    // The copy holds the same NaN one level down, and the inner comparison makes the outer lists
    // unequal.
    EXPECT_FALSE(withNan == copy);
}

// ---- access, insertion, removal ----

TEST_F(List, InsertionPositions)
{
    QEL_List<int> list(10);
    fill(list, {1, 2, 3});
    // An index equal to the size is allowed and appends.
    list.InsertAt(list.size(), 4);
    list.InsertAt(0, 0);
    list.InsertAt(2, 9);
    list.Prepend(-1);
    // Built up as 1 2 3 4, then 0 in front, then 9 at index 2, then -1 in front.
    EXPECT_EQ(contents(list), (std::vector<int>{-1, 0, 1, 9, 2, 3, 4}));
    EXPECT_EQ(list.Start(), -1);
    EXPECT_EQ(list.End(), 4);
    // End() and operator[] return references, so elements can be assigned through them.
    list.End() = 5;
    list[1] = 8;
    EXPECT_EQ(contents(list), (std::vector<int>{-1, 8, 1, 9, 2, 3, 5}));
}

// A value that is an element of the list is inserted as it was before the call, with and
// without growth; ASan sees any read of released storage.
TEST_F(List, InsertingAnElementOfTheSameList)
{
    using Insert = std::function<void(QEL_List<int>&)>;
    struct Case {
        const char* name;
        Insert insert;
        std::vector<int> expected;
    };
    // In InsertAt(1, [2]) the value is 3. Shifting moves it from index 2 to 3 and leaves 2 in its
    // old place, so reading the argument after the shift would insert the wrong number. The value
    // must be saved before any element moves.
    const Case cases[] = {
        {"Append(Start())", [](QEL_List<int>& l) { l.Append(l.Start()); }, {1, 2, 3, 1}},
        {"Prepend(End())", [](QEL_List<int>& l) { l.Prepend(l.End()); }, {3, 1, 2, 3}},
        {"InsertAt(1, [2])", [](QEL_List<int>& l) { l.InsertAt(1, l[2]); }, {1, 3, 2, 3}},
        {"InsertAt(0, [0])", [](QEL_List<int>& l) { l.InsertAt(0, l[0]); }, {1, 1, 2, 3}},
        {"resize(5, Start())", [](QEL_List<int>& l) { l.resize(5, l.Start()); }, {1, 2, 3, 1, 1}},
    };
    // Room 3 forces new storage, where the argument would refer to the released block; room 10
    // shifts within the same block.
    for (size_t room : {size_t(3), size_t(10)}) { // full, so it grows; and with room to spare
        for (const Case& c : cases) {
            QEL_List<int> list(room);
    fill(list, {1, 2, 3});
            c.insert(list);
            EXPECT_EQ(contents(list), c.expected) << c.name << ", capacity " << room;
        }
    }
}

TEST_F(List, InsertingAnElementOfTheSameListOfListsOrPointers)
{
    ListOfListOfint lists(2);
    ListOfint a, b;
    a.Append(1);
    a.Append(2);
    b.Append(3);
    lists.Append(a);
    lists.Append(b);
    lists.Prepend(lists.End()); // full: grows while the value lives in the old storage
    // The previous call left room for exactly 3 lists, so this one grows as well while its
    // argument lies in the old storage.
    lists.Append(lists[1]);
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_TRUE(lists[0] == b);
    EXPECT_TRUE(lists[1] == a);
    EXPECT_TRUE(lists[2] == b);
    EXPECT_TRUE(lists[3] == a);

    QEL_TestCurve_ptr curve = newCurve();
    ListOfQEL_BaseUnknown_ptr pointers(1);
    pointers.Append(curve);
    curve.Clear(); // the list now holds the only reference
    // If the old element were released before the new one took its reference, the count would
    // reach zero and the curve would be destroyed.
    pointers.InsertAt(0, pointers[0]);
    pointers.resize(5, pointers.End());
    ASSERT_EQ(pointers.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(pointers[i].DataPtr(), pointers[0].DataPtr());
    // Two references after the insertion and three more from the resize to 5.
    EXPECT_EQ(pointers[0]->RefCount(), 5);
}

TEST_F(List, RemovalPositionsKeepTheCapacity)
{
    QEL_List<int> list(8);
    fill(list, {1, 2, 3, 4, 5});
    list.RemoveStart();
    list.RemovePosition(1);
    list.RemoveEnd();
    // Traced: 2 3 4 5 after RemoveStart, 2 4 5 without index 1, then 2 4.
    EXPECT_EQ(contents(list), (std::vector<int>{2, 4}));
    list.RemovePosition(list.size() - 1);
    list.RemoveStart();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(capacity(list), 8u);
}

TEST_F(List, RemoveValueRemovesTheFirstEqualElementOnly)
{
    QEL_List<int> ints(10);
    fill(ints, {1, 2, 3, 2});
    ints.RemoveValue(2);
    EXPECT_EQ(contents(ints), (std::vector<int>{1, 3, 2}));
    ints.RemoveValue(7);
    EXPECT_EQ(contents(ints), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(capacity(ints), 10u);
    // The argument refers to the very element that is removed, so it must not be needed once the
    // removal has begun.
    ints.RemoveValue(ints[2]); // a value aliasing the removed element
    EXPECT_EQ(contents(ints), (std::vector<int>{1, 3}));

    QEL_List<double> doubles;
    for (double v : {nan, 1.0, 0.0, -0.0})
        doubles.Append(v);
    // A NaN equals nothing, not even the NaN at the front, so nothing is removed.
    doubles.RemoveValue(nan);
    EXPECT_EQ(doubles.size(), 4u);
    doubles.RemoveValue(-0.0);
    ASSERT_EQ(doubles.size(), 3u);
    EXPECT_TRUE(std::signbit(doubles[2])); // the +0.0 went first
}

TEST_F(List, RemoveValueOnSmartPointersGoesByIdentityAndReleases)
{
    QEL_TestCurve_ptr a = newCurve(1), twin = newCurve(1);
    ListOfQEL_BaseUnknown_ptr list;
    list.Append(a);
    list.Append(QEL_BaseUnknown_ptr());
    list.Append(a);
    list.Append(QEL_BaseUnknown_ptr());
    EXPECT_EQ(a->RefCount(), 3);

    // Of the two empty pointers only the one at index 1 goes; the list is then a, a, empty.
    list.RemoveValue(QEL_BaseUnknown_ptr());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].IsValid());
    EXPECT_TRUE(list[1].IsValid());
    EXPECT_TRUE(list[2].IsNull());

    list.RemoveValue(twin); // equal content, other object: stays
    EXPECT_EQ(list.size(), 3u);
    list.RemoveValue(a);
    EXPECT_EQ(list.size(), 2u);
    // One reference is a's own, the other belongs to the element still in the list.
    EXPECT_EQ(a->RefCount(), 2);
}

TEST_F(List, RemoveAllReleasesElementsAndKeepsOrFreesStorage)
{
    const int live = QEL_TestLiveCount::live;
    ListOfQEL_BaseUnknown_ptr list(4);
    for (int i = 0; i < 6; ++i)
        list.Append(newCurve(i)); // the list holds the only references
    // The pointer returned by newCurve is a temporary that is gone after the call, so each curve
    // lives just as long as its element.
    EXPECT_EQ(QEL_TestLiveCount::live, live + 6);
    const size_t room = list.Vector().capacity();
    const QEL_BaseUnknown_ptr* storage = list.Vector().data();

    list.RemoveAll(true);
    // The objects die at once although the storage stays, so keeping the room does not mean
    // keeping references.
    EXPECT_EQ(QEL_TestLiveCount::live, live);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.Vector().capacity(), room);
    QEL_TestCurve_ptr one = newCurve();
    for (int i = 0; i < 6; ++i)
        list.Append(one);
    EXPECT_EQ(list.Vector().data(), storage); // refilled without new storage

    list.RemoveAll(false);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.Vector().capacity(), 0u);
    // With false the storage goes too, and the six references to this curve are given back with
    // it.
    EXPECT_EQ(one->RefCount(), 1);
}

TEST_F(List, RemovingAnInnerListKeepsTheOthers)
{
    ListOfListOfint lists;
    for (int i = 0; i < 4; ++i) {
        ListOfint inner;
        // List i holds i + 1 copies of i, so both length and values show which inner lists are
        // left: 2 2 2 and 3 3 3 3.
        for (int k = 0; k <= i; ++k)
            inner.Append(i);
        lists.Append(inner);
    }
    lists.RemovePosition(1);
    lists.RemoveStart();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].Vector(), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(lists[1].Vector(), (std::vector<int>{3, 3, 3, 3}));
}

TEST_F(List, SetAll)
{
    QEL_List<int> empty;
    empty.SetAll(3);
    EXPECT_EQ(empty.size(), 0u);

    QEL_List<int> list(3);
    fill(list, {4, 5, 6});
    // The argument refers to the first element, which is itself overwritten during the call.
    list.SetAll(list.Start());
    EXPECT_EQ(contents(list), (std::vector<int>{4, 4, 4}));
    // End() + 1 is a temporary with the value 5, so no element is aliased this time.
    list.SetAll(list.End() + 1);
    EXPECT_EQ(contents(list), (std::vector<int>{5, 5, 5}));

    QEL_TestCurve_ptr a = newCurve(), b = newCurve();
    ListOfQEL_BaseUnknown_ptr pointers;
    pointers.Append(a);
    pointers.Append(b);
    pointers.Append(a);
    pointers.SetAll(pointers[1]);
    EXPECT_EQ(a->RefCount(), 1);
    // b keeps its own reference and gains one for each of the three elements, while a is left with
    // its own alone.
    EXPECT_EQ(b->RefCount(), 4);
}

TEST_F(List, ChangesThroughTheVectorAreChangesOfTheList)
{
    QEL_List<int> list(10);
    fill(list, {3, 1, 2});
    // This is the list's own storage, not a copy: sorting or extending the vector changes the
    // list, and size() follows.
    std::vector<int>& storage = list.Vector();
    std::sort(storage.begin(), storage.end());
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list.End(), 3);
    storage.push_back(4);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(list.Vector().size(), list.size());
}

// ---- search ----

TEST_F(List, SearchesFromBothEnds)
{
    struct Case {
        std::vector<int> values;
        int searched;
        bool found;
        size_t first, last;
    };
    // For a value that is not found, first and last are placeholders that the checks below do not
    // use.
    const Case cases[] = {
        {{}, 4, false, 0, 0},
        {{0, 1, 4, 3, 2, 4, 6}, 4, true, 2, 5},
        {{4, 1, 2}, 4, true, 0, 0},
        {{1, 2, 4}, 4, true, 2, 2},
        {{1, 2, 3}, 4, false, 0, 0},
        {{4, 4, 4}, 4, true, 0, 2},
    };
    for (const Case& c : cases) {
        QEL_List<int> list(0);
        for (int v : c.values)
            list.Append(v);
        EXPECT_EQ(list.contains(c.searched, false), c.found);
        EXPECT_EQ(list.contains(c.searched, true), c.found);
        // No list here has an element at index 7, so a 7 left after the search proves that a miss
        // does not touch the output.
        size_t first = 7, last = 7;
        EXPECT_EQ(list.findFirst(c.searched, first), c.found);
        EXPECT_EQ(list.findLast(c.searched, last), c.found);
        EXPECT_EQ(first, c.found ? c.first : 7u) << "values " << c.values.size();
        EXPECT_EQ(last, c.found ? c.last : 7u) << "values " << c.values.size();
    }
}

TEST_F(List, SearchesUseTheEqualityOfTheElementKind)
{
    QEL_List<double> doubles;
    doubles.Append(0.0);
    doubles.Append(nan);
    size_t index = 7;
    // Searching from the end passes over the NaN at index 1 and stops at 0.0, which equals -0.0.
    EXPECT_TRUE(doubles.findLast(-0.0, index));
    EXPECT_EQ(index, 0u);
    EXPECT_FALSE(doubles.contains(nan, false));
    EXPECT_FALSE(doubles.contains(nan, true));
    EXPECT_FALSE(doubles.findFirst(nan, index));
    EXPECT_FALSE(doubles.findLast(nan, index));
    // The failed searches for NaN left the index at 0 from the last hit.
    EXPECT_EQ(index, 0u);

    QEL_TestCurve_ptr a = newCurve(3), b = newCurve(3);
    ListOfQEL_BaseUnknown_ptr pointers;
    pointers.Append(QEL_BaseUnknown_ptr());
    pointers.Append(a);
    const QEL_BaseUnknown_ptr otherHolderOfA(a);
    const int count = a->RefCount();
    EXPECT_TRUE(pointers.findFirst(QEL_BaseUnknown_ptr(), index));
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(pointers.findFirst(otherHolderOfA, index));
    EXPECT_EQ(index, 1u);
    EXPECT_TRUE(pointers.contains(otherHolderOfA, true));
    // The same value in another curve is no match; the search goes by the object pointed to.
    EXPECT_FALSE(pointers.contains(QEL_BaseUnknown_ptr(b), false));
    EXPECT_EQ(a->RefCount(), count); // searching copies no smart pointer

    ListOfQEL_BaseUnknownPtr raw;
    raw.Append(b.DataPtr());
    raw.Append(a.DataPtr());
    EXPECT_TRUE(raw.findFirst(a.DataPtr(), index));
    EXPECT_EQ(index, 1u);

    ListOfListOfint lists;
    ListOfint one, empty;
    one.Append(1);
    lists.Append(one);
    lists.Append(empty);
    lists.Append(empty);
    EXPECT_TRUE(lists.findFirst(empty, index));
    EXPECT_EQ(index, 1u);
    // A plain QEL_List<int> serves as the search value, and its room of 0 against the default 10
    // plays no part.
    EXPECT_TRUE(lists.findLast(QEL_List<int>(0), index));
    EXPECT_EQ(index, 2u);
    ListOfint oneTwo(one);
    oneTwo.Append(2);
    // A list that merely begins like the searched one is not equal to it.
    EXPECT_FALSE(lists.contains(oneTwo, false));
}

// ---- resize, reverse, swap ----

TEST_F(List, ResizeShrinksWithoutReleasingAndGrowsWithDefaults)
{
    QEL_List<int> list(5);
    fill(list, {1, 2, 3, 4, 5});
    const int* storage = list.Vector().data();
    list.resize(0);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(capacity(list), 5u);
    list.resize(5);
    EXPECT_EQ(list.Vector().data(), storage);
    // The storage is the same, but the old values must not reappear: places that come back are set
    // to 0.
    EXPECT_EQ(contents(list), (std::vector<int>(5, 0)));

    QEL_List<int> three(10);
    fill(three, {1, 2, 3});
    // The value given to resize only fills new places; at equal size, or when shrinking as with 8
    // below, it has no effect.
    three.resize(3, 9);
    three.resize(3);
    EXPECT_EQ(contents(three), (std::vector<int>{1, 2, 3}));
    three.resize(5, 7);
    EXPECT_EQ(contents(three), (std::vector<int>{1, 2, 3, 7, 7}));
    three.resize(2, 8);
    EXPECT_EQ(contents(three), (std::vector<int>{1, 2}));

    QEL_List<double> doubles(0);
    doubles.resize(2);
    EXPECT_EQ(doubles[1], 0.0);
    EXPECT_FALSE(std::signbit(doubles[1]));
    ListOfQEL_BaseUnknownPtr raw(0);
    raw.resize(2);
    EXPECT_EQ(raw[1], nullptr);
    ListOfQEL_BaseUnknown_ptr pointers(0);
    pointers.resize(2);
    EXPECT_TRUE(pointers[1].IsNull());
    ListOfListOfint lists(0);
    lists.resize(3);
    EXPECT_EQ(lists[2].size(), 0u);
    // New inner lists are default-constructed and therefore come with room for 10.
    EXPECT_EQ(lists[2].Vector().capacity(), 10u);
}

TEST_F(List, ReverseAndSwap)
{
    struct Case {
        std::vector<int> values, reversed;
    };
    // Covers the empty list, the single element, an odd length whose middle stays, and an even
    // length where all elements move.
    const Case cases[] = {{{}, {}}, {{1}, {1}}, {{1, 2, 3}, {3, 2, 1}}, {{1, 2, 3, 4}, {4, 3, 2, 1}}};
    for (const Case& c : cases) {
        QEL_List<int> list(0);
        for (int v : c.values)
            list.Append(v);
        list.reverse();
        EXPECT_EQ(contents(list), c.reversed);
    }

    QEL_List<int> list(3);
    fill(list, {1, 2, 3});
    // Equal indices are allowed and leave the element as it was.
    list.swap(1, 1);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 3}));
    list.swap(0, 2);
    EXPECT_EQ(contents(list), (std::vector<int>{3, 2, 1}));
    list.swap(0, 2);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 3}));
}

TEST_F(List, ExchangesKeepReferenceCountsAndInnerContents)
{
    QEL_TestCurve_ptr a = newCurve(), b = newCurve();
    ListOfQEL_BaseUnknown_ptr pointers;
    pointers.Append(a);
    pointers.Append(b);
    pointers.Append(QEL_BaseUnknown_ptr());
    // Traced: a b empty becomes empty b a, then b empty a after swap(0, 1); swap(2, 2) changes
    // nothing.
    pointers.reverse();
    pointers.swap(0, 1);
    pointers.swap(2, 2);
    // An exchange must end with the counts it began with: one for the local pointer and one for
    // the element.
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(b->RefCount(), 2);
    EXPECT_EQ(pointers[0].DataPtr(), b.DataPtr());
    EXPECT_TRUE(pointers[1].IsNull());
    EXPECT_EQ(pointers[2].DataPtr(), a.DataPtr());

    ListOfListOfint lists;
    ListOfint first, second;
    first.Append(1);
    first.Append(2);
    second.Append(3);
    lists.Append(first);
    lists.Append(second);
    lists.swap(0, 1);
    // The inner lists differ in length (2 and 1), so size and elements have to change places
    // together.
    EXPECT_TRUE(lists[0] == second);
    EXPECT_TRUE(lists[1] == first);
}

} // namespace
