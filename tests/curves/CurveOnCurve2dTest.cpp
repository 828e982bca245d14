#include "qel/curves/CurveOnCurve2d.h"

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "support/TestCurves.h"

#include "support/PointLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using qel_test::doubles;

constexpr double PI = 3.14159265358979323846;

// u^2 on [a, b] as a quadratic Bezier function.
QEL_Curve1d_ptr square(double a, double b)
{
    QEL_Curve1d_ptr g;
    g.Create(new QEL_NurbsCurve1d(QEL_KnotVector(2, QEL_Interval(a, b)), &static_cast<QEL_ListOfDouble const&>(
                                                                             doubles({a * a, a * b, b * b})),
                                  nullptr));
    return g;
}

// The straight function from (a, va) to (b, vb).
QEL_Curve1d_ptr line(double a, double b, double va, double vb)
{
    QEL_Curve1d_ptr g;
    g.Create(new QEL_NurbsCurve1d(va, vb, QEL_Interval(a, b)));
    return g;
}

// The piecewise-linear function through the points.
QEL_Curve1d_ptr polygon1d(std::vector<double> const& x, std::vector<double> const& y)
{
    QEL_ListOfDouble values = doubles(y);
    QEL_Curve1d_ptr g;
    g.Create(new QEL_NurbsCurve1d(QEL_KnotVector(1, doubles(x)), &values, nullptr));
    return g;
}

QEL_Curve2d_ptr arc(double radius)
{
    QEL_NurbsCurve2d* c = new QEL_NurbsCurve2d();
    EXPECT_TRUE(c->createArc(QEL_2dPoint(1, -1), radius, 0, PI, false, 1e-9));
    QEL_Curve2d_ptr p;
    p.Create(c);
    return p;
}

// The polyline through the points with the given vertex parameters.
QEL_Curve2d_ptr polyline(std::vector<double> const& params, std::vector<QEL_2dPoint> const& points)
{
    ListOfQEL_2dPoint pts;
    for (auto const& p : points)
        pts.Append(p);
    QEL_Curve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(1, doubles(params)), &pts, nullptr));
    return c;
}

// A quadratic planar curve on [0, 1] with inner knots 0.25 and 0.5.
QEL_Curve2d_ptr quadraticWithKnots()
{
    ListOfQEL_2dPoint pts;
    for (auto const& p : {QEL_2dPoint(0, 0), QEL_2dPoint(1, 2), QEL_2dPoint(2, -1), QEL_2dPoint(3, 1), QEL_2dPoint(4, 0)})
        pts.Append(p);
    QEL_Curve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, doubles({0, 0, 0.25, 0.5, 1, 1})), &pts, nullptr));
    return c;
}

QEL_CurveOnCurve2d_ptr on(QEL_Curve1d_ptr const& g, QEL_Curve2d_ptr const& base, QEL_Curve1d_ptr const& h = {})
{
    QEL_CurveOnCurve2d_ptr c;
    c.Create(h.IsNull() ? new QEL_CurveOnCurve2d(g, base) : new QEL_CurveOnCurve2d(g, h, base));
    return c;
}

std::vector<QEL_2dVector> evaluate(QEL_Curve2d const& c, double t, size_t n, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW)
{
    std::vector<double> data(2 * (n + 1), 0.0);
    EXPECT_TRUE(c.evaluate2d(t, data.data(), n, side)) << "at " << t;
    std::vector<QEL_2dVector> d;
    for (size_t k = 0; k <= n; ++k)
        d.push_back(QEL_2dVector(data[2 * k], data[2 * k + 1]));
    return d;
}

void expectNear(QEL_2dVector const& a, QEL_2dVector const& b, double tol)
{
    EXPECT_NEAR(a[0], b[0], tol);
    EXPECT_NEAR(a[1], b[1], tol);
}

} // namespace

// d1 = c1 g', d2 = c2 g'^2 + c1 g'', d3 = c3 g'^3 + 3 c2 g' g'', d4 = c4 g'^4 + 6 c3 g'^2 g'' + 3 c2 g''^2
// for g = u^2 (g''' = 0), with the arc's own derivatives at g(u).
TEST(CurveOnCurve2d, DerivativesOnAnArcFollowTheChainRule)
{
    const QEL_Curve2d_ptr base = arc(2.0);
    QEL_CurveOnCurve2d_ptr c = on(square(0.5, 1.7), base);
    ASSERT_TRUE(c->isValid());
    EXPECT_EQ(c->getDomain(), QEL_Interval(0.5, 1.7));
    for (double u : {0.5, 0.8, 1.1, 1.37, 1.7}) {
        const double g1 = 2 * u, g2 = 2;
        const std::vector<QEL_2dVector> b = evaluate(*base, u * u, 4);
        const std::vector<QEL_2dVector> d = evaluate(*c, u, 4);
        const double tol = 1e-11 * (1 + b[4].Length() * std::pow(g1, 4));
        expectNear(d[0], b[0], 1e-14);
        expectNear(d[1], b[1] * g1, tol);
        expectNear(d[2], b[2] * (g1 * g1) + b[1] * g2, tol);
        expectNear(d[3], b[3] * (g1 * g1 * g1) + b[2] * (3 * g1 * g2), tol);
        expectNear(d[4], b[4] * std::pow(g1, 4) + b[3] * (6 * g1 * g1 * g2) + b[2] * (3 * g2 * g2), tol);
        // The first derivative against a central difference of the positions.
        const double h = 1e-6;
        if (u > 0.5 && u < 1.7) {
            const QEL_2dVector fd = (c->getPointAt(u + h) - c->getPointAt(u - h)) / (2 * h);
            expectNear(d[1], fd, 1e-7);
        }
    }
}

// On an exact circle r (cos s, sin s) with s = u^2 the positions lie on the circle and the first
// derivative is 2 u r (-sin s, cos s).
TEST(CurveOnCurve2d, PointsOnAnExactCircleHaveTheClosedFormVelocity)
{
    QEL_Curve2d_ptr circle;
    auto* raw = new QEL_TestCurve2d();
    raw->setCircle(3.0, 1.0);
    raw->domain = QEL_Interval(0, 7);
    circle.Create(raw);
    QEL_CurveOnCurve2d_ptr c = on(square(0, 2.5), circle);
    for (double u = 0; u <= 2.5; u += 0.25) {
        const std::vector<QEL_2dVector> d = evaluate(*c, u, 2);
        const double s = u * u;
        EXPECT_NEAR(d[0].Length(), 3.0, 1e-13);
        expectNear(d[1], QEL_2dVector(-std::sin(s), std::cos(s)) * (6 * u), 1e-12);
        // d2 = r (2 (-sin, cos) - 4 u^2 (cos, sin)).
        expectNear(d[2], QEL_2dVector(-2 * std::sin(s) - 4 * s * std::cos(s), 2 * std::cos(s) - 4 * s * std::sin(s)) * 3.0,
                   1e-11);
    }
}

// The composition of two polynomials is a polynomial: every derivative, up to orders above its
// degree, from the coefficients of the composition worked out here.
TEST(CurveOnCurve2d, HighOrderDerivativesOfComposedPolynomials)
{
    // C(s) = (s^5 - s, 2 s^4 + s^2), g(u) = 0.2 + 0.3 u + 0.4 u^2.
    auto* base = new QEL_TestCurve2d();
    base->setPolynomial({{0, 0}, {-1, 0}, {0, 1}, {0, 0}, {0, 2}, {1, 0}});
    auto* g = new QEL_TestCurve1d();
    g->setPolynomial({{0.2}, {0.3}, {0.4}});
    QEL_Curve2d_ptr basePtr;
    basePtr.Create(base);
    QEL_Curve1d_ptr gPtr;
    gPtr.Create(g);
    QEL_CurveOnCurve2d_ptr c = on(gPtr, basePtr);
    ASSERT_TRUE(c->isValid());

    // Coefficients of g^j by repeated multiplication, then of C(g(u)).
    const std::vector<double> gc = {0.2, 0.3, 0.4};
    std::vector<std::vector<double>> power(6, std::vector<double>(11, 0.0));
    power[0][0] = 1;
    for (size_t j = 1; j <= 5; ++j)
        for (size_t a = 0; a <= 10; ++a)
            for (size_t b = 0; b < 3 && a + b <= 10; ++b)
                power[j][a + b] += power[j - 1][a] * gc[b];
    const double cx[] = {0, -1, 0, 0, 0, 1}, cy[] = {0, 0, 1, 0, 2, 0};
    std::vector<double> px(11, 0.0), py(11, 0.0);
    for (size_t j = 0; j <= 5; ++j)
        for (size_t a = 0; a <= 10; ++a) {
            px[a] += cx[j] * power[j][a];
            py[a] += cy[j] * power[j][a];
        }
    const size_t n = 13;
    for (double u : {0.0, 0.35, 1.0}) {
        const std::vector<QEL_2dVector> d = evaluate(*c, u, n);
        for (size_t k = 0; k <= n; ++k) {
            double ex = 0, ey = 0;
            for (size_t a = k; a <= 10; ++a) {
                double f = 1;
                for (size_t i = 0; i < k; ++i)
                    f *= double(a - i);
                ex += f * px[a] * std::pow(u, double(a - k));
                ey += f * py[a] * std::pow(u, double(a - k));
            }
            const double tol = 1e-12 * (1 + std::fabs(ex) + std::fabs(ey));
            EXPECT_NEAR(d[k][0], ex, tol) << "order " << k << " at " << u;
            EXPECT_NEAR(d[k][1], ey, tol) << "order " << k << " at " << u;
        }
    }
}

// g = 1 - u runs backwards: the first derivative points against the base curve's, and at the
// corner the base curve is taken from the side the curve comes from.
TEST(CurveOnCurve2d, DecreasingParameterCurveReversesAndFlipsTheSide)
{
    const QEL_Curve2d_ptr base = polyline({0, 0.5, 1}, {QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(1, 1)});
    QEL_CurveOnCurve2d_ptr c = on(line(0, 1, 1, 0), base);
    expectNear(evaluate(*c, 0.25, 1)[1], QEL_2dVector(0, -2), 1e-14);
    expectNear(evaluate(*c, 0.75, 1)[1], QEL_2dVector(-2, 0), 1e-14);
    // Coming from below in u is coming from above in the base parameter.
    expectNear(evaluate(*c, 0.5, 1, QEL_LIMIT_FROM_BELOW)[1], QEL_2dVector(0, -2), 1e-14);
    expectNear(evaluate(*c, 0.5, 1, QEL_LIMIT_FROM_ABOVE)[1], QEL_2dVector(-2, 0), 1e-14);
    EXPECT_EQ(c->getContinuityAt(0.5), 0);
    EXPECT_GT(c->getContinuityAt(0.3), 1);
}

TEST(CurveOnCurve2d, CloneSmartSharesTheBaseCurveAndCloneDoesNot)
{
    QEL_CurveOnCurve2d_ptr c = on(square(0.5, 1.5), arc(1.0));
    const QEL_2dPoint before = c->getPointAt(1.0);
    QEL_CurveOnCurve2d_ptr smart(c->cloneSmart());
    QEL_CurveOnCurve2d_ptr deep(c->clone());
    ASSERT_TRUE(smart.IsValid() && deep.IsValid());
    EXPECT_STREQ(deep->IsA(), "QEL_CurveOnCurve2d");
    EXPECT_TRUE(deep->IsAKindOf("QEL_Curve2d"));
    EXPECT_TRUE(QEL_Curve2d_ptr(deep).IsValid());
    EXPECT_EQ(smart->getCurve().DataPtr(), c->getCurve().DataPtr());
    EXPECT_NE(deep->getCurve().DataPtr(), c->getCurve().DataPtr());
    EXPECT_NE(smart->getParameterCurve().DataPtr(), c->getParameterCurve().DataPtr());

    const QEL_Transformation2d shift(QEL_2dVector(3, 4));
    ASSERT_TRUE(deep->transform(shift));
    EXPECT_EQ(c->getPointAt(1.0), before);
    ASSERT_TRUE(smart->transform(shift));
    expectNear(c->getPointAt(1.0) - before, QEL_2dVector(3, 4), 1e-14);
    expectNear(deep->getPointAt(1.0) - c->getPointAt(1.0), QEL_2dVector(0, 0), 1e-14);

    // Assignment clones all three.
    QEL_CurveOnCurve2d copy;
    copy = *c;
    EXPECT_NE(copy.getCurve().DataPtr(), c->getCurve().DataPtr());
    EXPECT_EQ(copy.getPointAt(1.2), c->getPointAt(1.2));
    copy = copy;
    EXPECT_TRUE(copy.isValid());
}

TEST(CurveOnCurve2d, AnImagePastTheBaseDomainIsInvalid)
{
    const QEL_Curve2d_ptr base = polyline({0, 1}, {QEL_2dPoint(0, 0), QEL_2dPoint(1, 0)});
    QEL_CurveOnCurve2d_ptr inside = on(line(0, 1, 0, 1 + 1e-7), base);
    EXPECT_TRUE(inside->isValid());
    QEL_CurveOnCurve2d_ptr c = on(line(0, 1, 0, 1.5), base, line(0, 1.5, 0, 1));
    EXPECT_FALSE(c->isValid());
    EXPECT_EQ(c->getContinuityAt(0.5), 2147483646);
    double out[4];
    EXPECT_FALSE(c->evaluate2d(0.2, out, 1, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(c->getPointAt(0.2), QEL_2dPoint::Unset);
    QEL_BoundingBox2d box;
    EXPECT_FALSE(c->getBoundingBox(box));
    EXPECT_EQ(c->getFitKnotVector().getControlPointCount(), 0u);
    QEL_NurbsCurve2d_ptr nurbs;
    EXPECT_FALSE(c->createNurbsCurve(nurbs));
    EXPECT_TRUE(nurbs.IsNull());
    EXPECT_FALSE(c->revert());
    EXPECT_FALSE(c->setDomain(QEL_Interval(0, 2)));
    EXPECT_FALSE(c->isNurbsLike());
    QEL_ListOfDouble list;
    EXPECT_FALSE(c->getInnerDiscontinuities(list, 1, false, false));

    const QEL_CurveOnCurve2d empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(empty.getDomain().isValid());
    EXPECT_EQ(empty.getParameterSnapTolerance(), 0.0);
    EXPECT_EQ(empty.getContinuityAt(0.0), 2147483646);
    QEL_CurveOnCurve2d copy(empty);
    EXPECT_TRUE(copy.getParameterCurve().IsNull());
    EXPECT_FALSE(copy.trim(QEL_Interval(0, 1)));
    EXPECT_FALSE(copy.removeArtificialWeights());
}

// A linear g over the whole base domain is the base curve reparameterised linearly.
TEST(CurveOnCurve2d, LinearParameterCurveConvertsExactly)
{
    const QEL_Curve2d_ptr base = quadraticWithKnots();
    QEL_CurveOnCurve2d_ptr c = on(line(2, 4, 0, 1), base);
    EXPECT_TRUE(c->isNurbsLike());
    EXPECT_TRUE(c->isNurbsConvertible());
    QEL_BoundingBox2d own, expected;
    ASSERT_TRUE(c->getBoundingBox(own));
    ASSERT_TRUE(base->getBoundingBox(expected));
    EXPECT_EQ(own.getDomain(0), expected.getDomain(0));
    EXPECT_EQ(own.getDomain(1), expected.getDomain(1));
    QEL_NurbsCurve2d_ptr nurbs;
    ASSERT_TRUE(c->createNurbsCurve(nurbs));
    EXPECT_EQ(nurbs->getDomain(), QEL_Interval(2, 4));
    for (double u = 2; u <= 4; u += 0.1)
        expectNear(nurbs->getPointAt(u) - c->getPointAt(u), QEL_2dVector(0, 0), 1e-13);

    // A decreasing g over a piece: the NURBS form runs backwards over that piece.
    QEL_CurveOnCurve2d_ptr back = on(line(0, 1, 0.8, 0.3), base);
    EXPECT_TRUE(back->isNurbsLike());
    ASSERT_TRUE(back->createNurbsCurve(nurbs));
    EXPECT_EQ(nurbs->getDomain(), QEL_Interval(0, 1));
    for (double u = 0; u <= 1; u += 0.1)
        expectNear(nurbs->getPointAt(u) - base->getPointAt(0.8 - 0.5 * u), QEL_2dVector(0, 0), 1e-13);
    ASSERT_TRUE(back->getBoundingBox(own));
    EXPECT_TRUE(own.getDomain(0).contains(base->getPointAt(0.55)[0]));
}

// The base knots 0.25 and 0.5 carried into u by the inverse parameter curve.
TEST(CurveOnCurve2d, FitKnotVectorMapsTheBaseKnots)
{
    const QEL_Curve2d_ptr base = quadraticWithKnots();
    struct Case {
        QEL_Curve1d_ptr g, h;
        std::vector<double> knots;
    };
    const std::vector<Case> cases = {
        {line(0, 2, 0, 1), line(0, 1, 0, 2), {0, 0, 0.5, 1, 2, 2}},
        {line(0, 2, 1, 0), line(0, 1, 2, 0), {0, 0, 1, 1.5, 2, 2}},
        {line(0, 1, 0.1, 0.9), line(0.1, 0.9, 0, 1), {0, 0, 0.1875, 0.5, 1, 1}},
    };
    for (Case const& c : cases) {
        const QEL_KnotVector k = on(c.g, base, c.h)->getFitKnotVector();
        QEL_ListOfDouble values;
        ASSERT_TRUE(k.getKnotValues(values));
        ASSERT_EQ(values.size(), c.knots.size());
        EXPECT_EQ(k.getDegree(), 2u);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.knots[i], 1e-15);
    }
    // Without h the knots come from the closest point on g: the same knots as with h; an h that
    // turns the knots round gives no knot vector rather than one in the base parameter.
    QEL_ListOfDouble mapped;
    ASSERT_TRUE(on(line(0, 2, 0, 1), base)->getFitKnotVector().getKnotValues(mapped));
    ASSERT_EQ(mapped.size(), cases[0].knots.size());
    for (size_t i = 0; i < mapped.size(); ++i)
        EXPECT_NEAR(mapped[i], cases[0].knots[i], 1e-12);
    EXPECT_EQ(on(line(0, 2, 0, 1), base, line(0, 1, 2, 0))->getFitKnotVector().getControlPointCount(), 0u);
}

TEST(CurveOnCurve2d, InnerDiscontinuitiesComeOutIncreasing)
{
    const QEL_Curve2d_ptr base = polyline({0, 0.25, 0.75, 1}, {QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(1, 1),
                                                                 QEL_2dPoint(2, 1)});
    QEL_ListOfDouble found = doubles({42});
    ASSERT_TRUE(on(line(0, 1, 1, 0), base, line(0, 1, 1, 0))->getInnerDiscontinuities(found, 1, false, false));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_DOUBLE_EQ(found[0], 0.25);
    EXPECT_DOUBLE_EQ(found[1], 0.75);
    found = doubles({42});
    // Without h the breaks come back by the closest point on g, increasing again.
    ASSERT_TRUE(on(line(0, 1, 1, 0), base)->getInnerDiscontinuities(found, 1, false, false));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0], 0.25, 1e-12);
    EXPECT_NEAR(found[1], 0.75, 1e-12);
}

// setDomain and revert carry a NURBS inverse along; any other kind is dropped and the closest
// point on g takes its place.
TEST(CurveOnCurve2d, ParameterChangesKeepTheInverseParameterCurveRight)
{
    const QEL_Curve2d_ptr base = polyline({0, 0.25, 1}, {QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(1, 1)});
    QEL_CurveOnCurve2d_ptr c = on(line(0, 1, 0, 1), base, line(0, 1, 0, 1));
    const QEL_2dPoint mid = c->getPointAt(0.6);
    ASSERT_TRUE(c->setDomain(QEL_Interval(10, 20)));
    EXPECT_EQ(c->getDomain(), QEL_Interval(10, 20));
    expectNear(c->getPointAt(16) - mid, QEL_2dVector(0, 0), 1e-14);
    QEL_ListOfDouble found;
    ASSERT_TRUE(c->getInnerDiscontinuities(found, 1, false, false));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0], 12.5, 1e-13);

    const QEL_Interval before = c->getDomain();
    ASSERT_TRUE(c->revert());
    const QEL_Interval after = c->getDomain();
    EXPECT_NEAR(c->getPointAt(after[0])[1], 1.0, 1e-14);
    ASSERT_TRUE(c->getInnerDiscontinuities(found, 1, false, false));
    ASSERT_EQ(found.size(), 1u);
    // The knot lies a quarter of the way from the old start, which is now the end.
    EXPECT_NEAR(found[0], after[1] - 0.25 * before.getLength(), 1e-12);
    expectNear(c->getPointAt(found[0]) - QEL_2dPoint(1, 0), QEL_2dVector(0, 0), 1e-12);

    // A test function as h cannot follow: it is dropped, and the knot comes back by the closest
    // point on g instead.
    QEL_Curve1d_ptr testH;
    testH.Create(new QEL_TestCurve1d());
    QEL_CurveOnCurve2d_ptr other = on(line(0, 1, 0, 1), base, testH);
    ASSERT_TRUE(other->getInnerDiscontinuities(found, 1, false, false));
    ASSERT_TRUE(other->revert());
    ASSERT_TRUE(other->getInnerDiscontinuities(found, 1, false, false));
    ASSERT_EQ(found.size(), 1u);
    expectNear(other->getPointAt(found[0]) - QEL_2dPoint(1, 0), QEL_2dVector(0, 0), 1e-12);
}

TEST(CurveOnCurve2d, SmoothParameterizationRescalesOrDropsTheInverse)
{
    const QEL_Curve2d_ptr base = polyline({0, 0.1, 1}, {QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(1, 1)});
    for (bool keep : {true, false}) {
        QEL_CurveOnCurve2d_ptr c = on(polygon1d({0, 0.5, 1}, {0, 0.1, 1}), base, polygon1d({0, 0.1, 1}, {0, 0.5, 1}));
        QEL_ListOfDouble from, to;
        ASSERT_TRUE(c->smoothParameterization(keep, &from, &to));
        ASSERT_EQ(from.size(), to.size());
        // The two speeds of g are evened out: the break moves.
        ASSERT_FALSE(from.isEqual(to, 1.490116119385e-8));
        // With h dropped the corner comes back by the closest point on g.
        QEL_ListOfDouble found;
        ASSERT_TRUE(c->getInnerDiscontinuities(found, 1, false, false));
        // The corner at base parameter 0.1 is where g now reaches it.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(c->getParameterCurve()->getPointAt(found[0]), 0.1, 1e-12);
    }
}

TEST(CurveOnCurve2d, ExtendAndTrim)
{
    const QEL_Curve2d_ptr base = polyline({0, 1}, {QEL_2dPoint(0, 0), QEL_2dPoint(2, 0)});
    QEL_CurveOnCurve2d_ptr c = on(line(0, 1, 0, 1), base);
    EXPECT_FALSE(c->extend(QEL_Interval(0.2, 1)));
    EXPECT_FALSE(c->extend(QEL_Interval(1, 1)));
    EXPECT_FALSE(c->extend(QEL_Interval()));
    ASSERT_TRUE(c->extend(QEL_Interval(-0.5, 1)));
    EXPECT_EQ(c->getDomain(), QEL_Interval(-0.5, 1));
    EXPECT_TRUE(c->isValid());
    EXPECT_EQ(base->getDomain().getMin(), -0.5);
    expectNear(c->getPointAt(-0.5) - QEL_2dPoint(-1, 0), QEL_2dVector(0, 0), 1e-14);

    ASSERT_TRUE(c->trim(QEL_Interval(0.25, 0.75)));
    EXPECT_EQ(c->getDomain(), QEL_Interval(0.25, 0.75));
    EXPECT_EQ(base->getDomain(), QEL_Interval(-0.5, 1));
    expectNear(c->getPointAt(0.5) - QEL_2dPoint(1, 0), QEL_2dVector(0, 0), 1e-14);
}
