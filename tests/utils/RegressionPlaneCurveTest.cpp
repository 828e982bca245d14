/*
 * Fits planes to short polygons whose normal is known beforehand and compares it with what
 * evalRegressionPlaneNormal returns. A helper turns each point list into a degree-1 curve, and the
 * planar cases pick sample counts that land on the vertices. Normals are compared by the absolute
 * value of a dot product of unit vectors, so either orientation passes.
 */
#include "qel/utils/ConstructionUtils.h"

#include "qel/geometry/Curve3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "support/PointLists.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using CU = QEL_ConstructionUtils;

QEL_Curve3d_ptr polygon(ListOfQEL_3dPoint const& points)
{
    QEL_NurbsCurve3d_ptr curve;
    // The domain [0, n - 1] puts vertex i at parameter i. At least two points are needed for it to
    // have a length.
    curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, points.size(), QEL_Interval(0, double(points.size() - 1)), true),
                                      &points, nullptr));
    return QEL_Curve3d_ptr(curve);
}

// A unit rhombus in the plane spanned by (1, 0, 1) / sqrt 2 and (0, 1, 0): all edges of length
// 1, so the samples at relative arc lengths 0, 1/4, 1/2, 3/4 are its vertices.
TEST(RegressionPlaneCurve, ClosedAndOpenPlanarCurves)
{
    const double r = std::sqrt(0.5);
    const QEL_3dPoint e1(r, 0, r), e2(0, 1, 0), both(r, 1, r);
    const QEL_3dVector expected(-r, 0, r);
    QEL_3dVector normal;
    double thickness = -1;
    ASSERT_TRUE(CU::evalRegressionPlaneNormal(
        polygon(qel_test::points3({QEL_3dPoint::Origin, e1, both, e2, QEL_3dPoint::Origin})), 4, normal, &thickness));
    EXPECT_NEAR(std::fabs(normal * expected), 1.0, 1e-12);
    EXPECT_NEAR(thickness, 0.0, 1e-12);

    // Open: three edges, four samples at 0, 1/3, 2/3, 1, the vertices again.
    ASSERT_TRUE(CU::evalRegressionPlaneNormal(polygon(qel_test::points3({QEL_3dPoint::Origin, e1, both, e2})), 4,
                                              normal, nullptr));
    EXPECT_NEAR(std::fabs(normal * expected), 1.0, 1e-12);

    // Out of the plane: the width across it.
    const QEL_3dPoint lifted(r, 1, r + 0.2 * r);
    // The lifted vertex is 0.2 r * r = 0.1 away from the old plane, measured along expected. Its
    // two edges are now longer than 1, so the samples no longer fall exactly on the vertices and
    // the width is only bracketed.
    ASSERT_TRUE(CU::evalRegressionPlaneNormal(polygon(qel_test::points3({QEL_3dPoint::Origin, e1, lifted, e2})), 4,
                                              normal, &thickness));
    EXPECT_GT(thickness, 0.01);
    EXPECT_LT(thickness, 0.2);
}

TEST(RegressionPlaneCurve, RefusesBadArguments)
{
    // The sevens are markers: a refused call must leave both outputs as they were.
    QEL_3dVector normal(7, 7, 7);
    double thickness = 7;
    const QEL_Curve3d_ptr line = polygon(qel_test::points3({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    EXPECT_FALSE(CU::evalRegressionPlaneNormal(QEL_Curve3d_ptr(), 4, normal, &thickness));
    EXPECT_FALSE(CU::evalRegressionPlaneNormal(line, 2, normal, &thickness));
    EXPECT_EQ(normal, QEL_3dVector(7, 7, 7));
    EXPECT_EQ(thickness, 7);
    // Three samples are enough where two were refused. The polygon has length 2, so they are its
    // three vertices, which span the plane z = 0.
    EXPECT_TRUE(CU::evalRegressionPlaneNormal(line, 3, normal, &thickness));
    EXPECT_NEAR(std::fabs(normal[2]), 1.0, 1e-12);
}

} // namespace
