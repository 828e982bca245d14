#pragma once

#include "qel/foundation/detail/AllocationFailure.h"
#include "qel/math/Unset.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace qel_detail {

// Grows a malloc'ed block of doubles to at least `capacity`, keeping its contents and filling new
// slots with `fill`. On failure the block is left as it was and false is returned. Free with
// std::free.
inline bool growDoubleBlock(double*& block, size_t& currentCapacity, size_t capacity, double fill = QEL_UNSET)
{
    if (block && currentCapacity >= capacity)
        return true;
    if (capacity == 0 || capacity > SIZE_MAX / sizeof(double))
        return false;
    const size_t old = block ? currentCapacity : 0;
    if (allocationMustFail())
        return false;
    double* grown = static_cast<double*>(std::realloc(block, capacity * sizeof(double)));
    if (!grown)
        return false;
    for (size_t i = old; i < capacity; ++i)
        grown[i] = fill;
    block = grown;
    currentCapacity = capacity;
    return true;
}

} // namespace qel_detail
