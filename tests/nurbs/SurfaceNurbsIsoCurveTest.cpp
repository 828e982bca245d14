#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include "support/TestCurves.h"
#include "support/TestSurfaces.h"

#include <gtest/gtest.h>

// The surface interface's NURBS iso curves: the NURBS form of the iso curve that createIsoCurve
// hands out.

namespace {

QEL_Curve3d_ptr nurbsIsoCurve()
{
    QEL_Curve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(QEL_3dPoint(0, 0, 1), QEL_3dPoint(2, 0, 1), QEL_Interval(0, 1)));
    return curve;
}

} // namespace

TEST(SurfaceNurbsIsoCurve, IsADeepCopyOfANurbsIsoCurve)
{
    qel_test::TestSurface surface;
    QEL_Curve3d_ptr iso = nurbsIsoCurve();
    surface.isoCurve = &iso;
    surface.isoSucceeds = true;
    QEL_NurbsCurve3d_ptr out;
    ASSERT_TRUE(surface.createNurbsIsoCurve(QEL_PARAM_U, 0.25, out));
    ASSERT_TRUE(out.IsValid());
    EXPECT_NE(static_cast<QEL_Curve3d*>(out.DataPtr()), iso.DataPtr());
    EXPECT_TRUE(out->isEqual(*QEL_NurbsCurve3d_ptr(iso), 0.0));
    ASSERT_EQ(surface.isoRequests.size(), 1u);
    EXPECT_EQ(surface.isoRequests[0].dir, QEL_PARAM_U);
    EXPECT_EQ(surface.isoRequests[0].t, 0.25);

    // By side: the domain bound of the other direction.
    surface.clearLog();
    QEL_NurbsCurve3d_ptr side;
    ASSERT_TRUE(surface.createNurbsIsoCurve(QEL_SIDE_V_MAX, side));
    ASSERT_EQ(surface.isoRequests.size(), 1u);
    EXPECT_EQ(surface.isoRequests[0].t, 1.0);
    EXPECT_TRUE(side.IsValid());
}

TEST(SurfaceNurbsIsoCurve, FailsWithoutAnIsoCurveOrItsNurbsForm)
{
    qel_test::TestSurface surface;
    QEL_NurbsCurve3d_ptr out;
    surface.isoSucceeds = true;
    EXPECT_FALSE(surface.createNurbsIsoCurve(QEL_PARAM_V, 0.5, out));

    QEL_Curve3d_ptr iso = nurbsIsoCurve();
    surface.isoCurve = &iso;
    surface.isoSucceeds = false;
    EXPECT_FALSE(surface.createNurbsIsoCurve(QEL_PARAM_V, 0.5, out));

    // An iso curve without a NURBS form.
    QEL_Curve3d_ptr analytic;
    analytic.Create(new QEL_TestCurve3d());
    surface.isoCurve = &analytic;
    surface.isoSucceeds = true;
    EXPECT_FALSE(surface.createNurbsIsoCurve(QEL_PARAM_V, 0.5, out));

    // An invalid NURBS iso curve has no NURBS form either.
    QEL_Curve3d_ptr empty;
    empty.Create(new QEL_NurbsCurve3d());
    surface.isoCurve = &empty;
    EXPECT_FALSE(surface.createNurbsIsoCurve(QEL_PARAM_V, 0.5, out));
    EXPECT_TRUE(out.IsNull());
}
