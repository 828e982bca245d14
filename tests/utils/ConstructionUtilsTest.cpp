/*
 * Tests the geometric helpers of QEL_ConstructionUtils that work on point sets: enclosing circles
 * and spheres, the collapse test, main axes, regression planes and lines, and oriented boxes.
 * Expected values come from shapes solved by hand, from grids built in a known frame, or from
 * bruteForceBall, which tries every candidate ball. Much of the code is about extreme input, such
 * as coordinates whose products underflow or overflow, repeated or collinear points, and values
 * that are not finite. Failing calls are given preset outputs, so the tests also fix what is reset
 * and what is left alone.
 */
#include "qel/utils/ConstructionUtils.h"

#include "qel/math/BoundingCuboid.h"
#include "qel/math/BoundingRectangle.h"
#include "support/ArrayMeshAdapter.h"
#include "support/PointLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using qel_test::points2;
using qel_test::points3;

// The smallest enclosing ball by brute force: the smallest of the balls over every pair and
// through every triple (and, in space, every quadruple) that contains all points.
template <class P, class List>
double bruteForceBall(List const& pts)
{
    // The size of the point type tells the plane from space, so one template serves both.
    constexpr bool space = sizeof(P) == 3 * sizeof(double);
    const size_t n = pts.size();
    // With fewer than two points there is no candidate, and this start value would be returned.
    // The random test passes at least three.
    double best = std::numeric_limits<double>::max();
    // Accepts a candidate only if it covers every point. The relative slack is needed because the
    // points that define a ball may themselves come out a rounding error beyond its radius.
    const auto consider = [&](P const& c, double r) {
        for (size_t i = 0; i < n; ++i)
            if (c.Dist(pts[i]) > r * (1 + 1e-12))
                return;
        best = std::min(best, r);
    };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const P c = (pts[i] + pts[j]) / 2.0;
            consider(c, c.Dist(pts[i]));
            for (size_t k = j + 1; k < n; ++k) {
                P cc;
                double r;
                // A collinear triple returns false and is skipped. Nothing is lost, because the
                // pair of its outer points has already been tried as a diameter.
                if (QEL_ConstructionUtils::evalCircleVia3Points(pts[i], pts[j], pts[k], cc, r))
                    consider(cc, r);
                // The sphere function needs space points, so this branch must be dropped at
                // compile time for the plane. The quadruples make the search costly, but the
                // random sets have at most 12 points, which gives 495 of them.
                if constexpr (space) {
                    for (size_t l = k + 1; l < n; ++l)
                        if (QEL_ConstructionUtils::evalSphereVia4Points(pts[i], pts[j], pts[k], pts[l], cc, r))
                            consider(cc, r);
                }
            }
        }
    return best;
}

} // namespace

TEST(EnclosingBalls, CircleAndSphereThroughPointsAreEquidistant)
{
    // Equal distance from the three points defines the circle, so no centre has to be worked out
    // by hand.
    const QEL_2dPoint a(0.3, -1), b(4, 0.5), c(1, 3);
    QEL_2dPoint center;
    double r = 0;
    ASSERT_TRUE(QEL_ConstructionUtils::evalCircleVia3Points(a, b, c, center, r));
    for (auto const& p : {a, b, c})
        EXPECT_NEAR(center.Dist(p), r, 1e-13);

    const QEL_3dPoint p0(0, 0, 0), p1(2, 0, 1), p2(0, 3, -1), p3(1, 1, 4);
    QEL_3dPoint cs;
    ASSERT_TRUE(QEL_ConstructionUtils::evalSphereVia4Points(p0, p1, p2, p3, cs, r));
    for (auto const& p : {p0, p1, p2, p3})
        EXPECT_NEAR(cs.Dist(p), r, 1e-13);
    // Three points in space: the centre lies in their plane.
    ASSERT_TRUE(QEL_ConstructionUtils::evalCircleVia3Points(p1, p2, p3, cs, r));
    for (auto const& p : {p1, p2, p3})
        EXPECT_NEAR(cs.Dist(p), r, 1e-13);
    // The triple product is the volume spanned by the centre's offset and two edges of the
    // triangle, and it vanishes exactly when the centre lies in their plane. Equal distances alone
    // would also hold for other points on the line through the centre at right angles to the
    // plane.
    EXPECT_NEAR(((cs - p1) * CrossProduct(p2 - p1, p3 - p1)), 0.0, 1e-12);
    // Far from unit size the circle is found all the same.
    const double s = 1e-4;
    ASSERT_TRUE(QEL_ConstructionUtils::evalCircleVia3Points(QEL_2dPoint(0, 0), QEL_2dPoint(s, 0),
                                                            QEL_2dPoint(0.5 * s, s), center, r));
    // For (0, 0), (s, 0), (s/2, s) the centre is at (s/2, y) with s²/4 + y² = (s - y)², so y =
    // 0.375 s and r = 0.625 s.
    EXPECT_NEAR(r, 0.625 * s, 1e-18);
    // Also where products of four lengths underflow.
    for (double tiny : {1e-90, 1e-110}) {
        // The fourth power of 1e-90 is 1e-360, below the smallest positive double, so an unscaled
        // determinant would be zero and the triangle would pass for collinear. Radii are divided
        // by tiny before comparing, since an absolute tolerance would accept anything here.
        ASSERT_TRUE(QEL_ConstructionUtils::evalCircleVia3Points(QEL_2dPoint(0, 0), QEL_2dPoint(tiny, 0),
                                                                QEL_2dPoint(0.5 * tiny, tiny), center, r));
        EXPECT_NEAR(r / tiny, 0.625, 1e-14);
        ASSERT_TRUE(QEL_ConstructionUtils::evalSphereVia4Points(QEL_3dPoint(0, 0, 0), QEL_3dPoint(tiny, 0, 0),
                                                                QEL_3dPoint(0, tiny, 0), QEL_3dPoint(0, 0, tiny), cs,
                                                                r));
        // The points are a corner of a cube and its three neighbours, so the centre is the cube's
        // centre and the radius half its space diagonal, sqrt(3) / 2 = sqrt(0.75) times tiny.
        EXPECT_NEAR(r / tiny, std::sqrt(0.75), 1e-14);
        ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCircle(
            points2({{0, 0}, {tiny, 0}, {0.5 * tiny, tiny}, {0.5 * tiny, 0.5 * tiny}}), center, r));
        // The fourth point lies inside, 0.125 tiny from the centre, so the circle is still the one
        // through the first three.
        EXPECT_NEAR(r / tiny, 0.625, 1e-14);
    }
}

// The circle and sphere formulas multiply four differences: at tiny or huge sizes the products
// underflow or overflow unless the differences are scaled first.
TEST(EnclosingBalls, TinyAndHugeSetsGiveTheScaledBall)
{
    // The same right triangle at each size has its centre at (s, s) and radius s * sqrt(2). At s =
    // 1e150 a product of four lengths would be about 1e600, at 1e-150 about 1e-600, both outside
    // the range of double.
    for (const double s : {1e-150, 1e-108, 1.0, 1e100, 1e150}) {
        QEL_2dPoint center;
        double r = 0;
        ASSERT_TRUE(QEL_ConstructionUtils::evalCircleVia3Points(QEL_2dPoint(0, 0), QEL_2dPoint(2 * s, 0),
                                                                QEL_2dPoint(0, 2 * s), center, r))
            << s;
        EXPECT_NEAR(center.x / s, 1.0, 1e-14) << s;
        EXPECT_NEAR(center.y / s, 1.0, 1e-14) << s;
        EXPECT_NEAR(r / s, std::sqrt(2.0), 1e-14) << s;

        QEL_3dPoint cs;
        ASSERT_TRUE(QEL_ConstructionUtils::evalSphereVia4Points(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2 * s, 0, 0),
                                                                QEL_3dPoint(0, 2 * s, 0), QEL_3dPoint(0, 0, 2 * s),
                                                                cs, r))
            << s;
        EXPECT_NEAR((cs - QEL_3dPoint(s, s, s)).Length() / s, 0.0, 1e-14) << s;
        EXPECT_NEAR(r / s, std::sqrt(3.0), 1e-14) << s;
    }
    // A cluster whose spread is 1e-7 of its distance from the origin: rounding the centre's
    // coordinates must not make boundary points look outside.
    for (const double offset : {1.0, -5.4635469005908501e-108 / 1e-114}) {
        const double u = 1e-7 * offset;
        // A right triangle with its right-angled corner repeated. The smallest circle has the
        // hypotenuse as its diameter, hence the expected ratio of 0.5.
        ListOfQEL_2dPoint cluster = points2({{offset, offset}, {offset, offset}, {offset + 1.37 * u, offset},
                                             {offset, offset}, {offset, offset}, {offset, offset + 1.69 * u}});
        QEL_2dPoint c;
        double rc = 0;
        ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCircle(cluster, c, rc));
        const double hypotenuse = std::hypot(1.37 * u, 1.69 * u);
        // The tolerance is loose because the coordinates are rounded at about 1e-16 of the offset
        // while the spread is 1e-7 of it, which leaves only some nine digits for the differences.
        EXPECT_NEAR(rc / std::fabs(hypotenuse), 0.5, 1e-6) << offset;
        for (size_t i = 0; i < cluster.size(); ++i)
            EXPECT_LE(c.Dist(cluster[i]), rc * (1 + 1e-6)) << offset << " " << i;
    }
    // Nearly coincident points at 1e-108: the ball is finite and covers them.
    const double t = -5.4635469005908501e-108;
    ListOfQEL_2dPoint tiny = points2({{t, t}, {t, t}, {t, t}, {t, -5.4635465311461404e-108}});
    QEL_2dPoint center;
    // Starting from -1 means that a radius which was never written fails the coverage check below.
    double r = -1;
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCircle(tiny, center, r));
    ASSERT_TRUE(std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(r));
    for (size_t i = 0; i < tiny.size(); ++i)
        EXPECT_LE(center.Dist(tiny[i]), r * (1 + 1e-12));
}

TEST(EnclosingBalls, DegenerateTriplesAndQuadruplesStillCoverThePoints)
{
    QEL_2dPoint center;
    double r = 0;
    // False means that no circle passes through the points, yet the outputs are still filled with
    // a covering circle: for x = 0, 1, 3 its diameter runs from 0 to 3, so the centre is 1.5 and
    // the radius 1.5.
    EXPECT_FALSE(QEL_ConstructionUtils::evalCircleVia3Points(QEL_2dPoint(0, 0), QEL_2dPoint(1, 0),
                                                             QEL_2dPoint(3, 0), center, r));
    EXPECT_EQ(center, QEL_2dPoint(1.5, 0));
    EXPECT_DOUBLE_EQ(r, 1.5);
    QEL_3dPoint cs;
    // The corners of a square lie on a common circle but in one plane, so they do not determine a
    // sphere. The result is false, and the ball returned must still cover all four.
    const QEL_3dPoint flat[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    EXPECT_FALSE(QEL_ConstructionUtils::evalSphereVia4Points(flat[0], flat[1], flat[2], flat[3], cs, r));
    for (auto const& p : flat)
        EXPECT_LE(cs.Dist(p), r * (1 + 1e-15));
}

TEST(EnclosingBalls, SmallCases)
{
    // The preset values show that an empty list returns false without touching the centre or the
    // radius.
    QEL_2dPoint center(7, 7);
    double r = 5;
    EXPECT_FALSE(QEL_ConstructionUtils::evalBoundingCircle(ListOfQEL_2dPoint(), center, r));
    EXPECT_EQ(center, QEL_2dPoint(7, 7));
    EXPECT_EQ(r, 5.0);
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCircle(points2({{1, 2}}), center, r));
    EXPECT_EQ(center, QEL_2dPoint(1, 2));
    EXPECT_EQ(r, 0.0);
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCircle(points2({{0, 0}, {4, 2}}), center, r));
    EXPECT_EQ(center, QEL_2dPoint(2, 1));
    // Half the distance between the points: sqrt(16 + 4) / 2 = sqrt(5).
    EXPECT_DOUBLE_EQ(r, std::sqrt(5.0));
    // Collinear: the outer pair.
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCircle(points2({{0, 0}, {1, 0}, {3, 0}}), center, r));
    EXPECT_EQ(center, QEL_2dPoint(1.5, 0));
    // Acute: the circumcircle.
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCircle(points2({{0, 0}, {2, 0}, {1, 1.5}}), center, r));
    // The centre is at (1, y) with 1 + y² = (1.5 - y)², so y = 5/12 and r = 1.5 - 5/12 = 13/12.
    EXPECT_NEAR(center.y, 5.0 / 12.0, 1e-15);
    EXPECT_NEAR(r, 13.0 / 12.0, 1e-15);
    // Square: centre and half the diagonal.
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCircle(points2({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), center, r));
    EXPECT_NEAR(center.Dist(QEL_2dPoint(1, 1)), 0.0, 1e-15);
    EXPECT_NEAR(r, std::sqrt(2.0), 1e-15);
}

TEST(EnclosingBalls, RandomSetsMatchTheBruteForceBall)
{
    // The fixed seed repeats the same sets on each run, so a failing trial number can be looked up
    // again.
    std::mt19937_64 rng(3);
    std::normal_distribution<double> g(0.0, 1.0);
    for (int trial = 0; trial < 40; ++trial) {
        // Sizes run from 3 to 12. They are kept small because the brute force grows with the
        // fourth power of n, times n again for the coverage check.
        const size_t n = 3 + static_cast<size_t>(trial % 10);
        std::vector<QEL_2dPoint> v2;
        std::vector<QEL_3dPoint> v3;
        for (size_t i = 0; i < n; ++i) {
            // The axes get different spreads, so the sets are elongated rather than round.
            v2.emplace_back(g(rng), 3 * g(rng));
            v3.emplace_back(g(rng), 2 * g(rng), 0.5 * g(rng));
        }
        const ListOfQEL_2dPoint l2 = points2(v2);
        const ListOfQEL_3dPoint l3 = points3(v3);
        QEL_2dPoint c2;
        QEL_3dPoint c3;
        double r2 = 0, r3 = 0;
        ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCircle(l2, c2, r2));
        ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingSphere(l3, c3, r3));
        // The radius is compared, and the centre only through coverage below. The smallest ball is
        // unique, so a covering ball of the right radius is the right one.
        EXPECT_NEAR(r2, bruteForceBall<QEL_2dPoint>(l2), 1e-12) << trial;
        EXPECT_NEAR(r3, bruteForceBall<QEL_3dPoint>(l3), 1e-12) << trial;
        for (size_t i = 0; i < n; ++i) {
            EXPECT_LE(c2.Dist(l2[i]), r2 * (1 + 1e-12));
            EXPECT_LE(c3.Dist(l3[i]), r3 * (1 + 1e-12));
        }
    }
}

TEST(EnclosingBalls, SortedPointsOnACurveAreFast)
{
    // Points along a spiral arrive in the worst order for the search; it still ends at once.
    std::vector<QEL_3dPoint> v;
    // The distance from the origin grows with t, so each point lies farther out than those before
    // it. A search that takes points in list order would keep finding new ones outside its current
    // ball.
    for (int i = 0; i < 20000; ++i) {
        const double t = i * 1e-3;
        v.emplace_back(t * std::cos(t), t * std::sin(t), 0.1 * t);
    }
    QEL_3dPoint c;
    double r = 0;
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingSphere(points3(v), c, r));
    for (auto const& p : v)
        EXPECT_LE(c.Dist(p), r * (1 + 1e-12));
}

TEST(EnclosingBalls, CollapseTest)
{
    // No points do not count as collapsed, while a single point does, even with a tolerance of
    // zero.
    EXPECT_FALSE(QEL_ConstructionUtils::isCollapsed(ListOfQEL_3dPoint(), 1.0));
    EXPECT_TRUE(QEL_ConstructionUtils::isCollapsed(points3({{1, 1, 1}}), 0.0));
    // A regular tetrahedron of circumradius R fits exactly into a ball of diameter 2R.
    const double R = 1e-3;
    const double k = R / std::sqrt(3.0);
    // Each corner has length k * sqrt(3) = R. The edges measure only about 1.63 R, so no pair of
    // points exceeds the limit of nearly 2 R; the second check can only come out false if the
    // enclosing ball itself is considered.
    const ListOfQEL_3dPoint tetra = points3({{k, k, k}, {k, -k, -k}, {-k, k, -k}, {-k, -k, k}, {0, 0, 0}});
    EXPECT_TRUE(QEL_ConstructionUtils::isCollapsed(tetra, 2.0 * R * (1 + 1e-9)));
    EXPECT_FALSE(QEL_ConstructionUtils::isCollapsed(tetra, 2.0 * R * (1 - 1e-6)));
    // The first and the last point decide at once.
    EXPECT_FALSE(QEL_ConstructionUtils::isCollapsed(points2({{0, 0}, {0, 0}, {0, 0}, {1, 0}}), 0.5));
    // The diagonal, and so the ball's diameter, is about 0.141, just under the limit of 0.15.
    EXPECT_TRUE(QEL_ConstructionUtils::isCollapsed(points2({{0, 0}, {0.1, 0}, {0, 0.1}, {0.1, 0.1}}), 0.15));
}

TEST(MainAxes, PlanarAxesFollowTheSpread)
{
    QEL_2dPoint c;
    QEL_2dVector a, b;
    ASSERT_TRUE(QEL_ConstructionUtils::evalMainAxesSystem(points2({{0, 0}, {1, 0}, {3, 0}}), c, a, b));
    EXPECT_NEAR(c.x, 4.0 / 3.0, 1e-15);
    // Here the signs are fixed as well, not just the directions: b is a turned by 90 degrees
    // counterclockwise, so a = (-1, 0) goes with b = (0, -1).
    EXPECT_EQ(a, QEL_2dVector(-1, 0));
    EXPECT_EQ(b, QEL_2dVector(0, -1));
    ASSERT_TRUE(QEL_ConstructionUtils::evalMainAxesSystem(points2({{0, 0}, {1, 5}, {-1, 9}, {0.5, -4}}), c, a, b));
    EXPECT_GT(std::fabs(a.y), 0.95);
    // A single point has no spread and therefore no direction of its own, so the coordinate axes
    // are expected.
    ASSERT_TRUE(QEL_ConstructionUtils::evalMainAxesSystem(points2({{2, 2}}), c, a, b));
    EXPECT_EQ(a, QEL_2dVector::XAxis);
    EXPECT_EQ(b, QEL_2dVector::YAxis);
    // Overwritten on purpose, so that the check below proves that the empty list sets the axis to
    // zero.
    a = QEL_2dVector(5, 5);
    EXPECT_FALSE(QEL_ConstructionUtils::evalMainAxesSystem(ListOfQEL_2dPoint(), c, a, b));
    EXPECT_EQ(a, QEL_2dVector::Zero);
}

TEST(MainAxes, SpaceAxesOfARotatedGrid)
{
    // A 5 x 3 x 2 grid of different spacings in a rotated frame: the axes are the frame's,
    // from the direction of largest spread to that of smallest, right-handed.
    QEL_3dVector u(1, 2, 2), v(2, 1, -2);
    u.normalize();
    v.normalize();
    const QEL_3dVector w = CrossProduct(u, v);
    for (double scale : {1.0, 1e-4, 1e4}) {
        std::vector<QEL_3dPoint> pts;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 2; ++k)
                    pts.push_back(QEL_3dPoint(1, -2, 3) + scale * (3.0 * i * u + 1.5 * j * v + 0.5 * k * w));
        QEL_3dPoint c;
        QEL_3dVector e0, e1, e2;
        ASSERT_TRUE(QEL_ConstructionUtils::evalMainAxesSystem(points3(pts), c, e0, e1, e2));
        // An axis and its opposite describe the same direction, so only the absolute value is
        // compared. The cross product check then ties the sign of e2 to those of e0 and e1.
        EXPECT_NEAR(std::fabs(e0 * u), 1.0, 1e-12) << scale;
        EXPECT_NEAR(std::fabs(e1 * v), 1.0, 1e-12) << scale;
        EXPECT_NEAR(std::fabs(e2 * w), 1.0, 1e-12) << scale;
        EXPECT_NEAR((CrossProduct(e0, e1) - e2).Length(), 0.0, 1e-12) << scale;
        QEL_3dVector normal, direction;
        // The plane normal must agree with the axis of smallest spread and the line direction with
        // that of largest spread.
        ASSERT_TRUE(QEL_ConstructionUtils::evalRegressionPlaneNormal(points3(pts), normal));
        EXPECT_NEAR(std::fabs(normal * w), 1.0, 1e-12);
        ASSERT_TRUE(QEL_ConstructionUtils::evalRegressionLineDirection(points3(pts), direction));
        EXPECT_NEAR(std::fabs(direction * u), 1.0, 1e-12);
    }
}

TEST(MainAxes, DegenerateSpaceSets)
{
    QEL_3dPoint c;
    QEL_3dVector e0, e1, e2;
    // Collinear: the first axis along the line, the others completing a right-handed frame.
    const QEL_3dVector d = QEL_3dVector(1, -1, 2) / std::sqrt(6.0);
    ASSERT_TRUE(QEL_ConstructionUtils::evalMainAxesSystem(points3({QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 0, 0) + d,
                                                                   QEL_3dPoint(0, 0, 0) + 3.0 * d}),
                                                          c, e0, e1, e2));
    // The data determine only e0. The other two may be turned freely about the line, so they are
    // checked for unit length, right angles and orientation, not for particular values.
    EXPECT_NEAR(std::fabs(e0 * d), 1.0, 1e-12);
    EXPECT_NEAR(e1.Length(), 1.0, 1e-12);
    EXPECT_NEAR(e0 * e1, 0.0, 1e-12);
    EXPECT_NEAR((CrossProduct(e0, e1) - e2).Length(), 0.0, 1e-12);
    // A single point: the coordinate axes.
    ASSERT_TRUE(QEL_ConstructionUtils::evalMainAxesSystem(points3({{1, 2, 3}}), c, e0, e1, e2));
    EXPECT_EQ(e0, QEL_3dVector::XAxis);
    EXPECT_EQ(e2, QEL_3dVector::ZAxis);
    // Planar points: the normal is the plane's.
    ASSERT_TRUE(QEL_ConstructionUtils::evalRegressionPlaneNormal(points3({{0, 0, 1}, {3, 0, 1}, {0, 1, 1}, {2, 2, 1}}),
                                                                 e2));
    EXPECT_NEAR(std::fabs(e2.z), 1.0, 1e-12);
    EXPECT_FALSE(QEL_ConstructionUtils::evalRegressionPlaneNormal(ListOfQEL_3dPoint(), e2));
    // The preset shows that an empty list puts the centre at the origin, unlike the enclosing
    // circle, which leaves its outputs alone.
    QEL_3dPoint g(5, 5, 5);
    EXPECT_FALSE(QEL_ConstructionUtils::evalGravityCenter(ListOfQEL_3dPoint(), g));
    EXPECT_EQ(g, QEL_3dPoint::Origin);
}

TEST(OrientedBoxes, SquareAndPointBoxes)
{
    QEL_BoundingRectangle box;
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingRectangle(points2({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), box, 0.1));
    EXPECT_NEAR(box.Center().Dist(QEL_2dPoint(0.5, 0.5)), 0.0, 1e-15);
    // The axes are half-lengths with the margin added: 0.5 + 0.1 = 0.6. A square spreads equally
    // in every direction, so the spread alone does not fix the orientation; a box turned by 45
    // degrees would have half-lengths of about 0.81 and fail.
    EXPECT_NEAR(box.Axis(0).Length(), 0.6, 1e-15);
    EXPECT_NEAR(box.Axis(1).Length(), 0.6, 1e-15);
    EXPECT_NEAR(box.Axis(0) * box.Axis(1), 0.0, 1e-15);

    // A single point gives a box made of the margin alone.
    QEL_BoundingCuboid single;
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCuboid(points3({{1, 2, 3}}), single, 0.25));
    EXPECT_EQ(single.Center(), QEL_3dPoint(1, 2, 3));
    for (size_t k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(single.Axis(k).Length(), 0.25);
    QEL_BoundingCuboid around;
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCuboid(QEL_3dPoint(1, 2, 3), around, 0.5));
    EXPECT_EQ(around.Axis(2), QEL_3dVector(0, 0, 0.5));
    // Around one point given directly, a margin of zero or less leaves no box and returns false.
    // The centre still reads as the point.
    EXPECT_FALSE(QEL_ConstructionUtils::evalBoundingCuboid(QEL_3dPoint(1, 2, 3), around, 0.0));
    EXPECT_EQ(around.Center(), QEL_3dPoint(1, 2, 3));
    QEL_BoundingRectangle flat;
    EXPECT_FALSE(QEL_ConstructionUtils::evalBoundingRectangle(QEL_2dPoint(1, 2), flat, -1.0));

    // Preset with a real box to show that an empty list keeps the old centre but sets the axes to
    // zero.
    QEL_BoundingCuboid none(QEL_3dPoint(4, 4, 4), QEL_3dVector::XAxis, QEL_3dVector::YAxis, QEL_3dVector::ZAxis);
    EXPECT_FALSE(QEL_ConstructionUtils::evalBoundingCuboid(ListOfQEL_3dPoint(), none, 0.0));
    EXPECT_EQ(none.Center(), QEL_3dPoint(4, 4, 4));
    EXPECT_EQ(none.Axis(0), QEL_3dVector::Zero);
}

TEST(OrientedBoxes, RotatedGridFromListMatrixAndMesh)
{
    QEL_3dVector u(1, 2, 2), v(2, 1, -2);
    u.normalize();
    v.normalize();
    const QEL_3dVector w = CrossProduct(u, v);
    const QEL_3dPoint origin(1, -2, 3);
    std::vector<QEL_3dPoint> pts;
    // 5 x 6 entries hold exactly the 5 * 3 * 2 = 30 grid points, which the loop writes through the
    // linear index.
    MatrixOfQEL_3dPoint net(5, 6);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 2; ++k) {
                pts.push_back(origin + (3.0 * i * u + 1.5 * j * v + 0.5 * k * w));
                net[pts.size() - 1] = pts.back();
            }
    // Half of the extents 12, 3 and 0.5 along u, v and w. The grid is symmetric about this point,
    // so it is both the box centre and the gravity centre.
    const QEL_3dPoint middle = origin + (6.0 * u + 1.5 * v + 0.25 * w);
    const QEL_TestArrayMesh mesh(pts, {});
    // The same points arrive as a list, a matrix and a mesh, and all three overloads must produce
    // the same box.
    QEL_BoundingCuboid boxes[3];
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCuboid(points3(pts), boxes[0], 0.01));
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCuboid(net, boxes[1], 0.01));
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCuboid(mesh, boxes[2], 0.01));
    for (auto const& box : boxes) {
        EXPECT_NEAR(box.Center().Dist(middle), 0.0, 1e-12);
        // Half of the extent plus the margin of 0.01: 6 + 0.01, then 1.5 + 0.01 and 0.25 + 0.01.
        EXPECT_NEAR(std::fabs(box.Axis(0) * u), 6.01, 1e-12);
        EXPECT_NEAR(std::fabs(box.Axis(1) * v), 1.51, 1e-12);
        EXPECT_NEAR(std::fabs(box.Axis(2) * w), 0.26, 1e-12);
    }
    QEL_3dPoint g;
    ASSERT_TRUE(QEL_ConstructionUtils::evalGravityCenter(net, g));
    EXPECT_NEAR(g.Dist(middle), 0.0, 1e-12);
}

TEST(MainAxes, CloseMomentsBesideALargeOneKeepTheirOrder)
{
    // Coplanar points in the plane y = z, one direction of very large spread: the two smaller
    // spreads are close to each other compared with the largest, yet the regression plane's
    // normal must be the plane's, and the axes must be ordered by spread.
    const double a = 15.875;
    // The sums of squared distances along the three axes are about 883, 0.46 and 0. Next to 883
    // the last two look almost equal, so a tolerance relative to the largest could mix their
    // directions and tilt the normal out of y = z.
    const std::vector<QEL_3dPoint> pts = {{0, 0, 0}, {1, 0, 0}, {a, a, a}, {1, 0, 0}, {a, a, a}};
    QEL_3dPoint c;
    QEL_3dVector e[3];
    ASSERT_TRUE(QEL_ConstructionUtils::evalMainAxesSystem(points3(pts), c, e[0], e[1], e[2]));
    const QEL_3dVector normal = QEL_3dVector(0, 1, -1) / std::sqrt(2.0);
    EXPECT_NEAR(std::fabs(e[2] * normal), 1.0, 1e-12);
    EXPECT_NEAR((CrossProduct(e[0], e[1]) - e[2]).Length(), 0.0, 1e-12);
    // The spread is measured again from the returned axes, as the sum of squared projections, so
    // the order is checked without relying on the function's own moments.
    double spread[3] = {0, 0, 0};
    for (auto const& p : pts)
        for (int k = 0; k < 3; ++k)
            spread[k] += ((p - c) * e[k]) * ((p - c) * e[k]);
    EXPECT_GT(spread[0], spread[1]);
    EXPECT_GT(spread[1], spread[2]);
    QEL_3dVector n;
    ASSERT_TRUE(QEL_ConstructionUtils::evalRegressionPlaneNormal(points3(pts), n));
    EXPECT_NEAR(std::fabs(n * normal), 1.0, 1e-12);
}

TEST(MainAxes, CoordinatesThatAreNotFiniteFail)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One bad coordinate among good ones must be enough to make each call fail.
    for (double bad : {nan, inf, -inf}) {
        const ListOfQEL_3dPoint pts = points3({{0, 0, 0}, {1, bad, 0}, {2, 1, 0}});
        QEL_3dPoint g(5, 5, 5);
        EXPECT_FALSE(QEL_ConstructionUtils::evalGravityCenter(pts, g));
        // The outputs are treated differently on failure: the gravity centre is reset to the
        // origin, whereas the axes and box functions below keep the old centre and set the axes to
        // zero.
        EXPECT_EQ(g, QEL_3dPoint::Origin);
        QEL_3dPoint c(4, 4, 4);
        QEL_3dVector e0(1, 1, 1), e1, e2;
        EXPECT_FALSE(QEL_ConstructionUtils::evalMainAxesSystem(pts, c, e0, e1, e2));
        EXPECT_EQ(c, QEL_3dPoint(4, 4, 4));
        EXPECT_EQ(e0, QEL_3dVector::Zero);
        QEL_BoundingCuboid box(QEL_3dPoint(4, 4, 4), QEL_3dVector::XAxis, QEL_3dVector::YAxis, QEL_3dVector::ZAxis);
        EXPECT_FALSE(QEL_ConstructionUtils::evalBoundingCuboid(pts, box, 0.0));
        EXPECT_EQ(box.Center(), QEL_3dPoint(4, 4, 4));
        EXPECT_EQ(box.Axis(1), QEL_3dVector::Zero);
        QEL_2dPoint c2(4, 4);
        QEL_2dVector a, b;
        EXPECT_FALSE(QEL_ConstructionUtils::evalMainAxesSystem(points2({{0, 0}, {bad, 1}}), c2, a, b));
        EXPECT_EQ(c2, QEL_2dPoint(4, 4));
        // A margin that is not finite gives no box either.
        QEL_BoundingRectangle rect;
        EXPECT_FALSE(QEL_ConstructionUtils::evalBoundingRectangle(points2({{0, 0}, {1, 1}}), rect, bad));
        EXPECT_EQ(rect.Axis(0), QEL_2dVector::Zero);
    }
}

TEST(MainAxes, HugeCoordinatesDoNotOverflow)
{
    // Sums and differences of coordinates near the largest double overflow unless scaled.
    const double big = 1.5e308;
    // The largest double is about 1.8e308, so adding two of these x values or subtracting -big
    // from big already overflows. The tiny z sits beside them because dividing it by a scale
    // common to all coordinates would turn it into zero.
    const std::vector<QEL_3dPoint> pts = {{big, 0, 1e-300}, {big, big, 1e-300}, {-big, big, 1e-300}, {big, big, 1e-300}};
    QEL_3dPoint g;
    ASSERT_TRUE(QEL_ConstructionUtils::evalGravityCenter(points3(pts), g));
    // The x values add up to 2 big over four points, the y values to 3 big, which gives big / 2
    // and 0.75 big. The equal z values must come back exactly.
    EXPECT_DOUBLE_EQ(g.x, big / 2);
    EXPECT_DOUBLE_EQ(g.y, big * 0.75);
    EXPECT_EQ(g.z, 1e-300);
    QEL_3dPoint c;
    QEL_3dVector e[3];
    ASSERT_TRUE(QEL_ConstructionUtils::evalMainAxesSystem(points3(pts), c, e[0], e[1], e[2]));
    EXPECT_NEAR(std::fabs(e[2].z), 1.0, 1e-12); // the points lie in a plane z = const
    QEL_BoundingCuboid box;
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCuboid(points3(pts), box, 0.0));
    // Lengths measured scaled down, as their squares overflow.
    const double down = std::ldexp(1.0, -600);
    for (auto const& p : pts)
        for (int k = 0; k < 3; ++k) {
            const QEL_3dVector axis = down * box.Axis(k);
            const double length = axis.Length();
            ASSERT_TRUE(std::isfinite(length));
            // The points share one z, so the box may have an axis of length zero. Dividing by it
            // would give NaN, so such an axis is passed over.
            if (length > 0.0) {
                // The offset from the centre, projected onto the unit axis, may not exceed the
                // half-length, so each point lies between the two faces of the box. Both sides
                // carry the factor down, which leaves the comparison unchanged.
                EXPECT_LE(std::fabs((down * (p - box.Center())) * (axis / length)), length * (1 + 1e-12));
            }
        }
}
