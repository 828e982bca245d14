#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/MaxDistanceFast.h"
#include "tests/utils/MaxDistFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using DU = QEL_DistUtils;
using namespace dist_test;

// The plane z = h over [x0, x1] x [y0, y1], u along x and v along y, both on [0, 1].
QEL_Surface3d_ptr flat(double h, double x0 = 0, double x1 = 2, double y0 = 0, double y1 = 1)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(x0, y0, h), QEL_3dPoint(x1, y0, h), QEL_3dPoint(x1, y1, h),
                                    QEL_3dPoint(x0, y1, h), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return QEL_Surface3d_ptr(s);
}

// x = 2u, y = v, z = f(u) g(v) from Bernstein coefficients of f and g (cubic).
QEL_Surface3d_ptr bumps(double const (&f)[4], double const (&g)[4])
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(3, 4, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
            s->setControlPoint(i, j, QEL_3dPoint(2.0 * i / 3, j / 3.0, f[i] * g[j]));
    return QEL_Surface3d_ptr(s);
}

// g(t) = t - t^3 (coefficients 0, 1/3, 2/3, 0): highest at t = 1/sqrt(3), 2 / (3 sqrt(3)) high.
const double RISE[4] = {0, 1.0 / 3, 2.0 / 3, 0};
// f(t) = 3 t (1 - t) (1 - 2 t) (coefficients 0, 1, -1, 0): |f| is sqrt(3)/6 at t = (3 -+ sqrt(3))/6.
const double WAVE[4] = {0, 1, -1, 0};

void netOf(QEL_Surface3d_ptr const& s, QEL_ListOfDouble& u, QEL_ListOfDouble& v, MatrixOfQEL_3dPoint& net, size_t n)
{
    QEL_ConstructionUtils::getDiscretization(s, u, v, net, nullptr, nullptr, n, n, 0, 0, 0, 0);
}

// A bump over the plane gives the bump's height, 4/27 above (2 / sqrt(3), 1 / sqrt(3)), from
// every form: the global one (the knot vectors differ, so on the bump's grid), the two-net form
// on nets of either size and the common-parameter form; both ways round.
TEST(MaxDistFastSurfaces, BumpOverPlaneGivesItsHeight)
{
    const QEL_Surface3d_ptr bump = bumps(RISE, RISE), plane = flat(0);
    const double top = 4.0 / 27.0, at = 1 / std::sqrt(3.0);
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    EXPECT_NEAR(DU::evalMaxDistFast(bump, plane, &p1, &p2, &uv1, &uv2), top, 1e-9);
    EXPECT_NEAR(uv1[0], at, 1e-5);
    EXPECT_NEAR(uv1[1], at, 1e-5);
    EXPECT_NEAR(p1.Dist(p2), top, 1e-9);
    EXPECT_NEAR(p2[2], 0.0, 1e-12);
    EXPECT_NEAR(DU::evalMaxDistFast(plane, bump, &p1, &p2, &uv1, &uv2), top, 1e-9);
    EXPECT_NEAR(uv2[0], at, 1e-5);
    for (size_t n1 : {12u, 30u}) {
        QEL_ListOfDouble u1, v1, u2, v2;
        MatrixOfQEL_3dPoint net1, net2;
        netOf(bump, u1, v1, net1, n1);
        netOf(plane, u2, v2, net2, 17);
        EXPECT_NEAR(DU::evalMaxDistFast(bump, plane, u1, v1, u2, v2, net1, net2, &p1, &p2, &uv1, &uv2), top, 1e-9);
        EXPECT_NEAR(DU::evalMaxDistFast(plane, bump, u2, v2, u1, v1, net2, net1, nullptr, nullptr, nullptr, nullptr),
                    top, 1e-9);
        MatrixOfQEL_3dPoint onPlane;
        QEL_ConstructionUtils::evalNet(plane, u1, v1, onPlane);
        EXPECT_NEAR(DU::evalMaxDistFast(bump, plane, u1, v1, net1, onPlane, &p1, &p2, &uv1, &uv2), top, 1e-9);
        // A net that does not match the grid is skipped; the other still counts.
        EXPECT_NEAR(DU::evalMaxDistFast(bump, plane, u1, v1, net1, net2, &p1, &p2, &uv1, &uv2), top, 1e-9);
        EXPECT_EQ(DU::evalMaxDistFast(bump, plane, u1, v1, net2, net2, &p1, &p2, &uv1, &uv2), QEL_UNSET);
        EXPECT_TRUE(p1 == QEL_3dPoint::Unset && uv2 == QEL_2dPoint::Unset);
    }
}

// A net that reaches past the other surface's border counts only over the overlap: the wide
// plane's points beyond the narrow one's border project onto that border and are skipped, so
// the estimate is the planes' distance; the exact form, which slides to the border, agrees.
TEST(MaxDistFastSurfaces, OverhangingNetCountsOnlyTheOverlap)
{
    const double h = 0.3;
    const QEL_Surface3d_ptr wide = flat(0, -1, 3, -1, 2), narrow = flat(h);
    for (bool swapped : {false, true}) {
        QEL_Surface3d_ptr const& s1 = swapped ? narrow : wide;
        QEL_Surface3d_ptr const& s2 = swapped ? wide : narrow;
        QEL_ListOfDouble u1, v1, u2, v2;
        MatrixOfQEL_3dPoint net1, net2;
        netOf(s1, u1, v1, net1, 21);
        netOf(s2, u2, v2, net2, 17);
        QEL_3dPoint p1, p2;
        EXPECT_NEAR(DU::evalMaxDistFast(s1, s2, u1, v1, u2, v2, net1, net2, &p1, &p2, nullptr, nullptr), h, 1e-12);
        EXPECT_NEAR(std::fabs(p1[2] - p2[2]), h, 1e-12);
        QEL_ListOfDouble dists;
        DU::evalMaxDistsFast(s1, s2, u1, v1, u2, v2, net1, net2, dists, nullptr, nullptr, nullptr, nullptr);
        for (size_t k = 0; k < dists.size(); ++k)
            EXPECT_NEAR(dists[k], h, 1e-12);
    }
}

// Planes side by side, a gap apart: every walk ends on the other net's border, so no point counts: the unset
// value with unset outputs, without a refinement, and no maximum.
TEST(MaxDistFastSurfaces, SideBySideNetsFindNothing)
{
    const QEL_Surface3d_ptr left = flat(0, 0, 1, 0, 1), right = flat(0.1, 1.2, 2, 0, 1);
    QEL_ListOfDouble u1, v1, u2, v2, d;
    MatrixOfQEL_3dPoint net1, net2;
    netOf(left, u1, v1, net1, 9);
    netOf(right, u2, v2, net2, 7);
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    EXPECT_EQ(DU::evalMaxDistFast(left, right, u1, v1, u2, v2, net1, net2, &p1, &p2, &uv1, &uv2), QEL_UNSET);
    EXPECT_TRUE(p1 == QEL_3dPoint::Unset && p2 == QEL_3dPoint::Unset && uv1 == QEL_2dPoint::Unset &&
                uv2 == QEL_2dPoint::Unset);
    EXPECT_EQ(DU::evalMaxDistsFast(left, right, u1, v1, u2, v2, net1, net2, d, nullptr, nullptr, nullptr, nullptr),
              0u);
}

// The lists: f(u) g(v) over the plane has two maxima of 1/9 at u = (3 -+ sqrt(3))/6, v = 1/sqrt(3)
// (one above and one below the plane); every candidate of either net refines to one of them and
// the near duplicates go: two entries, in the order found (the first net's row order).
TEST(MaxDistFastSurfaces, ListsTheTwoMaximaOfAWave)
{
    const QEL_Surface3d_ptr wave = bumps(WAVE, RISE), plane = flat(0);
    const double ua = (3 - std::sqrt(3.0)) / 6, ub = (3 + std::sqrt(3.0)) / 6, v = 1 / std::sqrt(3.0);
    auto expectBoth = [&](QEL_ListOfDouble const& d, ListOfQEL_2dPoint const& uvWave, ListOfQEL_3dPoint const& p1,
                          ListOfQEL_3dPoint const& p2) {
        ASSERT_EQ(d.size(), 2u);
        ASSERT_TRUE(uvWave.size() == 2 && p1.size() == 2 && p2.size() == 2);
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(d[k], 1.0 / 9.0, 1e-9);
            EXPECT_NEAR(uvWave[k][0], k == 0 ? ua : ub, 1e-5);
            EXPECT_NEAR(uvWave[k][1], v, 1e-5);
            EXPECT_NEAR(p1[k].Dist(p2[k]), d[k], 1e-12);
        }
    };
    QEL_ListOfDouble d(1, 3.0);
    ListOfQEL_3dPoint p1, p2;
    ListOfQEL_2dPoint uv1, uv2;
    // Global: the knot vectors differ, so on the wave's grid.
    EXPECT_EQ(DU::evalMaxDistsFast(wave, plane, d, &p1, &p2, &uv1, &uv2), 2u);
    expectBoth(d, uv1, p1, p2);
    // Two-net, both ways round.
    QEL_ListOfDouble u1, v1, u2, v2;
    MatrixOfQEL_3dPoint net1, net2;
    netOf(wave, u1, v1, net1, 30);
    netOf(plane, u2, v2, net2, 23);
    EXPECT_EQ(DU::evalMaxDistsFast(wave, plane, u1, v1, u2, v2, net1, net2, d, &p1, &p2, &uv1, &uv2), 2u);
    expectBoth(d, uv1, p1, p2);
    EXPECT_EQ(DU::evalMaxDistsFast(plane, wave, u2, v2, u1, v1, net2, net1, d, &p1, &p2, &uv1, &uv2), 2u);
    expectBoth(d, uv2, p1, p2);
    // The single estimate: 1/9.
    EXPECT_NEAR(DU::evalMaxDistFast(wave, plane, u1, v1, u2, v2, net1, net2, nullptr, nullptr, nullptr, nullptr),
                1.0 / 9.0, 1e-9);
}

// Identical surfaces list no maximum (every refined distance vanishes) and estimate 0; invalid or
// missing surfaces give the unset value with unset outputs, and 0 with empty lists from the
// sampled list forms, lists as they were from the global one.
TEST(MaxDistFastSurfaces, IdenticalAndInvalidSurfaces)
{
    const QEL_Surface3d_ptr bump = bumps(RISE, RISE), copy = bumps(RISE, RISE);
    QEL_ListOfDouble u, v, d;
    MatrixOfQEL_3dPoint net;
    netOf(bump, u, v, net, 20);
    EXPECT_EQ(DU::evalMaxDistsFast(bump, copy, u, v, u, v, net, net, d, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(DU::evalMaxDistsFast(bump, copy, u, v, net, net, d, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(DU::evalMaxDistsFast(bump, copy, d, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_NEAR(DU::evalMaxDistFast(bump, copy, nullptr, nullptr, nullptr, nullptr), 0.0, 1e-12);

    QEL_Surface3d_ptr none;
    QEL_NurbsSurface3d_ptr blank;
    blank.Create(new QEL_NurbsSurface3d());
    for (QEL_Surface3d_ptr const& bad : {none, QEL_Surface3d_ptr(blank)})
        for (int order = 0; order < 2; ++order) {
            QEL_Surface3d_ptr const& s1 = order == 0 ? bad : bump;
            QEL_Surface3d_ptr const& s2 = order == 0 ? bump : bad;
            QEL_3dPoint p1, p2;
            QEL_2dPoint uv1, uv2;
            EXPECT_EQ(DU::evalMaxDistFast(s1, s2, &p1, &p2, &uv1, &uv2), QEL_UNSET);
            EXPECT_TRUE(p1 == QEL_3dPoint::Unset && p2 == QEL_3dPoint::Unset && uv1 == QEL_2dPoint::Unset &&
                        uv2 == QEL_2dPoint::Unset);
            uv1 = QEL_2dPoint(0, 0);
            EXPECT_EQ(DU::evalMaxDistFast(s1, s2, u, v, u, v, net, net, &p1, &p2, &uv1, &uv2), QEL_UNSET);
            EXPECT_EQ(uv1, QEL_2dPoint::Unset);
            uv1 = QEL_2dPoint(0, 0);
            EXPECT_EQ(DU::evalMaxDistFast(s1, s2, u, v, net, net, &p1, &p2, &uv1, &uv2), QEL_UNSET);
            EXPECT_EQ(uv1, QEL_2dPoint::Unset);
            QEL_ListOfDouble dists(1, 1.0);
            ListOfQEL_2dPoint l;
            l.Append(QEL_2dPoint(0, 0));
            EXPECT_EQ(DU::evalMaxDistsFast(s1, s2, dists, nullptr, nullptr, &l, nullptr), 0u);
            EXPECT_TRUE(dists.size() == 1 && l.size() == 1);
            EXPECT_EQ(DU::evalMaxDistsFast(s1, s2, u, v, u, v, net, net, dists, nullptr, nullptr, &l, nullptr), 0u);
            EXPECT_TRUE(dists.size() == 0 && l.size() == 0);
            dists.Append(1.0);
            EXPECT_EQ(DU::evalMaxDistsFast(s1, s2, u, v, net, net, dists, nullptr, nullptr, nullptr, nullptr), 0u);
            EXPECT_EQ(dists.size(), 0u);
        }
}

// The surface forms take the common grid when the knot vectors differ (the curve forms when they
// are equal): two planes 0.2 apart, the second a bicubic on [0, 1]^2 parameterised against the
// first's direction in u, so that common parameters pair points far apart. With knot vectors
// that differ the estimate is the common-parameter form's on the first plane's knot grid, far
// above 0.2; with equal ones each plane is sampled on its own and the estimate is 0.2.
TEST(MaxDistFastSurfaces, GlobalFormTakesTheCommonGridWhenKnotVectorsDiffer)
{
    const double h = 0.2;
    auto reversedPlane = [&](size_t degree) {
        const size_t n = degree + 1;
        QEL_NurbsSurface3d_ptr s;
        s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(degree, n, QEL_Interval(0, 1), true),
                                        QEL_KnotVector(degree, n, QEL_Interval(0, 1), true), false));
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                s->setControlPoint(i, j, QEL_3dPoint(2.0 - 2.0 * i / degree, double(j) / degree, h));
        return QEL_Surface3d_ptr(s);
    };
    const QEL_Surface3d_ptr base = flat(0);
    const QEL_Surface3d_ptr other = reversedPlane(3), sameKnots = reversedPlane(1);
    QEL_ListOfDouble u, v;
    QEL_NurbsSurface3d_ptr nurbs(base);
    QEL_ConstructionUtils::getDiscretePar(nurbs->getKnotVector(QEL_PARAM_U), u, nullptr,
                                          QEL_ConstructionUtils::MinSize, 0, 0);
    QEL_ConstructionUtils::getDiscretePar(nurbs->getKnotVector(QEL_PARAM_V), v, nullptr,
                                          QEL_ConstructionUtils::MinSize, 0, 0);
    MatrixOfQEL_3dPoint n1, n2;
    QEL_ConstructionUtils::evalNet(base, u, v, n1);
    QEL_ConstructionUtils::evalNet(other, u, v, n2);
    const double common = DU::evalMaxDistFast(base, other, u, v, n1, n2, nullptr, nullptr, nullptr, nullptr);
    EXPECT_GT(common, 2 * h);
    EXPECT_EQ(DU::evalMaxDistFast(base, other, nullptr, nullptr, nullptr, nullptr), common);
    EXPECT_NEAR(DU::evalMaxDistFast(base, sameKnots, nullptr, nullptr, nullptr, nullptr), h, 1e-12);
}

// The walks of two flat nets over each other end at each point's own place on the other net:
// the fractional index of its x and y in the other grid, at the nets' distance; the cap on the
// moves leaves such walks alone. A net of one row leaves default entries.
TEST(MaxDistFastSurfaces, NetWalksEndAtTheNearestPoints)
{
    const double h = 0.1;
    auto grid = [&](size_t rows, size_t columns, double z) {
        MatrixOfQEL_3dPoint net(rows, columns);
        for (size_t i = 0; i < rows; ++i)
            for (size_t j = 0; j < columns; ++j)
                net(i, j) = QEL_3dPoint(rows > 1 ? 2.0 * i / (rows - 1) : 0.0, double(j) / (columns - 1), z);
        return net;
    };
    const MatrixOfQEL_3dPoint a = grid(9, 7, 0), b = grid(13, 5, h);
    MatrixOfQEL_2dPoint aOnB, bOnA;
    QEL_MatrixOfDouble da, db;
    qel_detail::dist::closestNetPoints(a, b, aOnB, bOnA, da, db);
    ASSERT_TRUE(aOnB.rowCount() == 9 && aOnB.columnCount() == 7 && bOnA.rowCount() == 13 && db.columnCount() == 5);
    for (size_t i = 0; i < 9; ++i)
        for (size_t j = 0; j < 7; ++j) {
            EXPECT_NEAR(da(i, j), h, 1e-12);
            EXPECT_NEAR(aOnB(i, j)[0], a(i, j)[0] / 2.0 * 12.0, 1e-9) << i << " " << j;
            EXPECT_NEAR(aOnB(i, j)[1], a(i, j)[1] * 4.0, 1e-9) << i << " " << j;
        }
    for (size_t i = 0; i < 13; ++i)
        for (size_t j = 0; j < 5; ++j) {
            EXPECT_NEAR(db(i, j), h, 1e-12);
            EXPECT_NEAR(bOnA(i, j)[0], b(i, j)[0] / 2.0 * 8.0, 1e-9);
            EXPECT_NEAR(bOnA(i, j)[1], b(i, j)[1] * 6.0, 1e-9);
        }
    const MatrixOfQEL_3dPoint row = grid(1, 4, 0);
    qel_detail::dist::closestNetPoints(row, b, aOnB, bOnA, da, db);
    EXPECT_TRUE(aOnB.rowCount() == 1 && aOnB.columnCount() == 4 && aOnB(0, 3) == QEL_2dPoint(0, 0) &&
                db(12, 4) == 0.0);
}

} // namespace
