#include "qel/utils/detail/BezierPolygons.h"

#include <algorithm>

namespace qel_detail {

namespace {

std::uint64_t atLeastOne(std::uint64_t count) { return count == 0 ? 1 : count; }

// C(n, k) for small k, as a product of k ratios.
double smallBinomial(std::size_t n, std::size_t k)
{
    double value = 1.0;
    for (std::size_t r = 1; r <= k; ++r)
        value = value * static_cast<double>(n - k + r) / static_cast<double>(r);
    return value;
}

// The lowest-degree Bezier with the end derivatives of P (up to order 3 at either end), raised
// to the degree of P; its entries [s, n - e) replace those of P. The raise weights are kept in
// scratch for the next polygon of the same size and degree (the rows of a net).
void completeByDerivatives(double* P, std::size_t n, std::size_t s, std::size_t e, std::vector<double>& scratch)
{
    const std::size_t p = n - 1;
    const std::size_t s4 = std::min<std::size_t>(s, 4);
    const std::size_t e4 = std::min<std::size_t>(e, 4);
    const std::size_t m = s4 + e4;
    const std::size_t q = m - 1;
    double T[8];
    T[0] = P[0];
    T[q] = P[p];
    const double dp = static_cast<double>(p);
    const double dq = static_cast<double>(q);
    const double f1 = dp / dq;
    if (s4 >= 2)
        T[1] = T[0] + f1 * (P[1] - P[0]);
    if (e4 >= 2)
        T[q - 1] = T[q] + f1 * (P[p - 1] - P[p]);
    if (s4 >= 3 || e4 >= 3) {
        const double f2 = dp * (dp - 1.0) / (dq * (dq - 1.0));
        if (s4 >= 3)
            T[2] = 2.0 * T[1] - T[0] + f2 * (P[2] - 2.0 * P[1] + P[0]);
        if (e4 >= 3)
            T[q - 2] = 2.0 * T[q - 1] - T[q] + f2 * (P[p - 2] - 2.0 * P[p - 1] + P[p]);
    }
    if (s4 >= 4 || e4 >= 4) {
        const double f3 = dp * (dp - 1.0) * (dp - 2.0) / (dq * (dq - 1.0) * (dq - 2.0));
        if (s4 >= 4)
            T[3] = 3.0 * T[2] - 3.0 * T[1] + T[0] + f3 * (P[3] - 3.0 * P[2] + 3.0 * P[1] - P[0]);
        if (e4 >= 4)
            T[q - 3] = 3.0 * T[q - 2] - 3.0 * T[q - 1] + T[q] +
                       f3 * (P[p - 3] - 3.0 * P[p - 2] + 3.0 * P[p - 1] - P[p]);
    }
    // T raised to degree p in one step: entry i weighs T[j] by C(i, j) C(p - i, q - j) / C(p, q).
    // With q at most 7 these binomials stay small, unlike the C(p, i) of the textbook form.
    // scratch holds n, q and then m weights per entry.
    if (scratch.size() != 2 + n * m || scratch[0] != static_cast<double>(n) || scratch[1] != dq) {
        scratch.assign(2 + n * m, 0.0);
        scratch[0] = static_cast<double>(n);
        scratch[1] = dq;
        const double all = smallBinomial(p, q);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t first = q > p - i ? q - (p - i) : 0;
            for (std::size_t j = first; j <= std::min(q, i); ++j)
                scratch[2 + i * m + j] = smallBinomial(i, j) * smallBinomial(p - i, q - j) / all;
        }
    }
    for (std::size_t i = s; i < n - e; ++i) {
        double const* w = scratch.data() + 2 + i * m;
        double sum = 0.0;
        for (std::size_t j = 0; j < m; ++j)
            sum += w[j] * T[j];
        P[i] = sum;
    }
}

// Between the last given start entry A and the first given end entry B: a quarter of the
// quadratic through the legs' continuations plus three quarters of the segment.
void completeByEstimate(double* P, std::size_t n, std::size_t s, std::size_t e)
{
    const double A = P[s - 1];
    const double B = P[n - e];
    const std::size_t r = n - s - e + 1;
    const double dr = static_cast<double>(r);
    double As = s >= 2 ? A + dr * (A - P[s - 2]) : A;
    double Bs = e >= 2 ? B + dr * (B - P[n - e + 1]) : B;
    if (s == 1 && e == 1) {
        for (std::size_t i = 1; i < r; ++i)
            P[i] = ((dr - static_cast<double>(i)) * A + static_cast<double>(i) * B) / dr;
        return;
    }
    if (s == 1)
        As = Bs;
    if (e == 1)
        Bs = As;
    for (std::size_t i = 1; i < r; ++i) {
        const double di = static_cast<double>(i);
        const double dj = static_cast<double>(r - i);
        P[s - 1 + i] = 0.25 * (di * dj * (As + Bs) + dj * dj * A + di * di * B) / (dr * dr) + 0.75 * (dj * A + di * B) / dr;
    }
}

// One polygon of a net or grid, read through index(t) for t < length into the working list,
// completed and written back where computed.
template <class Index>
void completeRow(double* values, std::size_t length, Index index, std::uint64_t s, std::uint64_t e, bool mode,
                 std::vector<double>& work, std::vector<double>& scratch)
{
    std::size_t first, last;
    if (!bezierCompletionRange(length, s, e, first, last))
        return;
    work.resize(length);
    for (std::size_t t = 0; t < length; ++t)
        work[t] = values[index(t)];
    completeBezierPolygon(work.data(), length, s, e, mode, scratch);
    for (std::size_t t = first; t < last; ++t)
        values[index(t)] = work[t];
}

// The storage slot of node (i, j) of a triangle grid.
std::size_t gridIndex(std::size_t i, std::size_t j)
{
    const std::size_t s = i + j;
    return s * (s + 1) / 2 + j;
}

} // namespace

bool bezierCompletionRange(std::size_t n, std::uint64_t s, std::uint64_t e, std::size_t& first, std::size_t& last)
{
    s = atLeastOne(s);
    e = atLeastOne(e);
    if (n == 0 || countsCover(s, e, n))
        return false;
    first = static_cast<std::size_t>(s);
    last = n - static_cast<std::size_t>(e);
    return true;
}

void completeBezierPolygon(double* P, std::size_t n, std::uint64_t s, std::uint64_t e, bool mode,
                           std::vector<double>& scratch)
{
    std::size_t first, last;
    if (!bezierCompletionRange(n, s, e, first, last))
        return;
    if (mode)
        completeByEstimate(P, n, first, n - last);
    else
        completeByDerivatives(P, n, first, n - last, scratch);
}

void raiseBezierDegree(double* P, std::size_t n)
{
    P[n] = P[n - 1];
    const double dn = static_cast<double>(n);
    for (std::size_t i = n - 1; i >= 1; --i)
        P[i] = (static_cast<double>(i) * P[i - 1] + static_cast<double>(n - i) * P[i]) / dn;
}

bool reduceBezierDegree(double* P, std::size_t n, std::uint64_t s, std::uint64_t e)
{
    if (n < 2 || s > n - 1 || e > n - 1 - s)
        return false;
    std::size_t sp = s != 0 ? static_cast<std::size_t>(s) : n / 2;
    std::size_t ep = e != 0 ? static_cast<std::size_t>(e) : n / 2;
    // A count left to its default takes no more than the rest: two recursions that overlap by
    // more than one entry would overwrite each other's results.
    if (sp + ep > n) {
        if (s == 0)
            sp = n - 1 - ep;
        else
            ep = n - 1 - sp;
    }
    while (sp + ep + 2 <= n) {
        ++sp;
        ++ep;
    }
    const std::size_t p = n - 1;
    const double dp = static_cast<double>(p);
    for (std::size_t i = 1; i < sp; ++i)
        P[i] = (dp * P[i] - static_cast<double>(i) * P[i - 1]) / static_cast<double>(p - i);
    for (std::size_t i = p - 1; ep >= 2 && i + ep >= p + 1; --i)
        P[i] = (dp * P[i] - static_cast<double>(p - i) * P[i + 1]) / static_cast<double>(i);
    if (sp + ep == n)
        P[sp - 1] = (P[sp - 1] + P[sp]) / 2.0;
    for (std::size_t i = sp; i < p; ++i)
        P[i] = P[i + 1];
    return true;
}

void scaleBezierPolygon(double* P, std::size_t n, double a, double b)
{
    P[n] = b * P[n - 1];
    const double dn = static_cast<double>(n);
    for (std::size_t i = n - 1; i >= 1; --i)
        P[i] = (static_cast<double>(i) * b * P[i - 1] + static_cast<double>(n - i) * a * P[i]) / dn;
    P[0] = a * P[0];
}

void completeBezierNet(double* M, std::size_t R, std::size_t C, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                       std::uint64_t d, bool firstMode, bool secondMode)
{
    if (R == 0 || C == 0 || countsCover(a, b, R) || countsCover(c, d, C))
        return;
    const std::uint64_t a1 = atLeastOne(a), b1 = atLeastOne(b), c1 = atLeastOne(c), d1 = atLeastOne(d);
    std::vector<double> work, scratch;
    const auto inRow = [](std::size_t t) { return t; };
    const auto inColumn = [C](std::size_t t) { return t * C; };
    const auto completeRowOf = [&](double* net, std::size_t i) {
        completeRow(net + i * C, C, inRow, c1, d1, secondMode, work, scratch);
    };
    const auto completeColumnOf = [&](double* net, std::size_t j) {
        completeRow(net + j, R, inColumn, a1, b1, firstMode, work, scratch);
    };
    if (a == 0)
        completeRowOf(M, 0);
    if (b == 0)
        completeRowOf(M, R - 1);
    if (c == 0)
        completeColumnOf(M, 0);
    if (d == 0)
        completeColumnOf(M, C - 1);

    const std::size_t size = R * C;
    std::vector<double> M1(M, M + size);
    for (std::size_t i = 0; i < R; ++i)
        completeRowOf(M1.data(), i);
    std::vector<double> M2(M, M + size);
    for (std::size_t j = 0; j < C; ++j)
        completeColumnOf(M2.data(), j);

    // Inner rows and columns as signed bounds: counts of 0 taken as 1 may leave none.
    const long long rowBegin = static_cast<long long>(a1);
    const long long rowEnd = static_cast<long long>(R) - static_cast<long long>(b1);
    const long long columnBegin = static_cast<long long>(c1);
    const long long columnEnd = static_cast<long long>(C) - static_cast<long long>(d1);
    std::vector<double> M3(M2);
    for (long long i = 0; i < static_cast<long long>(R); ++i) {
        if (i >= rowBegin && i < rowEnd)
            continue;
        for (long long j = columnBegin; j < columnEnd; ++j)
            M3[static_cast<std::size_t>(i) * C + static_cast<std::size_t>(j)] =
                M1[static_cast<std::size_t>(i) * C + static_cast<std::size_t>(j)];
    }
    for (long long i = rowBegin; i < rowEnd; ++i)
        completeRowOf(M3.data(), static_cast<std::size_t>(i));
    for (long long i = rowBegin; i < rowEnd; ++i) {
        for (long long j = columnBegin; j < columnEnd; ++j) {
            const std::size_t k = static_cast<std::size_t>(i) * C + static_cast<std::size_t>(j);
            M[k] = M1[k] + M2[k] - M3[k];
        }
    }
}

void completeBezierTriangleGrid(double* G, std::size_t n, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                bool mode)
{
    if (n == 0 || countsCover(a, b, n) || countsCover(b, c, n) || countsCover(a, c, n))
        return;
    const std::size_t p = n - 1;
    const std::uint64_t a1 = atLeastOne(a), b1 = atLeastOne(b), c1 = atLeastOne(c);
    std::vector<double> work, scratch;
    // The three families of rows: at fixed i over k, at fixed j over i, at fixed k over j.
    const auto fixedI = [p](std::size_t i) { return [p, i](std::size_t k) { return gridIndex(i, p - i - k); }; };
    const auto fixedJ = [](std::size_t j) { return [j](std::size_t i) { return gridIndex(i, j); }; };
    const auto fixedK = [p](std::size_t k) { return [p, k](std::size_t j) { return gridIndex(p - k - j, j); }; };

    if (a == 0)
        completeRow(G, n, fixedI(0), c1, b1, mode, work, scratch);
    if (b == 0)
        completeRow(G, n, fixedJ(0), a1, c1, mode, work, scratch);
    if (c == 0)
        completeRow(G, n, fixedK(0), b1, a1, mode, work, scratch);

    // Last rows of each family, signed: they may be none.
    const long long P = static_cast<long long>(p);
    const long long lastI = P - static_cast<long long>(b1) - static_cast<long long>(c1);
    const long long lastJ = P - static_cast<long long>(a1) - static_cast<long long>(c1);
    const long long lastK = P - static_cast<long long>(a1) - static_cast<long long>(b1);
    const std::size_t size = n % 2 == 0 ? (n / 2) * (n + 1) : n * ((n + 1) / 2);

    std::vector<double> G1(G, G + size);
    for (long long i = 0; i <= lastI; ++i)
        completeRow(G1.data(), p - static_cast<std::size_t>(i) + 1, fixedI(static_cast<std::size_t>(i)), c1, b1, mode,
                    work, scratch);
    std::vector<double> G2(G, G + size);
    for (long long j = 0; j <= lastJ; ++j)
        completeRow(G2.data(), p - static_cast<std::size_t>(j) + 1, fixedJ(static_cast<std::size_t>(j)), a1, c1, mode,
                    work, scratch);
    std::vector<double> G3(G, G + size);
    for (long long k = 0; k <= lastK; ++k)
        completeRow(G3.data(), p - static_cast<std::size_t>(k) + 1, fixedK(static_cast<std::size_t>(k)), b1, a1, mode,
                    work, scratch);

    // The fixed-i rows once more, their ends taken from the other two families.
    std::vector<double> G4(G1);
    std::vector<double> row;
    for (long long ii = 0; ii <= lastI; ++ii) {
        const std::size_t i = static_cast<std::size_t>(ii);
        const std::size_t length = p - i + 1;
        const auto index = fixedI(i);
        row.resize(length);
        for (std::size_t t = 0; t < length; ++t) {
            if (t < c1)
                row[t] = G3[index(t)];
            else if (t >= length - b1)
                row[t] = G2[index(t)];
            else
                row[t] = G1[index(t)];
        }
        std::size_t first, last;
        if (!bezierCompletionRange(length, c1, b1, first, last))
            continue;
        completeBezierPolygon(row.data(), length, c1, b1, mode, scratch);
        for (std::size_t t = first; t < last; ++t)
            G4[index(t)] = row[t];
    }

    for (std::size_t i = static_cast<std::size_t>(a); i <= p; ++i) {
        for (std::size_t j = static_cast<std::size_t>(b); i + j <= p; ++j) {
            if (p - i - j < c)
                break;
            const std::size_t k = gridIndex(i, j);
            G[k] = (G1[k] + G2[k] + G3[k] - G4[k]) / 2.0;
        }
    }
}

} // namespace qel_detail
