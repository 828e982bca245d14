#include "qel/utils/DistUtils.h"

#include "qel/math/Circle.h"
#include "qel/math/Cone.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "support/PointLists.h"
#include "tests/utils/DistFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

using DU = QEL_DistUtils;
using qel_test::points3;
using namespace dist_test;

QEL_3dPoint lerp(QEL_3dPoint const& a, QEL_3dPoint const& b, double t) { return a * (1.0 - t) + b * t; }

// The distance from p to the triangle by a dense barycentric grid, refined along the edges.
double bruteTriangle(QEL_3dPoint const& p, QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint const& c)
{
    double best = HUGE_VAL;
    const int n = 120;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; i + j <= n; ++j) {
            const double u = double(i) / n, v = double(j) / n;
            best = std::min(best, p.Dist(a * (1 - u - v) + b * u + c * v));
        }
    for (auto e : {std::make_pair(a, b), std::make_pair(b, c), std::make_pair(c, a)})
        best = std::min(best, bruteMinimum([&](double t) { return p.Dist(lerp(e.first, e.second, t)); }, 0, 1, 50));
    return best;
}

TEST(DistTriangles, RegionsMatchBruteForce)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(-2, 2);
    for (int k = 0; k < 60; ++k) {
        const QEL_3dPoint a(x(rng), x(rng), x(rng)), b(x(rng), x(rng), x(rng)), c(x(rng), x(rng), x(rng));
        const QEL_3dPoint p(2 * x(rng), 2 * x(rng), 2 * x(rng));
        QEL_3dPoint foot, w;
        double d = 0;
        DU::closestPoint(p, a, b, c, foot, &w, &d);
        // The grid is at most the triangle's size / 120 off; the exact foot is never farther.
        const double truth = bruteTriangle(p, a, b, c);
        EXPECT_LE(d, truth + 1e-12) << k;
        EXPECT_NEAR(d, truth, 2e-3) << k;
        EXPECT_NEAR(foot.Dist(a * w[0] + b * w[1] + c * w[2]), 0.0, 1e-12);
        EXPECT_NEAR(w[0] + w[1] + w[2], 1.0, 1e-12);
        for (int i = 0; i < 3; ++i)
            EXPECT_GE(w[i], -1e-12);
    }
    // Above the interior: the perpendicular foot; beyond a vertex: the vertex.
    const QEL_3dPoint A(0, 0, 0), B(2, 0, 0), C(0, 2, 0);
    QEL_3dPoint foot, w;
    DU::closestPoint(QEL_3dPoint(0.5, 0.5, 3), A, B, C, foot, &w, nullptr);
    EXPECT_NEAR(foot.Dist(QEL_3dPoint(0.5, 0.5, 0)), 0.0, 1e-15);
    DU::closestPoint(QEL_3dPoint(-1, -1, 1), A, B, C, foot, &w, nullptr);
    EXPECT_EQ(foot, A);
    EXPECT_EQ(w, QEL_3dPoint(1, 0, 0));
    // Collinear vertices: the longest edge.
    DU::closestPoint(QEL_3dPoint(1.5, 1, 0), A, QEL_3dPoint(1, 0, 0), B, foot, &w, nullptr);
    EXPECT_NEAR(foot.Dist(QEL_3dPoint(1.5, 0, 0)), 0.0, 1e-15);
}

TEST(DistQuads, CentreCornersAndBruteForce)
{
    const QEL_3dPoint A(0, 0, 0), B(0, 1, 0), C(1, 0, 0), D(1, 1, 0);
    QEL_3dPoint foot;
    QEL_2dPoint st;
    double d = 0;
    DU::closestPoint(QEL_3dPoint(0.5, 0.5, 1), A, B, C, D, foot, &st, &d);
    EXPECT_EQ(st, QEL_2dPoint(0.5, 0.5));
    DU::closestPoint(QEL_3dPoint(2, 2, 1), A, B, C, D, foot, &st, &d);
    EXPECT_EQ(st, QEL_2dPoint(1, 1));
    EXPECT_EQ(foot, D);
    // A twisted quad is four flat triangles about its centre.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> x(-1, 2);
    const QEL_3dPoint T(1, 1, 0.7), M = (A + B + C + T) * 0.25;
    for (int k = 0; k < 40; ++k) {
        const QEL_3dPoint p(x(rng), x(rng), x(rng));
        DU::closestPoint(p, A, B, C, T, foot, &st, &d);
        const double truth = std::min(std::min(bruteTriangle(p, A, C, M), bruteTriangle(p, C, T, M)),
                                      std::min(bruteTriangle(p, T, B, M), bruteTriangle(p, B, A, M)));
        EXPECT_LE(d, truth + 1e-12) << k;
        EXPECT_NEAR(d, truth, 2e-3) << k;
        EXPECT_GE(st[0], 0.0);
        EXPECT_LE(st[1], 1.0);
    }
}

TEST(DistTriangles, EqualVertexNormalsGiveThePerpendicularFoot)
{
    const QEL_3dPoint A(0, 0, 1), B(2, 0, 1), C(0, 2, 1);
    const QEL_3dVector n(0, 0, 1);
    QEL_3dPoint foot, w;
    double d = 0;
    DU::closestPoint(QEL_3dPoint(0.5, 0.7, 4), A, B, C, n, n, n, foot, &w, &d);
    EXPECT_NEAR(foot.Dist(QEL_3dPoint(0.5, 0.7, 1)), 0.0, 1e-14);
    EXPECT_NEAR(d, 3.0, 1e-14);
    EXPECT_NEAR(w[1], 0.25, 1e-14);
    EXPECT_NEAR(w[2], 0.35, 1e-14);
    // Spread normals: the foot's interpolated normal passes through the point.
    const QEL_3dVector na = QEL_3dVector(-0.2, -0.2, 1).normalized(), nb = QEL_3dVector(0.3, 0, 1).normalized(),
                       nc = QEL_3dVector(0, 0.3, 1).normalized();
    const QEL_3dPoint p(0.6, 0.5, 2);
    DU::closestPoint(p, A, B, C, na, nb, nc, foot, &w, &d);
    const QEL_3dVector normal = na * w[0] + nb * w[1] + nc * w[2];
    EXPECT_NEAR(CrossProduct(p - foot, normal).Length(), 0.0, 1e-12);
}

TEST(DistSegmentPrimitives, LineCircleAndConeMatchBruteForce)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> x(-2, 2);
    const QEL_Line3d line(QEL_3dPoint(0.1, -0.3, 0.2), QEL_3dVector(1, 2, -0.5).normalized());
    const QEL_Circle3d circle(QEL_Plane(QEL_3dPoint(0.2, 0.1, -0.1), QEL_3dVector(0.3, 0.2, 1)), 1.3);
    for (int k = 0; k < 60; ++k) {
        const QEL_3dPoint s0(x(rng), x(rng), x(rng)), s1(x(rng), x(rng), x(rng));
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(line, s0, s1, foot, &t, &d);
        double truth = bruteMinimum([&](double s) { return line.getDistanceTo(lerp(s0, s1, s)); }, 0, 1);
        EXPECT_NEAR(d, truth, 1e-9) << k;
        EXPECT_NEAR(foot.Dist(lerp(s0, s1, t)), 0.0, 1e-12);
        DU::closestPoint(circle, s0, s1, foot, &t, &d);
        truth = bruteMinimum([&](double s) { return circle.getDistanceTo(lerp(s0, s1, s)); }, 0, 1);
        EXPECT_NEAR(d, truth, 1e-9) << k;
        EXPECT_NEAR(foot.Dist(lerp(s0, s1, t)), 0.0, 1e-12);
    }
    // Parallel or degenerate segments keep their first point.
    QEL_3dPoint foot;
    double t = 5, d = 0;
    DU::closestPoint(line, QEL_3dPoint(3, 3, 3), QEL_3dPoint(3, 3, 3) + line.getDirection(), foot, &t, &d);
    EXPECT_EQ(t, 0.0);
    DU::closestPoint(circle, QEL_3dPoint(3, 3, 3), QEL_3dPoint(3, 3, 3), foot, &t, &d);
    EXPECT_EQ(t, 0.0);
}

// The stationary point at theta = pi, where tan(theta / 2) has no value.
TEST(DistSegmentPrimitives, CircleStationaryPointAtPi)
{
    const QEL_Circle3d unit(QEL_Plane(), 1.0);
    QEL_3dPoint foot;
    double t = 0, d = 0;
    DU::closestPoint(unit, QEL_3dPoint(-1, -1, 1), QEL_3dPoint(-1, 1, 1), foot, &t, &d);
    EXPECT_NEAR(foot.Dist(QEL_3dPoint(-1, 0, 1)), 0.0, 1e-12);
    EXPECT_NEAR(d, 1.0, 1e-12);
    EXPECT_NEAR(t, 0.5, 1e-12);
}

TEST(DistSegmentPrimitives, Cone)
{
    // The double cone x^2 + y^2 = z^2 about z.
    const QEL_Cone cone(QEL_Plane(), PI / 4);
    QEL_3dPoint foot;
    double t = 0, d = 0;
    // Crossing from inside to outside: the crossing, distance 0.
    DU::closestPoint(cone, QEL_3dPoint(0, 0, 1), QEL_3dPoint(2, 0, 1), foot, &t, &d);
    EXPECT_NEAR(t, 0.5, 1e-12);
    EXPECT_NEAR(d, 0.0, 1e-12);
    // Starting on the cone: the start.
    DU::closestPoint(cone, QEL_3dPoint(1, 0, 1), QEL_3dPoint(1, 2, 3), foot, &t, &d);
    EXPECT_EQ(t, 0.0);
    // Wholly outside: the end nearer to the cone, by brute force over the surface lines.
    const QEL_3dPoint s0(3, 0, 0.5), s1(5, 0.5, 0.2);
    DU::closestPoint(cone, s0, s1, foot, &t, &d);
    QEL_3dPoint q0, q1;
    cone.getClosestPoint(s0, q0);
    cone.getClosestPoint(s1, q1);
    EXPECT_EQ(t, s0.Dist(q0) <= s1.Dist(q1) ? 0.0 : 1.0);
    EXPECT_NEAR(d, std::min(s0.Dist(q0), s1.Dist(q1)), 1e-12);
}

TEST(DistPolygonPrimitives, PolygonsAndNetBorders)
{
    const QEL_Line3d line(QEL_3dPoint(0, 0, 1), QEL_3dVector(1, 0, 0));
    const ListOfQEL_3dPoint zig = points3({QEL_3dPoint(0, 0, 5), QEL_3dPoint(1, 0, 3), QEL_3dPoint(2, 0, 0),
                                           QEL_3dPoint(3, 0, 4)});
    QEL_3dPoint foot;
    double index = 0, d = 0;
    DU::closestPoint(line, zig, foot, &index, &d);
    // The segment from (1, 0, 3) to (2, 0, 0) meets z = 1 first, at two thirds.
    EXPECT_NEAR(index, 1.0 + 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(d, 0.0, 1e-12);
    DU::closestPoint(line, ListOfQEL_3dPoint(), foot, &index, &d);
    EXPECT_EQ(foot, QEL_3dPoint::Unset);
    EXPECT_EQ(index, QEL_UNSET);
    const QEL_Circle3d circle(QEL_Plane(QEL_3dPoint(0, 0, 3), QEL_3dVector(0, 0, 1)), 1.0);
    DU::closestPoint(circle, zig, foot, &index, &d);
    EXPECT_NEAR(d, bruteMinimum([&](double s) {
                    const size_t i = std::min<size_t>(2, size_t(s));
                    return circle.getDistanceTo(lerp(zig[i], zig[i + 1], s - double(i)));
                }, 0, 3, 6000),
                1e-9);

    // A 3 x 4 net in z = 0 with a raised interior: the line z = 1 above row 2 meets no border
    // point nearer than the raised corner of that row.
    MatrixOfQEL_3dPoint net(3, 4);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 4; ++j)
            net(i, j) = QEL_3dPoint(double(j), double(i), i == 1 && j == 1 ? 5.0 : 0.1 * double(i * j));
    QEL_2dPoint netIndex;
    const QEL_Line3d above(QEL_3dPoint(0, 1, 5), QEL_3dVector(1, 0, 0));
    DU::closestEdgePoint(above, net, foot, &netIndex, &d);
    // Only borders count: the raised point (1, 1) is inside and never examined.
    EXPECT_TRUE(netIndex[0] == 0.0 || netIndex[0] == 2.0 || netIndex[1] == 0.0 || netIndex[1] == 3.0);
    EXPECT_NEAR(d, bruteMinimum([&](double s) {
                    // Column 3 from (3, 0) to (3, 2), the border nearest to the line at y = 1.
                    return above.getDistanceTo(s < 1 ? lerp(net(0, 3), net(1, 3), s)
                                                     : lerp(net(1, 3), net(2, 3), s - 1));
                }, 0, 2),
                1e-9);
    // One row: scanned once along the row.
    MatrixOfQEL_3dPoint row(1, 3);
    row(0, 0) = QEL_3dPoint(0, 0, 0);
    row(0, 1) = QEL_3dPoint(1, 0, 2);
    row(0, 2) = QEL_3dPoint(2, 0, 0);
    DU::closestEdgePoint(line, row, foot, &netIndex, &d);
    EXPECT_EQ(netIndex[0], 0.0);
    EXPECT_NEAR(netIndex[1], 0.5, 1e-12);
    EXPECT_NEAR(d, 0.0, 1e-12);
    DU::closestEdgePoint(line, MatrixOfQEL_3dPoint(), foot, &netIndex, &d);
    EXPECT_EQ(netIndex, QEL_2dPoint::Unset);
    EXPECT_EQ(d, QEL_UNSET);
}

} // namespace
