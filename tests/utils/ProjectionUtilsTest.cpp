#include <gtest/gtest.h>

#include <cmath>

#include "support/PointLists.h"
#include "support/TestCurves.h"
#include "support/TestSurfaces.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ProjectionUtils.h"
#include "qel/utils/detail/UtilsDistanceServices.h"

// The private steps of the projection, for the tests.
struct QEL_ProjectionUtilsTestAccess {
    static bool border(QEL_Surface3d_ptr const& s, QEL_2dPoint& p, QEL_SurfaceSide& side)
    {
        return QEL_ProjectionUtils::computeClosestDomainBorderPoint(s, p, side);
    }
    static QEL_NurbsCurve2d_ptr hermite(QEL_ListOfDouble const& t, ListOfQEL_2dPoint const& p,
                                        ListOfQEL_2dVector const& d, int first, int last)
    {
        return QEL_ProjectionUtils::interpolateHermitesch(t, p, d, first, last);
    }
    static QEL_NurbsCurve2d_ptr linear(QEL_ListOfDouble const& t, ListOfQEL_2dPoint const& p, int first, int last)
    {
        return QEL_ProjectionUtils::interpolateLinear(t, p, first, last);
    }
};

namespace {
using Access = QEL_ProjectionUtilsTestAccess;
using qel_test::adopt;
using qel_test::TestSurface;
using Services = qel_detail::UtilsDistanceServices;

// The plane z = 0 over [0, 10] x [0, 10], u along x and v along y.
QEL_Surface3d_ptr plane()
{
    auto* s = new TestSurface(qel_test::PlanePatch{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    s->domain[0] = QEL_Interval(0.0, 10.0);
    s->domain[1] = QEL_Interval(0.0, 10.0);
    return adopt<QEL_Surface3d_ptr>(s);
}

// Closed-form feet on that plane: the foot clamped into the domain.
bool planeFoot(QEL_3dPoint const& p, QEL_Surface3d_ptr const&, QEL_3dPoint& foot, QEL_2dPoint* uv, double* distance,
               QEL_CurveSide* sides)
{
    const double u = std::fmin(std::fmax(p[0], 0.0), 10.0);
    const double v = std::fmin(std::fmax(p[1], 0.0), 10.0);
    foot = QEL_3dPoint(u, v, 0.0);
    if (uv)
        *uv = QEL_2dPoint(u, v);
    if (distance)
        *distance = (p - foot).Length();
    if (sides) {
        sides[0] = u == 0.0 ? QEL_CURVE_START : u == 10.0 ? QEL_CURVE_END : QEL_CURVE_NEITHER_END;
        sides[1] = v == 0.0 ? QEL_CURVE_START : v == 10.0 ? QEL_CURVE_END : QEL_CURVE_NEITHER_END;
    }
    return true;
}

// Installs the plane's feet for one test and puts the default back.
struct PlaneFeet {
    PlaneFeet() { Services::closestOnSurface = &planeFoot; }
    ~PlaneFeet() { Services::closestOnSurface = &Services::defaultClosestOnSurface; }
};

QEL_Curve3d_ptr polyline(std::vector<QEL_3dPoint> const& points)
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    ListOfQEL_3dPoint q(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        values.Append(static_cast<double>(i));
        mult.Append(1);
        q.Append(points[i]);
    }
    return adopt<QEL_Curve3d_ptr>(new QEL_NurbsCurve3d(QEL_KnotVector(1, values, mult), &q, nullptr));
}

// Every point of the projection lies on the foot of the curve point at the same parameter.
void expectOnFeet(QEL_CurveOnSurface3d_ptr const& c, QEL_Curve3d_ptr const& curve, double tol)
{
    const QEL_Interval d = c->getDomain();
    for (int i = 0; i <= 20; ++i) {
        const double t = d.getValueAtBarycentricCoordinate(i / 20.0);
        const QEL_3dPoint p = c->getPointAt(t);
        const QEL_3dPoint q = curve->getPointAt(t);
        EXPECT_NEAR(p[0], q[0], tol) << t;
        EXPECT_NEAR(p[1], q[1], tol) << t;
        EXPECT_NEAR(p[2], 0.0, tol) << t;
    }
}
} // namespace

// Around a cylinder of radius 2 the curve (r cos t, r sin t, t^2) has its foot at u = t,
// v = t^2, from outside (r = 3) and from inside (r = 1).
TEST(ProjectionIVPSystem, DerivativeRuleMatchesTheClosedFormFeet)
{
    const TestSurface cylinder(qel_test::Cylinder{2.0});
    for (double r : {3.0, 1.0}) {
        QEL_TestCurve3d curve;
        curve.domain = QEL_Interval(-2.0, 2.0);
        curve.setPolynomial({{0, 0, 0}, {0, 0, 0}, {0, 0, 1}});
        curve.setCircle(r, 1.0);
        TestSurface s(qel_test::Cylinder{2.0});
        s.domain[0] = QEL_Interval(-4.0, 4.0);
        s.domain[1] = QEL_Interval(-1.0, 5.0);
        const QEL_ProjectionIVPSystem system(s, curve);
        for (double t : {-0.8, 0.3, 1.1}) {
            const double y[2] = {t, t * t};
            double d[2] = {QEL_UNSET, QEL_UNSET};
            ASSERT_TRUE(system.computeDerivative(t, y, d));
            const double h = 1e-5;
            EXPECT_NEAR(d[0], ((t + h) - (t - h)) / (2 * h), 1e-6);
            EXPECT_NEAR(d[1], ((t + h) * (t + h) - (t - h) * (t - h)) / (2 * h), 1e-6);
        }
    }
    (void)cylinder;
    // On the axis the foot is not locally unique: the rule refuses and leaves the output.
    QEL_TestCurve3d axis;
    axis.setPolynomial({{0, 0, 0}, {0, 0, 1}});
    TestSurface s(qel_test::Cylinder{2.0});
    const QEL_ProjectionIVPSystem system(s, axis);
    const double y[2] = {0.0, 0.5};
    double d[2] = {7.0, 7.0};
    EXPECT_FALSE(system.computeDerivative(0.5, y, d));
    EXPECT_EQ(d[0], 7.0);
}

TEST(ProjectionUtils, HermitePiecesInterpolatePositionsAndDerivatives)
{
    // The path (sin t, t^2) at uneven samples.
    QEL_ListOfDouble t;
    ListOfQEL_2dPoint p;
    ListOfQEL_2dVector d;
    for (double x : {0.0, 0.2, 0.5, 0.6, 1.0}) {
        t.Append(x);
        p.Append(QEL_2dPoint(std::sin(x), x * x));
        d.Append(QEL_2dVector(std::cos(x), 2 * x));
    }
    const QEL_NurbsCurve2d_ptr h = Access::hermite(t, p, d, 1, 4);
    ASSERT_TRUE(h.IsValid());
    EXPECT_EQ(h->getDegree(), 3u);
    EXPECT_EQ(h->getDomain(), QEL_Interval(0.2, 1.0));
    for (size_t j = 1; j <= 4; ++j)
        for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
            QEL_2dPoint q;
            QEL_2dVector dq;
            ASSERT_TRUE(h->evalDeriv1At(t[j], q, dq, side));
            EXPECT_NEAR((q - p[j]).Length(), 0.0, 1e-12) << j;
            EXPECT_NEAR((dq - d[j]).Length(), 0.0, 1e-12) << j;
        }
    // A failed derivative takes the chord of its neighbours.
    d[2] = QEL_2dVector::Unset;
    const QEL_NurbsCurve2d_ptr patched = Access::hermite(t, p, d, 0, 4);
    ASSERT_TRUE(patched.IsValid());
    QEL_2dPoint q;
    QEL_2dVector dq;
    ASSERT_TRUE(patched->evalDeriv1At(0.5, q, dq, QEL_LIMIT_FROM_ABOVE));
    EXPECT_NEAR((dq - (p[3] - p[1]) * (1.0 / 0.4)).Length(), 0.0, 1e-12);
    EXPECT_NEAR((q - p[2]).Length(), 0.0, 1e-12);
    // Index ranges that name no piece.
    for (auto fl : {std::pair<int, int>{-1, 2}, {2, 2}, {3, 1}, {0, 5}}) {
        EXPECT_TRUE(Access::hermite(t, p, d, fl.first, fl.second).IsNull());
        EXPECT_TRUE(Access::linear(t, p, fl.first, fl.second).IsNull());
    }
    const QEL_NurbsCurve2d_ptr lin = Access::linear(t, p, 0, 4);
    ASSERT_TRUE(lin.IsValid());
    EXPECT_NEAR((lin->getPointAt(0.6) - p[3]).Length(), 0.0, 1e-12);
}

TEST(ProjectionUtils, ClosestDomainBorderPoint)
{
    const QEL_Surface3d_ptr s = plane();
    struct Case {
        QEL_2dPoint in, out;
        QEL_SurfaceSide side;
    };
    // Ties go to v; u wins only when strictly nearer.
    for (Case c : {Case{{2, 2}, {2, 0}, QEL_SIDE_V_MIN}, Case{{9, 8}, {10, 8}, QEL_SIDE_U_MAX},
                   Case{{1, 5}, {0, 5}, QEL_SIDE_U_MIN}, Case{{5, 5}, {5, 10}, QEL_SIDE_V_MAX},
                   Case{{8, 8}, {8, 10}, QEL_SIDE_V_MAX}, Case{{10.00005, 3}, {10, 3}, QEL_SIDE_U_MAX}}) {
        QEL_2dPoint p = c.in;
        QEL_SurfaceSide side = QEL_SIDE_NONE;
        ASSERT_TRUE(Access::border(s, p, side));
        EXPECT_EQ(p, c.out);
        EXPECT_EQ(side, c.side);
    }
    QEL_2dPoint outside(10.001, 3);
    QEL_SurfaceSide side = QEL_SIDE_NONE;
    EXPECT_FALSE(Access::border(s, outside, side));
}

TEST(ProjectionUtils, RefusesMissingInput)
{
    const QEL_Surface3d_ptr s = plane();
    const QEL_Curve3d_ptr c = polyline({{1, 1, 1}, {5, 5, 1}});
    ListOfQEL_CurveOnSurface3d_ptr out;
    out.Append(QEL_CurveOnSurface3d_ptr());
    EXPECT_FALSE(QEL_ProjectionUtils::computeProjection(QEL_Surface3d_ptr(), c, out));
    EXPECT_FALSE(QEL_ProjectionUtils::computeProjection(s, QEL_Curve3d_ptr(), out));
    EXPECT_EQ(out.size(), 1u);
    // Without closest points no sample is perpendicular: false, out empty.
    EXPECT_FALSE(QEL_ProjectionUtils::computeProjection(s, c, out));
    EXPECT_EQ(out.size(), 0u);
}

TEST(ProjectionUtils, LineAboveThePlaneProjectsOntoItsFeet)
{
    const PlaneFeet feet;
    const QEL_Surface3d_ptr s = plane();
    const QEL_Curve3d_ptr c = polyline({{1, 2, 1}, {9, 5, 1}});
    ListOfQEL_CurveOnSurface3d_ptr out;
    ASSERT_TRUE(QEL_ProjectionUtils::computeProjection(s, c, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->getDomain(), QEL_Interval(0.0, 1.0));
    expectOnFeet(out[0], c, 1e-6);
    // A range inside the domain projects that part; one outside it is ignored.
    const QEL_Interval part(0.25, 0.75);
    ASSERT_TRUE(QEL_ProjectionUtils::computeProjection(s, c, out, &part));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->getDomain(), part);
    const QEL_Interval beyond(0.5, 2.0);
    ASSERT_TRUE(QEL_ProjectionUtils::computeProjection(s, c, out, &beyond));
    EXPECT_EQ(out[0]->getDomain(), QEL_Interval(0.0, 1.0));
}

// A sample on the surface counts as its own perpendicular foot.
TEST(ProjectionUtils, CurveInThePlaneProjectsOntoItself)
{
    const PlaneFeet feet;
    ListOfQEL_3dPoint q(4);
    for (QEL_3dPoint p : {QEL_3dPoint(1, 2, 0), QEL_3dPoint(4, 9, 0), QEL_3dPoint(6, -3, 0), QEL_3dPoint(8, 5, 0)})
        q.Append(p);
    const QEL_Curve3d_ptr c =
        adopt<QEL_Curve3d_ptr>(new QEL_NurbsCurve3d(QEL_KnotVector(3, QEL_Interval(0, 1)), &q, nullptr));
    ListOfQEL_CurveOnSurface3d_ptr out;
    ASSERT_TRUE(QEL_ProjectionUtils::computeProjection(plane(), c, out));
    ASSERT_EQ(out.size(), 1u);
    // The cubic foot path is reproduced exactly by its Hermite pieces.
    expectOnFeet(out[0], c, 1e-9);
}

TEST(ProjectionUtils, RunsEndOnTheDomainBorder)
{
    const PlaneFeet feet;
    const QEL_Surface3d_ptr s = plane();
    // Leaves across u = 0 at t = 2/14 and across u = 10 at t = 12/14.
    const QEL_Curve3d_ptr across = polyline({{-2, 3, 1}, {12, 6, 1}});
    ListOfQEL_CurveOnSurface3d_ptr out;
    ASSERT_TRUE(QEL_ProjectionUtils::computeProjection(s, across, out));
    ASSERT_EQ(out.size(), 1u);
    const QEL_Interval d = out[0]->getDomain();
    // The integration stops within a step (a 32nd of a sample interval) of the border, and the
    // foot there is moved onto it.
    EXPECT_NEAR(d.getMin(), 2.0 / 14.0, 0.01);
    EXPECT_NEAR(d.getMax(), 12.0 / 14.0, 0.01);
    EXPECT_NEAR(out[0]->getPointAt(d.getMin())[0], 0.0, 1e-9);
    EXPECT_NEAR(out[0]->getPointAt(d.getMax())[0], 10.0, 1e-9);
    expectOnFeet(out[0], across, 0.1);
    // Out across u = 10 and back in: two curves, each ending on that border.
    const QEL_Curve3d_ptr outAndBack = polyline({{6, 2, 1}, {14, 5, 1}, {6, 8, 1}});
    ASSERT_TRUE(QEL_ProjectionUtils::computeProjection(s, outAndBack, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0]->getDomain().getMax(), 0.5, 0.01);
    EXPECT_NEAR(out[1]->getDomain().getMin(), 1.5, 0.01);
    EXPECT_NEAR(out[0]->getPointAt(out[0]->getDomain().getMax())[0], 10.0, 1e-9);
    EXPECT_NEAR(out[1]->getPointAt(out[1]->getDomain().getMin())[0], 10.0, 1e-9);
    expectOnFeet(out[0], outAndBack, 0.1);
    expectOnFeet(out[1], outAndBack, 0.1);
}

namespace {
// The plane's feet, but a wrong one (not perpendicular) for points with 4.5 <= x <= 5.5.
bool feetWithAGap(QEL_3dPoint const& p, QEL_Surface3d_ptr const& s, QEL_3dPoint& foot, QEL_2dPoint* uv,
                  double* distance, QEL_CurveSide* sides)
{
    if (!planeFoot(p, s, foot, uv, distance, sides))
        return false;
    if (p[0] >= 4.5 && p[0] <= 5.5) {
        foot = QEL_3dPoint(foot[0] + 0.5, foot[1], 0.0);
        if (uv)
            *uv = QEL_2dPoint(foot[0], foot[1]);
    }
    return true;
}
} // namespace

// A sample inside the domain that is not perpendicular splits the projection; the integration up
// to it ends inside the domain, so it stays on the true foot instead of being moved to a border.
TEST(ProjectionUtils, OuterSampleInsideTheDomainStaysWhereTheIntegrationEnded)
{
    Services::closestOnSurface = &feetWithAGap;
    const QEL_Curve3d_ptr c = polyline({{1, 2, 1}, {9, 5, 1}});
    ListOfQEL_CurveOnSurface3d_ptr out;
    const bool ok = QEL_ProjectionUtils::computeProjection(plane(), c, out);
    Services::closestOnSurface = &Services::defaultClosestOnSurface;
    ASSERT_TRUE(ok);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_LT(out[0]->getDomain().getMax(), out[1]->getDomain().getMin());
    expectOnFeet(out[0], c, 1e-6);
    expectOnFeet(out[1], c, 1e-6);
}

namespace {
// Feet on the planar bicubic patch (10 u, 10 v, 0) over [0, 1] x [0, 1].
bool bicubicFoot(QEL_3dPoint const& p, QEL_Surface3d_ptr const&, QEL_3dPoint& foot, QEL_2dPoint* uv, double*,
                 QEL_CurveSide* sides)
{
    const double u = std::fmin(std::fmax(p[0] / 10.0, 0.0), 1.0);
    const double v = std::fmin(std::fmax(p[1] / 10.0, 0.0), 1.0);
    foot = QEL_3dPoint(10 * u, 10 * v, 0.0);
    if (uv)
        *uv = QEL_2dPoint(u, v);
    if (sides)
        sides[0] = sides[1] = QEL_CURVE_NEITHER_END;
    return true;
}
} // namespace

TEST(ProjectionUtils, LineOverAPlanarBicubicPatch)
{
    auto* patch = new QEL_NurbsSurface3d(QEL_KnotVector(3, QEL_Interval(0, 1)), QEL_KnotVector(3, QEL_Interval(0, 1)),
                                         false);
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
            patch->setControlPoint(i, j, QEL_3dPoint(10.0 * static_cast<double>(i) / 3, 10.0 * static_cast<double>(j) / 3, 0));
    const QEL_Surface3d_ptr s = adopt<QEL_Surface3d_ptr>(patch);
    ASSERT_TRUE(s->isValid());
    Services::closestOnSurface = &bicubicFoot;
    const QEL_Curve3d_ptr c = polyline({{1, 2, 1}, {9, 5, 1}});
    ListOfQEL_CurveOnSurface3d_ptr out;
    const bool ok = QEL_ProjectionUtils::computeProjection(s, c, out);
    Services::closestOnSurface = &Services::defaultClosestOnSurface;
    ASSERT_TRUE(ok);
    ASSERT_EQ(out.size(), 1u);
    expectOnFeet(out[0], c, 1e-6);
}

namespace {
// The planar bicubic (u, v, 0) over [0, 10] x [0, 10]: a real NURBS surface, which refuses to
// evaluate outside its domain, searched by the library's own closest points.
QEL_Surface3d_ptr planarBicubic()
{
    auto* patch = new QEL_NurbsSurface3d(QEL_KnotVector(3, QEL_Interval(0, 10)),
                                         QEL_KnotVector(3, QEL_Interval(0, 10)), false);
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
            patch->setControlPoint(i, j, QEL_3dPoint(10.0 * double(i) / 3, 10.0 * double(j) / 3, 0));
    return adopt<QEL_Surface3d_ptr>(patch);
}

QEL_Curve3d_ptr bezierCurve(std::vector<QEL_3dPoint> const& points, QEL_ListOfDouble const* weights)
{
    ListOfQEL_3dPoint q(points.size());
    for (QEL_3dPoint const& p : points)
        q.Append(p);
    return adopt<QEL_Curve3d_ptr>(
        new QEL_NurbsCurve3d(QEL_KnotVector(points.size() - 1, QEL_Interval(0, 1)), &q, weights));
}
} // namespace

// Leaving the domain of a NURBS surface ends the run on the border: the integration towards it
// must not fail where its stages reach beyond the domain.
TEST(ProjectionUtils, RunsEndOnTheBorderOfANurbsSurface)
{
    const QEL_Surface3d_ptr s = planarBicubic();
    ASSERT_TRUE(s->isValid());
    // x = -2 + 14 t leaves across u = 0 at t = 1/7 and across u = 10 at t = 6/7.
    const QEL_Curve3d_ptr across = polyline({{-2, 5, 1}, {12, 4, 1}});
    ListOfQEL_CurveOnSurface3d_ptr out;
    ASSERT_TRUE(QEL_ProjectionUtils::computeProjection(s, across, out));
    ASSERT_EQ(out.size(), 1u);
    QEL_Interval d = out[0]->getDomain();
    EXPECT_NEAR(d.getMin(), 1.0 / 7.0, 0.01);
    EXPECT_NEAR(d.getMax(), 6.0 / 7.0, 0.01);
    // The ends lie on the borders: their parameters exactly, their points to rounding.
    EXPECT_EQ(out[0]->getSurfaceParameterAt(d.getMin()).x, 0.0);
    EXPECT_EQ(out[0]->getSurfaceParameterAt(d.getMax()).x, 10.0);
    EXPECT_NEAR(out[0]->getPointAt(d.getMin())[0], 0.0, 1e-12);
    EXPECT_NEAR(out[0]->getPointAt(d.getMax())[0], 10.0, 1e-12);
    expectOnFeet(out[0], across, 0.1);

    // y = 28 t^2 - 28 t + 5 dips below v = 0 between t = 1/2 -+ sqrt(224) / 56.
    const QEL_Curve3d_ptr dip = bezierCurve({{2, 5, 1}, {5, -9, 1}, {8, 5, 1}}, nullptr);
    ASSERT_TRUE(QEL_ProjectionUtils::computeProjection(s, dip, out));
    ASSERT_EQ(out.size(), 2u);
    const double root = std::sqrt(224.0) / 56.0;
    EXPECT_NEAR(out[0]->getDomain().getMin(), 0.0, 1e-12);
    EXPECT_NEAR(out[0]->getDomain().getMax(), 0.5 - root, 0.01);
    EXPECT_NEAR(out[1]->getDomain().getMin(), 0.5 + root, 0.01);
    EXPECT_NEAR(out[1]->getDomain().getMax(), 1.0, 1e-12);
    EXPECT_EQ(out[0]->getPointAt(out[0]->getDomain().getMax())[1], 0.0);
    EXPECT_EQ(out[1]->getPointAt(out[1]->getDomain().getMin())[1], 0.0);
    for (size_t k = 0; k < 2; ++k) {
        d = out[k]->getDomain();
        // Inside the domain the feet are the curve's shadow.
        for (int i = 0; i <= 10; ++i) {
            const double t = d.getValueAtBarycentricCoordinate(i / 10.0);
            const QEL_3dPoint p = out[k]->getPointAt(t), q = dip->getPointAt(t);
            if (q[1] > 0.5) {
                EXPECT_NEAR(p[0], q[0], 0.01) << t;
                EXPECT_NEAR(p[1], q[1], 0.01) << t;
            }
            EXPECT_NEAR(p[2], 0.0, 1e-12) << t;
        }
    }
}

// A rational segment is sampled on itself: its projection is its shadow, although its points
// are not those of the straight interpolation of its control points.
TEST(ProjectionUtils, RationalSegmentProjectsOntoItsShadow)
{
    const QEL_ListOfDouble weights = qel_test::doubles({1.0, 4.0});
    const QEL_Curve3d_ptr segment = bezierCurve({{1, 2, 1}, {9, 5, 1}}, &weights);
    ListOfQEL_CurveOnSurface3d_ptr out;
    ASSERT_TRUE(QEL_ProjectionUtils::computeProjection(planarBicubic(), segment, out));
    ASSERT_EQ(out.size(), 1u);
    // Within the refinement's tolerance (0.005 of the domain's length, 0.05 here).
    expectOnFeet(out[0], segment, 0.01);
}
