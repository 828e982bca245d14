#include "qel/utils/detail/GlobalFoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

using qel_detail::dist::bernsteinRoot;
using qel_detail::dist::bernsteinValue;

double binomial(size_t n, size_t k)
{
    double v = 1.0;
    for (size_t i = 0; i < k; ++i)
        v = v * static_cast<double>(n - i) / static_cast<double>(i + 1);
    return v;
}

// The Bernstein coefficients of degree n of the power-form polynomial sum a_i u^i:
// b_k = sum_{i <= k} C(k, i) / C(n, i) a_i.
std::vector<double> bernsteinOf(std::vector<double> const& a)
{
    const size_t n = a.size() - 1;
    std::vector<double> b(n + 1, 0.0);
    for (size_t k = 0; k <= n; ++k)
        for (size_t i = 0; i <= k; ++i)
            b[k] += binomial(k, i) / binomial(n, i) * a[i];
    return b;
}

// The power form of (u - root)^multiplicity times the factor's power form.
std::vector<double> withRoot(double root, int multiplicity, std::vector<double> factor)
{
    for (int m = 0; m < multiplicity; ++m) {
        std::vector<double> next(factor.size() + 1, 0.0);
        for (size_t i = 0; i < factor.size(); ++i) {
            next[i + 1] += factor[i];
            next[i] -= root * factor[i];
        }
        factor = next;
    }
    return factor;
}

double powerValue(std::vector<double> const& a, double u)
{
    double v = 0.0;
    for (size_t i = a.size(); i-- > 0;)
        v = v * u + a[i];
    return v;
}

TEST(BernsteinPolynomial, ValueIsThePowerFormsOnEitherHalf)
{
    const std::vector<std::vector<double>> cases = {
        {0.7},
        {-1.0, 2.0},
        {0.3, -1.0, 0.5, 2.0},
        withRoot(0.37, 1, {1.0, 0.4, -0.3, 0.2, 0.1}),
        withRoot(0.81, 3, {2.0, -1.0, 0.5}),
    };
    for (auto const& a : cases) {
        const std::vector<double> b = bernsteinOf(a);
        for (double u : {0.0, 1e-9, 0.1, 0.37, 0.5, 0.5000001, 0.8, 1.0 - 1e-12, 1.0})
            EXPECT_NEAR(bernsteinValue(b.data(), b.size() - 1, u), powerValue(a, u), 1e-13)
                << "degree " << b.size() - 1 << " at " << u;
    }
}

TEST(BernsteinPolynomial, RootOfOneSignChangeIsFoundFromAnyStartInside)
{
    struct Case {
        double root;
        int multiplicity;
        std::vector<double> factor;
        double tolerance;
    };
    // Positive factors on [0, 1], so that the sign changes once, upwards; a triple root has no
    // slope there and is fixed only to the cube root of rounding.
    const std::vector<Case> cases = {
        {0.25, 1, {1.0}, 1e-14},
        {0.37, 1, {1.0, 0.4, -0.3, 0.2, 0.1}, 1e-12},
        {0.999, 1, {3.0, -1.0, 0.5, 0.2}, 1e-12},
        {0.002, 1, {0.5, 4.0, -3.0}, 1e-12},
        {0.6, 3, {1.0, 1.0}, 1e-4},
    };
    for (Case const& c : cases) {
        const std::vector<double> b = bernsteinOf(withRoot(c.root, c.multiplicity, c.factor));
        for (double start : {0.0, 0.1, 0.5, 0.9, 1.0})
            EXPECT_NEAR(bernsteinRoot(b.data(), b.size() - 1, start), c.root, c.tolerance)
                << "root " << c.root << " from " << start;
    }
}

TEST(BernsteinPolynomial, RootKeepsTheStartWhereTheSignsDoNotBracketOne)
{
    const std::vector<double> above = bernsteinOf({1.0, 0.5, 0.25});
    EXPECT_EQ(bernsteinRoot(above.data(), 2, 0.3), 0.3);
    const std::vector<double> downwards = bernsteinOf(withRoot(0.5, 1, {-1.0}));
    EXPECT_EQ(bernsteinRoot(downwards.data(), 1, 0.7), 0.7);
}

} // namespace
