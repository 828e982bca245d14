#include "qel/foundation/ThreadPool.h"

#include "qel/foundation/Mutex.h"
#include "qel/foundation/Thread.h"

#include <algorithm>
#include <memory>

namespace QEL_Concurrency {

ThreadPool::WorkItem::~WorkItem() = default;

// The shared state of one execute call.
class ThreadPool::WorkQueue {
public:
    explicit WorkQueue(std::vector<WorkItem*>& items) : m_items(&items) {}

    // The next item not yet handed out, or null when none is left.
    WorkItem* next()
    {
        m_mutex.Wait();
        WorkItem* item = nullptr;
        while (!item && m_next < m_items->size())
            item = (*m_items)[m_next++];
        m_mutex.Release();
        return item;
    }

    void runAll()
    {
        while (WorkItem* item = next())
            item->run();
    }

private:
    QEL_Mutex m_mutex;
    std::size_t m_next = 0;
    std::vector<WorkItem*>* m_items;
};

class ThreadPool::WorkerThread : public QEL_Thread {
public:
    explicit WorkerThread(WorkQueue* queue) : QEL_Thread(BelowNormal), m_queue(queue) {}
    void run() override { m_queue->runAll(); }

private:
    WorkQueue* m_queue;
};

namespace {

// Waits for every started worker before the workers and the queue go away, also when an
// exception leaves execute.
struct WorkerJoin {
    std::vector<void*> handles;
    ~WorkerJoin() { QEL_Thread::WaitForThreads(static_cast<int>(handles.size()), handles.data()); }
};

} // namespace

void ThreadPool::execute(std::vector<WorkItem*>& items)
{
    const int count = std::max(1, m_threadNumber);
    WorkQueue queue(items);
    // Declared before the join so that the workers are destroyed after their threads ended.
    std::vector<std::unique_ptr<WorkerThread>> workers;
    workers.reserve(static_cast<std::size_t>(count));
    WorkerJoin join;
    join.handles.reserve(static_cast<std::size_t>(count));
    bool refused = false;
    for (int i = 0; i < count; ++i) {
        workers.push_back(std::make_unique<WorkerThread>(&queue));
        void* handle = workers.back()->start();
        if (!handle) {
            refused = true;
            break;
        }
        join.handles.push_back(handle);
    }
    if (refused)
        queue.runAll();
}

void ThreadPool::executeSequential(std::vector<WorkItem*>& items)
{
    for (WorkItem* item : items)
        if (item)
            item->run();
}

} // namespace QEL_Concurrency
