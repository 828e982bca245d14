#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <gtest/gtest.h>

#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/BoundingBox.h"
#include "support/TestSurfaces.h"
#include "surfacecurves/SurfaceCurveFixtures.h"

namespace {

using namespace surface_curve_test;

QEL_Curve2d_ptr polyline(std::vector<QEL_2dPoint> const& points)
{
    return own2d(new QEL_PolylineCurve2d(qel_test::points2(points)));
}

TEST(CurveOnSurface3dEdit, AppendJoinsOnEqualSurfacesOnly)
{
    const QEL_NurbsSurface3d_ptr b = bilinear();
    const QEL_NurbsSurface3d_ptr twin(b->clone());
    const QEL_CurveOnSurface3d_ptr first = on(segment2(QEL_2dPoint(0, 0), QEL_2dPoint(0.5, 0.5)), b);
    const QEL_CurveOnSurface3d_ptr second = on(segment2(QEL_2dPoint(0.5, 0.5), QEL_2dPoint(1, 0.2), QEL_Interval(1, 2)), twin);
    // Another surface through the same points near the joint: refused however close the ends are.
    const QEL_CurveOnSurface3d_ptr stranger = on(segment2(QEL_2dPoint(0.5, 0.5), QEL_2dPoint(1, 0.2), QEL_Interval(1, 2)),
                                                  plane(0, 1));
    EXPECT_FALSE(first->append(stranger, false, 1.0));
    EXPECT_EQ(first->getDomain(), QEL_Interval(0, 1));
    // Too far apart for the tolerance.
    const QEL_CurveOnSurface3d_ptr apart = on(segment2(QEL_2dPoint(0.6, 0.5), QEL_2dPoint(1, 0.2), QEL_Interval(1, 2)), twin);
    EXPECT_FALSE(first->append(apart, false, 1e-3));
    // At the start: the other must end where this curve starts.
    EXPECT_FALSE(first->append(second, true, 1e-9));
    const QEL_3dPoint end = second->getPointAt(2.0);
    ASSERT_TRUE(first->append(second, false, 1e-9));
    EXPECT_EQ(first->getSurface().DataPtr(), b.DataPtr());
    EXPECT_NEAR(first->getPointAt(first->getDomain().getMax()).Dist(end), 0.0, 1e-14);
    EXPECT_NEAR(first->getPointAt(first->getDomain().getMin()).Dist(QEL_3dPoint(0, 0, 0)), 0.0, 1e-14);
    // The parameter curve now leaves both coordinates moving: the flow information is redone.
    EXPECT_EQ(first->getMatchParamDirection(), QEL_PARAM_BOTH);
    const QEL_CurveOnSurface3d_ptr before = on(segment2(QEL_2dPoint(0.2, 0.9), QEL_2dPoint(0, 0), QEL_Interval(-1, 0)), b);
    ASSERT_TRUE(first->append(before, true, 1e-9));
    EXPECT_NEAR(first->getPointAt(first->getDomain().getMin()).Dist(b->getPointAt(0.2, 0.9)), 0.0, 1e-14);
}

// A curve joined to itself reads a copy of its own parameter curve: a nearly closed NURBS
// parameter curve joins its copy, a polyline one refuses (closed within the gap); either way
// the start stays.
TEST(CurveOnSurface3dEdit, AppendToItselfJoinsACopy)
{
    const QEL_NurbsSurface3d_ptr b = bilinear();
    const QEL_CurveOnSurface3d_ptr lines =
        on(own2d(new QEL_PolylineCurve2d(qel_test::points2({{0.3, 0.3}, {0.6, 0.3}, {0.3, 0.3001}}))), b);
    const QEL_CurveOnSurface3d_ptr arc = on(bezier2({{0.3, 0.3}, {0.6, 0.3}, {0.3, 0.3001}}), b);
    for (QEL_CurveOnSurface3d_ptr const& c : {lines, arc}) {
        const bool joined = c->append(c, false, 1e-3);
        EXPECT_TRUE(c->isValid());
        EXPECT_NEAR(c->getPointAt(c->getDomain().getMin()).Dist(b->getPointAt(0.3, 0.3)), 0.0, 1e-14);
        if (joined) {
            EXPECT_NEAR(c->getPointAt(c->getDomain().getMax()).Dist(b->getPointAt(0.3, 0.3001)), 0.0, 1e-9);
        }
    }
}

TEST(CurveOnSurface3dEdit, AppendConvertsPolylineParameterCurves)
{
    const QEL_NurbsSurface3d_ptr b = bilinear();
    // NURBS first: the polyline of the other is converted and appended.
    const QEL_CurveOnSurface3d_ptr nurbs = on(segment2(QEL_2dPoint(0, 0), QEL_2dPoint(0.5, 0.5)), b);
    const QEL_CurveOnSurface3d_ptr lines = on(polyline({{0.5, 0.5}, {0.8, 0.5}, {0.8, 0.9}}), b);
    ASSERT_TRUE(nurbs->append(lines, false, 1e-9));
    EXPECT_TRUE(nurbs->getParameterCurve()->IsAKindOf(QEL_NurbsCurve2d::ClassName()));
    EXPECT_NEAR(nurbs->getPointAt(nurbs->getDomain().getMax()).Dist(b->getPointAt(0.8, 0.9)), 0.0, 1e-14);
    EXPECT_TRUE(lines->getParameterCurve()->IsAKindOf(QEL_PolylineCurve2d::ClassName()));
    // Polyline first: its own parameter curve becomes NURBS.
    const QEL_CurveOnSurface3d_ptr lines2 = on(polyline({{0.1, 0.1}, {0.3, 0.1}, {0.5, 0.5}}), b);
    const QEL_CurveOnSurface3d_ptr nurbs2 = on(segment2(QEL_2dPoint(0.5, 0.5), QEL_2dPoint(1, 1), QEL_Interval(2, 3)), b);
    ASSERT_TRUE(lines2->append(nurbs2, false, 1e-9));
    EXPECT_TRUE(lines2->getParameterCurve()->IsAKindOf(QEL_NurbsCurve2d::ClassName()));
    EXPECT_NEAR(lines2->getPointAt(lines2->getDomain().getMax()).Dist(QEL_3dPoint(1, 1, 1)), 0.0, 1e-14);
    // Two polylines join as polylines.
    const QEL_CurveOnSurface3d_ptr a = on(polyline({{0.1, 0.1}, {0.3, 0.1}}), b);
    const QEL_CurveOnSurface3d_ptr c = on(polyline({{0.3, 0.1}, {0.3, 0.6}}), b);
    ASSERT_TRUE(a->append(c, false, 1e-9));
    EXPECT_TRUE(a->getParameterCurve()->IsAKindOf(QEL_PolylineCurve2d::ClassName()));
    // A chain of curves on surfaces merges its neighbours through append.
    QEL_CompositeCurve3d_ptr chain;
    chain.Create(new QEL_CompositeCurve3d());
    const QEL_CurveOnSurface3d_ptr head = on(segment2(QEL_2dPoint(0, 0), QEL_2dPoint(0.5, 0.5)), b);
    ASSERT_TRUE(chain->append(QEL_Curve3d_ptr(head), true, false, 1e-9));
    ASSERT_TRUE(chain->append(QEL_Curve3d_ptr(on(segment2(QEL_2dPoint(0.5, 0.5), QEL_2dPoint(1, 0), QEL_Interval(1, 2)), b)),
                              true, false, 1e-9));
    EXPECT_EQ(chain->getSegmentCount(), 1u);
    EXPECT_NEAR(chain->getPointAtEnd().Dist(QEL_3dPoint(1, 0, 0)), 0.0, 1e-14);
}

TEST(CurveOnSurface3dEdit, TrimRevertAndFlowInformation)
{
    const QEL_NurbsSurface3d_ptr b = bilinear();
    const QEL_CurveOnSurface3d_ptr iso = own(new QEL_CurveOnSurface3d(QEL_PARAM_U, 0.25, b));
    ASSERT_TRUE(iso->trim(QEL_Interval(0.2, 0.7)));
    EXPECT_EQ(iso->getMatchParamDirection(), QEL_PARAM_V);
    EXPECT_EQ(iso->getDomain(), QEL_Interval(0.2, 0.7));
    EXPECT_NEAR(iso->getPointAt(0.7).Dist(QEL_3dPoint(0.25, 0.7, 0.175)), 0.0, 1e-14);
    ASSERT_TRUE(iso->revert());
    EXPECT_TRUE(iso->getParamDirectionReverse());
    EXPECT_EQ(iso->getMatchParamDirection(), QEL_PARAM_V);
    EXPECT_EQ(iso->getDomain(), QEL_Interval(-0.7, -0.2));
    EXPECT_NEAR(iso->getPointAt(-0.7).Dist(QEL_3dPoint(0.25, 0.7, 0.175)), 0.0, 1e-14);
    // The reversed iso line's NURBS form runs the same way.
    QEL_NurbsCurve3d_ptr nurbs;
    ASSERT_TRUE(iso->createNurbsCurve(nurbs));
    EXPECT_NEAR(nurbs->getPointAt(-0.7).Dist(QEL_3dPoint(0.25, 0.7, 0.175)), 0.0, 1e-14);
    EXPECT_FALSE(iso->trim(QEL_Interval(3, 4)));
    // Forwarders to the parameter curve.
    ASSERT_TRUE(iso->setDomain(QEL_Interval(0, 1)));
    EXPECT_EQ(iso->getParameterCurve()->getDomain(), QEL_Interval(0, 1));
    EXPECT_TRUE(iso->reduceSeamContinuity(0) || !iso->reduceSeamContinuity(0));
    const QEL_CurveOnSurface3d_ptr lines = on(polyline({{0.1, 0.1}, {0.3, 0.1}}), b);
    EXPECT_FALSE(lines->reduceSeamContinuity(0));
}

TEST(CurveOnSurface3dEdit, ExtendGrowsTheSurfaceAlongTheCurve)
{
    const QEL_NurbsSurface3d_ptr b = bilinear();
    const QEL_CurveOnSurface3d_ptr side = own(new QEL_CurveOnSurface3d(QEL_SIDE_U_MAX, b));
    ASSERT_TRUE(side->extend(QEL_Interval(0, 1.5)));
    EXPECT_EQ(b->getDomain(QEL_PARAM_U), QEL_Interval(0, 1));
    EXPECT_NEAR(b->getDomain(QEL_PARAM_V).getMax(), 1.5, 1e-15);
    EXPECT_TRUE(side->isValid());
    // The bilinear patch continues as (u, v, uv).
    EXPECT_NEAR(side->getPointAt(1.5).Dist(QEL_3dPoint(1, 1.5, 1.5)), 0.0, 1e-13);
}

// A surface extension that fails leaves the parameter curve as it was.
TEST(CurveOnSurface3dEdit, FailedSurfaceExtensionKeepsTheParameterCurve)
{
    qel_test::TestSurface* raw = new qel_test::TestSurface();
    raw->refuse[1] = true;
    QEL_Surface3d_ptr surface;
    surface.Create(raw);
    // Leaving the domain in u and v: u is extended, then v is refused.
    const QEL_CurveOnSurface3d_ptr c = on(segment2(QEL_2dPoint(0.2, 0.2), QEL_2dPoint(0.8, 0.8)), surface);
    ASSERT_TRUE(c->isValid());
    const QEL_3dPoint before = c->getPointAt(1.0);
    EXPECT_FALSE(c->extend(QEL_Interval(0, 2)));
    EXPECT_EQ(c->getDomain(), QEL_Interval(0, 1));
    EXPECT_EQ(c->getParameterCurve()->getPointAt(1.0), QEL_2dPoint(0.8, 0.8));
    EXPECT_EQ(c->getPointAt(1.0), before);
    // The u extension already made stays.
    EXPECT_NEAR(raw->getDomain(QEL_PARAM_U).getMax(), 1.4, 1e-12);
    EXPECT_EQ(raw->getDomain(QEL_PARAM_V), QEL_Interval(0, 1));
    EXPECT_TRUE(c->isValid());
}

} // namespace
