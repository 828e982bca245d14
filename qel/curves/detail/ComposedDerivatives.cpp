#include "qel/curves/detail/ComposedDerivatives.h"

#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

namespace qel_detail {

namespace {

// Work space on the stack for the usual depths.
constexpr size_t STACK_ORDER = 4;

// a * b; guarded, a zero factor wins over an overflowed other one, so that a term that vanishes
// exactly (a derivative beyond a polynomial's degree) stays zero instead of becoming inf * 0.
template <bool Guarded>
inline double product(double a, double b)
{
    if (Guarded)
        return a == 0.0 || b == 0.0 ? 0.0 : a * b;
    return a * b;
}

template <bool Guarded>
bool compose(size_t dimension, size_t n, double const* g, double const* c, double* result, double* rows,
             double* binom, double const** previous, size_t q)
{
    // rows holds B(k, 0 .. n) for the last q + 1 orders k, in a ring: row k at slot k mod (q + 1).
    const size_t width = n + 1;
    for (size_t i = 0; i < width; ++i)
        rows[i] = 0.0;
    rows[0] = 1.0;
    for (size_t i = 0; i <= n; ++i)
        binom[i] = 0.0;
    binom[0] = 1.0;
    for (size_t j = 0; j < dimension; ++j)
        result[j] = c[j];
    size_t slot = 0;
    for (size_t k = 1; k <= n; ++k) {
        // binom becomes row k - 1 of Pascal's triangle.
        for (size_t i = k - 1; i >= 1; --i)
            binom[i] += binom[i - 1];
        const size_t reach = k < q ? k : q;
        slot = slot == q ? 0 : slot + 1;
        for (size_t i = 1; i <= reach; ++i)
            previous[i] = rows + (slot >= i ? slot - i : slot + q + 1 - i) * width;
        double* Bk = rows + slot * width;
        Bk[0] = 0.0;
        // B(k, m) = sum_{i=1}^{k-m+1} C(k-1, i-1) g_i B(k-i, m-1), only i <= q contributing.
        for (size_t m = 1; m <= k; ++m) {
            double sum = 0.0;
            const size_t last = k - m + 1 < reach ? k - m + 1 : reach;
            for (size_t i = 1; i <= last; ++i)
                sum += product<Guarded>(binom[i - 1], product<Guarded>(g[i], previous[i][m - 1]));
            Bk[m] = sum;
        }
        double* dk = result + k * dimension;
        for (size_t j = 0; j < dimension; ++j) {
            double sum = 0.0;
            for (size_t m = 1; m <= k; ++m)
                sum += product<Guarded>(c[m * dimension + j], Bk[m]);
            dk[j] = sum;
        }
    }
    return true;
}

// The plain products first; only when an overflow shows in the result the guarded ones.
bool composeChecked(size_t dimension, size_t n, double const* g, double const* c, double* result, double* rows,
                    double* binom, double const** previous, size_t q)
{
    compose<false>(dimension, n, g, c, result, rows, binom, previous, q);
    for (size_t i = 0; i < dimension * (n + 1); ++i)
        if (!std::isfinite(result[i]))
            return compose<true>(dimension, n, g, c, result, rows, binom, previous, q);
    return true;
}

} // namespace

bool composeDerivatives(size_t dimension, size_t n, double const* g, double const* c, double* result)
{
    if (!g || !c || !result || dimension == 0)
        return false;
    // The highest derivative of g that does not vanish bounds the Bell recurrence.
    size_t q = 1;
    for (size_t i = n; i >= 2; --i)
        if (g[i] != 0.0) {
            q = i;
            break;
        }
    if (n <= STACK_ORDER) {
        double rows[(STACK_ORDER + 1) * (STACK_ORDER + 1)];
        double binom[STACK_ORDER + 1];
        double const* previous[STACK_ORDER + 1];
        return composeChecked(dimension, n, g, c, result, rows, binom, previous, q);
    }
    if (n >= static_cast<size_t>(-1) / 8 / (q + 2))
        return false;
    try {
        std::vector<double> rows((q + 1) * (n + 1));
        std::vector<double> binom(n + 1);
        std::vector<double const*> previous(q + 1);
        return composeChecked(dimension, n, g, c, result, rows.data(), binom.data(), previous.data(), q);
    } catch (std::bad_alloc const&) {
        return false;
    } catch (std::length_error const&) {
        return false;
    }
}

} // namespace qel_detail
