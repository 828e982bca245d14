#pragma once

#include <atomic>

/// A thread of the operating system whose body a derived class supplies in run().
///
/// start() begins the thread at once. Stopping is cooperative: stop() raises a flag that run()
/// is expected to poll through isStopped(); stop(true) then waits for the body to return.
///
/// kill() cannot end another thread safely on this platform: it raises the stop flag, lets go of
/// the thread and returns at once. Afterwards the object holds no handle and isRunning() is
/// false, but the body goes on until its next isStopped() check, so the object must outlive it.
/// The same holds for the destructor, which lets go of the thread without waiting.
///
/// Copies share the thread handle; it is given back once per copy.
class QEL_Thread {
public:
    /// The priorities of the usual desktop scheduler. Below-normal values lower the thread where
    /// the system allows it; the others leave it at the system's normal priority.
    enum Priority : int {
        Idle = -15,
        Lowest = -2,
        BelowNormal = -1,
        Normal = 0,
        AboveNormal = 1,
        Highest = 2,
        TimeCritical = 15
    };

    /// A thread object, not started, that will run at the priority (default BelowNormal).
    explicit QEL_Thread(Priority priority = BelowNormal);
    /// Copies share the handle (see above) and take the priority and the stop flag.
    ///@{
    QEL_Thread(const QEL_Thread& other);
    QEL_Thread& operator=(const QEL_Thread& other);
    ///@}

    // The declaration order fixes the virtual table: keep it.

    /// Lets go of the thread without waiting for it (see above).
    virtual ~QEL_Thread();
    /// Raises the stop flag; with wait, also waits for the body to return and gives the handle
    /// back.
    virtual void stop(bool wait);
    /// The body of the thread, supplied by the derived class; it polls isStopped().
    virtual void run() = 0;

    /// Clears the stop flag and starts a thread running run(); returns its handle, null when the
    /// system could not start one. A handle still held from an earlier start is given back first.
    void* start();
    /// Raises the stop flag and lets go of the thread without ending it (see above); does
    /// nothing when no thread is held.
    void kill();
    /// True from start until run() returns.
    bool isRunning() const;
    /// Whether the stop flag is raised.
    bool isStopped() const { return m_stopped.load(); }

    /// Processors this process may run on, at most 32; asked once and then cached.
    static int NumberOfCPUs();
    /// Blocks until every one of the count threads has ended; null handles are skipped.
    static void WaitForThreads(int count, void** handles);

protected:
    /// The cached processor count (0 until asked).
    static std::atomic<int> m_NumCPUs;

private:
    static unsigned int thread_proc(void* self);

    void* m_handle;
    /// Polled by the body while other threads raise it.
    std::atomic<bool> m_stopped;
    /// The priority start gives the thread.
    Priority m_priority;
};
