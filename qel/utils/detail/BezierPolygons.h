#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/// Scalar Bezier polygon, net and triangle-grid work behind QEL_CreationUtils. The functions run
/// on one coordinate at a time; points and vectors are completed coordinate by coordinate, which
/// is what their arithmetic does anyway.
namespace qel_detail {

/// The entries [first, last) that a completion of n entries with the counts s and e computes
/// (a count of 0 counts as 1); false when there are none.
bool bezierCompletionRange(std::size_t n, std::uint64_t s, std::uint64_t e, std::size_t& first, std::size_t& last);

/// Completes P[0 .. n) in place; only the entries of bezierCompletionRange change. scratch is
/// reused between calls.
void completeBezierPolygon(double* P, std::size_t n, std::uint64_t s, std::uint64_t e, bool mode,
                           std::vector<double>& scratch);

/// P has room for n + 1 entries and holds n >= 1: afterwards the n + 1 entries of the raise.
void raiseBezierDegree(double* P, std::size_t n);
/// The n - 1 entries of the reduction into P[0 .. n - 1); false, P untouched, for n < 2 or
/// s + e > n - 1.
bool reduceBezierDegree(double* P, std::size_t n, std::uint64_t s, std::uint64_t e);
/// P has room for n + 1 and holds n >= 1: afterwards the product with the linear a .. b.
void scaleBezierPolygon(double* P, std::size_t n, double a, double b);

/// The net M of R x C values, row-major, completed in place.
void completeBezierNet(double* M, std::size_t R, std::size_t C, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                       std::uint64_t d, bool firstMode, bool secondMode);
/// The triangle grid G of edge size n in the storage order of QEL_TriangleGrid, completed in place.
void completeBezierTriangleGrid(double* G, std::size_t n, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                bool mode);

/// a + b >= n without overflow.
inline bool countsCover(std::uint64_t a, std::uint64_t b, std::size_t n)
{
    return a >= n || b >= n - a;
}

} // namespace qel_detail
