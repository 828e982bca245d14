#pragma once

#include <cstddef>

#include "qel/geometry/GeometryEnumerations.h"

namespace qel_detail {

/// Indexing of a surface evaluation array: tuple 0 the position, then the partials by total order
/// and, within an order, by decreasing order in u. The partial (i, j) is tuple
/// (i + j)(i + j + 1)/2 + j.
struct SurfacePartials {
    static constexpr std::size_t tupleIndex(std::size_t i, std::size_t j) { return (i + j) * (i + j + 1) / 2 + j; }
    /// Tuples of an evaluation of the given depth.
    static constexpr std::size_t tupleCount(std::size_t depth) { return (depth + 1) * (depth + 2) / 2; }
    /// The total order i + j of the partial in tuple t.
    static constexpr std::size_t orderOfTuple(std::size_t t)
    {
        std::size_t k = 0;
        while ((k + 1) * (k + 2) / 2 <= t)
            ++k;
        return k;
    }
    /// The order j in v and i in u of the partial in tuple t, and the order in dir (u for any
    /// value but QEL_PARAM_V).
    ///@{
    static constexpr std::size_t orderInV(std::size_t t) { return t - tupleIndex(orderOfTuple(t), 0); }
    static constexpr std::size_t orderInU(std::size_t t) { return orderOfTuple(t) - orderInV(t); }
    static constexpr std::size_t orderIn(QEL_ParamDirection dir, std::size_t t)
    {
        return dir == QEL_PARAM_V ? orderInV(t) : orderInU(t);
    }
    ///@}
};

} // namespace qel_detail
