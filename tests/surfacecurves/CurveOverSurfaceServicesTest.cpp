#include "qel/geometry/Surface3d.h"
#include "qel/math/Line.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/detail/CurveOverSurfaceServices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Services = qel_detail::CurveOverSurfaceServices;

// The plane z = 0 with x = u, y = v over [0, 1]^2.
QEL_Surface3d_ptr unitPlane()
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                    QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return s;
}

} // namespace

TEST(CurveOverSurfaceServices, DefaultsAreTheDistanceSearches)
{
    const QEL_Surface3d_ptr plane = unitPlane();
    // The point lies 0.5 beyond the border u = 1 and 2 above the plane, so the distance is
    // sqrt(0.25 + 4), about 2.06, on the surface and exactly 2 on the extension.
    const QEL_3dPoint p(1.5, 0.25, 2);
    // On the surface the foot stays on the border; on its extension it reaches u = 1.5.
    for (bool extension : {false, true}) {
        for (bool local : {false, true}) {
            QEL_Interval U, V;
            QEL_3dPoint foot;
            QEL_2dPoint uv;
            double d = 0.0;
            // Both start as QEL_CURVE_START, a value no case expects, so the checks fail if the
            // search leaves them unwritten.
            QEL_CurveSide sides[2] = {QEL_CURVE_START, QEL_CURVE_START};
            Services::defaultSurfaceFoot(p, plane, local ? QEL_2dPoint(0.9, 0.3) : QEL_2dPoint::Unset,
                                         local ? &U : nullptr, local ? &V : nullptr, extension, foot, uv, &d, sides);
            const double u = extension ? 1.5 : 1.0;
            EXPECT_LT(uv.Dist(QEL_2dPoint(u, 0.25)), 1e-9) << extension << local;
            EXPECT_NEAR(d, p.Dist(QEL_3dPoint(u, 0.25, 0)), 1e-9);
            EXPECT_EQ(sides[0], extension ? QEL_CURVE_NEITHER_END : QEL_CURVE_END);
            EXPECT_EQ(sides[1], QEL_CURVE_NEITHER_END);
        }
    }
    // Lines and points against a segment, globally and from a start.
    QEL_Curve3d_ptr segment;
    segment.Create(new QEL_NurbsCurve3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_Interval(0, 2)));
    for (double start : {QEL_UNSET, 0.4}) {
        QEL_3dPoint foot;
        double t = 0.0, d = 0.0;
        // The line runs along y at x = 1.25 and z = 1, so its origin's y = 3 has no influence: the
        // nearest place on the segment is (1.25, 0, 0), at distance 1.
        Services::defaultLineCurveClosest(QEL_Line3d(QEL_3dPoint(1.25, 3, 1), QEL_3dVector(0, 1, 0)), segment, start,
                                          QEL_Interval(0, 2), foot, t, d);
        EXPECT_NEAR(t, 1.25, 1e-9);
        EXPECT_NEAR(d, 1.0, 1e-9);
        Services::defaultPointCurveClosest(QEL_3dPoint(0.5, 1, 0), segment, start, QEL_Interval(0, 2), foot, t, d);
        EXPECT_NEAR(t, 0.5, 1e-9);
        EXPECT_NEAR(d, 1.0, 1e-9);
    }
    QEL_ListOfDouble one, three;
    one.Append(0.0);
    for (double x : {0.0, 1.0, 3.0})
        three.Append(x);
    // A single value spans no interval, so there is no fractional index to give.
    EXPECT_EQ(Services::defaultPolyParameter(one, 0.0), QEL_UNSET);
    // 2.0 lies halfway between entry 1 (value 1) and entry 2 (value 3), hence 1.5.
    EXPECT_EQ(Services::defaultPolyParameter(three, 2.0), 1.5);
}
