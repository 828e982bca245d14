#include <gtest/gtest.h>

#include <cmath>

#include "ApproxTestCurves.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Unset.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/utils/DistUtils.h"

using approx_test::gap;

namespace {
const double kPi = 3.141592653589793;

struct Deviation {
    double value = 0.0;
    QEL_3dPoint onResult;
    QEL_3dPoint onInput;
    double tResult = 0.0;
    double tInput = 0.0;
};

Deviation deviationOf(QEL_Curve3dApproxOperator const& op)
{
    Deviation d;
    d.value = op.getResultDeviation(&d.onResult, &d.onInput, &d.tResult, &d.tInput);
    return d;
}
} // namespace

// The reported deviation is the distance between the reported points, which lie on the curves at
// the reported parameters; it is at least the distance of any input point to the result at the
// samples, for each way of measuring (common samples, separate samples, other methods).
TEST(Curve3dApproxDeviation, IsTheDistanceBetweenTheReportedPoints)
{
    const QEL_Curve3d_ptr arc = approx_test::arc(1.0, 1.5 * kPi);
    ListOfQEL_3dPoint vertices(9);
    for (int i = 0; i <= 8; ++i)
        vertices.Append(arc->getPointAt(i / 8.0));
    QEL_PolylineCurve3d_ptr polyline;
    polyline.Create(new QEL_PolylineCurve3d(vertices));
    struct Case {
        const char* name;
        QEL_Curve3d_ptr input;
        QEL_KnotVector target;
        QEL_ApproxUtils::DiscretisationMethod method;
    };
    const Case cases[] = {
        {"common", arc, QEL_KnotVector(3, 5, QEL_Interval(0, 1), true), QEL_ApproxUtils::KeepParameters},
        {"linear target", arc, QEL_KnotVector(1, 6, QEL_Interval(0, 1), true), QEL_ApproxUtils::KeepParameters},
        {"arc length", arc, QEL_KnotVector(3, 5, QEL_Interval(0, 1), true), QEL_ApproxUtils::RelativeArcLength},
        {"polyline", QEL_Curve3d_ptr(polyline), QEL_KnotVector(2, 5, QEL_Interval(0, 1), true),
         QEL_ApproxUtils::KeepParameters},
    };
    for (Case const& c : cases) {
        QEL_Curve3dApproxOperator op;
        op.setInputCurve(c.input);
        op.setKnotVector(c.target);
        op.setDiscMethod(c.method, QEL_UNSET);
        op.setDeviationEvaluation(true);
        ASSERT_TRUE(op.run()) << c.name;
        const QEL_Curve3d_ptr result = op.getResult();
        const Deviation d = deviationOf(op);
        EXPECT_GT(d.value, 1e-6) << c.name;
        EXPECT_NEAR(gap(d.onResult, d.onInput), d.value, 1e-12) << c.name;
        EXPECT_LT(gap(result->getPointAt(d.tResult), d.onResult), 1e-9) << c.name;
        EXPECT_LT(gap(c.input->getPointAt(d.tInput), d.onInput), 1e-9) << c.name;
        // No sample of the input lies farther from the result than the deviation.
        const QEL_Interval domain = c.input->getDomain();
        for (int i = 0; i <= 30; ++i) {
            QEL_3dPoint foot;
            double dist = 0.0;
            QEL_DistUtils::closestPoint(c.input->getPointAt(domain.getValueAtBarycentricCoordinate(i / 30.0)),
                                        result, foot, nullptr, &dist, nullptr);
            EXPECT_LE(dist, d.value * 1.05 + 1e-9) << c.name << " " << i;
        }
    }
}

// A line refitted by least squares on a cubic is the line itself: nothing is measured.
TEST(Curve3dApproxDeviation, ExactRefitMeasuresNothing)
{
    const QEL_NurbsCurve3d_ptr line = approx_test::nurbs(QEL_KnotVector(1, 2, QEL_Interval(0, 1), true),
                                                         {{0, 0, 0}, {3, 4, 0}});
    QEL_Curve3dApproxOperator op;
    op.setInputCurve(approx_test::arc(1.0, kPi));
    op.setKnotVector(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true));
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    ASSERT_GT(deviationOf(op).value, 1e-3);
    op.setInputCurve(QEL_Curve3d_ptr(line));
    op.setForceApproximation(true);
    op.setDiscMethod(QEL_ApproxUtils::ChordLength, QEL_UNSET);
    ASSERT_TRUE(op.run());
    EXPECT_NE(op.getResult().DataPtr(), line.DataPtr());
    EXPECT_LT(deviationOf(op).value, 1e-12);
}

// Without deviation evaluation a run keeps the values of the last run that evaluated.
TEST(Curve3dApproxDeviation, RunsWithoutEvaluationKeepTheValues)
{
    QEL_Curve3dApproxOperator op;
    op.setInputCurve(approx_test::arc(1.0, kPi));
    op.setKnotVector(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true));
    op.setDeviationEvaluation(true);
    ASSERT_TRUE(op.run());
    const Deviation first = deviationOf(op);
    op.setDeviationEvaluation(false);
    op.setKnotVector(QEL_KnotVector(3, 8, QEL_Interval(0, 1), true));
    ASSERT_TRUE(op.run());
    const Deviation second = deviationOf(op);
    EXPECT_EQ(second.value, first.value);
    EXPECT_EQ(second.onInput, first.onInput);
    EXPECT_EQ(second.tResult, first.tResult);
}
