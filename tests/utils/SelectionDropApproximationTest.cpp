#include <gtest/gtest.h>

#include <cmath>

#include "support/TestCurves.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/SelectionUtils.h"

namespace {
// The plane z = 0 over [0, 1] x [0, 2], as a bilinear NURBS patch.
QEL_Surface3d_ptr plane()
{
    const QEL_KnotVector ku(1, QEL_Interval(0, 1));
    const QEL_KnotVector kv(1, QEL_Interval(0, 2));
    auto* patch = new QEL_NurbsSurface3d(ku, kv, false);
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 2; ++j)
            patch->setControlPoint(i, j, QEL_3dPoint(static_cast<double>(i), 2.0 * static_cast<double>(j), 0));
    return qel_test::adopt<QEL_Surface3d_ptr>(patch);
}
} // namespace

// A curve that is no polyline is dropped point by point and the drop approximated by one Bezier
// span of the degree; a drop onto a plane stays in the plane and keeps its ends.
TEST(SelectionDropApproximation, CurvesDropToOneBezierSpanOfTheDegree)
{
    auto* raw = new QEL_TestCurve3d;
    raw->setPolynomial({{0.1, 0.2, 1.0}, {0.8, 0.3, 0.5}, {0.0, 1.2, -0.4}});
    const QEL_Curve3d_ptr curve = qel_test::adopt<QEL_Curve3d_ptr>(raw);
    for (int degree : {1, 3, 5, 8}) {
        const QEL_Curve3d_ptr dropped =
            QEL_SelectionUtils::projectCurveToReference(curve, degree, QEL_Geometry3d_ptr(plane()), true,
                                                        QEL_3dVector::Unset);
        const QEL_NurbsCurve3d_ptr nurbs(dropped);
        ASSERT_TRUE(nurbs.IsValid()) << degree;
        EXPECT_TRUE(nurbs->isValid());
        EXPECT_EQ(nurbs->getDegree(), static_cast<size_t>(degree));
        EXPECT_EQ(nurbs->getControlPointCount(), static_cast<size_t>(degree) + 1);
        const QEL_3dPoint start = curve->getPointAtStart();
        const QEL_3dPoint end = curve->getPointAtEnd();
        EXPECT_LT((nurbs->getPointAtStart() - QEL_3dPoint(start[0], start[1], 0)).Length(), 1e-9) << degree;
        EXPECT_LT((nurbs->getPointAtEnd() - QEL_3dPoint(end[0], end[1], 0)).Length(), 1e-9) << degree;
        for (int i = 0; i <= 10; ++i)
            EXPECT_LT(std::fabs(nurbs->getPointAt(i / 10.0)[2]), 1e-12) << degree;
    }
}
