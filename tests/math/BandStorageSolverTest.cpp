/*
 * Tests the solver for banded linear systems whose matrix is stored by its diagonals. Each system
 * is built twice, dense and as bands, from the same random entries, so the two solve routes can be
 * compared with each other and with a solution chosen beforehand. The last test covers input that
 * must be refused without changing the output.
 */
#include "qel/math/BandMatrixSolver.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A diagonally dominant matrix with s secondary diagonals, dense and as band storage.
void bandSystem(size_t n, size_t s, unsigned seed, QEL_MatrixOfDouble& dense, QEL_MatrixOfDouble& bands)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    dense = QEL_MatrixOfDouble(n, n, 0.0);
    bands = QEL_MatrixOfDouble(n, 2 * s + 1, 0.0);
    // The lower bound is cut at 0 before subtracting, because i - s would wrap around in size_t
    // for the first rows.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i > s ? i - s : 0; j < n && j <= i + s; ++j) {
            // The diagonal is at least 7, and with s up to 3 at most six others of size up to 1
            // share the row, so elimination works without pivoting.
            const double a = i == j ? 8.0 + value(rng) : value(rng);
            dense(i, j) = a;
            // Column s holds the diagonal. With s = 2, entry (3, 1) goes to column 0 and (3, 5) to
            // column 4; cells outside the matrix stay 0.
            bands(i, j + s - i) = a;
        }
}

TEST(BandStorageSolver, AgreesWithTheDenseSolveAndSolvesTheSystem)
{
    for (size_t s = 0; s <= 3; ++s) {
        for (size_t n : {s + 1, size_t(7), size_t(40)}) {
            QEL_MatrixOfDouble dense, bands;
            bandSystem(n, s, static_cast<unsigned>(17 * s + n), dense, bands);
            QEL_MatrixOfDouble x(n, 2, 0.0), b(n, 2, 0.0);
            for (size_t i = 0; i < n; ++i) {
                x(i, 0) = static_cast<double>(i) - 3.0;
                x(i, 1) = 1.0 / static_cast<double>(i + 1);
            }
            // The right-hand side is the dense matrix times the chosen x, so the solution is
            // known.
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < n; ++j)
                    for (size_t c = 0; c < 2; ++c)
                        b(i, c) += dense(i, j) * x(j, c);
            QEL_MatrixOfDouble fromBands(n, 2, 0.0), fromDense(n, 2, 0.0);
            ASSERT_TRUE(QEL_BandMatrixSolver::solveBanded(bands, b, fromBands, s)) << s << " " << n;
            ASSERT_TRUE(QEL_BandMatrixSolver::solve(dense, b, fromDense, s));
            for (size_t i = 0; i < n; ++i)
                for (size_t c = 0; c < 2; ++c) {
                    // Both routes must agree to the last bit; only the comparison with x allows
                    // for rounding.
                    EXPECT_EQ(fromBands(i, c), fromDense(i, c));
                    EXPECT_NEAR(fromBands(i, c), x(i, c), 1e-12);
                }
            // The right-hand side may receive the solution.
            QEL_MatrixOfDouble inPlace(b);
            ASSERT_TRUE(QEL_BandMatrixSolver::solveBanded(bands, inPlace, inPlace, s));
            EXPECT_EQ(inPlace, fromBands);
        }
    }
}

TEST(BandStorageSolver, RejectsWhatItCannotSolve)
{
    QEL_MatrixOfDouble dense, bands;
    bandSystem(6, 2, 3, dense, bands);
    const QEL_MatrixOfDouble b(6, 1, 1.0);
    QEL_MatrixOfDouble x(6, 1, 5.0);
    // s = 1 needs 3 columns, but this storage has 5.
    EXPECT_FALSE(QEL_BandMatrixSolver::solveBanded(bands, b, x, 1));  // storage of another width
    EXPECT_FALSE(QEL_BandMatrixSolver::solveBanded(QEL_MatrixOfDouble(6, 9, 1.0), b, x, 4));
    EXPECT_FALSE(QEL_BandMatrixSolver::solveBanded(bands, QEL_MatrixOfDouble(5, 1, 1.0), x, 2));
    EXPECT_FALSE(QEL_BandMatrixSolver::solveBanded(QEL_MatrixOfDouble(2, 5, 1.0), QEL_MatrixOfDouble(2, 1, 1.0), x, 2));
    bands(2, 2) = 0.0;  // a zero pivot, no pivoting
    bands(2, 1) = bands(2, 3) = 0.0;
    // With the whole row zero, elimination leaves its pivot at exactly 0.
    bands(2, 0) = bands(2, 4) = 0.0;
    EXPECT_FALSE(QEL_BandMatrixSolver::solveBanded(bands, b, x, 2));
    // x still holds its starting 5.0 after all the refused calls.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(x(i, 0), 5.0);
}

}  // namespace
