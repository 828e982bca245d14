#include "qel/curves/detail/ComposedDerivatives.h"

#include <new>
#include <stdexcept>
#include <vector>

namespace qel_detail {

namespace {

// Work space on the stack for the usual depths.
constexpr size_t STACK_ORDER = 4;

// a * b where a zero factor wins over an overflowed other one: a term that vanishes exactly
// (a derivative beyond a polynomial's degree) stays zero instead of becoming inf * 0.
inline double product(double a, double b)
{
    return a == 0.0 || b == 0.0 ? 0.0 : a * b;
}

bool compose(size_t dimension, size_t n, double const* g, double const* c, double* result, double* rows,
             double* binom, size_t q)
{
    // rows holds B(k, 0 .. n) for the last q + 1 orders k, in a ring: row k at slot k mod (q + 1).
    const size_t width = n + 1;
    auto row = [&](size_t k) { return rows + (k % (q + 1)) * width; };
    for (size_t i = 0; i < (q + 1) * width; ++i)
        rows[i] = 0.0;
    row(0)[0] = 1.0;
    for (size_t i = 0; i <= n; ++i)
        binom[i] = 0.0;
    binom[0] = 1.0;
    for (size_t j = 0; j < dimension; ++j)
        result[j] = c[j];
    for (size_t k = 1; k <= n; ++k) {
        // binom becomes row k - 1 of Pascal's triangle.
        for (size_t i = k - 1; i >= 1; --i)
            binom[i] += binom[i - 1];
        double* Bk = row(k);
        Bk[0] = 0.0;
        // B(k, m) = sum_{i=1}^{k-m+1} C(k-1, i-1) g_i B(k-i, m-1), only i <= q contributing.
        for (size_t m = 1; m <= k; ++m) {
            double sum = 0.0;
            for (size_t i = 1; i <= q && i + m <= k + 1; ++i)
                sum += product(binom[i - 1], product(g[i], row(k - i)[m - 1]));
            Bk[m] = sum;
        }
        for (size_t m = k + 1; m <= n; ++m)
            Bk[m] = 0.0;
        double* dk = result + k * dimension;
        for (size_t j = 0; j < dimension; ++j) {
            double sum = 0.0;
            for (size_t m = 1; m <= k; ++m)
                sum += product(c[m * dimension + j], Bk[m]);
            dk[j] = sum;
        }
    }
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
        return compose(dimension, n, g, c, result, rows, binom, q);
    }
    if (n >= static_cast<size_t>(-1) / 8 / (q + 2))
        return false;
    try {
        std::vector<double> rows((q + 1) * (n + 1));
        std::vector<double> binom(n + 1);
        return compose(dimension, n, g, c, result, rows.data(), binom.data(), q);
    } catch (std::bad_alloc const&) {
        return false;
    } catch (std::length_error const&) {
        return false;
    }
}

} // namespace qel_detail
