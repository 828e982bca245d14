/*
 * Counts C heap calls by defining malloc, calloc and realloc in the program itself and forwarding
 * each to glibc's own entry point. Forwarding to the plain names would recurse. Other builds keep
 * the normal allocator and report that nothing is counted.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>

namespace {
// Constant-initialised, so calls made before main are counted too.
std::atomic<std::uint64_t> g_allocations{0};
}

#if !defined(__SANITIZE_ADDRESS__) && defined(__GLIBC__)

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);

void* malloc(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
}

bool bench_support::allocationsCounted() { return true; }

#else

bool bench_support::allocationsCounted() { return false; }

#endif

std::uint64_t bench_support::allocationCount() { return g_allocations.load(std::memory_order_relaxed); }
