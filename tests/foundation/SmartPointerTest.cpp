/*
 * Checks the typed smart pointers of the QEL test classes in two stages: static assertions fix at
 * compile time which kinds convert implicitly, and the gtest cases then check at run time who
 * holds a reference. A new object starts with a count of 1. Create and Convert adopt that
 * reference, while construction or assignment from a raw pointer adds another and leaves the first
 * with the caller. The fixture compares a global count of live objects before and after each test,
 * so a reference lost or released twice shows up even where the counts read in the test look
 * right.
 */
#include "qel/qel.h"
#include "support/TestClasses.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace {

// Upcasts convert implicitly; downward and unrelated kinds only explicitly or by assignment.
static_assert(std::is_convertible<QEL_TestLine_ptr, QEL_TestCurve_ptr>::value, "upcast");
static_assert(std::is_convertible<QEL_TestLine_ptr, QEL_TestShape_ptr>::value, "upcast by two levels");
static_assert(std::is_convertible<QEL_TestSurface_ptr, QEL_BaseUnknown_ptr>::value, "upcast to the root");
static_assert(!std::is_convertible<QEL_TestShape_ptr, QEL_TestCurve_ptr>::value, "downward is explicit");
static_assert(!std::is_convertible<QEL_BaseUnknown_ptr, QEL_TestLine_ptr>::value, "downward is explicit");
static_assert(!std::is_convertible<QEL_TestSurface_ptr, QEL_TestCurve_ptr>::value, "unrelated is explicit");
static_assert(!std::is_convertible<QEL_TestElement_ptr, QEL_TestShape_ptr>::value, "unrelated is explicit");
// is_constructible accepts explicit constructors, is_convertible does not. Shape to curve fails
// above and passes here, so that constructor is explicit, and its result may be empty at run time.
static_assert(std::is_constructible<QEL_TestCurve_ptr, QEL_TestShape_ptr>::value, "explicit downward");
static_assert(std::is_constructible<QEL_TestCurve_ptr, QEL_TestSurface_ptr>::value, "explicit unrelated");
// Assignment has no explicit form: these lines compile without a cast, and a source of the wrong
// kind is noticed only by testing the target afterwards.
static_assert(std::is_assignable<QEL_TestCurve_ptr&, QEL_TestShape_ptr>::value, "downward assignment");
static_assert(std::is_assignable<QEL_TestCurve_ptr&, QEL_TestSurface_ptr>::value, "unrelated assignment");
static_assert(std::is_convertible<QEL_TestLine*, QEL_TestCurve_ptr>::value, "typed raw pointer");

// Overloads by kind: an argument picks the overload of its own kind or of a base kind.
int kindOf(QEL_TestCurve_ptr const&) { return 1; }
int kindOf(QEL_TestSurface_ptr const&) { return 2; }

// Detects whether a call compiles. If kindOf resolves for a P, the specialization below is chosen;
// if no overload fits, or two fit equally well, substitution fails quietly and this false version
// remains. The overloads must stand above the template, because ordinary name lookup sees only
// what is declared before it.
template <class P, class = void>
struct KindOfCompiles : std::false_type {};
template <class P>
struct KindOfCompiles<P, std::void_t<decltype(kindOf(std::declval<P const&>()))>> : std::true_type {};

// The trap of an overload set in which the other arguments decide: a surface with a double*
// must not silently become an empty curve.
int pick(QEL_TestCurve_ptr const&, double*) { return 1; }
int pick(QEL_TestSurface_ptr const&, int*) { return 2; }

// Works like KindOfCompiles, but with a second argument, so that both parameters together decide
// whether an overload is viable.
template <class P, class A, class = void>
struct PickCompiles : std::false_type {};
template <class P, class A>
struct PickCompiles<P, A, std::void_t<decltype(pick(std::declval<P const&>(), std::declval<A>()))>>
    : std::true_type {};

static_assert(!KindOfCompiles<QEL_TestShape_ptr>::value, "a base kind picks no derived overload");
static_assert(PickCompiles<QEL_TestLine_ptr, double*>::value, "");
// The surface rules out the first overload and the double* the second, so nothing is left. An
// implicit conversion from surface to curve would make the first one viable.
static_assert(!PickCompiles<QEL_TestSurface_ptr, double*>::value, "no curve overload for a surface");

// Guards every test below against leaks. A test that keeps a raw object must give up its own
// reference before it ends, or the closing comparison fails.
class SmartPointer : public ::testing::Test {
protected:
    void SetUp() override { liveAtStart = QEL_TestLiveCount::live; }
    // Runs after the test body has returned, when its local smart pointers are already destroyed
    // and have released their objects.
    void TearDown() override { EXPECT_EQ(QEL_TestLiveCount::live, liveAtStart) << "objects leaked or over-released"; }
    int liveAtStart = 0;
};

TEST_F(SmartPointer, EmptyPointer)
{
    QEL_TestCurve_ptr p;
    EXPECT_TRUE(p.IsNull());
    EXPECT_FALSE(p.IsValid());
    EXPECT_TRUE(!p);
    EXPECT_EQ(p.DataPtr(), nullptr);
    // The class name of an empty pointer is an empty string and not null, so it can be compared
    // without a null check.
    ASSERT_NE(p.IsA(), nullptr);
    EXPECT_STREQ(p.IsA(), "");
    EXPECT_FALSE(p.IsAKindOf("QEL_BaseUnknown"));
    // Pins the size at two pointers; a further pointer-sized member in the smart pointer would
    // fail here.
    EXPECT_EQ(sizeof(QEL_TestCurve_ptr), 2 * sizeof(void*));
}

TEST_F(SmartPointer, CreateAdoptsAndConstructionAddsAReference)
{
    QEL_TestCurve_ptr p;
    // The count stays at 1 because Create takes over the reference that new started with. Adding
    // one would give 2 and leak the object.
    p.Create(new QEL_TestCurve);
    ASSERT_TRUE(p.IsValid());
    EXPECT_EQ(p->RefCount(), 1);
    {
        QEL_TestCurve_ptr copy(p);
        EXPECT_EQ(p->RefCount(), 2);
        EXPECT_TRUE(copy == p);
    }
    EXPECT_EQ(p->RefCount(), 1);

    auto* raw = new QEL_TestCurve;
    {
        QEL_TestCurve_ptr fromRaw(raw);
        EXPECT_EQ(raw->RefCount(), 2);
    }
    EXPECT_EQ(raw->RefCount(), 1);
    // The caller still owns the first reference. The smart pointer gave back only the one it had
    // added, so this call destroys the object.
    raw->Release();

    QEL_TestCurve_ptr converted;
    // Convert adopts as Create does: the count is 1, not 2. The line is accepted because it is a
    // kind of curve.
    converted.Convert(new QEL_TestLine);
    EXPECT_EQ(converted->RefCount(), 1);
    // The static form takes the target as its first argument. The line held until now is released,
    // which the fixture's final count confirms.
    QEL_TestCurve_ptr::Convert(converted, new QEL_TestCurve);
    EXPECT_STREQ(converted.IsA(), "QEL_TestCurve");
    EXPECT_EQ(converted->RefCount(), 1);

    const int live = QEL_TestLiveCount::live;
    p.Clear();
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(QEL_TestLiveCount::live, live - 1);
}

TEST_F(SmartPointer, CreateOfAForeignKindLeavesTheCallersReference)
{
    QEL_TestCurve_ptr p;
    p.Create(new QEL_TestCurve);
    auto* surface = new QEL_TestSurface;
    p.Create(surface);  // releases the curve, adopts nothing
    EXPECT_TRUE(p.IsNull());
    // A refused object is neither adopted nor released, so the caller must still release it, as
    // the end of this test does.
    EXPECT_EQ(surface->RefCount(), 1);
    p.Create(nullptr);
    EXPECT_TRUE(p.IsNull());
    surface->Release();
}

TEST_F(SmartPointer, ConversionByKind)
{
    // All three sources have the same static type. Only the class of the object held at run time
    // decides whether the conversion to a curve succeeds.
    QEL_TestShape_ptr holdsCurve, holdsSurface, empty;
    holdsCurve.Create(new QEL_TestLine);
    holdsSurface.Create(new QEL_TestSurface);

    struct Case {
        const QEL_TestShape_ptr* source;
        bool asCurve;
    } cases[] = {{&holdsCurve, true}, {&holdsSurface, false}, {&empty, false}};

    for (const auto& c : cases) {
        // An empty source has no object to ask for a count, so 0 stands in for it.
        const int before = c.source->IsValid() ? (*c.source)->RefCount() : 0;
        {
            QEL_TestCurve_ptr constructed(*c.source);
            EXPECT_EQ(constructed.IsValid(), c.asCurve);
            QEL_TestCurve_ptr assigned;
            assigned = *c.source;
            EXPECT_EQ(assigned.IsValid(), c.asCurve);
            if (c.source->IsValid()) {
                // Both constructed and assigned are alive here. For the line the count goes from 1
                // to 3 and falls back to 1 after the block; for the surface it stays at 1.
                EXPECT_EQ((*c.source)->RefCount(), before + (c.asCurve ? 2 : 0));
            }
            if (c.asCurve) {
                EXPECT_EQ(constructed.DataPtr(), c.source->DataPtr());
                EXPECT_TRUE(constructed.IsAKindOf("QEL_TestShape"));
            }
        }
        if (c.source->IsValid()) {
            EXPECT_EQ((*c.source)->RefCount(), before);
        }
    }

    // A failed conversion by assignment empties the target and releases what it held.
    QEL_TestCurve_ptr target;
    target.Create(new QEL_TestCurve);
    const int live = QEL_TestLiveCount::live;
    target = holdsSurface;
    EXPECT_TRUE(target.IsNull());
    EXPECT_EQ(QEL_TestLiveCount::live, live - 1);

    // Upward conversion to the root class always succeeds.
    QEL_BaseUnknown_ptr root(holdsSurface);
    EXPECT_TRUE(root.IsValid());
    EXPECT_EQ(holdsSurface->RefCount(), 2);
}

TEST_F(SmartPointer, OverloadsPickTheArgumentsKind)
{
    QEL_TestLine_ptr line;
    line.Create(new QEL_TestLine);
    QEL_TestSurface_ptr surface;
    surface.Create(new QEL_TestSurface);
    // There is no overload for lines, so the argument is upcast to a temporary curve pointer.
    EXPECT_EQ(kindOf(line), 1);
    EXPECT_EQ(kindOf(surface), 2);
    double d = 0;
    int i = 0;
    EXPECT_EQ(pick(line, &d), 1);
    EXPECT_EQ(pick(surface, &i), 2);
    // The upcast into the parameter shares the object for the call only.
    auto countInCall = [](QEL_TestShape_ptr const& p) { return p->RefCount(); };
    // The temporary parameter adds the second reference and drops it when the call is over, hence
    // 2 inside and 1 after.
    EXPECT_EQ(countInCall(line), 2);
    EXPECT_EQ(line->RefCount(), 1);
}

// Every way of making or assigning a smart pointer from another one: whether the target ends up
// sharing the source's object, and the reference counts while the target lives and after.
template <class Target, class Source>
void expectConversion(Source const& source, bool shares, char const* label)
{
    // Puts the label into each failure message; without it a failure in this shared code would not
    // tell which conversion was being tested.
    SCOPED_TRACE(label);
    using Pointee = std::remove_pointer_t<decltype(std::declval<Target>().DataPtr())>;
    const int before = source.IsValid() ? source->RefCount() : 0;
    const auto count = [&] { return source.IsValid() ? source->RefCount() : 0; };
    {
        Target constructed(source);
        EXPECT_EQ(constructed.IsValid(), shares);
        EXPECT_EQ(count(), before + (shares ? 1 : 0));
        if (shares) {
            // The two pointers can have different static types, so both are cast to the common
            // root class before their addresses are compared.
            EXPECT_EQ(static_cast<QEL_BaseUnknown*>(constructed.DataPtr()),
                      static_cast<QEL_BaseUnknown*>(source.DataPtr()));
        }

        // Assignment releases what the target held, whether or not the source converts.
        Target assigned;
        // Gives the target an object of its own, so that the assignment has something to release.
        // It must exist before the live count is read.
        assigned.Create(new Pointee);
        const int live = QEL_TestLiveCount::live;
        assigned = source;
        EXPECT_EQ(assigned.IsValid(), shares);
        EXPECT_EQ(QEL_TestLiveCount::live, live - 1);
        // The constructed target still holds its reference, so a successful assignment makes it
        // two above the start.
        EXPECT_EQ(count(), before + (shares ? 2 : 0));
    }
    EXPECT_EQ(count(), before);
}

TEST_F(SmartPointer, ConversionPathsAndTheirReferenceCounts)
{
    QEL_TestLine_ptr line;
    line.Create(new QEL_TestLine);
    // Shares the object of line, so conversions from either pointer start at a count of 2. This is
    // why expectConversion measures against a starting value and not against 1.
    QEL_TestShape_ptr shapeHoldingLine(line);
    QEL_TestShape_ptr plainShape;
    plainShape.Create(new QEL_TestShape);
    QEL_TestSurface_ptr surface;
    surface.Create(new QEL_TestSurface);
    QEL_TestElement_ptr element;
    element.Create(new QEL_TestElement(3));
    const QEL_TestLine_ptr emptyLine;
    const QEL_TestShape_ptr emptyShape;

    expectConversion<QEL_TestCurve_ptr>(line, true, "upcast");
    expectConversion<QEL_TestShape_ptr>(line, true, "upcast by two levels");
    expectConversion<QEL_TestCurve_ptr>(emptyLine, false, "upcast of an empty pointer");
    expectConversion<QEL_TestLine_ptr>(shapeHoldingLine, true, "downward, of the kind");
    expectConversion<QEL_TestCurve_ptr>(plainShape, false, "downward, of a base kind");
    expectConversion<QEL_TestCurve_ptr>(emptyShape, false, "downward from an empty pointer");
    expectConversion<QEL_TestCurve_ptr>(surface, false, "unrelated kinds");
    expectConversion<QEL_TestShape_ptr>(element, false, "unrelated trees");
    // The temporary source lives until the call ends and holds a reference itself, so the starting
    // count here is 3.
    expectConversion<QEL_TestCurve_ptr>(QEL_TestCurve_ptr(line), true, "same kind");
}

TEST_F(SmartPointer, RawPointerAssignment)
{
    QEL_TestCurve_ptr p;
    auto* curve = new QEL_TestCurve;
    p = curve;  // adds a reference
    EXPECT_EQ(curve->RefCount(), 2);
    curve->Release();
    EXPECT_EQ(curve->RefCount(), 1);

    auto* surface = new QEL_TestSurface;
    // Read after the surface was made, so the drop by one below can come only from the curve.
    const int live = QEL_TestLiveCount::live;
    p = surface;  // foreign kind: empties, releasing the curve
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(QEL_TestLiveCount::live, live - 1);
    EXPECT_EQ(surface->RefCount(), 1);
    surface->Release();

    p.Create(new QEL_TestCurve);
    // A null of the root pointer type empties the target as a foreign object does, and the curve
    // is released with it.
    p = static_cast<const QEL_BaseUnknown*>(nullptr);
    EXPECT_TRUE(p.IsNull());
}

TEST_F(SmartPointer, SelfAssignmentInAllItsForms)
{
    QEL_TestCurve_ptr p;
    p.Create(new QEL_TestCurve);  // the only reference
    // Kept raw so that the count can be read without adding to it. With a single reference, an
    // assignment that released before adding would destroy the object.
    QEL_TestCurve* object = p.DataPtr();

    p = p;
    ASSERT_EQ(p.DataPtr(), object);
    EXPECT_EQ(object->RefCount(), 1);

    // Seen through its base class, the same pointer reaches the assignment that has to test the
    // kind, not the plain copy assignment.
    const QEL_SmartPointerBase& asBase = p;
    p = asBase;
    ASSERT_EQ(p.DataPtr(), object);
    EXPECT_EQ(object->RefCount(), 1);

    p = p.DataPtr();
    ASSERT_EQ(p.DataPtr(), object);
    EXPECT_EQ(object->RefCount(), 1);

    QEL_TestCurve_ptr other(p);
    p = other;  // another pointer to the same object
    EXPECT_EQ(object->RefCount(), 2);

    QEL_TestCurve_ptr empty;
    empty = empty;
    EXPECT_TRUE(empty.IsNull());

    // Create with the held object is allowed when the caller owns a further reference.
    object->AddRef();
    // The count goes from 2 to 3 with AddRef. Create adopts that reference and drops the one p
    // held before, leaving 2: one for p, one for other.
    p.Create(object);
    EXPECT_EQ(p.DataPtr(), object);
    EXPECT_EQ(object->RefCount(), 2);
}

TEST_F(SmartPointer, AssigningAnObjectReachedThroughThePointee)
{
    // The source lives inside the object being released: the new reference must be taken
    // before the old object goes.
    {
        QEL_BaseUnknown_ptr p;
        p.Create(new QEL_TestShape);
        static_cast<QEL_TestShape*>(p.DataPtr())->next.Create(new QEL_TestShape);
        QEL_BaseUnknown* second = static_cast<QEL_TestShape*>(p.DataPtr())->next.DataPtr();
        // The second shape briefly has two references, from next and from p. Releasing the first
        // shape then destroys its next member and brings the count back to 1.
        p = static_cast<QEL_TestShape*>(p.DataPtr())->next;  // same class
        ASSERT_EQ(p.DataPtr(), second);
        EXPECT_EQ(second->RefCount(), 1);
    }
    {
        QEL_TestShape_ptr p;
        p.Create(new QEL_TestShape);
        p->next.Create(new QEL_TestLine);
        QEL_BaseUnknown* second = p->next.DataPtr();
        // Here next has another static type than p, so the source is also tested for its kind
        // before the first shape may go.
        p = p->next;  // through the kind test
        ASSERT_EQ(p.DataPtr(), second);
        EXPECT_EQ(second->RefCount(), 1);
    }
    {
        QEL_TestShape_ptr p;
        p.Create(new QEL_TestShape);
        p->next.Create(new QEL_TestShape);
        p = p->next.DataPtr();  // raw pointer
        EXPECT_EQ(p->RefCount(), 1);
    }
}

TEST_F(SmartPointer, EqualityGoesThroughThePointee)
{
    QEL_TestCurve_ptr a, b, empty1, empty2;
    a.Create(new QEL_TestCurve);
    b.Create(new QEL_TestCurve);
    QEL_TestCurve_ptr aCopy(a);
    EXPECT_TRUE(empty1 == empty2);
    EXPECT_FALSE(a == empty1);
    EXPECT_FALSE(empty1 == a);
    EXPECT_FALSE(a == b);  // distinct objects, equal contents
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == aCopy);

    // A class with an equality of its own decides for its smart pointers.
    QEL_TestElement_ptr e1, e2, e3;
    e1.Create(new QEL_TestElement(4));
    e2.Create(new QEL_TestElement(4));
    e3.Create(new QEL_TestElement(5));
    // Two separate objects made from 4 are equal and the one made from 5 is not, unlike the curves
    // above, where only the same object is equal to itself.
    EXPECT_TRUE(e1 == e2);
    EXPECT_FALSE(e1 == e3);
}

TEST_F(SmartPointer, GrowingContainersCopyAndKeepCountsRight)
{
    QEL_TestCurve_ptr p;
    p.Create(new QEL_TestCurve);
    {
        std::vector<QEL_TestCurve_ptr> many;
        for (int i = 0; i < 100; ++i)
            many.push_back(p);
        // One reference for p and one for each of the 100 elements. The vector moves to larger
        // storage several times while it grows, and each element left behind must give its
        // reference back.
        EXPECT_EQ(p->RefCount(), 101);
    }
    EXPECT_EQ(p->RefCount(), 1);
}

}  // namespace
