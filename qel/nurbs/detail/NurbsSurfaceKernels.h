#pragma once

#include "qel/nurbs/detail/NurbsCurveKernels.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

// Unrolling hints only where the optimiser runs: unoptimised builds warn that they ignore them.
#define QEL_DETAIL_PRAGMA(x) _Pragma(#x)
#if defined(__OPTIMIZE__) && defined(__GNUC__)
#define QEL_DETAIL_UNROLL(n) QEL_DETAIL_PRAGMA(GCC unroll n)
#else
#define QEL_DETAIL_UNROLL(n)
#endif

/// Inner loops of NURBS surface evaluation. Degrees and point widths come as template arguments
/// where they are small (0 reads them at run time), so that the tensor sums unroll and stay in
/// registers; the basis recursion multiplies by cached reciprocal knot differences instead of
/// dividing.
namespace qel_detail {

/// Tuple index of the partial of order i in u and j in v in an evaluation array.
constexpr size_t partialIndex(size_t i, size_t j) { return (i + j) * (i + j + 1) / 2 + j; }

/// Basis functions of span s and their derivatives up to order n (n <= p) at t into ders, n + 1
/// rows of p + 1 values (row k: the k-th derivatives of the functions s - p .. s). The triangle of
/// the functions of every degree comes first; derivative k then grows from the degree p - k
/// functions by k steps of the derivative recursion N'(j)[r] = j (N(j-1)[r-1] / d[r-1] -
/// N(j-1)[r] / d[r]), whose reciprocal knot differences are those of the triangle (inv, see
/// basisReciprocals). PF > 0 fixes the degree, so that every loop unrolls.
template <size_t PF>
inline void basisDerivatives(size_t pr, const double* K, size_t s, double t, const double* inv, size_t n,
                             double* ders)
{
    const size_t p = PF > 0 ? PF : pr;
    constexpr size_t W = (PF > 0 ? PF : MAX_CURVE_DEGREE) + 1;
    if (n == 0) {
        basisFunctions(K, p, s, t, inv, ders);
        return;
    }
    double N[W][W];
    basisRows<PF, W>(p, K, s, t, inv, N);
    const size_t w = p + 1;
QEL_DETAIL_UNROLL(8)
    for (size_t r = 0; r <= p; ++r)
        ders[r] = N[p][r];
    double factor = 1.0;
QEL_DETAIL_UNROLL(4)
    for (size_t k = 1; k <= n && k <= p; ++k) {
        factor *= static_cast<double>(p - k + 1);
        double g[W] = {};
QEL_DETAIL_UNROLL(8)
        for (size_t r = 0; r + k <= p; ++r)
            g[r] = N[p - k][r];
QEL_DETAIL_UNROLL(4)
        for (size_t level = p - k + 1; level <= p; ++level) {
            const double* rj = inv + level * (level - 1) / 2;
            double previous = 0.0;
QEL_DETAIL_UNROLL(8)
            for (size_t r = 0; r < level; ++r) {
                const double temp = g[r] * rj[r];
                g[r] = previous - temp;
                previous = temp;
            }
            g[level] = previous;
        }
        double* row = ders + k * w;
QEL_DETAIL_UNROLL(8)
        for (size_t r = 0; r <= p; ++r)
            row[r] = factor * g[r];
    }
}

/// The first half of the tensor-product sum: for each u index a of the span (P0 the stored point
/// at the first index of both spans, rowStep the doubles between consecutive u indices) and each
/// v order j <= dv, the point sum_b Nv[j][b] P(a, b), into V at (j (p + 1) + a) points. Nv holds
/// dv + 1 rows of q + 1 basis derivatives.
template <size_t PF, size_t QF, size_t CF>
inline void contractV(size_t pr, size_t qr, size_t cr, const double* P0, size_t rowStep, const double* Nv, size_t dv,
                      double* V)
{
    const size_t p = PF > 0 ? PF : pr;
    const size_t q = QF > 0 ? QF : qr;
    const size_t C = CF > 0 ? CF : cr;
    for (size_t a = 0; a <= p; ++a) {
        const double* row = P0 + a * rowStep;
        for (size_t j = 0; j <= dv; ++j)
            weightedSum<CF>(Nv + j * (q + 1), row, q + 1, C, 1.0, V + (j * (p + 1) + a) * C);
    }
}

/// The second half: tuple (i, j) of out is sum_a Nu[i][a] V(a, j), zero for i > du or j > dv. Nu
/// holds du + 1 rows of p + 1 basis derivatives.
template <size_t PF, size_t CF>
inline void sumU(size_t pr, size_t cr, const double* V, const double* Nu, size_t du, size_t dv, size_t depth,
                 double* out)
{
    const size_t p = PF > 0 ? PF : pr;
    const size_t C = CF > 0 ? CF : cr;
    double* tuple = out;
    for (size_t k = 0; k <= depth; ++k) {
        for (size_t i = k + 1; i-- > 0; tuple += C) {
            const size_t j = k - i;
            if (i <= du && j <= dv) {
                weightedSum<CF>(Nu + i * (p + 1), V + j * (p + 1) * C, p + 1, C, 1.0, tuple);
            } else {
                for (size_t c = 0; c < C; ++c)
                    tuple[c] = 0.0;
            }
        }
    }
}

/// The index pairs of the rational quotient rule for depths up to 4: for the partial (i, j), the
/// pairs (a, b) of the list that starts with (0, 0), is doubled i times by adding (1, 0) and j
/// times by adding (0, 1), the last pair (i, j) left out. Entry e says: subtract the weight
/// partial of tuple second[e] times the finished tuple first[e]. Element m of that list is
/// (popcount of the low i bits of m, popcount of the rest).
constexpr size_t PAIR_TABLE_DEPTH = 4;

struct RationalPairTable {
    unsigned char first[120];
    unsigned char second[120];
    unsigned short offset[16];
};

constexpr size_t popcount(size_t m)
{
    size_t c = 0;
    for (; m != 0; m &= m - 1)
        ++c;
    return c;
}

constexpr RationalPairTable buildRationalPairTable()
{
    RationalPairTable table{};
    size_t n = 0;
    for (size_t k = 0; k <= PAIR_TABLE_DEPTH; ++k)
        for (size_t i = k + 1; i-- > 0;) {
            const size_t j = k - i;
            table.offset[partialIndex(i, j)] = static_cast<unsigned short>(n);
            for (size_t m = 0; m + 1 < (size_t(1) << k); ++m) {
                const size_t a = popcount(m & ((size_t(1) << i) - 1));
                const size_t b = popcount(m >> i);
                table.first[n] = static_cast<unsigned char>(partialIndex(a, b));
                table.second[n] = static_cast<unsigned char>(partialIndex(i - a, j - b));
                ++n;
            }
        }
    table.offset[partialIndex(PAIR_TABLE_DEPTH + 1, 0)] = static_cast<unsigned short>(n);
    return table;
}

inline constexpr RationalPairTable RATIONAL_PAIRS = buildRationalPairTable();

/// rationalQuotient for a fixed depth D <= PAIR_TABLE_DEPTH and width CF > 0: the same operations
/// in the same order, with the pair list unrolled into constant indices.
template <size_t D, size_t CF>
inline void rationalQuotientFixed(const double* H, double* out)
{
    constexpr size_t hs = CF + 1;
    const double inv = 1.0 / H[CF];
    constexpr size_t tuples = (D + 1) * (D + 2) / 2;
QEL_DETAIL_UNROLL(16)
    for (size_t T = 0; T < tuples; ++T) {
        double S[CF];
QEL_DETAIL_UNROLL(4)
        for (size_t c = 0; c < CF; ++c)
            S[c] = H[T * hs + c];
QEL_DETAIL_UNROLL(16)
        for (size_t e = RATIONAL_PAIRS.offset[T]; e < RATIONAL_PAIRS.offset[T + 1]; ++e) {
            const double f = H[RATIONAL_PAIRS.second[e] * hs + CF];
            const double* X = out + RATIONAL_PAIRS.first[e] * CF;
QEL_DETAIL_UNROLL(4)
            for (size_t c = 0; c < CF; ++c)
                S[c] -= f * X[c];
        }
QEL_DETAIL_UNROLL(4)
        for (size_t c = 0; c < CF; ++c)
            out[T * CF + c] = S[c] * inv;
    }
}

/// Cartesian partials from the homogeneous ones H (tuples of dimension + 1 doubles, the weight
/// last) by the quotient rule in the order of the pair lists; false for a zero weight.
template <size_t CF>
inline bool rationalQuotient(size_t dimension, size_t depth, const double* H, double* out)
{
    const size_t n = CF > 0 ? CF : dimension;
    const size_t hs = n + 1;
    const double w = H[n];
    if (w == 0.0)
        return false;
    if constexpr (CF > 0) {
        switch (depth) {
        case 0: rationalQuotientFixed<0, CF>(H, out); return true;
        case 1: rationalQuotientFixed<1, CF>(H, out); return true;
        case 2: rationalQuotientFixed<2, CF>(H, out); return true;
        case 3: rationalQuotientFixed<3, CF>(H, out); return true;
        default: break;
        }
    }
    const double inv = 1.0 / w;
    size_t T = 0;
    for (size_t k = 0; k <= depth; ++k) {
        for (size_t i = k + 1; i-- > 0; ++T) {
            const size_t j = k - i;
            double* S = out + T * n;
            const double* A = H + T * hs;
            for (size_t c = 0; c < n; ++c)
                S[c] = A[c];
            auto subtract = [&](size_t first, size_t second) {
                const double f = H[second * hs + n];
                const double* X = out + first * n;
                for (size_t c = 0; c < n; ++c)
                    S[c] -= f * X[c];
            };
            if (k <= PAIR_TABLE_DEPTH) {
                for (size_t e = RATIONAL_PAIRS.offset[T]; e < RATIONAL_PAIRS.offset[T + 1]; ++e)
                    subtract(RATIONAL_PAIRS.first[e], RATIONAL_PAIRS.second[e]);
            } else {
                const size_t low = (size_t(1) << i) - 1;
                for (size_t m = 0; m + 1 < (size_t(1) << k); ++m) {
                    const size_t a = popcount(m & low);
                    const size_t b = popcount(m >> i);
                    subtract(partialIndex(a, b), partialIndex(i - a, j - b));
                }
            }
            for (size_t c = 0; c < n; ++c)
                S[c] *= inv;
        }
    }
    return true;
}

} // namespace qel_detail
