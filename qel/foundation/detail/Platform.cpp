/*
 * Implements opaque handles as pointers to reference-counted kernel objects, with mutexes and
 * threads built on standard locks and condition variables. The mutex and thread operations cast a
 * handle back to the kind they need and have no effect when it is null or of the other kind. A
 * started thread shares its object with the creator: it stores the exit code, wakes the waiters
 * and then drops its own reference. Processor count and thread start consult replaceable hooks
 * first.
 */
#include "qel/foundation/detail/Platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace qel_detail {

namespace {

struct KernelObject {
    explicit KernelObject(int references) : references(references) {}
    // Being virtual, it lets releaseObject delete through the base and gives the dynamic_casts
    // below a polymorphic type.
    virtual ~KernelObject() = default;
    std::atomic<int> references;
};

void releaseObject(KernelObject* object)
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder;
    // acquire-release ordering makes the other holders' writes visible before the delete.
    if (object->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete object;
}

struct MutexObject : KernelObject {
    MutexObject() : KernelObject(1) {}
    std::mutex lock;
    std::condition_variable freed;
    // Meaningful only while depth is above 0; both are guarded by lock, which is held just
    // briefly, not for the whole ownership.
    std::thread::id owner;
    int depth = 0;
};

struct ThreadObject : KernelObject {
    // One reference for the creator's handle, one for the running thread.
    ThreadObject() : KernelObject(2) {}
    std::mutex lock;
    std::condition_variable finished;
    // Waiters test this flag rather than exitCode, so an entry that itself returns 259 still
    // counts as finished.
    bool ended = false;
    unsigned int exitCode = THREAD_STILL_ACTIVE;
};

// A void pointer must be cast back to the exact type it came from, hence KernelObject first; the
// create functions convert to that base for the same reason.
MutexObject* asMutex(void* handle) { return dynamic_cast<MutexObject*>(static_cast<KernelObject*>(handle)); }
ThreadObject* asThread(void* handle) { return dynamic_cast<ThreadObject*>(static_cast<KernelObject*>(handle)); }

std::atomic<ProcessorCountSource> processorCountSource{nullptr};
std::atomic<ThreadStartVeto> threadStartVeto{nullptr};

// Only lowering is done: raising needs privileges that a library must not assume. The steps
// follow the usual below-normal, lowest and idle levels.
void lowerCurrentThreadPriority(int priority)
{
#if defined(__linux__)
    if (priority >= 0)
        return;
    // Priority -1 adds 5 to the niceness, -2 adds 10, and -4 would add 20 but is capped at 19, the
    // weakest level.
    const int increment = std::min(19, -priority * 5);
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    // -1 is also a valid niceness, so only errno, cleared beforehand, tells a failure from a
    // result.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0)
        return;
    // Linux applies this to the one thread; a failure leaves the inherited priority.
    (void)setpriority(PRIO_PROCESS, tid, std::min(19, current + increment));
#else
    (void)priority;
#endif
}

} // namespace

void* createMutex()
{
    return static_cast<KernelObject*>(new MutexObject);
}

void waitForMutex(void* handle)
{
    MutexObject* mutex = asMutex(handle);
    if (!mutex)
        return;
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(mutex->lock);
    if (mutex->depth > 0 && mutex->owner == self) {
        ++mutex->depth;
        return;
    }
    // The predicate is checked again after each wake-up, because wake-ups can be spurious and
    // another thread may have taken the mutex first.
    mutex->freed.wait(guard, [mutex] { return mutex->depth == 0; });
    mutex->owner = self;
    mutex->depth = 1;
}

bool releaseMutex(void* handle)
{
    MutexObject* mutex = asMutex(handle);
    if (!mutex)
        return false;
    {
        std::lock_guard<std::mutex> guard(mutex->lock);
        if (mutex->depth == 0 || mutex->owner != std::this_thread::get_id())
            return false;
        if (--mutex->depth > 0)
            return true;
        mutex->owner = std::thread::id();
    }
    // One waiter is enough, since only one can become the owner.
    mutex->freed.notify_one();
    return true;
}

void* createThread(ThreadEntry entry, void* argument, int priority)
{
    // Loaded once, so the pointer tested is the pointer called.
    const ThreadStartVeto veto = threadStartVeto.load();
    if (!entry || (veto && veto()))
        return nullptr;
    auto* object = new ThreadObject;
    try {
        std::thread worker([object, entry, argument, priority] {
            lowerCurrentThreadPriority(priority);
            const unsigned int code = entry(argument);
            {
                std::lock_guard<std::mutex> guard(object->lock);
                object->exitCode = code;
                object->ended = true;
            }
            object->finished.notify_all();
            // Must come last: if the creator has already closed its handle, this destroys the
            // object.
            releaseObject(object);
        });
        worker.detach();
    } catch (const std::system_error&) {
        // No thread started, so nobody else holds the object and it is deleted directly, despite
        // its count of 2.
        delete object;
        return nullptr;
    }
    return static_cast<KernelObject*>(object);
}

void waitForThread(void* handle)
{
    ThreadObject* thread = asThread(handle);
    if (!thread)
        return;
    std::unique_lock<std::mutex> guard(thread->lock);
    thread->finished.wait(guard, [thread] { return thread->ended; });
}

void waitForThreads(int count, void* const* threads)
{
    if (!threads)
        return;
    for (int i = 0; i < count; ++i)
        waitForThread(threads[i]);
}

bool getThreadExitCode(void* handle, unsigned int& code)
{
    ThreadObject* thread = asThread(handle);
    if (!thread)
        return false;
    std::lock_guard<std::mutex> guard(thread->lock);
    code = thread->exitCode;
    return true;
}

void* shareHandle(void* handle)
{
    // Relaxed order suffices because the caller's own handle already keeps the object alive.
    if (handle)
        static_cast<KernelObject*>(handle)->references.fetch_add(1, std::memory_order_relaxed);
    return handle;
}

void closeHandle(void* handle)
{
    if (handle)
        releaseObject(static_cast<KernelObject*>(handle));
}

int systemProcessorCount()
{
    if (const ProcessorCountSource source = processorCountSource.load())
        return std::max(1, source());
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the processors in the affinity mask: a process pinned to 2 of 8 gets 2.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
#endif
    // hardware_concurrency may return 0 when the number is unknown.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

LocalTime localTime()
{
    LocalTime result;
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // tm_year counts from 1900 and tm_mon from 0; on failure every field stays 0.
    if (now != static_cast<std::time_t>(-1) && localtime_r(&now, &parts)) {
        result.year = parts.tm_year + 1900;
        result.month = parts.tm_mon + 1;
        result.day = parts.tm_mday;
        result.hour = parts.tm_hour;
        result.minute = parts.tm_min;
        result.second = parts.tm_sec;
    }
    return result;
}

void setProcessorCountSource(ProcessorCountSource source) { processorCountSource = source; }

void setThreadStartVeto(ThreadStartVeto veto) { threadStartVeto = veto; }

} // namespace qel_detail
