#include "qel/math/BoundingBox.h"
#include "qel/math/BoundingCuboid.h"
#include "qel/math/Circle.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/detail/HitTests.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kTol = 1e-12;

void expectNear(QEL_3dPoint const& a, QEL_3dPoint const& b, double tol = kTol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

const QEL_3dPoint P0(0, 0, 0), P1(1, 0, 0), P2(0, 1, 0);
const QEL_3dPoint Sentinel(7, 7, 7);

// A circle in the plane x = x0: centre (x0, cy, cz), radius r.
QEL_Circle3d circleAcrossX(double x0, double cy, double cz, double r)
{
    return QEL_Circle3d(QEL_Plane(QEL_3dPoint(x0, cy, cz), QEL_3dVector(0, 1, 0), QEL_3dVector(0, 0, 1)), r);
}

TEST(IntersectionHits, LineAgainstTriangle)
{
    QEL_3dPoint point = Sentinel, bary;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(0.25, 0.25, 1), QEL_3dVector(0, 0, -1)), P0,
                                                 P1, P2, point, &bary));
    expectNear(point, QEL_3dPoint(0.25, 0.25, 0));
    expectNear(bary, QEL_3dPoint(0.5, 0.25, 0.25));

    // The line is infinite: a crossing behind the origin counts as well.
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(0.25, 0.25, 1), QEL_3dVector(0, 0, 1)), P0,
                                                 P1, P2, point, nullptr));
    expectNear(point, QEL_3dPoint(0.25, 0.25, 0));

    // Beside the triangle: the plane crossing is written, the weights tell where it lies.
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(0.8, 0.8, 1), QEL_3dVector(0, 0, -1)), P0,
                                                  P1, P2, point, &bary));
    expectNear(point, QEL_3dPoint(0.8, 0.8, 0));
    EXPECT_NEAR(bary.x, -0.6, kTol);
}

TEST(IntersectionHits, SharedEdgeIsHitByBothTriangles)
{
    // The square's diagonal from (1, 0) to (0, 1) is shared; a line through its midpoint.
    const QEL_Line3d line(QEL_3dPoint(0.5, 0.5, 2), QEL_3dVector(0, 0, -1));
    const QEL_3dPoint P3(1, 1, 0);
    QEL_3dPoint a, b;
    EXPECT_TRUE(QEL_DistUtils::intersectionPoint(line, P0, P1, P2, a, nullptr));
    EXPECT_TRUE(QEL_DistUtils::intersectionPoint(line, P1, P3, P2, b, nullptr));
    expectNear(a, b);
}

TEST(IntersectionHits, GrazingAndDegenerateTrianglesAreMissed)
{
    struct Case {
        const char* name;
        QEL_Line3d line;
        QEL_3dPoint p0, p1, p2;
    };
    const double nearlyFlat = 0.0017; // below 0.1 degree
    const Case cases[] = {
        {"grazing", QEL_Line3d(QEL_3dPoint(-1, 0.25, 0.0), QEL_3dVector(1, 0, -nearlyFlat)), P0, P1, P2},
        {"in the plane", QEL_Line3d(QEL_3dPoint(-1, 0.25, 0.0), QEL_3dVector(1, 0, 0)), P0, P1, P2},
        {"zero area", QEL_Line3d(QEL_3dPoint(0.5, 0, 1), QEL_3dVector(0, 0, -1)), P0, P1, QEL_3dPoint(2, 0, 0)},
        {"one point", QEL_Line3d(QEL_3dPoint(0, 0, 1), QEL_3dVector(0, 0, -1)), P0, P0, P0},
    };
    for (const auto& c : cases) {
        QEL_3dPoint point = Sentinel, bary(9, 9, 9);
        EXPECT_FALSE(QEL_DistUtils::intersectionPoint(c.line, c.p0, c.p1, c.p2, point, &bary)) << c.name;
        EXPECT_EQ(point, Sentinel) << c.name;
        EXPECT_EQ(bary, QEL_3dPoint(0, 0, 0)) << c.name;
    }
    // A line without a unit direction is not valid: nothing is written.
    QEL_3dPoint point = Sentinel, bary = Sentinel;
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(0.2, 0.2, 1), QEL_3dVector(0, 0, 0)), P0, P1,
                                                  P2, point, &bary));
    EXPECT_EQ(point, Sentinel);
    EXPECT_EQ(bary, Sentinel);
}

TEST(IntersectionHits, CircleAgainstTriangle)
{
    // The circle crosses the triangle's plane at y = 0.15 and 0.35 on the chord x = 0.25 from
    // y = 0 to y = 0.75; the crossing nearer the chord's middle is returned.
    QEL_3dPoint point, bary;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(circleAcrossX(0.25, 0.25, 0, 0.1), P0, P1, P2, point, &bary));
    expectNear(point, QEL_3dPoint(0.25, 0.35, 0));
    expectNear(bary, QEL_3dPoint(0.4, 0.25, 0.35));

    // A circle in the triangle's plane never crosses it.
    QEL_3dPoint untouched = Sentinel;
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(QEL_Circle3d(QEL_Plane(QEL_3dPoint(0.2, 0.2, 0),
                                                                         QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0)),
                                                               0.1),
                                                  P0, P1, P2, untouched, &bary));
    EXPECT_EQ(untouched, Sentinel);
    EXPECT_EQ(bary, QEL_3dPoint(0, 0, 0));

    // A circle whose plane passes exactly through p2 and crosses edge (p0, p1) at (0.5, 0, 0):
    // the first pair of edge crossings collapses onto p2, the second gives the chord from p2.
    // Centred at 0.3 along that chord, the circle crosses it at 0.3 -+ r / |chord|; the one
    // nearer the chord's middle is returned.
    const QEL_3dVector along(0.5, -1, 0);
    const QEL_Circle3d tilted(QEL_Plane(P2 + 0.3 * along, along.normalized(), QEL_3dVector(0, 0, 1)), 0.3);
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(tilted, P0, P1, P2, point, &bary));
    const double s = 0.3 + 0.3 / along.Length();
    expectNear(point, P2 + s * along);
    EXPECT_NEAR(bary.x + bary.y + bary.z, 1.0, kTol);
}

TEST(IntersectionHits, QuadParameters)
{
    const QEL_3dPoint p00(0, 0, 0), p01(0, 1, 0), p10(1, 0, 0), p11(1, 1, 0);
    QEL_3dPoint point;
    QEL_2dPoint st;
    // A flat square: the fan triangles map (s, t) affinely, so the hit's (s, t) is its (x, y).
    const double samples[][2] = {{0.5, 0.5}, {0.8, 0.3}, {0.1, 0.9}, {0.3, 0.05}, {1.0, 1.0}};
    for (const auto& xy : samples) {
        ASSERT_TRUE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(xy[0], xy[1], 1), QEL_3dVector(0, 0, -1)),
                                                     p00, p01, p10, p11, point, &st));
        EXPECT_NEAR(st.x, xy[0], kTol);
        EXPECT_NEAR(st.y, xy[1], kTol);
        expectNear(point, QEL_3dPoint(xy[0], xy[1], 0));
    }
    // A miss gives (0.5, 0.5).
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(2, 2, 1), QEL_3dVector(0, 0, -1)), p00, p01,
                                                  p10, p11, point, &st));
    EXPECT_EQ(st, QEL_2dPoint(0.5, 0.5));
}

MatrixOfQEL_3dPoint flatNet(size_t m, size_t n)
{
    MatrixOfQEL_3dPoint net(m, n);
    for (size_t i = 0; i < m; ++i)
        for (size_t j = 0; j < n; ++j)
            net(i, j) = QEL_3dPoint(double(i), double(j), 0.1 * double(i * j));
    return net;
}

TEST(IntersectionHits, NetCells)
{
    const MatrixOfQEL_3dPoint net = flatNet(4, 5);
    QEL_3dPoint point;
    QEL_2dPoint index;
    // Cell (2, 1) at (s, t) = (0.25, 0.5) in the xy projection (the cell is not flat, so only
    // the xy coordinates of the fan triangles map affinely).
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(2.25, 1.5, 5), QEL_3dVector(0, 0, -1)), net,
                                                 point, &index));
    EXPECT_NEAR(index.x, 2.25, kTol);
    EXPECT_NEAR(index.y, 1.5, kTol);
    EXPECT_NEAR(point.x, 2.25, kTol);
    EXPECT_NEAR(point.y, 1.5, kTol);

    // A miss leaves (0.5, 0.5); too small a net writes nothing.
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(9, 9, 5), QEL_3dVector(0, 0, -1)), net, point,
                                                  &index));
    EXPECT_EQ(index, QEL_2dPoint(0.5, 0.5));
    QEL_2dPoint untouched(7, 7);
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(0, 0, 5), QEL_3dVector(0, 0, -1)),
                                                  flatNet(1, 5), point, &untouched));
    EXPECT_EQ(untouched, QEL_2dPoint(7, 7));

    // Through a vertex shared by four cells: once per cell, no duplicates removed.
    ListOfQEL_3dPoint points;
    ListOfQEL_2dPoint indices;
    ASSERT_TRUE(qel_detail::hit::netAll(QEL_Line3d(QEL_3dPoint(2, 2, 5), QEL_3dVector(0, 0, -1)), net, points,
                                        &indices));
    EXPECT_EQ(points.size(), 4u);
    for (size_t k = 0; k < points.size(); ++k) {
        expectNear(points[k], QEL_3dPoint(2, 2, 0.4));
        EXPECT_NEAR(indices[k].x, 2.0, kTol);
        EXPECT_NEAR(indices[k].y, 2.0, kTol);
    }
}

TEST(IntersectionHits, Boxes)
{
    const QEL_BoundingBox3d box(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 2, 3));
    const QEL_Line3d through(QEL_3dPoint(-1, -1, -1), QEL_3dVector(1, 1, 1));
    const QEL_Line3d beside(QEL_3dPoint(2, 0, 0), QEL_3dVector(0, 0, 1));
    EXPECT_TRUE(QEL_DistUtils::intersection(through, box));
    EXPECT_FALSE(QEL_DistUtils::intersection(beside, box));
    // Near but outside: passes the sphere filter, misses every face.
    EXPECT_FALSE(QEL_DistUtils::intersection(QEL_Line3d(QEL_3dPoint(1.01, 0, 0), QEL_3dVector(0, 0.6, 0.8)), box));

    // A circle wholly inside crosses no face; one across a face does.
    EXPECT_FALSE(QEL_DistUtils::intersection(circleAcrossX(0.5, 1, 1.5, 0.2), box));
    EXPECT_TRUE(QEL_DistUtils::intersection(circleAcrossX(0.5, 1, 3, 0.5), box));

    // A box collapsed to one point is never hit; an empty box neither.
    const QEL_BoundingBox3d point(QEL_3dPoint(1, 1, 1), QEL_3dPoint(1, 1, 1));
    EXPECT_FALSE(QEL_DistUtils::intersection(QEL_Line3d(QEL_3dPoint(1, 1, 0), QEL_3dVector(0, 0, 1)), point));
    EXPECT_FALSE(QEL_DistUtils::intersection(through, QEL_BoundingBox3d()));

    // An oriented cuboid: the unit cube turned by 45 degrees about z.
    const double h = std::sqrt(0.5);
    const QEL_BoundingCuboid cuboid(QEL_3dPoint(0, 0, 0), QEL_3dVector(h, h, 0), QEL_3dVector(-h, h, 0),
                                    QEL_3dVector(0, 0, 1));
    // Its corner reaches x = sqrt(2): a vertical line at x = 1.3 hits it, one at x = 1.5 not.
    EXPECT_TRUE(QEL_DistUtils::intersection(QEL_Line3d(QEL_3dPoint(1.3, 0, 0), QEL_3dVector(0, 0, 1)), cuboid));
    EXPECT_FALSE(QEL_DistUtils::intersection(QEL_Line3d(QEL_3dPoint(1.5, 0, 0), QEL_3dVector(0, 0, 1)), cuboid));
    EXPECT_FALSE(QEL_DistUtils::intersection(QEL_Line3d(QEL_3dPoint(1.3, 0, 0), QEL_3dVector(0, 0, 1)),
                                             QEL_BoundingCuboid()));
}

} // namespace
