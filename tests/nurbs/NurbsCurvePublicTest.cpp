/*
 * Exercises the interface of the NURBS curve classes as a caller sees it: construction,
 * conversion, evaluation, copying, comparison, splitting, joining and reparametrising. Most tests
 * start from one rational cubic with uneven weights and two spans, made afresh for each use so
 * that changes stay within a test. Expected values come from an independent reference evaluator,
 * from hand calculation or from the curve before the operation. Failing calls are checked for what
 * they leave behind as well as for their result, since callers may go on to use the curve or the
 * output pointers.
 */
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include "qel/foundation/String.h"
#include "qel/geometry/Geometry.h"
#include "support/PointLists.h"
#include "support/TestCurves.h"
#include "support/TextbookNurbsCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using qel_test::doubles;
using qel_test::points3;

// A rational cubic over stored knots [0, 0, 0, 1, 2, 2, 2] with five points.
QEL_NurbsCurve3d rationalCubic()
{
    // Seven stored knots match 5 points + degree 3 - 1. Three equal knots at each end clamp the
    // cubic, and the single knot at 1 divides the domain [0, 2] into two spans.
    const QEL_KnotVector knots(3, doubles({0, 0, 0, 1, 2, 2, 2}));
    const ListOfQEL_3dPoint pts = points3({{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 1, 2}, {4, 0, 0}});
    // The weights differ from point to point on purpose. Equal weights would cancel in the
    // quotient, and code that ignored them would go unnoticed.
    const QEL_ListOfDouble w = doubles({1.0, 0.5, 2.0, 1.5, 1.0});
    return QEL_NurbsCurve3d(knots, &pts, &w);
}

void expectNear(QEL_3dPoint const& a, QEL_3dPoint const& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST(NurbsCurvePublic, DefaultCurveIsInvalidAndConvertsToNothing)
{
    QEL_NurbsCurve3d curve;
    EXPECT_FALSE(curve.isValid());
    EXPECT_EQ(curve.getControlPointCount(), 0u);
    QEL_NurbsCurve3d_ptr out;
    // The two conversions treat an invalid curve differently: createNurbsCurve fails and leaves
    // the pointer null, while getNurbsCurve(true) further down still returns an object, itself
    // invalid.
    EXPECT_FALSE(curve.createNurbsCurve(out));
    EXPECT_TRUE(out.IsNull());
    QEL_3dPoint p;
    EXPECT_FALSE(curve.evalPointAt(0.0, p));
    // After a failed evaluation the output is the unset point, so a caller who skips the result
    // does not read a plausible position.
    EXPECT_EQ(p, QEL_3dPoint::Unset);
    // Copies of an invalid curve are invalid curves, not failures.
    EXPECT_TRUE(curve.getNurbsCurve(true).IsValid());
    EXPECT_FALSE(curve.getNurbsCurve(true)->isValid());
}

TEST(NurbsCurvePublic, SegmentConstructorEvaluatesTheChord)
{
    const QEL_3dPoint a(1, 2, 3), b(5, -2, 7);
    const QEL_NurbsCurve3d curve(a, b, QEL_Interval(0.0, 10.0));
    ASSERT_TRUE(curve.isValid());
    EXPECT_EQ(curve.getDegree(), 1u);
    EXPECT_EQ(curve.getControlPointCount(), 2u);
    EXPECT_EQ(curve.getDomain(), QEL_Interval(0.0, 10.0));
    // For a domain of length 10 the tolerance is 1e-5, a millionth of the length.
    EXPECT_NEAR(curve.getParameterSnapTolerance(), 1e-5, 1e-18);
    expectNear(curve.getPointAt(5.0), QEL_3dPoint(3, 0, 5), 1e-14);
    // The ends of the segment are compared exactly, whereas the middle above is computed and gets
    // a tolerance.
    EXPECT_EQ(curve.getPointAtStart(), a);
    EXPECT_EQ(curve.getPointAtEnd(), b);
}

TEST(NurbsCurvePublic, KindNamesAndSmartPointerConversions)
{
    QEL_NurbsCurve2d_ptr curve;
    curve.Create(new QEL_NurbsCurve2d(QEL_2dPoint(0, 0), QEL_2dPoint(1, 1), QEL_Interval(0, 1)));
    EXPECT_STREQ(curve->IsA(), "QEL_NurbsCurve2d");
    EXPECT_STREQ(QEL_NurbsCurve2d::ClassName(), "QEL_NurbsCurve2d");
    EXPECT_TRUE(curve->IsAKindOf("QEL_Curve2d"));
    EXPECT_TRUE(curve->IsAKindOf("QEL_Geometry"));
    EXPECT_FALSE(curve->IsAKindOf("QEL_NurbsCurve3d"));
    // Converting to the base class pointer shares the object, so both pointers hold the same
    // address.
    const QEL_Curve2d_ptr asCurve(curve);
    EXPECT_EQ(asCurve.DataPtr(), curve.DataPtr());
    // The object behind the base pointer is a 2d curve. Converting to the 3d kind checks the real
    // type and yields null instead of a wrongly typed pointer.
    const QEL_NurbsCurve3d_ptr wrongKind(asCurve);
    EXPECT_TRUE(wrongKind.IsNull());
    EXPECT_TRUE(asCurve->isNurbsLike());
    EXPECT_TRUE(asCurve->isNurbsConvertible());
}

TEST(NurbsCurvePublic, EvaluatesLikeTheTextbookThroughTheInterface)
{
    const QEL_NurbsCurve3d curve = rationalCubic();
    ASSERT_TRUE(curve.isValid());
    // The textbook form uses points + degree + 1 = 9 knots, two more than the seven stored, so the
    // knots are converted first. Points are passed as a flat list, three coordinates each.
    const TextbookNurbsCurve reference(3, 3, {0, 0, 0, 1, 2, 0, 2, -1, 1, 3, 1, 2, 4, 0, 0},
                                       TextbookNurbsCurve::fullKnots({0, 0, 0, 1, 2, 2, 2}),
                                       {1.0, 0.5, 2.0, 1.5, 1.0});
    // The calls go through the base class reference, so the test covers the virtual interface and
    // not just the NURBS class.
    const QEL_Curve3d& asCurve = curve;
    // The samples include both domain ends and the inner knot at 1, where the evaluation side
    // selects the span to the right.
    for (double t : {0.0, 0.3, 1.0, 1.7, 2.0}) {
        double expected[9];
        reference.evaluate(t, 2, expected);
        QEL_3dPoint p;
        QEL_3dVector d1, d2;
        ASSERT_TRUE(asCurve.evalDeriv2At(t, p, d1, d2, QEL_LIMIT_FROM_ABOVE));
        for (int c = 0; c < 3; ++c) {
            // The expected array holds point, first and second derivative in groups of three. The
            // tolerance widens with the order because derivatives magnify rounding errors.
            EXPECT_NEAR(p[c], expected[c], 1e-12);
            EXPECT_NEAR(d1[c], expected[3 + c], 1e-10);
            EXPECT_NEAR(d2[c], expected[6 + c], 1e-9);
        }
    }
}

TEST(NurbsCurvePublic, CopiesAreDeepAndTheUncopiedConversionIsTheObject)
{
    QEL_NurbsCurve3d_ptr source;
    source.Create(new QEL_NurbsCurve3d(rationalCubic()));
    const QEL_3dPoint before = source->getPointAt(0.7);

    // Five ways of copying are collected here, all before the source is changed, so that one edit
    // can test them together.
    QEL_NurbsCurve3d copy(*source);
    QEL_NurbsCurve3d assigned;
    assigned = *source;
    const QEL_NurbsCurve3d_ptr cloned(source->clone());
    const QEL_NurbsCurve3d_ptr converted = source->getNurbsCurve(true);
    QEL_NurbsCurve3d_ptr created;
    ASSERT_TRUE(source->createNurbsCurve(created));
    const QEL_NurbsCurve3d_ptr same = source->getNurbsCurve(false);
    EXPECT_EQ(same.DataPtr(), source.DataPtr());
    // Two references are the source pointer and the uncopied conversion. A higher count would mean
    // that one of the copies still holds on to the source.
    EXPECT_EQ(source->RefCount(), 2);

    // The parameter 0.7 lies in the first span, which depends on points 0 to 3, so moving point 2
    // must change the source there. Otherwise the unchanged copies would prove nothing.
    ASSERT_TRUE(source->setControlPoint(2, QEL_3dPoint(10, 10, 10)));
    EXPECT_NE(source->getPointAt(0.7), before);
    for (QEL_NurbsCurve3d const* c : {&copy, &assigned, cloned.DataPtr(), converted.DataPtr(), created.DataPtr()}) {
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c, source.DataPtr());
        EXPECT_EQ(c->getPointAt(0.7), before);
        EXPECT_TRUE(c->isRational());
        EXPECT_EQ(c->RefCount(), c == &copy || c == &assigned ? 1 : 1);
    }
    // Self-assignment must not release or clear the data before it is read.
    assigned = assigned;
    EXPECT_EQ(assigned.getPointAt(0.7), before);
}

TEST(NurbsCurvePublic, ClampedEndsAreControlPointsAndOpenEndsAreEvaluated)
{
    const QEL_NurbsCurve3d rational = rationalCubic();
    // A tolerance of zero: at a clamped end the control point has to come back exactly, even after
    // the division by its weight.
    expectNear(rational.getPointAtEnd(), QEL_3dPoint(4, 0, 0), 0.0);
    // Clamped at the start only: the end is the curve's point at the domain end.
    const QEL_KnotVector knots(2, doubles({0, 0, 1, 2, 3}));
    const ListOfQEL_3dPoint pts = points3({{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 2, 0}});
    // The domain is [0, 2], since the last knot lies beyond its end. There the last two points
    // count half each, so the curve ends at (2.5, 1, 0.5) and not at the control point (3, 2, 0).
    const QEL_NurbsCurve3d open(knots, &pts, nullptr);
    ASSERT_TRUE(open.isValid());
    ASSERT_TRUE(open.isClamped(QEL_CURVE_START));
    ASSERT_FALSE(open.isClamped(QEL_CURVE_END));
    EXPECT_EQ(open.getPointAtStart(), QEL_3dPoint(0, 0, 0));
    QEL_3dPoint atEnd;
    ASSERT_TRUE(open.evalPointAt(open.getDomain().getMax(), atEnd));
    EXPECT_EQ(open.getPointAtEnd(), atEnd);
    EXPECT_NE(open.getPointAtEnd(), QEL_3dPoint(3, 2, 0));
}

TEST(NurbsCurvePublic, ControlPointListsKeepTheCount)
{
    QEL_NurbsCurve3d curve = rationalCubic();
    ListOfQEL_3dPoint pts;
    ASSERT_TRUE(curve.getControlPoints(pts));
    ASSERT_EQ(pts.size(), 5u);
    // The list holds plain positions. Point 2 has weight 2 and still reads (2, -1, 1), not the
    // weighted (4, -2, 2).
    expectNear(pts[2], QEL_3dPoint(2, -1, 1), 1e-15);
    ListOfQEL_3dPoint longer = pts;
    longer.Append(QEL_3dPoint(9, 9, 9));
    // Six points do not fit a curve of five. The call is refused as a whole, and the checks after
    // it confirm that count and last point are unchanged.
    EXPECT_FALSE(curve.setControlPoints(longer));
    EXPECT_EQ(curve.getControlPointCount(), 5u);
    ListOfQEL_3dPoint after;
    curve.getControlPoints(after);
    EXPECT_EQ(after.size(), 5u);
    expectNear(after[4], QEL_3dPoint(4, 0, 0), 1e-15);
    pts[4] = QEL_3dPoint(5, 5, 5);
    EXPECT_TRUE(curve.setControlPoints(pts));
    // The end is clamped, so the new last point shows directly as the end of the curve.
    expectNear(curve.getPointAtEnd(), QEL_3dPoint(5, 5, 5), 1e-15);
}

TEST(NurbsCurvePublic, EqualityNeedsANurbsCurveOfTheSameDimension)
{
    const QEL_NurbsCurve3d a = rationalCubic();
    const QEL_NurbsCurve3d b = rationalCubic();
    QEL_TestCurve3d other;
    // The casts select the overload that takes any 3d curve. Another kind of curve is unequal
    // whatever the tolerance, here as wide as 1.
    EXPECT_FALSE(a.isEqual(static_cast<QEL_Curve3d const&>(other), 1.0));
    EXPECT_TRUE(a.isEqual(static_cast<QEL_Curve3d const&>(a), 0.0));
    EXPECT_TRUE(a.isEqual(static_cast<QEL_Curve3d const&>(b), 1e-12));
    QEL_NurbsCurve3d moved = rationalCubic();
    // The point moves by 0.5 in z, with its weight and the knots left alone, so the difference is
    // in the position.
    moved.setControlPoint(1, QEL_3dPoint(1, 2, 0.5));
    EXPECT_FALSE(a.isEqual(static_cast<QEL_Curve3d const&>(moved), 1e-6));
}

TEST(NurbsCurvePublic, SeamShiftableWhenPeriodicOrClosedAndClamped)
{
    const ListOfQEL_3dPoint loop = points3({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    // The first and last points coincide and the knots are clamped, so this curve qualifies
    // without being periodic. The cubic below is clamped too, but runs from (0, 0, 0) to (4, 0, 0)
    // and is refused.
    const QEL_NurbsCurve3d closed(QEL_KnotVector(2, 5, QEL_Interval(0, 1), true), &loop, nullptr);
    EXPECT_TRUE(closed.isSeamShiftable(1e-9));
    const QEL_NurbsCurve3d open = rationalCubic();
    EXPECT_FALSE(open.isSeamShiftable(1e-9));
}

TEST(NurbsCurvePublic, SplitGivesTwoPiecesOrTwoEmptyCurves)
{
    const QEL_NurbsCurve3d curve = rationalCubic();
    QEL_NurbsCurve3d_ptr first, second;
    // The split falls inside the first span, where no knot exists yet. Both pieces keep the
    // original parameters, so they can be compared with the source at equal t.
    ASSERT_TRUE(curve.split(0.8, first, second, 1e-9));
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    EXPECT_EQ(first->getDomain(), QEL_Interval(0.0, 0.8));
    expectNear(first->getPointAt(0.5), curve.getPointAt(0.5), 1e-12);
    expectNear(second->getPointAt(1.5), curve.getPointAt(1.5), 1e-12);
    // The pieces join again into the curve.
    ASSERT_TRUE(first->append(second, false, 1e-9));
    expectNear(first->getPointAt(1.2), curve.getPointAt(1.2), 1e-12);

    QEL_NurbsCurve3d_ptr a, b;
    EXPECT_FALSE(curve.split(5.0, a, b, 1e-9));
    // A failed split still sets both pointers to curve objects, which are invalid. A caller has to
    // ask isValid and not just whether the pointer is null.
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    EXPECT_FALSE(a->isValid());
    EXPECT_FALSE(b->isValid());
    // A hair above the start (a subnormal step, no knot spacing) gives no first piece.
    EXPECT_FALSE(curve.split(1e-314, a, b, 0.0));
    EXPECT_FALSE(a->isValid());
    EXPECT_FALSE(b->isValid());
}

TEST(NurbsCurvePublic, AppendRefusesAnEmptyPointerAndJoinsACurveToItself)
{
    QEL_NurbsCurve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_Interval(0, 1)));
    EXPECT_FALSE(curve->append(QEL_NurbsCurve3d_ptr(), false, 1e-6));
    EXPECT_EQ(curve->getControlPointCount(), 2u);
    // Joined after itself without meeting: the segment runs twice, with a jump between.
    ASSERT_TRUE(curve->append(curve, false, 1e-9));
    EXPECT_EQ(curve->getControlPointCount(), 4u);
    EXPECT_NEAR(curve->getDomain().getLength(), 2.0, 1e-12);
    expectNear(curve->getPointAt(curve->getDomain().getMin() + 1.5), QEL_3dPoint(0.5, 0, 0), 1e-12);
}

TEST(NurbsCurvePublic, ScalarLineAndRescale)
{
    QEL_NurbsCurve1d f(0.0, 2.0, QEL_Interval(0.0, 2.0));
    EXPECT_TRUE(f.isLine());
    QEL_NurbsCurve1d rational(QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), true);
    // Degree 1 with two points is not enough: a curve that carries weights does not count as a
    // line.
    EXPECT_FALSE(rational.isLine());

    // f(t) = t becomes 2t on [0, 1] and t + 1 on [1, 2].
    ASSERT_TRUE(f.rescale(doubles({0, 1, 2}), doubles({0, 1, 3}), doubles({0, 2, 4})));
    for (double t : {0.0, 0.25, 0.5, 1.0})
        EXPECT_NEAR(f.getPointAt(t), 2.0 * t, 1e-14) << t;
    // At t = 1 the side matters, as two pieces meet there. Both give 2, so the result has no jump.
    for (double t : {1.0, 1.5, 2.0})
        EXPECT_NEAR(f.getPointAt(t, QEL_LIMIT_FROM_ABOVE), t + 1.0, 1e-14) << t;
    EXPECT_EQ(f.getDomain(), QEL_Interval(0.0, 2.0));
}

TEST(NurbsCurvePublic, RescaleWithShortListsOrAFailingPieceChangesNothing)
{
    QEL_NurbsCurve1d f(0.0, 2.0, QEL_Interval(0.0, 2.0));
    // The text report serves as a snapshot of the curve, taken before the failing calls and
    // compared as a whole after them.
    const std::string before = [&] {
        QEL_String s;
        f.toString(s, false);
        return std::string(s.Array());
    }();
    // A single break gives no piece to work on. The two calls after it fail because one of the
    // lists is shorter than the list of breaks.
    EXPECT_FALSE(f.rescale(doubles({0}), doubles({0}), doubles({0})));
    EXPECT_FALSE(f.rescale(doubles({0, 1, 2}), doubles({0, 1}), doubles({0, 2, 4})));
    EXPECT_FALSE(f.rescale(doubles({0, 1, 2}), doubles({0, 1, 3}), doubles({0, 2})));
    // A piece outside the domain cannot be trimmed.
    EXPECT_FALSE(f.rescale(doubles({0, 1, 5}), doubles({0, 1, 3}), doubles({0, 2, 4})));
    QEL_String after;
    f.toString(after, false);
    EXPECT_EQ(std::string(after.Array()), before);
    QEL_NurbsCurve1d empty;
    EXPECT_FALSE(empty.rescale(doubles({0, 1}), doubles({0, 1}), doubles({0, 1})));
}

TEST(NurbsCurvePublic, UnitDomainsKeepTangentContinuousJointsWithAnAngle)
{
    // Piecewise linear along a straight line: C0 knots with equal tangents on both sides, and
    // one real corner at the second knot.
    const ListOfQEL_2dPoint pts = [] {
        ListOfQEL_2dPoint l;
        for (auto p : {QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(3, 0), QEL_2dPoint(3, 1)})
            l.Append(p);
        return l;
    }();
    QEL_NurbsCurve2d angled(QEL_KnotVector(1, doubles({0, 1, 3, 4})), &pts, nullptr);
    QEL_NurbsCurve2d plain(angled);
    QEL_ListOfDouble oldA, newA, oldB, newB;
    ASSERT_TRUE(plain.setUnitDomains(&oldA, &newA));
    // Without an angle all four knots 0, 1, 3, 4 bound a piece. With an angle of 0.01 the joint at
    // 1, where the direction stays along x, no longer does, which leaves three bounds. The corner
    // at 3 turns by 90 degrees and remains.
    ASSERT_TRUE(angled.setUnitDomains(0.01, &oldB, &newB));
    EXPECT_EQ(oldA.size(), 4u);
    EXPECT_EQ(oldB.size(), 3u);
    // Both keep the shape.
    expectNear(QEL_3dPoint(plain.getPointAtEnd().x, plain.getPointAtEnd().y, 0), QEL_3dPoint(3, 1, 0), 1e-14);
    expectNear(QEL_3dPoint(angled.getPointAtEnd().x, angled.getPointAtEnd().y, 0), QEL_3dPoint(3, 1, 0), 1e-14);
}

TEST(NurbsCurvePublic, TextReportIsTheCoresReport)
{
    const QEL_NurbsCurve3d curve = rationalCubic();
    QEL_String shell, core;
    curve.toString(shell, false);
    curve.base().toString(core, false);
    // The text must exist before it is compared or turned into a std::string, which must not be
    // built from null.
    ASSERT_NE(shell.Array(), nullptr);
    EXPECT_STREQ(shell.Array(), core.Array());
    // Two equal but empty reports would pass the comparison above, so the text is also searched
    // for real content.
    EXPECT_NE(std::string(shell.Array()).find("Degree: 3"), std::string::npos);
}
