#include "ScatteredCase.h"

#include "qel/fitting/ApproxUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using QEL_ApproxUtils::Weight;
using fit_test::RationalNet;
using fit_test::Scattered;
using fit_test::expectNet;
using fit_test::listOf;
using fit_test::randomParams;

namespace {

const double PI = 3.14159265358979323846;


QEL_KnotVector bicubicU() { return QEL_KnotVector(3, 5, QEL_Interval(0.0, 1.0), true); }
QEL_KnotVector bicubicV() { return QEL_KnotVector(3, 6, QEL_Interval(-1.0, 2.0), true); }

}  // namespace

TEST(ScatteredNetFit, RandomSamplesOfARationalBicubicGiveBackItsNet)
{
    const RationalNet surface(bicubicU(), bicubicV(), true);
    Scattered data;
    data.sample(surface, randomParams(400, QEL_Interval(0, 1), QEL_Interval(-1, 2), 7));
    MatrixOfQEL_3dPoint net;
    ASSERT_TRUE(data.fit(false, surface.ku, surface.kv, &surface.weights, net));
    expectNet(net, surface.net, 1e-9);

    // Every weighting of consistent data gives the same net: corners, fixed points, the larger of
    // the two weights, per-point weights.
    data.fixed.Append(3);
    data.fixed.Append(100);
    data.maxPointWeight = true;
    ASSERT_TRUE(data.fit(false, surface.ku, surface.kv, &surface.weights, net));
    expectNet(net, surface.net, 1e-9);
    QEL_ListOfDouble perPoint;
    for (size_t k = 0; k < data.points.size(); ++k)
        perPoint.Append(0.5 + double(k % 7));
    data.pointWeights = &perPoint;
    ASSERT_TRUE(data.fit(false, surface.ku, surface.kv, &surface.weights, net));
    expectNet(net, surface.net, 1e-9);
}

TEST(ScatteredNetFit, DerivativeConditionsCompleteTooFewPoints)
{
    for (bool rational : {false, true}) {
        const RationalNet surface(bicubicU(), bicubicV(), rational);
        Scattered data;
        // 12 points cannot fix 30 control points; 18 conditions of each kind can.
        data.sample(surface, randomParams(12, QEL_Interval(0, 1), QEL_Interval(-1, 2), 11));
        for (size_t k = 0; k < 5; ++k)
            data.condition(k, surface, randomParams(18, QEL_Interval(0, 1), QEL_Interval(-1, 2), 20 + unsigned(k)));
        MatrixOfQEL_3dPoint net;
        ASSERT_TRUE(data.fit(false, surface.ku, surface.kv, rational ? &surface.weights : nullptr, net)) << rational;
        expectNet(net, surface.net, 1e-8);
    }
}

TEST(ScatteredNetFit, ClosedDirectionsRepeatTheirFirstRows)
{
    // Periodic in u (the last three control rows repeat the first three), clamped in v.
    const QEL_KnotVector ku(3, listOf({0.0, 0.2, 0.35, 0.5, 0.7, 0.85, 1.0}), true);
    RationalNet surface(ku, QEL_KnotVector(2, 5, QEL_Interval(0.0, 1.0), true), false);
    const size_t nu = surface.net.rowCount(), free = nu - 3;
    for (size_t i = free; i < nu; ++i)
        for (size_t j = 0; j < surface.net.columnCount(); ++j)
            surface.net(i, j) = surface.net(i - free, j);
    Scattered data;
    data.sample(surface, randomParams(300, ku.getDomain(), QEL_Interval(0, 1), 3));
    data.seamU = 2;
    MatrixOfQEL_3dPoint net;
    ASSERT_TRUE(data.fit(false, surface.ku, surface.kv, nullptr, net));
    expectNet(net, surface.net, 1e-9);
    for (size_t i = free; i < nu; ++i)
        for (size_t j = 0; j < net.columnCount(); ++j)
            EXPECT_EQ(net(i, j), net(i - free, j));

    // A seam the knot vector does not support.
    MatrixOfQEL_3dPoint untouched(1, 1);
    data.seamV = 1;
    EXPECT_FALSE(data.fit(false, surface.ku, surface.kv, nullptr, untouched));
    EXPECT_EQ(untouched.rowCount(), 1u);
}

TEST(ScatteredNetFit, SmoothingKeepsWhatItDoesNotPenalise)
{
    // A plane over a net whose points follow their Greville abscissae has no bending: the bending
    // rows leave it exact, and they fill the gap of a band without data, wider than the support
    // of a basis function.
    const QEL_KnotVector ku(3, 16, QEL_Interval(0.0, 1.0), true), kv(2, 6, QEL_Interval(0.0, 1.0), true);
    RationalNet plane(ku, kv, false);
    QEL_ListOfDouble gu, gv;
    ASSERT_TRUE(ku.getGrevilleAbscissae(gu));
    ASSERT_TRUE(kv.getGrevilleAbscissae(gv));
    for (size_t i = 0; i < gu.size(); ++i)
        for (size_t j = 0; j < gv.size(); ++j)
            plane.net(i, j) = QEL_3dPoint(gu[i], gv[j], 0.3 * gu[i] - 0.7 * gv[j] + 1.0);
    Scattered data;
    ListOfQEL_2dPoint params;
    const ListOfQEL_2dPoint all = randomParams(400, QEL_Interval(0, 1), QEL_Interval(0, 1), 5);
    for (size_t k = 0; k < all.size(); ++k)
        if (all[k][0] < 0.3 || all[k][0] > 0.7)
            params.Append(all[k]);
    data.sample(plane, params);
    MatrixOfQEL_3dPoint net;
    EXPECT_FALSE(data.fit(false, ku, kv, nullptr, net));
    ASSERT_TRUE(data.fit(false, ku, kv, nullptr, net, Weight(0.1), Weight(0.1)));
    expectNet(net, plane.net, 1e-9);

    // A closed row of control points on an ellipse, traversed once at equal steps, is all the
    // ellipse rows keep; third differences vanish on the equally spaced v rows.
    const QEL_KnotVector cyclic(3, 11, QEL_Interval(0.0, 1.0), false);
    RationalNet tube(cyclic, QEL_KnotVector(3, 7, QEL_Interval(0.0, 1.0), false), false);
    const size_t m = tube.net.rowCount() - 3;
    for (size_t i = 0; i < tube.net.rowCount(); ++i)
        for (size_t j = 0; j < tube.net.columnCount(); ++j) {
            const double a = 2.0 * PI * double(i % m) / double(m);
            tube.net(i, j) = QEL_3dPoint(2.0 * std::cos(a) + 0.1 * double(j), std::sin(a), double(j));
        }
    Scattered ring;
    ring.sample(tube, randomParams(400, cyclic.getDomain(), tube.kv.getDomain(), 9));
    ring.seamU = 2;
    ASSERT_TRUE(ring.fit(false, tube.ku, tube.kv, nullptr, net, Weight(0.0, 0.0, 0.5), Weight(0.0, 0.3)));
    expectNet(net, tube.net, 1e-9);
}

TEST(ScatteredNetFit, VectorsFitTheSameNumbers)
{
    const RationalNet surface(bicubicU(), bicubicV(), true);
    Scattered data;
    data.sample(surface, randomParams(200, QEL_Interval(0, 1), QEL_Interval(-1, 2), 13));
    for (size_t k = 0; k < data.points.size(); ++k)
        data.points[k] += QEL_3dVector(0.01 * std::sin(double(k)), 0.0, 0.02 * std::cos(double(3 * k)));
    data.condition(0, surface, randomParams(10, QEL_Interval(0, 1), QEL_Interval(-1, 2), 14));
    data.condition(3, surface, randomParams(10, QEL_Interval(0, 1), QEL_Interval(-1, 2), 15));
    MatrixOfQEL_3dPoint points;
    MatrixOfQEL_3dVector fitted;
    const Weight wu(0.01, 0.001), wv(0.02);
    ASSERT_TRUE(data.fit(false, surface.ku, surface.kv, &surface.weights, points, wu, wv));
    ASSERT_TRUE(data.fitWith(false, data.vectors(), surface.ku, surface.kv, &surface.weights, fitted, wu, wv));
    fit_test::expectSameNumbers(fitted, points);
}

TEST(ScatteredNetFit, RejectedArgumentsLeaveTheNetUntouched)
{
    const RationalNet surface(bicubicU(), bicubicV(), true);
    Scattered good;
    good.sample(surface, randomParams(100, QEL_Interval(0, 1), QEL_Interval(-1, 2), 17));
    const MatrixOfQEL_3dPoint before(2, 2);
    MatrixOfQEL_3dPoint net = before;

    Scattered longParams = good;
    longParams.params.Append(QEL_2dPoint(0.5, 0.5));
    EXPECT_FALSE(longParams.fit(false, surface.ku, surface.kv, nullptr, net));
    Scattered lonelyCondition = good;
    lonelyCondition.derivParams[2].Append(QEL_2dPoint(0.5, 0.5));
    EXPECT_FALSE(lonelyCondition.fit(false, surface.ku, surface.kv, nullptr, net));
    // Dropped for degree 1, but still compared.
    EXPECT_FALSE(lonelyCondition.fit(false, QEL_KnotVector(1, 5, QEL_Interval(0, 1), true), surface.kv, nullptr, net));
    QEL_ListOfDouble fewWeights;
    fewWeights.resize(3);
    Scattered weighted = good;
    weighted.pointWeights = &fewWeights;
    EXPECT_FALSE(weighted.fit(false, surface.ku, surface.kv, nullptr, net));
    const QEL_MatrixOfDouble smallWeights(5, 5, 1.0);
    EXPECT_FALSE(good.fit(false, surface.ku, surface.kv, &smallWeights, net));
    QEL_MatrixOfDouble zeroWeight = surface.weights;
    zeroWeight(2, 3) = 0.0;
    EXPECT_FALSE(good.fit(false, surface.ku, surface.kv, &zeroWeight, net));
    EXPECT_FALSE(good.fit(false, QEL_KnotVector(), surface.kv, nullptr, net));
    EXPECT_FALSE(good.fit(false, surface.ku, QEL_KnotVector(0, 4, QEL_Interval(0, 1), true), nullptr, net));
    EXPECT_EQ(net, before);

    // Too few data for the control points: false, the net resized.
    Scattered few;
    few.sample(surface, randomParams(20, QEL_Interval(0, 1), QEL_Interval(-1, 2), 19));
    EXPECT_FALSE(few.fit(false, surface.ku, surface.kv, nullptr, net));
    EXPECT_EQ(net.rowCount(), 5u);
    EXPECT_EQ(net.columnCount(), 6u);

    // Unset parameters cannot be evaluated.
    Scattered unset = good;
    unset.params[4] = QEL_2dPoint(QEL_UNSET, 0.5);
    EXPECT_FALSE(unset.fit(false, surface.ku, surface.kv, nullptr, net));
}

TEST(ScatteredNetFit, RowWeightsOfCornersBordersAndFixedPoints)
{
    // A bilinear patch; along v = 0 only the control points (0, 0) and (1, 0) act, and the data
    // there disagree in z: 1 at the corner (0, 0), 0 on the border at (0.5, 0) and at the corner
    // (1, 0). The least-squares z of the two control points follows from the three row weights.
    const QEL_KnotVector linear(1, 2, QEL_Interval(0.0, 1.0), true);
    Scattered data;
    const double at[5][3] = {{0, 0, 1}, {0.5, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (const auto& p : at) {
        data.params.Append(QEL_2dPoint(p[0], p[1]));
        data.points.Append(QEL_3dPoint(p[0], p[1], p[2]));
    }
    struct Case {
        bool maxPointWeight;
        bool fixBorder;
        double corner, border;
    };
    const Case cases[] = {{false, false, 100.0, 10.0}, {true, false, 10.0, 10.0}, {false, true, 100.0, 100.0}};
    for (const Case& c : cases) {
        data.maxPointWeight = c.maxPointWeight;
        data.fixed.RemoveAll(true);
        if (c.fixBorder)
            data.fixed.Append(1);
        MatrixOfQEL_3dPoint net;
        ASSERT_TRUE(data.fit(false, linear, linear, nullptr, net));
        const double a = c.corner * c.corner, b = c.border * c.border / 4.0;
        const double det = (a + b) * (b + a) - b * b;
        EXPECT_NEAR(net(0, 0)[2], a * (b + a) / det, 1e-12);
        EXPECT_NEAR(net(1, 0)[2], -a * b / det, 1e-12);
        EXPECT_NEAR(net(0, 1)[2], 0.0, 1e-12);
        EXPECT_NEAR(net(1, 1)[2], 0.0, 1e-12);
        EXPECT_NEAR(net(1, 0)[0], 1.0, 1e-12);
        EXPECT_NEAR(net(0, 1)[1], 1.0, 1e-12);
    }
}
