#include "qel/utils/DistUtils.h"

#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/UtilsDistanceServices.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "support/TestSurfaces.h"
#include "tests/utils/DistFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using DU = QEL_DistUtils;
using namespace dist_test;

TEST(DistNets, SmallNetsAndTheWalk)
{
    QEL_3dPoint foot;
    QEL_2dPoint index;
    double d = 0;
    DU::closestPoint(QEL_3dPoint(1, 1, 1), MatrixOfQEL_3dPoint(), foot, &index, &d);
    EXPECT_EQ(foot, QEL_3dPoint::Unset);
    EXPECT_EQ(index, QEL_2dPoint::Unset);
    EXPECT_EQ(d, QEL_UNSET);
    MatrixOfQEL_3dPoint one(1, 1);
    one(0, 0) = QEL_3dPoint(0, 0, 0);
    DU::closestPoint(QEL_3dPoint(0, 0, 2), one, foot, &index, &d);
    EXPECT_EQ(index, QEL_2dPoint(0, 0));
    EXPECT_EQ(d, 2.0);
    MatrixOfQEL_3dPoint row(1, 3), column(3, 1);
    for (size_t k = 0; k < 3; ++k)
        row(0, k) = column(k, 0) = QEL_3dPoint(double(k), 0, 0);
    DU::closestPoint(QEL_3dPoint(1.5, 1, 0), row, foot, &index, &d);
    EXPECT_EQ(index, QEL_2dPoint(0, 1.5));
    DU::closestPoint(QEL_3dPoint(1.5, 1, 0), column, foot, &index, &d);
    EXPECT_EQ(index, QEL_2dPoint(1.5, 0));
    // A flat 5 x 4 grid: the walk ends in the quad under the point.
    MatrixOfQEL_3dPoint grid(5, 4);
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = 0; j < 4; ++j)
            grid(i, j) = QEL_3dPoint(double(i), double(j), 0);
    DU::closestPoint(QEL_3dPoint(2.3, 1.6, 1), grid, foot, &index, &d);
    EXPECT_NEAR(index[0], 2.3, 1e-12);
    EXPECT_NEAR(index[1], 1.6, 1e-12);
    EXPECT_NEAR(d, 1.0, 1e-12);
}

// A cylinder sampled with its seam twice: from row 0 the walk crosses to row n - 2.
TEST(DistNets, SeamCrossing)
{
    const size_t n = 13, m = 4;
    MatrixOfQEL_3dPoint net(n, m);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < m; ++j) {
            const double a = 2 * PI * double(i) / double(n - 1);
            net(i, j) = QEL_3dPoint(std::cos(a), std::sin(a), double(j));
        }
    net(n - 1, 0) = net(0, 0);
    // Just below the seam angle: nearest sample in row 0, foot in the last quad row.
    const double a = -0.2;
    QEL_3dPoint foot;
    QEL_2dPoint index;
    double d = 0;
    DU::closestPoint(QEL_3dPoint(2 * std::cos(a), 2 * std::sin(a), 1.5), net, foot, &index, &d);
    EXPECT_GT(index[0], double(n - 2));
    EXPECT_NEAR(index[1], 1.5, 1e-12);
}

TEST(DistSurfaces, PlaneBorderSlideAndCorner)
{
    const QEL_Surface3d_ptr s = plane();
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0;
    QEL_CurveSide sides[2];
    // Beyond the border u = 1 (x = 2): the foot slides along it to the perpendicular.
    DU::closestPoint(QEL_3dPoint(3, 0.37, 0.5), s, foot, &uv, &d, sides);
    EXPECT_EQ(sides[0], QEL_CURVE_END);
    EXPECT_EQ(sides[1], QEL_CURVE_BOTH_ENDS);
    EXPECT_EQ(uv[0], 1.0);
    EXPECT_NEAR(uv[1], 0.37, 1e-12);
    EXPECT_NEAR(d, std::hypot(1.0, 0.5), 1e-12);
    // Beyond a corner: both sides.
    DU::closestPoint(QEL_3dPoint(-1, -1, 0.2), s, foot, &uv, &d, sides);
    EXPECT_EQ(sides[0], QEL_CURVE_START);
    EXPECT_EQ(sides[1], QEL_CURVE_START);
    EXPECT_EQ(foot, QEL_3dPoint(0, 0, 0));
    // Above the interior: the perpendicular foot, sides -1; the local form from that foot moves
    // no more.
    DU::closestPoint(QEL_3dPoint(1.2, 0.4, 2), s, foot, &uv, &d, sides);
    EXPECT_NEAR(foot.Dist(QEL_3dPoint(1.2, 0.4, 0)), 0.0, 1e-12);
    EXPECT_EQ(sides[0], QEL_CURVE_BOTH_ENDS);
    QEL_Interval U(0, 1), V(0, 1);
    DU::closestPoint(QEL_3dPoint(1.2, 0.4, 0), s, uv, U, V, foot, &uv, &d, sides);
    EXPECT_NEAR(d, 0.0, 1e-14);
    // A start outside the ranges: both become the G1 ranges at the start.
    QEL_Interval badU(5, 6), badV;
    DU::closestPoint(QEL_3dPoint(1.2, 0.4, 1), s, QEL_2dPoint(0.3, 0.3), badU, badV, foot, &uv, &d, sides);
    EXPECT_EQ(badU, QEL_Interval(0, 1));
    EXPECT_EQ(badV, QEL_Interval(0, 1));
    EXPECT_NEAR(d, 1.0, 1e-12);
}

TEST(DistSurfaces, SpherePole)
{
    const QEL_Surface3d_ptr s = sphere();
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0;
    // Straight above the north pole: the pole.
    DU::closestPoint(QEL_3dPoint(0, 0, 2), s, foot, &uv, &d, nullptr);
    EXPECT_NEAR(foot.Dist(QEL_3dPoint(0, 0, 1)), 0.0, 1e-12);
    EXPECT_NEAR(d, 1.0, 1e-12);
    // Random points away from the poles: the radial foot.
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> x(-2, 2);
    for (int k = 0; k < 30; ++k) {
        QEL_3dPoint p(x(rng), x(rng), x(rng));
        p[2] *= 0.5;
        const double r = QEL_3dVector(p[0], p[1], p[2]).Length();
        DU::closestPoint(p, s, foot, &uv, &d, nullptr);
        EXPECT_NEAR(d, std::fabs(r - 1.0), 1e-9) << k;
        EXPECT_NEAR(foot.Dist(p * (1.0 / r)), 0.0, 1e-8) << k;
    }
    // On the pole the parameters stay.
    QEL_Interval U = s->getDomain(QEL_PARAM_U), V = s->getDomain(QEL_PARAM_V);
    const QEL_2dPoint pole(1.0, PI / 2);
    DU::closestPoint(QEL_3dPoint(0, 0, 1), s, pole, U, V, foot, &uv, &d, nullptr);
    EXPECT_EQ(uv, pole);
    EXPECT_NEAR(d, 0.0, 1e-12);
}

// 30 x 30 samples of a folded sheet lead to the wrong layer; the global form still finds the
// nearest one.
TEST(DistSurfaces, FoldedSurfaceGlobalMinimum)
{
    const QEL_Surface3d_ptr s = foldedSurface();
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> x(-0.5, 5.5), y(-0.5, 5.5), z(-0.2, 0.5);
    for (int k = 0; k < 40; ++k) {
        const QEL_3dPoint p(x(rng), y(rng), z(rng));
        const double truth = bruteMinimum2([&](double u, double v) { return p.Dist(s->getPointAt(u, v)); },
                                           QEL_Interval(0, 1), QEL_Interval(0, 1), 150);
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        double d = 0;
        DU::closestPoint(p, s, foot, &uv, &d, nullptr);
        EXPECT_NEAR(d, truth, 1e-8) << k;
        EXPECT_NEAR(foot.Dist(s->getPointAt(uv[0], uv[1])), 0.0, 1e-12);
    }
}

TEST(DistSurfaces, ListsAndFailures)
{
    const QEL_3dPoint p(1, 0.5, 1);
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0;
    QEL_CurveSide sides[2] = {QEL_CURVE_START, QEL_CURVE_START};
    QEL_Surface3d_ptr none;
    DU::closestPoint(p, none, foot, &uv, &d, sides);
    EXPECT_EQ(foot, QEL_3dPoint::Unset);
    EXPECT_EQ(uv, QEL_2dPoint::Unset);
    EXPECT_EQ(d, QEL_UNSET);
    EXPECT_EQ(sides[1], QEL_CURVE_BOTH_ENDS);
    auto* bad = new qel_test::TestSurface();
    bad->valid = false;
    QEL_Surface3d_ptr invalid;
    invalid.Create(bad);
    QEL_Interval U(0, 1), V(0, 1);
    DU::closestPoint(p, invalid, QEL_2dPoint(0.5, 0.5), U, V, foot, &uv, &d, sides);
    EXPECT_EQ(d, QEL_UNSET);
    EXPECT_EQ(U, QEL_Interval(0, 1));
    // Sample lists that do not fit the net.
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::getDiscretization(QEL_Surface3d_ptr(plane()), u, v, net, nullptr, nullptr, 5, 5, 0, 0, 0, 0);
    u.RemoveEnd();
    DU::closestPoint(p, plane(), u, v, net, foot, &uv, &d, sides);
    EXPECT_EQ(d, QEL_UNSET);

    // A list: empty keeps the index; an invalid hinted surface does not stop the search.
    ListOfQEL_Surface3d_ptr list;
    size_t index = 7;
    DU::closestPoint(p, list, index, foot, &uv, &d, sides);
    EXPECT_EQ(index, 7u);
    EXPECT_EQ(d, QEL_UNSET);
    list.Append(invalid);
    list.Append(plane());
    index = 0;
    DU::closestPoint(p, list, index, foot, &uv, &d, sides);
    EXPECT_EQ(index, 1u);
    EXPECT_NEAR(d, 1.0, 1e-12);
    // Only invalid surfaces: the first visited, failure outputs.
    ListOfQEL_Surface3d_ptr invalids;
    invalids.Append(invalid);
    invalids.Append(invalid);
    index = 1;
    DU::closestPoint(p, invalids, index, foot, &uv, &d, sides);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(foot, QEL_3dPoint::Unset);
    // The strictly nearest of two planes wins when the hint's foot lies on its border.
    QEL_NurbsSurface3d_ptr lifted = plane();
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 2; ++j) {
            QEL_3dPoint q;
            lifted->getControlPoint(i, j, q);
            lifted->setControlPoint(i, j, q + QEL_3dVector(3, 0, 0.5));
        }
    ListOfQEL_Surface3d_ptr two;
    two.Append(plane());
    two.Append(lifted);
    index = 0;
    DU::closestPoint(QEL_3dPoint(3.5, 0.5, 0.9), two, index, foot, &uv, &d, sides);
    EXPECT_EQ(index, 1u);
    EXPECT_NEAR(d, 0.4, 1e-12);
}

// The distance services of the projection and surface utilities forward to the closest points and
// leave their outputs alone when there is no foot.
TEST(DistServices, DefaultsForwardToTheClosestPoints)
{
    using Services = qel_detail::UtilsDistanceServices;
    const QEL_Surface3d_ptr s = plane();
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0;
    QEL_CurveSide sides[2];
    ASSERT_TRUE(Services::closestOnSurface(QEL_3dPoint(1.2, 0.4, 2), s, foot, &uv, &d, sides));
    EXPECT_NEAR(uv.Dist(QEL_2dPoint(0.6, 0.4)), 0.0, 1e-12);
    EXPECT_NEAR(d, 2.0, 1e-12);
    QEL_Interval U(0, 1), V(0, 1);
    ASSERT_TRUE(Services::closestOnSurfaceFrom(QEL_3dPoint(3, 0.5, 0), s, QEL_2dPoint(0.5, 0.5), U, V, foot, &uv,
                                               &d, sides));
    EXPECT_EQ(uv[0], 1.0);
    EXPECT_EQ(sides[0], QEL_CURVE_END);
    const QEL_3dPoint keep(7, 7, 7);
    foot = keep;
    d = 5;
    EXPECT_FALSE(Services::closestOnSurface(QEL_3dPoint(1, 1, 1), QEL_Surface3d_ptr(), foot, &uv, &d, sides));
    EXPECT_EQ(foot, keep);
    EXPECT_EQ(d, 5.0);

    QEL_NurbsCurve2d_ptr segment;
    segment.Create(new QEL_NurbsCurve2d(QEL_2dPoint(0, 0), QEL_2dPoint(2, 0), QEL_Interval(0, 1)));
    QEL_Interval range(0, 1);
    QEL_2dPoint f2;
    double t = 0;
    ASSERT_TRUE(Services::closestOnCurve2dFrom(QEL_2dPoint(0.5, 1), QEL_Curve2d_ptr(segment), 0.9, range, f2, &t, &d,
                                               nullptr));
    EXPECT_NEAR(t, 0.25, 1e-12);
    EXPECT_NEAR(d, 1.0, 1e-12);
    range = QEL_Interval(0, 1);
    t = 3;
    EXPECT_FALSE(Services::closestOnCurve2dFrom(QEL_2dPoint(0.5, 1), QEL_Curve2d_ptr(), 0.5, range, f2, &t, &d,
                                                nullptr));
    EXPECT_EQ(t, 3.0);
    EXPECT_EQ(range, QEL_Interval(0, 1));
}

} // namespace
