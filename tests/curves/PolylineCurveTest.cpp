/*
 * Checks how polyline curves are built, copied, evaluated and converted to NURBS form. Most tests
 * start from the L-shaped curve made by corner() and read it through eval(). The snap tolerance
 * runs through many of them: a parameter within it of a vertex is evaluated at that vertex, and
 * the limit side then picks the segment that supplies the derivative. Failed calls are tested as
 * closely as successful ones, often with preset outputs that reveal whether anything was written.
 * The last two tests compare against an independent result, a NURBS curve and a linear scan.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "PolylineTestLists.h"

using namespace polyline_test;

namespace {

// (0,0), (1,0), (1,1) over the given parameters.
QEL_PolylineCurve2d corner(std::vector<double> const& t = {0, 1, 2})
{
    // The two segments have length 1 and are perpendicular, so the derivative shows at once which
    // of them was used.
    return QEL_PolylineCurve2d(points2d({{0, 0}, {1, 0}, {1, 1}}), values(t));
}

// The result of one evaluation. Point and derivative mean something just when ok is true, so tests
// check that first.
struct Eval {
    bool ok;
    QEL_2dPoint p;
    QEL_2dVector d1;
};

Eval eval(QEL_Curve2d const& c, double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW)
{
    Eval e{};
    e.ok = c.evalDeriv1At(t, e.p, e.d1, side);
    return e;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(PolylineCurve, ConstructionAndParameters)
{
    const QEL_PolylineCurve2d empty;
    EXPECT_STREQ(empty.IsA(), "QEL_PolylineCurve2d");
    EXPECT_TRUE(empty.IsAKindOf("QEL_Curve2d"));
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(empty.getDomain().isValid());
    EXPECT_EQ(empty.getParameterSnapTolerance(), QEL_PolylineCurve2d::DEFAULT_PARAMETERSNAP_TOLERANCE);
    EXPECT_EQ(empty.getPointAtStart(), QEL_2dPoint::Unset);
    EXPECT_FALSE(empty.isOutsideEvaluable());
    EXPECT_TRUE(empty.isNurbsLike());

    // Parameters that do not increase strictly, or are not finite, fall back to 0, 1, 2.
    for (auto const& t : {std::vector<double>{0, 2, 2}, std::vector<double>{0, 1}, std::vector<double>{0, kInf, 5},
                          std::vector<double>{kNaN, 1, 2}, std::vector<double>{0, 1, QEL_UNSET}}) {
        // The list {0, 1} is one short for three vertices and falls back as well, so vertices and
        // parameters end up with equal counts.
        const QEL_PolylineCurve2d c(points2d({{0, 0}, {1, 0}, {2, 0}}), values(t));
        EXPECT_EQ(parametersOf(c), (std::vector<double>{0, 1, 2}));
        EXPECT_TRUE(c.isValid());
    }
    const QEL_PolylineCurve2d given = corner({-1, 0.5, 4});
    EXPECT_EQ(parametersOf(given), (std::vector<double>{-1, 0.5, 4}));
    EXPECT_EQ(given.getDomain(), QEL_Interval(-1, 4));
    // Index 3 is one past the end and yields the unset value, for the parameter as for the vertex
    // below.
    EXPECT_EQ(given.getParameter(3), QEL_UNSET);
    EXPECT_EQ(given[2], QEL_2dPoint(1, 1));
    EXPECT_EQ(given[3], QEL_2dPoint::Unset);
    EXPECT_EQ(given.getPointAtEnd(), QEL_2dPoint(1, 1));

    // A backwards interval gives a curve that is not valid.
    const QEL_PolylineCurve3d segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_Interval(2, 1));
    // The interval's ends are kept as given, with no fall back to 0, 1 as for a bad parameter
    // list, so a caller has to check isValid().
    EXPECT_EQ(segment.getParameter(0), 2.0);
    EXPECT_FALSE(segment.isValid());
    const QEL_PolylineCurve3d forward(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_Interval(1, 2));
    EXPECT_TRUE(forward.isValid());

    QEL_ListOfDouble list;
    // The entry makes the next check tell: a failed getParameterList() empties the list and does
    // not leave old values behind.
    list.Append(9);
    const QEL_PolylineCurve2d one(points2d({{0, 0}}));
    EXPECT_FALSE(one.getParameterList(list));
    EXPECT_EQ(list.size(), 0u);
    EXPECT_FALSE(one.getDomain().isValid());
    EXPECT_TRUE(given.getParameterList(list));
    EXPECT_EQ(list.size(), 3u);

    // The result is the first index whose parameter is strictly greater than t: 0.5 is itself a
    // parameter, so the answer is 2. Nothing follows the last parameter 4. Before the domain, at
    // -2, there is no result either, although every parameter is greater.
    EXPECT_EQ(given.getNextParameterIndex(-1), 1u);
    EXPECT_EQ(given.getNextParameterIndex(0.5), 2u);
    EXPECT_EQ(given.getNextParameterIndex(4), QEL_PolylineCurve2d::NO_INDEX);
    EXPECT_EQ(given.getNextParameterIndex(-2), QEL_PolylineCurve2d::NO_INDEX);
    EXPECT_EQ(given.getNextParameterIndex(kNaN), QEL_PolylineCurve2d::NO_INDEX);

    QEL_PolylineCurve2d tolerant = corner();
    // Too large a tolerance is capped at 0.001, NaN is ignored, and a negative value restores the
    // default of 1e-5. Zero is a legal value of its own and must not be treated like a negative
    // one.
    tolerant.setParameterSnapTolerance(0.5);
    EXPECT_EQ(tolerant.getParameterSnapTolerance(), 0.001);
    tolerant.setParameterSnapTolerance(kNaN);
    EXPECT_EQ(tolerant.getParameterSnapTolerance(), 0.001);
    tolerant.setParameterSnapTolerance(-3);
    EXPECT_EQ(tolerant.getParameterSnapTolerance(), 1e-5);
    tolerant.setParameterSnapTolerance(0.0);
    EXPECT_EQ(tolerant.getParameterSnapTolerance(), 0.0);

    // The fit knots are of degree 1 and span the curve's own parameters, from -1 to 4.
    const QEL_KnotVector knots = given.getFitKnotVector();
    EXPECT_EQ(knots.getDegree(), 1u);
    EXPECT_EQ(knots.getDomain(), QEL_Interval(-1, 4));
}

TEST(PolylineCurve, CopiesAreDeepAndThePlaneCurveKeepsParameters)
{
    QEL_PolylineCurve2d a = corner({0, 2, 3});
    a.enableOutsideEvaluation(true);
    QEL_PolylineCurve2d b(a);
    b.setVertex(0, QEL_2dPoint(5, 5));
    EXPECT_EQ(a[0], QEL_2dPoint(0, 0));
    EXPECT_TRUE(b.isOutsideEvaluable());
    // Each curve owns its polyline; with a shared one, the setVertex call on the copy would have
    // changed the original.
    EXPECT_NE(a.getPolyline().DataPtr(), b.getPolyline().DataPtr());
    QEL_Polyline2d const* own = b.getPolyline().DataPtr();
    // Assignment copies into the polyline b already has and does not replace the object, so a
    // pointer obtained from getPolyline() stays attached to b.
    b = a;
    EXPECT_EQ(b.getPolyline().DataPtr(), own);
    EXPECT_EQ(b[0], QEL_2dPoint(0, 0));
    EXPECT_EQ(parametersOf(b), (std::vector<double>{0, 2, 3}));
    QEL_PolylineCurve2d_ptr clone;
    clone = a.clone();
    ASSERT_TRUE(clone.IsValid());
    EXPECT_EQ(parametersOf(*clone), (std::vector<double>{0, 2, 3}));

    QEL_PolylineCurve2d_ptr planar;
    // Built from a copy, so the setDomain call below leaves a unchanged.
    planar.Create(new QEL_PolylineCurve2d(a));
    planar->setDomain(QEL_Interval(0, 30)); // the tolerance grows unclamped, to 1e-4
    const QEL_Plane plane(QEL_3dPoint(0, 0, 5), QEL_3dVector(0, 1, 0), QEL_3dVector(0, 0, 1));
    const QEL_PolylineCurve3d placed(plane, planar);
    ASSERT_EQ(placed.getVertexCount(), 3u);
    // The plane's axes are world y and z with the origin at z = 5, so (1, 1) becomes (0, 1, 5 +
    // 1).
    EXPECT_EQ(placed[2], QEL_3dPoint(0, 1, 6));
    EXPECT_EQ(placed.getParameter(1), 20.0);
    // The scaled tolerance must be carried over along with the parameters; a default one would
    // snap differently on the same parameter range.
    EXPECT_EQ(placed.getParameterSnapTolerance(), planar->getParameterSnapTolerance());
    EXPECT_TRUE(placed.isValid());
    // A null plane curve gives an empty, invalid curve.
    const QEL_PolylineCurve3d none(plane, QEL_PolylineCurve2d_ptr());
    EXPECT_EQ(none.getVertexCount(), 0u);
    EXPECT_FALSE(none.isValid());
}

TEST(PolylineCurve, EvaluationSnapsAndTakesTheSideAtInnerVertices)
{
    const QEL_PolylineCurve2d c = corner();
    struct Case {
        double t;
        QEL_LimitSide side;
        QEL_2dPoint p;
        QEL_2dVector d1;
    };
    // At 1.000005 the parameter is 5e-6 past the vertex and snaps to it, so the point is exactly
    // (1, 0), and from below the derivative is that of the first segment although t lies in the
    // second. An end vertex has one segment, so the side makes no difference there. 2.000005 is
    // outside the domain but within the tolerance, and evaluates as the end.
    for (Case const& k : {Case{1, QEL_LIMIT_FROM_BELOW, {1, 0}, {1, 0}}, Case{1, QEL_LIMIT_FROM_ABOVE, {1, 0}, {0, 1}},
                          Case{1.000005, QEL_LIMIT_FROM_BELOW, {1, 0}, {1, 0}},
                          Case{0.999995, QEL_LIMIT_FROM_ABOVE, {1, 0}, {0, 1}},
                          Case{1.5, QEL_LIMIT_FROM_BELOW, {1, 0.5}, {0, 1}}, Case{0, QEL_LIMIT_FROM_BELOW, {0, 0}, {1, 0}},
                          Case{2.000005, QEL_LIMIT_FROM_ABOVE, {1, 1}, {0, 1}},
                          Case{-0.000005, QEL_LIMIT_FROM_ABOVE, {0, 0}, {1, 0}}}) {
        const Eval e = eval(c, k.t, k.side);
        ASSERT_TRUE(e.ok) << k.t;
        EXPECT_EQ(e.p, k.p) << k.t;
        EXPECT_EQ(e.d1, k.d1) << k.t;
    }
    QEL_2dPoint p;
    // The second derivative starts as (9, 9), so the zero expected below must have been written by
    // the call.
    QEL_2dVector d1, d2(9, 9);
    ASSERT_TRUE(c.evalDeriv2At(1.5, p, d1, d2));
    EXPECT_EQ(d2, QEL_2dVector(0, 0));
    // The speed is the segment's length over its parameter interval.
    EXPECT_EQ(eval(corner({0, 2, 3}), 0.5).d1, QEL_2dVector(0.5, 0));

    // With a snap tolerance of 0 the segment starting at the vertex, whatever the side.
    QEL_PolylineCurve2d exact = corner();
    // Without a tolerance nothing snaps, so the side has no vertex to act on.
    exact.setParameterSnapTolerance(0.0);
    EXPECT_EQ(eval(exact, 1, QEL_LIMIT_FROM_BELOW).d1, QEL_2dVector(0, 1));
    EXPECT_EQ(eval(exact, 1, QEL_LIMIT_FROM_ABOVE).d1, QEL_2dVector(0, 1));
}

TEST(PolylineCurve, OutsideEvaluationExtendsTheEndSegmentsButNeverTakesBadParameters)
{
    const QEL_PolylineCurve2d c = corner();
    EXPECT_FALSE(eval(c, -1).ok);
    EXPECT_FALSE(eval(c, 3).ok);
    // Room for a 2D point and a first derivative. The 7s show that a failed evaluation leaves the
    // caller's array alone.
    double out[4] = {7, 7, 7, 7};
    EXPECT_FALSE(c.evaluate2d(-1, out, 1, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(out[0], 7.0);
    EXPECT_TRUE(c.enableOutsideEvaluation(true));
    // The first segment is carried backwards, (0, 0) - (1, 0); the last one is carried on by one
    // parameter unit, (1, 1) + (0, 1).
    EXPECT_EQ(eval(c, -1).p, QEL_2dPoint(-1, 0));
    EXPECT_EQ(eval(c, 3).p, QEL_2dPoint(1, 2));
    // Unset, NaN and infinite parameters fail, also with outside evaluation on.
    for (double t : {QEL_UNSET, kNaN, kInf, -kInf}) {
        EXPECT_FALSE(c.evaluate2d(t, out, 1, QEL_LIMIT_FROM_BELOW)) << t;
        EXPECT_EQ(out[0], 7.0);
    }
    // Far out the position overflows: a failure, not an infinite point.
    QEL_PolylineCurve2d wide(points2d({{0, 0}, {10, 0}}));
    wide.enableOutsideEvaluation(true);
    // The speed is 10, so x would be 1e309, beyond the largest double. The parameter itself is
    // finite, so the check has to be on the result.
    EXPECT_FALSE(wide.evaluate2d(1e308, out, 0, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(out[0], 7.0);

    // Invalid curves fail: coincident vertices, one vertex, a vertex that is not finite.
    EXPECT_FALSE(eval(QEL_PolylineCurve2d(points2d({{0, 0}, {0, 0}})), 0.5).ok);
    EXPECT_FALSE(eval(QEL_PolylineCurve2d(points2d({{0, 0}})), 0).ok);
    const QEL_PolylineCurve2d far(points2d({{0, 0}, {kInf, 0}}));
    EXPECT_FALSE(eval(far, 0.5).ok);
}

TEST(PolylineCurve, EditsThroughThePolylineAreSeenByEvaluation)
{
    QEL_PolylineCurve2d c = corner();
    // This evaluation comes before the edits on purpose: a validity result remembered from it
    // would make the checks below fail.
    ASSERT_TRUE(eval(c, 0.5).ok);
    // The curve now runs out to (1, 0) and back to its start. No segment has zero length, yet a
    // closed polyline of three vertices does not count as valid.
    c.getPolyline()->setVertex(2, QEL_2dPoint(0, 0));
    EXPECT_FALSE(c.isValid());
    EXPECT_FALSE(eval(c, 0.5).ok);
    c.getPolyline()->setVertex(2, QEL_2dPoint(1, 1));
    c.getPolyline()->setVertex(1, QEL_2dPoint(2, 0));
    // The first segment now ends at (2, 0), so halfway along it is (1, 0); evaluation reads the
    // moved vertex.
    EXPECT_EQ(eval(c, 0.5).p, QEL_2dPoint(1, 0));
    // Two vertices remain against three parameters, and the mismatch alone makes the curve
    // invalid.
    c.getPolyline()->removeVertexAt(2);
    EXPECT_FALSE(c.isValid());
    EXPECT_FALSE(eval(c, 0.5).ok);
}

TEST(PolylineCurve, ContinuityAndInnerDiscontinuities)
{
    const QEL_PolylineCurve2d c = corner();
    // Continuity is 0 at the inner vertex and within the snap tolerance of it. Elsewhere on the
    // curve, at its ends and for NaN the largest 32-bit int comes back; the empty curve returns
    // one less, so the two can be told apart.
    EXPECT_EQ(c.getContinuityAt(1), 0);
    EXPECT_EQ(c.getContinuityAt(1.000005), 0);
    EXPECT_EQ(c.getContinuityAt(0.999995), 0);
    EXPECT_EQ(c.getContinuityAt(0.5), 2147483647);
    EXPECT_EQ(c.getContinuityAt(0), 2147483647);
    EXPECT_EQ(c.getContinuityAt(2), 2147483647);
    EXPECT_EQ(c.getContinuityAt(kNaN), 2147483647);
    EXPECT_EQ(QEL_PolylineCurve2d().getContinuityAt(0), 2147483646);

    // The vertex at 1 lies on a straight line, but the speed drops there from 1 to 1/2. Direction
    // is thus continuous while the derivative is not, which lets the flag combinations below give
    // different answers.
    const QEL_PolylineCurve2d straight(points2d({{0, 0}, {1, 0}, {2, 0}}), values({0, 1, 3}));
    QEL_ListOfDouble list;
    ASSERT_TRUE(straight.getInnerDiscontinuities(list, 1, false, false));
    EXPECT_EQ(list.size(), 1u);
    // With just the last flag set, order 1 passes over the vertex and order 2 reports it. With
    // both set, order 1 reports it, and order 0 finds nothing because the position has no jump.
    ASSERT_TRUE(straight.getInnerDiscontinuities(list, 1, false, true));
    EXPECT_EQ(list.size(), 0u);
    ASSERT_TRUE(straight.getInnerDiscontinuities(list, 2, false, true));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], 1.0);
    ASSERT_TRUE(straight.getInnerDiscontinuities(list, 1, true, true));
    EXPECT_EQ(list.size(), 1u);
    ASSERT_TRUE(straight.getInnerDiscontinuities(list, 0, true, true));
    EXPECT_EQ(list.size(), 0u);
    list.Append(5);
    // On failure the list keeps its contents, unlike getParameterList(), which empties it.
    EXPECT_FALSE(QEL_PolylineCurve2d().getInnerDiscontinuities(list, 1, false, false));
    EXPECT_EQ(list.size(), 1u);
    // The interface's discontinuity walk runs on these.
    EXPECT_EQ(c.getNextDiscontinuity(0.2, 1, false, false), 1.0);
    // No inner vertex lies before 0.2, so the walk ends at the domain start.
    EXPECT_EQ(c.getPrevDiscontinuity(0.2, 1, false, false), 0.0);
}

TEST(PolylineCurve, NurbsFormAgreesEverywhereAndOnBothSidesOfEachVertex)
{
    // The seed is fixed, so a failure can be repeated. Steps of at least 0.1 keep the vertices far
    // apart compared with the 1e-4 offsets used further down.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-5, 5), step(0.1, 2);
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble parameters;
    double t = 5.0; // far from 0, so that knots set one by one would have been refused
    for (int i = 0; i < 12; ++i) {
        points.Append(QEL_3dPoint(coordinate(random), coordinate(random), coordinate(random)));
        parameters.Append(t);
        t += step(random);
    }
    const QEL_PolylineCurve3d c(points, parameters);
    ASSERT_TRUE(c.isValid());
    QEL_NurbsCurve3d_ptr nurbs;
    ASSERT_TRUE(c.createNurbsCurve(nurbs));
    ASSERT_TRUE(nurbs.IsValid());
    EXPECT_EQ(nurbs->getDegree(), 1u);
    EXPECT_FALSE(nurbs->isRational());
    EXPECT_EQ(nurbs->getDomain(), c.getDomain());

    // Compares point and first derivative of both forms. The lambda returns nothing, as ASSERT_
    // macros require, and a failed one leaves just the lambda. The derivative bound grows with its
    // length, because a long segment over a short parameter step gives large values.
    auto expectSame = [&](double u, QEL_LimitSide side) {
        QEL_3dPoint p, q;
        QEL_3dVector d, e;
        ASSERT_TRUE(c.evalDeriv1At(u, p, d, side));
        ASSERT_TRUE(nurbs->evalDeriv1At(u, q, e, side));
        EXPECT_LT(p.Dist(q), 1e-12) << u;
        EXPECT_LT((d - e).Length(), 1e-9 * (1.0 + d.Length())) << u;
    };
    std::uniform_real_distribution<double> inside(parameters.Start(), parameters.End());
    for (int i = 0; i < 200; ++i)
        expectSame(inside(random), QEL_LIMIT_FROM_BELOW);
    // Outside the snap tolerance of each vertex, on both sides.
    for (std::size_t i = 1; i + 1 < parameters.size(); ++i) {
        // The offset is ten times the snap tolerance. Any closer than the tolerance, the polyline
        // curve would return the vertex while the NURBS curve might still evaluate at u, and the
        // points would differ.
        expectSame(parameters[i] - 1e-4, QEL_LIMIT_FROM_BELOW);
        expectSame(parameters[i] + 1e-4, QEL_LIMIT_FROM_ABOVE);
        expectSame(parameters[i], QEL_LIMIT_FROM_BELOW);
        expectSame(parameters[i], QEL_LIMIT_FROM_ABOVE);
    }
    // An invalid curve leaves the pointer as it was.
    QEL_NurbsCurve3d_ptr kept = nurbs;
    EXPECT_FALSE(QEL_PolylineCurve3d().createNurbsCurve(kept));
    EXPECT_EQ(kept.DataPtr(), nurbs.DataPtr());
    EXPECT_TRUE(c.getNurbsCurve(false).IsValid());
}

// The bisection finds the vertex a scan from the start snaps to, also where several vertices
// lie within the snap tolerance of t.
TEST(PolylineCurve, SnappingPicksTheFirstVertexWithinTheTolerance)
{
    std::mt19937 random(17);
    // The gaps straddle the tolerance of 1e-5, so some parameters have several vertices in reach
    // and others none.
    std::uniform_real_distribution<double> gap(0.4e-5, 3e-5), unit(-1, 1);
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble parameters;
    double t = 0.0;
    for (int i = 0; i < 200; ++i) {
        // The x coordinate is the index, so a returned point tells which vertex was chosen.
        points.Append(QEL_2dPoint(static_cast<double>(i), static_cast<double>(i % 7)));
        parameters.Append(t);
        t += gap(random);
    }
    const QEL_PolylineCurve2d c(points, parameters);
    // Gaps below the snap tolerance are allowed here: the constructor asks for strictly increasing
    // parameters, not for the spacing that appendVertex() demands.
    ASSERT_TRUE(c.isValid());
    const double tol = c.getParameterSnapTolerance();
    for (int trial = 0; trial < 2000; ++trial) {
        const std::size_t i = static_cast<std::size_t>(trial) % 200;
        // The offset reaches two tolerances to either side, which gives both snapped and unsnapped
        // parameters.
        const double u = parameters[i] + 2.0 * tol * unit(random);
        if (!c.getDomain().contains(u, tol))
            continue;
        // The list size stands for no vertex found; the loop condition stops the scan at the first
        // hit.
        std::size_t first = parameters.size();
        for (std::size_t k = 0; k < parameters.size() && first == parameters.size(); ++k)
            if (std::fabs(u - parameters[k]) <= tol)
                first = k;
        const QEL_2dPoint p = c.getPointAt(u, QEL_LIMIT_FROM_ABOVE);
        // The first vertex in reach wins, not the nearest. With parameters 0 and 0.8e-5 and u =
        // 0.9e-5, both are within 1e-5 and the expected point is the vertex at 0. With none in
        // reach, the point lies inside a segment and must differ from vertex i.
        if (first < parameters.size())
            EXPECT_EQ(p, points[first]) << u;
        else
            EXPECT_FALSE(p == points[i]) << u;
    }
}
