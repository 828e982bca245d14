/*
 * Edits clothoids by reversing, trimming, extending, reparameterising and transforming them, and
 * checks what they report about themselves: bounding box, knot vector, equality and kind. A
 * clothoid carries two ranges, the limits of the spiral parameter t and the domain of the curve
 * parameter u, joined by a linear map, so an edit to one often has to move the other. Most tests
 * copy a starting curve, edit the copy and compare points of both at matching parameters within a
 * small tolerance. A refused edit must return false and leave the curve exactly as it was.
 */
#include "qel/curves/Clothoid.h"

#include "ClothoidTestHelpers.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve2d.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

using qel_clothoid_test::PI;
using qel_clothoid_test::spiral;

// Limits differing from the domain, running backwards.
QEL_Clothoid2d general()
{
    // Here t = 1.8 - 0.8 (u - 2), so the curve passes its inflection point, t = 0, at u = 4.25.
    // Because limits and domain differ in length and direction, a mix-up of t and u shows in the
    // results.
    return QEL_Clothoid2d(QEL_2dPoint(1.0, -2.0), 1.3, 0.4, false, QEL_Interval(1.8, -0.6), QEL_Interval(2.0, 5.0));
}

void expectSame(QEL_Clothoid2d const& a, QEL_Clothoid2d const& b)
{
    // These comparisons are exact on purpose: they serve to show that nothing was touched. The
    // snap tolerance is included because it is state of its own, which an edit could rescale.
    EXPECT_TRUE(a.getCenter() == b.getCenter());
    EXPECT_TRUE(a.getXAxis() == b.getXAxis());
    EXPECT_TRUE(a.getYAxis() == b.getYAxis());
    EXPECT_TRUE(a.getLimits() == b.getLimits());
    EXPECT_TRUE(a.getDomain() == b.getDomain());
    EXPECT_EQ(a.getParameterSnapTolerance(), b.getParameterSnapTolerance());
}

void expectNear(QEL_2dPoint const& a, QEL_2dPoint const& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

} // namespace

TEST(ClothoidEdit, RevertSwapsTheEndsAndReversesTheDerivatives)
{
    const QEL_Clothoid2d before = general();
    QEL_Clothoid2d after = before;
    // Reverting negates the parameter: the point at u moves to -u, so the domain [2, 5] becomes
    // [-5, -2] and stays increasing.
    ASSERT_TRUE(after.revert());
    EXPECT_TRUE(after.getDomain() == QEL_Interval(-5.0, -2.0));
    for (double u = 2.0; u <= 5.0; u += 0.25) {
        double a[6];
        double b[6];
        ASSERT_TRUE(before.evaluate2d(u, a, 2, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(after.evaluate2d(-u, b, 2, QEL_LIMIT_FROM_BELOW));
        // By the chain rule each order of differentiation in -u brings a factor of -1, so the
        // first derivative changes sign while the point and the second derivative do not.
        for (int j = 0; j < 2; ++j) {
            EXPECT_NEAR(b[j], a[j], 1e-12);
            EXPECT_NEAR(b[2 + j], -a[2 + j], 1e-12);
            EXPECT_NEAR(b[4 + j], a[4 + j], 1e-11);
        }
    }
    expectNear(after.getPointAtStart(), before.getPointAtEnd(), 1e-12);
    expectNear(after.getPointAtEnd(), before.getPointAtStart(), 1e-12);
}

TEST(ClothoidEdit, TrimKeepsPointsAndRefusesRangesBeyondTheDomain)
{
    const QEL_Clothoid2d before = general();
    const double tol = before.getParameterSnapTolerance();

    QEL_Clothoid2d same = before;
    // Ends within the snap tolerance of the domain's ends, inside or outside, count as those ends.
    // The call succeeds but changes nothing, not even the domain by the tiny difference.
    EXPECT_TRUE(same.trim(QEL_Interval(2.0 + 0.5 * tol, 5.0 - 0.5 * tol)));
    expectSame(same, before);
    EXPECT_TRUE(same.trim(QEL_Interval(2.0 - 0.5 * tol, 5.0 + 0.5 * tol)));
    expectSame(same, before);

    // In turn: a start before the domain, an end past it by twice the tolerance, a decreasing
    // range, one of no length, an unset one and one holding NaN.
    for (QEL_Interval bad : {QEL_Interval(1.0, 4.0), QEL_Interval(2.5, 5.0 + 2 * tol), QEL_Interval(4.0, 3.0),
                             QEL_Interval(3.0, 3.0), QEL_Interval(), QEL_Interval(std::nan(""), 4.0)}) {
        QEL_Clothoid2d c = before;
        EXPECT_FALSE(c.trim(bad)) << bad[0] << " " << bad[1];
        expectSame(c, before);
    }

    QEL_Clothoid2d inner = before;
    // Trimming is given in u and has to carry the limits along: 2.5 maps to t = 1.4 and 4.5 to t =
    // -0.2. If the limits stayed, the whole old piece would be squeezed into the new domain.
    ASSERT_TRUE(inner.trim(QEL_Interval(2.5, 4.5)));
    EXPECT_TRUE(inner.getDomain() == QEL_Interval(2.5, 4.5));
    for (double u = 2.5; u <= 4.5; u += 0.1)
        expectNear(inner.getPointAt(u), before.getPointAt(u), 1e-12);

    // The end within the tolerance keeps its limit exactly; points move by at most the speed
    // times the tolerance.
    QEL_Clothoid2d trimmed = before;
    ASSERT_TRUE(trimmed.trim(QEL_Interval(2.5, 5.0 - 0.5 * tol)));
    EXPECT_TRUE(trimmed.getDomain() == QEL_Interval(2.5, 5.0 - 0.5 * tol));
    EXPECT_EQ(trimmed.getLimits()[1], before.getLimits()[1]);
    // The speed is 0.8 * 1.3 sqrt(pi), about 1.84 per unit of u, and the kept limit shifts
    // parameters by at most half the tolerance. Points therefore move by less than one tolerance,
    // well under the ten allowed.
    for (double u = 2.5; u <= 4.9; u += 0.1)
        expectNear(trimmed.getPointAt(u), before.getPointAt(u), 10 * tol);
}

TEST(ClothoidEdit, ExtendContinuesTheSpiralAndRefusesRangesInsideTheDomain)
{
    const QEL_Clothoid2d before = general();
    // An extension has to contain the old domain and be finite. The first two ranges cut off one
    // end, and the third decreases. In the last one both ends are finite but the length, 2e308,
    // overflows a double.
    for (QEL_Interval bad : {QEL_Interval(2.5, 6.0), QEL_Interval(1.0, 4.0), QEL_Interval(6.0, 1.0),
                             QEL_Interval(0.0, std::numeric_limits<double>::infinity()), QEL_Interval(-1e308, 1e308)}) {
        QEL_Clothoid2d c = before;
        EXPECT_FALSE(c.extend(bad)) << bad[0] << " " << bad[1];
        expectSame(c, before);
    }
    QEL_Clothoid2d longer = before;
    // The linear map is continued past both ends: u = 1 gives t = 2.6 and u = 6.5 gives t = -1.8,
    // the limits of the directly built curve below.
    ASSERT_TRUE(longer.extend(QEL_Interval(1.0, 6.5)));
    for (double u = 2.0; u <= 5.0; u += 0.25)
        expectNear(longer.getPointAt(u), before.getPointAt(u), 1e-12);
    // The same spiral built directly over the larger range of t (speed -0.8 per unit of u).
    const QEL_Clothoid2d direct(QEL_2dPoint(1.0, -2.0), 1.3, 0.4, false, QEL_Interval(2.6, -1.8),
                                QEL_Interval(1.0, 6.5));
    for (double u = 1.0; u <= 6.5; u += 0.25)
        expectNear(longer.getPointAt(u), direct.getPointAt(u), 1e-12);
}

TEST(ClothoidEdit, SetDomainReparameterisesAndRefusesDecreasingRanges)
{
    const QEL_Clothoid2d before = general();
    for (QEL_Interval bad : {QEL_Interval(3.0, 1.0), QEL_Interval(2.0, 2.0), QEL_Interval(),
                             QEL_Interval(0.0, std::numeric_limits<double>::infinity())}) {
        QEL_Clothoid2d c = before;
        EXPECT_FALSE(c.setDomain(bad));
        expectSame(c, before);
        EXPECT_TRUE(c.isValid());
    }
    // Ranges below the validity threshold would leave a curve that evaluates nowhere.
    QEL_Clothoid2d tiny = before;
    EXPECT_FALSE(tiny.setDomain(QEL_Interval(0.0, 1e-9)));
    // This range increases and lies inside the domain, so its length is the sole ground for
    // refusing it.
    EXPECT_FALSE(tiny.trim(QEL_Interval(3.0, 3.0 + 1e-9)));
    expectSame(tiny, before);

    QEL_Clothoid2d c = before;
    ASSERT_TRUE(c.setDomain(QEL_Interval(0.0, 30.0)));
    // Only the labelling by u changes, so the limits stay. The snap tolerance follows the length
    // of the domain: from 3 to 30 it grows tenfold.
    EXPECT_TRUE(c.getLimits() == before.getLimits());
    EXPECT_NEAR(c.getParameterSnapTolerance(), 10.0 * before.getParameterSnapTolerance(), 1e-20);
    // The same fraction s of both domains must give the same point, for example u = 15 on the new
    // one and u = 3.5 on the old one for s = 0.5.
    for (double s = 0.0; s <= 1.0; s += 0.125)
        expectNear(c.getPointAt(30.0 * s), before.getPointAt(2.0 + 3.0 * s), 1e-12);
}

TEST(ClothoidEdit, TransformMapsCenterAndAxes)
{
    const QEL_Clothoid2d before = general();
    const QEL_Transformation2d rigid(QEL_Transformation2d(QEL_2dPoint(0.5, 0.5), true, 0.9, 2.0),
                                     QEL_Transformation2d(QEL_2dVector(-3.0, 1.0)));
    QEL_Clothoid2d moved = before;
    ASSERT_TRUE(moved.transform(rigid));
    // The curve stays a true clothoid as long as its axes remain perpendicular and equally long,
    // which this transformation preserves.
    EXPECT_TRUE(moved.isRegularClothoid());
    // Transforming the curve and then evaluating must equal evaluating and then transforming the
    // point.
    for (double u = 2.0; u <= 5.0; u += 0.25) {
        QEL_2dPoint p = before.getPointAt(u);
        rigid.applyTrafo(p);
        expectNear(moved.getPointAt(u), p, 1e-12);
    }
    // A one-directional scaling leaves an affine image, no longer a clothoid.
    QEL_Clothoid2d stretched = before;
    ASSERT_TRUE(stretched.transform(QEL_Transformation2d(QEL_2dPoint::Origin, QEL_2dVector::XAxis, 3.0)));
    EXPECT_TRUE(stretched.isValid());
    EXPECT_FALSE(stretched.isRegularClothoid());

    QEL_Clothoid2d flat = before;
    // A scale factor of zero would collapse both axes, so the transformation is refused and the
    // curve left alone.
    EXPECT_FALSE(flat.transform(QEL_Transformation2d(QEL_2dPoint::Origin, 0.0)));
    expectSame(flat, before);
    // Reversible, but the axes shrink below the validity threshold: refused as well.
    const QEL_Clothoid2d small(QEL_2dPoint::Origin, QEL_2dVector(0.5, 0.0), QEL_2dVector(0.0, 0.5),
                               QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0));
    QEL_Clothoid2d shrunk = small;
    // The axes of length 0.5 would shrink to 6.5e-5. The transformation itself can be undone, as
    // asserted next, so the refusal has to come from looking at the resulting axes and must still
    // leave the old ones in place.
    const QEL_Transformation2d shrink(QEL_2dPoint::Origin, 1.3e-4);
    ASSERT_TRUE(shrink.isReversable());
    EXPECT_FALSE(shrunk.transform(shrink));
    expectSame(shrunk, small);

    QEL_Clothoid3d space;
    const QEL_3dPoint p = space.getPointAt(0.5);
    const QEL_Transformation3d shift(QEL_3dVector(1.0, 2.0, 3.0));
    // A shift moves the center and leaves the axes alone, so each point moves by exactly the
    // shift, up to rounding.
    ASSERT_TRUE(space.transform(shift));
    EXPECT_NEAR(Dist(space.getPointAt(0.5), p + QEL_3dVector(1.0, 2.0, 3.0)), 0.0, 1e-14);
}

TEST(ClothoidEdit, InvalidClothoidsRefuseEverything)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each entry spoils one input and keeps the others sound, so that no defect can hide behind
    // another. The first pair of axes is not exactly parallel: they are about 0.0005 radians
    // apart, which is already too little.
    const QEL_Clothoid2d cases[] = {
        QEL_Clothoid2d(QEL_2dPoint::Origin, QEL_2dVector(1, 0), QEL_2dVector(2, 0.001), QEL_Interval(0, 1),
                       QEL_Interval(0, 1)),                                                    // parallel axes
        QEL_Clothoid2d(QEL_2dPoint::Origin, QEL_2dVector(1e-5, 0), QEL_2dVector(0, 1), QEL_Interval(0, 1),
                       QEL_Interval(0, 1)),                                                    // tiny X
        QEL_Clothoid2d(QEL_2dPoint::Origin, QEL_2dVector(1, 0), QEL_2dVector(0, 1), QEL_Interval(0, 1e-9),
                       QEL_Interval(0, 1)),                                                    // short limits
        QEL_Clothoid2d(QEL_2dPoint::Origin, QEL_2dVector(1, 0), QEL_2dVector(0, 1), QEL_Interval(0, 1),
                       QEL_Interval(0, 1e-9)),                                                 // short domain
        QEL_Clothoid2d(QEL_2dPoint::Origin, QEL_2dVector(1, 0), QEL_2dVector(0, 1), QEL_Interval(0, 1),
                       QEL_Interval(1, 0)),                                                    // decreasing domain
        QEL_Clothoid2d(QEL_2dPoint(nan, 0), QEL_2dVector(1, 0), QEL_2dVector(0, 1), QEL_Interval(0, 1),
                       QEL_Interval(0, 1)),                                                    // NaN center
        QEL_Clothoid2d(QEL_2dPoint::Unset, QEL_2dVector(1, 0), QEL_2dVector(0, 1), QEL_Interval(0, 1),
                       QEL_Interval(0, 1)),                                                    // unset center
        QEL_Clothoid2d(QEL_2dPoint::Origin, QEL_2dVector(std::numeric_limits<double>::infinity(), 0),
                       QEL_2dVector(0, 1), QEL_Interval(0, 1), QEL_Interval(0, 1)),            // infinite axis
        QEL_Clothoid2d(QEL_2dPoint::Origin, QEL_2dVector(1, 0), QEL_2dVector(0, 1), QEL_Interval(0, 1),
                       QEL_Interval()),                                                        // unset domain
    };
    for (QEL_Clothoid2d const& c : cases) {
        EXPECT_FALSE(c.isValid());
        EXPECT_FALSE(c.isRegularClothoid());
        // Room for a point and a first derivative of two coordinates each.
        double out[4];
        EXPECT_FALSE(c.evaluate2d(0.5, out, 1, QEL_LIMIT_FROM_BELOW));
        QEL_BoundingBox2d box;
        EXPECT_FALSE(c.getBoundingBox(box));
        // A failed call must leave the box empty, so that a caller who merges boxes doesn't take
        // in a made-up extent.
        EXPECT_TRUE(box.isEmpty());
        QEL_Clothoid2d copy = c;
        EXPECT_FALSE(copy.revert());
        EXPECT_FALSE(copy.transform(QEL_Transformation2d(QEL_2dVector(1, 1))));
        QEL_ListOfDouble a;
        QEL_ListOfDouble b;
        // On refusal the lists must stay empty; the knot vector below likewise comes back without
        // knots.
        EXPECT_FALSE(copy.smoothParameterization(false, &a, &b));
        EXPECT_EQ(a.size(), 0u);
        EXPECT_EQ(copy.getFitKnotVector().getKnotCount(), 0u);
        EXPECT_FALSE(copy.isEqual(c, 1.0)); // not the same object, and not valid
    }
}

TEST(ClothoidEdit, FitKnotVectorHasOneCubicSpanPerEighthOfATurnOfLimits)
{
    struct Case {
        QEL_Interval limits;
        size_t spans;
    };
    // The expected counts are the length of the limits divided by pi/4 and rounded down: 1.5 gives
    // 1.91 and so 1, 2 gives 2.55 and so 2, and 4 to -4 gives 10.19 and so 10, whichever way it
    // runs. The last case would need over a million spans and stops at the cap.
    const Case cases[] = {{QEL_Interval(0.0, 1.5), 1}, {QEL_Interval(-0.7, 0.7), 1}, {QEL_Interval(0.0, 2.0), 2},
                          {QEL_Interval(4.0, -4.0), 10}, {QEL_Interval(0.0, 1e6), QEL_Clothoid2d::MAX_FIT_SPANS}};
    for (Case const& k : cases) {
        // All cases share the domain [1, 3], so the differing counts can come from the limits
        // alone.
        const QEL_Clothoid2d c(QEL_2dPoint::Origin, 1.0, 0.0, false, k.limits, QEL_Interval(1.0, 3.0));
        const QEL_KnotVector knots = c.getFitKnotVector();
        EXPECT_EQ(knots.getDegree(), 3u);
        EXPECT_EQ(knots.getSpanCount(), k.spans) << k.limits[0] << " " << k.limits[1];
        EXPECT_TRUE(knots.getDomain().isEqual(QEL_Interval(1.0, 3.0), 0.0));
        // With two spans the one interior knot has index 3 and halves the domain, so the spans are
        // of equal length in u.
        if (k.spans == 2) {
            EXPECT_EQ(knots.getKnotValue(3), 2.0);
        }
    }
}

TEST(ClothoidEdit, BoundingBoxHoldsSampledPointsAndIsTight)
{
    // The last two limits are the same piece of spiral run in opposite directions; the box may not
    // rely on increasing limits.
    for (QEL_Interval limits : {QEL_Interval(0.0, 10.0), QEL_Interval(-3.0, 5.0), QEL_Interval(5.0, -3.0)}) {
        const QEL_Clothoid2d c(QEL_2dPoint(1.0, 2.0), 0.8, 0.6, true, limits, QEL_Interval(0.0, 1.0));
        QEL_BoundingBox2d box;
        ASSERT_TRUE(c.getBoundingBox(box));
        QEL_BoundingBox2d sampled;
        const int n = 10000;
        for (int i = 0; i <= n; ++i) {
            const QEL_2dPoint p = c.getPointAt(static_cast<double>(i) / n);
            EXPECT_TRUE(box.contains(p, 1e-12)) << i;
            sampled.expandBy(p);
        }
        // The extremes are hit, not only bounded: the samples reach every side.
        for (int k = 0; k < 2; ++k) {
            // Samples lie at most 1e-3 apart in t, so one falls within 5e-4 of each extreme. There
            // a coordinate changes with the square of the distance, at most about 6e-6 even at t =
            // 10, which is why 1e-5 is enough.
            EXPECT_NEAR(sampled.getMinCorner()[k], box.getMinCorner()[k], 1e-5);
            EXPECT_NEAR(sampled.getMaxCorner()[k], box.getMaxCorner()[k], 1e-5);
        }
    }
    // In space, in a tilted plane.
    const QEL_Clothoid3d s(QEL_3dPoint(0, 0, 1), QEL_3dVector(1, 0, 1), QEL_3dVector(0, 1, -0.5),
                           QEL_Interval(-3.0, 3.0), QEL_Interval(0.0, 1.0));
    // The axes of this curve are neither perpendicular nor equally long, and both contribute to z,
    // so the extremes in z belong to neither axis alone.
    QEL_BoundingBox3d box3;
    ASSERT_TRUE(s.getBoundingBox(box3));
    QEL_BoundingBox3d sampled3;
    for (int i = 0; i <= 10000; ++i) {
        const QEL_3dPoint p = s.getPointAt(i / 10000.0);
        EXPECT_TRUE(box3.contains(p, 1e-12));
        sampled3.expandBy(p);
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(sampled3.getMinCorner()[k], box3.getMinCorner()[k], 1e-5);
        EXPECT_NEAR(sampled3.getMaxCorner()[k], box3.getMaxCorner()[k], 1e-5);
    }
}

// The same piece of spiral over a domain far from zero, where the curve parameter has only a
// few values: the box is the box of the piece on [0, 1] and holds every point evaluated.
TEST(ClothoidEdit, BoundingBoxIsTheSameOnADomainFarFromZero)
{
    const QEL_Clothoid2d unit(QEL_2dPoint(0.5, 0.5), QEL_2dVector(0.3, 0.0), QEL_2dVector(0.0, 0.3),
                              QEL_Interval(-1.2, 1.3), QEL_Interval(0.0, 1.0));
    QEL_BoundingBox2d expected;
    ASSERT_TRUE(unit.getBoundingBox(expected));
    // Near 1e15 neighbouring doubles are 0.125 apart, so the first domain holds 9 parameters; near
    // 1e16 they are 2 apart, which leaves 5. Extremes found in u would be rounded to these few
    // values and miss the true ones.
    for (QEL_Interval const& domain :
         {QEL_Interval(1e15, 1e15 + 1.0), QEL_Interval(1e16, 1e16 + 8.0), QEL_Interval(1e300, 1.000000000000001e300)}) {
        QEL_Clothoid2d c(unit);
        ASSERT_TRUE(c.setDomain(domain));
        QEL_BoundingBox2d box;
        ASSERT_TRUE(c.getBoundingBox(box));
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(box.getMinCorner()[k], expected.getMinCorner()[k], 1e-12) << domain.getMin();
            EXPECT_NEAR(box.getMaxCorner()[k], expected.getMaxCorner()[k], 1e-12) << domain.getMin();
        }
        // Steps through each double in the domain, since adding a fixed step could be lost to
        // rounding at this size.
        for (double t = domain.getMin(); t <= domain.getMax(); t = std::nextafter(t, domain.getMax() + 1.0)) {
            QEL_2dPoint p;
            ASSERT_TRUE(c.evalPointAt(t, p));
            EXPECT_TRUE(box.contains(p, 1e-12)) << t;
            // Needed to end the loop: at 1e300 adding 1.0 to the maximum changes nothing, so
            // nextafter would return the maximum again and again.
            if (t == domain.getMax())
                break;
        }
    }
}

TEST(ClothoidEdit, BoundingBoxFarFromTheInflectionPointIsImmediate)
{
    // Over these limits the tangent turns by about pi * 1e8, some 50 million full turns with four
    // extremes each. Visiting them one by one would break the time limit below.
    const QEL_Clothoid2d c = spiral(1e8, 1e8 + 1.0);
    QEL_BoundingBox2d box;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(c.getBoundingBox(box));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    // With a tolerance of zero, both ends must lie in the box exactly, not merely up to rounding.
    EXPECT_TRUE(box.contains(c.getPointAtStart(), 0.0));
    EXPECT_TRUE(box.contains(c.getPointAtEnd(), 0.0));
    // The spiral winds there about (0.5, 0.5) sqrt(pi) on a circle of radius 1/(sqrt(pi) t).
    const double c0 = 0.5 * qel_clothoid_test::SQRT_PI;
    // This is about 5.6e-9, so the box must be almost a point around 0.886 in both coordinates.
    // The slack of 1e-12 is far smaller than the radius and doesn't hide a box that is too large.
    const double r = 1.0 / (qel_clothoid_test::SQRT_PI * 1e8);
    for (int k = 0; k < 2; ++k) {
        EXPECT_GE(box.getMinCorner()[k], c0 - r - 1e-12);
        EXPECT_LE(box.getMaxCorner()[k], c0 + r + 1e-12);
    }
}

TEST(ClothoidEdit, EqualityComparesGeometryAndKind)
{
    const QEL_Clothoid2d a = general();
    QEL_Clothoid2d b = a;
    EXPECT_TRUE(a.isEqual(b, 1e-12));
    EXPECT_TRUE(a.isEqual(static_cast<QEL_Curve2d const&>(b), 1e-12));
    // The center is moved in place by 1e-3, which lies between the two tolerances tried next.
    b.getCenter().x += 1e-3;
    EXPECT_FALSE(a.isEqual(b, 1e-4));
    EXPECT_TRUE(a.isEqual(b, 1e-2));
    QEL_Clothoid2d opposite = a;
    // Negating both axes turns the curve half a turn about its center. The axes are about 2.3
    // long, so no coordinate differs by as much as 10, and still the curves must count as
    // different: the tolerance does not excuse opposite directions.
    opposite.getXAxis() = -a.getXAxis();
    opposite.getYAxis() = -a.getYAxis();
    EXPECT_FALSE(a.isEqual(opposite, 10.0));
    QEL_Clothoid2d shorter = a;
    EXPECT_TRUE(shorter.trim(QEL_Interval(2.0, 4.0)));
    EXPECT_FALSE(a.isEqual(shorter, 1e-3));

    // The line has the same domain and the tolerance is huge, so what tells the two apart is the
    // kind of curve.
    const QEL_NurbsCurve2d line(QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_Interval(2.0, 5.0));
    EXPECT_FALSE(a.isEqual(static_cast<QEL_Curve2d const&>(line), 1e6));

    // The clone comes back as a general geometry pointer but must keep its real kind, and equal
    // the original with no tolerance at all.
    const QEL_Geometry_ptr copy = a.clone();
    ASSERT_FALSE(copy.IsNull());
    EXPECT_TRUE(copy->IsAKindOf("QEL_Clothoid2d"));
    EXPECT_TRUE(copy->IsAKindOf("QEL_Curve2d"));
    EXPECT_FALSE(copy->IsAKindOf("QEL_Clothoid3d"));
    EXPECT_TRUE(a.isEqual(*QEL_Clothoid2d_ptr(copy), 0.0));
    EXPECT_STREQ(QEL_Clothoid3d().IsA(), "QEL_Clothoid3d");
}

TEST(ClothoidEdit, FixedAnswersAndParameterisation)
{
    QEL_Clothoid2d c = general();
    EXPECT_FALSE(c.isClosed(1e6));
    EXPECT_EQ(c.getContinuityAt(3.0), 2147483647);
    EXPECT_FALSE(c.isNurbsLike());
    EXPECT_FALSE(c.isNurbsConvertible());
    QEL_NurbsCurve2d_ptr nurbs;
    nurbs.Create(new QEL_NurbsCurve2d());
    // The pointer already holds a curve when the conversion is refused; it must go on holding that
    // same object instead of being emptied or replaced.
    QEL_NurbsCurve2d* held = nurbs.DataPtr();
    EXPECT_FALSE(c.createNurbsCurve(nurbs));
    EXPECT_EQ(nurbs.DataPtr(), held);

    QEL_ListOfDouble oldBreaks;
    QEL_ListOfDouble newBreaks;
    // A clothoid has no inner breaks, so both lists hold just the ends of the domain, and the
    // unchanged 5.0 shows that the parameterisation was already smooth.
    ASSERT_TRUE(c.smoothParameterization(true, &oldBreaks, &newBreaks));
    ASSERT_EQ(oldBreaks.size(), 2u);
    ASSERT_EQ(newBreaks.size(), 2u);
    EXPECT_EQ(oldBreaks[0], 2.0);
    EXPECT_EQ(newBreaks[1], 5.0);
    EXPECT_TRUE(c.smoothParameterization(true, &oldBreaks, nullptr));

    // The setter corrects a value out of range instead of refusing it: 1e-5 is kept, 1.0 is cut to
    // 0.001, and a negative value yields a small positive tolerance.
    c.setParameterSnapTolerance(1e-5);
    EXPECT_EQ(c.getParameterSnapTolerance(), 1e-5);
    c.setParameterSnapTolerance(1.0);
    EXPECT_EQ(c.getParameterSnapTolerance(), 0.001);
    c.setParameterSnapTolerance(-1.0);
    EXPECT_EQ(c.getParameterSnapTolerance(), 1.1920928955078125e-7);
}
