#pragma once

#include <atomic>

/// A switch for tests: makes the library's own block allocations report failure, so that the
/// paths taken when no memory can be had can be reached. Disarmed it costs the allocators one
/// load and one branch that is never taken. Standard containers are not affected.
namespace qel_detail {

/// Number of threads on which the switch is armed.
extern std::atomic<int> g_allocationFailureArmed;

/// On the calling thread: the next `successes` block allocations succeed and every later one
/// fails, until disarmAllocationFailure. Arming again restarts the count.
void armAllocationFailure(long successes);
/// Allocations on the calling thread succeed again; nothing when the switch is not armed there.
void disarmAllocationFailure();

bool allocationFailsOnThisThread();

/// Asked by the block allocators just before they allocate.
inline bool allocationMustFail()
{
    return g_allocationFailureArmed.load(std::memory_order_relaxed) != 0 && allocationFailsOnThisThread();
}

/// Arms the switch for a scope.
class AllocationFailureScope {
public:
    explicit AllocationFailureScope(long successes) { armAllocationFailure(successes); }
    ~AllocationFailureScope() { disarmAllocationFailure(); }
    AllocationFailureScope(const AllocationFailureScope&) = delete;
    AllocationFailureScope& operator=(const AllocationFailureScope&) = delete;
};

}  // namespace qel_detail
