/*
 * Checks the extrapolation of curves and surfaces by an amount or towards a point, the extension
 * of a single surface edge, and the advice on which edge of a tapered surface to extend. Amounts
 * are shares of the domain length. The calls change their argument in place, so the tests compare
 * with a twin built the same way or with the stored doubles, which must keep their bits when a
 * call refuses. The edge test gets its expected row by running the curve form on the same
 * boundary.
 */
#include "SplitConnectTruth.h"

#include "qel/math/3dPoint.h"
#include "qel/utils/CVBlendLaw.h"
#include "qel/utils/ExtrapolationUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace split_connect_test;
namespace EU = QEL_ExtrapolationUtils;

namespace {

// A cubic over [0, 1] that ends at (4, 0, 1). A new curve is built on each call, so a test can
// extend one and keep another as the untouched reference.
QEL_NurbsCurve3d_ptr arcLike()
{
    return clamped3(3, {{0, 0, 0}, {1, 1, 0}, {2, 1.5, 0.5}, {3, 1, 1}, {4, 0, 1}});
}

// The bilinear patch with the corners p00, p10, p11, p01 over the domains.
QEL_NurbsSurface3d_ptr bilinear(QEL_3dPoint const& p00, QEL_3dPoint const& p10, QEL_3dPoint const& p11,
                                QEL_3dPoint const& p01, QEL_Interval const& du = QEL_Interval(0.0, 1.0),
                                QEL_Interval const& dv = QEL_Interval(0.0, 1.0))
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(p00, p10, p11, p01, du, dv));
    return s;
}

} // namespace

TEST(Extrapolation, CurveByAnAmountKeepsItsShape)
{
    QEL_NurbsCurve3d_ptr c = arcLike(), original = arcLike();
    ASSERT_TRUE(EU::extrapolateCurve(c, 0.2));
    // Both ends move by 0.2 of the domain length 1.
    EXPECT_NEAR(c->getDomain()[0], -0.2, 1e-15);
    EXPECT_NEAR(c->getDomain()[1], 1.2, 1e-15);
    EXPECT_LT(deviation(original, c), 1e-12);

    QEL_NurbsCurve3d_ptr d = arcLike();
    const std::vector<double> before = stored(d);
    // An amount of zero succeeds without a change, while a negative amount, NaN and a null curve
    // are refused. The bits are compared after these calls, so the refusals may not write to the
    // curve either.
    EXPECT_TRUE(EU::extrapolateCurve(d, 0.0));
    EXPECT_FALSE(EU::extrapolateCurve(d, -0.1));
    EXPECT_FALSE(EU::extrapolateCurve(d, std::nan("")));
    EXPECT_FALSE(EU::extrapolateCurve(QEL_NurbsCurve3d_ptr(), 0.1));
    EXPECT_TRUE(sameBits(stored(d), before));
    EXPECT_EQ(d->getDomain(), QEL_Interval(0.0, 1.0));
}

TEST(Extrapolation, PointFormsMoveTheEndToTheFoot)
{
    // Beyond the end: the end moves to the foot on the curve extended by a tenth.
    QEL_NurbsCurve3d_ptr c = arcLike();
    const QEL_3dPoint p(5, 0, 1);
    ASSERT_TRUE(EU::extrapolateCurve(c, QEL_CURVE_END, p));
    const double end = c->getDomain()[1];
    EXPECT_GT(end, 1.0);
    // The foot is sought on a curve extended by 0.1 of the length 1, so the new end cannot pass
    // 1.1 however far away p lies.
    EXPECT_LE(end, 1.1 + 1e-15);
    QEL_3dPoint q;
    QEL_3dVector d1;
    // The new end is the last parameter of the domain, so the derivative is taken from below, from
    // within the curve.
    ASSERT_TRUE(c->evalDeriv1At(end, q, d1, QEL_LIMIT_FROM_BELOW));
    // The foot is perpendicular, or the extension's end.
    EXPECT_TRUE(std::fabs((p - q) * d1.normalized()) < 1e-6 || std::fabs(end - 1.1) < 1e-12);
    // The old end (4, 0, 1) is 1 away from p, and moving to the foot has to shorten that distance.
    EXPECT_LT(q.Dist(p), arcLike()->getPointAtEnd().Dist(p));
    EXPECT_EQ(c->getDomain()[0], 0.0);

    // Both ends, and no side, refuse.
    QEL_NurbsCurve3d_ptr both = arcLike();
    QEL_NurbsSurface3d_ptr s = bilinear({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    // The snapshot of s also guards its later use: the edge form below starts from s as it was
    // built, since the refused call left it alone.
    const std::vector<double> sc = stored(both), ss = stored(s);
    EXPECT_FALSE(EU::extrapolateCurve(both, QEL_CURVE_BOTH_ENDS, p));
    EXPECT_FALSE(EU::extrapolateSurface(s, QEL_SIDE_NONE, QEL_3dPoint(2, 0.5, 0)));
    EXPECT_TRUE(sameBits(stored(both), sc));
    EXPECT_TRUE(sameBits(stored(s), ss));

    // A side moves to the foot on the surface's extension: the plane z = 0 with x = u reaches
    // u = 2 below (2, 0.5, 1) and keeps its points; a foot inside the other half trims.
    QEL_NurbsSurface3d_ptr moved = bilinear({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    // The height 1 of the point drops out, because the foot is perpendicular to the plane. The
    // side moves a whole domain length here, from 1 to 2, where the curve form stops at a tenth.
    ASSERT_TRUE(EU::extrapolateSurface(moved, QEL_SIDE_U_MAX, QEL_3dPoint(2, 0.5, 1)));
    EXPECT_NEAR(moved->getDomain(QEL_PARAM_U)[1], 2.0, 1e-9);
    EXPECT_EQ(moved->getDomain(QEL_PARAM_U)[0], 0.0);
    EXPECT_LT(moved->getPointAt(2.0, 0.5).Dist(QEL_3dPoint(2, 0.5, 0)), 1e-9);
    EXPECT_LT(moved->getPointAt(0.25, 0.75).Dist(QEL_3dPoint(0.25, 0.75, 0)), 1e-9);
    // The foot has v = 0.25, inside the old range [0, 1], so the lower side moves inwards and the
    // domain shrinks to start at 0.25.
    ASSERT_TRUE(EU::extrapolateSurface(moved, QEL_SIDE_V_MIN, QEL_3dPoint(1, 0.25, -3)));
    EXPECT_NEAR(moved->getDomain(QEL_PARAM_V)[0], 0.25, 1e-9);

    // A surface edge follows its boundary curve towards the point.
    const QEL_CVBlendLaw law;
    // The bottom edge runs from (0, 0, 0) to (1, 0, 0) and is extended by at most a tenth, so it
    // ends at x = 1.1 although the point lies at x = 2.
    ASSERT_TRUE(EU::extrapolateSurfaceEdge(s, QEL_SIDE_V_MIN, QEL_CURVE_END, QEL_3dPoint(2, 0, 0), law));
    QEL_NurbsCurve3d_ptr edge;
    ASSERT_TRUE(s->getRowCurve(QEL_SIDE_V_MIN, 0, edge));
    EXPECT_NEAR(edge->getPointAtEnd().Dist(QEL_3dPoint(1.1, 0, 0)), 0.0, 1e-9);
}

TEST(Extrapolation, SurfaceEdgeMovesTheBoundaryRowOntoTheExtendedCurve)
{
    QEL_NurbsSurface3d_ptr s = patch(2, 2, 4, 3, [](size_t i, size_t j) {
        return QEL_3dPoint(static_cast<double>(i), static_cast<double>(j), 0.1 * i * i);
    });
    const std::vector<double> before = stored(s);
    const QEL_CVBlendLaw law;
    // A tiny positive amount is refused here, unlike the zero that the curve form accepts as no
    // change.
    EXPECT_FALSE(EU::extrapolateSurfaceEdge(s, QEL_SIDE_V_MIN, 1e-6, law));
    EXPECT_FALSE(EU::extrapolateSurfaceEdge(s, QEL_SIDE_NONE, 0.1, law));
    EXPECT_FALSE(EU::extrapolateSurfaceEdge(QEL_NurbsSurface3d_ptr(), QEL_SIDE_V_MIN, 0.1, law));
    EXPECT_TRUE(sameBits(stored(s), before));

    QEL_NurbsCurve3d_ptr edge;
    // The boundary curve is taken before the surface is changed. Extending it by the same 0.25
    // gives the control points that the boundary row must have afterwards.
    ASSERT_TRUE(s->getRowCurve(QEL_SIDE_U_MAX, 0, edge));
    ASSERT_TRUE(EU::extrapolateCurve(edge, 0.25));
    ASSERT_TRUE(EU::extrapolateSurfaceEdge(s, QEL_SIDE_U_MAX, 0.25, law));
    ListOfQEL_3dPoint row;
    ASSERT_TRUE(s->getControlPointRow(QEL_PARAM_U, 3, row));
    const std::vector<QEL_3dPoint> want = points(edge);
    // The sizes have to agree before the loop indexes both lists.
    ASSERT_EQ(row.size(), want.size());
    for (size_t j = 0; j < want.size(); ++j)
        EXPECT_LT(row[j].Dist(want[j]), 1e-14) << j;
    // The opposite row stays, the inner rows follow by their linear shares.
    ASSERT_TRUE(s->getControlPointRow(QEL_PARAM_U, 0, row));
    EXPECT_LT(row[0].Dist(QEL_3dPoint(0, 0, 0)), 1e-15);
}

TEST(Extrapolation, SurfaceFactorExtendsBothDirections)
{
    QEL_NurbsSurface3d_ptr s =
        bilinear({0, 0, 0}, {1, 0, 0}, {1, 2, 1}, {0, 2, 0}, QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 2.0));
    QEL_NurbsSurface3d_ptr original =
        bilinear({0, 0, 0}, {1, 0, 0}, {1, 2, 1}, {0, 2, 0}, QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 2.0));
    ASSERT_TRUE(EU::extrapolateSurfaceFactor(s, 0.1));
    EXPECT_NEAR(s->getDomain(QEL_PARAM_U)[0], -0.1, 1e-15);
    EXPECT_NEAR(s->getDomain(QEL_PARAM_U)[1], 1.1, 1e-15);
    // The factor is applied to the length of the direction itself: 0.1 of the v length 2 moves
    // each v border by 0.2, while u with length 1 moves by 0.1.
    EXPECT_NEAR(s->getDomain(QEL_PARAM_V)[0], -0.2, 1e-15);
    EXPECT_NEAR(s->getDomain(QEL_PARAM_V)[1], 2.2, 1e-15);
    EXPECT_LT(surfaceDeviation(original, s), 1e-13);

    // The reference surface has done its work in the comparison above and now serves for the calls
    // that must not change anything.
    const std::vector<double> before = stored(original);
    EXPECT_FALSE(EU::extrapolateSurfaceFactor(original, -0.1));
    EXPECT_FALSE(EU::extrapolateSurfaceFactor(original, std::nan("")));
    EXPECT_TRUE(EU::extrapolateSurfaceFactor(original, 0.0));
    EXPECT_TRUE(sameBits(stored(original), before));
    EXPECT_EQ(original->getDomain(QEL_PARAM_U), QEL_Interval(0.0, 1.0));
}

TEST(Extrapolation, RecommendedEdgeOfTaperedSurfaces)
{
    // Sides 0, 1, 2, 3 of lengths 1, 1, 2, 1: the bottom is short against the top.
    const double h = std::sqrt(0.75);
    double amount = -1.0;
    QEL_NurbsSurface3d_ptr trapezoid = bilinear({0, 0, 0}, {1, 0, 0}, {1.5, h, 0}, {-0.5, h, 0});
    EXPECT_EQ(EU::recommendSurfaceEdge(trapezoid, amount), QEL_SIDE_V_MIN);
    // Extending the bottom of length 1 by 0.25 at both ends gives 1 + 2 * 0.25 = 1.5, halfway
    // between the lengths 1 and 2 of the two opposite edges.
    EXPECT_NEAR(amount, 0.25, 1e-6);

    // The same taper across u: side 3 (length 1) against side 1 (length 2).
    QEL_NurbsSurface3d_ptr turned = bilinear({0, 0, 0}, {h, -0.5, 0}, {h, 1.5, 0}, {0, 1, 0});
    EXPECT_EQ(EU::recommendSurfaceEdge(turned, amount), QEL_SIDE_U_MIN);
    EXPECT_NEAR(amount, 0.25, 1e-6);

    QEL_NurbsSurface3d_ptr rectangle = bilinear({0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0});
    EXPECT_EQ(EU::recommendSurfaceEdge(rectangle, amount), QEL_SIDE_NONE);
    EXPECT_EQ(amount, 0.0);
    // Set away from zero again, so that the check below shows that the null surface also has its
    // amount written as 0.
    amount = 1.0;
    EXPECT_EQ(EU::recommendSurfaceEdge(QEL_NurbsSurface3d_ptr(), amount), QEL_SIDE_NONE);
    EXPECT_EQ(amount, 0.0);
}
