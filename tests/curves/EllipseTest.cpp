/*
 * Checks the planar and spatial ellipse classes against the formula C + cos(phi) X + sin(phi) Y,
 * evaluated independently in onEllipse or written out in place. An ellipse carries angle limits
 * and a parameter domain joined by a linear map, and the tests follow that map through evaluation,
 * trimming, reversal and conversion to NURBS. Editing tests run several steps on one object, so a
 * later expectation depends on the edits before it. Refusals are checked through the return value
 * and, for edits, through the unchanged state. Exact comparisons are used where a value must be
 * carried over, tolerances where it is computed.
 */
#include "qel/curves/Ellipse2d.h"
#include "qel/curves/Ellipse3d.h"

#include "qel/math/BoundingBox.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "support/SweepTruth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// PI and TWO_PI are compared with EXPECT_EQ against the limits and domain of a default ellipse, so
// these digits must give exactly the doubles the library uses; a shorter literal would fail those
// checks.
const double PI = 3.141592653589793;
const double TWO_PI = 6.283185307179586;
// Snap tolerance of a default ellipse, in units of the parameter. It shrinks or grows with the
// domain when setDomain rescales it.
const double SNAP = 1.1920928955078125e-7;

// The tolerance bounds each coordinate separately, so the distance between the points may reach
// sqrt(3) * tol. A tolerance of 0.0 demands equal coordinates.
void expectNear(QEL_3dPoint const& a, QEL_3dPoint const& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void expectNear(QEL_2dPoint const& a, QEL_2dPoint const& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// C + cos(phi) X + sin(phi) Y from the definition.
QEL_3dPoint onEllipse(QEL_3dPoint const& c, QEL_3dVector const& x, QEL_3dVector const& y, double phi)
{
    return c + (std::cos(phi) * x + std::sin(phi) * y);
}

// A skew ellipse in space: axes neither orthogonal nor of equal length.
struct Skew {
    // X * Y = 0.6 + 0.75 - 1.2 = 0.15, while X * X = 5.25 and Y * Y = 3.78. Code that takes the
    // axes as perpendicular or equally long therefore gives visibly wrong points with these
    // values.
    QEL_3dPoint c{1.0, -2.0, 0.5};
    QEL_3dVector x{2.0, 0.5, -1.0};
    QEL_3dVector y{0.3, 1.5, 1.2};
};

// The coordinates (a, b) of p - C over X and Y by least squares.
void coordinatesOver(Skew const& e, QEL_3dPoint const& p, double& a, double& b, double& residual)
{
    // The normal equations of the least squares problem need the three products of the axes and
    // the two products of q with them.
    const QEL_3dVector q = p - e.c;
    const double xx = e.x * e.x, xy = e.x * e.y, yy = e.y * e.y;
    const double qx = q * e.x, qy = q * e.y;
    // By the Cauchy-Schwarz inequality this is positive unless the axes are parallel, so the
    // divisions need independent axes. For the default Skew it is 5.25 * 3.78 - 0.15 * 0.15 =
    // 19.8225.
    const double det = xx * yy - xy * xy;
    a = (qx * yy - qy * xy) / det;
    b = (qy * xx - qx * xy) / det;
    // Distance of p from the plane of the ellipse. Without it a point off the plane could still
    // give a * a + b * b = 1 and pass as lying on the curve.
    residual = (q - (a * e.x + b * e.y)).Length();
}

} // namespace

TEST(Ellipse, DefaultIsTheUnitCircle)
{
    const QEL_Ellipse2d e;
    EXPECT_TRUE(e.isValid());
    EXPECT_TRUE(e.isArc());
    EXPECT_EQ(e.getDomain(), QEL_Interval(0.0, TWO_PI));
    EXPECT_EQ(e.getAngleLimits(), QEL_Interval(0.0, TWO_PI));
    EXPECT_EQ(e.getParameterSnapTolerance(), SNAP);
    // The double PI / 2 is not exactly a quarter turn, so its cosine comes out near 6e-17 instead
    // of 0; hence a tolerance here and exact comparison above.
    expectNear(e.getPointAt(PI / 2), QEL_2dPoint(0.0, 1.0), 1e-15);
    EXPECT_TRUE(e.IsAKindOf("QEL_Ellipse2d"));
    EXPECT_TRUE(e.IsAKindOf("QEL_Curve2d"));
    const QEL_Ellipse3d s;
    EXPECT_TRUE(s.isArc());
    expectNear(s.getPointAt(PI), QEL_3dPoint(-1.0, 0.0, 0.0), 1e-15);
    EXPECT_EQ(s.getSeamContinuity(1e-9), 2147483647);
    EXPECT_EQ(s.getContinuityAt(1.0), 2147483647);
}

// With limits 3 to 1 the domain is the negated pair -3 to -1, which increases as a domain must.
// The angle is then -t, so t = -3 gives angle 3, and each derivative picks up the factor (1 - 3) /
// (-1 + 3) = -1.
TEST(Ellipse, BackwardLimitsGiveAnIncreasingDomainAndANegativeFactor)
{
    const QEL_2dPoint c(1.0, 2.0);
    const QEL_2dVector x(2.0, 0.0), y(0.5, 1.0);
    const QEL_Ellipse2d e(c, x, y, 3.0, 1.0);
    EXPECT_EQ(e.getAngleLimits(), QEL_Interval(3.0, 1.0));
    EXPECT_EQ(e.getDomain(), QEL_Interval(-3.0, -1.0));
    // Order 1 in the plane fills four doubles: the point first, then the first derivative.
    double out[4];
    ASSERT_TRUE(e.evaluate2d(-3.0, out, 1, QEL_LIMIT_FROM_BELOW));
    const QEL_2dPoint p = c + (std::cos(3.0) * x + std::sin(3.0) * y);
    const QEL_2dVector d = -1.0 * (-std::sin(3.0) * x + std::cos(3.0) * y);
    EXPECT_NEAR(out[0], p.x, 1e-14);
    EXPECT_NEAR(out[1], p.y, 1e-14);
    EXPECT_NEAR(out[2], d.x, 1e-14);
    EXPECT_NEAR(out[3], d.y, 1e-14);
}

TEST(Ellipse, EvaluationSnapsToTheDomainEndsAndGoesNoFurther)
{
    const QEL_Ellipse2d e;
    double out[2] = {7.0, 7.0};
    // Half a tolerance past the end counts as the end itself. The result must equal the values at
    // TWO_PI exactly, which shows that the parameter is moved to the end and not merely accepted.
    ASSERT_TRUE(e.evaluate2d(TWO_PI + 0.5 * SNAP, out, 0, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(out[0], std::cos(TWO_PI));
    EXPECT_EQ(out[1], std::sin(TWO_PI));
    EXPECT_FALSE(e.evaluate2d(TWO_PI + 2.0 * SNAP, out, 0, QEL_LIMIT_FROM_BELOW));
    EXPECT_FALSE(e.evaluate2d(1.0, nullptr, 0, QEL_LIMIT_FROM_BELOW));
    for (double bad : {QEL_UNSET, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(e.evaluate2d(bad, out, 2, QEL_LIMIT_FROM_BELOW));
    // getPointAt tests nothing: beyond the domain the ellipse continues.
    expectNear(e.getPointAt(TWO_PI + 2.0 * SNAP), QEL_2dPoint(std::cos(2 * SNAP), std::sin(2 * SNAP)), 1e-15);
    QEL_2dPoint p;
    // Unlike getPointAt, evalPointAt reports a parameter outside the domain and leaves the unset
    // point in p, so a caller that ignores the result still can't mistake p for a point of the
    // curve.
    EXPECT_FALSE(e.evalPointAt(TWO_PI + 1.0, p));
    EXPECT_EQ(p, QEL_2dPoint::Unset);
}

// Derivatives up to order 4 are compared with difference quotients. Rescaled cases matter because
// a derivative of order k carries the k-th power of the angle change per parameter: limits 0.5 to
// 4 over -1 to 2 give the factor 3.5 / 3.
TEST(Ellipse, DerivativesMatchDifferencesForEveryParameterisation)
{
    const Skew k;
    struct Case {
        QEL_Interval limits, domain;
    };
    const Case cases[] = {
        {{0.0, TWO_PI}, {0.0, TWO_PI}},    // angle = parameter
        {{0.5, 4.0}, {-1.0, 2.0}},         // forwards, rescaled
        {{4.0, -1.0}, {0.0, 0.5}},         // backwards
        {{-2.0, 9.0}, {10.0, 30.0}},       // beyond a full turn
    };
    for (Case const& cs : cases) {
        const QEL_Ellipse3d e(k.c, k.x, k.y, cs.limits, cs.domain);
        ASSERT_TRUE(e.isValid());
        const QEL_Ellipse2d planar(QEL_2dPoint(0.5, 1.0), QEL_2dVector(1.0, 0.2), QEL_2dVector(-0.3, 0.8), cs.limits,
                                   cs.domain);
        // These fractions stay well inside the domain: 0.1 of it is a thousand steps h from the
        // start, so the differences don't reach past an end.
        for (double b : {0.1, 0.45, 0.9}) {
            const double t = cs.domain.getValueAtBarycentricCoordinate(b);
            const double h = 1e-4 * cs.domain.getLength();
            EXPECT_LT(qel_test::curveDifferenceError(qel_test::evaluatorOf(e), 3, t, 4, h), 1e-6);
            EXPECT_LT(qel_test::curveDifferenceError(qel_test::evaluatorOf(planar), 2, t, 4, h), 1e-6);
            // The core evaluator and getPointAt agree with the definition.
            const double phi = cs.limits.getValueAtBarycentricCoordinate(b);
            expectNear(e.getPointAt(t), onEllipse(k.c, k.x, k.y, phi), 1e-12);
            expectNear(e.getCurvePointAt(t, 2).Position(), onEllipse(k.c, k.x, k.y, phi), 1e-12);
        }
    }
}

TEST(Ellipse, ExactNurbsFormOfASkewEllipseLiesOnIt)
{
    const Skew k;
    const QEL_Ellipse3d e(k.c, k.x, k.y, QEL_Interval(0.0, TWO_PI), QEL_Interval(2.0, 5.0));
    QEL_NurbsCurve3d_ptr n;
    ASSERT_TRUE(e.createNurbsCurve(n));
    ASSERT_TRUE(n.IsValid() && n->isValid());
    // A full turn is split into three arcs of 120 degrees. Neighbouring arcs share an end point
    // and each adds a middle point, which makes 2 * 3 + 1 = 7.
    EXPECT_EQ(n->getControlPointCount(), 7u);
    EXPECT_EQ(n->getDegree(), 2u);
    EXPECT_TRUE(n->isRational());
    EXPECT_EQ(n->getDomain(), QEL_Interval(2.0, 5.0));
    // Inside an arc the rational form generally runs at another speed than the ellipse, so points
    // at equal parameters need not agree. The loop therefore tests only that each point lies in
    // the plane and satisfies a * a + b * b = 1.
    for (int i = 0; i <= 200; ++i) {
        double a, b, residual;
        coordinatesOver(k, n->getPointAt(2.0 + 3.0 * i / 200.0), a, b, residual);
        EXPECT_LT(residual, 1e-12);
        EXPECT_NEAR(a * a + b * b, 1.0, 1e-12);
    }
    // Same start and end as the ellipse, and the arcs meet at the ellipse's own points.
    expectNear(n->getPointAtStart(), e.getPointAtStart(), 1e-13);
    expectNear(n->getPointAtEnd(), e.getPointAtEnd(), 1e-13);
    // The domain 2 to 5 gives each of the three arcs length 1, so t = 3 is the first joint, at a
    // third of a turn.
    expectNear(n->getPointAt(3.0), onEllipse(k.c, k.x, k.y, TWO_PI / 3), 1e-13);
}

// The middle weight of an arc is the cosine of half its angle. A full turn has arcs of 120 degrees
// and weight cos(60 degrees) = 0.5; a quarter turn is one arc with weight cos(45 degrees).
TEST(Ellipse, ArcCountsWeightsAndKnotsOfTheNurbsForm)
{
    struct Case {
        double span;
        std::size_t points;
        double middleWeight;
    };
    // The second span is the double just above a third of a turn, where one arc no longer does and
    // two take over. The last runs backwards and must give the same count and weights as its
    // forward twin.
    const Case cases[] = {
        {TWO_PI, 7, 0.5},
        {2.0943951023931957, 5, std::cos(PI / 6)},
        {PI / 2, 3, std::cos(PI / 4)},
        {-PI / 2, 3, std::cos(PI / 4)},
    };
    for (Case const& cs : cases) {
        const QEL_Ellipse2d e(QEL_2dPoint::Origin, QEL_2dVector::XAxis, QEL_2dVector::YAxis, 0.0, cs.span);
        QEL_NurbsCurve2d_ptr n;
        ASSERT_TRUE(e.createNurbsCurve(n));
        ASSERT_EQ(n->getControlPointCount(), cs.points);
        // Number of arcs, from points = 2m + 1.
        const std::size_t m = (cs.points - 1) / 2;
        for (std::size_t i = 0; i < cs.points; ++i)
            EXPECT_NEAR(n->getControlWeight(i), i % 2 ? cs.middleWeight : 1.0, 1e-15);
        // Knots 0, 0, 1, 1, ..., m, m mapped onto the domain.
        const QEL_Interval d = e.getDomain();
        // Degree 2 with 2m + 1 control points takes 2m + 2 knots here, without an extra knot at
        // either end: 8 for the full turn.
        ASSERT_EQ(n->getKnotCount(), 2 * m + 2);
        for (std::size_t i = 0; i <= m; ++i) {
            const double knot = d[0] + d.getLength() * static_cast<double>(i) / static_cast<double>(m);
            EXPECT_NEAR(n->getKnotValue(2 * i), knot, 1e-14);
            EXPECT_NEAR(n->getKnotValue(2 * i + 1), knot, 1e-14);
        }
        // Every NURBS point lies on the unit circle.
        for (int i = 0; i <= 50; ++i) {
            const QEL_2dPoint p = n->getPointAt(d.getValueAtBarycentricCoordinate(i / 50.0));
            EXPECT_NEAR(p.x * p.x + p.y * p.y, 1.0, 1e-14);
        }
    }
}

// The span count is the angle divided by an eighth turn, rounded down but at least one where
// tested. Three radians hold 3.8 eighths and give 3 spans, so a span can cover more than an
// eighth.
TEST(Ellipse, FitKnotVectorHasOneSpanPerEighthTurn)
{
    const QEL_Ellipse2d full;
    const QEL_KnotVector kv = full.getFitKnotVector();
    EXPECT_EQ(kv.getDegree(), 3u);
    EXPECT_EQ(kv.getSpanCount(), 8u);
    // A closed ellipse gets a periodic knot vector, not a clamped one, so a cubic fit can stay
    // twice continuously differentiable across the seam. Open arcs are clamped at both ends, as
    // the eighth turn below shows.
    EXPECT_FALSE(kv.isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
    EXPECT_EQ(kv.getSupportedSeamContinuity(), 2);
    // The same knots as inserting the breakpoints one by one into one cubic span.
    const QEL_Ellipse2d arc(QEL_2dPoint::Origin, QEL_2dVector::XAxis, QEL_2dVector::YAxis, QEL_Interval(0.0, 3.0),
                            QEL_Interval(1.0, 2.0));
    QEL_KnotVector inserted(3, QEL_Interval(1.0, 2.0));
    for (int i = 1; i < 3; ++i)
        inserted.insertKnot(1.0 + i / 3.0, 1);
    EXPECT_TRUE(arc.getFitKnotVector() == inserted);
    const QEL_Ellipse2d eighth(QEL_2dPoint::Origin, QEL_2dVector::XAxis, QEL_2dVector::YAxis, 0.0, PI / 4);
    EXPECT_EQ(eighth.getFitKnotVector().getSpanCount(), 1u);
    EXPECT_TRUE(eighth.getFitKnotVector().isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
}

// Replacing the axes by orthogonal ones moves the zero of the angle. Both limits must move by the
// same amount while the domain stays, so that each parameter still gives its old point.
TEST(Ellipse, NormalizeMakesTheAxesOrthogonalAndKeepsEveryPoint)
{
    QEL_Ellipse2d e(QEL_2dPoint(1.0, 1.0), QEL_2dVector(1.0, 0.0), QEL_2dVector(1.0, 1.0), 0.0, TWO_PI);
    // normalize works in place, so the points have to be recorded before the call.
    std::vector<QEL_2dPoint> before;
    for (int i = 0; i <= 16; ++i)
        before.push_back(e.getPointAt(TWO_PI * i / 16.0));
    const double a0 = e.getAngleLimits()[0];
    ASSERT_TRUE(e.normalize());
    EXPECT_NEAR(e.getXAxis() * e.getYAxis(), 0.0, 1e-14);
    // The shift is read from the start limit and then demanded of the end limit too; unequal
    // shifts would change the length of the arc.
    const double shift = a0 - e.getAngleLimits()[0];
    EXPECT_NEAR(e.getAngleLimits()[1], TWO_PI - shift, 1e-15);
    EXPECT_EQ(e.getDomain(), QEL_Interval(0.0, TWO_PI));
    for (int i = 0; i <= 16; ++i)
        expectNear(e.getPointAt(TWO_PI * i / 16.0), before[i], 1e-14);

    const Skew k;
    QEL_Ellipse3d s(k.c, k.x, k.y, QEL_Interval(-1.0, 2.0), QEL_Interval(0.0, 1.0));
    const QEL_Ellipse3d original(s);
    ASSERT_TRUE(s.normalize());
    EXPECT_NEAR(s.getXAxis() * s.getYAxis(), 0.0, 1e-13);
    for (int i = 0; i <= 20; ++i)
        expectNear(s.getPointAt(i / 20.0), original.getPointAt(i / 20.0), 1e-13);
    // Orthogonal axes stay as they are.
    QEL_Ellipse2d circle;
    // The limits are compared exactly: axes that are already orthogonal must not pick up even a
    // rounding error.
    ASSERT_TRUE(circle.normalize());
    EXPECT_EQ(circle.getAngleLimits(), QEL_Interval(0.0, TWO_PI));
}

TEST(Ellipse, BoundingBoxIsExact)
{
    {
        // The negated Y axis makes the circle run clockwise, which must not affect the box.
        const QEL_Ellipse2d e(QEL_2dPoint::Origin, QEL_2dVector(1.0, 0.0), QEL_2dVector(0.0, -1.0), 0.0, TWO_PI);
        QEL_BoundingBox2d box;
        ASSERT_TRUE(e.getBoundingBox(box));
        expectNear(box.getMinCorner(), QEL_2dPoint(-1.0, -1.0), 1e-15);
        expectNear(box.getMaxCorner(), QEL_2dPoint(1.0, 1.0), 1e-15);
    }
    {
        // The extremes of this quarter sit at its two ends, so the box must not grow to that of
        // the full circle.
        const QEL_Ellipse2d quarter(QEL_2dPoint::Origin, QEL_2dVector::XAxis, QEL_2dVector::YAxis, 0.0, PI / 2);
        QEL_BoundingBox2d box;
        ASSERT_TRUE(quarter.getBoundingBox(box));
        expectNear(box.getMinCorner(), QEL_2dPoint(0.0, 0.0), 1e-15);
        expectNear(box.getMaxCorner(), QEL_2dPoint(1.0, 1.0), 1e-15);
    }
    // Random skew arcs, forwards and backwards, up to two turns: the box holds dense samples and
    // no face lies away from them.
    std::mt19937 rng(45);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    for (int trial = 0; trial < 40; ++trial) {
        const QEL_3dVector x(u(rng), u(rng), u(rng)), y(u(rng), u(rng), u(rng));
        const QEL_Ellipse3d e(QEL_3dPoint(u(rng), u(rng), u(rng)), x, y, 3.0 * u(rng), 6.0 * u(rng));
        QEL_BoundingBox3d box;
        // Random axes may come out nearly parallel. Such an ellipse must refuse a box, and the
        // trial ends there because it has no points worth sampling.
        if (!e.isValid()) {
            EXPECT_FALSE(e.getBoundingBox(box));
            continue;
        }
        ASSERT_TRUE(e.getBoundingBox(box));
        std::vector<QEL_3dPoint> samples;
        const QEL_Interval d = e.getDomain();
        // The spacing is fine enough for the slack bound below. The limits differ by at most 18
        // radians, so an extreme is within 4.5e-4 of a sample; with an amplitude of at most 2.83
        // per coordinate the sample misses it by under 3e-7.
        for (int i = 0; i <= 20000; ++i)
            samples.push_back(e.getPointAt(d.getValueAtBarycentricCoordinate(i / 20000.0)));
        bool contains;
        double slack;
        qel_test::compareBoxWithSamples(box, samples, 3, 1e-12, contains, slack);
        EXPECT_TRUE(contains);
        EXPECT_LT(slack, 1e-6);
    }
    QEL_BoundingBox3d box;
    // Parallel axes span no ellipse, so the object is invalid and the box is refused.
    const QEL_Ellipse3d flat(QEL_3dPoint::Origin, QEL_3dVector::XAxis, 2.0 * QEL_3dVector::XAxis, 0.0, 1.0);
    EXPECT_FALSE(flat.getBoundingBox(box));
}

// The steps build on each other: the refused trim must leave the full circle for the trim to 1 to
// 3, and the extension starts from that piece. Angle and parameter coincide here, so the expected
// limits are the requested ranges.
TEST(Ellipse, TrimExtendAndSetDomainKeepTheArc)
{
    QEL_Ellipse2d e;
    // Within the snap tolerance of the domain: nothing changes.
    ASSERT_TRUE(e.trim(QEL_Interval(0.5 * SNAP, TWO_PI - 0.5 * SNAP)));
    EXPECT_EQ(e.getAngleLimits(), QEL_Interval(0.0, TWO_PI));
    EXPECT_EQ(e.getDomain(), QEL_Interval(0.0, TWO_PI));
    // The range starts before the domain by far more than the snap tolerance. trim only shortens;
    // going outward is left to extend.
    EXPECT_FALSE(e.trim(QEL_Interval(-1.0, 1.0)));
    // A trimmed piece keeps its points at their parameters.
    const QEL_2dPoint at2 = e.getPointAt(2.0);
    ASSERT_TRUE(e.trim(QEL_Interval(1.0, 3.0)));
    EXPECT_EQ(e.getDomain(), QEL_Interval(1.0, 3.0));
    expectNear(e.getPointAt(2.0), at2, 1e-15);
    expectNear(e.getPointAtStart(), QEL_2dPoint(std::cos(1.0), std::sin(1.0)), 1e-15);
    // Extension continues the ellipse past a full turn.
    ASSERT_TRUE(e.extend(QEL_Interval(-5.0, 10.0)));
    EXPECT_NEAR(e.getAngleLimits()[0], -5.0, 1e-15);
    EXPECT_NEAR(e.getAngleLimits()[1], 10.0, 1e-15);
    EXPECT_TRUE(e.extend(e.getDomain()));
    // A new domain reparameterises the same arc and scales the snap tolerance.
    QEL_Ellipse2d d;
    ASSERT_TRUE(d.setDomain(QEL_Interval(0.0, 1.0)));
    // The parameter now runs 2 pi times slower than the angle, so the tolerance is divided by the
    // same factor and covers the same piece of arc as before.
    EXPECT_NEAR(d.getParameterSnapTolerance(), SNAP / TWO_PI, 1e-22);
    expectNear(d.getPointAt(0.25), QEL_2dPoint(0.0, 1.0), 1e-15);
}

TEST(Ellipse, RefusedEditsChangeNothing)
{
    // Decreasing, collapsed, unset and infinite ranges.
    const double inf = std::numeric_limits<double>::infinity();
    const QEL_Interval bad[] = {QEL_Interval(2.0, 1.0), QEL_Interval(1.0, 1.0), QEL_Interval(),
                                QEL_Interval(0.0, inf), QEL_Interval(-inf, 7.0),
                                QEL_Interval(std::numeric_limits<double>::quiet_NaN(), 1.0)};
    // A new ellipse for each range keeps a wrongly accepted edit from disturbing the checks of the
    // ranges after it.
    for (QEL_Interval const& r : bad) {
        QEL_Ellipse2d e;
        EXPECT_FALSE(e.setDomain(r));
        EXPECT_FALSE(e.trim(r));
        EXPECT_FALSE(e.extend(r));
        EXPECT_TRUE(e.isValid());
        EXPECT_EQ(e.getDomain(), QEL_Interval(0.0, TWO_PI));
        EXPECT_EQ(e.getAngleLimits(), QEL_Interval(0.0, TWO_PI));
        EXPECT_EQ(e.getParameterSnapTolerance(), SNAP);
    }
    // Extending so far that the angles overflow is refused.
    QEL_Ellipse2d e(QEL_2dPoint::Origin, QEL_2dVector::XAxis, QEL_2dVector::YAxis, QEL_Interval(0.0, 1e300),
                    QEL_Interval(0.0, 1e-7));
    ASSERT_TRUE(e.isValid());
    // The angle changes by 1e300 / 1e-7 = 1e307 per unit of parameter, so a domain up to 1e10
    // would need an angle of 1e317, beyond the largest double of about 1.8e308. The requested
    // range itself is finite, so checking it alone is not enough.
    EXPECT_FALSE(e.extend(QEL_Interval(0.0, 1e10)));
    EXPECT_EQ(e.getDomain(), QEL_Interval(0.0, 1e-7));
}

// Reversal swaps the angle limits and negates and swaps the domain. The point at t is then found
// at -t: the old end t = 3 with angle 2.5 becomes the new start t = -3.
TEST(Ellipse, RevertTwiceRestoresAndRunsBackwards)
{
    const Skew k;
    QEL_Ellipse3d e(k.c, k.x, k.y, QEL_Interval(0.5, 2.5), QEL_Interval(1.0, 3.0));
    const QEL_Ellipse3d original(e);
    ASSERT_TRUE(e.revert());
    EXPECT_EQ(e.getAngleLimits(), QEL_Interval(2.5, 0.5));
    EXPECT_EQ(e.getDomain(), QEL_Interval(-3.0, -1.0));
    for (double t : {1.0, 1.7, 3.0})
        expectNear(e.getPointAt(-t), original.getPointAt(t), 1e-14);
    ASSERT_TRUE(e.revert());
    EXPECT_EQ(e.getAngleLimits(), original.getAngleLimits());
    EXPECT_EQ(e.getDomain(), original.getDomain());
    QEL_ListOfDouble from, to;
    // This runs after the second reversal, so the expected parameters are those of the original
    // domain 1 to 3.
    ASSERT_TRUE(e.smoothParameterization(true, &from, &to));
    ASSERT_EQ(from.size(), 2u);
    EXPECT_EQ(from[0], 1.0);
    EXPECT_EQ(to[1], 3.0);
}

TEST(Ellipse, ValidityRefusesUnsetInfiniteAndDegenerateData)
{
    const double inf = std::numeric_limits<double>::infinity();
    const QEL_2dPoint c = QEL_2dPoint::Origin;
    const QEL_2dVector x = QEL_2dVector::XAxis, y = QEL_2dVector::YAxis;
    // Each entry breaks one condition and keeps the rest sound. The axes at 0.0017 radians from
    // opposite directions mark one side of the angle limit; the pair at 0.0018 radians below is
    // still accepted.
    const QEL_Ellipse2d invalid[] = {
        QEL_Ellipse2d(c, x, y, QEL_Interval(QEL_UNSET, 1.0), QEL_Interval(0.0, 1.0)),
        QEL_Ellipse2d(c, x, y, QEL_Interval(0.0, inf), QEL_Interval(0.0, 1.0)),
        QEL_Ellipse2d(c, x, y, QEL_Interval(0.0, 1.0), QEL_Interval(-inf, 1.0)),
        QEL_Ellipse2d(c, x, y, QEL_Interval(0.0, 1.0), QEL_Interval(QEL_UNSET_NEGATIVE, 1.0)),
        QEL_Ellipse2d(c, x, y, QEL_Interval(0.0, 1.0), QEL_Interval(1.0, 0.0)),
        QEL_Ellipse2d(c, x, y, QEL_Interval(0.0, 1e-9), QEL_Interval(0.0, 1.0)),
        QEL_Ellipse2d(c, x, x, 0.0, 1.0),
        QEL_Ellipse2d(c, x, QEL_2dVector(-std::cos(0.0017), std::sin(0.0017)), 0.0, 1.0),
        QEL_Ellipse2d(c, 1e-5 * x, y, 0.0, 1.0),
        QEL_Ellipse2d(QEL_2dPoint::Unset, x, y, 0.0, 1.0),
        QEL_Ellipse2d(c, QEL_2dVector(inf, 0.0), y, 0.0, 1.0),
    };
    EXPECT_TRUE(QEL_Ellipse2d(c, x, QEL_2dVector(std::cos(0.0018), std::sin(0.0018)), 0.0, 1.0).isValid());
    for (QEL_Ellipse2d const& e : invalid) {
        EXPECT_FALSE(e.isValid());
        // Order 2 in the plane needs room for six doubles: the point and two derivatives.
        double out[6];
        EXPECT_FALSE(e.evaluate2d(0.5, out, 2, QEL_LIMIT_FROM_BELOW));
        QEL_NurbsCurve2d_ptr n;
        EXPECT_FALSE(e.createNurbsCurve(n));
        // The handle is new in each round, so this shows that a failed conversion does not leave a
        // partial curve behind.
        EXPECT_TRUE(n.IsNull());
    }
}

TEST(Ellipse, CountsBeyondTheBoundAreRefused)
{
    // About 4.8 million arcs and 12.7 million fit spans: refused instead of allocated.
    const QEL_Ellipse3d huge(QEL_3dPoint::Origin, QEL_3dVector::XAxis, QEL_3dVector::YAxis, 0.0, 1e7);
    ASSERT_TRUE(huge.isValid());
    QEL_NurbsCurve3d_ptr n;
    EXPECT_FALSE(huge.createNurbsCurve(n));
    // getFitKnotVector has no success flag; a knot vector without control points is its sign of
    // refusal, which callers have to test.
    EXPECT_EQ(huge.getFitKnotVector().getControlPointCount(), 0u);
    // Well below the bound the forms are made.
    const QEL_Ellipse3d many(QEL_3dPoint::Origin, QEL_3dVector::XAxis, QEL_3dVector::YAxis, 0.0, 1000.0);
    ASSERT_TRUE(many.createNurbsCurve(n));
    // 1000 / 2.0944 is 477.46, so 478 arcs and 2 * 478 + 1 = 957 control points. The spans come to
    // 1273, the whole part of 1000 / (pi / 4).
    EXPECT_EQ(n->getControlPointCount(), 2 * (1 + static_cast<std::size_t>(1000.0 / 2.0943951023931957)) + 1);
    EXPECT_EQ(many.getFitKnotVector().getSpanCount(), static_cast<std::size_t>(1000.0 / (PI / 4)));
}

TEST(Ellipse, SpaceConstructors)
{
    const QEL_Line3d axis(QEL_3dPoint::Origin, QEL_3dVector::ZAxis);
    // Sweeping a point about an axis puts the centre at the foot of the point on the axis. X runs
    // from there to the point and Y is X turned a quarter about the axis, so angle 0 is the point
    // itself.
    const QEL_Ellipse3d swept(QEL_3dPoint(2.0, 0.0, 5.0), axis, 0.0, PI);
    expectNear(swept.getCenter(), QEL_3dPoint(0.0, 0.0, 5.0), 0.0);
    EXPECT_EQ(swept.getXAxis(), QEL_3dVector(2.0, 0.0, 0.0));
    EXPECT_EQ(swept.getYAxis(), QEL_3dVector(0.0, 2.0, 0.0));
    EXPECT_TRUE(swept.isArc());
    QEL_Line3d broken(axis);
    broken.setDirection(QEL_3dVector::Zero);
    // A zero axis direction leaves the rotation undefined; the constructor still returns an
    // object, and only isValid tells.
    EXPECT_FALSE(QEL_Ellipse3d(QEL_3dPoint(2.0, 0.0, 5.0), broken, 0.0, PI).isValid());

    const QEL_Plane plane(QEL_3dPoint(0.0, 0.0, 1.0), QEL_3dVector(0.0, 1.0, 0.0), QEL_3dVector(0.0, 0.0, 1.0));
    QEL_Ellipse2d_ptr planar;
    planar.Create(new QEL_Ellipse2d(QEL_2dPoint(1.0, 2.0), QEL_2dVector(2.0, 0.0), QEL_2dVector(0.0, 1.0),
                                    QEL_Interval(0.0, 1.0), QEL_Interval(3.0, 4.0)));
    // A value different from the default shows that lifting takes over the tolerance instead of
    // working it out again from the domain.
    planar->setParameterSnapTolerance(1e-5);
    const QEL_Ellipse3d lifted(plane, planar);
    ASSERT_TRUE(lifted.isValid());
    EXPECT_EQ(lifted.getDomain(), QEL_Interval(3.0, 4.0));
    EXPECT_EQ(lifted.getParameterSnapTolerance(), 1e-5);
    for (double t : {3.0, 3.3, 4.0}) {
        const QEL_2dPoint q = planar->getPointAt(t);
        expectNear(lifted.getPointAt(t), plane.getPointAt(q.x, q.y), 1e-14);
    }
    // A null handle gives an invalid ellipse, which the caller can detect with isValid.
    const QEL_Ellipse3d empty(plane, QEL_Ellipse2d_ptr());
    EXPECT_FALSE(empty.isValid());
    const QEL_Ellipse3d axes(plane, 3.0, 1.0, 0.0, PI / 2);
    expectNear(axes.getPointAt(0.0), plane.getPointAt(3.0, 0.0), 1e-15);
    expectNear(axes.getPointAt(PI / 2), plane.getPointAt(0.0, 1.0), 1e-15);
}

// An affine map sends C + cos(phi) X + sin(phi) Y to the same combination of the mapped centre and
// axes. Points therefore keep their parameters, even in a mirror that reverses orientation.
TEST(Ellipse, TransformMapsEveryPointAlsoInAMirror)
{
    const Skew k;
    QEL_Ellipse3d e(k.c, k.x, k.y, QEL_Interval(0.0, 4.0), QEL_Interval(0.0, 1.0));
    const QEL_Ellipse3d original(e);
    const QEL_Plane mirror(QEL_3dPoint(0.0, 1.0, 0.0), QEL_3dVector(1.0, 1.0, 0.5));
    const QEL_Transformation3d t(mirror, -1.0);
    ASSERT_TRUE(e.transform(t));
    for (double s : {0.0, 0.3, 1.0}) {
        QEL_3dPoint image = original.getPointAt(s);
        t.applyTrafo(image);
        expectNear(e.getPointAt(s), image, 1e-13);
    }
    QEL_Ellipse3d invalid(k.c, k.x, k.x, 0.0, 1.0);
    EXPECT_FALSE(invalid.transform(t));
}

TEST(Ellipse, EqualityNeedsTheKindAndCloseFields)
{
    const Skew k;
    const QEL_Ellipse3d e(k.c, k.x, k.y, 0.0, 2.0);
    // The centre and the end limit are each off by 1e-9, which lies between the two tolerances
    // tried below.
    QEL_Ellipse3d near(k.c + QEL_3dVector(1e-9, 0.0, 0.0), k.x, k.y, 0.0, 2.0 + 1e-9);
    EXPECT_TRUE(e.isEqual(near, 1e-6));
    EXPECT_FALSE(e.isEqual(near, 1e-12));
    // The cast selects the comparison for general curves, which must recognise the ellipse behind
    // the base reference.
    EXPECT_TRUE(e.isEqual(static_cast<QEL_Curve3d const&>(near), 1e-6));
    QEL_NurbsCurve3d_ptr n;
    ASSERT_TRUE(e.createNurbsCurve(n));
    // The NURBS form traces the same points but is another kind of curve, so even a tolerance of
    // 1.0 must not make them equal.
    EXPECT_FALSE(e.isEqual(*n, 1.0));
    // Negating X keeps the same full ellipse as a point set but starts this arc on the opposite
    // side.
    const QEL_Ellipse3d flipped(k.c, -1.0 * k.x, k.y, 0.0, 2.0);
    EXPECT_FALSE(e.isEqual(flipped, 1e-6));
    QEL_Geometry_ptr copy = e.clone();
    ASSERT_TRUE(copy.IsAKindOf("QEL_Ellipse3d"));
    // Tolerance 0.0 asks for a clone without any rounding difference.
    EXPECT_TRUE(e.isEqual(*QEL_Ellipse3d_ptr(copy), 0.0));
}
