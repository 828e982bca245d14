#include <gtest/gtest.h>

#include <cmath>

#include "ApproxTestCurves.h"
#include "qel/curves/CurveOnCurve2d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/operators/Curve2dApproxOperator.h"

using approx_test::knots;
using approx_test::planar;

namespace {

// A planar cubic of two spans on [0, 1].
QEL_NurbsCurve2d_ptr cubic()
{
    return planar(knots(3, {0, 0.4, 1}, {3, 1, 3}), {{0, 0}, {1, 2}, {2, -1}, {3, 1}, {4, 0}});
}

} // namespace

TEST(Curve2dApproxOperator, FreshOperatorHoldsNothing)
{
    QEL_Curve2dApproxOperator op;
    EXPECT_FALSE(op.run());
    EXPECT_TRUE(op.getResult().IsNull());
    EXPECT_FALSE(op.getInputRange().isValid());
    EXPECT_FALSE(op.isDeviationRequested());
    QEL_2dPoint onResult(5, 5);
    QEL_2dPoint onInput(5, 5);
    EXPECT_EQ(op.getResultDeviation(&onResult, &onInput, nullptr, nullptr), 0.0);
    EXPECT_EQ(onResult, QEL_2dPoint(0, 0));
    EXPECT_EQ(onInput, QEL_2dPoint(0, 0));
    op.setDeviationEvaluation(true);
    EXPECT_TRUE(op.isDeviationRequested());
}

TEST(Curve2dApproxOperator, InputOnItsOwnKnotVectorIsTheResultItself)
{
    const QEL_NurbsCurve2d_ptr input = cubic();
    QEL_Curve2dApproxOperator op;
    op.setInputCurve(QEL_Curve2d_ptr(input));
    op.setKnotVector(input->getKnotVector());
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    EXPECT_EQ(op.getResult().DataPtr(), input.DataPtr());
    QEL_2dPoint onResult, onInput;
    double tResult = 0.0, tInput = 0.0;
    EXPECT_EQ(op.getResultDeviation(&onResult, &onInput, &tResult, &tInput), 0.0);
    EXPECT_EQ(tResult, 0.5);
    EXPECT_EQ(tInput, 0.5);
    EXPECT_EQ(onResult, input->getPointAt(0.5));
    EXPECT_EQ(onInput, onResult);

    // Without an input curve the run answers false and the result stays readable.
    op.setInputCurve(QEL_Curve2d_ptr());
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getResult().DataPtr(), input.DataPtr());
}

TEST(Curve2dApproxOperator, InputRangeIsTheSetRangeOrTheDomain)
{
    QEL_Curve2dApproxOperator op;
    op.setInputRange(QEL_Interval(0.2, 3.0));
    EXPECT_FALSE(op.getInputRange().isValid());
    op.setInputCurve(QEL_Curve2d_ptr(cubic()));
    EXPECT_EQ(op.getInputRange(), QEL_Interval(0.2, 3.0));
    op.setInputRange(QEL_Interval());
    EXPECT_EQ(op.getInputRange(), QEL_Interval(0.0, 1.0));
}

TEST(Curve2dApproxOperator, CurveOnCurveOverAMatchingNurbsIsFitted)
{
    // The quarter circle seen through the identity: the carrier's knot vector is the target's
    // degree-raised, yet in the plane no segment is taken over, so the rational arc is fitted by
    // a polynomial cubic that stays close to the unit circle.
    const QEL_NurbsCurve2d_ptr circle = approx_test::quarterCircle(QEL_2dPoint(0, 0), 1.0);
    QEL_Curve2d_ptr onCurve;
    onCurve.Create(new QEL_CurveOnCurve2d(approx_test::line1d(0, 1, 0, 1), QEL_Curve2d_ptr(circle)));
    QEL_Curve2dApproxOperator op;
    op.setInputCurve(onCurve);
    op.setKnotVector(QEL_KnotVector(3, 10, QEL_Interval(0, 1), true));
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    const QEL_Curve2d_ptr result = op.getResult();
    ASSERT_TRUE(result.IsValid());
    EXPECT_TRUE(result->IsAKindOf("QEL_NurbsCurve2d"));
    EXPECT_NE(result.DataPtr(), circle.DataPtr());
    double worst = 0.0;
    for (int i = 0; i <= 64; ++i) {
        const QEL_2dPoint p = result->getPointAt(i / 64.0);
        worst = std::max(worst, std::fabs(std::hypot(p[0], p[1]) - 1.0));
    }
    EXPECT_LT(worst, 1e-4);
    // The measured deviation is the distance to the circle, which is the radial error.
    const double deviation = op.getResultDeviation(nullptr, nullptr, nullptr, nullptr);
    EXPECT_NEAR(deviation, worst, 0.1 * worst);
    // The ends are kept: the fit interpolates the end samples.
    EXPECT_LT(approx_test::gap(result->getPointAt(0.0), QEL_2dPoint(1, 0)), 1e-9);
    EXPECT_LT(approx_test::gap(result->getPointAt(1.0), QEL_2dPoint(0, 1)), 1e-9);
}

TEST(Curve2dApproxOperator, LowerDegreeInputRefinedByTheTargetIsTakenOverExactly)
{
    const QEL_NurbsCurve2d_ptr input = planar(knots(2, {0, 1}, {2, 2}), {{0, 0}, {1, 2}, {2, 0}});
    QEL_Curve2dApproxOperator op;
    op.setInputCurve(QEL_Curve2d_ptr(input));
    op.setKnotVector(knots(3, {0, 0.5, 1}, {3, 1, 3}));
    ASSERT_TRUE(op.run());
    const QEL_Curve2d_ptr result = op.getResult();
    ASSERT_TRUE(result.IsValid());
    EXPECT_NE(result.DataPtr(), input.DataPtr());
    for (int i = 0; i <= 20; ++i)
        EXPECT_LT(approx_test::gap(result->getPointAt(i / 20.0), input->getPointAt(i / 20.0)), 1e-12);
}
