/*
 * Exercises reference counting, identity comparison and class-name tests on small test classes
 * derived from QEL_BaseUnknown. Each test runs inside a fixture that compares the process-wide
 * count of live test objects before and after the body, so an unbalanced AddRef or Release shows
 * up even where no assertion looks at it. Stack objects are mixed with heap ones on purpose: they
 * start at a count of one and must never be released down to zero.
 */
#include "qel/qel.h"
#include "support/TestClasses.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ObjectModel : public ::testing::Test {
protected:
    void SetUp() override { liveAtStart = QEL_TestLiveCount::live; }
    // Runs after the locals of the test body are destroyed, so stack objects are already off the
    // count here.
    void TearDown() override { EXPECT_EQ(QEL_TestLiveCount::live, liveAtStart) << "objects leaked or over-released"; }
    int liveAtStart = 0;
};

TEST_F(ObjectModel, CountingDeletesAtTheLastRelease)
{
    auto* shape = new QEL_TestShape;
    // Sampled after the construction, so the last Release must bring the counter to exactly one
    // less. The pointer dangles from then on, and only the static counter is read.
    const int live = QEL_TestLiveCount::live;
    EXPECT_EQ(shape->RefCount(), 1);
    EXPECT_EQ(shape->AddRef(), 2);
    EXPECT_EQ(shape->Release(), 1);
    EXPECT_EQ(QEL_TestLiveCount::live, live);
    EXPECT_EQ(shape->Release(), 0);
    EXPECT_EQ(QEL_TestLiveCount::live, live - 1);
}

TEST_F(ObjectModel, AnObjectThatIsNotOnTheHeapSurvivesBalancedCounting)
{
    QEL_TestShape local;
    {
        // The smart pointer takes the count from 1 to 2 and its destructor brings it back to 1.
        // Zero is not reached, so no delete hits the stack object.
        QEL_TestShape_ptr p(&local);
        EXPECT_EQ(local.RefCount(), 2);
    }
    EXPECT_EQ(local.RefCount(), 1);
}

TEST_F(ObjectModel, CopiesAreNewUnsharedObjects)
{
    QEL_TestShape a;
    a.AddRef();
    a.AddRef();
    QEL_TestShape copy(a);
    EXPECT_EQ(copy.RefCount(), 1);
    QEL_TestShape b;
    // Assignment carries over no count: a stays at 3 with its two extra references, b stays at 1.
    b = a;
    EXPECT_EQ(a.RefCount(), 3);
    EXPECT_EQ(b.RefCount(), 1);
    a.Release();
    a.Release();
}

TEST_F(ObjectModel, ComparisonIsIdentity)
{
    QEL_TestShape a, b;
    a.value = b.value = 7;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a != a);
    EXPECT_FALSE(a < b);
    EXPECT_TRUE(a > b);
    EXPECT_TRUE(a > a);
}

TEST_F(ObjectModel, LeakRegistryHooksDefaultToOff)
{
    QEL_TestShape a;
    EXPECT_FALSE(a.IsSingleton());
    EXPECT_FALSE(a.IgnoreInMemoryCheck());
    a.ClearDependencies();
    EXPECT_EQ(a.RefCount(), 1);
}

struct KindCase {
    const char* name;
    bool line, curve, surface, base;
};

TEST_F(ObjectModel, KindTestsFollowTheDirectBase)
{
    // The rows encode the chain line, curve, shape, base, with surface branching off at shape.
    // QEL_TestCurve thus matches a line but not a surface.
    const KindCase cases[] = {
        {"QEL_BaseUnknown", true, true, true, true},
        {"QEL_TestShape", true, true, true, false},
        {"QEL_TestCurve", true, true, false, false},
        {"QEL_TestLine", true, false, false, false},
        {"QEL_TestSurface", false, false, true, false},
        {"qel_testcurve", false, false, false, false},  // case matters
        {"QEL_TestCurv", false, false, false, false},   // no prefix matching
        {"QEL_TestCurveX", false, false, false, false},
        {"", false, false, false, false},
        {nullptr, false, false, false, false},
    };
    QEL_TestLine line;
    QEL_TestCurve curve;
    QEL_TestSurface surface;
    QEL_BaseUnknown base;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(line.IsAKindOf(c.name), c.line);
        EXPECT_EQ(curve.IsAKindOf(c.name), c.curve);
        EXPECT_EQ(surface.IsAKindOf(c.name), c.surface);
        EXPECT_EQ(base.IsAKindOf(c.name), c.base);
    }
}

TEST_F(ObjectModel, NamesAreTheClassesOwnTexts)
{
    QEL_TestLine line;
    const QEL_BaseUnknown& asBase = line;
    // EXPECT_EQ on C strings compares addresses, so the virtual call must yield the very text
    // ClassName returns; EXPECT_STREQ compares characters.
    EXPECT_EQ(asBase.IsA(), QEL_TestLine::ClassName());
    EXPECT_STREQ(QEL_TestLine::ClassName(), "QEL_TestLine");
    EXPECT_STREQ(QEL_BaseUnknown::ClassName(), "QEL_BaseUnknown");
    QEL_BaseUnknown base;
    EXPECT_EQ(base.IsA(), QEL_BaseUnknown::ClassName());
    // A copy of the name text is accepted by the kind test.
    const std::string copied = QEL_TestCurve::ClassName();
    EXPECT_TRUE(line.IsAKindOf(copied.c_str()));
}

}  // namespace
