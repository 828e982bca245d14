/*
 * Checks point sampling on surfaces, dropping curves onto a reference, cutting polylines at the
 * border of an active area, and normals below control points. Most expected values can be read off
 * directly, because the test planes use x and y as their parameters. Where a test needs closest
 * points, a PlaneFeet object swaps in simple clamping functions for its lifetime. The active area
 * is tested first with a plain predicate for a round hole, then through the public functions with
 * a real face. Refused calls are also checked for leaving their output as it was.
 */
#include <gtest/gtest.h>

#include "support/TestCurves.h"
#include "support/TestSurfaces.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Line.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/SelectionUtils.h"
#include "qel/utils/SurfaceUtils.h"
#include "qel/topology/Face.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/utils/detail/ActiveArea.h"
#include "qel/utils/detail/UtilsDistanceServices.h"

namespace {
using qel_test::adopt;
using qel_test::TestSurface;
using Services = qel_detail::UtilsDistanceServices;

// The plane z = 0 over [0, 1] x [0, 2].
QEL_Surface3d_ptr plane(double u1 = 1.0, double v1 = 2.0)
{
    // Origin and unit axes make the point at (u, v) equal to (u, v, 0), so the domain set below is
    // also the extent in space.
    auto* s = new TestSurface(qel_test::PlanePatch{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    s->domain[0] = QEL_Interval(0.0, u1);
    s->domain[1] = QEL_Interval(0.0, v1);
    return adopt<QEL_Surface3d_ptr>(s);
}

// Feet on the plane z = 0 over [0, 1] x [0, 2], clamped into the domain.
bool planeFoot(QEL_3dPoint const& p, QEL_Surface3d_ptr const&, QEL_3dPoint& foot, QEL_2dPoint* uv, double*,
               QEL_CurveSide* sides)
{
    // Clamping stands in for the closest point search: (-0.5, 0.5, 1) gives the foot (0, 0.5, 0)
    // with uv (0, 0.5). The surface passed in is not looked at, so the limits 1 and 2 hold for
    // whatever surface a test uses.
    const double u = std::fmin(std::fmax(p[0], 0.0), 1.0);
    const double v = std::fmin(std::fmax(p[1], 0.0), 2.0);
    foot = QEL_3dPoint(u, v, 0.0);
    if (uv)
        *uv = QEL_2dPoint(u, v);
    if (sides) {
        // Exact comparison works because clamping returns the limit itself. A point beyond an edge
        // and one right above it therefore both report that edge.
        sides[0] = u == 0.0 ? QEL_CURVE_START : u == 1.0 ? QEL_CURVE_END : QEL_CURVE_NEITHER_END;
        sides[1] = v == 0.0 ? QEL_CURVE_START : v == 2.0 ? QEL_CURVE_END : QEL_CURVE_NEITHER_END;
    }
    return true;
}
bool planeFootFrom(QEL_3dPoint const& p, QEL_Surface3d_ptr const& s, QEL_2dPoint const&, QEL_Interval&, QEL_Interval&,
                   QEL_3dPoint& foot, QEL_2dPoint* uv, double* distance, QEL_CurveSide* sides)
{
    // The starting guess and the search ranges are ignored; on a plane the clamped foot does not
    // depend on them.
    return planeFoot(p, s, foot, uv, distance, sides);
}

// Swaps the closest point functions while it lives. They are static and shared by all tests in the
// process, so the destructor must put them back, which it also does when an ASSERT leaves the test
// early.
struct PlaneFeet {
    PlaneFeet()
    {
        Services::closestOnSurface = &planeFoot;
        Services::closestOnSurfaceFrom = &planeFootFrom;
    }
    ~PlaneFeet()
    {
        // Restores the defaults, not what was found at construction, so two of these must not
        // overlap: the inner one would end the outer one's effect.
        Services::closestOnSurface = &Services::defaultClosestOnSurface;
        Services::closestOnSurfaceFrom = &Services::defaultClosestOnSurfaceFrom;
    }
};

// The size check must stop the loop before it reads past the end of got. It returns from this
// helper alone; the calling test goes on.
void expectPoints(ListOfQEL_3dPoint const& got, std::vector<QEL_3dPoint> const& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR((got[i] - want[i]).Length(), 0.0, 1e-12) << i;
}
} // namespace

TEST(SurfaceUtils, EdgePointsRunAlongEachSide)
{
    const QEL_Surface3d_ptr s = plane();
    ListOfQEL_3dPoint points;
    // The count includes both ends of the side: 3 points along u = 1 fall at v = 0, 1, 2. Each
    // successful call replaces the list, as the shorter result of the next call shows.
    ASSERT_TRUE(QEL_SurfaceUtils::getEdgePoints(points, s, QEL_SIDE_U_MAX, 3));
    expectPoints(points, {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}});
    ASSERT_TRUE(QEL_SurfaceUtils::getEdgePoints(points, s, QEL_SIDE_V_MAX, 2));
    expectPoints(points, {{0, 2, 0}, {1, 2, 0}});
    ASSERT_TRUE(QEL_SurfaceUtils::getEdgePoints(points, s, QEL_SIDE_U_MIN, 2));
    expectPoints(points, {{0, 0, 0}, {0, 2, 0}});
    ASSERT_TRUE(QEL_SurfaceUtils::getEdgePoints(points, s, QEL_SIDE_V_MIN, 3));
    expectPoints(points, {{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}});
    // Refused: the list stays.
    EXPECT_FALSE(QEL_SurfaceUtils::getEdgePoints(points, s, QEL_SIDE_U_MAX, 1));
    EXPECT_FALSE(QEL_SurfaceUtils::getEdgePoints(points, s, QEL_SIDE_NONE, 3));
    EXPECT_FALSE(QEL_SurfaceUtils::getEdgePoints(points, QEL_Surface3d_ptr(), QEL_SIDE_U_MAX, 3));
    // The three points are still those of the V_MIN call.
    EXPECT_EQ(points.size(), 3u);
}

TEST(SurfaceUtils, IsolineAndSpanPoints)
{
    const QEL_Surface3d_ptr s = plane();
    ListOfQEL_2dPoint uv;
    // The named parameter is the one held fixed: u stays 0.25 while v runs over 0, 1, 2, so the
    // middle point is (0.25, 1).
    ASSERT_TRUE(QEL_SurfaceUtils::getIsolinePoints(uv, s, QEL_PARAM_U, 0.25, 3));
    ASSERT_EQ(uv.size(), 3u);
    EXPECT_EQ(uv[1], QEL_2dPoint(0.25, 1.0));
    ListOfQEL_3dPoint xyz;
    ASSERT_TRUE(QEL_SurfaceUtils::getIsolinePoints(xyz, s, QEL_PARAM_V, 1.5, 5));
    expectPoints(xyz, {{0, 1.5, 0}, {0.25, 1.5, 0}, {0.5, 1.5, 0}, {0.75, 1.5, 0}, {1, 1.5, 0}});
    EXPECT_FALSE(QEL_SurfaceUtils::getIsolinePoints(uv, s, QEL_PARAM_U, 0.25, 1));

    // A bilinear NURBS patch with two spans in u (break at 0.5) and one in v.
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    for (double v : {0.0, 0.5, 1.0}) {
        values.Append(v);
        mult.Append(1);
    }
    // For degree 1, simple knots at 0, 0.5 and 1 carry three control points in u, and the net
    // below puts them at x = 0, 0.5, 1, so x equals u.
    const QEL_KnotVector ku(1, values, mult);
    const QEL_KnotVector kv(1, QEL_Interval(0, 1));
    auto* patch = new QEL_NurbsSurface3d(ku, kv, false);
    for (size_t j = 0; j < 2; ++j)
        for (size_t i = 0; i < 3; ++i)
            patch->setControlPoint(i, j, QEL_3dPoint(0.5 * static_cast<double>(i), static_cast<double>(j), 0));
    const QEL_Surface3d_ptr nurbs = adopt<QEL_Surface3d_ptr>(patch);
    ASSERT_TRUE(nurbs.IsValid() && nurbs->isValid());
    // Index 1 is the break at u = 0.5, sampled across v at 0, 0.5 and 1. Index 2 would be the end
    // of the domain and is refused.
    ASSERT_TRUE(QEL_SurfaceUtils::getSpanPoints(xyz, nurbs, QEL_PARAM_U, 1, 3));
    expectPoints(xyz, {{0.5, 0, 0}, {0.5, 0.5, 0}, {0.5, 1, 0}});
    EXPECT_FALSE(QEL_SurfaceUtils::getSpanPoints(xyz, nurbs, QEL_PARAM_U, 2, 3));
    // One span in v, and a surface that is no NURBS surface.
    EXPECT_FALSE(QEL_SurfaceUtils::getSpanPoints(xyz, nurbs, QEL_PARAM_V, 0, 3));
    EXPECT_FALSE(QEL_SurfaceUtils::getSpanPoints(uv, s, QEL_PARAM_U, 0, 3));
    EXPECT_EQ(xyz.size(), 3u);
}

// The face forms wait for faces (no face can be made yet).
TEST(SurfaceUtils, FailureOutputs)
{
    // A null surface gives the z axis rather than a zero vector, so the caller gets a unit vector
    // even on failure.
    EXPECT_EQ(QEL_SurfaceUtils::getNormalAt(QEL_NurbsSurface3d_ptr(), 0, 0), QEL_3dVector::ZAxis);
    QEL_NurbsSurface3d_ptr none;
    EXPECT_FALSE(QEL_SurfaceUtils::smoothSurface(none, true, 0.1));
    ListOfQEL_Curve3d_ptr curves;
    EXPECT_TRUE(QEL_SurfaceUtils::surfaceFromCurves(curves).IsNull());
}

// Four straight sides of the unit square, given in any order and orientation: one patch with
// the square's corners as its domain corners, flat inside.
TEST(SurfaceUtils, SurfaceFromCurvesFillsTheSquare)
{
    const QEL_3dPoint P[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    ListOfQEL_Curve3d_ptr curves;
    // Sides come in the order 2, 0, 3, 1, and the odd ones run backwards: side 1 goes from P[2] to
    // P[1]. Neighbours thus do not meet end to start, and the function has to sort and turn them.
    for (int i : {2, 0, 3, 1}) {
        QEL_Curve3d_ptr side;
        side.Create(i % 2 ? new QEL_NurbsCurve3d(P[(i + 1) % 4], P[i], QEL_Interval(0.0, 1.0))
                          : new QEL_NurbsCurve3d(P[i], P[(i + 1) % 4], QEL_Interval(0.0, 1.0)));
        curves.Append(side);
    }
    const QEL_Surface3d_ptr s = QEL_SurfaceUtils::surfaceFromCurves(curves);
    ASSERT_TRUE(s.IsValid());
    // The domain is read back, not assumed, since the test does not fix which intervals the patch
    // uses.
    const QEL_Interval u = s->getDomain(QEL_PARAM_U);
    const QEL_Interval v = s->getDomain(QEL_PARAM_V);
    const QEL_3dPoint corners[4] = {s->getPointAt(u[0], v[0]), s->getPointAt(u[1], v[0]), s->getPointAt(u[1], v[1]),
                                    s->getPointAt(u[0], v[1])};
    // Which domain corner lands on which point of the square is left open, so each point is
    // matched to its nearest corner.
    for (auto const& p : P) {
        double nearest = 1e300;
        for (auto const& c : corners)
            nearest = std::fmin(nearest, c.Dist(p));
        EXPECT_LE(nearest, 1e-9);
    }
    for (double a : {0.25, 0.5, 0.75})
        for (double b : {0.25, 0.5, 0.75})
            EXPECT_NEAR(s->getPointAt(u.getValueAtBarycentricCoordinate(a), v.getValueAtBarycentricCoordinate(b)).z,
                        0.0, 1e-12);
    // Three sides leave the loop open: no surface.
    curves.RemoveEnd();
    EXPECT_TRUE(QEL_SurfaceUtils::surfaceFromCurves(curves).IsNull());
}

TEST(SelectionUtils, RefusalsAndNormalDrops)
{
    const QEL_Surface3d_ptr s = plane();
    const QEL_Geometry3d_ptr reference(s);
    ListOfQEL_3dPoint vertices(5);
    // The first two vertices hang beyond the edge u = 0 of the plane, the third lies exactly above
    // it.
    for (double x : {-0.5, -0.25, 0.0, 0.25, 0.5})
        vertices.Append(QEL_3dPoint(x, 0.5, 1));
    QEL_PolylineCurve3d_ptr line;
    line.Create(new QEL_PolylineCurve3d(vertices));
    const QEL_Curve3d_ptr curve(line);
    // One degree too low and one too high; both give a null curve.
    for (int degree : {0, 33})
        EXPECT_TRUE(QEL_SelectionUtils::projectCurveToReference(curve, degree, reference, true, QEL_3dVector::Unset)
                        .IsNull());
    // A curve cannot serve as the reference here, even though it is a valid geometry.
    EXPECT_TRUE(QEL_SelectionUtils::projectCurveToReference(curve, 3, QEL_Geometry3d_ptr(curve), true,
                                                            QEL_3dVector::Unset)
                    .IsNull());
    ListOfQEL_Geometry3d_ptr references;
    QEL_3dPoint hit(9, 9, 9);
    const QEL_Line3d ray(QEL_3dPoint(0.2, 0.3, 5), QEL_3dVector(0, 0, -1));
    // With no references there is nothing to hit, and hit must keep its old value.
    EXPECT_FALSE(QEL_SelectionUtils::intersectReferences(references, QEL_3dPoint(0.2, 0.3, 5), ray, hit));
    EXPECT_EQ(hit, QEL_3dPoint(9, 9, 9));

    // Lives to the end of the test, so both the drop and the ray below run with the clamped feet.
    const PlaneFeet feet;
    // The half of the segment beyond the edge u = 0 is left out; a zero direction drops along the
    // normals.
    const QEL_Curve3d_ptr dropped =
        QEL_SelectionUtils::projectCurveToReference(curve, 3, reference, false, QEL_3dVector(0, 0, 0));
    ASSERT_TRUE(dropped.IsValid());
    // The input is a polyline, and the result stays one although degree 3 was asked for.
    ASSERT_TRUE(dropped.IsAKindOf("QEL_PolylineCurve3d"));
    EXPECT_NEAR((dropped->getPointAtStart() - QEL_3dPoint(0, 0.5, 0)).Length(), 0.0, 1e-12);
    EXPECT_NEAR((dropped->getPointAtEnd() - QEL_3dPoint(0.5, 0.5, 0)).Length(), 0.0, 1e-12);
    references.Append(reference);
    ASSERT_TRUE(QEL_SelectionUtils::intersectReferences(references, QEL_3dPoint(0.2, 0.3, 5), ray, hit));
    EXPECT_NEAR(hit.Dist(QEL_3dPoint(0.2, 0.3, 0)), 0.0, 1e-9);
}

namespace {
// Active outside the disc of radius 1.5 about (5, 0); the parameter plane lies flat in space.
int outsideHole(QEL_2dPoint const& p)
{
    // A point exactly on the circle counts as active because the test is a strict less-than: (3.5,
    // 0) gives 1, (3.51, 0) gives 0.
    return (p - QEL_2dPoint(5, 0)).Length() < 1.5 ? 0 : 1;
}
bool flat(QEL_2dPoint const& p, QEL_3dPoint& q)
{
    // Lifting without scaling makes a distance in space equal to the one in the parameter plane,
    // so the tolerance 0.01 can be read directly as a bound on x.
    q = QEL_3dPoint(p[0], p[1], 0);
    return true;
}
} // namespace

TEST(ActiveArea, BorderCrossingNeverStepsBeyondTheEnd)
{
    QEL_2dPoint x(7, 7);
    // Out of the hole at 3.5 on the way from 2 to 4.
    ASSERT_TRUE(qel_detail::findBorderCrossing(QEL_2dPoint(2, 0), QEL_2dPoint(4, 0), 0.01, outsideHole, flat, x));
    // The crossing lies on the inactive side of the border, at most the tolerance past it: between
    // 3.5 and 3.51.
    EXPECT_GE(x[0], 3.5);
    EXPECT_LE(x[0], 3.5 + 0.01);
    EXPECT_EQ(outsideHole(x), 0);
    // The border lies 0.2 beyond the end: not found.
    x = QEL_2dPoint(7, 7);
    // Both ends are active here, with the circle first met at 3.5 after the segment stops at 3.3.
    // A failed search must not write x.
    EXPECT_FALSE(qel_detail::findBorderCrossing(QEL_2dPoint(2.3, 0), QEL_2dPoint(3.3, 0), 0.01, outsideHole, flat, x));
    EXPECT_EQ(x, QEL_2dPoint(7, 7));
    // The same segment as in the first call, refused because of the much smaller tolerance.
    EXPECT_FALSE(qel_detail::findBorderCrossing(QEL_2dPoint(2, 0), QEL_2dPoint(4, 0), 1e-6, outsideHole, flat, x));
}

TEST(ActiveArea, PiecesAroundAHole)
{
    ListOfQEL_2dPoint vertices;
    std::vector<bool> active;
    for (double v : {0.0, 2.0, 4.0, 6.0, 8.0, 10.0}) {
        vertices.Append(QEL_2dPoint(v, 0));
        // 4 and 6 lie within 1.5 of the centre, so the flags are 1, 1, 0, 0, 1, 1. There must be
        // one flag per vertex.
        active.push_back(outsideHole(QEL_2dPoint(v, 0)) == 1);
    }
    // Binds tolerance, predicate and lift, leaving the three arguments with which the run
    // collector asks for a crossing between two neighbours.
    auto crossing = [](QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_2dPoint& x) {
        return qel_detail::findBorderCrossing(a, b, 0.01, outsideHole, flat, x);
    };
    ListOfQEL_PolylineCurve2d_ptr pieces;
    // The runs 0, 2 and 8, 10 are each extended to the hole by one crossing, near 3.5 and near
    // 6.5.
    qel_detail::collectActiveRuns(vertices, active, crossing, pieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->getPointAtStart(), QEL_2dPoint(0, 0));
    EXPECT_NEAR(pieces[0]->getPointAtEnd()[0], 3.5, 0.01);
    EXPECT_NEAR(pieces[1]->getPointAtStart()[0], 6.5, 0.01);
    EXPECT_EQ(pieces[1]->getPointAtEnd(), QEL_2dPoint(10, 0));
    // A lone active vertex whose crossings are not found is dropped, not carried into the next run.
    ListOfQEL_2dPoint lone;
    for (double v : {0.0, 1.0, 2.0, 3.0, 4.0})
        lone.Append(QEL_2dPoint(v, 0));
    // Reports no crossing at all, so a run consists of its active vertices alone.
    auto none = [](QEL_2dPoint const&, QEL_2dPoint const&, QEL_2dPoint&) { return false; };
    // Pieces are appended to the two already there. Vertex 1 stands alone and makes no curve;
    // vertices 3 and 4 become the third piece. Were vertex 1 carried over, that piece would start
    // at 1 and have three vertices.
    qel_detail::collectActiveRuns(lone, {false, true, false, true, true}, none, pieces);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[2]->getVertexCount(), 2u);
    EXPECT_EQ(pieces[2]->getPointAtStart(), QEL_2dPoint(3, 0));
}

TEST(ActiveArea, APolylineIsCutToTheActiveAreaOfAFace)
{
    // The flat face over [0, 10] x [-5, 5] with the square hole [3.5, 6.5] x [-1.5, 1.5].
    QEL_Surface3d_ptr plane;
    // Corner points and intervals agree, so the face's parameters are again x and y.
    plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, -5, 0), QEL_3dPoint(10, -5, 0), QEL_3dPoint(10, 5, 0),
                                        QEL_3dPoint(0, 5, 0), QEL_Interval(0, 10), QEL_Interval(-5, 5)));
    QEL_Face_ptr face;
    face.Create(new QEL_Face(plane));
    // The corners run clockwise, and the modulo below closes the loop with a segment from the last
    // back to the first.
    const QEL_2dPoint c[] = {QEL_2dPoint(3.5, -1.5), QEL_2dPoint(3.5, 1.5), QEL_2dPoint(6.5, 1.5),
                             QEL_2dPoint(6.5, -1.5)};
    ListOfQEL_Curve2d_ptr hole;
    for (int i = 0; i < 4; ++i) {
        QEL_Curve2d_ptr segment;
        segment.Create(new QEL_PolylineCurve2d(c[i], c[(i + 1) % 4], QEL_Interval(0, 1)));
        hole.Append(segment);
    }
    ASSERT_TRUE(face->addLoop(hole));
    ASSERT_TRUE(face->isValid());

    QEL_2dPoint x;
    // Along y = 0 the square's sides stand at 3.5 and 6.5, just where the round hole above
    // crossed, so the same numbers apply. The lower bound has a little slack, as the inside test
    // now runs on a face and not on an exact formula.
    ASSERT_TRUE(QEL_SurfaceUtils::checkEdgeIntersection(QEL_2dPoint(2, 0), QEL_2dPoint(4, 0), face, 0.01, x));
    EXPECT_GE(x.x, 3.5 - 1e-5);
    EXPECT_LE(x.x, 3.5 + 0.01);
    // The segment ends at 3, before the hole, so there is no border to find.
    EXPECT_FALSE(QEL_SurfaceUtils::checkEdgeIntersection(QEL_2dPoint(2, 0), QEL_2dPoint(3, 0), face, 0.01, x));
    EXPECT_FALSE(QEL_SurfaceUtils::checkEdgeIntersection(QEL_2dPoint(2, 0), QEL_2dPoint(4, 0), QEL_Face_ptr(), 0.01, x));

    ListOfQEL_2dPoint vertices;
    for (double v : {0.0, 2.0, 4.0, 6.0, 8.0, 10.0})
        vertices.Append(QEL_2dPoint(v, 0));
    QEL_PolylineCurve2d_ptr line;
    line.Create(new QEL_PolylineCurve2d(vertices));
    ListOfQEL_PolylineCurve2d_ptr pieces;
    ASSERT_TRUE(QEL_SurfaceUtils::extractActiveArea(pieces, line, face, 0.01));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->getPointAtStart(), QEL_2dPoint(0, 0));
    EXPECT_NEAR(pieces[0]->getPointAtEnd().x, 3.5, 0.01);
    EXPECT_NEAR(pieces[1]->getPointAtStart().x, 6.5, 0.01);
    EXPECT_EQ(pieces[1]->getPointAtEnd(), QEL_2dPoint(10, 0));
    // Refusals leave the pieces alone.
    EXPECT_FALSE(QEL_SurfaceUtils::extractActiveArea(pieces, line, face, 1e-6));
    EXPECT_FALSE(QEL_SurfaceUtils::extractActiveArea(pieces, line, QEL_Face_ptr(), 0.01));
    EXPECT_FALSE(QEL_SurfaceUtils::extractActiveArea(pieces, QEL_PolylineCurve2d_ptr(), face, 0.01));
    // Still the two pieces of the successful call, neither cleared nor added to.
    EXPECT_EQ(pieces.size(), 2u);
}

TEST(SurfaceUtils, NormalBelowAControlPoint)
{
    // A bilinear patch with a 2 x 2 net; getNormalAt takes control point indices, so 1, 1 names
    // the corner (1, 1, 0).
    auto* patch = new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                         QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1), QEL_Interval(0, 1));
    QEL_NurbsSurface3d_ptr s;
    s.Create(patch);
    // Without closest points, and for a control point that does not exist: the z axis.
    EXPECT_EQ(QEL_SurfaceUtils::getNormalAt(s, 1, 1), QEL_3dVector::ZAxis);
    const PlaneFeet feet;
    EXPECT_EQ(QEL_SurfaceUtils::getNormalAt(s, 5, 0), QEL_3dVector::ZAxis);
    // Lifting this corner bends the patch into (u, v, uv).
    s->setControlPoint(1, 1, QEL_3dPoint(1, 1, 1));
    // The foot of (1, 1, 1) on the plane stand-in is (1, 1): the normal of the bent patch there.
    QEL_3dVector want = CrossProduct(QEL_3dVector(1, 0, 1), QEL_3dVector(0, 1, 1));
    // At (1, 1) the derivatives are (1, 0, 1) along u and (0, 1, 1) along v. Their cross product
    // is (-1, -1, 1), which has to be scaled to unit length before comparing.
    want.normalize();
    EXPECT_NEAR((QEL_SurfaceUtils::getNormalAt(s, 1, 1) - want).Length(), 0.0, 1e-12);
}
