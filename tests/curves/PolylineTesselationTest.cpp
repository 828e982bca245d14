/*
 * Checks that curves are turned into polylines whose vertices carry curve parameters, so a vertex
 * or a chord can be compared with the exact curve at the same parameter. A full circle in space
 * goes through a QEL_Curve3d reference, while a planar half circle and a polyline curve are
 * tessellated directly. The settings object holds the distance, length, angle and initial edge
 * bounds, and a refused call has to leave the output polyline untouched.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
} // namespace

// The public entry on an exact circle: every vertex on the circle at its own parameter, every
// chord within the distance bound of the curve at its middle parameter.
TEST(PolylineTesselation, RationalCircleMeetsTheDistanceBound)
{
    const QEL_Plane plane(QEL_3dPoint(1, 2, 3), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0));
    QEL_NurbsCurve3d circle;
    ASSERT_TRUE(circle.createArc(plane, 2.0, 0.0, 2.0 * kPi, false, 1e-9));
    ASSERT_TRUE(circle.isRational());
    QEL_CurveTesselationParameter settings;
    settings.maxDistance = 1e-3;
    QEL_PolylineCurve3d polyline;
    QEL_Curve3d const& curve = circle;
    ASSERT_TRUE(curve.tesselate(settings, polyline));
    ASSERT_TRUE(polyline.isValid());
    ASSERT_GT(polyline.getVertexCount(), 10u);
    EXPECT_EQ(polyline.getDomain(), circle.getDomain());
    // The plane's axes are x and y and its origin is (1, 2, 3), so the circle lies in z = 3 around
    // that point.
    const QEL_3dPoint centre(1, 2, 3);
    for (std::size_t i = 0; i < polyline.getVertexCount(); ++i) {
        QEL_3dPoint v;
        ASSERT_TRUE(polyline.getVertex(i, v));
        EXPECT_NEAR(v.Dist(centre), 2.0, 1e-12);
        EXPECT_NEAR(v.z, 3.0, 1e-12);
        EXPECT_LT(v.Dist(circle.getPointAt(polyline.getParameter(i))), 1e-12);
    }
    for (std::size_t i = 0; i + 1 < polyline.getVertexCount(); ++i) {
        const double mid = 0.5 * (polyline.getParameter(i) + polyline.getParameter(i + 1));
        QEL_3dPoint a, b;
        polyline.getVertex(i, a);
        polyline.getVertex(i + 1, b);
        // At radius 2 a chord over angle a is 2 * (1 - cos(a / 2)) away from its arc. The bound
        // 1e-3 therefore allows a of about 0.063, which means at least 100 chords for the full
        // turn.
        const QEL_3dPoint chordMiddle = (a + b) * 0.5;
        EXPECT_LE(chordMiddle.Dist(circle.getPointAt(mid)), 1e-3) << i;
    }
    // A range tessellates only that part.
    const QEL_Interval domain = circle.getDomain();
    const QEL_Interval part(domain.getMin() + 1.0, domain.getMin() + 2.0);
    ASSERT_TRUE(curve.tesselate(settings, polyline, &part));
    EXPECT_EQ(polyline.getDomain(), part);
}

TEST(PolylineTesselation, PlanarCurvesAndPolylineCurvesTessellate)
{
    QEL_NurbsCurve2d arc;
    ASSERT_TRUE(arc.createArc(QEL_2dPoint(0, 0), 1.0, 0.0, kPi, false, 1e-9));
    QEL_CurveTesselationParameter settings;
    settings.maxDistance = 1e-4;
    QEL_PolylineCurve2d polyline;
    ASSERT_TRUE(arc.tesselate(settings, polyline));
    ASSERT_GT(polyline.getVertexCount(), 2u);
    for (std::size_t i = 0; i < polyline.getVertexCount(); ++i) {
        QEL_2dPoint v;
        polyline.getVertex(i, v);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 1.0, 1e-12);
    }

    // A polyline curve tessellated into itself keeps its vertices; without length and angle
    // bounds its straight segments gain none.
    ListOfQEL_2dPoint points;
    points.Append(QEL_2dPoint(0, 0));
    points.Append(QEL_2dPoint(1, 0));
    points.Append(QEL_2dPoint(1, 1));
    QEL_PolylineCurve2d corner(points);
    QEL_CurveTesselationParameter coarse;
    coarse.initialEdgesCount = 2;
    coarse.maxEdgeLength = 0.0;
    coarse.maxAngle = 0.0;
    // Source and output are one object here, so the vertices must be read before the result
    // replaces them.
    ASSERT_TRUE(corner.tesselate(coarse, corner));
    ASSERT_EQ(corner.getVertexCount(), 3u);
    QEL_2dPoint v;
    corner.getVertex(1, v);
    EXPECT_EQ(v, QEL_2dPoint(1, 0));
    // The vertices keep the parameters 0, 1 and 2.
    EXPECT_EQ(corner.getParameter(2), 2.0);

    // Invalid settings leave the polyline as it was.
    QEL_CurveTesselationParameter invalid;
    invalid.initialEdgesCount = 0;
    EXPECT_FALSE(arc.tesselate(invalid, corner));
    EXPECT_EQ(corner.getVertexCount(), 3u);
}
