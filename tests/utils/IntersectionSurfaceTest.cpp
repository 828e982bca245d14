#include "DistFixtures.h"

#include "qel/math/BoundingBox.h"
#include "qel/math/Circle.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/SelectionUtils.h"
#include "qel/curves/PolylineCurve3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QEL_3dPoint Sentinel(7, 7, 7);
const QEL_3dVector Down(0, 0, -1);

// S(u, v) = (u, v, c (u² + v²)) on [0, 1]² as an exact biquadratic patch (c = 0: the plane).
QEL_Surface3d_ptr paraboloid(double c)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(2, 3, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(2, 3, QEL_Interval(0, 1), true), false));
    const double x[3] = {0, 0.5, 1}, q[3] = {0, 0, 1};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            s->setControlPoint(i, j, QEL_3dPoint(x[i], x[j], c * (q[i] + q[j])));
    QEL_Surface3d_ptr out;
    out = s;
    return out;
}

QEL_Circle3d circleAcrossX(double x0, double cy, double cz, double r)
{
    return QEL_Circle3d(QEL_Plane(QEL_3dPoint(x0, cy, cz), QEL_3dVector(0, 1, 0), QEL_3dVector(0, 0, 1)), r);
}

TEST(IntersectionLineSurface, ClosedForms)
{
    const QEL_Surface3d_ptr plane = paraboloid(0.0);
    QEL_3dPoint point;
    QEL_2dPoint uv;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(0.3, 0.6, 5), Down), plane, point, &uv));
    EXPECT_NEAR(uv.x, 0.3, 1e-9);
    EXPECT_NEAR(uv.y, 0.6, 1e-9);
    EXPECT_NEAR(point.z, 0.0, 1e-9);

    const QEL_Surface3d_ptr bowl = paraboloid(1.0);
    const double ab[][2] = {{0.5, 0.5}, {0.1, 0.8}, {0.93, 0.07}, {0.0, 0.0}, {1.0, 0.4}};
    for (const auto& c : ab) {
        ASSERT_TRUE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(c[0], c[1], -3), QEL_3dVector(0, 0, 1)),
                                                     bowl, point, &uv))
            << c[0] << " " << c[1];
        EXPECT_NEAR(point.x, c[0], 1e-6);
        EXPECT_NEAR(point.y, c[1], 1e-6);
        EXPECT_NEAR(point.z, c[0] * c[0] + c[1] * c[1], 1e-6);
        EXPECT_NEAR(uv.x, c[0], 1e-6);
        EXPECT_NEAR(uv.y, c[1], 1e-6);
    }
    // An inclined line onto the bowl: the point lies on both.
    const QEL_Line3d slanted(QEL_3dPoint(0, 0, 2), QEL_3dVector(0.5, 0.4, -1));
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(slanted, bowl, point, &uv));
    EXPECT_NEAR(point.z, point.x * point.x + point.y * point.y, 1e-6);
    EXPECT_LT(slanted.getDistanceTo(point), 1e-6);
}

TEST(IntersectionLineSurface, ParallelLineFailsWithTheLastPointWritten)
{
    const QEL_Surface3d_ptr plane = paraboloid(0.0);
    QEL_3dPoint point = Sentinel;
    QEL_2dPoint uv(9, 9);
    QEL_Interval ru(0, 1), rv(0, 1);
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(0, 0.5, 1), QEL_3dVector(1, 0, 0)), plane,
                                                  QEL_2dPoint(0.5, 0.5), ru, rv, point, &uv));
    EXPECT_NE(point, Sentinel);
    EXPECT_NEAR(point.z, 0.5, 1e-9); // halfway between the plane and the line
    EXPECT_TRUE(ru.contains(uv.x) && rv.contains(uv.y));
}

TEST(IntersectionLineSurface, RangesAreRepairedAndShown)
{
    const QEL_Surface3d_ptr plane = paraboloid(0.0);
    QEL_3dPoint point;
    QEL_2dPoint uv;
    QEL_Interval ru(0.8, 0.9), rv(0.0, 0.1);
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(0.2, 0.7, 1), Down), plane,
                                                 QEL_2dPoint(0.25, 0.75), ru, rv, point, &uv));
    // Without inner breaks the repaired ranges are the whole domain.
    EXPECT_EQ(ru, QEL_Interval(0, 1));
    EXPECT_EQ(rv, QEL_Interval(0, 1));
    // The damped steps stop within the snap tolerances.
    EXPECT_NEAR(uv.x, 0.2, 1e-6);
    EXPECT_NEAR(uv.y, 0.7, 1e-6);

    // A start inside the ranges keeps them, and the solve never leaves them.
    QEL_Interval su(0.0, 0.5), sv(0.0, 0.5);
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(0.9, 0.2, 1), Down), plane,
                                                  QEL_2dPoint(0.25, 0.25), su, sv, point, &uv));
    EXPECT_EQ(su, QEL_Interval(0.0, 0.5));
    EXPECT_NEAR(uv.x, 0.5, 1e-12);
}

TEST(IntersectionLineSurface, SphereThroughItsCentre)
{
    const QEL_Surface3d_ptr sphere = dist_test::sphere();
    const QEL_3dVector d = QEL_3dVector(std::cos(1.0), std::sin(1.0), 0.3).normalized();
    ListOfQEL_3dPoint points;
    ListOfQEL_2dPoint uvs;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(QEL_Line3d(QEL_3dPoint(0, 0, 0) - 3.0 * d, d), sphere, points, &uvs));
    ASSERT_EQ(points.size(), 2u);
    ASSERT_EQ(uvs.size(), 2u);
    const QEL_3dPoint a = points[0], b = points[1];
    EXPECT_NEAR(a.Dist(QEL_3dPoint(0, 0, 0)), 1.0, 1e-6);
    EXPECT_NEAR(b.Dist(QEL_3dPoint(0, 0, 0)), 1.0, 1e-6);
    EXPECT_NEAR(a.Dist(b), 2.0, 1e-6);

    // The single-point form answers one of the two.
    QEL_3dPoint one;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(0, 0, 0) - 3.0 * d, d), sphere, one, nullptr));
    EXPECT_LT(std::min(one.Dist(a), one.Dist(b)), 1e-6);
}

TEST(IntersectionLineSurface, AllPointsKeepsOneOfTheSameSolution)
{
    // Through a net vertex of the 30 x 30 samples: four cells and the border candidate all
    // converge to one point.
    const QEL_Surface3d_ptr bowl = paraboloid(1.0);
    QEL_ListOfDouble U, V;
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::getDiscretization(bowl, U, V, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
    ASSERT_GE(U.size(), 3u);
    const double a = U[U.size() / 2], b = V[V.size() / 3];
    ListOfQEL_3dPoint points;
    ListOfQEL_2dPoint uvs;
    points.Append(Sentinel);
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(QEL_Line3d(QEL_3dPoint(a, b, 5), Down), bowl, U, V, net, points,
                                                  &uvs));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].z, a * a + b * b, 1e-6);
}

TEST(IntersectionLineSurface, FailuresLeaveTheOutputs)
{
    const QEL_Surface3d_ptr bowl = paraboloid(1.0);
    QEL_3dPoint point = Sentinel;
    QEL_2dPoint uv(9, 9);
    ListOfQEL_3dPoint points;
    points.Append(Sentinel);
    // Missing the box, an invalid line, no surface.
    const QEL_Line3d away(QEL_3dPoint(5, 5, 0), Down);
    const QEL_Line3d invalid(QEL_3dPoint(0.5, 0.5, 1), QEL_3dVector(0, 0, 0));
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(away, bowl, point, &uv));
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(invalid, bowl, point, &uv));
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(0.5, 0.5, 1), Down), QEL_Surface3d_ptr(),
                                                  point, &uv));
    EXPECT_FALSE(QEL_DistUtils::intersectionPoints(away, bowl, points, nullptr));
    EXPECT_EQ(point, Sentinel);
    EXPECT_EQ(uv, QEL_2dPoint(9, 9));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0], Sentinel);

    // A sampled all-points form clears its lists before it checks anything.
    EXPECT_FALSE(QEL_DistUtils::intersectionPoints(invalid, bowl, QEL_ListOfDouble(), QEL_ListOfDouble(),
                                                   MatrixOfQEL_3dPoint(), points, nullptr));
    EXPECT_EQ(points.size(), 0u);

    // A local start that is not a number writes nothing.
    QEL_Interval ru(0, 1), rv(0, 1);
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(QEL_Line3d(QEL_3dPoint(0.5, 0.5, 1), Down), bowl,
                                                  QEL_2dPoint(std::nan(""), 0.5), ru, rv, point, &uv));
    EXPECT_EQ(point, Sentinel);
}

TEST(IntersectionCircleSurface, LocalFollowsTheNearerCrossing)
{
    // The circle crosses z = 0 at (0.5, 0.25) and (0.5, 0.75).
    const QEL_Surface3d_ptr plane = paraboloid(0.0);
    const QEL_Circle3d circle = circleAcrossX(0.5, 0.5, 0, 0.25);
    QEL_3dPoint point;
    QEL_2dPoint uv;
    QEL_Interval ru(0, 1), rv(0, 1);
    ASSERT_TRUE(
        QEL_DistUtils::intersectionPoint(circle, plane, QEL_2dPoint(0.45, 0.3), ru, rv, point, &uv));
    EXPECT_NEAR(point.x, 0.5, 1e-9);
    EXPECT_NEAR(point.y, 0.25, 1e-9);
    EXPECT_NEAR(point.z, 0.0, 1e-9);
    ASSERT_TRUE(
        QEL_DistUtils::intersectionPoint(circle, plane, QEL_2dPoint(0.6, 0.7), ru, rv, point, &uv));
    EXPECT_NEAR(point.y, 0.75, 1e-9);

    ListOfQEL_3dPoint points;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(circle, plane, points, nullptr));
    EXPECT_EQ(points.size(), 2u);

    // A circle parallel to the tangent plane: false at the first step with the start's data.
    const QEL_Circle3d flat(QEL_Plane(QEL_3dPoint(0.5, 0.5, 1), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0)), 0.2);
    point = Sentinel;
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(flat, plane, QEL_2dPoint(0.4, 0.4), ru, rv, point, &uv));
    EXPECT_NEAR(uv.x, 0.4, 1e-15);
    EXPECT_NEAR(uv.y, 0.4, 1e-15);
}

TEST(IntersectionCircleSurface, ASmallCircleInsideTheBoxIsFound)
{
    // Centred on the bowl at (0.5, 0.5, 0.5), radius 0.05: wholly inside the surface's box,
    // so no box face is crossed, yet it crosses the surface.
    const QEL_Surface3d_ptr bowl = paraboloid(1.0);
    const QEL_Circle3d circle = circleAcrossX(0.5, 0.5, 0.5, 0.05);
    QEL_BoundingBox3d box;
    ASSERT_TRUE(bowl->getBoundingBox(box));
    EXPECT_FALSE(QEL_DistUtils::intersection(circle, box));
    QEL_3dPoint point;
    QEL_2dPoint uv;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(circle, bowl, point, &uv));
    EXPECT_NEAR(point.z, point.x * point.x + point.y * point.y, 1e-6);
    EXPECT_NEAR(circle.getDistanceTo(point), 0.0, 1e-6);
    ListOfQEL_3dPoint points;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(circle, bowl, points, nullptr));
    EXPECT_EQ(points.size(), 2u);
}

TEST(IntersectionSelection, RaysPickTheFirstCrossingAndDropAlongTheDirection)
{
    // A ray through the unit sphere: the crossing with the smaller ray parameter is the hit.
    ListOfQEL_Geometry3d_ptr references;
    references.Append(QEL_Geometry3d_ptr(dist_test::sphere()));
    const QEL_3dVector d = QEL_3dVector(0.3, 0.2, -1).normalized();
    const QEL_3dPoint origin = QEL_3dPoint(0.1, -0.05, 0.02) - 4.0 * d;
    QEL_3dPoint hit;
    ASSERT_TRUE(QEL_SelectionUtils::intersectReferences(references, origin, QEL_Line3d(origin, d), hit));
    // The first crossing of origin + s d with the unit sphere.
    const QEL_3dVector o = origin - QEL_3dPoint(0, 0, 0);
    const double b = o * d, c = o * o - 1.0;
    const double s = -b - std::sqrt(b * b - c);
    EXPECT_NEAR(hit.Dist(origin + s * d), 0.0, 1e-6);

    // Dropping a polyline onto the bowl along a slanted direction: every dropped vertex lies on
    // the bowl and on its vertex's ray.
    const QEL_Surface3d_ptr bowl = paraboloid(1.0);
    const QEL_3dVector dir = QEL_3dVector(0.2, 0.1, -1).normalized();
    ListOfQEL_3dPoint vertices;
    for (double x : {0.2, 0.4, 0.6})
        vertices.Append(QEL_3dPoint(x, 0.5, 3));
    QEL_PolylineCurve3d_ptr polyline;
    polyline.Create(new QEL_PolylineCurve3d(vertices));
    const QEL_Curve3d_ptr dropped =
        QEL_SelectionUtils::projectCurveToReference(QEL_Curve3d_ptr(polyline), 3, QEL_Geometry3d_ptr(bowl), false, dir);
    ASSERT_TRUE(dropped.IsValid());
    ListOfQEL_3dPoint feet;
    static_cast<QEL_PolylineCurve3d*>(dropped.DataPtr())->getVertices(feet);
    ASSERT_EQ(feet.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(feet[k].z, feet[k].x * feet[k].x + feet[k].y * feet[k].y, 1e-6);
        EXPECT_LT(QEL_Line3d(vertices[k], dir).getDistanceTo(feet[k]), 1e-6);
    }
}

} // namespace
