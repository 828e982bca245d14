/*
 * Two operators are tested here, each in a plane and a space form: one moves the ends of a curve
 * onto target points, tangents, curvatures or mirrors, the other cuts a curve with a line, curve,
 * plane or surface. Each test builds small Bezier curves or polylines, sets the operator up
 * through its setters, calls run and then reads getResult. The operators keep their settings and
 * last result between runs, so several tests reuse one object and depend on the order of their
 * steps. Expected numbers follow from the coordinates, because the Bezier curves have the domain
 * [0, 1] unless told otherwise.
 */
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/CurveAlignOperator.h"
#include "qel/operators/CurveTrimOperator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Builds a single-span curve: n points give degree n - 1 on the given domain. The list must not be
// empty, because the unsigned size() - 1 would wrap around to a huge degree.
template <class Nurbs, class Ptr, class Point, class List>
Ptr makeBezier(std::vector<Point> const& points, QEL_Interval const& domain)
{
    List list;
    for (auto const& p : points)
        list.Append(p);
    Ptr curve;
    curve.Create(new Nurbs(QEL_KnotVector(points.size() - 1, domain), &list, nullptr));
    return curve;
}

// Fixes the template arguments that cannot be deduced from a braced list of points. With two
// points and the default domain, the parameter is the fraction of the way from the first to the
// second.
QEL_NurbsCurve3d_ptr bezier3d(std::vector<QEL_3dPoint> const& points, QEL_Interval const& domain = QEL_Interval::Unit)
{
    return makeBezier<QEL_NurbsCurve3d, QEL_NurbsCurve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint>(points, domain);
}
QEL_NurbsCurve2d_ptr bezier2d(std::vector<QEL_2dPoint> const& points, QEL_Interval const& domain = QEL_Interval::Unit)
{
    return makeBezier<QEL_NurbsCurve2d, QEL_NurbsCurve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint>(points, domain);
}

QEL_NurbsCurve3d_ptr cubic()
{
    return bezier3d({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(2, -1, 0.5), QEL_3dPoint(3, 0, 0)});
}

TEST(CurveAlignOperator, CubicAlignedG2AtBothEndsMeetsTargetsAsAQuintic)
{
    // Targets: points on a circle of radius 2 about (1.5, 0, 2) in the plane x-z.
    const QEL_Curve3dPoint start(QEL_3dPoint(-0.5, 0, 2), QEL_3dVector(0, 0, -1.5), QEL_3dVector(2.25 / 2.0, 0, 0));
    // The derivatives are perpendicular at both targets, so the curvature is the second
    // derivative's length over the squared first: 1.125 / 2.25 = 0.5 at the start and 0.5 / 1 =
    // 0.5 here, each pointing to the centre.
    const QEL_Curve3dPoint end(QEL_3dPoint(3.5, 0, 2), QEL_3dVector(0, 0, 1), QEL_3dVector(-0.5, 0, 0));
    for (bool adapt : {true, false}) {
        // A fresh cubic for each pass, since the run with degree adaption raises the degree of the
        // input object itself, from 3 to 5.
        const QEL_NurbsCurve3d_ptr input = cubic();
        QEL_Curve3dAlignOperator op;
        op.setInputCurve(QEL_Curve3d_ptr(input));
        op.setInputCurvePoint(QEL_CURVE_START, start);
        op.setInputCurvePoint(QEL_CURVE_END, end);
        op.setContinuity(QEL_CURVE_START, 2);
        op.setContinuity(QEL_CURVE_END, 2);
        op.setAdaptDegree(adapt);
        // Position, tangent and curvature at two ends make six conditions, which the six control
        // points of a quintic can take. The return value is kept because success is required only
        // of the adapting run.
        const bool ok = op.run();
        // Four control points cannot take six conditions.
        EXPECT_EQ(input->getDegree(), adapt ? 5u : 3u);
        if (!adapt)
            continue;
        ASSERT_TRUE(ok);
        const QEL_NurbsCurve3d_ptr result(op.getResult());
        ASSERT_TRUE(result.IsValid());
        EXPECT_EQ(result->getDegree(), 5u);
        for (int e = 0; e < 2; ++e) {
            const QEL_Curve3dPoint& target = e == 0 ? start : end;
            // The ends of the unit domain are the parameters 0 and 1, so the loop index doubles as
            // the parameter. Two derivatives are enough to compare curvature.
            const QEL_Curve3dPoint got = result->getCurvePointAt(double(e), 2);
            EXPECT_LT(got.Position().Dist(target.Position()), 1e-12);
            // Geometric continuity fixes the direction of the tangent but not its length, hence
            // the comparison of normalized vectors.
            EXPECT_LT((got.Derivative(1).normalized() - target.Derivative(1).normalized()).Length(), 1e-12);
            // Radius 2: curvature vector of length 1/2 towards the centre.
            EXPECT_LT((got.getCurvatureVector() - target.getCurvatureVector()).Length(), 1e-9);
            EXPECT_NEAR(target.getCurvatureVector().Length(), 0.5, 1e-12);
        }
    }
}

// One operator goes through a chain of accepted and refused runs. A refused run has to return
// false and leave the earlier result in place, which is checked by comparing pointers, not shapes.
TEST(CurveAlignOperator, SettersTakeOneEndAndRefusalsKeepTheResult)
{
    QEL_Curve3dAlignOperator op;
    EXPECT_TRUE(op.getResult().IsNull());
    EXPECT_FALSE(op.run());
    const QEL_NurbsCurve3d_ptr input = cubic();
    op.setInputCurve(QEL_Curve3d_ptr(input));
    // Both ends unaligned: an unchanged copy.
    ASSERT_TRUE(op.run());
    const QEL_Curve3d_ptr first = op.getResult();
    ASSERT_TRUE(first.IsValid());
    EXPECT_NE(first.DataPtr(), input.DataPtr());
    // Steps of 0.25 are exact in binary, so the loop does reach t = 1 and compares both end points
    // as well.
    for (double t = 0; t <= 1; t += 0.25)
        EXPECT_LT(first->getPointAt(t).Dist(input->getPointAt(t)), 1e-15);
    // Sides other than 0 and 1 write nothing.
    for (int side : {-1, 2, 7}) {
        // If one of these values reached a real end, the start would be pulled to (9, 9, 9) and
        // the check after the next run would see it.
        op.setContinuity(QEL_CurveSide(side), 1);
        op.setInputCurvePoint(QEL_CurveSide(side), QEL_Curve3dPoint(QEL_3dPoint(9, 9, 9), QEL_3dVector(1, 0, 0)));
        op.setScaleFactorG1(QEL_CurveSide(side), 2.0);
    }
    ASSERT_TRUE(op.run());
    EXPECT_LT(op.getResult()->getPointAtStart().Dist(QEL_3dPoint(0, 0, 0)), 1e-15);
    // A blend factor that is not finite, or an input of another kind, is refused.
    const QEL_Curve3d_ptr kept = op.getResult();
    // The start gets a real task, a move from (0, 0, 0) to (0, 0, 1), so the run has an end to
    // align when it meets the blend factor.
    op.setContinuity(QEL_CURVE_START, 0);
    op.setInputCurvePoint(QEL_CURVE_START, QEL_Curve3dPoint(QEL_3dPoint(0, 0, 1)));
    op.setBlendFactor(std::nan(""));
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getResult().DataPtr(), kept.DataPtr());
    // Restores a finite factor first, so that the next refusal can come only from the null input.
    op.setBlendFactor(0.0);
    op.setInputCurve(QEL_Curve3d_ptr());
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getResult().DataPtr(), kept.DataPtr());
    // Continuity is capped at 4; a target of depth 4 is trimmed to continuity 3.
    op.setInputCurve(QEL_Curve3d_ptr(input));
    op.setAdaptDegree(true);
    // The target is read off the input itself with four derivatives, so it fits the curve as it
    // stands. Only the success of the run is checked.
    const QEL_Curve3dPoint deep = input->getCurvePointAt(0.0, 4);
    op.setInputCurvePoint(QEL_CURVE_START, deep);
    op.setContinuity(QEL_CURVE_START, 3);
    EXPECT_TRUE(op.run());
}

TEST(CurveAlignOperator, MirrorAndBlendKeepOwnEnd)
{
    // A mirror plane x = 0 at the start: the end moves onto it and leaves it perpendicularly;
    // with a blend factor the end without target keeps its position and tangent.
    const QEL_NurbsCurve3d_ptr input =
        bezier3d({QEL_3dPoint(0.5, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(2, 1, 0), QEL_3dPoint(3, 0, 0),
                  QEL_3dPoint(4, 0.5, 0), QEL_3dPoint(5, 1, 0)});
    // Taken before the run, because the operator may alter the input object and the comparison
    // needs the tangent it had at first.
    const QEL_3dVector endTangent = input->getTangentAt(1.0);
    QEL_Curve3dAlignOperator op;
    op.setInputCurve(QEL_Curve3d_ptr(input));
    op.setInputCurvePoint(QEL_CURVE_START, QEL_Curve3dPoint(QEL_3dPoint(1, 1, 1)));
    // The plane is set after a point target at (1, 1, 1) for the same end. The result must start
    // at x = 0 and not at x = 1, so the plane is what counts.
    op.setInputPlane(QEL_CURVE_START, QEL_Plane(QEL_3dPoint::Origin, QEL_3dVector(1, 0, 0)));
    op.setContinuity(QEL_CURVE_START, 1);
    op.setContinuity(QEL_CURVE_END, 1);
    op.setBlendFactor(0.5);
    ASSERT_TRUE(op.run());
    const QEL_Curve3d_ptr result = op.getResult();
    EXPECT_NEAR(result->getPointAtStart().x, 0.0, 1e-12);
    const QEL_3dVector startTangent = result->getTangentAt(0.0);
    // The absolute value accepts a curve leaving the plane to either side; what matters is that
    // the tangent is parallel to the normal.
    EXPECT_NEAR(std::fabs(startTangent.x), 1.0, 1e-9);
    EXPECT_LT(result->getPointAtEnd().Dist(QEL_3dPoint(5, 1, 0)), 1e-12);
    EXPECT_LT((result->getTangentAt(1.0) - endTangent).Length(), 1e-9);
}

TEST(CurveAlignOperator, PolylineAndPlanarCurvesTakeTheirTargets)
{
    // A polyline asked for G3 gets G0 and G1.
    ListOfQEL_2dPoint vertices;
    for (QEL_2dPoint p : {QEL_2dPoint(0, 0), QEL_2dPoint(1, 0.5), QEL_2dPoint(2, 0), QEL_2dPoint(3, 0.5)})
        vertices.Append(p);
    QEL_PolylineCurve2d_ptr polyline;
    polyline.Create(new QEL_PolylineCurve2d());
    ASSERT_TRUE(polyline->setVertices(vertices, false));
    QEL_Curve2dAlignOperator op;
    op.setInputCurve(QEL_Curve2d_ptr(polyline));
    op.setInputCurvePoint(QEL_CURVE_END,
                          QEL_Curve2dPoint(QEL_2dPoint(3, 1), QEL_2dVector(0, 1), QEL_2dVector(1, 0), QEL_2dVector(0, 0)));
    op.setContinuity(QEL_CURVE_END, 3);
    ASSERT_TRUE(op.run());
    const QEL_PolylineCurve2d_ptr aligned(op.getResult());
    ASSERT_TRUE(aligned.IsValid());
    EXPECT_NE(aligned.DataPtr(), polyline.DataPtr());
    ListOfQEL_2dPoint out;
    ASSERT_TRUE(aligned->getVertices(out));
    // The vertex count stays at four: the last vertex moves to (3, 1), and the leg before it must
    // point along the target tangent (0, 1), so the third vertex has to end up below it at x = 3.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_LT(out[3].Dist(QEL_2dPoint(3, 1)), 1e-12);
    const QEL_2dVector leg = out[3] - out[2];
    EXPECT_NEAR(leg.x, 0.0, 1e-12);
    EXPECT_GT(leg.y, 0.0);
    // The planar NURBS twin against a mirror line x = 0.
    const QEL_NurbsCurve2d_ptr curve =
        bezier2d({QEL_2dPoint(0.3, 0), QEL_2dPoint(1, 1), QEL_2dPoint(2, 1), QEL_2dPoint(3, 0)});
    // The operator still holds the end target and continuity 3 from the polyline. Setting the end
    // to -1 below switches that off, so only the start moves, from x = 0.3 to the line x = 0.
    op.setInputCurve(QEL_Curve2d_ptr(curve));
    op.setInputPlane(QEL_CURVE_START, QEL_Line2d(QEL_2dPoint::Origin, QEL_2dVector::YAxis));
    op.setContinuity(QEL_CURVE_START, 0);
    op.setContinuity(QEL_CURVE_END, -1);
    ASSERT_TRUE(op.run());
    EXPECT_NEAR(op.getResult()->getPointAtStart().x, 0.0, 1e-12);
}

// Without a tool being set, the cut falls on x = 0. The segment runs from x = -0.4 to 0.6, so x =
// t - 0.4 and the cut is at t = 0.4. Indices beyond the pieces made answer with the input curve
// itself.
TEST(CurveTrimOperator, DefaultLineCutsTheSegmentIntoTwoPieces)
{
    const QEL_Curve2d_ptr segment(bezier2d({QEL_2dPoint(-0.4, 0), QEL_2dPoint(0.6, 0)}));
    QEL_Curve2dTrimOperator op;
    op.setInputCurve(segment, QEL_2dPoint::Unset);
    ASSERT_TRUE(op.run());
    const QEL_Interval expected[2] = {QEL_Interval(0.0, 0.4), QEL_Interval(0.4, 1.0)};
    for (size_t i = 0; i < 2; ++i) {
        const QEL_Curve2d_ptr piece = op.getResult(i);
        ASSERT_TRUE(piece.IsValid());
        EXPECT_NE(piece.DataPtr(), segment.DataPtr());
        EXPECT_NEAR(piece->getDomain().getMin(), expected[i].getMin(), 1e-12);
        EXPECT_NEAR(piece->getDomain().getMax(), expected[i].getMax(), 1e-12);
    }
    EXPECT_LT(op.getResult(0)->getPointAtEnd().Dist(QEL_2dPoint(0, 0)), 1e-12);
    EXPECT_EQ(op.getResult(2).DataPtr(), segment.DataPtr());
    EXPECT_EQ(op.getResult(5).DataPtr(), segment.DataPtr());

    // The pick point decides once, and its side stays until setCreateAll.
    op.setCreateAll(false, QEL_CURVE_BOTH_ENDS);
    // The pick at x = 0.5 lies beyond the cut, so the piece [0.4, 1] is made. The pick at x = -0.3
    // in the next run changes nothing, since the side is already decided.
    op.setInputCurve(segment, QEL_2dPoint(0.5, 0.1));
    ASSERT_TRUE(op.run());
    EXPECT_NEAR(op.getResult(0)->getDomain().getMin(), 0.4, 1e-12);
    EXPECT_EQ(op.getResult(1).DataPtr(), segment.DataPtr());
    op.setInputCurve(segment, QEL_2dPoint(-0.3, 0.0));
    ASSERT_TRUE(op.run());
    EXPECT_NEAR(op.getResult(0)->getDomain().getMin(), 0.4, 1e-12);
    // This call forgets the decided side. The run then evaluates the pick still stored, x = -0.3,
    // and gives the other piece, [0, 0.4].
    op.setCreateAll(false, QEL_CURVE_BOTH_ENDS);
    ASSERT_TRUE(op.run());
    EXPECT_NEAR(op.getResult(0)->getDomain().getMax(), 0.4, 1e-12);
    // No pick point, or another side: nothing.
    op.setCreateAll(false, QEL_CURVE_BOTH_ENDS);
    op.setInputCurve(segment, QEL_2dPoint::Unset);
    EXPECT_FALSE(op.run());
    op.setCreateAll(false, QEL_CurveSide(3));
    EXPECT_FALSE(op.run());
    // setCreateAll(true, 0) stores side -1 and gives both.
    op.setCreateAll(true, QEL_CURVE_START);
    ASSERT_TRUE(op.run());
    EXPECT_NE(op.getResult(1).DataPtr(), segment.DataPtr());
}

TEST(CurveTrimOperator, TrimCurveCutsWithinAThousandthAndEndsGiveTheWhole)
{
    const QEL_Curve2d_ptr segment(bezier2d({QEL_2dPoint(0, 0), QEL_2dPoint(2, 0)}));
    QEL_Curve2dTrimOperator op;
    op.setInputCurve(segment, QEL_2dPoint::Unset);
    struct Case {
        double gap;
        bool cuts;
    };
    for (Case c : {Case{0.0005, true}, Case{0.002, false}}) {
        // The trim curve stands at x = 1.5 and starts at the height gap above the segment. A gap
        // of 0.0005 still counts as contact and cuts at t = 1.5 / 2 = 0.75; a gap of 0.002 does
        // not.
        op.setTrimCurve(QEL_Curve2d_ptr(bezier2d({QEL_2dPoint(1.5, c.gap), QEL_2dPoint(1.5, 1)})));
        EXPECT_EQ(op.run(), c.cuts);
        if (c.cuts) {
            EXPECT_NEAR(op.getResult(0)->getDomain().getMax(), 0.75, 1e-6);
        }
    }
    // A cut at the domain start: one piece, the whole curve, as the end piece.
    op.setTrimCurve(QEL_Curve2d_ptr());
    // The trim curve was cleared just before, so this line becomes the tool. It meets the segment
    // from (0, 0) to (2, 0) at its very start.
    op.setTrimLine(QEL_Line2d(QEL_2dPoint(0, -1), QEL_2dVector::YAxis));
    ASSERT_TRUE(op.run());
    EXPECT_NEAR(op.getResult(0)->getDomain().getMin(), 0.0, 1e-15);
    EXPECT_NEAR(op.getResult(0)->getDomain().getMax(), 1.0, 1e-15);
    EXPECT_EQ(op.getResult(1).DataPtr(), segment.DataPtr());
    // A closed input is never trimmed.
    ListOfQEL_2dPoint loop;
    for (QEL_2dPoint p : {QEL_2dPoint(-1, -1), QEL_2dPoint(1, -1), QEL_2dPoint(1, 1), QEL_2dPoint(-1, -1)})
        loop.Append(p);
    QEL_PolylineCurve2d_ptr closed;
    closed.Create(new QEL_PolylineCurve2d());
    ASSERT_TRUE(closed->setVertices(loop, false));
    // The line x = 0 is still set and crosses this triangle, so the refusal comes from the curve
    // being closed, not from a missing cut.
    op.setInputCurve(QEL_Curve2d_ptr(closed), QEL_2dPoint::Unset);
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getResult(0).DataPtr(), closed.DataPtr());
}

// The segment runs from y = -1 to y = 3, so a cut at height y has the parameter (y + 1) / 4. The
// cut made without a tool is at y = 0, giving 0.25, and the wall at y = 2 gives 0.75.
TEST(CurveTrimOperator, SpaceCurveCutByPlaneAndSurface)
{
    const QEL_Curve3d_ptr segment(bezier3d({QEL_3dPoint(0, -1, 0), QEL_3dPoint(0, 3, 0)}));
    QEL_Curve3dTrimOperator op;
    op.setInputCurve(segment, QEL_3dPoint::Unset);
    ASSERT_TRUE(op.run());
    EXPECT_NEAR(op.getResult(0)->getDomain().getMax(), 0.25, 1e-12);
    EXPECT_NEAR(op.getResult(1)->getDomain().getMin(), 0.25, 1e-12);
    QEL_NurbsSurface3d_ptr wall;
    wall.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-1, 2, -1), QEL_3dPoint(1, 2, -1), QEL_3dPoint(1, 2, 1),
                                       QEL_3dPoint(-1, 2, 1), QEL_Interval::Unit, QEL_Interval::Unit));
    op.setTrimSurface(QEL_Surface3d_ptr(wall));
    ASSERT_TRUE(op.run());
    EXPECT_NEAR(op.getResult(0)->getDomain().getMax(), 0.75, 1e-9);
    EXPECT_LT(op.getResult(1)->getPointAtStart().Dist(QEL_3dPoint(0, 2, 0)), 1e-9);
    // A tool that misses makes nothing.
    op.setTrimSurface(QEL_Surface3d_ptr());
    // The plane z = 5 is parallel to the segment in z = 0. The surface has to be cleared first for
    // the plane to be used.
    op.setTrimPlane(QEL_Plane(QEL_3dPoint(0, 0, 5), QEL_3dVector::ZAxis));
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getResult(0).DataPtr(), segment.DataPtr());
}

} // namespace
