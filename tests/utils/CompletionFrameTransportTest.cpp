#include "CompletionTruth.h"

#include "qel/utils/ConstructionUtils.h"

#include <gtest/gtest.h>

#include <vector>

using namespace completion_test;
using CU = QEL_ConstructionUtils;

namespace {

// Rows r = 0 .. 2 along u, each of four points along v: row r runs from starts[r] to
// starts[r] + chords[r] (along x) with the inner offsets shapes[r] from its start. All frames
// have the orientation of the world axes x, z, -y.
struct Rows {
    std::vector<QEL_3dPoint> starts;
    std::vector<double> chords;
    std::vector<std::vector<QEL_3dVector>> shapes;

    QEL_NurbsSurface3d_ptr surface() const
    {
        const size_t nu = starts.size();
        MatrixOfQEL_3dPoint net(nu, 4);
        for (size_t r = 0; r < nu; ++r) {
            net(r, 0) = starts[r];
            net(r, 1) = starts[r] + shapes[r][0];
            net(r, 2) = starts[r] + shapes[r][1];
            net(r, 3) = starts[r] + QEL_3dVector(chords[r], 0, 0);
        }
        return surface3(clampedKnots(nu - 1, {0, 1}), clampedKnots(3, {0, 1}), net);
    }
};

Rows straightRows()
{
    return Rows{{QEL_3dPoint(0, 0, 0), QEL_3dPoint(0.5, 0, 2), QEL_3dPoint(1, 0, 4)},
                {3.0, 3.0, 3.0},
                {{QEL_3dVector(1, 1, 0.5), QEL_3dVector(2, -1, -0.3)},
                 {QEL_3dVector(7, 7, 7), QEL_3dVector(-7, 3, 1)},
                 {QEL_3dVector(0.5, -2, 0.2), QEL_3dVector(2.5, 0.5, 0.1)}}};
}

void expectRow(QEL_NurbsSurface3d_ptr const& s, size_t r, QEL_3dPoint const& start,
               std::vector<QEL_3dVector> const& shape, const char* what)
{
    for (size_t j = 0; j < 2; ++j)
        EXPECT_LT(point(s, r, j + 1).Dist(start + shape[j]), 1e-12) << what << " row " << r << " point " << j + 1;
}

} // namespace

TEST(CompletionFrameTransport, RowsTakeTheShapeOfTheReferenceRow)
{
    const Rows rows = straightRows();
    for (bool netDifferences : {true, false})
        for (bool keep : {true, false}) {
            QEL_NurbsSurface3d_ptr s = rows.surface();
            ASSERT_TRUE(CU::completeSurface(QEL_PARAM_U, QEL_CURVE_START, s, 1, netDifferences, keep));
            for (size_t r = 0; r < 3; ++r)
                expectRow(s, r, rows.starts[r], rows.shapes[0], "start");
            // Side 1: the last row is the reference, row 0 is filled too.
            s = rows.surface();
            ASSERT_TRUE(CU::completeSurface(QEL_PARAM_U, QEL_CURVE_END, s, 1, netDifferences, keep));
            for (size_t r = 0; r < 3; ++r)
                expectRow(s, r, rows.starts[r], rows.shapes[2], "end");
            // Both: the middle row (Greville parameter at the middle of the domain) averages them.
            s = rows.surface();
            ASSERT_TRUE(CU::completeSurface(QEL_PARAM_U, QEL_CURVE_BOTH_ENDS, s, 1, netDifferences, keep));
            expectRow(s, 0, rows.starts[0], rows.shapes[0], "both");
            expectRow(s, 2, rows.starts[2], rows.shapes[2], "both");
            expectRow(s, 1, rows.starts[1],
                      {0.5 * (rows.shapes[0][0] + rows.shapes[2][0]), 0.5 * (rows.shapes[0][1] + rows.shapes[2][1])},
                      "both");
        }
}

// A row with a chord twice as long: the shape is stretched along the chord only, also along the
// normal, or in all directions.
TEST(CompletionFrameTransport, ScalingFollowsTheChord)
{
    Rows rows = straightRows();
    rows.chords = {3.0, 6.0, 3.0};
    const QEL_3dVector a = rows.shapes[0][0], b = rows.shapes[0][1];
    struct Case {
        int scaling;
        double sx, sy, sz;
    };
    for (Case const& k : {Case{0, 2, 1, 1}, Case{1, 2, 1, 1}, Case{2, 2, 2, 1}, Case{3, 2, 2, 2}, Case{9, 2, 2, 2}}) {
        QEL_NurbsSurface3d_ptr s = rows.surface();
        ASSERT_TRUE(CU::completeSurface(QEL_PARAM_U, QEL_CURVE_START, s, k.scaling, true, false));
        expectRow(s, 1, rows.starts[1],
                  {QEL_3dVector(k.sx * a[0], k.sy * a[1], k.sz * a[2]), QEL_3dVector(k.sx * b[0], k.sy * b[1], k.sz * b[2])},
                  "scaled");
    }
}

TEST(CompletionFrameTransport, TheOtherDirectionSwapsTheRoles)
{
    // The same rows as columns of a transposed net, completed along v.
    const Rows rows = straightRows();
    QEL_NurbsSurface3d_ptr s = rows.surface();
    MatrixOfQEL_3dPoint net;
    s->getControlPoints(net);
    MatrixOfQEL_3dPoint t(4, 3);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 4; ++j)
            t(j, i) = net(i, j);
    QEL_NurbsSurface3d_ptr T = surface3(clampedKnots(3, {0, 1}), clampedKnots(2, {0, 1}), t);
    ASSERT_TRUE(CU::completeSurface(QEL_PARAM_V, QEL_CURVE_START, T, 1, true, false));
    for (size_t r = 0; r < 3; ++r)
        for (size_t j = 0; j < 2; ++j)
            EXPECT_LT(point(T, j + 1, r).Dist(rows.starts[r] + rows.shapes[0][j]), 1e-12);
}

TEST(CompletionFrameTransport, DegenerateFramesChangeNothing)
{
    // A row with a zero chord keeps its points; the others are still filled.
    Rows rows = straightRows();
    rows.chords = {3.0, 0.0, 3.0};
    QEL_NurbsSurface3d_ptr s = rows.surface();
    const QEL_3dPoint kept[2] = {point(s, 1, 1), point(s, 1, 2)};
    ASSERT_TRUE(CU::completeSurface(QEL_PARAM_U, QEL_CURVE_START, s, 3, true, false));
    EXPECT_EQ(point(s, 1, 1), kept[0]);
    EXPECT_EQ(point(s, 1, 2), kept[1]);
    expectRow(s, 2, rows.starts[2], rows.shapes[0], "after a degenerate row");

    // A degenerate reference row, or cross vectors along the chord: nothing changes.
    for (int which = 0; which < 2; ++which) {
        Rows bad = straightRows();
        if (which == 0)
            bad.chords = {0.0, 3.0, 3.0};
        else
            bad.starts = {QEL_3dPoint(0, 0, 0), QEL_3dPoint(3, 0, 0), QEL_3dPoint(6, 0, 0)};
        QEL_NurbsSurface3d_ptr d = bad.surface();
        const std::vector<double> before = stored(d);
        for (bool netDifferences : {true, false}) {
            EXPECT_TRUE(CU::completeSurface(QEL_PARAM_U, QEL_CURVE_START, d, 1, netDifferences, false));
            EXPECT_TRUE(sameBits(stored(d), before)) << which;
        }
    }
}

TEST(CompletionFrameTransport, SmallNetsAndBadArguments)
{
    Rows two = straightRows();
    two.starts.pop_back();
    two.chords.pop_back();
    two.shapes.pop_back();
    QEL_NurbsSurface3d_ptr s = two.surface();
    const std::vector<double> before = stored(s);
    EXPECT_TRUE(CU::completeSurface(QEL_PARAM_U, QEL_CURVE_START, s, 1, true, false));
    EXPECT_TRUE(sameBits(stored(s), before));

    QEL_NurbsSurface3d_ptr t = straightRows().surface();
    const std::vector<double> tBefore = stored(t);
    EXPECT_FALSE(CU::completeSurface(QEL_PARAM_BOTH, QEL_CURVE_START, t, 1, true, false));
    EXPECT_FALSE(CU::completeSurface(static_cast<QEL_ParamDirection>(2), QEL_CURVE_START, t, 1, true, false));
    EXPECT_FALSE(CU::completeSurface(QEL_PARAM_U, QEL_CURVE_START, QEL_NurbsSurface3d_ptr(), 1, true, false));
    EXPECT_TRUE(sameBits(stored(t), tBefore));
}
