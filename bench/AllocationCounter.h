#pragma once

#include <cstdint>

// Number of heap allocations (malloc, calloc, realloc, and operator new through them) made by the
// benchmark process so far. Counted by interposing the C allocator; in sanitizer builds, whose
// runtime owns the allocator, nothing is counted and the result stays 0.
namespace bench_support {
std::uint64_t allocationCount();
bool allocationsCounted();
} // namespace bench_support
