/*
 * Tests the matrix template and the triangular grid through their shapes, cells and underlying
 * storage. Much of it rests on one distinction: a matrix can own more slots than it has cells, and
 * later growth can bring those spare slots back into view. The helper counting numbers the cells,
 * so a value seen after a resize tells which slot it came from. Tests shrink a matrix, grow it
 * again and check whether old values or zeros appear. The fixture with object pointers repeats the
 * idea with a live object count, where a slot that was not reset keeps its object alive.
 */
#include "qel/qel.h"
#include "support/TestClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace {

// NaN compares unequal to itself, which the equality and symmetry tests rely on.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// The first row fixes the column count, so the other rows must have the same length.
MatrixOfdouble matrix(std::initializer_list<std::initializer_list<double>> rows)
{
    MatrixOfdouble m(rows.size(), rows.size() ? rows.begin()->size() : 0);
    size_t k = 0;
    for (const auto& row : rows)
        for (double v : row)
            m[k++] = v;
    return m;
}

// The matrix filled with 1, 2, 3, ... in flat order.
MatrixOfdouble counting(size_t rows, size_t columns)
{
    // Slot k holds k + 1, and cell (r, c) holds r * columns + c + 1.
    MatrixOfdouble m(rows, columns);
    for (size_t k = 0; k < m.size(); ++k)
        m[k] = double(k + 1);
    return m;
}

QEL_ListOfDouble list(std::initializer_list<double> values)
{
    QEL_ListOfDouble l;
    for (double v : values)
        l.Append(v);
    return l;
}

// Copies the visible cells in storage order. The row and column counts are lost, so comparing flat
// values says nothing about shape.
std::vector<double> flat(const MatrixOfdouble& m)
{
    std::vector<double> values;
    for (size_t k = 0; k < m.size(); ++k)
        values.push_back(m[k]);
    return values;
}

using Values = std::vector<double>;

}  // namespace

TEST(Matrix, EmptyMatricesAreSafeEverywhere)
{
    MatrixOfdouble m;
    EXPECT_EQ(m.rowCount(), 0u);
    EXPECT_EQ(m.size(), 0u);
    // 0 x 0 counts as square, and with no pair of cells that could differ it is symmetric too.
    EXPECT_TRUE(m.isQuadratic());
    EXPECT_TRUE(m.isSymmetric());
    EXPECT_EQ(m.facetCount(), 0u);
    // Removing from an empty matrix reports false and does not let a count drop below zero.
    EXPECT_FALSE(m.RemoveEndRow());
    EXPECT_FALSE(m.RemoveStartRow());
    EXPECT_FALSE(m.RemoveStartColumn());
    EXPECT_FALSE(m.RemoveEndColumn());
    m.reverseRows();
    m.reverseColumns();
    m.Transpose();
    EXPECT_EQ(m, MatrixOfdouble());

    // Without cells the counts still matter: 0 x 5 is not square, and transposing it gives 5 x 0.
    MatrixOfdouble wide(0, 5);
    EXPECT_EQ(wide.size(), 0u);
    EXPECT_FALSE(wide.isQuadratic());
    EXPECT_FALSE(wide.isSymmetric());
    wide.Transpose();
    EXPECT_EQ(wide.rowCount(), 5u);
    EXPECT_EQ(wide.columnCount(), 0u);
}

TEST(Matrix, NewNumberStorageIsZero)
{
    // Reading a fresh matrix must not see indeterminate values.
    MatrixOfdouble m(3, 3);
    EXPECT_EQ(flat(m), Values(9, 0.0));
    EXPECT_TRUE(m.isSymmetric());
    EXPECT_EQ(m, MatrixOfdouble(3, 3));
    MatrixOfint ints(2, 2);
    MatrixOfbool flags(2, 2);
    MatrixOfsize_t indices(1, 3);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(ints[k], 0);
        EXPECT_FALSE(flags[k]);
    }
    EXPECT_EQ(indices[2], 0u);

    // The flag and index matrices take their own list classes as rows.
    QEL_ListOfBool row(2, true);
    EXPECT_TRUE(flags.SetRow(1, row));
    QEL_ListOfBool column;
    ASSERT_TRUE(flags.GetColumn(0, column));
    ASSERT_EQ(column.size(), 2u);
    EXPECT_FALSE(column[0]);
    EXPECT_TRUE(column[1]);
    QEL_ListOfSizeType counts(1, size_t(7));
    // A column of this 1 x 3 matrix takes exactly one value, so a list of two is refused.
    EXPECT_FALSE(indices.SetColumn(0, QEL_ListOfSizeType(2, size_t(1))));
    EXPECT_TRUE(indices.SetColumn(2, counts));
    EXPECT_EQ(indices(0, 2), 7u);
}

TEST(Matrix, ShapesThatCannotBeAllocatedThrowAndChangeNothing)
{
    // This is half the range of size_t, so huge * 2 and huge * 4 both wrap to 0. An unchecked cell
    // count would pass for an empty matrix instead of failing.
    const size_t huge = std::numeric_limits<size_t>::max() / 2 + 1;
    EXPECT_THROW(MatrixOfdouble(huge, 2), std::bad_alloc);
    MatrixOfdouble m = counting(2, 2);
    EXPECT_THROW(m.resize(huge, 4), std::bad_alloc);
    EXPECT_THROW(m.resizeRows(huge), std::bad_alloc);
    // The failed resizes must leave shape and contents as they were.
    EXPECT_EQ(m, counting(2, 2));
}

TEST(Matrix, EqualityAndSymmetryAreExact)
{
    // Both hold 1 to 6 in the same flat order, so only the shape tells them apart.
    EXPECT_NE(counting(2, 3), counting(3, 2));
    EXPECT_EQ(counting(2, 3), counting(2, 3));
    // Cells compare as numbers, not as bytes: 0.0 and -0.0 are equal.
    EXPECT_EQ(matrix({{0.0}}), matrix({{-0.0}}));
    // The second value is the next double after 2, so no tolerance can be at work.
    EXPECT_NE(matrix({{1.0, 2.0}}), matrix({{1.0, 2.0000000000000004}}));

    const MatrixOfdouble withNan = matrix({{1, NaN}, {3, 4}});
    // Even an exact copy differs from its source when a cell is NaN.
    EXPECT_NE(withNan, MatrixOfdouble(withNan));

    // The diagonal is never compared, so NaN there leaves the matrix symmetric.
    EXPECT_TRUE(matrix({{NaN, 2, 3}, {2, NaN, 5}, {3, 5, NaN}}).isSymmetric());
    EXPECT_FALSE(matrix({{1, 2, 3}, {2, 1, 5}, {3, 5.5, 1}}).isSymmetric());
    // Off the diagonal, NaN is compared with its mirror cell and counts as a difference.
    EXPECT_FALSE(matrix({{1, NaN}, {NaN, 1}}).isSymmetric());
}

TEST(Matrix, FacetCountIsTheNumberOfCells)
{
    // The count is (rows - 1) * (columns - 1), so 5 x 3 gives 4 * 2 = 8. With fewer than two rows
    // or columns it is 0; for zero rows the unsigned subtraction would wrap.
    const struct { size_t rows, columns, facets; } cases[] = {
        {0, 0, 0}, {1, 7, 0}, {7, 1, 0}, {2, 2, 1}, {3, 4, 6}, {5, 3, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(MatrixOfdouble(c.rows, c.columns).facetCount(), c.facets) << c.rows << "x" << c.columns;
}

TEST(Matrix, RowsAndColumnsAsLists)
{
    MatrixOfdouble m = counting(3, 2);
    QEL_ListOfDouble l = list({9, 9, 9, 9});
    // A position outside the matrix returns false and leaves the caller's list alone.
    EXPECT_FALSE(m.GetRow(5, l));
    EXPECT_FALSE(m.GetColumn(2, l));
    EXPECT_EQ(l, list({9, 9, 9, 9}));
    // On success the list takes the row's length, here shrinking from four values to two.
    ASSERT_TRUE(m.GetRow(1, l));
    EXPECT_EQ(l, list({3, 4}));
    ASSERT_TRUE(m.GetColumn(1, l));
    EXPECT_EQ(l, list({2, 4, 6}));

    // Both the position and the list length must fit, otherwise nothing is written.
    EXPECT_FALSE(m.SetRow(3, list({0, 0})));
    EXPECT_FALSE(m.SetRow(0, list({0, 0, 0})));
    EXPECT_FALSE(m.SetColumn(0, list({0, 0})));
    EXPECT_FALSE(m.SetColumn(2, list({0, 0, 0})));
    EXPECT_EQ(m, counting(3, 2));
    EXPECT_TRUE(m.SetRow(2, list({-1, -2})));
    // Column 0 is written after row 2, so the -1 at (2, 0) is replaced by 9 while the -2 beside it
    // stays.
    EXPECT_TRUE(m.SetColumn(0, list({7, 8, 9})));
    EXPECT_EQ(m, matrix({{7, 2}, {8, 4}, {9, -2}}));
    m.SetAll(0.5);
    EXPECT_EQ(flat(m), Values(6, 0.5));
}

TEST(Matrix, InsertingRowsAndColumns)
{
    MatrixOfdouble m = counting(2, 4);
    // These four calls have no effect. Positions 3 and 5 lie beyond the end of 2 rows and 4
    // columns, and the other two lists have the wrong length.
    m.InsertRowAt(3, list({0, 0, 0, 0}));
    m.InsertRowAt(1, list({0, 0, 0}));
    m.InsertColumnAt(5, list({0, 0}));
    m.InsertColumnAt(0, list({0}));
    EXPECT_EQ(m, counting(2, 4));

    m.InsertRowAt(1, list({-1, -2, -3, -4}));
    EXPECT_EQ(m, matrix({{1, 2, 3, 4}, {-1, -2, -3, -4}, {5, 6, 7, 8}}));
    m.AppendRow(list({9, 9, 9, 9}));
    m.PrependRow(list({0, 0, 0, 0}));
    EXPECT_EQ(m.rowCount(), 5u);
    EXPECT_EQ(m(4, 3), 9.0);
    EXPECT_EQ(m(0, 0), 0.0);

    MatrixOfdouble n = counting(3, 2);
    // A position equal to the column count is valid and appends.
    n.InsertColumnAt(2, list({-1, -2, -3}));
    EXPECT_EQ(n, matrix({{1, 2, -1}, {3, 4, -2}, {5, 6, -3}}));
    n.InsertColumnAt(1, list({7, 8, 9}));
    n.PrependColumn(list({0, 0, 0}));
    EXPECT_EQ(n, matrix({{0, 1, 7, 2, -1}, {0, 3, 8, 4, -2}, {0, 5, 9, 6, -3}}));

    // Reset rows and columns in front.
    MatrixOfdouble p = counting(2, 2);
    p.PrependRow();
    p.PrependColumn();
    EXPECT_EQ(p, matrix({{0, 0, 0}, {0, 1, 2}, {0, 3, 4}}));

    // An empty list fits a matrix without rows or without columns.
    MatrixOfdouble noRows(0, 2);
    // A new column needs one value per row, so with zero rows the empty list is the right length.
    noRows.InsertColumnAt(1, QEL_ListOfDouble());
    EXPECT_EQ(noRows.columnCount(), 3u);
    MatrixOfdouble noColumns(2, 0);
    noColumns.AppendRow(QEL_ListOfDouble());
    EXPECT_EQ(noColumns.rowCount(), 3u);
}

TEST(Matrix, InsertingWithinTheStorageMovesEveryElement)
{
    // After the removals the storage has room, so the insertions shift inside the array.
    MatrixOfdouble rows = counting(4, 3);
    rows.RemoveEndRow();
    rows.RemoveEndRow();
    // Six cells remain in 12 slots, and the two insertions need 9 and then 12, so the storage just
    // suffices. Old and new places overlap, so a shift must not overwrite elements still waiting
    // to move.
    rows.InsertRowAt(0, list({-1, -2, -3}));
    rows.InsertRowAt(2, list({-4, -5, -6}));
    EXPECT_EQ(rows, matrix({{-1, -2, -3}, {1, 2, 3}, {-4, -5, -6}, {4, 5, 6}}));

    MatrixOfdouble columns = counting(3, 4);
    columns.RemoveEndColumn();
    columns.RemoveStartColumn();
    // Inserting a column moves each row by a different distance, because the rows before it grow
    // as well.
    columns.InsertColumnAt(1, list({-1, -2, -3}));
    columns.PrependColumn();
    EXPECT_EQ(columns, matrix({{0, 2, -1, 3}, {0, 6, -2, 7}, {0, 10, -3, 11}}));
}

TEST(Matrix, RemovingRowsAndColumnsResetsTheFreedSlots)
{
    MatrixOfdouble m = counting(3, 3);
    // Valid positions end at count - 1, so 3 is refused for three rows.
    EXPECT_FALSE(m.RemoveRow(3));
    EXPECT_FALSE(m.RemoveColumn(3));
    EXPECT_TRUE(m.RemoveRow(1));
    EXPECT_EQ(m, matrix({{1, 2, 3}, {7, 8, 9}}));
    // The remaining cells are packed into slots 0 to 3, and the slots behind them are reset.
    EXPECT_TRUE(m.RemoveColumn(0));
    EXPECT_EQ(m, matrix({{2, 3}, {8, 9}}));
    // Growing within the storage shows the spare slots as they are: the removals reset them.
    m.resizeRows(4);
    // 4 x 2 needs 8 of the 9 slots left from the 3 x 3 matrix, so no new storage hides what the
    // removals left behind.
    EXPECT_EQ(m, matrix({{2, 3}, {8, 9}, {0, 0}, {0, 0}}));

    MatrixOfdouble single = counting(3, 1);
    EXPECT_TRUE(single.RemoveEndColumn());
    EXPECT_EQ(single.rowCount(), 3u);
    // Removing the last column keeps the row count, leaving a 3 x 0 matrix.
    EXPECT_EQ(single.columnCount(), 0u);
    EXPECT_FALSE(single.RemoveEndColumn());
}

TEST(Matrix, SpareSlotRulesOfResizing)
{
    // Rows dropped by resizeRows stay in the storage; removed rows are reset.
    MatrixOfdouble m = counting(4, 4);
    // Only the row count changes here; slots 8 to 15 keep 9 to 16 and show again after growing.
    m.resizeRows(2);
    m.resizeRows(4);
    EXPECT_EQ(m, counting(4, 4));
    m.RemoveEndRow();
    m.RemoveEndRow();
    m.resizeRows(4);
    EXPECT_EQ(flat(m), (Values{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}));

    // resizeRows beyond the storage keeps the elements and resets the rest.
    MatrixOfdouble grown = counting(2, 2);
    // Six cells do not fit the four slots, so the elements move to larger storage.
    grown.resizeRows(3);
    EXPECT_EQ(grown, matrix({{1, 2}, {3, 4}, {0, 0}}));

    // A removed column comes back reset.
    MatrixOfdouble c = counting(2, 3);
    c.RemoveEndColumn();
    c.AppendColumn();
    EXPECT_EQ(c, matrix({{1, 2, 0}, {4, 5, 0}}));

    // resize keeps no contents but reuses the storage: after RemoveAll(true) the old slots show.
    MatrixOfdouble r = counting(3, 3);
    r.RemoveAll(true);
    EXPECT_EQ(r.size(), 0u);
    // With no cells in use there is nothing to reset, so the first four slots appear with their
    // old values.
    r.resize(2, 2);
    EXPECT_EQ(flat(r), (Values{1, 2, 3, 4}));
    // The four cells in use are reset first, while slots 4 to 8 still hold 5 to 9.
    r.resize(3, 3);
    EXPECT_EQ(flat(r), (Values{0, 0, 0, 0, 5, 6, 7, 8, 9}));
    r.RemoveAll(false);
    r.resize(1, 2);
    EXPECT_EQ(flat(r), (Values{0, 0}));
}

TEST(Matrix, ResizingColumnsKeepsEveryRowsStart)
{
    MatrixOfdouble shrink = counting(3, 4);
    // Narrower rows are packed together: row 1 moves from slot 4 to slot 2, row 2 from slot 8 to
    // slot 4.
    shrink.resizeColumns(2);
    EXPECT_EQ(shrink, matrix({{1, 2}, {5, 6}, {9, 10}}));
    // Growing within the storage resets the new cells of every row.
    shrink.resizeColumns(3);
    // Spreading the rows out moves row 2 from slot 4 to 6 and row 1 from slot 2 to 3. Cell (0, 2)
    // is then slot 2, which held 5, so it has to be cleared.
    EXPECT_EQ(shrink, matrix({{1, 2, 0}, {5, 6, 0}, {9, 10, 0}}));
    // Growing beyond it moves to new storage with the same rule.
    shrink.resizeColumns(5);
    // 15 cells exceed the 12 slots.
    EXPECT_EQ(shrink, matrix({{1, 2, 0, 0, 0}, {5, 6, 0, 0, 0}, {9, 10, 0, 0, 0}}));

    MatrixOfdouble noRows(0, 2);
    noRows.resizeColumns(6);
    EXPECT_EQ(noRows.columnCount(), 6u);
    EXPECT_EQ(noRows.size(), 0u);
}

TEST(Matrix, TransposeAndItsStorage)
{
    MatrixOfdouble m = counting(2, 3);
    m.Transpose();
    EXPECT_EQ(m, matrix({{1, 4}, {2, 5}, {3, 6}}));

    // A symmetric matrix keeps its storage, spare slots included.
    MatrixOfdouble s = counting(3, 4);
    s.resizeColumns(3);  // slots 9 to 11 keep 10, 11, 12
    // SetAll writes only the nine visible cells; otherwise the spare slots would read 1 below.
    s.SetAll(1.0);
    s.Transpose();
    s.resizeRows(4);
    EXPECT_EQ(flat(s), (Values{1, 1, 1, 1, 1, 1, 1, 1, 1, 10, 11, 12}));

    // Any other matrix gets storage of exactly its size: a 2 x 3 matrix with 20 slots keeps 6.
    MatrixOfdouble big = counting(4, 5);
    // Packing to three columns writes only slots below 12, so slots 12 to 19 still hold 13 to 20.
    big.resizeColumns(3);
    big.resizeRows(2);
    MatrixOfdouble kept = big;
    kept.resizeRows(6);  // a copy holds exactly 6 slots: new storage
    EXPECT_EQ(kept(5, 2), 0.0);
    big.resizeRows(6);  // the original still shows its spare slots
    // Cell (5, 2) is slot 5*3 + 2 = 17, which has held 18 since counting filled it.
    EXPECT_EQ(big(5, 2), 18.0);
    big.resizeRows(2);
    big.Transpose();
    EXPECT_EQ(big, matrix({{1, 6}, {2, 7}, {3, 8}}));
    // Six rows of two need 12 slots. Had the 20 old slots survived the transpose, stale values
    // would appear here instead of zeros.
    big.resizeRows(6);
    EXPECT_EQ(flat(big), (Values{1, 6, 2, 7, 3, 8, 0, 0, 0, 0, 0, 0}));
}

TEST(Matrix, ReversingAndSwapping)
{
    MatrixOfdouble m = counting(3, 2);
    m.reverseRows();
    EXPECT_EQ(m, matrix({{5, 6}, {3, 4}, {1, 2}}));
    m.reverseColumns();
    EXPECT_EQ(m, matrix({{6, 5}, {4, 3}, {2, 1}}));
    m.swapRows(0, 2);
    // Swapping a column with itself changes nothing.
    m.swapColumns(1, 1);
    EXPECT_EQ(m, matrix({{2, 1}, {4, 3}, {6, 5}}));

    MatrixOfdouble column = counting(3, 1);
    column.reverseColumns();
    EXPECT_EQ(column, counting(3, 1));
    MatrixOfdouble row = counting(1, 4);
    row.reverseColumns();
    EXPECT_EQ(row, matrix({{4, 3, 2, 1}}));
}

TEST(Matrix, AssignmentResetsTheSlotsItNoLongerUses)
{
    MatrixOfdouble target = counting(3, 3);
    // The smaller matrix goes into the existing nine slots, and slots 4 to 8 are reset.
    target = counting(2, 2);
    EXPECT_EQ(target, counting(2, 2));
    target.resizeRows(4);  // 8 of the 9 kept slots
    EXPECT_EQ(flat(target), (Values{1, 2, 3, 4, 0, 0, 0, 0}));

    MatrixOfdouble self = counting(2, 2);
    const MatrixOfdouble& alias = self;
    // Going through a reference still assigns the matrix to itself, so clearing the target before
    // copying would lose the data.
    self = alias;
    EXPECT_EQ(self, counting(2, 2));

    // A copy does not take over the source's spare slots.
    MatrixOfdouble source = counting(3, 3);
    source.resizeRows(1);
    MatrixOfdouble copy(source);
    // The source still has 4 to 9 in spare slots; the copy received three cells only, so its new
    // rows are zero.
    copy.resizeRows(3);
    EXPECT_EQ(flat(copy), (Values{1, 2, 3, 0, 0, 0, 0, 0, 0}));
}

// Fixture for matrices of object pointers, where the live count shows whether a slot still holds a
// reference.
class MatrixOfObjects : public ::testing::Test {
protected:
    using Matrix = QEL_Matrix<QEL_BaseUnknown_ptr, ListOfQEL_BaseUnknown_ptr>;

    // Counting from a baseline keeps the checks independent of objects that were alive before the
    // test. TearDown runs after the test's local matrices are destroyed, so the count must be back
    // at that baseline.
    void SetUp() override { liveAtStart = QEL_TestLiveCount::live; }
    void TearDown() override { EXPECT_EQ(QEL_TestLiveCount::live, liveAtStart) << "objects leaked"; }

    static QEL_BaseUnknown_ptr newCurve()
    {
        QEL_BaseUnknown_ptr p;
        p.Create(new QEL_TestCurve);
        return p;
    }

    int liveAtStart = 0;
};

TEST_F(MatrixOfObjects, ResetSlotsReleaseTheirObjects)
{
    Matrix m(2, 2);
    for (size_t k = 0; k < 4; ++k)
        m[k] = newCurve();
    EXPECT_EQ(QEL_TestLiveCount::live, liveAtStart + 4);
    // A raw pointer adds no reference, so it can identify the object without changing the count.
    const QEL_BaseUnknown* kept = m(1, 0).DataPtr();

    // Row 1 moves up and the freed slots let go of their pointers, which ends the two objects of
    // row 0.
    EXPECT_TRUE(m.RemoveRow(0));
    EXPECT_EQ(QEL_TestLiveCount::live, liveAtStart + 2);
    EXPECT_EQ(m(0, 0).DataPtr(), kept);

    Matrix copy(m);
    EXPECT_EQ(copy, m);  // the same objects, one more reference each
    copy.swapColumns(0, 1);
    copy.reverseRows();
    // The object moved from (0, 0) to (0, 1) by the column swap; reversing a single row changes
    // nothing.
    EXPECT_EQ(copy(0, 1).DataPtr(), kept);
    EXPECT_NE(copy, m);

    m = Matrix();
    EXPECT_EQ(QEL_TestLiveCount::live, liveAtStart + 2);  // copy still holds both
    // These were the last references, so the two remaining objects go away.
    copy.RemoveAll(false);
    EXPECT_EQ(QEL_TestLiveCount::live, liveAtStart);
}

TEST_F(MatrixOfObjects, ShrinkingKeepsWhatTheRulesKeep)
{
    Matrix m(2, 2);
    for (size_t k = 0; k < 4; ++k)
        m[k] = newCurve();
    m.resizeRows(1);  // the dropped row stays in the storage
    EXPECT_EQ(QEL_TestLiveCount::live, liveAtStart + 4);
    m.resize(2, 2);  // resets the one remaining row, shows the spare row again
    EXPECT_TRUE(m(0, 0).IsNull());
    EXPECT_FALSE(m(1, 1).IsNull());
    // Slots 0 and 1 released their objects; slots 2 and 3 still hold theirs.
    EXPECT_EQ(QEL_TestLiveCount::live, liveAtStart + 2);
}

TEST(TriangleGrid, NodesAreStoredInBlocksOfEqualK)
{
    // For edge size 3, i + j + k = 2. With s = i + j the index is s(s + 1)/2 + j, so (1, 1, 0)
    // lies at 3 + 1 = 4.
    const struct { size_t i, j, k, index; } nodes[] = {
        {0, 0, 2, 0}, {1, 0, 1, 1}, {0, 1, 1, 2}, {2, 0, 0, 3}, {1, 1, 0, 4}, {0, 2, 0, 5}};
    TriangleGridOfdouble grid(3);
    for (size_t k = 0; k < grid.size(); ++k)
        grid[k] = double(k);
    for (const auto& node : nodes) {
        EXPECT_EQ(grid(node.i, node.j, node.k), double(node.index)) << node.i << node.j << node.k;
        EXPECT_EQ(&grid(node.i, node.j, node.k), &grid[node.index]);
    }
    // The node is found from i and j alone: a k of 5, outside this grid, still reaches the node of
    // (1, 0, 1).
    EXPECT_EQ(grid(1, 0, 5), grid(1, 0, 0));

    // The loop over i and j visits every node once.
    std::vector<int> visits(10, 0);
    TriangleGridOfdouble four(4);
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; i + j < 4; ++j)
            ++visits[size_t(&four(i, j, 3 - i - j) - &four[0])];
    // The loops make 4 + 3 + 2 + 1 = 10 visits. A node hit twice or missed would show as a 2 or a
    // 0.
    EXPECT_EQ(visits, std::vector<int>(10, 1));
}

TEST(TriangleGrid, SizesAndFacets)
{
    // An edge of n nodes gives n(n + 1)/2 nodes and (n - 1)^2 facets, so 7 gives 28 and 36. Zero
    // is a case of its own, since the formula would yield one facet.
    const struct { size_t edge, size, facets; } cases[] = {
        {0, 0, 0}, {1, 1, 0}, {2, 3, 1}, {3, 6, 4}, {4, 10, 9}, {7, 28, 36}};
    for (const auto& c : cases) {
        TriangleGridOfdouble grid(c.edge);
        EXPECT_EQ(grid.edgeSize(), c.edge);
        EXPECT_EQ(grid.size(), c.size);
        EXPECT_EQ(grid.facetCount(), c.facets);
        for (size_t k = 0; k < grid.size(); ++k)
            EXPECT_EQ(grid[k], 0.0);
    }
    EXPECT_EQ(TriangleGridOfdouble(), TriangleGridOfdouble(0));
    EXPECT_NE(TriangleGridOfdouble(2), TriangleGridOfdouble(3));
    // The edge plus one wraps to 0, so an unchecked size formula would ask for no storage at all.
    EXPECT_THROW(TriangleGridOfdouble(std::numeric_limits<size_t>::max()), std::bad_alloc);
}

TEST(TriangleGrid, ResizeAssignmentAndFilledGrids)
{
    QEL_TriangleGridOfDouble grid(4, 2.0);
    grid.resize(3);  // keeps the 10 slots, resets the first 10
    EXPECT_EQ(grid.size(), 6u);
    EXPECT_EQ(grid, QEL_TriangleGridOfDouble(3, 0.0));

    QEL_TriangleGridOfDouble filled(3, 1.5);
    for (size_t k = 0; k < 6; ++k)
        EXPECT_EQ(filled[k], 1.5);
    QEL_TriangleGridOfDouble moved(std::move(filled));
    // Moving a grid copies it, so the source can still be compared and used below.
    EXPECT_EQ(moved, filled);
    EXPECT_EQ(filled.size(), 6u);

    QEL_TriangleGridOfDouble target(4, 7.0);
    target = filled;
    EXPECT_EQ(target, filled);
    // The resize itself resets only the six nodes in use. Slots 6 to 9 would still show 7.0 if the
    // assignment had not cleared them.
    target.resize(4);  // the slots beyond the assigned six were reset
    EXPECT_EQ(target, QEL_TriangleGridOfDouble(4, 0.0));

    QEL_TriangleGridOfDouble withNan(2, NaN);
    EXPECT_NE(withNan, QEL_TriangleGridOfDouble(withNan));
}
