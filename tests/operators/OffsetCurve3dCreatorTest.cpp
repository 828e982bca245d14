/*
 * Runs the offset-curve creator on inputs whose offsets are known in closed form (polygons, arcs,
 * ellipses, straight corners) and compares its results with them. Helpers build the input curves,
 * a small subclass fixes the plane normal to +z and picks the method, and other helpers read back
 * control points or sample distances. A test sets the inputs first, then calls run(), and reads
 * results, deviation and progress codes afterwards, since those describe the last run. The first
 * tests cover polygons and moved control points, the later ones the approximating method with its
 * loop cutting, corner treatment and fit settings, and the last two the used normal and the option
 * values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/TestClothoids.h"
#include "qel/curves/CompositeCurve.h"
#include "qel/curves/OffsetCurve3d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Deviation.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/OffsetCurve3dCreator.h"
#include "qel/utils/DistUtils.h"

namespace {

// With this normal a positive offset goes to the left of the direction of travel: a line along +x
// moves towards +y, and a counter-clockwise loop shrinks.
const QEL_3dVector kUp(0, 0, 1);

// Without weights a null pointer is passed, which makes the curve non-rational. Nothing here
// checks that the number of points fits the knot vector, so tests with unusual knots assert
// isValid() themselves.
QEL_NurbsCurve3d_ptr nurbs(QEL_KnotVector const& knots, std::vector<QEL_3dPoint> const& points,
                           std::vector<double> const& weights = {})
{
    ListOfQEL_3dPoint list;
    for (QEL_3dPoint const& p : points)
        list.Append(p);
    QEL_ListOfDouble w;
    for (double x : weights)
        w.Append(x);
    QEL_NurbsCurve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(knots, &list, weights.empty() ? nullptr : &w));
    return curve;
}

// Clamped at both ends, over the given domain knots.
QEL_KnotVector knotsOf(std::size_t degree, std::vector<double> const& domainKnots)
{
    // A value repeated inside the domain becomes a multiple knot. Degree 2 over {0, 0.5, 0.5, 1}
    // needs 3 + 2 = 5 control points, degree 3 over {0, 1, 2, 3} needs 4 + 2 = 6.
    QEL_ListOfDouble list;
    for (double k : domainKnots)
        list.Append(k);
    return QEL_KnotVector(degree, list, false);
}

// One span on [0, 1] whose degree is the number of points less one, so three points give a
// quadratic. At least two points are needed; an empty list would wrap the unsigned degree.
QEL_NurbsCurve3d_ptr bezier(std::vector<QEL_3dPoint> const& points)
{
    return nurbs(QEL_KnotVector(points.size() - 1, points.size(), QEL_Interval::Unit, true), points);
}

// Returned as the general curve pointer that setCurve() takes. A closed polyline is made by
// repeating the first point at the end.
QEL_Curve3d_ptr polyline(std::vector<QEL_3dPoint> const& points)
{
    ListOfQEL_3dPoint list;
    for (QEL_3dPoint const& p : points)
        list.Append(p);
    QEL_Curve3d_ptr curve;
    curve.Create(new QEL_PolylineCurve3d(list));
    return curve;
}

// A creator with the plane normal +z set by the host.
struct Creator : QEL_OffsetCurve3dCreator {
    // Turning the average plane off makes the creator take the normal exactly as set here. The
    // trivial method, which moves control points, is on by default in this helper, while the
    // creator itself starts with it off; tests of the approximating method pass false.
    Creator(QEL_Curve3d_ptr const& curve, double offset, bool trivial = true)
    {
        setCurve(curve);
        setOffset(offset);
        setAveragePlane(false);
        setNormal(kUp);
        setTrivialMethod(trivial);
    }
    // A plain vector, so that a test can compare the whole sequence of codes at once and an extra
    // code fails it too.
    std::vector<int> codes() const { return getProgressInfo().Vector(); }
    using QEL_OffsetCurve3dCreator::runNonTrivialMethod;
};

// Control points of a NURBS curve or vertices of a polyline. A curve of another kind gives an
// empty list, which then fails the size check in expectPoints().
std::vector<QEL_3dPoint> polygonOf(QEL_Curve3d_ptr const& curve)
{
    std::vector<QEL_3dPoint> points;
    // Converting to a pointer of another curve class leaves it invalid when the curve is not of
    // that class, so the two branches work as a type switch.
    if (QEL_NurbsCurve3d_ptr n = QEL_NurbsCurve3d_ptr(curve); n.IsValid()) {
        for (std::size_t i = 0; i < n->getControlPointCount(); ++i) {
            QEL_3dPoint p;
            n->getControlPoint(i, p);
            points.push_back(p);
        }
    } else if (QEL_PolylineCurve3d_ptr l = QEL_PolylineCurve3d_ptr(curve); l.IsValid()) {
        for (std::size_t i = 0; i < l->getVertexCount(); ++i)
            points.push_back((*l)[i]);
    }
    return points;
}

// The fatal size check keeps the loop from reading past the shorter list. It leaves this helper
// alone, and the calling test goes on. Distances must be strictly below tol, so a tolerance of 0
// would fail even on equal points.
void expectPoints(std::vector<QEL_3dPoint> const& actual, std::vector<QEL_3dPoint> const& expected, double tol)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_LT(actual[i].Dist(expected[i]), tol) << "point " << i;
}

// Largest gap between |offset| and the distance of the curve's samples from the base curve.
double distanceError(QEL_Curve3d_ptr const& result, QEL_Curve3d_ptr const& base, double offset)
{
    // Takes 201 samples, both domain ends included. The distances are unsigned, so the measure
    // serves offsets of either sign but does not tell on which side of the base the result lies.
    const QEL_Interval domain = result->getDomain();
    double worst = 0;
    for (int k = 0; k <= 200; ++k) {
        const QEL_3dPoint p = result->getPointAt(domain.getValueAtBarycentricCoordinate(k / 200.0));
        QEL_3dPoint foot;
        double dist = 0;
        QEL_DistUtils::closestPoint(p, base, foot, nullptr, &dist, nullptr);
        worst = std::max(worst, std::fabs(dist - std::fabs(offset)));
    }
    return worst;
}

} // namespace

// The offset lines of two parallel segments coincide and have no single crossing, so the shared
// vertex needs a rule of its own. Here the vertex at x = 1 lands at x = 0.5, halfway along the
// offset of the first segment, which still lies on the common line y = 1.
TEST(OffsetCurve3dCreator, PolygonVertexBetweenParallelSegmentsGoesToTheMidpoint)
{
    const std::vector<QEL_3dPoint> input{{0, 0, 0}, {1, 0, 0}, {3, 0, 0}};
    const std::vector<QEL_3dPoint> expected{{0, 1, 0}, {0.5, 1, 0}, {3, 1, 0}};
    Creator polylineRun(polyline(input), 1.0, false);
    ASSERT_TRUE(polylineRun.run());
    ASSERT_EQ(polylineRun.getResultCount(), 1u);
    // A polyline input must come back as a polyline, not as a degree-1 NURBS curve.
    EXPECT_TRUE(polylineRun.getResult(0)->IsAKindOf(QEL_PolylineCurve3d::ClassName()));
    expectPoints(polygonOf(polylineRun.getResult(0)), expected, 1e-14);
    EXPECT_TRUE(polylineRun.codes().empty());
    QEL_3dPoint onResult, onOffset;
    // An exact result reports a deviation of 0, and the place given for it is the start of the
    // curve.
    EXPECT_EQ(polylineRun.getResultCurveDeviation(&onResult, &onOffset), 0.0);
    EXPECT_LT(onResult.Dist(expected[0]), 1e-14);

    // A degree-1 NURBS input on another domain gives a degree-1 NURBS result on [0, 1].
    QEL_NurbsCurve3d_ptr line = nurbs(QEL_KnotVector(1, 3, QEL_Interval(2, 5), true), input);
    Creator nurbsRun(QEL_Curve3d_ptr(line), 1.0, false);
    ASSERT_TRUE(nurbsRun.run());
    QEL_NurbsCurve3d_ptr result(nurbsRun.getResult(0));
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(result->getDegree(), 1u);
    EXPECT_EQ(result->getDomain().getMin(), 0.0);
    EXPECT_EQ(result->getDomain().getMax(), 1.0);
    expectPoints(polygonOf(nurbsRun.getResult(0)), expected, 1e-14);
}

TEST(OffsetCurve3dCreator, ClosedSquareGrowsIntoTheSquareAtTheDistance)
{
    // Counter-clockwise about +z: a negative offset goes outwards. The average plane finds +z,
    // the host normal only picks its side.
    QEL_OffsetCurve3dCreator creator;
    // The plain creator is used instead of the helper, because this test needs the average plane,
    // which is on by default.
    creator.setCurve(polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}));
    creator.setOffset(-0.5);
    // Three units long on purpose: the square must still move by 0.5, so the length of the normal
    // may not scale the offset.
    creator.setNormal(QEL_3dVector(0, 0, 3));
    ASSERT_TRUE(creator.run());
    EXPECT_TRUE(creator.getUsedNormal().isParallelWithSameOrientation(kUp, 1e-9));
    // Each corner goes to the crossing of its two offset sides: (0, 0) moves to (-0.5, -0.5), a
    // distance of 0.5 sqrt 2, while the sides themselves move by 0.5.
    const std::vector<QEL_3dPoint> square{{-0.5, -0.5, 0}, {1.5, -0.5, 0}, {1.5, 1.5, 0}, {-0.5, 1.5, 0}, {-0.5, -0.5, 0}};
    const std::vector<QEL_3dPoint> result = polygonOf(creator.getResult(0));
    expectPoints(result, square, 1e-12);
    // Compared without a tolerance: the start and end vertex must be the same point, or the
    // polygon would no longer be exactly closed.
    EXPECT_EQ(result.front(), result.back());
}

// The segment between the two equal vertices has no direction, and normalising it would divide by
// zero. The chord rule avoids that: vertex 1 has neighbours (0, 0) and (1, 0), so it moves up to
// (1, 0.25), and vertex 2 has neighbours (1, 0) and (1, 1), so it moves left to (0.75, 0).
TEST(OffsetCurve3dCreator, PolygonWithARepeatedVertexStaysFinite)
{
    QEL_NurbsCurve3d_ptr line = nurbs(QEL_KnotVector(1, 4, QEL_Interval::Unit, true),
                                      {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    // A repeated control point leaves the curve valid, so the creator cannot turn it away as a bad
    // curve and has to cope with it.
    ASSERT_TRUE(line->isValid());
    Creator creator(QEL_Curve3d_ptr(line), 0.25, false);
    ASSERT_TRUE(creator.run());
    const std::vector<QEL_3dPoint> result = polygonOf(creator.getResult(0));
    ASSERT_EQ(result.size(), 4u);
    // The ends move sideways by the offset; the vertices beside the empty segment move by the
    // offset across the chord of their neighbours.
    EXPECT_LT(result[0].Dist(QEL_3dPoint(0, 0.25, 0)), 1e-14);
    EXPECT_LT(result[1].Dist(QEL_3dPoint(1, 0.25, 0)), 1e-14);
    EXPECT_LT(result[2].Dist(QEL_3dPoint(0.75, 0, 0)), 1e-14);
    EXPECT_LT(result[3].Dist(QEL_3dPoint(0.75, 1, 0)), 1e-14);
}

TEST(OffsetCurve3dCreator, QuarterCircleOffsetIsTheConcentricArc)
{
    // The middle weight of a quarter circle is the cosine of half its angle, cos 45 degrees =
    // sqrt(0.5).
    const double h = std::sqrt(0.5);
    QEL_NurbsCurve3d_ptr arc = nurbs(QEL_KnotVector(2, 3, QEL_Interval::Unit, true), {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
                                     {1, h, 1});
    Creator creator(QEL_Curve3d_ptr(arc), 0.5);
    ASSERT_TRUE(creator.run());
    ASSERT_EQ(creator.getResultCount(), 1u);
    // The end points move along the normal, and the middle one goes to the crossing of the offset
    // end tangents x = 1.5 and y = 1.5. This scales the whole polygon by 0.75 about the origin, so
    // with the same weights the arc is exact: 2 * 0.75 = 1.5.
    expectPoints(polygonOf(creator.getResult(0)), {{1.5, 0, 0}, {1.5, 1.5, 0}, {0, 1.5, 0}}, 1e-12);
    for (int k = 0; k <= 10; ++k)
        EXPECT_NEAR(creator.getResult(0)->getPointAt(k / 10.0).Dist(QEL_3dPoint::Origin), 1.5, 1e-12);
    EXPECT_LT(creator.getResultCurveDeviation(nullptr, nullptr), 1e-12);
    EXPECT_TRUE(creator.codes().empty());
    // The input is left as it was.
    QEL_3dPoint middle;
    arc->getControlPoint(1, middle);
    EXPECT_EQ(middle, QEL_3dPoint(2, 2, 0));
}

TEST(OffsetCurve3dCreator, FullCircleOffsetStaysAClosedConcentricCircle)
{
    QEL_NurbsCurve3d_ptr circle;
    circle.Create(new QEL_NurbsCurve3d());
    // Equal start and end angles give the full circle, as in the other tests that call
    // createArc().
    ASSERT_TRUE(circle->createArc(QEL_Plane(QEL_3dPoint::Origin, kUp), 3.0, 0.0, 0.0, false, 1e-9));
    // One offset for each side: the expected radii are 3 - 0.75 = 2.25 and 3 + 1.25 = 4.25.
    for (double offset : {0.75, -1.25}) {
        Creator creator(QEL_Curve3d_ptr(circle), offset);
        ASSERT_TRUE(creator.run()) << offset;
        QEL_Curve3d_ptr result = creator.getResult(0);
        EXPECT_TRUE(result->isClosed(1e-12));
        // The control points move on a kept knot vector: the circle is met within the tolerance.
        const double deviation = creator.getResultCurveDeviation(nullptr, nullptr);
        EXPECT_LT(deviation, 1e-3);
        const QEL_Interval domain = result->getDomain();
        // The reported deviation serves as the bound for samples taken independently here, so a
        // report that is too small fails as well as a bad curve.
        for (int k = 0; k <= 40; ++k) {
            const QEL_3dPoint p = result->getPointAt(domain.getValueAtBarycentricCoordinate(k / 40.0));
            // Counter-clockwise about +z: a positive offset goes inwards.
            EXPECT_NEAR(p.Dist(QEL_3dPoint::Origin), 3.0 - offset, deviation + 1e-6);
        }
    }
}

TEST(OffsetCurve3dCreator, ClosedPeriodicCubicKeepsItsSeam)
{
    // A uniform periodic cubic over a regular octagon (first three points repeated).
    std::vector<QEL_3dPoint> points;
    // Points 8, 9 and 10 repeat points 0, 1 and 2 because of k % 8. A cubic needs this overlap of
    // three points to close smoothly.
    for (int k = 0; k < 11; ++k) {
        const double a = 2 * M_PI * (k % 8) / 8.0;
        points.push_back(QEL_3dPoint(2 * std::cos(a), 2 * std::sin(a), 0));
    }
    // Eleven points of degree 3 give 8 spans, so the domain [0, 8] has knots one apart. The last
    // argument leaves the ends unclamped, so the curve does not start at its first control point.
    QEL_NurbsCurve3d_ptr periodic = nurbs(QEL_KnotVector(3, 11, QEL_Interval(0, 8), false), points);
    ASSERT_TRUE(periodic->isValid());
    const int seam = periodic->getSeamContinuity(1.490116119385e-08);
    // A guard on the input: with a seam that is not smooth to begin with, the comparison after the
    // offset would prove nothing.
    ASSERT_GE(seam, 2);
    Creator creator(QEL_Curve3d_ptr(periodic), 0.3);
    ASSERT_TRUE(creator.run());
    QEL_NurbsCurve3d_ptr result(creator.getResult(0));
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(result->getSeamContinuity(1.490116119385e-08), seam);
    const std::vector<QEL_3dPoint> offsetPoints = polygonOf(QEL_Curve3d_ptr(result));
    // The overlapping points must move exactly like their partners. If they were moved as separate
    // end points, the closed curve would open at the seam.
    for (std::size_t k = 8; k < 11; ++k)
        EXPECT_LT(offsetPoints[k].Dist(offsetPoints[k - 8]), 1e-14);
    EXPECT_LT(distanceError(QEL_Curve3d_ptr(result), QEL_Curve3d_ptr(periodic), 0.3), 2e-3);
}

// Runs the same curve twice, with a loose and with a tight tolerance, to show that the passes
// improve the fit without disturbing the ends.
TEST(OffsetCurve3dCreator, CorrectionPassesBringAWavyCubicToTheExactOffset)
{
    // A sine wave sampled densely enough for a moved control polygon to follow its offset.
    std::vector<QEL_3dPoint> points;
    for (int k = 0; k < 13; ++k)
        points.push_back(QEL_3dPoint(0.5 * k, 0.3 * std::sin(0.5 * k), 0));
    QEL_NurbsCurve3d_ptr wavy = nurbs(QEL_KnotVector(3, 13, QEL_Interval::Unit, true), points);
    double deviations[2];
    // The tight tolerance is a goal and not a promise: run() has to succeed, but the last check of
    // this test asks for 1e-3, not 1e-6.
    const double tolerances[2] = {1.0, 1e-6};
    for (int k = 0; k < 2; ++k) {
        Creator creator(QEL_Curve3d_ptr(wavy), 0.1);
        creator.setDeviationTolerance(tolerances[k]);
        ASSERT_TRUE(creator.run());
        QEL_3dPoint onResult, onOffset;
        deviations[k] = creator.getResultCurveDeviation(&onResult, &onOffset);
        // The two reported points are the pair at which the deviation was measured, so their
        // distance must give the same number.
        EXPECT_NEAR(onResult.Dist(onOffset), deviations[k], 1e-12);
        EXPECT_LT(distanceError(creator.getResult(0), QEL_Curve3d_ptr(wavy), 0.1), deviations[k] + 1e-4);
        // The clamped ends sit exactly on the offset end points.
        QEL_OffsetCurve3d exact(QEL_Curve3d_ptr(wavy), 0.1, kUp);
        EXPECT_LT(creator.getResult(0)->getPointAtStart().Dist(exact.getPointAtStart()), 1e-12);
        EXPECT_LT(creator.getResult(0)->getPointAtEnd().Dist(exact.getPointAtEnd()), 1e-12);
    }
    // More passes come closer.
    EXPECT_LT(deviations[1], deviations[0]);
    EXPECT_LT(deviations[1], 1e-3);
}

// At a clamped cubic end the first three control points fix position, tangent and curvature. They
// are collinear here, so all three must move to y = 0.3; a stray third point would bend the start
// of the offset.
TEST(OffsetCurve3dCreator, StraightEndRunStaysOnTheOffsetTangent)
{
    QEL_NurbsCurve3d_ptr curve = nurbs(QEL_KnotVector(3, 5, QEL_Interval::Unit, true),
                                       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 0}, {4, 3, 0}});
    Creator creator(QEL_Curve3d_ptr(curve), 0.3);
    ASSERT_TRUE(creator.run());
    const std::vector<QEL_3dPoint> result = polygonOf(creator.getResult(0));
    ASSERT_EQ(result.size(), 5u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(result[k].y, 0.3, 1e-12) << k;
    // The start parameter is evaluated from above, the side on which the curve lies.
    EXPECT_TRUE(creator.getResult(0)->getTangentAt(0.0, QEL_LIMIT_FROM_ABOVE).isParallel(QEL_3dVector::XAxis, 1e-12));
}

// The composite run succeeds in part: the segment that cannot be offset is left out with code 5,
// and its neighbours become separate results. The first keeps y = 0.5, and the last, which runs
// upwards at x = 2, moves left to x = 1.5.
TEST(OffsetCurve3dCreator, CompositeSkipsItsKinkedSegment)
{
    QEL_NurbsCurve3d_ptr first = bezier({{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}});
    // The double knot at 0.5 in a quadratic lets the curve break there: it arrives at (2, 0, 0)
    // along +x and leaves along +y.
    QEL_NurbsCurve3d_ptr corner = nurbs(knotsOf(2, {0, 0.5, 0.5, 1}),
                                        {{1, 0, 0}, {1.5, 0, 0}, {2, 0, 0}, {2, 0.5, 0}, {2, 1, 0}});
    ASSERT_TRUE(corner->isValid());
    QEL_NurbsCurve3d_ptr last = bezier({{2, 1, 0}, {2, 1.5, 0}, {2, 2, 0}});
    QEL_CompositeCurve3d_ptr chain;
    chain.Create(new QEL_CompositeCurve3d());
    for (QEL_NurbsCurve3d_ptr const& segment : {first, corner, last})
        ASSERT_TRUE(chain->append(QEL_Curve3d_ptr(segment), false, false, 1e-9));
    Creator creator(QEL_Curve3d_ptr(chain), 0.5);
    ASSERT_TRUE(creator.run());
    EXPECT_EQ(creator.codes(), std::vector<int>{5});
    ASSERT_EQ(creator.getResultCount(), 2u);
    EXPECT_LT(creator.getResult(0)->getPointAtStart().Dist(QEL_3dPoint(0, 0.5, 0)), 1e-12);
    EXPECT_LT(creator.getResult(0)->getPointAtEnd().Dist(QEL_3dPoint(1, 0.5, 0)), 1e-12);
    EXPECT_LT(creator.getResult(1)->getPointAtStart().Dist(QEL_3dPoint(1.5, 1, 0)), 1e-12);
    EXPECT_LT(creator.getResult(1)->getPointAtEnd().Dist(QEL_3dPoint(1.5, 2, 0)), 1e-12);
    EXPECT_LT(creator.getResultCurveDeviation(nullptr, nullptr), 1e-12);
    // An index past the last result gives an invalid pointer, so a caller can test the pointer
    // instead of the count.
    EXPECT_FALSE(creator.getResult(2).IsValid());

    // A single NURBS curve with the kink fails at once.
    Creator single(QEL_Curve3d_ptr(corner), 0.5);
    // With the kinked curve as the whole input no piece is left to deliver, so the same code now
    // comes with a failed run.
    EXPECT_FALSE(single.run());
    EXPECT_EQ(single.codes(), std::vector<int>{5});
    EXPECT_EQ(single.getResultCount(), 0u);
}

TEST(OffsetCurve3dCreator, SmoothCompositeJoinsIntoOneChain)
{
    // Two quarter circles of radius 2 meeting tangentially: the offset is the half circle of
    // radius 1.5, one composite result.
    const double h = std::sqrt(0.5);
    QEL_NurbsCurve3d_ptr a = nurbs(QEL_KnotVector(2, 3, QEL_Interval::Unit, true), {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
                                   {1, h, 1});
    QEL_NurbsCurve3d_ptr b = nurbs(QEL_KnotVector(2, 3, QEL_Interval::Unit, true), {{0, 2, 0}, {-2, 2, 0}, {-2, 0, 0}},
                                   {1, h, 1});
    // The chain joins smoothly with or without the request to keep continuity, so both settings
    // must give the same arc.
    for (bool keep : {false, true}) {
        QEL_CompositeCurve3d_ptr chain;
        chain.Create(new QEL_CompositeCurve3d());
        // Each pass builds its chain from clones, so the two runs share no segments with each
        // other.
        ASSERT_TRUE(chain->append(QEL_Curve3d_ptr(QEL_NurbsCurve3d_ptr(a->clone())), false, false, 1e-9));
        ASSERT_TRUE(chain->append(QEL_Curve3d_ptr(QEL_NurbsCurve3d_ptr(b->clone())), false, false, 1e-9));
        Creator creator(QEL_Curve3d_ptr(chain), 0.5);
        creator.setKeepContinuity(keep, 2);
        ASSERT_TRUE(creator.run()) << keep;
        ASSERT_EQ(creator.getResultCount(), 1u);
        QEL_Curve3d_ptr result = creator.getResult(0);
        // Tangential neighbours stay in one chain, in contrast to the composite with a kinked
        // segment, which splits into two results.
        EXPECT_TRUE(result->IsAKindOf(QEL_CompositeCurve3d::ClassName()));
        const QEL_Interval domain = result->getDomain();
        for (int k = 0; k <= 20; ++k)
            EXPECT_NEAR(result->getPointAt(domain.getValueAtBarycentricCoordinate(k / 20.0)).Dist(QEL_3dPoint::Origin),
                        1.5, 1e-12);
        EXPECT_LT(creator.getResultCurveDeviation(nullptr, nullptr), 1e-12);
    }
}

TEST(OffsetCurve3dCreator, RefusedInputsReportTheirCodes)
{
    // One refused input and the single code it must produce: 2 for the curve or the offset, 4 for
    // the normal, 3 for a kind of curve that cannot be offset.
    struct Case {
        const char* name;
        QEL_Curve3d_ptr curve;
        double offset;
        bool averagePlane;
        QEL_3dVector normal;
        int code;
    };
    const QEL_Curve3d_ptr arc = QEL_Curve3d_ptr(bezier({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}));
    // The pointer is valid but the curve in it is empty, which is a different case from having no
    // curve at all.
    QEL_Curve3d_ptr invalid;
    invalid.Create(new QEL_NurbsCurve3d());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Paired below with an offset of 0, which otherwise just clones the input: the check for
    // finite control points has to come before that shortcut.
    const QEL_Curve3d_ptr notFinite = QEL_Curve3d_ptr(bezier({{0, 0, 0}, {nan, 1, 0}, {2, 0, 0}}));
    // Each row is meant to fail for one reason. The normal cases turn the average plane off so
    // that the normal is really used, and the infinite offset comes with a good normal, so that
    // code 2 cannot stem from anything else.
    const std::vector<Case> cases{
        {"no curve", QEL_Curve3d_ptr(), 1.0, true, QEL_3dVector::Unset, 2},
        {"invalid curve", invalid, 1.0, true, QEL_3dVector::Unset, 2},
        {"offset NaN", arc, nan, true, QEL_3dVector::Unset, 2},
        {"control point NaN", notFinite, 0.0, false, kUp, 2},
        {"offset infinite", arc, inf, false, kUp, 2},
        {"normal unset", arc, 1.0, false, QEL_3dVector::Unset, 4},
        {"normal zero", arc, 1.0, false, QEL_3dVector::Zero, 4},
        {"normal NaN", arc, 1.0, false, QEL_3dVector(nan, 0, 0), 4},
        {"clothoid", qel_test::planarClothoid(), 0.1, false, kUp, 3},
    };
    for (Case const& c : cases) {
        // A new creator for each case keeps the codes and results of one case out of the next.
        QEL_OffsetCurve3dCreator creator;
        creator.setCurve(c.curve);
        creator.setOffset(c.offset);
        creator.setAveragePlane(c.averagePlane);
        creator.setNormal(c.normal);
        creator.setTrivialMethod(true);
        EXPECT_FALSE(creator.run()) << c.name;
        // Exactly one code is expected, so the run must stop at the first refusal rather than
        // collect several.
        EXPECT_EQ(creator.getProgressInfo().Vector(), std::vector<int>{c.code}) << c.name;
        EXPECT_EQ(creator.getResultCount(), 0u) << c.name;
        EXPECT_FALSE(creator.getResult(0).IsValid()) << c.name;
    }
}

TEST(OffsetCurve3dCreator, ARunReplacesTheResultsOfTheLastOne)
{
    Creator creator(QEL_Curve3d_ptr(bezier({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}})), 0.1);
    // The first run has to succeed, or the empty results after the second would not show that
    // anything was cleared.
    ASSERT_TRUE(creator.run());
    creator.setOffset(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(creator.run());
    EXPECT_EQ(creator.getResultCount(), 0u);
    // The deviation goes back to 0 together with the results, so a failed run cannot be read with
    // old figures.
    EXPECT_EQ(creator.getResultCurveDeviation(nullptr, nullptr), 0.0);
}

TEST(OffsetCurve3dCreator, ZeroOffsetClonesTheInput)
{
    QEL_Curve3d_ptr arc(bezier({{1, 2, 3}, {2, 3, 3}, {4, 2, 3}}));
    // The shortcut for a zero offset must apply whichever method is chosen.
    for (bool trivial : {true, false}) {
        Creator creator(arc, 0.0, trivial);
        creator.setNormal(QEL_3dVector::Unset); // no normal needed
        ASSERT_TRUE(creator.run());
        ASSERT_EQ(creator.getResultCount(), 1u);
        // A different object with identical geometry: changing the result cannot change the input
        // curve.
        EXPECT_NE(creator.getResult(0).DataPtr(), arc.DataPtr());
        EXPECT_TRUE(creator.getResult(0)->isEqual(*arc, 0.0));
        QEL_3dPoint onResult, onOffset;
        // The deviation is zero all along the clone, and the start point of the curve is reported
        // for both places.
        EXPECT_EQ(creator.getResultCurveDeviation(&onResult, &onOffset), 0.0);
        EXPECT_EQ(onResult, QEL_3dPoint(1, 2, 3));
        EXPECT_EQ(onOffset, QEL_3dPoint(1, 2, 3));
        EXPECT_TRUE(creator.codes().empty());
        // The normal is not worked out for a zero offset, so it stays unset even after a
        // successful run.
        EXPECT_EQ(creator.getUsedNormal(), QEL_3dVector::Unset);
    }
}

TEST(OffsetCurve3dCreator, ApproximatedCircleOffsetIsTheConcentricCircle)
{
    QEL_NurbsCurve3d_ptr circle;
    circle.Create(new QEL_NurbsCurve3d());
    ASSERT_TRUE(circle->createArc(QEL_Plane(QEL_3dPoint::Origin, kUp), 2.0, 0.0, 0.0, false, 1e-9));
    Creator creator(QEL_Curve3d_ptr(circle), 0.5, false);
    ASSERT_TRUE(creator.run());
    ASSERT_EQ(creator.getResultCount(), 1u);
    QEL_Curve3d_ptr result = creator.getResult(0);
    EXPECT_TRUE(result->isClosed(1e-12));
    // Read from the creator rather than written as a number, so the test follows the default
    // tolerance.
    const double tol = creator.getOptions().deviationTolerance;
    QEL_3dPoint onResult, onOffset;
    const double deviation = creator.getResultCurveDeviation(&onResult, &onOffset);
    EXPECT_LE(deviation, tol);
    // The second reported point lies on the true offset at radius 1.5. The deviation belongs to
    // the first point, the one on the fitted curve.
    EXPECT_NEAR(onOffset.Dist(QEL_3dPoint::Origin), 1.5, 1e-9);
    const QEL_Interval domain = result->getDomain();
    double worst = 0;
    // A dense check that does not depend on the creator's own measurement. Dividing by 999 makes
    // the last of the 1,000 samples fall on the end of the domain.
    for (int k = 0; k < 1000; ++k) {
        const QEL_3dPoint p = result->getPointAt(domain.getValueAtBarycentricCoordinate(k / 999.0));
        worst = std::max(worst, std::fabs(p.Dist(QEL_3dPoint::Origin) - 1.5));
    }
    EXPECT_LE(worst, tol);
    EXPECT_TRUE(creator.codes().empty());
}

// The ellipse x = a cos, y = b sin, counter-clockwise from its seam; by default a = 2, b = 1
// (radii of curvature 0.5 to 4).
QEL_NurbsCurve3d_ptr ellipse(double a = 2.0, double b = 1.0, double seam = 0.0)
{
    QEL_NurbsCurve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d());
    // The circle of radius a starts and ends at the angle seam, so after scaling the seam lies at
    // (a cos seam, b sin seam).
    curve->createArc(QEL_Plane(QEL_3dPoint::Origin, kUp), a, seam, seam, false, 1e-9);
    for (std::size_t i = 0; i < curve->getControlPointCount(); ++i) {
        QEL_3dPoint p;
        curve->getControlPoint(i, p);
        // An affine map of the control points maps the whole curve, provided the weights stay the
        // same. Scaling y by b / a takes (0, a) to (0, b) and the circle to the ellipse.
        curve->setControlPoint(i, QEL_3dPoint(p.x, b / a * p.y, p.z));
    }
    return curve;
}

// Distance of p from that ellipse: the best of 1,000 angles, then 200 around it (a resolution of
// 10^5 angles).
double ellipseDistance(QEL_3dPoint const& p, double a = 2.0, double b = 1.0)
{
    // Squared distances are enough for finding the minimum; the root is taken once at the end.
    auto at = [&](double t) { return p.DistSqr(QEL_3dPoint(a * std::cos(t), b * std::sin(t), 0)); };
    const double coarse = 2 * M_PI / 1000;
    double bestAngle = 0, best = 1e300;
    for (int k = 0; k < 1000; ++k)
        if (at(k * coarse) < best) {
            best = at(k * coarse);
            bestAngle = k * coarse;
        }
    // The window reaches one coarse step to each side of the best angle, since the true minimum
    // may lie between two coarse angles.
    for (int k = -100; k <= 100; ++k)
        best = std::min(best, at(bestAngle + k * coarse / 100));
    return std::sqrt(best);
}

// Both ends of the domain are included, so a closed curve gives the same place first and last, as
// selfIntersects() needs. The count must be at least 2, because count - 1 is the divisor.
std::vector<QEL_3dPoint> samplesOf(QEL_Curve3d_ptr const& curve, int count)
{
    std::vector<QEL_3dPoint> points;
    const QEL_Interval domain = curve->getDomain();
    for (int k = 0; k < count; ++k)
        points.push_back(curve->getPointAt(domain.getValueAtBarycentricCoordinate(k / (count - 1.0))));
    return points;
}

// Whether two non-adjacent segments of the closed polyline cross.
bool selfIntersects(std::vector<QEL_3dPoint> const& p)
{
    // Twice the signed area of the triangle a, b, c, seen along z: positive when c lies to the
    // left of the line from a to b, 0 when it lies on it.
    auto side = [](QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint const& c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    // The last point repeats the first, so there is one segment fewer than there are points.
    const std::size_t n = p.size() - 1;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            // The first and last segments meet at the closing point, which makes them neighbours
            // although their indices are far apart.
            if (i == 0 && j == n - 1)
                continue;
            // Two segments cross when each has its ends on opposite sides of the other. A mere
            // touch gives a product of 0 and does not count.
            if (side(p[i], p[i + 1], p[j]) * side(p[i], p[i + 1], p[j + 1]) < 0 &&
                side(p[j], p[j + 1], p[i]) * side(p[j], p[j + 1], p[i + 1]) < 0)
                return true;
        }
    return false;
}

TEST(OffsetCurve3dCreator, EllipseSwallowtailsAreCutOrKept)
{
    // Inwards by 0.75: swallowtails at both ends of the major axis (an offset of 1, the minor
    // semi-axis, would make the top and bottom offsets touch at the centre).
    const double d = 0.75;
    // The offset folds back where it exceeds the radius of curvature. At the ends of the major
    // axis that radius is b^2 / a = 0.5, less than 0.75, while at the ends of the minor axis it is
    // 4.
    Creator cut(QEL_Curve3d_ptr(ellipse()), d, false);
    cut.setLoopCutting(true);
    ASSERT_TRUE(cut.run());
    ASSERT_EQ(cut.getResultCount(), 1u);
    QEL_Curve3d_ptr result = cut.getResult(0);
    EXPECT_TRUE(result->isClosed(1e-9));
    EXPECT_FALSE(selfIntersects(samplesOf(result, 400)));
    // After the cut each sample must keep the full distance from the whole ellipse; points on a
    // swallowtail are nearer to it than the offset.
    for (QEL_3dPoint const& p : samplesOf(result, 150))
        EXPECT_NEAR(ellipseDistance(p), d, 0.002) << p.x << " " << p.y;

    // Loop cutting is off by default, so this run keeps the folded parts. Some sample must then
    // come closer than 0.9 * 0.75 = 0.675, which also shows that the first run had something to
    // cut.
    Creator kept(QEL_Curve3d_ptr(ellipse()), d, false);
    ASSERT_TRUE(kept.run());
    double closest = 1e300;
    for (std::size_t r = 0; r < kept.getResultCount(); ++r)
        for (QEL_3dPoint const& p : samplesOf(kept.getResult(r), 100))
            closest = std::min(closest, ellipseDistance(p));
    EXPECT_LT(closest, 0.9 * d);
}

// Ellipses offset inwards just short of their least radius of curvature b^2 / a: the offset bends
// sharply at the ends of the major axis, and the error of the fit peaks there within one short
// span. The reported deviation is no less than the largest distance of 2,500 samples of the result
// from the offset (their distance from the ellipse, less the offset), and not far above it.
TEST(OffsetCurve3dCreator, DeviationPeakInsideAShortSpanIsReported)
{
    // The least radii b^2 / a are about 0.4101, 0.4071, 0.4023 and 0.5, each just above its offset
    // of 0.406, 0.403, 0.3983 and 0.497. The offsets therefore bend sharply but do not fold.
    struct Case {
        double a, b, seam, offset;
    } const cases[] = {{1.68, 0.83, 5.27, 0.406}, {1.68, 0.827, 5.27, 0.403}, {1.7, 0.827, 5.27, 0.3983},
                       {2.0, 1.0, 0.0, 0.497}};
    for (Case const& c : cases) {
        Creator creator(QEL_Curve3d_ptr(ellipse(c.a, c.b, c.seam)), c.offset, false);
        creator.setLoopCutting(true);
        ASSERT_TRUE(creator.run());
        ASSERT_EQ(creator.getResultCount(), 1u);
        const double reported = creator.getResultCurveDeviation(nullptr, nullptr);
        double truth = 0;
        for (QEL_3dPoint const& p : samplesOf(creator.getResult(0), 2500))
            truth = std::max(truth, std::fabs(ellipseDistance(p, c.a, c.b) - c.offset));
        // Two bounds hold the report in place: it may not miss the peak found by the samples, and
        // it may not exceed it by more than 5 percent.
        EXPECT_GE(reported, truth - 1e-9) << c.a << " " << c.b << " " << c.offset;
        EXPECT_LE(reported, 1.05 * truth) << c.a << " " << c.b << " " << c.offset;
    }
}

// Two straight cubics turning left at (2, 0, 0).
QEL_CompositeCurve3d_ptr corner(QEL_3dPoint const& turn, QEL_3dPoint const& last)
{
    QEL_CompositeCurve3d_ptr chain;
    chain.Create(new QEL_CompositeCurve3d());
    // Inner control points at the thirds give a straight cubic of constant speed, so its offset is
    // exact and corner effects can be judged to 1e-9.
    auto line = [](QEL_3dPoint const& a, QEL_3dPoint const& b) {
        return bezier({a, a + (b - a) / 3.0, a + 2.0 * (b - a) / 3.0, b});
    };
    chain->append(QEL_Curve3d_ptr(line(QEL_3dPoint(0, 0, 0), turn)), false, false, 1e-9);
    chain->append(QEL_Curve3d_ptr(line(turn, last)), false, false, 1e-9);
    return chain;
}

// Used to ask whether a given point lies on a result, or how far a removed part is from it.
double distanceTo(QEL_Curve3d_ptr const& curve, QEL_3dPoint const& p)
{
    QEL_3dPoint foot;
    double dist = 0;
    QEL_DistUtils::closestPoint(p, curve, foot, nullptr, &dist, nullptr);
    return dist;
}

TEST(OffsetCurve3dCreator, CornersAreCutBridgedOrExtended)
{
    // Inner side: both offsets are cut at their crossing.
    Creator inner(QEL_Curve3d_ptr(corner({2, 0, 0}, {2, 2, 0})), 0.5, false);
    ASSERT_TRUE(inner.run());
    ASSERT_EQ(inner.getResultCount(), 1u);
    QEL_Curve3d_ptr cut = inner.getResult(0);
    EXPECT_LT(cut->getPointAtStart().Dist(QEL_3dPoint(0, 0.5, 0)), 1e-9);
    EXPECT_LT(cut->getPointAtEnd().Dist(QEL_3dPoint(1.5, 2, 0)), 1e-9);
    EXPECT_LT(distanceTo(cut, QEL_3dPoint(1.5, 0.5, 0)), 1e-9);
    // The tails beyond the crossing are gone.
    EXPECT_NEAR(distanceTo(cut, QEL_3dPoint(2, 0.5, 0)), 0.5, 1e-9);

    // Outer side: a blend curve meets both pieces tangentially.
    Creator outer(QEL_Curve3d_ptr(corner({2, 0, 0}, {2, 2, 0})), -0.5, false);
    ASSERT_TRUE(outer.run());
    ASSERT_EQ(outer.getResultCount(), 1u);
    QEL_CompositeCurve3d_ptr bridged(outer.getResult(0));
    ASSERT_TRUE(bridged.IsValid());
    // The first offset, the blend and the second offset, in this order.
    ASSERT_EQ(bridged->getSegmentCount(), 3u);
    for (std::size_t k = 0; k + 1 < 3; ++k) {
        QEL_Curve3d_ptr a = bridged->getSegment(k), b = bridged->getSegment(k + 1);
        QEL_Curve3dPoint pa, pb;
        // Each joint is evaluated from inside its own segment: the end of one from below and the
        // start of the next from above.
        ASSERT_TRUE(a->evalCurvePointAt(a->getDomain().getMax(), pa, 1, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(b->evalCurvePointAt(b->getDomain().getMin(), pb, 1, QEL_LIMIT_FROM_ABOVE));
        EXPECT_LT(pa.Position().Dist(pb.Position()), 1e-9);
        EXPECT_LT(QEL_Deviation::G1(pa, pb), 1e-9) << k;
    }
    EXPECT_LT(bridged->getPointAtStart().Dist(QEL_3dPoint(0, -0.5, 0)), 1e-9);
    EXPECT_LT(bridged->getPointAtEnd().Dist(QEL_3dPoint(2.5, 2, 0)), 1e-9);

    // With extrapolation both ends run on to the crossing of their continuations.
    Creator extended(QEL_Curve3d_ptr(corner({2, 0, 0}, {2, 2, 0})), -0.5, false);
    // The lines y = -0.5 and x = 2.5 run on until they meet at (2.5, -0.5), so two segments
    // suffice and no blend is needed.
    extended.setExtrapolation(true);
    ASSERT_TRUE(extended.run());
    ASSERT_EQ(extended.getResultCount(), 1u);
    QEL_CompositeCurve3d_ptr ran(extended.getResult(0));
    ASSERT_TRUE(ran.IsValid());
    ASSERT_EQ(ran->getSegmentCount(), 2u);
    EXPECT_LT(ran->getSegment(0)->getPointAtEnd().Dist(QEL_3dPoint(2.5, -0.5, 0)), 1e-9);
    EXPECT_LT(ran->getSegment(1)->getPointAtStart().Dist(QEL_3dPoint(2.5, -0.5, 0)), 1e-9);

    // A U-turn: the tangent lines never meet, so extrapolation bridges by the blend curve too.
    Creator turn(QEL_Curve3d_ptr(corner({2, 0, 0}, {1, 0, 0})), -0.5, false);
    turn.setExtrapolation(true);
    ASSERT_TRUE(turn.run());
    ASSERT_EQ(turn.getResultCount(), 1u);
    QEL_CompositeCurve3d_ptr uturn(turn.getResult(0));
    ASSERT_TRUE(uturn.IsValid());
    EXPECT_EQ(uturn->getSegmentCount(), 3u);
    EXPECT_LT(uturn->getPointAtEnd().Dist(QEL_3dPoint(1, 0.5, 0)), 1e-9);
    // Looks back at the bridged outer corner: both straight offsets are exact, and the blend
    // between them does not raise the reported deviation.
    EXPECT_LT(outer.getResultCurveDeviation(nullptr, nullptr), 1e-9);
}

TEST(OffsetCurve3dCreator, InnerCornerPastAShortSegmentIsCutOnTheResults)
{
    // Left turns at (2, 0) and (2, 0.3): the short middle offset ends before it reaches the first
    // one, so that corner is cut on the results, where the first offset y = 0.5 meets the third
    // offset x + y = 2.3 - 0.5 sqrt 2.
    QEL_CompositeCurve3d_ptr chain = corner({2, 0, 0}, {2, 0.3, 0});
    QEL_NurbsCurve3d_ptr last = bezier({{2, 0.3, 0}, {5 / 3.0, 0.3 + 1 / 3.0, 0}, {4 / 3.0, 0.3 + 2 / 3.0, 0}, {1, 1.3, 0}});
    ASSERT_TRUE(chain->append(QEL_Curve3d_ptr(last), false, false, 1e-9));
    Creator creator(QEL_Curve3d_ptr(chain), 0.5, false);
    ASSERT_TRUE(creator.run());
    // Two results and not one chain: a cut made on the results trims the curves but does not join
    // them.
    ASSERT_EQ(creator.getResultCount(), 2u);
    // Putting y = 0.5 into x + y = 2.3 - 0.5 sqrt 2 gives x = 1.8 - 0.5 sqrt 2, about 1.093.
    const QEL_3dPoint crossing(1.8 - 0.5 * std::sqrt(2.0), 0.5, 0);
    EXPECT_LT(creator.getResult(0)->getPointAtStart().Dist(QEL_3dPoint(0, 0.5, 0)), 1e-9);
    EXPECT_LT(creator.getResult(0)->getPointAtEnd().Dist(crossing), 1e-9);
    EXPECT_LT(creator.getResult(1)->getPointAtStart().Dist(crossing), 1e-9);
    EXPECT_LT(creator.getResult(1)->getPointAtEnd().Dist(QEL_3dPoint(1 - 0.5 * std::sqrt(0.5), 1.3 - 0.5 * std::sqrt(0.5), 0)),
              1e-9);
    // The middle offset lies wholly inside the overlap and is gone.
    EXPECT_GT(distanceTo(creator.getResult(1), QEL_3dPoint(1.5, 0.15, 0)), 0.05);

    // Without tail cutting the results split at both corners.
    Creator uncut(QEL_Curve3d_ptr(chain), 0.5, false);
    // The same chain as before, so the difference between two and three results comes from this
    // setting alone.
    uncut.setTailCutting(false);
    ASSERT_TRUE(uncut.run());
    EXPECT_EQ(uncut.getResultCount(), 3u);
}

TEST(OffsetCurve3dCreator, BlendOrderFollowsTheContinuityAndTheFixedDegree)
{
    struct Case {
        int continuity;
        std::size_t fixDegree;
        // Without a fixed degree, order 1 gives degree 2 * 1 + 1 = 3. Order 7 gives 9 and not 15,
        // the degree that belongs to order 4, so the order is capped. A fixed degree of 5 wins
        // over the 7 that order 3 would ask for.
        std::size_t bridgeDegree;
    } const cases[] = {{1, 0, 3}, {7, 0, 9}, {3, 5, 5}};
    for (Case const& c : cases) {
        Creator creator(QEL_Curve3d_ptr(corner({2, 0, 0}, {2, 2, 0})), -0.5, false);
        creator.setBlendContinuity(c.continuity);
        creator.setFixDegree(c.fixDegree);
        ASSERT_TRUE(creator.run()) << c.continuity;
        QEL_CompositeCurve3d_ptr bridged(creator.getResult(0));
        ASSERT_TRUE(bridged.IsValid());
        ASSERT_EQ(bridged->getSegmentCount(), 3u);
        // The blend is the middle segment, between the two offset lines.
        QEL_NurbsCurve3d_ptr blend(bridged->getSegment(1));
        ASSERT_TRUE(blend.IsValid());
        EXPECT_EQ(blend->getKnotVector().getDegree(), c.bridgeDegree) << c.continuity;
    }
}

TEST(OffsetCurve3dCreator, PieceFitSettingsShapeTheKnotVector)
{
    // A wavy cubic of three spans in the plane.
    QEL_NurbsCurve3d_ptr wave = nurbs(knotsOf(3, {0, 1, 2, 3}),
                                      {{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 1, 0}, {4, -1, 0}, {5, 0, 0}});
    ASSERT_TRUE(wave->isValid());
    // A result that is no single NURBS curve counts as 0 spans, so it fails the comparisons below
    // instead of being dereferenced.
    auto spansOf = [](Creator const& c) {
        QEL_NurbsCurve3d_ptr r(c.getResult(0));
        return r.IsValid() ? r->getKnotVector().getSpanCount() : 0u;
    };
    {
        // No tolerance: one fit on the piece's own knots.
        Creator once(QEL_Curve3d_ptr(wave), 0.1, false);
        // With a tolerance of 0 refinement is switched off rather than carried on without end, so
        // the three spans of the input remain.
        once.setDeviationTolerance(0);
        ASSERT_TRUE(once.run());
        EXPECT_EQ(spansOf(once), 3u);
        // The default tolerance refines until it is met.
        Creator refined(QEL_Curve3d_ptr(wave), 0.1, false);
        ASSERT_TRUE(refined.run());
        EXPECT_GT(spansOf(refined), 3u);
        EXPECT_LE(refined.getResultCurveDeviation(nullptr, nullptr), 0.001);
        EXPECT_LT(distanceError(refined.getResult(0), QEL_Curve3d_ptr(wave), 0.1), 0.0011);
    }
    {
        Creator fixed(QEL_Curve3d_ptr(wave), 0.1, false);
        // A fixed number of spans replaces the three spans of the input.
        fixed.setFixNSegments(8);
        ASSERT_TRUE(fixed.run());
        EXPECT_EQ(spansOf(fixed), 8u);
    }
    {
        // A rational circle of four spans squeezed into two: fitted without weights.
        QEL_NurbsCurve3d_ptr circle;
        circle.Create(new QEL_NurbsCurve3d());
        ASSERT_TRUE(circle->createArc(QEL_Plane(QEL_3dPoint::Origin, kUp), 2.0, 0.0, 0.0, false, 1e-9));
        // Makes sure that the limit of two really forces the fit off the circle's own knots.
        ASSERT_GT(circle->getKnotVector().getSpanCount(), 2u);
        Creator squeezed(QEL_Curve3d_ptr(circle), 0.5, false);
        squeezed.setMaxNSegments(2);
        ASSERT_TRUE(squeezed.run());
        QEL_NurbsCurve3d_ptr r(squeezed.getResult(0));
        ASSERT_TRUE(r.IsValid());
        // The weights of the circle belong to its original knots, so the fit on fewer spans has to
        // be non-rational.
        EXPECT_FALSE(r->isTrueRational());
        EXPECT_EQ(r->getKnotVector().getSpanCount(), 2u);
    }
}

TEST(OffsetCurve3dCreator, DoubleKnotOfACurvatureContinuousPieceStaysCurvatureContinuous)
{
    // A cubic with a double knot that its smooth shape does not use: the fit on that knot vector
    // could break the curvature there, the repair keeps it continuous.
    QEL_NurbsCurve3d_ptr piece = nurbs(knotsOf(3, {0, 0.5, 1}), {{0, 0, 0}, {1, 1, 0}, {2, 0.5, 0}, {3, 1, 0}, {4, 0, 0}});
    double t = 0.5;
    // Inserting knots does not change the shape, so the curve keeps its continuous curvature. A
    // double knot in a cubic guarantees no more than a continuous first derivative, however, so a
    // new fit on these knots may lose it.
    ASSERT_TRUE(piece->insertKnot(t, 2, 1e-12, false));
    ASSERT_EQ(piece->getKnotVector().getKnotValueMultiplicity(0.5), 2u);
    // Covers both the single fit and the refining fit, since each has to keep the curvature.
    for (double tolerance : {0.0, 0.001}) {
        Creator creator(QEL_Curve3d_ptr(piece), 0.2, false);
        creator.setDeviationTolerance(tolerance);
        ASSERT_TRUE(creator.run());
        QEL_NurbsCurve3d_ptr fit(creator.getResult(0));
        ASSERT_TRUE(fit.IsValid());
        // The knot of the fit that came from the double knot.
        double knot = QEL_UNSET;
        // The knot is found by its multiplicity and not by the value 0.5, so the test does not
        // depend on the domain of the fit. The end knots are skipped, as their multiplicity comes
        // from clamping.
        QEL_ListOfDouble values;
        QEL_ListOfSizeType multiplicities;
        fit->getKnotVector().getCompressedKnotVector(values, multiplicities);
        for (std::size_t i = 1; i + 1 < values.size(); ++i)
            if (multiplicities[i] == 2)
                knot = values[i];
        // Fails if the fit dropped the double knot, because the comparison below would then have
        // no place to look at.
        ASSERT_NE(knot, QEL_UNSET) << tolerance;
        QEL_Curve3dPoint below, above;
        // The two one-sided evaluations use the spans left and right of the knot, which is the way
        // to see a jump in the second derivative.
        ASSERT_TRUE(fit->evalCurvePointAt(knot, below, 2, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(fit->evalCurvePointAt(knot, above, 2, QEL_LIMIT_FROM_ABOVE));
        EXPECT_LT(QEL_Deviation::G1(below, above), 1e-9) << tolerance;
        EXPECT_LT(QEL_Deviation::G2(below, above), 1e-6) << tolerance;
    }
}

TEST(OffsetCurve3dCreator, ApproximatingRoadRefusesWhatItCannotOffset)
{
    // A NaN setting or a degenerate piece never crashes; a non-NURBS input reports code 3.
    Creator clothoid(qel_test::planarClothoid(), 0.1, false);
    EXPECT_FALSE(clothoid.run());
    EXPECT_EQ(clothoid.codes(), std::vector<int>{3});
    Creator nan(QEL_Curve3d_ptr(bezier({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}})), 0.1, false);
    // Comparisons with NaN are false, so a loop that waits for such a tolerance to be met might
    // never end. The run must still finish and succeed.
    nan.setDeviationTolerance(std::numeric_limits<double>::quiet_NaN());
    nan.setShortEdgeTolerance(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(nan.run());
}

TEST(OffsetCurve3dCreator, UsedNormal)
{
    QEL_Curve3d_ptr planar(bezier({{0, 0, 0}, {1, 2, 0}, {3, -1, 0}, {4, 1, 0}}));
    QEL_OffsetCurve3dCreator creator;
    creator.setCurve(planar);

    // As the host set it, not normalised.
    creator.setAveragePlane(false);
    // The length of 2 must survive: a normal set by the host is passed on unchanged.
    creator.setNormal(QEL_3dVector(0, 0, 2));
    ASSERT_TRUE(creator.evalUsedNormal(false));
    EXPECT_EQ(creator.getUsedNormal(), QEL_3dVector(0, 0, 2));

    // The regression normal, on the host normal's side; a perpendicular one chooses nothing.
    creator.setAveragePlane(true);
    // Leans towards -z, so the fitted normal must point to -z. Its small x part picks the side but
    // must not tilt the result.
    creator.setNormal(QEL_3dVector(0.1, 0, -1));
    ASSERT_TRUE(creator.evalUsedNormal(true));
    EXPECT_TRUE(creator.getUsedNormal().isParallelWithSameOrientation(QEL_3dVector(0, 0, -1), 1e-9));
    creator.setNormal(QEL_3dVector(0, 0, 1));
    ASSERT_TRUE(creator.evalUsedNormal(true));
    EXPECT_TRUE(creator.getUsedNormal().isParallelWithSameOrientation(kUp, 1e-9));
    // Kept for comparison, since the next host normal is perpendicular to it and favours neither
    // side. The check therefore accepts both directions.
    const QEL_3dVector fitted = creator.getUsedNormal();
    creator.setNormal(QEL_3dVector(1, 0, 0));
    ASSERT_TRUE(creator.evalUsedNormal(true));
    EXPECT_TRUE(creator.getUsedNormal().isParallel(fitted, 1e-9));

    // Taking the curve away must also clear the normal found before, not just make the call fail.
    creator.setCurve(QEL_Curve3d_ptr());
    EXPECT_FALSE(creator.evalUsedNormal(true));
    EXPECT_EQ(creator.getUsedNormal(), QEL_3dVector::Unset);
}

TEST(OffsetCurve3dCreator, SettingsAndJoinedInput)
{
    QEL_OffsetCurve3dCreator creator;
    // A reference to the live options: the checks further down see later changes without fetching
    // them again.
    qel_detail::OffsetCurveOptions const& o = creator.getOptions();
    EXPECT_EQ(o.limitNSegments, 100u);
    EXPECT_EQ(o.deviationTolerance, 0.001);
    // A tenth of a degree in radians.
    EXPECT_EQ(o.maxAngleTolerance, M_PI / 1800);
    EXPECT_TRUE(o.tailCutting && o.tailConnection && !o.loopCutting && !o.trivialMethod);
    // A negative order is raised to 0.
    creator.setKeepContinuity(true, -3);
    EXPECT_EQ(o.keepContinuityOrder, 0);

    QEL_Curve3d_ptr kept(bezier({{0, 0, 0}, {1, 0, 0}}));
    creator.setCurve(kept);
    // An empty list leaves the present curve in place, yet the connection tolerance given with it
    // is still taken over.
    creator.setCurves(ListOfQEL_Curve3d_ptr(), false, 0.5);
    EXPECT_EQ(creator.getCurve().DataPtr(), kept.DataPtr());
    EXPECT_EQ(o.connectTolerance, 0.5);

    ListOfQEL_Curve3d_ptr pieces;
    pieces.Append(QEL_Curve3d_ptr(bezier({{0, 0, 0}, {1, 0, 0}})));
    pieces.Append(QEL_Curve3d_ptr(bezier({{1, 0, 0}, {1, 1, 0}})));
    // The opposite case: the curves are joined and replace the old one, while the negative
    // tolerance is ignored and 0.5 stays.
    creator.setCurves(pieces, false, -1);
    EXPECT_EQ(o.connectTolerance, 0.5);
    ASSERT_TRUE(creator.getCurve().IsValid());
    EXPECT_NE(creator.getCurve().DataPtr(), kept.DataPtr());
    // The joined curve may run in either direction, so each expected end point is compared with
    // the nearer of the two ends.
    const QEL_3dPoint ends[2] = {creator.getCurve()->getPointAtStart(), creator.getCurve()->getPointAtEnd()};
    EXPECT_LT(std::min(ends[0].Dist(QEL_3dPoint(0, 0, 0)), ends[1].Dist(QEL_3dPoint(0, 0, 0))), 1e-12);
    EXPECT_LT(std::min(ends[0].Dist(QEL_3dPoint(1, 1, 0)), ends[1].Dist(QEL_3dPoint(1, 1, 0))), 1e-12);
}
