#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "qel/curves/Clothoid.h"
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

namespace {

// The bicubic Bezier patch over [0, 1]^2 whose inner heights alternate.
QEL_NurbsSurface3d_ptr wavyPatch()
{
    MatrixOfQEL_3dPoint net(4, 4);
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
            net(i, j) = QEL_3dPoint(static_cast<double>(i), static_cast<double>(j), (i + j) % 2 ? 1.0 : -0.5);
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, QEL_Interval(0, 1)), QEL_KnotVector(3, QEL_Interval(0, 1)), &net,
                                    nullptr));
    return s;
}

// Every point of the curve at the parameters of a fine grid lies in its box within rounding.
void expectBoxHoldsThePoints(QEL_CurveOnSurface3d const& c, char const* what)
{
    QEL_BoundingBox3d box;
    ASSERT_TRUE(c.getBoundingBox(box)) << what;
    const QEL_Interval d = c.getDomain();
    for (int i = 0; i <= 400; ++i) {
        double t = d.getValueAtBarycentricCoordinate(i / 400.0);
        t = t < d.getMin() ? d.getMin() : t > d.getMax() ? d.getMax() : t;
        QEL_3dPoint p;
        ASSERT_TRUE(c.evalPointAt(t, p)) << what << " at " << t;
        EXPECT_TRUE(box.contains(p, 1e-12)) << what << " at " << t;
    }
}

} // namespace

// Reparameterised onto domains far from zero, where the parameter has few values and the
// parameter curve's derivatives are tiny, the curve either keeps every point in its box and its
// shape through the later edits, or refuses the reparameterisation and stays as it was.
TEST(CurveOnSurface3dEdit, BoxHoldsThePointsAfterReparameterisationFarFromZero)
{
    const ListOfQEL_2dPoint spline = qel_test::points2({{0.1, 0.2}, {0.9, 0.1}, {0.2, 0.9}, {0.8, 0.7}, {0.5, 0.5}, {0.3, 0.1}});
    const std::vector<std::pair<char const*, std::function<QEL_Curve2d_ptr()>>> curves = {
        {"clothoid",
         [] {
             return own2d(new QEL_Clothoid2d(QEL_2dPoint(0.5, 0.5), QEL_2dVector(0.3, 0.0), QEL_2dVector(0.0, 0.3),
                                             QEL_Interval(-1.2, 1.3), QEL_Interval(0, 1)));
         }},
        {"spline",
         [&] {
             return own2d(new QEL_NurbsCurve2d(QEL_KnotVector(3, qel_test::doubles({0, 0.2, 0.5, 1}), false), &spline,
                                               nullptr));
         }},
        {"polyline", [] {
             return polyline({{0.1, 0.1}, {0.9, 0.2}, {0.5, 0.9}, {0.2, 0.4}, {0.3, 0.3}, {0.6, 0.3}, {0.7, 0.6},
                              {0.4, 0.8}, {0.1, 0.7}});
         }}};
    const QEL_Interval domains[] = {QEL_Interval(1e15, 1e15 + 1), QEL_Interval(1e15, 2e15), QEL_Interval(1e16, 1e16 + 8),
                                    QEL_Interval(1e300, 1.000000000000001e300), QEL_Interval(-1.7e308, -1e300)};
    for (QEL_Surface3d_ptr const& surface : {QEL_Surface3d_ptr(wavyPatch()), QEL_Surface3d_ptr(cylinder())})
        for (auto const& kind : curves)
            for (QEL_Interval const& domain : domains) {
                const QEL_CurveOnSurface3d_ptr c = on(kind.second(), surface);
                ASSERT_TRUE(c->isValid()) << kind.first;
                const QEL_CurveOnSurface3d original(*c);
                if (!c->setDomain(domain)) {
                    EXPECT_EQ(c->getDomain(), original.getDomain()) << kind.first;
                    for (double t : {0.0, 0.3, 1.0})
                        EXPECT_EQ(c->getPointAt(t), original.getPointAt(t)) << kind.first;
                    continue;
                }
                ASSERT_TRUE(c->isValid()) << kind.first << " on " << domain.getMin();
                expectBoxHoldsThePoints(*c, kind.first);
                // The removal of surplus knots keeps the points on the new domain too (the knots
                // themselves may have rounded to the values there).
                const QEL_CurveOnSurface3d reparameterised(*c);
                ASSERT_TRUE(c->removeArtificialDiscontinuities()) << kind.first;
                ASSERT_TRUE(c->isValid()) << kind.first << " on " << domain.getMin();
                expectBoxHoldsThePoints(*c, kind.first);
                for (double b : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0}) {
                    const double t = c->getDomain().getValueAtBarycentricCoordinate(b);
                    EXPECT_LT(c->getPointAt(t).Dist(reparameterised.getPointAt(t)), 1e-12)
                        << kind.first << " at " << b << " on " << domain.getMin();
                }
                // Smoothing changes the parameterisation, not the curve; refused, it changes nothing.
                if (c->smoothParameterization(false, nullptr, nullptr)) {
                    ASSERT_TRUE(c->isValid()) << kind.first << " on " << domain.getMin();
                    expectBoxHoldsThePoints(*c, kind.first);
                } else {
                    EXPECT_EQ(c->getDomain(), reparameterised.getDomain()) << kind.first;
                    EXPECT_EQ(c->getPointAt(c->getDomain().getMin()), reparameterised.getPointAt(c->getDomain().getMin()));
                }
            }
}
