#include "qel/math/Cone.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/DistUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The plane z = 0 (origin at the world origin).
const QEL_Plane Floor(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0));

ListOfQEL_3dPoint polyline(std::vector<QEL_3dPoint> const& points)
{
    ListOfQEL_3dPoint list;
    for (auto const& p : points)
        list.Append(p);
    return list;
}

QEL_Curve3d_ptr bezier3d(std::vector<QEL_3dPoint> const& points)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(points.size() - 1, points.size(), QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < points.size(); ++i)
        c->setControlPoint(i, points[i]);
    QEL_Curve3d_ptr out;
    out = c;
    return out;
}

TEST(IntersectionPlaneCurve, PolylineCandidates)
{
    QEL_3dPoint point;
    double index = 0;
    // A vertex on the plane far from its origin and a crossing near it: the nearer one wins.
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(
        Floor, polyline({{5, 0, 1}, {5, 0, 0}, {1, 0, 1}, {1, 0, -1}}), point, &index));
    EXPECT_NEAR(point.Dist(QEL_3dPoint(1, 0, 0)), 0.0, 1e-15);
    EXPECT_NEAR(index, 2.5, 1e-15);

    // -1e-14 is within tolerance; with +0.01 after it the product is above -DBL_EPSILON.
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble indices;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(Floor, polyline({{0, 0, -1e-14}, {1, 0, 0.01}}), points, &indices));
    EXPECT_EQ(points.size(), 1u);
    // -0.0005 then +0.5: the vertex and the crossing just after it.
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(Floor, polyline({{0, 0, -0.0005}, {1, 0, 0.5}}), points, &indices));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(indices[0], 0.0);
    EXPECT_NEAR(indices[1], 0.0005 / 0.5005, 1e-15);

    // One point on the plane; none at all.
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(Floor, polyline({{3, 4, 0}}), point, &index));
    EXPECT_EQ(index, 0.0);
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(Floor, ListOfQEL_3dPoint(), point, &index));
    EXPECT_EQ(point, QEL_3dPoint::Unset);
    EXPECT_EQ(index, QEL_UNSET);
}

TEST(IntersectionPlaneCurve, CurvesThroughAPlane)
{
    // z(t) of the cubic with control values 1, -3, 3, -1 is 1 - 12t + 30t^2 - 20t^3
    // = -(2t - 1)(10t^2 - 10t + 1): three roots in (0, 1), 0.5 and 0.5 -+ sqrt(15) / 10.
    const QEL_Curve3d_ptr cubic = bezier3d({{0, 0, 1}, {1, 0, -3}, {2, 0, 3}, {3, 0, -1}});
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble ts;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(Floor, cubic, points, &ts));
    ASSERT_EQ(points.size(), 3u);
    const double r = std::sqrt(15.0) / 10.0;
    const double roots[3] = {0.5 - r, 0.5, 0.5 + r};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(ts[k], roots[k], 1e-6) << k;
        EXPECT_NEAR(points[k].z, 0.0, 1e-6) << k;
    }

    // A straight segment that would reach the plane beyond its end: only the extension finds it.
    const QEL_Curve3d_ptr segment = bezier3d({{0, 0, 3}, {1, 0, 2}});
    QEL_3dPoint point;
    double t = 0;
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(Floor, segment, point, &t));
    ASSERT_TRUE(QEL_DistUtils::intersectionPointOnExtension(Floor, segment, point, &t));
    EXPECT_NEAR(t, 3.0, 1e-9);
    EXPECT_NEAR(point.Dist(QEL_3dPoint(3, 0, 0)), 0.0, 1e-9);
    EXPECT_FALSE(segment->isOutsideEvaluable());
    QEL_Interval range(0, 1);
    // From 2.9 beyond the end: the range runs from the end to 20 % beyond the start.
    ASSERT_TRUE(QEL_DistUtils::intersectionPointOnExtension(Floor, segment, 2.9, range, point, &t));
    EXPECT_NEAR(range[0], 1.0, 1e-15);
    EXPECT_NEAR(range[1], 3.28, 1e-12);
    EXPECT_NEAR(t, 3.0, 1e-9);

    // A start whose tangent runs parallel to the plane off it: no move, false.
    const QEL_Curve3d_ptr level = bezier3d({{0, 0, 1}, {1, 0, 1}});
    QEL_Interval whole(0, 1);
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(Floor, level, 0.4, whole, point, &t));
    EXPECT_EQ(t, 0.4);
    // An invalid curve writes nothing.
    point = QEL_3dPoint(7, 7, 7);
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(Floor, QEL_Curve3d_ptr(), point, &t));
    EXPECT_EQ(point, QEL_3dPoint(7, 7, 7));
}

TEST(IntersectionPlaneCurve, LinesInThePlaneAndInTheParameterPlane)
{
    // The line x = 1 against the parabola (t, t^2) over [0, 2]: (1, 1) at t = 1.
    const QEL_Line2d line(QEL_2dPoint(1, -5), QEL_2dVector(0, 1));
    QEL_NurbsCurve2d_ptr parabola;
    parabola.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, 3, QEL_Interval(0, 2), true), false));
    parabola->setControlPoint(0, QEL_2dPoint(0, 0));
    parabola->setControlPoint(1, QEL_2dPoint(1, 0));
    parabola->setControlPoint(2, QEL_2dPoint(2, 4));
    QEL_2dPoint point;
    double t = 0;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(line, QEL_Curve2d_ptr(parabola), point, &t));
    EXPECT_NEAR(t, 1.0, 1e-9);
    EXPECT_NEAR(point[1], 1.0, 1e-9);

    // The same parabola as the parameter curve of a curve on a stretched plane: the answer is in
    // the parameter plane and the surface curve's parameter.
    QEL_Surface3d_ptr plane;
    plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(20, 0, 0), QEL_3dPoint(20, 4, 0),
                                        QEL_3dPoint(0, 4, 0), QEL_Interval(0, 2), QEL_Interval(0, 4)));
    QEL_SurfaceCurve_ptr onPlane;
    onPlane.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(parabola), plane, QEL_2dVector::Unset, false));
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(line, onPlane, point, &t));
    EXPECT_NEAR(t, 1.0, 1e-6);
    EXPECT_NEAR(point[0], 1.0, 1e-6);
    EXPECT_NEAR(point[1], 1.0, 1e-6);
}

TEST(IntersectionPlaneCurve, ConesAgainstPolylinesAndCurves)
{
    // The cone x^2 + y^2 = z^2 (apex at the origin, axis z, half angle 45 degrees).
    const QEL_Cone cone(Floor, 0.7853981633974483);
    QEL_3dPoint point;
    double index = 0;
    // A segment from inside the cone to outside: the point is on the cone, not interpolated.
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(cone, polyline({{0, 0, 1}, {2, 0, 1}}), point, &index));
    EXPECT_NEAR(point.Dist(QEL_3dPoint(1, 0, 1)), 0.0, 1e-12);
    EXPECT_NEAR(index, 0.5, 1e-12);
    // A vertex just inside tolerance and one across: the strict threshold adds the crossing too, so
    // the nearer of the two to the apex wins.
    const double r = 1.0 - 1e-14 * std::sqrt(2.0);
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(cone, polyline({{r, 0, 1}, {0.9, 0, 1.02}}), point, &index));

    // A line through the cone's side: the local form from a nearby start lands on it.
    const QEL_Curve3d_ptr across = bezier3d({{-1, 0.3, 2}, {3, 0.3, 2}});
    double t = 0;
    QEL_Interval range(0, 1);
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(cone, across, 0.7, range, point, &t));
    EXPECT_NEAR(std::hypot(point.x, point.y), point.z, 1e-6);
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(cone, across, point, &t));
    EXPECT_NEAR(std::hypot(point.x, point.y), point.z, 1e-6);
    // A segment that reaches the cone only beyond its end: the extension finds it.
    const QEL_Curve3d_ptr short_ = bezier3d({{0, 0, 2}, {1, 0, 2}});
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(cone, short_, point, &t));
    ASSERT_TRUE(QEL_DistUtils::intersectionPointOnExtension(cone, short_, point, &t));
    EXPECT_NEAR(point.Dist(QEL_3dPoint(2, 0, 2)), 0.0, 1e-6);
    EXPECT_NEAR(t, 2.0, 1e-6);
}

} // namespace
