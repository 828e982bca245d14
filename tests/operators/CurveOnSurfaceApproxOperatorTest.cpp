#include <gtest/gtest.h>

#include <cmath>

#include "ApproxTestCurves.h"
#include "qel/curves/CurveOnCurve2d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/Curve2dApproxOperator.h"
#include "qel/operators/CurveOnSurfaceApproxOperator.h"

using approx_test::knots;
using approx_test::planar;

namespace {

// S(u, v) = (a u, b v, 0) on the unit square.
QEL_Surface3d_ptr plane(double a, double b)
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(a, 0, 0), QEL_3dPoint(a, b, 0),
                                    QEL_3dPoint(0, b, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return s;
}

QEL_CurveOnSurface3d_ptr onPlane(QEL_Curve2d_ptr const& curve, double a = 2.0, double b = 3.0)
{
    QEL_CurveOnSurface3d_ptr c;
    c.Create(new QEL_CurveOnSurface3d(curve, plane(a, b), false, false));
    return c;
}

// The arc seen through the identity, so that it is fitted rather than taken over.
QEL_Curve2d_ptr wrappedArc()
{
    QEL_Curve2d_ptr c;
    c.Create(new QEL_CurveOnCurve2d(approx_test::line1d(0, 1, 0, 1), QEL_Curve2d_ptr(approx_test::quarterCircle(QEL_2dPoint(0.5, 0.5), 0.4))));
    return c;
}

// Opens the protected transformation for the test.
class OpenOperator : public QEL_CurveOnSurfaceApproxOperator {
public:
    using QEL_CurveOnSurfaceApproxOperator::suggestTransformation;
};

} // namespace

TEST(CurveOnSurfaceApproxOperator, FreshOperatorAndForwardingSetters)
{
    QEL_CurveOnSurfaceApproxOperator op;
    EXPECT_FALSE(op.run());
    EXPECT_TRUE(op.getResult().IsNull());
    EXPECT_FALSE(op.getInputRange().isValid());
    QEL_2dPoint p2(7, 7);
    QEL_3dPoint p3(7, 7, 7);
    EXPECT_EQ(op.get2dResultDeviation(&p2, nullptr, nullptr, nullptr), QEL_UNSET);
    EXPECT_EQ(op.get3dResultDeviation(&p3, nullptr, nullptr, nullptr), QEL_UNSET);
    EXPECT_EQ(p2, QEL_2dPoint(7, 7));
    EXPECT_EQ(p3, QEL_3dPoint(7, 7, 7));
    // A setter creates the planar operator, whose deviation is 0 at the origin.
    op.setCyclic(false);
    EXPECT_EQ(op.get2dResultDeviation(&p2, nullptr, nullptr, nullptr), 0.0);
    EXPECT_EQ(p2, QEL_2dPoint(0, 0));
    // An input that is not valid gives false and no result.
    QEL_CurveOnSurface3d_ptr invalid;
    invalid.Create(new QEL_CurveOnSurface3d());
    op.setInputCurveOnSurf(invalid);
    EXPECT_FALSE(op.run());
    EXPECT_TRUE(op.getResult().IsNull());
}

TEST(CurveOnSurfaceApproxOperator, ParameterCurveOnTheTargetIsShared)
{
    const QEL_NurbsCurve2d_ptr g = planar(knots(3, {0, 0.4, 1}, {3, 1, 3}),
                                          {{0.1, 0.1}, {0.3, 0.8}, {0.5, 0.2}, {0.7, 0.9}, {0.9, 0.4}});
    const QEL_CurveOnSurface3d_ptr input = onPlane(QEL_Curve2d_ptr(g));
    QEL_CurveOnSurfaceApproxOperator op;
    op.setInputCurveOnSurf(input);
    EXPECT_EQ(op.getInputRange(), QEL_Interval(0, 1));
    op.setKnotVector(g->getKnotVector());
    ASSERT_TRUE(op.run());
    // Deviation evaluation off: the 3D deviation is unset everywhere.
    QEL_3dPoint onResult3, onInput3;
    double tr = 0.0, ti = 0.0;
    EXPECT_EQ(op.get3dResultDeviation(&onResult3, &onInput3, &tr, &ti), QEL_UNSET);
    EXPECT_TRUE(isUnset(onResult3[0]) && isUnset(onResult3[1]) && isUnset(onResult3[2]));
    EXPECT_TRUE(isUnset(tr) && isUnset(ti));

    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    const QEL_CurveOnSurface3d_ptr result = op.getResult();
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(result->getParameterCurve().DataPtr(), g.DataPtr());
    // Inside the domain the result lies on the input's own surface, not on a copy.
    EXPECT_EQ(result->getSurface().DataPtr(), input->getSurface().DataPtr());
    QEL_2dPoint onResult2, onInput2;
    EXPECT_EQ(op.get2dResultDeviation(&onResult2, &onInput2, &tr, &ti), 0.0);
    EXPECT_EQ(tr, 0.5);
    EXPECT_EQ(onResult2, g->getPointAt(0.5));
    EXPECT_LT(op.get3dResultDeviation(&onResult3, &onInput3, &tr, &ti), 1e-8);
    EXPECT_LT(approx_test::gap(onResult3, result->getPointAt(tr)), 1e-12);
}

TEST(CurveOnSurfaceApproxOperator, FittedArcDeviationsAreTheRadialError)
{
    // On the plane S(u, v) = (u, v, 0) the model distance to the input is the distance to the
    // circle of radius 0.4 about (0.5, 0.5): | |p - c| - 0.4 |.
    const QEL_CurveOnSurface3d_ptr input = onPlane(wrappedArc(), 1.0, 1.0);
    QEL_CurveOnSurfaceApproxOperator op;
    op.setInputCurveOnSurf(input);
    op.setKnotVector(QEL_KnotVector(3, 5, QEL_Interval(0, 1), true));
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    const QEL_CurveOnSurface3d_ptr result = op.getResult();
    ASSERT_TRUE(result.IsValid());
    double radial = 0.0;
    for (int i = 0; i <= 400; ++i) {
        const QEL_3dPoint p = result->getPointAt(i / 400.0);
        radial = std::max(radial, std::fabs(std::hypot(p[0] - 0.5, p[1] - 0.5) - 0.4));
    }
    ASSERT_GT(radial, 1e-7);
    QEL_3dPoint onResult, onInput;
    double tr = 0.0, ti = 0.0;
    const double d3 = op.get3dResultDeviation(&onResult, &onInput, &tr, &ti);
    EXPECT_NEAR(d3, radial, 0.05 * radial);
    EXPECT_LT(approx_test::gap(onResult, result->getPointAt(tr)), 1e-12);
    EXPECT_LT(approx_test::gap(onInput, input->getPointAt(ti)), 1e-9);
    EXPECT_NEAR(approx_test::gap(onResult, onInput), d3, 1e-12);
    const double d2 = op.get2dResultDeviation(nullptr, nullptr, nullptr, nullptr);
    EXPECT_NEAR(d2, radial, 0.05 * radial);
}

TEST(CurveOnSurfaceApproxOperator, SuggestedScalingMapsThePlanarDeviationBack)
{
    OpenOperator op;
    EXPECT_FALSE(op.suggestTransformation(5));
    op.setInputCurveOnSurf(onPlane(wrappedArc()));
    op.setKnotVector(QEL_KnotVector(3, 5, QEL_Interval(0, 1), true));
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    QEL_2dPoint a, b;
    const double plain = op.get2dResultDeviation(&a, &b, nullptr, nullptr);
    EXPECT_GT(plain, 0.0);
    EXPECT_FALSE(op.suggestTransformation(1));
    ASSERT_TRUE(op.suggestTransformation(5));
    // The surface's first derivatives have lengths 2 and 3: the points come back divided.
    QEL_2dPoint ma, mb;
    double tr = 0.0, ti = 0.0, tr0 = 0.0, ti0 = 0.0;
    const double mapped = op.get2dResultDeviation(&ma, &mb, &tr, &ti);
    op.get2dResultDeviation(nullptr, nullptr, &tr0, &ti0);
    EXPECT_NEAR(ma[0], a[0] / 2.0, 1e-12);
    EXPECT_NEAR(ma[1], a[1] / 3.0, 1e-12);
    EXPECT_NEAR(mb[0], b[0] / 2.0, 1e-12);
    EXPECT_NEAR(mb[1], b[1] / 3.0, 1e-12);
    EXPECT_NEAR(mapped, (ma - mb).Length(), 1e-15);
    EXPECT_EQ(tr, tr0);
    EXPECT_EQ(ti, ti0);
    // A new run resets the transformation.
    ASSERT_TRUE(op.run());
    EXPECT_EQ(op.get2dResultDeviation(nullptr, nullptr, nullptr, nullptr), plain);
}

TEST(CurveOnSurfaceApproxOperator, FailedPlanarFitAfterASuccessAnswersFalse)
{
    // The target is the default one: a line with two control points, both ends kept. An open
    // cubic gives the chord between its ends; a loop would give two coincident control points,
    // which is no curve, and so is a range of length 0.
    const QEL_KnotVector cubic = knots(3, {0, 0.5, 1}, {3, 1, 3});
    const QEL_NurbsCurve2d_ptr open =
        planar(cubic, {{0.1, 0.2}, {0.3, 0.9}, {0.6, 0.1}, {0.8, 0.7}, {0.9, 0.4}});
    const QEL_NurbsCurve2d_ptr loop =
        planar(cubic, {{0.2, 0.2}, {0.8, 0.1}, {0.9, 0.8}, {0.3, 0.9}, {0.2, 0.2}});
    {
        QEL_Curve2dApproxOperator fresh;
        fresh.setPreserveBorder(QEL_CURVE_BOTH_ENDS, true);
        fresh.setInputCurve(QEL_Curve2d_ptr(loop));
        ASSERT_FALSE(fresh.run());
    }
    struct Case {
        const char* name;
        QEL_CurveOnSurface3d_ptr second;
        QEL_Interval range;
    };
    const QEL_CurveOnSurface3d_ptr first = onPlane(QEL_Curve2d_ptr(open), 2.0, 3.0);
    const Case cases[] = {{"loop on another surface", onPlane(QEL_Curve2d_ptr(loop), 1.0, 1.0), QEL_Interval()},
                          {"same input, empty range", first, QEL_Interval(0.5, 0.5)}};
    for (Case const& c : cases) {
        QEL_CurveOnSurfaceApproxOperator op;
        op.setPreserveBorder(QEL_CURVE_BOTH_ENDS, true);
        op.setDeviationEvaluation(true);
        op.setInputCurveOnSurf(first);
        ASSERT_TRUE(op.run()) << c.name;
        const QEL_CurveOnSurface3d_ptr chord = op.getResult();
        ASSERT_TRUE(chord.IsValid()) << c.name;
        // On S(u, v) = (2u, 3v, 0) the chord runs from S(0.1, 0.2) to S(0.9, 0.4).
        EXPECT_LT(approx_test::gap(chord->getPointAt(0.0), QEL_3dPoint(0.2, 0.6, 0.0)), 1e-12) << c.name;
        EXPECT_LT(approx_test::gap(chord->getPointAt(1.0), QEL_3dPoint(1.8, 1.2, 0.0)), 1e-12) << c.name;
        EXPECT_GT(op.get2dResultDeviation(nullptr, nullptr, nullptr, nullptr), 0.1) << c.name;

        op.setInputCurveOnSurf(c.second);
        op.setInputRange(c.range);
        QEL_3dPoint p3(7, 7, 7);
        EXPECT_FALSE(op.run()) << c.name;
        EXPECT_TRUE(op.getResult().IsNull()) << c.name;
        EXPECT_EQ(op.get3dResultDeviation(&p3, nullptr, nullptr, nullptr), QEL_UNSET) << c.name;
        EXPECT_EQ(p3, QEL_3dPoint(7, 7, 7)) << c.name;
        // No deviation of the earlier chord is left over: as before any planar result.
        QEL_2dPoint p2(7, 7);
        EXPECT_EQ(op.get2dResultDeviation(&p2, nullptr, nullptr, nullptr), 0.0) << c.name;
        EXPECT_EQ(p2, QEL_2dPoint(0, 0)) << c.name;

        // A fit that succeeds again holds its own result.
        op.setInputCurveOnSurf(first);
        op.setInputRange(QEL_Interval());
        ASSERT_TRUE(op.run()) << c.name;
        ASSERT_TRUE(op.getResult().IsValid()) << c.name;
        EXPECT_LT(approx_test::gap(op.getResult()->getPointAt(1.0), QEL_3dPoint(1.8, 1.2, 0.0)), 1e-12) << c.name;
    }
}
