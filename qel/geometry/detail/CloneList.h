#pragma once

#include <cstddef>

namespace qel_detail {

/// Copies a list of geometry by cloning; the clone passes through the output's element type, so
/// an element of the wrong kind ends up empty.
template <class List>
void cloneGeometryList(List const& input, List& output)
{
    const std::size_t n = input.size();
    output.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        if (input[i].IsValid())
            output[i] = input[i]->clone();
}

} // namespace qel_detail
