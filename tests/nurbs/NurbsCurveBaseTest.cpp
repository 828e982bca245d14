/*
 * Covers the storage layer beneath the typed curves: how control points and weights are laid out,
 * sized, copied and edited, and how queries reach the knot vector. Rational points are stored
 * multiplied by their weight, so the tests read raw entries through getCP and Cartesian ones
 * through getControlPoint to pin down both views. Calls that refuse their input are followed, in
 * several tests, by checks that the curve is unchanged.
 */
#include "NurbsCurveTestHelpers.h"

#include "qel/math/Unset.h"

#include <gtest/gtest.h>

#include <limits>

using curve_test::makeCurve;
using knot_test::listOf;

TEST(NurbsCurveBase, RationalStorageStartsWithUnsetCoordinatesAndUnitWeights)
{
    QEL_NurbsCurveBase curve(3, 2, 4, true);
    // The stride is the dimension plus one slot for the weight, which comes last.
    ASSERT_EQ(curve.getStride(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const double* p = curve.getCP(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[0], QEL_UNSET);
        EXPECT_EQ(p[1], QEL_UNSET);
        EXPECT_EQ(p[2], QEL_UNSET);
        EXPECT_EQ(p[3], 1.0);
    }
    EXPECT_EQ(curve.getCP(4), nullptr);
    // Sized but without knots: not valid yet.
    EXPECT_FALSE(curve.isValid());
}

TEST(NurbsCurveBase, WeightChangeKeepsTheCartesianPoint)
{
    QEL_NurbsCurveBase curve = makeCurve(3, 1, {0, 1}, {1, 2, 3, 4, 5, 6}, {1, 1});
    ASSERT_TRUE(curve.isValid());
    // Raising the weight of (1, 2, 3) from 1 to 2 doubles the stored coordinates to 2, 4, 6, and
    // dividing by the weight gives the same Cartesian point back.
    ASSERT_TRUE(curve.setControlWeight(0, 2.0));
    const double* p = curve.getCP(0);
    EXPECT_EQ(p[0], 2.0);
    EXPECT_EQ(p[1], 4.0);
    EXPECT_EQ(p[2], 6.0);
    EXPECT_EQ(p[3], 2.0);
    double x[3];
    ASSERT_TRUE(curve.getControlPoint(0, x));
    EXPECT_EQ(x[0], 1.0);
    EXPECT_EQ(x[1], 2.0);
    EXPECT_EQ(x[2], 3.0);
    EXPECT_EQ(curve.getControlWeight(0), 2.0);
    EXPECT_EQ(curve.getControlWeight(5), QEL_UNSET);

    // A weight has to be positive and finite. The list read at the end of the test still shows 1
    // for this point, so the refused calls changed nothing.
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL})
        EXPECT_FALSE(curve.setControlWeight(1, bad)) << bad;
    EXPECT_FALSE(curve.setControlWeight(2, 2.0));

    QEL_NurbsCurveBase polynomial = makeCurve(3, 1, {0, 1}, {1, 2, 3, 4, 5, 6});
    // A polynomial curve has no weight slot to write, yet it reports weight 1 for its points.
    EXPECT_FALSE(polynomial.setControlWeight(0, 2.0));
    EXPECT_EQ(polynomial.getControlWeight(0), 1.0);
    QEL_ListOfDouble weights;
    curve.getControlWeights(weights);
    ASSERT_EQ(weights.size(), 2u);
    EXPECT_EQ(weights[0], 2.0);
    EXPECT_EQ(weights[1], 1.0);
}

TEST(NurbsCurveBase, SnapToleranceFollowsTheDomain)
{
    QEL_NurbsCurveBase curve = makeCurve(1, 1, {0, 1}, {0, 1});
    EXPECT_DOUBLE_EQ(curve.getParameterSnapTolerance(), 1e-6);
    // The tolerance scales with the domain length: 1e-6 times 10 is 1e-5. The intervals refused
    // below leave it alone.
    ASSERT_TRUE(curve.setDomain(QEL_Interval(0, 10)));
    EXPECT_DOUBLE_EQ(curve.getParameterSnapTolerance(), 1e-5);
    EXPECT_FALSE(curve.setDomain(QEL_Interval(3, 3)));
    EXPECT_FALSE(curve.setDomain(QEL_Interval()));
    EXPECT_DOUBLE_EQ(curve.getParameterSnapTolerance(), 1e-5);

    // Built from knots: 1e-6 of the domain length, the default for knots without a domain.
    QEL_NurbsCurveBase wide(2, QEL_KnotVector(3, 5, QEL_Interval(0, 200), true), false);
    EXPECT_DOUBLE_EQ(wide.getParameterSnapTolerance(), 2e-4);
    QEL_NurbsCurveBase empty(2, QEL_KnotVector(), false);
    EXPECT_EQ(empty.getParameterSnapTolerance(), 1e-6);
    EXPECT_FALSE(empty.isValid());

    // Never half the shortest span or more.
    QEL_NurbsCurveBase spans = makeCurve(1, 1, {0, 0.1, 1}, {0, 1, 2});
    spans.setParameterSnapTolerance(1.0);
    // A request of 1.0 is cut to just under half of the shortest span, which is 0.1 long here.
    EXPECT_EQ(spans.getParameterSnapTolerance(), 0.1 * 0.4999999999995);
    // A negative or NaN request brings back the default of 1e-6 times the domain length, which is
    // 1.
    spans.setParameterSnapTolerance(-1.0);
    EXPECT_EQ(spans.getParameterSnapTolerance(), 1e-6);
    spans.setParameterSnapTolerance(std::nan(""));
    EXPECT_EQ(spans.getParameterSnapTolerance(), 1e-6);
}

TEST(NurbsCurveBase, SizingRefusesBadDegreesAndCounts)
{
    QEL_NurbsCurveBase curve(3);
    EXPECT_FALSE(curve.isValid());
    EXPECT_FALSE(curve.init(33, 40));
    EXPECT_FALSE(curve.isValid());
    EXPECT_EQ(curve.getDegree(), 0u);
    EXPECT_EQ(curve.getControlPointCount(), 0u);
    // Degree 3 needs at least 4 points, so a count of 3 is refused and 4 is the smallest that
    // passes.
    EXPECT_FALSE(curve.changeCharacteristics(3, 3));
    EXPECT_FALSE(curve.changeCharacteristics(0, 3));
    EXPECT_TRUE(curve.changeCharacteristics(3, 4));
    EXPECT_EQ(curve.getKnotCount(), 6u);

    // With dimension 0 there is nothing to store for a point, so both sizing and taking a valid
    // knot vector fail.
    QEL_NurbsCurveBase none(0);
    EXPECT_FALSE(none.changeCharacteristics(2, 3));
    EXPECT_FALSE(none.setKnotVector(QEL_KnotVector(2, 3, QEL_Interval(0, 1), true)));

    // The curve has degree 3 by now, and a scratch row index may go up to the degree but not
    // beyond it.
    EXPECT_FALSE(curve.ensureScratch(4, 10));
    EXPECT_TRUE(curve.ensureScratch(3, 10));
    EXPECT_EQ(curve.getScratch(3)[9], QEL_UNSET);
    EXPECT_EQ(curve.getScratch(4), nullptr);
}

TEST(NurbsCurveBase, GrowingKeepsThePointsAndFillsFreeSlots)
{
    QEL_NurbsCurveBase curve = makeCurve(2, 1, {0, 1}, {1, 2, 3, 4}, {1, 2});
    // Going from 2 points to 4 also raises the degree. Point 1 is stored as 6, 8, 2 and must still
    // read as (3, 4), so the weight has to move with its coordinates.
    ASSERT_TRUE(curve.changeCharacteristics(2, 4));
    double x[2];
    ASSERT_TRUE(curve.getControlPoint(1, x));
    EXPECT_EQ(x[0], 3.0);
    EXPECT_EQ(x[1], 4.0);
    EXPECT_EQ(curve.getCP(3)[0], QEL_UNSET);
    EXPECT_EQ(curve.getCP(3)[2], 1.0);
}

TEST(NurbsCurveBase, CopiesAreDeepAndIndependent)
{
    QEL_NurbsCurveBase curve = makeCurve(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 2, 0});
    // Holds the point followed by the first derivative, two numbers each.
    double before[4];
    // Evaluating before the copies are made means that anything the curve keeps from an evaluation
    // is there to be copied.
    ASSERT_TRUE(curve.evaluate(0.5, before, 1, QEL_LIMIT_FROM_BELOW));
    QEL_NurbsCurveBase copy(curve);
    QEL_NurbsCurveBase assigned(5);
    assigned = curve;
    const double moved[2] = {0, 5};
    ASSERT_TRUE(copy.setControlPoint(1, moved));
    double after[4];
    ASSERT_TRUE(curve.evaluate(0.5, after, 1, QEL_LIMIT_FROM_BELOW));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(before[i], after[i]);
    ASSERT_TRUE(assigned.evaluate(0.5, after, 1, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(assigned.getDimension(), 2u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(before[i], after[i]);
    // The copy's own cache follows its edit: the new point pulls the derivative up.
    ASSERT_TRUE(copy.evaluate(0.5, after, 1, QEL_LIMIT_FROM_BELOW));
    // Entry 1 is y, which at the middle of this quadratic is half the y of the middle point, so it
    // goes from 0.5 to 2.5.
    EXPECT_GT(after[1], before[1]);
    assigned = assigned;
    EXPECT_TRUE(assigned.isEqual(curve, 0.0));
}

TEST(NurbsCurveBase, AccessorsForwardToTheKnotVector)
{
    QEL_NurbsCurveBase curve = makeCurve(1, 2, {0, 0, 1, 1, 2, 2}, {0, 1, 2, 3, 4});
    EXPECT_EQ(curve.getKnotValueMultiplicity(1.0, true), 2u);
    // The flag decides what a value outside the domain [0, 2] gives: NONE when it is true, and a
    // plain 0 when it is false.
    EXPECT_EQ(curve.getKnotValueMultiplicity(3.0, true), knot_test::NONE);
    EXPECT_EQ(curve.getKnotValueMultiplicity(3.0, false), 0u);
    EXPECT_EQ(curve.getContinuityAt(1.0), 0);
    EXPECT_EQ(curve.getSpanCount(), 2u);
    EXPECT_TRUE(curve.isPiecewiseBezierCurve());
    EXPECT_TRUE(curve.isClamped(QEL_CURVE_BOTH_ENDS));
    EXPECT_EQ(curve.getDomain(), QEL_Interval(0, 2));
    // Moving the first knot at 1 down to 0.5 keeps the order. A value of 5 would pass the
    // following knot at 1, so it is refused.
    EXPECT_TRUE(curve.setKnotValue(2, 0.5));
    EXPECT_FALSE(curve.setKnotValue(2, 5.0));
    EXPECT_TRUE(curve.setKnotValues(listOf({0, 0, 1, 1, 3, 3})));
    EXPECT_FALSE(curve.setKnotValues(listOf({0, 1})));

    QEL_Interval box;
    ASSERT_TRUE(curve.getBoundingBox(box));
    EXPECT_EQ(box, QEL_Interval(0, 4));
    QEL_NurbsCurveBase planar = makeCurve(2, 1, {0, 1}, {0, 0, 1, 1});
    // The box is a single interval, so it is available for curves of dimension 1 only.
    EXPECT_FALSE(planar.getBoundingBox(box));

    // The curve still passes near an unset control value, which a box would skip; an infinite
    // one is refused and leaves the curve as it was.
    QEL_NurbsCurveBase broken(curve);
    const double unset = QEL_UNSET;
    // The unset value is accepted as a control value, unlike infinity, and it is the bounding box
    // call that then fails.
    ASSERT_TRUE(broken.setControlPoint(1, &unset));
    EXPECT_FALSE(broken.getBoundingBox(box));
    QEL_NurbsCurveBase kept(curve);
    const double infinite = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(kept.setControlPoint(1, &infinite));
    ASSERT_TRUE(kept.getBoundingBox(box));
    EXPECT_EQ(box, QEL_Interval(0, 4));
}
