#pragma once

#include <cstddef>
#include <vector>

namespace QEL_Concurrency {

/// Runs a batch of work items on a number of worker threads and returns when all are done.
/// Items are handed out strictly in vector order, each exactly once, to whichever worker asks
/// first. Items must be safe to run at the same time as each other and must not let an
/// exception escape run() on a worker thread.
class ThreadPool {
public:
    /// A unit of work; the host derives its items from it. Items stay the caller's.
    class WorkItem {
    public:
        virtual ~WorkItem();
        /// Does the item's work; called once per execute, on a worker or the calling thread.
        virtual void run() = 0;
    };

    ThreadPool() = default;

    /// Fewer than one thread runs as one.
    void setThreadNumber(int n) { m_threadNumber = n; }

    /// Runs every item once on the worker threads. When the system refuses a worker, the items
    /// it would have taken run on the calling thread. Null entries are skipped.
    void execute(std::vector<WorkItem*>& items);
    /// Runs every item in vector order on the calling thread.
    void executeSequential(std::vector<WorkItem*>& items);

private:
    class WorkQueue;
    class WorkerThread;

    int m_threadNumber = 1;
};

} // namespace QEL_Concurrency
