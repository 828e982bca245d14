#include "qel/foundation/detail/AllocationFailure.h"

namespace qel_detail {

std::atomic<int> g_allocationFailureArmed{0};

namespace {
// Allocations still to succeed on this thread; negative while the switch is off here.
thread_local long t_successesLeft = -1;
}  // namespace

void armAllocationFailure(long successes)
{
    if (t_successesLeft < 0)
        g_allocationFailureArmed.fetch_add(1, std::memory_order_relaxed);
    t_successesLeft = successes < 0 ? 0 : successes;
}

void disarmAllocationFailure()
{
    if (t_successesLeft < 0)
        return;
    t_successesLeft = -1;
    g_allocationFailureArmed.fetch_sub(1, std::memory_order_relaxed);
}

bool allocationFailsOnThisThread()
{
    if (t_successesLeft < 0)
        return false;
    if (t_successesLeft == 0)
        return true;
    --t_successesLeft;
    return false;
}

}  // namespace qel_detail
