/*
 * Exercises connectCurves, which changes two curves in place so that the end of the first meets
 * the start of the second, with matching tangents from order 1 and matching curvature from order
 * 2. The tests copy control points or stored values first, connect, and then compare both the
 * joint and the parts that must not move. Besides plain NURBS curves they cover one curve closed
 * onto itself, refused input, composites and curves on surfaces.
 */
#include "SplitConnectTruth.h"

#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/NurbsCurveUtils.h"

#include <gtest/gtest.h>

using namespace split_connect_test;
namespace NCU = QEL_NurbsCurveUtils;

namespace {

// Ends at (4, 1.2, 0.3), while secondCubic starts at (4.3, 1.1, 0.5), so the pair has a real gap
// with midpoint (4.15, 1.15, 0.4). Each call builds a new curve, which the tests need because
// connecting changes its arguments.
QEL_NurbsCurve3d_ptr firstCubic()
{
    return clamped3(3, {{0, 0, 0}, {1, 0.5, 0}, {2, 1.5, 0.2}, {3, 1, 0.4}, {4, 1.2, 0.3}});
}
QEL_NurbsCurve3d_ptr secondCubic()
{
    // The domain [2, 3.5] neither continues that of the first curve nor has its length, so a join
    // that depended on matching parameters would show.
    return clamped3(3, {{4.3, 1.1, 0.5}, {5, 2, 0.4}, {6, 1.6, 0}, {7, 2.5, -0.3}, {8, 2, 0}}, 2.0, 3.5);
}

// Position, unit tangent and curvature vector of both sides of the joint.
void expectG2Joint(QEL_NurbsCurve3d_ptr const& a, QEL_NurbsCurve3d_ptr const& b, double tol)
{
    // Unit tangents and curvature vectors do not depend on the parametrisation, so curves with
    // different domains can be compared; plain derivatives could differ at a smooth joint. The
    // limits pick the side of the joint that belongs to each curve.
    const double ta = a->getDomain()[1], tb = b->getDomain()[0];
    EXPECT_LT(a->getPointAt(ta, QEL_LIMIT_FROM_BELOW).Dist(b->getPointAt(tb, QEL_LIMIT_FROM_ABOVE)), tol);
    EXPECT_LT((a->getTangentAt(ta, QEL_LIMIT_FROM_BELOW) - b->getTangentAt(tb, QEL_LIMIT_FROM_ABOVE)).Length(), tol);
    EXPECT_LT((a->getCurvatureVectorAt(ta, QEL_LIMIT_FROM_BELOW) - b->getCurvatureVectorAt(tb, QEL_LIMIT_FROM_ABOVE))
                  .Length(),
              tol);
}

} // namespace

TEST(ConnectCurves, OrderZeroMovesOnlyTheJoinedEndsToTheirMidpoint)
{
    QEL_NurbsCurve3d_ptr a = firstCubic(), b = secondCubic();
    // The control points are copied before the call, since the curves themselves are overwritten.
    const std::vector<QEL_3dPoint> pa = points(a), pb = points(b);
    NCU::connectCurves(a, b, 0);
    const std::vector<QEL_3dPoint> qa = points(a), qb = points(b);
    const QEL_3dPoint mid(0.5 * (pa[4][0] + pb[0][0]), 0.5 * (pa[4][1] + pb[0][1]), 0.5 * (pa[4][2] + pb[0][2]));
    EXPECT_LT(qa[4].Dist(mid), 1e-15);
    EXPECT_LT(qb[0].Dist(mid), 1e-15);
    for (size_t i = 0; i < 4; ++i) {
        // Exact equality: the other control points must not be touched, not even by rounding.
        EXPECT_EQ(qa[i], pa[i]);
        EXPECT_EQ(qb[i + 1], pb[i + 1]);
    }
}

TEST(ConnectCurves, OrderOneShiftsBothNeighboursByOneVector)
{
    QEL_NurbsCurve3d_ptr a = firstCubic(), b = secondCubic();
    const std::vector<QEL_3dPoint> pa = points(a), pb = points(b);
    NCU::connectCurves(a, b, 1);
    const std::vector<QEL_3dPoint> qa = points(a), qb = points(b);
    const QEL_3dPoint mid = pa[4] + 0.5 * (pb[0] - pa[4]);
    EXPECT_LT(qa[4].Dist(mid), 1e-15);
    EXPECT_LT(qb[0].Dist(mid), 1e-15);
    // The neighbours (3, 1, 0.4) and (5, 2, 0.4) keep their difference and move together until
    // their line passes through mid. mid lies about 0.38 off the old line, so the shift cannot be
    // zero, which the check on its length confirms.
    const QEL_3dVector shiftA = qa[3] - pa[3], shiftB = qb[1] - pb[1];
    EXPECT_LT((shiftA - shiftB).Length(), 1e-14);
    EXPECT_GT(shiftA.Length(), 1e-3);
    // The neighbours now lie on one line through the common point: the tangents agree.
    EXPECT_LT(CrossProduct(qa[3] - mid, qb[1] - mid).Length(), 1e-13);
    EXPECT_LT((a->getTangentAt(1.0, QEL_LIMIT_FROM_BELOW) - b->getTangentAt(2.0, QEL_LIMIT_FROM_ABOVE)).Length(), 1e-12);
    // Order 1 reaches no further than the neighbour: the third control point from the joint stays
    // exactly as it was.
    EXPECT_EQ(qa[2], pa[2]);
    EXPECT_EQ(qb[2], pb[2]);
}

TEST(ConnectCurves, OrderOneWithAStraightSegmentPutsTheCommonPointOnTheNeighbourLine)
{
    // A segment of degree 1 has its far end as the neighbour of the joint. Shifting that would
    // move the start of the curve, so here both neighbours stay and the common point moves onto
    // the line between them.
    QEL_NurbsCurve3d_ptr a = clamped3(1, {{0, 0, 0}, {1, 0.3, 0}});
    QEL_NurbsCurve3d_ptr b = secondCubic();
    const QEL_3dPoint A1 = points(a)[0], B1 = points(b)[1];
    NCU::connectCurves(a, b, 1);
    const QEL_3dPoint P = points(a)[1];
    EXPECT_LT(P.Dist(points(b)[0]), 1e-15);
    // A vanishing cross product means that P lies on the line through A1 and B1.
    EXPECT_LT(CrossProduct(P - A1, B1 - A1).Length(), 1e-13);
    EXPECT_EQ(points(a)[0], A1);
    EXPECT_EQ(points(b)[1], B1);
}

TEST(ConnectCurves, CoincidingNeighboursMoveOnlyTheCommonPoint)
{
    // A1 = B1: no line through them; the ends still meet and nothing becomes NaN.
    QEL_NurbsCurve3d_ptr a = clamped3(2, {{0, 0, 0}, {1, 1, 0}, {1.5, 0, 0}});
    QEL_NurbsCurve3d_ptr b = clamped3(2, {{0.5, 0, 0}, {1, 1, 0}, {2, 0, 0}});
    NCU::connectCurves(a, b, 1);
    // Midway between (1.5, 0, 0) and (0.5, 0, 0). The tangents are not compared: the first curve
    // arrives from (1, 1, 0) and the second leaves towards the same point, so they are opposite.
    EXPECT_LT(points(a)[2].Dist(QEL_3dPoint(1, 0, 0)), 1e-15);
    EXPECT_LT(points(b)[0].Dist(QEL_3dPoint(1, 0, 0)), 1e-15);
    EXPECT_EQ(points(a)[1], QEL_3dPoint(1, 1, 0));
}

TEST(ConnectCurves, OrderTwoBetweenCubicsMatchesCurvatureAndKeepsTheFarEnds)
{
    QEL_NurbsCurve3d_ptr a = firstCubic(), b = secondCubic();
    // The far ends are recorded before the call, because matching curvature moves more control
    // points than order 1 does and must still not reach them.
    const QEL_3dPoint startA = a->getPointAtStart(), endB = b->getPointAtEnd();
    NCU::connectCurves(a, b, 2);
    expectG2Joint(a, b, 1e-9);
    EXPECT_LT(a->getPointAtStart().Dist(startA), 1e-15);
    EXPECT_LT(b->getPointAtEnd().Dist(endB), 1e-15);
}

TEST(ConnectCurves, PlanarOrderTwoMatchesCurvature)
{
    QEL_NurbsCurve2d_ptr a = clamped2(3, {{0, 0}, {1, 0.5}, {2, 1.5}, {3, 1}, {4, 1.2}});
    QEL_NurbsCurve2d_ptr b = clamped2(3, {{4.3, 1.1}, {5, 2}, {6, 1.6}, {7, 2.5}, {8, 2}});
    // An order of 4 exceeds the degree 3 of both curves; the join still has to deliver position,
    // tangent and curvature.
    NCU::connectCurves(a, b, 4);
    EXPECT_LT(a->getPointAtEnd().Dist(b->getPointAtStart()), 1e-9);
    EXPECT_LT((a->getTangentAt(1.0, QEL_LIMIT_FROM_BELOW) - b->getTangentAt(0.0, QEL_LIMIT_FROM_ABOVE)).Length(), 1e-9);
    EXPECT_LT((a->getCurvatureVectorAt(1.0, QEL_LIMIT_FROM_BELOW) - b->getCurvatureVectorAt(0.0, QEL_LIMIT_FROM_ABOVE))
                  .Length(),
              1e-9);
}

TEST(ConnectCurves, HigherOrderWithAShortReachKeepsGeometricCurvature)
{
    // Degree 2 reaches order 2 only; the quintic takes the order 3 the other cannot match.
    QEL_NurbsCurve3d_ptr a = clamped3(2, {{0, 0, 0}, {1, 1, 0}, {2, 1.2, 0.1}, {3, 0.8, 0.2}});
    std::vector<QEL_3dPoint> q;
    for (int i = 0; i < 9; ++i)
        q.emplace_back(3.2 + i, std::sin(0.7 * i), 0.1 * i);
    QEL_NurbsCurve3d_ptr b = clamped3(5, q);
    // Curvature is checked although order 3 was asked for, as that is the highest order both
    // curves can share.
    NCU::connectCurves(a, b, 3);
    expectG2Joint(a, b, 1e-8);
}

TEST(ConnectCurves, OneCurveGivenTwiceIsClosed)
{
    // Eight points on a rising helix end at angle 5.6, short of a full turn, and at height 0.35,
    // so the curve starts out open.
    std::vector<QEL_3dPoint> q;
    for (int i = 0; i < 8; ++i)
        q.emplace_back(std::cos(0.8 * i), std::sin(0.8 * i), 0.05 * i);
    for (int order : {0, 2}) {
        // A new curve for each order; otherwise order 2 would start from the curve that order 0
        // has already closed.
        QEL_NurbsCurve3d_ptr c = clamped3(3, q);
        // Both arguments are the same object, so the changes at its end and at its start must not
        // overwrite each other.
        NCU::connectCurves(c, c, order);
        EXPECT_LT(c->getPointAtStart().Dist(c->getPointAtEnd()), 1e-9) << order;
        if (order == 2) {
            EXPECT_LT((c->getTangentAt(0.0, QEL_LIMIT_FROM_ABOVE) - c->getTangentAt(1.0, QEL_LIMIT_FROM_BELOW)).Length(),
                      1e-9);
            EXPECT_LT((c->getCurvatureVectorAt(0.0, QEL_LIMIT_FROM_ABOVE) -
                       c->getCurvatureVectorAt(1.0, QEL_LIMIT_FROM_BELOW))
                          .Length(),
                      1e-9);
        }
    }
}

TEST(ConnectCurves, ZeroLegsOnBothSidesMeetHalfway)
{
    // Both end legs vanish (doubled end points): the weight is 0.5, not 0/0.
    QEL_NurbsCurve3d_ptr a = clamped3(3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {3, 1, 0}});
    QEL_NurbsCurve3d_ptr b = clamped3(3, {{4, 1, 0}, {4, 1, 0}, {5, 0, 0}, {6, 1, 0}, {7, 0, 0}});
    NCU::connectCurves(a, b, 2);
    const QEL_3dPoint joint = a->getPointAtEnd();
    EXPECT_LT(joint.Dist(b->getPointAtStart()), 1e-9);
    // Halfway between (3, 1, 0) and (4, 1, 0). A weight of 0/0 would give a NaN distance, which
    // fails EXPECT_LT.
    EXPECT_LT(joint.Dist(QEL_3dPoint(3.5, 1, 0)), 1e-9);
}

TEST(ConnectCurves, RefusedPairsStayBitForBit)
{
    // This curve is shared by two cases, which works because a refused call leaves it unchanged.
    QEL_NurbsCurve3d_ptr open = firstCubic();
    open->makeUniform(QEL_Interval(0.0, 1.0)); // no longer clamped
    struct Case {
        const char* name;
        QEL_NurbsCurve3d_ptr a, b;
        int continuity;
    };
    const Case cases[] = {{"negative continuity", firstCubic(), secondCubic(), -1},
                          {"first end not clamped", open, secondCubic(), 2},
                          {"second start not clamped", secondCubic(), open, 0},
                          {"empty second", firstCubic(), QEL_NurbsCurve3d_ptr(), 1}};
    for (Case c : cases) {
        // Snapshots of the stored numbers are compared bit by bit, so even a change that is undone
        // with a rounding error would show. A null curve has nothing to store.
        const std::vector<double> sa = stored(c.a);
        const std::vector<double> sb = c.b.IsNull() ? std::vector<double>() : stored(c.b);
        NCU::connectCurves(c.a, c.b, c.continuity);
        EXPECT_TRUE(sameBits(stored(c.a), sa)) << c.name;
        if (c.b.IsValid()) {
            EXPECT_TRUE(sameBits(stored(c.b), sb)) << c.name;
        }
    }
}

TEST(ConnectCurves, CompositesJoinTheirEndSegmentsInPlace)
{
    QEL_NurbsCurve3d_ptr first = firstCubic(), second = secondCubic();
    QEL_CompositeCurve3d_ptr chain;
    chain.Create(new QEL_CompositeCurve3d(QEL_Curve3d_ptr(first)));
    // The tail starts at the end point of the first curve and at its end parameter 1, so that
    // append accepts it as a continuation.
    QEL_NurbsCurve3d_ptr tail = clamped3(2, {first->getPointAtEnd(), {5, 1, 1}, {6, 3, 1}}, 1.0, 2.0);
    ASSERT_TRUE(chain->append(QEL_Curve3d_ptr(tail), false, false, 1e-6));
    QEL_Curve3d_ptr a(chain), b(second);
    NCU::connectCurves(a, b, 0);
    // tail is the handle given to the chain, so a moved end here shows that the segment itself was
    // changed and not a copy of it.
    EXPECT_LT(tail->getPointAtEnd().Dist(second->getPointAtStart()), 1e-15);
    EXPECT_LT(chain->getPointAtEnd().Dist(second->getPointAtStart()), 1e-15);

    // A chain ending in a polyline and a kind without NURBS form change nothing.
    QEL_PolylineCurve3d_ptr line;
    line.Create(new QEL_PolylineCurve3d(points3({second->getPointAtEnd(), {9, 9, 9}})));
    // The domain continues the 3.5 at which secondCubic ends, as the polyline is appended to that
    // curve.
    line->setDomain(QEL_Interval(3.5, 4.5));
    QEL_CompositeCurve3d_ptr other;
    other.Create(new QEL_CompositeCurve3d(QEL_Curve3d_ptr(secondCubic())));
    ASSERT_TRUE(other->append(QEL_Curve3d_ptr(line), false, false, 1e-6));
    QEL_NurbsCurve3d_ptr next = firstCubic();
    // One snapshot serves both calls below: neither may change next.
    const std::vector<double> before = stored(next);
    QEL_Curve3d_ptr c(other), d(next), e(line);
    NCU::connectCurves(c, d, 1);
    NCU::connectCurves(e, d, 0);
    EXPECT_TRUE(sameBits(stored(next), before));
}

TEST(ConnectCurves, CurvesOnOneSurfaceJoinInTheParameterPlane)
{
    // The corner (2, 2, 1) lies off the plane of the other three, so the surface is twisted and
    // the 3D checks do not follow from a flat shape.
    QEL_NurbsSurface3d_ptr plane;
    plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(2, 2, 1),
                                        QEL_3dPoint(0, 2, 0), QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)));
    QEL_Surface3d_ptr surface(plane);
    QEL_NurbsCurve2d_ptr p1 = clamped2(2, {{0.1, 0.1}, {0.3, 0.5}, {0.5, 0.4}, {0.6, 0.6}});
    QEL_NurbsCurve2d_ptr p2 = clamped2(2, {{0.62, 0.58}, {0.7, 0.9}, {0.9, 0.8}}, 1.0, 2.0);
    QEL_CurveOnSurface3d_ptr c1, c2;
    c1.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(p1), surface, false, false));
    c2.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(p2), surface, false, false));
    // The curves hold their parameter curves themselves: the join shows through them.
    QEL_NurbsCurve2d_ptr n1(c1->getParameterCurve()), n2(c2->getParameterCurve());
    ASSERT_TRUE(n1.IsValid() && n2.IsValid());
    NCU::connectCurves(c1, c2, 1);
    // The midpoint of (0.6, 0.6) and (0.62, 0.58) in the parameter plane.
    EXPECT_LT(n1->getPointAtEnd().Dist(QEL_2dPoint(0.61, 0.59)), 1e-15);
    EXPECT_LT(n2->getPointAtStart().Dist(QEL_2dPoint(0.61, 0.59)), 1e-15);
    EXPECT_LT(c1->getPointAtEnd().Dist(c2->getPointAtStart()), 1e-14);
    // Equal directions in the parameter plane at one point of one surface give equal directions in
    // space. Both curves are evaluated at 1, where the first ends and the second starts.
    EXPECT_LT((c1->getTangentAt(1.0, QEL_LIMIT_FROM_BELOW) - c2->getTangentAt(1.0, QEL_LIMIT_FROM_ABOVE)).Length(),
              1e-12);

    // On two surfaces the ends are matched in space through the feet on the surfaces: the 3D
    // ends meet; for continuity 1 the first curve's neighbour turns to the second's tangent as it
    // was before its end moved, so the tangents agree only roughly.
    QEL_NurbsSurface3d_ptr other;
    // A copy of the same shape but a separate object, so the two curves no longer share their
    // surface.
    other.Create(new QEL_NurbsSurface3d(*plane));
    QEL_CurveOnSurface3d_ptr c3;
    c3.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(clamped2(2, {{0.6, 0.6}, {0.2, 0.9}, {0.1, 0.1}}, 1.0, 2.0)),
                                       QEL_Surface3d_ptr(other), false, false));
    NCU::connectCurves(c1, c3, 1);
    EXPECT_LT(c1->getPointAtEnd().Dist(c3->getPointAtStart()), 1e-9);
    // The length of this cross product is the sine of the angle between the unit tangents, so 1e-2
    // allows about half a degree. It does not tell a direction from its opposite.
    EXPECT_LT(CrossProduct(c1->getTangentAt(1.0, QEL_LIMIT_FROM_BELOW), c3->getTangentAt(1.0, QEL_LIMIT_FROM_ABOVE))
                  .Length(),
              1e-2);
}
