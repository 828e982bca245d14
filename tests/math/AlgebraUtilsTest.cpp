/*
 * Tests the real root finders for polynomials of degree one to four. Coefficients are in ascending
 * order throughout, and solve picks the finder from their number. Fixed tables check the order,
 * multiplicity and accuracy of the roots, with polynomials multiplied out from roots known
 * beforehand. Random inputs then check the roots by putting them back into the polynomial, and
 * inputs with NaN or infinity must not yield NaN.
 */
#include "qel/math/AlgebraUtils.h"

#include "qel/foundation/ListOfNumbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using Coefficients = std::vector<double>;

// Ascending coefficients of lead * prod (x - r).
Coefficients fromRoots(const std::vector<double>& roots, double lead = 1.0)
{
    // Starts from the constant lead and multiplies by one factor (x - r) at a time: the shifted
    // copy is the product with x, and r times the old coefficients is taken off. Roots 1 and 2
    // give {1}, {-1, 1}, then {2, -3, 1}, which is x^2 - 3x + 2.
    Coefficients c{lead};
    for (double r : roots) {
        Coefficients next(c.size() + 1, 0.0);
        for (size_t i = 0; i < c.size(); ++i) {
            next[i + 1] += c[i];
            next[i] -= r * c[i];
        }
        c = next;
    }
    return c;
}

// Multiplies by x^2 + b x + c (a pair without real roots when b^2 < 4c).
Coefficients timesQuadratic(const Coefficients& a, double b, double c)
{
    Coefficients out(a.size() + 2, 0.0);
    for (size_t i = 0; i < a.size(); ++i) {
        out[i] += c * a[i];
        out[i + 1] += b * a[i];
        out[i + 2] += a[i];
    }
    return out;
}

// The degree is the number of coefficients less one, even when the last one is zero, so {5, 0}
// goes to the linear finder. That finder takes no unique flag.
std::vector<double> solve(const Coefficients& c, bool unique)
{
    QEL_ListOfDouble roots;
    roots.Append(99.0);  // the list is emptied first
    switch (c.size()) {
    case 2: QEL_AlgebraUtils::findRoots(c[0], c[1], roots); break;
    case 3: QEL_AlgebraUtils::findRoots(c[0], c[1], c[2], roots, unique); break;
    case 4: QEL_AlgebraUtils::findRoots(c[0], c[1], c[2], c[3], roots, unique); break;
    case 5: QEL_AlgebraUtils::findRoots(c[0], c[1], c[2], c[3], c[4], roots, unique); break;
    default: ADD_FAILURE() << "degree"; break;
    }
    return roots.Vector();
}

void expectRoots(const std::vector<double>& found, const std::vector<double>& expected, double tol,
                 const char* what)
{
    // The fatal check keeps the loop from reading past the shorter list. It leaves only this
    // helper, so the caller goes on with its next case.
    ASSERT_EQ(found.size(), expected.size()) << what;
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR(found[i], expected[i], tol) << what << " root " << i;
}

// The order of the roots is part of what is expected here: (x-1)(x-2)(x-3) gives 2, 1, 3 and not a
// sorted list. Nothing is sorted before comparing, so a change of order in a finder fails this
// test.
TEST(AlgebraUtils, RootsInTheOrderOfTheCases)
{
    struct Case {
        const char* what;
        Coefficients c;
        bool unique;
        std::vector<double> expected;
    };
    // A multiple root is listed as often as it occurs unless unique is set. The zero polynomial
    // yields the single root 0, while a nonzero constant yields none. A leading 1e-13 is treated
    // as zero: x - 2 with that square term gives only 2, without the far root near -1e13.
    const Case cases[] = {
        {"x - 2", {-2, 1}, false, {2}},
        {"constant 5", {5, 0}, false, {}},
        {"zero polynomial", {0, 0}, false, {0}},
        {"x^2 - 1", {-1, 0, 1}, false, {-1, 1}},
        {"(x - 1)^2", {1, -2, 1}, false, {1, 1}},
        {"(x - 1)^2 unique", {1, -2, 1}, true, {1}},
        {"x^2 + 1", {1, 0, 1}, false, {}},
        {"x^2 + x", {0, 1, 1}, false, {-1, 0}},
        {"x^2", {0, 0, 1}, false, {0, 0}},
        {"x^2 unique", {0, 0, 1}, true, {0}},
        {"(x-1)(x-2)(x-3)", fromRoots({1, 2, 3}), false, {2, 1, 3}},
        {"(x - 1)^3", fromRoots({1, 1, 1}), false, {1, 1, 1}},
        {"(x - 1)^3 unique", fromRoots({1, 1, 1}), true, {1}},
        {"(x - 1)^2 (x + 2)", fromRoots({1, 1, -2}), false, {1, 1, -2}},
        {"(x - 1)^2 (x + 2) unique", fromRoots({1, 1, -2}), true, {1, -2}},
        {"(x + 1)^2 (x - 2)", fromRoots({-1, -1, 2}), false, {2, -1, -1}},
        {"x^3 + x", {0, 1, 0, 1}, false, {0}},
        {"x^4 - 5x^2 + 4", {4, 0, -5, 0, 1}, false, {-1, 1, -2, 2}},
        {"x^4 + 1", {1, 0, 0, 0, 1}, false, {}},
        {"(x-1)(x-2)(x-3)(x-4)", fromRoots({1, 2, 3, 4}), false, {2, 3, 1, 4}},
        {"(x - 1)^4", fromRoots({1, 1, 1, 1}), false, {1, 1, 1, 1}},
        {"(x - 1)^4 unique", fromRoots({1, 1, 1, 1}), true, {1}},
        {"x^4 - 1", {-1, 0, 0, 0, 1}, false, {-1, 1}},
        {"leading 1e-13: x - 2", {-2, 1, 1e-13}, false, {2}},
        {"leading 1e-13: x^2 - 1", {-1, 0, 1, 0, 1e-13}, false, {-1, 1}},
    };
    for (const Case& c : cases)
        expectRoots(solve(c.c, c.unique), c.expected, 1e-6, c.what);
}

// Every root found must be a root, and every real root must be found, with the right multiplicity.
TEST(AlgebraUtils, RootsOfPolynomialsBuiltFromKnownRoots)
{
    struct Case {
        const char* what;
        // The coefficients go in as built; real lists the real roots in ascending order with
        // repeats, because the roots found are sorted before they are compared. The tolerance is
        // set per case: an error e in the coefficients can move a double root by about the square
        // root of e, so 1e-16 may become 1e-8.
        Coefficients c;
        std::vector<double> real;
        double tol;
    };
    const Case cases[] = {
        {"quadratic", fromRoots({-3.5, 0.25}, 2.0), {-3.5, 0.25}, 1e-12},
        {"cubic, three roots", fromRoots({-2, 0.5, 7}, -3.0), {-2, 0.5, 7}, 1e-9},
        {"cubic, one real root", timesQuadratic(fromRoots({1.5}), 1, 3), {1.5}, 1e-9},
        {"cubic, double root", fromRoots({-0.5, 2, 2}), {-0.5, 2, 2}, 1e-6},
        {"quartic, four roots", fromRoots({-3, -1, 0.5, 4}, 0.5), {-3, -1, 0.5, 4}, 1e-8},
        {"quartic, two real roots", timesQuadratic(fromRoots({1, 2}), 0, 1), {1, 2}, 1e-8},
        {"quartic, two real roots, shifted", timesQuadratic(fromRoots({-5, 0.3}), 2, 5), {-5, 0.3}, 1e-8},
        {"quartic, two double roots", fromRoots({-1, -1, 3, 3}), {-1, -1, 3, 3}, 1e-5},
        {"quartic, no real root", timesQuadratic(timesQuadratic({1}, 0, 1), 2, 2), {}, 0},
        // The resolvent has a negative double value: the real part of the complex pair is no root.
        {"quartic, double root beside a complex pair", timesQuadratic(fromRoots({-1, -1}), -1, 1), {-1, -1}, 1e-9},
        {"quartic, double root beside a complex pair, mirrored", timesQuadratic(fromRoots({1, 1}), 1, 1), {1, 1}, 1e-9},
        {"quartic, root 0", fromRoots({0, 1, -2, 3}), {-2, 0, 1, 3}, 1e-9},
    };
    for (const Case& c : cases) {
        std::vector<double> found = solve(c.c, false);
        std::sort(found.begin(), found.end());
        expectRoots(found, c.real, c.tol, c.what);
    }
}

// Random quartics with two real roots and a complex pair, many close to a double real root, where
// rounding can push radicands below zero: the roots found are finite, real roots of the input.
TEST(AlgebraUtils, NoNaNAndNoSpuriousRootsNearDegenerateCases)
{
    // The fixed seed repeats the same sequence on each run, so the index i printed on a failure
    // leads back to the same polynomial.
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    std::uniform_real_distribution<double> gap(0.0, 1e-3);
    for (int i = 0; i < 20000; ++i) {
        const double r0 = u(random);
        // Odd i puts the second root at most 1e-3 above the first; even i draws it independently.
        const double r1 = (i % 2) ? r0 + gap(random) : u(random);
        const double re = u(random);
        // Each third case has an imaginary part of only 1e-4, so the complex pair is almost a
        // double real root. At i = 3 both pairs are nearly double.
        const double im = (i % 3) ? 0.01 + std::fabs(u(random)) : 1e-4;
        // The pair re ± i im is the factor (x - re)^2 + im^2, that is b = -2 re and c = re^2 +
        // im^2.
        const Coefficients c = timesQuadratic(fromRoots({r0, r1}), -2 * re, re * re + im * im);
        const std::vector<double> found = solve(c, false);
        EXPECT_LE(found.size(), 4u);
        for (double x : found) {
            ASSERT_TRUE(std::isfinite(x)) << i;
            const double value = c[0] + x * (c[1] + x * (c[2] + x * (c[3] + x * c[4])));
            // The last 1 stands for the leading coefficient, which is 1 in these products, so the
            // bound grows with the size of the input.
            const double scale = 1 + std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) + std::fabs(c[3]) + 1;
            EXPECT_LT(std::fabs(value), 1e-3 * scale) << i << " root " << x;
        }
    }
    // Cubics with three close roots.
    for (int i = 0; i < 20000; ++i) {
        const double r = u(random);
        // The three roots lie within 1e-5 of r on either side.
        const Coefficients c = fromRoots({r, r + gap(random) * 1e-2, r - gap(random) * 1e-2});
        const std::vector<double> found = solve(c, false);
        // A cubic with real coefficients has at least one real root, so an empty list is wrong
        // however close the roots are.
        EXPECT_FALSE(found.empty());
        for (double x : found)
            ASSERT_TRUE(std::isfinite(x)) << i;
    }
}

TEST(AlgebraUtils, NonFiniteCoefficientsGiveNoNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Coefficients cases[] = {
        {nan, 1}, {1, nan}, {nan, 1, 1}, {1, 1, nan}, {1, nan, 1, 1}, {1, 1, 1, nan},
        {1, 0, nan, 0, 1}, {1, 1, 1, 1, nan}, {nan, nan, nan, nan, nan}, {1, inf, 1, 1, 1}, {inf, 1, 1, 1, 1},
    };
    // No roots at all, or an infinite one, is accepted for such input; only NaN is ruled out.
    for (const Coefficients& c : cases)
        for (double x : solve(c, false))
            EXPECT_FALSE(std::isnan(x));
}

}  // namespace

// The closed form of the quartic alone leaves residuals near 1e-5 of the coefficients' size for
// plain inputs such as 3.5 x^4 - 0.125 x^3 - 12.875; every root returned must be a root to
// rounding.
TEST(AlgebraUtils, QuarticRootsAreAccurateToRounding)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coefficient(-20.0, 20.0);
    std::vector<Coefficients> cases = {{-12.875, 0, 0, -0.125, 3.5}};
    for (int i = 0; i < 2000; ++i)
        cases.push_back({coefficient(random), coefficient(random), coefficient(random), coefficient(random),
                         coefficient(random)});
    for (const Coefficients& c : cases) {
        for (const double x : solve(c, false)) {
            // size adds up the absolute values of the terms at x, so the bound follows the terms
            // that cancel and not their small sum. power is raised after use, so k = 0 takes the
            // constant term with power 1.
            long double value = 0, size = 0, power = 1;
            for (int k = 0; k < 5; ++k) {
                value += c[k] * power;
                size += std::fabs(c[k] * power);
                power *= x;
            }
            EXPECT_LE(std::fabs(static_cast<double>(value)), 1e-12 * static_cast<double>(size))
                << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << " " << c[4] << " at " << x;
        }
    }
    // The loop above also passes for an empty list, so the count is checked too. The fixed
    // polynomial is negative at 0 and grows to plus infinity both ways; its signs allow just one
    // positive and one negative root.
    EXPECT_EQ(solve(cases[0], false).size(), 2u);
}
