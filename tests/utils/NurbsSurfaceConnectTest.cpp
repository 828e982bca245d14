/*
 * Exercises joining and splitting of NURBS surfaces and measures the results against surfaces
 * built by formula. The connect tests build two patches with a gap, join them in place, and
 * compare control points or derivatives at the seam with values taken from fresh copies or saved
 * before the call. The subdivide tests append pieces to a list or fill a grid, then check their
 * count, order and parameter ranges and their deviation from the source surface. Because the list
 * functions append, a test that reuses a list must empty it or count on from its old size.
 */
#include "SplitConnectTruth.h"

#include "qel/math/2dPoint.h"
#include "qel/math/Unset.h"
#include "qel/utils/NurbsSurfaceUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace split_connect_test;
namespace NSU = QEL_NurbsSurfaceUtils;
using completion_test::point;

namespace {

// Patches side by side in u with a gap; the second one's first leg runs from firstLeg at v row 0
// to lastLeg at the last row.
QEL_NurbsSurface3d_ptr lowerPatch(size_t nv = 4)
{
    // Capping the v degree at nv - 1 keeps it below the row count: 3 rows give degree 2, while 4
    // or 5 rows give degree 3. The default of 4 rows is thus a single Bezier span in v.
    return patch(3, std::min<size_t>(3, nv - 1), 4, nv, [](size_t i, size_t j) {
        return QEL_3dPoint(static_cast<double>(i), static_cast<double>(j), 0.2 * std::sin(1.0 * i));
    });
}
QEL_NurbsSurface3d_ptr upperPatch(size_t nv, double firstLeg, double lastLeg)
{
    return patch(3, std::min<size_t>(3, nv - 1), 4, nv, [=](size_t i, size_t j) {
        // The leg changes linearly from row to row, so nv must be at least 2. With nv = 3 and legs
        // from 1 to 3, row 1 gets 1 + 2 * 1 / 2 = 2; its points then lie at x = 3.2, 5.2, 6.2 and
        // 7.2.
        const double leg = firstLeg + (lastLeg - firstLeg) * static_cast<double>(j) / static_cast<double>(nv - 1);
        const double x = i == 0 ? 3.2 : 3.2 + leg + (i - 1.0);
        return QEL_3dPoint(x, static_cast<double>(j) + 0.1, 0.3 + 0.1 * i);
    });
}

// Takes the last inner point of a, the shared boundary point and the first inner point of b in row
// j. A vanishing cross product puts the three on one line, which gives the tangent planes a common
// direction across the seam there.
void expectRowsCollinear(QEL_NurbsSurface3d_ptr const& a, QEL_NurbsSurface3d_ptr const& b, size_t j)
{
    const QEL_3dPoint A = point(a, 2, j), M = point(a, 3, j), B = point(b, 1, j);
    EXPECT_LT(M.Dist(point(b, 0, j)), 1e-15) << j;
    EXPECT_LT(CrossProduct(M - A, B - M).Length(), 1e-12) << j;
}

} // namespace

TEST(ConnectSurfaces, PositionMovesBothBoundaryRowsToTheirMean)
{
    QEL_NurbsSurface3d_ptr a = lowerPatch(), b = upperPatch(4, 1.0, 1.0);
    // The connection works in place, so a second pair built from the same formulas supplies the
    // positions from before the call.
    QEL_NurbsSurface3d_ptr a0 = lowerPatch(), b0 = upperPatch(4, 1.0, 1.0);
    ASSERT_TRUE(NSU::connectSurfaces(QEL_PARAM_U, a, b, 0));
    for (size_t j = 0; j < 4; ++j) {
        // In row 0 the boundary points have x = 3 and x = 3.2, so both must end at x = 3.1. The
        // inner points are compared exactly, since continuity 0 may not touch them.
        const QEL_3dPoint mean = point(a0, 3, j) + 0.5 * (point(b0, 0, j) - point(a0, 3, j));
        EXPECT_LT(point(a, 3, j).Dist(mean), 1e-15);
        EXPECT_LT(point(b, 0, j).Dist(mean), 1e-15);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(point(a, i, j), point(a0, i, j));
            EXPECT_EQ(point(b, i + 1, j), point(b0, i + 1, j));
        }
    }
}

TEST(ConnectSurfaces, RefusalsAndNegativeContinuityChangeNothing)
{
    QEL_NurbsSurface3d_ptr a = lowerPatch(), b = upperPatch(4, 1.0, 1.0), narrow = upperPatch(5, 1.0, 1.0);
    QEL_NurbsSurface3d_ptr open = lowerPatch();
    // Replaces the u knots of this copy by uniform ones, so that it differs from a in its knots
    // alone.
    open->makeUniform(QEL_PARAM_U, QEL_Interval(0.0, 1.0));
    // One snapshot before the calls is enough: a change made by any of them would still show in
    // the comparison at the end.
    const std::vector<double> sa = stored(a), sb = stored(b);
    EXPECT_FALSE(NSU::connectSurfaces(QEL_PARAM_BOTH, a, b, 1));
    EXPECT_FALSE(NSU::connectSurfaces(QEL_PARAM_U, open, b, 1));
    // The v row counts differ, 4 against 5, so the boundary points cannot be paired even for a
    // plain position match.
    EXPECT_FALSE(NSU::connectSurfaces(QEL_PARAM_U, a, narrow, 0));
    QEL_NurbsSurface3d_ptr none;
    EXPECT_FALSE(NSU::connectSurfaces(QEL_PARAM_U, a, none, 0));
    // A negative continuity asks for nothing and counts as success, unlike the refusals above.
    EXPECT_TRUE(NSU::connectSurfaces(QEL_PARAM_U, a, b, -1));
    EXPECT_TRUE(sameBits(stored(a), sa));
    EXPECT_TRUE(sameBits(stored(b), sb));
}

TEST(ConnectSurfaces, EqualLegRatiosGiveEveryRowThatRatio)
{
    QEL_NurbsSurface3d_ptr a = lowerPatch(5), b = upperPatch(5, 2.0, 2.0);
    QEL_NurbsSurface3d_ptr a0 = lowerPatch(5), b0 = upperPatch(5, 2.0, 2.0);
    ASSERT_TRUE(NSU::connectSurfaces(QEL_PARAM_U, a, b, 1));
    // Both end rows have the same ratio of legs after the position step.
    const QEL_3dPoint M0 = point(a, 3, 0);
    // The inner points come from the untouched copies because the tangent step may move them,
    // while M0 is read after the call. Here the legs are about 1.101 and 2.114, so the ratio is
    // 1.101 / 3.215, about 0.343. The patch formulas make the legs independent of j, hence the
    // same ratio holds for the other rows.
    const double ratio = M0.Dist(point(a0, 2, 0)) / (M0.Dist(point(a0, 2, 0)) + point(b0, 1, 0).Dist(M0));
    for (size_t j = 0; j < 5; ++j) {
        expectRowsCollinear(a, b, j);
        const QEL_3dPoint A = point(a, 2, j), M = point(a, 3, j), B = point(b, 1, j);
        // Joining must keep the distance between the two inner points of a row; only then does the
        // ratio alone fix both new leg lengths.
        EXPECT_NEAR(A.Dist(B), point(a0, 2, j).Dist(point(b0, 1, j)), 1e-12) << j;
        EXPECT_NEAR(A.Dist(M) / A.Dist(B), ratio, 1e-12) << j;
    }
}

TEST(ConnectSurfaces, DifferentRatiosKeepTheCrossDerivativesParallel)
{
    // Three rows take the closed form, four the lowered and linearly scaled cross vectors; on one
    // Bezier span across, both make the cross derivatives of the two sides multiples of one
    // vector field along the seam whose factors vary linearly.
    for (size_t rows : {3u, 4u}) {
        // Legs growing from 1 to 3 in the second patch give the two end rows different ratios,
        // which rules out one common ratio for the whole seam.
        QEL_NurbsSurface3d_ptr a = lowerPatch(rows), b = upperPatch(rows, 1.0, 3.0);
        ASSERT_TRUE(NSU::connectSurfaces(QEL_PARAM_U, a, b, 1)) << rows;
        // Collinear control points are checked in the end rows alone. Between them the join is
        // judged by the surface derivatives below, as parallel derivatives do not need collinear
        // control rows.
        expectRowsCollinear(a, b, 0);
        expectRowsCollinear(a, b, rows - 1);
        for (double v : {0.0, 0.15, 0.5, 0.8, 1.0}) {
            QEL_3dPoint p, q;
            QEL_3dVector au, av, bu, bv;
            // The seam is u = 1 on a and u = 0 on b, so the u limits are taken from inside each
            // patch.
            ASSERT_TRUE(a->evalDeriv1At(1.0, v, p, au, av, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
            ASSERT_TRUE(b->evalDeriv1At(0.0, v, q, bu, bv, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW));
            EXPECT_LT(p.Dist(q), 1e-14) << rows << " " << v;
            // Scaling by both lengths turns the bound into a limit on the sine of the angle. The
            // sine is also zero for opposite vectors, so the dot product below rules out a surface
            // that folds back at the seam.
            EXPECT_LT(CrossProduct(au, bu).Length(), 1e-12 * au.Length() * bu.Length()) << rows << " " << v;
            EXPECT_GT(au * bu, 0.0) << rows << " " << v;
        }
    }
}

TEST(ConnectSurfaces, ShortLegsFailAfterThePositionStep)
{
    struct Case {
        const char* name;
        QEL_NurbsSurface3d_ptr b;
    };
    QEL_NurbsSurface3d_ptr touching = upperPatch(4, 1.0, 1.0);
    // The first inner row of the second surface next to where the boundary rows meet: a leg of
    // 1e-4 at row 0.
    const QEL_3dPoint meet = point(lowerPatch(), 3, 0) + 0.5 * (point(touching, 0, 0) - point(lowerPatch(), 3, 0));
    // Measured from the future meeting point and not from the present boundary point, so the leg
    // becomes this short only once the position step has moved the boundary.
    touching->setControlPoint(1, 0, meet + QEL_3dVector(0.0, 0.0, 1e-4));
    const Case cases[] = {{"short leg", touching}};
    for (Case const& c : cases) {
        QEL_NurbsSurface3d_ptr a = lowerPatch(), b = c.b;
        // Saved before the call, which moves the boundary points even though it fails. Row 1 is
        // used because its control points were left as upperPatch built them.
        const QEL_3dPoint end = point(a, 3, 1), start = point(b, 0, 1), inner = point(b, 1, 1);
        EXPECT_FALSE(NSU::connectSurfaces(QEL_PARAM_U, a, b, 1)) << c.name;
        EXPECT_LT(point(a, 3, 1).Dist(end + 0.5 * (start - end)), 1e-15) << c.name;
        // Failure is not a rollback: the boundary rows stay at their mean, but the inner row must
        // not have been moved by the tangent step.
        EXPECT_EQ(point(b, 1, 1), inner) << c.name;
    }
}

TEST(ConnectSurfaces, OneSurfaceGivenTwiceIsClosedInV)
{
    // Six rows 1.1 radians apart end at 5.5 radians, short of a full turn of about 6.28, so the
    // tube has a real gap to close.
    QEL_NurbsSurface3d_ptr s = patch(2, 3, 3, 6, [](size_t i, size_t j) {
        const double a = 1.1 * static_cast<double>(j);
        return QEL_3dPoint(std::cos(a), std::sin(a), static_cast<double>(i));
    });
    // The same surface plays both parts: its last v row is joined to its own first v row.
    ASSERT_TRUE(NSU::connectSurfaces(QEL_PARAM_V, s, s, 1));
    for (double u : {0.0, 0.4, 1.0}) {
        EXPECT_LT(s->getPointAt(u, 0.0).Dist(s->getPointAt(u, 1.0)), 1e-12) << u;
        QEL_3dPoint p0, p1;
        QEL_3dVector du0, dv0, du1, dv1;
        s->evalDeriv1At(u, 0.0, p0, du0, dv0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE);
        // The v limits point into the domain from either end. Parallel derivatives at v = 0 and v
        // = 1 show that the seam has a common tangent direction as well as a common position.
        s->evalDeriv1At(u, 1.0, p1, du1, dv1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        EXPECT_LT(CrossProduct(dv0, dv1).Length(), 1e-9 * dv0.Length() * dv1.Length()) << u;
    }
}

TEST(SubdivideSurfaces, SixEqualPiecesInOrder)
{
    QEL_NurbsSurface3d_ptr s = lowerPatch(5);
    ListOfQEL_NurbsSurface3d_ptr pieces;
    pieces.Append(s); // appended to, not replaced
    ASSERT_TRUE(NSU::equidistantSubdivision(pieces, s, QEL_PARAM_U, 6));
    ASSERT_EQ(pieces.size(), 7u);
    EXPECT_EQ(pieces[0].DataPtr(), s.DataPtr());
    for (size_t k = 1; k <= 6; ++k) {
        // The pieces keep the parameters of the source and are not rescaled to 0..1: piece 3 runs
        // from 2/6 to 3/6. Index 0 is the surface appended beforehand.
        EXPECT_NEAR(pieces[k]->getDomain(QEL_PARAM_U)[0], (k - 1) / 6.0, 1e-15) << k;
        EXPECT_NEAR(pieces[k]->getDomain(QEL_PARAM_U)[1], k / 6.0, 1e-15) << k;
        EXPECT_EQ(pieces[k]->getDomain(QEL_PARAM_V), s->getDomain(QEL_PARAM_V));
        EXPECT_LT(surfaceDeviation(pieces[k], s), 1e-13) << k;
    }
}

TEST(SubdivideSurfaces, CountsZeroOneAndPowersOfTwo)
{
    QEL_NurbsSurface3d_ptr s = lowerPatch(5);
    ListOfQEL_NurbsSurface3d_ptr pieces;
    // A count of zero succeeds and appends nothing, in one direction or in both.
    EXPECT_TRUE(NSU::equidistantSubdivision(pieces, s, QEL_PARAM_V, 0));
    EXPECT_TRUE(NSU::equidistantSubdivision(pieces, s, 0));
    EXPECT_EQ(pieces.size(), 0u);
    EXPECT_TRUE(NSU::equidistantSubdivision(pieces, s, QEL_PARAM_V, 1));
    ASSERT_EQ(pieces.size(), 1u);
    // A count of one appends the given surface object itself, not a copy, so a later change to the
    // piece would change the source too.
    EXPECT_EQ(pieces[0].DataPtr(), s.DataPtr());
    pieces.RemoveAll(false);
    ASSERT_TRUE(NSU::equidistantSubdivision(pieces, s, QEL_PARAM_V, 8));
    ASSERT_EQ(pieces.size(), 8u);
    for (size_t k = 0; k < 8; ++k)
        EXPECT_NEAR(pieces[k]->getDomain(QEL_PARAM_V)[0], k / 8.0, 1e-15);
    EXPECT_FALSE(NSU::equidistantSubdivision(pieces, QEL_NurbsSurface3d_ptr(), QEL_PARAM_U, 2));
}

TEST(SubdivideSurfaces, BothDirectionsGoUPieceByUPiece)
{
    QEL_NurbsSurface3d_ptr s = lowerPatch(5);
    ListOfQEL_NurbsSurface3d_ptr pieces;
    ASSERT_TRUE(NSU::equidistantSubdivision(pieces, s, 3));
    ASSERT_EQ(pieces.size(), 9u);
    for (size_t a = 0; a < 3; ++a)
        for (size_t b = 0; b < 3; ++b) {
            // The v index runs fastest: piece 5 has a = 1 and b = 2, and so starts at u = 1/3 and
            // v = 2/3.
            QEL_NurbsSurface3d_ptr const& p = pieces[3 * a + b];
            EXPECT_NEAR(p->getDomain(QEL_PARAM_U)[0], a / 3.0, 1e-15);
            EXPECT_NEAR(p->getDomain(QEL_PARAM_V)[0], b / 3.0, 1e-15);
            EXPECT_LT(surfaceDeviation(p, s), 1e-13);
        }
}

TEST(SubdivideSurfaces, HalvingAndPointSubdivision)
{
    QEL_NurbsSurface3d_ptr s = lowerPatch(5);
    ListOfQEL_NurbsSurface3d_ptr pieces;
    // The last argument is a depth, not a count: depth 2 gives 2 * 2 = 4 pieces, the last starting
    // at 0.75. Depth 0 appends the surface itself, and depth 31 is refused with the list
    // unchanged.
    ASSERT_TRUE(NSU::splitHalfRecursion(pieces, s, QEL_PARAM_V, 2));
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_NEAR(pieces[3]->getDomain(QEL_PARAM_V)[0], 0.75, 1e-15);
    ASSERT_TRUE(NSU::splitHalfRecursion(pieces, s, QEL_PARAM_V, 0));
    EXPECT_EQ(pieces[4].DataPtr(), s.DataPtr());
    EXPECT_FALSE(NSU::splitHalfRecursion(pieces, s, QEL_PARAM_V, 31));
    EXPECT_EQ(pieces.size(), 5u);

    pieces.RemoveAll(false);
    ASSERT_TRUE(NSU::subdivideAtPoint(pieces, s, QEL_2dPoint(0.3, 0.6)));
    ASSERT_EQ(pieces.size(), 4u);
    // The order is again u piece by u piece, with the lower v part first in each.
    const double lowU[4] = {0.0, 0.0, 0.3, 0.3}, lowV[4] = {0.0, 0.6, 0.0, 0.6};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(pieces[k]->getDomain(QEL_PARAM_U)[0], lowU[k], 1e-15);
        EXPECT_NEAR(pieces[k]->getDomain(QEL_PARAM_V)[0], lowV[k], 1e-15);
        EXPECT_LT(surfaceDeviation(pieces[k], s), 1e-13);
    }
    // An unset coordinate, one beyond the domain and a NaN must each be refused before anything is
    // appended.
    for (QEL_2dPoint const& p : {QEL_2dPoint(QEL_UNSET, 0.5), QEL_2dPoint(0.5, QEL_UNSET), QEL_2dPoint(0.5, 1.5),
                                 QEL_2dPoint(std::nan(""), 0.5)}) {
        EXPECT_FALSE(NSU::subdivideAtPoint(pieces, s, p));
        EXPECT_EQ(pieces.size(), 4u);
    }
}

TEST(SubdivideSurfaces, GridsAtParametersAndLinks)
{
    QEL_NurbsSurface3d_ptr s = lowerPatch(5);
    MatrixOfQEL_NurbsSurface3d_ptr grid;
    // Entry 0 holds the u parameters and entry 1 the v parameters. One cut in u gives 2 rows and
    // two cuts in v give 3 columns, as the domain ends are not listed.
    const QEL_ListOfDouble params[2] = {doubles({0.5}), doubles({0.2, 0.7})};
    ASSERT_TRUE(NSU::splitAtParameters(grid, s, params));
    ASSERT_EQ(grid.rowCount(), 2u);
    ASSERT_EQ(grid.columnCount(), 3u);
    const double u0[2] = {0.0, 0.5}, v0[3] = {0.0, 0.2, 0.7};
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 3; ++j) {
            ASSERT_TRUE(grid(i, j).IsValid());
            EXPECT_NEAR(grid(i, j)->getDomain(QEL_PARAM_U)[0], u0[i], 1e-15);
            EXPECT_NEAR(grid(i, j)->getDomain(QEL_PARAM_V)[0], v0[j], 1e-15);
            EXPECT_LT(surfaceDeviation(grid(i, j), s), 1e-13);
        }
    EXPECT_FALSE(NSU::splitAtParameters(grid, s, nullptr));
    const QEL_ListOfDouble outside[2] = {doubles({1.5}), QEL_ListOfDouble()};
    EXPECT_FALSE(NSU::splitAtParameters(grid, s, outside));

    // A C0 knot in u: two pieces across it, one along v.
    MatrixOfQEL_3dPoint net(5, 3);
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = 0; j < 3; ++j)
            net(i, j) = QEL_3dPoint(static_cast<double>(i), static_cast<double>(j), i == 2 ? 1.0 : 0.0);
    // A double knot at degree 2 leaves only C0 at u = 0.4, and the raised middle row of the net
    // makes a real crease there. The list has 5 + 2 - 1 = 6 knots for 5 control points.
    QEL_NurbsSurface3d_ptr kinked = surface3(QEL_KnotVector(2, doubles({0, 0, 0.4, 0.4, 1, 1})),
                                             QEL_KnotVector(2, 3, QEL_Interval(0.0, 1.0), true), net);
    ASSERT_TRUE(NSU::splitAtLinks(grid, kinked, true, false));
    ASSERT_EQ(grid.rowCount(), 2u);
    ASSERT_EQ(grid.columnCount(), 1u);
    EXPECT_NEAR(grid(1, 0)->getDomain(QEL_PARAM_U)[0], 0.4, 1e-15);
}
