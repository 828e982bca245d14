#pragma once

// The operating-system services behind the mutex, thread and time classes, built on the C++
// standard library (POSIX only for the affinity mask and thread niceness).
//
// Mutexes and threads are reference-counted kernel objects reached through opaque handles:
// copies of a handle are made with shareHandle and each copy is given back once with
// closeHandle; the object dies with its last handle. A running thread holds its own reference,
// so closing every handle of a thread neither waits for it nor ends it.

namespace qel_detail {

using ThreadEntry = unsigned int (*)(void* argument);

/// Exit code that a thread reports while it is still running.
constexpr unsigned int THREAD_STILL_ACTIVE = 259;

/// A mutex owned by nobody. Null when it cannot be created.
void* createMutex();
/// Blocks until the calling thread owns the mutex; the owner may take it again without
/// blocking and then releases it as often. Nothing for a null handle.
void waitForMutex(void* mutex);
/// Gives up one level of ownership. False, and no effect, when the caller is not the owner.
bool releaseMutex(void* mutex);

/// Starts a thread at once that runs entry(argument). A negative priority lowers the thread's
/// scheduling priority where the system allows it; other values leave it as the system sets it.
/// Null when the thread cannot be started.
void* createThread(ThreadEntry entry, void* argument, int priority);
/// Blocks until the thread has ended. Nothing for a null handle.
void waitForThread(void* thread);
/// Blocks until every non-null thread of the array has ended.
void waitForThreads(int count, void* const* threads);
/// The thread's exit code, or THREAD_STILL_ACTIVE while it runs. False for a null handle.
bool getThreadExitCode(void* thread, unsigned int& code);

/// Another handle to the same object (null for null).
void* shareHandle(void* handle);
/// Gives one handle back; the object is destroyed when its last handle is closed and, for a
/// thread, once the thread has ended. Nothing for null.
void closeHandle(void* handle);

/// Number of processors this process may run on, at least 1.
int systemProcessorCount();

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
LocalTime localTime();

/// Hooks for tests that must see how callers behave when the system refuses. A null hook
/// restores the real service. They are not guarded: set them while no other thread uses them.
///@{
using ProcessorCountSource = int (*)();
void setProcessorCountSource(ProcessorCountSource source);
///@}
/// When the veto returns true, createThread fails as if the system had no thread left.
///@{
using ThreadStartVeto = bool (*)();
void setThreadStartVeto(ThreadStartVeto veto);
///@}

} // namespace qel_detail
