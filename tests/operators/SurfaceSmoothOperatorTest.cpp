/*
 * Smooths wavy NURBS surfaces and compares control nets before and after, to check what may move
 * and what must stay. Most tests set an initial surface and smoothing weights, call run(), and
 * measure the result with netGap() for distance and bending() for flatness. Comparing nets point
 * by point works because the operator keeps the knot vectors of the initial surface. The blend
 * test goes on from a finished run, mixing its result with the initial surface.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ApproxTestSurfaces.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceSmoothOperator.h"
#include "qel/utils/ConstructionUtils.h"

using approx_test::controlNet;
using approx_test::gap;
using approx_test::knots;
using approx_test::surfaceGap;
using approx_test::wavySurface;

namespace {

// The control point count is degree + spans, so uniform(3, 4) has 7 and uniform(2, 2) has 4.
QEL_KnotVector uniform(size_t degree, size_t spans) { return QEL_KnotVector(degree, degree + spans, QEL_Interval::Unit, true); }

// A net of 7 by 6 control points, with different counts in u and v so that mixed-up directions
// show.
QEL_NurbsSurface3d_ptr bumpy() { return wavySurface(uniform(3, 4), uniform(3, 3)); }

// The loops take their size from a, so b must have at least as many rows and columns.
double netGap(MatrixOfQEL_3dPoint const& a, MatrixOfQEL_3dPoint const& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.rowCount(); ++i)
        for (size_t j = 0; j < a.columnCount(); ++j)
            worst = std::fmax(worst, gap(a(i, j), b(i, j)));
    return worst;
}

// The bending energy of the control net: sum of squared second differences in both directions.
double bending(MatrixOfQEL_3dPoint const& n)
{
    double e = 0.0;
    for (size_t i = 1; i + 1 < n.rowCount(); ++i)
        for (size_t j = 0; j < n.columnCount(); ++j)
            e += (n(i - 1, j) - n(i, j) + (n(i + 1, j) - n(i, j))).LengthSqr();
    for (size_t i = 0; i < n.rowCount(); ++i)
        for (size_t j = 1; j + 1 < n.columnCount(); ++j)
            e += (n(i, j - 1) - n(i, j) + (n(i, j + 1) - n(i, j))).LengthSqr();
    return e;
}

} // namespace

TEST(SurfaceSmoothOperator, ZeroWeightsKeepKnotVectorsAndShape)
{
    const QEL_NurbsSurface3d_ptr initial = bumpy();
    QEL_SurfaceSmoothOperator op;
    // Without an initial surface there is nothing to smooth, and the same operator must still work
    // once it is given one.
    EXPECT_FALSE(op.run());
    op.setInitialSurface(QEL_Surface3d_ptr(initial));
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    const QEL_NurbsSurface3d_ptr result(op.getResult());
    ASSERT_TRUE(result.IsValid());
    // The result is a separate object even when its shape is unchanged, so editing it leaves the
    // initial surface alone.
    EXPECT_NE(result.DataPtr(), initial.DataPtr());
    EXPECT_TRUE(result->getKnotVector(QEL_PARAM_U) == initial->getKnotVector(QEL_PARAM_U));
    EXPECT_TRUE(result->getKnotVector(QEL_PARAM_V) == initial->getKnotVector(QEL_PARAM_V));
    EXPECT_LT(netGap(controlNet(op.getResult()), controlNet(QEL_Surface3d_ptr(initial))), 1e-9);
    EXPECT_LT(op.getResultDeviation(nullptr, nullptr, nullptr, nullptr), 1e-9);
}

TEST(SurfaceSmoothOperator, SmoothingFlattensAndKeptBordersStay)
{
    // A 12 by 11 net leaves 10 by 9 points free with one border row kept and 8 by 7 with two,
    // enough for smoothing to show in both.
    const QEL_NurbsSurface3d_ptr initial = wavySurface(uniform(3, 9), uniform(3, 8));
    const MatrixOfQEL_3dPoint before = controlNet(QEL_Surface3d_ptr(initial));
    struct Case {
        bool tangent;
        bool keep;
        size_t kept; // border rows kept exactly on every side
    };
    // Preserving the tangent alone demands just the outermost row unchanged. The second row has to
    // stay identical when the control points are kept too.
    for (Case c : {Case{false, false, 1}, Case{true, false, 1}, Case{true, true, 2}}) {
        QEL_SurfaceSmoothOperator op;
        op.setInitialSurface(QEL_Surface3d_ptr(initial));
        op.setSmoothingWeights(QEL_PARAM_BOTH, QEL_ApproxUtils::Weight(1.0, 0.0, 0.0));
        // QEL_SIDE_NONE addresses the four sides together here, as the border check below covers
        // each of them.
        op.setPreserveBorder(QEL_SIDE_NONE, true);
        op.setPreserveBorderTangent(QEL_SIDE_NONE, c.tangent);
        op.setKeepControlPoints(c.keep);
        op.setDeviationEvaluation(true);
        ASSERT_TRUE(op.run());
        const MatrixOfQEL_3dPoint after = controlNet(op.getResult());
        const size_t nu = after.rowCount(), nv = after.columnCount();
        for (size_t i = 0; i < nu; ++i)
            for (size_t j = 0; j < nv; ++j) {
                // Written as a sum because the sizes are unsigned and a subtraction could wrap.
                // With nu = 12 and two rows kept, i = 0, 1, 10 and 11 count as border.
                const bool border = i < c.kept || j < c.kept || i + c.kept >= nu || j + c.kept >= nv;
                if (border) {
                    // Exact equality is intended: border points must be carried over, not refitted
                    // to within a tolerance.
                    EXPECT_EQ(after(i, j), before(i, j)) << i << " " << j << " " << c.kept;
                }
            }
        // Guards against a run that keeps the border simply by changing nothing; the deviation
        // bound below does the same.
        EXPECT_LT(bending(after), 0.8 * bending(before)) << c.kept;
        EXPECT_GT(op.getResultDeviation(nullptr, nullptr, nullptr, nullptr), 1e-3);
    }
}

TEST(SurfaceSmoothOperator, FullBorderInfluenceIsTheCompletedCopy)
{
    const QEL_NurbsSurface3d_ptr initial = bumpy();
    QEL_SurfaceSmoothOperator op;
    op.setInitialSurface(QEL_Surface3d_ptr(initial));
    op.setSmoothingWeights(QEL_PARAM_BOTH, QEL_ApproxUtils::Weight(1.0, 0.0, 0.0));
    op.setPreserveBorder(QEL_SIDE_NONE, true);
    op.setBorderInfluence(1.0);
    ASSERT_TRUE(op.run());
    QEL_NurbsSurface3d_ptr completed;
    // completeSurface() works in place, so it gets a deep copy and leaves the initial surface
    // intact for the second half of the test.
    completed.Create(new QEL_NurbsSurface3d(*initial));
    const size_t counts[2] = {1, 1};
    ASSERT_TRUE(QEL_ConstructionUtils::completeSurface(completed, counts, counts, true, true));
    EXPECT_EQ(netGap(controlNet(op.getResult()), controlNet(QEL_Surface3d_ptr(completed))), 0.0);

    // Half the influence lies halfway between the smoothed and the completed surface.
    QEL_SurfaceSmoothOperator smoothOnly, half;
    // Identical settings for both operators, so the influence set afterwards is their one
    // difference.
    for (QEL_SurfaceSmoothOperator* o : {&smoothOnly, &half}) {
        o->setInitialSurface(QEL_Surface3d_ptr(initial));
        o->setSmoothingWeights(QEL_PARAM_BOTH, QEL_ApproxUtils::Weight(1.0, 0.0, 0.0));
        o->setPreserveBorder(QEL_SIDE_NONE, true);
    }
    half.setBorderInfluence(0.5);
    ASSERT_TRUE(smoothOnly.run());
    ASSERT_TRUE(half.run());
    const MatrixOfQEL_3dPoint s = controlNet(smoothOnly.getResult()), h = controlNet(half.getResult()),
                              f = controlNet(QEL_Surface3d_ptr(completed));
    for (size_t i = 0; i < s.rowCount(); ++i)
        for (size_t j = 0; j < s.columnCount(); ++j)
            EXPECT_LT(gap(h(i, j), (0.5 * s(i, j) + 0.5 * f(i, j))), 1e-12);
}

TEST(SurfaceSmoothOperator, BlendEnds)
{
    const QEL_NurbsSurface3d_ptr initial = bumpy();
    QEL_SurfaceSmoothOperator op;
    // Blending needs the result of a run, so it fails on a fresh operator.
    EXPECT_FALSE(op.blend(0.5));
    op.setInitialSurface(QEL_Surface3d_ptr(initial));
    op.setSmoothingWeights(QEL_PARAM_BOTH, QEL_ApproxUtils::Weight(1.0, 0.0, 0.0));
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    const MatrixOfQEL_3dPoint start = controlNet(QEL_Surface3d_ptr(initial)), end = controlNet(op.getResult());
    ASSERT_TRUE(op.blend(0.0));
    EXPECT_LT(netGap(controlNet(op.getBlendResult()), start), 1e-15);
    // The deviation now describes the latest blend, not the run: near zero at factor 0 and large
    // again at factor 1.
    EXPECT_LT(op.getResultDeviation(nullptr, nullptr, nullptr, nullptr), 1e-12);
    ASSERT_TRUE(op.blend(1.0));
    EXPECT_LT(netGap(controlNet(op.getBlendResult()), end), 1e-14);
    EXPECT_GT(op.getResultDeviation(nullptr, nullptr, nullptr, nullptr), 1e-3);
    EXPECT_FALSE(op.blend(std::nan("")));
    // A failed blend also clears the earlier blend result, so no stale surface can be picked up.
    EXPECT_TRUE(op.getBlendResult().IsNull());
    // A result that no longer matches the initial surface gives no blend.
    op.setInitialSurface(QEL_Surface3d_ptr(wavySurface(uniform(2, 2), uniform(2, 2))));
    EXPECT_FALSE(op.blend(0.5));
    EXPECT_TRUE(op.getBlendResult().IsNull());
}

TEST(SurfaceSmoothOperator, InputSurfaceOnlyWhenCompatible)
{
    const QEL_NurbsSurface3d_ptr initial = bumpy();
    // A compatible input lifted by 1 is what gets fitted (zero weights reproduce it).
    QEL_NurbsSurface3d_ptr lifted;
    lifted.Create(new QEL_NurbsSurface3d(*initial));
    MatrixOfQEL_3dPoint net = controlNet(QEL_Surface3d_ptr(lifted));
    for (size_t i = 0; i < net.rowCount(); ++i)
        for (size_t j = 0; j < net.columnCount(); ++j)
            net(i, j)[2] += 1.0;
    // The net is a local copy, so the lifted points take effect only when written back. The knots
    // stay those of the initial surface, which makes it compatible.
    lifted->setControlPoints(net);
    QEL_SurfaceSmoothOperator op;
    op.setInitialSurface(QEL_Surface3d_ptr(initial));
    op.setInputSurface(QEL_Surface3d_ptr(lifted));
    ASSERT_TRUE(op.run());
    EXPECT_LT(surfaceGap(op.getResult(), QEL_Surface3d_ptr(lifted)), 1e-9);
    // An incompatible one is ignored.
    QEL_SurfaceSmoothOperator other;
    other.setInitialSurface(QEL_Surface3d_ptr(initial));
    // A quadratic 4 by 4 net cannot stand in for the cubic 7 by 6 one. The run still succeeds and
    // fits the initial surface instead.
    other.setInputSurface(QEL_Surface3d_ptr(wavySurface(uniform(2, 2), uniform(2, 2))));
    ASSERT_TRUE(other.run());
    EXPECT_LT(surfaceGap(other.getResult(), QEL_Surface3d_ptr(initial)), 1e-9);
}

TEST(SurfaceSmoothOperator, RowsModeTouchesOnlyTheChosenRows)
{
    const QEL_NurbsSurface3d_ptr initial = bumpy();
    const MatrixOfQEL_3dPoint before = controlNet(QEL_Surface3d_ptr(initial));
    QEL_SurfaceSmoothOperator op;
    op.setInitialSurface(QEL_Surface3d_ptr(initial));
    QEL_ListOfSizeType rows(2);
    rows.Append(2);
    rows.Append(3);
    op.setIndices(QEL_PARAM_U, rows);
    op.setSmoothingWeights(QEL_PARAM_BOTH, QEL_ApproxUtils::Weight(1.0, 0.0, 0.0));
    ASSERT_TRUE(op.run());
    const MatrixOfQEL_3dPoint after = controlNet(op.getResult());
    double moved = 0.0;
    for (size_t i = 0; i < after.rowCount(); ++i)
        for (size_t j = 0; j < after.columnCount(); ++j) {
            if (i == 2 || i == 3) {
                // Tracks the largest move within the chosen rows, so the test cannot pass on an
                // untouched surface.
                moved = std::fmax(moved, gap(after(i, j), before(i, j)));
            } else {
                EXPECT_EQ(after(i, j), before(i, j)) << i << " " << j;
            }
        }
    EXPECT_GT(moved, 1e-3);

    // Indices covering every row of a direction are not used: the whole surface is smoothed.
    QEL_SurfaceSmoothOperator all;
    all.setInitialSurface(QEL_Surface3d_ptr(initial));
    // Lists all 7 rows of the net.
    QEL_ListOfSizeType every(10);
    for (size_t i = 0; i < before.rowCount(); ++i)
        every.Append(i);
    all.setIndices(QEL_PARAM_U, every);
    all.setSmoothingWeights(QEL_PARAM_BOTH, QEL_ApproxUtils::Weight(1.0, 0.0, 0.0));
    ASSERT_TRUE(all.run());
    EXPECT_LT(bending(controlNet(all.getResult())), 0.8 * bending(before));
}
