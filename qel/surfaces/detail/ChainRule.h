#pragma once

#include <cstddef>

namespace qel_detail {

/// Partials of a composition F(p(u, v), q(u, v)) by the multivariate chain rule. The terms of the
/// partial of order j in u and i in v come from the set partitions of its j + i differentiation
/// directions, each block assigned to p or q; equal terms are merged into one with a count, and
/// the table of terms is built once for every order up to MAX_ORDER (thread-safe, on first use).
///
/// Arrays follow the surface evaluation layout: the partial of order a in u and b in v is tuple
/// (a + b)(a + b + 1)/2 + b. f holds the partials of F at (p, q), dimension doubles each; pq the
/// partials of (p, q), two doubles each (p first).
struct ChainRule {
    /// The orders the table covers; the partitions grow with the Bell numbers beyond.
    static constexpr std::size_t MAX_ORDER = 8;

    /// The part of the partial (j, i) of F(p, q) that is known before p and q of order j + i are:
    /// every term but Fu p(j, i) + Fv q(j, i). Reads f up to order j + i and pq below it; writes
    /// dimension doubles into result. False, nothing written, for j + i above MAX_ORDER or 0.
    static bool knownPart(std::size_t dimension, std::size_t j, std::size_t i, double const* f, double const* pq,
                          double* result);
};

inline std::size_t tupleIndex(std::size_t uOrder, std::size_t vOrder)
{
    const std::size_t k = uOrder + vOrder;
    return k * (k + 1) / 2 + vOrder;
}

} // namespace qel_detail
