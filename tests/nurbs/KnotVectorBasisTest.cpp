/*
 * Checks the B-spline basis values and derivatives that QEL_KnotVector writes into a row-major
 * table of (p + 1) by (p + 1) doubles, using hand values, closed forms, a recursive reference,
 * finite differences and one-sided limits. evaluateNurbsBasis has to run first: it picks the span
 * and fills a triangle whose row r holds the functions of degree p - r from column r on.
 * evaluateNurbsBasisDerivatives then takes that span and table and overwrites the table in place,
 * so row d holds derivative order d up to the requested order. In both layouts column c belongs to
 * function span - p + c.
 */
#include "KnotTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace knot_test;

namespace {

// Textbook B-splines on the full knot sequence u(0) .. u(n+p), by the recursive definition with
// the degree-0 function fixed to one chosen span (so every function is that span's polynomial,
// also outside it) and the textbook derivative formula. Independent of the class's triangle.
struct Textbook {
    // Stored knot i sits at u[i + 1]. For degree 2 and stored {0, 0, 1, 2, 3, 3} this is {-1, 0,
    // 0, 1, 2, 3, 3, 4}, so span 3 is [1, 2].
    std::vector<double> u;
    size_t span;
    Textbook(QEL_KnotVector const& kv, size_t s) : span(s)
    {
        const std::vector<double> k = storedKnots(kv);
        u.push_back(k.front() - 1.0); // the omitted outer knots never matter on a span
        u.insert(u.end(), k.begin(), k.end());
        u.push_back(k.back() + 1.0);
    }
    // Repeated knots give zero-width denominators; the B-spline convention counts such a term as
    // 0, which also keeps NaN and infinity out of the recursion.
    static double ratio(double a, double b) { return b == 0.0 ? 0.0 : a / b; }
    // Value at t of function i of degree j. It reads up to u[i + j + 1], so i + j + 1 must stay
    // inside u.
    double N(size_t i, size_t j, double t) const
    {
        if (j == 0)
            return i == span ? 1.0 : 0.0;
        return ratio(t - u[i], u[i + j] - u[i]) * N(i, j - 1, t) +
               ratio(u[i + j + 1] - t, u[i + j + 1] - u[i + 1]) * N(i + 1, j - 1, t);
    }
    // Derivative of the given order, built from two functions one degree lower. Each step lowers
    // both degree and order, so an order above the degree reaches the constant degree 0 and yields
    // 0.
    double D(size_t i, size_t j, size_t order, double t) const
    {
        if (order == 0)
            return N(i, j, t);
        if (j == 0)
            return 0.0;
        return static_cast<double>(j) * (ratio(D(i, j - 1, order - 1, t), u[i + j] - u[i]) -
                                         ratio(D(i + 1, j - 1, order - 1, t), u[i + j + 1] - u[i + 1]));
    }
};

// After step i, b equals the binomial of n - k + i over i, so each division comes out whole. For n
// = 7, k = 3 it runs 5, 15, 35.
double binomial(size_t n, size_t k)
{
    double b = 1.0;
    for (size_t i = 1; i <= k; ++i)
        b = b * static_cast<double>(n - k + i) / static_cast<double>(i);
    return b;
}

// The index is signed and out-of-range values give 0, so the derivative formulas can ask for i - 1
// and i - 2 at the edges without special cases. At t = 0 and t = 1 it relies on std::pow(0, 0)
// being 1.
double bernstein(size_t p, long i, double t)
{
    if (i < 0 || i > static_cast<long>(p))
        return 0.0;
    const size_t k = static_cast<size_t>(i);
    return binomial(p, k) * std::pow(t, static_cast<double>(k)) * std::pow(1.0 - t, static_cast<double>(p - k));
}

TEST(KnotVectorBasis, HandComputedQuadratic)
{
    QEL_KnotVector kv = knots(2, {0, 0, 1, 2, 3, 3});
    std::vector<double> table(9);
    size_t span = 0;
    ASSERT_TRUE(kv.evaluateNurbsBasis(1.5, span, table.data(), QEL_LIMIT_FROM_ABOVE));
    EXPECT_EQ(span, 3u);
    const double values[] = {0.125, 0.75, 0.125};
    const double first[] = {-0.5, 0.0, 0.5};
    const double second[] = {1.0, -2.0, 1.0};
    for (size_t c = 0; c < 3; ++c)
        EXPECT_DOUBLE_EQ(table[c], values[c]);
    // Lower degrees: degree 1 on [1, 2] is (0.5, 0.5), degree 0 is 1.
    EXPECT_EQ(table[3], 0.0);
    // These cells must be read before the derivative call below, which reuses rows 1 and 2 for the
    // first and second derivatives.
    EXPECT_DOUBLE_EQ(table[4], 0.5);
    EXPECT_DOUBLE_EQ(table[5], 0.5);
    EXPECT_EQ(table[8], 1.0);
    ASSERT_TRUE(kv.evaluateNurbsBasisDerivatives(2, span, table.data()));
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_DOUBLE_EQ(table[c], values[c]);
        EXPECT_NEAR(table[3 + c], first[c], 1e-15);
        EXPECT_NEAR(table[6 + c], second[c], 1e-15);
    }
}

TEST(KnotVectorBasis, BernsteinClosedForms)
{
    for (size_t p : {3u, 7u}) {
        // With a single span and clamped ends the basis functions are the Bernstein polynomials of
        // degree p.
        QEL_KnotVector kv(p, QEL_Interval(0.0, 1.0));
        std::vector<double> table((p + 1) * (p + 1));
        for (double t : {0.0, 0.2, 0.5, 0.9, 1.0}) {
            size_t span = 0;
            ASSERT_TRUE(kv.evaluateNurbsBasis(t, span, table.data(), QEL_LIMIT_FROM_BELOW));
            ASSERT_TRUE(kv.evaluateNurbsBasisDerivatives(2, span, table.data()));
            const double pp = static_cast<double>(p);
            for (size_t c = 0; c <= p; ++c) {
                const long i = static_cast<long>(c);
                EXPECT_NEAR(table[c], bernstein(p, i, t), 1e-14);
                // Differentiating a Bernstein polynomial gives p times a difference of two of
                // degree p - 1; applying this twice gives the second-order formula. The tolerances
                // widen with the order because the factors p and p - 1 scale up rounding.
                const double d1 = pp * (bernstein(p - 1, i - 1, t) - bernstein(p - 1, i, t));
                const double d2 = pp * (pp - 1.0) *
                                  (bernstein(p - 2, i - 2, t) - 2.0 * bernstein(p - 2, i - 1, t) + bernstein(p - 2, i, t));
                EXPECT_NEAR(table[p + 1 + c], d1, 1e-12) << p << " " << t << " " << c;
                EXPECT_NEAR(table[2 * (p + 1) + c], d2, 1e-10) << p << " " << t << " " << c;
            }
        }
    }
}

TEST(KnotVectorBasis, AgreesWithTextbookRecursionOnRandomKnots)
{
    // The fixed seed makes the generator deliver the same sequence on each run, so a failure can
    // be repeated.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 200; ++round) {
        const size_t p = 1 + rng() % 7;
        std::vector<double> k;
        double v = 0.0;
        // About a third of the leading knots repeat the previous value, so the start may be
        // clamped, partly clamped or unclamped.
        for (size_t i = 0; i < p; ++i)
            k.push_back(rng() % 3 == 0 ? v : (v += 0.5 + unit(rng)));
        const size_t inner = rng() % 6;
        for (size_t i = 0; i < inner; ++i) {
            v += 0.5 + unit(rng);
            // A step precedes each inner block and a block has 1 to p copies, so no knot value
            // occurs more than p times.
            k.insert(k.end(), 1 + rng() % p, v);
        }
        // The first trailing knot is forced to step up, so the domain has positive length even
        // when there are no inner knots.
        for (size_t i = 0; i < p; ++i)
            k.push_back(i == 0 || rng() % 3 == 0 ? (v += 0.5 + unit(rng)) : v);
        QEL_KnotVector kv(p, listOf(k));
        ASSERT_TRUE(kv.isValid(false)) << ::testing::PrintToString(k);
        const QEL_Interval domain = kv.getDomain();
        std::vector<double> table((p + 1) * (p + 1));
        // The points 0.3 beyond each end check extrapolation, where the polynomials of the chosen
        // span are continued outside it.
        std::vector<double> probes = {domain.getMin(), domain.getMax(), domain.getMin() - 0.3, domain.getMax() + 0.3};
        for (double knot : k)
            probes.push_back(knot);
        for (int i = 0; i < 5; ++i)
            probes.push_back(domain.getMin() + unit(rng) * domain.getLength());
        for (double t : probes) {
            for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
                size_t span = 0;
                ASSERT_TRUE(kv.evaluateNurbsBasis(t, span, table.data(), side));
                ASSERT_GE(span, p);
                ASSERT_LT(span, kv.getControlPointCount());
                // The reference is built for the span the class returned, so the comparisons below
                // test the polynomials of that span. Which span belongs to which side of a knot is
                // checked in OneSidedAtKnots.
                const Textbook ref(kv, span);
                double sum = 0.0, magnitude = 0.0;
                for (size_t r = 0; r <= p; ++r)
                    for (size_t c = r; c <= p; ++c) {
                        // Row r has degree p - r. In the last row only column p remains, which is
                        // N(span, 0) = 1.
                        const double expected = ref.N(span - p + c, p - r, t);
                        EXPECT_NEAR(table[r * (p + 1) + c], expected, 1e-12 * (1.0 + std::fabs(expected)));
                    }
                for (size_t c = 0; c <= p; ++c) {
                    // Row 0 is summed before the derivative call. The absolute sum serves as the
                    // error scale, since large terms of opposite sign cancel outside the domain.
                    sum += table[c];
                    magnitude += std::fabs(table[c]);
                }
                // Outside the domain the extrapolated functions grow and so does the rounding.
                EXPECT_NEAR(sum, 1.0, 1e-14 * magnitude * static_cast<double>(p + 1));
                const size_t order = rng() % (p + 1);
                ASSERT_TRUE(kv.evaluateNurbsBasisDerivatives(order, span, table.data()));
                for (size_t d = 0; d <= order; ++d) {
                    double rowSum = 0.0;
                    for (size_t c = 0; c <= p; ++c) {
                        const double expected = ref.D(span - p + c, p, d, t);
                        EXPECT_NEAR(table[d * (p + 1) + c], expected, 1e-9 * (1.0 + std::fabs(expected)))
                            << "degree " << p << " order " << d << " t " << t;
                        rowSum += table[d * (p + 1) + c];
                    }
                    // The functions add up to the constant 1, so each derivative row has to add up
                    // to 0.
                    EXPECT_NEAR(rowSum, d == 0 ? 1.0 : 0.0, 1e-8 * (1.0 + magnitude));
                }
            }
        }
    }
}

TEST(KnotVectorBasis, DerivativeMatchesFiniteDifference)
{
    QEL_KnotVector kv = knots(3, {0, 0, 0, 0.5, 1.5, 2, 3, 3, 3});
    const size_t p = 3;
    std::vector<double> table(16), plus(16), minus(16);
    // The probe points lie at least 0.2 from a knot, so t - h and t + h stay in the same span. The
    // central difference has an error of order h squared, leaving room under the 1e-7 tolerance.
    const double h = 1e-6;
    for (double t : {0.2, 0.9, 1.7, 2.6}) {
        size_t span = 0, s1 = 0, s2 = 0;
        ASSERT_TRUE(kv.evaluateNurbsBasis(t, span, table.data(), QEL_LIMIT_FROM_ABOVE));
        ASSERT_TRUE(kv.evaluateNurbsBasisDerivatives(1, span, table.data()));
        ASSERT_TRUE(kv.evaluateNurbsBasis(t + h, s1, plus.data(), QEL_LIMIT_FROM_ABOVE));
        ASSERT_TRUE(kv.evaluateNurbsBasis(t - h, s2, minus.data(), QEL_LIMIT_FROM_ABOVE));
        // Equal spans are required because column c of the three tables refers to the same
        // function only then.
        ASSERT_EQ(s1, span);
        ASSERT_EQ(s2, span);
        for (size_t c = 0; c <= p; ++c)
            EXPECT_NEAR(table[p + 1 + c], (plus[c] - minus[c]) / (2 * h), 1e-7);
    }
}

TEST(KnotVectorBasis, OneSidedAtKnots)
{
    // Cubic with a double knot at 1 (C1) and a simple knot at 2 (C2).
    QEL_KnotVector kv = knots(3, {0, 0, 0, 1, 1, 2, 3, 3, 3});
    const size_t p = 3, n = kv.getControlPointCount();
    struct Case {
        double t;
        size_t below, above;
        // Equals degree - multiplicity + 1: 3 - 2 + 1 = 2 at the double knot, 3 - 1 + 1 = 3 at the
        // simple one. At t = 1 the span goes from 3 to 5 because span 4 is empty.
        size_t firstJump; // lowest derivative order that jumps
    } cases[] = {{1.0, 3, 5, 2}, {2.0, 5, 6, 3}};
    for (const Case& c : cases) {
        std::vector<double> lower(16), upper(16);
        size_t s0 = 0, s1 = 0;
        ASSERT_TRUE(kv.evaluateNurbsBasis(c.t, s0, lower.data(), QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(kv.evaluateNurbsBasis(c.t, s1, upper.data(), QEL_LIMIT_FROM_ABOVE));
        EXPECT_EQ(s0, c.below);
        EXPECT_EQ(s1, c.above);
        ASSERT_TRUE(kv.evaluateNurbsBasisDerivatives(3, s0, lower.data()));
        ASSERT_TRUE(kv.evaluateNurbsBasisDerivatives(3, s1, upper.data()));
        for (size_t d = 0; d <= 3; ++d) {
            // Spread both rows over all control points and compare.
            std::vector<double> a(n, 0.0), b(n, 0.0);
            for (size_t col = 0; col <= p; ++col) {
                // The two tables can't be compared column by column. At t = 1 the lower one covers
                // control points 0 to 3 and the upper one 2 to 5; functions missing from a table
                // count as 0.
                a[s0 - p + col] = lower[d * (p + 1) + col];
                b[s1 - p + col] = upper[d * (p + 1) + col];
            }
            double jump = 0.0;
            for (size_t i = 0; i < n; ++i)
                jump = std::max(jump, std::fabs(a[i] - b[i]));
            if (d < c.firstJump)
                EXPECT_LT(jump, 1e-12) << c.t << " order " << d;
            else
                EXPECT_GT(jump, 0.1) << c.t << " order " << d;
        }
    }

    // At the domain end both sides take the last span; the last function is 1 on a clamped end.
    std::vector<double> table(16);
    size_t span = 0;
    ASSERT_TRUE(kv.evaluateNurbsBasis(3.0, span, table.data(), QEL_LIMIT_FROM_ABOVE));
    EXPECT_EQ(span, n - 1);
    EXPECT_DOUBLE_EQ(table[3], 1.0);
    // Nothing lies before the domain start, so a limit from below still takes the first span,
    // whose index is p.
    ASSERT_TRUE(kv.evaluateNurbsBasis(0.0, span, table.data(), QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(span, p);
    EXPECT_DOUBLE_EQ(table[0], 1.0);
}

TEST(KnotVectorBasis, BadInput)
{
    // Seven stored knots at degree 3 give 7 - 3 + 1 = 5 control points, so the valid spans are 3
    // and 4.
    QEL_KnotVector kv = knots(3, {0, 0, 0, 1, 2, 2, 2});
    std::vector<double> table(16, 5.0);
    size_t span = 99;
    EXPECT_FALSE(kv.evaluateNurbsBasis(std::numeric_limits<double>::quiet_NaN(), span, table.data(),
                                       QEL_LIMIT_FROM_ABOVE));
    EXPECT_FALSE(kv.evaluateNurbsBasis(QEL_UNSET, span, table.data(), QEL_LIMIT_FROM_ABOVE));
    EXPECT_FALSE(kv.evaluateNurbsBasis(0.5, span, nullptr, QEL_LIMIT_FROM_ABOVE));
    // A refused evaluation must leave the caller's span untouched.
    EXPECT_EQ(span, 99u);
    ASSERT_TRUE(kv.evaluateNurbsBasis(0.5, span, table.data(), QEL_LIMIT_FROM_ABOVE));
    // Order 4 exceeds the degree. The next two calls pass spans just outside the valid range, 2
    // below it and 5 above it.
    EXPECT_FALSE(kv.evaluateNurbsBasisDerivatives(4, span, table.data()));
    EXPECT_FALSE(kv.evaluateNurbsBasisDerivatives(1, 2, table.data()));
    EXPECT_FALSE(kv.evaluateNurbsBasisDerivatives(1, 5, table.data()));
    EXPECT_FALSE(kv.evaluateNurbsBasisDerivatives(1, span, nullptr));
    // Order 0 must succeed and leave the whole table as it was, including the lower-degree rows,
    // hence the exact comparison with a copy.
    const std::vector<double> before = table;
    EXPECT_TRUE(kv.evaluateNurbsBasisDerivatives(0, span, table.data()));
    EXPECT_EQ(table, before);
}

} // namespace
