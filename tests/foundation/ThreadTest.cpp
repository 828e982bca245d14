/*
 * Exercises a recursive mutex, restartable threads, the cached processor count and a pool of work
 * items on real threads. Signals fix the order of events between a test and its helper threads: a
 * helper raises one to report progress and waits on another before it goes on. Blocking is shown
 * by a signal that stays down for a short grace time, progress by one that comes up within a long
 * limit. Results in plain fields are read only after a join, a waiting stop or the end of a pool
 * run. The hooks for the processor count and for refused thread starts are global and are put back
 * after use.
 */
#include "qel/qel.h"
#include "qel/foundation/detail/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

using namespace std::chrono_literals;

// Every wait of these tests is bounded: a fault fails the test instead of hanging it.
constexpr auto kPatience = 20s;
// How long a thread is given to show that it is (wrongly) not blocked.
constexpr auto kGrace = 100ms;

// A flag that one thread raises and another waits for, with a time limit.
class Signal {
public:
    // The flag has no reset: a signal raised before the wait begins is not lost, and later waits
    // return at once.
    void raise()
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_raised = true;
        }
        m_cv.notify_all();
    }
    bool waitFor(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> g(m_lock);
        // The predicate covers a flag raised beforehand as well as spurious wake-ups; false means
        // that the flag was still down when the limit ran out.
        return m_cv.wait_for(g, limit, [this] { return m_raised; });
    }
    bool wait() { return waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience)); }
    bool raised()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_raised;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_raised = false;
};

// A thread that takes the mutex, reports it, and lets it go when told to.
class Taker {
public:
    // The worker starts inside the constructor and may block in Wait at once. It uses the mutex by
    // reference, so the mutex has to outlive the Taker.
    explicit Taker(QEL_Mutex& mutex) : m_worker([this, &mutex] {
        mutex.Wait();
        acquired.raise();
        letGo.wait();
        mutex.Release();
    })
    {
    }
    // letGo comes before the join, or the worker would sit out its full patience on that signal.
    // The test must have freed the mutex by then, as the worker's Wait has no time limit.
    ~Taker()
    {
        letGo.raise();
        m_worker.join();
    }
    Signal acquired;
    Signal letGo;

private:
    // Declared last: members are initialised in declaration order, so both signals exist before
    // the worker touches them.
    std::thread m_worker;
};

TEST(Mutex, IsRecursiveForItsOwnerAndFreedOnlyByTheLastRelease)
{
    QEL_Mutex mutex;
    mutex.Wait();
    mutex.Wait();
    mutex.Wait();
    Taker other(mutex);
    mutex.Release();
    mutex.Release();
    EXPECT_FALSE(other.acquired.waitFor(kGrace)) << "taken while the owner still held one level";
    mutex.Release();
    EXPECT_TRUE(other.acquired.wait());
}

TEST(Mutex, ReleaseByANonOwnerIsHarmless)
{
    QEL_Mutex mutex;
    mutex.Release(); // nobody owns it
    mutex.Wait();
    std::thread([&mutex] { mutex.Release(); }).join();
    Taker other(mutex);
    EXPECT_FALSE(other.acquired.waitFor(kGrace)) << "a stranger's release freed the mutex";
    mutex.Release();
    EXPECT_TRUE(other.acquired.wait());
    // The surplus release of the old owner must not free the new owner's hold.
    mutex.Release();
    Taker third(mutex);
    EXPECT_FALSE(third.acquired.waitFor(kGrace));
    other.letGo.raise();
    EXPECT_TRUE(third.acquired.wait());
}

TEST(Mutex, CopiesShareOneMutex)
{
    QEL_Mutex original;
    QEL_Mutex assigned;
    {
        QEL_Mutex copy(original);
        assigned = copy;
        copy.Wait();
        // The lock was taken through copy and is tried through assigned: it blocks only if copying
        // and assigning both led to the same mutex.
        Taker other(assigned);
        EXPECT_FALSE(other.acquired.waitFor(kGrace));
        copy.Release();
        EXPECT_TRUE(other.acquired.wait());
    }
    // The mutex outlives the copy it was made through.
    original.Wait();
    original.Release();
    assigned = assigned;
    assigned.Wait();
    assigned.Release();
}

// What a probe thread reports; kept apart so that probe threads can be copied.
struct Probe {
    std::atomic<int> runs{0};
    std::atomic<bool> sawStop{false};
    Signal started;
    Signal go;
    Signal finished;
};

// A thread body that waits for the test's go or, when asked to, polls the stop flag.
class ProbeThread : public QEL_Thread {
public:
    // A copied thread keeps the pointer and so reports to the same probe, which has to outlive
    // every body that uses it.
    explicit ProbeThread(Probe& probe, bool pollStop = false) : m_probe(&probe), m_pollStop(pollStop) {}
    void run() override
    {
        ++m_probe->runs;
        m_probe->started.raise();
        if (m_pollStop) {
            // The deadline ends the loop if no stop arrives; sawStop is then false and the test
            // fails instead of spinning forever.
            const auto deadline = std::chrono::steady_clock::now() + kPatience;
            while (!isStopped() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            m_probe->sawStop = isStopped();
        } else {
            m_probe->go.wait();
        }
        // Raised last, so whoever sees it knows that runs and sawStop already hold what this run
        // wrote.
        m_probe->finished.raise();
    }

private:
    Probe* m_probe;
    bool m_pollStop;
};

TEST(Thread, RunsFromStartUntilTheBodyReturns)
{
    Probe probe;
    ProbeThread thread(probe);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_FALSE(thread.isStopped());
    void* handle = thread.start();
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(probe.started.wait());
    EXPECT_TRUE(thread.isRunning());
    probe.go.raise();
    QEL_Thread::WaitForThreads(1, &handle);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_FALSE(thread.isStopped());
}

TEST(Thread, StopWithWaitReturnsAfterThePollingBodyEnded)
{
    Probe probe;
    ProbeThread thread(probe, true);
    ASSERT_NE(thread.start(), nullptr);
    ASSERT_TRUE(probe.started.wait());
    thread.stop(true);
    // Asked with raised() and not wait(), since waiting here would hide a stop that returned too
    // early.
    EXPECT_TRUE(probe.finished.raised()) << "stop(true) returned before the body ended";
    EXPECT_TRUE(probe.sawStop.load());
    EXPECT_TRUE(thread.isStopped());
    EXPECT_FALSE(thread.isRunning());
}

TEST(Thread, StopWithoutWaitOnlyRaisesTheFlag)
{
    Probe probe;
    ProbeThread thread(probe);
    void* handle = thread.start();
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(probe.started.wait());
    thread.stop(false);
    EXPECT_TRUE(thread.isStopped());
    EXPECT_TRUE(thread.isRunning()) << "the body waits for go and cannot have ended";
    probe.go.raise();
    QEL_Thread::WaitForThreads(1, &handle);
    EXPECT_FALSE(thread.isRunning());
}

TEST(Thread, KillLetsGoAndTheBodyEndsAtItsNextStopCheck)
{
    Probe probe;
    ProbeThread thread(probe, true);
    ASSERT_NE(thread.start(), nullptr);
    ASSERT_TRUE(probe.started.wait());
    thread.kill();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_TRUE(thread.isStopped());
    // After kill the thread counts as not running although its body may still be on its way out,
    // so sawStop is read only after this wait.
    ASSERT_TRUE(probe.finished.wait());
    EXPECT_TRUE(probe.sawStop.load());
    thread.kill(); // no thread: nothing happens
}

TEST(Thread, RestartAndCopiesKeepEveryHandleBalanced)
{
    // Leaked or doubly closed handles show under the sanitizer build.
    Probe probe;
    ProbeThread thread(probe);
    ASSERT_NE(thread.start(), nullptr);
    ASSERT_TRUE(probe.started.wait());
    {
        ProbeThread copy(thread);
        Probe other;
        ProbeThread assigned(other);
        assigned = copy;
        EXPECT_TRUE(copy.isRunning());
        EXPECT_TRUE(assigned.isRunning());
        probe.go.raise();
        thread.stop(true);
        EXPECT_FALSE(thread.isRunning());
        // The copies still hold the ended thread.
        EXPECT_FALSE(assigned.isRunning());
    }
    // A second start while the first handle is held.
    Probe again;
    ProbeThread twice(again);
    ASSERT_NE(twice.start(), nullptr);
    ASSERT_TRUE(again.started.wait());
    again.go.raise();
    ASSERT_TRUE(again.finished.wait());
    // go is still up from the first run, so the second body passes its wait at once. The waiting
    // stop below then makes the count of 2 final.
    ASSERT_NE(twice.start(), nullptr);
    EXPECT_FALSE(twice.isStopped());
    twice.stop(true);
    EXPECT_EQ(again.runs.load(), 2);
}

TEST(Thread, WaitForThreadsWaitsForAll)
{
    // Sized once, because a Probe holds atomics and mutexes and cannot be moved. The threads are
    // held by pointer, so growing their vector does not move one that is running.
    std::vector<Probe> probes(5);
    std::vector<std::unique_ptr<ProbeThread>> threads;
    std::vector<void*> handles;
    for (auto& probe : probes) {
        threads.push_back(std::make_unique<ProbeThread>(probe));
        handles.push_back(threads.back()->start());
        ASSERT_NE(handles.back(), nullptr);
    }
    handles.push_back(nullptr); // skipped
    for (auto& probe : probes)
        probe.go.raise();
    QEL_Thread::WaitForThreads(static_cast<int>(handles.size()), handles.data());
    for (std::size_t i = 0; i < probes.size(); ++i) {
        EXPECT_TRUE(probes[i].finished.raised());
        EXPECT_FALSE(threads[i]->isRunning());
    }
    QEL_Thread::WaitForThreads(0, nullptr);
}

#if defined(__linux__)
int niceOfThisThread()
{
    errno = 0;
    // Linux keeps a nice value per thread, and the kernel's thread id makes getpriority report
    // this thread and not the first one of the process.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

class NiceProbe : public QEL_Thread {
public:
    explicit NiceProbe(Priority p) : QEL_Thread(p) {}
    void run() override { nice = niceOfThisThread(); }
    int nice = 0;
};

TEST(Thread, ALowerPriorityLowersTheThreadAndAHigherOneIsHarmless)
{
    const int base = niceOfThisThread();
    NiceProbe low(QEL_Thread::Lowest);
    NiceProbe high(QEL_Thread::Highest);
    ASSERT_NE(low.start(), nullptr);
    ASSERT_NE(high.start(), nullptr);
    low.stop(true);
    high.stop(true);
    // Nice values grow as the priority falls and end at 19, so from a base of 19 no drop could be
    // seen.
    if (base < 19) {
        EXPECT_GT(low.nice, base);
    }
    EXPECT_EQ(high.nice, base);
}
#endif

// Opens the processor-count cache for the test and restores the real system afterwards.
class CpuCount : public ::testing::Test, protected QEL_Thread {
protected:
    void run() override {}
    void SetUp() override { m_NumCPUs = 0; }
    void TearDown() override
    {
        qel_detail::setProcessorCountSource(nullptr);
        m_NumCPUs = 0;
    }
    static int asked;
    static int reported;
    // Static because the hook is given a plain function pointer, which is why its two counters are
    // static too.
    static int source()
    {
        ++asked;
        return reported;
    }
};
int CpuCount::asked = 0;
int CpuCount::reported = 0;

TEST_F(CpuCount, IsCappedAt32AndAskedOnce)
{
    struct Case {
        int reported;
        int expected;
    };
    // A count of 48 is cut to 32 and 0 is lifted to 1. Two calls per case with asked still at 1
    // show that the second was answered from the cache.
    for (const Case c : {Case{48, 32}, Case{8, 8}, Case{32, 32}, Case{1, 1}, Case{0, 1}}) {
        m_NumCPUs = 0;
        asked = 0;
        reported = c.reported;
        qel_detail::setProcessorCountSource(&source);
        EXPECT_EQ(QEL_Thread::NumberOfCPUs(), c.expected) << c.reported;
        EXPECT_EQ(QEL_Thread::NumberOfCPUs(), c.expected) << c.reported;
        EXPECT_EQ(asked, 1) << c.reported;
    }
}

TEST_F(CpuCount, TheRealCountIsConsistentAcrossConcurrentFirstCalls)
{
    std::vector<int> seen(8, 0);
    std::vector<std::thread> threads;
    for (int& s : seen)
        threads.emplace_back([&s] { s = QEL_Thread::NumberOfCPUs(); });
    for (auto& t : threads)
        t.join();
    for (int s : seen) {
        EXPECT_GE(s, 1);
        EXPECT_LE(s, 32);
        EXPECT_EQ(s, seen.front());
    }
}

using QEL_Concurrency::ThreadPool;

// Counts how often it ran and remembers the thread and the order it ran in.
class CountingItem : public ThreadPool::WorkItem {
public:
    void run() override
    {
        thread = std::this_thread::get_id();
        // fetch_add returns the value before the addition, so the first item to run gets order 0.
        order = clock->fetch_add(1);
        ++runs;
    }
    std::atomic<int>* clock = nullptr;
    std::atomic<int> runs{0};
    std::thread::id thread;
    int order = -1;
};

struct Batch {
    // The items hold atomics and cannot be moved, so their vector gets its size here and never
    // grows; the stored pointers stay valid for the life of the batch.
    explicit Batch(int count) : items(static_cast<std::size_t>(count))
    {
        for (auto& item : items) {
            item.clock = &clock;
            pointers.push_back(&item);
        }
    }
    std::atomic<int> clock{0};
    std::vector<CountingItem> items;
    std::vector<ThreadPool::WorkItem*> pointers;
};

TEST(ThreadPool, RunsEveryItemExactlyOnceAcrossThreadCounts)
{
    for (int threads : {1, 2, 3, 4, 8, 70, 0, -3}) {
        for (int count : {0, 1, 3, 10, 257}) {
            Batch batch(count);
            ThreadPool pool;
            pool.setThreadNumber(threads);
            pool.execute(batch.pointers);
            for (const auto& item : batch.items)
                ASSERT_EQ(item.runs.load(), 1) << threads << " threads, " << count << " items";
            EXPECT_EQ(batch.clock.load(), count);
        }
    }
}

TEST(ThreadPool, OneWorkerTakesTheItemsInVectorOrderOffTheCallersThread)
{
    Batch batch(20);
    ThreadPool pool;
    pool.execute(batch.pointers);
    for (std::size_t i = 0; i < batch.items.size(); ++i) {
        EXPECT_EQ(batch.items[i].order, static_cast<int>(i));
        EXPECT_NE(batch.items[i].thread, std::this_thread::get_id());
    }
}

// Each item waits until all of them have started: the batch only completes when the pool
// really runs them side by side.
class BarrierItem : public ThreadPool::WorkItem {
public:
    BarrierItem(std::mutex& m, std::condition_variable& cv, int& arrived, int total)
        : m_lock(m), m_cv(cv), m_arrived(arrived), m_total(total)
    {
    }
    void run() override
    {
        std::unique_lock<std::mutex> g(m_lock);
        ++m_arrived;
        m_cv.notify_all();
        // wait_for gives up the lock while it sleeps, which lets the other items in. With a total
        // of 4, three items sleep and the last one brings the count to 4, wakes them and passes
        // without waiting.
        met = m_cv.wait_for(g, kPatience, [this] { return m_arrived >= m_total; });
    }
    bool met = false;

private:
    std::mutex& m_lock;
    std::condition_variable& m_cv;
    int& m_arrived;
    int m_total;
};

TEST(ThreadPool, ItemsRunConcurrentlyOnTheWorkers)
{
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    // The items are copies of one prototype, and their references lead to the same lock, condition
    // and counter; otherwise none would see the others arrive.
    std::vector<BarrierItem> items(4, BarrierItem(m, cv, arrived, 4));
    std::vector<ThreadPool::WorkItem*> pointers;
    for (auto& item : items)
        pointers.push_back(&item);
    ThreadPool pool;
    pool.setThreadNumber(4);
    pool.execute(pointers);
    for (const auto& item : items)
        EXPECT_TRUE(item.met);
}

std::atomic<int> startsAllowed{0};
// fetch_sub returns the old value: an allowance of 2 yields 2, 1, 0, so two starts pass and the
// third is refused, as are those after it.
bool refuseAfterAllowance() { return startsAllowed.fetch_sub(1) <= 0; }

TEST(ThreadPool, ItemsOfRefusedWorkersRunOnTheCaller)
{
    for (int allowed : {0, 1, 2}) {
        startsAllowed = allowed;
        qel_detail::setThreadStartVeto(&refuseAfterAllowance);
        Batch batch(50);
        ThreadPool pool;
        pool.setThreadNumber(4);
        pool.execute(batch.pointers);
        // Lifted before the first ASSERT, which could leave the test early with the veto still in
        // force for later tests.
        qel_detail::setThreadStartVeto(nullptr);
        bool callerRan = false;
        for (const auto& item : batch.items) {
            ASSERT_EQ(item.runs.load(), 1) << allowed;
            callerRan = callerRan || item.thread == std::this_thread::get_id();
        }
        // Only without a single worker is it certain that the caller ran items; for 1 and 2 the
        // test leaves open who ran which.
        if (allowed == 0) {
            EXPECT_TRUE(callerRan);
        }
    }
}

TEST(ThreadPool, SequentialRunsInOrderOnTheCallerAndSkipsNullEntries)
{
    Batch batch(6);
    // The null sits at index 2, yet the orders must still run from 0 to 5: a skipped entry takes
    // no tick of the clock.
    batch.pointers.insert(batch.pointers.begin() + 2, nullptr);
    ThreadPool pool;
    pool.setThreadNumber(3);
    pool.executeSequential(batch.pointers);
    for (std::size_t i = 0; i < batch.items.size(); ++i) {
        EXPECT_EQ(batch.items[i].order, static_cast<int>(i));
        EXPECT_EQ(batch.items[i].thread, std::this_thread::get_id());
    }
    Batch parallel(6);
    parallel.pointers.push_back(nullptr);
    parallel.pointers.insert(parallel.pointers.begin(), nullptr);
    pool.execute(parallel.pointers);
    for (const auto& item : parallel.items)
        EXPECT_EQ(item.runs.load(), 1);
}

} // namespace
