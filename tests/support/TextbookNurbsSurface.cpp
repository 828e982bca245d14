/*
 * Evaluates a tensor-product NURBS surface with its partial derivatives up to a total order. The
 * constructor stores weighted points and one knot direction each for u and v. An evaluation finds
 * both spans, fills a basis table per direction, reduces the net along u and then along v, and
 * finally copies the sums or applies the rational quotient rule. Intermediate results share the
 * buffer m_work, which const calls overwrite, so one object must not be evaluated from two threads
 * at once.
 */
#include "TextbookNurbsSurface.h"

#include <algorithm>

namespace {
// These size the work buffer and the local arrays; callers have to keep depth within 8 and both
// degrees within 16.
constexpr size_t MAX_DEPTH = 8;
constexpr size_t MAX_P = 16;

// Multiplies before dividing, so that each step yields a whole number: binomial(4, 2) runs through
// 3 to 6. For k = 0 the result is 1.
double binomial(size_t n, size_t k)
{
    double b = 1.0;
    for (size_t i = 1; i <= k; ++i)
        b = b * static_cast<double>(n - k + i) / static_cast<double>(i);
    return b;
}
} // namespace

TextbookNurbsSurface::TextbookNurbsSurface(size_t dimension, size_t degreeU, size_t degreeV, size_t countU,
                                           size_t countV, std::vector<double> points, std::vector<double> knotsU,
                                           std::vector<double> knotsV, std::vector<double> weights)
    : m_dimension(dimension),
      m_stride(dimension + (weights.empty() ? 0 : 1)),
      m_rational(!weights.empty()),
      m_dir{{degreeU, countU, std::move(knotsU)}, {degreeV, countV, std::move(knotsV)}}
{
    m_points.resize(countU * countV * m_stride);
    for (size_t k = 0; k < countU * countV; ++k) {
        const double w = m_rational ? weights[k] : 1.0;
        for (size_t c = 0; c < dimension; ++c)
            m_points[k * m_stride + c] = points[k * dimension + c] * w;
        if (m_rational)
            m_points[k * m_stride + dimension] = w;
    }
    // At the largest depth, 9 * 10 / 2 = 45 partials.
    const size_t tuples = (MAX_DEPTH + 1) * (MAX_DEPTH + 2) / 2;
    // In order: the u table, the v table, one row of 17 reduced points, and the homogeneous
    // partials. The offsets in evaluate must follow this layout.
    m_work.resize(2 * (MAX_DEPTH + 1) * (MAX_P + 1) + (MAX_P + 1) * m_stride + tuples * m_stride);
}

// Adds one copy of each outermost knot, so {0, 1} becomes {0, 0, 1, 1}. An empty input has no
// front or back to copy.
std::vector<double> TextbookNurbsSurface::fullKnots(std::vector<double> const& stored)
{
    std::vector<double> full;
    full.push_back(stored.front());
    full.insert(full.end(), stored.begin(), stored.end());
    full.push_back(stored.back());
    return full;
}

size_t TextbookNurbsSurface::Direction::findSpan(double t) const
{
    const size_t n = count - 1;
    const std::vector<double>& U = knots;
    // The closing knot belongs to the last span; handled here because the half-open test of the
    // search cannot accept it.
    if (t >= U[n + 1])
        return n;
    if (t <= U[degree])
        return degree;
    size_t low = degree;
    size_t high = n + 1;
    size_t mid = (low + high) / 2;
    // The span returned has positive length even beside repeated knots, which keeps the divisors
    // of the basis recursion above zero.
    while (t < U[mid] || t >= U[mid + 1]) {
        if (t < U[mid])
            high = mid;
        else
            low = mid;
        mid = (low + high) / 2;
    }
    return mid;
}

// Builds the basis triangle first and derives the rows from it. The order n may not exceed the
// degree; evaluate caps it for each direction separately.
void TextbookNurbsSurface::Direction::derivativeBasisFunctions(size_t i, double t, size_t n, double* ders) const
{
    const size_t p = degree;
    const std::vector<double>& U = knots;
    double ndu[MAX_P + 1][MAX_P + 1];
    double a[2][MAX_P + 1];
    double left[MAX_P + 1];
    double right[MAX_P + 1];
    ndu[0][0] = 1.0;
    for (size_t j = 1; j <= p; ++j) {
        left[j] = t - U[i + 1 - j];
        right[j] = U[i + j] - t;
        double saved = 0.0;
        for (size_t r = 0; r < j; ++r) {
            // Kept below the diagonal because the derivative loop divides by the same knot
            // differences again.
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (size_t j = 0; j <= p; ++j)
        ders[j] = ndu[j][p];
    const int P = static_cast<int>(p);
    for (int r = 0; r <= P; ++r) {
        // Two rows of a suffice, since the coefficients of order k depend on those of order k - 1
        // alone; they change places after each order.
        int s1 = 0;
        int s2 = 1;
        a[0][0] = 1.0;
        for (int k = 1; k <= static_cast<int>(n); ++k) {
            double d = 0.0;
            const int rk = r - k;
            const int pk = P - k;
            if (r >= k) {
                a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
                d = a[s2][0] * ndu[rk][pk];
            }
            // Restricts the inner terms to functions that exist at degree pk. For P = 3, r = 3, k
            // = 2 the range is 1 to 0 and only the first term counts.
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = r - 1 <= pk ? k - 1 : P - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
                d += a[s2][k] * ndu[r][pk];
            }
            ders[k * (P + 1) + r] = d;
            std::swap(s1, s2);
        }
    }
    double f = static_cast<double>(p);
    for (size_t k = 1; k <= n; ++k) {
        for (size_t j = 0; j <= p; ++j)
            ders[k * (p + 1) + j] *= f;
        // No wrap below zero, because k <= n <= p.
        f *= static_cast<double>(p - k);
    }
}

void TextbookNurbsSurface::evaluate(double u, double v, size_t depth, double* out) const
{
    const Direction& U = m_dir[0];
    const Direction& V = m_dir[1];
    const size_t p = U.degree;
    const size_t q = V.degree;
    // Each direction is capped by its own degree; higher partials of the homogeneous surface are
    // zero.
    const size_t du = std::min(depth, p);
    const size_t dv = std::min(depth, q);
    const size_t su = U.findSpan(u);
    const size_t sv = V.findSpan(v);
    double* Nu = m_work.data();
    double* Nv = Nu + (MAX_DEPTH + 1) * (MAX_P + 1);
    double* temp = Nv + (MAX_DEPTH + 1) * (MAX_P + 1);
    double* A = temp + (MAX_P + 1) * m_stride;
    U.derivativeBasisFunctions(su, u, du, Nu);
    V.derivativeBasisFunctions(sv, v, dv, Nv);
    const size_t C = m_stride;
    const size_t countV = V.count;
    // Total order s starts at s(s + 1) / 2 and l counts on from there: (2, 0), (1, 1), (0, 2) land
    // at 3, 4, 5.
    auto index = [](size_t k, size_t l) { return (k + l) * (k + l + 1) / 2 + l; };
    const size_t tuples = (depth + 1) * (depth + 2) / 2;
    // Clears all partials, also those beyond du or dv, which the loops skip but the quotient rule
    // reads.
    std::fill(A, A + tuples * C, 0.0);
    // For one u order k, temp holds the q + 1 points left after summing along u. The v orders l
    // then reuse them, instead of summing the whole (p + 1)(q + 1) patch for each pair.
    for (size_t k = 0; k <= du; ++k) {
        for (size_t s = 0; s <= q; ++s) {
            for (size_t c = 0; c < C; ++c)
                temp[s * C + c] = 0.0;
            for (size_t r = 0; r <= p; ++r) {
                const double* P = m_points.data() + ((su - p + r) * countV + (sv - q + s)) * C;
                for (size_t c = 0; c < C; ++c)
                    temp[s * C + c] += Nu[k * (p + 1) + r] * P[c];
            }
        }
        // Keeps k + l within depth, the range that A has room for.
        const size_t dd = std::min(depth - k, dv);
        for (size_t l = 0; l <= dd; ++l) {
            double* S = A + index(k, l) * C;
            for (size_t s = 0; s <= q; ++s)
                for (size_t c = 0; c < C; ++c)
                    S[c] += Nv[l * (q + 1) + s] * temp[s * C + c];
        }
    }
    const size_t n = m_dimension;
    if (!m_rational) {
        std::copy(A, A + tuples * n, out);
        return;
    }
    // S(k, l) = (A(k, l) - sum_{j=1..l} C(l, j) w(0, j) S(k, l - j)
    //            - sum_{i=1..k} C(k, i) (w(i, 0) S(k - i, l) + sum_{j=1..l} C(l, j) w(i, j) S(k - i, l - j))) / w
    auto w = [&](size_t i, size_t j) { return A[index(i, j) * C + n]; };
    // With k outside and l inside, both ascending, the lower partials that an entry needs are
    // already in out.
    for (size_t k = 0; k <= depth; ++k)
        for (size_t l = 0; k + l <= depth; ++l) {
            // These local arrays limit a rational surface to dimension 16.
            double v2[16];
            for (size_t c = 0; c < n; ++c)
                v2[c] = A[index(k, l) * C + c];
            for (size_t j = 1; j <= l; ++j)
                for (size_t c = 0; c < n; ++c)
                    v2[c] -= binomial(l, j) * w(0, j) * out[index(k, l - j) * n + c];
            for (size_t i = 1; i <= k; ++i) {
                for (size_t c = 0; c < n; ++c)
                    v2[c] -= binomial(k, i) * w(i, 0) * out[index(k - i, l) * n + c];
                // Collects the inner sum over j before it is scaled by binomial(k, i), as in the
                // formula above.
                double v3[16];
                for (size_t c = 0; c < n; ++c)
                    v3[c] = 0.0;
                for (size_t j = 1; j <= l; ++j)
                    for (size_t c = 0; c < n; ++c)
                        v3[c] += binomial(l, j) * w(i, j) * out[index(k - i, l - j) * n + c];
                for (size_t c = 0; c < n; ++c)
                    v2[c] -= binomial(k, i) * v3[c];
            }
            // Divides after the subtractions are complete; the weight at (u, v) must be nonzero.
            for (size_t c = 0; c < n; ++c)
                out[index(k, l) * n + c] = v2[c] / w(0, 0);
        }
}
