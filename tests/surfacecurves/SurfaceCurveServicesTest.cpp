// The distance services the curves on surfaces call, with closed-form stand-ins in their place.
#include "qel/surfacecurves/detail/SurfaceCurveServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "qel/math/BoundingBox.h"
#include "qel/math/Unset.h"
#include "surfacecurves/SurfaceCurveFixtures.h"

namespace {

using namespace surface_curve_test;
using Services = qel_detail::SurfaceCurveServices;

// Puts the default entries back whatever the test did.
struct StandIns : ::testing::Test {
    ~StandIns() override
    {
        Services::evalBoundingBox = &Services::defaultEvalBoundingBox;
        Services::closestPoint = &Services::defaultClosestPoint;
    }
};

// The box of a curve from a dense sampling: tight enough for a parabola's apex.
bool sampledBox(QEL_Curve2d_ptr const& curve, QEL_BoundingBox2d& box)
{
    box.reset();
    const QEL_Interval d = curve->getDomain();
    for (int i = 0; i <= 1000; ++i)
        box.expandBy(curve->getPointAt(d.getValueAtBarycentricCoordinate(i / 1000.0)));
    return true;
}

// The foot on a straight parameter curve with a linear parameterisation.
void footOnSegment(QEL_2dPoint const& p, QEL_Curve2d_ptr const& curve, QEL_2dPoint& closest, double* t, double* distance,
                   QEL_CurveSide*)
{
    const QEL_Interval d = curve->getDomain();
    const QEL_2dPoint a = curve->getPointAt(d[0]);
    const QEL_2dPoint b = curve->getPointAt(d[1]);
    const QEL_2dVector ab = b - a;
    const double s = std::min(1.0, std::max(0.0, ((p - a) * ab) / (ab * ab)));
    closest = a + ab * s;
    if (t)
        *t = d.getValueAtBarycentricCoordinate(s);
    if (distance)
        *distance = closest.Dist(p);
}

TEST_F(StandIns, TheInsideTestUsesTheTightBoxOfCurvedParameterCurves)
{
    // The control polygon reaches v = 1.4, the parabola itself only 0.7.
    const QEL_NurbsCurve2d_ptr arch = bezier2({{0, 0}, {0.5, 1.4}, {1, 0}});
    QEL_BoundingBox2d box;
    // The default service finds the exact apex.
    EXPECT_TRUE(QEL_CurveOnSurface3d::isInside(arch, bilinear(), box));
    EXPECT_NEAR(box.getMaxCorner()[1], 0.7, 1e-9);
    EXPECT_TRUE(on(arch, bilinear())->isValid());
    // A service without a box leaves the control box, which leaves the surface.
    Services::evalBoundingBox = [](QEL_Curve2d_ptr const&, QEL_BoundingBox2d&) { return false; };
    EXPECT_FALSE(QEL_CurveOnSurface3d::isInside(arch, bilinear(), box));
    EXPECT_NEAR(box.getMaxCorner()[1], 1.4, 1e-15);
    EXPECT_FALSE(on(arch, bilinear())->isValid());
    Services::evalBoundingBox = &sampledBox;
    EXPECT_TRUE(QEL_CurveOnSurface3d::isInside(arch, bilinear(), box));
    EXPECT_NEAR(box.getMaxCorner()[1], 0.7, 1e-6);
    EXPECT_TRUE(on(arch, bilinear())->isValid());
    // A polygon is judged by its vertices alone.
    const QEL_NurbsCurve2d_ptr tent = segment2(QEL_2dPoint(0, 0), QEL_2dPoint(1, 1.2));
    EXPECT_FALSE(QEL_CurveOnSurface3d::isInside(tent, bilinear(), box));
}

TEST_F(StandIns, IsoCurvesMapTheSurfaceDiscontinuitiesToTheirParameter)
{
    // A kink at u = 0.5 and at u = 0.75 of a degree-1 surface.
    const QEL_KnotVector ku(1, qel_test::doubles({0, 0.5, 0.75, 1}), false);
    const QEL_KnotVector kv(1, QEL_Interval(0, 1));
    MatrixOfQEL_3dPoint net(4, 2);
    const double u[4] = {0, 0.5, 0.75, 1};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 2; ++j)
            net(i, j) = QEL_3dPoint(u[i], static_cast<double>(j), i % 2 ? 0.3 : 0.0);
    QEL_NurbsSurface3d_ptr kinked;
    kinked.Create(new QEL_NurbsSurface3d(ku, kv, &net, nullptr));
    // The line v = 0.4 from u = 0.9 back to u = 0.1, over the parameters [10, 14].
    const QEL_CurveOnSurface3d_ptr back = on(segment2(QEL_2dPoint(0.9, 0.4), QEL_2dPoint(0.1, 0.4), QEL_Interval(10, 14)), kinked);
    ASSERT_EQ(back->getMatchParamDirection(), QEL_PARAM_U);
    ASSERT_TRUE(back->getParamDirectionReverse());
    QEL_ListOfDouble list;
    // The default closest points and the stand-in agree: u = 0.75 at t = 10 + 4 * 0.15 / 0.8,
    // u = 0.5 at t = 12, increasing along the curve.
    for (bool standIn : {false, true}) {
        if (standIn)
            Services::closestPoint = &footOnSegment;
        ASSERT_TRUE(back->getInnerDiscontinuities(list, 1, true, false));
        ASSERT_EQ(list.size(), 2u);
        EXPECT_NEAR(list[0], 10.75, 1e-12);
        EXPECT_NEAR(list[1], 12.0, 1e-12);
    }
    // A piece between the kinks has none.
    const QEL_CurveOnSurface3d_ptr piece = on(segment2(QEL_2dPoint(0.55, 0.4), QEL_2dPoint(0.7, 0.4)), kinked);
    ASSERT_TRUE(piece->getInnerDiscontinuities(list, 1, true, false));
    EXPECT_EQ(list.size(), 0u);
    // The default entry is the global closest point: here the segment's start.
    QEL_2dPoint foot;
    double t = 0.0, distance = 0.0;
    QEL_CurveSide side = QEL_CURVE_NEITHER_END;
    Services::defaultClosestPoint(QEL_2dPoint(0, 0), piece->getParameterCurve(), foot, &t, &distance, &side);
    EXPECT_EQ(foot, QEL_2dPoint(0.55, 0.4));
    EXPECT_EQ(t, piece->getParameterCurve()->getDomain()[0]);
    EXPECT_DOUBLE_EQ(distance, std::hypot(0.55, 0.4));
    EXPECT_EQ(side, QEL_CURVE_START);
    // No curve: no foot.
    Services::defaultClosestPoint(QEL_2dPoint(0, 0), QEL_Curve2d_ptr(), foot, &t, &distance, &side);
    EXPECT_TRUE(foot == QEL_2dPoint::Unset);
    EXPECT_EQ(t, QEL_UNSET);
    EXPECT_EQ(side, QEL_CURVE_NEITHER_END);
}

} // namespace
