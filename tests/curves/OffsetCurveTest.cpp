/*
 * Checks planar and spatial offset curves, where a point is the base point moved by a signed
 * distance along a normal built from the base tangent. Small factories make base curves from
 * polynomial coefficients or a circle, and results are compared with closed formulas, central
 * differences or a second curve built another way. Other tests cover what is answered by the base
 * curve and what changes the stored offset or direction. An offset curve shares the base it is
 * given, so a later change to that base shows through it, while a copied offset curve works on its
 * own clone.
 */
#include "qel/curves/OffsetCurve2d.h"
#include "qel/curves/OffsetCurve3d.h"

#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "support/PointLists.h"
#include "support/TestCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

// r (cos t, sin t) on [0, 2 pi], counter-clockwise.
QEL_Curve2d_ptr circle2d(double r)
{
    auto* c = new QEL_TestCurve2d();
    c->setCircle(r, 1.0);
    // One full turn, so the start and end of the domain meet at (r, 0).
    c->domain = QEL_Interval(0.0, 2 * PI);
    QEL_Curve2d_ptr p;
    p.Create(c);
    return p;
}

// Row i of the coefficients belongs to t^i. C cannot be deduced from the arguments, so callers
// name it. A radius of 0 means no circular part is set at all.
template <class C, std::size_t N>
QEL_Curve3d_ptr polynomial3d(std::vector<std::array<double, N>> const& a, double radius = 0.0)
{
    auto* c = new C();
    c->setPolynomial(a);
    if (radius != 0.0)
        c->setCircle(radius, 1.0);
    QEL_Curve3d_ptr p;
    p.Create(c);
    return p;
}

QEL_Curve3d_ptr curve3d(std::vector<std::array<double, 3>> const& a, double radius = 0.0)
{
    return polynomial3d<QEL_TestCurve3d, 3>(a, radius);
}

QEL_Curve2d_ptr curve2d(std::vector<std::array<double, 2>> const& a)
{
    auto* c = new QEL_TestCurve2d();
    c->setPolynomial(a);
    QEL_Curve2d_ptr p;
    p.Create(c);
    return p;
}

// Derivatives 1..depth of a curve of dimension dim at t against central differences of the
// derivative one order lower.
template <class Eval>
void expectDerivativesMatchDifferences(Eval const& eval, std::size_t dim, double t, std::size_t depth, double tol)
{
    // The step balances two errors: the truncation of a central difference shrinks like h^2 (about
    // 1e-10), while rounding grows like 1e-16 / h (about 1e-11). Both stay well under the
    // tolerance of 1e-6 that the callers pass.
    const double h = 1e-5;
    // The values are packed by order: derivative k fills the dim entries from k * dim on, and
    // order 0 is the point itself, hence depth + 1 blocks.
    std::vector<double> at(dim * (depth + 1)), up(dim * (depth + 1)), down(dim * (depth + 1));
    // A failing ASSERT leaves only this helper; the calling test goes on with its next parameter.
    ASSERT_TRUE(eval(t, at.data(), depth));
    ASSERT_TRUE(eval(t + h, up.data(), depth));
    ASSERT_TRUE(eval(t - h, down.data(), depth));
    for (std::size_t k = 1; k <= depth; ++k)
        for (std::size_t j = 0; j < dim; ++j) {
            // Order k is checked against order k - 1 of the same evaluator, so a mistake in one
            // order shows up against its neighbour. The points are only the source of the first
            // differences and are not verified here.
            const double difference = (up[(k - 1) * dim + j] - down[(k - 1) * dim + j]) / (2 * h);
            // The factor 1 + |difference| makes the tolerance absolute for small derivatives and
            // relative for large ones.
            EXPECT_NEAR(at[k * dim + j], difference, tol * (1 + std::fabs(difference))) << "order " << k << " coordinate " << j;
        }
}

} // namespace

// The normal lies to the left of the tangent, which for a counter-clockwise circle points at the
// centre. A positive offset therefore shrinks the radius, here from 2 to 1.5.
TEST(OffsetCurve2d, CounterClockwiseCircleOffsetIsTheSmallerCircle)
{
    const double r = 2.0, d = 0.5;
    QEL_OffsetCurve2d curve(circle2d(r), d);
    ASSERT_TRUE(curve.isValid());
    EXPECT_TRUE(curve.IsAKindOf("QEL_OffsetCurve2d"));
    EXPECT_TRUE(curve.IsAKindOf("QEL_Curve2d"));
    for (double t : {0.0, 0.7, 2.0, 4.5}) {
        // Room for depth 3 in the plane: four pairs, with the point in 0 and 1 and the third
        // derivative in 6 and 7.
        double out[8];
        ASSERT_TRUE(curve.evaluate2d(t, out, 3, QEL_LIMIT_FROM_BELOW));
        EXPECT_NEAR(out[0], (r - d) * std::cos(t), 1e-13);
        EXPECT_NEAR(out[1], (r - d) * std::sin(t), 1e-13);
        EXPECT_NEAR(out[2], -(r - d) * std::sin(t), 1e-13);
        EXPECT_NEAR(out[3], (r - d) * std::cos(t), 1e-13);
        // The third derivative of cos is sin and that of sin is -cos, which gives these signs.
        EXPECT_NEAR(out[6], (r - d) * std::sin(t), 1e-12);
        EXPECT_NEAR(out[7], -(r - d) * std::cos(t), 1e-12);
        QEL_2dPoint base, offset;
        ASSERT_TRUE(curve.evalPointPairAt(t, base, offset));
        EXPECT_NEAR(base.Dist(QEL_2dPoint(r * std::cos(t), r * std::sin(t))), 0.0, 1e-13);
        EXPECT_NEAR(offset.Dist(base), d, 1e-13);
    }
}

TEST(OffsetCurve2d, DerivativesMatchFiniteDifferences)
{
    // A cubic with varying curvature, offset to both sides.
    for (double d : {0.3, -0.8}) {
        QEL_OffsetCurve2d curve(curve2d({{0, 0}, {1, 0.5}, {0.5, -1}, {0.2, 0.3}}), d);
        // Adapts the member function to the (t, out, depth) call that the difference check
        // expects.
        auto eval = [&](double t, double* out, std::size_t n) {
            return curve.evaluate2d(t, out, n, QEL_LIMIT_FROM_BELOW);
        };
        // The parameters keep away from 0 and 1 because the check also evaluates at t - h and t +
        // h.
        for (double t : {0.1, 0.45, 0.9})
            expectDerivativesMatchDifferences(eval, 2, t, 4, 1e-6);
    }
}

TEST(OffsetCurve2d, OffsetZeroGivesTheBaseCurve)
{
    QEL_Curve2d_ptr base = curve2d({{1, 2}, {1, 0.5}, {0.5, -1}});
    QEL_OffsetCurve2d curve(base, 0.0);
    double a[8], b[8];
    ASSERT_TRUE(curve.evaluate2d(0.3, a, 3, QEL_LIMIT_FROM_BELOW));
    ASSERT_TRUE(base->evaluate2d(0.3, b, 3, QEL_LIMIT_FROM_BELOW));
    // All eight numbers count, so the derivatives up to order 3 must agree as well as the point,
    // to within a few units in the last place.
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(a[i], b[i]);
}

TEST(OffsetCurve2d, VanishingTangentOrUnusableOffsetFails)
{
    // C(t) = (t^2, t^3) stops at t = 0: no normal there.
    QEL_OffsetCurve2d cusp(curve2d({{0, 0}, {0, 0}, {1, 0}, {0, 1}}), 0.5);
    double out[4];
    EXPECT_FALSE(cusp.evaluate2d(0.0, out, 1, QEL_LIMIT_FROM_BELOW));
    // The point query has no return flag, so a failed evaluation shows up as the Unset point.
    EXPECT_EQ(cusp.getPointAt(0.0), QEL_2dPoint::Unset);
    EXPECT_TRUE(cusp.evaluate2d(0.5, out, 1, QEL_LIMIT_FROM_BELOW));
    // An offset that is not a usable number makes the whole curve invalid, even over a perfectly
    // good circle and even for a plain point at depth 0.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), QEL_UNSET}) {
        QEL_OffsetCurve2d curve(circle2d(1.0), bad);
        EXPECT_FALSE(curve.isValid());
        EXPECT_FALSE(curve.evaluate2d(0.5, out, 0, QEL_LIMIT_FROM_BELOW));
        EXPECT_EQ(curve.getContinuityAt(0.5), 2147483646);
        EXPECT_EQ(curve.getSeamContinuity(1e-6), -1);
    }
    // Without a base curve the queries must report failure instead of reaching through the null
    // handle.
    QEL_OffsetCurve2d empty;
    EXPECT_FALSE(empty.isValid());
    QEL_2dPoint base, offset;
    EXPECT_FALSE(empty.evalPointPairAt(0.0, base, offset));
}

// The offset point is C + d N, and N is made from C'. Differentiating k times therefore needs C up
// to order k + 1: with two base derivatives available, depth 1 works and depth 2, which needs a
// third, fails.
TEST(OffsetCurve2d, DepthKNeedsKPlusOneBaseDerivatives)
{
    auto* base = new QEL_TestCurve2d();
    base->setCircle(1.0, 1.0);
    // The raw pointer stays in use after the handle is made: both refer to one object, so lowering
    // the limit further down takes effect in the curve that was already built.
    base->maxDepth = 2;
    QEL_Curve2d_ptr p;
    p.Create(base);
    QEL_OffsetCurve2d curve(p, 0.1);
    double out[8];
    EXPECT_TRUE(curve.evaluate2d(0.5, out, 1, QEL_LIMIT_FROM_BELOW));
    EXPECT_FALSE(curve.evaluate2d(0.5, out, 2, QEL_LIMIT_FROM_BELOW));
    // Depth 0 still asks for the tangent.
    base->maxDepth = 0;
    EXPECT_FALSE(curve.evaluate2d(0.5, out, 0, QEL_LIMIT_FROM_BELOW));
}

TEST(OffsetCurve2d, BoxNurbsFormAndEquality)
{
    QEL_Curve2d_ptr segment;
    segment.Create(new QEL_NurbsCurve2d(QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_Interval(0, 1)));
    QEL_OffsetCurve2d curve(segment, 0.5);
    QEL_BoundingBox2d box;
    ASSERT_TRUE(curve.getBoundingBox(box));
    // The box is that of the base, (0, 0) to (1, 0), grown by |offset| on every side. It encloses
    // the offset segment at y = 0.5 but is not tight, and it does not depend on which side the
    // offset lies.
    EXPECT_EQ(box.getMinCorner(), QEL_2dPoint(-0.5, -0.5));
    EXPECT_EQ(box.getMaxCorner(), QEL_2dPoint(1.5, 0.5));

    QEL_NurbsCurve2d_ptr nurbs;
    EXPECT_FALSE(curve.isNurbsLike());
    EXPECT_FALSE(curve.createNurbsCurve(nurbs));
    EXPECT_TRUE(nurbs.IsNull());
    // Only an offset of exactly zero counts as the base curve here; 1e-300 is still an offset,
    // with no tolerance applied.
    QEL_OffsetCurve2d tiny(segment, 1e-300);
    EXPECT_FALSE(tiny.isNurbsLike());
    EXPECT_FALSE(tiny.createNurbsCurve(nurbs));
    QEL_OffsetCurve2d zero(segment, 0.0);
    EXPECT_TRUE(zero.isNurbsLike());
    ASSERT_TRUE(zero.createNurbsCurve(nurbs));
    EXPECT_EQ(nurbs->getPointAt(0.5), QEL_2dPoint(0.5, 0));

    // Within the tolerance an offset curve equals what equals its base curve.
    QEL_OffsetCurve2d near(segment, 1e-8);
    EXPECT_TRUE(near.isEqual(*segment, 1e-6));
    EXPECT_FALSE(curve.isEqual(*segment, 1e-6));
    // The two offsets differ by 1e-9, which lies between the two tolerances below. The casts to
    // the base class select the comparison with a general curve.
    QEL_OffsetCurve2d other(QEL_Curve2d_ptr(segment->clone()), 0.5 + 1e-9);
    EXPECT_TRUE(curve.isEqual(static_cast<QEL_Curve2d const&>(other), 1e-6));
    EXPECT_FALSE(curve.isEqual(static_cast<QEL_Curve2d const&>(other), 1e-12));
}

TEST(OffsetCurve2d, RevertKeepsThePointsAndTransformKeepsTheSide)
{
    ListOfQEL_2dPoint pts;
    for (auto const& p : {QEL_2dPoint(0, 0), QEL_2dPoint(1, 2), QEL_2dPoint(3, 1)})
        pts.Append(p);
    QEL_Curve2d_ptr base;
    base.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, QEL_Interval(0, 1)), &pts, nullptr));
    QEL_OffsetCurve2d curve(base, 0.25);
    const QEL_2dPoint before = curve.getPointAt(0.3);
    // The reversal is done on a copy, so it does not touch the curve under comparison.
    QEL_OffsetCurve2d reverted(curve);
    ASSERT_TRUE(reverted.revert());
    // Reversing the base turns its tangent round and with it the left normal; only a change of
    // sign in the offset keeps the points where they were.
    EXPECT_EQ(reverted.getOffset(), -0.25);
    const QEL_Interval d = reverted.getDomain();
    // The reverted base runs backwards: its point at the mirrored parameter is the old one.
    EXPECT_NEAR(reverted.getPointAt(d.getMin() + (1.0 - 0.3)).Dist(before), 0.0, 1e-12);

    // A scaling keeps the offset.
    auto* segment = new QEL_NurbsCurve2d(QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_Interval(0, 1));
    QEL_Curve2d_ptr segmentPtr;
    segmentPtr.Create(segment);
    QEL_OffsetCurve2d onSegment(segmentPtr, 0.5);
    // The base becomes (0, 0) to (2, 0) with its midpoint at (1, 0). The distance is not scaled,
    // so the offset point is (1, 0.5) and not (1, 1).
    ASSERT_TRUE(onSegment.transform(QEL_Transformation2d(QEL_2dPoint(0, 0), 2.0)));
    EXPECT_EQ(onSegment.getOffset(), 0.5);
    EXPECT_NEAR(onSegment.getPointAt(0.5).Dist(QEL_2dPoint(1, 0.5)), 0.0, 1e-14);
    // A mirror in x = 0 maps the offset point to the mirrored point: the offset changes sign.
    ASSERT_TRUE(onSegment.transform(QEL_Transformation2d(QEL_2dPoint(0, 0), QEL_2dVector(1, 0), -1.0)));
    // The mirrored base runs from (0, 0) to (-2, 0), so its left normal is (0, -1). An offset of
    // -0.5 along it leads from (-1, 0) to (-1, 0.5), the mirror image of the earlier point.
    EXPECT_EQ(onSegment.getOffset(), -0.5);
    EXPECT_NEAR(onSegment.getPointAt(0.5).Dist(QEL_2dPoint(-1, 0.5)), 0.0, 1e-14);
}

TEST(OffsetCurve2d, ClosednessFollowsTheSeamAngle)
{
    auto* circle = new QEL_NurbsCurve2d();
    ASSERT_TRUE(circle->createArc(QEL_2dPoint(0, 0), 1.0, 0, 2 * PI, false, 1e-9));
    QEL_Curve2d_ptr c;
    c.Create(circle);
    // The tangents agree at the seam of a circle, so both ends move by the same vector and the
    // curve stays closed however large the offset is.
    for (double d : {0.0, 0.3, 50.0})
        EXPECT_TRUE(QEL_OffsetCurve2d(c, d).isClosed(1e-6)) << d;
    // A negative tolerance is never met, not even by ends that coincide.
    EXPECT_FALSE(QEL_OffsetCurve2d(c, 0.0).isClosed(-1.0));

    // A closed square polygon: a right angle at the seam.
    std::vector<QEL_2dPoint> pts = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    ListOfQEL_2dPoint list;
    for (auto const& p : pts)
        list.Append(p);
    QEL_Curve2d_ptr square;
    // Degree 1 with five points takes five knots: the count is points + degree - 1, with no extra
    // knot at either end.
    square.Create(new QEL_NurbsCurve2d(QEL_KnotVector(1, qel_test::doubles({0, 1, 2, 3, 4})), &list, nullptr));
    EXPECT_TRUE(QEL_OffsetCurve2d(square, 0.0).isClosed(1e-6));
    // At the seam the left normal is (1, 0) on arrival and (0, 1) on departure. The ends of the
    // offset curve thus lie 0.1 * sqrt(2), about 0.14, apart although the base is closed.
    EXPECT_FALSE(QEL_OffsetCurve2d(square, 0.1).isClosed(1e-6));
    // The angle pi/2 below tol / |offset|.
    EXPECT_TRUE(QEL_OffsetCurve2d(square, 1e-7).isClosed(1e-6));
}

TEST(OffsetCurve3d, LineAndPlanarCurveAgreeWithThePlanarOffset)
{
    // The normal is direction x tangent brought to unit length, here Z x X = Y. The direction has
    // length 2 to show that its length does not scale the offset.
    QEL_OffsetCurve3d line(curve3d({{0, 0, 0}, {1, 0, 0}}), 0.7, QEL_3dVector(0, 0, 2));
    ASSERT_TRUE(line.isValid());
    double out[12];
    ASSERT_TRUE(line.evaluate3d(0.4, out, 3, QEL_LIMIT_FROM_BELOW));
    const double expected[12] = {0.4, 0.7, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-15) << i;

    // With a base in the plane z = 0 and the direction +Z, the spatial normal is the planar left
    // normal, so both classes must give the same numbers.
    QEL_OffsetCurve3d spatial(curve3d({{0, 0, 0}, {1, 0.5, 0}, {0.5, -1, 0}}), 0.3, QEL_3dVector::ZAxis);
    QEL_OffsetCurve2d planar(curve2d({{0, 0}, {1, 0.5}, {0.5, -1}}), 0.3);
    double a[12], b[8];
    ASSERT_TRUE(spatial.evaluate3d(0.6, a, 3, QEL_LIMIT_FROM_BELOW));
    ASSERT_TRUE(planar.evaluate2d(0.6, b, 3, QEL_LIMIT_FROM_BELOW));
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(a[3 * k], b[2 * k], 1e-13);
        EXPECT_NEAR(a[3 * k + 1], b[2 * k + 1], 1e-13);
        // Both the base and its normal have no z part at all, so exact equality is expected.
        EXPECT_EQ(a[3 * k + 2], 0.0);
    }
}

TEST(OffsetCurve3d, DerivativesMatchFiniteDifferences)
{
    // A helix-like curve offset within planes across a slanted direction.
    QEL_OffsetCurve3d curve(curve3d({{0, 0, 0}, {0, 0, 0.4}, {0.1, 0, 0.2}}, 1.5), -0.6, QEL_3dVector(0.3, 0.2, 1));
    auto eval = [&](double t, double* out, std::size_t n) { return curve.evaluate3d(t, out, n, QEL_LIMIT_FROM_BELOW); };
    for (double t : {0.2, 1.1, 2.5})
        expectDerivativesMatchDifferences(eval, 3, t, 4, 1e-6);
    QEL_3dPoint base, offset;
    ASSERT_TRUE(curve.evalPointPairAt(1.1, base, offset));
    // A negative offset changes the side, not the distance, which is |-0.6|.
    EXPECT_NEAR(base.Dist(offset), 0.6, 1e-13);
    // The product of two vectors is the dot product: the offset vector has no part along the
    // direction.
    EXPECT_NEAR((offset - base) * QEL_3dVector(0.3, 0.2, 1), 0.0, 1e-13);
}

TEST(OffsetCurve3d, FallbackGivesTheLimitFromInsideTheDomain)
{
    const double d = 0.5;
    // (t^2, 0, t): the tangent at t = 0 runs along +Z.
    QEL_OffsetCurve3d low(curve3d({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}), d, QEL_3dVector::ZAxis);
    // At t = 0 direction x tangent vanishes, but just inside the tangent is (2t, 0, 1) and the
    // product (0, 2t, 0), so the normal tends to +Y.
    const QEL_3dPoint atStart = low.getPointAt(0.0);
    EXPECT_NEAR(atStart.Dist(QEL_3dPoint(0, d, 0)), 0.0, 1e-15);
    EXPECT_NEAR(atStart.Dist(low.getPointAt(1e-7)), 0.0, 1e-6);
    EXPECT_NEAR(low.getPointAt(1.0).Dist(QEL_3dPoint(1, d, 1)), 0.0, 1e-14);
    // ((1 - t)^2, 0, t): the same at the end of the domain, approached from below.
    QEL_OffsetCurve3d high(curve3d({{1, 0, 0}, {-2, 0, 1}, {1, 0, 0}}), d, QEL_3dVector::ZAxis);
    // Just before the end the tangent is (-2(1 - t), 0, 1), and the product with Z points to -Y.
    // Taking the side from beyond the end would give +Y.
    const QEL_3dPoint atEnd = high.getPointAt(1.0);
    EXPECT_NEAR(atEnd.Dist(QEL_3dPoint(0, -d, 1)), 0.0, 1e-15);
    EXPECT_NEAR(atEnd.Dist(high.getPointAt(1.0 - 1e-7)), 0.0, 1e-6);
    // Against the direction (s < 0) the limit from inside still holds.
    QEL_OffsetCurve3d down(curve3d({{0, 0, 0}, {0, 0, -1}, {1, 0, 0}}), d, QEL_3dVector::ZAxis);
    EXPECT_NEAR(down.getPointAt(0.0).Dist(down.getPointAt(1e-7)), 0.0, 1e-6);

    // (t^2, 0, t^2): no tangent at all at t = 0, and no offset point; the base point is written.
    QEL_OffsetCurve3d stop(curve3d({{0, 0, 0}, {0, 0, 0}, {1, 0, 1}}), d, QEL_3dVector::ZAxis);
    EXPECT_EQ(stop.getPointAt(0.0), QEL_3dPoint::Unset);
    // Arbitrary starting values reveal which outputs are written when the call fails.
    QEL_3dPoint base(9, 9, 9), offset(7, 7, 7);
    EXPECT_FALSE(stop.evalPointPairAt(0.0, base, offset));
    EXPECT_EQ(base, QEL_3dPoint(0, 0, 0));
    EXPECT_EQ(offset, QEL_3dPoint(7, 7, 7));
}

TEST(OffsetCurve3d, NestedOffsetsFoldIntoOne)
{
    QEL_Curve3d_ptr c = curve3d({{0, 0, 0}, {1, 0.5, 0}, {0.5, -1, 0.2}});
    QEL_Curve3d_ptr inner;
    inner.Create(new QEL_OffsetCurve3d(c, 2.0, QEL_3dVector::ZAxis));
    struct Case {
        QEL_3dVector direction;
        double offset;
        double folded;
    };
    // The inner offset of 2 is added when the directions agree, 3 + 2 = 5, and subtracted when
    // they oppose, 3 - 2 = 1. A tilt of 1e-4 still counts as parallel, and the outer direction is
    // the one that remains.
    for (Case const& k : {Case{QEL_3dVector(0, 0, 1), 3.0, 5.0}, Case{QEL_3dVector(0, 0, -1), 3.0, 1.0},
                          Case{QEL_3dVector(1e-4, 0, -1), 3.0, 1.0}}) {
        QEL_OffsetCurve3d outer(inner, k.offset, k.direction);
        // Comparing the pointers shows that the outer curve rests directly on the innermost base,
        // not on the inner offset curve or on a clone.
        EXPECT_EQ(outer.getCurve().DataPtr(), c.DataPtr());
        EXPECT_EQ(outer.getOffset(), k.folded);
        QEL_OffsetCurve3d direct(c, k.folded, k.direction);
        for (double t : {0.0, 0.4, 1.0})
            EXPECT_NEAR(outer.getPointAt(t).Dist(direct.getPointAt(t)), 0.0, 1e-12);
    }
    // Across another direction the inner curve stays the base.
    QEL_OffsetCurve3d across(inner, 3.0, QEL_3dVector::XAxis);
    // The two offsets move points in different planes, so no single offset could replace them.
    EXPECT_EQ(across.getCurve().DataPtr(), inner.DataPtr());
    EXPECT_EQ(across.getOffset(), 3.0);
}

TEST(OffsetCurve3d, ShortDirectionsLeaveTheCurveInvalid)
{
    QEL_Curve3d_ptr c = curve3d({{0, 0, 0}, {1, 0, 0}});
    for (QEL_3dVector const& v : {QEL_3dVector(0, 0, 0), QEL_3dVector(0, 0, 1e-7), QEL_3dVector::Unset,
                                  QEL_3dVector(0, std::numeric_limits<double>::quiet_NaN(), 1)}) {
        QEL_OffsetCurve3d curve(c, 1.0, v);
        EXPECT_FALSE(curve.isValid());
        // A rejected direction also keeps the base from being taken over, so the curve is left
        // empty and not half set up.
        EXPECT_TRUE(curve.getCurve().IsNull());
        EXPECT_EQ(curve.getPointAt(0.5), QEL_3dPoint::Unset);
    }
    QEL_OffsetCurve3d none(QEL_Curve3d_ptr(), 1.0, QEL_3dVector::ZAxis);
    EXPECT_FALSE(none.isValid());
}

TEST(OffsetCurve3d, TransformTurnsTheDirectionAndReflectionKeepsTheSide)
{
    QEL_Curve3d_ptr segment;
    segment.Create(new QEL_NurbsCurve3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_Interval(0, 1)));
    QEL_OffsetCurve3d curve(segment, 0.5, QEL_3dVector::ZAxis);
    ASSERT_TRUE(curve.transform(QEL_Transformation3d(QEL_3dPoint(0, 0, 0), 2.0)));
    EXPECT_EQ(curve.getOffset(), 0.5);
    EXPECT_NEAR(curve.getPointAt(0.5).Dist(QEL_3dPoint(1, 0.5, 0)), 0.0, 1e-14);
    // The mirror y -> -y maps the offset point (1, 0.5, 0) to (1, -0.5, 0).
    const double mirror[4][4] = {{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ASSERT_TRUE(curve.transform(QEL_Transformation3d(mirror)));
    // The mirror leaves both the segment on the x axis and the direction Z as they are, so the
    // normal is still +Y. Only the sign of the offset can carry the point to the other side.
    EXPECT_EQ(curve.getOffset(), -0.5);
    EXPECT_NEAR(curve.getPointAt(0.5).Dist(QEL_3dPoint(1, -0.5, 0)), 0.0, 1e-14);
    // A map collapsing the direction is refused and changes nothing.
    const double flat[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}};
    // The direction Z maps to the zero vector, which leaves nothing to build a normal from.
    EXPECT_FALSE(curve.transform(QEL_Transformation3d(flat)));
    EXPECT_NEAR(curve.getPointAt(0.5).Dist(QEL_3dPoint(1, -0.5, 0)), 0.0, 1e-14);
}

TEST(OffsetCurve3d, QueriesGoToTheBaseCurve)
{
    // A quadratic with a double knot at 0.25 (a kink) and a single knot at 0.5.
    ListOfQEL_3dPoint pts;
    for (auto const& p : {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 2, 0), QEL_3dPoint(2, -1, 0), QEL_3dPoint(3, 1, 0),
                          QEL_3dPoint(4, 0, 0)})
        pts.Append(p);
    QEL_Curve3d_ptr base;
    base.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, qel_test::doubles({0, 0, 0.25, 0.25, 1, 1})), &pts, nullptr));
    QEL_OffsetCurve3d curve(base, 0.2, QEL_3dVector::ZAxis);
    QEL_ListOfDouble own, first, zero;
    // The normal uses the base tangent, so a break in the base's first derivative is already a
    // jump in the offset curve. A query of order 0 must therefore be answered with the base's
    // breaks of order 1.
    ASSERT_TRUE(curve.getInnerDiscontinuities(own, 0, false, false));
    ASSERT_TRUE(base->getInnerDiscontinuities(first, 1, false, false));
    EXPECT_EQ(own.size(), 1u);
    EXPECT_TRUE(own.isEqual(first, 1e-15));
    // With offset zero no normal is involved, and the order is passed on unchanged.
    ASSERT_TRUE(QEL_OffsetCurve3d(base, 0.0, QEL_3dVector::ZAxis).getInnerDiscontinuities(zero, 0, false, false));
    ASSERT_TRUE(base->getInnerDiscontinuities(first, 0, false, false));
    EXPECT_TRUE(zero.isEqual(first, 1e-15));

    EXPECT_EQ(curve.getDomain(), base->getDomain());
    QEL_BoundingBox3d box, baseBox;
    ASSERT_TRUE(curve.getBoundingBox(box));
    ASSERT_TRUE(base->getBoundingBox(baseBox));
    // The box grows along z too, although the offset moves points only within the xy plane.
    EXPECT_EQ(box.getMinCorner(), baseBox.getMinCorner() - QEL_3dVector(0.2, 0.2, 0.2));
    ASSERT_TRUE(curve.trim(QEL_Interval(0.1, 0.9)));
    // Trimming acts on the shared base itself, so whoever else holds that base sees the shorter
    // domain.
    EXPECT_EQ(base->getDomain(), QEL_Interval(0.1, 0.9));

    QEL_OffsetCurve3d other(QEL_Curve3d_ptr(base->clone()), 0.2, QEL_3dVector(0, 0, 1));
    EXPECT_TRUE(curve.isEqual(static_cast<QEL_Curve3d const&>(other), 1e-9));
    QEL_OffsetCurve3d flipped(QEL_Curve3d_ptr(base->clone()), 0.2, QEL_3dVector(0, 0, -1));
    // The same distance about the opposite direction lies on the other side of the base, so the
    // curves differ.
    EXPECT_FALSE(curve.isEqual(static_cast<QEL_Curve3d const&>(flipped), 1e-9));

    // A copy owns a clone of the base curve.
    QEL_OffsetCurve3d copy(curve);
    EXPECT_NE(copy.getCurve().DataPtr(), base.DataPtr());
    EXPECT_TRUE(copy.isEqual(curve, 0.0));
}

TEST(OffsetCurve3d, ClosedNurbsWithFewControlPoints)
{
    // A closed degree-1 triangle: three control points plus the repeated first.
    ListOfQEL_3dPoint pts;
    for (auto const& p : {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(0, 1, 0), QEL_3dPoint(0, 0, 0)})
        pts.Append(p);
    QEL_Curve3d_ptr triangle;
    triangle.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, qel_test::doubles({0, 1, 2, 3})), &pts, nullptr));
    EXPECT_TRUE(QEL_OffsetCurve3d(triangle, 0.0, QEL_3dVector::ZAxis).isClosed(1e-6));
    // The base closes, but its first and last segments meet at a right angle, which opens a gap of
    // sqrt(2) at offset 1.
    EXPECT_FALSE(QEL_OffsetCurve3d(triangle, 1.0, QEL_3dVector::ZAxis).isClosed(1e-6));
    auto* circle = new QEL_NurbsCurve3d();
    ASSERT_TRUE(circle->createArc(QEL_Plane(), 1.0, 0, 2 * PI, false, 1e-9));
    QEL_Curve3d_ptr c;
    c.Create(circle);
    EXPECT_TRUE(QEL_OffsetCurve3d(c, 0.4, QEL_3dVector::ZAxis).isClosed(1e-6));
}
