/*
 * Times a lock that a single thread takes and releases, and whole pool runs over items that do
 * almost nothing, so that the pool's own overhead dominates the figure.
 */
#include "qel/foundation/Mutex.h"
#include "qel/foundation/ThreadPool.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

namespace {

void BM_MutexWaitRelease(benchmark::State& state)
{
    QEL_Mutex mutex;
    for (auto _ : state) {
        mutex.Wait();
        mutex.Release();
    }
}
BENCHMARK(BM_MutexWaitRelease);

class TinyItem : public QEL_Concurrency::ThreadPool::WorkItem {
public:
    void run() override { sum.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<long> sum{0};
};

// Cost of a pool run: starting and joining the workers plus handing out the items.
void BM_ThreadPoolExecute(benchmark::State& state)
{
    // The items hold an atomic and so cannot be copied or moved: the vector gets its full size at
    // once, and as it never grows, the pointers below stay valid.
    std::vector<TinyItem> items(static_cast<std::size_t>(state.range(1)));
    std::vector<QEL_Concurrency::ThreadPool::WorkItem*> pointers;
    for (auto& item : items)
        pointers.push_back(&item);
    QEL_Concurrency::ThreadPool pool;
    pool.setThreadNumber(static_cast<int>(state.range(0)));
    for (auto _ : state)
        pool.execute(pointers);
    state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_ThreadPoolExecute)->Args({1, 1000})->Args({4, 1000})->Args({4, 100000});

} // namespace
