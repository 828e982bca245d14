#pragma once

#include "qel/math/SimpleFunctions.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

/// Inner loops of NURBS curve evaluation. Each takes the number of doubles per point as a template
/// argument (1 to 4 for the common dimensions and their rational forms; 0 reads it at run time),
/// so that the coordinate loops unroll and the sums stay in registers.
namespace qel_detail {

constexpr size_t MAX_CURVE_DEGREE = 32;

/// Number of reciprocal knot differences of the basis recursion for degree p.
constexpr size_t basisReciprocalCount(size_t p) { return p * (p + 1) / 2; }

/// Reciprocals 1 / (K[s+r] - K[s-j+r]) for j = 1 .. p, r = 0 .. j-1 at index j(j-1)/2 + r; an empty
/// difference gives 0, so that its terms vanish.
inline void basisReciprocals(const double* K, size_t p, size_t s, double* inv)
{
    for (size_t j = 1; j <= p; ++j) {
        double* row = inv + j * (j - 1) / 2;
        for (size_t r = 0; r < j; ++r) {
            const double d = K[s + r] - K[s - j + r];
            row[r] = d != 0.0 ? 1.0 / d : 0.0;
        }
    }
}

/// Basis functions of span s (s - p .. s) of every degree 0 .. p at t, from the reciprocals of
/// basisReciprocals: row r of the (p+1) x (p+1) table holds the degree p - r functions in columns
/// r .. p (right-aligned). Entries left of that are not written.
inline void basisTriangle(const double* K, size_t p, size_t s, double t, const double* inv, double* table)
{
    const size_t w = p + 1;
    double left[MAX_CURVE_DEGREE + 1];
    double right[MAX_CURVE_DEGREE + 1];
    table[p * w + p] = 1.0;
    for (size_t j = 1; j <= p; ++j) {
        left[j] = t - K[s - j];
        right[j] = K[s + j - 1] - t;
        const double* lower = table + (p - j + 1) * (w + 1);
        double* row = table + (p - j) * (w + 1);
        const double* rj = inv + j * (j - 1) / 2;
        double saved = 0.0;
        for (size_t r = 0; r < j; ++r) {
            const double temp = lower[r] * rj[r];
            row[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        row[j] = saved;
    }
}

/// The degree p basis functions of span s alone (the textbook recursion in place), into N[0 .. p].
inline void basisFunctions(const double* K, size_t p, size_t s, double t, const double* inv, double* N)
{
    double left[MAX_CURVE_DEGREE + 1];
    double right[MAX_CURVE_DEGREE + 1];
    N[0] = 1.0;
    for (size_t j = 1; j <= p; ++j) {
        left[j] = t - K[s - j];
        right[j] = K[s + j - 1] - t;
        const double* rj = inv + j * (j - 1) / 2;
        double saved = 0.0;
        for (size_t r = 0; r < j; ++r) {
            const double temp = N[r] * rj[r];
            N[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        N[j] = saved;
    }
}

/// out = scale * sum of weights[i] * points[i], count points of C (or stride) doubles. The fixed
/// widths keep one accumulator per coordinate in a register.
template <size_t C>
inline void weightedSum(const double* weights, const double* points, size_t count, size_t stride, double scale,
                        double* out)
{
    if constexpr (C > 0) {
        static_assert(C <= 4, "widths above 4 take the run-time road");
        double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
        for (size_t i = 0; i < count; ++i) {
            const double wi = weights[i];
            const double* q = points + i * C;
            a0 += wi * q[0];
            if constexpr (C > 1)
                a1 += wi * q[1];
            if constexpr (C > 2)
                a2 += wi * q[2];
            if constexpr (C > 3)
                a3 += wi * q[3];
        }
        out[0] = scale * a0;
        if constexpr (C > 1)
            out[1] = scale * a1;
        if constexpr (C > 2)
            out[2] = scale * a2;
        if constexpr (C > 3)
            out[3] = scale * a3;
    } else {
        for (size_t c = 0; c < stride; ++c)
            out[c] = 0.0;
        for (size_t i = 0; i < count; ++i) {
            const double wi = weights[i];
            const double* q = points + i * stride;
            for (size_t c = 0; c < stride; ++c)
                out[c] += wi * q[c];
        }
        for (size_t c = 0; c < stride; ++c)
            out[c] *= scale;
    }
}

/// de Casteljau on the p + 1 points of one Bezier segment at local parameter u (complement cu),
/// h = 1 / span length. Derivative r is taken from the r + 1 intermediate points of the step
/// before the last r ones as their r-th difference; W and V hold p + 1 points each.
template <size_t C>
inline void bezierWithDerivatives(const double* P, size_t stride, size_t p, double u, double cu, double h, size_t d,
                                  double* out, double* W, double* V)
{
    const size_t c = C > 0 ? C : stride;
    std::memcpy(W, P, (p + 1) * c * sizeof(double));
    for (size_t j = 0; j < p; ++j) {
        const size_t r = p - j;
        if (d >= r) {
            std::memcpy(V, W, (r + 1) * c * sizeof(double));
            for (size_t q = r + 1; q > 1; --q)
                for (size_t i = 0; i + 1 < q; ++i)
                    for (size_t k = 0; k < c; ++k)
                        V[i * c + k] = (V[(i + 1) * c + k] - V[i * c + k]) * h;
            std::memcpy(out + r * c, V, c * sizeof(double));
        }
        for (size_t i = 0; i < r; ++i)
            for (size_t k = 0; k < c; ++k)
                W[i * c + k] = cu * W[i * c + k] + u * W[(i + 1) * c + k];
    }
    std::memcpy(out, W, c * sizeof(double));
    double factor = 1.0;
    const size_t top = d < p ? d : p;
    for (size_t k = 1; k <= top; ++k) {
        factor *= static_cast<double>(p - k + 1);
        for (size_t i = 0; i < c; ++i)
            out[k * c + i] *= factor;
    }
    for (size_t k = p + 1; k <= d; ++k)
        for (size_t i = 0; i < c; ++i)
            out[k * c + i] = 0.0;
}

/// The basis functions of every degree 0 .. p on span s at t: N[j][r] is function r of degree j
/// (functions s - j .. s), by the recursion of basisTriangle. PF > 0 fixes the degree, W is the
/// row length of N.
template <size_t PF, size_t W>
inline void basisRows(size_t pr, const double* K, size_t s, double t, const double* inv, double (*N)[W])
{
    const size_t p = PF > 0 ? PF : pr;
    double left[W];
    double right[W];
    N[0][0] = 1.0;
#pragma GCC unroll 8
    for (size_t j = 1; j <= p; ++j) {
        left[j] = t - K[s - j];
        right[j] = K[s + j - 1] - t;
        const double* rj = inv + j * (j - 1) / 2;
        double saved = 0.0;
#pragma GCC unroll 8
        for (size_t r = 0; r < j; ++r) {
            const double temp = N[j - 1][r] * rj[r];
            N[j][r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        N[j][j] = saved;
    }
}

/// out = scale * sum of weights[i] * points[i] over count points of C doubles, the even and odd
/// terms in two chains: half the latency of one running sum.
template <size_t C>
inline void pairedSum(const double* weights, const double* points, size_t count, double scale, double* out)
{
    double even[C] = {};
    double odd[C] = {};
#pragma GCC unroll 8
    for (size_t i = 0; i < count; ++i)
#pragma GCC unroll 4
        for (size_t c = 0; c < C; ++c) {
            if (i % 2 == 0)
                even[c] += weights[i] * points[i * C + c];
            else
                odd[c] += weights[i] * points[i * C + c];
        }
#pragma GCC unroll 4
    for (size_t c = 0; c < C; ++c)
        out[c] = scale * (even[c] + odd[c]);
}

/// Position on span s for a fixed degree P and point width C: the basis recursion and the sum
/// unrolled, with every intermediate in registers. P0 is the span's first control point.
template <size_t P, size_t C>
inline void pointOnSpan(const double* K, size_t s, double t, const double* inv, const double* P0, double* out)
{
    double N[P + 1][P + 1];
    basisRows<P, P + 1>(P, K, s, t, inv, N);
    pairedSum<C>(N[P], P0, P + 1, 1.0, out);
}

/// Position and derivatives 1 .. d (d <= P) on span s for a fixed degree P and width C: the basis
/// functions of every degree up to P and the weighted sums, unrolled in registers. D[0] is the
/// span's first control point and D[k] the first order-k hodograph point the span uses; block k is
/// p! / (p-k)! times the sum of the degree P - k functions against those points.
template <size_t P, size_t C>
inline void derivativesOnSpan(const double* K, size_t s, double t, const double* inv, const double* const* D,
                              size_t d, double* out)
{
    double N[P + 1][P + 1];
    basisRows<P, P + 1>(P, K, s, t, inv, N);
    double factor = 1.0;
#pragma GCC unroll 8
    for (size_t k = 0; k <= P; ++k) {
        if (k > d)
            break;
        if (k > 0)
            factor *= static_cast<double>(P - k + 1);
        pairedSum<C>(N[P - k], D[k], P + 1 - k, factor, out + k * C);
    }
}

/// Cartesian derivatives 0 .. d from homogeneous ones (blocks of N + 1 doubles, the weight last) by
/// the quotient rule, C(k) = (A(k) - sum_j binomial(k, j) w(j) C(k - j)) / w(0); the weight of
/// block 0 must not be zero. N = 0 reads the dimension at run time.
template <size_t NF>
inline void quotientRule(size_t dimension, size_t d, const double* H, double* out)
{
    const size_t n = NF > 0 ? NF : dimension;
    const size_t hs = n + 1;
    const double inv = 1.0 / H[n];
    for (size_t k = 0; k <= d; ++k) {
        double* X = out + k * n;
        const double* A = H + k * hs;
        double acc[NF > 0 ? NF : 1];
        double* S = NF > 0 ? acc : X;
        for (size_t c = 0; c < n; ++c)
            S[c] = A[c];
        // binomial(k, j) by its exact integer recurrence while it cannot overflow, else the table.
        std::uint64_t b = 1;
        for (size_t j = 1; j <= k; ++j) {
            b = k <= 56 ? b * (k - j + 1) / j : QEL_SimpleFunctions::getBinomialCoefficient(k, j);
            const double f = static_cast<double>(b) * H[j * hs + n];
            const double* prev = out + (k - j) * n;
            for (size_t c = 0; c < n; ++c)
                S[c] -= f * prev[c];
        }
        for (size_t c = 0; c < n; ++c)
            X[c] = S[c] * inv;
    }
}

/// Calls f(P, C) with compile-time tags for the common degrees 1 .. 5 and point widths 1 .. 4 and
/// returns true; false (f not called) for any other pair.
template <size_t P, class F>
inline bool dispatchWidth(size_t stride, F& f)
{
    switch (stride) {
    case 1: f(std::integral_constant<size_t, P>(), std::integral_constant<size_t, 1>()); return true;
    case 2: f(std::integral_constant<size_t, P>(), std::integral_constant<size_t, 2>()); return true;
    case 3: f(std::integral_constant<size_t, P>(), std::integral_constant<size_t, 3>()); return true;
    case 4: f(std::integral_constant<size_t, P>(), std::integral_constant<size_t, 4>()); return true;
    default: return false;
    }
}

template <class F>
inline bool dispatchFixed(size_t p, size_t stride, F&& f)
{
    switch (p) {
    case 1: return dispatchWidth<1>(stride, f);
    case 2: return dispatchWidth<2>(stride, f);
    case 3: return dispatchWidth<3>(stride, f);
    case 4: return dispatchWidth<4>(stride, f);
    case 5: return dispatchWidth<5>(stride, f);
    default: return false;
    }
}

/// pointOnSpan for the common degrees and widths; false for any other.
inline bool pointOnSpanFixed(size_t p, size_t stride, const double* K, size_t s, double t, const double* inv,
                             const double* P0, double* out)
{
    return dispatchFixed(p, stride, [&](auto P, auto C) {
        pointOnSpan<decltype(P)::value, decltype(C)::value>(K, s, t, inv, P0, out);
    });
}

/// bezierWithDerivatives for a fixed degree and width, its work points on the stack.
template <size_t P, size_t C>
inline void bezierFixed(const double* points, double u, double cu, double h, size_t d, double* out)
{
    double W[(P + 1) * C];
    double V[(P + 1) * C];
#pragma GCC unroll 24
    for (size_t i = 0; i < (P + 1) * C; ++i)
        W[i] = points[i];
#pragma GCC unroll 8
    for (size_t j = 0; j < P; ++j) {
        const size_t r = P - j;
        if (d >= r) {
            for (size_t i = 0; i < (r + 1) * C; ++i)
                V[i] = W[i];
            for (size_t q = r + 1; q > 1; --q)
                for (size_t i = 0; i + 1 < q; ++i)
#pragma GCC unroll 4
                    for (size_t k = 0; k < C; ++k)
                        V[i * C + k] = (V[(i + 1) * C + k] - V[i * C + k]) * h;
#pragma GCC unroll 4
            for (size_t k = 0; k < C; ++k)
                out[r * C + k] = V[k];
        }
#pragma GCC unroll 8
        for (size_t i = 0; i < r; ++i)
#pragma GCC unroll 4
            for (size_t k = 0; k < C; ++k)
                W[i * C + k] = cu * W[i * C + k] + u * W[(i + 1) * C + k];
    }
#pragma GCC unroll 4
    for (size_t k = 0; k < C; ++k)
        out[k] = W[k];
    double factor = 1.0;
    const size_t top = d < P ? d : P;
    for (size_t k = 1; k <= top; ++k) {
        factor *= static_cast<double>(P - k + 1);
#pragma GCC unroll 4
        for (size_t i = 0; i < C; ++i)
            out[k * C + i] *= factor;
    }
    for (size_t k = P + 1; k <= d; ++k)
#pragma GCC unroll 4
        for (size_t i = 0; i < C; ++i)
            out[k * C + i] = 0.0;
}

/// Calls f with std::integral_constant-like tag of the point width: 1 .. 4 at compile time, else 0.
template <class F>
inline void dispatchStride(size_t stride, F&& f)
{
    switch (stride) {
    case 1: f(std::integral_constant<size_t, 1>()); break;
    case 2: f(std::integral_constant<size_t, 2>()); break;
    case 3: f(std::integral_constant<size_t, 3>()); break;
    case 4: f(std::integral_constant<size_t, 4>()); break;
    default: f(std::integral_constant<size_t, 0>()); break;
    }
}

} // namespace qel_detail
