/*
 * Checks curves formed by running a parameter function g through a spatial carrier curve, so that
 * a point at t is the carrier's point at g(t). The small builders make g, an optional inverse h
 * and the carrier from NURBS data, and the tests then compare the composed curve with the carrier
 * evaluated at g(t). Derivatives go from t to the carrier through g, while carrier knots travel
 * back to t through h, or through the closest point on g when there is no usable h. The carrier is
 * held by shared pointer, so extending or transforming the composed curve also changes the carrier
 * the test still holds.
 */
#include "qel/curves/CurveOnCurve3d.h"

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "support/PointLists.h"
#include "support/TestCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using qel_test::doubles;

// Knot vectors here carry no extra end knots: the knot count is the value count plus the degree
// minus one. Degree 2 with 3 values therefore takes 4 knots, as in {0, 0, 1, 1}. The same rule
// holds for nurbs3d.
QEL_Curve1d_ptr nurbs1d(std::size_t degree, std::vector<double> const& knots, std::vector<double> const& values)
{
    QEL_ListOfDouble v = doubles(values);
    QEL_Curve1d_ptr g;
    g.Create(new QEL_NurbsCurve1d(QEL_KnotVector(degree, doubles(knots)), &v, nullptr));
    return g;
}

// The straight function from (a, va) to (b, vb).
QEL_Curve1d_ptr line(double a, double b, double va, double vb)
{
    QEL_Curve1d_ptr g;
    g.Create(new QEL_NurbsCurve1d(va, vb, QEL_Interval(a, b)));
    return g;
}

QEL_Curve3d_ptr nurbs3d(std::size_t degree, std::vector<double> const& knots, std::vector<QEL_3dPoint> const& points)
{
    ListOfQEL_3dPoint pts;
    for (auto const& p : points)
        pts.Append(p);
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(degree, doubles(knots)), &pts, nullptr));
    return c;
}

// A cubic space curve on [0, 2] with an inner knot at 1.
QEL_Curve3d_ptr cubicCarrier()
{
    return nurbs3d(3, {0, 0, 0, 1, 2, 2, 2},
                   {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 2, 0.5), QEL_3dPoint(2, -1, 1), QEL_3dPoint(3, 1, -1),
                    QEL_3dPoint(4, 0, 2)});
}

// Returns n + 1 vectors, the position first and then the derivatives in order, unpacked from
// consecutive x, y, z triples. The side matters only where the carrier has a break.
std::vector<QEL_3dVector> evaluate(QEL_Curve3d const& c, double t, std::size_t n,
                                   QEL_LimitSide side = QEL_LIMIT_FROM_BELOW)
{
    std::vector<double> out(3 * (n + 1));
    EXPECT_TRUE(c.evaluate3d(t, out.data(), n, side));
    std::vector<QEL_3dVector> d;
    for (std::size_t k = 0; k <= n; ++k)
        d.emplace_back(out[3 * k], out[3 * k + 1], out[3 * k + 2]);
    return d;
}

// Compares by the length of the difference, so tol bounds the whole vector and not each
// coordinate.
void expectNear(QEL_3dVector const& a, QEL_3dVector const& b, double tol)
{
    EXPECT_NEAR((a - b).Length(), 0.0, tol) << a.x << " " << a.y << " " << a.z;
}

} // namespace

TEST(CurveOnCurve3d, ChainRuleOnACubicCarrier)
{
    // g(t) = t^2 + t on [0, 1] as a quadratic Bezier function: image [0, 2].
    QEL_Curve1d_ptr g = nurbs1d(2, {0, 0, 1, 1}, {0, 0.5, 2});
    // The carrier's domain [0, 2] is exactly the image of g, since g(0) = 0 and g(1) = 2.
    QEL_Curve3d_ptr c = cubicCarrier();
    QEL_CurveOnCurve3d curve(g, c);
    ASSERT_TRUE(curve.isValid());
    EXPECT_STREQ(curve.IsA(), "QEL_CurveOnCurve3d");
    EXPECT_TRUE(curve.IsAKindOf("QEL_Curve3d"));
    // These t map to 0.11, 0.4725 and 1.44, all clear of the carrier's inner knot at 1. The third
    // derivative may jump there, which would spoil both the one-sided comparison and the central
    // difference below.
    for (double t : {0.1, 0.35, 0.8}) {
        const double g0 = t * t + t, g1 = 2 * t + 1, g2 = 2;
        const auto p = evaluate(curve, t, 4);
        const auto k = evaluate(*c, g0, 4);
        expectNear(p[0], k[0], 1e-14);
        expectNear(p[1], k[1] * g1, 1e-12);
        expectNear(p[2], k[2] * (g1 * g1) + k[1] * g2, 1e-11);
        // The full rule also has a term k[1] * g''', which vanishes because g is quadratic.
        expectNear(p[3], k[3] * (g1 * g1 * g1) + k[2] * (3 * g1 * g2), 1e-10);
        // The fourth against differences of the third.
        const double h = 1e-5;
        const auto up = evaluate(curve, t + h, 3), down = evaluate(curve, t - h, 3);
        // Dividing by 2h multiplies rounding errors in the third derivative by 50000, hence the
        // loose tolerance that grows with the size of the result.
        expectNear(p[4], (up[3] - down[3]) * (1 / (2 * h)), 1e-5 * (1 + p[4].Length()));
    }
}

TEST(CurveOnCurve3d, DecreasingParameterCurveFlipsTheCarrierSide)
{
    // A carrier with a kink at s = 0.5; g(t) = 1 - t with its inverse h(s) = 1 - s.
    QEL_Curve3d_ptr c = nurbs3d(1, {0, 0.5, 1}, {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 1)});
    // With both functions given, the order is g, h, carrier. The two lines are equal because 1 - x
    // is its own inverse.
    QEL_CurveOnCurve3d curve(line(0, 1, 1, 0), line(0, 1, 1, 0), c);
    ASSERT_TRUE(curve.isValid());
    // From above in t is from below in s: the piece (0,0,0)-(1,0,0), run backwards at speed 2.
    expectNear(evaluate(curve, 0.5, 1, QEL_LIMIT_FROM_ABOVE)[1], QEL_3dVector(-2, 0, 0), 1e-14);
    // From below in t is from above in s, so the second piece counts: its velocity (0, 2, 2) is
    // negated by g' = -1.
    expectNear(evaluate(curve, 0.5, 1, QEL_LIMIT_FROM_BELOW)[1], QEL_3dVector(0, -2, -2), 1e-14);

    // Knots 0.3 and 0.5 of a quadratic carrier come back as ascending t values.
    QEL_Curve3d_ptr q = nurbs3d(2, {0, 0, 0.3, 0.5, 0.5, 1, 1},
                                {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 2, 0), QEL_3dPoint(2, -1, 0), QEL_3dPoint(3, 1, 1),
                                 QEL_3dPoint(4, 0, 0), QEL_3dPoint(5, 1, 0)});
    QEL_CurveOnCurve3d onQ(line(0, 1, 1, 0), line(0, 1, 1, 0), q);
    QEL_ListOfDouble discontinuities;
    // The double knot at 0.5 leaves a quadratic only continuous, so it breaks the first
    // derivative. The single knot at 0.3 keeps the first derivative and must not be reported for
    // order 1.
    ASSERT_TRUE(onQ.getInnerDiscontinuities(discontinuities, 1, false, false));
    ASSERT_EQ(discontinuities.size(), 1u);
    EXPECT_NEAR(discontinuities[0], 0.5, 1e-15);
    // For order 2 both knots count. Mapped in carrier order they would be 0.7, 0.5, so the result
    // has to be turned round to ascend.
    ASSERT_TRUE(onQ.getInnerDiscontinuities(discontinuities, 2, false, false));
    ASSERT_EQ(discontinuities.size(), 2u);
    EXPECT_NEAR(discontinuities[0], 0.5, 1e-15);
    EXPECT_NEAR(discontinuities[1], 0.7, 1e-15);

    // The mapped knots need the same reversal, or the vector would run from 1 down to 0.
    const QEL_KnotVector knots = onQ.getFitKnotVector();
    QEL_ListOfDouble values;
    ASSERT_TRUE(knots.getKnotValues(values));
    EXPECT_EQ(values[0], 0.0);
    EXPECT_EQ(values[values.size() - 1], 1.0);
    EXPECT_TRUE(values.isAscending(0.0));

    // The NURBS form is the reverted carrier on [0, 1].
    QEL_NurbsCurve3d_ptr nurbs;
    ASSERT_TRUE(onQ.createNurbsCurve(nurbs));
    EXPECT_EQ(nurbs->getDomain(), QEL_Interval(0, 1));
    for (double t : {0.0, 0.2, 0.6, 1.0})
        expectNear(nurbs->getPointAt(t) - q->getPointAt(1 - t), QEL_3dVector(0, 0, 0), 1e-14);
}

TEST(CurveOnCurve3d, CloneSmartSharesTheCarrier)
{
    QEL_CurveOnCurve3d_ptr c;
    c.Create(new QEL_CurveOnCurve3d(nurbs1d(2, {0, 0, 1, 1}, {0, 0.5, 2}), cubicCarrier()));
    QEL_CurveOnCurve3d_ptr smart(c->cloneSmart());
    QEL_CurveOnCurve3d_ptr deep(c->clone());
    ASSERT_TRUE(smart.IsValid() && deep.IsValid());
    EXPECT_EQ(smart->getCurve().DataPtr(), c->getCurve().DataPtr());
    EXPECT_NE(deep->getCurve().DataPtr(), c->getCurve().DataPtr());
    // Even the smart clone has its own parameter curve; only the carrier is shared.
    EXPECT_NE(smart->getParameterCurve().DataPtr(), c->getParameterCurve().DataPtr());
    const QEL_3dPoint before = c->getPointAt(0.5);
    // The transformation acts on the shared carrier, so c moves along with the smart clone while
    // the deep clone stays exactly where it was.
    ASSERT_TRUE(smart->transform(QEL_Transformation3d(QEL_3dVector(1, 2, 3))));
    expectNear(c->getPointAt(0.5) - before, QEL_3dVector(1, 2, 3), 1e-14);
    EXPECT_EQ(deep->getPointAt(0.5), before);
}

TEST(CurveOnCurve3d, ConversionOfACollapsedImageFails)
{
    // g constant: both end values equal, the carrier cannot be trimmed to a point.
    QEL_CurveOnCurve3d curve(line(0, 1, 0.7, 0.7), cubicCarrier());
    // A constant g is still valid, as 0.7 lies inside [0, 2]; only the conversion fails, and it
    // leaves the output pointer null.
    ASSERT_TRUE(curve.isValid());
    QEL_NurbsCurve3d_ptr nurbs;
    EXPECT_FALSE(curve.createNurbsCurve(nurbs));
    EXPECT_TRUE(nurbs.IsNull());
}

TEST(CurveOnCurve3d, RefusedExtensionChangesNothing)
{
    // The test carrier refuses every extension.
    auto* carrier = new QEL_TestCurve3d();
    carrier->setPolynomial({{0, 0, 0}, {1, 1, 0}});
    QEL_Curve3d_ptr c;
    c.Create(carrier);
    QEL_Curve1d_ptr g = line(0, 1, 0, 1);
    QEL_CurveOnCurve3d curve(g, c);
    ASSERT_TRUE(curve.isValid());
    // Extending g to t = -1 would bring its image to -1, outside the carrier. When the carrier
    // refuses, g must keep its old range too, or the curve would become invalid.
    EXPECT_FALSE(curve.extend(QEL_Interval(-1, 1)));
    EXPECT_EQ(curve.getDomain(), QEL_Interval(0, 1));
    EXPECT_EQ(g->getPointAtStart(), 0.0);
    // A range not holding the domain is refused as well.
    EXPECT_FALSE(curve.extend(QEL_Interval(0.2, 2)));

    // A NURBS carrier follows, and so does a NURBS inverse.
    QEL_Curve3d_ptr n = nurbs3d(1, {0, 1}, {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 0)});
    QEL_CurveOnCurve3d onNurbs(line(0, 1, 0, 1), line(0, 1, 0, 1), n);
    // Here g(-1) = -1, so the carrier is lengthened to start at -1 as well, seen below through the
    // shared pointer n.
    ASSERT_TRUE(onNurbs.extend(QEL_Interval(-1, 1)));
    EXPECT_EQ(onNurbs.getDomain(), QEL_Interval(-1, 1));
    EXPECT_EQ(n->getDomain(), QEL_Interval(-1, 1));
    expectNear(onNurbs.getPointAt(-1) - QEL_3dPoint(-1, -1, 0), QEL_3dVector(0, 0, 0), 1e-14);
}

TEST(CurveOnCurve3d, EditsKeepOrDropTheInverse)
{
    QEL_Curve3d_ptr q = nurbs3d(2, {0, 0, 0.3, 1, 1},
                                {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 2, 0), QEL_3dPoint(2, -1, 0), QEL_3dPoint(3, 1, 1)});
    // g(t) = t / 2 on [0, 2], h(s) = 2 s.
    QEL_CurveOnCurve3d curve(line(0, 2, 0, 1), line(0, 1, 0, 2), q);
    QEL_ListOfDouble list;
    ASSERT_TRUE(curve.getInnerDiscontinuities(list, 2, false, false));
    ASSERT_EQ(list.size(), 1u);
    // The carrier knot 0.3 maps to h(0.3) = 0.6.
    EXPECT_NEAR(list[0], 0.6, 1e-15);
    // A new domain carries the NURBS inverse along: [0, 2] -> [10, 14].
    ASSERT_TRUE(curve.setDomain(QEL_Interval(10, 14)));
    ASSERT_TRUE(curve.getInnerDiscontinuities(list, 2, false, false));
    // The knot keeps its relative place: 10 + 0.6 * 2 = 11.2.
    EXPECT_NEAR(list[0], 11.2, 1e-13);
    // Reverting too: the knot lies at 0.7 of the way.
    ASSERT_TRUE(curve.revert());
    const QEL_Interval d = curve.getDomain();
    ASSERT_TRUE(curve.getInnerDiscontinuities(list, 2, false, false));
    // 11.2 lay 0.3 of the way along [10, 14], which is 0.7 from the new start. The domain is read
    // back so that the check holds whatever interval revert leaves.
    EXPECT_NEAR(list[0], d.getValueAtBarycentricCoordinate(0.7), 1e-13);
    EXPECT_NEAR(curve.getPointAt(list[0]).Dist(q->getPointAt(0.3)), 0.0, 1e-13);

    // Another kind of inverse is dropped by a domain change; the knots then come from the
    // closest point on g, now t / 4 on [0, 4].
    auto* h = new QEL_TestCurve1d();
    // The same h(s) = 2 s as before, but as a test function and not a NURBS curve.
    h->setPolynomial({{0}, {2}});
    QEL_Curve1d_ptr hp;
    hp.Create(h);
    QEL_CurveOnCurve3d other(line(0, 2, 0, 1), hp, q);
    ASSERT_TRUE(other.getInnerDiscontinuities(list, 2, false, false));
    EXPECT_NEAR(list[0], 0.6, 1e-15);
    ASSERT_TRUE(other.setDomain(QEL_Interval(0, 4)));
    ASSERT_TRUE(other.getInnerDiscontinuities(list, 2, false, false));
    ASSERT_EQ(list.size(), 1u);
    // Solving t / 4 = 0.3 gives 1.2, whereas a stale h would still give 0.6. The tolerance is
    // wider than for a mapped knot because the value comes from a closest-point search.
    EXPECT_NEAR(list[0], 1.2, 1e-12);
}

TEST(CurveOnCurve3d, BadInputFails)
{
    QEL_CurveOnCurve3d empty;
    // Room for a position and one derivative, three doubles each.
    double out[6];
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(empty.evaluate3d(0.0, out, 1, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(empty.getContinuityAt(0.0), 2147483646);
    EXPECT_FALSE(empty.getDomain().isValid());
    EXPECT_FALSE(empty.extend(QEL_Interval(0, 1)));
    EXPECT_EQ(empty.getPointAt(0.5), QEL_3dPoint::Unset);
    // An image leaving the carrier's domain [0, 2].
    QEL_CurveOnCurve3d outside(line(0, 1, 0, 2.5), cubicCarrier());
    EXPECT_FALSE(outside.isValid());
    QEL_BoundingBox3d box;
    EXPECT_FALSE(outside.getBoundingBox(box));
    QEL_CurveOnCurve3d inside(line(0, 1, 0.5, 1.5), cubicCarrier());
    // The curve itself is valid here, so the NaN parameter alone causes the refusal.
    EXPECT_FALSE(inside.evaluate3d(std::numeric_limits<double>::quiet_NaN(), out, 1, QEL_LIMIT_FROM_BELOW));
    // The image [0.5, 1.5] is only part of the carrier. The samples show that the box covers the
    // curve, not that it is tight.
    ASSERT_TRUE(inside.getBoundingBox(box));
    for (double t : {0.0, 0.3, 0.7, 1.0})
        EXPECT_TRUE(box.contains(inside.getPointAt(t)));
}
