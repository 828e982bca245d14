// The sampling, polygon and measure services over surface curves.
#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/MeasureUtils.h"
#include "surfacecurves/SurfaceCurveFixtures.h"

namespace {

using namespace surface_curve_test;

// Passed as a surface curve, the object is measured and sampled in the parameter plane and yields
// 2d points; passed as a 3d curve, it yields points in space.
TEST(SurfaceCurveServices, SamplesAndPolygonsAreThoseOfTheParameterCurve)
{
    const QEL_NurbsSurface3d_ptr b = bilinear();
    const QEL_CurveOnSurface3d_ptr lines =
        on(own2d(new QEL_PolylineCurve2d(qel_test::points2({{0, 0}, {0.5, 0.25}, {1, 1}}))), b);
    const QEL_SurfaceCurve_ptr surfaceCurve(lines);
    EXPECT_TRUE(QEL_MeasureUtils::isPolygon(surfaceCurve));
    // Three control points give a quadratic Bezier curve, which is no polygon although its control
    // points form one.
    EXPECT_FALSE(QEL_MeasureUtils::isPolygon(QEL_SurfaceCurve_ptr(on(bezier2({{0, 0}, {0.5, 0}, {1, 1}}), b))));
    ListOfQEL_2dPoint polygon;
    QEL_MeasureUtils::getPolygon(surfaceCurve, polygon, nullptr);
    ASSERT_EQ(polygon.size(), 3u);
    EXPECT_EQ(polygon[1], QEL_2dPoint(0.5, 0.25));

    QEL_ListOfDouble parameters;
    ListOfQEL_2dPoint points;
    QEL_ConstructionUtils::getDiscretization(surfaceCurve, parameters, points, nullptr, 5, 1, 0);
    ASSERT_GE(points.size(), 5u);
    ASSERT_EQ(points.size(), parameters.size());
    // Exact equality is intended: the samples are evaluations of the parameter curve at the
    // returned parameters.
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(points[i], lines->getParameterCurve()->getPointAt(parameters[i]));
    ListOfQEL_2dPoint evaluated;
    QEL_ConstructionUtils::evalPolygon(surfaceCurve, parameters, evaluated);
    ASSERT_EQ(evaluated.size(), parameters.size());
    // Index 2 exists because at least five samples were required above.
    EXPECT_EQ(evaluated[2], points[2]);

    // An iso line is sampled through its exact NURBS form.
    const QEL_CurveOnSurface3d_ptr iso = own(new QEL_CurveOnSurface3d(QEL_PARAM_U, 0.5, b));
    ListOfQEL_3dPoint spatial;
    // The list of parameters is reused and must come back matched to the new points. Here u stays
    // at 0.5 and the parameter is v, so z = 0.5 v.
    QEL_ConstructionUtils::getDiscretization(QEL_Curve3d_ptr(iso), parameters, spatial, nullptr, 4, 1, 0);
    ASSERT_GE(spatial.size(), 4u);
    for (size_t i = 0; i < spatial.size(); ++i)
        EXPECT_NEAR(spatial[i].Dist(QEL_3dPoint(0.5, parameters[i], 0.5 * parameters[i])), 0.0, 1e-14);
}

TEST(SurfaceCurveServices, ArcLengthAndParameterGrowth)
{
    // The diagonal (t, t) of the bilinear patch: (t, t, t^2), length of sqrt(2 + 4 t^2) over [0, 1].
    const QEL_CurveOnSurface3d_ptr diagonal = on(segment2(QEL_2dPoint(0, 0), QEL_2dPoint(1, 1)), bilinear());
    // With s = 2t the length is half the integral of sqrt(2 + s^2) from 0 to 2, that is half of
    // sqrt(6) + ln((2 + sqrt(6)) / sqrt(2)), about 1.798.
    const double exact = 0.5 * std::sqrt(6.0) + 0.5 * std::log((2.0 + std::sqrt(6.0)) / std::sqrt(2.0));
    EXPECT_NEAR(QEL_MeasureUtils::getArcLength(QEL_SurfaceCurve_ptr(diagonal), nullptr), exact, 1e-6);
    // A circle in the plane: its surface parameters at the given parameters.
    QEL_NurbsCurve2d_ptr circle;
    circle.Create(new QEL_NurbsCurve2d());
    // The arc spans angles 0 to PI at radius 1, so its length is PI. The plane maps u to x and v
    // to y and so preserves lengths.
    ASSERT_TRUE(circle->createArc(QEL_2dPoint(0, 0), 1.0, 0.0, PI, false, 1e-9));
    const QEL_CurveOnSurface3d_ptr c = on(circle, plane(-2, 2));
    EXPECT_NEAR(QEL_MeasureUtils::getArcLength(QEL_SurfaceCurve_ptr(c), nullptr), PI, 1e-6);
}

} // namespace

namespace {

// The growth of a surface parameter along a curve on a surface: u = 0.2 + 0.4 t, v = 0.1 + 0.8 t.
TEST(SurfaceCurveServices, ParameterGrowthOnTheSurface)
{
    const QEL_CurveOnSurface3d_ptr c =
        surface_curve_test::on(surface_curve_test::segment2(QEL_2dPoint(0.2, 0.1), QEL_2dPoint(0.6, 0.9)),
                               surface_curve_test::plane(-2, 2));
    // The first parameter is the reference even though it is not the smallest, so growth can be
    // negative: u is 0.4 at t = 0.5 and 0.3 at t = 0.25, giving -0.1, and 0.6 at t = 1, giving
    // 0.2.
    const QEL_ListOfDouble t = qel_test::doubles({0.5, 0.25, 1.0});
    QEL_ListOfDouble out;
    QEL_MeasureUtils::evalParGrowth(QEL_PARAM_U, QEL_Curve3d_ptr(c), t, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NEAR(out[1], -0.1, 1e-15);
    EXPECT_NEAR(out[2], 0.2, 1e-15);
    // The same list is passed again, and the v values must replace those for u: 0.3 - 0.5 = -0.2
    // and 0.9 - 0.5 = 0.4.
    QEL_MeasureUtils::evalParGrowth(QEL_PARAM_V, QEL_Curve3d_ptr(c), t, out);
    EXPECT_NEAR(out[1], -0.2, 1e-15);
    EXPECT_NEAR(out[2], 0.4, 1e-15);
}

} // namespace
