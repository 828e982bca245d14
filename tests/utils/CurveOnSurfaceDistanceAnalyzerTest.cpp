/*
 * These tests check a local closest-point search on a planar unit arc, where every foot and
 * distance is known by hand. The helpers lift a 2D arc onto a flat surface; the first two tests
 * run the search from chosen start parameters, and the last probes the equation function directly
 * against finite differences. Start parameters matter because the search settles on a stationary
 * point, which need not be the global minimum.
 */
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/CurveOnSurfaceDistanceAnalyzer.h"
#include "qel/utils/detail/COSDistanceDerivFunction.h"
#include "utils/DistFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace dist_test;

// The plane x = u, y = v, z = 0 over [-2, 2]^2 carrying a 2D curve.
QEL_CurveOnSurface3d onPlane(QEL_Curve2d_ptr const& curve)
{
    QEL_NurbsSurface3d_ptr plane;
    // The corners match the two parameter intervals, so a 2D point (x, y) lifts to (x, y, 0)
    // without scaling and unit-circle results carry over to 3D.
    plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-2, -2, 0), QEL_3dPoint(2, -2, 0), QEL_3dPoint(2, 2, 0),
                                        QEL_3dPoint(-2, 2, 0), QEL_Interval(-2, 2), QEL_Interval(-2, 2)));
    return QEL_CurveOnSurface3d(curve, plane, QEL_2dVector::Unset, false);
}

QEL_Curve2d_ptr arc(double a0, double a1)
{
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d());
    c->createArc(QEL_2dPoint(0, 0), 1.0, a0, a1, false, 1e-9);
    return QEL_Curve2d_ptr(c);
}

TEST(CurveOnSurfaceDistanceAnalyzer, FindsTheFootOnACircle)
{
    const QEL_CurveOnSurface3d circle = onPlane(arc(0.0, 2.0 * PI));
    QEL_CurveOnSurfaceDistanceAnalyzer_ptr analyzer;
    analyzer.Create(new QEL_CurveOnSurfaceDistanceAnalyzer(circle));
    EXPECT_STREQ(analyzer->IsA(), "QEL_CurveOnSurfaceDistanceAnalyzer");
    EXPECT_TRUE(analyzer->IsAKindOf("QEL_BaseUnknown"));
    EXPECT_FALSE(analyzer->IsAKindOf("QEL_Curve3d"));

    const QEL_Interval domain = circle.getDomain();
    QEL_3dPoint foot;
    double t = QEL_UNSET, d = QEL_UNSET;
    // The start lies 2% past (1, 0), on the near side of the circle, so the search meets the
    // minimum there, at distance 2 - 1 = 1, and not the maximum at (-1, 0).
    ASSERT_TRUE(analyzer->getClosestPoint(QEL_3dPoint(2, 0, 0), foot, domain.getMin() + 0.02 * domain.getLength(),
                                          &t, &d));
    EXPECT_NEAR(foot.Dist(QEL_3dPoint(1, 0, 0)), 0.0, 1e-6);
    EXPECT_NEAR(d, 1.0, 1e-6);
    EXPECT_NEAR(circle.getPointAt(t).Dist(foot), 0.0, 1e-12);

    // A closed curve wraps: from just before the end to a foot just after the start.
    const QEL_3dPoint beyond = circle.getPointAt(domain.getMin() + 0.03 * domain.getLength());
    // Doubling the point moves it radially outwards, so its foot is the undoubled point. From 97%
    // to 3% of the domain is 6% across the seam but 94% the other way.
    ASSERT_TRUE(analyzer->getClosestPoint(beyond * 2.0, foot, domain.getMax() - 0.03 * domain.getLength(), &t,
                                          nullptr));
    EXPECT_NEAR(foot.Dist(beyond), 0.0, 1e-6);
    EXPECT_LT(t, domain.getMin() + 0.1 * domain.getLength());

    // An unset start and one outside the domain both begin at the midpoint; the foot is a
    // stationary point of the distance (here possibly its maximum).
    QEL_3dPoint fromMid, fromUnset, fromOutside;
    double tMid = 0, tUnset = 0, tOutside = 0;
    ASSERT_TRUE(analyzer->getClosestPoint(QEL_3dPoint(2, 0.5, 0), fromMid, domain.getMid(), &tMid, nullptr));
    ASSERT_TRUE(analyzer->getClosestPoint(QEL_3dPoint(2, 0.5, 0), fromUnset, QEL_UNSET, &tUnset, nullptr));
    ASSERT_TRUE(
        analyzer->getClosestPoint(QEL_3dPoint(2, 0.5, 0), fromOutside, domain.getMax() + 5.0, &tOutside, nullptr));
    // Exact equality holds because all three searches must begin from the same parameter and
    // repeat the same steps.
    EXPECT_EQ(tUnset, tMid);
    EXPECT_EQ(tOutside, tMid);
    EXPECT_NEAR(fromMid.Length(), 1.0, 1e-9);
    // The cross product vanishes when foot, target and centre are collinear, which is true of both
    // the nearest and the farthest point.
    EXPECT_NEAR(CrossProduct(fromMid - QEL_3dPoint(2, 0.5, 0), fromMid - QEL_3dPoint(0, 0, 0)).Length(), 0.0, 1e-5);
}

TEST(CurveOnSurfaceDistanceAnalyzer, AFailedSearchLeavesTheOutputs)
{
    // The quarter arc's end (1, 0) is nearest to (2, -1): the steps clamp there twice.
    const QEL_CurveOnSurface3d quarter = onPlane(arc(0.0, 0.5 * PI));
    const QEL_CurveOnSurfaceDistanceAnalyzer analyzer(quarter);
    QEL_3dPoint foot(7, 7, 7);
    double t = 7, d = 7;
    // At angle a the squared distance is 6 - 4 cos a + 2 sin a. Its slope, 4 sin a + 2 cos a,
    // stays positive over the quarter turn, so there is no stationary point to find. The sevens
    // are sentinels that reveal any write.
    EXPECT_FALSE(analyzer.getClosestPoint(QEL_3dPoint(2, -1, 0), foot, quarter.getDomain().getMid(), &t, &d));
    EXPECT_EQ(foot, QEL_3dPoint(7, 7, 7));
    EXPECT_EQ(t, 7);
    EXPECT_EQ(d, 7);
    EXPECT_FALSE(analyzer.getClosestPoint(QEL_3dPoint(std::nan(""), 0, 0), foot, QEL_UNSET, &t, &d));
    EXPECT_EQ(t, 7);
}

TEST(CurveOnSurfaceDistanceAnalyzer, TheEquationIsHalfTheDistanceDerivativeFromOneEvaluation)
{
    const QEL_CurveOnSurface3d circle = onPlane(arc(0.0, 2.0 * PI));
    const QEL_3dPoint p(0.3, 1.7, 0.4);
    const QEL_COSDistanceDerivFunction g(circle, p);
    EXPECT_EQ(g.getLowerBound(), circle.getDomain().getMin());
    EXPECT_EQ(g.getUpperBound(), circle.getDomain().getMax());
    const double h = 1e-5;
    // Halving the square cancels the factor 2, leaving (C - p) dot C' as the derivative.
    auto halfSq = [&](double x) { return 0.5 * circle.getPointAt(x).DistSqr(p); };
    int step = 0;
    for (double fraction : {0.05, 0.2, 0.4, 0.65, 0.95}) {
        const double x = circle.getDomain().getValueAtBarycentricCoordinate(fraction);
        const double f = g.getValue(x, ++step);
        const double df = g.getDerivative(x, step);
        EXPECT_NEAR(f, (halfSq(x + h) - halfSq(x - h)) / (2 * h), 1e-7);
        // Step -1 forces an evaluation at each shifted parameter, so neither value can come from
        // the one kept for the current step.
        EXPECT_NEAR(df, (g.getValue(x + h, -1) - g.getValue(x - h, -1)) / (2 * h), 1e-6);
    }
    // Value and derivative of one step share one evaluation; a negative step always evaluates.
    const QEL_COSDistanceDerivFunction fresh(circle, p);
    const double x = circle.getDomain().getMid();
    fresh.getValue(x, 4);
    fresh.getDerivative(x, 4);
    EXPECT_EQ(fresh.getEvaluationCount(), 1);
    fresh.getValue(x, -1);
    fresh.getDerivative(x, -1);
    // One shared evaluation for step 4 plus two for the negative steps gives 3.
    EXPECT_EQ(fresh.getEvaluationCount(), 3);
    // A failed evaluation is refused by the solver.
    EXPECT_EQ(fresh.getValue(std::nan(""), 5), QEL_NLEBoundedDifferentiableEquation::FAILURE_VALUE);
    EXPECT_EQ(fresh.getDerivative(std::nan(""), 5), QEL_NLEBoundedDifferentiableEquation::FAILURE_VALUE);
}

} // namespace
