/*
 * Checks extractRow and the five alignment orders, alignSurfaceG0 to alignSurfaceG4, on small wavy
 * control nets. An Alignment holds the whole argument list; a test sets planes, seams or a blend
 * on it, runs one order with g or a sequence with upTo, and compares the net with a snapshot taken
 * beforehand. The orders build on one another: in the plane cases order 0 places the boundary row
 * and orders 1 and 2 place the next two rows, so a snapshot for order k is taken after order k -
 * 1. Cross derivatives come from align_test::RationalCurve, so the expected values do not rest on
 * the functions under test.
 */
#include "AlignTruth.h"

#include "qel/fitting/AlignUtils.h"
#include "qel/math/Plane.h"
#include "qel/surfacecurves/Strip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace QEL_AlignUtils;
using align_test::RationalCurve;

namespace {

// A net of nu x nv points over clamped knots with every argument of the alignment at its
// neutral value; the tests set planes, seams and flags and run the orders in turn.
struct Alignment {
    // Index 0 is u and runs along the first net index, index 1 is v and runs along the second. The
    // seam array uses the same order.
    QEL_KnotVector kv[2];
    MatrixOfQEL_3dPoint net;
    QEL_MatrixOfDouble weights;
    int seam[2] = {-1, -1};
    QEL_Strip_ptr strips[4];
    // Indexed by side: 0 is the row j = 0, 1 is i = nu - 1, 2 is j = nv - 1 and 3 is i = 0. The
    // pointers are borrowed, so a plane must outlive the g calls, and a copied Alignment points to
    // the same planes.
    QEL_Plane const* planes[4] = {nullptr, nullptr, nullptr, nullptr};
    QEL_ListOfDouble fit[2];
    QEL_ListOfDouble stripPar[4];
    // With 0 only the rows claimed by a side are written; a nonzero value also spreads their
    // displacement over the rest of the net and then needs a clamped direction.
    double blend = 0.0;
    int exact[4] = {-1, -1, -1, -1};
    int ends[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    int formula[4] = {0, 0, 0, 0};
    QEL_3dVector projection = QEL_3dVector::Zero;
    double scales[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    double smooth[4] = {0, 0, 0, 0};
    // Passed to order 1 only; the other orders do not take it.
    bool invert[4] = {false, false, false, false};

    // The knots decide the net size, so net and weights match them by construction. Tests that
    // need a mismatch must replace a member afterwards.
    Alignment(size_t pu, std::vector<double> const& ku, size_t pv, std::vector<double> const& kvv, bool rational)
    {
        kv[0] = align_test::clampedKnots(pu, ku);
        kv[1] = align_test::clampedKnots(pv, kvv);
        const size_t nu = kv[0].getControlPointCount();
        const size_t nv = kv[1].getControlPointCount();
        net = MatrixOfQEL_3dPoint(nu, nv);
        weights = QEL_MatrixOfDouble(nu, nv, 1.0);
        for (size_t i = 0; i < nu; ++i)
            for (size_t j = 0; j < nv; ++j) {
                const double x = static_cast<double>(i);
                const double y = static_cast<double>(j);
                // Row j = 0 has heights 0.4 + 0.25 sin(1.7 i), between 0.15 and 0.65, so order 0
                // has to move it onto z = 0. The step to row 1 adds 0.75 in every column, which
                // keeps the cross legs away from zero length. Column 0, for instance, starts at z
                // = 0.4 and continues at 1.15.
                net(i, j) = QEL_3dPoint(x + 0.2 * std::sin(y + x), 0.3 * std::cos(x) + 0.8 * y + 0.1 * x * y,
                                        0.4 + 0.7 * y + 0.25 * std::sin(1.7 * x) + 0.05 * y * y);
                // The values stay between 0.7 and 1.3, because a weight of zero would make the
                // alignment refuse the net.
                if (rational)
                    weights(i, j) = 1.0 + 0.3 * std::cos(1.1 * x + 0.7 * y);
            }
    }

    // Runs one order alone on the current net, without the lower orders it builds on. Any order
    // outside 0 to 3 ends up in alignSurfaceG4.
    bool g(int order)
    {
        switch (order) {
        case 0:
            return alignSurfaceG0(net, weights, kv, seam, strips, planes, fit, stripPar, blend, exact);
        case 1:
            return alignSurfaceG1(net, weights, kv, seam, strips, planes, fit, stripPar, blend, exact, ends, formula,
                                  projection, scales, smooth, invert);
        case 2:
            return alignSurfaceG2(net, weights, kv, seam, strips, planes, fit, stripPar, blend, exact, ends, formula,
                                  projection, scales, smooth);
        case 3:
            return alignSurfaceG3(net, weights, kv, seam, strips, planes, fit, stripPar, blend, exact, ends, formula,
                                  projection, scales, smooth);
        default:
            return alignSurfaceG4(net, weights, kv, seam, strips, planes, fit, stripPar, blend, exact, ends, formula,
                                  projection, scales, smooth);
        }
    }
    // The call stands before "&& ok" so that the later orders still run after one has failed; the
    // other way round would short-circuit and leave them out.
    bool upTo(int order)
    {
        bool ok = true;
        for (int k = 0; k <= order; ++k)
            ok = g(k) && ok;
        return ok;
    }

    // The cross curve of control place i of side 0 (net column direction v at u index i), its
    // derivatives at v = start from the independent evaluator.
    std::vector<QEL_3dVector> crossDerivatives(size_t i, size_t depth) const
    {
        // Walks the second net index with kv[1], so the result describes side 0 only; a check on
        // another side would need the other knots or the far end of the domain.
        RationalCurve c{kv[1], {}, {}};
        for (size_t j = 0; j < net.columnCount(); ++j) {
            c.points.push_back(net(i, j));
            c.weights.push_back(weights(i, j));
        }
        // Entry k of the result is the k-th derivative, so depth must be at least the highest
        // index a test reads.
        return c.derivatives(kv[1].getDomain()[0], depth);
    }
};

// Both planes live at namespace scope, so their addresses stay valid in every Alignment and in its
// copies.
const QEL_Plane zPlane(QEL_3dPoint(0.0, 0.0, 0.0), QEL_3dVector(0.0, 0.0, 1.0));
const QEL_Plane xPlane(QEL_3dPoint(0.0, 0.0, 0.0), QEL_3dVector(1.0, 0.0, 0.0));

// One interior knot at degree 3 gives 5 points in u and two at degree 4 give 7 in v, so the net is
// 5 x 7. Side 0 then has five cross curves, and three aligned rows still leave four untouched.
Alignment cubicQuartic(bool rational)
{
    return Alignment(3, {0.0, 0.5, 1.0}, 4, {0.0, 0.3, 0.6, 1.0}, rational);
}

// Compares exactly, so even a rounding change in a point that should stay put is reported. The
// size assertions prevent indexing past the smaller net, but they leave only this helper; the
// calling test carries on.
void expectSame(MatrixOfQEL_3dPoint const& a, MatrixOfQEL_3dPoint const& b)
{
    ASSERT_EQ(a.rowCount(), b.rowCount());
    ASSERT_EQ(a.columnCount(), b.columnCount());
    for (size_t i = 0; i < a.rowCount(); ++i)
        for (size_t j = 0; j < a.columnCount(); ++j)
            EXPECT_EQ(a(i, j), b(i, j)) << i << ", " << j;
}

} // namespace

TEST(AlignSurfaceRows, ExtractRowFollowsTheSideTable)
{
    MatrixOfQEL_3dPoint net(3, 4);
    QEL_MatrixOfDouble w(3, 4, 0.0);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 4; ++j) {
            net(i, j) = QEL_3dPoint(static_cast<double>(i), static_cast<double>(j), 0.0);
            // The weight encodes its own place, (2, 3) giving 23, so a swapped index or a reversed
            // row shows up in the comparison.
            w(i, j) = static_cast<double>(10 * i + j);
        }
    // side, k, expected (i, j) of the points in order
    struct Case {
        QEL_SurfaceSide side;
        size_t k;
        std::vector<std::pair<size_t, size_t>> points;
    };
    // k counts inward from the side while the points keep the rising order of the free index.
    // V_MAX with k = 1 on four columns is j = 3 - 1 = 2, and U_MIN with k = 2 is i = 2.
    const std::vector<Case> cases = {
        {QEL_SIDE_V_MIN, 1, {{0, 1}, {1, 1}, {2, 1}}},
        {QEL_SIDE_U_MAX, 0, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
        {QEL_SIDE_V_MAX, 1, {{0, 2}, {1, 2}, {2, 2}}},
        {QEL_SIDE_U_MIN, 2, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
    };
    for (Case const& c : cases) {
        ListOfQEL_3dPoint row;
        QEL_ListOfDouble wrow;
        ASSERT_TRUE(extractRow(c.side, c.k, net, row));
        ASSERT_TRUE(extractRow(c.side, c.k, w, wrow));
        ASSERT_EQ(row.size(), c.points.size());
        for (size_t x = 0; x < row.size(); ++x) {
            EXPECT_EQ(row[x], net(c.points[x].first, c.points[x].second)) << c.side;
            EXPECT_EQ(wrow[x], w(c.points[x].first, c.points[x].second)) << c.side;
        }
    }
    ListOfQEL_3dPoint row;
    // The marker point shows that a refused call leaves the output list as it was. The limits are
    // the first values out of range: k = 4 on four columns and k = 3 on three rows.
    row.Append(QEL_3dPoint(7.0, 7.0, 7.0));
    EXPECT_FALSE(extractRow(QEL_SIDE_V_MIN, 4, net, row));
    EXPECT_FALSE(extractRow(QEL_SIDE_U_MAX, 3, net, row));
    EXPECT_FALSE(extractRow(QEL_SIDE_NONE, 0, net, row));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0], QEL_3dPoint(7.0, 7.0, 7.0));
}

TEST(AlignSurfaceMirror, G0PutsTheBoundaryRowOnThePlaneAndNothingElse)
{
    Alignment a = cubicQuartic(true);
    const MatrixOfQEL_3dPoint before = a.net;
    a.planes[0] = &zPlane;
    ASSERT_TRUE(a.g(0));
    for (size_t i = 0; i < a.net.rowCount(); ++i)
        for (size_t j = 0; j < a.net.columnCount(); ++j) {
            if (j == 0) {
                // The height must be exactly zero, while x and y may carry the rounding of the
                // projection.
                EXPECT_EQ(a.net(i, j)[2], 0.0);
                EXPECT_NEAR(a.net(i, j)[0], before(i, j)[0], 1e-15);
                EXPECT_NEAR(a.net(i, j)[1], before(i, j)[1], 1e-15);
            } else {
                EXPECT_EQ(a.net(i, j), before(i, j));
            }
        }
    // Already on the plane: unchanged.
    const MatrixOfQEL_3dPoint once = a.net;
    ASSERT_TRUE(a.g(0));
    expectSame(a.net, once);
}

TEST(AlignSurfaceMirror, G1MakesTheCrossLegsNormalToThePlane)
{
    for (bool inverted : {false, true}) {
        Alignment a = cubicQuartic(true);
        a.planes[0] = &zPlane;
        a.invert[0] = inverted;
        ASSERT_TRUE(a.g(0));
        // Taken after order 0, since the heights that order 1 must keep are measured from the
        // boundary row on the plane.
        const MatrixOfQEL_3dPoint before = a.net;
        ASSERT_TRUE(a.g(1));
        for (size_t i = 0; i < a.net.rowCount(); ++i) {
            const QEL_3dVector leg = a.net(i, 1) - a.net(i, 0);
            const double height = before(i, 1)[2] - before(i, 0)[2];
            EXPECT_NEAR(leg[0], 0.0, 1e-15);
            EXPECT_NEAR(leg[1], 0.0, 1e-15);
            // Row 1 keeps its height above the plane and gives up its sideways offset. In column 0
            // the leg becomes (0, 0, 1.15), or (0, 0, -1.15) when inverted.
            EXPECT_NEAR(leg[2], inverted ? -height : height, 1e-14);
            // The surface leaves the plane perpendicularly: the independent cross derivative.
            const QEL_3dVector d1 = a.crossDerivatives(i, 1)[1];
            // At a clamped start the first derivative is the first leg times a factor of degree,
            // knot span and weight ratio. The weights change its length but not its direction, so
            // the test also holds for the rational net.
            EXPECT_NEAR(d1[0], 0.0, 1e-12);
            EXPECT_NEAR(d1[1], 0.0, 1e-12);
            for (size_t j = 2; j < a.net.columnCount(); ++j)
                EXPECT_EQ(a.net(i, j), before(i, j));
        }
    }
}

TEST(AlignSurfaceMirror, G2EvensTheRatioOfSecondToFirstDerivative)
{
    for (bool rational : {false, true}) {
        Alignment a = cubicQuartic(rational);
        a.planes[0] = &zPlane;
        ASSERT_TRUE(a.upTo(1));
        const MatrixOfQEL_3dPoint before = a.net;
        // The target is the plain average of the ratios before order 2 runs, so it has to be
        // gathered first. After order 1 the first derivative points along z, which is why the z
        // components suffice.
        double mean = 0.0;
        const size_t nu = a.net.rowCount();
        for (size_t i = 0; i < nu; ++i) {
            const std::vector<QEL_3dVector> d = a.crossDerivatives(i, 2);
            mean += d[2][2] / d[1][2] / static_cast<double>(nu);
        }
        ASSERT_TRUE(a.g(2));
        for (size_t i = 0; i < nu; ++i) {
            const std::vector<QEL_3dVector> d = a.crossDerivatives(i, 2);
            EXPECT_NEAR(d[2][2] / d[1][2], mean, 1e-10) << rational;
            // Rows 0 and 1 stay; row 2 moves along the normal only.
            EXPECT_EQ(a.net(i, 0), before(i, 0));
            EXPECT_EQ(a.net(i, 1), before(i, 1));
            // The second derivative at the start depends on rows 0, 1 and 2 only. With the first
            // two fixed, sliding row 2 along the normal is enough to reach the mean.
            EXPECT_NEAR(a.net(i, 2)[0], before(i, 2)[0], 1e-13);
            EXPECT_NEAR(a.net(i, 2)[1], before(i, 2)[1], 1e-13);
            for (size_t j = 3; j < a.net.columnCount(); ++j)
                EXPECT_EQ(a.net(i, j), before(i, j));
        }
    }
}

TEST(AlignSurfaceMirror, G2LeavesAColumnWithoutCrossTangentOutOfTheMean)
{
    Alignment a = cubicQuartic(false);
    a.planes[0] = &zPlane;
    ASSERT_TRUE(a.upTo(1));
    // Column 2 loses its cross tangent.
    a.net(2, 1) = a.net(2, 0);
    const MatrixOfQEL_3dPoint before = a.net;
    double mean = 0.0;
    // Column 2 now has a zero first derivative and its ratio would divide by zero, so the mean
    // runs over the other four columns.
    for (size_t i : {0u, 1u, 3u, 4u}) {
        const std::vector<QEL_3dVector> d = a.crossDerivatives(i, 2);
        mean += d[2][2] / d[1][2] / 4.0;
    }
    ASSERT_TRUE(a.g(2));
    // A column left out of the mean is not moved either.
    EXPECT_EQ(a.net(2, 2), before(2, 2));
    for (size_t i : {0u, 1u, 3u, 4u}) {
        const std::vector<QEL_3dVector> d = a.crossDerivatives(i, 2);
        EXPECT_NEAR(d[2][2] / d[1][2], mean, 1e-10);
    }
}

TEST(AlignSurfaceMirror, G3MakesTheCrossCurvatureStationary)
{
    for (bool rational : {false, true}) {
        Alignment a = cubicQuartic(rational);
        a.planes[0] = &zPlane;
        // Tilt row 1 so that the cross curves are curved after G1 and G2 and row 3 has work.
        ASSERT_TRUE(a.upTo(3));
        for (size_t i = 0; i < a.net.rowCount(); ++i) {
            const std::vector<QEL_3dVector> d = a.crossDerivatives(i, 3);
            // d/dt of the squared curvature vanishes: (c1 x c2).(c1 x c3) |c1|^2 = 3 |c1 x c2|^2 (c1.c2).
            const QEL_3dVector c12 = CrossProduct(d[1], d[2]);
            // The squared curvature is |c1 x c2|^2 / |c1|^6. The derivative of c1 x c2 is c1 x c3,
            // because c2 x c2 vanishes, and setting the derivative of the quotient to zero gives
            // the equation above.
            const QEL_3dVector c13 = CrossProduct(d[1], d[3]);
            const double lhs = (c12 * c13) * d[1].LengthSqr();
            const double rhs = 3.0 * c12.LengthSqr() * (d[1] * d[2]);
            // The tolerance grows with the size of both sides; the added 1.0 keeps it usable when
            // they are near zero.
            EXPECT_NEAR(lhs, rhs, 1e-9 * (std::fabs(lhs) + std::fabs(rhs) + 1.0)) << rational << " " << i;
            // On a straight cross curve both sides are zero and the equation holds trivially, so
            // the test insists on real curvature.
            ASSERT_GT(c12.LengthSqr(), 1e-6);
        }
    }
}

TEST(AlignSurfaceMirror, G4MovesNoRowOfAPlaneSide)
{
    Alignment a(4, {0.0, 0.5, 1.0}, 4, {0.0, 0.3, 0.6, 1.0}, true);
    a.planes[0] = &zPlane;
    ASSERT_TRUE(a.upTo(3));
    const MatrixOfQEL_3dPoint before = a.net;
    // Having nothing to move counts as success, not as a refusal.
    ASSERT_TRUE(a.g(4));
    expectSame(a.net, before);
}

TEST(AlignSurfaceMirror, EveryOrderOnEverySide)
{
    // The plane through each side's boundary corner with the side's cross direction as normal:
    // after G0 .. G2 each side is mirror symmetric to its plane.
    for (int side = 0; side < 4; ++side) {
        Alignment a = cubicQuartic(true);
        const size_t nu = a.net.rowCount();
        const size_t nv = a.net.columnCount();
        // Sides 0 and 3 meet at net(0, 0), sides 1 and 2 at the opposite corner, so the chosen
        // point lies on the boundary row of the side under test.
        const QEL_3dPoint corner = side == 0 || side == 3 ? a.net(0, 0) : a.net(nu - 1, nv - 1);
        // The normals are tilted off the axes, so an alignment that merely overwrote one
        // coordinate would not pass.
        const QEL_3dVector normal = side % 2 == 0 ? QEL_3dVector(0.0, 1.0, 0.2) : QEL_3dVector(1.0, 0.1, 0.0);
        const QEL_Plane plane(corner, normal);
        a.planes[side] = &plane;
        ASSERT_TRUE(a.upTo(2));
        const QEL_3dVector n = plane.getNormal();
        ListOfQEL_3dPoint r0, r1;
        ASSERT_TRUE(extractRow(static_cast<QEL_SurfaceSide>(side), 0, a.net, r0));
        ASSERT_TRUE(extractRow(static_cast<QEL_SurfaceSide>(side), 1, a.net, r1));
        for (size_t j = 0; j < r0.size(); ++j) {
            // The conditions of orders 0 and 1 are checked after order 2 has run, which also shows
            // that order 2 does not spoil them.
            EXPECT_NEAR((r0[j] - corner) * n, 0.0, 1e-12) << side;
            EXPECT_NEAR(CrossProduct(r1[j] - r0[j], n).Length(), 0.0, 1e-12) << side;
        }
    }
}

TEST(AlignSurfaceFrame, SidesOnASeamAndClosedRows)
{
    // Closed in v: sides 0 and 2 lie on the seam and stay; side 3 is still aligned.
    Alignment a = cubicQuartic(false);
    // Marks the net as closed in v, which takes sides 0 and 2 out of the alignment even though
    // planes[0] is set.
    a.seam[1] = 0;
    a.planes[0] = &zPlane;
    a.planes[3] = &xPlane;
    const MatrixOfQEL_3dPoint before = a.net;
    ASSERT_TRUE(a.upTo(1));
    for (size_t j = 0; j < a.net.columnCount(); ++j) {
        EXPECT_EQ(a.net(0, j)[0], 0.0);
        EXPECT_NEAR(a.net(1, j)[1], a.net(0, j)[1], 1e-15);
    }
    // Includes the points (i, 0) from i = 2 on. They would drop to z = 0 if side 0 were still
    // aligned.
    for (size_t i = 2; i < a.net.rowCount(); ++i)
        for (size_t j = 0; j < a.net.columnCount(); ++j)
            EXPECT_EQ(a.net(i, j), before(i, j));
}

TEST(AlignSurfaceFrame, AdjacentSidesShareTheirCorners)
{
    Alignment a = cubicQuartic(false);
    a.planes[0] = &zPlane;
    a.planes[3] = &xPlane;
    // This corner is (0, 0.3, 0.4). Side 0 projects it to (0, 0.3, 0) and side 3 leaves it at (0,
    // 0.3, 0.4), so the shared value is (0, 0.3, 0.2).
    const QEL_3dPoint p = a.net(0, 0);
    ASSERT_TRUE(a.g(0));
    // The mean of the two projections.
    EXPECT_NEAR(a.net(0, 0)[0], 0.5 * p[0], 1e-15);
    EXPECT_EQ(a.net(0, 0)[1], p[1]);
    EXPECT_NEAR(a.net(0, 0)[2], 0.5 * p[2], 1e-15);
    // Taken between the two orders: (0, 1) is in row 1 of side 0 but on the boundary of side 3,
    // and (1, 0) is the reverse case.
    const QEL_3dPoint b01 = a.net(0, 1);
    const QEL_3dPoint b10 = a.net(1, 0);
    const QEL_3dPoint inner = a.net(1, 1);
    ASSERT_TRUE(a.g(1));
    // A row-1 point on the other side's boundary row keeps the boundary value.
    EXPECT_EQ(a.net(0, 1), b01);
    EXPECT_EQ(a.net(1, 0), b10);
    // The inner corner point is the mean of the two sides' values.
    const QEL_3dPoint fromSide0(a.net(1, 0)[0], a.net(1, 0)[1], inner[2]);
    // Each side replaces the coordinates along its plane with those of its own boundary point and
    // keeps the distance to the plane: side 0 keeps the inner z, side 3 the inner x.
    const QEL_3dPoint fromSide3(inner[0], a.net(0, 1)[1], a.net(0, 1)[2]);
    const QEL_3dPoint mean = 0.5 * (fromSide0 + fromSide3);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(a.net(1, 1)[c], mean[c], 1e-14);
}

TEST(AlignSurfaceFrame, OppositeSidesNeverClaimTheSameRow)
{
    // nv = 5 and both v sides able to take three rows: both are cut to two, so G2 moves neither.
    Alignment a(3, {0.0, 0.5, 1.0}, 3, {0.0, 0.5, 1.0}, false);
    const QEL_Plane top(a.net(0, a.net.columnCount() - 1), QEL_3dVector(0.0, 0.0, 1.0));
    a.planes[0] = &zPlane;
    a.planes[2] = &top;
    ASSERT_TRUE(a.upTo(1));
    const MatrixOfQEL_3dPoint before = a.net;
    // Three rows from each end would need six of the five, and both sides would claim j = 2. With
    // two each that middle row belongs to neither side, and order 2 succeeds without moving
    // anything.
    ASSERT_TRUE(a.g(2));
    expectSame(a.net, before);
}

TEST(AlignSurfaceFrame, BadArgumentsAreRefusedAndLeaveTheNet)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Every order is tried, including order 4, which moves no row for a plane side; the arguments
    // are therefore checked even when there is nothing to align. Each block changes one argument
    // in a fresh copy so that the causes stay separate.
    for (int k = 0; k <= 4; ++k) {
        Alignment a = cubicQuartic(true);
        a.planes[0] = &zPlane;
        const MatrixOfQEL_3dPoint before = a.net;
        {
            Alignment b = a;
            // The point (1, 2) lies outside the row that order 0 moves, so the whole weight matrix
            // is checked and not just the rows in use.
            b.weights(1, 2) = 0.0;
            EXPECT_FALSE(b.g(k));
            expectSame(b.net, before);
        }
        {
            Alignment b = a;
            b.weights(0, 0) = nan;
            EXPECT_FALSE(b.g(k));
            expectSame(b.net, before);
        }
        {
            Alignment b = a;
            b.weights = QEL_MatrixOfDouble(2, 2, 1.0);
            EXPECT_FALSE(b.g(k));
            expectSame(b.net, before);
        }
        {
            Alignment b = a;
            // The knots still ask for 5 x 7 points. The snapshot is taken after resizing because
            // the original net no longer has a comparable size.
            b.net.resize(3, 3);
            const MatrixOfQEL_3dPoint small = b.net;
            EXPECT_FALSE(b.g(k));
            expectSame(b.net, small);
        }
        {
            Alignment b = a;
            b.blend = nan;
            EXPECT_FALSE(b.g(k));
            expectSame(b.net, before);
        }
        {
            Alignment b = a;
            b.kv[1] = QEL_KnotVector();
            EXPECT_FALSE(b.g(k));
            expectSame(b.net, before);
        }
        EXPECT_FALSE(alignSurfaceG0(a.net, a.weights, nullptr, a.seam, a.strips, a.planes, a.fit, a.stripPar, 0.0,
                                    a.exact));
        expectSame(a.net, before);
    }
}

TEST(AlignSurfaceFrame, NullOptionalArraysMeanNoTargets)
{
    Alignment a = cubicQuartic(false);
    const MatrixOfQEL_3dPoint before = a.net;
    // Only the net, the weights and the knots are required. Without seams, strips or planes the
    // call succeeds and changes nothing.
    EXPECT_TRUE(alignSurfaceG0(a.net, a.weights, a.kv, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0, nullptr));
    EXPECT_TRUE(alignSurfaceG1(a.net, a.weights, a.kv, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0, nullptr,
                               nullptr, nullptr, QEL_3dVector::Zero, nullptr, nullptr, nullptr));
    expectSame(a.net, before);
    // A plane that is not valid is no target.
    const QEL_Plane broken(QEL_3dPoint(0.0, 0.0, 0.0), QEL_3dVector(0.0, 0.0, 0.0));
    a.planes[0] = &broken;
    // The zero normal makes the plane invalid, and it is passed over at all five orders instead of
    // causing a failure.
    EXPECT_TRUE(a.upTo(4));
    expectSame(a.net, before);
}

TEST(AlignSurfaceFrame, ABlendedWriteBackWithoutClampedDirectionFails)
{
    Alignment a = cubicQuartic(false);
    // The last argument turns clamping off in both directions, which leaves no direction along
    // which a displacement could be completed.
    a.kv[0] = QEL_KnotVector(3, a.net.rowCount(), QEL_Interval(0.0, 1.0), false);
    a.kv[1] = QEL_KnotVector(4, a.net.columnCount(), QEL_Interval(0.0, 1.0), false);
    a.planes[0] = &zPlane;
    a.blend = 0.5;
    const MatrixOfQEL_3dPoint before = a.net;
    for (int k = 0; k <= 3; ++k) {
        EXPECT_FALSE(a.g(k));
        // A refused order must not leave its own rows half written; the next order in the loop
        // also starts from this unchanged net.
        expectSame(a.net, before);
    }
}

// A blended write-back spreads the displacement of the moved rows over the net: side 0 is put
// onto the plane z = 0, its displacement d_i falls off linearly across the net (the control
// points of a linear function lie at the Greville abscissae), and every other point moves by
// blend d_i (1 - tau_j).
TEST(AlignSurfaceFrame, ABlendedWriteBackSpreadsTheCompletedDisplacement)
{
    for (double blend : {1.0, 0.5}) {
        Alignment a = cubicQuartic(false);
        a.planes[0] = &zPlane;
        a.blend = blend;
        const MatrixOfQEL_3dPoint before = a.net;
        ASSERT_TRUE(a.g(0));
        QEL_ListOfDouble g;
        ASSERT_TRUE(a.kv[1].getGrevilleAbscissae(g));
        const QEL_Interval dom = a.kv[1].getDomain();
        const size_t nu = a.net.rowCount(), nv = a.net.columnCount();
        for (size_t i = 0; i < nu; ++i) {
            // The moved row takes its full displacement whatever the blend; the factor applies
            // only to the rows behind it.
            EXPECT_EQ(a.net(i, 0), QEL_3dPoint(before(i, 0)[0], before(i, 0)[1], 0.0));
            const QEL_3dVector d(0.0, 0.0, -before(i, 0)[2]);
            for (size_t j = 1; j < nv; ++j) {
                // Maps the abscissa to 0 at side 0 and 1 at the far side. For j = 1 it is 0.3 / 4
                // = 0.075, so with blend 0.5 the point moves by 0.5 * 0.925 = 0.4625 of d. In
                // column 0, where d is -0.4 in z, that lowers it by 0.185. The last row has tau =
                // 1 and stays.
                const double tau = (g[j] - dom[0]) / (dom[1] - dom[0]);
                EXPECT_LT(a.net(i, j).Dist(before(i, j) + (blend * (1.0 - tau)) * d), 1e-12) << i << " " << j;
            }
        }
    }
}

TEST(AlignSurfaceFrame, ABlendedWriteBackThatOverflowsMovesNothing)
{
    // The displacement of about 1e300 is still finite, but times the blend of 1e10 it exceeds the
    // range of a double. Row 0 alone could be written, yet it must stay too, so the result has to
    // be checked before the net is touched.
    const QEL_Plane far(QEL_3dPoint(0.0, 0.0, 1e300), QEL_3dVector(0.0, 0.0, 1.0));
    Alignment a = cubicQuartic(false);
    a.planes[0] = &far;
    a.blend = 1e10;
    const MatrixOfQEL_3dPoint before = a.net;
    EXPECT_FALSE(a.g(0));
    expectSame(a.net, before);
}

// Only u clamped: the displacement is completed along u alone, each column falling off linearly
// from the moved row 0 (side 3 put onto the plane x = 0).
TEST(AlignSurfaceFrame, ABlendedWriteBackWithOneClampedDirectionCompletesAlongIt)
{
    Alignment a = cubicQuartic(false);
    // Leaves u as the only clamped direction. Side 3 is used because u is its cross direction, so
    // the completion runs away from the moved row.
    a.kv[1] = QEL_KnotVector(4, a.net.columnCount(), QEL_Interval(0.0, 1.0), false);
    a.planes[3] = &xPlane;
    a.blend = 0.5;
    const MatrixOfQEL_3dPoint before = a.net;
    ASSERT_TRUE(a.g(0));
    QEL_ListOfDouble g;
    ASSERT_TRUE(a.kv[0].getGrevilleAbscissae(g));
    const QEL_Interval dom = a.kv[0].getDomain();
    for (size_t j = 0; j < a.net.columnCount(); ++j) {
        EXPECT_EQ(a.net(0, j), QEL_3dPoint(0.0, before(0, j)[1], before(0, j)[2]));
        const QEL_3dVector d(-before(0, j)[0], 0.0, 0.0);
        for (size_t i = 1; i < a.net.rowCount(); ++i) {
            // For i = 1 the abscissa is 0.5 / 3, about 0.167, so the point moves by 0.5 * 0.833,
            // about 0.417 of d; at the last i it is 1 and nothing moves.
            const double sigma = (g[i] - dom[0]) / (dom[1] - dom[0]);
            EXPECT_LT(a.net(i, j).Dist(before(i, j) + (0.5 * (1.0 - sigma)) * d), 1e-12) << i << " " << j;
        }
    }
}
