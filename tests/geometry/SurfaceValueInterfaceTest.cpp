// The planar and scalar surface interfaces: their defaults over the core evaluator.

#include <gtest/gtest.h>

#include "qel/geometry/Curve1d.h"
#include "qel/geometry/Curve2d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "support/TestCurves.h"
#include "support/TestSurfaces.h"
#include "support/TestValueSurfaces.h"

namespace {

using qel_test::TestSurface1d;
using qel_test::TestSurface2d;

// The planar map (u^2 + v, u v) and the scalar function u^2 v.
void planar(std::size_t i, std::size_t j, double u, double v, double* p)
{
    // Row i and column j hold the derivative taken i times in u and j times in v, so x[1][0] is 2u
    // and y[1][1] is the mixed derivative 1.
    const double x[3][3] = {{u * u + v, 1.0, 0.0}, {2.0 * u, 0.0, 0.0}, {2.0, 0.0, 0.0}};
    const double y[3][3] = {{u * v, u, 0.0}, {v, 1.0, 0.0}, {0.0, 0.0, 0.0}};
    // The polynomials have no derivative of order three or more in one direction, so 0.0 is the
    // exact value there, and the test on i and j also keeps the index inside the 3 by 3 tables.
    p[0] = i < 3 && j < 3 ? x[i][j] : 0.0;
    p[1] = i < 3 && j < 3 ? y[i][j] : 0.0;
}
void scalar(std::size_t i, std::size_t j, double u, double v, double* p)
{
    // At (2, 3) this table gives f = 12, fu = 12, fv = 4, fuu = 6, fuv = 4 and fvv = 0, the
    // numbers expected by the scalar tests.
    const double f[3][3] = {{u * u * v, u * u, 0.0}, {2.0 * u * v, 2.0 * u, 0.0}, {2.0 * v, 2.0, 0.0}};
    p[0] = i < 3 && j < 3 ? f[i][j] : 0.0;
}

TEST(Surface2dInterface, EvaluatorsLoadValuesAndRecords)
{
    TestSurface2d s(planar);
    QEL_2dPoint p;
    QEL_2dVector su, sv, suu, suv, svv;
    // By hand at (2, 3): the point is (4 + 3, 2 * 3) = (7, 6), su is (2u, v) = (4, 3) and sv is
    // (1, u) = (1, 2). Small integers are exact in double, so plain equality is enough.
    ASSERT_TRUE(s.evalDeriv2At(2.0, 3.0, p, su, sv, suu, suv, svv));
    EXPECT_EQ(p, QEL_2dPoint(7.0, 6.0));
    EXPECT_EQ(su, QEL_2dVector(4.0, 3.0));
    EXPECT_EQ(sv, QEL_2dVector(1.0, 2.0));
    EXPECT_EQ(suu, QEL_2dVector(2.0, 0.0));
    EXPECT_EQ(suv, QEL_2dVector(0.0, 1.0));
    EXPECT_EQ(svv, QEL_2dVector(0.0, 0.0));
    EXPECT_EQ(s.getPointAt(2.0, 3.0), QEL_2dPoint(7.0, 6.0));
    const QEL_Surface2dPoint r = s.getSurfacePointAt(2.0, 3.0, 2, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(r.getDerivativeDepth(), 2);
    EXPECT_EQ(r.Derivative(1, 1), QEL_2dVector(0.0, 1.0));
    EXPECT_EQ(r.getLimitSide(QEL_PARAM_U), QEL_LIMIT_FROM_ABOVE);
    // Deeper than the record keeps is still evaluated.
    QEL_Surface2dPoint deep;
    EXPECT_TRUE(s.evalSurfacePointAt(2.0, 3.0, deep, 6));
    // The requested depth 6 reaches the evaluator unchanged, while the record reports no more than
    // 4.
    EXPECT_EQ(s.depths.back(), 6u);
    EXPECT_EQ(deep.getDerivativeDepth(), 4);

    // The outputs still hold the good values from above, so the checks below prove that a failed
    // evaluation overwrites them all with Unset.
    s.failing = true;
    EXPECT_FALSE(s.evalDeriv2At(2.0, 3.0, p, su, sv, suu, suv, svv));
    EXPECT_EQ(p, QEL_2dPoint::Unset);
    for (const QEL_2dVector* d : {&su, &sv, &suu, &suv, &svv})
        EXPECT_EQ(*d, QEL_2dVector::Unset);
    EXPECT_EQ(s.getPointAt(2.0, 3.0), QEL_2dPoint::Unset);
    // A depth of -1 marks a record that was not filled; 0 would be too weak a sign, as it could
    // mean a position without derivatives.
    EXPECT_EQ(s.getSurfacePointAt(2.0, 3.0, 3).getDerivativeDepth(), -1);
}

TEST(Surface1dInterface, EvaluatorsLoadValuesAndRecords)
{
    TestSurface1d s(scalar);
    double f = 0, fu = 0, fv = 0, fuu = 0, fuv = 0, fvv = 0;
    ASSERT_TRUE(s.evalDeriv2At(2.0, 3.0, f, fu, fv, fuu, fuv, fvv));
    EXPECT_EQ(f, 12.0);
    EXPECT_EQ(fu, 12.0);
    EXPECT_EQ(fv, 4.0);
    EXPECT_EQ(fuu, 6.0);
    EXPECT_EQ(fuv, 4.0);
    EXPECT_EQ(fvv, 0.0);
    EXPECT_TRUE(s.evalDeriv1At(1.0, 1.0, f, fu, fv));
    EXPECT_EQ(fu, 2.0);
    const QEL_Surface1dPoint r = s.getSurfacePointAt(2.0, 3.0, 2);
    // The depth asked for the record is passed on as it is, not raised to a fixed order.
    EXPECT_EQ(s.depths.back(), 2u);
    EXPECT_EQ(r.getDerivativeDepth(), 2);
    EXPECT_EQ(r.Position(), 12.0);
    EXPECT_EQ(r.Derivative(1, 1), 4.0);

    s.failing = true;
    EXPECT_FALSE(s.evalDeriv2At(2.0, 3.0, f, fu, fv, fuu, fuv, fvv));
    for (double x : {f, fu, fv, fuu, fuv, fvv})
        EXPECT_EQ(x, QEL_UNSET);
    EXPECT_EQ(s.getPointAt(2.0, 3.0), QEL_UNSET);
    QEL_Surface1dPoint failed(1.0, 2.0, 3.0);
    EXPECT_FALSE(s.evalSurfacePointAt(2.0, 3.0, failed, 2));
    EXPECT_EQ(failed.getDerivativeDepth(), -1);
    // After a failure the depth is what tells that the record is unusable: Derivative(1, 0) still
    // returns the ordinary number 1.0 and not QEL_UNSET, so callers have to look at the depth
    // first.
    EXPECT_EQ(failed.Derivative(1, 0), 1.0);
}

TEST(SurfaceValueInterfaces, DomainSidesAndDiscontinuityDefaults)
{
    TestSurface2d s(planar);
    // The four bounds 2, 5, -1 and 1 all differ, so a side mapped to the wrong bound or direction
    // shows up in the recorded requests.
    s.domain[0] = QEL_Interval(2.0, 5.0);
    s.domain[1] = QEL_Interval(-1.0, 1.0);
    QEL_Curve2d_ptr curve;
    s.isoSucceeds = true;
    // Sides 0 to 3: v = v_min, u = u_max, v = v_max, u = u_min.
    for (int side = 0; side < 4; ++side)
        EXPECT_TRUE(s.createIsoCurve(static_cast<QEL_SurfaceSide>(side), curve));
    ASSERT_EQ(s.isoRequests.size(), 4u);
    // The direction of a request is the parameter held constant: side 0 is v = -1, which is asked
    // for as QEL_PARAM_V with t = -1.
    const QEL_ParamDirection dirs[4] = {QEL_PARAM_V, QEL_PARAM_U, QEL_PARAM_V, QEL_PARAM_U};
    const double values[4] = {-1.0, 5.0, 1.0, 2.0};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(s.isoRequests[k].dir, dirs[k]);
        EXPECT_EQ(s.isoRequests[k].t, values[k]);
    }
    EXPECT_FALSE(s.createIsoCurve(QEL_SIDE_NONE, curve));
    // The count is still 4, so QEL_SIDE_NONE is turned down before any iso curve is requested.
    EXPECT_EQ(s.isoRequests.size(), 4u);

    TestSurface1d f(scalar);
    QEL_ListOfDouble list;
    // The entry 3.0 is there to show that the list is emptied even when there is nothing to
    // report.
    list.Append(3.0);
    EXPECT_TRUE(f.getInnerDiscontinuities(QEL_PARAM_U, list, 2, false, false));
    EXPECT_EQ(list.size(), 0u);
    // The question is put for one direction at a time, so QEL_PARAM_BOTH fails.
    EXPECT_FALSE(f.getInnerDiscontinuities(QEL_PARAM_BOTH, list, 2, false, false));
    // The search still returns a parameter for this surface: from 0.5 it gives 1.0 going up and
    // 0.0 going down.
    EXPECT_EQ(f.getNextDiscontinuity(QEL_PARAM_V, 0.5, 2, false, false), 1.0);
    EXPECT_EQ(f.getPrevDiscontinuity(QEL_PARAM_U, 0.5, 2, false, false), 0.0);
    EXPECT_FALSE(f.isClosed(QEL_PARAM_U, 1.0));
    EXPECT_EQ(f.getSeamContinuity(QEL_PARAM_U, 1.0), -1);
    // The x extent of the box becomes the u domain [1, 3] and the y extent the v domain [2, 4].
    EXPECT_TRUE(f.setDomain(QEL_BoundingBox2d(QEL_2dPoint(1, 2), QEL_2dPoint(3, 4))));
    EXPECT_EQ(f.getDomain(QEL_PARAM_V), QEL_Interval(2.0, 4.0));
    // An unset vector does not come back as unset; the tolerances read 1e-6 in both directions
    // afterwards.
    f.setParameterSnapTolerances(QEL_2dVector::Unset);
    EXPECT_EQ(f.getParameterSnapTolerances(), QEL_2dVector(1e-6, 1e-6));
    EXPECT_TRUE(f.IsAKindOf("QEL_Surface1d"));
    EXPECT_TRUE(f.IsAKindOf("QEL_Geometry1d"));
    EXPECT_TRUE(s.IsAKindOf("QEL_Surface2d"));
}

TEST(Surface2dInterface, NurbsIsoCurvesAreTheNurbsFormOfTheIsoCurve)
{
    TestSurface2d s(planar);
    s.domain[1] = QEL_Interval(-1.0, 1.0);
    QEL_Curve2d_ptr iso;
    iso.Create(new QEL_NurbsCurve2d(QEL_2dPoint(0, 0), QEL_2dPoint(2, 1), QEL_Interval(0, 1)));
    // The surface is given the address of the handle, so iso has to stay alive while s is asked
    // for curves.
    s.isoCurve = &iso;
    s.isoSucceeds = true;
    QEL_NurbsCurve2d_ptr out;
    ASSERT_TRUE(s.createNurbsIsoCurve(QEL_SIDE_V_MAX, out));
    ASSERT_TRUE(out.IsValid());
    EXPECT_EQ(out->getPointAt(1.0), QEL_2dPoint(2, 1));
    // A single recorded request shows that the side is turned into direction and parameter once,
    // here v = 1, the upper end of the v domain.
    ASSERT_EQ(s.isoRequests.size(), 1u);
    EXPECT_EQ(s.isoRequests[0].dir, QEL_PARAM_V);
    EXPECT_EQ(s.isoRequests[0].t, 1.0);

    // Nothing is made when the iso curve fails, is missing or has no NURBS form.
    QEL_NurbsCurve2d_ptr none;
    // The three failures are set up one at a time: first the flag alone, then success without a
    // curve, then a curve that cannot be turned into NURBS form.
    s.isoSucceeds = false;
    EXPECT_FALSE(s.createNurbsIsoCurve(QEL_PARAM_U, 0.5, none));
    s.isoSucceeds = true;
    s.isoCurve = nullptr;
    EXPECT_FALSE(s.createNurbsIsoCurve(QEL_PARAM_U, 0.5, none));
    QEL_Curve2d_ptr analytic;
    analytic.Create(new QEL_TestCurve2d());
    s.isoCurve = &analytic;
    EXPECT_FALSE(s.createNurbsIsoCurve(QEL_PARAM_U, 0.5, none));
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(s.createNurbsIsoCurve(QEL_SIDE_NONE, none));
}

TEST(Curve2dInterface, IsoTypeAgainstTheDomainsOfASurface)
{
    QEL_Surface3d_ptr surface;
    surface.Create(new qel_test::TestSurface());
    static_cast<qel_test::TestSurface&>(*surface).domain[1] = QEL_Interval(0.0, 2.0);
    struct Case {
        QEL_2dPoint from, to;
        QEL_IsoparametricType withSurface, without;
    };
    // A line on a bound of the surface domain (u = 0, u = 1 or v = 2) has a value of its own,
    // while u = 0.5 inside gives the plain constant type. Without a surface there are no bounds to
    // compare with, so the plain type is expected in each row.
    const Case cases[] = {{{0.0, 0.2}, {0.0, 0.9}, static_cast<QEL_IsoparametricType>(5), QEL_ISO_U_CONSTANT},
                          {{1.0, 0.2}, {1.0, 0.9}, static_cast<QEL_IsoparametricType>(9), QEL_ISO_U_CONSTANT},
                          {{0.5, 0.2}, {0.5, 0.9}, QEL_ISO_U_CONSTANT, QEL_ISO_U_CONSTANT},
                          {{0.1, 2.0}, {0.8, 2.0}, static_cast<QEL_IsoparametricType>(10), QEL_ISO_V_CONSTANT}};
    for (const Case& k : cases) {
        QEL_TestCurve2d c;
        c.linear = true;
        // The coefficients ascend: start point, then the step to the end point. The last row
        // becomes (0.1, 2) + t (0.7, 0), which reaches (0.8, 2) at t = 1.
        c.setPolynomial({{k.from.x, k.from.y}, {k.to.x - k.from.x, k.to.y - k.from.y}});
        EXPECT_EQ(c.getIsoType(surface), k.withSurface);
        EXPECT_EQ(c.getIsoType(QEL_Surface3d_ptr()), k.without);
    }
    QEL_TestCurve2d side;
    side.linear = true;
    // This runs from (0, 0.2) to (0, 0.9), the segment of the first case, now asked for its side.
    side.setPolynomial({{0.0, 0.2}, {0.0, 0.7}});
    EXPECT_EQ(side.getSurfaceSide(surface), QEL_SIDE_U_MIN);
}

} // namespace
