/*
 * Evaluates a NURBS curve and its derivatives at one parameter. The constructor folds the weights
 * into the control points, so that evaluate can treat a rational curve as a polynomial one of one
 * more coordinate. Each evaluation finds the knot span, fills a table of basis values, sums the
 * degree + 1 points that act on the span and, for rational curves, divides the weight out again.
 * The table and the homogeneous sums live in m_work, which const calls overwrite, so one object
 * must not be evaluated from two threads at once.
 */
#include "TextbookNurbsCurve.h"

#include <algorithm>

namespace {
// Both limits size m_work and the stack arrays below. The order and degree passed in are not
// compared with them, so callers must stay within 8 and 16.
constexpr size_t MAX_ORDER = 8;
constexpr size_t MAX_P = 16;
} // namespace

TextbookNurbsCurve::TextbookNurbsCurve(size_t dimension, size_t degree, std::vector<double> points,
                                       std::vector<double> knots, std::vector<double> weights)
    : m_dimension(dimension),
      m_degree(degree),
      m_count(points.size() / dimension),
      m_knots(std::move(knots)),
      m_rational(!weights.empty())
{
    const size_t stride = dimension + (m_rational ? 1 : 0);
    m_points.resize(m_count * stride);
    for (size_t i = 0; i < m_count; ++i) {
        // The point (2, 0, 0) with weight 0.5 is stored as (1, 0, 0, 0.5).
        const double w = m_rational ? weights[i] : 1.0;
        for (size_t c = 0; c < dimension; ++c)
            m_points[i * stride + c] = points[i * dimension + c] * w;
        if (m_rational)
            m_points[i * stride + dimension] = w;
    }
    // Basis rows take the first 9 * 17 = 153 doubles; the homogeneous derivatives start right
    // after them. Sizing for the limits here spares evaluate an allocation.
    m_work.resize((MAX_ORDER + 1) * (MAX_P + 1) + 2 * (MAX_ORDER + 1) * stride);
}

// Repeats the first and last knot once: {0, 0, 1, 1} becomes {0, 0, 0, 1, 1, 1}, the 3 + 2 + 1
// knots of a quadratic with three points. The input must not be empty.
std::vector<double> TextbookNurbsCurve::fullKnots(std::vector<double> const& stored)
{
    std::vector<double> full;
    full.push_back(stored.front());
    full.insert(full.end(), stored.begin(), stored.end());
    full.push_back(stored.back());
    return full;
}

// Returns i with U[i] <= t < U[i + 1]. For degree 2 and knots {0, 0, 0, 1, 2, 2, 2}, t = 1 gives 3
// and t = 0.5 gives 2.
size_t TextbookNurbsCurve::findSpan(double t) const
{
    const size_t n = m_count - 1;
    const std::vector<double>& U = m_knots;
    // No half-open span holds the domain end, so the search below would not end there. A t past
    // the end uses the last span's polynomial.
    if (t >= U[n + 1])
        return n;
    if (t <= U[m_degree])
        return m_degree;
    size_t low = m_degree;
    size_t high = n + 1;
    size_t mid = (low + high) / 2;
    // U[low] <= t < U[high] holds throughout, set up by the two early returns. A span between
    // equal knots cannot be the result.
    while (t < U[mid] || t >= U[mid + 1]) {
        if (t < U[mid])
            high = mid;
        else
            low = mid;
        mid = (low + high) / 2;
    }
    return mid;
}

// Raises the degree step by step in place. With degree 1, knots {0, 0, 1, 1} and t = 0.25, left is
// 0.25 and right 0.75, giving N = {0.75, 0.25}.
void TextbookNurbsCurve::basisFunctions(size_t i, double t, double* N) const
{
    double left[MAX_P + 1];
    double right[MAX_P + 1];
    N[0] = 1.0;
    for (size_t j = 1; j <= m_degree; ++j) {
        left[j] = t - m_knots[i + 1 - j];
        right[j] = m_knots[i + j] - t;
        double saved = 0.0;
        for (size_t r = 0; r < j; ++r) {
            // The divisor is a knot difference that covers the span found, hence positive.
            const double temp = N[r] / (right[r + 1] + left[j - r]);
            N[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        N[j] = saved;
    }
}

// Fills n + 1 rows of p + 1 values, row k holding the k-th derivatives. Requires n <= p, else pk
// turns negative and indexes outside ndu.
void TextbookNurbsCurve::derivativeBasisFunctions(size_t i, double t, size_t n, double* ders) const
{
    const size_t p = m_degree;
    double ndu[MAX_P + 1][MAX_P + 1];
    double left[MAX_P + 1];
    double right[MAX_P + 1];
    double a[2][MAX_P + 1];
    ndu[0][0] = 1.0;
    for (size_t j = 1; j <= p; ++j) {
        left[j] = t - m_knots[i + 1 - j];
        right[j] = m_knots[i + j] - t;
        double saved = 0.0;
        for (size_t r = 0; r < j; ++r) {
            // One array serves two purposes: knot differences below the diagonal, basis values of
            // degree j in column j on and above it.
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (size_t j = 0; j <= p; ++j)
        ders[j] = ndu[j][p];
    for (size_t r = 0; r <= p; ++r) {
        size_t s1 = 0;
        size_t s2 = 1;
        a[0][0] = 1.0;
        for (size_t k = 1; k <= n; ++k) {
            double d = 0.0;
            // Signed, because r - k drops below zero for the first functions.
            const long rk = static_cast<long>(r) - static_cast<long>(k);
            const long pk = static_cast<long>(p) - static_cast<long>(k);
            if (r >= k) {
                a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
                d = a[s2][0] * ndu[rk][pk];
            }
            // The bounds keep rk + j within 0 and pk. With p = 3, r = 0, k = 2 the range is 2 to
            // 1, so the loop is skipped.
            const long j1 = rk >= -1 ? 1 : -rk;
            const long j2 = static_cast<long>(r) - 1 <= pk ? static_cast<long>(k) - 1 : static_cast<long>(p) - static_cast<long>(r);
            for (long j = j1; j <= j2; ++j) {
                a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (static_cast<long>(r) <= pk) {
                a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
                d += a[s2][k] * ndu[r][pk];
            }
            ders[k * (p + 1) + r] = d;
            std::swap(s1, s2);
        }
    }
    // The factor for row k is p! / (p - k)!; for p = 3 the rows get 3, 6, 6.
    double factor = static_cast<double>(p);
    for (size_t k = 1; k <= n; ++k) {
        for (size_t j = 0; j <= p; ++j)
            ders[k * (p + 1) + j] *= factor;
        factor *= static_cast<double>(p) - static_cast<double>(k);
    }
}

void TextbookNurbsCurve::evaluate(double t, size_t order, double* out) const
{
    const size_t p = m_degree;
    const size_t span = findSpan(t);
    const size_t stride = m_dimension + (m_rational ? 1 : 0);
    // Polynomial derivatives above the degree vanish, so they are left at zero. Rational ones need
    // not, and still pass through the quotient rule.
    const size_t du = std::min(order, p);
    double* ders = m_work.data();
    double* homogeneous = ders + (MAX_ORDER + 1) * (MAX_P + 1);
    if (order == 0)
        basisFunctions(span, t, ders);
    else
        derivativeBasisFunctions(span, t, du, ders);
    const size_t first = span - p;
    // Without weights the stride equals the dimension and the sums can go straight to out.
    double* H = m_rational ? homogeneous : out;
    for (size_t k = 0; k <= order; ++k) {
        double* block = H + k * stride;
        std::fill(block, block + stride, 0.0);
        if (k > du)
            continue;
        for (size_t j = 0; j <= p; ++j) {
            const double b = ders[k * (p + 1) + j];
            const double* P = m_points.data() + (first + j) * stride;
            for (size_t c = 0; c < stride; ++c)
                block[c] += b * P[c];
        }
    }
    if (!m_rational)
        return;
    const size_t d = m_dimension;
    // Orders must ascend: order k subtracts products of the weight's derivatives with the lower
    // orders already finished in out.
    for (size_t k = 0; k <= order; ++k) {
        double binom = 1.0;
        for (size_t c = 0; c < d; ++c)
            out[k * d + c] = H[k * stride + c];
        for (size_t j = 1; j <= k; ++j) {
            // Steps along a row of binomial coefficients; for k = 3 it gives 3, 3, 1.
            binom = binom * static_cast<double>(k - j + 1) / static_cast<double>(j);
            for (size_t c = 0; c < d; ++c)
                out[k * d + c] -= binom * H[j * stride + d] * out[(k - j) * d + c];
        }
        // H[d] is the weight at t and must not be zero.
        for (size_t c = 0; c < d; ++c)
            out[k * d + c] /= H[d];
    }
}
