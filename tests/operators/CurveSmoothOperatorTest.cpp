/*
 * Checks the smoothing of NURBS curves through their control points: which of them stay fixed at
 * the ends, how far the others move, and how the result blends back into the initial curve. A test
 * sets an initial curve, weights and end conditions, calls run() and compares control points one
 * by one, which works because a result has as many of them as its initial curve. blend() needs an
 * earlier successful run() and an initial curve that still matches its result. Exact comparison is
 * used where points must be carried over, a small tolerance where they are computed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ApproxTestCurves.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/CurveSmoothOperator.h"

using approx_test::gap;
using approx_test::knots;
using approx_test::nurbs;
using approx_test::planar;

namespace {

// A wavy open cubic of five spans.
QEL_NurbsCurve3d_ptr wavy()
{
    // The multiplicities add up to 10, which is 8 control points + degree 3 - 1, so each end knot
    // is repeated three times. Changing the number of points means changing the knots with it.
    return nurbs(knots(3, {0, 0.2, 0.4, 0.6, 0.8, 1}, {3, 1, 1, 1, 1, 3}),
                 {{0, 0, 0}, {1, 1, 0}, {2, -1, 0.5}, {3, 1.5, 0}, {4, -1, 0}, {5, 1, -0.5}, {6, 0, 0}, {7, 0.5, 0}});
}

// The curve must be a NURBS curve, as the converted pointer is used without a check.
ListOfQEL_3dPoint controlPoints(QEL_Curve3d_ptr const& curve)
{
    ListOfQEL_3dPoint points;
    QEL_NurbsCurve3d_ptr(curve)->getControlPoints(points);
    return points;
}

// Returns the result even if the run failed: EXPECT records the failure and goes on, since ASSERT
// cannot be used in a function that returns a value. The returned pointer may then be null.
QEL_Curve3d_ptr run(QEL_Curve3dSmoothOperator& op)
{
    EXPECT_TRUE(op.run());
    return op.getResult();
}

} // namespace

TEST(CurveSmoothOperator, ControlPointsOnALineStayOnIt)
{
    // Points on the line through (1, 2, 3) along (1, -1, 2), unevenly spaced.
    const QEL_3dPoint base(1, 2, 3);
    const QEL_3dVector dir(1, -1, 2);
    const std::vector<double> at = {0, 0.3, 1.1, 1.4, 2.6, 3.0, 4.2};
    std::vector<QEL_3dPoint> pts;
    for (double s : at)
        pts.push_back(base + s * dir);
    const QEL_NurbsCurve3d_ptr line = nurbs(knots(3, {0, 0.25, 0.5, 0.75, 1}, {3, 1, 1, 1, 3}), pts);
    // From no smoothing at all to a mix of all three weights. Whatever the weights, an
    // approximation that treats the coordinates alike has no reason to leave a straight line.
    const std::vector<QEL_ApproxUtils::Weight> weights = {
        {0, 0, 0}, {1e-3, 0, 0}, {1, 0, 0}, {0, 1, 0}, {10, 10, 0}, {0.5, 0.5, 1}};
    for (auto const& w : weights) {
        QEL_Curve3dSmoothOperator op;
        op.setInitialCurve(QEL_Curve3d_ptr(line));
        op.setSmoothingWeights(w);
        // Tying this condition to a weight makes some of the rows run with kept ends and others
        // with free ends, without a second loop.
        op.setPreserveBorder(QEL_CURVE_BOTH_ENDS, w.w1 > 0.5);
        const QEL_Curve3d_ptr result = run(op);
        ASSERT_TRUE(result.IsValid());
        const ListOfQEL_3dPoint cps = controlPoints(result);
        ASSERT_EQ(cps.size(), pts.size());
        for (size_t i = 0; i < cps.size(); ++i) {
            const QEL_3dVector off = cps[i] - base;
            // The length of the cross product is the distance from the line times the length of
            // dir, so the test bounds that distance by 1e-9. Points may slide along the line; just
            // leaving it is an error.
            EXPECT_LT(CrossProduct(off, dir).Length(), 1e-9 * dir.Length()) << w.w1 << " " << i;
        }
    }
}

TEST(CurveSmoothOperator, KeptEndsAndLegsAreExact)
{
    const QEL_NurbsCurve3d_ptr initial = wavy();
    const ListOfQEL_3dPoint original = controlPoints(QEL_Curve3d_ptr(initial));
    const size_t n = original.size();
    struct Case {
        bool border;
        bool tangent;
        bool keep;
        double influence;
        size_t kept; // control points kept at each end
    };
    // The tangent condition alone already fixes the end point, so it keeps one control point. With
    // setKeepControlPoints(true) the second one is fixed too, and the count becomes 2. The
    // influence values in the last two rows must not disturb what is kept.
    const std::vector<Case> cases = {
        {true, false, false, 0.0, 1}, {false, true, false, 0.0, 1}, {false, true, true, 0.0, 2},
        {true, true, true, 0.4, 2},   {true, false, false, 0.7, 1},
    };
    for (auto const& c : cases) {
        QEL_Curve3dSmoothOperator op;
        op.setInitialCurve(QEL_Curve3d_ptr(initial));
        op.setSmoothingWeights(QEL_ApproxUtils::Weight(1.0, 0.0, 0.0));
        op.setPreserveBorder(QEL_CURVE_BOTH_ENDS, c.border);
        op.setPreserveBorderTangent(QEL_CURVE_BOTH_ENDS, c.tangent);
        op.setKeepControlPoints(c.keep);
        op.setBorderInfluence(c.influence);
        const QEL_Curve3d_ptr result = run(op);
        ASSERT_TRUE(result.IsValid());
        const ListOfQEL_3dPoint cps = controlPoints(result);
        ASSERT_EQ(cps.size(), n);
        for (size_t k = 0; k < c.kept; ++k) {
            EXPECT_EQ(cps[k], original[k]) << k;
            // Counts inwards from the far end: with eight control points, k = 0 and 1 check
            // indices 7 and 6.
            EXPECT_EQ(cps[n - 1 - k], original[n - 1 - k]) << k;
        }
        // Smoothing moved the inner control points.
        EXPECT_GT(gap(cps[3], original[3]), 1e-3);
        // The initial curve itself is untouched.
        EXPECT_EQ(controlPoints(QEL_Curve3d_ptr(initial)), original);
    }
}

TEST(CurveSmoothOperator, FullBorderInfluenceGivesTheChordOfABezier)
{
    const QEL_NurbsCurve3d_ptr bezier = nurbs(knots(3, {0, 1}, {3, 3}), {{0, 0, 0}, {1, 3, 0}, {2, -2, 1}, {6, 0, 3}});
    QEL_Curve3dSmoothOperator op;
    op.setInitialCurve(QEL_Curve3d_ptr(bezier));
    op.setPreserveBorder(QEL_CURVE_BOTH_ENDS, true);
    // Full influence leaves nothing of the initial shape between the fixed ends. The control
    // points end up evenly spaced on the chord from (0, 0, 0) to (6, 0, 3), so the inner two are
    // (2, 0, 1) and (4, 0, 2).
    op.setBorderInfluence(1.0);
    const QEL_Curve3d_ptr result = run(op);
    ASSERT_TRUE(result.IsValid());
    const ListOfQEL_3dPoint cps = controlPoints(result);
    ASSERT_EQ(cps.size(), 4u);
    const QEL_3dPoint a(0, 0, 0);
    const QEL_3dPoint b(6, 0, 3);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_LT(gap(cps[i], a + (i / 3.0) * (b - a)), 1e-12) << i;
}

TEST(CurveSmoothOperator, BlendEndsAreTheInitialCurveAndTheResult)
{
    const QEL_NurbsCurve3d_ptr initial = wavy();
    QEL_Curve3dSmoothOperator op;
    op.setInitialCurve(QEL_Curve3d_ptr(initial));
    // No run has been made yet, so there is no result to blend with, even though the initial curve
    // is set.
    EXPECT_FALSE(op.blend(0.5));
    op.setSmoothingWeights(QEL_ApproxUtils::Weight(1.0, 0.0, 0.0));
    // Switched on before the run, so that the deviation of its result can be read afterwards.
    op.setDeviationEvaluation(true);
    const QEL_Curve3d_ptr result = run(op);
    ASSERT_TRUE(result.IsValid());
    const double deviation = op.getResultDeviation(nullptr, nullptr, nullptr, nullptr);
    EXPECT_GT(deviation, 0.0);

    ASSERT_TRUE(op.blend(0.0));
    EXPECT_EQ(controlPoints(op.getBlendResult()), controlPoints(QEL_Curve3d_ptr(initial)));
    // After a blend the deviation belongs to the blended curve, not to the result of the run: it
    // is zero at 0 and returns to the stored value at 1.
    EXPECT_LT(op.getResultDeviation(nullptr, nullptr, nullptr, nullptr), 1e-12);
    ASSERT_TRUE(op.blend(1.0));
    const ListOfQEL_3dPoint one = controlPoints(op.getBlendResult());
    const ListOfQEL_3dPoint res = controlPoints(result);
    for (size_t i = 0; i < res.size(); ++i)
        EXPECT_LT(gap(one[i], res[i]), 1e-14);
    EXPECT_NEAR(op.getResultDeviation(nullptr, nullptr, nullptr, nullptr), deviation, 1e-12);
    // Beyond [0, 1] the blend extrapolates linearly.
    ASSERT_TRUE(op.blend(-1.0));
    const ListOfQEL_3dPoint minus = controlPoints(op.getBlendResult());
    const ListOfQEL_3dPoint init = controlPoints(QEL_Curve3d_ptr(initial));
    // At -1 the step from the initial curve to the result is taken backwards: an initial
    // coordinate of 1 and a result of 3 give 1 - (3 - 1) = -1.
    for (size_t i = 0; i < res.size(); ++i)
        EXPECT_LT(gap(minus[i], init[i] - (res[i] - init[i])), 1e-12);
    EXPECT_FALSE(op.blend(std::nan("")));
    // The failed blend also discards the curve of the successful one before it, so a stale blend
    // cannot be read by mistake.
    EXPECT_TRUE(op.getBlendResult().IsNull());

    // With an initial curve of another knot vector the result is not compatible: no blend.
    op.setInitialCurve(QEL_Curve3d_ptr(nurbs(knots(3, {0, 1}, {3, 3}), {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}})));
    // The stored result still has the eight control points of the wavy curve, while the new
    // initial curve has four, so they cannot be paired.
    EXPECT_FALSE(op.blend(0.5));
    EXPECT_TRUE(op.getBlendResult().IsNull());
}

TEST(CurveSmoothOperator, BadSettingsAndInputsKeepTheFailureOutputs)
{
    QEL_Curve3dSmoothOperator op;
    EXPECT_FALSE(op.run());
    EXPECT_TRUE(op.getResult().IsNull());
    op.setInitialCurve(QEL_Curve3d_ptr(approx_test::arc(1.0, 1.0)));
    EXPECT_FALSE(op.run());
    QEL_Curve3d_ptr invalid;
    // A curve object that exists but was never given knots or control points: the pointer is not
    // null, the curve is still not valid.
    invalid.Create(new QEL_NurbsCurve3d());
    op.setInitialCurve(invalid);
    EXPECT_FALSE(op.run());

    // A side other than -1, 0, 1 changes nothing: the ends follow the approximation.
    const QEL_NurbsCurve3d_ptr initial = wavy();
    // The operator that has just failed three times is used again and now succeeds, so a failed
    // run does not block later ones.
    op.setInitialCurve(QEL_Curve3d_ptr(initial));
    op.setSmoothingWeights(QEL_ApproxUtils::Weight(1.0, 0.0, 0.0));
    op.setPreserveBorder(static_cast<QEL_CurveSide>(2), true);
    op.setPreserveBorderTangent(static_cast<QEL_CurveSide>(-7), true);
    const QEL_Curve3d_ptr free = run(op);
    QEL_Curve3dSmoothOperator plain;
    plain.setInitialCurve(QEL_Curve3d_ptr(initial));
    plain.setSmoothingWeights(QEL_ApproxUtils::Weight(1.0, 0.0, 0.0));
    // Equality with an operator that never had a border set shows that the two odd sides were
    // dropped and not mapped to a start, an end or both.
    EXPECT_EQ(controlPoints(free), controlPoints(run(plain)));

    // An input curve that is not compatible is ignored; one set before the initial curve is undone.
    QEL_Curve3dSmoothOperator other;
    // A line with two control points cannot match the cubic with eight. Its coordinates lie well
    // away from the wavy curve, so any use of it would show in the result. It is tried before and
    // after the initial curve, since the two are handled at different moments.
    other.setInputCurve(QEL_Curve3d_ptr(nurbs(knots(1, {0, 1}, {1, 1}), {{9, 9, 9}, {8, 8, 8}})));
    other.setInitialCurve(QEL_Curve3d_ptr(initial));
    other.setSmoothingWeights(QEL_ApproxUtils::Weight(1.0, 0.0, 0.0));
    EXPECT_EQ(controlPoints(run(other)), controlPoints(free));
    other.setInputCurve(QEL_Curve3d_ptr(nurbs(knots(1, {0, 1}, {1, 1}), {{9, 9, 9}, {8, 8, 8}})));
    EXPECT_EQ(controlPoints(run(other)), controlPoints(free));
}

TEST(CurveSmoothOperator, PlanarTwinKeepsItsEndsAndLines)
{
    const QEL_NurbsCurve2d_ptr initial = planar(knots(3, {0, 0.3, 0.6, 1}, {3, 1, 1, 3}),
                                                {{0, 0}, {1, 2}, {2, -1}, {3, 2}, {4, -1}, {5, 0}});
    QEL_Curve2dSmoothOperator op;
    op.setInitialCurve(QEL_Curve2d_ptr(initial));
    op.setSmoothingWeights(QEL_ApproxUtils::Weight(1.0, 0.0, 0.0));
    // The ends are given different conditions: tangent with kept control points at the start,
    // border alone at the end. Points 0, 1 and 5 must therefore stay, while point 4 moves although
    // setKeepControlPoints(true) is on, as that setting acts through the tangent condition.
    op.setPreserveBorderTangent(QEL_CURVE_START, true);
    op.setKeepControlPoints(true);
    op.setPreserveBorder(QEL_CURVE_END, true);
    ASSERT_TRUE(op.run());
    ListOfQEL_2dPoint cps;
    ListOfQEL_2dPoint original;
    QEL_NurbsCurve2d_ptr(op.getResult())->getControlPoints(cps);
    initial->getControlPoints(original);
    ASSERT_EQ(cps.size(), original.size());
    EXPECT_EQ(cps[0], original[0]);
    EXPECT_EQ(cps[1], original[1]);
    EXPECT_EQ(cps[5], original[5]);
    EXPECT_GT(gap(cps[4], original[4]), 1e-3);
    ASSERT_TRUE(op.blend(0.0));
    ListOfQEL_2dPoint zero;
    QEL_NurbsCurve2d_ptr(op.getBlendResult())->getControlPoints(zero);
    EXPECT_EQ(zero, original);
}

TEST(CurveSmoothOperator, ClosedCurveKeepsNoEndConditions)
{
    // A clamped loop: the last control point on the first.
    const QEL_NurbsCurve3d_ptr loop = nurbs(knots(3, {0, 0.25, 0.5, 0.75, 1}, {3, 1, 1, 1, 3}),
                                            {{0, 0, 0}, {2, -1, 0}, {4, 1, 0}, {3, 4, 1}, {0, 3, 0}, {-1, 1, 0}, {0, 0, 0}});
    // Confirms that the loop counts as closed at its seam; otherwise the end conditions below
    // would apply and the comparison would test something else.
    ASSERT_GE(loop->getSeamContinuity(1.490116119385e-8), 0);
    // This operator gets every kind of end condition and the other gets none. With the same
    // weights both must give equal control points, because a closed curve has no ends to hold on
    // to.
    QEL_Curve3dSmoothOperator conditioned;
    conditioned.setInitialCurve(QEL_Curve3d_ptr(loop));
    conditioned.setSmoothingWeights(QEL_ApproxUtils::Weight(0.5, 0.0, 0.0));
    conditioned.setPreserveBorder(QEL_CURVE_BOTH_ENDS, true);
    conditioned.setPreserveBorderTangent(QEL_CURVE_START, true);
    conditioned.setKeepControlPoints(true);
    conditioned.setBorderInfluence(0.5);
    QEL_Curve3dSmoothOperator free;
    free.setInitialCurve(QEL_Curve3d_ptr(loop));
    free.setSmoothingWeights(QEL_ApproxUtils::Weight(0.5, 0.0, 0.0));
    const ListOfQEL_3dPoint a = controlPoints(run(conditioned));
    const ListOfQEL_3dPoint b = controlPoints(run(free));
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.size(), 7u);
    // Still closed, and smoothed.
    EXPECT_LT(gap(a[0], a[6]), 1e-9);
    EXPECT_GT(gap(a[3], QEL_3dPoint(3, 4, 1)), 1e-3);
}
