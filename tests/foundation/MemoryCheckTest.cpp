#include "qel/qel.h"
#include "support/TestClasses.h"
#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Objects that answer the registry's questions as a test wants; they unregister themselves
// when they die, as the registry requires.
class QEL_TestTracked : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_TestTracked, QEL_BaseUnknown)
    QEL_TestTracked(bool singleton = false, bool ignored = false) : m_singleton(singleton), m_ignored(ignored)
    {
        QEL_MemoryCheck::getInstance().RegisterObj(this);
    }
    ~QEL_TestTracked() override
    {
        ++destroyed;
        QEL_MemoryCheck::getInstance().UnRegisterObj(this);
    }
    bool IsSingleton() const override { return m_singleton; }
    bool IgnoreInMemoryCheck() const override { return m_ignored; }
    void ClearDependencies() override { ++cleared; }
    int Release() const override
    {
        ++released;
        return QEL_BaseUnknown::Release();
    }
    int cleared = 0;
    mutable int released = 0;
    static int destroyed;

private:
    bool m_singleton;
    bool m_ignored;
};
QEL_IMPLEMENT_CLASS(QEL_TestTracked)
int QEL_TestTracked::destroyed = 0;

namespace {

// The registry is process-wide: every test leaves it empty, and writes its trace to a file
// of its own.
class MemoryCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = scratchPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::remove(path.c_str());
        QEL_TraceFile::DefineTraceFile(QEL_String(path.c_str()));
    }
    void TearDown() override
    {
        QEL_TraceFile::CloseTraceFile();
        std::remove(path.c_str());
    }
    // The trace without its opening line; empty when nothing was written.
    std::vector<std::string> report()
    {
        QEL_TraceFile::CloseTraceFile();
        auto lines = readLines(path);
        if (!lines.empty()) {
            EXPECT_EQ(lines.front().rfind("TraceFile opened ", 0), 0u);
            lines.erase(lines.begin());
        }
        return lines;
    }
    // Fills the registry to its limit and one past it; 0 when everything went as it should.
    int overflowStages()
    {
        std::vector<QEL_TestShape> shapes(5001);
        for (size_t i = 0; i < 5000; ++i)
            check.RegisterObj(&shapes[i]);
        check.Evaluate();
        const auto full = report();
        if (full.size() != 2 + 5000 + 625)
            return 1;
        QEL_TraceFile::DefineTraceFile(QEL_String(path.c_str()));
        for (auto& shape : shapes)
            check.RegisterObj(&shape);
        check.Evaluate();
        const auto off = report();
        if (off.size() != 1 || off[0] != "Memory check turned off: more than 5000 objects registered")
            return 2;
        return 0;
    }

    QEL_MemoryCheck& check = QEL_MemoryCheck::getInstance();
    std::string path;
};

// One report line: class name, address and reference count.
void expectObjectLine(const std::string& line, const QEL_BaseUnknown* obj)
{
    const std::string name = obj->IsA();
    const std::string shape = name + "\t Adress = 0x" + std::string(2 * sizeof(void*), '%') + "\t RefCount = ";
    ASSERT_GT(line.size(), shape.size()) << line;
    ASSERT_TRUE(matchesShape(line.substr(0, shape.size()), shape)) << line;
    EXPECT_EQ(std::strtoull(line.c_str() + name.size() + 13, nullptr, 16), reinterpret_cast<std::uintptr_t>(obj));
    EXPECT_EQ(line.substr(shape.size()), std::to_string(obj->RefCount()));
}

TEST_F(MemoryCheck, ReportsARegisteredLeak)
{
    QEL_TestShape shape;
    QEL_TestCurve curve;
    curve.AddRef();
    check.RegisterObj(&shape);
    check.RegisterObj(&curve);
    check.RegisterObj(&shape); // one entry only
    check.Evaluate();
    const auto lines = report();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], " memory leaks detected !! ");
    EXPECT_EQ(lines[1], "  Object ClassNames : ");
    expectObjectLine(lines[2], &shape);
    expectObjectLine(lines[3], &curve);
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(curve.RefCount(), 2) << "the registry takes no references";
    curve.Release();
}

TEST_F(MemoryCheck, ReportsInGroupsOfEightSlots)
{
    std::vector<QEL_TestShape> shapes(9);
    for (auto& shape : shapes)
        check.RegisterObj(&shape);
    check.Evaluate();
    const auto lines = report();
    ASSERT_EQ(lines.size(), 2u + 9u + 2u);
    for (size_t i = 0; i < 8; ++i)
        expectObjectLine(lines[2 + i], &shapes[i]);
    EXPECT_EQ(lines[10], "");
    expectObjectLine(lines[11], &shapes[8]);
    EXPECT_EQ(lines[12], "");
}

TEST_F(MemoryCheck, UnregisteredAndIgnoredObjectsAreNoLeaks)
{
    QEL_TestShape gone;
    check.RegisterObj(&gone);
    check.UnRegisterObj(&gone);
    check.UnRegisterObj(&gone); // not registered: nothing
    check.RegisterObj(nullptr);
    check.UnRegisterObj(nullptr);
    {
        QEL_TestTracked transient;
    }
    QEL_TestTracked ignored(false, true);
    check.Evaluate();
    EXPECT_TRUE(report().empty()) << "only ignored objects: nothing is written";

    // Among leaks, the ignored ones are left out but still take their slot of a group.
    QEL_TestTracked ignoredAgain(false, true);
    QEL_TestShape leak;
    check.RegisterObj(&leak);
    QEL_TraceFile::DefineTraceFile(QEL_String(path.c_str()));
    check.Evaluate();
    const auto lines = report();
    ASSERT_EQ(lines.size(), 4u);
    expectObjectLine(lines[2], &leak);
    EXPECT_EQ(lines[3], "");
}

TEST_F(MemoryCheck, AnEmptyRegistryWritesNothing)
{
    check.Evaluate();
    check.Evaluate();
    EXPECT_TRUE(report().empty());
    EXPECT_FALSE(fileExists(path));
}

TEST_F(MemoryCheck, SingletonsAreClearedAndReleasedOnce)
{
    const int destroyedBefore = QEL_TestTracked::destroyed;
    auto* dying = new QEL_TestTracked(true);
    auto* survivor = new QEL_TestTracked(true);
    survivor->AddRef();
    QEL_TestShape leak;
    check.RegisterObj(&leak);

    check.Evaluate();
    // The released singleton died and unregistered itself (on the thread holding the mutex).
    EXPECT_EQ(QEL_TestTracked::destroyed, destroyedBefore + 1);
    EXPECT_EQ(survivor->cleared, 1);
    EXPECT_EQ(survivor->released, 1);
    EXPECT_EQ(survivor->RefCount(), 1);
    const auto lines = report();
    ASSERT_EQ(lines.size(), 5u);
    expectObjectLine(lines[2], survivor);
    expectObjectLine(lines[3], &leak);
    (void)dying;

    // The survivor is not released again, registered or not.
    check.Evaluate();
    check.RegisterObj(survivor);
    check.Evaluate();
    EXPECT_EQ(survivor->released, 1);
    EXPECT_EQ(survivor->cleared, 1);

    // Once it dies, a later evaluation must not reach it (the sanitizer build sees that).
    survivor->Release();
    check.Evaluate();
    EXPECT_EQ(QEL_TestTracked::destroyed, destroyedBefore + 2);
}

TEST_F(MemoryCheck, ASingletonRegisteredAfreshIsReleasedAgain)
{
    auto* singleton = new QEL_TestTracked(true);
    singleton->AddRef();
    singleton->AddRef();
    check.Evaluate();
    EXPECT_EQ(singleton->released, 1);
    check.UnRegisterObj(singleton);
    check.RegisterObj(singleton);
    check.Evaluate();
    EXPECT_EQ(singleton->released, 2) << "a new registration is a new singleton";
    singleton->Release();
}

TEST_F(MemoryCheck, ThreadsRegisterAndUnregisterConcurrently)
{
    constexpr int kThreads = 8;
    constexpr int kObjects = 200;
    std::vector<std::vector<QEL_TestShape>> shapes(kThreads, std::vector<QEL_TestShape>(kObjects));
    std::vector<std::thread> threads;
    for (auto& own : shapes) {
        threads.emplace_back([&own, this] {
            for (auto& shape : own)
                check.RegisterObj(&shape);
            for (size_t i = 0; i < own.size(); i += 2)
                check.UnRegisterObj(&own[i]);
        });
    }
    for (auto& t : threads)
        t.join();
    check.Evaluate();
    const auto lines = report();
    size_t objects = 0;
    for (const auto& line : lines)
        objects += line.find("\t Adress = ") != std::string::npos;
    EXPECT_EQ(objects, static_cast<size_t>(kThreads * kObjects / 2));
}

// The overflow turns the check off for the rest of the process, so it runs in a child.
TEST_F(MemoryCheck, OverflowTurnsTheCheckOffAndSaysSo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto overflow = [this] {
        // Everything is gone before the exit, so the leak checker of the sanitizer build is quiet.
        std::exit(overflowStages());
    };
    EXPECT_EXIT(overflow(), ::testing::ExitedWithCode(0), "");
}

} // namespace

