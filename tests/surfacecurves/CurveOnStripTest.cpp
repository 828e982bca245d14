/*
 * Checks a 3D curve C(t) = S(g(t)), built from a scalar map g, an optional inverse map h and a
 * strip S taken along a side of a surface patch. Small helpers build the strip, wrap the parts
 * into a curve and collect position and derivatives into one record. Most tests then compare the
 * composed curve with the strip itself at s = g(t), using maps simple enough to work out the
 * expected numbers by hand. Others cover shared and cloned parts, changes of domain, growth of the
 * strip, and the outputs of invalid curves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CurveSetStripFixtures.h"
#include "qel/surfacecurves/CurveOnStrip.h"
#include "qel/surfacecurves/CurveSetStrip.h"

namespace {
using namespace strip_test;

// The strip along the v-minimal side of a bicubic patch with an inner knot at 0.4 along it.
QEL_Strip_ptr borderStrip()
{
    const QEL_Surface3d_ptr s(patch(clamped(3, {0.4}), clamped(3, {})));
    return adopt<QEL_Strip_ptr>(new QEL_CurveSetStrip(QEL_SIDE_V_MIN, s));
}

// The argument order differs from the constructor, which takes h before the strip; here h comes
// last so that it can default to an empty pointer.
QEL_CurveOnStrip_ptr onStrip(QEL_Curve1d_ptr const& g, QEL_Strip_ptr const& s, QEL_Curve1d_ptr const& h = {})
{
    return adopt<QEL_CurveOnStrip_ptr>(new QEL_CurveOnStrip(g, h, s));
}

// Position and derivatives 1..4 (five blocks of three).
struct Jet {
    double v[15];
    QEL_3dVector at(std::size_t k) const { return QEL_3dVector(v[3 * k], v[3 * k + 1], v[3 * k + 2]); }
};

// The jet starts zeroed and a failed evaluation is only recorded, so the caller goes on with
// defined values instead of stopping.
Jet jetOf(QEL_Curve3d const& c, double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW)
{
    Jet j{};
    EXPECT_TRUE(c.evaluate3d(t, j.v, 4, side));
    return j;
}

TEST(CurveOnStrip, LinearMapsScaleTheDerivatives)
{
    const QEL_Strip_ptr strip = borderStrip();
    // The cases cover the identity, a compressed domain with speed 2, a reversal with speed -1,
    // and a partial range on a negative domain with speed 0.7 / 2 = 0.35.
    struct Case {
        double a, b;         // g runs from a to b
        QEL_Interval domain; // over this domain
    } const cases[] = {{0, 1, QEL_Interval(0, 1)}, {0, 1, QEL_Interval(0, 0.5)}, {1, 0, QEL_Interval(0, 1)},
                       {0.2, 0.9, QEL_Interval(-3, -1)}};
    for (Case const& c : cases) {
        const QEL_CurveOnStrip_ptr curve = onStrip(line1(c.a, c.b, c.domain), strip);
        ASSERT_TRUE(curve->isValid());
        const double speed = (c.b - c.a) / c.domain.getLength();
        for (double x : {0.0, 0.3, 0.75, 1.0}) {
            const double t = c.domain.getValueAtBarycentricCoordinate(x);
            const double s = c.a + (c.b - c.a) * x;
            // From inside the domain at both ends; a decreasing g asks the strip from the other side.
            const QEL_LimitSide side = x == 0.0 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
            // When g falls, t just above the start of the domain gives s just below g's start
            // value, so the side has to be swapped before the strip is asked.
            const QEL_LimitSide stripSide = speed < 0 ? (side == QEL_LIMIT_FROM_ABOVE ? QEL_LIMIT_FROM_BELOW
                                                                                     : QEL_LIMIT_FROM_ABOVE)
                                                      : side;
            const Jet mine = jetOf(*curve, t, side), theirs = jetOf(*strip, s, stripSide);
            for (std::size_t k = 0; k <= 4; ++k) {
                // For linear g the higher derivatives of g vanish and the chain rule shrinks to
                // S^(k)(s) * speed^k. With speed 2 the third derivative grows by 8; with speed -1
                // only the odd orders change sign. For k = 0 the factor is 1, which compares the
                // positions.
                const QEL_3dVector expected = theirs.at(k) * std::pow(speed, static_cast<double>(k));
                EXPECT_LT(distance(mine.at(k), expected), 1e-11 * (1.0 + expected.Length())) << c.a << c.b << " " << k;
            }
            QEL_Surface3dPoint p, q;
            ASSERT_TRUE(curve->evalSurfacePointAt(t, p, 4, side));
            ASSERT_TRUE(strip->evalSurfacePointAt(s, q, 4, stripSide));
            // The strip's own record, along derivatives in its parameter (s rounds apart from g(t)).
            EXPECT_EQ(p.getDerivativeDepth(), 4);
            // Unlike the jets above, these surface derivatives carry no power of speed, since
            // composing with g does not change the surface's own parameters.
            for (std::size_t a = 0; a <= 4; ++a)
                for (std::size_t b = 0; a + b <= 4; ++b)
                    if (a + b > 0) {
                        EXPECT_LT(distance(p.Derivative(a, b), q.Derivative(a, b)),
                                  1e-12 * (1.0 + q.Derivative(a, b).Length()));
                    }
        }
    }
}

TEST(CurveOnStrip, ReversalTakesTheStripFromTheOtherSide)
{
    // At the inner knot 0.4 the third derivative jumps; g(t) = 1 - t reaches it at t = 0.6.
    const QEL_Strip_ptr strip = borderStrip();
    const QEL_CurveOnStrip_ptr curve = onStrip(line1(1, 0, QEL_Interval(0, 1)), strip);
    const Jet above = jetOf(*curve, 0.6, QEL_LIMIT_FROM_ABOVE);
    const Jet below = jetOf(*strip, 0.4, QEL_LIMIT_FROM_BELOW);
    const Jet other = jetOf(*strip, 0.4, QEL_LIMIT_FROM_ABOVE);
    // Slightly above t = 0.6 the strip parameter lies slightly below 0.4, and the factor (-1)^3
    // flips the sign.
    EXPECT_LT(distance(above.at(3), below.at(3) * -1.0), 1e-10);
    // Shows that the jump really exists; without it the check before would pass whichever side the
    // curve had taken.
    EXPECT_GT(distance(above.at(3), other.at(3) * -1.0), 1e-3);
    // A simple knot of a cubic keeps the second derivative continuous, and (-1)^2 leaves its sign
    // alone.
    EXPECT_LT(distance(above.at(2), below.at(2)), 1e-10);
    // The strip's fit knot vector comes back mirrored.
    QEL_ListOfDouble knots;
    ASSERT_TRUE(curve->getFitKnotVector().getKnotValues(knots));
    QEL_ListOfDouble own;
    ASSERT_TRUE(strip->getFitKnotVector().getKnotValues(own));
    ASSERT_EQ(knots.size(), own.size());
    // Mirroring also reverses the order, so entry i pairs with the strip's entry counted from the
    // end: the strip's 0.4 turns up as 0.6.
    for (std::size_t i = 0; i < own.size(); ++i)
        EXPECT_NEAR(knots[i], 1.0 - own[own.size() - 1 - i], 1e-9);
    // The identity map gives the strip's own knot vector.
    EXPECT_TRUE(onStrip(line1(0, 1, QEL_Interval(0, 1)), strip)->getFitKnotVector() == strip->getFitKnotVector());
}

TEST(CurveOnStrip, CurvedMapsAgreeWithFiniteDifferences)
{
    // g(t) = t^2 on [0.2, 1]: the chain rule against central differences of the composition.
    QEL_KnotVector k(2, QEL_Interval(0.2, 1));
    QEL_ListOfDouble control;
    // Bezier coefficients of t^2 on [0.2, 1]: 0.2 * 0.2, 0.2 * 1 and 1 * 1.
    for (double v : {0.04, 0.2, 1.0})
        control.Append(v);
    const QEL_Curve1d_ptr g = adopt<QEL_Curve1d_ptr>(new QEL_NurbsCurve1d(k, &control, nullptr));
    ASSERT_NEAR(g->getPointAt(0.5), 0.25, 1e-14);
    const QEL_CurveOnStrip_ptr curve = onStrip(g, borderStrip());
    const double h = 1e-4;
    // g meets the strip's knot 0.4 at t = sqrt(0.4), about 0.632. The samples stay clear of it,
    // because a difference taken across the jump in the third derivative would not approximate the
    // fourth.
    for (double t : {0.3, 0.55, 0.9}) {
        const Jet j = jetOf(*curve, t), left = jetOf(*curve, t - h), right = jetOf(*curve, t + h);
        for (std::size_t k = 0; k < 4; ++k) {
            // Differencing the k-th derivative checks the one of order k + 1, so k = 0 to 3 covers
            // orders 1 to 4.
            const QEL_3dVector fd = (right.at(k) - left.at(k)) / (2 * h);
            EXPECT_LT(distance(j.at(k + 1), fd), 2e-5 * (1.0 + fd.Length())) << t << " " << k;
        }
    }
    // Depths beyond the cap are refused, deep ones below it served.
    double deep[3 * 17];
    EXPECT_TRUE(curve->evaluate3d(0.5, deep, 16, QEL_LIMIT_FROM_BELOW));
    // Sized for the depth that must be refused, so the buffer would still hold the result if the
    // call wrongly went through.
    double deeper[3 * 18];
    EXPECT_FALSE(curve->evaluate3d(0.5, deeper, 17, QEL_LIMIT_FROM_BELOW));
}

TEST(CurveOnStrip, CloneOwnsItsPartsCopiesShareThem)
{
    const QEL_Strip_ptr strip = borderStrip();
    const QEL_CurveOnStrip_ptr curve = onStrip(line1(0, 1, QEL_Interval(0, 0.5)), strip);
    const QEL_CurveOnStrip_ptr clone(curve->clone());
    ASSERT_TRUE(clone.IsValid());
    EXPECT_NE(clone->getParameterCurve().DataPtr(), curve->getParameterCurve().DataPtr());
    EXPECT_NE(clone->getStrip().DataPtr(), strip.DataPtr());
    ASSERT_TRUE(clone->trim(QEL_Interval(0.1, 0.2)));
    EXPECT_EQ(curve->getDomain(), QEL_Interval(0, 0.5));
    EXPECT_TRUE(clone->getDomain().isEqual(QEL_Interval(0.1, 0.2), 1e-12));
    // g(t) = 2t still holds after the trim, so t = 0.1 lands on 0.2 of the untouched strip. It is
    // the start of the trimmed domain, hence the limit from above.
    EXPECT_LT(clone->getPointAt(0.1, QEL_LIMIT_FROM_ABOVE).Dist(strip->getPointAt(0.2)), 1e-12);
    // The copy constructor shares: its trim is seen by the original.
    QEL_CurveOnStrip copy(*curve);
    EXPECT_EQ(copy.getStrip().DataPtr(), strip.DataPtr());
    ASSERT_TRUE(copy.trim(QEL_Interval(0, 0.25)));
    EXPECT_TRUE(curve->getDomain().isEqual(QEL_Interval(0, 0.25), 1e-12));
}

TEST(CurveOnStrip, InverseCurveFollowsOrIsDropped)
{
    const QEL_Strip_ptr strip = borderStrip();
    // With a NURBS h the strip's knot 0.4 comes back through h; with a curve of another kind h
    // is dropped by setDomain and the closest value of g takes over.
    QEL_TestCurve1d* other = new QEL_TestCurve1d();
    other->setPolynomial({{0.0}, {0.5}});
    const QEL_Curve1d_ptr hs[] = {line1(0, 0.5, QEL_Interval(0, 1)), adopt<QEL_Curve1d_ptr>(other)};
    // Both rounds use one strip, and the second expects 0.2 again, so setDomain and revert must
    // leave the strip itself alone.
    for (int i = 0; i < 2; ++i) {
        const QEL_CurveOnStrip_ptr curve = onStrip(line1(0, 1, QEL_Interval(0, 0.5)), strip, hs[i]);
        QEL_ListOfDouble d;
        ASSERT_TRUE(curve->getInnerDiscontinuities(d, 3, true, false));
        ASSERT_EQ(d.size(), 1u);
        // g(t) = 2t reaches the strip's knot 0.4 at t = 0.2.
        EXPECT_NEAR(d[0], 0.2, 1e-12);
        ASSERT_TRUE(curve->setDomain(QEL_Interval(2, 4)));
        EXPECT_EQ(curve->getInverseParameterCurve().IsNull(), i == 1);
        ASSERT_TRUE(curve->getInnerDiscontinuities(d, 3, true, false));
        ASSERT_EQ(d.size(), 1u);
        // Moving [0, 0.5] to [2, 4] stretches by 4, so 0.2 becomes 2 + 4 * 0.2 = 2.8. The list is
        // reused, so the size check also shows that each call replaces its contents.
        EXPECT_NEAR(d[0], 2.8, 1e-9);
        ASSERT_TRUE(curve->revert());
        ASSERT_TRUE(curve->getInnerDiscontinuities(d, 3, true, false));
        ASSERT_EQ(d.size(), 1u);
        // Reverting maps t to -t, which takes the domain [2, 4] to [-4, -2] and the break to -2.8.
        EXPECT_NEAR(d[0], -2.8, 1e-9);
    }
}

TEST(CurveOnStrip, ExtendReachesIntoTheSharedStrip)
{
    const QEL_Strip_ptr strip = borderStrip();
    const QEL_CurveOnStrip_ptr curve = onStrip(line1(0.5, 1, QEL_Interval(0, 1)), strip);
    const QEL_CurveOnStrip_ptr neighbour = onStrip(line1(0, 1, QEL_Interval(0, 1)), strip);
    const QEL_3dPoint before = strip->getPointAt(1.0);
    // g has slope 0.5, so t = 1.4 needs s = 0.5 + 0.7 = 1.2. That lies past the strip's end at 1,
    // and the strip has to grow with the curve.
    ASSERT_TRUE(curve->extend(QEL_Interval(0, 1.4)));
    EXPECT_TRUE(curve->getDomain().isEqual(QEL_Interval(0, 1.4), 1e-12));
    EXPECT_TRUE(strip->getDomain().isEqual(QEL_Interval(0, 1.2), 1e-12));
    EXPECT_LT(strip->getPointAt(1.0).Dist(before), 1e-12);
    EXPECT_LT(curve->getPointAt(1.4).Dist(strip->getPointAt(1.2)), 1e-12);
    // The other curve on the same strip sees the longer strip and can reach it.
    ASSERT_TRUE(neighbour->extend(QEL_Interval(0, 1.2)));
    EXPECT_TRUE(strip->getDomain().isEqual(QEL_Interval(0, 1.2), 1e-12));
    // extend only enlarges: an interval that does not contain the current domain [0, 1.4] is
    // refused.
    EXPECT_FALSE(curve->extend(QEL_Interval(0.5, 1)));
}

TEST(CurveOnStrip, InvalidCurvesGiveTheFailureOutputs)
{
    const QEL_Strip_ptr strip = borderStrip();
    // Three ways to be invalid: no g, no strip, and a g whose values up to 3 leave the strip's
    // domain [0, 1].
    const QEL_CurveOnStrip_ptr curves[] = {onStrip(QEL_Curve1d_ptr(), strip),
                                           onStrip(line1(0, 1, QEL_Interval(0, 1)), QEL_Strip_ptr()),
                                           onStrip(line1(0, 3, QEL_Interval(0, 1)), strip)};
    for (auto const& c : curves) {
        EXPECT_FALSE(c->isValid());
        EXPECT_EQ(c->getContinuityAt(0.5), 2147483646);
        EXPECT_FALSE(c->getDomain().isValid());
        // Marker values show that a failed evaluation does not overwrite the start of the output;
        // the surface point below is instead expected to report depth -1.
        double out[6] = {1, 2, 3, 4, 5, 6};
        EXPECT_FALSE(c->evaluate3d(0.5, out, 1, QEL_LIMIT_FROM_BELOW));
        EXPECT_EQ(out[0], 1.0);
        QEL_Surface3dPoint p(1);
        EXPECT_FALSE(c->evalSurfacePointAt(0.5, p, 1, QEL_LIMIT_FROM_BELOW));
        EXPECT_EQ(p.getDerivativeDepth(), -1);
        EXPECT_FALSE(c->trim(QEL_Interval(0.1, 0.2)));
        EXPECT_FALSE(c->setDomain(QEL_Interval(0, 2)));
        EXPECT_FALSE(c->revert());
        EXPECT_FALSE(c->getFitKnotVector().isValid(false));
        QEL_NurbsCurve3d_ptr n;
        EXPECT_FALSE(c->createNurbsCurve(n));
        EXPECT_FALSE(c->isNurbsLike());
        // Cloning has to cope with missing parts, as the first two curves hold an empty pointer.
        QEL_Geometry_ptr g = c->clone();
        EXPECT_TRUE(g.IsValid());
    }
    // A linear g on a NURBS strip converts exactly.
    const QEL_CurveOnStrip_ptr piece = onStrip(line1(0.2, 0.8, QEL_Interval(0, 1)), strip);
    ASSERT_TRUE(piece->isNurbsLike());
    QEL_NurbsCurve3d_ptr nurbs;
    ASSERT_TRUE(piece->createNurbsCurve(nurbs));
    // s = 0.2 + 0.6t, so t = 0.33 gives 0.398, right next to the inner knot 0.4 that the converted
    // curve must reproduce.
    for (double t : {0.0, 0.33, 1.0})
        EXPECT_LT(nurbs->getPointAt(t).Dist(piece->getPointAt(t)), 1e-12);
}

} // namespace
