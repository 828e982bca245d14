/*
 * Exercises three direct solvers for A X = B: a band solver without pivoting, a Cholesky solver
 * that also covers least squares, and a dense LU solver with partial pivoting. Helpers build A,
 * knownSolution derives B from a chosen X, and maxDifference compares the computed X with it or
 * with the result of another solver. Failure is reported by returning false, and X should then
 * keep its values, which the tests detect by filling it with 7 beforehand. Diagonal systems are
 * the exception, because they are solved and written row by row.
 */
#include "qel/math/detail/LUSolver.h"
#include "qel/qel.h"
#include "support/SplineFitSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
// The largest size_t, wider than any real band. The Cholesky calls take it as no limit, whereas
// the band solver refuses it.
const size_t fullBand = static_cast<size_t>(-1);

// The column count comes from the first row and the values go in by one running index, row after
// row. All rows must therefore have the same length.
QEL_MatrixOfDouble matrix(std::initializer_list<std::initializer_list<double>> rows)
{
    // An empty list gives a 0 x 0 matrix; the size test keeps begin() from being dereferenced
    // then.
    QEL_MatrixOfDouble m(rows.size(), rows.size() ? rows.begin()->size() : 0);
    size_t k = 0;
    for (const auto& row : rows)
        for (double v : row)
            m[k++] = v;
    return m;
}

QEL_MatrixOfDouble column(std::initializer_list<double> values)
{
    QEL_MatrixOfDouble m(values.size(), 1);
    size_t k = 0;
    for (double v : values)
        m[k++] = v;
    return m;
}

// A diagonally dominant band matrix of order n with s secondary diagonals on each side,
// not symmetric, with entries that vary along the diagonals.
QEL_MatrixOfDouble bandMatrix(size_t n, size_t s)
{
    QEL_MatrixOfDouble a(n, n, 0.0);
    // The inner loop starts at 0 while i <= s, because i - s is unsigned and would wrap. With s up
    // to 3 a row has at most six off-diagonal entries, none above 1/2, against a diagonal of at
    // least 10. Elimination without pivoting therefore meets no vanishing pivot.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = (i > s ? i - s : 0); j <= i + s && j < n; ++j)
            a(i, j) = i == j ? 10.0 + 0.1 * double(i % 7) : 1.0 / double(1 + i + 2 * j);
    return a;
}

// Right-hand sides A X for the known solution X(i, c) = 1 + i - 0.5 c (exact up to rounding).
void knownSolution(const QEL_MatrixOfDouble& a, size_t columns, QEL_MatrixOfDouble& x,
                   QEL_MatrixOfDouble& b)
{
    // X has one row per unknown, that is per column of A, and one column per right-hand side.
    x.resize(a.columnCount(), columns);
    for (size_t i = 0; i < x.rowCount(); ++i)
        for (size_t c = 0; c < columns; ++c)
            x(i, c) = 1.0 + double(i) - 0.5 * double(c);
    evalProduct(a, x, b);
}

double maxDifference(const QEL_MatrixOfDouble& a, const QEL_MatrixOfDouble& b)
{
    double worst = 0.0;
    // The loop runs over the entries of a by flat index, so b needs at least as many, in the same
    // shape.
    for (size_t k = 0; k < a.size(); ++k)
        worst = std::fmax(worst, std::fabs(a[k] - b[k]));
    return worst;
}

}  // namespace

TEST(BandMatrixSolver, TridiagonalSystemWithKnownSolution)
{
    QEL_MatrixOfDouble a(5, 5, 0.0);
    for (size_t i = 0; i < 5; ++i) {
        a(i, i) = 2.0;
        if (i > 0)
            a(i, i - 1) = a(i - 1, i) = -1.0;
    }
    QEL_MatrixOfDouble x(5, 1);
    ASSERT_TRUE(QEL_BandMatrixSolver::solve(a, QEL_MatrixOfDouble(5, 1, 1.0), x, 1));
    // The exact solution is x(i) = (i + 1)(5 - i) / 2, for example 2 * 4 / 2 = 4 for i = 1.
    const double expected[] = {2.5, 4, 4.5, 4, 2.5};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(x(i, 0), expected[i], 1e-14);
    EXPECT_EQ(QEL_BandMatrixSolver::getMaxSecDiag(), 3u);
}

TEST(BandMatrixSolver, EveryBandAgreesWithTheKnownSolution)
{
    // The loop covers each band width the solver supports. The order s + 1 is the smallest it
    // accepts, since s must stay below n.
    for (size_t s = 0; s <= 3; ++s)
        for (size_t n : {s + 1, s + 2, size_t(12)}) {
            const QEL_MatrixOfDouble a = bandMatrix(n, s);
            QEL_MatrixOfDouble expected, b;
            knownSolution(a, 3, expected, b);
            QEL_MatrixOfDouble x(n, 3);
            ASSERT_TRUE(QEL_BandMatrixSolver::solve(a, b, x, s)) << "s " << s << " n " << n;
            EXPECT_LT(maxDifference(x, expected), 1e-12) << "s " << s << " n " << n;

            // Against the pivoting dense solver on the same system.
            QEL_MatrixOfDouble lu = a, dense(n, 3);
            // The LU solver gets a copy, so a keeps the matrix that the band solver saw.
            ASSERT_TRUE(qel_detail::solveLU(lu, b, dense, nullptr));
            EXPECT_LT(maxDifference(x, dense), 1e-12);
        }
}

TEST(BandMatrixSolver, DecompositionFactorsTheMatrix)
{
    // L U rebuilt from the factors of a pentadiagonal matrix gives the matrix back.
    const QEL_MatrixOfDouble a = bandMatrix(6, 2);
    QEL_ListOfDouble l1, l2, d, u1;
    ASSERT_TRUE(QEL_BandMatrixSolver::decomposition(a, l1, l2, d, u1));
    ASSERT_EQ(d.size(), 6u);
    // A secondary diagonal at distance 2 has n - 2 = 4 entries, the main diagonal 6.
    ASSERT_EQ(l2.size(), 4u);
    QEL_MatrixOfDouble l(6, 6, 0.0), u(6, 6, 0.0);
    for (size_t i = 0; i < 6; ++i) {
        l(i, i) = 1.0;
        u(i, i) = d[i];
        if (i >= 1) {
            l(i, i - 1) = l1[i - 1];
            u(i - 1, i) = u1[i - 1];
        }
        // The outer diagonal of U is not returned because elimination never changes it: no earlier
        // row contributes to an entry at the edge of the band. It is read from a itself.
        if (i >= 2) {
            l(i, i - 2) = l2[i - 2];
            u(i - 2, i) = a(i - 2, i);
        }
    }
    EXPECT_LT(maxDifference(l * u, a), 1e-14);
}

TEST(BandMatrixSolver, RejectsWhatItCannotSolve)
{
    const QEL_MatrixOfDouble a = bandMatrix(3, 2);
    // The 7s are checked after the whole series of refused calls, so none of them may have written
    // to x.
    QEL_MatrixOfDouble x(3, 1, 7.0);
    const QEL_MatrixOfDouble b(3, 1, 1.0);
    EXPECT_FALSE(QEL_BandMatrixSolver::solve(a, b, x, 3));  // s >= n
    // The order 6 would allow a band of 4, but the solver stops at 3 secondary diagonals.
    EXPECT_FALSE(QEL_BandMatrixSolver::solve(bandMatrix(6, 3), QEL_MatrixOfDouble(6, 1, 1.0), x, 4));
    EXPECT_FALSE(QEL_BandMatrixSolver::solve(QEL_MatrixOfDouble(3, 4, 1.0), b, x, 1));
    EXPECT_FALSE(QEL_BandMatrixSolver::solve(a, QEL_MatrixOfDouble(2, 1, 1.0), x, 1));
    // The solution must arrive with the right shape; the solver does not resize it.
    QEL_MatrixOfDouble wrongShape(3, 2);
    EXPECT_FALSE(QEL_BandMatrixSolver::solve(a, b, wrongShape, 1));
    EXPECT_FALSE(QEL_BandMatrixSolver::solve(a, b, x, fullBand));  // a negative band wraps
    EXPECT_EQ(x, QEL_MatrixOfDouble(3, 1, 7.0));

    QEL_ListOfDouble l1, d;
    // The tridiagonal decomposition refuses order 1, which has no secondary diagonal.
    EXPECT_FALSE(QEL_BandMatrixSolver::decomposition(QEL_MatrixOfDouble(1, 1, 2.0), l1, d));

    // A diagonal system fails at its zero entry after writing the rows before it.
    QEL_MatrixOfDouble diagonal = matrix({{2, 0, 0}, {0, 0, 0}, {0, 0, 4}});
    EXPECT_FALSE(QEL_BandMatrixSolver::solve(diagonal, b, x, 0));
    EXPECT_EQ(x(0, 0), 0.5);
    EXPECT_EQ(x(1, 0), 7.0);
    QEL_MatrixOfDouble one(1, 1);
    // Order 1 with band 0 is still a valid system: 2 / 4 = 0.5.
    ASSERT_TRUE(QEL_BandMatrixSolver::solve(QEL_MatrixOfDouble(1, 1, 4.0), QEL_MatrixOfDouble(1, 1, 2.0), one, 0));
    EXPECT_EQ(one(0, 0), 0.5);
}

TEST(BandMatrixSolver, NoPivotingMeansAZeroOrNanPivotFails)
{
    // Regular, but its first pivot is zero: only the pivoting solver manages.
    const QEL_MatrixOfDouble a = matrix({{0, 1, 0}, {1, 0, 1}, {0, 1, 1}});
    // The determinant of a is -1 and the solution is (0, 1, 2), so the refusal below is due to the
    // pivot order and not to the matrix.
    const QEL_MatrixOfDouble b = column({1, 2, 3});
    QEL_MatrixOfDouble x(3, 1, 7.0);
    EXPECT_FALSE(QEL_BandMatrixSolver::solve(a, b, x, 1));
    EXPECT_EQ(x, QEL_MatrixOfDouble(3, 1, 7.0));
    QEL_MatrixOfDouble lu = a;
    ASSERT_TRUE(qel_detail::solveLU(lu, b, x, nullptr));
    EXPECT_LT(maxDifference(a * x, b), 1e-15);

    // A NaN pivot would spread NaN through the whole solution.
    QEL_MatrixOfDouble withNan = bandMatrix(5, 1);
    withNan(2, 2) = NaN;
    QEL_MatrixOfDouble y(5, 1, 7.0);
    EXPECT_FALSE(QEL_BandMatrixSolver::solve(withNan, QEL_MatrixOfDouble(5, 1, 1.0), y, 1));
    // With band 0 the rows before the NaN may already be written, so y is not compared with its
    // old values.
    EXPECT_FALSE(QEL_BandMatrixSolver::solve(withNan, QEL_MatrixOfDouble(5, 1, 1.0), y, 0));
}

TEST(BandMatrixSolver, SolutionMayReplaceTheRightHandSide)
{
    const QEL_MatrixOfDouble a = bandMatrix(8, 3);
    QEL_MatrixOfDouble expected, b;
    knownSolution(a, 2, expected, b);
    // B and X are the same object here, so the solver must not read a right-hand side entry again
    // after replacing it by a solution value.
    ASSERT_TRUE(QEL_BandMatrixSolver::solve(a, b, b, 3));
    EXPECT_LT(maxDifference(b, expected), 1e-12);
}

TEST(CholeskySolver, DecompositionOfADiagonalBand)
{
    const QEL_MatrixOfDouble a = matrix({{4, 1, 1}, {1, 9, 1}, {1, 1, 16}});
    QEL_MatrixOfDouble r(3, 3, -5.0);
    // Band 0 ignores the off-diagonal ones, leaving the square roots 2, 3 and 4. Above the
    // diagonal the entries outside the band are set to zero, so the initial -5 survives below it
    // alone.
    ASSERT_TRUE(QEL_CholeskySolver::decomposition(a, r, 0));
    EXPECT_EQ(r, matrix({{2, 0, 0}, {-5, 3, 0}, {-5, -5, 4}}));  // strict lower triangle untouched

    // The full factor gives A = R^T R.
    QEL_MatrixOfDouble full(3, 3, 0.0);
    ASSERT_TRUE(QEL_CholeskySolver::decomposition(a, full, fullBand));
    // Transpose works in place, so it is applied to a copy and the factor stays usable.
    QEL_MatrixOfDouble rt = full;
    rt.Transpose();
    EXPECT_LT(maxDifference(rt * full, a), 1e-14);

    QEL_MatrixOfDouble empty;
    EXPECT_FALSE(QEL_CholeskySolver::decomposition(QEL_MatrixOfDouble(), empty, 1));
    // The factor is not resized either: an empty output for a 3 x 3 matrix is refused.
    EXPECT_FALSE(QEL_CholeskySolver::decomposition(a, empty, 1));
}

TEST(CholeskySolver, PivotsMustBePositiveAndFinite)
{
    QEL_MatrixOfDouble r(2, 2, 0.0);
    // The pair {1, 1} fails at the second pivot: 1 - 1 * 1 = 0, as the matrix is singular. The
    // pair {1, NaN} also passes the first pivot and fails at the second.
    const struct { double a00, a11; } cases[] = {{0, 1}, {-1, 1}, {1, 1}, {NaN, 1}, {1, NaN},
                                                {std::numeric_limits<double>::infinity(), 1}};
    for (const auto& c : cases) {
        const QEL_MatrixOfDouble a = matrix({{c.a00, 1}, {1, c.a11}});
        EXPECT_FALSE(QEL_CholeskySolver::decomposition(a, r, 1)) << c.a00 << " " << c.a11;
        QEL_MatrixOfDouble x(2, 1, 7.0);
        // solveSymmetric has no fallback: {{0, 1}, {1, 1}} is regular but not positive definite,
        // and it is refused.
        EXPECT_FALSE(QEL_CholeskySolver::solveSymmetric(a, column({1, 2}), x));
        EXPECT_EQ(x, QEL_MatrixOfDouble(2, 1, 7.0));
    }
    // A NaN in a symmetric system fails on both paths instead of returning NaN.
    QEL_MatrixOfDouble x(2, 1, 7.0);
    EXPECT_FALSE(QEL_CholeskySolver::solve(matrix({{NaN, 1}, {1, 2}}), column({1, 2}), x, fullBand, fullBand));
    EXPECT_EQ(x, QEL_MatrixOfDouble(2, 1, 7.0));
}

// NaN or infinite data, or a solution beyond the double range, is a failed solve: X keeps its
// values (a diagonal system: from the failing row on).
TEST(LinearSolvers, NonFiniteSolutionsFail)
{
    const double inf = std::numeric_limits<double>::infinity();
    const QEL_MatrixOfDouble keep(3, 1, 7.0);
    const QEL_MatrixOfDouble spd = matrix({{4, 1, 0}, {1, 4, 1}, {0, 1, 4}});
    // 1e300 / 1e-300 would be 1e600, beyond the range of double, although the matrix and the
    // right-hand side are both finite.
    const QEL_MatrixOfDouble tiny = matrix({{1e-300, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    const struct {
        const char* what;
        QEL_MatrixOfDouble a, b;
    } cases[] = {
        {"NaN right-hand side", spd, column({1, NaN, 1})},
        {"infinite right-hand side", spd, column({1, 1, inf})},
        {"overflowing quotient", tiny, column({1e300, 1, 1})},
    };
    for (const auto& c : cases) {
        // Band 0 is left out here because it writes the rows before the failing one; it has its
        // own check further down.
        for (size_t s : {1u, 2u}) {
            QEL_MatrixOfDouble x(keep);
            EXPECT_FALSE(QEL_BandMatrixSolver::solve(c.a, c.b, x, s)) << c.what << " band " << s;
            EXPECT_EQ(x, keep) << c.what;
        }
        QEL_MatrixOfDouble x(keep);
        EXPECT_FALSE(QEL_CholeskySolver::solve(c.a, c.b, x, fullBand, fullBand)) << c.what;
        EXPECT_EQ(x, keep) << c.what;
        EXPECT_FALSE(QEL_CholeskySolver::solveSymmetric(c.a, c.b, x)) << c.what;
        EXPECT_EQ(x, keep) << c.what;
        // Not symmetric: the normal equations.
        QEL_MatrixOfDouble skew(c.a);
        // Changing one entry of the upper triangle breaks the symmetry, which sends the solve
        // through the normal equations.
        skew(0, 1) += 0.5;
        EXPECT_FALSE(QEL_CholeskySolver::solve(skew, c.b, x, fullBand, fullBand)) << c.what;
        EXPECT_EQ(x, keep) << c.what;
    }
    // The diagonal solver stops at the row that would not be finite.
    QEL_MatrixOfDouble x(keep);
    EXPECT_FALSE(QEL_BandMatrixSolver::solve(matrix({{2, 0, 0}, {0, 1e-300, 0}, {0, 0, 1}}),
                                             column({1, 1e300, 1}), x, 0));
    // Row 0 is already solved as 1 / 2 = 0.5 when row 1 overflows; rows 1 and 2 keep their 7.
    EXPECT_EQ(x, column({0.5, 7, 7}));
    QEL_MatrixOfDouble banded(keep);
    // The matrix is passed in band storage: a row holds its lower, main and upper diagonal entry,
    // 2 s + 1 = 3 columns for s = 1. The zeros in two corners pad places outside the matrix.
    EXPECT_FALSE(QEL_BandMatrixSolver::solveBanded(matrix({{0, 4, 1}, {1, 4, 1}, {1, 4, 0}}), column({1, NaN, 1}),
                                                   banded, 1));
    EXPECT_EQ(banded, keep);
}

TEST(CholeskySolver, SymmetricSystems)
{
    // Positive definite: solved directly.
    const QEL_MatrixOfDouble spd = matrix({{4, 2, 0}, {2, 5, 1}, {0, 1, 3}});
    QEL_MatrixOfDouble expected, b;
    knownSolution(spd, 2, expected, b);
    QEL_MatrixOfDouble x(3, 2);
    ASSERT_TRUE(QEL_CholeskySolver::solve(spd, b, x, fullBand, fullBand));
    EXPECT_LT(maxDifference(x, expected), 1e-14);
    ASSERT_TRUE(QEL_CholeskySolver::solveSymmetric(spd, b, x));
    EXPECT_LT(maxDifference(x, expected), 1e-14);

    // Indefinite but regular: through the normal equations.
    QEL_MatrixOfDouble y(2, 1);
    // A^T A is the identity and A^T b is (5, 3), so the normal equations give the answer without
    // rounding.
    ASSERT_TRUE(QEL_CholeskySolver::solve(matrix({{0, 1}, {1, 0}}), column({3, 5}), y, fullBand, fullBand));
    EXPECT_EQ(y, column({5, 3}));

    // One equation, positive or negative.
    QEL_MatrixOfDouble one(1, 1);
    ASSERT_TRUE(QEL_CholeskySolver::solve(matrix({{4}}), matrix({{2}}), one, fullBand, fullBand));
    EXPECT_EQ(one(0, 0), 0.5);
    // A negative 1 x 1 matrix has no Cholesky factor, yet the general solve still returns 3 / -2 =
    // -1.5. A zero coefficient fails.
    ASSERT_TRUE(QEL_CholeskySolver::solve(matrix({{-2}}), matrix({{3}}), one, 0, 0));
    EXPECT_EQ(one(0, 0), -1.5);
    EXPECT_FALSE(QEL_CholeskySolver::solve(matrix({{0}}), matrix({{3}}), one, 0, 0));
}

TEST(CholeskySolver, HilbertMatrixIsIllConditionedButSolvable)
{
    const size_t n = 8;  // condition number about 1.5e10
    QEL_MatrixOfDouble h(n, n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            h(i, j) = 1.0 / double(i + j + 1);
    QEL_MatrixOfDouble expected, b;
    knownSolution(h, 1, expected, b);
    QEL_MatrixOfDouble x(n, 1);
    ASSERT_TRUE(QEL_CholeskySolver::solveSymmetric(h, b, x));
    // A condition number of 1.5e10 can magnify the relative rounding of about 1e-16 to roughly
    // 1e-6, so a tolerance near 1e-14 as in the other tests would not hold.
    EXPECT_LT(maxDifference(x, expected), 1e-4);
    ASSERT_TRUE(QEL_CholeskySolver::solve(h, b, x, fullBand, fullBand));
    EXPECT_LT(maxDifference(x, expected), 1e-4);
    // The residual stays near rounding even where the solution does not.
    EXPECT_LT(maxDifference(h * x, b), 1e-12);
}

TEST(CholeskySolver, LeastSquaresLine)
{
    // y = a + b t through (0, 0), (1, 1), (2, 3): b = 3/2, a = -1/6.
    const QEL_MatrixOfDouble a = matrix({{1, 0}, {1, 1}, {1, 2}});
    QEL_MatrixOfDouble x(2, 1);
    ASSERT_TRUE(QEL_CholeskySolver::solve(a, column({0, 1, 3}), x, fullBand, fullBand));
    // The normal equations are 3 a + 3 b = 4 and 3 a + 5 b = 7. Subtracting them gives b = 3/2,
    // and then a = -1/6.
    EXPECT_NEAR(x(0, 0), -1.0 / 6.0, 1e-15);
    EXPECT_NEAR(x(1, 0), 1.5, 1e-15);

    QEL_MatrixOfDouble wide(3, 1, 7.0);
    // Two equations for three unknowns are refused, as A needs at least as many rows as columns.
    EXPECT_FALSE(QEL_CholeskySolver::solve(matrix({{1, 0, 1}, {0, 1, 1}}), column({1, 2}), wide, fullBand, fullBand));
    EXPECT_FALSE(QEL_CholeskySolver::solve(a, column({0, 1}), x, fullBand, fullBand));
    EXPECT_FALSE(QEL_CholeskySolver::solve(QEL_MatrixOfDouble(), QEL_MatrixOfDouble(), x, fullBand, fullBand));
    EXPECT_EQ(wide, QEL_MatrixOfDouble(3, 1, 7.0));
}

TEST(CholeskySolver, SkippingZerosGivesTheDenseNormalEquations)
{
    // A sparse over-determined system: its normal equations formed densely here and solved by
    // the symmetric solver give bit for bit what the least-squares path gives.
    const size_t m = 40, n = 9;
    QEL_MatrixOfDouble a(m, n, 0.0), b(m, 2);
    for (size_t r = 0; r < m; ++r) {
        // The three nonzero columns of a row shift right as r grows: r = 0 starts at 0, r = 20 at
        // 120 / 39 = 3 and r = 39 at 6. The last row thus ends at column 8, and no index leaves
        // the matrix.
        const size_t first = r * (n - 3) / (m - 1);
        for (size_t c = first; c < first + 3; ++c)
            a(r, c) = 1.0 + 0.37 * double(r % 5) - 0.11 * double(c);
        b(r, 0) = std::sin(double(r));
        b(r, 1) = double(r) * 0.25;
    }
    QEL_MatrixOfDouble normal(n, n, 0.0), rhs(n, 2, 0.0);
    for (size_t i = 0; i < n; ++i) {
        // Just the triangle from the diagonal upwards is filled. The lower one stays zero, so this
        // also relies on solveSymmetric reading the upper triangle alone.
        for (size_t j = i; j < n; ++j) {
            // The order of the sum matters for the exact comparison at the end. It adds the rows
            // upwards from row 0, and leaving out zero products does not change a partial sum.
            double sum = a(0, i) * a(0, j);
            for (size_t r = 1; r < m; ++r)
                sum += a(r, i) * a(r, j);
            normal(i, j) = sum;
        }
        for (size_t c = 0; c < 2; ++c) {
            double sum = a(0, i) * b(0, c);
            for (size_t r = 1; r < m; ++r)
                sum += a(r, i) * b(r, c);
            rhs(i, c) = sum;
        }
    }
    QEL_MatrixOfDouble dense(n, 2), sparse(n, 2);
    ASSERT_TRUE(QEL_CholeskySolver::solveSymmetric(normal, rhs, dense));
    ASSERT_TRUE(QEL_CholeskySolver::solve(a, b, sparse, fullBand, fullBand));
    // No tolerance is given: a different summation order in either path would already show up
    // here.
    EXPECT_EQ(sparse, dense);
}

TEST(CholeskySolver, BandedLeastSquaresAgreesWithTheFullSolve)
{
    const size_t m = 200, n = 30;
    const QEL_SplineFitSystem fit(m, n);
    const QEL_MatrixOfDouble& a = fit.A;
    const QEL_MatrixOfDouble& b = fit.B;
    const size_t band = fit.band;
    // The bound is 199 * 29 / 4 = 1442 in integer division. A band wide enough to cover the whole
    // matrix would turn the comparison below into the same solve done twice.
    EXPECT_LT(band, (m - 1) * (n - 1) / 4);
    QEL_MatrixOfDouble full(n, 3), banded(n, 3);
    ASSERT_TRUE(QEL_CholeskySolver::solve(a, b, full, fullBand, fullBand));
    // The fourth argument is the band of A, the fifth the limit for the normal matrix, which is
    // left open here.
    ASSERT_TRUE(QEL_CholeskySolver::solve(a, b, banded, band, fullBand));
    EXPECT_LT(maxDifference(full, banded), 1e-12);
    // The basis functions sum to one: the constant right-hand side gives all ones.
    for (size_t i = 0; i < n; ++i)
        EXPECT_NEAR(banded(i, 2), 1.0, 1e-12);

    // A cap on the normal band that cuts off real entries is the caller's choice; it stays safe.
    QEL_MatrixOfDouble capped(n, 3);
    QEL_CholeskySolver::solve(a, b, capped, band, 1);
}

TEST(CholeskySolver, BandOfASymmetricSystem)
{
    // A tridiagonal SPD system given with the band of one secondary diagonal (p = m - 1).
    const size_t n = 6;
    QEL_MatrixOfDouble a(n, n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        a(i, i) = 4.0;
        if (i > 0)
            a(i, i - 1) = a(i - 1, i) = 1.0;
    }
    QEL_MatrixOfDouble expected, b;
    knownSolution(a, 1, expected, b);
    QEL_MatrixOfDouble x(n, 1);
    // The band argument is not a count of diagonals: for this 6 x 6 system the value 5 stands for
    // one secondary diagonal on each side.
    ASSERT_TRUE(QEL_CholeskySolver::solve(a, b, x, n - 1, fullBand));
    EXPECT_LT(maxDifference(x, expected), 1e-14);
}

TEST(LUSolver, PartialPivotingWithAnAbsoluteThreshold)
{
    QEL_MatrixOfDouble a = matrix({{1, 2, 0}, {3, 1, 1}, {0, 4, 2}});
    // The right-hand side is derived from this const copy, which is never handed to the solver.
    const QEL_MatrixOfDouble original = a;
    QEL_MatrixOfDouble expected, b;
    knownSolution(original, 2, expected, b);
    QEL_MatrixOfDouble x(3, 2);
    size_t permutation[3];
    ASSERT_TRUE(qel_detail::solveLU(a, b, x, permutation));
    EXPECT_LT(maxDifference(x, expected), 1e-14);
    // The first column holds 1, 3 and 0, so row 1 becomes the first pivot row. The array needs one
    // entry per row; the other tests pass nullptr when they do not want the order.
    EXPECT_EQ(permutation[0], 1u);  // the largest first-column entry

    // Regular, but its best pivot is 1e-6.
    QEL_MatrixOfDouble tiny = matrix({{1e-6, 0}, {0, 1}});
    QEL_MatrixOfDouble y(2, 1, 7.0);
    // The threshold does not scale with the matrix: the solution (1e6, 1) would be finite, but the
    // first column offers nothing larger than 1e-6. Multiplying a system by a constant can
    // therefore change whether it is accepted.
    EXPECT_FALSE(qel_detail::solveLU(tiny, column({1, 1}), y, nullptr));
    EXPECT_EQ(y, QEL_MatrixOfDouble(2, 1, 7.0));
    QEL_MatrixOfDouble empty;
    // A system of order 0 counts as a failure, not as trivially solved.
    EXPECT_FALSE(qel_detail::solveLU(empty, QEL_MatrixOfDouble(), empty, nullptr));
}
