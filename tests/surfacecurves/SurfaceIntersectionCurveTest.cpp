/*
 * Traces the curve in which two surfaces meet and checks its nodes, parameters, derivatives and
 * edits against geometry known in closed form. Two helpers supply the usual subjects, an ellipse
 * cut from a cylinder and a straight line between two planes, both grown from a given parameter
 * point. The tests read parallel lists, the node points, their parameters and their (u, v) on
 * either surface, and compare them with evaluation between the nodes. A selectable surface index
 * decides which surface the two-dimensional queries answer for. Counters from the fixture's base
 * tell whether the searches ran during a step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/surfacecurves/SurfaceIntersectionCurve.h"

#include "IntersectionCurveFixtures.h"

namespace {

using namespace intersection_test;

// Adds nothing to its base; it gives the suite its name and lets the tests read calls(). Some
// tests compare these counts with absolute numbers such as 0 and 1, so the counters have to stand
// at zero when a test begins.
class SurfaceIntersectionCurve : public StandIns {
};

// The ellipse where z = x meets x^2 + y^2 = 1: semi-axes sqrt 2 and 1.
QEL_SurfaceIntersectionCurve_ptr ellipse(int index = 0)
{
    // A pair is laid out as {start, end} in the (u, v) of one surface, and an unset entry leaves
    // that end to the trace. The plane gets a start here and the cylinder gets no pair.
    const QEL_2dPoint start[2] = {QEL_2dPoint(0, -1), QEL_2dPoint::Unset};
    return intersect(planeZx(), cylinder(-2, 2), start, nullptr, index);
}

// The line (0.3, y, 0) where z = 0 meets x = 0.3, from border to border of both.
QEL_SurfaceIntersectionCurve_ptr line(QEL_2dPoint const* p0 = nullptr)
{
    // On the plane z = 0 the pair (0.3, 0.2) is the space point (0.3, 0.2, 0). It lies inside the
    // line, not at an end, so the trace has to run both ways to reach y = -1 and y = 1.
    const QEL_2dPoint start[2] = {QEL_2dPoint(0.3, 0.2), QEL_2dPoint::Unset};
    return intersect(surface_curve_test::plane(-1, 1), planeX(), p0 ? p0 : start, nullptr);
}

// The parameter in [a, b] where f is least (golden section).
double argMin(std::function<double(double)> const& f, double a, double b)
{
    // g is about 0.618, and a round keeps that share of the interval, so 80 rounds shrink it by
    // about 2e-17, down to the rounding of doubles. The method needs f to fall and then rise once
    // within [a, b]; with several dips it may settle in the wrong one.
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int i = 0; i < 80; ++i) {
        const double c = b - g * (b - a), d = a + g * (b - a);
        if (f(c) < f(d))
            b = d;
        else
            a = c;
    }
    return 0.5 * (a + b);
}

// The curve parameter nearest to target, refined around the nearest node.
double nearestParameter(QEL_SurfaceIntersectionCurve const& c, QEL_3dPoint const& target)
{
    // The curve must have nodes, since t[best] is read even when the loop finds nothing; the
    // caller asserts isValid() first. The strict comparison keeps the first of equally near nodes,
    // which on a closed curve prefers the start over its copy at the end.
    QEL_ListOfDouble const& t = c.getNodeParameters();
    std::size_t best = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (c.getNodePoints()[i].Dist(target) < c.getNodePoints()[best].Dist(target))
            best = i;
    // The bracket runs from the node before the best one to the node after it, because the nearest
    // point can lie on either side. At the first or last node it shrinks to the single segment
    // there, and it does not wrap round on a closed curve.
    const double a = t[best == 0 ? 0 : best - 1], b = t[best + 1 == t.size() ? best : best + 1];
    return argMin([&](double x) { return c.getPointAt(x).Dist(target); }, a, b);
}

// Checks the nodes first, against both implicit equations and both surfaces, and then the
// evaluation between nodes at the four vertices, where the curvature is known exactly.
TEST_F(SurfaceIntersectionCurve, PlaneAndCylinderTraceTheEllipse)
{
    const QEL_SurfaceIntersectionCurve_ptr c = ellipse();
    ASSERT_TRUE(c->isValid());
    const std::size_t n = c->getNodePoints().size();
    for (std::size_t i = 0; i < n; ++i) {
        const QEL_3dPoint p = c->getNodePoints()[i];
        EXPECT_NEAR(p.z, p.x, 1e-6);
        EXPECT_NEAR(p.x * p.x + p.y * p.y, 1.0, 1e-6);
        for (int k = 0; k < 2; ++k) {
            const QEL_2dPoint uv = c->getNodeSurfaceParameters(k)[i];
            EXPECT_LT(c->getSurface(k)->getPointAt(uv.x, uv.y).Dist(p), 1e-6);
        }
        // Parameters must rise strictly: a repeated value would make a segment of length zero,
        // with no defined place inside it.
        if (i > 0) {
            EXPECT_GT(c->getNodeParameters()[i], c->getNodeParameters()[i - 1]);
        }
    }
    EXPECT_TRUE(c->isClosed(1e-6));
    EXPECT_EQ(c->getNodeParameters().Start(), 0.0);
    // The perimeter of the ellipse with semi-axes sqrt 2 and 1.
    EXPECT_NEAR(c->getDomain().getLength(), 7.6404, 0.01 * 7.6404);
    // Curvature a / b^2 at the ends of the major axis, b / a^2 at those of the minor one.
    struct Vertex {
        QEL_3dPoint at;
        double curvature;
    } const vertices[] = {{QEL_3dPoint(1, 0, 1), std::sqrt(2.0)},
                          {QEL_3dPoint(-1, 0, -1), std::sqrt(2.0)},
                          {QEL_3dPoint(0, 1, 0), 0.5},
                          {QEL_3dPoint(0, -1, 0), 0.5}};
    // The vertices need not be nodes, so their parameters are searched for. (1, 0, 1) lies sqrt 2
    // from the centre, on the major axis, and has curvature sqrt 2 / 1; (0, 1, 0) lies 1 away and
    // has 1 / 2.
    for (Vertex const& v : vertices) {
        const double t = nearestParameter(*c, v.at);
        EXPECT_LT(c->getPointAt(t).Dist(v.at), 1e-4);
        EXPECT_NEAR(c->getCurvatureAt(t), v.curvature, 2e-3) << v.at.x << " " << v.at.y;
    }
}

TEST_F(SurfaceIntersectionCurve, DerivativesAgreeFromBothSurfaces)
{
    // Both curves come from the same surfaces and the same start and differ in the selected index
    // alone. That is why a parameter taken from the nodes of c0 can be used on c1 as well.
    const QEL_SurfaceIntersectionCurve_ptr c0 = ellipse(0), c1 = ellipse(1);
    ASSERT_TRUE(c0->isValid());
    ASSERT_TRUE(c1->isValid());
    QEL_ListOfDouble const& t = c0->getNodeParameters();
    // At a node and between nodes.
    for (double x : {t[3], 0.37 * t[5] + 0.63 * t[6]}) {
        // Depth 3 fills four vectors of three numbers: the position at 0, then the first, second
        // and third derivative at 3, 6 and 9.
        double a[12], b[12];
        ASSERT_TRUE(c0->evaluate3d(x, a, 3, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(c1->evaluate3d(x, b, 3, QEL_LIMIT_FROM_BELOW));
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-6 * (1 + std::fabs(a[i]))) << i;
        // With |d1| constant, the derivative of d1 * d1, which is 2 d1 * d2, has to be zero. The
        // product here is the dot product.
        const QEL_3dVector d1(a + 3), d2(a + 6);
        // A curve of constant speed accelerates across itself only.
        EXPECT_NEAR(d1 * d2, 0.0, 1e-9);
        // The tangent runs along the intersection: across both normals.
        for (int k = 0; k < 2; ++k) {
            // getSurfaceParameterAt answers for the selected surface, so c0 supplies the (u, v) on
            // surface 0 and c1 that on surface 1.
            const QEL_2dPoint uv = k == 0 ? c0->getSurfaceParameterAt(x) : c1->getSurfaceParameterAt(x);
            EXPECT_NEAR(c0->getSurface(k)->getNormalAt(uv.x, uv.y) * d1, 0.0, 1e-9);
        }
    }
}

TEST_F(SurfaceIntersectionCurve, ParameterPlaneDerivativesComposeToTheCurve)
{
    // Index 1 selects the cylinder. Being curved, it has second partials that do not all vanish,
    // so the quadratic terms of the chain rule below are really put to the test.
    const QEL_SurfaceIntersectionCurve_ptr c = ellipse(1);
    ASSERT_TRUE(c->isValid());
    const double t = 0.5 * (c->getNodeParameters()[4] + c->getNodeParameters()[5]);
    // uv holds u, v, then u', v', then u'', v''; xyz holds the position, the first and the second
    // derivative in space. The depth 2 asked for below fills both arrays exactly.
    double uv[6], xyz[9];
    ASSERT_TRUE(c->evaluate2d(t, uv, 2, QEL_LIMIT_FROM_BELOW));
    ASSERT_TRUE(c->evaluate3d(t, xyz, 2, QEL_LIMIT_FROM_BELOW));
    QEL_3dPoint p;
    QEL_3dVector su, sv, suu, suv, svv;
    ASSERT_TRUE(c->getSurface()->evalDeriv2At(uv[0], uv[1], p, su, sv, suu, suv, svv));
    EXPECT_LT(p.Dist(QEL_3dPoint(xyz[0], xyz[1], xyz[2])), 1e-12);
    // The chain rule for S(u(t), v(t)): the first derivative takes uv[2] and uv[3] as u' and v'.
    // The second adds their products with the second partials to u'' and v'' times the first
    // partials, and leaving out either group breaks the comparison.
    const QEL_3dVector d1 = uv[2] * su + uv[3] * sv;
    const QEL_3dVector d2 = uv[2] * uv[2] * suu + 2 * uv[2] * uv[3] * suv + uv[3] * uv[3] * svv + uv[4] * su + uv[5] * sv;
    surface_curve_test::expectNear(d1, QEL_3dVector(xyz + 3), 1e-9);
    surface_curve_test::expectNear(d2, QEL_3dVector(xyz + 6), 1e-8);
    // The surface point record is the curve's surface at the curve's (u, v).
    QEL_Surface3dPoint record;
    // Depth 2 is needed for the second partials; Derivative(0, 2) is the one taken twice in v,
    // hence the comparison with svv.
    ASSERT_TRUE(c->evalSurfacePointAt(t, record, 2));
    EXPECT_LT(record.Position().Dist(p), 1e-12);
    surface_curve_test::expectNear(record.Derivative(0, 2), svv, 1e-12);
}

TEST_F(SurfaceIntersectionCurve, TwoPlanesMeetInALineOfSpeedOne)
{
    // The line runs from y = -1 to y = 1, so a parameter that measures length gives a domain of
    // length 2.
    const QEL_SurfaceIntersectionCurve_ptr c = line();
    ASSERT_TRUE(c->isValid());
    EXPECT_NEAR(c->getDomain().getLength(), 2.0, 1e-9);
    for (std::size_t i = 0; i < c->getNodePoints().size(); ++i) {
        const QEL_3dPoint p = c->getNodePoints()[i];
        EXPECT_NEAR(p.x, 0.3, 1e-12);
        EXPECT_NEAR(p.z, 0.0, 1e-12);
    }
    // Both ends exactly on a border: one (u, v) coordinate of one surface equals a bound.
    for (std::size_t end : {std::size_t(0), c->getNodePoints().size() - 1}) {
        // The comparison with 1.0 is exact on purpose: an end node has to take the value of the
        // bound itself, not one that is merely close to it. It is enough that one coordinate on
        // one surface does so.
        bool onBorder = false;
        for (int k = 0; k < 2; ++k)
            for (int d = 0; d < 2; ++d)
                onBorder = onBorder || std::fabs(c->getNodeSurfaceParameters(k)[end][d]) == 1.0;
        EXPECT_TRUE(onBorder) << end;
    }
    // Reading t[1] and t[2] needs at least three nodes. The weights 0.3 and 0.7 keep the sample
    // away from the nodes and from the middle of the segment.
    QEL_ListOfDouble const& t = c->getNodeParameters();
    const double between = 0.3 * t[1] + 0.7 * t[2];
    EXPECT_NEAR(c->getSpeedAt(between), 1.0, 1e-12);
    // At an inner node the chord spans two segments.
    EXPECT_LE(c->getSpeedAt(t[1]), 1.0 + 1e-12);
    // The tangent against a central difference of points.
    const double h = 1e-5;
    // Multiplying by 0.5 / h divides by the full distance 2h = 2e-5 between the two samples.
    // Rounding in the points grows to about 1e-11, well below the 1e-8 allowed.
    const QEL_3dVector fd = (c->getPointAt(between + h) - c->getPointAt(between - h)) * (0.5 / h);
    surface_curve_test::expectNear(c->getVelocityAt(between), fd, 1e-8);
}

TEST_F(SurfaceIntersectionCurve, ClosedLoopInsideBothDomainsEndsWithACopyOfItsStart)
{
    // 0.6^2 + 0.8^2 = 1, so the start already lies on the unit circle in which the two surfaces
    // meet. The same pair serves both surfaces.
    const QEL_2dPoint start[2] = {QEL_2dPoint(0.6, 0.8), QEL_2dPoint::Unset};
    const QEL_SurfaceIntersectionCurve_ptr c = intersect(surface_curve_test::plane(-2, 2), paraboloid(), start, start);
    ASSERT_TRUE(c->isValid());
    // Exact equality: the last node must repeat the first, not just come near it.
    EXPECT_EQ(c->getNodePoints().Start(), c->getNodePoints().End());
    for (std::size_t i = 0; i < c->getNodePoints().size(); ++i) {
        const QEL_3dPoint p = c->getNodePoints()[i];
        EXPECT_NEAR(p.x * p.x + p.y * p.y, 1.0, 1e-9);
    }
    // The polygon of the unit circle is shorter than the circle by at most the chord deficit of
    // its longest chord, the step (a twentieth of the common box's diagonal, sqrt 32).
    const double step = 0.05 * std::sqrt(32.0), length = c->getDomain().getLength();
    EXPECT_LT(length, 2 * surface_curve_test::PI);
    // A chord of length c on the unit circle is shorter than its arc by a share of about c^2 / 24.
    // With step^2 = 0.0025 * 32 = 0.08 that is 0.0033, so the length must lie between about 6.262
    // and 6.283.
    EXPECT_GT(length, 2 * surface_curve_test::PI * (1 - step * step / 24));
}

TEST_F(SurfaceIntersectionCurve, StartsFromEitherSurfaceOrTheEndOrTheNearestPair)
{
    const QEL_SurfaceIntersectionCurve_ptr forward = line();
    ASSERT_TRUE(forward->isValid());
    const QEL_2dPoint on0[2] = {QEL_2dPoint(0.3, 0.2), QEL_2dPoint::Unset};
    // On the plane x = 0.3 the first parameter is y and the second is z, so (0.2, 0) is the same
    // space point as (0.3, 0.2) on the other plane.
    const QEL_2dPoint on1[2] = {QEL_2dPoint(0.2, 0.0), QEL_2dPoint::Unset};
    const QEL_2dPoint end0[2] = {QEL_2dPoint::Unset, QEL_2dPoint(0.3, 0.2)};
    struct Case {
        const char* name;
        QEL_2dPoint const* p0;
        QEL_2dPoint const* p1;
        bool flipped;
    } const cases[] = {{"surface 1 only", nullptr, on1, false},
                       {"both", on0, on1, false},
                       {"end only", end0, nullptr, true},
                       {"nothing", nullptr, nullptr, false}};
    // Whatever is given, the same whole line of length 2 has to come out. Giving the point as the
    // end instead of the start turns the direction round but does not shorten the curve.
    for (Case const& k : cases) {
        const QEL_SurfaceIntersectionCurve_ptr c =
            intersect(surface_curve_test::plane(-1, 1), planeX(), k.p0, k.p1);
        ASSERT_TRUE(c->isValid()) << k.name;
        EXPECT_NEAR(c->getDomain().getLength(), 2.0, 1e-9) << k.name;
        if (k.flipped) {
            // The node order and the orientation flag turn round.
            EXPECT_NE(c->isReversed(), forward->isReversed());
            EXPECT_LT(c->getNodePoints().Start().Dist(forward->getNodePoints().End()), 1e-12);
        }
    }
    // Counts over the five intersections of this test: the nearest-pair search ran for the case
    // without any point, and a point on one surface, even as the end, was enough to do without it.
    EXPECT_EQ(calls().minDist, 1u);
}

TEST_F(SurfaceIntersectionCurve, AtANodeTheNodeComesBack)
{
    for (int index : {0, 1}) {
        const QEL_SurfaceIntersectionCurve_ptr c = ellipse(index);
        ASSERT_TRUE(c->isValid());
        const std::size_t i = 5;
        const double t = c->getNodeParameters()[i];
        const QEL_2dPoint node = c->getNodeSurfaceParameters(index)[i];
        // Tracing has already raised the counter, so the check below compares with this value and
        // not with zero.
        const std::size_t before = calls().surfaces;
        EXPECT_EQ(c->getSurfaceParameterAt(t), node);
        double uv[2];
        ASSERT_TRUE(c->evaluate2d(t, uv, 0));
        EXPECT_EQ(QEL_2dPoint(uv[0], uv[1]), node);
        // No correction at a node.
        EXPECT_EQ(calls().surfaces, before);
        EXPECT_EQ(c->getSurface().DataPtr(), c->getSurface(index).DataPtr());
    }
}

TEST_F(SurfaceIntersectionCurve, DomainEndsSnapWithinTheTolerance)
{
    const QEL_SurfaceIntersectionCurve_ptr c = line();
    ASSERT_TRUE(c->isValid());
    const QEL_Interval d = c->getDomain();
    // Half the tolerance outside the domain still gives the end point; twice the tolerance gives
    // the unset value. The (u, v) query follows the same rule as the point query.
    const double snap = c->getParameterSnapTolerance();
    EXPECT_LT(c->getPointAt(d[1] + 0.5 * snap).Dist(c->getNodePoints().End()), 1e-12);
    EXPECT_LT(c->getPointAt(d[0] - 0.5 * snap).Dist(c->getNodePoints().Start()), 1e-12);
    EXPECT_EQ(c->getPointAt(d[1] + 2 * snap), QEL_3dPoint::Unset);
    EXPECT_EQ(c->getSurfaceParameterAt(d[0] - 2 * snap), QEL_2dPoint::Unset);
}

TEST_F(SurfaceIntersectionCurve, SnapToleranceAndSurfaceIndex)
{
    QEL_SurfaceIntersectionCurve c;
    // The setter limits what it is given: 1 drops to 0.001 and 1e-30 rises to about 2.2e-16, while
    // 1e-5 passes unchanged. Zero is kept as zero, not raised to the lower limit, and a negative
    // or NaN input is replaced by about 1.19e-7.
    struct Snap {
        double in, stored;
    } const snaps[] = {{0.0, 0.0}, {-1.0, 1.1920928955078125e-7}, {1.0, 0.001}, {1e-30, 2.220446049250313e-16},
                       {NAN, 1.1920928955078125e-7}, {1e-5, 1e-5}};
    for (Snap const& s : snaps) {
        c.setParameterSnapTolerance(s.in);
        EXPECT_EQ(c.getParameterSnapTolerance(), s.stored) << s.in;
    }
    // Odd indices select surface 1 and even ones surface 0, negative ones included. In C++ -1 % 2
    // is -1, so the expectation tests for != 0; a test for == 1 would miss the negative odd
    // values.
    for (int index : {3, -2, 1, 0, -1, 4}) {
        c.setSurfaceIndex(index);
        EXPECT_EQ(c.getSurfaceIndex(), index % 2 != 0 ? 1 : 0) << index;
    }
}

TEST_F(SurfaceIntersectionCurve, FlowFollowsTheIsoLinesOfEachSurface)
{
    const QEL_SurfaceIntersectionCurve_ptr c = line();
    ASSERT_TRUE(c->isValid());
    // x = 0.3 on the plane z = 0 is a u-constant line: it follows v; y runs along u of x = 0.3.
    EXPECT_EQ(c->getMatchParamDirection(), QEL_PARAM_V);
    c->setSurfaceIndex(1);
    EXPECT_EQ(c->getMatchParamDirection(), QEL_PARAM_U);
    const bool reverse = c->getParamDirectionReverse();
    // Asking for V does not override the geometry: on surface 1 the line still runs along u, so
    // the match stays at U.
    c->setParamDirection(QEL_SurfaceCurve::DIRECTION_CHECK_STRICT, QEL_PARAM_V);
    EXPECT_EQ(c->getMatchParamDirection(), QEL_PARAM_U);
    EXPECT_EQ(c->getSurface(0)->getDomain(QEL_PARAM_U), QEL_Interval(-1, 1));
    ASSERT_TRUE(c->revert());
    EXPECT_NE(c->getParamDirectionReverse(), reverse);
    EXPECT_EQ(c->getSurfaceSide(), QEL_SIDE_NONE);
}

TEST_F(SurfaceIntersectionCurve, EditsKeepTheNodesAligned)
{
    // The steps build on one another: the curve is reversed and restored, then mapped onto [0, 1],
    // then trimmed to [0.25, 0.75]. Moving a step changes the parameters that the later ones rely
    // on.
    const QEL_SurfaceIntersectionCurve_ptr c = ellipse();
    ASSERT_TRUE(c->isValid());
    const QEL_Interval d = c->getDomain();
    const double length = d.getLength(), snap = c->getParameterSnapTolerance();
    const QEL_3dPoint first = c->getNodePoints().Start(), mid = c->getPointAt(0.3 * length);

    // revert: the negated domain, the same points, twice restores.
    const bool reversed = c->isReversed();
    ASSERT_TRUE(c->revert());
    // With the domain [0, L] the reversed one is [-L, 0], and the point at 0.3 L is found at -0.3
    // L. The old first node is now the last.
    EXPECT_EQ(c->getDomain(), QEL_Interval(-d[1], -d[0]));
    EXPECT_NE(c->isReversed(), reversed);
    EXPECT_LT(c->getPointAt(-0.3 * length).Dist(mid), 1e-9);
    EXPECT_EQ(c->getNodePoints().End(), first);
    ASSERT_TRUE(c->revert());
    EXPECT_EQ(c->getDomain(), d);

    // setDomain onto [0, 1] divides the tolerance and the speed by the length.
    const double speed = c->getSpeedAt(0.31 * length);
    ASSERT_TRUE(c->setDomain(QEL_Interval(0, 1)));
    // A parameter step now covers L times the distance it did before. To keep the same reach in
    // space the tolerance shrinks by L, while the speed grows by L.
    EXPECT_NEAR(c->getParameterSnapTolerance(), snap / length, 1e-20);
    EXPECT_NEAR(c->getSpeedAt(0.31), speed * length, 1e-9);
    EXPECT_LT(c->getPointAt(0.3).Dist(mid), 1e-9);
    // An empty and a decreasing interval are refused, and the domain stays as it was.
    EXPECT_FALSE(c->setDomain(QEL_Interval(1, 1)));
    EXPECT_FALSE(c->setDomain(QEL_Interval(1, 0)));
    EXPECT_EQ(c->getDomain(), QEL_Interval(0, 1));

    // extend never lengthens.
    EXPECT_TRUE(c->extend(QEL_Interval(0, 1)));
    // extend answers true just for the range the curve already has; it does not shorten the curve
    // to [0, 0.5] either.
    EXPECT_FALSE(c->extend(QEL_Interval(-1, 1)));
    EXPECT_FALSE(c->extend(QEL_Interval(0, 0.5)));

    // trim inside keeps the points; refused ranges change nothing.
    const QEL_3dPoint at = c->getPointAt(0.4);
    ASSERT_TRUE(c->trim(QEL_Interval(0.25, 0.75)));
    EXPECT_EQ(c->getDomain(), QEL_Interval(0.25, 0.75));
    EXPECT_LT(c->getPointAt(0.4).Dist(at), 1e-9);
    const std::size_t nodes = c->getNodeParameters().size();
    // The refused ranges are a decreasing one, one beyond the end, one of length zero, one before
    // the start, one that merely touches the end at 0.75 and an invalid default. Comparing the
    // node count as well shows that nothing was cut before the refusal.
    for (QEL_Interval const& bad : {QEL_Interval(0.7, 0.3), QEL_Interval(0.8, 0.9), QEL_Interval(0.5, 0.5),
                                    QEL_Interval(0.0, 0.2), QEL_Interval(0.75, 2.0), QEL_Interval()}) {
        EXPECT_FALSE(c->trim(bad));
        EXPECT_EQ(c->getDomain(), QEL_Interval(0.25, 0.75));
        EXPECT_EQ(c->getNodeParameters().size(), nodes);
    }
    // The two lists hold the domain's ends before and after. They are equal because the call
    // succeeds without changing the parameterisation.
    QEL_ListOfDouble before, after;
    ASSERT_TRUE(c->smoothParameterization(true, &before, &after));
    EXPECT_EQ(before, after);
    EXPECT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0], 0.25);
}

TEST_F(SurfaceIntersectionCurve, TransformMovesBothSurfacesAndTheNodes)
{
    const QEL_SurfaceIntersectionCurve_ptr c = line();
    ASSERT_TRUE(c->isValid());
    const QEL_3dPoint p = c->getNodePoints()[2];
    const QEL_Transformation3d shift(QEL_3dVector(1, 2, 3));
    ASSERT_TRUE(c->transform(shift));
    EXPECT_LT(c->getNodePoints()[2].Dist(p + QEL_3dVector(1, 2, 3)), 1e-12);
    // The stored (u, v) are not changed by the move; they stay right because the surfaces move
    // along with the nodes. Moving one without the other would break this.
    const QEL_2dPoint uv = c->getNodeSurfaceParameters(1)[2];
    EXPECT_LT(c->getSurface(1)->getPointAt(uv.x, uv.y).Dist(c->getNodePoints()[2]), 1e-12);
    QEL_BoundingBox3d box;
    ASSERT_TRUE(c->getBoundingBox(box));
    // 0.3 + 1 = 1.3 in space. The two-dimensional box below lies in the parameter plane, where the
    // shift has no effect, so its lowest v is still -1.
    EXPECT_NEAR(box.getMinCorner().x, 1.3, 1e-12);
    QEL_BoundingBox2d box2;
    ASSERT_TRUE(c->getBoundingBox(box2));
    EXPECT_NEAR(box2.getMinCorner().y, -1.0, 1e-12);
}

TEST_F(SurfaceIntersectionCurve, CopiesShareOrCloneTheSurfaces)
{
    const QEL_SurfaceIntersectionCurve_ptr c = line();
    const QEL_SurfaceIntersectionCurve deep(*c, true), shallow(*c, false);
    // The flag true clones the surfaces and false shares them. Assignment clones even when its
    // source is a shallow copy, as the pointers below show, so the assigned curve does not depend
    // on the surfaces of c.
    EXPECT_NE(deep.getSurface(0).DataPtr(), c->getSurface(0).DataPtr());
    EXPECT_EQ(shallow.getSurface(1).DataPtr(), c->getSurface(1).DataPtr());
    EXPECT_EQ(deep.getNodePoints(), c->getNodePoints());
    QEL_SurfaceIntersectionCurve assigned;
    assigned = shallow;
    EXPECT_NE(assigned.getSurface(0).DataPtr(), c->getSurface(0).DataPtr());
    EXPECT_EQ(assigned.getDomain(), c->getDomain());
    EXPECT_TRUE(QEL_SurfaceIntersectionCurve_ptr(c->cloneSmart()).IsValid());
    EXPECT_TRUE(c->IsAKindOf("QEL_SurfaceCurve"));
    EXPECT_STREQ(c->IsA(), "QEL_SurfaceIntersectionCurve");
}

TEST_F(SurfaceIntersectionCurve, WithoutAnIntersectionTheCurveIsEmptyAndEveryQueryFails)
{
    // The patch fills [5, 6] x [5, 6] at z = 5, far from the plane's [-1, 1], so the boxes alone
    // rule out an intersection.
    const QEL_Surface3d_ptr far = patch(QEL_3dPoint(5, 5, 5), QEL_3dPoint(6, 5, 5), QEL_3dPoint(6, 6, 5),
                                        QEL_3dPoint(5, 6, 5), QEL_Interval(0, 1), QEL_Interval(0, 1));
    const QEL_SurfaceIntersectionCurve_ptr disjoint = intersect(surface_curve_test::plane(-1, 1), far, nullptr, nullptr);
    // Disjoint boxes: no search at all.
    EXPECT_EQ(calls().surfaces + calls().minDist, 0u);
    QEL_SurfaceIntersectionCurve_ptr curves[] = {disjoint, intersect(QEL_Surface3d_ptr(), far, nullptr, nullptr),
                                                 intersect(far, QEL_Surface3d_ptr(), nullptr, nullptr)};
    // A curve that was just default-constructed must answer like one whose intersection found
    // nothing.
    QEL_SurfaceIntersectionCurve_ptr empty;
    empty.Create(new QEL_SurfaceIntersectionCurve());
    for (auto const& c : {curves[0], curves[1], curves[2], empty}) {
        EXPECT_FALSE(c->isValid());
        // The 7s are markers: a failed evaluation must leave the caller's array untouched.
        double out[6] = {7, 7, 7, 7, 7, 7};
        EXPECT_FALSE(c->evaluate3d(0.0, out, 1, QEL_LIMIT_FROM_BELOW));
        EXPECT_FALSE(c->evaluate2d(0.0, out, 1, QEL_LIMIT_FROM_BELOW));
        EXPECT_EQ(out[0], 7.0);
        QEL_Surface3dPoint record(QEL_3dPoint(1, 2, 3));
        EXPECT_FALSE(c->evalSurfacePointAt(0.0, record, 1));
        // Unlike the plain arrays, the record is reset on failure: it went in with a position and
        // comes back with the depth of a default record.
        EXPECT_EQ(record.getDerivativeDepth(), QEL_Surface3dPoint().getDerivativeDepth());
        EXPECT_EQ(c->getPointAt(0.0), QEL_3dPoint::Unset);
        EXPECT_EQ(c->getSurfaceParameterAt(0.0), QEL_2dPoint::Unset);
        EXPECT_FALSE(c->getDomain().isValid());
        EXPECT_EQ(c->getContinuityAt(0.0), 2147483646);
        QEL_BoundingBox3d box;
        EXPECT_FALSE(c->getBoundingBox(box));
        EXPECT_FALSE(c->revert());
        EXPECT_FALSE(c->trim(QEL_Interval(0, 1)));
        EXPECT_FALSE(c->setDomain(QEL_Interval(0, 1)));
        EXPECT_FALSE(c->transform(QEL_Transformation3d(QEL_3dVector(1, 0, 0))));
        EXPECT_FALSE(c->smoothParameterization(true, nullptr, nullptr));
        EXPECT_EQ(c->getMatchParamDirection(), QEL_PARAM_BOTH);
    }
}

TEST_F(SurfaceIntersectionCurve, DepthsAboveTheCapAndTangentSurfacesFail)
{
    // Planes evaluate to any depth (the rational cylinder stops at 12).
    const QEL_SurfaceIntersectionCurve_ptr c = line();
    ASSERT_TRUE(c->isValid());
    // Depth 17 would write 18 vectors, so the buffer has room for the refused depth too. The 5s
    // are filled in again before that call because depth 16 has overwritten them.
    std::vector<double> out(3 * 18, 5.0);
    EXPECT_TRUE(c->evaluate3d(c->getDomain().getMid(), out.data(), 16, QEL_LIMIT_FROM_BELOW));
    std::fill(out.begin(), out.end(), 5.0);
    EXPECT_FALSE(c->evaluate3d(c->getDomain().getMid(), out.data(), 17, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(out[0], 5.0);
    EXPECT_FALSE(c->evaluate3d(c->getDomain().getMid(), nullptr, 1, QEL_LIMIT_FROM_BELOW));
    EXPECT_FALSE(c->evaluate3d(NAN, out.data(), 0, QEL_LIMIT_FROM_BELOW));
    // Two planes touching along z = 0 give no direction to march in: no curve.
    const QEL_Surface3d_ptr a = surface_curve_test::plane(-1, 1), b = surface_curve_test::plane(-2, 2);
    // Both planes have the same normal direction, so N0 x N1 is zero although every point of the
    // smaller one lies on both.
    const QEL_2dPoint start[2] = {QEL_2dPoint(0, 0), QEL_2dPoint::Unset};
    EXPECT_FALSE(intersect(a, b, start, start)->isValid());
}

// The wave z = 0.5 + 0.2 sin(3x + phase) cos(2y) as a bicubic 10 x 10 patch over [0, 1]^2.
QEL_Surface3d_ptr wave(double phase)
{
    const QEL_KnotVector knots(3, 10, QEL_Interval(0, 1), true);
    MatrixOfQEL_3dPoint net(10, 10);
    for (std::size_t i = 0; i < 10; ++i)
        for (std::size_t j = 0; j < 10; ++j) {
            // i / 9.0 runs from 0 to 1 over the ten rows. The samples become control points, so
            // the patch follows the wave closely but does not pass through them all.
            const double x = i / 9.0, y = j / 9.0;
            net(i, j) = QEL_3dPoint(x, y, 0.5 + 0.2 * std::sin(3 * x + phase) * std::cos(2 * y));
        }
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(knots, knots, &net, nullptr));
    return s;
}

TEST_F(SurfaceIntersectionCurve, AtCrossingBranchesTheMarchDoesNotTurnBack)
{
    // Two waves a phase apart meet in two crossing lines; a start at the crossing flips N0 x N1
    // as the march passes it.
    const QEL_2dPoint start[2] = {QEL_2dPoint(0.5, 0.5), QEL_2dPoint::Unset};
    // The two waves differ by 0.2 cos(2y) times a function of x alone, so they meet where either
    // factor is zero: one branch of constant x and one of constant y, which cross.
    const QEL_SurfaceIntersectionCurve_ptr c = intersect(wave(0.0), wave(1.5), start, nullptr);
    ListOfQEL_3dPoint const& p = c->getNodePoints();
    // A march that turned back at the crossing would run to and fro and pile up nodes, which the
    // limit of 100 catches. The dot product of neighbouring chords below must not be negative, so
    // no turn exceeds a right angle.
    EXPECT_LT(p.size(), 100u);
    for (std::size_t i = 2; i < p.size(); ++i)
        EXPECT_GE((p[i] - p[i - 1]) * (p[i - 1] - p[i - 2]), 0.0) << i;
}

TEST_F(SurfaceIntersectionCurve, ATraceNoLongerThanTheSnapToleranceKeepsNoNodes)
{
    // The plane x = 0.3 cut to a strip 1e-8 wide meets z = 0 in a segment that short.
    const QEL_Surface3d_ptr sliver = patch(QEL_3dPoint(0.3, 0, -1), QEL_3dPoint(0.3, 1e-8, -1),
                                           QEL_3dPoint(0.3, 1e-8, 1), QEL_3dPoint(0.3, 0, 1), QEL_Interval(0, 1e-8),
                                           QEL_Interval(-1, 1));
    // The second parameter 0.5e-8 is y in the middle of the strip, so the start lies on both
    // surfaces.
    const QEL_2dPoint start[2] = {QEL_2dPoint(0.3, 0.5e-8), QEL_2dPoint::Unset};
    const QEL_SurfaceIntersectionCurve_ptr c = intersect(surface_curve_test::plane(-1, 1), sliver, start, nullptr);
    // A count above zero shows that the trace was attempted, in contrast to disjoint boxes, and
    // that its result was then discarded. The three lists have to be emptied together to stay
    // aligned.
    EXPECT_GT(calls().surfaces, 0u);
    EXPECT_FALSE(c->isValid());
    EXPECT_EQ(c->getNodeParameters().size(), 0u);
    EXPECT_EQ(c->getNodePoints().size(), 0u);
    EXPECT_EQ(c->getNodeSurfaceParameters(1).size(), 0u);
}

} // namespace
