/*
 * Checks double matrix and list arithmetic, along with the filled, diagonal and moved-from states
 * of the named matrix classes. Small operands are built from nested value lists, passed through an
 * operator or an evalProduct style function, and compared with hand-computed results. Most
 * comparisons are exact, which works because the chosen numbers and their results are exact in
 * binary; only the rotation product needs a tolerance. Operators and functions report unfit shapes
 * differently: binary operators return an empty result, while evalProduct returns false and leaves
 * its output as it was. The tests share only the helpers at the top and can run in any order.
 */
#include "qel/qel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

namespace {

// Rows must be equally long: the column count comes from the first row, and k runs on from row to
// row without looking at where a row ends.
QEL_MatrixOfDouble matrix(std::initializer_list<std::initializer_list<double>> rows)
{
    // With no rows there is no first row to look at, so the column count falls back to 0.
    QEL_MatrixOfDouble m(rows.size(), rows.size() ? rows.begin()->size() : 0);
    size_t k = 0;
    for (const auto& row : rows)
        for (double v : row)
            m[k++] = v;
    return m;
}

QEL_ListOfDouble list(std::initializer_list<double> values)
{
    QEL_ListOfDouble l;
    for (double v : values)
        l.Append(v);
    return l;
}

QEL_MatrixOfDouble rotation(double angle)
{
    return matrix({{std::cos(angle), -std::sin(angle)}, {std::sin(angle), std::cos(angle)}});
}

// A shape mismatch ends this helper before the cell loop, which would otherwise index b by a's
// size. ASSERT_EQ returns from the helper only, so the calling test carries on.
void expectNear(const QEL_MatrixOfDouble& a, const QEL_MatrixOfDouble& b, double tolerance)
{
    ASSERT_EQ(a.rowCount(), b.rowCount());
    ASSERT_EQ(a.columnCount(), b.columnCount());
    for (size_t k = 0; k < a.size(); ++k)
        EXPECT_NEAR(a[k], b[k], tolerance) << "cell " << k;
}

}  // namespace

TEST(NamedMatrix, FilledAndDiagonalConstructors)
{
    // A list argument becomes the diagonal: three values give a 3 x 3 matrix with zeros elsewhere.
    EXPECT_EQ(QEL_MatrixOfDouble(list({2, 5, 7})), matrix({{2, 0, 0}, {0, 5, 0}, {0, 0, 7}}));
    EXPECT_EQ(QEL_MatrixOfDouble(QEL_ListOfDouble()).size(), 0u);
    EXPECT_EQ(QEL_MatrixOfDouble(2, 2, 1.5), matrix({{1.5, 1.5}, {1.5, 1.5}}));

    const QEL_MatrixOfBool flags(2, 3, true);
    EXPECT_EQ(flags.size(), 6u);
    for (size_t k = 0; k < 6; ++k)
        EXPECT_TRUE(flags[k]);
    const QEL_MatrixOfSizeType none(0, 4, 7);
    // The shape survives without cells: 0 x 4 still reports four columns.
    EXPECT_EQ(none.rowCount(), 0u);
    EXPECT_EQ(none.columnCount(), 4u);
    EXPECT_EQ(QEL_MatrixOfInt(1, 2, -3)(0, 1), -3);
}

TEST(NamedMatrix, MovesCopyAndLeaveTheSource)
{
    QEL_MatrixOfInt source(2, 2, 4);
    QEL_MatrixOfInt moved(std::move(source));
    // Moving from a matrix leaves its shape and cells intact, so reading the source afterwards is
    // intended here.
    EXPECT_EQ(source, QEL_MatrixOfInt(2, 2, 4));
    EXPECT_EQ(moved, source);
    QEL_MatrixOfInt target;
    target = std::move(moved);
    EXPECT_EQ(moved, QEL_MatrixOfInt(2, 2, 4));
    EXPECT_EQ(target, moved);

    QEL_MatrixOfDouble d(1, 1, 2.0);
    QEL_MatrixOfDouble e(std::move(d));
    EXPECT_EQ(d(0, 0), 2.0);
}

TEST(MatrixArithmetic, ElementWiseOperators)
{
    const QEL_MatrixOfDouble a = matrix({{1, 2}, {3, 4}});
    const QEL_MatrixOfDouble b = matrix({{0.5, -1}, {2, 8}});
    EXPECT_EQ(a + b, matrix({{1.5, 1}, {5, 12}}));
    EXPECT_EQ(a - b, matrix({{0.5, 3}, {1, -4}}));
    EXPECT_EQ(-a, matrix({{-1, -2}, {-3, -4}}));
    EXPECT_EQ(a * 2.0, matrix({{2, 4}, {6, 8}}));
    EXPECT_EQ(2.0 * a, a * 2.0);
    EXPECT_EQ(a / 4.0, matrix({{0.25, 0.5}, {0.75, 1}}));

    QEL_MatrixOfDouble c = a;
    c += b;
    c -= b;
    EXPECT_EQ(c, a);
    // Multiplying 1 to 4 by 3 and dividing again is exact, so no tolerance is needed.
    c *= 3.0;
    c /= 3.0;
    EXPECT_EQ(c, a);

    // Another shape: nothing is read out of bounds.
    const QEL_MatrixOfDouble other(3, 1, 1.0);
    EXPECT_EQ((a + other).size(), 0u);
    EXPECT_EQ((a - other).size(), 0u);
    // Compound += and -= ignore an operand of another shape and keep the left side, whereas a +
    // other gives a matrix without cells.
    c += other;
    c -= other;
    EXPECT_EQ(c, a);

    // Division by zero follows floating-point rules per cell. 0 / 0 is NaN, which equals nothing,
    // so that cell is tested with isnan.
    const QEL_MatrixOfDouble divided = matrix({{1, -1, 0}}) / 0.0;
    EXPECT_EQ(divided(0, 0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(divided(0, 1), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(divided(0, 2)));
}

TEST(MatrixArithmetic, ProductsFollowLinearAlgebraIdentities)
{
    // Rotations compose by adding their angles.
    expectNear(rotation(0.3) * rotation(0.5), rotation(0.8), 1e-15);

    const QEL_MatrixOfDouble a = matrix({{1, 2, 3}, {4, 5, 6}});
    const QEL_MatrixOfDouble b = matrix({{7, 8}, {9, 10}, {11, 12}});
    // Cell (0, 0) is 1*7 + 2*9 + 3*11 = 58.
    EXPECT_EQ(a * b, matrix({{58, 64}, {139, 154}}));
    EXPECT_EQ(a * QEL_MatrixOfDouble(list({1, 1, 1})), a);

    // (A B)^T = B^T A^T.
    QEL_MatrixOfDouble ab = a * b, at = a, bt = b;
    // Transpose works in place, hence the separate copies at and bt.
    ab.Transpose();
    at.Transpose();
    bt.Transpose();
    EXPECT_EQ(ab, bt * at);

    // On the right a list acts as a column and needs one value per matrix column: 1 - 3 = -2 and 4
    // - 6 = -2.
    EXPECT_EQ(a * list({1, 0, -1}), list({-2, -2}));
    EXPECT_EQ(a * list({1, 0}), QEL_ListOfDouble());
    QEL_ListOfDouble rowTimes;
    // On the left a list acts as a row and needs one value per matrix row: 1*1 - 1*4 = -3.
    ASSERT_TRUE(evalProduct(list({1, -1}), a, rowTimes));
    EXPECT_EQ(rowTimes, list({-3, -3, -3}));

    // An empty inner dimension gives zeros.
    const QEL_MatrixOfDouble zero = QEL_MatrixOfDouble(2, 0) * QEL_MatrixOfDouble(0, 3);
    EXPECT_EQ(zero, QEL_MatrixOfDouble(2, 3, 0.0));
    QEL_ListOfDouble zeros;
    ASSERT_TRUE(evalProduct(QEL_ListOfDouble(), QEL_MatrixOfDouble(0, 2), zeros));
    EXPECT_EQ(zeros, list({0, 0}));
}

TEST(MatrixArithmetic, ShapesThatDoNotFit)
{
    const QEL_MatrixOfDouble a(2, 3, 1.0);
    // The left side has 3 columns and the right side 2 rows, so no product exists.
    EXPECT_EQ((a * a).size(), 0u);
    EXPECT_EQ((a * a).rowCount(), 0u);

    QEL_MatrixOfDouble untouched(1, 1, 9.0);
    EXPECT_FALSE(evalProduct(a, a, untouched));
    EXPECT_EQ(untouched, QEL_MatrixOfDouble(1, 1, 9.0));
    QEL_ListOfDouble r = list({5});
    EXPECT_FALSE(evalProduct(a, list({1, 2}), r));
    EXPECT_FALSE(evalProduct(list({1, 2, 3}), a, r));
    EXPECT_EQ(r, list({5}));

    QEL_MatrixOfDouble left = a;
    // A failed *= empties the left matrix to 0 x 0, unlike a failed +=, which keeps it.
    left *= a;
    EXPECT_EQ(left.rowCount(), 0u);
    EXPECT_EQ(left.columnCount(), 0u);
}

TEST(MatrixArithmetic, AliasedResultsAreComputedIntoATemporary)
{
    const QEL_MatrixOfDouble original = matrix({{1, 2}, {3, 4}});
    const QEL_MatrixOfDouble square = matrix({{7, 10}, {15, 22}});

    QEL_MatrixOfDouble a = original;
    // Writing straight into a would spoil later cells: once (0, 0) became 7, cell (0, 1) would
    // come out as 7*2 + 2*4 = 22 instead of 10.
    ASSERT_TRUE(evalProduct(a, a, a));
    EXPECT_EQ(a, square);

    QEL_MatrixOfDouble b = original, c = original;
    // The result is the right factor here and the left factor in the next product, so either
    // overlap has to be detected.
    ASSERT_TRUE(evalProduct(b, c, c));
    EXPECT_EQ(c, square);
    ASSERT_TRUE(evalProduct(b, original, b));
    EXPECT_EQ(b, square);

    QEL_MatrixOfDouble d = original;
    d *= d;
    EXPECT_EQ(d, square);

    QEL_ListOfDouble v = list({1, 1});
    ASSERT_TRUE(evalProduct(original, v, v));
    EXPECT_EQ(v, list({3, 7}));
    // Expected are 3*1 + 7*3 = 24 and 3*2 + 7*4 = 34; overwriting v[0] early would turn the second
    // into 76.
    ASSERT_TRUE(evalProduct(v, original, v));
    EXPECT_EQ(v, list({24, 34}));
}

TEST(MatrixArithmetic, OuterProduct)
{
    QEL_MatrixOfDouble m(5, 5, 1.0);
    // Cell (i, j) is first[i] * second[j], and the 5 x 5 output takes the new 2 x 3 shape.
    evalOuterProduct(list({1, 2}), list({3, 4, 5}), m);
    EXPECT_EQ(m, matrix({{3, 4, 5}, {6, 8, 10}}));
    evalOuterProduct(QEL_ListOfDouble(), list({1}), m);
    EXPECT_EQ(m.rowCount(), 0u);
    EXPECT_EQ(m.columnCount(), 1u);
}

TEST(MatrixArithmetic, ListsTimesMatrices)
{
    const QEL_MatrixOfDouble a = matrix({{1, 2}, {3, 4}, {5, 6}});
    EXPECT_EQ(list({1, 0, -1}) * a, list({-4, -4}));
    EXPECT_EQ(list({1, 0}) * a, QEL_ListOfDouble());
    QEL_ListOfDouble v = list({1, 1, 1});
    // The list changes length from 3 to 2, giving the column sums 1+3+5 and 2+4+6.
    v *= a;
    EXPECT_EQ(v, list({9, 12}));
    v *= a;  // 2 values against 3 rows
    EXPECT_EQ(v.size(), 0u);
    // The % operator on two lists gives the same matrix as evalOuterProduct.
    EXPECT_EQ(list({1, 2}) % list({3, 4, 5}), matrix({{3, 4, 5}, {6, 8, 10}}));
}

TEST(NamedMatrix, ListsOfMatricesCopyDeeply)
{
    ListOfQEL_MatrixOfDouble matrices;
    matrices.Append(matrix({{1, 2}}));
    matrices.Append(QEL_MatrixOfDouble(2, 2, 0.5));
    ListOfQEL_MatrixOfDouble copy(matrices);
    copy[0](0, 0) = 5.0;
    EXPECT_EQ(matrices[0](0, 0), 1.0);
    EXPECT_NE(copy, matrices);
    // Starting at 9, an index no element has, shows that findFirst really wrote the 1.
    size_t index = 9;
    ASSERT_TRUE(matrices.findFirst(QEL_MatrixOfDouble(2, 2, 0.5), index));
    EXPECT_EQ(index, 1u);
}
