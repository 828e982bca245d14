/*
 * Builds curves in one, two and three dimensions through their create methods and compares the
 * outcome with points, knots and counts worked out by hand. A create method refills the curve it
 * is called on and reports success as a bool, so a test asserts that result before it reads the
 * geometry. Some tests start from a curve that already holds other knots or weights, to show that
 * nothing of it survives. The rest feed in degenerate intervals, angles, degrees and point counts
 * at the edge of what is accepted. The helpers at the top read knots, compare points and sample
 * circles.
 */
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include "qel/math/Plane.h"
#include "qel/math/Unset.h"
#include "support/PointLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

using qel_test::listOf;
using qel_test::points2;
using qel_test::points3;

// The knot list holds points + degree - 1 values, without the extra knot at each end that many
// textbooks add. A quadratic with 3 points therefore has 4 knots, and a cubic with 7 points has 9.
std::vector<double> knotsOf(QEL_NurbsCurve2d const& c)
{
    QEL_ListOfDouble k;
    c.getKnotValues(k);
    return k.Vector();
}

void expectNear(QEL_2dPoint const& a, QEL_2dPoint const& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

void expectNear(QEL_3dPoint const& a, QEL_3dPoint const& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Every sampled point of the curve lies on the circle.
void expectOnCircle(QEL_NurbsCurve2d const& c, QEL_2dPoint const& center, double radius)
{
    const QEL_Interval d = c.getDomain();
    // The loop includes k = 64, so both domain ends are sampled as well. Dividing by 64 is exact
    // in binary, which makes the last coordinate exactly 1.
    for (int k = 0; k <= 64; ++k) {
        const QEL_2dPoint p = c.getPointAt(d.getValueAtBarycentricCoordinate(k / 64.0));
        // The tolerance grows with the radius because rounding errors do: 2e-14 for radius 1,
        // 4e-14 for radius 3. The streamed k names the failing sample.
        EXPECT_NEAR(p.Dist(center), radius, 1e-14 * (1.0 + radius)) << k;
    }
}

QEL_NurbsCurve2d cubicOnUnitInterval()
{
    QEL_NurbsCurve2d c;
    // EXPECT is needed here, since the ASSERT macros return without a value and do not compile in
    // a function that returns a curve. Six points of degree 3 leave eight knots behind, twice as
    // many as a quarter arc needs.
    EXPECT_TRUE(c.createClampedUniformCurve(
        3, points2({{0, 0}, {1, 3}, {2, -1}, {3, 2}, {4, 0}, {5, 1}}), QEL_Interval(0.0, 1.0)));
    return c;
}

} // namespace

TEST(NurbsCurveFactories, QuarterCircle)
{
    // Made on a curve that was a cubic on [0, 1]: the arc's knots replace those as a whole.
    QEL_NurbsCurve2d arc = cubicOnUnitInterval();
    ASSERT_TRUE(arc.createArc(QEL_2dPoint(0, 0), 1.0, 0.0, PI / 2, false, -1.0));
    EXPECT_EQ(arc.getDegree(), 2u);
    ASSERT_EQ(arc.getControlPointCount(), 3u);
    QEL_2dPoint p;
    const QEL_2dPoint expected[3] = {{1, 0}, {1, 1}, {0, 1}};
    // The middle weight of a quadratic arc is the cosine of half its sweep, here cos(45 degrees) =
    // 0.7071. Its control point is where the end tangents cross, (1, 1), which lies off the
    // circle.
    const double weights[3] = {1.0, std::sqrt(2.0) / 2, 1.0};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(arc.getControlPoint(i, p));
        expectNear(p, expected[i], 1e-15);
        EXPECT_NEAR(arc.getControlWeight(i), weights[i], 1e-16);
    }
    // The knots are the angles themselves, compared exactly, so the domain of an arc can be read
    // as an angle range.
    EXPECT_EQ(knotsOf(arc), (std::vector<double>{0, 0, PI / 2, PI / 2}));
    expectOnCircle(arc, QEL_2dPoint(0, 0), 1.0);
    // Parameter and angle agree at the ends and the middle of a quarter, but not in general in
    // between. With w = 0.7071 the middle is (P0 + 2w P1 + P2) / (2 + 2w), so x = 2.4142 / 3.4142
    // = 0.7071.
    expectNear(arc.getPointAt(PI / 4), QEL_2dPoint(std::cos(PI / 4), std::sin(PI / 4)), 1e-15);

    // Made on a rational curve with other weights: the points on the circle get weight 1.
    QEL_NurbsCurve2d weighted = cubicOnUnitInterval();
    // Weights of 3 on each point leave the cubic's shape alone but would show up in the arc if the
    // factory kept them. The comparison with the first arc covers points, weights and knots
    // together.
    ASSERT_TRUE(weighted.setRational(true));
    for (size_t i = 0; i < weighted.getControlPointCount(); ++i)
        ASSERT_TRUE(weighted.setControlWeight(i, 3.0));
    ASSERT_TRUE(weighted.createArc(QEL_2dPoint(0, 0), 1.0, 0.0, PI / 2, false, -1.0));
    EXPECT_TRUE(weighted.isEqual(arc, 1e-15));
}

TEST(NurbsCurveFactories, ClockwiseAndComplementArcs)
{
    QEL_NurbsCurve2d cw;
    ASSERT_TRUE(cw.createArc(QEL_2dPoint(0, 0), 1.0, PI / 2, 0.0, false, -1.0));
    // Knots have to increase, while the angle falls from pi/2 to 0. The parameter is therefore the
    // negated angle, and the domain runs from -pi/2 to 0.
    EXPECT_EQ(knotsOf(cw), (std::vector<double>{-PI / 2, -PI / 2, 0, 0}));
    expectNear(cw.getPointAtStart(), QEL_2dPoint(0, 1), 1e-15);
    QEL_2dPoint middle;
    cw.getControlPoint(1, middle);
    expectNear(middle, QEL_2dPoint(1, 1), 1e-15);
    expectNear(cw.getPointAtEnd(), QEL_2dPoint(1, 0), 1e-15);

    // The other way round from 0 to pi/2: three quarters, clockwise through (0, -1).
    QEL_NurbsCurve2d longWay;
    const QEL_2dPoint c(2, -1);
    ASSERT_TRUE(longWay.createArc(c, 3.0, 0.0, PI / 2, true, -1.0));
    // Three quarters make three quadratic segments that share their joints: 2 * 3 + 1 = 7 points.
    EXPECT_EQ(longWay.getControlPointCount(), 7u);
    EXPECT_NEAR(longWay.getDomain()[0], 0.0, 1e-15);
    EXPECT_NEAR(longWay.getDomain()[1], 1.5 * PI, 1e-14);
    expectOnCircle(longWay, c, 3.0);
    // The parameter 0.75 pi stands for the angle -0.75 pi, the middle of the second quarter. Both
    // coordinates of its direction are -0.7071, and parameter and angle coincide there.
    expectNear(longWay.getPointAt(0.75 * PI), c + 3.0 * QEL_2dVector(-std::sqrt(0.5), -std::sqrt(0.5)), 1e-14);
    expectNear(longWay.getPointAt(0.5 * PI), c + QEL_2dVector(0, -3), 1e-14);
    expectNear(longWay.getPointAtEnd(), c + QEL_2dVector(0, 3), 1e-14);
}

TEST(NurbsCurveFactories, FullCircleIsClosedWithASeamOfContinuityZero)
{
    QEL_NurbsCurve2d circle;
    // Equal start and end angles mean a whole turn, not an empty arc. Four quarters then give 2 *
    // 4 + 1 = 9 points.
    ASSERT_TRUE(circle.createArc(QEL_2dPoint(1, 1), 2.0, 0.0, 0.0, false, -1.0));
    EXPECT_EQ(circle.getControlPointCount(), 9u);
    EXPECT_EQ(circle.getDomain(), QEL_Interval(0.0, 2 * PI));
    QEL_2dPoint first, last;
    circle.getControlPoint(0, first);
    circle.getControlPoint(8, last);
    // Compared without a tolerance: the last point has to be the same double values as the first,
    // not a rounded cos(2 pi) and sin(2 pi).
    EXPECT_EQ(first, last);
    EXPECT_TRUE(circle.isClosed(1e-12));
    // A circle is smooth as a shape, but a degree 2 curve with double knots is assured of
    // continuity 2 - 2 = 0 there, and the seam reports that same order.
    EXPECT_EQ(circle.getSeamContinuity(1e-12), 0);
    expectOnCircle(circle, QEL_2dPoint(1, 1), 2.0);
    // Every inner knot twice.
    const std::vector<double> k = knotsOf(circle);
    // 9 points + degree 2 - 1 = 10 knots, which are five pairs, one for each quarter boundary
    // including both ends.
    ASSERT_EQ(k.size(), 10u);
    for (size_t i = 0; i < k.size(); i += 2)
        EXPECT_EQ(k[i], k[i + 1]);
}

TEST(NurbsCurveFactories, ArcRefusesDegenerateInput)
{
    QEL_NurbsCurve2d arc;
    // The radius has to exceed the tolerance; being equal to it is already refused.
    EXPECT_FALSE(arc.createArc(QEL_2dPoint(0, 0), 0.001, 0.0, 1.0, false, 0.001));
    EXPECT_FALSE(arc.createArc(QEL_2dPoint(QEL_UNSET, 0), 1.0, 0.0, 1.0, false, -1.0));
    EXPECT_FALSE(arc.createArc(QEL_2dPoint(0, 0), std::nan(""), 0.0, 1.0, false, -1.0));
    EXPECT_FALSE(arc.createArc(QEL_2dPoint(0, 0), 1.0, std::nan(""), 1.0, false, -1.0));
    // None of the refused calls has turned the default curve into a valid one.
    EXPECT_FALSE(arc.isValid());
    // Huge angles name the same directions as their remainders.
    QEL_NurbsCurve2d far;
    const double turns = 1e12 * 2 * PI;
    // At this size adding 1.0 changes nothing, so both angles are the same double. The check is
    // that the result still lies on the circle, with no claim about its sweep.
    ASSERT_TRUE(far.createArc(QEL_2dPoint(0, 0), 1.0, 1e240, 1e240 + 1.0, false, -1.0));
    expectOnCircle(far, QEL_2dPoint(0, 0), 1.0);
    ASSERT_TRUE(far.createArc(QEL_2dPoint(0, 0), 1.0, turns, turns + PI / 2, false, -1.0));
    // Near 6.28e12 neighbouring doubles are about 0.00098 apart. The end angle is rounded to that
    // grid, so the sweep can miss pi/2 by nearly 0.0005, hence the wide tolerance.
    EXPECT_NEAR(far.getDomain().getLength(), PI / 2, 1e-3);
    expectOnCircle(far, QEL_2dPoint(0, 0), 1.0);
}

TEST(NurbsCurveFactories, SpaceArcLiesInItsPlane)
{
    // The plane's first axis is world z and its second is world y. With radius 2 the angle 0 lands
    // at (1, 2, 3 + 2) and pi/2 at (1, 2 + 2, 3), while x stays 1 throughout.
    const QEL_Plane plane(QEL_3dPoint(1, 2, 3), QEL_3dVector(0, 0, 1), QEL_3dVector(0, 1, 0));
    QEL_NurbsCurve3d arc;
    ASSERT_TRUE(arc.createArc(plane, 2.0, 0.0, PI, false, -1.0));
    EXPECT_EQ(arc.getControlPointCount(), 5u);
    expectNear(arc.getPointAtStart(), QEL_3dPoint(1, 2, 5), 1e-15);
    expectNear(arc.getPointAtEnd(), QEL_3dPoint(1, 2, 1), 1e-14);
    expectNear(arc.getPointAt(PI / 2), QEL_3dPoint(1, 4, 3), 1e-14);
    for (int k = 0; k <= 16; ++k) {
        const QEL_3dPoint p = arc.getPointAt(PI * k / 16.0);
        EXPECT_NEAR(p.x, 1.0, 1e-15);
        EXPECT_NEAR(p.Dist(QEL_3dPoint(1, 2, 3)), 2.0, 1e-14);
    }
    // A zero normal does not define a plane, and the factory has to refuse it although radius and
    // angles are fine.
    QEL_Plane invalid(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 0));
    EXPECT_FALSE(arc.createArc(invalid, 2.0, 0.0, PI, false, -1.0));
}

TEST(NurbsCurveFactories, PlanarCurveOnAPlane)
{
    QEL_NurbsCurve2d_ptr planar;
    // The curve lives on the heap behind a smart pointer because the constructor tested below
    // takes one, while createPlanarCurve takes a reference.
    planar.Create(new QEL_NurbsCurve2d());
    ASSERT_TRUE(planar->createArc(QEL_2dPoint(1, 2), 1.0, 0.0, PI / 2, false, -1.0));
    const QEL_Plane z5(QEL_3dPoint(0, 0, 5), QEL_3dVector::XAxis, QEL_3dVector::YAxis);
    QEL_NurbsCurve3d made;
    ASSERT_TRUE(made.createPlanarCurve(z5, *planar));
    const QEL_NurbsCurve3d constructed(z5, planar);
    // The cast gives both list entries the same pointer type. One curve is const and the other is
    // not, and the type of a braced list in a for loop cannot be deduced from mixed types.
    for (QEL_NurbsCurve3d const* c : {static_cast<QEL_NurbsCurve3d const*>(&made), &constructed}) {
        ASSERT_TRUE(c->isValid());
        ASSERT_TRUE(c->isRational());
        QEL_3dPoint p;
        c->getControlPoint(0, p);
        expectNear(p, QEL_3dPoint(2, 2, 5), 1e-15);
        EXPECT_NEAR(c->getControlWeight(1), std::sqrt(0.5), 1e-16);
        // Placing a curve on a plane maps its control points and keeps weights and knots, so both
        // curves must agree at equal parameters, also away from the control points.
        for (double t : {0.0, 0.3, 1.0, PI / 2}) {
            const QEL_2dPoint q = planar->getPointAt(t);
            expectNear(c->getPointAt(t), QEL_3dPoint(q.x, q.y, 5), 1e-14);
        }
    }
    QEL_NurbsCurve2d invalid;
    EXPECT_FALSE(made.createPlanarCurve(z5, invalid));
    EXPECT_FALSE(made.createPlanarCurve(QEL_Plane(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 0)), *planar));
    // An empty curve pointer gives an invalid curve.
    const QEL_NurbsCurve3d none(z5, QEL_NurbsCurve2d_ptr());
    EXPECT_FALSE(none.isValid());
}

TEST(NurbsCurveFactories, LineExtendedBeyondItsDomain)
{
    QEL_NurbsCurve3d line;
    const QEL_3dPoint a(1, 1, 0), b(2, 3, 4);
    ASSERT_TRUE(line.createLine(a, b, QEL_Interval(0, 1), -1.0));
    // Extending continues the same linear function. With b - a = (1, 2, 4) the new start at -1 is
    // (0, -1, -4) and the new end at 2 is (3, 5, 8).
    ASSERT_TRUE(line.extend(QEL_Interval(-1, 2)));
    EXPECT_EQ(line.getDomain(), QEL_Interval(-1, 2));
    expectNear(line.getPointAtStart(), a - (b - a), 1e-14);
    expectNear(line.getPointAtEnd(), a + 2.0 * (b - a), 1e-14);

    // Coincident ends are refused, and so are a domain of length zero and a default interval.
    EXPECT_FALSE(line.createLine(a, a, QEL_Interval(0, 1), -1.0));
    EXPECT_FALSE(line.createLine(a, b, QEL_Interval(1, 1), -1.0));
    EXPECT_FALSE(line.createLine(a, b, QEL_Interval(), -1.0));
    // Infinite or overflowing domains give knots that are not valid.
    EXPECT_FALSE(line.createLine(a, b, QEL_Interval(0, HUGE_VAL), -1.0));
    // Both ends are finite, but the length 2e308 exceeds the largest double and becomes infinite.
    EXPECT_FALSE(line.createLine(a, b, QEL_Interval(-1e308, 1e308), -1.0));
    EXPECT_FALSE(line.createLine(a, b, QEL_Interval(std::nan(""), 1), -1.0));
    EXPECT_FALSE(line.createLine(a, QEL_3dPoint(std::nan(""), 0, 0), QEL_Interval(0, 1), -1.0));
    EXPECT_FALSE(line.createLine(a, a + QEL_3dVector(0.001, 0, 0), QEL_Interval(0, 1), 0.01));

    QEL_NurbsCurve1d f;
    // The two values differ as doubles, yet a gap of 1e-9 is too small for the tolerance that -1.0
    // selects.
    EXPECT_FALSE(f.createLine(1.0, 1.0 + 1e-9, QEL_Interval(0, 1), -1.0));
    ASSERT_TRUE(f.createLine(1.0, 3.0, QEL_Interval(0, 4), -1.0));
    // A quarter of the way through [0, 4] the value is 1 + 0.25 * 2 = 1.5.
    EXPECT_DOUBLE_EQ(f.getPointAt(1.0), 1.5);
}

TEST(NurbsCurveFactories, BezierCurves)
{
    QEL_NurbsCurve2d bezier;
    ASSERT_TRUE(bezier.createBezierCurve(points2({{0, 0}, {1, 2}, {3, 3}, {4, 0}}), QEL_Interval(2, 4)));
    EXPECT_TRUE(bezier.isBezierCurve());
    // The Bernstein sum at the middle: (P0 + 3 P1 + 3 P2 + P3) / 8.
    expectNear(bezier.getPointAt(3.0), QEL_2dPoint(2.0, 15.0 / 8.0), 1e-15);
    EXPECT_FALSE(bezier.createBezierCurve(points2({{0, 0}}), QEL_Interval(0, 1)));
    EXPECT_FALSE(bezier.createBezierCurve(points2({{0, 0}, {1, 1}}), QEL_Interval(1, 1)));
    // The degree is the number of points less one. 34 points would need degree 33 and are refused;
    // after one is removed, 33 points give degree 32, the highest accepted here.
    std::vector<QEL_2dPoint> many;
    for (int i = 0; i < 34; ++i)
        many.emplace_back(i, (i % 2) * 1.0);
    EXPECT_FALSE(bezier.createBezierCurve(points2(many), QEL_Interval(0, 1)));
    many.pop_back();
    EXPECT_TRUE(bezier.createBezierCurve(points2(many), QEL_Interval(0, 1)));
    EXPECT_EQ(bezier.getDegree(), 32u);
}

TEST(NurbsCurveFactories, ClampedAndClosedUniformCurves)
{
    QEL_NurbsCurve3d curve;
    // The last point misses the first by 0.001, close enough that the tolerance decides below
    // whether the polygon counts as closed.
    const ListOfQEL_3dPoint five = points3({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {0, 0.001, 0}});
    // The degree has to be at least 1 and below the number of points, so 0 and 5 both fail for
    // five points.
    EXPECT_FALSE(curve.createClampedUniformCurve(0, five, QEL_Interval(0, 1)));
    EXPECT_FALSE(curve.createClampedUniformCurve(5, five, QEL_Interval(0, 1)));
    ASSERT_TRUE(curve.createClampedUniformCurve(3, five, QEL_Interval(0, 1)));
    EXPECT_EQ(curve.getPointAtEnd(), QEL_3dPoint(0, 0.001, 0));

    // Squared distance 1e-6 above the default tolerance: the first point is appended.
    ASSERT_TRUE(curve.createClosedUniformCurve(3, five, QEL_Interval(0, 1), -1.0));
    EXPECT_EQ(curve.getControlPointCount(), 6u);
    EXPECT_TRUE(curve.isClosed(0.0));
    // Within a tolerance of 1e-5 (against the squared distance) the polygon counts as closed.
    ASSERT_TRUE(curve.createClosedUniformCurve(3, five, QEL_Interval(0, 1), 1e-5));
    // The squared gap 1e-6 is below 1e-5, so no point is appended and the five stay as given.
    EXPECT_EQ(curve.getControlPointCount(), 5u);
    // The last point repeats the first, which leaves three distinct points, and a closed cubic is
    // refused.
    const ListOfQEL_3dPoint four = points3({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}});
    EXPECT_FALSE(curve.createClosedUniformCurve(3, four, QEL_Interval(0, 1), -1.0));
}

TEST(NurbsCurveFactories, CyclicUniformCubicIsPeriodic)
{
    QEL_NurbsCurve3d curve;
    const ListOfQEL_3dPoint six = points3({{0, 0, 0}, {2, 0, 1}, {3, 2, 0}, {2, 4, -1}, {0, 4, 0}, {-1, 2, 1}});
    ASSERT_TRUE(curve.createCyclicUniformCurve(3, six, QEL_Interval(0, 6), -1.0));
    // The first three points are repeated at the end, as many as the degree: 6 + 3 = 9. The six
    // spans cover a domain of length 6, one unit each.
    EXPECT_EQ(curve.getControlPointCount(), 9u);
    EXPECT_EQ(curve.getSeamContinuity(1e-12), 2);
    // The loop below evaluates at t + period, at or past the end of the domain, so outside
    // evaluation has to be on before it runs.
    curve.enableOutsideEvaluation(true);
    const double period = curve.getDomain().getLength();
    EXPECT_NEAR(period, 6.0, 1e-14);
    for (double t : {0.0, 0.4, 1.0, 2.5, 5.9}) {
        // Nine doubles hold the point, the first and the second derivative, three coordinates
        // each. Matching all of them checks continuity 2 across the seam and not just position.
        double a[9], b[9];
        ASSERT_TRUE(curve.evaluate3d(t, a, 2, QEL_LIMIT_FROM_ABOVE));
        ASSERT_TRUE(curve.evaluate3d(t + period, b, 2, QEL_LIMIT_FROM_ABOVE));
        for (int c = 0; c < 9; ++c)
            EXPECT_NEAR(a[c], b[c], 1e-12) << t << " " << c;
    }

    // The seam moved round by all six points is the same curve; by one it moves one span on.
    QEL_NurbsCurve3d allRound(curve);
    ASSERT_TRUE(allRound.shiftSeam(6, 1e-9));
    EXPECT_TRUE(allRound.isEqual(curve, 0.0));
    QEL_NurbsCurve3d byOne(curve);
    ASSERT_TRUE(byOne.shiftSeam(1, 1e-9));
    EXPECT_NEAR(byOne.getDomain()[0], curve.getDomain()[0] + 1.0, 1e-14);
    // The parameters run from 1 to 7, the shifted domain. Those above 6 lie outside the domain of
    // the unshifted curve, which continues periodically there.
    for (double t : {1.0, 2.3, 4.0, 6.5, 7.0})
        expectNear(byOne.getPointAt(t), curve.getPointAt(t), 1e-12);
    QEL_NurbsCurve3d twice(byOne);
    // Shifts add up: one and then five make the full six, and the original curve is back at the
    // same parameters.
    ASSERT_TRUE(twice.shiftSeam(5, 1e-9));
    for (double t : {0.0, 1.5, 3.0, 5.5})
        expectNear(twice.getPointAt(t), curve.getPointAt(t), 1e-12);

    // A polygon whose last points repeat its first ones is kept as it is, and needs more than
    // twice the degree.
    QEL_NurbsCurve2d wrapped;
    // The last two points repeat the first two, which is the wrap a degree 2 curve needs. The
    // count stays 6 instead of growing to 8, and 6 > 2 * 2 holds; the four points below fail that
    // test.
    const ListOfQEL_2dPoint w = points2({{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 0}, {1, 0}});
    ASSERT_TRUE(wrapped.createCyclicUniformCurve(2, w, QEL_Interval(0, 1), -1.0));
    EXPECT_EQ(wrapped.getControlPointCount(), 6u);
    const ListOfQEL_2dPoint tooFew = points2({{0, 0}, {1, 0}, {0, 0}, {1, 0}});
    EXPECT_FALSE(wrapped.createCyclicUniformCurve(2, tooFew, QEL_Interval(0, 1), -1.0));
}

TEST(NurbsCurveFactories, PiecewiseBezierCurves)
{
    // Made on a curve that was a cubic on [0, 1]: the new knots are set as one list.
    QEL_NurbsCurve2d curve = cubicOnUnitInterval();
    // Cubic segments that share their joints use 3n + 1 points. Eight points give two segments
    // from the first seven, and the last point (7, 5) is left out.
    const ListOfQEL_2dPoint eight =
        points2({{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, -1}, {5, -1}, {6, 0}, {7, 5}});
    ASSERT_TRUE(curve.createPiecewiseBezierCurve(3, eight));
    EXPECT_EQ(curve.getControlPointCount(), 7u);
    EXPECT_EQ(knotsOf(curve), (std::vector<double>{0, 0, 0, 1, 1, 1, 2, 2, 2}));
    EXPECT_TRUE(curve.isPiecewiseBezierCurve());
    expectNear(curve.getPointAt(1.0), QEL_2dPoint(3, 0), 1e-15);
    expectNear(curve.getPointAtEnd(), QEL_2dPoint(6, 0), 1e-15);
    // The second segment is the Bezier curve of points 3 .. 6.
    expectNear(curve.getPointAt(1.5), QEL_2dPoint((3 + 3 * 4 + 3 * 5 + 6) / 8.0, (0 - 3 - 3 + 0) / 8.0), 1e-14);

    ASSERT_TRUE(curve.createPiecewiseBezierCurve(3, eight, QEL_Interval(10, 20)));
    // The given interval is divided evenly among the segments, so two of them put the joint at 15.
    // Without an interval each segment is one unit long.
    EXPECT_EQ(knotsOf(curve), (std::vector<double>{10, 10, 10, 15, 15, 15, 20, 20, 20}));
    EXPECT_FALSE(curve.createPiecewiseBezierCurve(0, eight));
    // One segment of degree 8 would need nine points.
    EXPECT_FALSE(curve.createPiecewiseBezierCurve(8, eight));
    EXPECT_FALSE(curve.createPiecewiseBezierCurve(3, eight, QEL_Interval(1, 1)));

    QEL_NurbsCurve1d law;
    // Five values of degree 2 make two segments, joined at the third value, so the parameter 1
    // gives exactly 2.
    ASSERT_TRUE(law.createPiecewiseBezierCurve(2, listOf<QEL_ListOfDouble>(std::vector<double>{0, 1, 2, 3, 4})));
    EXPECT_EQ(law.getDomain(), QEL_Interval(0, 2));
    EXPECT_DOUBLE_EQ(law.getPointAt(1.0), 2.0);
}
