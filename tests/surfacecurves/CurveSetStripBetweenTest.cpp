/*
 * Combines two strips into a QEL_CurveSetStrip and compares its points, cross derivatives, domain
 * and knots with values known in closed form. Most inputs are cylinder strips over one curve,
 * because a strip combined with itself must come out unchanged, and each test then varies one
 * aspect from there. Options holds the constructor arguments that vary, between() builds the strip
 * and pointAt() reads back a point with its derivatives. In Derivative(i, j) the first index
 * counts orders across the strip and the second orders along the curve.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CurveSetStripFixtures.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/CylinderStrip.h"

namespace {
using namespace strip_test;

// The first cross derivative of such a strip is the constant V and the higher ones vanish, which
// gives the tests their expected values. A null curve is accepted here and produces the broken
// strip of the refusal test.
QEL_Strip_ptr cylinder(QEL_Curve3d_ptr const& c, QEL_3dVector const& V)
{
    return adopt<QEL_Strip_ptr>(new QEL_CylinderStrip(c, V));
}

struct Options {
    // Left as they are, the whole strips are used.
    QEL_Interval firstRange, secondRange;
    // Each points to two records, start first and then end, and null means no correction at either
    // end. The arrays belong to the test and must live at least until between() has returned.
    QEL_Surface3dPoint const* firstEnds = nullptr;
    QEL_Surface3dPoint const* secondEnds = nullptr;
    bool reverseSecond = false;
    int knotSource = 1;
    bool merge = false;
    QEL_MeasureUtils::Quantity quantity = QEL_MeasureUtils::ParamDistance;
    // The highest order of cross derivative the strip carries: 0 leaves only the curve, and a
    // negative value makes the strip invalid.
    int depth = 4;
};

// The literal arguments are the same in every test that comes through here. The result can be an
// invalid strip rather than a null pointer, so callers ask isValid() before they evaluate.
QEL_CurveSetStrip_ptr between(QEL_Strip_ptr const& a, QEL_Strip_ptr const& b, Options const& o)
{
    return adopt<QEL_CurveSetStrip_ptr>(new QEL_CurveSetStrip(a, b, o.firstRange, o.secondRange, o.firstEnds,
                                                              o.secondEnds, o.reverseSecond, true, 0.5, 1, o.knotSource,
                                                              o.merge, o.quantity, 0.0, o.depth));
}

// depth must cover the highest total order the caller reads: Derivative(1, 1) needs at least 2. At
// an end of the domain, side chooses the direction from which the limit is taken.
QEL_Surface3dPoint pointAt(QEL_Strip_ptr const& s, double t, std::size_t depth, QEL_LimitSide side)
{
    QEL_Surface3dPoint p;
    s->evalSurfacePointAt(t, p, depth, side);
    return p;
}

TEST(CurveSetStripBetween, IdenticalCylinderStripsAreReproduced)
{
    const QEL_3dVector V(0.3, -0.4, 1.2);
    const QEL_Curve3d_ptr c = wavyCurve();
    const QEL_Strip_ptr a = cylinder(c, V);
    struct Case {
        int source;
        bool reverse;
    } const cases[] = {{1, false}, {2, false}, {1, true}, {2, true}, {0, false}};
    for (Case const& k : cases) {
        // The second strip runs backwards when it is to be reversed.
        QEL_Curve3d_ptr back(c->clone());
        // revert() works in place, so it is applied to a clone; strip a still runs on c itself.
        ASSERT_TRUE(back->revert());
        Options o;
        o.knotSource = k.source;
        o.reverseSecond = k.reverse;
        // A backwards strip that is reversed again matches a, so the same expected values hold for
        // all the cases.
        const QEL_CurveSetStrip_ptr strip = between(a, k.reverse ? cylinder(back, V) : a, o);
        ASSERT_TRUE(strip->isValid()) << k.source << k.reverse;
        EXPECT_EQ(strip->getMaxCrossDerivativeDepth(), 4);
        // The domain is asked for rather than assumed to be [0, 1], and points are compared at the
        // same fraction b of it.
        const QEL_Interval D = strip->getDomain();
        for (double b : {0.0, 0.2, 0.5, 0.85, 1.0}) {
            const double t = D.getValueAtBarycentricCoordinate(b);
            // The first strip is sampled at the same relative place.
            EXPECT_LT(strip->getPointAt(t, QEL_LIMIT_FROM_BELOW).Dist(c->getPointAt(b)), 1e-9) << k.source << k.reverse;
            const QEL_Surface3dPoint p = pointAt(QEL_Strip_ptr(strip), t, 4, QEL_LIMIT_FROM_BELOW);
            EXPECT_LT(distance(p.Derivative(1, 0), V), 1e-9) << k.source << k.reverse << " " << t;
            // Both inputs are linear across, so nothing of second or higher order may appear. The
            // mixed derivative vanishes too, because V does not change along the curve.
            for (std::size_t i = 2; i <= 4; ++i)
                EXPECT_LT(p.Derivative(i, 0).Length(), 1e-8);
            EXPECT_LT(p.Derivative(1, 1).Length(), 1e-8);
        }
    }
}

// The common knot vector of strips on different knots: merged it holds the knots of both, lifted
// only those they share.
TEST(CurveSetStripBetween, MergedAndLiftedKnots)
{
    const QEL_KnotVector k = clamped(3, {0.5, 0.7});
    ListOfQEL_3dPoint p(k.getControlPointCount());
    for (std::size_t i = 0; i < k.getControlPointCount(); ++i)
        p.Append(QEL_3dPoint(static_cast<double>(i), 1.0, 0.1 * static_cast<double>(i * i)));
    const QEL_Strip_ptr a = cylinder(wavyCurve(), QEL_3dVector(0, 0, 1));
    const QEL_Strip_ptr b = cylinder(adopt<QEL_Curve3d_ptr>(new QEL_NurbsCurve3d(k, &p, nullptr)), QEL_3dVector(0, 0, 1));
    Options o;
    o.knotSource = 0;
    for (bool merge : {true, false}) {
        o.merge = merge;
        const QEL_CurveSetStrip_ptr strip = between(a, b, o);
        ASSERT_TRUE(strip->isValid()) << merge;
        const QEL_KnotVector K = strip->getFitKnotVector();
        // The knots of both curves together are 0.2, 0.5 and 0.7, which cut the domain into 4
        // spans. Only 0.7 is common to both, and alone it leaves 2.
        EXPECT_EQ(K.getSpanCount(), merge ? 4u : 2u) << merge;
        for (double x : {0.2, 0.5, 0.7})
            EXPECT_EQ(K.getKnotValueMultiplicity(x), merge || x == 0.7 ? 1u : 0u) << merge << " " << x;
    }
}

TEST(CurveSetStripBetween, DepthAndRanges)
{
    const QEL_Strip_ptr a = cylinder(wavyCurve(), QEL_3dVector(0, 0, 1));
    Options o;
    o.depth = 0;
    const QEL_CurveSetStrip_ptr bare = between(a, a, o);
    ASSERT_TRUE(bare->isValid());
    EXPECT_EQ(bare->getMaxCrossDerivativeDepth(), 0);
    // getCurve(k) is the row for cross order k, so depth 0 has no row 1.
    EXPECT_TRUE(bare->getCurve(1).IsNull());
    // A sub-range is used, one equal to the domain or reaching outside is not.
    const QEL_Interval ranges[] = {QEL_Interval(0.25, 0.6), QEL_Interval(0, 1), QEL_Interval(-1, 0.5)};
    // The third range is not clipped to [0, 0.5]: one that reaches outside is dropped as a whole
    // and the full domain remains.
    const QEL_Interval expected[] = {QEL_Interval(0.25, 0.6), QEL_Interval(0, 1), QEL_Interval(0, 1)};
    for (int i = 0; i < 3; ++i) {
        Options r;
        // Both strips get the same range, so they still coincide and the result must lie on a at
        // unchanged parameters.
        r.firstRange = ranges[i];
        r.secondRange = ranges[i];
        const QEL_CurveSetStrip_ptr strip = between(a, a, r);
        ASSERT_TRUE(strip->isValid());
        EXPECT_TRUE(strip->getDomain().isEqual(expected[i], 1e-12)) << i;
        EXPECT_LT(strip->getPointAt(expected[i][0], QEL_LIMIT_FROM_ABOVE).Dist(a->getPointAt(expected[i][0])), 1e-9);
    }
}

TEST(CurveSetStripBetween, ArcLengthMatchesUnevenParameterisations)
{
    // The same segment twice as quadratics: at constant speed, and with a speed that varies.
    ListOfQEL_3dPoint e(3);
    for (QEL_3dPoint q : {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 0)})
        e.Append(q);
    // With control points at 0, 1 and 2 this is x = 2t, so parameter and arc length are
    // proportional.
    const QEL_Curve3d_ptr even =
        adopt<QEL_Curve3d_ptr>(new QEL_NurbsCurve3d(QEL_KnotVector(2, QEL_Interval(0, 1)), &e, nullptr));
    ListOfQEL_3dPoint p(3);
    for (QEL_3dPoint q : {QEL_3dPoint(0, 0, 0), QEL_3dPoint(0.2, 0, 0), QEL_3dPoint(2, 0, 0)})
        p.Append(q);
    // Here x = 0.4t + 1.6t^2, which is 0.6 at t = 0.5 where the even curve is already at 1.
    const QEL_Curve3d_ptr uneven =
        adopt<QEL_Curve3d_ptr>(new QEL_NurbsCurve3d(QEL_KnotVector(2, QEL_Interval(0, 1)), &p, nullptr));
    const QEL_3dVector V(0, 1, 0);
    Options byLength;
    // Both segments have length 2, so points at equal fractions of length coincide, and a match by
    // arc length must reproduce the even curve.
    byLength.quantity = QEL_MeasureUtils::ArcLength;
    const QEL_CurveSetStrip_ptr matched = between(cylinder(even, V), cylinder(uneven, V), byLength);
    const QEL_CurveSetStrip_ptr byParameter = between(cylinder(even, V), cylinder(uneven, V), Options());
    ASSERT_TRUE(matched->isValid() && byParameter->isValid());
    for (double t : {0.25, 0.5, 0.75}) {
        // Within the arc-length search's own tolerance.
        EXPECT_LT(matched->getPointAt(t).Dist(even->getPointAt(t)), 1e-3) << t;
        // The two curves differ by 1.6t(1 - t), that is 0.4 at the middle and 0.3 at the quarters.
        // Even half of that is well above the bound, so this shows that the choice of quantity has
        // an effect.
        EXPECT_GT(byParameter->getPointAt(t).Dist(even->getPointAt(t)), 0.05) << t;
    }
}

TEST(CurveSetStripBetween, EndRecordsCorrectTheStrips)
{
    const QEL_3dVector V(0, 0, 1);
    const QEL_Strip_ptr a = cylinder(wavyCurve(), V);
    // The records are read from a itself, with limits from inside the domain, so that only the
    // parts altered below differ from the strip.
    QEL_Surface3dPoint ends[2] = {pointAt(a, 0.0, 1, QEL_LIMIT_FROM_ABOVE), pointAt(a, 1.0, 1, QEL_LIMIT_FROM_BELOW)};
    ends[0].Position() = ends[0].Position() + QEL_3dVector(0, 0.05, 0);
    ends[0].Derivative(1, 0) = QEL_3dVector(0.2, 0, 1);
    ends[0].Derivative(0, 1) = ends[0].Derivative(0, 1) * 1.2;
    // At this end only the cross derivative changes; position and tangent stay those of a.
    ends[1].Derivative(1, 0) = QEL_3dVector(-0.1, 0.1, 0.8);
    Options o;
    // Both strips receive the same records and therefore remain equal after correction, so the
    // result must meet the records exactly.
    o.firstEnds = ends;
    o.secondEnds = ends;
    const QEL_CurveSetStrip_ptr strip = between(a, a, o);
    ASSERT_TRUE(strip->isValid());
    const QEL_Surface3dPoint s0 = pointAt(QEL_Strip_ptr(strip), 0.0, 1, QEL_LIMIT_FROM_ABOVE);
    const QEL_Surface3dPoint s1 = pointAt(QEL_Strip_ptr(strip), 1.0, 1, QEL_LIMIT_FROM_BELOW);
    for (auto pair : {std::make_pair(&s0, &ends[0]), std::make_pair(&s1, &ends[1])}) {
        EXPECT_LT(pair.first->Position().Dist(pair.second->Position()), 1e-9);
        EXPECT_LT(distance(pair.first->Derivative(1, 0), pair.second->Derivative(1, 0)), 1e-9);
        EXPECT_LT(distance(pair.first->Derivative(0, 1), pair.second->Derivative(0, 1)), 1e-9);
    }
    // Inside, the position correction is the cubic Hermite blend of the start's differences:
    // at the middle a half of the moved position and an eighth of the added velocity.
    const QEL_3dVector velocity = a->getVelocityAt(0.0, QEL_LIMIT_FROM_ABOVE);
    // The Hermite weights at 0.5 are 2/8 - 3/4 + 1 = 0.5 for the position and 1/8 - 2/4 + 1/2 =
    // 0.125 for the derivative. Scaling the tangent by 1.2 added 0.2 of the velocity. The far end
    // adds nothing, since its position and tangent were not altered.
    const QEL_3dPoint middle = a->getPointAt(0.5) + QEL_3dVector(0, 0.05, 0) * 0.5 + velocity * (0.2 * 0.125);
    EXPECT_LT(strip->getPointAt(0.5).Dist(middle), 1e-9);
    // A record of negative depth is a free end: no correction there.
    QEL_Surface3dPoint oneEnd[2] = {ends[0], QEL_Surface3dPoint()};
    o.firstEnds = oneEnd;
    o.secondEnds = oneEnd;
    const QEL_CurveSetStrip_ptr half = between(a, a, o);
    ASSERT_TRUE(half->isValid());
    EXPECT_LT(half->getPointAt(0.0, QEL_LIMIT_FROM_ABOVE).Dist(ends[0].Position()), 1e-9);
    EXPECT_LT(half->getPointAt(1.0).Dist(a->getPointAt(1.0)), 1e-9);
    // The free end keeps V, not the (-0.1, 0.1, 0.8) that the earlier record asked for.
    EXPECT_LT(distance(pointAt(QEL_Strip_ptr(half), 1.0, 1, QEL_LIMIT_FROM_BELOW).Derivative(1, 0), V), 1e-9);
}

TEST(CurveSetStripBetween, RefusedInputsGiveAnInvalidStrip)
{
    const QEL_Strip_ptr a = cylinder(wavyCurve(), QEL_3dVector(0, 0, 1));
    // The pointer is valid but the strip has no curve, so this tests something other than the null
    // strips below.
    const QEL_Strip_ptr broken = cylinder(QEL_Curve3d_ptr(), QEL_3dVector(0, 0, 1));
    Options negative;
    negative.depth = -1;
    const QEL_CurveSetStrip_ptr strips[] = {between(a, QEL_Strip_ptr(), Options()), between(QEL_Strip_ptr(), a, Options()),
                                            between(a, broken, Options()),
                                            between(a, a, negative)};
    for (auto const& s : strips) {
        EXPECT_FALSE(s->isValid());
        // Even the strip built with depth -1 reports 4 here, so the depth says nothing about
        // validity; only isValid() does.
        EXPECT_EQ(s->getMaxCrossDerivativeDepth(), 4);
        EXPECT_EQ(s->getCrossDerivativeDepth(), 4);
    }
    // The short form: both whole strips, no end records, depth 4.
    const QEL_CurveSetStrip_ptr shortForm = adopt<QEL_CurveSetStrip_ptr>(
        new QEL_CurveSetStrip(a, a, true, 0.5, 1, 2, false, QEL_MeasureUtils::ParamDistance, 0.0));
    EXPECT_TRUE(shortForm->isValid());
    EXPECT_EQ(shortForm->getMaxCrossDerivativeDepth(), 4);
}

TEST(CurveSetStripBetween, ApplyTrafoAcrossIsTheChainRule)
{
    const QEL_3dVector V(0.5, 0, 1);
    const QEL_Strip_ptr a = cylinder(wavyCurve(), V);
    Options o;
    o.depth = 2;
    // g holds the value and derivatives at 0 of the new cross parameter. The chain rule gives g' *
    // V for the first order and g'^2 times the old second derivative plus g'' * V for the second;
    // the old one is zero on a cylinder. So (0, 1.5, 0.5) leads to 1.5 V and 0.5 V. The last case
    // carries no derivative and leaves the strip as it was.
    struct Case {
        QEL_Curve1dPoint g;
        QEL_3dVector d1, d2;
    } const cases[] = {{QEL_Curve1dPoint(0.0, 2.0), V * 2.0, QEL_3dVector(0, 0, 0)},
                       {QEL_Curve1dPoint(0.0, 1.0), V, QEL_3dVector(0, 0, 0)},
                       {QEL_Curve1dPoint(0.0, 1.5, 0.5), V * 1.5, V * 0.5},
                       {QEL_Curve1dPoint(0.0), V, QEL_3dVector(0, 0, 0)}};
    for (Case const& c : cases) {
        // applyTrafoAcross changes the strip in place, so each case starts from a new one;
        // otherwise the factors would accumulate.
        const QEL_CurveSetStrip_ptr strip = between(a, a, o);
        ASSERT_TRUE(strip->applyTrafoAcross(c.g));
        for (double t : {0.0, 0.4, 1.0}) {
            const QEL_Surface3dPoint p = pointAt(QEL_Strip_ptr(strip), t, 2, QEL_LIMIT_FROM_BELOW);
            EXPECT_LT(distance(p.Derivative(1, 0), c.d1), 1e-9);
            EXPECT_LT(distance(p.Derivative(2, 0), c.d2), 1e-8);
            // The transformation acts across the strip only, so the curve itself must not move.
            EXPECT_LT(p.Position().Dist(a->getPointAt(t)), 1e-9);
        }
    }
    // A strip whose curve is not a NURBS curve is refused and stays.
    ListOfQEL_3dPoint pts(2);
    pts.Append(QEL_3dPoint(0, 0, 0));
    pts.Append(QEL_3dPoint(1, 0, 0));
    const QEL_CurveSetStrip_ptr poly = adopt<QEL_CurveSetStrip_ptr>(
        new QEL_CurveSetStrip(between(cylinder(adopt<QEL_Curve3d_ptr>(new QEL_PolylineCurve3d(pts)), V),
                                      cylinder(adopt<QEL_Curve3d_ptr>(new QEL_PolylineCurve3d(pts)), V), o)
                                  ->getCurve()));
    EXPECT_TRUE(poly->applyTrafoAcross(QEL_Curve1dPoint(0.0, 2.0)));
    const QEL_CurveSetStrip_ptr plain = adopt<QEL_CurveSetStrip_ptr>(
        new QEL_CurveSetStrip(adopt<QEL_Curve3d_ptr>(new QEL_PolylineCurve3d(pts))));
    // The first record has only a position, the second is a free end, so the refusal comes from
    // the start alone.
    QEL_Surface3dPoint ends[2] = {QEL_Surface3dPoint(QEL_3dPoint(0, 1, 0)), QEL_Surface3dPoint()};
    EXPECT_FALSE(plain->align(ends));
    // The exact comparison shows that a refused align() leaves the curve where it was and does not
    // move it part of the way.
    EXPECT_EQ(plain->getPointAt(0.0, QEL_LIMIT_FROM_ABOVE), QEL_3dPoint(0, 0, 0));
}

TEST(CurveSetStripBetween, AlignPutsTheGermsAtTheEnds)
{
    const QEL_3dVector V(0, 0.3, 1);
    const QEL_Strip_ptr a = cylinder(wavyCurve(), V);
    const QEL_CurveSetStrip_ptr strip = between(a, a, Options());
    // align() works in place, so a clone keeps the old rows for the comparison at the end.
    const QEL_CurveSetStrip_ptr before(strip->clone());
    // Default records have negative depth, which frees both ends; with nothing to align, the call
    // still counts as a success.
    QEL_Surface3dPoint none[2];
    EXPECT_TRUE(strip->align(none));
    // The start record has depth 1 and so prescribes position and derivatives, while the end
    // record prescribes a position alone.
    QEL_Surface3dPoint ends[2] = {pointAt(QEL_Strip_ptr(strip), 0.0, 1, QEL_LIMIT_FROM_ABOVE),
                                  QEL_Surface3dPoint(QEL_3dPoint(5, 1, 1))};
    ends[0].Position() = QEL_3dPoint(-1, 0, 0.5);
    ends[0].Derivative(1, 0) = QEL_3dVector(0.1, 0.1, 2);
    ASSERT_TRUE(strip->align(ends));
    const QEL_Surface3dPoint s0 = pointAt(QEL_Strip_ptr(strip), 0.0, 1, QEL_LIMIT_FROM_ABOVE);
    EXPECT_LT(s0.Position().Dist(ends[0].Position()), 1e-12);
    EXPECT_LT(distance(s0.Derivative(1, 0), ends[0].Derivative(1, 0)), 1e-12);
    EXPECT_LT(strip->getPointAt(1.0).Dist(QEL_3dPoint(5, 1, 1)), 1e-12);
    // An end of depth 0 pins the rows' end points where they were.
    for (std::size_t k = 1; k <= 4; ++k)
        EXPECT_LT(strip->getCurve(k)->getPointAt(1.0).Dist(before->getCurve(k)->getPointAt(1.0)), 1e-12) << k;
}

} // namespace
