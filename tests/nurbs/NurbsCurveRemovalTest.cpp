/*
 * Checks that control points and surplus knots can be removed while the curve stays valid.
 * Removing a point changes the shape, so those tests compare the return value, knots and remaining
 * points with values worked out by hand. Removing artificial discontinuities must keep the shape,
 * so those tests copy the curve first and compare samples of both afterwards. The copy has to be
 * taken before the call, because removal changes the curve in place.
 */
#include "NurbsCurveTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using curve_test::makeCurve;

namespace {

std::vector<double> pointOf(QEL_NurbsCurveBase const& curve, size_t i)
{
    std::vector<double> p(curve.getDimension());
    EXPECT_TRUE(curve.getControlPoint(i, p.data()));
    // A failed read is reported by the expectation above, but the test goes on with whatever the
    // buffer holds.
    return p;
}

std::vector<double> knotsOf(QEL_NurbsCurveBase const& curve)
{
    std::vector<double> k;
    for (size_t i = 0; i < curve.getKnotCount(); ++i)
        k.push_back(curve.getKnotValue(i));
    return k;
}

// Evenly spaced knots 0, 1, 2, ... without repeated ends, as an unclamped periodic curve needs.
std::vector<double> periodicKnots(size_t count)
{
    std::vector<double> k;
    for (size_t i = 0; i < count; ++i)
        k.push_back(static_cast<double>(i));
    return k;
}

} // namespace

// Each lost point costs one knot while the degree holds: 5 points and 7 knots become 4 and 6. The
// other points keep their places.
TEST(NurbsCurveRemoval, MiddlePointOfClampedCubicTakesTheNearestInnerKnot)
{
    QEL_NurbsCurveBase curve = makeCurve(2, 3, {0, 0, 0, 0.5, 1, 1, 1}, {0, 0, 1, 2, 2, 3, 3, 2, 4, 0});
    EXPECT_EQ(curve.removeControlPoint(2), 1u);
    EXPECT_EQ(curve.getDegree(), 3u);
    EXPECT_EQ(knotsOf(curve), (std::vector<double>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(pointOf(curve, 0), (std::vector<double>{0, 0}));
    EXPECT_EQ(pointOf(curve, 1), (std::vector<double>{1, 2}));
    EXPECT_EQ(pointOf(curve, 2), (std::vector<double>{3, 2}));
    EXPECT_EQ(pointOf(curve, 3), (std::vector<double>{4, 0}));
}

// A single span has no inner knot to give up, so the degree drops instead, and each end loses one
// knot: 4 points with 6 knots become 3 with 4, still on [2, 5].
TEST(NurbsCurveRemoval, PointOfBezierCurveLowersTheDegree)
{
    QEL_NurbsCurveBase curve = makeCurve(1, 3, {2, 2, 2, 5, 5, 5}, {0, 1, 2, 3});
    EXPECT_EQ(curve.removeControlPoint(1), 1u);
    EXPECT_EQ(curve.getDegree(), 2u);
    EXPECT_EQ(curve.getControlPointCount(), 3u);
    EXPECT_TRUE(curve.isValid());
    EXPECT_EQ(knotsOf(curve), (std::vector<double>{2, 2, 5, 5}));
    EXPECT_EQ(pointOf(curve, 1), (std::vector<double>{2}));

    // A line segment cannot lose a point: the degree would drop below 1.
    QEL_NurbsCurveBase line = makeCurve(1, 1, {0, 1}, {0, 1});
    EXPECT_EQ(line.removeControlPoint(0), 0u);
    EXPECT_EQ(line.getControlPointCount(), 2u);
    // An index past the last point and an invalid curve both return 0, the count of points
    // removed.
    EXPECT_EQ(line.removeControlPoint(7), 0u);
    QEL_NurbsCurveBase invalid(2);
    EXPECT_EQ(invalid.removeControlPoint(0), 0u);
}

TEST(NurbsCurveRemoval, EndPointsOfOpenClampedCurveTakeTheEndSpans)
{
    QEL_NurbsCurveBase curve = makeCurve(1, 2, {0, 0, 1, 2, 3, 3}, {0, 1, 2, 3, 4});
    // The first span [0, 1] merges into the next: knot 1 goes and the domain stays [0, 3].
    EXPECT_EQ(curve.removeControlPoint(0), 1u);
    EXPECT_EQ(knotsOf(curve), (std::vector<double>{0, 0, 2, 3, 3}));
    // Index 3 is now the last point, the former point 4, since the first removal shifted the
    // indices down. Its end span gives up knot 2.
    EXPECT_EQ(curve.removeControlPoint(3), 1u);
    EXPECT_EQ(knotsOf(curve), (std::vector<double>{0, 0, 3, 3}));
    EXPECT_EQ(pointOf(curve, 0), (std::vector<double>{1}));
    EXPECT_EQ(pointOf(curve, 2), (std::vector<double>{3}));

    // A polyline loses its first knot with its first point.
    QEL_NurbsCurveBase polyline = makeCurve(1, 1, {0, 1, 2}, {5, 6, 7});
    // At degree 1 the domain shrinks to [1, 2], so the points 6 and 7 keep their parameters.
    EXPECT_EQ(polyline.removeControlPoint(0), 1u);
    EXPECT_EQ(knotsOf(polyline), (std::vector<double>{1, 2}));
}

TEST(NurbsCurveRemoval, SeveralIndicesGoHighestFirstWithoutDuplicates)
{
    QEL_NurbsCurveBase curve =
        makeCurve(1, 2, {0, 0, 1, 2, 3, 4, 5, 5}, {0, 10, 20, 30, 40, 50, 60});
    QEL_ListOfSizeType indices;
    indices.Append(3);
    indices.Append(1);
    indices.Append(3);
    // Indices refer to the curve before the call. Going from 3 down to 1 removes 30 and 10;
    // starting with 1 would shift 40 into place 3. The repeated 3 counts once, or 40 would be lost
    // as well.
    EXPECT_EQ(curve.removeControlPoints(indices), 2u);
    EXPECT_EQ(curve.getControlPointCount(), 5u);
    EXPECT_TRUE(curve.isValid());
    EXPECT_EQ(pointOf(curve, 1), (std::vector<double>{20}));
    EXPECT_EQ(pointOf(curve, 2), (std::vector<double>{40}));
    EXPECT_EQ(curve.removeControlPoints(QEL_ListOfSizeType()), 0u);
}

TEST(NurbsCurveRemoval, SeamPointOfClosedClampedCurveMovesTheSeam)
{
    QEL_NurbsCurveBase curve =
        makeCurve(2, 2, {0, 0, 1, 2, 3, 4, 4}, {0, 0, 2, 0, 2, 2, 1, 3, 0, 2, 0, 0});
    ASSERT_EQ(curve.getSeamContinuity(1.490116119385e-8), 0);
    // The first and last points are the same seam point (0, 0). Both copies give way, and the
    // neighbour (0, 2) becomes the new first and last point, so 6 points become 5 and the return
    // value is 1.
    EXPECT_EQ(curve.removeControlPoint(0), 1u);
    EXPECT_EQ(curve.getControlPointCount(), 5u);
    EXPECT_EQ(pointOf(curve, 0), (std::vector<double>{0, 2}));
    EXPECT_EQ(pointOf(curve, 4), (std::vector<double>{0, 2}));
    EXPECT_TRUE(curve.isClosed(1.490116119385e-8));
}

TEST(NurbsCurveRemoval, PeriodicCurveLosesEveryCopyOfThePoint)
{
    // Periodic cubic, c = 2, 10 points, 7 distinct.
    std::vector<double> pts;
    const double ring[7][2] = {{0, 0}, {2, 0}, {3, 1}, {3, 3}, {1, 4}, {-1, 3}, {-1, 1}};
    for (size_t i = 0; i < 10; ++i) {
        pts.push_back(ring[i % 7][0]);
        pts.push_back(ring[i % 7][1]);
    }
    QEL_NurbsCurveBase curve = makeCurve(2, 3, periodicKnots(12), pts);
    ASSERT_EQ(curve.getSeamContinuity(1.490116119385e-8), 2);
    // Index 8 repeats index 1, as 8 % 7 = 1. Both must go or the ends would no longer match, hence
    // 2 removed and 10 - 2 = 8 left.
    EXPECT_EQ(curve.removeControlPoint(1), 2u);
    EXPECT_EQ(curve.getControlPointCount(), 8u);
    EXPECT_TRUE(curve.isValid());
    EXPECT_TRUE(curve.isClosed(1.490116119385e-8));
    // The seam may lose one order of continuity through the removal, so 1 is enough here.
    EXPECT_GE(curve.getSeamContinuity(1.490116119385e-8), 1);

    // A closed curve with three distinct points keeps them.
    QEL_NurbsCurveBase small = makeCurve(1, 1, {0, 1, 2, 3}, {0, 1, 2, 0});
    ASSERT_EQ(small.getSeamContinuity(1.490116119385e-8), 0);
    EXPECT_EQ(small.removeControlPoint(1), 0u);
}

namespace {

// Compares two curves at 51 evenly spaced parameters, ends included. The domains must agree as
// well, since equal parameters are compared.
void expectSamePoints(QEL_NurbsCurveBase const& a, QEL_NurbsCurveBase const& b, double tol)
{
    const QEL_Interval dom = a.getDomain();
    EXPECT_NEAR(dom.getMin(), b.getDomain().getMin(), 1e-14);
    EXPECT_NEAR(dom.getMax(), b.getDomain().getMax(), 1e-14);
    const size_t dim = a.getDimension();
    std::vector<double> pa(dim), pb(dim);
    for (int i = 0; i <= 50; ++i) {
        const double t = dom.getMin() + dom.getLength() * i / 50.0;
        // A fatal failure leaves only this helper; the calling test carries on.
        ASSERT_TRUE(a.evaluate(t, pa.data(), 0, QEL_LimitSide(0)));
        ASSERT_TRUE(b.evaluate(t, pb.data(), 0, QEL_LimitSide(0)));
        for (size_t d = 0; d < dim; ++d)
            EXPECT_NEAR(pa[d], pb[d], tol) << "t = " << t;
    }
}

} // namespace

TEST(NurbsCurveRemoval, SurplusKnotsOfOnePolynomialGoOrderByOrder)
{
    // One cubic polynomial on [0, 2] with a double knot at 0.7.
    const curve_test::Polynomial f{{{1, -2, 0.5, 0.25}, {0, 1, -1, 0.3}}};
    const std::vector<double> stored = {0, 0, 0, 0.7, 0.7, 2, 2, 2};
    QEL_NurbsCurveBase curve = makeCurve(2, 3, stored, curve_test::blossomPoints(f, 3, stored));
    const QEL_NurbsCurveBase before(curve);
    // The two knots at 0.7 go one after the other, taking 6 points to 4, the minimum for a cubic.
    EXPECT_TRUE(curve.removeArtificialDiscontinuities());
    EXPECT_EQ(curve.getControlPointCount(), 4u);
    EXPECT_TRUE(curve.isBezierCurve());
    expectSamePoints(curve, before, 1e-12);

    // A smooth quadratic with a surplus jump knot and a surplus C0 knot, in one go.
    const curve_test::Polynomial g{{{2, 1, -3}}};
    const std::vector<double> knots2 = {0, 0, 1, 1, 1, 2, 2, 3, 3};
    QEL_NurbsCurveBase smooth = makeCurve(1, 2, knots2, curve_test::blossomPoints(g, 2, knots2));
    const QEL_NurbsCurveBase smoothBefore(smooth);
    // Knot 1 is stored three times and knot 2 twice. All five go, so 8 points become 3.
    EXPECT_TRUE(smooth.removeArtificialDiscontinuities());
    EXPECT_EQ(smooth.getControlPointCount(), 3u);
    expectSamePoints(smooth, smoothBefore, 1e-12);
}

TEST(NurbsCurveRemoval, VisibleKinkStaysAndInvalidCurveFails)
{
    QEL_NurbsCurveBase kinked = makeCurve(2, 2, {0, 0, 1, 1, 2, 2}, {0, 0, 1, 0, 2, 0, 2, 1, 2, 2});
    // The tangent turns from (2, 0) to (0, 2) at t = 1, a real corner. Finding nothing to remove
    // still counts as success.
    EXPECT_TRUE(kinked.removeArtificialDiscontinuities());
    EXPECT_EQ(kinked.getControlPointCount(), 5u);
    QEL_NurbsCurveBase invalid(2);
    EXPECT_FALSE(invalid.removeArtificialDiscontinuities());
}

TEST(NurbsCurveRemoval, SmoothClampedSeamBecomesPeriodic)
{
    // Closed clamped quadratic whose seam point is the midpoint of its neighbours.
    QEL_NurbsCurveBase curve =
        makeCurve(2, 2, {0, 0, 1, 2, 3, 4, 4}, {1, 0, 2, 0, 3, 2, 1, 3, 0, 0, 1, 0});
    // The clamped form reports only C0, although the end derivatives agree: 2 * ((2, 0) - (1, 0))
    // = (2, 0) at the start and 2 * ((1, 0) - (0, 0)) = (2, 0) at the end, both over spans of
    // length 1.
    ASSERT_EQ(curve.getSeamContinuity(1.490116119385e-8), 0);
    const QEL_NurbsCurveBase before(curve);
    EXPECT_TRUE(curve.removeArtificialDiscontinuities());
    EXPECT_EQ(curve.getSeamContinuity(1.490116119385e-8), 1);
    // Four spans at degree 2 need 4 + 2 = 6 points in either form, so the count doesn't change.
    EXPECT_EQ(curve.getControlPointCount(), 6u);
    expectSamePoints(curve, before, 1e-12);
}

// Derivatives shrink with the length of the domain: on [1e15, 2e15] the knots of a C2 cubic, whose
// third derivative jumps, are no surplus and stay, while a really surplus knot still goes.
TEST(NurbsCurveRemoval, KnotsThatShapeTheCurveStayOnLongAndShortDomains)
{
    const std::vector<double> stored = {0, 0, 0, 0.2, 0.5, 1, 1, 1};
    const std::vector<double> points = {0.1, 0.2, 0.9, 0.1, 0.2, 0.9, 0.8, 0.7, 0.5, 0.5, 0.3, 0.1};
    // A third derivative scales with 1 / length^3: about 1e-45 on the first domain, below the
    // range of double on the second, and 1e18 on the last. A fixed threshold on raw derivatives
    // would misjudge the knots.
    for (QEL_Interval const& domain : {QEL_Interval(1e15, 2e15), QEL_Interval(-3e200, 4e200), QEL_Interval(0, 1e-6)}) {
        QEL_NurbsCurveBase curve = makeCurve(2, 3, stored, points);
        ASSERT_TRUE(curve.setDomain(domain));
        const QEL_NurbsCurveBase before(curve);
        EXPECT_TRUE(curve.removeArtificialDiscontinuities());
        EXPECT_EQ(curve.getControlPointCount(), 6u) << domain.getMin();
        expectSamePoints(curve, before, 1e-12);

        // The cubic polynomial of one span, with a surplus knot of multiplicity 2.
        const curve_test::Polynomial f{{{1, -2, 0.5, 0.25}, {0, 1, -1, 0.3}}};
        const std::vector<double> doubled = {0, 0, 0, 0.35, 0.35, 1, 1, 1};
        QEL_NurbsCurveBase surplus = makeCurve(2, 3, doubled, curve_test::blossomPoints(f, 3, doubled));
        ASSERT_TRUE(surplus.setDomain(domain));
        const QEL_NurbsCurveBase polynomial(surplus);
        EXPECT_TRUE(surplus.removeArtificialDiscontinuities());
        EXPECT_TRUE(surplus.isBezierCurve()) << domain.getMin();
        expectSamePoints(surplus, polynomial, 1e-12);
    }
}
