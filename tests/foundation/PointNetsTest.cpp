#include "qel/qel.h"

#include <gtest/gtest.h>

namespace {

// The control net of a bilinear patch: P(i, j) = (i, j, i j).
MatrixOfQEL_3dPoint bilinearNet(size_t rows, size_t columns)
{
    MatrixOfQEL_3dPoint net(rows, columns);
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < columns; ++j)
            net(i, j) = QEL_3dPoint(double(i), double(j), double(i * j));
    return net;
}

}  // namespace

TEST(PointNets, NetsOfPointsAndVectors)
{
    const MatrixOfQEL_3dPoint fresh(2, 3);
    for (size_t k = 0; k < fresh.size(); ++k)
        EXPECT_EQ(fresh[k], QEL_3dPoint::Origin);
    EXPECT_EQ(MatrixOfQEL_3dVector(1, 1)[0], QEL_3dVector::Zero);
    EXPECT_EQ(MatrixOfQEL_2dPoint(1, 1)[0], QEL_2dPoint(0.0, 0.0));
    EXPECT_EQ(MatrixOfQEL_2dVector(1, 1)[0], QEL_2dVector(0.0, 0.0));
    EXPECT_EQ(MatrixOfQEL_2fVector(1, 1)[0], QEL_2fVector(0.0f, 0.0f));

    MatrixOfQEL_3dPoint net = bilinearNet(3, 4);
    EXPECT_EQ(net.facetCount(), 6u);
    ListOfQEL_3dPoint row;
    ASSERT_TRUE(net.GetRow(2, row));
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[3], QEL_3dPoint(2, 3, 6));

    // Transposing exchanges the parameter directions: P(j, i) of the transposed net.
    MatrixOfQEL_3dPoint transposed = net;
    transposed.Transpose();
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 4; ++j)
            EXPECT_EQ(transposed(j, i), net(i, j));

    ListOfQEL_3dPoint column;
    column.resize(3, QEL_3dPoint(1, 1, 1));
    net.AppendColumn(column);
    ASSERT_EQ(net.columnCount(), 5u);
    EXPECT_EQ(net(1, 4), QEL_3dPoint(1, 1, 1));
    EXPECT_EQ(net(2, 3), QEL_3dPoint(2, 3, 6));
    MatrixOfQEL_3dPoint moved = bilinearNet(3, 4);
    moved(0, 0).x = 1e-300;
    EXPECT_NE(moved, bilinearNet(3, 4));
}

TEST(PointNets, MatricesOfNetsCopyDeeply)
{
    MatrixOfMatrixOfQEL_3dPoint patches(2, 2);
    EXPECT_EQ(patches(1, 1).size(), 0u);
    for (size_t k = 0; k < 4; ++k)
        patches[k] = bilinearNet(k + 1, 2);

    MatrixOfMatrixOfQEL_3dPoint copy(patches);
    EXPECT_EQ(copy, patches);
    copy(0, 0)(0, 0) = QEL_3dPoint(9, 9, 9);
    EXPECT_NE(copy, patches);
    EXPECT_EQ(patches(0, 0), bilinearNet(1, 2));

    patches.swapRows(0, 1);
    EXPECT_EQ(patches(0, 0), bilinearNet(3, 2));
    patches.reverseColumns();
    EXPECT_EQ(patches(0, 0), bilinearNet(4, 2));

    // A removed row is reset to empty nets, which the spare slots then show.
    EXPECT_TRUE(patches.RemoveEndRow());
    patches.AppendRow();
    EXPECT_EQ(patches(1, 0).size(), 0u);
    EXPECT_EQ(patches(1, 1).size(), 0u);
}

TEST(PointNets, TriangleNetOfAFlatTriangle)
{
    // Node (i, j, k) of edge size n lies at (i A + j B + k C) / (n - 1); with the corners
    // A = (3, 0, 0), B = (0, 3, 0), C = (0, 0, 3) and n = 4 that is (i, j, k).
    const size_t n = 4;
    TriangleGridOfQEL_3dPoint grid(n);
    EXPECT_EQ(grid.facetCount(), 9u);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; i + j < n; ++j) {
            const size_t k = n - 1 - i - j;
            grid(i, j, k) = QEL_3dPoint(double(i), double(j), double(k));
        }
    EXPECT_EQ(grid[0], QEL_3dPoint(0, 0, 3));  // (0, 0, n - 1): the corner C
    EXPECT_EQ(grid[6], QEL_3dPoint(3, 0, 0));  // (3, 0, 0): the corner A
    EXPECT_EQ(grid[9], QEL_3dPoint(0, 3, 0));  // (0, 3, 0): the corner B

    ListOfTriangleGridOfQEL_3dPoint grids;
    grids.Append(grid);
    grids[0](1, 1, 1) = QEL_3dPoint(-1, -1, -1);
    EXPECT_NE(grids[0], grid);
    EXPECT_EQ(TriangleGridOfQEL_3dVector(2)[2], QEL_3dVector::Zero);
}
